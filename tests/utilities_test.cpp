#include "pantry/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/shell.h"
#include "app/window_table.h"
#include "pantry/pantry.h"
#include "platform/files/errors.h"
#include "platform/files/unicode.h"
#include "support/harness.h"
#include "support/raised.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

const std::string kSeparators = "       \n" + std::string(74, ' ') + "\n";

class Utilities : public ::testing::Test {
protected:
    Utilities() {
        startUp(h.rt);
        h.rt.select_window(win::kPantry);
    }
    // Runs application key `key` over `text` with the script given so far.
    std::array<int, 7> hook(int key, std::u32string_view text = U"", bool cp437 = false) {
        std::array<int, 7> result{};
        h.run([&] { result = ED_EditHook(h.rt, key, text, 0, 0, 0, 42, cp437); });
        EXPECT_TRUE(h.term.script_done()) << h.dump();
        EXPECT_FALSE(h.rt.windows().is_open(win::kUtility)) << "the utility window stays behind";
        return result;
    }
    Harness h;
};

TEST_F(Utilities, HookReturnsItsFlagAndZeros) {
    h.term.keys({key::kEsc});
    EXPECT_EQ(hook(3), (std::array<int, 7>{0, 0, 0, 42, 0, 0, 0}));
}

TEST_F(Utilities, FindPatternsWritesTwoExcerpts) {
    h.term.type("salt\n10\n5\n");
    h.term.then([&] {
        // Window 25 (row 10, column 10, 8 high): its text area from row 11.
        test::expect_text(h, 12, 11, "Your patterns are in the Pantry file 'pattern' ");
        test::expect_text(h, 14, 11, "Press the Space Bar to Continue");
    });
    h.term.keys({' '});
    hook(1, U"no salt here; low salt there");
    EXPECT_EQ(h.dir.read("pattern"), kSeparators + "no salt here; l\n\nlow salt ther\n\n");
}

TEST_F(Utilities, FindPatternsAppendsRunsAndWritesOnlySeparatorsWhenNothingFound) {
    h.term.type("pepper\n10\n5\n").keys({' '});
    hook(1, U"no salt here");
    h.term.type("salt\n4\n0\n").keys({' '});
    hook(1, U"no salt here");
    EXPECT_EQ(h.dir.read("pattern"), kSeparators + kSeparators + "salt\n\n");
}

TEST_F(Utilities, FindPatternsSearchesLongTextsAsTwoHalves) {
    // One "salt" straddles character 32,767 and is not found; one lies wholly
    // in each half.
    std::u32string text(40000, U'.');
    text.replace(100, 4, U"salt");
    text.replace(32765, 4, U"salt");
    text.replace(33000, 4, U"salt");
    h.term.type("salt\n4\n0\n").keys({' '});
    hook(1, text);
    EXPECT_EQ(h.dir.read("pattern"), kSeparators + "salt\n\nsalt\n\n");
}

TEST_F(Utilities, FindPatternsNegativeOrNonNumericCountEndsSilently) {
    struct Case {
        const char* typed;
    };
    for (const char* typed : {"salt\n-1\n", "salt\n5\n-3\n", "salt\nten\n", "salt\n5\n\n"}) {
        Harness t;
        startUp(t.rt);
        t.rt.select_window(win::kPantry);
        t.term.type(typed);
        t.run([&] { ED_EditHook(t.rt, 1, U"salt salt salt", 0, 0, 0, 0); });
        EXPECT_TRUE(t.term.script_done()) << typed;
        EXPECT_FALSE(t.dir.exists("pattern")) << typed;
        EXPECT_FALSE(t.rt.windows().is_open(win::kUtility)) << typed;
    }
}

// "pattern" holds one encoding: that of the text its excerpts come from,
// or the one it already has; a character it cannot hold is refused and
// nothing is written. (Excerpts of a code page 437 note used to be written
// in UTF-8, so the file mixed encodings and showed "caf├⌐".)
TEST_F(Utilities, FindPatternsWritesOneEncodingIntoPattern) {
    struct Case {
        const char* what;
        std::optional<std::string> pattern;  // what "pattern" holds before; none: missing
        bool cp437;                          // the encoding of the edited text
        std::u32string text;
        std::string added;  // what the run adds, or "" when it is refused
    };
    const Case cases[] = {
        {"code page 437 text, new file", std::nullopt, true, U"½ salt café end", "\xAB salt caf\x82\n\n"},
        {"UTF-8 text, new file", std::nullopt, false, U"½ salt café end", "½ salt café\n\n"},
        {"code page 437 text, file of plain ASCII", "old\n", true, U"  salt café end", "  salt caf\x82\n\n"},
        {"UTF-8 text into a code page 437 file", "caf\x82\n", false, U"  salt naïve end", "  salt na\x8Bv\n\n"},
        {"code page 437 text into a UTF-8 file", "café\n", true, U"  salt ½ end", "  salt ½ en\n\n"},
        {"what code page 437 cannot hold", "caf\x82\n", false, U"  salt € end", ""},
    };
    for (const Case& c : cases) {
        Harness t;
        startUp(t.rt);
        t.rt.select_window(win::kPantry);
        if (c.pattern) t.dir.write("pattern", *c.pattern);
        t.term.type("salt\n9\n2\n");  // each excerpt: 11 characters from 2 before "salt"
        if (c.added.empty()) {
            t.term.then([&] {
                EXPECT_NE(t.dump().find("Not written: 'pattern' is in code page 437, which"), std::string::npos)
                    << c.what << "\n"
                    << t.dump();
                EXPECT_NE(t.dump().find("cannot hold '€', found in an excerpt."), std::string::npos) << t.dump();
            });
        }
        t.term.keys({' '});
        t.run([&] { ED_EditHook(t.rt, 1, c.text, 0, 0, 0, 0, c.cp437); });
        EXPECT_TRUE(t.term.script_done()) << c.what;
        std::string separators = c.added.empty() ? "" : kSeparators;
        EXPECT_EQ(t.dir.exists("pattern") ? t.dir.read("pattern") : "", c.pattern.value_or("") + separators + c.added)
            << c.what;
    }
}

TEST_F(Utilities, TransferEchoLogRefusesWhenMissingOrTaken) {
    // Missing log: the refusal at once (its last line scrolls the window once).
    h.term.then([&] { test::expect_text(h, 11, 9, " Either file orvane.log does not exist in directory or "); });
    h.term.keys({' '});
    hook(2);
    // A name that exists: refused, both files kept.
    h.dir.write("orvane.log", "log");
    h.dir.write("combo02", "mine");
    h.term.type("combo02\n").keys({' '});
    hook(2);
    EXPECT_EQ(h.dir.read("orvane.log"), "log");
    EXPECT_EQ(h.dir.read("combo02"), "mine");
    // A new name: renamed.
    h.term.type("combo03\n");
    h.term.then([&] { EXPECT_NE(h.dump().find(" orvane.log renamed to combo03"), std::string::npos) << h.dump(); });
    h.term.keys({' '});
    hook(2);
    EXPECT_FALSE(h.dir.exists("orvane.log"));
    EXPECT_EQ(h.dir.read("combo03"), "log");
}

// A log still switched on went on growing into the renamed note.
TEST_F(Utilities, TransferEchoLogSwitchesLoggingOffFirst) {
    h.rt.echo().set_log(true);
    h.rt.write_text("logged");
    h.term.then([&] {
        // Window 25 at row 9, column 8: its first text row is screen row 10.
        test::expect_text(h, 10, 9, " The Alt-P LOG file is on: renaming switches it off.");
    });
    h.term.type("combo04\n").keys({' '});
    hook(2);
    EXPECT_FALSE(h.rt.echo().log_on());
    const std::string renamed = h.dir.read("combo04");
    EXPECT_EQ(renamed.rfind("logged", 0), 0u) << renamed;
    h.rt.write_text("after");
    EXPECT_EQ(h.dir.read("combo04"), renamed) << "the renamed note never grows";
    EXPECT_FALSE(h.dir.exists("orvane.log"));
}

TEST_F(Utilities, ChangeDirectoryWithHome) {
    std::filesystem::create_directory(h.dir.path() / "home");
    test::EnvGuard home("HOME", (h.dir.path() / "home").string());
    h.term.type("~\n").keys({' '});
    hook(3);
    EXPECT_EQ(std::filesystem::current_path(), h.dir.path() / "home");
}

TEST_F(Utilities, ChangeDirectoryToNowhereIsAnError) {
    h.term.type("no such place\n");
    int number = 0;
    h.run([&] { number = test::raised_error([&] { ED_EditHook(h.rt, 3, U"", 0, 0, 0, 0); }); });
    EXPECT_EQ(number, 7003);
}

TEST_F(Utilities, DeleteAFileTakesNamesAsTheyAre) {
    const std::string odd = "a b;$HOME'\"";
    h.dir.write(odd, "x");
    h.dir.write("keep", "x");
    h.term.type(odd + "\n");
    hook(4);
    EXPECT_FALSE(h.dir.exists(odd));
    EXPECT_TRUE(h.dir.exists("keep"));
    h.term.type("not there\n");
    hook(4);  // a missing file is no error
}

TEST_F(Utilities, DeleteBakFilesOfCurrentDirectoryOnEmptyAnswer) {
    h.dir.write("a.bak", "");
    h.dir.write("B.BAK", "");
    h.dir.write("c.txt", "");
    std::filesystem::create_directory(h.dir.path() / "d.bak");
    h.term.type("\n");
    h.term.then([&] { EXPECT_NE(h.dump().find(" B.BAK a.bak"), std::string::npos) << h.dump(); });
    h.term.keys({' '});
    hook(5);
    EXPECT_FALSE(h.dir.exists("a.bak"));
    EXPECT_FALSE(h.dir.exists("B.BAK"));
    EXPECT_TRUE(h.dir.exists("c.txt"));
    EXPECT_TRUE(h.dir.exists("d.bak"));
}

TEST_F(Utilities, CopyAllCopiesExtensionlessFilesKeepingTheirDates) {
    namespace fs = std::filesystem;
    fs::create_directory(h.dir.path() / "from");
    fs::create_directory(h.dir.path() / "to");
    h.dir.write("from/RECIPE1", "r");
    h.dir.write("from/notes.txt", "n");
    h.dir.write("from/.hidden", "h");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(h.dir.path() / "from/RECIPE1", old);
    h.term.keys({'2'}).type("from\nto\n").keys({' '});
    hook(6);
    EXPECT_EQ(h.dir.read("to/RECIPE1"), "r");
    EXPECT_FALSE(h.dir.exists("to/notes.txt"));
    EXPECT_FALSE(h.dir.exists("to/.hidden"));
    EXPECT_EQ(fs::last_write_time(h.dir.path() / "to/RECIPE1"), old);
}

TEST_F(Utilities, CopyToTheSameDirectoryCopiesNothingSilently) {
    h.dir.write("RECIPE1", "r");
    for (const char* to : {".\n", "./\n", "\n"}) {
        h.term.keys({'2'}).type(".\n").type(to);
        hook(6);
        EXPECT_EQ(h.dir.read("RECIPE1"), "r");
    }
    h.term.keys({'3'});  // neither 1 nor 2
    hook(6);
}

TEST_F(Utilities, CopyOneFilePickedFromTheSourceDirectory) {
    namespace fs = std::filesystem;
    fs::create_directory(h.dir.path() / "to");
    h.dir.write("COMBO01", "c");
    h.term.keys({'1'}).type("\nto\n").type("C\n").keys({' '});
    hook(6);
    EXPECT_EQ(h.dir.read("to/COMBO01"), "c");
    // Onto itself, even spelt another way: nothing happens.
    h.term.keys({'1'}).type(".\n./\n").type("C\n");
    hook(6);
    EXPECT_EQ(h.dir.read("COMBO01"), "c");
}

TEST_F(Utilities, DateTimeSpaceAndMemory) {
    h.term.then([&] {
        test::expect_text(h, 12, 11, " The date is 3/7/2026; the time is  9: 5: 3");
        test::expect_text(h, 13, 11, " Drive ");
        EXPECT_NE(h.dump().find(" bytes free space"), std::string::npos);
        EXPECT_NE(h.dump().find(" The free memory available is "), std::string::npos);
    });
    h.term.keys({' '});
    hook(7);
}

TEST_F(Utilities, ShellRunsWithTheTerminalHandedOver) {
    test::EnvGuard shell("SHELL", "/bin/true");
    hook(8);
    EXPECT_EQ(h.term.suspends, 1);
    EXPECT_EQ(h.term.resumes, 1);
    EXPECT_EQ(h.term.told, std::vector<std::string>{"Type exit to return to dietrak."});
}

// Access DOS from the editor: $SHELL that cannot run gives way to the
// fallback shell, and the editor's message row says what happened.
TEST_F(Utilities, AccessDosSaysWhenAShellCouldNotStart) {
    h.dir.write("stand-in", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(h.dir.path() / "stand-in", std::filesystem::perms::owner_all);
    const std::pair<std::string, std::string> cases[] = {
        {"./stand-in", "$SHELL /nonexistent/shell: No such file or directory; ./stand-in ran instead"},
        {"/nonexistent/sh", "No shell ran (status 127): \u2026/shell, /nonexistent/sh: No such file or directory"},
    };
    std::filesystem::remove(h.dir.path() / "info");
    h.dir.write("DIET", "20          \nkeep me\n");
    test::EnvGuard shell("SHELL", "/nonexistent/shell");
    for (const auto& [fallback, told] : cases) {
        h.rt.set_fallback_shell(fallback);
        h.term.keys({'4', key::kEnter, key::alt(key::F(10))});
        // The editor's first status row, at screen row 18.
        h.term.then([&] {
            std::string row = h.cells(18, 1, 78);
            row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(row, told) << h.dump();
        });
        h.term.keys({key::kEsc, key::kEsc, '6'});
        h.run([&] { runApplication(h.rt); });
    }
}

// Inside the editor: an error of a utility shows the small error window over
// the text, and the editor goes on.
TEST_F(Utilities, ErrorInsideTheEditorShowsSmallWindowAndEditorGoesOn) {
    std::filesystem::remove(h.dir.path() / "info");
    h.dir.write("DIET", "20          \nkeep me\n");
    std::filesystem::create_directory(h.dir.path() / "folder");
    h.term.keys({'4', key::kEnter, key::alt(key::F(6))});
    h.term.type("folder\n");
    h.term.then([&] {
        EXPECT_NE(h.cells(10, 10, 60).find("ERROR"), std::string::npos) << h.dump();
        test::expect_text(h, 14, 11, "  Press the Space Bar or Esc to Continue");
    });
    h.term.keys({' '});
    h.term.then([&] {
        EXPECT_EQ(h.cells(10, 10, 60).find("ERROR"), std::string::npos) << h.dump();
        EXPECT_NE(h.dump().find("keep me"), std::string::npos);
    });
    h.term.keys({key::kEsc, key::kEsc});
    h.run([&] { runApplication(h.rt); });
    EXPECT_TRUE(std::filesystem::exists(h.dir.path() / "folder"));
}

}  // namespace
}  // namespace dt
