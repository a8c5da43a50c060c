#include "pantry/pantry.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "include/window_numbers.h"
#include "platform/editor/editor.h"
#include "platform/editor/picker.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

constexpr std::array<std::string_view, 12> kProtectedExtensions = {
    ".EXE", ".COM", ".BAS", ".LIB", ".ZIP", ".WK1", ".SYS", ".DRV", ".CFG", ".OBJ", ".INI", ".PIF",
};

// Whether the last `tail` characters of a name longer than `longer` contain `word`.
bool tailContains(const std::string& name, std::size_t longer, std::size_t tail, std::string_view word) {
    return name.size() > longer && name.substr(name.size() - tail).find(word) != std::string::npos;
}

std::string firstLineOf(TextPieces text) {
    std::string line;
    for (std::string_view piece : text) {
        const auto end = piece.find('\n');
        line.append(piece.substr(0, end));
        if (end != std::string_view::npos) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string firstLineOf(std::string_view text) { return firstLineOf(TextPieces(&text, 1)); }

// What stands over the first line when the text is saved, or none when
// that line holds no number. A line too short for the digits and four
// blanks is widened, which moves every later place on: the position is
// where the cursor is in the text as written. A longer number may widen it
// further.
std::optional<std::string> positionStamp(const std::string& first, int position) {
    if (!text_to_int(first)) return std::nullopt;
    long long at = position;
    if (position > static_cast<long long>(first.size())) {
        for (long long before = -1; at != before;) {
            before = at;
            const long long grown =
                static_cast<long long>(std::to_string(at).size() + 4) - static_cast<long long>(first.size());
            at = position + std::max(grown, 0LL);
        }
    }
    std::string stamp = std::to_string(at) + "    ";
    // Written in place over the line; what a longer number leaves behind
    // is blanked, or the line would no longer read as a number.
    for (std::size_t i = stamp.size(); i < first.size(); ++i) stamp += first[i] == '\t' ? '\t' : ' ';
    return stamp;
}

// A program: an ELF binary or a script ("#!"). An execute bit alone proves
// nothing: FAT, NTFS and WSL mounts set it on every file.
bool isProgram(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::read(fd, head, sizeof head) : 0;
    ::close(fd);
    const std::string_view start(head, n > 0 ? static_cast<std::size_t>(n) : 0);
    return start ==
               "\x7F"
               "ELF" ||
           start.substr(0, 2) == "#!";
}

// A new note's position line: long enough for any position a save writes
// (ten digits and four blanks), so it is never widened.
constexpr std::string_view kNewNoteText = "20            \n";
// A note's name leaves room for its rescue copy, NAME.save.999.
constexpr std::size_t kRescueSuffix = 9;

std::size_t longestName(const std::string& dir) {
    const long max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t name_max = max > 0 ? static_cast<std::size_t>(max) : 255;
    return name_max > kRescueSuffix ? name_max - kRescueSuffix : 1;
}

// F2 in the directory: a note made under a name the directory lists and
// the Pantry can save and rescue, or why not.
NewFile newNote(const std::string& dir, std::u32string_view name) {
    if (name.empty()) return {std::nullopt, U"A new note needs a name"};
    if (name.find(U'/') != std::u32string_view::npos)
        return {std::nullopt, U"No \"/\" in a name: a note is a file here"};
    if (name.find(U'.') != std::u32string_view::npos)
        return {std::nullopt, U"No dot in a name: the Pantry lists only names without one"};
    const std::string bytes = encode_utf8(name);
    if (const std::size_t longest = longestName(dir); bytes.size() > longest)
        return {std::nullopt, U"Too long: a name may take at most " + decode_text(std::to_string(longest)) + U" bytes"};
    const std::string path = dir + bytes;
    // O_EXCL: a file that turned up since the listing is never touched.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return {std::nullopt, U"There is a file of that name here already"};
        raise_dos_error(errno, path);
    }
    int e = 0;
    const ssize_t n = ::write(fd, kNewNoteText.data(), kNewNoteText.size());
    if (n != static_cast<ssize_t>(kNewNoteText.size()))
        e = n < 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) {
        ::unlink(path.c_str());  // no half-made note left behind
        raise_dos_error(e, path);
    }
    return {path, {}};
}

// One pass: the directory, one file edited and saved. No result when the
// user leaves the directory or picks an empty file.
bool pantryPass(Runtime& rt) {
    rt.select_window(win::kPantry);
    rt.clear_window();
    rt.new_line();
    rt.select_window(win::kDirectory);
    rt.clear_window();
    const auto fileName = pick_file(rt, "", "*.", {1, 1, 1}, {U"New note", U"Name of the new note: ", newNote});
    if (!fileName) return false;
    FileStamp opened;
    std::string text = read_file_text(*fileName, &opened);
    if (!checkNotEmpty(rt, text_length(text))) return false;
    // The position line is read from the text just loaded: reopening the
    // file to read it could fail on a file the user may only look at.
    const int start = text_to_int(startPosition(firstLineOf(text))).value_or(20);
    rt.select_window(win::kPantry);
    chooseHeading(rt, *fileName);

    EditRequest request;
    request.text = std::move(text);  // one copy of a big file, not two
    request.header = *fileName;
    request.start_position = start;
    request.help_file = kHelpFile;
    request.status_line = kPantryStatusLine;
    request.save_name = *fileName;
    // Saved by F10 inside the editor, so that a save that fails leaves the
    // text on screen to be saved again.
    request.read_only = isProtected(*fileName) || write_protected(*fileName);
    request.opened = opened;
    request.save = [&](TextPieces edited, int position, const SaveOptions& options) {
        return saveEditedFile(rt, edited, *fileName, 0, position, options).value_or(SaveResult{});
    };
    edit_text(rt, request);
    return true;
}

}  // namespace

bool isProtected(const std::string& fileName) {
    const std::string ext = to_upper(split_ext(fileName).second);
    return std::find(kProtectedExtensions.begin(), kProtectedExtensions.end(), ext) != kProtectedExtensions.end() ||
           isProgram(fileName);
}

bool checkNotEmpty(Runtime& rt, int length) {
    if (length != 0) return true;
    rt.clear_window();
    rt.write_text("\n\n File selected has 0 bytes (no data);we cannot process it");
    rt.write_text("\n Delete file using Alt-F6 from another file or DOS erase");
    rt.write_text("\n\n\n Press the Space Bar to continue");
    rt.read_key();
    return false;
}

std::string startPosition(const std::string& firstLine) { return text_to_int(firstLine) ? firstLine : "20   "; }

void chooseHeading(Runtime& rt, const std::string& fileName) {
    const std::string name = to_upper(fileName);
    int heading = 0;
    if (tailContains(name, 8, 9, "RECIPE"))
        heading = win::kRecipeHeading;
    else if (tailContains(name, 8, 9, "RECORD"))
        heading = win::kRecordHeading;
    else if (tailContains(name, 7, 8, "COMBO"))
        heading = win::kComboHeading;
    else if (tailContains(name, 7, 8, "EXTRA"))
        heading = win::kExtraHeading;
    if (heading == 0) return;
    rt.select_window(heading);
    rt.select_window(win::kPantryEditor);
}

std::string withPositionLine(const std::string& text, int position) {
    const std::string first = firstLineOf(text);
    const auto stamp = positionStamp(first, position);
    if (!stamp) return text;
    std::string out;  // one copy of what may be a very long text
    out.reserve(stamp->size() + text.size() - first.size());
    out += *stamp;
    out.append(text, first.size());
    return out;
}

std::optional<SaveResult> saveEditedFile(Runtime&, TextPieces text, const std::string& fileName, int status,
                                         int position, const SaveOptions& options) {
    if (status != 0 || isProtected(fileName)) return std::nullopt;  // the file stays as it was
    // Written piece by piece: a big note is never gathered or copied.
    std::vector<std::string_view> saved(text.begin(), text.end());
    std::optional<std::string> stamp;
    if (split_ext(fileName).second.empty()) {
        const std::string first = firstLineOf(text);
        stamp = positionStamp(first, position);
        if (stamp) {
            saved.clear();
            saved.push_back(*stamp);
            std::size_t skip = first.size();
            for (std::string_view piece : text) {
                const std::size_t cut = std::min(skip, piece.size());
                skip -= cut;
                if (cut < piece.size()) saved.push_back(piece.substr(cut));
            }
        }
    }
    return save_note(fileName, saved, options);
}

std::optional<SaveResult> saveEditedFile(Runtime& rt, const std::string& text, const std::string& fileName, int status,
                                         int position) {
    const std::string_view whole = text;
    return saveEditedFile(rt, TextPieces(&whole, 1), fileName, status, position);
}

void pantry(Runtime& rt) {
    while (pantryPass(rt)) {
    }
}

}  // namespace dt
