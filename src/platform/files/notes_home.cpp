// The installed program's data directory and the user's notes directory.
#include "platform/files/notes_home.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_ops.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace dt {

namespace {

// Any failure here is silent. The caller learns whether the copy happened only by looking for
// `name` afterwards.
void copy_one(int dirfd, const std::string& source, const std::string& name, mode_t mode) {
    // The installed data may be links (into /etc, say); they are followed.
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return;
    std::string tmp;
    // The mask drops execute bits and group and other write bits: 0755 becomes 0644, and 0600
    // stays 0600.
    Fd out(create_temporary(dirfd, name, mode & 0644, tmp));
    if (!out) return;
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t r = read(in.get(), buf, sizeof buf);
        // A read cut short by a signal is retried rather than ending the copy as a failure.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        // A read of 0 is end of file and ends the loop with `ok` still true; an error ends it with
        // `ok` false.
        if (r <= 0) break;
        if (write_all(out.get(), std::string_view(buf, static_cast<std::size_t>(r))) != 0) {
            ok = false;
            break;
        }
    }
    // The data is flushed before the file gets its name, so a crash after the rename cannot leave
    // a named but empty copy.
    ok = ok && fsync(out.get()) == 0;
    // On any failure, the rename included, the temporary is removed, so `name` only ever appears
    // with a whole copy behind it.
    if (!ok || rename_without_replace(dirfd, tmp, dirfd, name) != 0) unlinkat(dirfd, tmp.c_str(), 0);
}

// mkdir, but never inside a directory without write bits: root is kept
// out of a write-protected one as everyone else is.
bool make_dir(const std::string& path, mode_t mode) {
    const std::string parent = split_path(path).first;
    struct stat st {};
    // A parent whose mode grants nobody write is refused here, even to root, for whom mkdir itself
    // would succeed.
    if (!parent.empty() && stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) {
        // EEXIST for an existing path lets prepare_notes_dir walk on through directories that are
        // already there; a missing one gets EACCES.
        if (stat(path.c_str(), &st) == 0) {
            errno = EEXIST;
        } else {
            errno = EACCES;
        }
        return false;
    }
    return mkdir(path.c_str(), mode) == 0;
}

}  // namespace

std::string installed_data_dir(const std::string& executable, const InstallLayout& layout) {
    // realpath resolves symbolic links, so a link to the executable placed elsewhere still leads
    // to the installed directory.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(executable.c_str(), nullptr), &std::free);
    if (!real) return {};
    std::string dir = split_path(real.get()).first;
    if (dir.empty()) return {};
    // This drops the '/' that split_path leaves at the end of the directory.
    dir.pop_back();
    // The leading '/' makes `bin_dir` match whole components only: "/opt/p/bin" ends with "/bin",
    // "/opt/pbin" does not.
    std::string bin(layout.bin_dir.starts_with('/') ? "" : "/");
    bin += layout.bin_dir;
    while (bin.size() > 1 && bin.back() == '/') bin.pop_back();
    if (!dir.ends_with(bin)) return {};
    // The way to the data taken by name, as the installer laid it out.
    std::size_t at = 0;
    // Each '/'-separated step is applied in turn. From "/usr/bin", "../share/NAME" gives "/usr",
    // then "/usr/share", then "/usr/share/NAME".
    while (at < layout.data_from_bin.size()) {
        std::size_t end = layout.data_from_bin.find('/', at);
        if (end == std::string::npos) end = layout.data_from_bin.size();
        const std::string step = layout.data_from_bin.substr(at, end - at);
        at = end + 1;
        if (step.empty() || step == ".") continue;
        // ".." cuts the last component. If dir has no '/', rfind gives npos, std::min turns it
        // into dir.size(), and nothing is erased.
        if (step == "..")
            dir.erase(std::min(dir.rfind('/'), dir.size()));
        else
            dir += "/" + step;
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return dir;
}

std::string prepare_notes_dir(const std::string& named) {
    // An empty name is what notes_dir returns when it finds no home.
    if (named.empty()) return "cannot be found: HOME is not set";
    std::string dir = named;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
        // ENOTDIR: a file stands on the way; creating says so.
        if (errno != ENOENT && errno != ENOTDIR) return std::string("cannot be reached: ") + std::strerror(errno);
        // Every directory made on the way is private, as the data-directory
        // convention asks of the ones a program creates. A failure takes
        // back the parents made, so nothing is left behind.
        std::vector<std::string> made;
        // errno is saved before rmdir can change it. Directories are removed newest first, so each
        // child goes before its parent.
        auto fail = [&](const std::string& why) {
            const int saved = errno;
            for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
            return why + std::strerror(saved);
        };
        std::size_t at = 0;
        // Starting the search at at+1 skips a leading '/'. "/a/b/c" makes "/a", then "/a/b", and
        // the final "/a/b/c" is made after the loop; existing parts give EEXIST and are passed.
        while ((at = dir.find('/', at + 1)) != std::string::npos) {
            const std::string partial = dir.substr(0, at);
            if (make_dir(partial, 0700))
                made.push_back(partial);
            else if (errno != EEXIST)
                return fail("cannot be created: " + partial + ": ");
        }
        if (!make_dir(dir, 0700) && errno != EEXIST) return fail("cannot be created: ");
        // The stat is repeated so the checks below see the directory that was just made.
        if (stat(dir.c_str(), &st) != 0) return std::string("cannot be reached: ") + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "is not a directory";
    // The mode bits are checked as well as access(), because access() grants root even a directory
    // without write bits.
    if ((st.st_mode & 0222) == 0 || access(dir.c_str(), W_OK | X_OK) != 0) return "may not be written";
    return {};
}

std::vector<std::string> copy_missing_files(const std::string& from, const std::string& to) {
    std::vector<std::string> copied;
    struct CloseDir {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> d(opendir(from.c_str()));
    if (!d) return copied;
    Fd dirfd(open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirfd) return copied;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    // The names are sorted so files are copied and reported in a fixed order, whatever order
    // readdir gives.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string source = compose_path(from, name);
        struct stat st {};
        // stat follows links, so a link in `from` to a regular file is copied as that file's
        // content.
        if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        struct stat there {};
        // AT_SYMLINK_NOFOLLOW makes even a dangling link in `to` count as taken. Any error other
        // than ENOENT also skips the name rather than risk an overwrite.
        if (fstatat(dirfd.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
        copy_one(dirfd.get(), source, name, st.st_mode);
        // Only names that now exist are reported, since copy_one gives no result of its own.
        if (fstatat(dirfd.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) copied.push_back(name);
    }
    return copied;
}

}  // namespace dt
