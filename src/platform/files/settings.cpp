// The facility's settings file: reading and writing key=value lines.
#include "platform/files/settings.h"

#include <string_view>

#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/text.h"

namespace dt {

namespace {

// The search text may hold anything a line prompt accepts; a backslash,
// CR and LF are escaped so that it stays on its line.
std::string escape(std::string_view s) {
    // Escaping only the backslash, CR and LF is enough for load_settings to restore the text
    // exactly, because it splits lines at LF alone.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the end is kept as it is, and a backslash before any other character
        // yields that character, so "\\\\" reads back as one backslash.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Matching ignores case. Any other word gives no value, and the setting keeps what it had.
std::optional<bool> parse_flag(std::string_view v) {
    std::string s = to_lower(v);
    if (s == "on" || s == "1" || s == "true" || s == "yes") return true;
    if (s == "off" || s == "0" || s == "false" || s == "no") return false;
    return std::nullopt;
}

// Unknown keys are ignored. The key is not trimmed, so "tab_width = 4" matches nothing.
void apply(Settings& settings, std::string_view key, std::string_view value) {
    if (key == "insert_mode") {
        if (auto flag = parse_flag(value)) settings.insert_mode = *flag;
    } else if (key == "tab_width") {
        // A value that is not a number, or lies outside the allowed tab widths, leaves the default
        // in place.
        if (auto n = text_to_int(value); n && *n >= kMinTabWidth && *n <= kMaxTabWidth) settings.tab_width = *n;
    } else if (key == "last_search") {
        settings.last_search = unescape(value);
    }
}

}  // namespace

Settings load_settings(const std::string& path) {
    Settings settings;
    std::string content;
    try {
        content = read_file_text(path);
    } catch (const RuntimeError&) {
        return settings;
    }
    std::string_view rest = content;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A final CR is dropped so that files with CR LF lines read the same as LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        // The line splits at the first '=', so a search text may itself contain '='.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        apply(settings, line.substr(0, eq), line.substr(eq + 1));
    }
    return settings;
}

void save_settings(const std::string& path, const Settings& settings) {
    std::string text = "# editor settings\n";
    // "on" and "off" are among the words parse_flag accepts, so what is written here reads back
    // the same.
    text += "insert_mode=" + std::string(settings.insert_mode ? "on" : "off") + "\n";
    text += "tab_width=" + std::to_string(settings.tab_width) + "\n";
    text += "last_search=" + escape(settings.last_search) + "\n";
    write_file_atomically(path, text, FileKind::own);
}

}  // namespace dt
