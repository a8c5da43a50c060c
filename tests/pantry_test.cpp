#include "pantry/pantry.h"

#include <ostream>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/shell.h"
#include "app/window_table.h"
#include "platform/files/errors.h"
#include "platform/files/note_lock.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "support/raised.h"
#include "support/screen_region.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

using test::Harness;

class Pantry : public ::testing::Test {
protected:
    Pantry() { startUp(h.rt); }

    // Picks the first file of the directory, moves the cursor `rights`
    // characters on from where the editor starts, and ends with `end`.
    void editFirstFile(int rights, Key end) {
        h.term.keys({key::kEnter});
        for (int i = 0; i < rights; ++i) h.term.keys({key::kRight});
        h.term.keys({end});
    }
    // Runs the Pantry; it ends when the script leaves the directory with Esc.
    void runPantry() {
        h.term.keys({key::kEsc});
        const auto ending = h.run([&] { pantry(h.rt); });
        EXPECT_FALSE(ending.script_ended) << h.dump();
        EXPECT_TRUE(h.term.script_done());
    }
    // A directory holding only the given file (the data files stay out of
    // the "*." listing except "info", which is removed).
    void only(const std::string& name, std::string_view bytes) {
        std::filesystem::remove(h.dir.path() / "info");
        h.dir.write(name, bytes);
    }
    Harness h;
};

const std::string kLong(400, 'a');

std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string repeated(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string pad60(std::string s) {
    s.resize(60, ' ');
    return s;
}

TEST_F(Pantry, PositionLineRewrittenInPlace) {
    only("DIET", "20          \n" + kLong + "\n");
    editFirstFile(325, key::F(10));  // from 20 to 345
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "345         \n" + kLong + "\n");
}

TEST_F(Pantry, EscLeavesTheFileByteForByte) {
    const std::string bytes = "20          \r\n" + kLong + "\r\nno final line end";
    only("DIET", bytes);
    h.term.keys({key::kEnter});
    h.term.type("typed");
    h.term.keys({key::kEsc});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), bytes);
}

TEST_F(Pantry, FirstLineWithoutNumberStartsAt20AndIsNotStamped) {
    only("DIET", "my diet\n" + kLong + "\n");
    h.term.keys({key::kEnter});
    h.term.then([&] {
        // Position 20 is the 13th column of the second line: the first
        // counts 8 with its line end.
        EXPECT_NE(h.dump().find("Line 2/"), std::string::npos) << h.dump();
        EXPECT_NE(h.dump().find("Col 13 "), std::string::npos) << h.dump();
    });
    h.term.keys({key::F(10)});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "my diet\n" + kLong + "\n");
}

TEST_F(Pantry, ShortNumberLineIsWidened) {
    only("DIET", "7\n" + kLong + "\n");
    editFirstFile(338, key::F(10));  // starts at 7 (the first line is 2 long): 7 + 338 = 345
    runPantry();
    // The line grew by six characters, and so did the cursor's place.
    EXPECT_EQ(h.dir.read("DIET"), "351    \n" + kLong + "\n");
}

// Saved as "4    " the widened line put the cursor back on line 1: the
// position is where the cursor is in the text as written.
TEST_F(Pantry, WidenedPositionLineReopensWhereTheCursorWas) {
    only("DIET", "3\nsecond line\n");
    h.term.keys({key::kEnter});  // position 3: line 2, column 2
    h.term.type("Q");
    h.term.keys({key::F(10)});
    h.term.keys({key::kEnter});
    h.term.then([&] { EXPECT_NE(h.dump().find("Line 2/3  Col 3 "), std::string::npos) << h.dump(); });
    h.term.keys({key::kEsc});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "8    \nsQecond line\n");
}

TEST_F(Pantry, CrLfFileKeepsItsLineEnds) {
    only("DIET", "20          \r\nabc\r\ndef\r\n");
    // Position 20 is the end of "def": 13 for the first line, 4 for "abc".
    h.term.keys({key::kEnter});
    h.term.type("X");
    h.term.keys({key::kUp});
    h.term.type("Y");
    h.term.keys({key::F(10)});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "17          \r\nabcY\r\ndefX\r\n");
}

// A protected file says so in the header from the start, and F10 on it
// says it was not saved and goes on editing; Esc leaves.
TEST_F(Pantry, FilesWithExtensionsAreSavedWithoutPositionUnlessProtected) {
    struct Case {
        std::string name;
        std::string bytes;
        mode_t mode;
        bool written;
    };
    const std::string plain = "20          \nbody\n";
    const Case cases[] = {
        {"NOTES.TXT", plain, 0644, true},
        {"GAME.EXE", plain, 0644, false},
        {"setup.ini", plain, 0644, false},
        {"run", "#!/bin/sh\necho hi\n", 0755, false},  // a script: a program here
        {"tool",
         "\x7F"
         "ELF\x02\x01\x01",
         0755, false},                   // a binary
        {"notes", plain, 0755, true},    // an execute bit alone (FAT, NTFS, WSL mounts)
        {"Rdonly", plain, 0444, false},  // no write bit: for root too
    };
    for (const auto& c : cases) {
        Harness t;
        startUp(t.rt);
        std::filesystem::remove(t.dir.path() / "info");
        t.dir.write(c.name, c.bytes);
        ::chmod((t.dir.path() / c.name).c_str(), c.mode);
        // F4 for the mask "*", then the file's initial to reach it.
        t.term.keys({key::F(4)});
        t.term.type("*\n");
        t.term.type(c.name.substr(0, 1));
        t.term.keys({key::kEnter});
        t.term.then([&] {
            EXPECT_EQ(t.dump().find("read only  Line ") != std::string::npos, !c.written) << c.name << "\n" << t.dump();
        });
        t.term.keys({key::ctrl(key::kHome), key::kEnd});
        t.term.type("!");
        t.term.keys({key::F(10)});
        if (!c.written) {
            t.term.then([&] {
                SCOPED_TRACE(c.name);
                // The status line of window 13 (22 rows of text from screen row 1).
                test::expect_text(t, 18, 1, "not saved: protected");
            });
            t.term.keys({key::kEsc});
        }
        t.term.keys({key::kEsc});
        t.run([&] { pantry(t.rt); });
        EXPECT_TRUE(t.term.script_done()) << c.name << "\n" << t.dump();
        const std::size_t end = c.bytes.find('\n');
        std::string edited = c.bytes;
        edited.insert(end == std::string::npos ? edited.size() : end, "!");
        EXPECT_EQ(t.dir.read(c.name), c.written ? edited : c.bytes) << c.name;
    }
}

// Another program changed the note while it was open: F10 asks before
// overwriting; N keeps the other program's text and goes on editing.
TEST_F(Pantry, ANoteChangedOnDiskAsksBeforeItIsOverwritten) {
    only("DIET", "20          \nmine, and more\n");
    h.term.keys({key::kEnter});
    h.term.type("!");
    h.term.then([&] { h.dir.write("DIET", "20          \ntheirs, longer\n"); });
    h.term.keys({key::F(10)});
    h.term.then([&] { test::expect_text(h, 18, 1, "changed by another program: overwrite? Y/N"); });
    h.term.keys({'n'});
    h.term.then([&] {
        test::expect_text(h, 18, 1, "Not saved: the file on disk is as the other program left it");
        EXPECT_EQ(h.dir.read("DIET"), "20          \ntheirs, longer\n");
    });
    h.term.keys({key::F(10), 'y'});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "21          \nmine, a!nd more\n");
}

// Every name of a hard-linked note sees the saved text; the status row
// says the note was written in place, and why, until a key is pressed.
TEST_F(Pantry, AHardLinkedNoteIsSavedInPlaceAndSaysSo) {
    only("DIET", "20          \nmine, and more\n");
    std::filesystem::create_hard_link(h.dir.path() / "DIET", h.dir.path() / "diet-too");
    h.term.keys({key::kEnter});
    h.term.type("!");
    h.term.keys({key::F(10)});
    h.term.then(
        [&] { test::expect_text(h, 18, 1, "Saved in place (the file has other names: hard links). Press a key"); });
    h.term.keys({' '});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "21          \nmine, a!nd more\n");
    EXPECT_EQ(h.dir.read("diet-too"), "21          \nmine, a!nd more\n");
}

// Window 14's text area: the directory row at screen row 5, the hint row
// at 19, both from column 10.
constexpr int kDirectoryRow = 5, kHintRow = 19, kDirectoryLeft = 10;

// F2 in the directory makes a note that opens in the editor as if picked,
// is written there and saved, and is listed from then on.
TEST_F(Pantry, ANewNoteIsMadeWrittenAndSaved) {
    only("DIET", "20          \nbeans\n");
    h.term.then([&] {
        EXPECT_EQ(h.cells(kHintRow, kDirectoryLeft, 60), "Enter:Pick  Esc:Cancel  F2:New note  F4:Other mask  A-Z:Jump")
            << h.dump();
    });
    h.term.keys({key::F(2)});
    h.term.then([&] { EXPECT_EQ(h.cells(kHintRow, kDirectoryLeft, 22), "Name of the new note: ") << h.dump(); });
    h.term.type("lunch\n");
    h.term.then([&] {
        // Its position line starts it on the line below.
        EXPECT_NE(h.row(1).find("/lunch "), std::string::npos) << h.dump();
        EXPECT_NE(h.row(1).find("Line 2/2  Col 1 "), std::string::npos) << h.dump();
        EXPECT_EQ(h.cells(2, 1, 15), "20             ");
    });
    h.term.type("rice and beans");
    h.term.keys({key::F(10)});
    h.term.then([&] {
        EXPECT_EQ(h.cells(6, kDirectoryLeft, 7), " DIET  ") << h.dump();
        EXPECT_EQ(h.cells(7, kDirectoryLeft, 7), " lunch ");
    });
    runPantry();
    EXPECT_EQ(h.dir.read("lunch"), "29            \nrice and beans");
    EXPECT_EQ(h.dir.read("DIET"), "20          \nbeans\n");
}

// Any position a save can write fits the new note's first line.
TEST_F(Pantry, ANewNotesPositionLineHoldsAnyPosition) {
    only("DIET", "x");
    h.term.keys({key::F(2)}).type("big\n").keys({key::kEsc});
    runPantry();
    const std::string made = h.dir.read("big");
    const std::string first = made.substr(0, made.find('\n'));
    EXPECT_EQ(startPosition(first), first);
    EXPECT_EQ(withPositionLine(made, 2147483647), "2147483647    \n");
}

struct BadName {
    const char* what;
    std::string typed;
    const char* refusal;
};

[[maybe_unused]] void PrintTo(const BadName& c, std::ostream* os) { *os << c.what; }

class PantryNewNote : public Pantry, public ::testing::WithParamInterface<BadName> {};

// A name the directory would not list, or that the Pantry could not save
// and rescue, is refused with its reason and asked for again; Esc gives up
// and nothing is made.
TEST_P(PantryNewNote, RefusesANameItCannotListOrHold) {
    const BadName& c = GetParam();
    only("DIET", "20          \nbeans\n");
    std::filesystem::create_directory(h.dir.path() / "plans");
    const auto before = namesIn(h.dir.path());
    h.term.keys({key::F(2)}).type(c.typed + "\n");
    h.term.then([&] {
        EXPECT_EQ(h.cells(kDirectoryRow, kDirectoryLeft, 60), pad60(std::string(" ") + c.refusal)) << h.dump();
        EXPECT_EQ(h.cells(kHintRow, kDirectoryLeft, 22), "Name of the new note: ");
    });
    h.term.keys({key::kEsc});
    h.term.then([&] { EXPECT_EQ(h.cells(6, kDirectoryLeft, 5), " DIET") << h.dump(); });
    runPantry();
    EXPECT_EQ(namesIn(h.dir.path()), before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PantryNewNote,
    ::testing::Values(BadName{"empty", "", "A new note needs a name"},
                      BadName{"a dot", "lunch.txt", "No dot in a name: the Pantry lists only names without one"},
                      BadName{"hidden", ".lunch", "No dot in a name: the Pantry lists only names without one"},
                      BadName{"the directory above", "..", "No dot in a name: the Pantry lists only names without one"},
                      BadName{"a slash", "../lunch", "No \"/\" in a name: a note is a file here"},
                      BadName{"a path", "plans/lunch", "No \"/\" in a name: a note is a file here"},
                      BadName{"too long", std::string(247, 'n'), "Too long: a name may take at most 246 bytes"},
                      BadName{"too long in bytes", std::string(137, 'n') + repeated("é", 55),
                              "Too long: a name may take at most 246 bytes"},
                      BadName{"an existing note", "DIET", "There is a file of that name here already"},
                      BadName{"an existing directory", "plans", "There is a file of that name here already"}),
    test::caseName<BadName>);

// --- Two sessions, one note ---------------------------------------------------

// Another session (here: its mark, taken by the test) edits the note: the
// user is told before the editor opens, and chooses.
TEST_F(Pantry, ANoteAnotherSessionEditsIsToldOfBeforeTheEditorOpens) {
    only("DIET", "20          \nmine, and more\n");
    EditMark other;
    ASSERT_EQ(other.take((h.dir.path() / "DIET").string()), LockState::taken);
    h.term.keys({key::kEnter});
    h.term.then([&] {
        test::expect_text(h, 2, 1, " " + (h.dir.path() / "DIET").string());
        test::expect_text(h, 3, 1, " is open for editing in another session.");
        test::expect_text(h, 5, 1, " R    Open it read only");
        test::expect_text(h, 6, 1, " E    Edit it all the same: a save that meets the other's asks first");
        test::expect_text(h, 7, 1, " Esc  Leave it");
    });
    // Read only: F10 says why it does not save.
    h.term.keys({'r'});
    h.term.then([&] { EXPECT_NE(h.dump().find("read only  Line 2/3"), std::string::npos) << h.dump(); });
    h.term.type("!").keys({key::F(10)});
    h.term.then([&] { test::expect_text(h, 18, 1, "not saved: opened read only while another session edits it"); });
    h.term.keys({key::kEsc});
    // Esc leaves it, back in the directory.
    h.term.keys({key::kEnter});
    h.term.then([&] { test::expect_text(h, 3, 1, " is open for editing in another session."); });
    h.term.keys({key::kEsc});
    // Edited all the same: saved, and a third session is told of this one.
    h.term.keys({key::kEnter, 'e'});
    h.term.type("!");
    h.term.then([&] {
        other = EditMark();
        EditMark third;
        EXPECT_EQ(third.take((h.dir.path() / "DIET").string()), LockState::busy);
    });
    h.term.keys({key::F(10)});
    runPantry();
    EXPECT_EQ(h.dir.read("DIET"), "21          \nmine, a!nd more\n");
}

// The note was made a symbolic link while open (by whoever owns the
// directory): the question says so, and where it leads.
TEST_F(Pantry, ANoteThatBecameALinkIsNamedInTheQuestion) {
    only("DIET", "20          \nmine, and more\n");
    h.dir.write("elsewhere", "theirs\n");
    h.term.keys({key::kEnter});
    h.term.type("!");
    h.term.then([&] {
        std::filesystem::remove(h.dir.path() / "DIET");
        std::filesystem::create_symlink("elsewhere", h.dir.path() / "DIET");
    });
    h.term.keys({key::F(10)});
    h.term.then([&] {
        test::expect_text(h, 18, 1,
                          "DIET is now a link to " + (h.dir.path() / "elsewhere").string() + ": write there? Y/N");
    });
    h.term.keys({'n'});
    h.term.then([&] { EXPECT_EQ(h.dir.read("elsewhere"), "theirs\n"); });
    h.term.keys({key::F(10), 'y'});
    runPantry();
    EXPECT_EQ(h.dir.read("elsewhere"), "21          \nmine, a!nd more\n");
    EXPECT_TRUE(std::filesystem::is_symlink(h.dir.path() / "DIET"));
}

// Root is never led by such a link into a file of another owner than the
// note's: nothing is asked, nothing written.
TEST_F(Pantry, ForRootALinkIntoAnotherUsersFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "root's rule: needs root";
    only("DIET", "20          \nmine\n");
    h.dir.write("theirs", "their diary\n");
    const std::string theirs = (h.dir.path() / "theirs").string();
    ASSERT_EQ(chown(theirs.c_str(), test::kNobody, test::kNobody), 0);
    h.term.keys({key::kEnter});
    h.term.type("!");
    h.term.then([&] {
        std::filesystem::remove(h.dir.path() / "DIET");
        std::filesystem::create_symlink(theirs, h.dir.path() / "DIET");
    });
    h.term.keys({key::F(10)});
    h.term.then([&] {
        // Two rows, broken between words.
        auto trimmed = [](std::string row) { return row.erase(row.find_last_not_of(' ') + 1); };
        EXPECT_EQ(trimmed(h.cells(18, 1, 78)) + " " + trimmed(h.cells(19, 1, 78)),
                  "Not saved: DIET is now a link to " + theirs + ", another user's file")
            << h.dump();
        EXPECT_EQ(h.dir.read("theirs"), "their diary\n");
    });
    h.term.keys({key::kEsc});
    runPantry();
    EXPECT_EQ(h.dir.read("theirs"), "their diary\n");
}

TEST_F(Pantry, ZeroByteFileShowsMessageAndReturnsToMenu) {
    only("EMPTY", "");
    h.term.keys({key::kEnter});
    h.term.then([&] {
        // Window 14's text area starts at screen row 5, column 10.
        test::expect_text(h, 7, 10, " File selected has 0 bytes (no data);we cannot process it");
        test::expect_text(h, 8, 10, " Delete file using Alt-F6 from another file or DOS erase");
        test::expect_text(h, 11, 10, " Press the Space Bar to continue");
    });
    h.term.keys({' '});
    bool returned = false;
    h.run([&] {
        pantry(h.rt);
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(h.term.script_done());
}

TEST_F(Pantry, HeadingKinds) {
    struct Case {
        std::string name;
        int heading;  // 0: none, the editor in window 13
    };
    const Case cases[] = {
        {"/home/u/FOODS/RECIPE1", win::kRecipeHeading},
        {"/home/u/FOODS/recipe1", win::kRecipeHeading},
        {"/home/u/FOODS/RECORD3", win::kRecordHeading},
        {"/home/u/FOODS/COMBO02", win::kComboHeading},
        {"/home/u/FOODS/EXTRA", win::kExtraHeading},
        {"/home/u/FOODS/DIET", 0},
        {"/home/u/RECIPES/A", win::kRecipeHeading},
        {"RECIPE", 0},
        {"/x/COMBO", win::kComboHeading},
    };
    for (const auto& c : cases) {
        h.rt.select_window(win::kPantry);
        chooseHeading(h.rt, c.name);
        EXPECT_EQ(h.rt.window_info().number, c.heading ? win::kPantryEditor : win::kPantry) << c.name;
        if (c.heading) {
            // The heading window stands in front of the Pantry frame, over rows 1 to 3.
            h.rt.select_window(c.heading);
            const std::string first = h.cells(1, 1, 78);
            h.rt.select_window(win::kPantry);
            chooseHeading(h.rt, c.name);
            EXPECT_EQ(h.cells(1, 1, 78), first) << c.name;
        }
    }
}

TEST_F(Pantry, PositionLineRules) {
    struct Case {
        std::string text;
        int position;
        std::string saved;
    };
    const Case cases[] = {
        {"20          \nx", 345, "345         \nx"},
        {"20       \nx", 345, "345      \nx"},  // exactly fits: digits and four blanks
        {"20\nx", 345, "350    \nx"},           // widened by five, the position too
        {" 20 \r\nx", 5, "6    \r\nx"},         // widened, line end kept
        {"notes\nx", 345, "notes\nx"},          // no number: left out
        {"", 3, ""},
        {"12", 9, "13    "},  // no line end at all: widened like any
        {"12", 2, "2    "},   // the cursor on the first line stays
        {"3\nsQecond line\n", 4, "8    \nsQecond line\n"},
        {"7\nx", 9997, "10005    \nx"},  // the widening adds a digit: once more
    };
    for (const auto& c : cases) EXPECT_EQ(withPositionLine(c.text, c.position), c.saved) << c.text;
    EXPECT_EQ(startPosition("20          "), "20          ");
    EXPECT_EQ(startPosition("x20"), "20   ");
}

// The editor hands a big note over in pieces, which may cut the first line
// anywhere: the file is the same as from the text in one piece.
TEST_F(Pantry, ASaveInPiecesWritesTheSameFile) {
    const std::pair<std::string, int> texts[] = {
        {"20          \nbeans\nrice\n", 17}, {"3\nsQecond line\n", 4}, {" 20 \r\nx", 5}, {"notes\nx", 3}};
    for (const auto& [text, position] : texts)
        for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1)
            for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
                const std::string_view whole = text;
                const std::string_view pieces[] = {whole.substr(0, cut1), whole.substr(cut1, cut2 - cut1),
                                                   whole.substr(cut2)};
                saveEditedFile(h.rt, TextPieces(pieces), "NOTE", 0, position);
                ASSERT_EQ(h.dir.read("NOTE"), withPositionLine(text, position))
                    << text << " cut at " << cut1 << ", " << cut2;
            }
    // A file with an extension keeps its first line as it is.
    const std::string_view pieces[] = {"2", "0  \nx"};
    saveEditedFile(h.rt, TextPieces(pieces), "NOTE.TXT", 0, 9);
    EXPECT_EQ(h.dir.read("NOTE.TXT"), "20  \nx");
}

TEST_F(Pantry, FullFileSystemKeepsOriginalAndShowsError) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    std::filesystem::create_directory(h.dir.path() / "small");
    test::TmpfsMount disk(h.dir.path().string() + "/small", "64k");
    if (!disk.ok()) GTEST_SKIP() << "no private mount namespace here";
    const std::string file = h.dir.path().string() + "/small/DIET";
    const std::string original = "20          \n" + std::string(20000, 'b') + "\n";
    test::write_bytes(file, original);
    test::fill_up(h.dir.path().string() + "/small/filler");
    EXPECT_EQ(test::raised_error(
                  [&] { saveEditedFile(h.rt, "20          \n" + std::string(30000, 'c') + "\n", file, 0, 13); }),
              7039);
    EXPECT_EQ(test::read_bytes(file), original);
}

}  // namespace
}  // namespace dt
