/*
 * Exercises pick_file, which lists the files matching a mask in a directory inside the current
 * window and returns the chosen full path, or nullopt. Each test queues keys and screen checks on
 * the harness terminal; the checks run in order as the picker reads keys, and pick() then runs
 * pick_file until it returns. Failures go to the runtime's file error hook rather than escaping,
 * and a NewFileOffer's make callback decides what F2 creates.
 */
#include "platform/editor/picker.h"

#include <cctype>
#include <filesystem>
#include <ostream>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/errors.h"
#include "platform/files/unicode.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

namespace fs = std::filesystem;
using test::Harness;

// Window 14 as the Pantry has it: framed, text area at screen row 5,
// column 10, 15 x 60: the directory on its first row, 13 rows of names,
// the keys on its last row.
constexpr int kInfoRow = 5, kListTop = 6, kListRows = 13, kHintRow = 19, kLeft = 10;

using test::caseName;

class Picker : public ::testing::Test {
protected:
    Picker() {
        // The position and size put the text area at screen row 5, column 10, matching the
        // constants above.
        h.rt.open_window(14, 0x70, 0x1F, " DIRECTORY ", 4, 9, 17, 62);
        fs::create_directory(h.dir.path() / "notes");
        // Under the default mask "*." only the four names without a dot are listed. with.dot,
        // notes.txt and .hidden are there for the mask tests. Every file holds the same 16 bytes.
        for (const char* name : {"zeta", "Alpha", "banana", "Beta", "with.dot", ".hidden", "notes.txt"})
            note(name, "20   \nsomething\n");
        // Directories, one of them dotted, are never listed, not even under the mask "*".
        fs::create_directory(h.dir.path() / "notes" / "subdir");
        fs::create_directory(h.dir.path() / "notes" / "sub.dir");
    }

    void note(const std::string& name, const std::string& text) const { h.dir.write("notes/" + name, text); }
    // Expected paths are built from the canonical temp directory, because the picker's results are
    // compared against resolved paths even when the temp directory is reached through a symlink.
    std::string full(const std::string& rel) const { return (fs::canonical(h.dir.path()) / rel).string(); }
    // The name shown on a list row, in a field of 20 cells.
    void expect_listed(int r, std::string name, std::source_location where = std::source_location::current()) const {
        name.resize(20, ' ');
        test::expect_text(h, kListTop + r, kLeft, name, {}, where);
    }

    // Runs pick_file in the harness until it returns. script_ended being true would mean the
    // picker still wanted keys after the script ran out, so each test's keys must finish with
    // Enter or Esc, or with an error that ends the pick.
    std::optional<std::string> pick(const std::string& dir, const std::string& mask, PickOptions options = {},
                                    NewFileOffer offer = {}) {
        std::optional<std::string> chosen;
        const auto ending = h.run([&] { chosen = pick_file(h.rt, dir, mask, options, offer); });
        EXPECT_FALSE(ending.script_ended) << "the picker wanted more keys\n" << h.dump();
        return chosen;
    }

    Harness h;
};

TEST_F(Picker, ListsExtensionlessFilesSortedByName) {
    h.term.then([&] {
        // No dotted names, directories or hidden files.
        test::expect_region(h, kListTop, kLeft, R"(
 Alpha              |
 banana             |
 Beta               |
 zeta               |
                    |
)");
        const std::string info = h.cells(kInfoRow, kLeft, 60);
        EXPECT_NE(info.find("/notes/*."), std::string::npos) << info;
        EXPECT_NE(info.find("4 files"), std::string::npos) << info;
        test::expect_text(h, kHintRow, kLeft, "Enter:Pick  Esc:Cancel  F4:Other mask  A-Z:Jump");
        // The choice stands out; the sizes are shown beside the names.
        EXPECT_EQ(h.attr(kListTop, kLeft + 1), 0x07);
        EXPECT_EQ(h.attr(kListTop + 1, kLeft + 1), 0x70);
        // The size column starts 30 cells into the row: 16 is the byte count of "20
        // \nsomething\n" (5 + 1 + 9 + 1), right-aligned in 10 cells.
        test::expect_text(h, kListTop, kLeft + 30, "        16");
        EXPECT_EQ(h.term.cursor().row, kListTop);
    });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/Alpha"));
}

TEST_F(Picker, EscGivesNoResult) {
    h.term.keys({key::kDown, key::kEsc});
    EXPECT_EQ(pick("notes", "*."), std::nullopt);
}

TEST_F(Picker, CurrentDirectoryWhenNoneIsGiven) {
    fs::current_path(h.dir.path() / "notes");
    h.term.keys({key::kDown, key::kEnter});
    EXPECT_EQ(pick("", "*."), full("notes/banana"));
}

TEST_F(Picker, AbsoluteDirectory) {
    h.term.keys({key::kEnd, key::kEnter});
    EXPECT_EQ(pick(full("notes"), "*."), full("notes/zeta"));
}

struct KeysCase {
    const char* what;
    std::vector<Key> keys;
    const char* chosen;
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.what; }

class PickerKeys : public Picker, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(PickerKeys, ChooseTheName) {
    for (Key k : GetParam().keys) h.term.keys({k});
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full(std::string("notes/") + GetParam().chosen)) << GetParam().what;
}

// Letters jump case-insensitively to the next name with that initial and wrap around. From Alpha,
// 'b' gives banana, a second 'b' gives Beta, and a third wraps to banana. A letter no name starts
// with leaves the selection where it is.
INSTANTIATE_TEST_SUITE_P(Cases, PickerKeys,
                         ::testing::Values(KeysCase{"first by default", {}, "Alpha"},
                                           KeysCase{"a letter jumps", {'z'}, "zeta"},
                                           KeysCase{"a capital letter jumps alike", {'Z'}, "zeta"},
                                           KeysCase{"the same letter again goes on", {'b', 'b'}, "Beta"},
                                           KeysCase{"and round", {'b', 'b', 'b'}, "banana"},
                                           KeysCase{"the selected name's own letter", {'a'}, "Alpha"},
                                           KeysCase{"no name with that letter", {'q'}, "Alpha"},
                                           KeysCase{"Down and Up", {key::kDown, key::kDown, key::kUp}, "banana"},
                                           KeysCase{"Up at the top stays", {key::kUp}, "Alpha"},
                                           KeysCase{"Down at the bottom stays", {key::kEnd, key::kDown}, "zeta"},
                                           KeysCase{"End", {key::kEnd}, "zeta"},
                                           KeysCase{"Home", {key::kEnd, key::kHome}, "Alpha"},
                                           KeysCase{"PgDn stops at the last", {key::kPgDn}, "zeta"},
                                           KeysCase{"PgUp stops at the first", {key::kEnd, key::kPgUp}, "Alpha"},
                                           KeysCase{"Space does not jump", {' '}, "Alpha"}),
                         caseName<KeysCase>);

// The prompt shows the current mask. Under "*" the list becomes Alpha, banana, Beta, notes.txt,
// with.dot, zeta, which puts notes.txt on row 3 and leaves row 6 blank. 'n' then jumps to
// notes.txt, the only name starting with n.
TEST_F(Picker, F4ChangesTheMask) {
    h.term.keys({key::F(4)});
    h.term.then([&] { test::expect_text(h, kHintRow, kLeft, "Mask (now *.): "); });
    h.term.type("*\n");
    h.term.then([&] {
        expect_listed(0, " Alpha");
        expect_listed(3, " notes.txt");
        expect_listed(4, " with.dot");
        expect_listed(5, " zeta");
        expect_listed(6, "");  // still no hidden files or directories
        EXPECT_NE(h.cells(kInfoRow, kLeft, 60).find("/notes/* "), std::string::npos);
    });
    h.term.keys({'n', key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/notes.txt"));
}

// Only a mask that starts with a dot lists hidden names; .hidden is the only one here.
TEST_F(Picker, MaskStartingWithADotShowsHiddenFiles) {
    h.term.keys({key::F(4)}).type(".*\n");
    h.term.then([&] {
        expect_listed(0, " .hidden");
        expect_listed(1, "");
    });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/.hidden"));
}

// A mask ending in '/' changes directory and keeps the old mask "*.". The result may contain "..",
// so it is compared after canonicalising both sides.
TEST_F(Picker, MaskMayNameAnotherDirectory) {
    fs::create_directory(h.dir.path() / "other");
    h.dir.write("other/plan", "x");
    h.term.keys({key::F(4)}).type("../other/\n");  // the mask stays "*."
    h.term.then([&] {
        expect_listed(0, " plan");
        EXPECT_NE(h.cells(kInfoRow, kLeft, 60).find("/other/*."), std::string::npos);
    });
    h.term.keys({key::kEnter});
    const auto chosen = pick("notes", "*.");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::canonical(*chosen), fs::canonical(h.dir.path() / "other" / "plan"));
}

// Esc at the mask prompt, even after typing '*', and an empty answer both keep the "*." listing
// and the zeta selection made by 'z'. A blank row 4 shows the list still holds four names.
TEST_F(Picker, EscOrEmptyAnswerAtTheMaskPromptKeepsTheList) {
    h.term.keys({'z', key::F(4)}).type("*\x1b");
    h.term.keys({key::F(4), key::kEnter});
    h.term.then([&] { expect_listed(4, ""); });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/zeta"));
}

// An empty listing names the mask in its message. Enter, Down, letters and F4 pick nothing there;
// only Esc ends the pick, with nullopt.
TEST_F(Picker, EmptyDirectorySaysSoAndStillTakesKeys) {
    fs::create_directory(h.dir.path() / "empty");
    h.term.then([&] {
        test::expect_text(h, kListTop, kLeft, "  No files match *. here");
        EXPECT_NE(h.cells(kInfoRow, kLeft, 60).find("0 files"), std::string::npos);
    });
    h.term.keys({key::kEnter, key::kDown, 'a', key::F(4)}).type("*\n");
    h.term.then([&] { test::expect_text(h, kListTop, kLeft, "  No files match * here"); });
    h.term.keys({key::kEsc});
    EXPECT_EQ(pick("empty", "*."), std::nullopt);
}

// With no keys queued the picker must end on its own. A missing directory sends 7003 to the hook
// once, naming the resolved directory with a trailing slash, and pick returns nullopt.
TEST_F(Picker, UnreadableDirectoryGoesToTheFileErrorHook) {
    std::vector<std::pair<int, std::string>> errors;
    h.rt.set_file_error_hook([&](int n, const std::string& name) { errors.emplace_back(n, name); });
    EXPECT_EQ(pick("missing", "*."), std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 7003);
    EXPECT_EQ(errors[0].second, full("") + "missing/");
}

// A mask naming a missing directory reports 7003 to the hook. The previous listing, its "*." mask
// and the selection banana (from 'b') are all kept.
TEST_F(Picker, FailedMaskChangeKeepsTheListing) {
    std::vector<int> errors;
    h.rt.set_file_error_hook([&](int n, const std::string&) { errors.push_back(n); });
    h.term.keys({'b', key::F(4)}).type("nowhere/*\n");
    h.term.then([&] {
        expect_listed(0, " Alpha");
        EXPECT_NE(h.cells(kInfoRow, kLeft, 60).find("/notes/*."), std::string::npos);
    });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/banana"));
    EXPECT_EQ(errors, std::vector<int>{7003});
}

// The names f00 to f29 are zero-padded so they sort in number order. End selects f29 on the last
// of the 13 rows, so the top row holds f29 - 12 = f17. PgUp then moves the selection to that top
// row without scrolling.
TEST_F(Picker, LongListScrolls) {
    fs::create_directory(h.dir.path() / "many");
    for (int i = 0; i < 30; ++i) h.dir.write("many/f" + std::string(i < 10 ? "0" : "") + std::to_string(i), "x");
    h.term.keys({key::kEnd});
    h.term.then([&] {
        expect_listed(kListRows - 1, " f29");
        expect_listed(0, " f17");
        EXPECT_EQ(h.term.cursor().row, kListTop + kListRows - 1);
    });
    h.term.keys({key::kPgUp});
    h.term.then([&] { expect_listed(0, " f17"); });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("many", "*."), full("many/f17"));
}

// The copy dialog's window 25: framed, 7 x 60, so three rows of names.
TEST_F(Picker, SmallUtilityWindow) {
    // Window 25 is framed at screen row 10, column 10, so its info row is row 11, names occupy
    // rows 12 to 14, and the hint is on row 15. Three Downs reach zeta, the fourth name, so the
    // list scrolls by one and shows banana, Beta, zeta.
    h.rt.open_window(25, 7, 7, "", 10, 10, 7, 60);
    h.term.keys({key::kDown, key::kDown, key::kDown});
    h.term.then([&] {
        test::expect_text(h, 12, 11, " banana");
        test::expect_text(h, 14, 11, " zeta");
        test::expect_text(h, 15, 11, "Enter:Pick");
    });
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*.", {1, 1, 0}), full("notes/zeta"));
}

// The hook closes the picker's own window when the mask change fails. pick_file then returns
// nullopt without an Enter or Esc, and the key script is used up.
TEST_F(Picker, HookThatRemovesThePickersWindowEndsThePick) {
    h.rt.open_window(25, 7, 7, "", 10, 10, 7, 60);
    h.rt.set_file_error_hook([&](int, const std::string&) { h.rt.close_window(25, true); });
    h.term.keys({key::F(4)}).type("nowhere/*\n");
    EXPECT_EQ(pick("notes", "*.", {1, 1, 0}), std::nullopt);
    EXPECT_TRUE(h.term.script_done());
}

// F2 where the caller offers it: the name is asked for on the hint row and
// handed to the caller, whose file is picked as if chosen.
class PickerNewFile : public Picker {
protected:
    // make records every call in asked. It refuses "bad" with a message, raises 7005 for "fails",
    // and otherwise joins the directory it was given (which ends in a slash) with the name.
    NewFileOffer offering() {
        NewFileOffer o;
        o.label = U"New note";
        o.question = U"Name: ";
        o.make = [this](const std::string& dir, std::u32string_view name) -> NewFile {
            asked.emplace_back(dir, encode_utf8(name));
            if (name == U"bad") return {std::nullopt, U"Not that one"};
            if (name == U"fails") raise_error(7005, dir + "fails");
            return {dir + encode_utf8(name), {}};
        };
        return o;
    }
    std::vector<std::pair<std::string, std::string>> asked;
};

TEST_F(PickerNewFile, TheHintNamesTheKeyAndTheNameIsPicked) {
    h.term.then([&] {
        EXPECT_EQ(h.cells(kHintRow, kLeft, 60), "Enter:Pick  Esc:Cancel  F2:New note  F4:Other mask  A-Z:Jump")
            << h.dump();
    });
    h.term.keys({key::F(2)});
    h.term.then([&] { EXPECT_EQ(h.cells(kHintRow, kLeft, 7), "Name:  ") << h.dump(); });
    h.term.type("fresh\n");
    // The picker returns the path that make gives back, here the directory plus "fresh", although
    // no such file is listed.
    EXPECT_EQ(pick("notes", "*.", {}, offering()), full("notes") + "/fresh");
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{full("notes") + "/", "fresh"}}));
}

// The refusal text replaces the info row. The typed name stays in the prompt, so three Backspaces
// are needed to clear "bad". make is called once for "bad" and once for "good", hence two entries
// in asked.
TEST_F(PickerNewFile, ARefusalIsShownAndTheNameAskedAgain) {
    h.term.keys({key::F(2)}).type("bad\n");
    h.term.then([&] {
        EXPECT_EQ(h.cells(kInfoRow, kLeft, 14), " Not that one ") << h.dump();
        EXPECT_EQ(h.cells(kHintRow, kLeft, 10), "Name: bad ") << "the typed name stays to be mended";
    });
    h.term.keys({key::kBackspace, key::kBackspace, key::kBackspace}).type("good\n");
    EXPECT_EQ(pick("notes", "*.", {}, offering()), full("notes") + "/good");
    EXPECT_EQ(asked.size(), 2u);
}

// Esc at the name prompt, even after a refusal, returns to the listing with the listing's info and
// hint rows redrawn. Keys then act on the list again, so 'z' jumps to zeta.
TEST_F(PickerNewFile, EscGoesBackToTheListing) {
    h.term.keys({key::F(2)}).type("bad\n");
    h.term.keys({key::kEsc});
    h.term.then([&] {
        EXPECT_NE(h.cells(kInfoRow, kLeft, 60).find("/notes/*."), std::string::npos) << h.dump();
        EXPECT_EQ(h.cells(kHintRow, kLeft, 10), "Enter:Pick");
    });
    h.term.keys({'z', key::kEnter});
    EXPECT_EQ(pick("notes", "*.", {}, offering()), full("notes/zeta"));
}

// A raise_error thrown inside make reaches the file error hook with its number and the path it
// named. The picker then goes back to the listing, so the queued Enter still picks the first name,
// Alpha.
TEST_F(PickerNewFile, AnErrorGoesToTheFileErrorHook) {
    std::vector<std::pair<int, std::string>> errors;
    h.rt.set_file_error_hook([&](int n, const std::string& name) { errors.emplace_back(n, name); });
    h.term.keys({key::F(2)}).type("fails\n");
    h.term.keys({key::kEnter});
    EXPECT_EQ(pick("notes", "*.", {}, offering()), full("notes/Alpha"));
    EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{7005, full("notes") + "/fails"}}));
}

TEST_F(Picker, F2DoesNothingWhereNoNewFileIsOffered) {
    h.term.keys({key::F(2), key::kEnter});
    EXPECT_EQ(pick("notes", "*."), full("notes/Alpha"));
}

}  // namespace
}  // namespace dt
