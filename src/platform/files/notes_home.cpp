// The installed program's data directory and the user's notes directory.
#include "platform/files/notes_home.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace dt {

namespace {

// mkdir, but never inside a directory without write bits: root is kept
// out of a write-protected one as everyone else is.
bool make_dir(const std::string& path, mode_t mode) {
    const std::string parent = split_path(path).first;
    struct stat st {};
    if (!parent.empty() && stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0) {
        if (stat(path.c_str(), &st) == 0) {
            errno = EEXIST;
        } else {
            errno = EACCES;
        }
        return false;
    }
    return mkdir(path.c_str(), mode) == 0;
}

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Whether no one but `user` has the group `gid`, as a member or as their
// own group.
bool only_member(gid_t gid, uid_t user) {
    const passwd* me = getpwuid(user);
    const std::string name = me != nullptr ? me->pw_name : "";
    if (const group* g = getgrgid(gid); g != nullptr) {
        for (char** m = g->gr_mem; *m != nullptr; ++m)
            if (name != *m) return false;
    }
    bool alone = true;
    setpwent();
    while (const passwd* pw = getpwent()) {
        if (pw->pw_gid == gid && pw->pw_uid != user) {
            alone = false;
            break;
        }
    }
    endpwent();
    return alone;
}

}  // namespace

DirAccess dir_access(const std::string& dir) {
    DirAccess a;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return a;
    a.owner = st.st_uid;
    a.group = st.st_gid;
    a.mode = st.st_mode;
    a.user = geteuid();
    const passwd* me = getpwuid(a.user);
    a.user_group = me != nullptr ? me->pw_gid : getegid();
    if ((st.st_mode & S_IWGRP) != 0) a.group_private = only_member(st.st_gid, a.user);
    // An ACL beyond the mode bits is kept in this attribute.
    a.extended_acl = getxattr(dir.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
    if (const passwd* pw = getpwuid(st.st_uid)) a.owner_name = pw->pw_name;
    if (const group* g = getgrgid(st.st_gid)) a.group_name = g->gr_name;
    return a;
}

std::string notes_dir_exposure(const DirAccess& a) {
    if (a.owner != a.user && a.owner != 0)
        return "belongs to " + (a.owner_name.empty() ? "user " + std::to_string(a.owner) : a.owner_name);
    if ((a.mode & S_ISVTX) != 0) return {};
    if ((a.mode & S_IWOTH) != 0) return "may be written by anyone (mode " + octal_mode(a.mode) + ")";
    if ((a.mode & S_IWGRP) != 0 && !a.extended_acl && a.group == a.user_group && !a.group_private) {
        const std::string group = a.group_name.empty() ? std::to_string(a.group) : a.group_name;
        return "may be written by the group " + group + " (mode " + octal_mode(a.mode) + ")";
    }
    return {};
}

std::string installed_data_dir(const std::string& executable, const InstallLayout& layout) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(executable.c_str(), nullptr), &std::free);
    if (!real) return {};
    std::string dir = split_path(real.get()).first;
    if (dir.empty()) return {};
    dir.pop_back();
    std::string bin(layout.bin_dir.starts_with('/') ? "" : "/");
    bin += layout.bin_dir;
    while (bin.size() > 1 && bin.back() == '/') bin.pop_back();
    if (!dir.ends_with(bin)) return {};
    // The way to the data taken by name, as the installer laid it out.
    std::size_t at = 0;
    while (at < layout.data_from_bin.size()) {
        std::size_t end = layout.data_from_bin.find('/', at);
        if (end == std::string::npos) end = layout.data_from_bin.size();
        const std::string step = layout.data_from_bin.substr(at, end - at);
        at = end + 1;
        if (step.empty() || step == ".") continue;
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
        auto fail = [&](const std::string& why) {
            const int saved = errno;
            for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
            return why + std::strerror(saved);
        };
        std::size_t at = 0;
        while ((at = dir.find('/', at + 1)) != std::string::npos) {
            const std::string partial = dir.substr(0, at);
            if (make_dir(partial, 0700))
                made.push_back(partial);
            else if (errno != EEXIST)
                return fail("cannot be created: " + partial + ": ");
        }
        if (!make_dir(dir, 0700) && errno != EEXIST) return fail("cannot be created: ");
        if (stat(dir.c_str(), &st) != 0) return std::string("cannot be reached: ") + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "is not a directory";
    if ((st.st_mode & 0222) == 0 || access(dir.c_str(), W_OK | X_OK) != 0) return "may not be written";
    // As ssh refuses a loose ~/.ssh: whoever else may write here could
    // plant the colours, the log or a link to a private file.
    if (const std::string exposure = notes_dir_exposure(dir_access(dir)); !exposure.empty())
        return "is refused: it " + exposure + "; it must be yours and written by no one else";
    return {};
}

std::vector<std::string> copy_missing_files(const std::string& from, const std::string& to) {
    std::vector<std::string> copied;
    struct CloseDir {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> d(opendir(from.c_str()));
    if (!d) return copied;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // The installed data may be links (into /etc, say): they are
        // followed; anything but a file is left out.
        const std::string source = compose_path(from, name);
        struct stat st {};
        if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        try {
            copy_file(source, compose_path(to, name), CopyMode::no_replace);
            copied.push_back(name);
        } catch (const RuntimeError&) {
            // There already, or not to be had: the directory keeps what it has.
        }
    }
    return copied;
}

}  // namespace dt
