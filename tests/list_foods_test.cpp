/*
 * Tests the food-listing screen, driven through startUp and listFoods on the test harness. They
 * cover the explanation page and group prompt, each group's list, the layout of one listing line,
 * and the keys at the end-of-list prompt. Typed input is scripted before run executes listFoods
 * against it. Leaving for the menu shows up as a ReturnToMenu exception, while Esc at the group
 * prompt returns normally.
 */
#include "analysis/list_foods.h"

#include <gtest/gtest.h>

#include "app/shell.h"
#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// Window 2's text area starts at screen row 1, column 1, 78 wide.
constexpr int kTop = 1;

// Pads with spaces, or cuts, to exactly n characters, so expected rows include their trailing
// blanks.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

class ListFoods : public ::testing::Test {
protected:
    ListFoods() { startUp(h.rt); }
    Harness h;
};

TEST_F(ListFoods, ExplanationScreenAndPrompt) {
    h.run([&] { listFoods(h.rt); });
    test::expect_text(h, kTop + 2, 1, pad("                         SCREEN DESCRIPTION:", 78));
    test::expect_text(h, kTop + 7, 1, pad("     s=starchy vegetables (high carbohydrate)  f=fish  a=additives.", 78));
    test::expect_text(h, kTop + 8, 1, std::string(78, ' '));
    test::expect_text(h, kTop + 14, 1,
                      pad("     Grains are average serving of the grains, cereals and their products.", 78));
    test::expect_text(h, kTop + 16, 1, pad("     PRESS 'Esc' TO RETURN TO THE MAIN MENU.", 78));
    test::expect_text(h, kTop + 21, 1, "     ENTER ONE FOOD GROUP TO LIST (m, f, v, g, d, l, n, s, a):  ");
    test::expect_text(h, 0, 1, " Food            Group  Description and Amounts                               ");
}

TEST_F(ListFoods, GroupsListTheirFoodsAndPromptFollowsOneBlankRow) {
    struct Case {
        std::string typed;
        int count;
        std::string first, last;
    };
    // Upper- and lower-case letters pick the same group. An unknown letter, a longer answer and an
    // empty line all list nothing, so a count of 0 puts the blank row at kTop+1 and the prompt at
    // kTop+2.
    const Case cases[] = {
        {"f", 15, "tuna", "oysters"},
        {"F", 15, "tuna", "oysters"},
        {"m", 13, "egg", "lamb"},
        {"a", 3, "egg white", "brewers yeast"},
        {"x", 0, "", ""},
        {"fi", 0, "", ""},
        {"f ", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh harness, so typed input and screen contents from earlier cases
        // cannot carry over.
        Harness t;
        startUp(t.rt);
        t.term.type(c.typed).type("\n");
        t.run([&] { listFoods(t.rt); });
        SCOPED_TRACE(c.typed);
        test::expect_text(t, kTop, 1, std::string(78, ' '));
        if (c.count > 0) {
            test::expect_text(t, kTop + 1, 1, pad(" " + c.first, 17));
            test::expect_text(t, kTop + c.count, 1, pad(" " + c.last, 17));
        }
        // For "f", 15 foods fill rows kTop+1 to kTop+15, the blank row is kTop+16 and the prompt
        // kTop+17.
        test::expect_text(t, kTop + c.count + 1, 1, std::string(78, ' '));
        test::expect_text(t, kTop + c.count + 2, 1, "  PRESS 'e' to END; PRESS SPACE BAR TO CONTINUE");
    }
}

TEST_F(ListFoods, ListingLineLayout) {
    h.term.type("f\n");
    h.run([&] { listFoods(h.rt); });
    // A blank, the name in 16, a blank, the letter right-aligned in 3, a
    // blank, the serving in 54; the window's last two columns stay blank.
    test::expect_text(h, kTop + 1, 1,
                      " tuna             "
                      "  f " +
                          pad("canned in oil, drained, 5/8 cup, 3 1/2 oz", 54) + "  ");
}

// After the "f" list, Esc brings back the group prompt. "d" lists again and the space bar
// continues, "m" lists again, and an upper-case 'E' leaves. script_done confirms that every
// scripted key was read.
TEST_F(ListFoods, EndPromptKeys) {
    // Esc and the space bar show the explanation again; "e" leaves.
    h.term.type("f\n").keys({key::kEsc}).type("d\n").keys({' '}).type("m\n").keys({'E'});
    bool left = false;
    h.run([&] {
        try {
            listFoods(h.rt);
        } catch (const ReturnToMenu&) {
            left = true;
        }
    });
    EXPECT_TRUE(left);
    EXPECT_TRUE(h.term.script_done());
}

// Esc as the first key, at the group prompt, lets listFoods return with no exception.
TEST_F(ListFoods, EscAtGroupPromptReturns) {
    h.term.keys({key::kEsc});
    bool returned = false;
    h.run([&] {
        listFoods(h.rt);
        returned = true;
    });
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace dt
