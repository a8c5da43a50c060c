#include "analysis/list_foods.h"

#include <gtest/gtest.h>

#include "app/shell.h"
#include "support/harness.h"

namespace dt {
namespace {

using test::Harness;

// Window 2's text area starts at screen row 1, column 1.
std::string textRow(const Harness& h, int row) { return h.cells(row + 1, 1, 78); }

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
    EXPECT_EQ(textRow(h, 2), pad("                         SCREEN DESCRIPTION:", 78)) << h.dump();
    EXPECT_EQ(textRow(h, 7), pad("     s=starchy vegetables (high carbohydrate)  f=fish  a=additives.", 78));
    EXPECT_EQ(textRow(h, 8), std::string(78, ' '));
    EXPECT_EQ(textRow(h, 14), pad("     Grains are average serving of the grains, cereals and their products.", 78));
    EXPECT_EQ(textRow(h, 16), pad("     PRESS 'Esc' TO RETURN TO THE MAIN MENU.", 78));
    EXPECT_EQ(textRow(h, 21).substr(0, 64), "     ENTER ONE FOOD GROUP TO LIST (m, f, v, g, d, l, n, s, a):  ");
    EXPECT_EQ(h.cells(0, 1, 78), " Food            Group  Description and Amounts                               ");
}

TEST_F(ListFoods, GroupsListTheirFoodsAndPromptFollowsOneBlankRow) {
    struct Case {
        std::string typed;
        int count;
        std::string first, last;
    };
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
        Harness t;
        startUp(t.rt);
        t.term.type(c.typed).type("\n");
        t.run([&] { listFoods(t.rt); });
        EXPECT_EQ(textRow(t, 0), std::string(78, ' ')) << c.typed;
        if (c.count > 0) {
            EXPECT_EQ(textRow(t, 1).substr(0, 17), pad(" " + c.first, 17)) << c.typed << "\n" << t.dump();
            EXPECT_EQ(textRow(t, c.count).substr(0, 17), pad(" " + c.last, 17)) << c.typed;
        }
        EXPECT_EQ(textRow(t, c.count + 1), std::string(78, ' ')) << c.typed;
        EXPECT_EQ(textRow(t, c.count + 2).substr(0, 47), "  PRESS 'e' to END; PRESS SPACE BAR TO CONTINUE")
            << c.typed << "\n"
            << t.dump();
    }
}

TEST_F(ListFoods, ListingLineLayout) {
    h.term.type("f\n");
    h.run([&] { listFoods(h.rt); });
    // A blank, the name in 16, a blank, the letter right-aligned in 3, a
    // blank, the serving in 54; the window's last two columns stay blank.
    EXPECT_EQ(textRow(h, 1),
              " tuna             "
              "  f " +
                  pad("canned in oil, drained, 5/8 cup, 3 1/2 oz", 54) + "  ");
}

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
