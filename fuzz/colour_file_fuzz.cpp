// Fuzzes the reader of "colorcfg.dat" through the facility, as start-up
// reads it: three whole numbers, one a line. Checks the result against the
// file's lines, and that the file is closed and the keyboard is the input
// again afterwards, however the reading ended.
#include <optional>

#include "app/config.h"
#include "config_lines.h"
#include "fuzz_support.h"
#include "platform/files/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dt;
    fuzz::work_dir();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(kColourFile, bytes);

    std::optional<Colours> expected;
    const auto lines = fuzz::config_lines(bytes);
    if (lines.size() >= 3) {
        const auto a = text_to_int(lines[0]), b = text_to_int(lines[1]), c = text_to_int(lines[2]);
        if (a && b && c) expected = Colours{*a, *b, *c};
    }

    fuzz::Facility f;
    const auto got = readColourFile(f.rt);
    fuzz::check(got.has_value() == expected.has_value(), "colour file accepted or refused wrongly");
    if (got) {
        fuzz::check(got->mainAttr == expected->mainAttr && got->frameAttr == expected->frameAttr &&
                        got->headingAttr == expected->headingAttr,
                    "colour values differ from the file");
    }
    fuzz::check(!f.rt.files().is_open(FileSym::colrfile), "colour file left open");
    f.term.keys({key::kEsc});
    fuzz::check(!f.rt.read_line().has_value(), "input not given back to the keyboard");
    return 0;
}
