/*
 * Writes result lines into the result windows. openResultScreen clears the results window and the
 * first-food window first. The second-food line and the candidate lines then go to windows chosen
 * by whether the entry named one food.
 */
#include "analysis/result_tables.h"

#include "include/window_numbers.h"

namespace dt {
namespace {

// The first-food line ends in a blank and fills its window's single row.
constexpr std::string_view kFirstFoodFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3 ";
constexpr std::string_view kLineFormat = " %-16  %1   %4.1f%5.1f %4f %3  %2.2f %11 %3f   %4f  %3";

void writeLine(Runtime& rt, std::string_view format, const ResultLine& l) {
    rt.write_formatted(format, l.name, l.group, l.protein, l.proEf, l.calories, l.fat, l.fatShare, l.pms, l.cholesterol,
                       l.sodium, l.fiber);
}

}  // namespace

void openResultScreen(Runtime& rt) {
    rt.select_window(win::kResults);
    rt.clear_window();
    rt.select_window(win::kFirstFood);
    rt.clear_window();
}

void showFirstFoodLine(Runtime& rt, const ResultLine& line) { writeLine(rt, kFirstFoodFormat, line); }

// With one food, the pair line goes into the first-food window below the blank record's line,
// without a clear; otherwise the second-food window is cleared first.
void showSecondFoodLine(Runtime& rt, const ResultLine& line, bool firstNameEmpty) {
    if (firstNameEmpty) {
        rt.select_window(win::kFirstFood);
    } else {
        rt.select_window(win::kSecondFood);
        rt.clear_window();
    }
    rt.new_line();
    writeLine(rt, kLineFormat, line);
}

void openChoicesWindow(Runtime& rt, bool firstNameEmpty) {
    rt.select_window(firstNameEmpty ? win::kSecondChoices : win::kThirdChoices);
    rt.clear_window();
    rt.new_line();
}

// The line end comes after each candidate line, whereas the second-food line takes its line end
// first.
void showChoiceLine(Runtime& rt, const ResultLine& line) {
    writeLine(rt, kLineFormat, line);
    rt.new_line();
}

}  // namespace dt
