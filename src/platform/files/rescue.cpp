// The rescue of a changed text: NAME.save beside its file, else in the
// notes directory, else in the temporary directory.
#include "platform/files/rescue.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/files/notes_home.h"
#include "platform/files/paths.h"

namespace dt {
namespace {

constexpr int kMaxSaveNumber = 999;
constexpr std::string_view kSaveMark = ".save";
constexpr std::size_t kLongestNumber = 4;  // ".999"

// At most `bytes` of `name`, cut where no UTF-8 sequence is split.
std::string cut_name(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// The first free NAME.save, NAME.save.1 ... in `dir` ("" for the current
// one), written; the name cut short when the directory cannot hold it
// whole. 0 and the file's name in `written`, or the errno of the failure.
int rescue_in(const std::string& dir, const std::string& name, const std::function<int(int)>& write,
              std::string& written) {
    const long longest = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    const auto room = static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX) - kSaveMark.size() - kLongestNumber;
    const std::string base = cut_name(name, room) + std::string(kSaveMark);
    for (int n = 0; n <= kMaxSaveNumber; ++n) {
        const std::string target = compose_path(dir, n == 0 ? base : base + "." + std::to_string(n));
        const int e = create_file_whole(target, 0600, write);
        if (e == 0) {
            written = target;
            return 0;
        }
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

// The identity of a directory, to try each place once.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& dir) {
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

Rescue rescue_text(const std::string& name, const std::string& notes, const std::function<int(int fd)>& write) {
    Rescue r;
    try {
        const auto [home, base] = split_path(name);
        if (base.empty()) {
            r.lost = "your changed text is lost: it had no file name";
            return r;
        }
        std::string why;
        std::optional<std::pair<dev_t, ino_t>> tried[3];
        // Tries one place; true when the text is there.
        auto attempt = [&](int i, const std::string& dir, const std::string& shown) {
            tried[i] = identity(dir);
            for (int j = 0; j < i; ++j)
                if (tried[i] && tried[j] == tried[i]) return false;
            const int e = rescue_in(dir, base, write, r.saved_as);
            if (e == 0) return true;
            why += (why.empty() ? "" : "; ") + shown + ": " + std::strerror(e);
            return false;
        };
        if (attempt(0, home, "beside it")) return r;
        if (notes.empty()) {
            why += "; no notes directory";
        } else if (const std::string problem = prepare_notes_dir(notes); !problem.empty()) {
            why += "; the notes directory " + notes + " " + problem;
        } else if (attempt(1, notes, "in " + notes)) {
            return r;
        }
        const char* env = std::getenv("TMPDIR");
        const std::string temp = env != nullptr && env[0] == '/' ? env : "/tmp";
        if (attempt(2, temp, "in " + temp)) return r;
        r.lost = "your changed text of " + name + " is lost: no NAME.save could be written (" + why + ")";
    } catch (const std::bad_alloc&) {
        r.saved_as.clear();
        r.lost = "your changed text of a note is lost: not enough memory to name a file for it";
    }
    return r;
}

}  // namespace dt
