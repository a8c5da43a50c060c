// "List Instructions": five pages of the user's guide, each ending with a
// prompt that counts "of 6"; the colour page is the sixth.
#include "app/instructions.h"

#include <span>
#include <string>
#include <string_view>

#include "app/window_table.h"
#include "include/globalfd.h"

namespace dt {
namespace {

// One line of a page and the row it is written on, counted from the instruction window's top row,
// 0. Rows must rise within a page, because moveToRow never moves the cursor up.
struct PageLine {
    int row;
    std::string_view text;
};

// A gap between rows leaves blank lines. Here row 2 is followed by row 4, so row 3 stays empty.
constexpr PageLine kPage1[] = {
    {1, "   Section 1 - List Instructions (this section) (set color on p. 6)"},
    {2, "     You find more instructions in the Section 4 file 'info'."},
    {4, "   Section 2 - List Foods                                    "},
    {5, "     This section lists all the foods used in the program and the"},
    {6, "     portion which corresponds with calculated quantities."},
    {8, "   Section 3 - Determine Foods"},
    {9, "     You select foods and find protein, calories, sodium, fiber,"},
    {10, "     fat, cholesterol, fat calories as a % of total calories,"},
    {11, "     Polunsaturated/Monounsaturated/Saturated Fat (not cumulative),"},
    {12, "     and a protein complementary efficiency measure (eff)."},
    {14, "   Section 4 - The Pantry                                      "},
    {15, "     You store your own information on diet progress or plans,"},
    {16, "     exercise, recipes, shopping lists, etc.  You can print any of"},
    {17, "     this information and easily keep it up to date.  Full editing"},
    {18, "     of files and 'help' is available."},
    {20, "   Section 5 - Graph Foods - HERC,CGA,MCGA,EGA,VGA,ATT400,PC3270,IBM8514"},
};
// This must lie below the page's last text row, 20. Otherwise moveToRow does nothing and the
// prompt runs on after the last line.
constexpr int kPrompt1Row = 22;

constexpr PageLine kPage2[] = {
    {1, "     SECTION 3 ENTERING INSTRUCTIONS:"},
    {3, "   You enter either one or two foods and find combinations.  When"},
    {4, "   you enter two foods, the program finds third foods and adds"},
    {5, "   up total fiber, cholesterol, fat, etc.   To find two food"},
    {6, "   combinations press the return key when positioned at 'Enter Food 1',"},
    {7, "   and enter a food for 'Enter Food 2'.  You use this feature to"},
    {8, "   find two foods which meet your needs, and then plug them into "},
    {9, "   'Enter Food 1' and 'Enter Food 2' to find three or more foods."},
    {10, "     "},
    {11, "   The program indicates protein complements with a PRO EF factor:"},
    {12, "   PRO EF (PROtein EFficiency) < 5.0 indicates more complementary foods."},
    {14, "   The program displays the percentage fat calories to total calories."},
    {15, "   This is a very popular number for controlling fat (15%-30% is good)."},
    {17, "    **Enter three character abbreviation EXACTLY as shown by the capital"},
    {18, "      letters in the list.  You may enter either capital or small letters."},
    {20, "    **Use 'Ctl S' keys to stop  screen display; Esc (twice) for main menu."},
};
constexpr int kPrompt2Row = 22;

constexpr PageLine kPage3[] = {
    {1, "  SECTION 3 ENTERING INSTRUCTIONS - CONTINUED:"},
    {3, "  You may enter up to six food groups to exclude from the display."},
    {4, "  This allows you to limit your search to desired food groups.  The food"},
    {5, "  groups are entered as one letter: m (meat, fish, eggs), g (grain),"},
    {6, "  l (legume), v (vegetable), s (starchy vegetable), d (dairy), "},
    {7, "  n (nuts and seeds), a (additives).  Just press the return key to "},
    {8, "  ignore exclusion.  "},
    {10, "  SECTION 5 ENTERING INSTRUCTIONS:"},
    {12, "  The program visually portrays the information from section 3."},
    {13, "  This section corresponds to section 3 except we graph percentages of"},
    {14, "  the daily requirement for an average male of 154 pounds.  For example,"},
    {15, "  the percent sodium of the foods to the daily requirement for sodium is"},
    {16, "  shown. Enter foods as in section 3. See file 'info' in Pantry for more."},
    {18, "  If no graphs display or they hang up your machine, then you do not"},
    {19, "  have compatible equipment; use 'Ctrl Break' to get back to DOS if"},
    {20, "  the main menu does not appear; use sections 1 through 4 only."},
};
constexpr int kPrompt3Row = 22;

// This is the only page whose first row is 0, which is why showInstructions skips the opening new
// line for it.
constexpr PageLine kPage4[] = {
    {0, "                              "},
    {1, "  Always read the labels on the foods you buy to see if they conform"},
    {2, "  to the sodium, cholesterol, fat, or other amounts specified here.  Foods"},
    {3, "  sometimes have special processing or salt added, and you should double "},
    {4, "  check.  We calculate amounts precisely, but some variation may occur "},
    {5, "  in amounts.  Amounts are cumulative for the second and third food,"},
    {6, "  except for Polunsaturated/Monunsaturated/Saturated fat which is by item."},
    {7, "  Quantities shown give you close approximations for the foods described,"},
    {8, "  and you can use them with confidence;  we have cross checked the"},
    {9, "  quantities from up to five different sources."},
    {11, "  When planning purchases, you can save money with available store discount"},
    {12, "  coupons for the main foods you want using the program to find complementary"},
    {13, "  foods; or select coupon items with the biggest saving and find complements."},
    {15, "  You can use the program to find four, five or more complementary foods."},
    {16, "  Third Food Choices with PRO EF < 5.0 complement the top two choices so you"},
    {17, "  can choose more than one of the third food choices if you desire."},
    {18, "  Make sure to adjust portions, sodium, cholesterol, and other amounts in"},
    {19, "  proportion to the amounts of third, fourth, and fifth foods used."},
    {20, "  The program uniquely checks or modifies your favorite recipes."},
};
constexpr int kPrompt4Row = 22;

constexpr PageLine kPage5[] = {
    {1, "   In general, you use the 'Esc' key to return to the previous menu."},
    {2, "   If you use different subdirectories, you may desire to put the"},
    {3, "   files 'orvane.err' and the graphics driver for your monitor in"},
    {4, "   each subdirectory you use a lot.  Use the DOS copy command."},
    {5, "   You can print the graphs if you run the DOS 'graphics' command "},
    {6, "   before running the 'dietrak' program.  When you display the graph"},
    {7, "   press the 'Shift' and 'PrtSc' keys simultaneously to print the"},
    {8, "   graph to a dot matrix or laser printer."},
};
// Page 5's text ends on row 8, so rows 9 to 20 stay blank above this prompt.
constexpr int kPrompt5Row = 21;

// Pairs a page's lines with the row its prompt goes on.
struct Page {
    std::span<const PageLine> lines;
    int promptRow;
};

// The index is the page number minus one. The five entries match the loop bound of 5 in
// showInstructions.
constexpr Page kPages[] = {
    {kPage1, kPrompt1Row}, {kPage2, kPrompt2Row}, {kPage3, kPrompt3Row}, {kPage4, kPrompt4Row}, {kPage5, kPrompt5Row},
};

// Steps down one new line at a time until the cursor reaches the row. A row the cursor has already
// passed gets its text written where the cursor stands.
void moveToRow(Runtime& rt, int row) {
    while (rt.cursor_row() < row) rt.new_line();
}

// Writes each line at its row, then the prompt with the page number. Page 3, for example, ends
// with "3 of 6 ".
void writePage(Runtime& rt, const Page& page, int number) {
    for (const auto& line : page.lines) {
        moveToRow(rt, line.row);
        rt.write_text(line.text);
    }
    moveToRow(rt, page.promptRow);
    rt.write_text("  PRESS 'e' TO END; ENTER KEY TO CONTINUE -  " + std::to_string(number) + " of 6 ");
}

}  // namespace

// The window current on entry is cleared before the instruction window is selected, and each page
// then clears the instruction window afresh.
void showInstructions(Runtime& rt) {
    rt.clear_window();
    rt.select_window(win::kInstructions);
    // Pages are shown in order, 1 to 5. The key read after each page is handed to endOrContinue,
    // and the loop itself has no other exit.
    for (int number = 1; number <= 5; ++number) {
        rt.clear_window();
        if (number != 4) rt.new_line();  // page 4 starts on row 0
        writePage(rt, kPages[number - 1], number);
        endOrContinue(rt, rt.read_key());
    }
    // Leaves the instruction window blank after the last page.
    rt.clear_window();
}

}  // namespace dt
