// The lines of a configuration file as the facility's line reader gives
// them: LF or CR LF ends a line; a Ctrl-Z that ends the file is no text.
// Written independently of the reader, as the fuzz targets' oracle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dt::fuzz {

inline std::vector<std::string> config_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        std::string line;
        if (nl == std::string_view::npos) {
            line = bytes.substr(pos);
            pos = bytes.size();
            if (line.back() == '\x1A') line.pop_back();
            if (line.empty()) break;
        } else {
            line = bytes.substr(pos, nl - pos);
            pos = nl + 1;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace dt::fuzz
