// Fuzzes the reader of "headcfg.dat" through the facility: twelve lines
// taken as they are. Checks the result against the file's lines, and that
// the file is closed and the keyboard is the input again afterwards.
#include "app/config.h"
#include "config_lines.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dt;
    fuzz::work_dir();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(kHeadingFile, bytes);
    const auto lines = fuzz::config_lines(bytes);

    fuzz::Facility f;
    const auto got = readHeadingFile(f.rt);
    fuzz::check(got.has_value() == (lines.size() >= 12), "heading file accepted or refused wrongly");
    if (got) {
        for (std::size_t i = 0; i < got->size(); ++i)
            fuzz::check((*got)[i] == lines[i], "a heading line differs from the file");
    }
    fuzz::check(!f.rt.files().is_open(FileSym::headfile), "heading file left open");
    f.term.keys({key::kEsc});
    fuzz::check(!f.rt.read_line().has_value(), "input not given back to the keyboard");
    return 0;
}
