/*
 * Runs the whole program against a scripted terminal and a fake clock, in a work directory that is
 * either seeded or left empty. Each case checks the exit status, the files left behind and the
 * text on screen.
 */
#include "app/entry.h"

#include <gtest/gtest.h>

#include "platform/files/errors.h"
#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

TEST(Entry, ReturnToDosEndsWithZeroAndKeepsSettings) {
    test::WorkDir dir;
    dir.seed_all();
    ScriptedTerminal term;
    FakeClock clock;
    term.keys({'6'});
    EXPECT_EQ(runProgram(term, clock), 0);
    EXPECT_TRUE(dir.exists("food52.cfg"));
    // The farewell screen is what the terminal was last shown.
    test::expect_text(term, 11, 30, "HAVE A GREAT DAY!");
}

TEST(Entry, MissingConfigurationEndsWithOne) {
    test::WorkDir dir;
    ScriptedTerminal term;
    FakeClock clock;
    term.keys({' '});
    EXPECT_EQ(runProgram(term, clock), 1);
    EXPECT_FALSE(dir.exists("food52.cfg"));
}

TEST(Entry, CorruptedDataEndsWithOneWithoutWaiting) {
    test::WorkDir dir;
    dir.seed_all();
    // Two lines, where the program's own colour writer puts three, so start-up takes the file as
    // corrupted.
    dir.write("colorcfg.dat", "7\n7\n");
    ScriptedTerminal term;
    FakeClock clock;
    // No keys are scripted, so status 1 shows that this path never waits for input.
    EXPECT_EQ(runProgram(term, clock), 1);
    EXPECT_NE(test::screen_dump(term.screen()).find("Corrupted data in colorcfg.dat or headcfg.dat files"),
              std::string::npos);
}

}  // namespace
}  // namespace dt
