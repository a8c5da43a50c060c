// The code list block shown in the food entry window: a heading, a rule and
// sixteen lines that show every food code by its capitals.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace dt {

// Rows of the entry window that the block occupies, column 0 each.
inline constexpr int kCodeListHeadingRow = 6;
inline constexpr int kCodeListRuleRow = 7;
inline constexpr int kCodeListFirstRow = 8;

// No line of the block is wider than this, so nothing wraps in 80 columns.
inline constexpr std::size_t kCodeListWidth = 78;

inline constexpr std::string_view kCodeListHeading =
    "   Type foods with 3 letter abbreviation shown by CAPS & Enter; Esc ends";
inline constexpr std::string_view kCodeListRule =
    " ----------------------------------------------------------------------------";

// The sixteen lines of rows 8 to 23, exactly as shown, trailing blanks kept.
std::span<const std::string_view> codeListLines();

}  // namespace dt
