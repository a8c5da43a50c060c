// Path names: joining, splitting, "~" and the current directory.
#include "platform/files/paths.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <pwd.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/files/unicode.h"

namespace dt {

namespace {

// A non-empty HOME wins; an empty one falls through to the password entry.
std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

}  // namespace

std::string expand_home(const std::string& path) {
    // Only "~" alone or "~/..." is expanded; "~user" and "x~" come back as they are.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    std::string home = home_dir();
    if (home.empty()) return path;
    if (path.size() == 1) return home;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // With home "/", "~/a" becomes "/a" rather than "//a".
    if (home == "/") return path.substr(1);
    return home + path.substr(1);
}

std::string notes_dir(const std::string& name, const char* own) {
    // A non-empty own variable is returned as it stands, without "~" expansion or a check that it
    // is absolute.
    if (own != nullptr && *own != '\0') return own;
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return compose_path(data, name);
    std::string home = home_dir();
    return home.empty() ? std::string{} : compose_path(home, ".local/share/" + name);
}

std::string compose_path(const std::string& dir, const std::string& name) {
    std::string d = expand_home(dir);
    std::string n = expand_home(name);
    // An absolute name ignores `dir`. With an empty `dir` the name is returned unchanged, so it
    // stays relative to the current directory.
    if (d.empty() || (!n.empty() && n[0] == '/')) return n;
    if (d.back() != '/') d += '/';
    return d + n;
}

std::pair<std::string, std::string> split_path(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::pair<std::string, std::string> split_ext(const std::string& path) {
    auto [dir, name] = split_path(path);
    auto first = name.find('.');
    // A name with no '.' returns the whole path and an empty extension.
    if (first == std::string::npos) return {path, std::string()};
    auto last = name.rfind('.');
    // The stem ends at the first '.', but the extension starts at the last: "/d/x.tar.gz" gives
    // ("/d/x", ".gz").
    return {dir + name.substr(0, first), name.substr(last)};
}

std::string current_dir() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    // ENOENT from getcwd means the directory was removed, and it is reported as the path error
    // ENOTDIR.
    if (!cwd) raise_dos_error(errno == ENOENT ? ENOTDIR : errno);
    std::string dir = cwd.get();
    // Linux marks a removed current directory this way instead of failing.
    if (dir.empty() || dir[0] != '/') raise_dos_error(ENOTDIR);
    if (dir.back() != '/') dir += '/';
    return dir;
}

void change_dir(const std::string& path) {
    // An empty path leaves the current directory as it is and raises nothing.
    if (path.empty()) return;
    if (chdir(expand_home(path).c_str()) != 0) {
        // A directory that is not there is a path, not a file, not found.
        raise_dos_error(errno == ENOENT ? ENOTDIR : errno, path);
    }
}

std::u32string fit_path(std::u32string_view path, std::size_t width) {
    if (path.size() <= width) return std::u32string(path);
    if (width == 0) return {};
    constexpr char32_t kEllipsis = U'\u2026';
    const std::size_t slash = path.rfind(U'/');
    const std::size_t name = slash == std::u32string_view::npos ? 0 : slash + 1;
    // The name needs its own length plus 2 for "…/". When even that exceeds `width`, the directory
    // is dropped and the name is cut to width-1 characters plus the ellipsis.
    if (path.size() - name + 2 > width) {  // not even "…/NAME": the name's start
        std::u32string cut(path.substr(name, width - 1));
        cut += kEllipsis;
        return cut;
    }
    // The first '/' from which the rest fits after the ellipsis.
    std::size_t from = path.find(U'/');
    while (path.size() - from + 1 > width) from = path.find(U'/', from + 1);
    std::u32string shown(1, kEllipsis);
    shown.append(path.substr(from));
    return shown;
}

std::u32string PathMessage::fit(std::size_t width) const {
    // The words are counted in code points. When they fill the row, the path gets width 0 and is
    // left out entirely.
    const std::size_t words = before.size() + after.size();
    std::u32string told = before;
    told.append(fit_path(decode_text(path), width > words ? width - words : 0));
    told.append(after);
    return told;
}

}  // namespace dt
