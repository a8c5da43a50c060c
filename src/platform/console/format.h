// The "%" format language of the console: values turned into text by a
// format such as " %-16 %3 %4.1f", and the renderings of reals it rests on.
#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace dt {

// One value handed to a format: an integer, a real, a character or a text.
struct FmtChar {
    char32_t ch;
};
using FormatValue = std::variant<long long, double, FmtChar, std::string>;

// The formatted text. Each "%" takes the next value:
//   "%" [-] [0] [width] [.precision] [letter]
// A letter is consumed only when it suits the value (f e g for reals; d u x c
// for integers and characters; s for texts); any other letter stays in the
// output as text and the value's default rendering applies. Widths and
// precisions count characters (UTF-8 code points), not bytes. A "%" with no
// value left is copied as text. Throws RuntimeError(err::kFormatOverrun)
// when values remain and no "%" is left for them.
std::string format_text(std::string_view format, std::span<const FormatValue> values);

// "%g" as the plain real output writes it: at most 11 significant digits, no
// trailing zeros, exponent form only below 1e-10 or from 1e9 up.
std::string format_real_g(double v);

// A real with exactly `decimals` decimals, rounded half away from zero on the
// shortest decimal form of the double; a result of zero carries no sign.
std::string format_fixed(double v, int decimals);

namespace detail {

template <class T>
FormatValue to_format_value(T&& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, FormatValue>) {
        return std::forward<T>(v);
    } else if constexpr (std::is_same_v<D, FmtChar>) {
        return v;
    } else if constexpr (std::is_same_v<D, char>) {
        // A lone byte is taken as the code point of the same number.
        return FmtChar{static_cast<unsigned char>(v)};
    } else if constexpr (std::is_same_v<D, char8_t> || std::is_same_v<D, char16_t> || std::is_same_v<D, char32_t> ||
                         std::is_same_v<D, wchar_t>) {
        return FmtChar{static_cast<char32_t>(v)};
    } else if constexpr (std::is_integral_v<D>) {
        return static_cast<long long>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        return static_cast<double>(v);
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        static_assert(std::is_convertible_v<T, std::string_view>, "format takes integers, reals, characters and texts");
        return {};
    }
}

}  // namespace detail

// format_text(fmt, {v1, v2, ...}) from any mix of integers, reals, characters
// (char, char32_t, FmtChar) and texts.
template <class... Args>
std::string format(std::string_view fmt, Args&&... args) {
    const std::array<FormatValue, sizeof...(Args)> values{detail::to_format_value(std::forward<Args>(args))...};
    return format_text(fmt, values);
}

}  // namespace dt
