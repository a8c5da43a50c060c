// The installed program's data directory and the notes directory made ready.
#include "platform/files/notes_home.h"

#include <filesystem>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace dt {
namespace {

namespace fs = std::filesystem;
using test::list_dir;
using test::read_bytes;
using test::stat_of;
using test::TempDir;
using test::write_bytes;

// A layout of directories and files under a temporary root, and where the
// data directory should be found from `executable` (both relative).
struct DataDirCase {
    // Names the case in test listings and in the generated test name, so it must consist of
    // letters, digits and underscores only.
    const char* what;
    std::vector<std::string> dirs;
    const char* executable;
    const char* link;   // a symbolic link to the executable, run in its place
    const char* found;  // "" for none
    // The directory the executable must be in, matched as trailing path components, and the data
    // directory relative to it. The default is the usual /usr layout.
    InstallLayout layout = {"bin", "../share/dietrak"};
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.what; }

class InstalledDataDir : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(InstalledDataDir, IsWhereTheLayoutLeadsFromTheBinDirectory) {
    const DataDirCase& c = GetParam();
    TempDir root;
    for (const auto& d : c.dirs) fs::create_directories(root / d);
    // An empty file is enough at the executable's place, but it must exist, since a missing
    // executable gives no directory.
    write_bytes(root / c.executable, "");
    std::string run = root / c.executable;
    if (*c.link) {
        fs::create_symlink(run, root / c.link);
        run = root / c.link;
    }
    // The expected directory is compared in canonical form, so any link in the temporary root's
    // own path is resolved the same way as in the result.
    const std::string want = *c.found ? fs::canonical(root / c.found).string() : "";
    EXPECT_EQ(installed_data_dir(run, c.layout), want);
}

// A directory is found only when the executable's directory ends in the layout's bin part and the
// data directory exists. src/build is not bin, opt/share has no dietrak, and x/tools is not bin
// even though x/share/dietrak exists. In ReachedByALink, home/bin is a bin directory too, so
// p/share/dietrak can only come from the link's target. The staged case gives the parts as
// absolute paths, with ./ and trailing slashes, and /opt/dt/bin still matches the end of the
// staged path.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InstalledDataDir,
    ::testing::Values(
        DataDirCase{"Installed", {"usr/bin", "usr/share/dietrak"}, "usr/bin/dietrak", "", "usr/share/dietrak"},
        DataDirCase{"BuildDirectory", {"src/build", "src/data"}, "src/build/dietrak", "", ""},
        DataDirCase{"BinWithoutShare", {"opt/bin", "opt/share"}, "opt/bin/dietrak", "", ""},
        DataDirCase{"ShareUnderAnotherBin", {"x/tools", "x/share/dietrak"}, "x/tools/dietrak", "", ""},
        DataDirCase{"ReachedByALink",
                    {"p/bin", "p/share/dietrak", "home/bin"},
                    "p/bin/dietrak",
                    "home/bin/dt",
                    "p/share/dietrak"},
        // Layouts a build may be configured for.
        DataDirCase{"Games",
                    {"usr/games", "usr/share/games/dietrak"},
                    "usr/games/dietrak",
                    "",
                    "usr/share/games/dietrak",
                    {"games", "../share/games/dietrak"}},
        DataDirCase{"BinInAGamesLayout",
                    {"usr/bin", "usr/share/games/dietrak"},
                    "usr/bin/dietrak",
                    "",
                    "",
                    {"games", "../share/games/dietrak"}},
        DataDirCase{"DeepBinDirectory",
                    {"opt/lib/dietrak/bin", "opt/share/dietrak"},
                    "opt/lib/dietrak/bin/dietrak",
                    "",
                    "opt/share/dietrak",
                    {"lib/dietrak/bin", "../../../share/dietrak"}},
        DataDirCase{"AbsoluteDirectoriesStaged",
                    {"stage/opt/dt/bin", "stage/opt/dt/data/dietrak"},
                    "stage/opt/dt/bin/dietrak",
                    "",
                    "stage/opt/dt/data/dietrak",
                    {"/opt/dt/bin/", "./../data/dietrak/"}}),
    [](const ::testing::TestParamInfo<DataDirCase>& p) { return std::string(p.param.what); });

// The path ends in the layout's bin, yet no executable means no directory.
TEST(InstalledDataDir, NoneForAMissingExecutable) {
    EXPECT_EQ(installed_data_dir("/nonexistent/bin/dietrak", {"bin", "../share/dietrak"}), "");
}

// What stands at the notes directory's place (or above it) and what
// preparing it says.
struct PrepareCase {
    const char* what;
    // Builds whatever stands at the place under the fresh root, before the notes directory is
    // prepared.
    std::function<void(const TempDir&)> make;
    std::string dir;     // relative to the root
    const char* answer;  // the start of the answer, "" when ready
};

[[maybe_unused]] void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.what; }

class PrepareNotesDir : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareNotesDir, MakesItReadyOrSaysWhyNot) {
    const PrepareCase& c = GetParam();
    TempDir root;
    c.make(root);
    // The listing is taken before preparing so that a failure can be shown to leave the root as it
    // was, with any parents made on the way gone again.
    const auto before = list_dir(root.path());
    const std::string answer = prepare_notes_dir(root / c.dir);
    EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
    if (*c.answer) {
        EXPECT_EQ(list_dir(root.path()), before) << "nothing is written when it fails";
    }
}

// One name of 300 x's is longer than the 255 bytes that common Linux file systems allow for a
// single path component.
INSTANTIATE_TEST_SUITE_P(
    Places, PrepareNotesDir,
    ::testing::Values(PrepareCase{"Existing", [](const TempDir& r) { fs::create_directory(r / "notes"); }, "notes", ""},
                      PrepareCase{"AFile", [](const TempDir& r) { write_bytes(r / "notes", "x"); }, "notes",
                                  "is not a directory"},
                      PrepareCase{"ReadOnly",
                                  [](const TempDir& r) {
                                      fs::create_directory(r / "notes");
                                      // Mode 0555 keeps read and search but takes away every write
                                      // bit.
                                      chmod((r / "notes").c_str(), 0555);
                                  },
                                  "notes", "may not be written"},
                      PrepareCase{"UnderAFile", [](const TempDir& r) { write_bytes(r / "file", "x"); }, "file/notes",
                                  "cannot be created: Not a directory"},
                      // The parents made on the way are taken back.
                      PrepareCase{"NameTooLongBelowNewParents", [](const TempDir&) {}, "a/b/" + std::string(300, 'x'),
                                  "cannot be created: File name too long"},
                      PrepareCase{"UnderAReadOnlyParent",
                                  [](const TempDir& r) {
                                      fs::create_directory(r / "locked");
                                      chmod((r / "locked").c_str(), 0555);
                                  },
                                  "locked/notes", "cannot be created"}),
    [](const ::testing::TestParamInfo<PrepareCase>& p) { return std::string(p.param.what); });

// Under a umask of 022 a plain mkdir would give 0755, so 0700 shows the directory is made private
// explicitly. The parents only need to be directories.
TEST(PrepareNotesDir, CreatesTheParentsAndTheDirectoryPrivate) {
    TempDir root;
    test::UmaskGuard mask(022);
    EXPECT_EQ(prepare_notes_dir(root / "a/b/dietrak"), "");
    EXPECT_EQ(stat_of(root / "a/b/dietrak").st_mode & 07777, 0700u);
    EXPECT_TRUE(S_ISDIR(stat_of(root / "a/b").st_mode));
}

// An empty path is no directory at all, so it gets an answer rather than readiness.
TEST(PrepareNotesDir, NoDirectoryAtAllIsSaid) { EXPECT_FALSE(prepare_notes_dir("").empty()); }

TEST(CopyMissingFiles, AddsWhatIsMissingAndTouchesNothingThere) {
    TempDir data, notes;
    write_bytes(data / "colorcfg.dat", "7\n7\n112\n");
    write_bytes(data / "headcfg.dat", "shipped headings\n");
    write_bytes(data / "food.hlp", "help\n");
    write_bytes(data / "info", "info\n");
    fs::create_directory(data / "subdir");
    // The user's own headings, a link where the help would go, and a
    // directory where the info would go.
    write_bytes(notes / "headcfg.dat", "my headings\n");
    // This link dangles. Writing through it would create elsewhere, so elsewhere's absence
    // afterwards shows the link was left alone.
    fs::create_symlink(notes / "elsewhere", notes / "food.hlp");
    fs::create_directory(notes / "info");

    // The returned list names only what was copied. headcfg.dat, food.hlp and info already have an
    // entry of some kind in the notes, and subdir is not copied at all.
    EXPECT_EQ(copy_missing_files(data.path(), notes.path()), std::vector<std::string>{"colorcfg.dat"});
    EXPECT_EQ(read_bytes(notes / "colorcfg.dat"), "7\n7\n112\n");
    EXPECT_EQ(read_bytes(notes / "headcfg.dat"), "my headings\n");
    EXPECT_TRUE(fs::is_symlink(notes / "food.hlp"));
    EXPECT_FALSE(fs::exists(notes / "elsewhere"));
    EXPECT_TRUE(fs::is_directory(notes / "info"));
    // Exactly these four names: subdir is absent, and nothing used while copying remains.
    EXPECT_EQ(list_dir(notes.path()), (std::vector<std::string>{"colorcfg.dat", "food.hlp", "headcfg.dat", "info"}))
        << "no temporary file is left";

    // Run again, nothing more is copied.
    EXPECT_EQ(copy_missing_files(data.path(), notes.path()), std::vector<std::string>{});
}

// The data directory's entry is a link into another directory. The notes get a regular file
// holding the target's bytes.
TEST(CopyMissingFiles, AShippedLinkIsCopiedAsTheFileItNames) {
    TempDir data, elsewhere, notes;
    write_bytes(elsewhere / "colorcfg.dat", "7\n7\n112\n");
    fs::create_symlink(elsewhere / "colorcfg.dat", data / "colorcfg.dat");
    EXPECT_EQ(copy_missing_files(data.path(), notes.path()), std::vector<std::string>{"colorcfg.dat"});
    EXPECT_FALSE(fs::is_symlink(notes / "colorcfg.dat"));
    EXPECT_EQ(read_bytes(notes / "colorcfg.dat"), "7\n7\n112\n");
}

// A source that does not exist copies nothing, reports nothing and leaves the notes empty.
TEST(CopyMissingFiles, NothingFromAMissingSource) {
    TempDir notes;
    EXPECT_TRUE(copy_missing_files(notes / "none", notes.path()).empty());
    EXPECT_TRUE(list_dir(notes.path()).empty());
}

}  // namespace
}  // namespace dt
