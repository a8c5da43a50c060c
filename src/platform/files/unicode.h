// Characters between the program's texts (UTF-8, or the 8-bit PC code page
// of files written under DOS) and the cells of the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dt {

// Decodes UTF-8; a byte that is not part of valid UTF-8 is taken as the
// code page 437 character of that byte, so no input is ever lost or refused.
std::u32string decode_text(std::string_view bytes);
// Strict: only valid UTF-8 decodes.
bool is_valid_utf8(std::string_view bytes);

// A Unicode scalar value: a character, neither a surrogate nor beyond U+10FFFF.
constexpr bool is_scalar_value(long long c) { return c >= 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The encoders write U+FFFD for a value that is no character, so their
// output is always valid UTF-8.
std::string encode_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// Writes at most 4 bytes at `out` and returns the end of what it wrote.
char* put_utf8(char* out, char32_t c);

// Code page 437: bytes 0x80-0xFF to their characters; bytes below keep their value.
char32_t cp437_to_unicode(std::uint8_t byte);
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);
std::u32string decode_cp437(std::string_view bytes);
// Characters that code page 437 cannot hold make this fail.
std::optional<std::string> encode_cp437(std::u32string_view text);

// Cells a character takes in a terminal, by the Unicode tables: 1, or 0
// (combining, format), 2 (wide), -1 (control, unassigned). Only 1 is shown
// as is.
int cell_width(char32_t c);
// What a cell shows for the character: itself, or a placeholder when it
// would not take exactly one cell, so the grid never shifts.
inline char32_t cell_char(char32_t c);

// Unicode full case folding: what `c` folds to, at most kMaxFolded
// characters ("ß" to "ss"), written at `out`; returns how many.
inline constexpr std::size_t kMaxFolded = 3;
std::size_t fold_case(char32_t c, char32_t* out);
std::u32string fold_case(std::u32string_view text);

inline constexpr char32_t kPlaceholder = U'\uFFFD';

inline char32_t cell_char(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return c;
    return cell_width(c) == 1 ? c : kPlaceholder;
}

}  // namespace dt
