// The files room's small POSIX helpers.
#include "platform/files/file_ops.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

namespace dt {

namespace {

constexpr std::string_view kTempMark = ".dietrak-tmp-";
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kMaxTempBase = 200;
// create_temporary gives up after this many candidate names that all turn out to exist.
constexpr int kTempAttempts = 100;

std::string random_suffix() {
    static std::uint64_t counter = 0;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The process id, the clock and a per-call counter are mixed together, so two calls within the
    // same nanosecond of one process still start from different values.
    std::uint64_t x = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
                      (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    // Each character is the low base-36 digit of x, after which x is divided by 36; for example, x
    // = 37 gives "bbaaaa".
    for (std::size_t i = 0; i < kTempRandom; ++i, x /= 36) s += kAlphabet[x % 36];
    return s;
}

// For base "notes.txt" the prefix is ".notes.txt.dietrak-tmp-"; with the cut, a whole name is at
// most 1 + 200 + 13 + 6 = 220 bytes.
std::string temporary_prefix(std::string_view base) {
    std::string prefix = ".";
    prefix += base.substr(0, kMaxTempBase);
    prefix += kTempMark;
    return prefix;
}

}  // namespace

int rename_without_replace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
    // EINVAL, ENOSYS and EOPNOTSUPP mean the flag itself is not supported; any other failure,
    // EEXIST included, is the answer.
    if (renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return e;

    // The file system cannot refuse to replace: a hard link can.
    if (linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) {
        if (unlinkat(from_dir, from.c_str(), 0) == 0) return 0;
        e = errno;
        // The old name could not be dropped, so the new link is removed again and the file keeps
        // only its old name.
        unlinkat(to_dir, to.c_str(), 0);
        return e;
    }
    e = errno;
    if (e != EPERM && e != EOPNOTSUPP && e != EXDEV && e != EMLINK) return e;

    // No hard links either (or a directory): check, then rename.
    struct stat st;
    // Not following links here means a dangling link still counts as a taken name.
    if (fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : errno;
}

std::string temporary_name(std::string_view base) { return temporary_prefix(base) + random_suffix(); }

bool is_temporary_of(std::string_view name, std::string_view base) {
    const std::string prefix = temporary_prefix(base);
    // Only the prefix and the length are compared; the six suffix characters may be anything.
    return name.size() == prefix.size() + kTempRandom && name.substr(0, prefix.size()) == prefix;
}

int create_temporary(int dir_fd, std::string_view base, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string candidate = temporary_name(base);
        const int fd = openat(dir_fd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        // Any failure other than an existing name ends the attempts at once, with errno from
        // openat.
        if (errno != EEXIST) return -1;
    }
    return -1;  // errno is EEXIST
}

}  // namespace dt
