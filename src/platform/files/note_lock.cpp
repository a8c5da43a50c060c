// Editing and save locks on a note: open file description locks on two
// bytes past its text.
#include "platform/files/note_lock.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace dt {

namespace {

// Past the 1 GiB that the program holds of a file, so that no lock ever
// covers text (some file systems enforce byte-range locks on reads and
// writes), yet within what 32-bit lock protocols can name.
constexpr off_t kEditByte = 0x7FFFFFF0;
constexpr off_t kSaveByte = kEditByte + 1;
constexpr std::chrono::milliseconds kPoll{20};
// How often a name may turn out to stand for another file in a row.
constexpr int kMaxReopen = 20;

// Opens the regular file that `name` leads to for its locks; a pipe or a
// device is never opened. -1 when it cannot be.
int open_for_lock(const std::string& name, int flags) {
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct flock byte_at(off_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fl;
}

// 0, or the errno of the refusal.
int lock_byte(int fd, off_t at, short type) {
    struct flock fl = byte_at(at, type);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// Another session's lock stands in the way.
bool in_the_way(int e) { return e == EAGAIN || e == EACCES; }

// Whether `fd` is the file that `name` now leads to.
bool same_file(int fd, const std::string& name) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

LockState EditMark::take(const std::string& name) {
    held_ = false;
    for (int round = 0; round < kMaxReopen; ++round) {
        LockState state = LockState::absent;
        fd_.reset(open_for_lock(name, O_RDWR));
        if (fd_) {
            // Taken alone first, then shared: two sessions that start at
            // once cannot both find the note free.
            int e = lock_byte(fd_.get(), kEditByte, F_WRLCK);
            if (e == 0) e = lock_byte(fd_.get(), kEditByte, F_RDLCK);
            state = e == 0 ? LockState::taken : in_the_way(e) ? LockState::busy : LockState::unsupported;
        } else if ((fd_ = Fd(open_for_lock(name, O_RDONLY)))) {
            // Read only to this user: a look, then the mark.
            struct flock fl = byte_at(kEditByte, F_WRLCK);
            state = fcntl(fd_.get(), F_OFD_GETLK, &fl) != 0         ? LockState::unsupported
                    : fl.l_type != F_UNLCK                          ? LockState::busy
                    : lock_byte(fd_.get(), kEditByte, F_RDLCK) == 0 ? LockState::taken
                                                                    : LockState::unsupported;
        }
        if (state == LockState::taken && !same_file(fd_.get(), name)) continue;  // replaced meanwhile
        if (state != LockState::taken && state != LockState::busy) fd_.reset();
        held_ = state == LockState::taken;
        return state;
    }
    fd_.reset();
    return LockState::absent;
}

bool EditMark::share() {
    held_ = fd_ && lock_byte(fd_.get(), kEditByte, F_RDLCK) == 0;
    return held_;
}

void EditMark::follow(const std::string& name) {
    if (!held_ || same_file(fd_.get(), name)) return;
    EditMark moved;
    if (moved.take(name) == LockState::busy) moved.share();
    if (moved.held_) *this = std::move(moved);
}

LockState SaveLock::take(const std::string& name, std::chrono::milliseconds patience,
                         const std::function<void()>& waiting) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    bool told = false;
    for (int round = 0; round < kMaxReopen; ++round) {
        fd_.reset(open_for_lock(name, O_WRONLY));
        if (!fd_) return LockState::absent;
        int e;
        while (in_the_way(e = lock_byte(fd_.get(), kSaveByte, F_WRLCK))) {
            if (std::chrono::steady_clock::now() >= give_up) {
                fd_.reset();
                return LockState::busy;
            }
            if (!told && waiting) waiting();
            told = true;
            std::this_thread::sleep_for(kPoll);
        }
        if (e != 0) {
            fd_.reset();
            return LockState::unsupported;
        }
        if (same_file(fd_.get(), name)) return LockState::taken;
        // The other save renamed a new file over the name: the new file's
        // lock is the one that counts.
    }
    fd_.reset();
    return LockState::absent;
}

}  // namespace dt
