// "Graph Foods": the combinations of "Determine Foods" charted one page per
// candidate, six 3-D bars against a fixed daily requirement.
#pragma once

#include <string_view>

#include "analysis/combination.h"
#include "platform/graphics/graphics.h"

namespace dt {

// The daily requirement the bars are measured against.
struct DailyRequirement {
    static constexpr int calories = 2025;
    static constexpr int fat = 68;
    static constexpr int cholesterol = 225;
    static constexpr int sodium = 2200;
    static constexpr int fiber = 20;
    static constexpr int protein = 45;
};

// The main menu's choice: entries and their charts until Esc.
void graphFoods(Runtime& rt);

// How a walk of pages ended: finished (every page shown, or nothing to
// chart), or by "e" (TO END) on a page, after which the entry screen comes
// straight back without the closing prompt.
enum class ChartEnd { finished, endPressed };

// The pair analysis, the graphics start and the walk of pages. Graphics are
// always closed when it returns, with the text screen as it was. Without
// graphics hardware it raises the library's error like any other failure.
ChartEnd chartCombinations(Runtime& rt, const FoodEntry& entry, bool hardware = true);
// One page on the cleared graphics screen: the candidate's cumulative
// values, with the candidate's, the first and the second food's names.
void drawRequirementChart(Graphics& g, const ResultLine& values, std::string_view firstName,
                          std::string_view secondName);
void setChartColours(Graphics& g, int driver);

}  // namespace dt
