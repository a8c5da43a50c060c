// Helpers for tests that touch the file system: a fresh directory under
// /tmp per test, the program's data files copied in, the current directory
// and environment put back afterwards,
// whole-file reads and writes, a small tmpfs in a private mount namespace
// (root only), and dropping root for tests that need an ordinary user.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/build_paths.h"

namespace dt::test {

// The user and group that tests run as when they must not be root.
inline constexpr uid_t kNobody = 65534;

// A fresh directory /tmp/dietrak-<what>-XXXXXX, private to the user. Left
// in place: TempDir is the one that goes at the end of its scope.
inline std::string make_temp_dir(std::string_view what = "test") {
    std::string templ = "/tmp/dietrak-" + std::string(what) + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot make a directory in /tmp: " + std::string(std::strerror(errno)));
    return templ;
}

// The program's files (data/ of the source tree) copied into `dir`, over
// any of the same name; with names, only those.
inline void copy_data(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source_dir()) / "data"))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}
inline void copy_data(const std::filesystem::path& dir, std::initializer_list<const char*> names) {
    for (const char* name : names)
        std::filesystem::copy_file(std::filesystem::path(source_dir()) / "data" / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

class TempDir {
public:
    explicit TempDir(std::string_view what = "test") : path_(make_temp_dir(what)) {}
    ~TempDir() {
        std::error_code ec;
        // Read-only directories made by a test must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
        }
        chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class CurrentDirGuard {
public:
    CurrentDirGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentDirGuard() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    CurrentDirGuard(const CurrentDirGuard&) = delete;
    CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

private:
    std::filesystem::path saved_;
};

// Sets (or with no value unsets) an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        if (saved_)
            setenv(name_.c_str(), saved_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : saved_(umask(mask)) {}
    ~UmaskGuard() { umask(saved_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t saved_;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of a directory, hidden ones included, sorted.
inline std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

inline struct stat stat_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// Moves this process into a mount namespace of its own (once), so that
// mounts made by a test are invisible outside and vanish with the process.
inline bool private_mounts() {
    static const bool ok = [] {
        if (geteuid() != 0) return false;
        if (unshare(CLONE_NEWNS) != 0) return false;
        return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ok;
}

// A small tmpfs on `dir`, unmounted again at the end of the scope.
class TmpfsMount {
public:
    TmpfsMount(const std::string& dir, const std::string& size) : dir_(dir) {
        ok_ = private_mounts() && mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~TmpfsMount() {
        if (ok_) umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

// Writes to `path` until the file system is full.
inline void fill_up(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
}

// For a forked child (a death test): when running as root, become nobody,
// so that permission bits count. Returns false when that fails.
inline bool drop_root() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

}  // namespace dt::test
