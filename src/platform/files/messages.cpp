// Run-time error texts from the message file.
#include "platform/files/messages.h"

#include <string_view>

#include <dirent.h>

#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text.h"

namespace dt {

namespace {

// Both names are folded with to_lower before comparing, so "ORVANE.ERR" on disk matches a request
// for "orvane.err".
bool same_name_ignoring_case(std::string_view a, std::string_view b) { return to_lower(a) == to_lower(b); }

// The file as written, else a name in its directory that differs only in
// case ("orvane.err" copied from a DOS disk).
std::string find_message_file(const std::string& path) {
    // The name as written wins whenever it exists; the directory is scanned only when it does not.
    if (file_exists(path)) return path;
    auto [dir, name] = split_path(path);
    // split_path gives an empty directory for a bare name, and then the current directory is
    // scanned.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    // When the directory cannot be opened, the name is returned as given, so the read that follows
    // reports its own failure.
    if (d == nullptr) return path;
    std::string found = path;
    while (const dirent* entry = readdir(d)) {
        if (same_name_ignoring_case(entry->d_name, name)) {
            // The directory part keeps its final '/', so joining needs no separator. When several
            // entries differ only in case, the first one readdir returns is used.
            found = dir + entry->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Cuts at `max` bytes without splitting a UTF-8 character.
std::string clip(std::string s, std::size_t max) {
    if (s.size() <= max) return s;
    // Index `max` is the first byte dropped. Continuation bytes (10xxxxxx) are stepped back over
    // so the cut lands on a lead byte: with max 57 and a 3-byte character at 56..58, the cut
    // becomes 56.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    return s;
}

// Dropping a final CR makes CR LF lines read like LF lines, and trailing blanks never count as
// text.
std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The number that starts a message line, when it is one.
bool line_number(std::string_view line, int& number, std::string_view& text) {
    std::size_t i = 0;
    bool negative = i < line.size() && line[i] == '-';
    if (negative) ++i;
    std::size_t digits = i;
    long long value = 0;
    // Digits stop being taken once the value reaches 1e9, which keeps it within int. For
    // "12345678901" the loop stops with a digit next, and the check below rejects the line.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value < 1'000'000'000)
        value = value * 10 + (line[i++] - '0');
    // This rejects a line with no digits (a bare "-" or plain text) and a number followed by
    // anything but a blank or tab, such as "12a".
    if (i == digits || (i < line.size() && line[i] != ' ' && line[i] != '\t')) return false;
    number = static_cast<int>(negative ? -value : value);
    // Only the single separator is skipped, so further blanks belong to the text. A line of just
    // "42" gives empty text.
    text = i < line.size() ? line.substr(i + 1) : std::string_view();
    return true;
}

}  // namespace

ErrorText error_text(const std::string& message_file, int number) {
    // Notes name only the file part, not its directory.
    const std::string shown = split_path(message_file).second;
    const std::string prefix = std::to_string(number);
    std::string content;
    try {
        content = read_file_text(find_message_file(message_file));
    } catch (const RuntimeError& e) {
        // Two specific error numbers are reported as not found; any other read error is reported
        // as unreadable.
        const char* why =
            e.number == err::kDosBase + 2 || e.number == err::kDosBase + 3 ? " not found)" : " unreadable)";
        return {clip(prefix + " (no message: " + shown + why, kMaxErrorMessage), {}};
    } catch (const std::exception&) {
        return {clip(prefix + " (no message: " + shown + " unreadable)", kMaxErrorMessage), {}};
    }
    // One trailing 0x1A byte is dropped so that it never lands in the last message or help line.
    if (!content.empty() && content.back() == '\x1A') content.pop_back();

    ErrorText result;
    bool found = false;
    std::string_view rest = content;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = trim_right(rest.substr(0, end));
        // A last line without LF is still read, and the loop then ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (found) {
            // The help ends at the first empty line or the first line that is not indented.
            // Because lines are right-trimmed, a line of only blanks also counts as empty.
            if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
            while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
            // Help lines are joined with LF, with none before the first or after the last.
            if (!result.help.empty()) result.help += '\n';
            result.help += line;
            continue;
        }
        int n = 0;
        std::string_view text;
        // Once a line matches, every later line goes to the help branch until that branch breaks,
        // so the first line with the number wins.
        if (line_number(line, n, text) && n == number) {
            found = true;
            // A line holding only the number gives a message of just that number.
            result.message = clip(text.empty() ? prefix : prefix + " " + std::string(text), kMaxErrorMessage);
        }
    }
    if (!found) result.message = clip(prefix + " (no message for this number in " + shown + ")", kMaxErrorMessage);
    return result;
}

}  // namespace dt
