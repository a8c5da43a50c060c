/*
 * Tests the food-combination arithmetic on records looked up by code in the food table: protein
 * efficiency of one, two or three foods, the smallest of four values, the complement bonus
 * threshold, running totals and the candidate line built on them, group exclusions, and the fat
 * share. The record found under the empty code serves as a blank food, which the tests expect to
 * leave every result as if it were absent. Each expected number is the value the functions must
 * produce for the table's foods.
 */
#include "analysis/combination.h"

#include <gtest/gtest.h>

#include "platform/console/format.h"

namespace dt {
namespace {

// Precondition: the code must exist in the table, because findByCode's result is dereferenced
// without a check.
FoodRecord food(std::string_view code) { return *findByCode(code); }
FoodRecord blank() { return *findByCode(""); }

TEST(ProteinEfficiency, OneTwoAndThreeFoods) {
    struct Case {
        std::vector<std::string_view> codes;
        double expected;
    };
    const Case cases[] = {
        {{"tun"}, 1.5},        {{"len"}, 6.5},         {{"len", "rib"}, 4.5}, {{"len", "who"}, 4.5},
        {{"len", "cor"}, 6.5}, {{"len", "soy"}, 11.5}, {{"tun", "tun"}, 3.0}, {{"len", "rib", "tun"}, 6.0},
    };
    for (const auto& c : cases) {
        // The number of codes in a case chooses the overload, from one food up to three.
        double got = c.codes.size() == 1   ? proteinEfficiency(food(c.codes[0]))
                     : c.codes.size() == 2 ? proteinEfficiency(food(c.codes[0]), food(c.codes[1]))
                                           : proteinEfficiency(food(c.codes[0]), food(c.codes[1]), food(c.codes[2]));
        EXPECT_DOUBLE_EQ(got, c.expected) << c.codes[0] << " " << c.codes.size();
    }
}

TEST(ProteinEfficiency, BlankRecordIsNeutral) {
    for (const FoodRecord& f : allFoods()) {
        EXPECT_DOUBLE_EQ(proteinEfficiency(blank(), f), proteinEfficiency(f)) << f.name;
        // A tolerance is used here rather than exact equality, to allow for floating-point
        // rounding in the three-food form.
        EXPECT_NEAR(proteinEfficiency(blank(), food("len"), f), proteinEfficiency(food("len"), f), 1e-12) << f.name;
    }
}

TEST(ProteinEfficiency, MathematicalZeroShowsWithoutSign) {
    // The result is only near zero. The format check requires it to print as "  0.0" (width 5, one
    // decimal) with no minus sign.
    const double ef = proteinEfficiency(blank(), food("bro"), food("rye"));
    EXPECT_NEAR(ef, 0.0, 1e-12);
    EXPECT_EQ(format("%5.1f", ef), "  0.0");
}

TEST(MinimumOfFour, ReturnsSmallest) {
    EXPECT_EQ(minimumOfFour(1, 2, 3, 4), 1);
    EXPECT_EQ(minimumOfFour(4, 1, 3, 2), 1);
    EXPECT_EQ(minimumOfFour(4, 3, 1, 2), 1);
    EXPECT_EQ(minimumOfFour(4, 3, 2, 1), 1);
    EXPECT_EQ(minimumOfFour(2, 2, 2, 2), 2);
}

TEST(ComplementBonus, ThresholdIsStrictlyBelowFivePointOne) {
    struct Case {
        double efficiency;
        std::string_view a, b;
        double expected;
    };
    const Case cases[] = {
        {4.5, "l", "g", 3}, {5.0, "l", "g", 3}, {5.1, "l", "g", 0}, {5.5, "l", "g", 0},
        {4.5, "l", "l", 0}, {3.0, "m", "m", 0}, {1.5, " ", "l", 3},
    };
    // A bonus of 3 applies for legume with grain at 4.5 and 5.0 but not at 5.1, and never when
    // both groups are the same. A blank group " " paired with "l" still earns 3 at 1.5.
    for (const auto& c : cases)
        EXPECT_EQ(complementBonus(c.efficiency, c.a, c.b, 2, 1), c.expected) << c.efficiency << c.a << c.b;
}

TEST(RunningTotals, PairCreditOnlyForComplementaryDifferentGroups) {
    // Lentils plus rice: 4 + 3 from the foods, plus 3 pair credit because the two groups differ
    // and are complementary.
    EXPECT_DOUBLE_EQ(runningTotals(food("len"), food("rib")).protein, 10.0);  // 4 + 3 + 3
    EXPECT_DOUBLE_EQ(runningTotals(food("len"), food("who")).protein, 12.0);  // 4 + 5 + 3
    EXPECT_DOUBLE_EQ(runningTotals(food("len"), food("cor")).protein, 7.0);   // PRO EF 6.5: none
    EXPECT_DOUBLE_EQ(runningTotals(food("len"), food("soy")).protein, 21.0);  // same group
    // One-food mode: the entered food's own credit when it is complementary.
    EXPECT_DOUBLE_EQ(runningTotals(blank(), food("rib")).protein, 3.0 + 1.0);
    EXPECT_DOUBLE_EQ(runningTotals(blank(), food("len")).protein, 4.0);  // 6.5: none
    EXPECT_DOUBLE_EQ(runningTotals(blank(), food("len")).calories, 173.0);
}

TEST(CandidateLine, AddsCandidateCreditWithoutCondition) {
    const auto len = food("len"), rib = food("rib"), tun = food("tun"), soy = food("soy");
    const auto totals = runningTotals(len, rib);
    const ResultLine tuna = candidateLine(len, rib, totals, tun);
    // The candidate line builds on the running totals of the pair already entered.
    EXPECT_DOUBLE_EQ(tuna.protein, 29.0);
    EXPECT_DOUBLE_EQ(tuna.calories, 573.0);
    const ResultLine soybeans = candidateLine(len, rib, totals, soy);
    EXPECT_DOUBLE_EQ(soybeans.protein, 10.0 + 17.0 + 2.0);
}

TEST(Exclusions, WholeTextComparedWithAnalysisGroup) {
    auto count = [](std::array<std::string, 6> ex) {
        int n = 0;
        for (const auto& f : allFoods()) n += isExcluded(f, ex) ? 1 : 0;
        return n;
    };
    // isExcluded compares the whole exclusion text with the food's analysis group. So "m" excludes
    // 28 foods, while "meat" and "m " exclude none.
    EXPECT_EQ(count({"m", "", "", "", "", ""}), 28);
    EXPECT_EQ(count({"f", "", "", "", "", ""}), 0);
    EXPECT_EQ(count({"meat", "m ", "x", "", "", ""}), 0);
    // Of the 93 foods, 11 are left once the six group letters m, d, l, g, v and s are all
    // excluded.
    EXPECT_EQ(93 - count({"m", "d", "l", "g", "v", "s"}), 11);
}

TEST(FatShare, ComputedFromCumulativeFatAndCalories) {
    const auto line = secondFoodLine(food("asp"), food("cla"), runningTotals(food("asp"), food("cla")));
    // fatShare is cumulative fat over cumulative calories for asparagus then clams: 9 / 120 =
    // 0.075, which prints as "0.08".
    EXPECT_DOUBLE_EQ(line.fatShare, 9.0 / 120.0);
    EXPECT_EQ(format("%2.2f", line.fatShare), "0.08");
    EXPECT_EQ(firstFoodLine(blank()).fatShare, 0.0);
}

}  // namespace
}  // namespace dt
