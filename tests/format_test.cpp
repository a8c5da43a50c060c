// Tests of the "%" format language and the real renderings behind it.
#include "platform/console/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/errors.h"

namespace dt {
namespace {

// These feed the cases where zero padding and precision make no difference, e.g. "%05f" on -kInf
// gives " -inf" padded with a space, and "%-5.2f" on kNaN gives "nan  ".
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the FormatTextCase tables. The "%" fields take the values left to right, and expected
// is the exact text.
struct Case {
    std::string format;
    std::vector<FormatValue> values;
    std::string expected;
};

// gtest finds this PrintTo by argument-dependent lookup in this namespace, so a failing row prints
// as its format and expected text.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.format << "\" -> \"" << c.expected << '"'; }

class FormatTextCase : public ::testing::TestWithParam<Case> {};

TEST_P(FormatTextCase, RendersExactly) {
    const Case& c = GetParam();
    // Each Case goes through format_text and the whole string is compared, so padding spaces
    // count. For example, "%6.3d" on -7 pads the digits to "007" for precision 3, adds the sign to
    // make "-007", then width 6 adds two spaces. In "%06.3d" the zero flag gives way to the
    // precision, so the padding is spaces.
    EXPECT_EQ(format_text(c.format, c.values), c.expected);
}

// Fill, alignment and the value kinds with the letters that suit them.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormatTextCase,
    ::testing::Values(
        Case{"", {}, ""}, Case{"plain text", {}, "plain text"}, Case{"%", {42LL}, "42"}, Case{"%5", {42LL}, "   42"},
        Case{"%-5|", {42LL}, "42   |"}, Case{"%05", {-42LL}, "-0042"}, Case{"%-05|", {42LL}, "42   |"},
        Case{"%2", {12345LL}, "12345"}, Case{"%d", {-7LL}, "-7"}, Case{"%x", {255LL}, "ff"},
        Case{"%04x", {255LL}, "00ff"}, Case{"%u", {-1LL}, "18446744073709551615"}, Case{"%c", {65LL}, "A"},
        Case{"%3c", {0xE9LL}, "  \xC3\xA9"}, Case{"%c", {-1LL}, "\xEF\xBF\xBD"},
        Case{"%c", {0x110000LL}, "\xEF\xBF\xBD"}, Case{"%3.5d", {42LL}, "00042"}, Case{"%6.3d", {-7LL}, "  -007"},
        Case{"%06.3d", {7LL}, "   007"}, Case{"%", {FmtChar{U'C'}}, "C"}, Case{"%c", {FmtChar{U'C'}}, "C"},
        Case{"%d", {FmtChar{U'A'}}, "65"}, Case{"%x", {FmtChar{U'A'}}, "41"},
        Case{"%3", {FmtChar{U'\u00fc'}}, "  \xC3\xBC"}, Case{"%-3|", {FmtChar{U'\u00fc'}}, "\xC3\xBC  |"},
        Case{"%03", {FmtChar{U'x'}}, "  x"}, Case{"%", {FmtChar{0xD800}}, "\xEF\xBF\xBD"},
        Case{"%", {std::string("text")}, "text"}, Case{"%s", {std::string("text")}, "text"},
        Case{"%6s|", {std::string("text")}, "  text|"}, Case{"%.3s", {std::string("abcdef")}, "abc"},
        Case{"%.0|", {std::string("abc")}, "|"}, Case{"%.9", {std::string("abc")}, "abc"},
        Case{"%-6.2s|", {std::string("h\xC3\xA9llo")}, "h\xC3\xA9    |"},
        Case{"%5", {std::string("\xC3\xB6")}, "    \xC3\xB6"}, Case{"%05", {std::string("ab")}, "   ab"},
        Case{"%-4|", {std::string("")}, "    |"}, Case{"%6", {2.5}, "   2.5"}, Case{"%05.1f", {-2.5}, "-02.5"},
        Case{"%08", {-2.25}, "-0002.25"}, Case{"%-7.2f|", {3.14159}, "3.14   |"}, Case{"%.0f", {2.5}, "3"},
        Case{"%5.f", {2.5}, "    3"}, Case{"%e", {1500.0}, "1.5e+03"}, Case{"%e", {1.0}, "1e+00"},
        Case{"%e", {0.0}, "0e+00"}, Case{"%e", {1e-300}, "1e-300"}, Case{"%e", {1.0 / 3}, "3.3333333333e-01"},
        Case{"%.2e", {1500.0}, "1.50e+03"}, Case{"%.2e", {0.000123456}, "1.23e-04"}, Case{"%.1e", {2.25}, "2.3e+00"},
        Case{"%.1e", {-2.25}, "-2.3e+00"}, Case{"%.0e", {9.5}, "1e+01"}, Case{"%.2e", {-0.0}, "0.00e+00"},
        Case{"%10.2e", {12345.0}, "  1.23e+04"}, Case{"%g", {0.1}, "0.1"}, Case{"%g", {1e9}, "1e+09"},
        Case{"%8g|", {0.5}, "     0.5|"}, Case{"%.3g", {1234.5}, "1.23e+03"}, Case{"%.3g", {123.45}, "123"},
        Case{"%.3g", {0.0001234}, "0.000123"}, Case{"%.3g", {0.00001234}, "1.23e-05"}, Case{"%.0g", {2.5}, "3"},
        Case{"%.4g", {2.5}, "2.5"}, Case{"%.2g", {99.5}, "1e+02"}, Case{"%.2g", {-0.0}, "0"},
        Case{"%5f", {kInf}, "  inf"}, Case{"%05f", {-kInf}, " -inf"}, Case{"%-5.2f|", {kNaN}, "nan  |"},
        Case{"%e", {kNaN}, "nan"}, Case{"%g", {-kInf}, "-inf"}, Case{"caf\xC3\xA9 %3|", {1LL}, "caf\xC3\xA9   1|"}));

// A letter that does not suit the value stays in the output as text, and the
// value's default rendering applies.
INSTANTIATE_TEST_SUITE_P(
    UnsuitedLetters, FormatTextCase,
    ::testing::Values(Case{"%d", {2.5}, "2.5d"}, Case{"%3d", {2.5}, "2.5d"}, Case{"%6x", {2.5}, "   2.5x"},
                      Case{"%c", {2.5}, "2.5c"}, Case{"%s", {2.5}, "2.5s"}, Case{"%f", {3LL}, "3f"},
                      Case{"%5.1f", {3LL}, "    3f"}, Case{"%e", {3LL}, "3e"}, Case{"%s", {3LL}, "3s"},
                      Case{"%d", {std::string("abc")}, "abcd"}, Case{"%4f", {std::string("x")}, "   xf"},
                      Case{"%c", {std::string("x")}, "xc"}, Case{"%s", {FmtChar{U'C'}}, "Cs"},
                      Case{"%e", {FmtChar{U'C'}}, "Ce"}, Case{"%D", {5LL}, "5D"}, Case{"%F", {2.5}, "2.5F"},
                      Case{"%2:%2:%2", {9LL, 5LL, 3LL}, " 9: 5: 3"}, Case{"%/%/%", {3LL, 7LL, 2026LL}, "3/7/2026"},
                      Case{"%%", {1LL, 2LL}, "12"}));

// Once the values are used up, every further "%" is copied as text together
// with what follows it.
INSTANTIATE_TEST_SUITE_P(PercentWithoutValue, FormatTextCase,
                         ::testing::Values(Case{"100%", {}, "100%"}, Case{"%-16 %3.2f", {}, "%-16 %3.2f"},
                                           Case{"%d and %d", {5LL}, "5 and %d"},
                                           Case{"%5 left, %-5 right", {1LL}, "    1 left, %-5 right"},
                                           Case{"%", {}, "%"}));

// Without a precision a real shows at most 10 decimals, rounded, trailing
// zeros and a bare point dropped; "%4" on a real is "%4f".
INSTANTIATE_TEST_SUITE_P(PlainReals, FormatTextCase,
                         ::testing::Values(Case{"%f", {171.0}, "171"}, Case{"%f", {0.0}, "0"},
                                           Case{"%4f", {171.0}, " 171"}, Case{"%4", {171.0}, " 171"},
                                           Case{"%3", {8.0}, "  8"}, Case{"%f", {1234.5}, "1234.5"},
                                           Case{"%f", {-2.25}, "-2.25"}, Case{"%f", {0.1 + 0.2}, "0.3"},
                                           Case{"%f", {1.0 / 3}, "0.3333333333"}, Case{"%f", {2.0 / 3}, "0.6666666667"},
                                           Case{"%f", {0.99999999999}, "1"},
                                           Case{"%f", {0.00000000005}, "0.0000000001"},
                                           Case{"%f", {0.00000000004}, "0"}, Case{"%f", {80e9}, "80000000000"},
                                           Case{"%f", {1e20}, "100000000000000000000"}));

// Rounding half away from zero on the shortest decimal form, and no minus
// sign on a value that rounds to zero.
INSTANTIATE_TEST_SUITE_P(
    RoundingAndMinusZero, FormatTextCase,
    ::testing::Values(Case{"%2.2f", {9.0 / 120.0}, "0.08"}, Case{"%2.2f", {216.0 / 320.0}, "0.68"},
                      Case{"%3.2f", {0.42}, "0.42"}, Case{"%5.1f", {4.5}, "  4.5"}, Case{"%4.1f", {19.0}, "19.0"},
                      Case{"%4.1f", {0.9}, " 0.9"}, Case{"%.1f", {0.15}, "0.2"}, Case{"%.1f", {0.35}, "0.4"},
                      Case{"%.1f", {-0.15}, "-0.2"}, Case{"%5.1f", {-0.0}, "  0.0"}, Case{"%5.1f", {-0.00001}, "  0.0"},
                      Case{"%5.1f", {-0.04}, "  0.0"}, Case{"%5.1f", {-4.440892098500626e-16}, "  0.0"},
                      Case{"%5.1f", {-0.05}, " -0.1"}, Case{"%05.1f", {-0.0}, "000.0"}, Case{"%2.2f", {-0.0}, "0.00"},
                      Case{"%f", {-0.0}, "0"}, Case{"%f", {-1e-11}, "0"}, Case{"%f", {-0.00000000005}, "-0.0000000001"},
                      Case{"%g", {-0.0}, "0"}));

// One row for format_fixed. A negative decimals count is expected to behave like zero, as in the
// case 7.0 with -3 giving "7".
struct FixedCase {
    double value;
    int decimals;
    std::string expected;
};

// Prints the double and the decimals count, so a failure names the rounding input and not only the
// text.
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.value << " with " << c.decimals << " decimals"; }

class FormatFixedCase : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedCase, RoundsHalfAwayFromZeroOnShortestForm) {
    const FixedCase& c = GetParam();
    // Take 1.005: it is stored slightly below 1.005, so printf's "%.2f" gives "1.00". Its shortest
    // decimal form "1.005" is a tie, though, and format_fixed rounds it away from zero to "1.01".
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, FormatFixedCase,
    ::testing::Values(FixedCase{9.0 / 120.0, 2, "0.08"}, FixedCase{216.0 / 320.0, 2, "0.68"}, FixedCase{2.5, 0, "3"},
                      FixedCase{-2.5, 0, "-3"}, FixedCase{0.5, 0, "1"}, FixedCase{-0.5, 0, "-1"},
                      FixedCase{0.125, 2, "0.13"}, FixedCase{1.005, 2, "1.01"}, FixedCase{2.675, 2, "2.68"},
                      FixedCase{0.045, 2, "0.05"}, FixedCase{-0.045, 2, "-0.05"}, FixedCase{9.995, 2, "10.00"},
                      FixedCase{99.95, 1, "100.0"}, FixedCase{0.0005, 3, "0.001"}, FixedCase{0.0005, 2, "0.00"},
                      FixedCase{0.005, 2, "0.01"}, FixedCase{0.49999999999999994, 0, "0"},
                      FixedCase{123456789.125, 2, "123456789.13"}, FixedCase{1e-300, 2, "0.00"},
                      FixedCase{-1e-300, 2, "0.00"}, FixedCase{-0.001, 2, "0.00"}, FixedCase{-0.0, 0, "0"},
                      FixedCase{1e20, 0, "100000000000000000000"}, FixedCase{1.5, 5, "1.50000"},
                      FixedCase{19.0, 1, "19.0"}, FixedCase{7.0, -3, "7"}));

// Against printf, which rounds the exact binary value. The two may differ
// only where the shortest decimal form needs no rounding at all (then it is
// shown as it is, padded with zeros) or ends in a 5 just past the last
// decimal kept (then the result is the one away from zero).
TEST(FormatFixedProperties, AgreesWithPrintfExceptWhereTheShortestFormDecides) {
    // The fixed seed makes the 20000 draws the same on each run, so a failing value can be
    // reproduced.
    std::mt19937_64 rng(20260307);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> scale(-6, 9);
    std::uniform_int_distribution<int> decimals(0, 6);
    int differences = 0;
    for (int i = 0; i < 20000; ++i) {
        // mantissa times 10^scale gives magnitudes from well below 1e-6 up to nearly 1e10, each
        // with 0 to 6 decimals, so both tiny and large integer parts are covered.
        const double v = mantissa(rng) * std::pow(10.0, scale(rng));
        const int p = decimals(rng);
        const std::string got = format_fixed(v, p);

        char buf[512];
        // printf rounds the exact binary value and serves as the reference that format_fixed is
        // compared against.
        std::snprintf(buf, sizeof buf, "%.*f", p, v);
        std::string ref = buf;
        // printf keeps a minus sign on a value that rounds to zero, e.g. "-0.00" for -0.001, but
        // format_fixed prints none. So the sign is dropped from the reference only when all that
        // remains is '-', '0' and '.'.
        if (ref.find_first_not_of("-0.") == std::string::npos && ref[0] == '-') ref.erase(0, 1);
        if (got == ref) continue;
        ++differences;

        char shortest[64];
        *std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::fixed).ptr = '\0';
        std::string text = shortest;
        // A whole number gets a bare point, so the decimal count below works the same way and
        // gives zero for it.
        if (text.find('.') == std::string::npos) text += '.';
        // have is the number of decimals in the shortest form, e.g. 3 for "2.675".
        const std::size_t have = text.size() - text.find('.') - 1;
        const auto want = static_cast<std::size_t>(p);
        // If the shortest form needs no rounding, format_fixed must show it padded with zeros.
        // When want is 0 the added point is removed again, e.g. "171." with p 0 becomes "171".
        if (have <= want) {
            text.append(want - have, '0');
            if (want == 0) text.pop_back();
            EXPECT_EQ(got, text) << v << " with " << p;
        } else {
            // Any other difference is allowed only when the shortest form has exactly one extra
            // decimal and that decimal is 5, i.e. a decimal tie.
            ASSERT_TRUE(have == want + 1 && text.back() == '5')
                << text << " with " << p << ": got " << got << ", printf " << ref;
            // For such a tie, the result read back must be larger in magnitude than v, which shows
            // it rounded away from zero.
            EXPECT_GT(std::fabs(std::strtod(got.c_str(), nullptr)), std::fabs(v)) << text << " with " << p;
        }
    }
    // Random reals must hit the differences, or the comparison proves little.
    EXPECT_GT(differences, 0);
}

// Decimal ties built as texts, so the double's shortest form is the tie
// itself: each must round away from zero.
TEST(FormatFixedProperties, EveryDecimalTieRoundsAwayFromZero) {
    // Each value is m.5 times 10^-p, built as text. Odd iterations are negative, so both signs are
    // tested equally.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> whole(0, 99999999);
    std::uniform_int_distribution<int> decimals(0, 5);
    for (int i = 0; i < 20000; ++i) {
        const long long m = whole(rng);
        const int p = decimals(rng);
        const bool negative = (i % 2) == 1;
        // The value m.5 x 10^-p, written out.
        std::string digits = std::to_string(m);
        // Leading zeros keep at least one digit before the point. With m 42 and p 3, digits
        // becomes "0042", and the tie becomes "0.0425".
        if (static_cast<int>(digits.size()) <= p)
            digits.insert(0, static_cast<std::size_t>(p + 1) - digits.size(), '0');
        const std::string tie = (negative ? "-" : "") + digits.substr(0, digits.size() - static_cast<std::size_t>(p)) +
                                "." + digits.substr(digits.size() - static_cast<std::size_t>(p)) + "5";
        // up is m + 1 written the same way, which is the away-from-zero result. For m 42 and p 3
        // it becomes "0043", which gives "0.043". For m 7 and p 0 the tie is "7.5" and no point is
        // added, so the expected text is "8".
        std::string up = std::to_string(m + 1);
        if (static_cast<int>(up.size()) <= p) up.insert(0, static_cast<std::size_t>(p + 1) - up.size(), '0');
        std::string expected = (negative ? "-" : "") + up.substr(0, up.size() - static_cast<std::size_t>(p));
        if (p > 0) expected += "." + up.substr(up.size() - static_cast<std::size_t>(p));
        // strtod turns the tie text into the nearest double. ASSERT stops at the first wrong tie
        // and prints its text.
        ASSERT_EQ(format_fixed(std::strtod(tie.c_str(), nullptr), p), expected) << tie;
    }
}

// Random formats and values: nothing breaks, and error 1109 comes exactly
// when there are more values than "%" signs.
TEST(FormatTextProperties, RandomFormatsRaiseOnlyOnLeftoverValues) {
    std::mt19937_64 rng(1109);
    // '%' appears three times in the alphabet so that fields are drawn often. Bytes are picked one
    // at a time, so the multi-byte character can end up split in a format.
    const std::string alphabet = "%%%-0123456789.fegduxcsFD /\xc3\xa9\n";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> count(0, 5);
    // The samples cover every value kind plus awkward reals: negative zero, a tie at two decimals,
    // a huge value whose fixed rendering is long, the smallest subnormal, and an empty string.
    const std::vector<FormatValue> samples = {-12LL,
                                              0LL,
                                              255LL,
                                              -0.0,
                                              0.075,
                                              -1234.5678,
                                              1e300,
                                              5e-324,
                                              FmtChar{U'A'},
                                              FmtChar{U'\u00e9'},
                                              std::string("h\xc3\xa9llo"),
                                              std::string("")};
    std::uniform_int_distribution<std::size_t> sample(0, samples.size() - 1);
    for (int i = 0; i < 20000; ++i) {
        std::string fmt;
        for (int k = length(rng); k > 0; --k) fmt += alphabet[pick(rng)];
        std::vector<FormatValue> values;
        for (int k = count(rng); k > 0; --k) values.push_back(samples[sample(rng)]);
        // Raw '%' bytes are counted, so "%%" counts as two fields, matching the "%%" case. More
        // values than that must throw RuntimeError; otherwise no format may throw, however
        // malformed.
        const auto percents = static_cast<std::size_t>(std::count(fmt.begin(), fmt.end(), '%'));
        if (values.size() > percents) {
            EXPECT_THROW(format_text(fmt, values), RuntimeError) << fmt;
        } else {
            EXPECT_NO_THROW(format_text(fmt, values)) << fmt;
        }
    }
}

struct RealGCase {
    double value;
    std::string expected;
};

void PrintTo(const RealGCase& c, std::ostream* os) { *os << c.value; }

class FormatRealGCase : public ::testing::TestWithParam<RealGCase> {};

// By these cases, format_real_g keeps 11 significant digits and decides on exponent form after
// rounding. For example, 999999999.999999 rounds to 1000000000 and shows as "1e+09".
// 9.999999999999e-11 rounds up to 1e-10 and stays in fixed form, while 9.9999e-11 goes to exponent
// form.
TEST_P(FormatRealGCase, ElevenDigitsAndExponentBorders) {
    const RealGCase& c = GetParam();
    EXPECT_EQ(format_real_g(c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Borders, FormatRealGCase,
    ::testing::Values(RealGCase{0.0, "0"}, RealGCase{-0.0, "0"}, RealGCase{1.0, "1"}, RealGCase{171.0, "171"},
                      RealGCase{-2.25, "-2.25"}, RealGCase{0.1 + 0.2, "0.3"}, RealGCase{1.0 / 3, "0.33333333333"},
                      RealGCase{2.0 / 3, "0.66666666667"}, RealGCase{12345.678901234, "12345.678901"},
                      RealGCase{999999999.0, "999999999"}, RealGCase{999999999.99, "999999999.99"},
                      RealGCase{999999999.999999, "1e+09"}, RealGCase{1e9, "1e+09"}, RealGCase{-1e9, "-1e+09"},
                      RealGCase{1.5e9, "1.5e+09"}, RealGCase{80e9, "8e+10"},
                      RealGCase{123456789012.0, "1.2345678901e+11"}, RealGCase{1e300, "1e+300"},
                      RealGCase{1e-10, "0.0000000001"}, RealGCase{1.5e-10, "0.00000000015"},
                      RealGCase{9.999999999999e-11, "0.0000000001"}, RealGCase{9.9999e-11, "9.9999e-11"},
                      RealGCase{1e-11, "1e-11"}, RealGCase{-1e-11, "-1e-11"}, RealGCase{5e-324, "5e-324"},
                      RealGCase{kInf, "inf"}, RealGCase{-kInf, "-inf"}, RealGCase{kNaN, "nan"}));

// Each format here has more values than "%" signs. ADD_FAILURE catches a call that returns, and
// the catch checks that the error's number is err::kFormatOverrun.
TEST(FormatOverrun, ValuesLeftOverRaise1109) {
    const std::vector<std::vector<FormatValue>> cases = {{1LL, 2LL}, {std::string("x")}};
    const std::vector<std::string> formats = {"%d", "no percent"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(formats[i]);
        try {
            format_text(formats[i], cases[i]);
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, err::kFormatOverrun);
        }
    }
    // The variadic format follows the same rule: "%/%" with three values throws, while "%/%/%"
    // uses them all.
    EXPECT_THROW(format("", 1), RuntimeError);
    EXPECT_THROW(format("%/%", 3, 7, 2026), RuntimeError);
    EXPECT_NO_THROW(format("%/%/%", 3, 7, 2026));
}

// Width and precision are capped at 1024. A width too large for any integer type still gives a
// 1024-character field with the value right-aligned. The precision gives "0." followed by 1024
// digits.
TEST(FormatLimits, HugeWidthAndPrecisionAreCapped) {
    const std::string wide = format("%99999999999999999999", 1);
    EXPECT_EQ(wide.size(), 1024u);
    EXPECT_EQ(wide.back(), '1');
    const std::string precise = format("%.99999999999f", 0.5);
    EXPECT_EQ(precise.size(), 2u + 1024u);
    EXPECT_EQ(precise.substr(0, 4), "0.50");
}

TEST(FormatConvenience, TakesAnyMixOfValueKinds) {
    const std::string sv = "sv";
    // The variadic arguments may be char, char32_t, string_view, a literal, string, unsigned,
    // float or FmtChar. The char32_t comes out as UTF-8 bytes, and 0.5f widens exactly to 0.5.
    EXPECT_EQ(format("%|%|%|%|%|%|%|%", 'x', U'\u00e9', std::string_view(sv), "lit", sv, 7u, 0.5f, FmtChar{U'y'}),
              "x|\xC3\xA9|sv|lit|sv|7|0.5|y");
    EXPECT_EQ(format("%d", static_cast<short>(-3)), "-3");
    // A bool is taken as the integer 1, so "%d" prints "1" and not "true".
    EXPECT_EQ(format("%d", true), "1");
    EXPECT_EQ(format("no values"), "no values");
}

// One line of a result table, in the order the line formats take the fields.
struct Line {
    std::string name;
    std::string group;
    double protein, proEf, calories, fat;
    std::string pms;
    double cholesterol, sodium, fiber;

    // The fat share (fat * 9) / calories is computed here, between fat and pms. For tuna that is
    // 72 / 171 ≈ 0.421, which prints as "0.42" under "%2.2f".
    std::string render(std::string_view fmt) const {
        return format(fmt, name, group, protein, proEf, calories, fat, (fat * 9) / calories, pms, cholesterol, sodium,
                      fiber);
    }
};

// The three formats differ only in their ending (a trailing space, nothing, or a newline), so the
// first and second lines are 76 and 75 characters.
constexpr std::string_view kFirstFoodFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3 ";
constexpr std::string_view kSecondFoodFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3";
constexpr std::string_view kCandidateFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3\n";

TEST(ResultLines, MatchTheTableCharacterForCharacter) {
    // tuna alone.
    const Line tuna{"tuna", "m", 19, 1.5, 171, 8, "2.9/2.9/1.7", 17, 354, 0};
    // lentils (4 g protein, 172 kcal, 1 g fat, 3 mg sodium, 6 g fibre) with
    // rice brown (3, 230, 1, 5, 1), pair credit 2 + 1.
    const Line rice{"rice brown", "g",        (4.0 + 3.0) + 3.0, 4.5,       172.0 + 230.0,
                    1.0 + 1.0,    ".2/.1/.1", 0.0 + 0.0,         3.0 + 5.0, 6.0 + 1.0};
    // tuna as the third food after that pair.
    const Line third{"tuna",
                     "m",
                     rice.protein + 19.0 + 0.0,
                     6.0,
                     rice.calories + 171.0,
                     rice.fat + 8.0,
                     "2.9/2.9/1.7",
                     rice.cholesterol + 17.0,
                     rice.sodium + 354.0,
                     rice.fiber + 0.0};
    // The blank record: no name, one-blank group and pms, 1 kcal.
    const Line blank{"", " ", 0, 0, 1, 0, " ", 0, 0, 0};

    // pms "2.9/2.9/1.7" exactly fills "%11". The group "m" fills "%1", and "%4.1f" on 19 prints
    // "19.0".
    const std::string first = tuna.render(kFirstFoodFormat);
    EXPECT_EQ(first, " tuna              m   19.0  1.5  171   8  0.42 2.9/2.9/1.7  17    354    0 ");
    EXPECT_EQ(first.size(), 76u);

    // rice sums the pair: protein 10, calories 402 and fat 2, giving a fat share of 18 / 402 ≈
    // 0.045, shown as "0.04". The short pms is right-aligned in its 11 columns.
    const std::string second = rice.render(kSecondFoodFormat);
    EXPECT_EQ(second, " rice brown        g   10.0  4.5  402   2  0.04    .2/.1/.1   0      8    7");
    EXPECT_EQ(second.size(), 75u);

    EXPECT_EQ(third.render(kCandidateFormat),
              " tuna              m   29.0  6.0  573  10  0.16 2.9/2.9/1.7  17    362    7\n");

    // The blank record's 1 kcal keeps the fat share at 0 / 1 = 0, shown as "0.00". "%-16" on an
    // empty name gives 16 spaces, so the line keeps its 76 characters.
    const std::string empty = blank.render(kFirstFoodFormat);
    EXPECT_EQ(empty, "                        0.0  0.0    1   0  0.00               0      0    0 ");
    EXPECT_EQ(empty.size(), 76u);
}

TEST(ResultLines, FullPmsFillsItsColumnsAndZeroProEfHasNoSign) {
    // A proEf of about -4.4e-16 rounds to zero and prints "0.0" with no minus. The fat share is 81
    // / 115 ≈ 0.704, shown as "0.70".
    const Line cheese{"cheddar cheese", "d", 5, -4.440892098500626e-16, 115, 9, "0.3/2.7/6.0", 30, 176, 0};
    EXPECT_EQ(cheese.render(kSecondFoodFormat),
              " cheddar cheese    d    5.0  0.0  115   9  0.70 0.3/2.7/6.0  30    176    0");
}

TEST(ListFoodsLine, TunaWithItsServing) {
    const std::string line = format(" %-16 %3 %-54\n", "tuna", "f", "canned in oil, drained, 5/8 cup, 3 1/2 oz");
    EXPECT_EQ(line, " tuna               f canned in oil, drained, 5/8 cup, 3 1/2 oz             \n");
    // "%3" right-aligns "f" to "  f", and "%-54" pads the serving text on the right. The total
    // length confirms both widths.
    EXPECT_EQ(line.size(), 1u + 16 + 1 + 3 + 1 + 54 + 1);
}

TEST(UtilityLines, DateTimeAndFreeSpace) {
    EXPECT_EQ(format("%/%/%", 3, 7, 2026), "3/7/2026");
    EXPECT_EQ(format("%/%/%", 12, 31, 1999), "12/31/1999");
    // "%2" pads single-digit hours, minutes and seconds with a space, not a zero.
    EXPECT_EQ(format("%2:%2:%2", 9, 5, 3), " 9: 5: 3");
    EXPECT_EQ(format("%2:%2:%2", 23, 59, 59), "23:59:59");
    // A char prints as its character. 80e9 with no letter uses the plain real rendering, so it
    // prints as all digits with no exponent.
    EXPECT_EQ(format(" Drive % has % bytes free space\n", 'C', 80e9), " Drive C has 80000000000 bytes free space\n");
    EXPECT_EQ(format(" Drive % has % bytes free space\n", "/home", 1234567.0),
              " Drive /home has 1234567 bytes free space\n");
}

TEST(ChartTexts, DriverNumberShareAndEfficiency) {
    EXPECT_EQ(format("%d", 9), "9");
    EXPECT_EQ(format("%3.2f", 72.0 / 171.0), "0.42");
    // 9.0 / 120.0 is stored just below 0.075, but its shortest form 0.075 is a tie, so it rounds
    // away from zero to "0.08".
    EXPECT_EQ(format("%3.2f", 9.0 / 120.0), "0.08");
    EXPECT_EQ(format("%5.1f", 4.5), "  4.5");
    EXPECT_EQ(format("%5.1f", 27.0), " 27.0");
}

}  // namespace
}  // namespace dt
