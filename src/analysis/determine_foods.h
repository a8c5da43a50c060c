// "Determine Foods": the entry screen of one or two food codes and six
// excluded groups, the analysis, and the closing prompt.
#pragma once

#include <optional>

#include "analysis/combination.h"

namespace dt {

// The main menu's choice: entries and analyses until Esc.
void determineFoods(Runtime& rt);

// The whole entry from the code list coming forward; no result on Esc or
// a code that matches no food.
std::optional<FoodEntry> enterFoods(Runtime& rt);
// The entry once the code list stands in window 11: the two prompt windows
// cleared, the eight answers read.
std::optional<FoodEntry> readFoodEntry(Runtime& rt);
// The prompt that ends an entry or a walk, in whatever window is current.
void closingPrompt(Runtime& rt);

}  // namespace dt
