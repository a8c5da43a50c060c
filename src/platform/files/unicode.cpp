/*
 * Converts between byte texts and UTF-32 text, and measures characters for the screen. Decoding
 * and validation share utf8_sequence, which checks one UTF-8 sequence at a time. decode_text uses
 * code page 437 for any byte that utf8_sequence rejects. The encoders write UTF-8, replacing
 * non-characters with U+FFFD, or write code page 437 and fail on the first character it cannot
 * hold. The 128-entry table serves both directions, indexed by byte minus 0x80. Cell widths and
 * case folding come from utf8proc.
 */
#include "platform/files/unicode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <utf8proc.h>

namespace dt {
namespace {

constexpr std::array<char32_t, 128> kCp437High = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Length of the UTF-8 sequence at `s[i]`, with its code point; 0 if invalid.
int utf8_sequence(std::string_view s, std::size_t i, char32_t& out) {
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected here, as are stray continuation bytes.
    // Example: E2 82 AC gives c = 2, then 0x82, then 0x20AC, with length 3.
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        out = b;
        return 1;
    }
    int len;
    char32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, not read past the end.
    if (i + static_cast<std::size_t>(len) > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        auto cont = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cont & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are invalid.
    if ((len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || !is_scalar_value(c)) return 0;
    out = c;
    return len;
}

}  // namespace

std::u32string decode_text(std::string_view bytes) {
    // The all-ASCII case fills the full-size buffer and returns without a second pass. Otherwise
    // the buffer keeps only the ASCII prefix and the rest is appended.
    std::u32string out(bytes.size(), U'\0');
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
        out[ascii] = static_cast<unsigned char>(bytes[ascii]);
        ++ascii;
    }
    if (ascii == bytes.size()) return out;
    out.resize(ascii);
    for (std::size_t i = ascii; i < bytes.size();) {
        char32_t c;
        int n = utf8_sequence(bytes, i, c);
        // An invalid byte consumes just itself, so the bytes after it are examined afresh. A lone
        // 0xE9 becomes its code page 437 character, while C3 A9 decodes as U+00E9.
        if (n == 0) {
            out += cp437_to_unicode(static_cast<std::uint8_t>(bytes[i]));
            ++i;
        } else {
            out += c;
            i += static_cast<std::size_t>(n);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        std::uint64_t eight;
        // memcpy avoids an unaligned load. The mask tests the top bit of each of the eight bytes
        // whatever the byte order.
        if (i + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        char32_t c;
        int n = utf8_sequence(bytes, i, c);
        if (n == 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

char* put_utf8(char* p, char32_t c) {
    if (!is_scalar_value(c)) c = kPlaceholder;
    // Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

void append_utf8(std::string& out, char32_t c) {
    // Four bytes suffice, the most put_utf8 writes.
    char bytes[4];
    out.append(bytes, put_utf8(bytes, c));
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

char32_t cp437_to_unicode(std::uint8_t byte) { return byte < 0x80 ? char32_t{byte} : kCp437High[byte - 0x80]; }

std::optional<std::uint8_t> unicode_to_cp437(char32_t c) {
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    // Returns the position of the first match in the table, so the result is a byte from 0x80 to
    // 0xFF.
    auto it = std::find(kCp437High.begin(), kCp437High.end(), c);
    if (it == kCp437High.end()) return std::nullopt;
    return static_cast<std::uint8_t>(0x80 + (it - kCp437High.begin()));
}

std::u32string decode_cp437(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (char b : bytes) out += cp437_to_unicode(static_cast<std::uint8_t>(b));
    return out;
}

std::optional<std::string> encode_cp437(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    // The first unmappable character ends the encoding with no partial output.
    for (char32_t c : text) {
        auto b = unicode_to_cp437(c);
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

int cell_width(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return 1;  // the common case first
    if (!is_scalar_value(c)) return -1;
    const auto u = static_cast<utf8proc_int32_t>(c);
    const utf8proc_category_t category = utf8proc_category(u);
    // Control and unassigned characters get -1 before utf8proc_charwidth is asked, which then
    // gives 0, 1 or 2.
    if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CN) return -1;
    return utf8proc_charwidth(u);
}

std::size_t fold_case(char32_t c, char32_t* out) {
    // ASCII is folded without the library.
    if (c < 0x80) {
        out[0] = c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
        return 1;
    }
    if (!is_scalar_value(c)) {
        out[0] = c;
        return 1;
    }
    utf8proc_int32_t folded[kMaxFolded];
    int boundary = 0;
    const utf8proc_ssize_t n =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), folded, kMaxFolded, UTF8PROC_CASEFOLD, &boundary);
    // A negative result is an error. A result above kMaxFolded is the size utf8proc would need, so
    // nothing usable was written. Either way the character folds to itself.
    if (n < 1 || n > static_cast<utf8proc_ssize_t>(kMaxFolded)) {
        out[0] = c;
        return 1;
    }
    for (utf8proc_ssize_t i = 0; i < n; ++i) out[i] = static_cast<char32_t>(folded[i]);
    return static_cast<std::size_t>(n);
}

std::u32string fold_case(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    char32_t folded[kMaxFolded];
    // The output can be longer than the input, as one character may fold to up to three.
    for (char32_t c : text) out.append(folded, fold_case(c, folded));
    return out;
}

}  // namespace dt
