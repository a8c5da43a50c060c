// The analysis behind "Determine Foods": the protein efficiency (PRO EF) of
// one to three foods, the protein credit of a complementary pair, and the
// cumulative totals of a first, second and candidate food. "Graph Foods"
// charts the same values.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "food/food_table.h"
#include "include/globalfd.h"

namespace dt {

// What the entry screen hands to the analysis.
struct FoodEntry {
    std::string firstName;
    std::string secondName;
    std::array<std::string, 6> exclusions;
};

// The entry's first food: the blank record when the entry names one food
// (its first name is empty, or, never from the entry screen, no record's).
FoodRecord firstFoodOf(const FoodEntry& entry);

// One line of a result table, fields in display order.
struct ResultLine {
    std::string_view name;
    std::string_view group;
    double protein;
    double proEf;
    double calories;
    double fat;
    double fatShare;
    std::string_view pms;
    double cholesterol;
    double sodium;
    double fiber;
};

// The first two foods together, as the second-food line shows them.
struct RunningTotals {
    double protein;
    double calories;
    double sodium;
    double cholesterol;
    double fiber;
    double fat;
};

enum class AnalysisOutcome { finished, escaped };

double minimumOfFour(double w, double x, double y, double z);
// The credit of a pair whose PRO EF is below 5.1 and whose groups differ.
double complementBonus(double efficiency, std::string_view groupA, std::string_view groupB, double creditA,
                       double creditB);
// PRO EF of one, two or three foods, in the order of operations that fixes
// the rounding: averages, their minimum, the terms -(v - m) summed left to
// right, the sum negated.
double proteinEfficiency(const FoodRecord& a);
double proteinEfficiency(const FoodRecord& a, const FoodRecord& b);
double proteinEfficiency(const FoodRecord& a, const FoodRecord& b, const FoodRecord& c);

double fatShare(double fat, double calories);
bool isExcluded(const FoodRecord& food, const std::array<std::string, 6>& exclusions);

// The pair's totals, its protein including the pair credit.
RunningTotals runningTotals(const FoodRecord& first, const FoodRecord& second);
ResultLine firstFoodLine(const FoodRecord& first);
ResultLine secondFoodLine(const FoodRecord& first, const FoodRecord& second, const RunningTotals& totals);
// The pair plus a candidate; its own credit is added without condition.
ResultLine candidateLine(const FoodRecord& first, const FoodRecord& second, const RunningTotals& totals,
                         const FoodRecord& candidate);

// True when Esc was waiting; any other waiting key is taken and dropped.
bool checkEscape(Runtime& rt);
AnalysisOutcome analyseFoods(Runtime& rt, const FoodEntry& entry);

}  // namespace dt
