/*
 * Tests TextBuffer, which reads bytes, picks UTF-8 or code page 437, and maps line and column
 * places to character offsets, where every line end counts as one character. The tests cover byte
 * round trips, edits, slices, case-folding search, borrowed input and very long lines, and they
 * compare random edits against Reference, a plain u32string model. The replaced global operator
 * new shares g_allocations_left with the out-of-memory test, which sets it before one edit and
 * must set it back to -1 before any assertion, since gtest allocates too.
 */
#include "platform/editor/text_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/unicode.h"
#include "support/case_name.h"

// Allocations fail on purpose here: this many more succeed, then the next
// throws std::bad_alloc (-1: no limit).
namespace {
std::atomic<long> g_allocations_left{-1};
}  // namespace

// With the counter at n ≥ 0, n more allocations succeed and the next one throws. A zero size is
// raised to 1 so that malloc still returns a distinct block.
void* operator new(std::size_t size) {
    if (long left = g_allocations_left.load(); left >= 0) {
        if (left == 0) throw std::bad_alloc();
        g_allocations_left = left - 1;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Not inlined, so that GCC does not take the free() for a mismatch with new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// Both forms of delete hand the block to free, which matches the malloc in operator new; the size
// is ignored.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace dt {
namespace {

using namespace std::string_literals;

// One read-in case: lines is the number of line ends plus one. For "ab\r\ncd\r\n" that gives 3
// lines, and size is 4 letters plus 2 line ends, which is 6.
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
    // The end place maps to the offset just past the last character, which equals size().
    EXPECT_EQ(b.offset_of(b.end()), b.size()) << c.what;
}

// Only LF and CR LF end a line: "\n\r\n\n" has three line ends, so 4 lines but a size of 3. In
// "a\rb\r" each CR is an ordinary character, giving 1 line of 4. Bytes that are not complete UTF-8
// switch the whole text to code page 437, one character per byte.
INSTANTIATE_TEST_SUITE_P(
    Files, TextBufferRoundTrip,
    ::testing::Values(RoundTrip{"empty", "", TextEncoding::utf8, 1, 0},
                      RoundTrip{"no line end", "abc", TextEncoding::utf8, 1, 3},
                      RoundTrip{"LF", "ab\ncd\n", TextEncoding::utf8, 3, 6},
                      RoundTrip{"CR LF", "ab\r\ncd\r\n", TextEncoding::utf8, 3, 6},
                      RoundTrip{"mixed", "a\r\nb\nc\r\n", TextEncoding::utf8, 4, 6},
                      RoundTrip{"only line ends", "\n\r\n\n", TextEncoding::utf8, 4, 3},
                      RoundTrip{"lone CR is a character", "a\rb\r", TextEncoding::utf8, 1, 4},
                      RoundTrip{"NUL bytes", "a\0b\n\0"s, TextEncoding::utf8, 2, 5},
                      RoundTrip{"UTF-8 multibyte", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n", TextEncoding::utf8, 2,
                                9},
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
        // pos_at and offset_of undo each other at every offset from 0 to size.
        for (std::size_t o = 0; o <= b.size(); ++o) EXPECT_EQ(b.offset_of(b.pos_at(o)), o) << o;
        // Places beyond a line or the text are taken back to them.
        EXPECT_EQ(b.offset_of({0, 99}), 2u);
        // A line past the last one is clamped to the end of the text, offset 9.
        EXPECT_EQ(b.offset_of({99, 0}), 9u);
    }
}

// next moves from a line's end to the start of the next line, and it stays put at the end of the
// text.
TEST(TextBuffer, NextStepsOverLineEnds) {
    const TextBuffer b("ab\nc");
    EXPECT_EQ(b.next({0, 1}), (TextPos{0, 2}));
    EXPECT_EQ(b.next({0, 2}), (TextPos{1, 0}));
    EXPECT_EQ(b.next({1, 1}), (TextPos{1, 1}));
}

struct Edit {
    const char* what;
    std::string before;
    TextPos from, to;  // erase between them, then insert at the earlier
    std::u32string insert;
    std::string after;
    TextPos cursor;  // where the insert leaves the cursor
};

[[maybe_unused]] void PrintTo(const Edit& c, std::ostream* os) { *os << c.what; }

class TextBufferEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(TextBufferEdit, EraseThenInsert) {
    const Edit& c = GetParam();
    TextBuffer b(c.before);
    b.erase(c.from, c.to);
    // After the erase, the earlier of the two places is where the text was cut. insert returns the
    // place just after what it inserted.
    const TextPos at = b.insert(std::min(c.from, c.to), c.insert);
    EXPECT_EQ(b.bytes(), c.after) << c.what;
    EXPECT_EQ(at, c.cursor) << c.what;
    // Comparing with a buffer built from the resulting bytes shows that the running character
    // count was updated by the edits.
    EXPECT_EQ(b.size(), TextBuffer(c.after).size()) << c.what << ": the character count kept up";
}

// An inserted '\n' is written in the style of the text's first line end: CR LF in "a\r\nb\nc". A
// split or erase keeps the end of the line it takes its end from. Erasing {0,1}..{2,1} in
// "ab\ncd\r\nef\nz" leaves "a" + "f\nz".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferEdit,
    ::testing::Values(
        Edit{"insert a character", "abc\n", {0, 1}, {0, 1}, U"X", "aXbc\n", {0, 2}},
        Edit{"split a line (LF)", "abcd\n", {0, 2}, {0, 2}, U"\n", "ab\ncd\n", {1, 0}},
        Edit{"split a line (CR LF)", "abcd\r\nz\r\n", {0, 2}, {0, 2}, U"\n", "ab\r\ncd\r\nz\r\n", {1, 0}},
        Edit{"several lines into one", "ac", {0, 1}, {0, 1}, U"1\n2\n3", "a1\n2\n3c", {2, 1}},
        Edit{"new line ends take the first one's style", "a\r\nb\nc", {2, 1}, {2, 1}, U"\nd", "a\r\nb\nc\r\nd", {3, 1}},
        Edit{"the cut line keeps its own end", "ab\ncd\r\nef", {1, 1}, {1, 1}, U"\n", "ab\nc\nd\r\nef", {2, 0}},
        Edit{"join two lines", "ab\r\ncd\r\n", {0, 2}, {1, 0}, U"", "abcd\r\n", {0, 2}},
        Edit{"erase across lines keeps the last one's end", "ab\ncd\r\nef\nz", {0, 1}, {2, 1}, U"", "af\nz", {0, 1}},
        Edit{"erase backwards is the same", "abc\ndef", {1, 1}, {0, 1}, U"", "aef", {0, 1}},
        Edit{"erase everything", "a\nb\n", {0, 0}, {2, 0}, U"", "", {0, 0}},
        Edit{"insert into an empty text", "", {0, 0}, {0, 0}, U"x\ny", "x\ny", {1, 1}}),
    test::caseName<Edit>);

// Overwriting at a line's end inserts before the line end, so the size grows from 5 to 6.
TEST(TextBuffer, OverwriteReplacesOrAppends) {
    TextBuffer b("ab\ncd");
    b.overwrite({0, 0}, U'X');
    b.overwrite({0, 2}, U'Y');  // at the line's end: added, the line end stays
    EXPECT_EQ(b.bytes(), "XbY\ncd");
    EXPECT_EQ(b.size(), 6u);
}

// slice orders its two places itself, and each CR LF comes out as a single '\n'. That is why
// joined() has exactly size() characters.
TEST(TextBuffer, SliceAndJoinedUseOneLineFeedPerLineEnd) {
    const TextBuffer b("one\r\ntwo\r\nthree");
    EXPECT_EQ(b.slice({0, 1}, {2, 2}), U"ne\ntwo\nth");
    EXPECT_EQ(b.slice({2, 2}, {0, 1}), U"ne\ntwo\nth");
    EXPECT_EQ(b.slice({1, 1}, {1, 2}), U"w");
    EXPECT_EQ(b.joined(), U"one\ntwo\nthree");
    EXPECT_EQ(b.joined().size(), b.size());
}

// A code page 437 buffer holds only characters that its code page has, while a UTF-8 buffer holds
// any character.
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

// Characters inserted into a code page 437 text are written back as one code page byte each, so
// two bytes follow the existing line end.
TEST(TextBuffer, CodePage437TextIsWrittenBackInIt) {
    TextBuffer b("\x82t\x82\n");
    b.insert({1, 0}, U"ß°");
    EXPECT_EQ(b.bytes(), "\x82t\x82\n\xE1\xF8");
}

// at is empty when nothing matches; wrapped is true when the match lies before `from` and was
// found by going round from the start.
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

// A match that begins at `from` itself counts without wrapping. A match earlier on the same line
// as `from` wraps. Matches never span a line end, and an empty needle matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferFind,
    ::testing::Values(Find{"from the start", U"salt", {0, 0}, false, TextPos{0, 4}, false},
                      Find{"at the place itself", U"salt", {0, 4}, false, TextPos{0, 4}, false},
                      Find{"exact case skips SALT", U"salt", {0, 5}, false, TextPos{2, 3}, false},
                      Find{"either case finds SALT", U"salt", {0, 5}, true, TextPos{1, 0}, false},
                      Find{"round from the end", U"one", {1, 0}, false, TextPos{0, 0}, true},
                      Find{"round to an earlier place on the same line", U"no", {2, 1}, false, TextPos{2, 0}, true},
                      Find{"absent", U"pepper", {0, 0}, true, std::nullopt, false},
                      Find{"empty needle finds nothing", U"", {0, 0}, true, std::nullopt, false},
                      Find{"no match across a line end", U"salt\nSALT", {0, 0}, true, std::nullopt, false},
                      Find{"needle longer than every line", U"one salt SALT two", {0, 0}, true, std::nullopt, false}),
    test::caseName<Find>);

struct FoldedFind {
    const char* what;
    std::string text;  // the file's bytes
    std::u32string needle;
    std::optional<TextPos> at;  // from the start, either case
};

[[maybe_unused]] void PrintTo(const FoldedFind& c, std::ostream* os) { *os << c.what; }

class TextBufferFoldedFind : public ::testing::TestWithParam<FoldedFind> {};

TEST_P(TextBufferFoldedFind, ComparesByUnicodeCaseFolding) {
    const FoldedFind& c = GetParam();
    const TextBuffer b(c.text);
    const auto m = b.find(c.needle, {0, 0}, true);
    ASSERT_EQ(m.has_value(), c.at.has_value()) << c.what;
    if (m) {
        EXPECT_EQ(m->at, *c.at) << c.what;
    }
}

// Comparison goes by Unicode case folding: the sharp s folds to two letters, so it matches "SS"
// both ways, and the Kelvin sign folds to k. A match must end where the folding of a text
// character ends, so "mas" does not match the first half of the folded sharp s.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferFoldedFind,
    ::testing::Values(FoldedFind{"accented capitals", "menu\ncafé au lait\n", U"CAFÉ", TextPos{1, 0}},
                      FoldedFind{"accented small letters find capitals", "CAFÉ\n", U"café", TextPos{0, 0}},
                      FoldedFind{"in a code page 437 file", "20\r\ncaf\x82 cr\x8Ame\r\n", U"CAFÉ CRÈME", TextPos{1, 0}},
                      FoldedFind{"Greek, final sigma too", "ΛΟΓΟΣ", U"λογος", TextPos{0, 0}},
                      FoldedFind{"Cyrillic", "борщ", U"БОРЩ", TextPos{0, 0}},
                      FoldedFind{"sharp s by its two letters", "die Straße", U"STRASSE", TextPos{0, 4}},
                      FoldedFind{"two letters find a sharp s", "STRASSE", U"straße", TextPos{0, 0}},
                      FoldedFind{"half of a sharp s is no match", "Maße", U"mas", std::nullopt},
                      FoldedFind{"the Kelvin sign is a k", "5 kg", U"\u212AG", TextPos{0, 2}},
                      FoldedFind{"after a line end of CR LF", "a\r\nÉTÉ\r\n", U"été", TextPos{1, 0}},
                      FoldedFind{"never across a line end", "caf\nÉ", U"CAFÉ", std::nullopt},
                      FoldedFind{"a needle running past the end", "naïve", U"NAÏVETÉ", std::nullopt}),
    test::caseName<FoldedFind>);

// The line has 1048576 'a's. Inserting 'X' at column 524288 leaves the cursor at 524289, and the
// size becomes 1048576 + 1 + 1 line end + 3, which is (1 << 20) + 5.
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

// --- The model against a plain one ---------------------------------------------

// The text as one string of characters, a line end as '\n': what the
// editor, the application keys and the fuzzer's oracle see.
struct Reference {
    std::u32string text;

    std::size_t offset(TextPos p) const {
        std::size_t o = 0;
        for (std::size_t line = 0; line < p.line; ++line) o = text.find(U'\n', o) + 1;
        return o + p.col;
    }
    // Counts lines and columns by walking the first `offset` characters; `offset` must not exceed
    // the text's size.
    TextPos pos(std::size_t offset) const {
        TextPos p;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text[i] == U'\n') {
                ++p.line;
                p.col = 0;
            } else {
                ++p.col;
            }
        }
        return p;
    }
    // A match: from `i` on, the text folded character by character reads the
    // needle folded, ending where a character's folding ends.
    std::optional<TextBuffer::Match> find(std::u32string_view needle, std::size_t from, bool ignore_case) const {
        // at(i) folds the text one character at a time and gives up as soon as the folded run is
        // no longer a prefix of the folded needle. For "Maße" and "mas", the run goes "m", "ma",
        // "mass", and "mass" is not a prefix of "mas", so there is no match.
        const std::u32string want = ignore_case ? fold_case(needle) : std::u32string(needle);
        auto at = [&](std::size_t i) {
            std::u32string seen;
            for (std::size_t k = i; k < text.size() && seen.size() < want.size(); ++k) {
                seen += ignore_case ? fold_case(std::u32string_view(&text[k], 1)) : std::u32string(1, text[k]);
                if (!want.starts_with(seen)) return false;
            }
            return seen == want;
        };
        // The first pass runs from `from` to the end, and the second from 0 up to `from` with
        // wrapped set. The caller passes only needles without '\n'.
        for (std::size_t i = from; i < text.size(); ++i)
            if (at(i)) return TextBuffer::Match{pos(i), false};
        for (std::size_t i = 0; i < from && i < text.size(); ++i)
            if (at(i)) return TextBuffer::Match{pos(i), true};
        return std::nullopt;
    }
};

struct Differential {
    const char* what;
    unsigned seed;
    std::size_t start_bytes;  // the size of the text read in
    std::size_t longest_insert;
    bool code_page;  // the text read in holds bytes that are not UTF-8
};

[[maybe_unused]] void PrintTo(const Differential& c, std::ostream* os) { *os << c.what; }

class TextBufferDifferential : public ::testing::TestWithParam<Differential> {};

// Random edits on the model and on the reference, compared after each.
TEST_P(TextBufferDifferential, AgreesWithAPlainString) {
    const Differential& c = GetParam();
    std::mt19937 rng(c.seed);
    // Gives a value in [0, n), and 0 when n is 0 so that there is no modulo by zero.
    auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };

    // "\n" appears twice to make line ends more frequent. "\r\r\n" puts a lone CR before a CR LF,
    // and "\0"s keeps its NUL byte.
    const std::vector<std::string> pieces = {"a",  "b",    "Z",      " ",   "\t",    "\r",       "\n",
                                             "\n", "\r\n", "\r\r\n", "\0"s, "salt ", "\xC3\xA9", "\xE2\x82\xAC"};
    std::string bytes;
    while (bytes.size() < c.start_bytes) bytes += pieces[below(pieces.size())];
    // The appended byte is not valid UTF-8, so the whole text must read as code page 437, which
    // the next assertion checks.
    if (c.code_page) bytes += "\x82";
    TextBuffer buf(bytes);
    ASSERT_EQ(buf.encoding(), c.code_page ? TextEncoding::cp437 : TextEncoding::utf8);
    ASSERT_EQ(buf.check(), "");
    // The reference starts from the buffer's own decoding, with one '\n' per line end.
    Reference ref{buf.joined()};

    const std::u32string chars = U"ab Z\t\r\n\n\nxé€ÉßsS\0";  // letters of either case fold alike
    auto random_text = [&] {
        std::u32string t;
        // Most inserts have 1 to 6 characters; about one in eight has up to longest_insert
        // characters.
        const std::size_t n = 1 + below(rng() % 8 == 0 ? c.longest_insert : 6);
        while (t.size() < n) {
            const char32_t ch = chars[below(chars.size())];
            // Characters that a code page 437 buffer cannot hold are skipped, so both models
            // receive the same text.
            if (buf.can_hold(ch)) t += ch;
        }
        return t;
    };

    for (int step = 0; step < 300; ++step) {
        const std::size_t size = ref.text.size();
        const std::size_t a = below(size + 1), b = below(size + 1);
        const TextPos pa = buf.pos_at(a), pb = buf.pos_at(b);
        ASSERT_EQ(pa, ref.pos(a)) << "step " << step;
        // Insert has half the chances (cases 0 and 1); erase and overwrite have a quarter each.
        switch (rng() % 4) {
        case 0:
        case 1: {
            const std::u32string t = random_text();
            const TextPos after = buf.insert(pa, t);
            ref.text.insert(a, t);
            ASSERT_EQ(after, ref.pos(a + t.size())) << "step " << step;
            break;
        }
        case 2:
            buf.erase(pa, pb);
            ref.text.erase(std::min(a, b), std::max(a, b) - std::min(a, b));
            break;
        default: {
            char32_t ch = U'x';
            // One overwrite in three writes a CR, to put CRs next to line ends.
            if (rng() % 3 == 0) ch = U'\r';
            buf.overwrite(pa, ch);
            // The reference rule for overwrite: a character is replaced, but at the end of the
            // text or on a line end the new character is inserted instead.
            if (a < size && ref.text[a] != U'\n')
                ref.text[a] = ch;
            else
                ref.text.insert(a, 1, ch);
            break;
        }
        }
        ASSERT_EQ(buf.check(), "") << "step " << step;
        ASSERT_EQ(buf.size(), ref.text.size()) << "step " << step;
        ASSERT_EQ(buf.joined(), ref.text) << "step " << step;
        ASSERT_EQ(buf.line_count(), static_cast<std::size_t>(std::count(ref.text.begin(), ref.text.end(), U'\n')) + 1);

        // A few lines, places and slices, and a search.
        for (int k = 0; k < 4; ++k) {
            const std::size_t o = below(ref.text.size() + 1);
            const TextPos p = ref.pos(o);
            ASSERT_EQ(buf.pos_at(o), p) << "step " << step;
            ASSERT_EQ(buf.offset_of(p), o) << "step " << step;
            // p.col is the distance from the line's start. The line ends at the next '\n', or at
            // the end of the text when find gives npos.
            const std::size_t line_start = o - p.col;
            const std::size_t line_end = std::min(ref.text.find(U'\n', o), ref.text.size());
            ASSERT_EQ(buf.line(p.line), ref.text.substr(line_start, line_end - line_start)) << "step " << step;
            ASSERT_EQ(buf.line_length(p.line), line_end - line_start);
            // line_part returns at most 3 characters and stops at the line's end.
            ASSERT_EQ(buf.line_part(p.line, p.col, 3), ref.text.substr(o, std::min<std::size_t>(3, line_end - o)));
            const std::size_t o2 = below(ref.text.size() + 1);
            ASSERT_EQ(buf.slice(p, ref.pos(o2)), ref.text.substr(std::min(o, o2), std::max(o, o2) - std::min(o, o2)));
        }
        // On an empty text the needle is empty. Needles that are empty or cross a line end are
        // skipped, since buffer matches never span lines.
        const std::u32string needle = ref.text.substr(below(ref.text.size()), 1 + below(3));
        if (!needle.empty() && needle.find(U'\n') == std::u32string::npos) {
            const std::size_t from = below(ref.text.size() + 1);
            const bool fold = rng() % 2 == 0;
            const auto got = buf.find(needle, ref.pos(from), fold);
            const auto want = ref.find(needle, from, fold);
            ASSERT_EQ(got.has_value(), want.has_value()) << "step " << step;
            if (got) {
                ASSERT_EQ(got->at, want->at) << "step " << step;
                ASSERT_EQ(got->wrapped, want->wrapped) << "step " << step;
            }
        }
        // What would be saved reads back as the same text.
        const std::string saved = buf.bytes();
        // Reading the saved bytes back must give the same text and the same bytes again.
        const TextBuffer back(saved);
        ASSERT_EQ(back.joined(), ref.text) << "step " << step;
        ASSERT_EQ(back.bytes(), saved) << "step " << step;
    }
}

// Each case has a fixed seed, so a failing step can be reproduced.
INSTANTIATE_TEST_SUITE_P(Seeds, TextBufferDifferential,
                         ::testing::Values(Differential{"small UTF-8", 1, 40, 10, false},
                                           Differential{"small code page", 2, 40, 10, true},
                                           Differential{"empty start", 3, 0, 10, false},
                                           Differential{"many blocks", 4, 70000, 200, false},
                                           Differential{"many blocks, code page", 5, 70000, 200, true},
                                           Differential{"inserts that split blocks", 6, 20000, 90000, false},
                                           Differential{"inserts that split blocks, code page", 7, 20000, 90000, true},
                                           Differential{"mid-size", 8, 5000, 3000, false}),
                         test::caseName<Differential>);

// A text read in is not copied while it is not edited, and a borrowed one
// reads as the same text.
TEST(TextBuffer, BorrowedBytesReadAsTheText) {
    const std::string bytes = "one\r\ntwo\nthree";
    TextBuffer b = TextBuffer::borrowing(bytes);
    EXPECT_EQ(b.joined(), U"one\ntwo\nthree");
    b.insert({1, 3}, U"!");
    EXPECT_EQ(b.bytes(), "one\r\ntwo!\nthree");
    EXPECT_EQ(bytes, "one\r\ntwo\nthree");
}

// A 100 MB line and NUL bytes come back byte for byte, and the middle of
// the line is reached without decoding it whole.
TEST(TextBuffer, HundredMegabyteLineRoundTrips) {
    // The line has 104857600 bytes with a NUL at index 12345; the middle column is 52428800.
    std::string bytes(100u << 20, 'a');
    bytes[12345] = '\0';
    bytes += "\r\nend";
    TextBuffer b = TextBuffer::borrowing(bytes);
    EXPECT_EQ(b.line_count(), 2u);
    EXPECT_EQ(b.line_length(0), 100u << 20);
    const TextPos mid{0, 50u << 20};
    b.insert(mid, U"\u00e9");
    EXPECT_EQ(b.line_part(0, (50u << 20) - 1, 3), U"a\u00e9a");
    // Erasing the one inserted character restores the original bytes. EXPECT_TRUE on == keeps a
    // failure from printing two 100 MB strings.
    b.erase(mid, {0, (50u << 20) + 1});
    EXPECT_TRUE(b.bytes() == bytes);
}

// A character of two bytes over one of one, in a block that is full: the
// block is cut, and the model holds.
TEST(TextBuffer, AnOverwriteThatOverfillsABlockCutsIt) {
    std::string bytes(20000, 'a');
    TextBuffer b(bytes);
    // Inserting 65535 - 16384 = 49151 characters is expected to bring the first piece to exactly
    // 65535 bytes, as the assertion checks.
    b.insert({0, 0}, std::u32string(65535 - 16384, U'b'));
    ASSERT_EQ(b.pieces()[0].size(), 65535u);
    // Every character before column 40000 is one byte, so the column is also the byte index. The
    // two-byte character makes the full piece one byte too long.
    b.overwrite({0, 40000}, U'\u00e9');
    EXPECT_EQ(b.check(), "");
    std::string want = std::string(65535 - 16384, 'b') + bytes;
    want.replace(40000, 1, "\xC3\xA9");
    EXPECT_TRUE(b.bytes() == want);
}

// An edit that runs out of memory at any allocation, the first, the second
// and so on until one has room for them all, leaves the text as it was and
// the model sound: inserting, erasing and overwriting, over block ends, a
// block cut up, and CRs kept apart from line feeds.
struct MemoryCase {
    // prepare runs once on the shared buffer before the loop, so its allocations are never made to
    // fail.
    const char* what;
    std::function<void(TextBuffer&)> edit;
    std::function<void(TextBuffer&)> prepare = [](TextBuffer&) {};
};

[[maybe_unused]] void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.what; }

class TextBufferOutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(TextBufferOutOfMemory, LeavesTheTextAsItWas) {
    // About 100000 bytes of lines that alternate between CR LF and LF, ending in "end" and a lone
    // CR.
    std::string bytes = "20\r\n";
    while (bytes.size() < 100'000) bytes += "line of the note\r\nanother\n";
    bytes += "end\r";
    TextBuffer buf(bytes);
    buf.insert({3, 0}, U"owned ");  // one block edited, the others borrowed
    GetParam().prepare(buf);
    const std::string before = buf.bytes();
    for (long n = 0;; ++n) {
        // The copy is made while allocation is unlimited, so only the edit's own allocations are
        // counted.
        TextBuffer tried = buf;
        bool failed = false;
        // Attempt n lets n allocations succeed; the loop grows n until the edit completes.
        g_allocations_left = n;
        try {
            GetParam().edit(tried);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        g_allocations_left = -1;
        // The model must stay consistent whether or not the edit threw.
        ASSERT_EQ(tried.check(), "") << "after " << n << " allocations";
        if (!failed) break;
        ASSERT_TRUE(tried.bytes() == before) << "the text changed when allocation " << n << " failed";
        // The attempts are capped at 10000.
        ASSERT_LT(n, 10'000);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, TextBufferOutOfMemory,
                         ::testing::Values(MemoryCase{"a letter",
                                                      [](TextBuffer& b) {
                                                          b.insert({5, 3}, U"x");
                                                      }},
                                           MemoryCase{"a big text cut into blocks",
                                                      [](TextBuffer& b) {
                                                          b.insert({7, 0}, std::u32string(200'000, U'y'));
                                                      }},
                                           MemoryCase{"a line end after a CR",
                                                      [](TextBuffer& b) { b.insert(b.end(), U"\nmore"); }},
                                           MemoryCase{"a CR before a line end",
                                                      [](TextBuffer& b) {
                                                          b.insert({1, 4}, U"\r");
                                                      }},
                                           MemoryCase{"an erase over many blocks",
                                                      [](TextBuffer& b) {
                                                          b.erase({2, 1}, {3000, 2});
                                                      }},
                                           MemoryCase{"an erase that brings a CR to a line end",
                                                      [](TextBuffer& b) {
                                                          b.erase({2, 0}, {b.line_count() - 1, 3});
                                                      }},
                                           MemoryCase{"an overwrite",
                                                      [](TextBuffer& b) {
                                                          b.overwrite({4, 2}, U'z');
                                                      }},
                                           MemoryCase{"an overwrite that overfills a block",
                                                      [](TextBuffer& b) {
                                                          b.overwrite({1, 5}, U'\u00e9');
                                                      },
                                                      [](TextBuffer& b) {
                                                          // The first block filled to the brim.
                                                          const std::size_t room = 65535 - b.pieces()[0].size();
                                                          b.insert({1, 0}, std::u32string(room, U'b'));
                                                      }}),
                         test::caseName<MemoryCase>);

}  // namespace
}  // namespace dt
