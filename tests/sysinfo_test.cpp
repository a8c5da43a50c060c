// Disk space and memory figures.
#include "platform/files/sysinfo.h"

#include <cmath>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace dt {
namespace {

// The expected value is f_bavail times f_frsize, the bytes an unprivileged process may still use.
// The tolerance of 5 % plus 1e7 bytes allows for the free space changing between the statvfs call
// and the disk_free calls: for 100 GB expected, a difference of up to about 5.01 GB passes.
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
    // A 512 KiB tmpfs gives exact figures, so writing 100 KiB must lower disk_free from 524288 to
    // 421888 bytes exactly.
    test::TmpfsMount disk(dir / "disk", "512k");
    if (!disk.ok()) GTEST_SKIP() << "needs root to mount a small tmpfs in a private namespace";
    mkdir((dir / "disk/sub").c_str(), 0700);
    ASSERT_EQ(chdir((dir / "disk/sub").c_str()), 0);
    EXPECT_EQ(disk_free(), 512.0 * 1024);
    // The mount point is reported with a trailing '/'.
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
    // Appending "/" to the directory lets a mount point equal to the directory itself match as a
    // prefix.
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
