/*
 * Checks a screen grid against expectations written the way the screen looks. On a mismatch it
 * builds a message with the differing rows, the actual region in the same literal form ready to
 * paste, and a dump of the whole screen. region_matches parses the text and colour literals into a
 * Region through read_region, then walks the cells against the grid. text_matches does the same
 * for one run on one row. Letters names each attribute it meets with a letter, reusing the
 * caller's legend and taking spare letters for new attributes, so the actual colours print with a
 * legend. The expect_ functions report a failure at the caller's source line.
 */
#include "support/screen_region.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/files/unicode.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/grid_text.h"
#include "support/harness.h"

namespace dt::test {

Shown::Shown(const Harness& h) : grid(h.screen()), cursor(h.rt.windows().screen_cursor()) {}
Shown::Shown(const ScriptedTerminal& t) : grid(t.screen()), cursor(t.cursor()) {}

namespace {

using ::testing::AssertionFailure;

// The lines of a literal, less an empty first line and the blank last one
// where the closing quote stands.
std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find('\n', start);
        // With no '\n' left, substr with npos takes the rest of the string.
        lines.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // R"( followed by a newline gives an empty first line, and the indentation before )" gives a
    // blank last one. For example, "\nab |\n  " keeps only "ab |". At most one line is dropped at
    // each end.
    if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    if (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
    return lines;
}

std::string hex(int attr) {
    char s[8];
    // Values print as at least two upper-case hex digits: 31 gives "0x1F".
    std::snprintf(s, sizeof s, "0x%02X", attr);
    return s;
}

// As a C++ string literal.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped; every other character is copied as it is.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

bool in_legend(const Legend& legend, char letter) {
    return std::any_of(legend.begin(), legend.end(), [&](const auto& l) { return l.first == letter; });
}

int attr_of(const Legend& legend, char letter) {
    // The letter must be in the legend, or end() is dereferenced. read_region checks every colour
    // letter and the default letter before this is used.
    return std::find_if(legend.begin(), legend.end(), [&](const auto& l) { return l.first == letter; })->second;
}

// Letters for the attributes of the screen: the legend's where it has one
// (the default letter first), otherwise letters it does not use.
class Letters {
public:
    explicit Letters(const Legend& legend, char default_letter = 0) {
        // Every legend letter is reserved even if no cell uses it, so spare letters never clash
        // with it. Where two letters share one attribute, the first letter names it.
        for (const auto& [letter, attr] : legend) {
            taken_ += letter;
            if (!letter_of_.contains(attr)) letter_of_[attr] = letter;
        }
        if (default_letter != 0) {
            const int attr = attr_of(legend, default_letter);
            // The default letter overrides any other letter for its attribute and goes first in
            // the printed legend.
            letter_of_[attr] = default_letter;
            used_.emplace_back(default_letter, attr);
        }
    }
    char of(int attr) {
        auto it = letter_of_.find(attr);
        if (it == letter_of_.end()) {
            static constexpr std::string_view kSpare = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            // Spare letters are tried in kSpare order, skipping any already taken. Once all 62 are
            // taken, every further new attribute gets '?'.
            const auto spare =
                std::find_if(kSpare.begin(), kSpare.end(), [&](char c) { return taken_.find(c) == std::string::npos; });
            const char letter = spare == kSpare.end() ? '?' : *spare;
            taken_ += letter;
            it = letter_of_.emplace(attr, letter).first;
        }
        // used_ holds each attribute once, in the order first met, which is the order legend()
        // prints.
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

// An expectation read from its literals.
struct Region {
    std::vector<std::u32string> rows;
    std::vector<std::string> letters;           // a letter a cell; none when colours are not checked
    std::optional<std::pair<int, int>> cursor;  // row and cell within the region
    int width = 0;
};

::testing::AssertionResult read_region(std::string_view text, std::string_view colours, const Legend& legend,
                                       char default_letter, Region& out) {
    for (std::string_view line : lines_of(text)) {
        // A text row must end exactly in '|'. Only that last bar is cut, so "a|b|" gives the row
        // "a|b". Leading spaces count as cells.
        const std::size_t bar = line.rfind('|');
        if (bar != std::string_view::npos && bar + 1 == line.size()) {
            out.rows.push_back(decode_text(line.substr(0, bar)));
            continue;
        }
        // A cursor line holds spaces and one '^'. Its column is the '^' position, measured against
        // the row just above.
        const std::size_t mark = line.find_first_not_of(' ');
        if (mark != std::string_view::npos && line[mark] == '^' &&
            line.find_first_not_of(' ', mark + 1) == std::string_view::npos) {
            if (out.rows.empty()) return AssertionFailure() << "the cursor mark has no text row above it";
            if (out.cursor) return AssertionFailure() << "the cursor is marked twice";
            // The row size is counted in decoded characters, so the mark must stand under one of
            // them.
            if (mark >= out.rows.back().size()) return AssertionFailure() << "the cursor mark stands beyond its row";
            out.cursor = {static_cast<int>(out.rows.size()) - 1, static_cast<int>(mark)};
            continue;
        }
        // Any other line, including a blank one between rows, is rejected.
        return AssertionFailure() << "text row " << out.rows.size() << " does not end with '|'";
    }
    if (out.rows.empty()) return AssertionFailure() << "the region has no rows";
    // The width is that of the longest row. Rows may differ in length, and each is compared only
    // over its own length.
    for (const auto& r : out.rows) out.width = std::max(out.width, static_cast<int>(r.size()));
    if (default_letter != 0 && !in_legend(legend, default_letter))
        return AssertionFailure() << "the default letter '" << default_letter << "' is not in the legend";
    // With neither colours nor a default letter, out.letters stays empty, which the caller takes
    // to mean attributes are not checked.
    if (colours.empty() && default_letter == 0) return ::testing::AssertionSuccess();

    // With a default letter but no colour literal, each text row gets an empty colour row, which
    // the padding below fills with the default letter.
    const auto colour_rows = colours.empty() ? std::vector<std::string_view>(out.rows.size()) : lines_of(colours);
    if (colour_rows.size() != out.rows.size())
        return AssertionFailure() << out.rows.size() << " text rows but " << colour_rows.size() << " colour rows";
    for (std::size_t r = 0; r < out.rows.size(); ++r) {
        const std::size_t cells = out.rows[r].size();
        std::string letters(colour_rows[r]);
        // Without a default letter the count must match exactly; with one, shorter colour rows are
        // allowed.
        if (letters.size() > cells || (default_letter == 0 && letters.size() != cells))
            return AssertionFailure() << "colour row " << r << " has " << letters.size() << " letters for " << cells
                                      << " cells";
        if (default_letter != 0) {
            letters.resize(cells, ' ');
            // Padding and blanks both become the default letter: "m r" over four cells with
            // default 'm' gives "mmrm".
            std::replace(letters.begin(), letters.end(), ' ', default_letter);
        }
        for (char letter : letters)
            if (!in_legend(legend, letter))
                return AssertionFailure() << "the letter '" << letter << "' is not in the legend";
        out.letters.push_back(std::move(letters));
    }
    return ::testing::AssertionSuccess();
}

std::string position(int row, int col) { return "row " + std::to_string(row) + ", column " + std::to_string(col); }

// Where the cursor stands, for the end of a failure message.
std::string cursor_note(const Shown& shown) {
    if (!shown.cursor) return "";
    if (!shown.cursor->visible) return "the cursor is hidden\n";
    return "the cursor is at " + position(shown.cursor->row, shown.cursor->col) + "\n";
}

}  // namespace

::testing::AssertionResult region_matches(const Shown& shown, int row, int col, std::string_view text,
                                          std::string_view colours, const Legend& legend, char default_letter) {
    Region expected;
    if (auto read = read_region(text, colours, legend, default_letter, expected); !read) return read;
    const int height = static_cast<int>(expected.rows.size());
    // The bounds use the longest row's width, so every row fits on the screen.
    if (row < 0 || col < 0 || row + height > kScreenRows || col + expected.width > kScreenCols)
        return AssertionFailure() << "the region runs off the screen";

    const bool colours_checked = !expected.letters.empty();
    // Letters starts from the test's own legend, so the pasted colours reuse its letters where
    // they can.
    Letters letters(legend, default_letter);
    std::string differences, actual_text, actual_colours;
    bool any_colour_printed = false;
    for (int r = 0; r < height; ++r) {
        const int y = row + r;
        const std::u32string& want = expected.rows[static_cast<std::size_t>(r)];
        std::u32string is;
        std::string is_colours;
        bool same = true;
        for (std::size_t i = 0; i < want.size(); ++i) {
            // Text and letters are collected for every cell, matching or not, so the pasted block
            // shows the whole region.
            const Cell& cell = shown.grid.at(y, col + static_cast<int>(i));
            is += cell.ch;
            is_colours += letters.of(cell.attr);
            same = same && cell.ch == want[i] &&
                   (!colours_checked || cell.attr == attr_of(legend, expected.letters[static_cast<std::size_t>(r)][i]));
        }
        const std::string is_text = encode_utf8(is);
        if (!same) {
            differences += "  row " + std::to_string(y) + ": expected \"" + encode_utf8(want) + "\"";
            if (colours_checked) differences += " " + expected.letters[static_cast<std::size_t>(r)];
            // The indent is the length of "row " plus the digits plus ": ", so "is" lines up under
            // "expected".
            differences += "\n  " + std::string(std::to_string(y).size() + 6, ' ') + "is \"" + is_text + "\"";
            if (colours_checked) differences += " " + is_colours;
            differences += "\n";
        }
        actual_text += is_text + "|\n";
        // A '^' line is added only when the visible cursor falls within this row's span, so the
        // pasted literal checks the cursor exactly when it stands there.
        if (shown.cursor && shown.cursor->visible && shown.cursor->row == y && shown.cursor->col >= col &&
            shown.cursor->col < col + static_cast<int>(want.size()))
            actual_text += std::string(static_cast<std::size_t>(shown.cursor->col - col), ' ') + "^\n";
        if (default_letter != 0) {
            // Cells in the default letter turn blank and trailing blanks are cut, which gives the
            // short form that read_region fills back in.
            std::replace(is_colours.begin(), is_colours.end(), default_letter, ' ');
            is_colours.erase(is_colours.find_last_not_of(' ') + 1);
        }
        any_colour_printed = any_colour_printed || !is_colours.empty();
        actual_colours += is_colours + "\n";
    }
    if (expected.cursor) {
        // The marked cursor is relative to the region and is converted to screen coordinates here.
        const int want_row = row + expected.cursor->first, want_col = col + expected.cursor->second;
        const std::string want = "  cursor: expected at " + position(want_row, want_col) + "; ";
        if (!shown.cursor)
            differences += want + "this screen has no cursor to compare\n";
        else if (!shown.cursor->visible)
            differences += want + "it is hidden\n";
        else if (shown.cursor->row != want_row || shown.cursor->col != want_col)
            differences += want + "it is at " + position(shown.cursor->row, shown.cursor->col) + "\n";
    }
    if (differences.empty()) return ::testing::AssertionSuccess();

    auto failure = AssertionFailure();
    failure << "the screen from " << position(row, col) << " differs:\n"
            << differences << "as it is, ready to paste:\nexpect_region(h, " << row << ", " << col << ", R\"(\n"
            << actual_text << ")\", ";
    // When every cell is in the default letter, the paste passes "" for colours, which read_region
    // turns back into the default letter everywhere.
    if (default_letter != 0 && !any_colour_printed)
        failure << "\"\", ";
    else
        failure << "R\"(\n" << actual_colours << ")\", ";
    // The printed legend lists only the letters actually used, starting with the default letter if
    // there is one.
    failure << letters.legend();
    if (default_letter != 0) failure << ", '" << default_letter << "'";
    return failure << ");\nthe whole screen:\n" << screen_dump(shown.grid) << cursor_note(shown);
}

void expect_region(const Shown& shown, int row, int col, std::string_view text, std::string_view colours,
                   const Legend& legend, char default_letter, std::source_location where) {
    // ADD_FAILURE_AT records a non-fatal failure at the caller's file and line, so the test goes
    // on.
    if (auto result = region_matches(shown, row, col, text, colours, legend, default_letter); !result)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
}

::testing::AssertionResult text_matches(const Shown& shown, int row, int col, std::string_view text,
                                        std::optional<int> attr) {
    const std::u32string want = decode_text(text);
    // Empty text is rejected before the first cell's attribute is read.
    if (want.empty()) return AssertionFailure() << "the text is empty";
    const int width = static_cast<int>(want.size());
    if (row < 0 || row >= kScreenRows || col < 0 || col + width > kScreenCols)
        return AssertionFailure() << "the text runs off the screen";

    std::u32string is;
    bool same = true, one_colour = true;
    // The first cell's attribute is the reference for telling whether the whole run is one colour.
    const Attr first = shown.grid.at(row, col).attr;
    // With an empty legend, the letters are spares from 'a' on, in the order the attributes
    // appear.
    Letters letters(Legend{});
    std::string is_colours;
    for (int i = 0; i < width; ++i) {
        const Cell& cell = shown.grid.at(row, col + i);
        is += cell.ch;
        is_colours += letters.of(cell.attr);
        // When attr is given, every cell must carry exactly that attribute as well as the expected
        // character.
        same = same && cell.ch == want[static_cast<std::size_t>(i)] && (!attr || cell.attr == *attr);
        one_colour = one_colour && cell.attr == first;
    }
    if (same) return ::testing::AssertionSuccess();

    const std::string is_text = encode_utf8(is);
    const std::string at = position(row, col) + ": ";
    auto failure = AssertionFailure();
    failure << at << "expected " << quoted(text);
    if (attr) failure << " in " << hex(*attr);
    failure << "\n" << std::string(at.size(), ' ') << "is       " << quoted(is_text);
    // A run in one colour reports that attribute in hex; a mixed run reports its letters and their
    // legend.
    if (attr) failure << " in " << (one_colour ? hex(first) : is_colours + " " + letters.legend());
    failure << "\nas it is, ready to paste:\n";
    // A single attribute, or none asked for, fits expect_text. A mixed run needs a one-row
    // expect_region with colour letters.
    if (!attr || one_colour)
        failure << "expect_text(h, " << row << ", " << col << ", " << quoted(is_text) << (attr ? ", " + hex(first) : "")
                << ");\n";
    else
        failure << "expect_region(h, " << row << ", " << col << ", R\"(\n"
                << is_text << "|\n)\", R\"(\n"
                << is_colours << "\n)\", " << letters.legend() << ");\n";
    return failure << "the whole screen:\n" << screen_dump(shown.grid) << cursor_note(shown);
}

void expect_text(const Shown& shown, int row, int col, std::string_view text, std::optional<int> attr,
                 std::source_location where) {
    if (auto result = text_matches(shown, row, col, text, attr); !result)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
}

}  // namespace dt::test
