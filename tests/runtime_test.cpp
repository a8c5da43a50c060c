#include "platform/console/runtime.h"

#include <gtest/gtest.h>

#include "platform/files/errors.h"
#include "support/harness.h"
#include "support/raised.h"

namespace dt {
namespace {

using test::Harness;

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() { h.rt.open_window(7, 0x1F, 0, "", 1, 2, 5, 37); }
    std::string field(int row) const { return h.cells(1 + row, 2, 37); }
    Harness h;
};

TEST_F(RuntimeTest, ReadLineEditsAtTheCursorAndMovesToNextRowOnEnter) {
    h.rt.set_cursor(0, 1);
    h.rt.write_text("Code:");
    h.term.type("tux").keys({key::kBackspace}).type("n").keys({key::kHome, key::kDel}).type("T");
    h.term.keys({key::kEnd}).type("a").keys({key::kLeft, key::kLeft}).type("-").keys({key::kEnter});
    const auto line = h.rt.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "Tu-na");
    EXPECT_EQ(field(0).substr(0, 12), " Code:Tu-na ");
    EXPECT_EQ(h.rt.windows().cursor_row(), 1);
    EXPECT_EQ(h.rt.windows().cursor_col(), 0);
}

TEST_F(RuntimeTest, ReadLineEscGivesNoResultAndStaysOnItsRow) {
    h.rt.set_cursor(0, 16);
    h.term.type("len").keys({key::kEsc});
    EXPECT_FALSE(h.rt.read_line());
    EXPECT_EQ(h.rt.windows().cursor_row(), 0);
}

TEST_F(RuntimeTest, ReadLineKeepsAtMost255CharactersAndScrollsItsField) {
    h.rt.set_cursor(0, 30);  // a field of 7 columns
    h.term.type(std::string(300, 'x') + "\n");
    const auto line = h.rt.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), 255u);
    EXPECT_EQ(h.cells(1, 32, 7), "xxxxxxx");
}

TEST_F(RuntimeTest, ReadLineAfterPendingWrapStartsOnNextRow) {
    h.rt.set_cursor(0, 0);
    h.rt.write_text(std::string(37, '-'));
    h.term.type("ab\n");
    EXPECT_EQ(*h.rt.read_line(), "ab");
    EXPECT_EQ(field(1).substr(0, 2), "ab");
}

TEST_F(RuntimeTest, ReadIntTakesBlanksAndSignButNothingElse) {
    struct Case {
        std::string typed;
        std::optional<int> value;
    };
    const Case cases[] = {{" 30 ", 30}, {"-7", -7}, {"3x", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}};
    for (const auto& c : cases) {
        h.rt.clear_window();
        h.term.type(c.typed + "\n");
        EXPECT_EQ(h.rt.read_int(), c.value) << c.typed;
    }
}

TEST_F(RuntimeTest, OutputAndInputRedirectedToFiles) {
    h.rt.open_write(FileSym::datafile, "out");
    h.rt.write_to(FileSym::datafile);
    h.rt.write_text("first");
    h.rt.new_line();
    h.rt.write_int(-7);
    h.rt.write_real(2.5);
    h.rt.close_file(FileSym::datafile);
    EXPECT_EQ(h.dir.read("out"), "first\n-72.5");
    EXPECT_EQ(field(0), std::string(37, ' '));  // nothing reached the screen
    // After the close, output is the screen again.
    h.rt.write_text("shown");
    EXPECT_EQ(field(0).substr(0, 5), "shown");

    h.dir.write("in", "one\r\ntwo\n");
    h.rt.open_read(FileSym::headfile, "in");
    h.rt.read_from(FileSym::headfile);
    EXPECT_EQ(h.rt.read_line(), "one");
    EXPECT_EQ(h.rt.read_line(), "two");
    EXPECT_EQ(h.rt.read_line(), std::nullopt);
    h.rt.close_file(FileSym::headfile);
}

TEST_F(RuntimeTest, RedirectingToClosedFileIsError1104) {
    EXPECT_EQ(test::raised_error([&] { h.rt.write_to(FileSym::pattern); }), err::kFileNotOpen);
    EXPECT_EQ(test::raised_error([&] { h.rt.read_from(FileSym::colrfile); }), err::kFileNotOpen);
}

TEST_F(RuntimeTest, DiscardedWriteLeavesOriginalAndScreenOutput) {
    h.dir.write("colorcfg.dat", "1\n2\n3\n");
    h.rt.open_write(FileSym::colrfile, "colorcfg.dat");
    h.rt.write_to(FileSym::colrfile);
    h.rt.write_text("9\n");
    h.rt.discard_file(FileSym::colrfile);
    EXPECT_EQ(h.dir.read("colorcfg.dat"), "1\n2\n3\n");
    h.rt.write_text("x");
    EXPECT_EQ(field(0).substr(0, 1), "x");
}

TEST_F(RuntimeTest, CtrlSPausesAPollUntilTheNextKeyWhichIsConsumed) {
    h.term.early(key::kCtrlS).keys({'q'}).early('z');
    EXPECT_EQ(h.rt.read_key_if_ready(), std::nullopt);  // paused, resumed by 'q'
    EXPECT_EQ(h.rt.read_key_if_ready(), Key{'z'});
    EXPECT_EQ(h.rt.read_key_if_ready(), std::nullopt);
}

TEST_F(RuntimeTest, CtrlSIsAnOrdinaryKeyWhenWaiting) {
    h.term.keys({key::kCtrlS});
    EXPECT_EQ(h.rt.read_key(), key::kCtrlS);
}

TEST_F(RuntimeTest, AltPDialogSwitchesTheLogAndPutsTheScreenBack) {
    h.rt.write_text("before");
    const Grid before = h.screen();
    h.term.keys({key::alt('p')});
    h.term.then([&] {
        EXPECT_EQ(test::cells_text(h.term.screen(), 9, 12, 55),
                  "PRINTER LOG    F10/Esc:Continue    Return:Change status")
            << test::screen_dump(h.term.screen());
        EXPECT_EQ(test::cells_text(h.term.screen(), 10, 11, 13), "Printer   off");
        EXPECT_EQ(test::cells_text(h.term.screen(), 11, 11, 13), "LOG file  off");
    });
    h.term.keys({key::kDown, key::kEnter});
    h.term.then([&] { EXPECT_EQ(test::cells_text(h.term.screen(), 11, 11, 13), "LOG file  on "); });
    h.term.keys({key::kEsc, 'k'});
    EXPECT_EQ(h.rt.read_key(), Key{'k'});
    EXPECT_EQ(h.screen(), before);
    EXPECT_TRUE(h.rt.echo().log_on());
    h.rt.write_text(" echoed");
    h.rt.new_line();
    h.rt.echo().set_log(false);
    EXPECT_EQ(h.dir.read("orvane.log"), " echoed\n");
}

TEST_F(RuntimeTest, ChooseColourStepsForegroundAndBackgroundAndEscRestores) {
    h.rt.open_window(3, 0x9F, 0x1E, "T", 0, 0, 10, 40);  // blink bit set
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

TEST_F(RuntimeTest, FrameChooserNeverReachesAttributeZero) {
    h.rt.open_window(3, 0x1F, 0x01, "T", 0, 0, 10, 40);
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
TEST_F(RuntimeTest, ChooserStepsStopAtTheEndsOfTheirRanges) {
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
        h.rt.open_window(3, c.start, 0x1E, "T", 0, 0, 10, 40);
        for (int i = 0; i < c.repeat; ++i) h.term.keys({c.key});
        h.term.keys({key::kEnter});
        EXPECT_EQ(h.rt.choose_colour(false), c.expected) << std::hex << c.start << " key " << c.key;
    }
}

TEST_F(RuntimeTest, AppKeyLabelsKeepNineteenCharacters) {
    h.rt.set_app_key_label(3, "Change Directory/Drive");
    h.rt.set_app_key_label(9, "ignored");
    EXPECT_EQ(h.rt.app_key_labels()[2], "Change Directory/Dr");
}

TEST_F(RuntimeTest, SettingsAreSavedWhereTheyWereRead) {
    h.rt.load_settings("food52.cfg");
    h.rt.settings().last_search = "salt";
    std::filesystem::create_directory("elsewhere");
    std::filesystem::current_path("elsewhere");
    h.rt.save_settings("food52.cfg");
    std::filesystem::current_path(h.dir.path());
    EXPECT_TRUE(h.dir.exists("food52.cfg"));
    EXPECT_FALSE(h.dir.exists("elsewhere/food52.cfg"));
    EXPECT_EQ(load_settings("food52.cfg").last_search, "salt");
}

TEST_F(RuntimeTest, PauseCountsOnTheClock) {
    h.rt.pause_for(50);
    EXPECT_EQ(h.clock.slept, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace dt
