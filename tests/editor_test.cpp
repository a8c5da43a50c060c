/*
 * Tests the Pantry's text editor through a scripted terminal harness. A test queues keys and
 * `then` checks on `h.term`, then calls `edit()`, which runs `edit_text` on the harness runtime
 * until the script is used up and returns the EditResult: status, bytes, changed flag and cursor
 * position. The Editor fixture opens window 13 over the whole screen, labels the eight application
 * keys and fills an EditRequest. The keys must be scripted before `edit()` and must end the editor
 * with F10 or Esc. Parameterised suites cover block, typing, search and go-to keys, and the last
 * suite drives an EditSession itself with random keys over some 100 KB of text.
 */
#include "platform/editor/editor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/editor/text_buffer.h"
#include "platform/files/errors.h"
#include "platform/files/paths.h"
#include "platform/files/unicode.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "support/read_back.h"
#include "support/screen_region.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

using namespace std::string_literals;
using test::Harness;

// Attributes handed to `open_window`. The expectations below use 0x71 for what the editor shows in
// reverse colours: the header, the key names, notes and blocks.
constexpr int kMain = 0x1F, kFrame = 0x1E, kHeading = 0x70;
// Handed to the editor as the status line. The layout test shows it split at a blank, with
// "ESC:End Only" on the second status row.
constexpr const char* kPantryStatus = "F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save ESC:End Only";
// Labels for application keys 1 to 8, in the order the key bar shows them against A-F3 through
// A-F10.
constexpr const char* kLabels[8] = {"Find Patterns",       "Transfer Alt-P Log", "Change Directory/Dr", "Delete a File",
                                    "Delete all .bak Fil", "Copy one/all Files", "Date, Time, Space",   "Access DOS"};

// Window 13 as the Pantry has it: framed, text area at screen row 1,
// column 1, 22 x 78. The editor lays it out as a header row, 16 text rows,
// two status rows (the Pantry's status text is 79 characters) and three
// rows of application keys.
constexpr int kHeaderRow = 1, kTextTop = 2, kTextRows = 16, kStatusRow = 18, kBarTop = 20;

using test::caseName;

// `s` filled with blanks to `n` characters.
std::string pad(std::string s, std::size_t n = 78) {
    // Counts characters, not bytes: bytes of the form 10xxxxxx continue a UTF-8 sequence and are
    // skipped. So "Crème" counts 5 though it is 6 bytes, and padded rows line up with the 78 cells
    // of the screen.
    const auto chars =
        static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // A string already `n` characters or longer comes back unchanged; nothing is cut off.
    if (chars < n) s.append(n - chars, ' ');
    return s;
}

// Fixture for most tests: a harness `h` and a request `req` that tests may change before calling
// `edit()`.
class Editor : public ::testing::Test {
protected:
    // Runs before each test. Window 13 covers rows 0 to 23 and columns 0 to 79 with a frame, so
    // its text area starts at screen row 1, column 1. The save name lies in the harness directory,
    // and "food.hlp" is a name relative to it.
    Editor() {
        h.rt.open_window(13, kMain, kFrame, "THE PANTRY", 0, 0, 24, 80);
        for (int i = 0; i < 8; ++i) h.rt.set_app_key_label(i + 1, kLabels[i]);
        req.header = "/home/user/FOODS/DIET";
        req.status_line = kPantryStatus;
        req.save_name = (h.dir.path() / "DIET").string();
        req.help_file = "food.hlp";
    }

    // Edits `text` with the keys scripted so far; they must end the editor.
    EditResult edit(std::string text, int start = 0) {
        req.text = std::move(text);
        req.start_position = start;
        EditResult r;
        // `h.run` feeds the scripted keys to the lambda; `script_ended` reports that the editor
        // asked for a key after the script had run out.
        const auto ending = h.run([&] { r = edit_text(h.rt, req); });
        EXPECT_FALSE(ending.script_ended) << "the editor wanted more keys\n" << h.dump();
        return r;
    }

    // One row of the text area as a string: screen row kTextTop + r, columns 1 to 78.
    std::string textRow(int r) const { return h.cells(kTextTop + r, 1, 78); }
    // Each key is queued on its own, so `then` checks queued between keys keep their place.
    void repeat(Key k, int n) {
        for (int i = 0; i < n; ++i) h.term.keys({k});
    }

    Harness h;
    EditRequest req;
};

TEST_F(Editor, LayoutOfHeaderTextStatusAndKeyBar) {
    h.term.keys({key::kDown});
    h.term.then([&] {
        // The header and the key names stand out in reverse colours.
        test::expect_region(h, kHeaderRow, 1, R"(
 /home/user/FOODS/DIET                                   Line 2/3  Col 1  Ins |
20                                                                            |
Beans and rice                                                                |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save            |
ESC:End Only                                                                  |
A-F3 Find Patterns        A-F4 Transfer Alt-P Log   A-F5 Change Directory/Dr  |
A-F6 Delete a File        A-F7 Delete all .bak Fil  A-F8 Copy one/all Files   |
A-F9 Date, Time, Space    A-F10 Access DOS          Alt-3..0 = Alt-F3..F10    |
)",
                            R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
rrrrmmmmmmmmmmmmmmmmmmmmmmrrrrmmmmmmmmmmmmmmmmmmmmmmrrrrmmmmmmmmmmmmmmmmmmmmmm
rrrrmmmmmmmmmmmmmmmmmmmmmmrrrrmmmmmmmmmmmmmmmmmmmmmmrrrrmmmmmmmmmmmmmmmmmmmmmm
rrrrmmmmmmmmmmmmmmmmmmmmmmrrrrrmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
)",
                            {{'r', 0x71}, {'m', kMain}});
        // kTextTop + 1 is screen row 3: header on row 1, first text line on row 2.
        EXPECT_EQ(h.term.cursor().row, kTextTop + 1);
        EXPECT_EQ(h.term.cursor().col, 1);
    });
    h.term.keys({key::kEsc});
    edit("20          \nBeans and rice\n");
}

// Window 20 (rows 4 to 22) holds 1 header row, 13 text rows, 2 status rows and 3 key-bar rows, 19
// in all. The heading in window 16 above it must stay as written.
TEST_F(Editor, UnderAHeadingInWindow20) {
    h.rt.open_window(16, kHeading, 0, "", 1, 1, 3, 78);
    h.rt.write_text("heading line one");
    h.rt.open_window(20, kMain, 0, "", 4, 1, 19, 78);
    h.term.then([&] {
        test::expect_text(h, 1, 1, "heading line one");
        test::expect_region(h, 4, 1, R"(
 /home/user/FOODS/DIET|
first|
)");
        // 13 text rows, then the status rows and the key bar end the window.
        test::expect_region(h, 18, 1, R"(
F1:Help|
ESC:End Only|
)");
        test::expect_text(h, 22, 1, "A-F9");
    });
    h.term.keys({key::kEsc});
    edit("first\n");
}

// Esc gives status 1 and the bytes exactly as given, CR LF, bytes beyond ASCII and the trailing
// control byte included. `changed` is still true because keys had altered the text.
TEST_F(Editor, EscEndsOnlyAndGivesTheTextBackByteForByte) {
    const std::string text = "20    \r\nsome\x82 text\r\n\x1A"s;
    h.term.type("changes").keys({key::kEnter, key::kDel, key::kEsc});
    const EditResult r = edit(text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text, text);
    EXPECT_TRUE(r.changed);
}

// Position counts each line end as one, whatever its bytes: after Down the cursor is at 'a' plus
// one line end, so position 2, not byte offset 3.
TEST_F(Editor, F10WithoutChangesGivesTheSameBytes) {
    const std::string text = "a\r\nb\nc"s;
    h.term.keys({key::kDown, key::F(10)});
    const EditResult r = edit(text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, text);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.position, 2);
}

// One case of keys over a text: `after` is the expected saved text, and `position` is the cursor
// when F10 ends the editor.
struct KeysCase {
    const char* what;
    std::string text;
    std::vector<Key> keys;  // F10 follows
    std::string after;
    int position;
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.what; }

// Runs the Editor fixture once for each KeysCase.
class EditorKeys : public Editor, public ::testing::WithParamInterface<KeysCase> {};

// Each case's keys are followed by F10, so every case must end with status 0 and a saved text.
TEST_P(EditorKeys, GiveTheText) {
    const KeysCase& c = GetParam();
    for (Key k : c.keys) h.term.keys({k});
    h.term.keys({key::F(10)});
    const EditResult r = edit(c.text);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.text, c.after) << c.what << "\n" << h.dump();
    EXPECT_EQ(r.position, c.position) << c.what;
}

// Short names that keep the case tables below on few lines.
constexpr Key R = key::kRight, L = key::kLeft, D = key::kDown, U = key::kUp;
const Key F4 = key::F(4), F5 = key::F(5), F6 = key::F(6), F7 = key::F(7);
const Key SR = key::shift(key::kRight), SD = key::shift(key::kDown), SEnd = key::shift(key::kEnd);

// "F4 marks, F5 copies" traced: R to 1, F4 starts the block, R R to 3, F4 ends it on "bc", End to
// 6, and F5 inserts "bc" there. The cursor stays at 6, the copy's start. "F6 moves forward" then
// gives "adefbc" with the cursor at 4, where the moved block now begins.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EditorKeys,
    ::testing::Values(
        KeysCase{"F4 marks, F5 copies to the cursor", "abcdef\n", {R, F4, R, R, F4, key::kEnd, F5}, "abcdefbc\n", 6},
        KeysCase{"F6 moves forward", "abcdef\n", {R, F4, R, R, F4, key::kEnd, F6}, "adefbc\n", 4},
        KeysCase{"F6 moves backward", "abcdef\n", {R, R, R, F4, R, R, F4, key::kHome, F6}, "deabcf\n", 0},
        KeysCase{"F7 deletes", "abcdef\n", {R, F4, R, R, F4, F7}, "adef\n", 1},
        KeysCase{"the block may be marked backwards", "abcdef\n", {R, R, R, F4, L, L, F4, F7}, "adef\n", 1},
        KeysCase{"Shift with arrows marks", "abcdef\n", {SR, SR, F7}, "cdef\n", 0},
        KeysCase{
            "the Shift block stays after the cursor moves on", "abcdef\n", {SR, SR, key::kEnd, F5}, "abcdefab\n", 6},
        KeysCase{"lines with their line ends",
                 "one\ntwo\nthree\n",
                 {SD, key::ctrl(key::kEnd), F5},
                 "one\ntwo\nthree\none\n",
                 14},
        KeysCase{"moving lines keeps CR LF", "one\r\ntwo\r\nthree\r\n", {SD, D, D, F6}, "two\r\nthree\r\none\r\n", 10},
        KeysCase{"a block is not moved into itself", "abcdef\n", {F4, R, R, R, R, F4, L, L, F6}, "abcdef\n", 2},
        KeysCase{"no block, nothing copied", "abc\n", {R, F5, F6, F7}, "abc\n", 1},
        KeysCase{"typing ends the marking", "abcdef\n", {SR, SR, 'x', F7}, "abxcdef\n", 3},
        KeysCase{"Shift-End marks to the line end", "abc\ndef\n", {R, SEnd, F7}, "a\ndef\n", 1},
        KeysCase{"copy of a copy", "ab\n", {F4, R, F4, key::kEnd, F5, F5}, "abaa\n", 2}),
    caseName<KeysCase>);

INSTANTIATE_TEST_SUITE_P(
    Typing, EditorKeys,
    ::testing::Values(
        KeysCase{"insert", "abcd\n", {'X', 'Y'}, "XYabcd\n", 2},
        KeysCase{"overwrite after Ins", "abcd\n", {key::kIns, 'X', 'Y'}, "XYcd\n", 2},
        KeysCase{"overwrite past the line end adds", "ab\ncd", {key::kIns, R, 'X', 'Y', 'Z'}, "aXYZ\ncd", 4},
        KeysCase{"Enter splits the line", "abcd\n", {R, R, key::kEnter}, "ab\ncd\n", 3},
        KeysCase{"Enter in a CR LF file", "ab\r\ncd\r\n", {key::kEnd, key::kEnter, 'x'}, "ab\r\nx\r\ncd\r\n", 4},
        KeysCase{"Backspace joins with the line above", "ab\ncd\n", {D, key::kBackspace}, "abcd\n", 2},
        KeysCase{"Backspace deletes before the cursor", "abcd\n", {key::kEnd, key::kBackspace}, "abc\n", 3},
        KeysCase{"Backspace at the start does nothing", "ab\n", {key::kBackspace}, "ab\n", 0},
        KeysCase{"Del joins with the line below", "ab\r\ncd\r\n", {key::kEnd, key::kDel}, "abcd\r\n", 2},
        KeysCase{"Del at the end does nothing", "ab", {key::kEnd, key::kDel}, "ab", 2},
        KeysCase{"Tab goes to the next stop in blanks", "ab\n", {R, key::kTab, 'x'}, "a       xb\n", 9},
        KeysCase{"Up and Down keep the column", "abcdef\nab\nabcdef\n", {R, R, R, R, D, D}, "abcdef\nab\nabcdef\n", 14},
        KeysCase{"Left at a line start goes to the end above", "ab\ncd\n", {D, L}, "ab\ncd\n", 2},
        KeysCase{"Ctrl-Right goes a word on", "one two  three\n", {key::ctrl(R), key::ctrl(R)}, "one two  three\n", 9},
        KeysCase{
            "Ctrl-End and Ctrl-Home", "ab\ncd", {key::ctrl(key::kEnd), 'x', key::ctrl(key::kHome), 'y'}, "yab\ncdx", 1},
        KeysCase{"NUL bytes are edited like any character", "a\0b\n"s, {R, key::kDel, 'x'}, "axb\n", 2},
        KeysCase{"Ctrl-S is no command", "ab", {key::kCtrlS}, "ab", 0}),
    caseName<KeysCase>);

// Ins switches to overwrite, the header shows "Ovr" at column 75, and the choice outlives the
// editor in the runtime's settings.
TEST_F(Editor, InsertModeIsKeptInTheSettings) {
    h.term.keys({key::kIns});
    h.term.then([&] { test::expect_text(h, kHeaderRow, 75, "Ovr"); });
    h.term.keys({key::F(10)});
    edit("x");
    EXPECT_FALSE(h.rt.settings().insert_mode);
}

TEST_F(Editor, PositionAfterMovingTheCursorTo345) {
    // Forty lines of nine characters: position 345 is line 35, column 6,
    // whatever the line ends.
    for (const char* end : {"\n", "\r\n"}) {
        // The second pass reuses the same harness and queues its keys anew. The start position of
        // 20 only shows that F2 and the arrows, not the start, decide the result.
        std::string text;
        for (int i = 0; i < 40; ++i) text += "123456789" + std::string(end);
        h.term.keys({key::F(2)}).type("35\n");
        repeat(R, 5);
        h.term.keys({key::F(10)});
        const EditResult r = edit(text, 20);
        EXPECT_EQ(r.position, 345) << (end[1] ? "CR LF" : "LF");
        EXPECT_EQ(r.text, text);
    }
}

TEST_F(Editor, StartPositionPlacesTheCursor) {
    // Position 20 in a first line of "20" and ten blanks is line 2, column 8.
    h.term.then([&] {
        EXPECT_EQ(h.term.cursor().row, kTextTop + 1) << h.dump();
        EXPECT_EQ(h.term.cursor().col, 1 + 7);
    });
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("20          \nsecond line here\n", 20).position, 20);
    h.term.keys({key::F(10)});
    // Start positions are clamped: one past the end of "short" gives 5, and a negative one gives
    // 0.
    EXPECT_EQ(edit("short", 345).position, 5);  // beyond the end: the end
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("short", -3).position, 0);
}

// A start far below the first screenful must scroll the view so that the cursor's line shows, with
// the cursor on its first cell.
TEST_F(Editor, StartFarDownShowsTheCursorLine) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
    h.term.then([&] {
        bool shown = false;
        for (int r = 0; r < kTextRows; ++r) shown = shown || textRow(r).starts_with("line 80 ");
        EXPECT_TRUE(shown) << h.dump();
        EXPECT_EQ(h.screen().at(h.term.cursor().row, 1).ch, U'l');
    });
    h.term.keys({key::kEsc});
    // The text is all ASCII with LF line ends, so the byte offset from `find` equals the editor's
    // position.
    edit(text, static_cast<int>(text.find("line 80\n")));
}

// One case of search or go-to: the previous search text, the keys, the text typed at the prompt,
// the expected position and the first status row.
struct MoveCase {
    const char* what;
    std::string last;  // the last search text before
    std::vector<Key> keys;
    std::string typed;  // then this text is typed
    int position;
    std::string note;  // the first status row afterwards, trimmed ("" = the status line)
    // A key that closes the prompt in place of Enter; 0 means none is sent.
    Key close = 0;     // a key that ends the prompt instead of Enter
};

[[maybe_unused]] void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class EditorSearchAndGoto : public Editor, public ::testing::WithParamInterface<MoveCase> {};

// "one salt two Salt three\nfour\nsalt five\n": salt at 4, Salt at 13, salt at 29.
TEST_P(EditorSearchAndGoto, MoveTheCursor) {
    // The last search text comes from the runtime's settings, so it is seeded there before the
    // editor starts.
    const MoveCase& c = GetParam();
    h.rt.settings().last_search = c.last;
    for (Key k : c.keys) h.term.keys({k});
    h.term.type(c.typed);
    if (c.close != 0) h.term.keys({c.close});
    // The check falls after the prompt is closed: an empty note means the normal first status row
    // has come back.
    h.term.then([&] {
        SCOPED_TRACE(c.what);
        test::expect_text(
            h, kStatusRow, 1,
            pad(c.note.empty() ? "F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save" : c.note));
    });
    h.term.keys({key::F(10)});
    const EditResult r = edit("one salt two Salt three\nfour\nsalt five\n");
    EXPECT_EQ(r.position, c.position) << c.what << "\n" << h.dump();
}

const Key F2 = key::F(2), F3 = key::F(3);

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSearchAndGoto,
    ::testing::Values(MoveCase{"found", "", {F3}, "salt\n", 4, ""}, MoveCase{"either case", "", {F3}, "SALT\n", 4, ""},
                      MoveCase{"a new text replaces the last", "four", {F3}, "five\n", 34, ""},
                      MoveCase{"repeat with Enter on an empty answer", "salt", {R, R, R, R, R, F3}, "\n", 13, ""},
                      MoveCase{"repeat with F3 at the prompt", "salt", {F3, F3}, "", 4, ""},
                      MoveCase{"F3 at the prompt takes a typed text", "salt", {F3}, "four", 24, "", F3},
                      MoveCase{"not found", "", {R, F3}, "pepper\n", 1, "Not found: pepper"},
                      MoveCase{"round from the end",
                               "",
                               {key::ctrl(key::kEnd), F3},
                               "salt\n",
                               4,
                               "Found after going round from the start of the text"},
                      MoveCase{"nothing to repeat", "", {F3}, "\n", 0, "Nothing to search for"},
                      MoveCase{"Esc at the prompt", "", {R, F3}, "salt\x1b", 1, ""},
                      MoveCase{"go to line 3", "", {F2}, "3\n", 29, ""},
                      MoveCase{"go to a line beyond the last", "", {F2}, "99\n", 39, ""},
                      MoveCase{"a line far beyond, however many digits", "", {F2}, "99999999999999999999\n", 39, ""},
                      MoveCase{"a line far before the first", "", {R, F2}, "-99999999999\n", 0, ""},
                      MoveCase{"blanks around the number", "", {F2}, " 2 \n", 24, ""},
                      MoveCase{"digits and more", "", {R, F2}, "3x\n", 1, "Not a line number: 3x"},
                      MoveCase{"go to line 0 is the first", "", {R, F2}, "0\n", 0, ""},
                      MoveCase{"go to something else", "", {R, F2}, "x\n", 1, "Not a line number: x"},
                      MoveCase{"Esc at the go-to prompt", "", {R, F2}, "3\x1b", 1, ""}),
    caseName<MoveCase>);

// Capital and small letters are the same beyond ASCII too.
TEST_F(Editor, SearchFoldsCaseByUnicode) {
    // "CAFÉ" matches "café" at 5, just after "menu\n". "straße" matches "STRASSE" at 4, where one
    // ß folds to "ss", so the match is longer in the text than in the pattern.
    h.term.keys({F3}).type("CAFÉ\n");
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("menu\ncafé au lait\n").position, 5);
    h.term.keys({F3}).type("straße\n");
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("Die STRASSE\n").position, 4);
}

// The three searches land at 4, then 13, then 29. The prompt offers the last text, and the
// settings keep "salt" after the editor ends.
TEST_F(Editor, SearchRepeatsAndKeepsTheLastText) {
    // F3 "salt", then F3 Enter and F3 F3 repeat from one place further on.
    h.term.keys({F3}).type("salt\n");
    h.term.keys({F3, key::kEnter});
    h.term.keys({F3});
    h.term.then([&] { test::expect_text(h, kStatusRow, 1, "Search for (Enter: salt):"); });
    h.term.keys({F3, key::F(10)});
    EXPECT_EQ(edit("one salt two Salt three\nfour\nsalt five\n").position, 29);
    EXPECT_EQ(h.rt.settings().last_search, "salt");
}

// F4 is pressed only once, so the block follows the cursor as it moves. The line end of "abc"
// shows as a reversed blank cell after "c".
TEST_F(Editor, BlockIsShownInReverse) {
    h.term.keys({R, F4, D});
    h.term.then([&] {
        // The block runs from "b" through the line end to before "e".
        test::expect_region(h, kTextTop, 1, R"(
abc  |
def  |
)",
                            R"(
mrrrm
rmmmm
)",
                            {{'m', kMain}, {'r', 0x71}});
    });
    h.term.keys({key::kEsc});
    edit("abc\ndef\n");
}

// The header names the file's code page. A character it cannot hold ("€") is refused with a
// highlighted note and not inserted. "ñß" are accepted and saved as single bytes of that code
// page.
TEST_F(Editor, CodePage437FileRoundTripsAndRefusesWhatItCannotHold) {
    const std::string text =
        "20   \r\nCr\x8Ame br\x96l\x82"
        "e \xF8\r\n"s;  // Crème brûlée °
    h.term.then([&] {
        test::expect_text(h, kTextTop + 1, 1, "Crème brûlée ° ");
        EXPECT_NE(h.cells(kHeaderRow, 1, 78).find("CP437"), std::string::npos);
    });
    h.term.keys({D, key::kEnd}).type("€");
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1, "Refused: this file is in code page 437");
        EXPECT_EQ(h.attr(kStatusRow, 1), 0x71);
    });
    h.term.type("ñß");
    h.term.keys({key::F(10)});
    const EditResult r = edit(text);
    EXPECT_EQ(r.text,
              "20   \r\nCr\x8Ame br\x96l\x82"
              "e \xF8\xA4\xE1\r\n"s);
    // Ending unchanged gives the same bytes.
    h.term.keys({key::kDown, key::F(10)});
    EXPECT_EQ(edit(text).text, text);
}

// Position counts characters: "naïve café 😀 ok" is 15, and "€ü" make 17, whatever their byte
// count.
TEST_F(Editor, Utf8FileWithMultibyteCharacters) {
    const std::string text = "naïve café 😀 ok\n";
    h.term.then([&] {
        // The emoji takes two cells in a terminal: a placeholder keeps the grid.
        test::expect_text(h, kTextTop, 1, "naïve café \uFFFD ok ");
    });
    h.term.keys({key::kEnd}).type("€ü");
    h.term.keys({key::F(10)});
    const EditResult r = edit(text);
    EXPECT_EQ(r.text, "naïve café 😀 ok€ü\n");
    EXPECT_EQ(r.position, 17);
}

// A NUL and another control byte each take one cell, shown as U+FFFD.
TEST_F(Editor, ControlCharactersShowAsPlaceholders) {
    h.term.then([&] { test::expect_text(h, kTextTop, 1, "a\uFFFDb\uFFFDc "); });
    h.term.keys({key::kEsc});
    edit(
        "a\0b\x01"
        "c\n"s);
}

// After End the cursor stands after the 100th character, at column 101. The view shows the last 77
// characters and the cursor's blank cell: 77 + 1 = 78 columns.
TEST_F(Editor, LongLineScrollsSideways) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += std::to_string(i % 10);
    h.term.keys({key::kEnd});
    h.term.then([&] {
        // The cursor stands after the last character, in the last column.
        test::expect_text(h, kTextTop, 1, line.substr(23) + " ");
        test::expect_text(h, kTextTop + 1, 1, pad(""));  // the whole text scrolls, not only the cursor's line
        EXPECT_EQ(h.term.cursor().col, 78);
        EXPECT_TRUE(h.cells(kHeaderRow, 1, 78).ends_with("Line 1/3  Col 101  Ins "));
    });
    h.term.keys({key::kHome});
    h.term.then([&] {
        test::expect_text(h, kTextTop, 1, line.substr(0, 78));
        test::expect_text(h, kTextTop + 1, 1, pad("next"));
    });
    h.term.keys({key::kEsc});
    edit(line + "\nnext\n");
}

TEST_F(Editor, TabsInTheTextShowAsBlanksToTheNextStop) {
    h.term.keys({R, R});
    h.term.then([&] {
        test::expect_text(h, kTextTop, 1, "a       b       c   ");
        EXPECT_EQ(h.term.cursor().col, 1 + 8);
    });
    h.term.keys({D});
    h.term.then([&] { EXPECT_EQ(h.term.cursor().col, 1 + 8) << "Down keeps the screen column"; });
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("a\tb\tc\n123456789xyz\n").position, 14);
}

// A line of 1 MiB containing a NUL: edits at both ends must leave the bytes in between intact, and
// the cursor ends after the 'y' at 1.
TEST_F(Editor, MegabyteLineIsEditedWithoutHarm) {
    std::string line(1 << 20, 'a');
    line[12345] = '\0';
    h.term.keys({key::kEnd, 'z', key::kHome, 'y', key::F(10)});
    const EditResult r = edit(line + "\nend");
    EXPECT_EQ(r.text, "y" + line + "z\nend");
    EXPECT_EQ(r.position, 1);
}

// One application key and the number the hook must receive for it.
struct AppKeyCase {
    const char* what;
    Key key;
    int number;
};

[[maybe_unused]] void PrintTo(const AppKeyCase& c, std::ostream* os) { *os << c.what; }

class EditorAppKeys : public Editor, public ::testing::WithParamInterface<AppKeyCase> {};

// Alt-F3 to Alt-F10 and Alt-3 to Alt-0 both map to 1 to 8. The hook returns an array of zeros and
// records only the number.
TEST_P(EditorAppKeys, CallTheHookWithTheirNumber) {
    std::vector<int> seen;
    h.rt.set_edit_hook([&](int n, std::u32string_view, int, int, int, int, bool) {
        seen.push_back(n);
        return std::array<int, 7>{};
    });
    h.term.keys({GetParam().key, key::kEsc});
    edit("text");
    EXPECT_EQ(seen, std::vector<int>{GetParam().number});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorAppKeys,
    ::testing::Values(AppKeyCase{"Alt-F3", key::alt(key::F(3)), 1}, AppKeyCase{"Alt-F4", key::alt(key::F(4)), 2},
                      AppKeyCase{"Alt-F5", key::alt(key::F(5)), 3}, AppKeyCase{"Alt-F6", key::alt(key::F(6)), 4},
                      AppKeyCase{"Alt-F7", key::alt(key::F(7)), 5}, AppKeyCase{"Alt-F8", key::alt(key::F(8)), 6},
                      AppKeyCase{"Alt-F9", key::alt(key::F(9)), 7}, AppKeyCase{"Alt-F10", key::alt(key::F(10)), 8},
                      AppKeyCase{"Alt-3", key::alt('3'), 1}, AppKeyCase{"Alt-4", key::alt('4'), 2},
                      AppKeyCase{"Alt-5", key::alt('5'), 3}, AppKeyCase{"Alt-6", key::alt('6'), 4},
                      AppKeyCase{"Alt-7", key::alt('7'), 5}, AppKeyCase{"Alt-8", key::alt('8'), 6},
                      AppKeyCase{"Alt-9", key::alt('9'), 7}, AppKeyCase{"Alt-0", key::alt('0'), 8}),
    caseName<AppKeyCase>);

// F3 opens the search prompt, so two Esc are needed: one closes the prompt, the other ends the
// editor.
TEST_F(Editor, OtherAltKeysAreNotApplicationKeys) {
    int calls = 0;
    h.rt.set_edit_hook([&](int, std::u32string_view, int, int, int, int, bool) {
        ++calls;
        return std::array<int, 7>{};
    });
    h.term.keys({key::alt('1'), key::alt('2'), key::alt(key::F(2)), key::alt(key::F(11)), key::F(3)});
    h.term.keys({key::kEsc, key::kEsc});
    edit("text");
    EXPECT_EQ(calls, 0);
}

// The hook gets the text with each line end as one LF, and positions in characters. D R make 3 + 1
// = 4, the block start. D L end the block at 7, so its length is 3 ("dé\n"), and the cursor is at
// 7.
TEST_F(Editor, HookGetsTextCursorAndBlock) {
    std::u32string text;
    int cursor = -1, start = -1, length = -1, flag = -1;
    h.rt.set_edit_hook([&](int, std::u32string_view t, int c, int s, int l, int f, bool) {
        text = t;
        cursor = c;
        start = s;
        length = l;
        flag = f;
        return std::array<int, 7>{};
    });
    // A block from line 2, column 2 to line 3, column 1 of a CR LF file.
    h.term.keys({D, R, F4, D, L, F4, key::alt('3'), key::kEsc});
    edit("ab\r\ncdé\r\nfg\r\n");
    EXPECT_EQ(text, U"ab\ncdé\nfg\n");
    EXPECT_EQ(cursor, 7);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(flag, 0);

    // Without a block the hook gets start 0 and length 0.
    h.term.keys({key::alt('3'), key::kEsc});
    edit("xy", 1);
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
}

// The error names the utility's own file (or none), never the edited one.
TEST_F(Editor, ErrorInTheHookGoesToTheFileErrorHookAndTheEditorGoesOn) {
    // The hook raises error 7003 while a utility's window 25 is open. The file error hook records
    // it and closes that window, and the editor shows the error and repaints its text.
    std::vector<std::pair<int, std::string>> errors;
    std::string failing = "nodir/x";
    h.rt.set_edit_hook([&](int, std::u32string_view, int, int, int, int, bool) -> std::array<int, 7> {
        h.rt.open_window(25, 7, 7, "", 10, 10, 7, 60);
        h.rt.write_text("a utility at work");
        raise_error(7003, failing);
    });
    h.rt.set_file_error_hook([&](int n, const std::string& name) {
        errors.emplace_back(n, name);
        h.rt.close_window(25, true);
    });
    h.term.keys({key::kEnd, key::alt(key::F(6))});
    h.term.then([&] {
        test::expect_text(h, kTextTop, 1, pad("some text"));
        test::expect_text(h, kStatusRow, 1, pad("Error 7003 with nodir/x"));
        // Clearing the name before the second Alt-F6 shows the note without "with ..." when the
        // error names no file.
        failing.clear();
    });
    h.term.keys({key::alt(key::F(6))});
    h.term.then([&] { test::expect_text(h, kStatusRow, 1, pad("Error 7003")); });
    h.term.type("!").keys({key::F(10)});
    const EditResult r = edit("some text");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], (std::pair<int, std::string>{7003, "nodir/x"}));
    EXPECT_EQ(errors[1], (std::pair<int, std::string>{7003, ""}));
    EXPECT_EQ(r.text, "some text!");
    EXPECT_EQ(r.status, 0);
}

// Whatever the hook writes into the window, the editor draws its text and key bar again before
// taking the next key.
TEST_F(Editor, ScreenIsRepaintedAfterTheHook) {
    h.rt.set_edit_hook([&](int, std::u32string_view, int, int, int, int, bool) {
        // A utility that writes over the editor's window and leaves.
        h.rt.clear_window();
        h.rt.write_text("scribbled all over");
        return std::array<int, 7>{};
    });
    h.term.keys({key::alt(key::F(9))});
    h.term.then([&] {
        test::expect_text(h, kTextTop, 1, pad("kept"));
        test::expect_text(h, kBarTop, 1, "A-F3");
    });
    h.term.keys({key::kEsc});
    edit("kept");
}

// Alt-P opens the echo dialog (row 9) over the editor. Esc puts the text back, and editing goes on
// with the 'x' inserted.
TEST_F(Editor, AltPStillOpensTheEchoDialog) {
    h.term.keys({key::alt('p')});
    h.term.then([&] { EXPECT_NE(h.row(9).find("PRINTER LOG"), std::string::npos) << h.dump(); });
    h.term.keys({key::kEsc});
    h.term.then([&] { test::expect_text(h, kTextTop, 1, pad("text")); });
    h.term.keys({'x', key::F(10)});
    EXPECT_EQ(edit("text").text, "xtext");
}

// F1 replaces the text with the help file: the header names it and the keys are listed. PgDn
// scrolls past the heading, and Esc returns to the text.
TEST_F(Editor, F1ShowsTheHelpFile) {
    h.term.keys({key::F(1)});
    h.term.then([&] {
        test::expect_text(h, kHeaderRow, 1, " Help: food.hlp ");
        bool keys_listed = false;
        for (int r = 2; r < 23; ++r) keys_listed = keys_listed || h.row(r).find("Ctrl-Home") != std::string::npos;
        EXPECT_TRUE(keys_listed);
        EXPECT_NE(h.row(2).find("THE PANTRY EDITOR: KEYS"), std::string::npos);
    });
    h.term.keys({key::kPgDn});
    h.term.then([&] { EXPECT_EQ(h.row(2).find("THE PANTRY EDITOR: KEYS"), std::string::npos) << h.dump(); });
    h.term.keys({key::kEsc});
    h.term.then([&] { test::expect_text(h, kTextTop, 1, pad("my text")); });
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("my text").status, 0);
}

// The title names the help file as the editor was given it; a long path
// gives way to the keys, which always show, and keeps the file's name.
TEST_F(Editor, TheHelpTitleLeavesRoomForTheKeys) {
    // The header is the title padded to 78 minus the keys' length, then the keys. A long path
    // shortens to "…/food.hlp".
    const std::string keys = "Arrows PgUp PgDn Home End   Esc:Back to the text ";
    const auto dir = h.dir.path() / "a-rather-long-directory-name" / "and-another-one";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(h.dir.path() / "food.hlp", dir / "food.hlp");
    for (const auto& [given, title] : {std::pair<std::string, std::string>{"food.hlp", " Help: food.hlp"},
                                       {(dir / "food.hlp").string(), " Help: \u2026/food.hlp"}}) {
        req.help_file = given;
        h.term.keys({key::F(1)});
        h.term.then([&] {
            EXPECT_EQ(h.cells(kHeaderRow, 1, 78), pad(title, 78 - keys.size()) + keys) << h.dump();
            EXPECT_NE(h.row(2).find("THE PANTRY EDITOR: KEYS"), std::string::npos);
        });
        // Two Esc: one leaves the help, the other ends the editor for this pass of the loop.
        h.term.keys({key::kEsc, key::kEsc});
        edit("my text");
    }
}

// The hook changes the working directory before F1, yet the help file given by a relative name is
// still found.
TEST_F(Editor, HelpIsFoundAfterTheDirectoryChanged) {
    std::filesystem::create_directory(h.dir.path() / "elsewhere");
    h.rt.set_edit_hook([&](int, std::u32string_view, int, int, int, int, bool) {
        change_dir("elsewhere");
        return std::array<int, 7>{};
    });
    h.term.keys({key::alt(key::F(5)), key::F(1)});
    h.term.then([&] { EXPECT_NE(h.row(2).find("THE PANTRY EDITOR: KEYS"), std::string::npos) << h.dump(); });
    h.term.keys({key::kEsc, key::kEsc});
    edit("my text");
}

// An unreadable help file calls the file error hook once with 7002 and the name as given, shows a
// note, and leaves the text in view.
TEST_F(Editor, MissingHelpFileIsAFileErrorAndANote) {
    std::filesystem::remove(h.dir.path() / "food.hlp");
    std::vector<std::pair<int, std::string>> errors;
    h.rt.set_file_error_hook([&](int n, const std::string& name) { errors.emplace_back(n, name); });
    h.term.keys({key::F(1)});
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1, "No help: the help file food.hlp cannot be read      ");
        test::expect_text(h, kTextTop, 1, pad("my text"));
    });
    h.term.keys({key::kEsc});
    edit("my text");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (std::pair<int, std::string>{7002, "food.hlp"}));
}

// A terminating signal reaches the editor as Terminated from the keyboard.
void signalArrives() { throw Terminated{15}; }

// `edit_text` is called directly because the signal ends it with an exception. Each run writes a
// new file, "DIET.save" and then ".1" and ".2", never over an earlier one, and the note itself
// stays untouched.
TEST_F(Editor, ChangedTextIsSavedBesideTheFileOnASignal) {
    const std::string original = "20    \r\nsoup\r\n";
    h.dir.write("DIET", original);
    for (const char* expected : {"DIET.save", "DIET.save.1", "DIET.save.2"}) {
        h.term.keys({key::kEnd}).type("!").then(signalArrives);
        req.text = original;
        EXPECT_THROW(edit_text(h.rt, req), Terminated);
        EXPECT_EQ(h.dir.read(expected), "20    !\r\nsoup\r\n") << expected;
    }
    EXPECT_EQ(h.dir.read("DIET"), original);
}

// Where the note's directory takes no file (here it is gone), the text goes
// to the notes directory, created private to the user; the exception names
// the file written either way.
TEST_F(Editor, ChangedTextGoesToTheNotesDirectoryWhenItsOwnTakesNone) {
    // The second program name is taken as the notes directory. It and its parent "home" do not
    // exist yet and must be created with mode 0700.
    const std::string notes = (h.dir.path() / "home" / "notes").string();
    h.rt.set_program_names({"dietrak", notes});
    req.save_name = (h.dir.path() / "gone" / "DIET").string();
    for (const char* expected : {"DIET.save", "DIET.save.1"}) {
        h.term.keys({key::kEnd}).type("!").then(signalArrives);
        req.text = "soup";
        try {
            edit_text(h.rt, req);
            ADD_FAILURE() << "no signal";
        } catch (const Terminated& t) {
            EXPECT_EQ(t.saved_as, notes + "/" + expected);
        }
        EXPECT_EQ(test::read_bytes(notes + "/" + expected), "soup!");
    }
    EXPECT_EQ(test::stat_of(notes).st_mode & 0777, 0700u);
    EXPECT_EQ(test::stat_of(h.dir.path() / "home").st_mode & 0777, 0700u);

    // With the note's own directory writable again, the rescue file goes beside the note.
    req.save_name = (h.dir.path() / "DIET").string();
    h.term.keys({key::kEnd}).type("?").then(signalArrives);
    try {
        edit_text(h.rt, req);
    } catch (const Terminated& t) {
        EXPECT_EQ(t.saved_as, req.save_name + ".save") << "beside the note when it can";
    }
}

// F10 saves before the editor ends; a save that fails keeps the text and
// the cursor, says why, and F10 tries again.
TEST_F(Editor, AFailedSaveKeepsTheTextAndTheCursor) {
    // The first save raises and the second succeeds. Both receive the same bytes and position 10,
    // so the failed save kept text and cursor, and the header still says "Changed".
    std::vector<std::pair<std::string, int>> saves;
    req.save = [&](TextPieces text, int position, const SaveOptions&) {
        std::string bytes;
        for (std::string_view piece : text) bytes += piece;
        saves.emplace_back(bytes, position);
        if (saves.size() == 1) raise_error(7039, "/full/disk/DIET");
        return SaveResult{};
    };
    std::vector<std::pair<int, std::string>> errors;
    h.rt.set_file_error_hook([&](int n, const std::string& name) { errors.emplace_back(n, name); });
    h.term.keys({key::kEnd}).type("!").keys({key::F(10)});
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1,
                          pad("Not saved (F10 tries again, Esc leaves): Error 7039 with /full/disk/DIET"));
        test::expect_text(h, kTextTop, 1, pad("some text!"));
        test::expect_text(h, kHeaderRow, 48, "Line 1/1  Col 11  Ins  Changed ");
    });
    h.term.keys({key::F(10)});
    const EditResult r = edit("some text");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0], (std::pair<std::string, int>{"some text!", 10}));
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{7039, "/full/disk/DIET"}}));
}

// A message that names a path keeps the file's name whole and shortens
// the directory to fit the row.
TEST_F(Editor, AFailedSaveNamesTheNoteWhateverItsDirectory) {
    // The directory part gives way to "…" so the whole message fits one status row.
    const std::string deep = "/home/someone/.local/share/dietrak/notes/DIET";
    req.save = [&](TextPieces, int, const SaveOptions&) -> SaveResult { raise_error(7039, deep); };
    h.term.keys({key::F(10)});
    h.term.then([&] {
        EXPECT_EQ(h.cells(kStatusRow, 1, 78),
                  pad("Not saved (F10 tries again, Esc leaves): Error 7039 with \u2026/dietrak/notes/DIET"))
            << h.dump();
    });
    h.term.keys({key::kEsc});
    edit("text");
}

// A save that failed half way left the file changed: that change is the
// session's own, and the next F10 saves without asking about it.
TEST_F(Editor, TheNextSaveDoesNotTakeAFailedSavesChangeForAnotherProgramsOne) {
    // The stamp read here is the one the session opened with. The first save changes the file and
    // then fails; the script has no Y/N key, so a question about another program's change would
    // leave the editor waiting.
    h.dir.write("DIET", "some text");
    FileStamp stamp;
    read_file_text(req.save_name, &stamp);
    req.opened = stamp;
    int saves = 0;
    req.save = [&](TextPieces, int, const SaveOptions&) {
        if (++saves == 1) {
            test::write_bytes(req.save_name, "half of it");
            raise_error(7031, req.save_name);
        }
        return SaveResult{};
    };
    h.term.keys({key::kEnd}).type("!").keys({key::F(10)});
    h.term.then([&] { test::expect_text(h, kStatusRow, 1, "Not saved (F10 tries again, Esc leaves)"); });
    h.term.keys({key::F(10)});
    EXPECT_EQ(edit("some text").status, 0);
    EXPECT_EQ(saves, 2);
}

// A note with another name that cannot be written in place (a program
// running, here) would part from it: F10 asks first.
TEST_F(Editor, ANoteWhoseNamesWouldPartAsksBeforeTheSave) {
    // A copy of /bin/sleep with a second hard link is run, so the file cannot be written in place
    // while that process lives. The loop waits up to 2 s for `save_parts_links` to see this.
    if (access("/bin/sleep", R_OK) != 0) GTEST_SKIP() << "no /bin/sleep to run";
    const std::string other = (h.dir.path() / "diet-too").string();
    std::filesystem::copy_file("/bin/sleep", req.save_name);
    chmod(req.save_name.c_str(), 0755);
    ASSERT_EQ(link(req.save_name.c_str(), other.c_str()), 0);
    const std::string program = test::read_bytes(other);
    const pid_t runner = fork();
    if (runner == 0) {
        execl(req.save_name.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 200 && !save_parts_links(req.save_name); ++i) usleep(10000);
    req.save = [&](TextPieces text, int, const SaveOptions& options) {
        return save_note(req.save_name, text, options);
    };
    h.term.keys({key::kEnd}).type("!").keys({key::F(10)});
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1,
                          "Its other names (hard links) cannot be written: save this name alone? Y/N");
    });
    // 'n' refuses: the note still holds the program's bytes. F10 then 'y' saves under this name
    // alone, and the other link keeps the program.
    h.term.keys({'n'});
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1, "Not saved: the file and its other names are as they were");
        EXPECT_EQ(test::read_bytes(req.save_name), program);
    });
    h.term.keys({key::F(10), 'y'});
    h.term.then([&] {
        test::expect_text(h, kStatusRow, 1,
                          "Saved under this name alone: its other names (hard links) keep the old text.");
    });
    h.term.keys({' '});
    const EditResult r = edit("tiny");
    // The sleeping process is killed and reaped before the checks.
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::read_bytes(req.save_name), "tiny!");
    EXPECT_EQ(test::read_bytes(other), program);
}

// A save that had to go in place says so, and why, before the editor goes;
// so does one whose names parted, or one that had to write a rescue file
// first (on the second status row when the first is full).
TEST_F(Editor, ASaveInPlaceSaysWhyBeforeTheEditorEnds) {
    // Each save result and the two status rows it must show. A space then answers "Press a key" so
    // the editor can end with status 0.
    const struct {
        SaveResult result;
        const char* shown;
        const char* more;
    } cases[] = {
        {{SaveMethod::in_place, ""}, "Saved in place (the directory takes no new file). Press a key", ""},
        {{SaveMethod::in_place_owner, ""}, "Saved in place (to keep the file's owner). Press a key", ""},
        {{SaveMethod::in_place_linked, ""}, "Saved in place (the file has other names: hard links). Press a key", ""},
        {{SaveMethod::in_place_attributes, ""},
         "Saved in place (to keep the file's ACL and extended attributes). Press a key",
         ""},
        {{SaveMethod::links_parted, ""},
         "Saved under this name alone: its other names (hard links) keep the old text.",
         "Press a key"},
        {{SaveMethod::in_place_linked, "/notes/DIET.save"},
         "Saved in place (the file has other names: hard links); no helper process could",
         "start, so the whole text went first to /notes/DIET.save. Press a key"},
    };
    for (const auto& c : cases) {
        req.save = [&](TextPieces, int, const SaveOptions&) { return c.result; };
        h.term.keys({key::F(10)});
        h.term.then([&] {
            test::expect_text(h, kStatusRow, 1, pad(c.shown));
            test::expect_text(h, kStatusRow + 1, 1, pad(c.more));
        });
        h.term.keys({' '});
        EXPECT_EQ(edit("text").status, 0) << c.shown;
    }
}

// With `read_only`, F10 only shows "not saved: protected" and never calls `save`. Esc then ends
// with status 1 and the text as given.
TEST_F(Editor, AReadOnlyFileIsNeverSavedAndEscLeaves) {
    bool saved = false;
    req.read_only = true;
    req.save = [&](TextPieces, int, const SaveOptions&) {
        saved = true;
        return SaveResult{};
    };
    h.term.then(
        [&] { EXPECT_NE(h.cells(kHeaderRow, 1, 78).find("read only  Line 1/1"), std::string::npos) << h.dump(); });
    h.term.type("x").keys({key::F(10)});
    h.term.then([&] { test::expect_text(h, kStatusRow, 1, pad("not saved: protected")); });
    h.term.keys({key::kEsc});
    const EditResult r = edit("text");
    EXPECT_FALSE(saved);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text, "text");
}

// With no changes, a signal leaves no rescue file behind.
TEST_F(Editor, UnchangedTextWritesNothingOnASignal) {
    h.term.keys({key::kDown}).then(signalArrives);
    req.text = "soup\n";
    EXPECT_THROW(edit_text(h.rt, req), Terminated);
    EXPECT_FALSE(h.dir.exists("DIET.save"));
}

// In a window of 4 rows by 30 there is no room for the header or the key bar. The text starts on
// the window's first row, and the status sits on its last (row 13). Search and insert still work.
TEST_F(Editor, SmallWindowGivesUpTheBarsButStillEdits) {
    h.rt.open_window(30, kMain, 0, "", 10, 10, 4, 30);
    h.term.then([&] {
        test::expect_text(h, 10, 10, pad("line one", 30));
        test::expect_text(h, 13, 10, "F1:Help");
    });
    h.term.keys({key::F(3)}).type("two\n").keys({'X', key::F(10)});
    EXPECT_EQ(edit("line one\nline two\n").text, "line one\nline Xtwo\n");
}

// --- Keys over texts of many blocks --------------------------------------------

struct BigText {
    // One random run: its seed, the line end used and whether a code page byte is added.
    const char* what;
    unsigned seed;
    std::string line_end;
    bool code_page;
};

[[maybe_unused]] void PrintTo(const BigText& c, std::ostream* os) { *os << c.what; }

// Has its own harness and not the Editor fixture, so it can drive an EditSession key by key.
class EditorBigText : public ::testing::TestWithParam<BigText> {};

// Random keys, blocks copied and moved over long distances, on a text of
// some 100 KB: after each key the bytes that would be saved read back as
// themselves, and at each application key the text and cursor handed to
// the program are those bytes.
TEST_P(EditorBigText, KeysKeepTheTextAndTheBytesAlike) {
    const BigText& c = GetParam();
    std::mt19937 rng(c.seed);
    // The words include a lone CR, a tab, UTF-8 "è" and an empty word. Lines are added until the
    // text reaches 100,000 bytes.
    std::string text = "20   " + c.line_end;
    const std::string words[] = {"lentils ", "tofu\t", "cr\xC3\xA8me ", "salt\r", "", "olive oil "};
    while (text.size() < 100'000) {
        for (std::size_t n = rng() % 12; n > 0; --n) text += words[rng() % 6];
        text += c.line_end;
    }
    // A lone 0x82 is not valid UTF-8, so this text is read back as a code page (`c.code_page`
    // tells `read_back` so).
    if (c.code_page) text += "\x82";
    Harness h;
    h.rt.open_window(13, kMain, kFrame, "THE PANTRY", 0, 0, 24, 80);
    std::optional<std::u32string> handed;
    int cursor = 0;
    h.rt.set_edit_hook([&](int, std::u32string_view t, int at, int, int, int flag, bool) {
        handed = std::u32string(t);
        cursor = at;
        return std::array<int, 7>{0, 0, 0, flag, 0, 0, 0};
    });
    EditRequest req;
    req.text = text;
    req.header = "BIG";
    req.start_position = static_cast<int>(text.size() / 2);
    // The session is driven by `handle()` and not by `edit_text`, so the bytes can be checked
    // after every key. `handle` returning false would mean the editor ended.
    EditSession session(h.rt, req);
    session.draw();
    const Key keys[] = {'a',
                        U'\u00e9',
                        ' ',
                        key::kEnter,
                        key::kBackspace,
                        key::kDel,
                        key::kTab,
                        key::kLeft,
                        key::kRight,
                        key::kUp,
                        key::kDown,
                        key::kPgUp,
                        key::kPgDn,
                        key::kHome,
                        key::kEnd,
                        key::ctrl(key::kLeft),
                        key::ctrl(key::kRight),
                        key::ctrl(key::kHome),
                        key::ctrl(key::kEnd),
                        key::shift(key::kPgDn),
                        key::shift(key::kDown),
                        key::F(4),
                        key::F(5),
                        key::F(6),
                        key::F(7),
                        key::kIns,
                        key::alt(key::F(3))};
    for (int step = 0; step < 1500; ++step) {
        Key k = keys[rng() % std::size(keys)];
        // Now and then a long way at once, so that blocks span many others.
        if (rng() % 50 == 0) k = rng() % 2 ? key::ctrl(key::kHome) : key::ctrl(key::kEnd);
        h.term.keys({k});
        ASSERT_TRUE(session.handle(h.rt.read_key()));
        const std::string bytes = session.bytes();
        // The bytes the session would save must survive a round trip through a TextBuffer
        // unchanged.
        ASSERT_EQ(TextBuffer(bytes).bytes(), bytes) << "step " << step;
        // `handed` is set only when Alt-F3 called the hook. It is reset after each check.
        if (handed) {
            const std::u32string saved = test::read_back(bytes, c.code_page);
            ASSERT_TRUE(*handed == saved) << "step " << step;
            ASSERT_LE(static_cast<std::size_t>(cursor), saved.size());
            // The cursor handed over is where the header says it is.
            const std::u32string before = saved.substr(0, static_cast<std::size_t>(cursor));
            // Line and column come from the characters before the cursor: LFs counted for the
            // line, and the distance since the last LF for the column, both shown from 1.
            const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), U'\n'));
            const std::size_t lf = before.rfind(U'\n');
            const std::size_t col = lf == std::u32string::npos ? before.size() : before.size() - lf - 1;
            const std::size_t lines = static_cast<std::size_t>(std::count(saved.begin(), saved.end(), U'\n')) + 1;
            const std::string where = "Line " + std::to_string(line + 1) + "/" + std::to_string(lines) + "  Col " +
                                      std::to_string(col + 1) + " ";
            ASSERT_NE(h.cells(kHeaderRow, 1, 78).find(where), std::string::npos)
                << "step " << step << ": " << where << "\n"
                << h.dump();
            handed.reset();
        }
    }
}

// Fixed seeds keep each run repeatable. "LF, other keys" differs from "LF" only in its seed.
INSTANTIATE_TEST_SUITE_P(Seeds, EditorBigText,
                         ::testing::Values(BigText{"LF", 11, "\n", false}, BigText{"CR LF", 12, "\r\n", false},
                                           BigText{"code page 437", 13, "\r\n", true},
                                           BigText{"LF, other keys", 14, "\n", false}),
                         caseName<BigText>);

}  // namespace
}  // namespace dt
