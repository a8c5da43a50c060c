// Fuzzes the Pantry's save: the position line written into the first line
// of the text, and the save of an edited file into a throw-away directory.
// Checks: a first line that is a number ends up as exactly the position
// (moved on by the widening when the line had to grow and the cursor is
// after it), written in place (same length) when it fits; the rest of the text never
// changes; a first line without a number leaves the text as it is. The file
// on disk is then the stamped text (extension-less), the text (another
// extension), or the untouched original (Esc, or a protected file),
// and no temporary file is left beside it.
#include <algorithm>
#include <filesystem>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "pantry/pantry.h"
#include "platform/files/errors.h"
#include "platform/files/text.h"

namespace {

using namespace dt;

// Where the first line's end begins: its LF, or a CR straight before the
// LF or the end of the text.
std::size_t first_line_end(const std::string& text) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    return end > 0 && text[end - 1] == '\r' ? end - 1 : end;
}

void check_stamp(const std::string& text, int position) {
    const std::string stamped = withPositionLine(text, position);
    const std::size_t end = first_line_end(text);
    const std::string first = text.substr(0, end);
    if (!text_to_int(first)) {
        fuzz::check(stamped == text, "a text without a position line was changed");
        return;
    }
    const std::size_t new_end = first_line_end(stamped);
    fuzz::check(stamped.substr(new_end) == text.substr(end), "the text after the position line changed");
    // A place after the first line moves on by what widening added.
    const long long expected = static_cast<long long>(position) +
                               (static_cast<std::size_t>(position) > end ? static_cast<long long>(new_end - end) : 0);
    // (No text is long enough for a place past the largest int.)
    if (expected <= INT_MAX)
        fuzz::check(text_to_int(stamped.substr(0, new_end)) == expected,
                    "the position line does not hold the cursor's place in the text as written");
    const std::size_t stamp = std::to_string(position).size() + 4;
    if (stamp <= first.size()) fuzz::check(new_end == end, "a position that fits was not written in place");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::work_dir() + "/save";
    std::filesystem::create_directories(dir);
    FuzzedDataProvider in(data, size);
    static constexpr const char* kNames[] = {"DIET", "NOTES.TXT", "GAME.EXE", "recipe01"};
    const std::string name = kNames[in.ConsumeIntegralInRange(0, 3)];
    const int status = in.ConsumeIntegralInRange(0, 1);
    const int position = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 99999) : in.ConsumeIntegralInRange(0, INT_MAX);
    const std::string original = in.ConsumeRandomLengthString(256);
    const std::string text = in.ConsumeRemainingBytesAsString();

    check_stamp(text, position);

    const std::string path = dir + "/" + name;
    fuzz::write_file(path, original);
    // Judged on the file as it is before the save (a program by its start).
    const bool protectedFile = isProtected(path);
    fuzz::Facility f;
    saveEditedFile(f.rt, text, path, status, position);
    std::string expected = original;
    if (status == 0 && !protectedFile)
        expected = name.find('.') == std::string::npos ? withPositionLine(text, position) : text;
    fuzz::check(fuzz::read_file(path) == expected, "the saved file is not what was asked for");
    fuzz::check(!f.rt.files().is_open(FileSym::datafile), "the data file was left open");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    fuzz::check(entries == 1, "a temporary file was left beside the saved one");
    std::filesystem::remove(path);
    return 0;
}
