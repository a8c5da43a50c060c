// Fuzzes findPatterns, the Pantry's excerpts around a key phrase, with
// texts long enough to be searched in two halves and counts up to the
// largest whole number the dialog accepts. Its output goes to the pattern
// file and is compared with a model of the rule computed in wide integers.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "pantry/utilities.h"
#include "platform/files/unicode.h"

namespace {

using namespace dt;

constexpr std::size_t kMostOutput = std::size_t{4} << 20;

// One text searched as the rule says, in 64-bit arithmetic; dropping the
// front of the text is a move of `from`. Stops past kMostOutput.
void model_one(std::u32string_view t, std::u32string_view phrase, long long after, long long before,
               std::u32string& out) {
    if (phrase.empty()) return;
    for (std::size_t from = 0; out.size() <= kMostOutput;) {
        const std::u32string_view rest = t.substr(from);
        const std::size_t at = rest.find(phrase);
        if (at == std::u32string_view::npos) return;
        const long long p = static_cast<long long>(at) + 1, length = static_cast<long long>(rest.size());
        const long long start = p - before > 0 ? p - before : 1;
        const long long count = std::min(after + before, length - start);
        out += rest.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
        out += U"\n\n";
        if (length < p + after) return;
        from += static_cast<std::size_t>(p + after);
    }
}

long long count_of(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return INT_MAX - in.ConsumeIntegralInRange(0, 3);
    case 1:
        return in.ConsumeIntegralInRange(0, 40000);
    default:
        return in.ConsumeIntegralInRange(0, 40);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::work_dir();
    FuzzedDataProvider in(data, size);
    const long long after = count_of(in), before = count_of(in);
    const int repeat = in.ConsumeIntegralInRange(1, 200);
    const std::u32string phrase = decode_text(in.ConsumeRandomLengthString(8));
    const std::u32string piece = decode_text(in.ConsumeRemainingBytesAsString());
    std::u32string text;
    for (int i = 0; i < repeat && text.size() < 70000; ++i) text += piece;

    std::u32string expected;
    constexpr std::size_t kSplit = 32767;
    if (text.size() > kSplit) {
        model_one(std::u32string_view(text).substr(0, kSplit), phrase, after, before, expected);
        model_one(std::u32string_view(text).substr(kSplit), phrase, after, before, expected);
    } else {
        model_one(text, phrase, after, before, expected);
    }

    // The rule writes Before + After characters for every hit: with a huge
    // Before and a frequent phrase the excerpts grow with the square of the
    // text. Such runs only measure the disk.
    if (expected.size() > kMostOutput) return 0;

    std::filesystem::remove("pattern");
    fuzz::Facility f;
    f.rt.open_append(FileSym::pattern, "pattern");
    f.rt.write_to(FileSym::pattern);
    findPatterns(f.rt, text, phrase, static_cast<int>(after), static_cast<int>(before));
    f.rt.close_file(FileSym::pattern);
    fuzz::check(fuzz::read_file("pattern") == encode_utf8(expected), "the excerpts differ from the rule");
    return 0;
}
