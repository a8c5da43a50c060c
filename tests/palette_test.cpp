// The PC colours on a terminal: which colours the environment chooses, the
// SGR sequence of an attribute in each mode, and the attributes without
// colour that keep the program's windows apart.
#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

namespace dt {
namespace {

TEST(ColourMode, FromTheTerminalAndTheEnvironment) {
    struct Case {
        int colours;
        const char* no_color;
        const char* colorterm;
        const char* palette;
        ColourMode want;
    };
    using M = ColourMode;
    const Case cases[] = {
        {256, nullptr, nullptr, nullptr, M::sixteen},
        {16, nullptr, nullptr, nullptr, M::sixteen},
        {8, nullptr, nullptr, nullptr, M::eight},
        {0, nullptr, nullptr, nullptr, M::none},  // vt100
        {256, nullptr, "truecolor", nullptr, M::exact},
        {256, nullptr, "24bit", nullptr, M::exact},
        {8, nullptr, "truecolor", nullptr, M::exact},
        {256, nullptr, "yes", nullptr, M::sixteen},
        {256, nullptr, "truecolor", "terminal", M::sixteen},
        {256, nullptr, nullptr, "pc", M::exact},
        {256, nullptr, nullptr, "rainbow", M::sixteen},  // not a value: as unset
        {256, "1", "truecolor", nullptr, M::none},
        {256, "", nullptr, nullptr, M::sixteen},  // empty is unset
        {256, "1", nullptr, "pc", M::exact},      // the program's own setting wins
        {8, "1", nullptr, "terminal", M::eight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour_mode(c.colours, c.no_color, c.colorterm, c.palette), c.want)
            << c.colours << " " << (c.no_color ? c.no_color : "-") << " " << (c.colorterm ? c.colorterm : "-") << " "
            << (c.palette ? c.palette : "-");
}

TEST(PcColours, TheStandardValues) {
    const std::uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pc_colour_rgb(c), want[c]) << c;
}

TEST(Sgr, OneSequenceFromTheDefaultsInEachMode) {
    const Attr yellow_on_blue = make_attr(14, 1);
    EXPECT_EQ(sgr(yellow_on_blue, ColourMode::exact), "\x1b[0;38;2;255;255;85;48;2;0;0;170m");
    EXPECT_EQ(sgr(yellow_on_blue, ColourMode::sixteen), "\x1b[0;93;44m");
    EXPECT_EQ(sgr(yellow_on_blue, ColourMode::eight), "\x1b[0;1;33;44m");
    EXPECT_EQ(sgr(yellow_on_blue, ColourMode::none), "\x1b[0;1m");
    EXPECT_EQ(sgr(static_cast<Attr>(0x80 | 0x70), ColourMode::none), "\x1b[0;7;5m");
}

// The pairs of attributes the program shows side by side with its shipped
// colours (main windows 31, frames 27, headings 112) must differ without
// colour too.
TEST(MonoStyle, KeepsTheProgramsNeighboursApart) {
    struct Pair {
        const char* what;
        Attr a, b;
    };
    const Pair pairs[] = {
        {"menu frame and menu box", 0x1F, 0x70},
        {"editor text and its header, key names and marked block", 0x1F, 0x71},
        {"editor and a utility dialog", 0x1F, 0x07},
        {"a heading window and the editor's header below it", 0x70, 0x71},
        {"the directory's list and its selected name", 0x70, 0x07},
        {"the Alt-P dialog and its selected line", 0x70, 0x07},
        {"Determine Foods' inner windows and their frame", 0x70, 0x1F},
    };
    for (const Pair& p : pairs) EXPECT_NE(mono_style(p.a), mono_style(p.b)) << p.what;
    // Light text on dark stays as it is, dark on light is reversed.
    EXPECT_EQ(mono_style(0x07), (MonoStyle{false, false, false}));
    EXPECT_EQ(mono_style(0x1F), (MonoStyle{false, true, false}));
    EXPECT_EQ(mono_style(0x70), (MonoStyle{true, false, false}));
    EXPECT_EQ(mono_style(0x71), (MonoStyle{true, false, true}));
}

}  // namespace
}  // namespace dt
