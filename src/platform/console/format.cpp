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
//  - "%%" is no escape: each "%" takes a value of its own.
//  - widths and precisions are capped at kMaxField, so a stray format cannot
//    ask for gigabytes of padding.
#include "platform/console/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/files/errors.h"
#include "platform/files/unicode.h"

namespace dt {

namespace {

constexpr int kMaxField = 1024;
constexpr int kPlainDecimals = 10;    // a real under "f" without a precision
constexpr int kWriteRealDigits = 11;  // significant digits of format_real_g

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
    const double a = std::fabs(v);
    char* d = x.d.data();
    int n = 0;
    // Whole numbers, most of the program's reals, need no shortest search.
    if (a < 1e15) {
        const auto whole = static_cast<long long>(a);
        if (static_cast<double>(whole) == a) {
            n = static_cast<int>(std::to_chars(d, d + x.d.size(), whole).ptr - d);
            x.point = n;
            while (d[n - 1] == '0') --n;
            x.n = n;
            return x;
        }
    }
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') d[n++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    x.point = exponent + 1;
    while (n > 0 && d[n - 1] == '0') --n;
    x.n = n;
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

// Output of one rendering goes to a stack buffer large enough for the widest
// number the capped fields allow, so no check is needed per character.
constexpr std::size_t kNumberBuffer = 2 * kMaxField + 400;

// Sign, integer part, and exactly `decimals` fraction digits. A value that
// rounded to zero carries no sign.
char* put_fixed(char* p, const Decimal& x, int decimals) {
    if (x.negative && x.n > 0) *p++ = '-';
    if (x.point <= 0) {
        *p++ = '0';
    } else {
        for (int k = 0; k < x.point; ++k) *p++ = x.digit(k);
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int i = 0; i < decimals; ++i) *p++ = x.digit(x.point + i);
    }
    return p;
}

// d.ddd e+XX with exactly `decimals` mantissa decimals.
char* put_exponent(char* p, const Decimal& x, int decimals) {
    if (x.negative && x.n > 0) *p++ = '-';
    *p++ = x.n > 0 ? x.d[0] : '0';
    if (decimals > 0) {
        *p++ = '.';
        for (int i = 1; i <= decimals; ++i) *p++ = x.digit(i);
    }
    int e = x.n > 0 ? x.point - 1 : 0;
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) *p++ = '0';
    return std::to_chars(p, p + 8, e).ptr;
}

char* put_literal(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }

// "nan", "inf" and "-inf"; nullptr for a finite value.
char* put_non_finite(char* p, double v) {
    if (std::isnan(v)) return put_literal(p, "nan");
    if (std::isinf(v)) return put_literal(p, v < 0 ? "-inf" : "inf");
    return nullptr;
}

// The shape shared by both kinds of "g": `digits` significant digits, fixed
// form for decimal exponents in [lowest_fixed, first_exponent_form), exponent
// form outside, trailing zeros dropped.
char* put_general(char* p, double v, int digits, int lowest_fixed, int first_exponent_form) {
    if (char* q = put_non_finite(p, v)) return q;
    Decimal x = shortest_decimal(v);
    round_digits(x, digits);
    if (x.n == 0) {
        *p++ = '0';
        return p;
    }
    const int e = x.point - 1;
    if (e < lowest_fixed || e >= first_exponent_form) return put_exponent(p, x, x.n - 1);
    return put_fixed(p, x, significant_decimals(x));
}

char* put_real_g(char* p, double v) { return put_general(p, v, kWriteRealDigits, -10, 9); }

// A real with a few decimals, far enough from a rounding tie that the
// double and its shortest decimal form round alike: no decimal expansion
// needed. Gives nullptr where the careful path must decide.
char* put_fixed_fast(char* p, double v, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals >= static_cast<int>(std::size(kScale))) return nullptr;
    const double scaled = std::fabs(v) * kScale[decimals];
    if (!(scaled < 1e8)) return nullptr;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) return nullptr;
    const auto n = static_cast<unsigned long long>(fraction > 0.5 ? whole + 1 : whole);
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    auto len = static_cast<int>(end - digits);
    if (v < 0 && n != 0) *p++ = '-';  // a value that rounds to zero has no sign
    if (len <= decimals) {
        *p++ = '0';
        if (decimals > 0) *p++ = '.';
        p = std::fill_n(p, decimals - len, '0');
        return std::copy(digits, end, p);
    }
    p = std::copy(digits, digits + (len - decimals), p);
    if (decimals > 0) {
        *p++ = '.';
        p = std::copy(end - decimals, end, p);
    }
    return p;
}

char* put_real(char* p, double v, char letter, int precision) {
    if (letter == 'g') {
        if (precision < 0) return put_real_g(p, v);
        // printf's choice of form for a precision P.
        const int digits = precision == 0 ? 1 : precision;
        return put_general(p, v, digits, -4, digits);
    }
    if (char* q = put_non_finite(p, v)) return q;
    if (letter != 'e' && precision >= 0) {
        if (char* q = put_fixed_fast(p, v, precision)) return q;
    }
    Decimal x = shortest_decimal(v);
    if (letter == 'e') {
        const int decimals = precision < 0 ? kPlainDecimals : precision;
        round_digits(x, decimals + 1);
        return put_exponent(p, x, precision < 0 ? (x.n > 1 ? x.n - 1 : 0) : precision);
    }
    if (precision < 0) {
        round_to_decimals(x, kPlainDecimals);
        return put_fixed(p, x, significant_decimals(x));
    }
    round_to_decimals(x, precision);
    return put_fixed(p, x, precision);
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

// An integer as the letter asks, with at least `precision` digits.
char* put_integer(char* p, long long v, char letter, int precision) {
    if (letter == 'c') {
        return put_utf8(p, is_scalar_value(v) ? static_cast<char32_t>(v) : char32_t{0xFFFD});
    }
    char buf[32]{};
    char* end = nullptr;
    if (letter == 'u') {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(v)).ptr;
    } else if (letter == 'x') {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(v), 16).ptr;
    } else {
        end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    }
    const char* digits = buf;
    if (*digits == '-') *p++ = *digits++;
    const auto len = static_cast<int>(end - digits);
    if (precision > len) p = std::fill_n(p, precision - len, '0');
    return std::copy(digits, static_cast<const char*>(end), p);
}

// Collects the output in a stack buffer and hands it to the result string in
// blocks: most lines then cost one allocation and no per-piece growth checks.
class Sink {
public:
    explicit Sink(std::string& out) : out_(out) {}
    void put(char c) {
        if (n_ == kCapacity) flush();
        buf_[n_++] = c;
    }
    void put(std::string_view s) {
        if (s.size() > kCapacity - n_) {
            flush();
            if (s.size() > kCapacity) {
                out_.append(s);
                return;
            }
        }
        std::memcpy(buf_ + n_, s.data(), s.size());
        n_ += s.size();
    }
    void fill(std::size_t count, char c) {
        while (count > 0) {
            if (n_ == kCapacity) flush();
            const std::size_t m = std::min(count, kCapacity - n_);
            std::memset(buf_ + n_, c, m);
            n_ += m;
            count -= m;
        }
    }
    void flush() {
        out_.append(buf_, n_);
        n_ = 0;
    }

private:
    static constexpr std::size_t kCapacity = 256;
    std::string& out_;
    char buf_[kCapacity];
    std::size_t n_ = 0;
};

// Appends `body` (of `length` characters) padded to the field's width. Zeros
// go after a leading sign, and only where the body is a number.
void put_field(Sink& out, const Spec& s, std::string_view body, std::size_t length, bool numeric) {
    const auto width = static_cast<std::size_t>(s.width);
    if (length >= width) {
        out.put(body);
        return;
    }
    const std::size_t pad = width - length;
    if (s.left) {
        out.put(body);
        out.fill(pad, ' ');
    } else if (s.zero && numeric) {
        const std::size_t sign = !body.empty() && body[0] == '-' ? 1 : 0;
        out.put(body.substr(0, sign));
        out.fill(pad, '0');
        out.put(body.substr(sign));
    } else {
        out.fill(pad, ' ');
        out.put(body);
    }
}

void put_value(Sink& out, const Spec& s, char letter, const FormatValue& v) {
    if (const auto* text = std::get_if<std::string>(&v)) {
        // Widths and precisions count code points; a precision cuts before
        // the code point that would exceed it.
        std::string_view t = *text;
        std::size_t seen = 0;
        std::size_t cut = 0;
        for (; cut < t.size(); ++cut) {
            if (is_continuation(t[cut])) continue;
            if (s.precision >= 0 && seen == static_cast<std::size_t>(s.precision)) break;
            ++seen;
        }
        put_field(out, s, t.substr(0, cut), seen, false);
        return;
    }

    char buf[kNumberBuffer];
    char* end = buf;
    bool numeric = true;
    std::size_t length = 0;
    switch (v.index()) {
    case 0:
        end = put_integer(buf, std::get<0>(v), letter, s.precision);
        // printf drops the zero flag when an integer has a precision.
        numeric = letter != 'c' && s.precision < 0;
        length = letter == 'c' ? 1 : static_cast<std::size_t>(end - buf);
        break;
    case 1: {
        const double r = std::get<1>(v);
        end = put_real(buf, r, letter, s.precision);
        numeric = std::isfinite(r);
        length = static_cast<std::size_t>(end - buf);
        break;
    }
    default: {
        const char32_t c = std::get<2>(v).ch;
        if (letter == 'd' || letter == 'u' || letter == 'x') {
            end = put_integer(buf, static_cast<long long>(c), letter, s.precision);
            numeric = s.precision < 0;
            length = static_cast<std::size_t>(end - buf);
        } else {
            end = put_utf8(buf, c);
            numeric = false;
            length = 1;
        }
        break;
    }
    }
    put_field(out, s, std::string_view(buf, static_cast<std::size_t>(end - buf)), length, numeric);
}

}  // namespace

std::string format_text(std::string_view format, std::span<const FormatValue> values) {
    std::string result;
    Sink out(result);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        // The literal text up to the next "%" goes over in one piece.
        const std::size_t percent = std::min(format.find('%', i), format.size());
        out.put(format.substr(i, percent - i));
        i = percent + 1;
        if (percent == format.size()) break;
        if (next == values.size()) {
            out.put('%');
            continue;
        }
        const Spec spec = read_spec(format, i);
        const FormatValue& value = values[next++];
        char letter = 0;
        if (i < format.size() && letter_suits(format[i], value)) letter = format[i++];
        put_value(out, spec, letter, value);
    }
    if (next < values.size()) raise_error(err::kFormatOverrun);
    out.flush();
    return result;
}

std::string format_real_g(double v) {
    char buf[64];
    return std::string(buf, put_real_g(buf, v));
}

std::string format_fixed(double v, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxField) decimals = kMaxField;
    char buf[kNumberBuffer];
    return std::string(buf, put_real(buf, v, 'f', decimals));
}

}  // namespace dt
