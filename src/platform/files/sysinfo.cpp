// Disk space, memory figures and the command shell.
#include "platform/files/sysinfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace dt {

namespace {

// mountinfo writes blanks and a few other characters as \ooo.
std::string unescape_octal(const std::string& s) {
    // Turns a backslash followed by three octal digits into that byte, so "\040" becomes a blank.
    // Any other backslash is copied as it is.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string digits = s.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool is_path_prefix(const std::string& mount, const std::string& path) {
    if (mount == "/") return true;
    // "/data" matches "/data" and "/data/docs" but not "/database". The root matches every path.
    return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

std::string real_current_dir() {
    // realpath allocates the result, which free releases. ENOENT here means the current directory
    // itself is gone, and it is reported as ENOTDIR.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(".", nullptr), &std::free);
    if (!real) raise_dos_error(errno == ENOENT ? ENOTDIR : errno);
    return real.get();
}

// Walks up until the device changes: the fallback when /proc is absent.
std::string mount_point_by_device(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) raise_dos_error(errno, dir);
    std::string path = dir;
    while (path != "/") {
        std::string parent = split_path(path).first;
        if (parent.size() > 1) parent.pop_back();
        struct stat up;
        // The climb stops at the first parent on another device or one that cannot be examined.
        // The last directory reached is the mount point.
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        path = parent;
    }
    return path;
}

}  // namespace

double disk_free() {
    struct statvfs vfs;
    if (statvfs(".", &vfs) != 0) raise_dos_error(errno);
    // f_bavail counts blocks left to unprivileged users, each f_frsize bytes: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
}

std::string disk_mount_point() {
    const std::string dir = real_current_dir();
    std::string best;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string id, parent, device, root, mount;
        if (!(fields >> id >> parent >> device >> root >> mount)) continue;
        mount = unescape_octal(mount);
        // The longest match wins: with "/" and "/data" listed, "/data/docs" yields "/data". On a
        // tie the later line wins, so a file system mounted over another is the one reported.
        if (is_path_prefix(mount, dir) && mount.size() >= best.size()) best = mount;
    }
    if (best.empty()) best = mount_point_by_device(dir);
    if (best.back() != '/') best += '/';
    return best;
}

std::array<double, 3> memory_free() {
    // -1 marks a figure not found. sysinfo fills only those, and any still missing ends as 0.
    double total = -1, available = -1, swap = -1;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        // Lines read "Key: value kB". The rest of the line after the number is discarded.
        std::getline(meminfo, unit);
        if (key == "MemTotal:")
            total = kib * 1024;
        else if (key == "MemAvailable:")
            available = kib * 1024;
        else if (key == "SwapFree:")
            swap = kib * 1024;
    }
    struct sysinfo si {};
    if ((total < 0 || available < 0 || swap < 0) && sysinfo(&si) == 0) {
        const double unit_bytes = si.mem_unit == 0 ? 1.0 : static_cast<double>(si.mem_unit);
        if (total < 0) total = static_cast<double>(si.totalram) * unit_bytes;
        // Free plus buffer memory stands in for MemAvailable.
        if (available < 0) available = static_cast<double>(si.freeram + si.bufferram) * unit_bytes;
        if (swap < 0) swap = static_cast<double>(si.freeswap) * unit_bytes;
    }
    return {total < 0 ? 0 : total, available < 0 ? 0 : available, swap < 0 ? 0 : swap};
}

double memory_for_data() {
    const auto free = memory_free();
    double room = free[1] + free[2];
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // Pages of address space in use now: the first field of statm.
        std::ifstream statm("/proc/self/statm");
        double pages = 0;
        statm >> pages;
        const double used = pages * static_cast<double>(sysconf(_SC_PAGESIZE));
        // The limit minus the address space in use caps room, never below 0. A 4 GiB limit with 1
        // GiB in use allows at most 3 GiB. An unreadable statm counts as none in use.
        room = std::min(room, std::max(0.0, static_cast<double>(limit.rlim_cur) - used));
    }
    return room;
}

}  // namespace dt
