// Files of the facility: file symbols, safe saves, copy, rename, delete and
// directory search on POSIX calls.
#include "platform/files/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/file_ops.h"
#include "platform/files/paths.h"
#include "platform/files/rescue.h"
#include "platform/files/sysinfo.h"
#include "platform/files/text.h"

namespace dt {

int dos_error_code(int errno_value) {
    switch (errno_value) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 39;
    case EEXIST:
        return 80;
    case ENOMEM:
        return 8;
    default:
        return 31;
    }
}

void raise_dos_error(int errno_value, std::string path, std::string detail) {
    throw RuntimeError(err::kDosBase + dos_error_code(errno_value), std::move(path), std::move(detail));
}

namespace {

constexpr int kMaxLinkHops = 40;
// The symbols hold their text in memory; past this a file is refused
// rather than exhausting memory on a wild position.
constexpr std::size_t kMaxHeldBytes = std::size_t{1} << 30;

// A missing file is "file not found" only when its directory is there;
// otherwise DOS said "path not found".
[[noreturn]] void raise_path_error(int e, const std::string& path) {
    if (e == ENOENT) {
        std::string dir = split_path(path).first;
        struct stat st;
        if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) e = ENOTDIR;
    }
    raise_dos_error(e, path);
}

// A write-protected file is neither replaced nor deleted, although the
// directory would allow both.
void refuse_write_protected(const std::string& path) {
    if (write_protected(path)) raise_dos_error(EACCES, path);
}

// Opens `path` without ever blocking (a pipe that turns up after a check
// cannot hold the open) and keeps it only if it is a regular file: else
// 1106. Errors name `shown`; a link met with O_NOFOLLOW is 7005.
int open_checked(const std::string& path, int flags, const std::string& shown) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) raise_error(err::kDeviceNotFile, shown);
        if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) raise_dos_error(EACCES, shown);
        raise_path_error(errno, shown);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise_error(err::kDeviceNotFile, shown);
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Opens a regular file; a directory, pipe, device or socket is 1106 and is
// never opened for writing (opening a pipe could block, a device could act).
int open_regular(const std::string& name, int flags) {
    if (name.empty()) raise_dos_error(ENOENT);
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) raise_error(err::kDeviceNotFile, name);
    return open_checked(name, flags, name);
}

// A file that does not fit in the memory left is refused whole, never
// read in part.
std::string read_all(int fd, const std::string& name) {
    std::string text;
    struct stat st;
    try {
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            if (static_cast<double>(st.st_size) > memory_for_data()) raise_dos_error(ENOMEM, name);
            text.reserve(static_cast<std::size_t>(st.st_size));
        }
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                raise_dos_error(errno, name);
            }
            if (n == 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        raise_dos_error(ENOMEM, name);
    }
    return text;
}

// The same from `offset` on, without moving the file position.
// Async-signal-safe.
int pwrite_all(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return 0;
}

// The name with every symbolic link along the last component followed, so
// a save replaces the link's target and keeps the link. A dangling link
// gives the name of the file it will create.
std::string resolve_links(const std::string& name) {
    std::string path = name;
    for (int hop = 0;; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hop == kMaxLinkHops) raise_dos_error(ELOOP, name);
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) raise_dos_error(errno, path);
        target.resize(static_cast<std::size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : split_path(path).first + target;
    }
}

mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The canonical form of a directory ("" for the current one); none when it
// cannot be resolved.
std::optional<std::string> canonical_dir(const std::string& dir) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(dir.empty() ? "." : dir.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// Whether a file belongs to someone else than the user; root's files are
// no one else's (root may read everything anyway).
bool someone_elses(const struct stat& st) { return st.st_uid != geteuid() && st.st_uid != 0; }

// One of the program's own files: a symbolic link is followed only while
// its target stays inside the file's directory, so that a link cannot make
// the program write somewhere the user never meant; and a file that belongs
// to another user (planted in a shared directory, say) is never written,
// lest the user's screens or settings go into it.
std::string own_target(const std::string& name) {
    const std::string target = resolve_links(name);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && someone_elses(st)) raise_dos_error(EACCES, name);
    if (target == name) return name;
    const auto home = canonical_dir(split_path(name).first);
    const auto there = canonical_dir(split_path(target).first);
    const bool inside = home && there && (*there == *home || there->rfind(*home == "/" ? *home : *home + "/", 0) == 0);
    if (!inside) raise_dos_error(EACCES, name);
    return target;
}

std::string resolve_target(const std::string& name, FileKind kind) {
    return kind == FileKind::own ? own_target(name) : resolve_links(name);
}

// Removes the temporary files that killed saves of `base` left in the
// directory. A save in progress holds a lock on its temporary file, so
// only an abandoned one can be locked here.
void remove_stale_temporaries(int dir_fd, const std::string& base) {
    int fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return;  // a directory we may not list keeps what it has
    }
    while (const dirent* entry = readdir(d)) {
        if (!is_temporary_of(entry->d_name, base)) continue;
        const int t = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (t < 0) continue;
        struct stat st;
        if (fstat(t, &st) == 0 && S_ISREG(st.st_mode) && flock(t, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dir_fd, entry->d_name, 0);
        ::close(t);
    }
    closedir(d);
}

// The ending signals of a terminal, which must not stop a write in place
// half way.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Cuts a file back to `size` after a failed write. The failure reported
// is the write's, so this one's own result is of no further use.
void cut_back(int fd, off_t size) {
    if (ftruncate(fd, size) != 0) return;
}

// Writes `bytes` over the file on `fd` and cuts it to their length. When
// `extend_to` is past the old length, the file is first filled with zeros
// up to it (space that could not be reserved otherwise), and cut back if
// that fails. On any failure the old text (`old`, when it could be read)
// is written back. 0 or the errno of the failure. Async-signal-safe: it
// runs in a forked child.
int overwrite(int fd, std::string_view bytes, const std::string* old, off_t old_size, off_t extend_to) {
    static const char zeros[65536] = {};
    for (off_t at = old_size; at < extend_to;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(extend_to - at, sizeof zeros));
        if (int e = pwrite_all(fd, std::string_view(zeros, n), at); e != 0) {
            cut_back(fd, old_size);
            return e;
        }
        at += static_cast<off_t>(n);
    }
    int e = pwrite_all(fd, bytes, 0);
    if (e == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) e = errno;
    if (e == 0 && fsync(fd) != 0 && errno != EINVAL) e = errno;
    if (e != 0 && old != nullptr) {
        (void)pwrite_all(fd, *old, 0);
        cut_back(fd, old_size);
        (void)fsync(fd);
    }
    return e;
}

// Whether the file on `fd` holds exactly `bytes`.
bool holds(int fd, std::string_view bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(bytes.size())) return false;
    char buf[65536];
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::pread(fd, buf, std::min(sizeof buf, bytes.size() - at), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 ||
            bytes.substr(at, static_cast<std::size_t>(n)) != std::string_view(buf, static_cast<std::size_t>(n)))
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// How a helper process that writes in place fared.
struct HelperRun {
    bool started = false;
    bool reported = false;  // false: it ended without a word (killed)
    int error = 0;          // what it reported
};

// Runs overwrite() in a helper process that ignores the ending signals, so
// that a kill of the program cannot stop it half way. When none can be
// started, `why` gets the errno.
HelperRun run_helper(int fd, std::string_view bytes, const std::string* keep, off_t old_size, off_t extend_to,
                     int& why) {
    // The helper reports through a pipe, not its exit status, which a
    // SIGCHLD ignored by whoever started the program would take away.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        why = errno;
        return {};
    }
    const pid_t pid = fork();
    if (pid < 0) {
        why = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {};
    }
    if (pid == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (int s : kEndingSignals) sigaction(s, &ignore, nullptr);
        const int e = overwrite(fd, bytes, keep, old_size, extend_to);
        [[maybe_unused]] const ssize_t n = ::write(report[1], &e, sizeof e);
        _exit(0);
    }
    ::close(report[1]);
    HelperRun run{.started = true};
    ssize_t n;
    while ((n = ::read(report[0], &run.error, sizeof run.error)) < 0 && errno == EINTR) {
    }
    run.reported = n == static_cast<ssize_t>(sizeof run.error);
    ::close(report[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return run;
}

// Writes the file in place, as safely as a file can be written in place:
// the space for the new text is reserved first, so a full disk fails
// before a byte changes; the writing itself is done by a helper process
// (run_helper): the file ends up old or new. A helper killed on its way is
// judged by what is on the disk: the new text is a save, the old one is
// not, anything else is written again once. Where no helper can start, the
// whole new text is first written to a rescue file beside `name` (or in
// `rescue_dir`), named in `rescue`, and the program writes the file
// itself, the ending signals held back meanwhile; without a rescue file it
// writes nothing. 0 or the errno of the failure, `detail` saying more.
int write_in_place(int fd, bool readable, std::string_view bytes, off_t old_size, const std::string& name,
                   const std::string& rescue_dir, std::string& rescue, std::string& detail) {
    std::string old;
    const std::string* keep = nullptr;
    if (readable) {
        try {
            old = read_all(fd, {});
            keep = &old;
            old_size = static_cast<off_t>(old.size());
        } catch (const RuntimeError&) {
            // Without the old text there is no undo, only the reservation.
        }
    }
    const auto size = static_cast<off_t>(bytes.size());
    off_t extend_to = 0;
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != ENOSYS && e != EINVAL) return e;
        extend_to = size;  // reserved by the helper, with zeros past the end
    }
    int why = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HelperRun run = run_helper(fd, bytes, keep, old_size, extend_to, why);
        if (!run.started) break;
        if (run.reported) return run.error;
        if (readable && holds(fd, bytes)) return 0;
        if (keep != nullptr && holds(fd, *keep)) {
            detail = "the helper process writing it in place was ended before it wrote";
            return EIO;
        }
        detail = "the helper process writing it in place was ended half way";
        if (!readable) return EIO;  // nothing to judge by
    }
    if (why == 0) return EIO;  // killed twice

    // No helper: never unprotected in this process.
    rescue = write_rescue(name, TextPieces(&bytes, 1), rescue_dir);
    if (rescue.empty()) {
        detail = std::string("no helper process could start to write it in place (") + std::strerror(why) +
                 ") and no rescue file could be written first";
        return why;
    }
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const int e = overwrite(fd, bytes, keep, old_size, extend_to);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (e != 0) detail = "the whole new text is in " + rescue;
    return e;
}

// The names in a list of extended attributes as listxattr(2) gives it;
// none when it cannot be read. A file system without extended attributes
// has none to list.
std::optional<std::vector<std::string>> attribute_names(const std::function<ssize_t(char*, std::size_t)>& list) {
    for (int tries = 0; tries < 8; ++tries) {
        ssize_t n = list(nullptr, 0);
        if (n < 0) {
            if (errno == ENOTSUP) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::string buf(static_cast<std::size_t>(n), '\0');
        n = list(buf.data(), buf.size());
        if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (n < 0) return std::nullopt;
        buf.resize(static_cast<std::size_t>(n));
        std::vector<std::string> names;
        for (std::size_t at = 0; at < buf.size();) {
            const std::size_t end = buf.find('\0', at);
            names.push_back(buf.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return names;
    }
    return std::nullopt;
}

// The value of an extended attribute; none when it cannot be read.
std::optional<std::string> attribute_value(const std::function<ssize_t(char*, std::size_t)>& get) {
    for (int tries = 0; tries < 8; ++tries) {
        ssize_t n = get(nullptr, 0);
        if (n < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(n), '\0');
        n = get(value.data(), value.size());
        if (n < 0 && errno == ERANGE) continue;
        if (n < 0) return std::nullopt;
        value.resize(static_cast<std::size_t>(n));
        return value;
    }
    return std::nullopt;
}

// Gives the new file on `to` the extended attributes of the file `from`,
// its ACL among them (system.posix_acl_access), and takes away those `to`
// has that `from` lacks (an ACL inherited from the directory's default).
// False when one of them cannot be given or taken.
bool copy_attributes(const std::string& from, int to) {
    const char* path = from.c_str();
    const auto theirs = attribute_names([&](char* b, std::size_t n) { return llistxattr(path, b, n); });
    const auto ours = attribute_names([&](char* b, std::size_t n) { return flistxattr(to, b, n); });
    if (!theirs || !ours) return false;
    for (const std::string& name : *theirs) {
        const auto value = attribute_value([&](char* b, std::size_t n) { return lgetxattr(path, name.c_str(), b, n); });
        if (!value) {
            if (errno == ENODATA) continue;  // gone meanwhile
            return false;
        }
        if (fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0) continue;
        // A label the system gave the new file itself may be one that may
        // not be set; when it is the same, nothing is lost.
        const auto mine = attribute_value([&](char* b, std::size_t n) { return fgetxattr(to, name.c_str(), b, n); });
        if (!mine || *mine != *value) return false;
    }
    for (const std::string& name : *ours) {
        if (std::find(theirs->begin(), theirs->end(), name) != theirs->end()) continue;
        if (fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
    }
    return true;
}

struct CommitAttrs {
    std::optional<mode_t> mode;              // default: the original's, or a new file's
    const struct timespec* times = nullptr;  // access and modification time
};

// One safe save: a temporary file beside the target, given the original's
// owner, group, mode, ACL and extended attributes, and renamed over it on
// commit. Where that cannot be done (the directory takes no new file, the
// replacement could not keep the original's owner or attributes, or the
// file has other names that must see the new text), the original itself
// is written, in place and safely (write_in_place). Anything not committed
// is thrown away, leaving the original untouched. SaveOptions::create_only
// only ever creates the target.
class SafeWriter {
public:
    SafeWriter(const std::string& name, FileKind kind, const SaveOptions& options = {}) : options_(options) {
        try {
            prepare(name, kind);
        } catch (...) {
            abandon();
            throw;
        }
    }
    ~SafeWriter() { abandon(); }
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    void write(std::string_view bytes) {
        if (in_place_) {
            pending_.append(bytes);  // written whole, at the commit
            return;
        }
        if (int e = write_all(fd_, bytes); e != 0) fail(e);
    }

    SaveResult commit(const CommitAttrs& attrs = {}) {
        if (in_place_) {
            SaveResult result{.method = method_, .rescue = {}};
            std::string detail;
            if (int e = write_in_place(fd_, readable_, pending_, orig_.st_size, target_, options_.rescue_dir,
                                       result.rescue, detail);
                e != 0)
                fail(e, detail);
            // The file keeps its identity; date and mode are a courtesy here.
            if (attrs.mode) (void)fchmod(fd_, *attrs.mode);
            if (attrs.times != nullptr) (void)futimens(fd_, attrs.times);
            abandon();
            return result;
        }
        mode_t mode = attrs.mode ? *attrs.mode : existed_ ? (orig_.st_mode & 07777) : (0666 & ~current_umask());
        if (fchmod(fd_, mode) != 0) fail(errno);
        if (attrs.times != nullptr && futimens(fd_, attrs.times) != 0) fail(errno);
        if (fsync(fd_) != 0 && errno != EINVAL) fail(errno);
        // Renamed while still open and locked, so no other save takes it
        // for an abandoned one.
        if (options_.create_only) {
            if (int e = rename_without_replace(dir_fd_, temp_, dir_fd_, base_); e != 0) fail(e == ENOENT ? ENOTDIR : e);
        } else if (renameat(dir_fd_, temp_.c_str(), dir_fd_, base_.c_str()) != 0) {
            fail(errno == ENOENT ? ENOTDIR : errno);
        }
        temp_.clear();
        (void)fsync(dir_fd_);  // best effort: the rename itself is done
        abandon();
        return {.method = method_, .rescue = {}};
    }

    void abandon() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty() && dir_fd_ >= 0) unlinkat(dir_fd_, temp_.c_str(), 0);
        temp_.clear();
        if (dir_fd_ >= 0) ::close(dir_fd_);
        dir_fd_ = -1;
        std::string().swap(pending_);
    }

private:
    void prepare(const std::string& name, FileKind kind) {
        if (name.empty()) raise_dos_error(ENOENT);
        // A name only ever created is no link to follow.
        target_ = options_.create_only ? name : resolve_target(name, kind);
        auto [dir, base] = split_path(target_);
        struct stat st;
        if (lstat(target_.c_str(), &st) == 0) {
            if (options_.create_only) raise_dos_error(EEXIST, target_);
            if (!S_ISREG(st.st_mode)) raise_error(err::kDeviceNotFile, target_);
            refuse_write_protected(target_);
            existed_ = true;
            orig_ = st;
        } else if (errno != ENOENT) {
            raise_path_error(errno, target_);
        }
        if (base.empty()) raise_dos_error(ENOTDIR, target_);
        base_ = base;

        std::string dir_path = dir.empty() ? "." : dir;
        dir_fd_ = ::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd_ < 0 && errno == EACCES) dir_fd_ = ::open(dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd_ < 0) raise_dos_error(errno == ENOENT ? ENOTDIR : errno, dir_path);
        remove_stale_temporaries(dir_fd_, base_);

        // A file with other names is written in place, so that every name
        // sees the new text; where it cannot be, the names part only when
        // the caller allows it.
        if (existed_ && orig_.st_nlink > 1) {
            const int e = open_in_place(SaveMethod::in_place_linked);
            if (e == 0) return;
            if (!options_.part_links)
                raise_dos_error(e, target_, "it has other names (hard links) and cannot be written in place");
            method_ = SaveMethod::links_parted;
        }

        std::string temp;
        const int fd = create_temporary(dir_fd_, base, 0600, temp);
        if (fd < 0) {
            int e = errno;
            if (existed_ && method_ == SaveMethod::replaced && (e == EACCES || e == EPERM) &&
                open_in_place(SaveMethod::in_place) == 0)
                return;
            raise_dos_error(e, target_);
        }
        fd_ = fd;
        temp_ = temp;
        (void)flock(fd_, LOCK_EX);
        if (existed_) keep_metadata();
    }

    // The replacement takes the original's owner and group (its mode comes
    // at the commit) and its extended attributes; where it cannot, the
    // original is written in place instead, where that is allowed.
    void keep_metadata() {
        struct stat ts;
        if (fstat(fd_, &ts) == 0 && (ts.st_uid != orig_.st_uid || ts.st_gid != orig_.st_gid) &&
            fchown(fd_, orig_.st_uid, orig_.st_gid) != 0) {
            // Renaming would hand the file to us.
            switch_in_place(SaveMethod::in_place_owner);
            return;
        }
        if (!copy_attributes(target_, fd_)) switch_in_place(SaveMethod::in_place_attributes);
    }

    void switch_in_place(SaveMethod method) {
        if (method_ != SaveMethod::replaced) return;  // the names part: in place was tried
        const int replacement = fd_;
        const std::string replacement_name = temp_;
        if (open_in_place(method) == 0) {
            ::close(replacement);
            unlinkat(dir_fd_, replacement_name.c_str(), 0);
        }
    }

    // Opens the original for writing in place: 0, or the errno of why it
    // cannot be (ESTALE: it is no longer the file that was checked), and
    // nothing changed.
    int open_in_place(SaveMethod method) {
        const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
        bool readable = true;
        int fd = openat(dir_fd_, base_.c_str(), O_RDWR | flags);
        if (fd < 0 && errno == EACCES) {
            readable = false;
            fd = openat(dir_fd_, base_.c_str(), O_WRONLY | flags);
        }
        if (fd < 0) return errno;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != orig_.st_ino || st.st_dev != orig_.st_dev) {
            ::close(fd);
            return ESTALE;
        }
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        fd_ = fd;
        temp_.clear();
        readable_ = readable;
        in_place_ = true;
        method_ = method;
        orig_ = st;
        return 0;
    }

    [[noreturn]] void fail(int e, std::string detail = {}) {
        abandon();
        raise_dos_error(e, target_, std::move(detail));
    }

    SaveOptions options_;
    std::string target_;
    std::string base_;
    std::string temp_;
    std::string pending_;  // in place: the text, written at the commit
    int dir_fd_ = -1;
    int fd_ = -1;
    bool readable_ = false;
    bool in_place_ = false;
    SaveMethod method_ = SaveMethod::replaced;
    bool existed_ = false;
    struct stat orig_ {};
};

enum class Mode { closed, read, write, append, modify };

bool ieq(char a, char b) { return to_lower(a) == to_lower(b); }

bool glob_matches(std::string_view mask, std::string_view name) {
    std::size_t m = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || ieq(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool extensionless_mask(std::string_view mask) { return !mask.empty() && mask.back() == '.'; }

}  // namespace

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // a descriptor that takes nothing would loop for ever
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// File symbols

struct Files::Slot {
    Mode mode = Mode::closed;
    std::string name;
    std::string content;  // read, write, modify: the file as it now stands
    std::size_t pos = 0;
    bool dirty = false;
    int fd = -1;                         // append
    std::unique_ptr<SafeWriter> writer;  // write: prepared on open
    SaveMethod last_save = SaveMethod::replaced;

    void reset() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
        writer.reset();
        std::string().swap(content);
        name.clear();
        pos = 0;
        dirty = false;
        mode = Mode::closed;
    }
};

namespace {

// The datafile is the user's note; the other symbols are the program's.
FileKind kind_of(FileSym sym) { return sym == FileSym::datafile ? FileKind::note : FileKind::own; }

// An existing file opened to be changed: never a write-protected one.
int open_for_change(const std::string& name, FileKind kind, int flags) {
    if (kind == FileKind::own) return open_own_file(name, flags);
    if (name.empty()) raise_dos_error(ENOENT);
    refuse_write_protected(name);
    return open_regular(name, flags);
}

}  // namespace

Files::Files() {
    for (auto& s : slots_) s = std::make_unique<Slot>();
}

Files::~Files() {
    for (auto& s : slots_) s->reset();
}

Files::Slot& Files::slot(FileSym sym) { return *slots_.at(static_cast<std::size_t>(sym)); }
const Files::Slot& Files::slot(FileSym sym) const { return *slots_.at(static_cast<std::size_t>(sym)); }

void Files::open_read(FileSym sym, const std::string& name) {
    Slot& s = slot(sym);
    if (s.mode != Mode::closed) raise_error(err::kFileAlreadyOpen);
    int fd = open_regular(name, O_RDONLY);
    Fd closer(fd);
    s.content = read_all(fd, name);
    s.name = name;
    s.pos = 0;
    s.last_save = SaveMethod::replaced;
    s.mode = Mode::read;
}

void Files::open_write(FileSym sym, const std::string& name) {
    Slot& s = slot(sym);
    if (s.mode != Mode::closed) raise_error(err::kFileAlreadyOpen);
    s.writer = std::make_unique<SafeWriter>(name, kind_of(sym));
    s.name = name;
    s.content.clear();
    s.pos = 0;
    s.last_save = SaveMethod::replaced;
    s.mode = Mode::write;
}

void Files::open_append(FileSym sym, const std::string& name) {
    Slot& s = slot(sym);
    if (s.mode != Mode::closed) raise_error(err::kFileAlreadyOpen);
    s.fd = open_for_change(name, kind_of(sym), O_WRONLY | O_APPEND | O_CREAT);
    s.name = name;
    s.pos = 0;
    s.last_save = SaveMethod::replaced;
    s.mode = Mode::append;
}

void Files::open_modify(FileSym sym, const std::string& name) {
    Slot& s = slot(sym);
    if (s.mode != Mode::closed) raise_error(err::kFileAlreadyOpen);
    int fd = open_for_change(name, kind_of(sym), O_RDWR | O_CREAT);
    Fd closer(fd);
    s.content = read_all(fd, name);
    s.name = name;
    s.pos = 0;
    s.dirty = false;
    s.last_save = SaveMethod::replaced;
    s.mode = Mode::modify;
}

void Files::close_file(FileSym sym) {
    Slot& s = slot(sym);
    Mode mode = s.mode;
    if (mode == Mode::closed) return;
    // Whatever happens below, the symbol ends up closed.
    std::string name = std::move(s.name);
    std::string content = std::move(s.content);
    std::unique_ptr<SafeWriter> writer = std::move(s.writer);
    int fd = s.fd;
    s.fd = -1;
    bool dirty = s.dirty;
    s.reset();

    switch (mode) {
    case Mode::closed:
    case Mode::read:
        return;
    case Mode::append: {
        if (fsync(fd) != 0 && errno != EINVAL) {
            int e = errno;
            ::close(fd);
            raise_dos_error(e, name);
        }
        if (::close(fd) != 0 && errno != EINTR) raise_dos_error(errno, name);
        return;
    }
    case Mode::write:
        writer->write(content);
        s.last_save = writer->commit().method;
        return;
    case Mode::modify:
        if (dirty) s.last_save = write_file_atomically(name, content, kind_of(sym));
        return;
    }
}

void Files::discard_file(FileSym sym) { slot(sym).reset(); }

bool Files::is_open(FileSym sym) const { return slot(sym).mode != Mode::closed; }

SaveMethod Files::last_save(FileSym sym) const { return slot(sym).last_save; }

void Files::set_file_pos(FileSym sym, double position, int mode) {
    Slot& s = slot(sym);
    if (s.mode == Mode::closed) raise_error(err::kFileNotOpen);
    double base = 0;
    switch (mode) {
    case 0:
        break;
    case 1:
        base = static_cast<double>(s.pos);
        break;
    case 2:
        if (s.mode == Mode::append) {
            struct stat st;
            if (fstat(s.fd, &st) != 0) raise_dos_error(errno, s.name);
            base = static_cast<double>(st.st_size);
        } else {
            base = static_cast<double>(s.content.size());
        }
        break;
    default:
        raise_dos_error(EINVAL);
    }
    double target = base + std::trunc(position);
    if (!std::isfinite(target) || target < 0 || target > static_cast<double>(kMaxHeldBytes))
        raise_dos_error(EINVAL, s.name);
    s.pos = static_cast<std::size_t>(target);
}

void Files::write(FileSym sym, std::string_view bytes) {
    Slot& s = slot(sym);
    switch (s.mode) {
    case Mode::closed:
        raise_error(err::kFileNotOpen);
    case Mode::read:
        raise_error(err::kWriteReadOnly);
    case Mode::append: {
        // Whole or not at all: a failed write is cut off again.
        struct stat st;
        const bool sized = fstat(s.fd, &st) == 0;
        if (int e = write_all(s.fd, bytes); e != 0) {
            if (sized) cut_back(s.fd, st.st_size);
            raise_dos_error(e, s.name);
        }
        return;
    }
    case Mode::write:
    case Mode::modify:
        if (s.pos + bytes.size() > kMaxHeldBytes) raise_dos_error(EFBIG, s.name);
        if (s.pos > s.content.size()) s.content.resize(s.pos, '\0');
        s.content.replace(s.pos, std::min(bytes.size(), s.content.size() - s.pos), bytes);
        s.pos += bytes.size();
        s.dirty = true;
        return;
    }
}

std::optional<std::string> Files::read_line(FileSym sym) {
    Slot& s = slot(sym);
    switch (s.mode) {
    case Mode::closed:
        raise_error(err::kFileNotOpen);
    case Mode::write:
    case Mode::append:
        raise_error(err::kReadWriteOnly);
    case Mode::read:
    case Mode::modify:
        break;
    }
    const std::string& text = s.content;
    if (s.pos >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', s.pos);
    std::string line;
    if (end == std::string::npos) {
        line = text.substr(s.pos);
        s.pos = text.size();
        // DOS marked the end of a text file with Ctrl-Z.
        if (line.back() == '\x1A') line.pop_back();
        if (line.empty()) return std::nullopt;
    } else {
        line = text.substr(s.pos, end - s.pos);
        s.pos = end + 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---------------------------------------------------------------------------
// Whole files

bool file_exists(const std::string& name) {
    struct stat st;
    return !name.empty() && lstat(name.c_str(), &st) == 0;
}

bool write_protected(const std::string& name) {
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return false;
    // access() answers yes to root whatever the mode bits say.
    if ((st.st_mode & 0222) == 0) return true;
    return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

void delete_file(const std::string& name) {
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) refuse_write_protected(name);
    if (unlink(name.c_str()) == 0) return;
    int e = errno;
    if (e == ENOENT) return;
    if (e == EISDIR || (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) raise_error(err::kDeviceNotFile, name);
    raise_dos_error(e, name);
}

void rename_file(const std::string& from, const std::string& to) {
    auto fail = [&](int e) {
        struct stat st;
        if (e == ENOENT) raise_path_error(e, lstat(from.c_str(), &st) != 0 ? from : to);
        raise_dos_error(e, to);
    };
    if (from.empty() || to.empty()) raise_dos_error(ENOENT, from.empty() ? from : to);
    if (int e = rename_without_replace(AT_FDCWD, from, AT_FDCWD, to); e != 0) fail(e);
}

namespace {

// Whether two open regular files hold the same bytes.
bool same_bytes(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
    std::string ba(1 << 16, '\0'), bb(1 << 16, '\0');
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t n = ::pread(a, ba.data(), ba.size(), at);
        if (n <= 0 || ::pread(b, bb.data(), static_cast<std::size_t>(n), at) != n) return false;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(n)) != 0) return false;
        at += n;
    }
    return true;
}

}  // namespace

void copy_file(const std::string& from, const std::string& to, CopyMode mode) {
    int src = open_regular(from, O_RDONLY);
    Fd closer(src);
    struct stat st;
    if (fstat(src, &st) != 0) raise_dos_error(errno, from);
    struct stat dst;
    const bool there = mode != CopyMode::no_replace && !to.empty() && stat(to.c_str(), &dst) == 0;
    if (there && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return;

    SaveOptions options;
    options.create_only = mode == CopyMode::no_replace;
    SafeWriter out(to, FileKind::note, options);
    std::string buf(1 << 17, '\0');
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(src, buf.data(), buf.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_dos_error(errno, from);
        }
        if (n == 0) break;
        out.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        at += n;
    }
    // The replaced text is kept at the last moment, once the copy is whole.
    if (mode == CopyMode::keep_replaced && there && S_ISREG(dst.st_mode)) {
        const int old = open_regular(to, O_RDONLY);
        Fd old_closer(old);
        if (!same_bytes(src, old)) {
            // An older .bak is replaced; a link or anything else of that
            // name is no backup of ours to write through.
            const std::string bak = to + ".bak";
            struct stat bs;
            if (lstat(bak.c_str(), &bs) == 0 && !S_ISREG(bs.st_mode)) raise_dos_error(EEXIST, bak);
            copy_file(to, bak);
        }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    out.commit({static_cast<mode_t>(st.st_mode & 0777), times});
}

namespace {

FileStamp stamp_of(const struct stat& st, const std::string& name) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.owner = st.st_uid;
    s.link = link_target(name);
    return s;
}

}  // namespace

std::string read_file_text(const std::string& name, FileStamp* stamp) {
    int fd = open_regular(name, O_RDONLY);
    Fd closer(fd);
    if (stamp != nullptr) {
        struct stat st;
        if (fstat(fd, &st) != 0) raise_dos_error(errno, name);
        *stamp = stamp_of(st, name);
    }
    return read_all(fd, name);
}

std::optional<FileStamp> file_stamp(const std::string& name) {
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st, name);
}

std::string link_target(const std::string& name) {
    struct stat st;
    if (name.empty() || lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    try {
        return resolve_links(name);
    } catch (const RuntimeError&) {
        return name;  // a loop of links leads nowhere but back
    }
}

bool save_parts_links(const std::string& name) {
    std::string target;
    try {
        target = resolve_links(name);
    } catch (const RuntimeError&) {
        return false;
    }
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

int open_own_file(const std::string& name, int flags) {
    if (name.empty()) raise_dos_error(ENOENT);
    const std::string target = own_target(name);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) raise_error(err::kDeviceNotFile, name);
        refuse_write_protected(target);
    }
    // No link is followed past the check, and the file opened is checked
    // again: it may have been replaced meanwhile.
    const int fd = open_checked(target, (flags & ~O_TRUNC) | O_NOFOLLOW, name);
    if (fstat(fd, &st) != 0 || someone_elses(st)) {
        ::close(fd);
        raise_dos_error(EACCES, name);
    }
    if ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        raise_dos_error(e, name);
    }
    return fd;
}

bool matches_mask(std::string_view mask, std::string_view name) {
    if (extensionless_mask(mask)) {
        return name.find('.') == std::string_view::npos && glob_matches(mask.substr(0, mask.size() - 1), name);
    }
    return glob_matches(mask, name);
}

std::vector<std::string> find_files(const std::string& pattern) {
    auto [dir, mask] = split_path(pattern);
    if (mask.empty()) mask += '*';
    const bool regular_only = extensionless_mask(mask);
    std::string dir_path = dir.empty() ? "." : dir;

    DIR* d = opendir(dir_path.c_str());
    if (d == nullptr) raise_dos_error(errno == ENOENT ? ENOTDIR : errno, dir_path);
    std::vector<std::string> names;
    int dfd = dirfd(d);
    errno = 0;
    while (const dirent* entry = readdir(d)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !matches_mask(mask, name)) continue;
        struct stat st;
        if (fstatat(dfd, entry->d_name, &st, 0) == 0) {
            if (S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode))) continue;
        } else if (regular_only || fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile, or a dangling link where files are wanted
        }
        names.emplace_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

SaveMethod write_file_atomically(const std::string& path, std::string_view bytes, FileKind kind) {
    return write_file_atomically(path, TextPieces(&bytes, 1), kind);
}

SaveMethod write_file_atomically(const std::string& path, TextPieces pieces, FileKind kind) {
    SafeWriter out(path, kind);
    for (std::string_view piece : pieces) out.write(piece);
    return out.commit().method;
}

SaveResult save_note(const std::string& path, TextPieces pieces, const SaveOptions& options) {
    SafeWriter out(path, FileKind::note, options);
    for (std::string_view piece : pieces) out.write(piece);
    return out.commit();
}

int create_file_whole(const std::string& path, mode_t mode, const std::function<int(int fd)>& write) {
    const auto [dir, base] = split_path(path);
    if (base.empty()) return EISDIR;
    const char* dir_path = dir.empty() ? "." : dir.c_str();
    Fd dir_fd(::open(dir_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd && errno == EACCES) dir_fd.reset(::open(dir_path, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd) return errno;
    // A name that cannot be given is known before a byte is written.
    const long name_max = fpathconf(dir_fd.get(), _PC_NAME_MAX);
    if (base.size() > static_cast<std::size_t>(name_max > 0 ? name_max : NAME_MAX)) return ENAMETOOLONG;
    struct stat st;
    if (fstatat(dir_fd.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    remove_stale_temporaries(dir_fd.get(), base);
    std::string temp;
    Fd fd(create_temporary(dir_fd.get(), base, mode, temp));
    if (!fd) return errno;
    // Locked, so that no save of the same name takes it for one abandoned.
    (void)flock(fd.get(), LOCK_EX);
    int e = write(fd.get());
    if (e == 0 && fchmod(fd.get(), mode) != 0) e = errno;
    if (e == 0 && fsync(fd.get()) != 0 && errno != EINVAL) e = errno;
    if (e == 0) e = rename_without_replace(dir_fd.get(), temp, dir_fd.get(), base);
    if (e != 0) unlinkat(dir_fd.get(), temp.c_str(), 0);
    fd.reset();
    if (e == 0) (void)fsync(dir_fd.get());
    return e;
}

std::string write_rescue(const std::string& name, TextPieces text, const std::string& notes_dir) {
    if (name.empty()) return {};
    return rescue_text(name, notes_dir,
                       [&](int fd) {
                           for (std::string_view piece : text)
                               if (int e = write_all(fd, piece); e != 0) return e;
                           return 0;
                       })
        .saved_as;
}

}  // namespace dt
