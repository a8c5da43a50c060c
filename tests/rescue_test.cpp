// The rescue of a changed text: where it lands, that it never replaces or
// follows anything, that a kill leaves it whole or absent, and the one line
// that says what was lost when it can land nowhere.
#include "platform/files/rescue.h"

#include <cerrno>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/unicode.h"
#include "support/temp_dir.h"

namespace dt {
namespace {

using test::list_dir;
using test::read_bytes;
using test::stat_of;
using test::TempDir;
using test::write_bytes;
using ::testing::ElementsAre;

// The text, written as the editor writes it: piece by piece.
std::function<int(int)> text(const std::string& bytes) {
    return [bytes](int fd) {
        for (std::size_t at = 0; at < bytes.size(); at += 3)
            if (int e = write_all(fd, std::string_view(bytes).substr(at, 3)); e != 0) return e;
        return 0;
    };
}

// Every test has its own notes and temporary directories.
class RescueText : public ::testing::Test {
protected:
    TempDir dir, notes_root, tmp;
    const std::string notes = notes_root / "notes";
    test::EnvGuard tmpdir{"TMPDIR", tmp.path()};
};

TEST_F(RescueText, LandsBesideTheNotePrivateAndWhole) {
    write_bytes(dir / "DIET", "original");
    const Rescue r = rescue_text(dir / "DIET", notes, text("changed text\n"));
    EXPECT_EQ(r.saved_as, dir / "DIET.save");
    EXPECT_EQ(r.lost, "");
    EXPECT_EQ(read_bytes(dir / "DIET.save"), "changed text\n");
    EXPECT_EQ(stat_of(dir / "DIET.save").st_mode & 07777, 0600u);
    EXPECT_EQ(read_bytes(dir / "DIET"), "original");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("DIET", "DIET.save")) << "no temporary file is left";
}

// An earlier rescue, a link and a directory of the names it would take are
// passed by, never replaced or followed.
TEST_F(RescueText, NeverReplacesOrFollowsWhatIsThere) {
    write_bytes(dir / "DIET.save", "an earlier rescue");
    write_bytes(dir / "private", "private");
    symlink("private", (dir / "DIET.save.1").c_str());
    mkdir((dir / "DIET.save.2").c_str(), 0700);
    const Rescue r = rescue_text(dir / "DIET", notes, text("new"));
    EXPECT_EQ(r.saved_as, dir / "DIET.save.3");
    EXPECT_EQ(read_bytes(dir / "DIET.save"), "an earlier rescue");
    EXPECT_EQ(read_bytes(dir / "private"), "private");
    EXPECT_EQ(read_bytes(dir / "DIET.save.3"), "new");
}

// A note whose name is as long as a name may be: NAME.save is too long for
// the directory, so the name is cut, never inside a character.
TEST_F(RescueText, ALongNameIsCutShortBesideTheNote) {
    std::string name;
    while (name.size() + 2 <= 255) name += "\u00e9";  // two bytes each
    name += "x";
    ASSERT_EQ(name.size(), 255u);
    write_bytes(dir / name, "original");
    const Rescue r = rescue_text(dir / name, notes, text("kept"));
    ASSERT_NE(r.saved_as, "") << r.lost;
    const auto [where, saved] = split_path(r.saved_as);
    EXPECT_EQ(where, dir.path() + "/");
    EXPECT_LE(saved.size(), 255u);
    EXPECT_TRUE(saved.ends_with(".save")) << saved;
    EXPECT_TRUE(name.starts_with(saved.substr(0, saved.size() - 5))) << saved;
    EXPECT_TRUE(is_valid_utf8(saved)) << "cut inside a character";
    EXPECT_EQ(read_bytes(r.saved_as), "kept");
}

// Where the note's directory takes no file (here it is gone), the notes
// directory, made private; where that cannot be had, $TMPDIR.
TEST_F(RescueText, ThenTheNotesDirectoryThenTheTemporaryOne) {
    Rescue r = rescue_text(dir / "gone/DIET", notes, text("one"));
    EXPECT_EQ(r.saved_as, notes + "/DIET.save");
    EXPECT_EQ(read_bytes(notes + "/DIET.save"), "one");
    EXPECT_EQ(stat_of(notes).st_mode & 07777, 0700u);

    write_bytes(notes_root / "file", "");
    r = rescue_text(dir / "gone/DIET", notes_root / "file", text("two"));
    EXPECT_EQ(r.saved_as, tmp / "DIET.save");
    EXPECT_EQ(read_bytes(tmp / "DIET.save"), "two");
    EXPECT_EQ(stat_of(tmp / "DIET.save").st_mode & 07777, 0600u);
}

// A notes directory that others may write is passed by for the rescue too.
TEST_F(RescueText, PassesByANotesDirectoryOthersMayWrite) {
    mkdir(notes.c_str(), 0700);
    chmod(notes.c_str(), 0777);
    const Rescue r = rescue_text(dir / "gone/DIET", notes, text("mine"));
    EXPECT_EQ(r.saved_as, tmp / "DIET.save");
    EXPECT_TRUE(list_dir(notes).empty());
}

// A write that fails (a full disk, say) leaves nothing behind, and the next
// place is tried.
TEST_F(RescueText, AFailedWriteLeavesNothingAndTriesOn) {
    write_bytes(dir / "DIET", "original");
    int calls = 0;
    const Rescue r = rescue_text(dir / "DIET", notes, [&](int fd) {
        if (++calls == 1) {
            (void)write_all(fd, "half");
            return ENOSPC;
        }
        return write_all(fd, "whole");
    });
    EXPECT_EQ(r.saved_as, notes + "/DIET.save");
    EXPECT_EQ(read_bytes(notes + "/DIET.save"), "whole");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("DIET"));
}

// Nowhere to land: no file, and one line that names the note and why each
// place failed.
TEST_F(RescueText, LandingNowhereSaysWhatWasLostAndWhy) {
    write_bytes(notes_root / "file", "");
    test::EnvGuard no_tmp("TMPDIR", tmp / "missing");
    const Rescue r = rescue_text(dir / "gone/DIET", notes_root / "file", text("lost"));
    EXPECT_EQ(r.saved_as, "");
    EXPECT_EQ(r.lost, "your changed text of " + (dir / "gone/DIET") +
                          " is lost: no NAME.save could be written (beside it: No such file or directory; "
                          "the notes directory " +
                          (notes_root / "file") + " is not a directory; in " + (tmp / "missing") +
                          ": No such file or directory)");
}

// SIGKILL while the rescue is written: no NAME.save, or a whole one; and
// what the kill left is cleared by the next rescue of that name.
TEST_F(RescueText, AKillLeavesItWholeOrAbsent) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rescue_text(dir / "DIET", notes, [](int fd) {
            (void)write_all(fd, "the first half");
            raise(SIGKILL);
            return 0;
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(file_exists(dir / "DIET.save"));
    const Rescue r = rescue_text(dir / "DIET", notes, text("whole"));
    EXPECT_EQ(r.saved_as, dir / "DIET.save");
    EXPECT_THAT(list_dir(dir.path()), ElementsAre("DIET.save"));
}

}  // namespace
}  // namespace dt
