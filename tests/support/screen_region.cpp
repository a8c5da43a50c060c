#include "support/screen_region.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/files/unicode.h"
#include "support/grid_text.h"
#include "support/harness.h"

namespace dt::test {
namespace {

// The lines of a literal, less an empty first line and the blank last one
// where the closing quote stands.
std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find('\n', start);
        lines.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    if (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
    return lines;
}

std::string hex(int attr) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", attr);
    return s;
}

// Letters for the attributes of the screen: the legend's where it has one,
// otherwise letters it does not use.
class Letters {
public:
    explicit Letters(const Legend& legend) {
        for (const auto& [letter, attr] : legend) {
            taken_ += letter;
            if (!letter_of_.contains(attr)) letter_of_[attr] = letter;
        }
    }
    char of(int attr) {
        auto it = letter_of_.find(attr);
        if (it == letter_of_.end()) {
            static constexpr std::string_view kSpare = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            const auto spare =
                std::find_if(kSpare.begin(), kSpare.end(), [&](char c) { return taken_.find(c) == std::string::npos; });
            const char letter = spare == kSpare.end() ? '?' : *spare;
            taken_ += letter;
            it = letter_of_.emplace(attr, letter).first;
        }
        if (std::none_of(used_.begin(), used_.end(), [&](const auto& u) { return u.second == attr; }))
            used_.emplace_back(it->second, attr);
        return it->second;
    }
    // The letters used so far, in the order of their first use.
    std::string legend() const {
        std::string out = "{";
        for (const auto& [letter, attr] : used_)
            out += std::string(out.size() > 1 ? ", " : "") + "{'" + letter + "', " + hex(attr) + "}";
        return out + "}";
    }

private:
    std::map<int, char> letter_of_;
    std::string taken_;
    Legend used_;
};

}  // namespace

::testing::AssertionResult region_matches(const Grid& grid, int row, int col, std::string_view text,
                                          std::string_view colours, const Legend& legend) {
    const auto text_rows = lines_of(text);
    const auto colour_rows = colours.empty() ? std::vector<std::string_view>{} : lines_of(colours);
    std::vector<std::u32string> cells;
    for (std::size_t r = 0; r < text_rows.size(); ++r) {
        const std::size_t bar = text_rows[r].rfind('|');
        if (bar == std::string_view::npos || bar + 1 != text_rows[r].size())
            return ::testing::AssertionFailure() << "text row " << r << " does not end with '|'";
        cells.push_back(decode_text(text_rows[r].substr(0, bar)));
    }
    if (cells.empty()) return ::testing::AssertionFailure() << "the region has no rows";
    if (!colours.empty() && colour_rows.size() != cells.size())
        return ::testing::AssertionFailure()
               << cells.size() << " text rows but " << colour_rows.size() << " colour rows";
    std::size_t width = 0;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        width = std::max(width, cells[r].size());
        if (!colours.empty() && colour_rows[r].size() != cells[r].size())
            return ::testing::AssertionFailure() << "colour row " << r << " has " << colour_rows[r].size()
                                                 << " letters for " << cells[r].size() << " cells";
        for (char letter : colours.empty() ? std::string_view{} : colour_rows[r])
            if (std::none_of(legend.begin(), legend.end(), [&](const auto& l) { return l.first == letter; }))
                return ::testing::AssertionFailure() << "the letter '" << letter << "' is not in the legend";
    }
    if (row < 0 || col < 0 || row + static_cast<int>(cells.size()) > kScreenRows ||
        col + static_cast<int>(width) > kScreenCols)
        return ::testing::AssertionFailure() << "the region runs off the screen";

    auto attr_of = [&](char letter) {
        return std::find_if(legend.begin(), legend.end(), [&](const auto& l) { return l.first == letter; })->second;
    };
    Letters letters(legend);
    std::string differences, actual_text, actual_colours;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const int y = row + static_cast<int>(r);
        std::u32string shown;
        std::string shown_colours;
        bool same = true;
        for (std::size_t i = 0; i < cells[r].size(); ++i) {
            const Cell& cell = grid.at(y, col + static_cast<int>(i));
            shown += cell.ch;
            shown_colours += letters.of(cell.attr);
            same = same && cell.ch == cells[r][i] && (colours.empty() || cell.attr == attr_of(colour_rows[r][i]));
        }
        const std::string shown_text = encode_utf8(shown);
        if (!same) {
            differences += "  row " + std::to_string(y) + ": expected \"" + encode_utf8(cells[r]) + "\"";
            if (!colours.empty()) differences += " " + std::string(colour_rows[r]);
            differences += "\n  " + std::string(std::to_string(y).size() + 6, ' ') + "is \"" + shown_text + "\"";
            if (!colours.empty()) differences += " " + shown_colours;
            differences += "\n";
        }
        actual_text += shown_text + "|\n";
        actual_colours += shown_colours + "\n";
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen from row " << row << ", column " << col << " differs:\n"
                                         << differences << "as it is, ready to paste:\nexpect_region(h, " << row << ", "
                                         << col << ", R\"(\n"
                                         << actual_text << ")\", R\"(\n"
                                         << actual_colours << ")\", " << letters.legend() << ");\nthe whole screen:\n"
                                         << screen_dump(grid);
}

void expect_region(const Harness& h, int row, int col, std::string_view text, std::string_view colours,
                   const Legend& legend, std::source_location where) {
    if (auto result = region_matches(h.screen(), row, col, text, colours, legend); !result)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
}

}  // namespace dt::test
