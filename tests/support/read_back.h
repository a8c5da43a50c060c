// The text a reader of saved bytes sees, worked out apart from the editor's
// model, for the checks that compare the two.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/unicode.h"

namespace dt::test {

// `bytes` decoded line by line, a line end (LF or CR LF) as '\n'.
inline std::u32string read_back(const std::string& bytes, bool cp437) {
    std::u32string out;
    for (std::size_t start = 0;;) {
        const std::size_t lf = bytes.find('\n', start);
        std::string_view line(bytes.data() + start, (lf == std::string::npos ? bytes.size() : lf) - start);
        if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += cp437 ? decode_cp437(line) : decode_text(line);
        if (lf == std::string::npos) return out;
        out += U'\n';
        start = lf + 1;
    }
}

}  // namespace dt::test
