#include "analysis/determine_foods.h"

#include <gtest/gtest.h>

#include "analysis/result_tables.h"
#include "app/shell.h"
#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// Screen rows of the result windows' text areas.
constexpr int kFirstFoodRow = 2, kSecondFoodRow = 5, kThirdTop = 8, kThirdRows = 15, kSecondChoicesTop = 5;

class DetermineFoods : public ::testing::Test {
protected:
    DetermineFoods() { startUp(h.rt); }

    // Types the eight answers, runs the whole course, and stops at the
    // closing prompt (the script has no key for it).
    void enter(std::string_view first, std::string_view second, std::array<std::string_view, 6> exclusions = {}) {
        h.term.type(first).type("\n").type(second).type("\n");
        for (auto e : exclusions) h.term.type(e).type("\n");
    }
    test::Ending run() {
        return h.run([&] { determineFoods(h.rt); });
    }

    Harness h;
};

TEST_F(DetermineFoods, TwoFoodsShowFirstSecondAndThirdFoodLines) {
    enter("len", "rib");
    ASSERT_TRUE(run().script_ended);
    test::expect_text(h, kFirstFoodRow, 2,
                      " lentils           l    4.0  6.5  172   1  0.05    .3/.1/.1   0      3    6 ");
    test::expect_text(h, kSecondFoodRow, 2,
                      " rice brown        g   10.0  4.5  402   2  0.04    .2/.1/.1   0      8    7 ");
    // All 93 candidates went by, paced by the half-second pause.
    EXPECT_EQ(h.clock.pauses, 93);
    // The listing ends with lamb, one blank row, then the prompt on the bottom row.
    test::expect_region(h, kThirdTop + 12, 2, R"(
 lamb            |
                                                                            |
  SPACE BAR:RE-ENTER  ESC:END |
)");
    // The column header stands over the values: "CAL" over the calories.
    test::expect_text(h, 0, 36, "CAL");
}

TEST_F(DetermineFoods, CandidateLineForTunaAfterLentilsAndBrownRice) {
    const auto len = *findByCode("len"), rib = *findByCode("rib");
    openResultScreen(h.rt);
    openChoicesWindow(h.rt, false);
    showChoiceLine(h.rt, candidateLine(len, rib, runningTotals(len, rib), *findByCode("tun")));
    test::expect_text(h, kThirdTop + 1, 2,
                      " tuna              m   29.0  6.0  573  10  0.16 2.9/2.9/1.7  17    362    7 ");
    EXPECT_EQ(h.screen().at(kThirdTop + 2, 2).ch, U' ');
}

TEST_F(DetermineFoods, ChoiceWindowStartsWithBlankRowAndPromptFollowsOneBlankRow) {
    enter("len", "rib", {"m", "d", "l", "g", "v", "s"});
    ASSERT_TRUE(run().script_ended);
    EXPECT_EQ(h.clock.pauses, 11);  // excluded foods cost no pause
    // Table order.
    test::expect_region(h, kThirdTop, 2, R"(
                                                                            |
 egg white       |
 sunflower seeds |
)");
    test::expect_region(h, kThirdTop + 11, 2, R"(
 brewers yeast   |
                                                                            |
  SPACE BAR:RE-ENTER  ESC:END|
)");
}

TEST_F(DetermineFoods, FourteenLinesFillWindowThenItScrolls) {
    // Vegetables and additives: 14 lines, the last of them (brewers yeast)
    // before the walk's 82nd poll.
    enter("tun", "sal", {"m", "d", "l", "g", "n", "s"});
    h.term.early_check(
        [&] {
            test::expect_text(h, kThirdTop, 2, " egg white       ");
            test::expect_region(h, kThirdTop + 13, 2, R"(
 brewers yeast   |
                                                                            |
)");
        },
        81);
    ASSERT_TRUE(run().script_ended);
    // After the walk the prompt takes the bottom row after one blank row.
    test::expect_text(h, kThirdTop, 2, " wheat germ      ");
}

TEST_F(DetermineFoods, OneFoodModeUsesSecondChoicesWindow) {
    enter("", "len", {"m", "d", "l", "g", "v", "s"});
    ASSERT_TRUE(run().script_ended);
    // The entered food replaces the blank record's line in the First Food window.
    test::expect_text(h, kFirstFoodRow, 2,
                      " lentils           l    4.0  6.5  173   1  0.05    .3/.1/.1   0      3    6");
    test::expect_text(h, kSecondChoicesTop - 1, 5, " Second Food Choices");
    // Lentils with egg white as the second food: the two-food PRO EF, and
    // no pair credit, since lentils alone are not complementary (6.5).
    test::expect_region(h, kSecondChoicesTop, 2, R"(
                                                                            |
 egg white         a   13.0  5.0  227   1  0.04       0/0/0   0     24    6|
)");
}

TEST_F(DetermineFoods, BothEntriesEmptyShowBlankRecordThenPromptReplacesIt) {
    enter("", "");
    h.term.then([&] {});
    ASSERT_TRUE(run().script_ended);
    test::expect_region(h, kFirstFoodRow, 2,
                        "  SPACE BAR:RE-ENTER  ESC:END                                               |");
    EXPECT_EQ(h.clock.pauses, 0);
}

TEST_F(DetermineFoods, BlankRecordLineBeforeThePrompt) {
    Harness fresh;
    startUp(fresh.rt);
    openResultScreen(fresh.rt);
    showFirstFoodLine(fresh.rt, firstFoodLine(*findByCode("")));
    test::expect_text(fresh, kFirstFoodRow, 2,
                      "                        0.0  0.0    1   0  0.00               0      0    0 ");
}

TEST_F(DetermineFoods, FatShareOnRoundingTie) {
    enter("asp", "cla", {"m", "d", "l", "g", "v", "s"});
    ASSERT_TRUE(run().script_ended);
    // 1.8 + 11 and the pair credit of 1 (PRO EF 4.5, groups v and m).
    test::expect_text(h, kSecondFoodRow, 2, " clams             m   13.8  4.5  120   1  0.08");
}

TEST_F(DetermineFoods, CodesAreLowerCasedNotTrimmed) {
    struct Case {
        std::string typed;
        std::string shown;  // row 0 of the left entry window from column 16
        bool found;
    };
    const Case cases[] = {
        {"TUN", "tuna", true},   {"Tun", "tuna", true},        {"cra", "crab", true},
        {"CRA", "crab", true},   {"mib", "butter milk", true}, {"lam", "lamb", true},
        {"tun ", "tun ", false}, {"tuna", "tuna", false},      {" tun", " tun", false},
    };
    for (const auto& c : cases) {
        Harness t;
        startUp(t.rt);
        t.term.type(c.typed).type("\n");
        t.run([&] { determineFoods(t.rt); });
        SCOPED_TRACE(c.typed);
        test::expect_text(t, 1, 2 + 16, c.shown);
        // A code that finds nothing ends the entry: no second prompt, the
        // closing prompt below the entry line.
        if (c.found)
            test::expect_text(t, 1, 42, "Enter Food 2:");
        else
            test::expect_text(t, 2, 2, "  SPACE BAR:RE-ENTER  ESC:END ");
    }
}

TEST_F(DetermineFoods, EscDuringWalkReturnsToEmptyEntryScreenWithoutPrompt) {
    enter("tun", "sal");
    h.term.early(key::kEsc, 5);
    h.term.then([&] {
        test::expect_text(h, 1, 3, "Enter Food 1:");
        test::expect_text(h, 1, 42, std::string(13, ' '));
        test::expect_text(h, 8, 0, " FISH: ");  // the code list is in front again
    });
    ASSERT_TRUE(run().script_ended);
    EXPECT_EQ(h.clock.pauses, 5);
}

TEST_F(DetermineFoods, OtherKeysDuringWalkAreDroppedAndCtrlSPauses) {
    enter("tun", "sal", {"m", "d", "l", "g", "v", "s"});
    h.term.early('x', 2);
    h.term.early(key::kCtrlS, 1);
    h.term.early('q', 0);  // the key that resumes is consumed
    ASSERT_TRUE(run().script_ended);
    EXPECT_EQ(h.clock.pauses, 11);
    test::expect_text(h, kThirdTop + 13, 2, "  SPACE BAR:RE-ENTER  ESC:END");
}

TEST_F(DetermineFoods, PromptKeysReenterOrLeave) {
    h.term.type("xyz\n");        // no such code
    h.term.keys({key::kEnter});  // any key but Esc re-enters
    h.term.type("xyz\n");
    h.term.keys({key::kEsc});
    bool returned = false;
    h.run([&] {
        try {
            determineFoods(h.rt);
        } catch (const ReturnToMenu&) {
            returned = true;
        }
    });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(h.term.script_done());
}

}  // namespace
}  // namespace dt
