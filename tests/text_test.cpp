// The text helpers, on byte texts and character texts alike.
#include "platform/files/text.h"

#include <climits>

#include <gtest/gtest.h>

namespace dt {
namespace {

// Each test runs on std::string and std::u32string; T(...) turns an ASCII
// literal into the text type under test.
template <class S>
class Text : public ::testing::Test {
protected:
    // Copies each ASCII byte into S's character type, so one literal serves both text types.
    static S T(std::string_view ascii) { return S(ascii.begin(), ascii.end()); }
    using Char = typename S::value_type;
};

using TextTypes = ::testing::Types<std::string, std::u32string>;
// Each typed test runs once for std::string and once for std::u32string.
TYPED_TEST_SUITE(Text, TextTypes);

TYPED_TEST(Text, LengthCountsCharacters) {
    EXPECT_EQ(text_length(this->T("")), 0);
    EXPECT_EQ(text_length(this->T("no salt here")), 12);
}

// text_slice takes a 1-based start and a length: (15, 13) covers characters 15 to 27. Start 29 is
// one past the 28 characters and is allowed only with length 0.
TYPED_TEST(Text, SliceIsOneBased) {
    const auto s = this->T("no salt here; low salt there");
    EXPECT_EQ(text_slice(s, 1, 15), this->T("no salt here; l"));
    EXPECT_EQ(text_slice(s, 15, 13), this->T("low salt ther"));
    EXPECT_EQ(text_slice(s, 28, 1), this->T("e"));
    EXPECT_EQ(text_slice(s, 29, 0), this->T("")) << "an empty slice just past the end";
    EXPECT_EQ(text_slice(s, 1, 28), s);
}

TYPED_TEST(Text, SliceBeyondTheTextIsError1601) {
    const auto s = this->T("salt");
    // Each pair is out of range: a start below 1, a start two past the end, an end past the text,
    // or a negative length. With INT_MAX for both, start plus length overflows int, and this must
    // still raise the error.
    const std::pair<int, int> beyond[] = {{0, 1}, {-3, 2}, {1, 5}, {4, 2}, {6, 0}, {2, -1}, {INT_MAX, INT_MAX}};
    for (auto [pos, len] : beyond) {
        try {
            text_slice(s, pos, len);
            ADD_FAILURE() << "no error for " << pos << ", " << len;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, 1601);
        }
    }
}

TYPED_TEST(Text, FrontGivesNoResultOnATooShortText) {
    const auto s = this->T("lentils");
    EXPECT_EQ(text_front(s, 3), this->T("len"));
    EXPECT_EQ(text_front(s, 7), s);
    EXPECT_EQ(text_front(s, 0), this->T(""));
    // No result for a count longer than the text or a negative one.
    EXPECT_FALSE(text_front(s, 8));
    EXPECT_FALSE(text_front(s, -1));
}

TYPED_TEST(Text, FirstChar) {
    EXPECT_EQ(text_first_char(this->T("C:\\")), typename TestFixture::Char('C'));
    EXPECT_FALSE(text_first_char(this->T("")));
}

TYPED_TEST(Text, SearchGivesTheOneBasedPosition) {
    const auto s = this->T("no salt here; low salt there");
    // The result is the 1-based position of the first occurrence: "salt" also occurs at 19, but 4
    // is returned.
    EXPECT_EQ(text_search(s, this->T("salt")), 4);
    EXPECT_EQ(text_search(s, this->T("no")), 1);
    EXPECT_EQ(text_search(s, this->T("there")), 24);
    EXPECT_FALSE(text_search(s, this->T("Salt"))) << "exact case";
    EXPECT_FALSE(text_search(s, this->T("pepper")));
    EXPECT_FALSE(text_search(s, this->T(""))) << "nothing to look for";
    EXPECT_FALSE(text_search(this->T(""), this->T("x")));
}

TYPED_TEST(Text, ToIntAcceptsBlanksAndALeadingMinus) {
    // Spaces and tabs are accepted around the digits but not inside them. Only '-' may lead.
    // INT_MAX and INT_MIN are accepted exactly, and anything one beyond them has no result.
    const std::pair<std::string_view, std::optional<int>> table[] = {
        {"30", 30},
        {" 30 ", 30},
        {"-7", -7},
        {"112", 112},
        {"20          ", 20},
        {"\t5\t", 5},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"30a", std::nullopt},
        {"3 0", std::nullopt},
        {"- 7", std::nullopt},
        {"+7", std::nullopt},
        {"--7", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (auto [text, value] : table) EXPECT_EQ(text_to_int(this->T(text)), value) << "\"" << text << "\"";
}

TYPED_TEST(Text, ToLowerChangesAsciiLettersOnly) {
    // '@', '[' and '`' sit next to the letter ranges and must stay unchanged.
    EXPECT_EQ(to_lower(this->T("TUN Len 3-Z@[`")), this->T("tun len 3-z@[`"));
    using C = typename TestFixture::Char;
    EXPECT_EQ(to_lower(C('E')), C('e'));
    EXPECT_EQ(to_lower(C('e')), C('e'));
    EXPECT_EQ(to_lower(C('[')), C('['));
}

// Each of the first 256 characters, or bytes (Latin-1 letters among them):
// only a-z change, whatever the locale.
TYPED_TEST(Text, ToUpperChangesAsciiLettersOnly) {
    using C = typename TestFixture::Char;
    constexpr std::string_view small = "abcdefghijklmnopqrstuvwxyz", capital = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 256; ++i) {
        const C c = static_cast<C>(i);
        // Only values below 128 are looked up. For std::string, bytes 128-255 come from a char
        // cast and must pass through unchanged.
        const std::size_t at = i < 128 ? small.find(static_cast<char>(i)) : std::string_view::npos;
        EXPECT_EQ(to_upper(c), at == std::string_view::npos ? c : C(capital[at])) << i;
    }
    // '{' comes right after 'z' and stays unchanged.
    EXPECT_EQ(to_upper(this->T("tun Len 3-z@[`{")), this->T("TUN LEN 3-Z@[`{"));
}

TEST(TextNonAscii, ToLowerLeavesOtherCharactersAlone) {
    EXPECT_EQ(to_lower(U"ÄÉ Ω"), U"ÄÉ Ω");
    // In the byte text, the bytes of the multi-byte character are left as they are, while the
    // ASCII 'X' becomes 'x'.
    EXPECT_EQ(to_lower(std::string("\xC3\x84X")), "\xC3\x84x");
    EXPECT_EQ(to_lower(U'Ä'), U'Ä');
}

TEST(TextNonAscii, ToUpperLeavesOtherCharactersAlone) {
    EXPECT_EQ(to_upper(U"äé ω"), U"äé ω");
    EXPECT_EQ(to_upper(std::string("\xC3\xA4x")), "\xC3\xA4X");
}

TEST(TextNonAscii, CharacterTextsCountCharactersNotBytes) {
    const std::u32string s = U"Crème brûlée";
    // The u32string holds 12 code points, so û is character 9 and the slice (7, 6) is "brûlée".
    EXPECT_EQ(text_length(s), 12);
    EXPECT_EQ(text_slice(s, 7, 6), U"brûlée");
    EXPECT_EQ(text_search(s, std::u32string(U"û")), 9);
}

}  // namespace
}  // namespace dt
