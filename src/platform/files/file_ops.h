// The small POSIX facts the files room builds on, each written once: the
// owner of a descriptor, the rename that never replaces, and the name of a
// save's temporary file.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

namespace dt {

// Owns one descriptor and closes it when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Gives `from` (in the directory `from_dir`) the name `to` (in `to_dir`)
// unless that name is taken; the directories as for renameat, AT_FDCWD
// included. 0, or the errno of the failure (EEXIST: the name is taken).
// Where the file system cannot refuse to replace, a hard link (which never
// replaces) stands in; where it has no hard links either, a check before
// the rename.
int rename_without_replace(int from_dir, const std::string& from, int to_dir, const std::string& to);

// A save's temporary file beside the file `base` is named
// ".BASE.dietrak-tmp-XXXXXX" (BASE cut to 200 bytes, six random letters
// and digits).
std::string temporary_name(std::string_view base);
// Whether `name` is one of those of `base`.
bool is_temporary_of(std::string_view name, std::string_view base);
// Creates a new temporary file for `base` in the directory `dir_fd`,
// read-write with `mode`, under a name no other file has: the descriptor
// (its name in `name`), or -1 with errno set.
int create_temporary(int dir_fd, std::string_view base, mode_t mode, std::string& name);

}  // namespace dt
