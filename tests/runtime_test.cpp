/*
 * Tests the console runtime through a harness that pairs it with a scripted terminal, a temporary
 * directory and a clock. Each test types keys or schedules them, sends output or input to named
 * files, and reads the result back from the directory or the screen. The fixture opens window 7
 * before every test, so screen checks look at row 1, column 2, the corner of its text area.
 */
#include "platform/console/runtime.h"

#include <gtest/gtest.h>

#include "platform/files/errors.h"
#include "support/harness.h"
#include "support/raised.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// Window 7's text area is screen row 1, column 2, 5 x 37.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() { h.rt.open_window(7, 0x1F, 0, "", 1, 2, 5, 37); }
    Harness h;
};

TEST_F(RuntimeTest, ReadIntTakesBlanksAndSignButNothingElse) {
    struct Case {
        std::string typed;
        std::optional<int> value;
    };
    const Case cases[] = {{" 30 ", 30}, {"-7", -7}, {"3x", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}};
    // Clearing the window before each case keeps the previous case's typed line from being read
    // again. Blanks around the digits and a leading minus are accepted; a trailing letter, an
    // empty line or a lone letter give no value.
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
    // write_int and write_real add no separator, so -7 and 2.5 run together on the line after the
    // new line.
    EXPECT_EQ(h.dir.read("out"), "first\n-72.5");
    test::expect_text(h, 1, 2, std::string(37, ' '));  // nothing reached the screen
    // After the close, output is the screen again.
    h.rt.write_text("shown");
    test::expect_text(h, 1, 2, "shown");

    h.dir.write("in", "one\r\ntwo\n");
    h.rt.open_read(FileSym::headfile, "in");
    h.rt.read_from(FileSym::headfile);
    // The CR LF of the first line is taken as its line end, so "one" comes back without the CR.
    // After the last line, read_line gives no value.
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
    // Discarding after a write leaves the existing file's bytes as they were, so the 9 never
    // reaches it, and output returns to the screen just as after a close.
    h.rt.discard_file(FileSym::colrfile);
    EXPECT_EQ(h.dir.read("colorcfg.dat"), "1\n2\n3\n");
    h.rt.write_text("x");
    test::expect_text(h, 1, 2, "x");
}

TEST_F(RuntimeTest, CtrlSPausesAPollUntilTheNextKeyWhichIsConsumed) {
    // Ctrl-S arrives while polling. The poll pauses until the next key, 'q', which is swallowed,
    // so this poll returns nothing and 'z' is the next key seen.
    h.term.early(key::kCtrlS).keys({'q'}).early('z');
    EXPECT_EQ(h.rt.read_key_if_ready(), std::nullopt);  // paused, resumed by 'q'
    EXPECT_EQ(h.rt.read_key_if_ready(), Key{'z'});
    EXPECT_EQ(h.rt.read_key_if_ready(), std::nullopt);
}

TEST_F(RuntimeTest, CtrlSIsAnOrdinaryKeyWhenWaiting) {
    h.term.keys({key::kCtrlS});
    EXPECT_EQ(h.rt.read_key(), key::kCtrlS);
}

TEST_F(RuntimeTest, AppKeyLabelsKeepNineteenCharacters) {
    // Slot 3 lands at index 2, so slots count from one. The label is cut to nineteen characters,
    // and setting slot 9 does not change index 2.
    h.rt.set_app_key_label(3, "Change Directory/Drive");
    h.rt.set_app_key_label(9, "ignored");
    EXPECT_EQ(h.rt.app_key_labels()[2], "Change Directory/Dr");
}

TEST_F(RuntimeTest, SettingsAreSavedWhereTheyWereRead) {
    h.rt.load_settings("food52.cfg");
    h.rt.settings().last_search = "salt";
    // The working directory moves between load and save. The save must still land in the directory
    // the settings were read from, so no file appears under elsewhere.
    std::filesystem::create_directory("elsewhere");
    std::filesystem::current_path("elsewhere");
    h.rt.save_settings("food52.cfg");
    std::filesystem::current_path(h.dir.path());
    EXPECT_TRUE(h.dir.exists("food52.cfg"));
    EXPECT_FALSE(h.dir.exists("elsewhere/food52.cfg"));
    EXPECT_EQ(load_settings("food52.cfg").last_search, "salt");
}

TEST_F(RuntimeTest, PauseCountsOnTheClock) {
    // Fifty units of pause show on the harness clock as 500 ms, ten milliseconds a unit.
    h.rt.pause_for(50);
    EXPECT_EQ(h.clock.slept, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace dt
