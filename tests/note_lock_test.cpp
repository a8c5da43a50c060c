// The editing mark and the save lock that sessions take on a note.
#include "platform/files/note_lock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace dt {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::write_bytes;

class NoteLocks : public ::testing::Test {
protected:
    NoteLocks() { write_bytes(note_, "20    \nlentils\n"); }
    TempDir dir_;
    std::string note_ = dir_ / "DIET";
};

TEST_F(NoteLocks, ASecondSessionFindsTheFirstOnesMarkAndMaySitBesideIt) {
    EditMark first, second, third;
    EXPECT_EQ(first.take(note_), LockState::taken);
    EXPECT_EQ(second.take(note_), LockState::busy);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.share());
    first = EditMark();  // the first session ends
    EXPECT_EQ(third.take(note_), LockState::busy) << "the second one is still there";
    second = EditMark();
    EXPECT_EQ(third.take(note_), LockState::taken);
}

// Every name of the note meets the same mark.
TEST_F(NoteLocks, EveryNameOfTheNoteMeetsTheMark) {
    ASSERT_EQ(link(note_.c_str(), (dir_ / "diet-too").c_str()), 0);
    ASSERT_EQ(symlink(note_.c_str(), (dir_ / "diet-link").c_str()), 0);
    EditMark first, by_link, by_other_name;
    ASSERT_EQ(first.take(note_), LockState::taken);
    EXPECT_EQ(by_link.take(dir_ / "diet-link"), LockState::busy);
    EXPECT_EQ(by_other_name.take(dir_ / "diet-too"), LockState::busy);
}

// A session that dies, however it dies, leaves no mark behind: the next
// one takes the note over with no question.
TEST_F(NoteLocks, ADeadSessionsMarkIsGone) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t session = fork();
    if (session == 0) {
        EditMark mark;
        const char taken = mark.take(note_) == LockState::taken ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EditMark next;
    EXPECT_EQ(next.take(note_), LockState::busy);
    kill(session, SIGKILL);
    waitpid(session, nullptr, 0);
    EXPECT_EQ(next.take(note_), LockState::taken);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(NoteLocks, ThereIsNothingToLockWhereThereIsNoRegularFile) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    for (const std::string& name : {dir_ / "missing", dir_ / "pipe", dir_.path()}) {
        EditMark mark;
        SaveLock lock;
        EXPECT_EQ(mark.take(name), LockState::absent) << name;
        EXPECT_EQ(lock.take(name, 0ms), LockState::absent) << name;
    }
}

// The marks are advisory: the note can be read and written all the while.
TEST_F(NoteLocks, TheMarkHoldsNoOtherProgramBack) {
    EditMark mark;
    SaveLock lock;
    ASSERT_EQ(mark.take(note_), LockState::taken);
    ASSERT_EQ(lock.take(note_, 0ms), LockState::taken);
    write_bytes(note_, "rewritten");
    EXPECT_EQ(test::read_bytes(note_), "rewritten");
}

TEST_F(NoteLocks, ASaveWaitsForTheOtherSaveAndGivesUpAfterItsPatience) {
    SaveLock first, second;
    ASSERT_EQ(first.take(note_, 0ms), LockState::taken);
    int waited = 0;
    EXPECT_EQ(second.take(note_, 100ms, [&] { ++waited; }), LockState::busy);
    EXPECT_EQ(waited, 1) << "told once that it waits";
    std::thread finisher([&] {
        std::this_thread::sleep_for(100ms);
        first.release();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.take(note_, 10s), LockState::taken);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    finisher.join();
}

// The first save renamed a new file over the note while the second waited:
// the second one locks the new file, the one a third save will meet.
TEST_F(NoteLocks, ASaveThatWaitedLocksTheFileThatNowHasTheName) {
    SaveLock first, second, third;
    ASSERT_EQ(first.take(note_, 0ms), LockState::taken);
    std::atomic<bool> taken{false};
    std::thread waiter([&] { taken = second.take(note_, 10s) == LockState::taken; });
    std::this_thread::sleep_for(50ms);
    write_bytes(dir_ / "new", "saved");
    ASSERT_EQ(rename((dir_ / "new").c_str(), note_.c_str()), 0);
    first.release();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(third.take(note_, 0ms), LockState::busy);
}

// The editing mark of a session whose own save put a new file under the
// name moves to that file.
TEST_F(NoteLocks, TheMarkFollowsTheNameToANewFile) {
    EditMark mark, other;
    ASSERT_EQ(mark.take(note_), LockState::taken);
    write_bytes(dir_ / "new", "saved");
    ASSERT_EQ(rename((dir_ / "new").c_str(), note_.c_str()), 0);
    EXPECT_EQ(other.take(note_), LockState::taken) << "the new file carries no mark yet";
    other = EditMark();
    mark.follow(note_);
    EXPECT_EQ(other.take(note_), LockState::busy);
}

}  // namespace
}  // namespace dt
