/*
 * Computes the figures of each result line from food records: PRO EF from the four amino scores, a
 * credit for a complementary pair, and running sums of protein, calories, fat, sodium, cholesterol
 * and fiber. analyseFoods drives the screen. It shows the first food, stops there when the second
 * name matches no food, then shows the pair and walks every food as a candidate. The pair's totals
 * are worked out once and reused for each candidate, and Esc is polled before each candidate.
 */
#include "analysis/combination.h"

#include "analysis/result_tables.h"

namespace dt {
namespace {

// The four scores of each food, in combination order.
template <std::size_t N>
double efficiencyOf(const std::array<const FoodRecord*, N>& foods) {
    // The per-score averages across the foods only set the minimum m, while the total returned
    // sums v - m over every raw score of every food. Example: two foods (2,4,4,4) and (4,2,4,4)
    // give averages 3,3,4,4, so m = 3 and the terms sum to 4.
    std::array<double, 4> average{};
    for (int i = 0; i < 4; ++i) {
        double sum = 0;
        for (std::size_t f = 0; f < N; ++f) {
            const FoodRecord& r = *foods[f];
            const double score = i == 0 ? r.amino1 : i == 1 ? r.amino2 : i == 2 ? r.amino3 : r.amino4;
            // Each sum starts from its first value rather than from zero, which keeps the
            // left-to-right order the header describes.
            sum = f == 0 ? score : sum + score;
        }
        average[static_cast<std::size_t>(i)] = N == 1 ? sum : sum / static_cast<double>(N);
    }
    const double m = minimumOfFour(average[0], average[1], average[2], average[3]);
    double total = 0;
    bool first = true;
    for (const FoodRecord* r : foods)
        for (double v : {r->amino1, r->amino2, r->amino3, r->amino4}) {
            const double term = -1 * (v - m);
            total = first ? term : total + term;
            first = false;
        }
    return total * -1;
}

}  // namespace

double minimumOfFour(double w, double x, double y, double z) {
    // Ties go to the earliest argument, in the order w, x, y, z.
    if (w <= x && w <= y && w <= z) return w;
    if (x <= w && x <= y && x <= z) return x;
    if (y <= x && y <= w && y <= z) return y;
    return z;
}

double complementBonus(double efficiency, std::string_view groupA, std::string_view groupB, double creditA,
                       double creditB) {
    // Example: PRO EF 4.0, groups "l" and "g", credits 1.5 and 2 give 3.5; the same two groups, or
    // a PRO EF of 5.1, give 0.
    return efficiency < 5.1 && groupA != groupB ? creditA + creditB : 0;
}

double proteinEfficiency(const FoodRecord& a) { return efficiencyOf<1>({&a}); }
double proteinEfficiency(const FoodRecord& a, const FoodRecord& b) { return efficiencyOf<2>({&a, &b}); }
double proteinEfficiency(const FoodRecord& a, const FoodRecord& b, const FoodRecord& c) {
    return efficiencyOf<3>({&a, &b, &c});
}

// Fat grams times 9, as a share of calories: 10 g in 300 calories gives 0.3. With zero calories
// the double division gives infinity or NaN.
double fatShare(double fat, double calories) { return (fat * 9) / calories; }

bool isExcluded(const FoodRecord& food, const std::array<std::string, 6>& exclusions) {
    for (const auto& e : exclusions)
        if (food.group == e) return true;
    return false;
}

RunningTotals runningTotals(const FoodRecord& first, const FoodRecord& second) {
    const double credit = complementBonus(proteinEfficiency(first, second), first.group, second.group,
                                          first.complementProtein, second.complementProtein);
    return {(first.protein + second.protein) + credit, first.calories + second.calories, first.sodium + second.sodium,
            first.cholesterol + second.cholesterol,    first.fiber + second.fiber,       first.fat + second.fat};
}

ResultLine firstFoodLine(const FoodRecord& f) {
    return {
        f.name,        f.group,  f.protein, proteinEfficiency(f), f.calories, f.fat, fatShare(f.fat, f.calories), f.pms,
        f.cholesterol, f.sodium, f.fiber};
}

ResultLine secondFoodLine(const FoodRecord& first, const FoodRecord& second, const RunningTotals& t) {
    return {second.name,
            second.group,
            t.protein,
            proteinEfficiency(first, second),
            t.calories,
            t.fat,
            fatShare(t.fat, t.calories),
            second.pms,
            t.cholesterol,
            t.sodium,
            t.fiber};
}

ResultLine candidateLine(const FoodRecord& first, const FoodRecord& second, const RunningTotals& t,
                         const FoodRecord& c) {
    const double fat = t.fat + c.fat, calories = t.calories + c.calories;
    return {c.name,
            c.group,
            (t.protein + c.protein) + c.complementProtein,
            proteinEfficiency(first, second, c),
            calories,
            fat,
            fatShare(fat, calories),
            c.pms,
            t.cholesterol + c.cholesterol,
            t.sodium + c.sodium,
            t.fiber + c.fiber};
}

bool checkEscape(Runtime& rt) {
    auto k = rt.read_key_if_ready();
    return k && *k == key::kEsc;
}

FoodRecord firstFoodOf(const FoodEntry& entry) { return findByName(entry.firstName).value_or(kFoodTable[0]); }

AnalysisOutcome analyseFoods(Runtime& rt, const FoodEntry& entry) {
    openResultScreen(rt);
    const FoodRecord first = firstFoodOf(entry);
    showFirstFoodLine(rt, firstFoodLine(first));
    const auto second = findFoodByName(entry.secondName);
    // An unknown second name leaves only the first-food line on screen, and the result is still
    // reported as finished.
    if (!second) return AnalysisOutcome::finished;

    const RunningTotals totals = runningTotals(first, *second);
    // An empty first name means the blank first record, so the pair line moves into the first-food
    // window.
    const bool oneFood = entry.firstName.empty();
    showSecondFoodLine(rt, secondFoodLine(first, *second, totals), oneFood);
    openChoicesWindow(rt, oneFood);
    for (const FoodRecord& candidate : allFoods()) {
        if (checkEscape(rt)) return AnalysisOutcome::escaped;
        if (isExcluded(candidate, entry.exclusions)) continue;
        rt.pause_for(50);
        showChoiceLine(rt, candidateLine(first, *second, totals, candidate));
    }
    return AnalysisOutcome::finished;
}

}  // namespace dt
