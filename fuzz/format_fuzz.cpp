// Fuzzes the "%" format language: any format with any mix of integers,
// reals, characters and texts. Beyond the sanitizers it checks that every
// "%" takes one value (so the overrun error comes exactly when values are
// left), that valid UTF-8 in gives valid UTF-8 out, and that the output
// stays within what the capped fields allow.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "platform/console/format.h"
#include "platform/files/errors.h"
#include "platform/files/unicode.h"

namespace {

using namespace dt;

double odd_real(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return std::numeric_limits<double>::infinity();
    case 1:
        return -std::numeric_limits<double>::infinity();
    case 2:
        return std::numeric_limits<double>::quiet_NaN();
    case 3:
        return -0.0;
    case 4:
        return std::numeric_limits<double>::denorm_min();
    case 5:
        return std::numeric_limits<double>::max();
    case 6:
        return in.ConsumeIntegralInRange(-100000, 100000) / 1000.0;  // ties such as 0.125
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<FormatValue> values;
    const int count = in.ConsumeIntegralInRange(0, 6);
    bool texts_valid = true;
    std::size_t text_bytes = 0;
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            values.emplace_back(in.ConsumeIntegral<long long>());
            break;
        case 1:
            values.emplace_back(odd_real(in));
            break;
        case 2:
            values.emplace_back(FmtChar{in.ConsumeIntegral<char32_t>()});
            break;
        default: {
            std::string s = in.ConsumeRandomLengthString(64);
            texts_valid = texts_valid && is_valid_utf8(s);
            text_bytes += s.size();
            values.emplace_back(std::move(s));
            break;
        }
        }
    }
    const std::string format = in.ConsumeRemainingBytesAsString();
    const auto percents = static_cast<std::size_t>(std::count(format.begin(), format.end(), '%'));

    std::string out;
    bool overrun = false;
    try {
        out = format_text(format, values);
    } catch (const RuntimeError& e) {
        fuzz::check(e.number == err::kFormatOverrun, "format raised an error other than the overrun");
        overrun = true;
    }
    fuzz::check(overrun == (percents < values.size()), "overrun error without values left, or none with");
    if (overrun) return 0;
    if (texts_valid && is_valid_utf8(format)) fuzz::check(is_valid_utf8(out), "valid UTF-8 in, invalid out");
    // Each field is at most 1024 wide, a number at most a few thousand bytes.
    fuzz::check(out.size() <= format.size() + text_bytes + values.size() * 4096, "output beyond the capped fields");
    if (values.empty()) fuzz::check(out == format, "a format without values changed");
    return 0;
}
