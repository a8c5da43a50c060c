/*
 * Opens all permanent windows once at start-up, in the order of one table. Each entry gives the
 * window number, the colour roles for its body and frame, a title and its position and size.
 * attribute turns a colour role into the matching attribute read from the colour file. The four
 * heading windows are each filled with three lines of the heading file as they open.
 */
#include "app/window_table.h"

#include <string_view>

namespace dt {
namespace {

// Selects which attribute from the colour file a window body or frame takes. none gives attribute
// 0.
enum class Use { none, main, frame, heading };

struct WindowSpec {
    int number;
    Use window, frame;
    std::string_view title;
    int row, col, height, width;
};

// In the order of creation, which decides what stands in front at start.
constexpr WindowSpec kWindows[] = {
    {win::kMenu, Use::heading, Use::none, "", 4, 16, 17, 47},
    {win::kFrame, Use::main, Use::frame, " PROGRAM FOR A TALVERONIQUE ", 0, 0, 25, 80},
    {win::kGraphBackdrop, Use::heading, Use::none, "", 0, 0, 25, 80},
    {win::kEntry, Use::main, Use::none, "", 0, 0, 25, 80},
    {win::kEntryLeft, Use::main, Use::none, "", 1, 2, 5, 37},
    {win::kEntryRight, Use::main, Use::none, "", 1, 41, 5, 37},
    {win::kResults, Use::main, Use::frame,
     "  FOOD            GRP PROTgm eff  CAL FATgm  %    P:M:Sgm  CHOLmg SODmg FBgm", 0, 0, 25, 80},
    {win::kFirstFood, Use::heading, Use::main, " First Food ", 1, 1, 3, 78},
    {win::kSecondFood, Use::heading, Use::main, " Second Food ", 4, 1, 3, 78},
    {win::kThirdChoices, Use::heading, Use::main,
     " Third Food Choices  -  'Ctl S' keys stops/starts display - Esc ends ", 7, 1, 17, 78},
    {win::kSecondChoices, Use::heading, Use::main,
     " Second Food Choices  -  'Ctl S' keys stops/starts display - Esc ends ", 4, 1, 20, 78},
    {win::kPantry, Use::main, Use::frame, "THE PANTRY", 0, 0, 24, 80},
    {win::kDirectory, Use::heading, Use::frame, " DIRECTORY ", 4, 9, 17, 62},
    {win::kRecipeHeading, Use::heading, Use::none, "", 1, 1, 3, 78},
    {win::kRecordHeading, Use::heading, Use::none, "", 1, 1, 3, 78},
    {win::kComboHeading, Use::heading, Use::none, "", 1, 1, 3, 78},
    {win::kExtraHeading, Use::heading, Use::none, "", 1, 1, 3, 78},
    {win::kInstructions, Use::main, Use::frame, "GENERAL INSTRUCTIONS", 0, 0, 25, 80},
    {win::kListFoods, Use::main, Use::frame,
     " Food            Group  Description and Amounts                               ", 0, 0, 25, 80},
    {win::kPantryEditor, Use::main, Use::none, "", 4, 1, 19, 78},
};

// Maps a role to its attribute from the colour file. none, and any role not listed, falls through
// to 0.
int attribute(Use use, const Colours& c) {
    switch (use) {
    case Use::main:
        return c.mainAttr;
    case Use::frame:
        return c.frameAttr;
    case Use::heading:
        return c.headingAttr;
    case Use::none:
        break;
    }
    return 0;
}

}  // namespace

void openAllWindows(Runtime& rt, const Colours& colours, const HeadingLines& headings) {
    for (const auto& w : kWindows) {
        rt.open_window(w.number, attribute(w.window, colours), attribute(w.frame, colours), w.title, w.row, w.col,
                       w.height, w.width);
        if (w.number >= win::kRecipeHeading && w.number <= win::kExtraHeading) {
            const auto first = static_cast<std::size_t>((w.number - win::kRecipeHeading) * 3);
            rt.write_text(headings[first]);
            rt.new_line();
            rt.write_text(headings[first + 1]);
            rt.new_line();
            // No new line follows the third heading line, so the cursor stays at its end.
            rt.write_text(headings[first + 2]);
        }
    }
}

}  // namespace dt
