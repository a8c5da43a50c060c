// Faults found by fuzzing and soaking, each kept from coming back, and the
// long-use soak in short.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <chafa.h>
#include <gtest/gtest.h>

#include "app/error_screen.h"
#include "app/shell.h"
#include "pantry/pantry.h"
#include "pantry/utilities.h"
#include "platform/editor/editor.h"
#include "platform/editor/text_buffer.h"
#include "platform/files/text.h"
#include "platform/terminal/keys.h"
#include "soak/menu_passes.h"
#include "support/harness.h"

namespace dt {
namespace {

using test::Harness;

std::vector<Key> decodeAll(std::string_view bytes) {
    KeyDecoder d(std::chrono::milliseconds{25});
    const KeyDecoder::TimePoint t{};
    d.feed(bytes, t);
    std::vector<Key> keys;
    while (auto k = d.next(t + std::chrono::seconds{1})) keys.push_back(*k);
    return keys;
}

// A terminal reporting a character by its number (CSI u, or xterm's
// modifyOtherKeys) could name a surrogate or a number beyond Unicode; such a
// "character" reached the line prompts and was written out as invalid UTF-8.
TEST(Regression, KeyDecoderDropsCharacterNumbersThatAreNotUnicode) {
    struct Case {
        const char* bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"\x1b[1114112u", {}},                                   // one past U+10FFFF
        {"\x1b[2000000;5u", {}},                                 // far beyond, with Ctrl
        {"\x1b[55296u", {}},                                     // a surrogate
        {"\x1b[27;1;57343~", {}},                                // a surrogate, modifyOtherKeys form
        {"\x1b[1114111u", {0x10FFFF}},                           // the last character is still one
        {"\x1b[233u", {U'é'}},         {"\x1b[55296ua", {'a'}},  // what follows is not lost
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.bytes + 1;
}

// A shorter position written over a longer number left its last digits
// behind ("7    6    "): the line was no longer a number, so the file
// reopened at 20 and never took a position again.
TEST(Regression, ShorterPositionBlanksTheRestOfALongerNumber) {
    struct Case {
        std::string text;
        int position;
        std::string saved;
    };
    const Case cases[] = {
        {"123456    \nrest", 7, "7         \nrest"}, {"    88888888\r\nrest", 5, "5           \r\nrest"},
        {"1234567\t \nx", 3, "3      \t \nx"},       {"-12345678\n", 0, "0        \n"},
        {"20          \nx", 345, "345         \nx"},  // the ordinary case is as before
    };
    for (const Case& c : cases) {
        const std::string saved = withPositionLine(c.text, c.position);
        EXPECT_EQ(saved, c.saved) << c.text;
        EXPECT_EQ(text_to_int(saved.substr(0, saved.find_first_of("\r\n"))), c.position) << c.text;
    }
}

// With the largest counts the dialog accepts, After + Before overflowed:
// undefined behaviour, in practice a negative length and error 1601 in
// place of the excerpt.
TEST(Regression, FindPatternsTakesTheLargestCounts) {
    struct Case {
        int after, before;
        std::string written;
    };
    const Case cases[] = {
        {INT_MAX, INT_MAX, "no salt her\n\n"},
        {INT_MAX, 0, "salt her\n\n"},
        {0, INT_MAX, "no salt her\n\n"},
        {INT_MAX - 1, 2, "o salt her\n\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.rt.open_append(FileSym::pattern, "pattern");
        h.rt.write_to(FileSym::pattern);
        findPatterns(h.rt, U"no salt here", U"salt", c.after, c.before);
        h.rt.close_file(FileSym::pattern);
        EXPECT_EQ(h.dir.read("pattern"), c.written) << c.after << " " << c.before;
    }
}

// A line ending in a lone CR (a character of the text) that got a line end
// after it - Enter, a joined line, a block put before a line end - was
// written "CR" "LF": read back, the CR was part of the line end, so the
// text, and every position after it, came back one character short.
TEST(Regression, CharacterCrBeforeALineEndReadsBackAsItself) {
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(TextBuffer&)> edit;
        std::string saved;
    };
    const Case cases[] = {
        {"enter after a final CR", "abc\r", [](TextBuffer& t) { t.insert(t.end(), U"\n"); }, "abc\r\r\n"},
        {"deleted up to a CR", "ab\rc\nx",
         [](TextBuffer& t) {
             t.erase({0, 3}, {0, 4});
         },
         "ab\r\r\nx"},
        {"lines joined", "a\rb\nc\nd",
         [](TextBuffer& t) {
             t.erase({0, 2}, {1, 1});
         },
         "a\r\r\nd"},
        {"block ending in CR", "x\ny\rz",
         [](TextBuffer& t) {
             t.insert({0, 1}, U"y\r");
         },
         "xy\r\r\ny\rz"},
        {"CR LF file", "a\r\nb\r", [](TextBuffer& t) { t.insert(t.end(), U"\n"); }, "a\r\nb\r\r\n"},
        {"CR inside a line stays", "a\rb\nc",
         [](TextBuffer& t) {
             t.insert({1, 1}, U"\n");
         },
         "a\rb\nc\n"},
    };
    for (const Case& c : cases) {
        TextBuffer t(c.bytes);
        c.edit(t);
        const std::string saved = t.bytes();
        EXPECT_EQ(saved, c.saved) << c.what;
        const TextBuffer back(saved);
        EXPECT_EQ(back.joined(), t.joined()) << c.what;
        EXPECT_EQ(back.bytes(), saved) << c.what;
    }
}

// With no printer command, "Printer on" in the Alt-P dialog is a device
// error. Raised while the editor waited for a key, it left the editor and
// the changed text was lost (found by the random-key soak). The dialog now
// keeps the printer off and says why; the editing goes on.
TEST(Regression, PrinterErrorInTheEditorKeepsTheText) {
    test::EnvGuard path("PATH", std::string("/nonexistent"));
    Harness h;
    h.rt.open_window(13, 0x1F, 0x1E, "THE PANTRY", 0, 0, 24, 80);
    std::vector<int> errors;
    h.rt.set_file_error_hook([&](int number, const std::string&) { errors.push_back(number); });
    h.term.keys({'x', key::alt('p'), key::kEnter});
    h.term.then([&] {
        EXPECT_NE(test::screen_dump(h.term.screen()).find("No printer (error 7031)"), std::string::npos)
            << test::screen_dump(h.term.screen());
        EXPECT_NE(test::screen_dump(h.term.screen()).find("Printer   off"), std::string::npos);
    });
    h.term.keys({key::kEsc, 'y', key::F(10)});
    EditRequest req;
    req.text = "abc\n";
    req.header = "DIET";
    EditResult r;
    const auto ending = h.run([&] { r = edit_text(h.rt, req); });
    EXPECT_FALSE(ending.script_ended) << h.dump();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "xyabc\n");
}

// The same device error on the large error screen, where no trap is left
// to catch it: the screen stays and the program goes on to the menu.
TEST(Regression, PrinterErrorOnTheErrorScreenDoesNotEndTheProgram) {
    test::EnvGuard path("PATH", std::string("/nonexistent"));
    Harness h;
    startUp(h.rt);
    h.term.keys({key::alt('p'), key::kEnter, key::kEsc, ' '});
    const auto ending = h.run([&] { error_trap([] { raise_error(1203); }, [&](int n) { errorScreen(h.rt, n); }); });
    EXPECT_FALSE(ending.script_ended);
    EXPECT_FALSE(ending.exit);
    EXPECT_TRUE(h.term.script_done());
    EXPECT_FALSE(h.rt.windows().is_open(26));
}

// Sixty passes through the menu and every choice in one run of the
// program (`make soak` runs 2,000): each comes back to the menu, the Pantry
// file keeps its text, and the heap does not grow over the second half.
TEST(LongUse, PassesThroughEveryChoiceKeepMemoryFlat) {
    chafa_set_n_threads(1);  // see run_menu_passes
    const auto r = soak::run_menu_passes(60, 20);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.passes_done, 60);
    EXPECT_EQ(r.diet, soak::kDietText);
    // The sanitizers' allocator keeps no such count.
    if (r.end.heap > 0) {
        EXPECT_LE(static_cast<long long>(r.end.heap) - static_cast<long long>(r.middle.heap), 16 * 1024);
    }
}

}  // namespace
}  // namespace dt
