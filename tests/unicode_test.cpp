// Characters and cells: widths and case folding by the Unicode tables, and
// a real terminal that agrees with the widths. The end-to-end case runs
// this very binary inside tmux as a small program (chosen by
// $DT_WIDTH_CHILD) that asks the terminal where its cursor went.
#include "platform/files/unicode.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt {
namespace {

// Written by the child, one at a time from the line's start; the expected
// advance is the sum of the characters' cells.
const std::vector<std::u32string> kSamples = {
    U"a", U"é", U"Ω", U"─", U"€",      U"☃",       U"❤",        U"漢",     U"Ａ",  U"한",
    U"😀", U"⚡", U"✅", U"🌍", U"\u3000", U"e\u0301", U"a\u200Bb", U"日本語", U"x😀y",
};

// Asks the terminal for the cursor's column after each sample; writes one
// column a line into `out`.
int measureWidths(const char* out) {
    termios saved{}, raw{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::ofstream file(out);
    for (const std::u32string& sample : kSamples) {
        const std::string ask = "\r\x1b[K" + encode_utf8(sample) + "\x1b[6n";
        if (::write(STDOUT_FILENO, ask.data(), ask.size()) < 0) return 3;
        std::string answer;
        char c;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != 'R') answer += c;
        int row = 0, col = 0;
        if (std::sscanf(answer.c_str(), "\x1b[%d;%d", &row, &col) != 2) return 4;
        file << col - 1 << "\n";
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}

[[maybe_unused]] const bool kRanAsChild = [] {
    const char* out = std::getenv("DT_WIDTH_CHILD");
    if (out == nullptr) return false;
    std::exit(measureWidths(out));
}();

TEST(CellWidth, ComesFromTheUnicodeTables) {
    struct Case {
        char32_t c;
        int width;
    };
    const Case cases[] = {
        {U'a', 1},      {U'é', 1},       {U'─', 1},       {U'€', 1},       {U'漢', 2},     {U'Ａ', 2},
        {U'한', 2},     {U'😀', 2},       {U'⚡', 2},       {U'✅', 2},       {U'\u3000', 2}, {U'\u0301', 0},
        {U'\u200B', 0}, {U'\u0007', -1}, {U'\u0085', -1}, {U'\u0378', -1},  // unassigned
    };
    for (const Case& c : cases) EXPECT_EQ(cell_width(c.c), c.width) << std::hex << static_cast<int>(c.c);
    EXPECT_EQ(cell_width(0xD800), -1) << "a surrogate is no character";
    EXPECT_EQ(cell_width(0x110000), -1);
    EXPECT_EQ(cell_char(U'漢'), kPlaceholder);
    EXPECT_EQ(cell_char(U'é'), U'é');
}

TEST(FoldCase, FoldsByUnicode) {
    const std::pair<std::u32string, std::u32string> cases[] = {
        {U"CAFÉ", U"café"},     {U"Straße", U"strasse"}, {U"ΛΟΓΟΣ λογος", U"λογοσ λογοσ"},
        {U"БОРЩ", U"борщ"},     {U"\u212A", U"k"},       {U"ǅ", U"ǆ"},
        {U"1-2 ok", U"1-2 ok"},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(fold_case(text), folded) << encode_utf8(text);
}

// The program shows as itself only what takes one cell; a real terminal
// must agree with every width, or the grid would shift.
TEST(CellWidth, AgreesWithARealTerminal) {
    if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    test::TempDir dir;
    const std::string out = dir / "widths";
    test::TmuxSession::Options o;
    o.command = {test::self_executable()};
    o.env = {{"DT_WIDTH_CHILD", out}, {"LC_ALL", "C.UTF-8"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    test::TmuxSession s(o);
    ASSERT_EQ(s.wait_for_exit(), 0) << s.dump();
    std::ifstream in(out);
    for (const std::u32string& sample : kSamples) {
        int advance = -1;
        in >> advance;
        int cells = 0;
        for (char32_t c : sample) cells += std::max(0, cell_width(c));
        EXPECT_EQ(advance, cells) << encode_utf8(sample);
    }
}

}  // namespace
}  // namespace dt
