#include "platform/editor/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace dt {
namespace {

using namespace std::string_literals;

struct RoundTrip {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::size_t lines;
    std::size_t size;  // characters, each line end one
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class TextBufferRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TextBufferRoundTrip, BytesComeBackAsTheyWere) {
    const RoundTrip& c = GetParam();
    const TextBuffer b(c.bytes);
    EXPECT_EQ(b.bytes(), c.bytes) << c.what;
    EXPECT_EQ(b.encoding(), c.encoding) << c.what;
    EXPECT_EQ(b.line_count(), c.lines) << c.what;
    EXPECT_EQ(b.size(), c.size) << c.what;
    EXPECT_EQ(b.offset_of(b.end()), b.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextBufferRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", "", TextEncoding::utf8, 1, 0},
        RoundTrip{"no line end", "abc", TextEncoding::utf8, 1, 3},
        RoundTrip{"LF", "ab\ncd\n", TextEncoding::utf8, 3, 6},
        RoundTrip{"CR LF", "ab\r\ncd\r\n", TextEncoding::utf8, 3, 6},
        RoundTrip{"mixed", "a\r\nb\nc\r\n", TextEncoding::utf8, 4, 6},
        RoundTrip{"only line ends", "\n\r\n\n", TextEncoding::utf8, 4, 3},
        RoundTrip{"lone CR is a character", "a\rb\r", TextEncoding::utf8, 1, 4},
        RoundTrip{"NUL bytes", "a\0b\n\0"s, TextEncoding::utf8, 2, 5},
        RoundTrip{"UTF-8 multibyte", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n", TextEncoding::utf8, 2, 9},
        RoundTrip{"code page 437", "\x82l\x82ment \xE1\r\n\xFF", TextEncoding::cp437, 2, 11},
        RoundTrip{"truncated UTF-8 is code page 437", "ab\xC3", TextEncoding::cp437, 1, 3},
        RoundTrip{"Ctrl-Z at the end", "x\n\x1A", TextEncoding::utf8, 2, 3}),
    test::caseName<RoundTrip>);

TEST(TextBuffer, DecodesByEncoding) {
    EXPECT_EQ(TextBuffer("caf\xC3\xA9").line(0), U"café");
    EXPECT_EQ(TextBuffer("caf\x82").line(0), U"café");  // 0x82 is é in code page 437
    EXPECT_EQ(TextBuffer("\xE1\xB0").line(0), U"ß░");
}

TEST(TextBuffer, OffsetsCountEachLineEndOnce) {
    for (const std::string& text : {"ab\ncd\n\nef"s, "ab\r\ncd\r\n\r\nef"s}) {
        const TextBuffer b(text);
        EXPECT_EQ(b.size(), 9u);
        EXPECT_EQ(b.offset_of({1, 0}), 3u);
        EXPECT_EQ(b.offset_of({2, 0}), 6u);
        EXPECT_EQ(b.offset_of({3, 2}), 9u);
        EXPECT_EQ(b.pos_at(5), (TextPos{1, 2}));
        EXPECT_EQ(b.pos_at(6), (TextPos{2, 0}));
        EXPECT_EQ(b.pos_at(1000), (TextPos{3, 2}));
        for (std::size_t o = 0; o <= b.size(); ++o) EXPECT_EQ(b.offset_of(b.pos_at(o)), o) << o;
        // Places beyond a line or the text are taken back to them.
        EXPECT_EQ(b.offset_of({0, 99}), 2u);
        EXPECT_EQ(b.offset_of({99, 0}), 9u);
    }
}

TEST(TextBuffer, NextStepsOverLineEnds) {
    const TextBuffer b("ab\nc");
    EXPECT_EQ(b.next({0, 1}), (TextPos{0, 2}));
    EXPECT_EQ(b.next({0, 2}), (TextPos{1, 0}));
    EXPECT_EQ(b.next({1, 1}), (TextPos{1, 1}));
}

struct Edit {
    const char* what;
    std::string before;
    TextPos from, to;        // erase between them, then insert at the earlier
    std::u32string insert;
    std::string after;
    TextPos cursor;          // where the insert leaves the cursor
};

[[maybe_unused]] void PrintTo(const Edit& c, std::ostream* os) { *os << c.what; }

class TextBufferEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(TextBufferEdit, EraseThenInsert) {
    const Edit& c = GetParam();
    TextBuffer b(c.before);
    b.erase(c.from, c.to);
    const TextPos at = b.insert(std::min(c.from, c.to), c.insert);
    EXPECT_EQ(b.bytes(), c.after) << c.what;
    EXPECT_EQ(at, c.cursor) << c.what;
    EXPECT_EQ(b.size(), TextBuffer(c.after).size()) << c.what << ": the character count kept up";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferEdit,
    ::testing::Values(
        Edit{"insert a character", "abc\n", {0, 1}, {0, 1}, U"X", "aXbc\n", {0, 2}},
        Edit{"split a line (LF)", "abcd\n", {0, 2}, {0, 2}, U"\n", "ab\ncd\n", {1, 0}},
        Edit{"split a line (CR LF)", "abcd\r\nz\r\n", {0, 2}, {0, 2}, U"\n", "ab\r\ncd\r\nz\r\n", {1, 0}},
        Edit{"several lines into one", "ac", {0, 1}, {0, 1}, U"1\n2\n3", "a1\n2\n3c", {2, 1}},
        Edit{"new line ends take the first one's style", "a\r\nb\nc", {2, 1}, {2, 1}, U"\nd", "a\r\nb\nc\r\nd",
             {3, 1}},
        Edit{"the cut line keeps its own end", "ab\ncd\r\nef", {1, 1}, {1, 1}, U"\n", "ab\nc\nd\r\nef", {2, 0}},
        Edit{"join two lines", "ab\r\ncd\r\n", {0, 2}, {1, 0}, U"", "abcd\r\n", {0, 2}},
        Edit{"erase across lines keeps the last one's end", "ab\ncd\r\nef\nz", {0, 1}, {2, 1}, U"", "af\nz",
             {0, 1}},
        Edit{"erase backwards is the same", "abc\ndef", {1, 1}, {0, 1}, U"", "aef", {0, 1}},
        Edit{"erase everything", "a\nb\n", {0, 0}, {2, 0}, U"", "", {0, 0}},
        Edit{"insert into an empty text", "", {0, 0}, {0, 0}, U"x\ny", "x\ny", {1, 1}}),
    test::caseName<Edit>);

TEST(TextBuffer, OverwriteReplacesOrAppends) {
    TextBuffer b("ab\ncd");
    b.overwrite({0, 0}, U'X');
    b.overwrite({0, 2}, U'Y');  // at the line's end: added, the line end stays
    EXPECT_EQ(b.bytes(), "XbY\ncd");
    EXPECT_EQ(b.size(), 6u);
}

TEST(TextBuffer, SliceAndJoinedUseOneLineFeedPerLineEnd) {
    const TextBuffer b("one\r\ntwo\r\nthree");
    EXPECT_EQ(b.slice({0, 1}, {2, 2}), U"ne\ntwo\nth");
    EXPECT_EQ(b.slice({2, 2}, {0, 1}), U"ne\ntwo\nth");
    EXPECT_EQ(b.slice({1, 1}, {1, 2}), U"w");
    EXPECT_EQ(b.joined(), U"one\ntwo\nthree");
    EXPECT_EQ(b.joined().size(), b.size());
}

TEST(TextBuffer, CanHoldFollowsTheEncoding) {
    const TextBuffer cp("\x82");
    EXPECT_TRUE(cp.can_hold(U'é'));
    EXPECT_TRUE(cp.can_hold(U'a'));
    EXPECT_FALSE(cp.can_hold(U'€'));
    EXPECT_FALSE(cp.can_hold(U'😀'));
    const TextBuffer utf("x");
    EXPECT_TRUE(utf.can_hold(U'€'));
    EXPECT_TRUE(utf.can_hold(U'😀'));
}

TEST(TextBuffer, CodePage437TextIsWrittenBackInIt) {
    TextBuffer b("\x82t\x82\n");
    b.insert({1, 0}, U"ß°");
    EXPECT_EQ(b.bytes(), "\x82t\x82\n\xE1\xF8");
}

struct Find {
    const char* what;
    std::u32string needle;
    TextPos from;
    bool ignore_case;
    std::optional<TextPos> at;
    bool wrapped;
};

[[maybe_unused]] void PrintTo(const Find& c, std::ostream* os) { *os << c.what; }

class TextBufferFind : public ::testing::TestWithParam<Find> {};

// "one salt\nSALT two\nno salt here"
TEST_P(TextBufferFind, FindsTheNextOccurrence) {
    const Find& c = GetParam();
    const TextBuffer b("one salt\nSALT two\nno salt here");
    const auto m = b.find(c.needle, c.from, c.ignore_case);
    ASSERT_EQ(m.has_value(), c.at.has_value()) << c.what;
    if (!m) return;
    EXPECT_EQ(m->at, *c.at) << c.what;
    EXPECT_EQ(m->wrapped, c.wrapped) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferFind,
    ::testing::Values(Find{"from the start", U"salt", {0, 0}, false, TextPos{0, 4}, false},
                      Find{"at the place itself", U"salt", {0, 4}, false, TextPos{0, 4}, false},
                      Find{"exact case skips SALT", U"salt", {0, 5}, false, TextPos{2, 3}, false},
                      Find{"either case finds SALT", U"salt", {0, 5}, true, TextPos{1, 0}, false},
                      Find{"round from the end", U"one", {1, 0}, false, TextPos{0, 0}, true},
                      Find{"round to an earlier place on the same line", U"no", {2, 1}, false, TextPos{2, 0},
                           true},
                      Find{"absent", U"pepper", {0, 0}, true, std::nullopt, false},
                      Find{"empty needle finds nothing", U"", {0, 0}, true, std::nullopt, false},
                      Find{"no match across a line end", U"salt\nSALT", {0, 0}, true, std::nullopt, false},
                      Find{"needle longer than every line", U"one salt SALT two", {0, 0}, true, std::nullopt,
                           false}),
    test::caseName<Find>);

TEST(TextBuffer, LongLineEditsStayInPlace) {
    std::string line(1 << 20, 'a');
    line += "\nend";
    TextBuffer b(line);
    const TextPos at = b.insert({0, 1 << 19}, U"X");
    EXPECT_EQ(at, (TextPos{0, (1u << 19) + 1}));
    EXPECT_EQ(b.line(0)[1 << 19], U'X');
    EXPECT_EQ(b.size(), (1u << 20) + 5);
    EXPECT_EQ(b.line(1), U"end");
}

}  // namespace
}  // namespace dt
