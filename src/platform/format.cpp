// The "%" format language: parsing of the format, the rendering of integers,
// characters and texts, and the decimal rounding of reals.
//
// Reals are rounded on their shortest round-trip decimal form (what a person
// would write for the double), half away from zero, so 9/120 shows 0.08 even
// though the double lies a hair below 0.075.
//
// Choices for the less common cases:
//  - "e": one digit before the point, then exactly `precision` decimals, or
//    without a precision at most 10 decimals with trailing zeros dropped; the
//    exponent has a sign and at least two digits ("1.50e+02", "1.5e+02").
//  - "g" with a precision P: P significant digits (0 counts as 1), exponent
//    form when the decimal exponent is below -4 or at least P, trailing zeros
//    dropped, as printf does; without a precision, format_real_g.
//  - integers with a precision: at least that many digits, as printf does; "u"
//    and "x" show a negative integer as its 64-bit two's complement.
//  - "c" on an integer writes that Unicode code point; an invalid one shows
//    U+FFFD. A "0" pads numbers only: texts, characters, "inf" and "nan"
//    are padded with blanks.
//  - widths and precisions are capped at kMaxField, so a stray format cannot
//    ask for gigabytes of padding.
#include "platform/format.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"

namespace dt {

namespace {

constexpr int kMaxField = 1024;
constexpr int kPlainDecimals = 10;   // a real under "f" without a precision
constexpr int kWriteRealDigits = 11; // significant digits of format_real_g

// A finite double's shortest decimal form, as significant digits and the
// position of the decimal point: value = 0.d0 d1 d2 ... x 10^point.
struct Decimal {
    std::array<char, 32> d{};
    int n = 0;  // number of digits; 0 means the value is zero
    int point = 0;
    bool negative = false;

    char digit(int k) const { return k >= 0 && k < n ? d[static_cast<std::size_t>(k)] : '0'; }
};

Decimal shortest_decimal(double v) {
    Decimal x;
    x.negative = std::signbit(v);
    if (v == 0.0) return x;
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') x.d[static_cast<std::size_t>(x.n++)] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    x.point = exponent + 1;
    while (x.n > 0 && x.d[static_cast<std::size_t>(x.n - 1)] == '0') --x.n;
    return x;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit
// that follows; trailing zeros are dropped.
void round_digits(Decimal& x, int keep) {
    if (keep >= x.n) return;
    if (keep < 0) {
        x.n = 0;
        x.point = 0;
        return;
    }
    const bool up = x.d[static_cast<std::size_t>(keep)] >= '5';
    x.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[static_cast<std::size_t>(i)] == '9') --i;
        if (i < 0) {
            x.d[0] = '1';
            x.n = 1;
            ++x.point;
        } else {
            ++x.d[static_cast<std::size_t>(i)];
            x.n = i + 1;
        }
    }
    while (x.n > 0 && x.d[static_cast<std::size_t>(x.n - 1)] == '0') --x.n;
    if (x.n == 0) x.point = 0;
}

void round_to_decimals(Decimal& x, int decimals) { round_digits(x, x.point + decimals); }

// The fraction digits a rounded value still has, trailing zeros excluded.
int significant_decimals(const Decimal& x) { return x.n > x.point ? x.n - x.point : 0; }

// Sign, integer part, and exactly `decimals` fraction digits. A value that
// rounded to zero carries no sign.
void put_fixed(std::string& out, const Decimal& x, int decimals) {
    if (x.negative && x.n > 0) out += '-';
    if (x.point <= 0) {
        out += '0';
    } else {
        for (int k = 0; k < x.point; ++k) out += x.digit(k);
    }
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i) out += x.digit(x.point + i);
    }
}

// d.ddd e+XX with exactly `decimals` mantissa decimals.
void put_exponent(std::string& out, const Decimal& x, int decimals) {
    if (x.negative && x.n > 0) out += '-';
    out += x.n > 0 ? x.d[0] : '0';
    if (decimals > 0) {
        out += '.';
        for (int i = 1; i <= decimals; ++i) out += x.digit(i);
    }
    int e = x.n > 0 ? x.point - 1 : 0;
    out += 'e';
    out += e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) out += '0';
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, e);
    out.append(buf, res.ptr);
}

bool put_non_finite(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

void put_real_g(std::string& out, double v) {
    if (put_non_finite(out, v)) return;
    Decimal x = shortest_decimal(v);
    round_digits(x, kWriteRealDigits);
    if (x.n == 0) {
        out += '0';
        return;
    }
    const int e = x.point - 1;
    if (e < -10 || e >= 9) {
        put_exponent(out, x, x.n - 1);
    } else {
        put_fixed(out, x, significant_decimals(x));
    }
}

// "g" with a precision: printf's choice of form, trailing zeros dropped.
void put_real_g_precision(std::string& out, double v, int precision) {
    if (put_non_finite(out, v)) return;
    const int digits = precision == 0 ? 1 : precision;
    Decimal x = shortest_decimal(v);
    round_digits(x, digits);
    if (x.n == 0) {
        out += '0';
        return;
    }
    const int e = x.point - 1;
    if (e < -4 || e >= digits) {
        put_exponent(out, x, x.n - 1);
    } else {
        put_fixed(out, x, significant_decimals(x));
    }
}

void put_real(std::string& out, double v, char letter, int precision) {
    if (letter == 'g') {
        if (precision < 0) {
            put_real_g(out, v);
        } else {
            put_real_g_precision(out, v, precision);
        }
        return;
    }
    if (put_non_finite(out, v)) return;
    Decimal x = shortest_decimal(v);
    if (letter == 'e') {
        const int decimals = precision < 0 ? kPlainDecimals : precision;
        round_digits(x, decimals + 1);
        put_exponent(out, x, precision < 0 ? (x.n > 1 ? x.n - 1 : 0) : precision);
        return;
    }
    if (precision < 0) {
        round_to_decimals(x, kPlainDecimals);
        put_fixed(out, x, significant_decimals(x));
    } else {
        round_to_decimals(x, precision);
        put_fixed(out, x, precision);
    }
}

void put_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t count_code_points(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += is_continuation(c) ? 0 : 1;
    return n;
}

struct Spec {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
};

// Reads a run of digits, saturating at kMaxField.
int read_number(std::string_view f, std::size_t& i) {
    int n = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        n = n * 10 + (f[i] - '0');
        if (n > kMaxField) n = kMaxField;
        ++i;
    }
    return n;
}

Spec read_spec(std::string_view f, std::size_t& i) {
    Spec s;
    if (i < f.size() && f[i] == '-') {
        s.left = true;
        ++i;
    }
    if (i < f.size() && f[i] == '0') {
        s.zero = true;
        ++i;
    }
    s.width = read_number(f, i);
    if (i < f.size() && f[i] == '.') {
        ++i;
        s.precision = read_number(f, i);
    }
    return s;
}

bool letter_suits(char letter, const FormatValue& v) {
    switch (v.index()) {
    case 1:  // real
        return letter == 'f' || letter == 'e' || letter == 'g';
    case 0:  // integer
    case 2:  // character
        return letter == 'd' || letter == 'u' || letter == 'x' || letter == 'c';
    default:  // text
        return letter == 's';
    }
}

// Writes an integer as the letter asks; returns whether it is a number (and
// so may be padded with zeros) and how many bytes of sign precede it.
bool put_integer(std::string& out, long long v, char letter, int precision, std::size_t& sign_len) {
    if (letter == 'c') {
        const bool valid = v >= 0 && v <= 0x10FFFF;
        put_utf8(out, valid ? static_cast<char32_t>(v) : char32_t{0xFFFD});
        return false;
    }
    char buf[32]{};
    std::to_chars_result res{};
    if (letter == 'u') {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(v));
    } else if (letter == 'x') {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(v), 16);
    } else {
        res = std::to_chars(buf, buf + sizeof buf, v);
    }
    const char* digits = buf;
    if (*digits == '-') {
        out += '-';
        sign_len = 1;
        ++digits;
    }
    const auto len = static_cast<int>(res.ptr - digits);
    if (precision > len) out.append(static_cast<std::size_t>(precision - len), '0');
    out.append(digits, static_cast<std::size_t>(len));
    return true;
}

void put_value(std::string& out, const Spec& s, char letter, const FormatValue& v) {
    const std::size_t start = out.size();
    std::size_t sign_len = 0;
    bool numeric = false;
    switch (v.index()) {
    case 0:
        numeric = put_integer(out, std::get<0>(v), letter, s.precision, sign_len);
        // printf drops the zero flag when an integer has a precision.
        if (s.precision >= 0) numeric = false;
        break;
    case 1: {
        const double r = std::get<1>(v);
        put_real(out, r, letter, s.precision);
        numeric = std::isfinite(r);
        sign_len = out.size() > start && out[start] == '-' ? 1 : 0;
        break;
    }
    case 2: {
        const char32_t c = std::get<2>(v).ch;
        if (letter == 'd' || letter == 'u' || letter == 'x') {
            numeric = put_integer(out, static_cast<long long>(c), letter, s.precision, sign_len);
            if (s.precision >= 0) numeric = false;
        } else {
            put_utf8(out, c);
        }
        break;
    }
    default: {
        std::string_view text = std::get<3>(v);
        if (s.precision >= 0) {
            // Cut before the code point that would exceed the precision.
            std::size_t seen = 0;
            std::size_t cut = 0;
            for (; cut < text.size(); ++cut) {
                if (is_continuation(text[cut])) continue;
                if (seen == static_cast<std::size_t>(s.precision)) break;
                ++seen;
            }
            text = text.substr(0, cut);
        }
        out.append(text);
        break;
    }
    }

    const std::size_t len = count_code_points(std::string_view(out).substr(start));
    const auto width = static_cast<std::size_t>(s.width);
    if (len >= width) return;
    const std::size_t pad = width - len;
    if (s.left) {
        out.append(pad, ' ');
    } else if (s.zero && numeric) {
        out.insert(start + sign_len, pad, '0');
    } else {
        out.insert(start, pad, ' ');
    }
}

}  // namespace

std::string format_text(std::string_view format, std::span<const FormatValue> values) {
    std::string out;
    out.reserve(format.size() + 12 * values.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t pct = format.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, pct - i));
        i = pct + 1;
        if (next == values.size()) {
            out += '%';
            continue;
        }
        const Spec spec = read_spec(format, i);
        const FormatValue& value = values[next++];
        char letter = 0;
        if (i < format.size() && letter_suits(format[i], value)) letter = format[i++];
        put_value(out, spec, letter, value);
    }
    if (next < values.size()) raise_error(err::kFormatOverrun);
    return out;
}

std::string format_real_g(double v) {
    std::string out;
    put_real_g(out, v);
    return out;
}

std::string format_fixed(double v, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxField) decimals = kMaxField;
    std::string out;
    put_real(out, v, 'f', decimals);
    return out;
}

}  // namespace dt
