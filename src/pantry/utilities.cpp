#include "pantry/utilities.h"

#include <algorithm>

#include <sys/stat.h>

#include "include/window_numbers.h"
#include "platform/editor/picker.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/sysinfo.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

// A text longer than the longest string the search ever held is searched as
// two pieces cut here; a phrase across the cut is not found, as always.
constexpr std::size_t kSearchPiece = 32767;

void openUtilityWindow(Runtime& rt, int row = 10, int col = 10, int height = 7, int width = 60) {
    rt.open_window(win::kUtility, 7, 7, "", row, col, height, width);
}

void waitForKey(Runtime& rt, std::string_view prompt) {
    rt.write_text(prompt);
    rt.read_key();
}

// Whether two names lead to the same file or directory, however spelt.
bool sameEntry(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa, sb;
    const std::string pa = a.empty() ? "." : a, pb = b.empty() ? "." : b;
    return ::stat(pa.c_str(), &sa) == 0 && ::stat(pb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// One text searched for excerpts, each appended to `out` with two line
// ends. Dropping the front of the text is a move of `from`, so a long text
// with many hits costs no more than one pass; the counts are wide, so the
// largest answers the dialog takes cannot overflow.
void searchOne(std::u32string& out, std::u32string_view text, std::u32string_view phrase, long long after,
               long long before) {
    for (std::size_t from = 0;;) {
        const std::u32string_view rest = text.substr(from);
        const auto found = text_search(rest, phrase);
        if (!found) return;
        const long long p = *found, length = static_cast<long long>(rest.size());
        const long long start = p - before > 0 ? p - before : 1;
        const long long count = after + before < length - start ? after + before : length - start;
        out += rest.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
        out += U"\n\n";
        if (length < p + after) return;
        from += static_cast<std::size_t>(p + after);
    }
}

// The encoding that "pattern" is in: code page 437 when its bytes are not
// UTF-8; a file of plain ASCII (or none) takes the encoding of the text
// the excerpts come from.
bool patternInCp437(bool textInCp437) {
    std::string bytes;
    try {
        bytes = read_file_text(kPatternFile);
    } catch (const RuntimeError&) {
        return textInCp437;  // missing, or refused by the append that follows
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    return ascii ? textInCp437 : !is_valid_utf8(bytes);
}

void findPatternsDialog(Runtime& rt, std::u32string_view text, bool textInCp437) {
    openUtilityWindow(rt, 10, 10, 8, 60);
    rt.write_text("Enter the key phrase to find patterns for: ");
    rt.new_line();
    const auto phrase = rt.read_line();
    if (!phrase) return;
    rt.write_text("Enter the number of characters AFTER keyword to include:");
    rt.new_line();
    const auto after = rt.read_int();
    // A negative count would never move the search on: taken as no answer.
    if (!after || *after < 0) return;
    rt.write_text("Enter the number of characters BEFORE keyword to include:");
    rt.new_line();
    const auto before = rt.read_int();
    if (!before || *before < 0) return;

    // The whole run is made first and appended in one piece, in the one
    // encoding of the file: never half a run, never two encodings.
    const std::u32string run =
        U"       \n" + std::u32string(74, U' ') + U"\n" + patternExcerpts(text, decode_text(*phrase), *after, *before);
    std::string bytes;
    if (!patternInCp437(textInCp437)) {
        bytes = encode_utf8(run);
    } else if (auto cp437 = encode_cp437(run)) {
        bytes = std::move(*cp437);
    } else {
        const auto refused = std::find_if(run.begin(), run.end(), [](char32_t c) { return !unicode_to_cp437(c); });
        rt.clear_window();
        rt.write_text("\n Not written: 'pattern' is in code page 437, which");
        rt.write_text("\n cannot hold '" + encode_utf8(std::u32string(1, *refused)) + "', found in an excerpt.");
        rt.write_text("\n\n");
        waitForKey(rt, "Press the Space Bar to Continue");
        rt.close_current_window();
        return;
    }
    rt.open_append(FileSym::pattern, kPatternFile);
    rt.write_to(FileSym::pattern);
    rt.write_text(bytes);
    rt.close_file(FileSym::pattern);
    rt.write_to(Device::screen);
    rt.clear_window();
    rt.new_line();
    rt.write_text("Your patterns are in the Pantry file 'pattern' ");
    rt.new_line();
    rt.new_line();
    waitForKey(rt, "Press the Space Bar to Continue");
    rt.close_current_window();
}

void changeDirectoryDialog(Runtime& rt) {
    openUtilityWindow(rt);
    rt.write_text("\n Change the Directory/Drive to: \n  ");
    const auto path = rt.read_line();
    if (!path) return;
    if (!path->empty()) change_dir(*path);
    rt.new_line();
    waitForKey(rt, " Press Space Bar to Continue");
    rt.close_current_window();
}

void deleteFileDialog(Runtime& rt) {
    openUtilityWindow(rt);
    rt.write_text("\n Enter the file name you want to delete:\n");
    rt.set_cursor(2, 2);
    const auto name = rt.read_line();
    if (!name) return;
    rt.close_current_window();
    delete_file(*name);
}

void deleteBakDialog(Runtime& rt) {
    openUtilityWindow(rt);
    rt.write_text("\n We delete all '.bak' files in the directory\n Enter drive/directory to delete from: \n");
    const auto directory = rt.read_line();
    if (!directory) return;
    deleteBakFiles(rt, *directory);
    rt.new_line();
    waitForKey(rt, " Press Space Bar to Continue");
    rt.close_current_window();
}

void copyDialog(Runtime& rt) {
    openUtilityWindow(rt);
    rt.write_text("Enter 1 to copy one file; 2 to copy all files: ");
    rt.new_line();
    const Key choice = rt.read_key();
    rt.clear_window();
    rt.new_line();
    copyFiles(rt, choice);
}

void dateTimeSpaceDialog(Runtime& rt) {
    const LocalTime now = rt.now();
    const std::string date = rt.format_text("%/%/%", now.month, now.day, now.year);
    const std::string time = rt.format_text("%2:%2:%2", now.hour, now.minute, now.second);
    openUtilityWindow(rt);
    rt.new_line();
    rt.write_text(" The date is " + date + "; the time is " + time);
    // The file system of the current directory stands where a drive letter stood.
    const std::string drive = disk_mount_point();
    const double free = disk_free();
    rt.new_line();
    rt.write_formatted(" Drive % has % bytes free space\n", drive, free);
    rt.write_text(" The free memory available is ");
    rt.write_real(memory_free()[1]);
    rt.new_line();
    waitForKey(rt, "   Press Space Bar to Continue");
    rt.close_current_window();
}

void transferEchoLogDialog(Runtime& rt) {
    openUtilityWindow(rt, 9, 8, 7, 62);
    transferEchoLog(rt);
}

void shellDialog(Runtime& rt) { rt.run_dos(""); }

// A dialog that needs only the runtime, in the form every key's dialog takes.
template <void (*dialog)(Runtime&)>
void withoutText(Runtime& rt, std::u32string_view, bool) {
    dialog(rt);
}

}  // namespace

// clang-format off
const std::array<AppKey, 8> kAppKeys = {{
    {1, "Find Patterns",       findPatternsDialog},
    {3, "Change Directory/Dr", withoutText<changeDirectoryDialog>},
    {5, "Delete all .bak Fil", withoutText<deleteBakDialog>},
    {4, "Delete a File",       withoutText<deleteFileDialog>},
    {7, "Date, Time, Space",   withoutText<dateTimeSpaceDialog>},
    {6, "Copy one/all Files",  withoutText<copyDialog>},
    {2, "Transfer Alt-P Log",  withoutText<transferEchoLogDialog>},
    {8, "Access DOS",          withoutText<shellDialog>},
}};
// clang-format on

std::u32string patternExcerpts(std::u32string_view text, std::u32string_view phrase, int after, int before) {
    std::u32string out;
    if (text.size() > kSearchPiece) {
        searchOne(out, text.substr(0, kSearchPiece), phrase, after, before);
        searchOne(out, text.substr(kSearchPiece), phrase, after, before);
    } else {
        searchOne(out, text, phrase, after, before);
    }
    return out;
}

void findPatterns(Runtime& rt, std::u32string_view text, std::u32string_view phrase, int after, int before) {
    rt.write_text(encode_utf8(patternExcerpts(text, phrase, after, before)));
}

void transferEchoLog(Runtime& rt) {
    const std::string log = EchoLog::kLogName;
    auto refuse = [&] {
        rt.write_text("\n\n Either file orvane.log does not exist in directory or ");
        rt.write_text("\n Combo file already exists and was NOT overwritten -    ");
        rt.write_text("\n use keys Alt-F6 to delete - or respecify file name.");
        rt.new_line();
        waitForKey(rt, "   Press Space Bar to Continue");
    };
    if (!file_exists(log)) return refuse();
    // A log still being written would go on growing into the renamed note.
    const bool logging = rt.echo_log_on();
    if (logging) rt.write_text(" The Alt-P LOG file is on: renaming switches it off.");
    rt.write_text("\n Enter file to rename Alt-P log to (renames orvane.log)");
    rt.write_text("\n for example, to combo02, combo03, recipe2, extra02, etc\n");
    const auto name = rt.read_line();
    if (!name || name->empty() || file_exists(*name)) return refuse();
    if (logging) rt.set_echo_log(false);
    rename_file(log, *name);
    rt.write_text(" orvane.log renamed to " + *name);
    rt.new_line();
    waitForKey(rt, "   Press Space Bar to Continue");
}

void deleteBakFiles(Runtime& rt, const std::string& directory) {
    for (const std::string& name : find_files(compose_path(directory, "*.bak"))) {
        rt.write_text(" " + name);
        delete_file(compose_path(directory, name));
    }
}

void copyFiles(Runtime& rt, Key choice) {
    if (choice != '1' && choice != '2') return;
    rt.write_text(" Enter drive/directory to copy from: ");
    rt.new_line();
    const auto from = rt.read_line();
    if (!from) return;
    rt.write_text(" Enter drive/directory to copy to: ");
    rt.new_line();
    const auto to = rt.read_line();
    if (!to) return;
    if (choice == '1') {
        rt.clear_window();
        const auto picked = pick_file(rt, *from, "*.", {1, 1, 0});
        if (!picked) return;
        rt.clear_window();
        const std::string source = compose_path(*from, *picked);
        rt.write_text(source);
        const std::string target = compose_path(*to, split_path(*picked).second);
        if (sameEntry(source, target)) return;
        copy_file(source, target);
    } else {
        if (sameEntry(*from, *to)) return;
        copyAllFiles(rt, *from, *to);
    }
    rt.new_line();
    rt.new_line();
    waitForKey(rt, " Press Space Bar to Continue");
}

void copyAllFiles(Runtime& rt, const std::string& from, const std::string& to) {
    for (const std::string& name : find_files(compose_path(from, "*."))) {
        rt.write_text(" " + name);
        copy_file(compose_path(from, name), compose_path(to, name));
    }
}

std::array<int, 7> ED_EditHook(Runtime& rt, int key, std::u32string_view text, int, int, int, int flag, bool cp437) {
    for (const AppKey& k : kAppKeys)
        if (k.number == key) k.dialog(rt, text, cp437);
    // Every dialog ends with the utility window gone, however it ended.
    rt.close_window(win::kUtility, true);
    return {0, 0, 0, flag, 0, 0, 0};
}

}  // namespace dt
