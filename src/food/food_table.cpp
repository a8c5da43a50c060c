// Compile-time checks of the food table: a slip in the constant data stops the
// build instead of showing up as a wrong analysis.
#include "food/food_table.h"

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <string_view>

namespace dt {
namespace {

// Every per-food check below runs over this span of the 93 foods after the blank record, because
// record 0 has an empty code and name, zero scores and a " " group, and would fail those checks.
constexpr auto kFoods = std::span<const FoodRecord>(kFoodTable).subspan(1);

// Codes may hold digits as well as lower-case letters, as "mi1" and "mi2" do, but never a capital.
constexpr bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Scores are compared as exact doubles. Each literal in the table, 4.5 included, is exactly
// representable, so no tolerance is needed.
constexpr bool isAminoScore(double v) { return v == 1 || v == 2 || v == 3 || v == 4 || v == 4.5; }
constexpr bool isCredit(double v) { return v == 0 || v == 1 || v == 1.5 || v == 2; }
constexpr bool isGroup(std::string_view g) {
    return g == "m" || g == "d" || g == "l" || g == "g" || g == "v" || g == "s" || g == "n" || g == "a";
}

// Counts by analysis group, where fish carry "m": the 28 meat records are the 15 fish plus the 13
// listed under "m" by countListGroup.
constexpr std::size_t countGroup(std::string_view g) {
    return static_cast<std::size_t>(std::ranges::count(kFoods, g, &FoodRecord::group));
}
constexpr std::size_t countListGroup(std::string_view g) {
    return static_cast<std::size_t>(std::ranges::count(kFoods, g, &FoodRecord::listGroup));
}

// A record passes only if every field is in range. `listGroup` must equal `group`, except that a
// fish has listGroup "f" while its group stays "m".
constexpr bool wellFormed(const FoodRecord& f) {
    return f.code.size() == 3 && std::ranges::all_of(f.code, isLowerOrDigit) && !f.name.empty() &&
           f.name.size() <= 16 && std::ranges::none_of(f.name, isUpper) && isAminoScore(f.amino1) &&
           isAminoScore(f.amino2) && isAminoScore(f.amino3) && isAminoScore(f.amino4) && isGroup(f.group) &&
           isCredit(f.complementProtein) && !f.pms.empty() && f.pms.size() <= 11 && !f.serving.empty() &&
           f.serving.size() <= 54 && (f.listGroup == f.group || (f.listGroup == "f" && f.group == "m")) &&
           f.calories > 0 && f.protein >= 0 && f.sodium >= 0 && f.cholesterol >= 0 && f.fiber >= 0 && f.fat >= 0;
}

// Compares every pair over all 94 records, the blank included. The blank name is the only empty
// one, because wellFormed rejects empty food names.
constexpr bool namesUnique() {
    for (std::size_t i = 0; i < kFoodTable.size(); ++i)
        for (std::size_t j = i + 1; j < kFoodTable.size(); ++j)
            if (kFoodTable[i].name == kFoodTable[j].name) return false;
    return true;
}

// "cra" is both crab (10) and cracked wheat (57); no other code repeats.
constexpr bool codesUniqueButCra() {
    for (std::size_t i = 0; i < kFoodTable.size(); ++i)
        for (std::size_t j = i + 1; j < kFoodTable.size(); ++j)
            if (kFoodTable[i].code == kFoodTable[j].code && !(i == 10 && j == 57)) return false;
    // Pins the one allowed repeat to these exact indices, so moving crab or cracked wheat stops
    // the build instead of changing which food "cra" finds.
    return kFoodTable[10].code == "cra" && kFoodTable[57].code == "cra";
}

constexpr const FoodRecord& kBlank = kFoodTable[0];

static_assert(kFoodTable.size() == 94);
// A short initialiser would leave value-initialised records at the end.
static_assert(std::ranges::all_of(kFoods, wellFormed));
// Checking both ends catches a reordering or a shifted entry, since walk order and first-match
// lookups depend on table order.
static_assert(kFoods.front().name == "tuna" && kFoods.back().name == "lamb");

static_assert(kBlank.code.empty() && kBlank.name.empty() && kBlank.amino1 == 0 && kBlank.amino2 == 0 &&
              kBlank.amino3 == 0 && kBlank.amino4 == 0 && kBlank.group == " " && kBlank.protein == 0 &&
              kBlank.calories == 1 && kBlank.complementProtein == 0 && kBlank.sodium == 0 && kBlank.cholesterol == 0 &&
              kBlank.pms == " " && kBlank.fiber == 0 && kBlank.fat == 0 && kBlank.listGroup.empty() &&
              kBlank.serving.empty());

static_assert(namesUnique());
static_assert(codesUniqueButCra());

static_assert(countGroup("m") == 28 && countGroup("d") == 15 && countGroup("l") == 12 && countGroup("g") == 12 &&
              countGroup("v") == 11 && countGroup("n") == 8 && countGroup("s") == 4 && countGroup("a") == 3);
static_assert(countListGroup("f") == 15 && countListGroup("m") == 13 && countListGroup("d") == 15 &&
              countListGroup("l") == 12 && countListGroup("g") == 12 && countListGroup("v") == 11 &&
              countListGroup("n") == 8 && countListGroup("s") == 4 && countListGroup("a") == 3);

// The lookups and walks work on constant data at compile time as well.
static_assert(findByCode("cra")->name == "crab");
// Only record 0 has an empty code and name, so "" reaches it through the lookups that search all
// 94 records. findFoodByName starts at record 1 and finds nothing.
static_assert(findByCode("") == kBlank && findByName("") == kBlank && !findFoodByName(""));
static_assert(std::ranges::distance(foodsInListGroup("f")) == 15);

}  // namespace
}  // namespace dt
