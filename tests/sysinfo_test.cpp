// Disk space, memory figures and the command shell.
#include "platform/files/sysinfo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>

#include "support/temp_dir.h"

namespace dt {
namespace {

TEST(RunShell, ReturnsTheExitStatus) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    const std::pair<const char*, int> table[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"true", 0}, {"false", 1}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM},
    };
    for (auto [command, status] : table) EXPECT_EQ(run_shell(command), status) << command;
}

TEST(RunShell, UsesShOnlyWhenShellIsNotSet) {
    test::TempDir dir;
    const std::string script = dir / "myshell";
    test::write_bytes(script, "#!/bin/sh\necho \"$#:$*\" > \"$0.args\"\nexit 5\n");
    chmod(script.c_str(), 0700);
    {
        test::EnvGuard shell("SHELL", script);
        EXPECT_EQ(run_shell(""), 5);
        EXPECT_EQ(test::read_bytes(script + ".args"), "0:\n") << "an interactive shell gets no arguments";
        EXPECT_EQ(run_shell("ls -l"), 5);
        EXPECT_EQ(test::read_bytes(script + ".args"), "2:-c ls -l\n");
    }
    for (std::optional<std::string> unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        test::EnvGuard shell("SHELL", unset);
        EXPECT_EQ(run_shell("exit 4"), 4);
    }
}

TEST(RunShell, AShellThatCannotStartIs127) {
    test::EnvGuard shell("SHELL", "/nonexistent/shell");
    EXPECT_EQ(run_shell("exit 0"), 127);
}

// Ctrl-C and Ctrl-\ typed in the shell reach the program too: it must not
// die of them while it waits, and must react to them again afterwards.
TEST(RunShell, TheProgramIgnoresInterruptsWhileItWaits) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    struct sigaction mine {}, before {}, after {};
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &before);
    EXPECT_EQ(run_shell("kill -INT $PPID; kill -QUIT $PPID; exit 0"), 0);
    sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler) << "the program's own handler is back";
    struct sigaction quit {};
    sigaction(SIGQUIT, nullptr, &quit);
    EXPECT_EQ(quit.sa_handler, SIG_DFL);
}

TEST(RunShell, TheShellStartsWithDefaultSignals) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    struct sigaction ignore {}, old_term {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTERM, &ignore, &old_term);
    sigset_t usr1, old_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old_mask);

    EXPECT_EQ(run_shell("kill -INT $$"), 128 + SIGINT);
    EXPECT_EQ(run_shell("kill -TERM $$"), 128 + SIGTERM) << "an ignored signal is not passed on";
    EXPECT_EQ(run_shell("kill -USR1 $$; exit 0"), 128 + SIGUSR1) << "a blocked signal is not passed on";

    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
}

TEST(DiskFree, IsTheFreeSpaceOfTheCurrentDirectory) {
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(".", &vfs), 0);
    const double expected = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    EXPECT_GT(disk_free(), 0);
    EXPECT_NEAR(disk_free(), expected, expected * 0.05 + 1e7);
}

TEST(DiskFree, FollowsTheCurrentDirectoryToItsFileSystem) {
    test::TempDir dir;
    test::CurrentDirGuard cwd;
    mkdir((dir / "disk").c_str(), 0700);
    test::TmpfsMount disk(dir / "disk", "512k");
    if (!disk.ok()) GTEST_SKIP() << "needs root to mount a small tmpfs in a private namespace";
    mkdir((dir / "disk/sub").c_str(), 0700);
    ASSERT_EQ(chdir((dir / "disk/sub").c_str()), 0);
    EXPECT_EQ(disk_free(), 512.0 * 1024);
    EXPECT_EQ(disk_mount_point(), dir / "disk/");
    test::write_bytes("data", std::string(100 * 1024, 'x'));
    EXPECT_EQ(disk_free(), 412.0 * 1024);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_NE(disk_mount_point(), dir / "disk/");
}

TEST(DiskMountPoint, IsAnAbsoluteDirectoryAboveTheCurrentOne) {
    test::TempDir dir;
    test::CurrentDirGuard cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string mount = disk_mount_point();
    ASSERT_FALSE(mount.empty());
    EXPECT_EQ(mount.front(), '/');
    EXPECT_EQ(mount.back(), '/');
    EXPECT_EQ((dir.path() + "/").compare(0, mount.size(), mount), 0) << mount;
}

TEST(MemoryFree, GivesTotalAvailableAndSwapInBytes) {
    auto [total, available, swap] = memory_free();
    EXPECT_GT(available, 1024.0 * 1024);
    EXPECT_LE(available, total);
    EXPECT_GE(swap, 0);
    EXPECT_EQ(available, std::floor(available)) << "whole bytes";
}

}  // namespace
}  // namespace dt
