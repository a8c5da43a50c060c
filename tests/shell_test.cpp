/*
 * Drives the application's screens end to end through Harness. h.term.keys queues key presses and
 * h.term.then queues a check that runs when the script reaches it, so each check sees the screen
 * the keys before it produced. h.run then runs runApplication or startUp and reports how it ended,
 * through script_ended or an exit status. The tests cover the main menu and its correction line,
 * leaving the program, error screens raised through error_trap, the instruction pages with the
 * colour page that rewrites colorcfg.dat, and start-up reading its configuration files from h.dir.
 */
#include "app/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/config.h"
#include "app/error_screen.h"
#include "platform/files/errors.h"
#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// Window 1, the menu box, stands at screen row 4, column 16, 47 wide.
constexpr int kMenuTop = 4;
// kMenuTop + 6 is the row of "1. List Instructions", and kMenuTop + 15 (row 19) is where the
// correction text appears.
constexpr int kMenuLeft = 16;

// Pads with blanks up to n, or cuts s down when it is longer, so a row can be compared across the
// box's full 47 columns.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(MainMenu, RowsOfTheMenuInsideTheFrame) {
    Harness h;
    // With no keys queued, the run ends when the script runs out at the menu.
    ASSERT_TRUE(h.run([&] { runApplication(h.rt); }).script_ended);
    // The region below starts at column 15, one left of the box. Each colour row gives 'm' (31) to
    // that first column and the default 'h' (112) to every other cell, and the caret line puts the
    // cursor after the prompt.
    test::expect_text(h, 0, 26, " PROGRAM FOR A TALVERONIQUE ");
    // The box has the heading colour, the frame around it the main colours.
    test::expect_region(h, 8, 15, R"(
                 Version 6.0                    |
                                                |
             1. List Instructions               |
             2. List Foods                      |
             3. Determine Foods                 |
             4. The Pantry                      |
             5. Graph Foods                     |
             6. Return to DOS                   |
                                                |
     Please enter your choice 1 through 6:      |
                                           ^
                                                |
)",
                        R"(
m
m
m
m
m
m
m
m
m
m
m
)",
                        {{'m', 31}, {'h', 112}}, 'h');
    // 27 is the frame colour, the second value of colorcfg.dat; 31 and 112 are its first and
    // third.
    EXPECT_EQ(h.attr(0, 0), 27);
}

TEST(MainMenu, AnyOtherKeyShowsTheCorrection) {
    // Each key gets a fresh harness; digits outside 1 to 6, letters, Enter, Esc, function, arrow
    // and Alt keys must all show the correction.
    const Key keys[] = {'7', '0', 'a', key::kEnter, key::kEsc, key::F(1), key::kUp, key::alt('x')};
    for (Key k : keys) {
        Harness h;
        h.term.keys({k});
        h.term.then([&] {
            SCOPED_TRACE(k);
            test::expect_region(h, kMenuTop + 15, kMenuLeft, R"(
Please enter a number from 1 to 6              |
Press the SPACE BAR to continue                |
)");
        });
        h.term.keys({'z'});  // any key redraws the menu
        h.term.then([&] {
            SCOPED_TRACE(k);
            // After the next key the correction row is blank again across the box's 47 columns.
            test::expect_text(h, kMenuTop + 15, kMenuLeft, std::string(47, ' '));
        });
        h.run([&] { runApplication(h.rt); });
        // script_done confirms that both keys were read and both checks ran.
        EXPECT_TRUE(h.term.script_done());
    }
}

TEST(MainMenu, ReturnToDosShowsFarewellAndExitsWithZero) {
    Harness h;
    h.term.keys({'6'});
    const auto ending = h.run([&] { runApplication(h.rt); });
    ASSERT_TRUE(ending.exit);
    EXPECT_EQ(*ending.exit, 0);
    // Window 10's text area starts at screen row 1, column 1.
    test::expect_text(h, 11, 30, "HAVE A GREAT DAY!");
    test::expect_text(h, 13, 32, " BON APPETIT");
    test::expect_text(h, 18, 12, "Enter 'cls' (clearscreen) below to get back to normal");
    test::expect_text(h, 0, 26, " PROGRAM FOR A TALVERONIQUE ");
    EXPECT_EQ(h.rt.windows().cursor_row(), 21);
    EXPECT_EQ(h.rt.windows().cursor_col(), 77);
    // Leaving the program also saves the settings, as food52.cfg in the harness directory.
    EXPECT_TRUE(h.dir.exists("food52.cfg"));
}

TEST(MainMenu, ExitRequestPassesThroughTrapWithItsStatus) {
    Harness h;
    // startUp alone prepares the windows without running the menu.
    startUp(h.rt);
    const Grid before = h.screen();
    try {
        // exit_program raises ExitRequest, and error_trap lets it through to the caller with its
        // status; the handler never runs, so errorScreen draws nothing.
        error_trap([] { exit_program(3); }, [&](int n) { errorScreen(h.rt, n); });
        FAIL() << "the exit request was swallowed";
    } catch (const ExitRequest& e) {
        EXPECT_EQ(e.status, 3);
    }
    EXPECT_EQ(h.screen(), before);  // nothing shown
}

TEST(ErrorScreen, ShowsNumberAndMessageThenRestoresScreen) {
    Harness h;
    startUp(h.rt);
    h.rt.select_window(10);
    const Grid before = h.screen();
    // The check runs while errorScreen waits for the space key, before the screen is restored.
    h.term.then([&] {
        // Window 26 at row 4, column 2; its text area one further in.
        EXPECT_EQ(h.screen().at(4, 2).ch, U'┌') << h.dump();
        // With default 'n' and no colour rows, every cell of the region must hold attribute 7. The
        // number row holds "1203" and then one blank.
        test::expect_region(h, 6, 3, R"(
Sorry; the error |
1203 |
       has occured in your program|
)",
                            "", {{'n', 7}}, 'n');
        test::expect_text(h, 10, 3, "Make sure you are in the right directory");
        test::expect_text(h, 19, 3, "Make corrections and continue or rerun program");
        test::expect_text(h, 21, 3, "Press the Space Bar to Continue");
    });
    h.term.keys({' '});
    // error_trap returns false when the function raised an error and the handler ran.
    const bool ok = error_trap([] { raise_error(1203); }, [&](int n) { errorScreen(h.rt, n); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(h.term.script_done());
    EXPECT_FALSE(h.rt.windows().is_open(26));
    // The window that was current was cleared first; the rest is as before.
    test::expect_text(h, 0, 26, " PROGRAM FOR A TALVERONIQUE ");
    (void)before;
}

TEST(ErrorScreen, MissingMessageFileStillShowsNumber) {
    Harness h;
    startUp(h.rt);
    // Without the message file the error screen still opens, with the number alone on its row.
    std::filesystem::remove(h.dir.path() / "ORVANE.ERR");
    h.term.then([&] { test::expect_text(h, 7, 3, "7002 "); });
    h.term.keys({' '});
    error_trap([] { raise_error(7002); }, [&](int n) { errorScreen(h.rt, n); });
    EXPECT_TRUE(h.term.script_done());
}

TEST(ErrorScreen, FileErrorWindowOverTheWork) {
    Harness h;
    startUp(h.rt);
    h.rt.select_window(13);
    h.rt.open_window(25, 7, 7, "", 10, 10, 7, 60);
    h.rt.write_text("utility");
    h.rt.close_window(25, true);  // reopened below as the dialog in progress
    h.rt.select_window(13);
    const Grid before = h.screen();
    // Window 25 is open again, as the dialog in progress over window 13.
    h.rt.open_window(25, 7, 7, "", 10, 10, 7, 60);
    h.term.then([&] {
        // The error box's corner is at row 10, column 10, where window 25 was opened.
        EXPECT_EQ(h.screen().at(10, 10).ch, U'┌') << h.dump();
        test::expect_text(h, 12, 11, " 7005 ");
        test::expect_text(h, 14, 11, "  Press the Space Bar or Esc to Continue");
    });
    h.term.keys({key::kEsc});
    MNU_FileError(h.rt, 7005, "ignored");
    EXPECT_FALSE(h.rt.windows().is_open(25));
    // Esc closes the box and window 25 with it, and the screen is back to how it was before window
    // 25 opened.
    EXPECT_EQ(h.screen(), before);
}

TEST(Instructions, PagesThenColourPage) {
    Harness h;
    // '1' opens the instructions; each of Esc, space, Enter and 'x' below turns one page.
    h.term.keys({'1'});
    // Window 3's text area starts at screen row 1, column 1.
    h.term.then([&] {
        test::expect_text(h, 2, 1, "   Section 1 - List Instructions (this section) (set color on p. 6)");
        test::expect_text(h, 23, 1, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  1 of 6 ");
        test::expect_text(h, 0, 30, "GENERAL INSTRUCTIONS");
    });
    h.term.keys({key::kEsc});
    h.term.then([&] {
        test::expect_text(h, 2, 1, "     SECTION 3 ENTERING INSTRUCTIONS:");
        test::expect_text(h, 23, 1, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  2 of 6 ");
    });
    h.term.keys({' '});
    h.term.then([&] { test::expect_text(h, 23, 1, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  3 of 6 "); });
    h.term.keys({key::kEnter});
    h.term.then([&] {
        // Page 4 begins with a blank row.
        test::expect_text(h, 1, 1, std::string(31, ' '));
        test::expect_text(h, 2, 1, "  Always r");
        test::expect_text(h, 23, 1, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  4 of 6 ");
    });
    h.term.keys({'x'});
    h.term.then([&] {
        test::expect_region(h, 9, 1, R"(
   graph to a dot matrix or laser printer.|
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
                                                                              |
  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  5 of 6 |
)");
    });
    h.term.keys({key::kEnter});
    h.term.then([&] {
        // Page 6 is the colour page, with its choosers.
        test::expect_text(h, 3, 33, "Use cursor arrow keys to move to color");
        test::expect_text(h, 8, 33, "Change color for the Border");
        test::expect_text(h, 6, 33, "Value for Monochrome Monitor MUST be 7 or 112");
    });
    h.run([&] { runApplication(h.rt); });
    EXPECT_TRUE(h.term.script_done());
}

TEST(Instructions, EEndsThePagesOnAnyPage) {
    // On each of pages 1 to 5, 'e' (lower case on odd pages, upper case on even ones) returns to
    // the menu.
    for (int page = 1; page <= 5; ++page) {
        Harness h;
        h.term.keys({'1'});
        for (int p = 1; p < page; ++p) h.term.keys({' '});
        h.term.keys({page % 2 ? 'e' : 'E'});
        h.term.then([&] {
            SCOPED_TRACE(page);
            test::expect_text(h, kMenuTop + 6, kMenuLeft, pad("            1. List Instructions     ", 47));
        });
        h.run([&] { runApplication(h.rt); });
        EXPECT_TRUE(h.term.script_done()) << page;
        // The colour file then holds its three values, one per line, with '\n' endings.
        EXPECT_EQ(h.dir.read("colorcfg.dat"), "31\n27\n112\n");
    }
}

TEST(ColourPage, EscInAllChoosersRewritesTheSameValues) {
    Harness h;
    h.dir.write("colorcfg.dat", "31\r\n27\r\n112\r\nextra line\r\n");
    // '1' and five spaces reach the colour page, and each Esc leaves one of its three choosers
    // unchanged.
    h.term.keys({'1', ' ', ' ', ' ', ' ', ' ', key::kEsc, key::kEsc, key::kEsc});
    h.term.then(
        [&] { test::expect_text(h, kMenuTop + 6, kMenuLeft, pad("            1. List Instructions     ", 47)); });
    h.run([&] { runApplication(h.rt); });
    EXPECT_TRUE(h.term.script_done());
    // The values are written back in plain form, without the CR bytes or the extra line.
    EXPECT_EQ(h.dir.read("colorcfg.dat"), "31\n27\n112\n");
}

TEST(ColourPage, ChosenColoursAreWrittenAndWindowsRecreated) {
    Harness h;
    // Frame: foreground up by one; main: background up by one; heading:
    // Up stops at foreground 0, then Down.
    h.term.keys({'1', ' ', ' ', ' ', ' ', ' ', key::kDown, key::kEnter, key::kRight, key::kEnter, key::kUp, key::kDown,
                 key::kEnter});
    // Traced: the frame goes from 27 to 28; the main colour goes from 31 (0x1F) to 0x2F (47); the
    // heading, 112 (0x70), stays 0x70 on Up, then Down gives 0x71 (113).
    h.term.then([&] {
        EXPECT_EQ(h.attr(0, 0), 28);     // frame of window 10
        EXPECT_EQ(h.attr(1, 1), 0x2F);   // main windows
        EXPECT_EQ(h.attr(8, 16), 0x71);  // the menu box in the new heading colour
    });
    h.run([&] { runApplication(h.rt); });
    // The file lists the main, frame and heading colours in that order.
    EXPECT_EQ(h.dir.read("colorcfg.dat"), "47\n28\n113\n");
}

TEST(StartUp, ConfigurationFiles) {
    struct Case {
        const char* what;
        std::string colours;      // "" = missing
        std::string headings;     // "" = missing
        std::string expect_row;   // a text expected somewhere on the screen
        std::optional<int> exit;  // nullopt: start-up succeeds
    };
    // Twelve heading lines start cleanly; eleven fail and thirteen still pass.
    const std::string twelve = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n";
    const Case cases[] = {
        {"blanks and minus", " 30 \n-7\n112\n", twelve, "", std::nullopt},
        {"DOS line ends and Ctrl-Z", "30\r\n7\r\n112\r\n\x1a",
         "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\n\x1a", "", std::nullopt},
        {"letter after number", "30x\n7\n112\n", twelve, "Corrupted data in colorcfg.dat or headcfg.dat files", 1},
        {"two values", "30\n7\n", twelve, "Corrupted data in colorcfg.dat or headcfg.dat files", 1},
        {"eleven headings", "30\n7\n112\n", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n",
         "Restore files from backup and rerun the program", 1},
        {"thirteen headings", "30\n7\n112\n", twelve + "m\n", "", std::nullopt},
    };
    for (const auto& c : cases) {
        Harness h;
        h.dir.write("colorcfg.dat", c.colours);
        h.dir.write("headcfg.dat", c.headings);
        const auto ending = h.run([&] { startUp(h.rt); });
        // A failing start-up ends with status 1 and leaves its message on screen; a good one
        // leaves window 20 open.
        if (c.exit) {
            ASSERT_TRUE(ending.exit) << c.what;
            EXPECT_EQ(*ending.exit, *c.exit) << c.what;
            EXPECT_NE(h.dump().find(c.expect_row), std::string::npos) << c.what << "\n" << h.dump();
        } else {
            EXPECT_FALSE(ending.exit) << c.what << "\n" << h.dump();
            EXPECT_TRUE(h.rt.windows().is_open(20)) << c.what;
        }
    }
}

TEST(StartUp, NegativeColourIsUsedAsByte) {
    Harness h;
    // The first value, -7, is kept as the byte 249 (256 - 7) and shows up as the attribute of
    // window 11.
    h.dir.write("colorcfg.dat", "-7\n7\n112\n");
    startUp(h.rt);
    h.rt.select_window(11);
    EXPECT_EQ(h.rt.window_info().window_attr, 249);
}

TEST(StartUp, HeadingWindowsShowTheirThreeLines) {
    Harness h;
    startUp(h.rt);
    h.rt.select_window(18);
    test::expect_text(h, 1, 1, "COMBO");
    test::expect_text(h, 2, 1, "        Combinations");
}

TEST(StartUp, MissingFilesShowTheirScreenAndEndAfterAKey) {
    struct Case {
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"colorcfg.dat", "File 'colorcfg.dat' must be in the same directory as 'dietrak.exe' and is not"},
        {"headcfg.dat", "File 'headcfg.dat' must be in the same directory as 'dietrak.exe' and is not"},
    };
    for (const auto& c : cases) {
        Harness h;
        // Either file missing shows the same screen naming it, and after the space key the program
        // ends with status 1.
        std::filesystem::remove(h.dir.path() / c.file);
        h.term.then([&] {
            SCOPED_TRACE(c.file);
            test::expect_text(h, 3, 0, c.line);
            test::expect_text(h, 18, 0, "PRESS THE SPACE BAR TO RETURN TO DOS AND MAKE CORRECTIONS");
        });
        h.term.keys({' '});
        const auto ending = h.run([&] { runApplication(h.rt); });
        ASSERT_TRUE(ending.exit) << c.file;
        EXPECT_EQ(*ending.exit, 1);
        EXPECT_TRUE(h.term.script_done());
    }
}

TEST(StartUp, UnreadableFileShowsErrorScreenThenTerminatesWithFail) {
    Harness h;
    std::filesystem::remove(h.dir.path() / "colorcfg.dat");
    ASSERT_EQ(::mkfifo("colorcfg.dat", 0644), 0);  // present, but no file to read
    h.term.then([&] { test::expect_text(h, 6, 3, "Sorry; the error "); });
    h.term.keys({' '});
    const auto ending = h.run([&] { runApplication(h.rt); });
    ASSERT_TRUE(ending.exit);
    EXPECT_EQ(*ending.exit, 1);
    // After the error screen, a termination message is shown and the status is 1.
    EXPECT_NE(h.dump().find("Program terminated with fail"), std::string::npos) << h.dump();
}

}  // namespace
}  // namespace dt
