// The result tables of "Determine Foods": the header frame, the first- and
// second-food windows and the candidate list, each line in fixed columns
// under the header.
#pragma once

#include "analysis/combination.h"

namespace dt {

void openResultScreen(Runtime& rt);
void showFirstFoodLine(Runtime& rt, const ResultLine& line);
void showSecondFoodLine(Runtime& rt, const ResultLine& line, bool firstNameEmpty);
void openChoicesWindow(Runtime& rt, bool firstNameEmpty);
void showChoiceLine(Runtime& rt, const ResultLine& line);

}  // namespace dt
