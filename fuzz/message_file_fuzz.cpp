// Fuzzes the reader of the message file ("ORVANE.ERR"), found as written or
// in another case. Checks: a message always starts with its number, is at
// most 57 bytes and never cuts a UTF-8 character in two; a number that the
// file does not hold still gets a message.
#include <filesystem>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "platform/files/messages.h"
#include "platform/files/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dt;
    fuzz::work_dir();
    FuzzedDataProvider in(data, size);
    const bool lower_case = in.ConsumeBool();
    int numbers[3] = {in.ConsumeIntegral<int>(), in.ConsumeIntegralInRange(1000, 8000),
                      in.ConsumeIntegralInRange(-5, 50)};
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    std::error_code ec;
    std::filesystem::remove("ORVANE.ERR", ec);
    std::filesystem::remove("orvane.err", ec);
    fuzz::write_file(lower_case ? "orvane.err" : "ORVANE.ERR", bytes);

    for (int number : numbers) {
        const ErrorText t = error_text(fuzz::work_dir() + "/ORVANE.ERR", number);
        const std::string prefix = std::to_string(number);
        fuzz::check(t.message.compare(0, prefix.size(), prefix) == 0, "message does not start with its number");
        fuzz::check(t.message.size() <= kMaxErrorMessage, "message longer than the error window");
        if (is_valid_utf8(bytes)) {
            fuzz::check(is_valid_utf8(t.message), "message cut inside a character");
            fuzz::check(is_valid_utf8(t.help), "help text cut inside a character");
        }
    }
    return 0;
}
