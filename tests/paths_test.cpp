// Joining and splitting path names, "~", and the current directory.
#include "platform/files/paths.h"

#include <cstdlib>
#include <tuple>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/unicode.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

using Pair = std::pair<std::string, std::string>;

// The directory part keeps its trailing slash, so joining both parts gives back the input in every
// row.
TEST(SplitPath, GivesDirectoryAndName) {
    const std::pair<std::string, Pair> table[] = {
        {"/home/u/FOODS/RECIPE2", {"/home/u/FOODS/", "RECIPE2"}},
        {"RECIPE2", {"", "RECIPE2"}},
        {"foods/diet", {"foods/", "diet"}},
        {"/a/", {"/a/", ""}},
        {"/", {"/", ""}},
        {"", {"", ""}},
        {"./x.txt", {"./", "x.txt"}},
    };
    for (const auto& [path, parts] : table) EXPECT_EQ(split_path(path), parts) << path;
}

// The extension runs from the last dot of the last component and keeps its dot. A dot in a
// directory does not count, and ".profile" is all extension.
TEST(SplitExt, LooksAtTheFileNameOnly) {
    const std::pair<std::string, Pair> table[] = {
        {"RECIPE2", {"RECIPE2", ""}},
        {"NOTES.TXT", {"NOTES", ".TXT"}},
        {"x.tar.gz", {"x", ".gz"}},
        {"/a.b/c", {"/a.b/c", ""}},
        {"/a.b/c.d", {"/a.b/c", ".d"}},
        {"game.", {"game", "."}},
        {".profile", {"", ".profile"}},
        {"/home/u/GAME.EXE", {"/home/u/GAME", ".EXE"}},
        {"", {"", ""}},
    };
    for (const auto& [path, parts] : table) EXPECT_EQ(split_ext(path), parts) << path;
}

// A path on a row keeps its file's name whole and loses the start of its
// directory, at a '/'.
TEST(FitPath, KeepsTheNameWholeAndCutsTheDirectory) {
    const std::u32string path = U"/home/someone/.local/share/dietrak/notes/DIET";  // 45 characters
    // A cut replaces the start with one "…" and keeps whole '/'-led components. At width 20 that
    // is 1 + "/dietrak"(8) + "/notes"(6) + "/DIET"(5). At width 11, "…/notes/DIET" needs 12, so
    // only "…/DIET" (6) remains. Below 6 the name itself is cut.
    const std::tuple<std::u32string, std::size_t, std::u32string> table[] = {
        {path, 45, path},
        {path, 44, U"\u2026/someone/.local/share/dietrak/notes/DIET"},
        {path, 20, U"\u2026/dietrak/notes/DIET"},
        {path, 12, U"\u2026/notes/DIET"},
        {path, 11, U"\u2026/DIET"},
        {path, 6, U"\u2026/DIET"},
        {path, 4, U"DIE\u2026"},  // only a name longer than the row is cut
        {path, 0, U""},
        {U"DIET", 3, U"DI\u2026"},
        {U"/DIET", 4, U"DIE\u2026"},
        {U"food.hlp", 8, U"food.hlp"},
    };
    for (const auto& [given, width, fitted] : table)
        EXPECT_EQ(fit_path(given, width), fitted) << encode_utf8(given) << " in " << width;
    // Only the path part is fitted. At 30 cells, the prefix's 16 and the "!" leave 13, and
    // "…/notes/DIET" (12) is the longest cut that fits.
    const PathMessage m{U"Error 7039 with ", "/home/someone/notes/DIET", U"!"};
    EXPECT_EQ(m.fit(30), U"Error 7039 with \u2026/notes/DIET!");
    EXPECT_EQ(m.fit(80), U"Error 7039 with /home/someone/notes/DIET!");
}

TEST(ComposePath, ResolvesANameAgainstADirectory) {
    test::EnvGuard home("HOME", "/home/cook");
    // An empty directory leaves the name as it is, and an absolute name ignores the directory. A
    // leading "~" in either argument comes from HOME, but "~cook" is left as written. Wildcards
    // pass through untouched.
    const std::pair<Pair, std::string> table[] = {
        {{"", "diet"}, "diet"},
        {{"foods", "diet"}, "foods/diet"},
        {{"foods/", "diet"}, "foods/diet"},
        {{"/", "diet"}, "/diet"},
        {{"/mnt/a", "/abs/name"}, "/abs/name"},
        {{"~", "diet"}, "/home/cook/diet"},
        {{"~/foods", "*.bak"}, "/home/cook/foods/*.bak"},
        {{"~cook/x", "y"}, "~cook/x/y"},
        {{"foods", "~/diet"}, "/home/cook/diet"},
    };
    for (const auto& [args, path] : table) EXPECT_EQ(compose_path(args.first, args.second), path) << args.first;
}

TEST(ExpandHome, UsesHomeOrThePasswordEntry) {
    {
        // Only a leading "~" expands. "~" alone gives HOME exactly, trailing slash included, while
        // "~/x" joins without a doubled slash, so HOME "/" gives "/x".
        test::EnvGuard home("HOME", "/home/cook/");
        EXPECT_EQ(expand_home("~"), "/home/cook/");
        EXPECT_EQ(expand_home("~/x"), "/home/cook/x");
        EXPECT_EQ(expand_home("a~/x"), "a~/x");
    }
    {
        test::EnvGuard home("HOME", "/");
        EXPECT_EQ(expand_home("~/x"), "/x");
    }
    {
        // With HOME unset the home comes from the password entry. That entry varies by machine, so
        // only the result's shape is checked.
        test::EnvGuard home("HOME", std::nullopt);
        std::string expanded = expand_home("~/x");
        EXPECT_EQ(expanded.front(), '/') << "the password entry's home";
        EXPECT_EQ(expanded.substr(expanded.size() - 2), "/x");
    }
}

TEST(NotesDir, OwnVariableThenXdgThenHome) {
    struct Case {
        std::optional<std::string> own, xdg, home;
        std::string dir;
    };
    const Case table[] = {
        {"/srv/notes", "/x", "/home/cook", "/srv/notes"},
        {"", "/x/data", "/home/cook", "/x/data/dietrak"},
        {std::nullopt, "/x/data/", "/home/cook", "/x/data/dietrak"},
        {std::nullopt, "relative", "/home/cook", "/home/cook/.local/share/dietrak"},
        {std::nullopt, std::nullopt, "/home/cook/", "/home/cook/.local/share/dietrak"},
    };
    // XDG_DATA_HOME is used only when it is absolute, and the app name is appended without
    // doubling a trailing slash. An empty DIETRAK_HOME falls through just like an unset one.
    for (const auto& c : table) {
        test::EnvGuard own("DIETRAK_HOME", c.own), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(notes_dir("dietrak", std::getenv("DIETRAK_HOME")), c.dir)
            << c.own.value_or("-") << " " << c.xdg.value_or("-");
    }
}

class CurrentDir : public ::testing::Test {
protected:
    test::CurrentDirGuard cwd_;
    test::TempDir dir_;
};

// Even the root comes back as a single "/", not "//".
TEST_F(CurrentDir, IsAbsoluteAndEndsInASlash) {
    change_dir(dir_.path());
    EXPECT_EQ(current_dir(), dir_.path() + "/");
    change_dir("/");
    EXPECT_EQ(current_dir(), "/");
}

// Relative changes resolve from the current directory, and "old/.." reports as plain foods. An
// empty argument changes nothing, and "~" is expanded from HOME.
TEST_F(CurrentDir, ChangesRelativelyAbsolutelyAndHome) {
    mkdir((dir_ / "foods").c_str(), 0700);
    mkdir((dir_ / "foods/old").c_str(), 0700);
    change_dir(dir_.path());
    change_dir("foods");
    EXPECT_EQ(current_dir(), dir_ / "foods/");
    change_dir("old/..");
    EXPECT_EQ(current_dir(), dir_ / "foods/");
    change_dir("");
    EXPECT_EQ(current_dir(), dir_ / "foods/") << "an empty answer stays put";
    test::EnvGuard home("HOME", dir_.path());
    change_dir("/");
    change_dir("~/foods/old");
    EXPECT_EQ(current_dir(), dir_ / "foods/old/");
    change_dir("~");
    EXPECT_EQ(current_dir(), dir_.path() + "/");
}

// Both a missing name and a plain file give 7003, and the current directory stays where it was.
// The lambda returns 0 when change_dir does not throw.
TEST_F(CurrentDir, FailuresAreDosErrors) {
    test::write_bytes(dir_ / "file", "x");
    change_dir(dir_.path());
    auto number = [](const std::string& path) {
        try {
            change_dir(path);
        } catch (const RuntimeError& e) {
            return e.number;
        }
        return 0;
    };
    EXPECT_EQ(number("missing"), 7003);
    EXPECT_EQ(number("file"), 7003);
    EXPECT_EQ(current_dir(), dir_.path() + "/") << "a failed change stays put";
}

// If the current directory is removed, current_dir raises 7003 instead of returning the stale
// path.
TEST_F(CurrentDir, ARemovedCurrentDirectoryIsPathNotFound) {
    mkdir((dir_ / "gone").c_str(), 0700);
    change_dir(dir_ / "gone");
    rmdir((dir_ / "gone").c_str());
    try {
        current_dir();
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 7003);
    }
}

}  // namespace
}  // namespace dt
