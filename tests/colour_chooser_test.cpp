#include "platform/console/colour_chooser.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace dt {
namespace {

using test::Harness;

// The chooser as the colour page reaches it, through the runtime, on a
// framed window 3 at the top left of the screen, 10 x 40.
class ColourChooser : public ::testing::Test {
protected:
    void open(int interior, int frame) { h.rt.open_window(3, interior, frame, "T", 0, 0, 10, 40); }
    Harness h;
};

TEST_F(ColourChooser, StepsForegroundAndBackgroundAndEscRestores) {
    open(0x9F, 0x1E);  // blink bit set
    h.term.keys({key::kDown, key::kRight, key::kRight, key::kEnter});
    EXPECT_EQ(h.rt.choose_colour(false), 0x3F);  // blink dropped, 15 stays 15, background 1+2
    EXPECT_EQ(h.rt.window_info().window_attr, 0x3F);
    EXPECT_EQ(h.attr(5, 5), 0x3F);
    h.term.keys({key::kUp, key::kLeft, key::kEsc});
    EXPECT_EQ(h.rt.choose_colour(true), 0x1E);
    EXPECT_EQ(h.attr(0, 0), 0x1E);
    h.term.keys({key::kUp, 5 /* Ctrl-E */, 24 /* Ctrl-X */, 19 /* Ctrl-S */, key::kEnter});
    EXPECT_EQ(h.rt.choose_colour(true), 0x0D);
}

TEST_F(ColourChooser, FrameNeverReachesAttributeZero) {
    open(0x1F, 0x01);
    h.term.keys({key::kUp, key::kEnter});
    EXPECT_EQ(h.rt.choose_colour(true), 0x01);  // 1 - 1 would be 0: it stays at 1
    h.term.keys({key::kDown, key::kLeft, key::kEnter});
    EXPECT_EQ(h.rt.choose_colour(false), 0x0F);  // 15 + 1 stays 15
    for (int i = 0; i < 15; ++i) h.term.keys({key::kUp});
    h.term.keys({key::kEnter});
    EXPECT_EQ(h.rt.choose_colour(false), 0x00);  // an interior may be black on black
}

// Wrapping round at an end took black on grey (112) to black on black with
// one key, and every menu after it was invisible.
TEST_F(ColourChooser, StepsStopAtTheEndsOfTheirRanges) {
    struct Case {
        int start;
        Key key;
        int repeat;
        int expected;
    };
    const Case cases[] = {
        {0x70, key::kRight, 1, 0x70}, {0x70, key::kUp, 1, 0x70},    {0x0F, key::kDown, 1, 0x0F},
        {0x0F, key::kLeft, 1, 0x0F},  {0x10, key::kRight, 9, 0x70}, {0x7E, key::kDown, 5, 0x7F},
        {0x25, key::kLeft, 9, 0x05},  {0x25, key::kUp, 9, 0x20},
    };
    for (const Case& c : cases) {
        open(c.start, 0x1E);
        for (int i = 0; i < c.repeat; ++i) h.term.keys({c.key});
        h.term.keys({key::kEnter});
        EXPECT_EQ(h.rt.choose_colour(false), c.expected) << std::hex << c.start << " key " << c.key;
    }
}

}  // namespace
}  // namespace dt
