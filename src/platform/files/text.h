// Text helpers of the facility, with 1-based positions, for byte texts
// (std::string) and character texts (std::u32string) alike. "No result" is
// an empty optional; a slice beyond the text is run-time error 1601.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/errors.h"

namespace dt {

namespace text_detail {

template <class C>
int length(std::basic_string_view<C> s) {
    return s.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(s.size());
}

template <class C>
std::basic_string<C> slice(std::basic_string_view<C> s, int pos, int len) {
    if (pos < 1 || len < 0 || static_cast<long long>(pos) - 1 + len > static_cast<long long>(s.size()))
        raise_error(err::kSliceBeyondText);
    return std::basic_string<C>(s.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len)));
}

template <class C>
std::optional<std::basic_string<C>> front(std::basic_string_view<C> s, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > s.size()) return std::nullopt;
    return std::basic_string<C>(s.substr(0, static_cast<std::size_t>(n)));
}

template <class C>
std::optional<C> first_char(std::basic_string_view<C> s) {
    if (s.empty()) return std::nullopt;
    return s.front();
}

// An empty needle finds nothing: there is nothing to look for.
template <class C>
std::optional<int> search(std::basic_string_view<C> s, std::basic_string_view<C> needle) {
    if (needle.empty()) return std::nullopt;
    auto at = s.find(needle);
    if (at == std::basic_string_view<C>::npos || at >= static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    return static_cast<int>(at) + 1;
}

template <class C>
bool is_blank(C c) {
    return c == C(' ') || c == C('\t');
}

// Digits with blanks around them and an optional "-" straight before them.
template <class C>
std::optional<int> to_int(std::basic_string_view<C> s) {
    std::size_t i = 0, end = s.size();
    while (i < end && is_blank(s[i])) ++i;
    while (end > i && is_blank(s[end - 1])) --end;
    bool negative = i < end && s[i] == C('-');
    if (negative) ++i;
    if (i == end) return std::nullopt;
    long long value = 0;
    for (; i < end; ++i) {
        if (s[i] < C('0') || s[i] > C('9')) return std::nullopt;
        value = value * 10 + static_cast<int>(s[i] - C('0'));
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

template <class C>
C lower(C c) {
    return (c >= C('A') && c <= C('Z')) ? static_cast<C>(c - C('A') + C('a')) : c;
}

template <class C>
C upper(C c) {
    return (c >= C('a') && c <= C('z')) ? static_cast<C>(c - C('a') + C('A')) : c;
}

template <class C>
std::basic_string<C> lower(std::basic_string_view<C> s) {
    std::basic_string<C> out(s);
    for (C& c : out) c = lower(c);
    return out;
}

template <class C>
std::basic_string<C> upper(std::basic_string_view<C> s) {
    std::basic_string<C> out(s);
    for (C& c : out) c = upper(c);
    return out;
}

}  // namespace text_detail

inline int text_length(std::string_view s) { return text_detail::length(s); }
inline int text_length(std::u32string_view s) { return text_detail::length(s); }

// `len` characters from position `pos`; pos may be one past the end when
// len is 0.
inline std::string text_slice(std::string_view s, int pos, int len) { return text_detail::slice(s, pos, len); }
inline std::u32string text_slice(std::u32string_view s, int pos, int len) { return text_detail::slice(s, pos, len); }

// The first n characters; none when the text is shorter.
inline std::optional<std::string> text_front(std::string_view s, int n) { return text_detail::front(s, n); }
inline std::optional<std::u32string> text_front(std::u32string_view s, int n) { return text_detail::front(s, n); }

inline std::optional<char> text_first_char(std::string_view s) { return text_detail::first_char(s); }
inline std::optional<char32_t> text_first_char(std::u32string_view s) { return text_detail::first_char(s); }

// 1-based position of the first occurrence, exact and case-sensitive.
inline std::optional<int> text_search(std::string_view s, std::string_view needle) {
    return text_detail::search(s, needle);
}
inline std::optional<int> text_search(std::u32string_view s, std::u32string_view needle) {
    return text_detail::search(s, needle);
}

// Blanks around the digits and a leading "-" allowed; anything else, or a
// value outside int, gives none.
inline std::optional<int> text_to_int(std::string_view s) { return text_detail::to_int(s); }
inline std::optional<int> text_to_int(std::u32string_view s) { return text_detail::to_int(s); }

// ASCII letters only, whatever the locale; every other character stays as
// it is.
inline std::string to_lower(std::string_view s) { return text_detail::lower(s); }
inline std::u32string to_lower(std::u32string_view s) { return text_detail::lower(s); }
inline char to_lower(char c) { return text_detail::lower(c); }
inline char32_t to_lower(char32_t c) { return text_detail::lower(c); }
inline std::string to_upper(std::string_view s) { return text_detail::upper(s); }
inline std::u32string to_upper(std::u32string_view s) { return text_detail::upper(s); }
inline char to_upper(char c) { return text_detail::upper(c); }
inline char32_t to_upper(char32_t c) { return text_detail::upper(c); }

}  // namespace dt
