// "List Foods": an explanation of the amounts and groups, then the foods of
// one listing group with their servings.
#include "analysis/list_foods.h"

#include <string>
#include <string_view>

#include "food/food_table.h"
#include "include/globalfd.h"
#include "include/window_numbers.h"
#include "platform/files/text.h"

namespace dt {
namespace {

// Each text is followed by a line end; an empty entry is an extra line end.
constexpr std::string_view kExplanation[] = {
    "                         SCREEN DESCRIPTION:",
    "     The screen displays food amounts which correspond to the grams, ",
    "     calories, and milligrams in Section 3 and 5.  These amounts represent",
    "     an average serving.  Food Groups are:",
    "     m=meat,eggs  v=vegetables  g=grain  d=dairy  l=legume  n=nuts,seeds",
    "     s=starchy vegetables (high carbohydrate)  f=fish  a=additives.",
    "",
    "     We generally show fresh and unprocessed foods unless otherwise",
    "     specified.  This allows you to control what is added e.g. salt.",
    "     Frozen foods approximate fresh, unprocessed foods much, more closely",
    "     than canned. Soups can be made also by combining appropriate items",
    "     items with some broth.  1/4 - 1/2 cup legumes = 3/4 - 1 cup cooked.",
    "     Grains are average serving of the grains, cereals and their products.",
    "",
    "     PRESS 'Esc' TO RETURN TO THE MAIN MENU.",
    "     To print the table press 'Alt-P' and enter after pressing the ",
    "     next key below.  Press 'Alt-P' and enter again to turn printing off. ",
    "",
    "",
};

constexpr std::string_view kGroupPrompt = "     ENTER ONE FOOD GROUP TO LIST (m, f, v, g, d, l, n, s, a):  ";

// Lists the matching foods with the typed group shown in the group column, then waits for one key.
// The window is cleared before endOrContinue acts on that key.
void listGroupFoods(Runtime& rt, const std::string& group) {
    for (const FoodRecord& food : foodsInListGroup(group)) {
        rt.write_formatted(" %-16 %3 %-54", food.name, group, food.serving);
        rt.new_line();
    }
    rt.new_line();
    rt.write_text("  PRESS 'e' to END; PRESS SPACE BAR TO CONTINUE");
    // The key is read before the clear, so the listing stays on screen until a key arrives.
    const Key k = rt.read_key();
    rt.clear_window();
    endOrContinue(rt, k);
}

}  // namespace

// The explanation and the prompt are redrawn on every pass. The only return here is a prompt read
// that gives no answer.
void listFoods(Runtime& rt) {
    for (;;) {
        rt.select_window(win::kListFoods);
        rt.clear_window();
        rt.new_line();
        rt.set_cursor(2, 0);
        for (auto text : kExplanation) {
            rt.write_text(text);
            rt.new_line();
        }
        rt.write_text(kGroupPrompt);
        const auto answer = rt.read_line();
        if (!answer) return;
        // Answers are lowercased, so "M" lists the same foods as "m"; apart from case, the answer
        // is passed on as typed.
        const std::string group = to_lower(*answer);
        rt.clear_window();
        rt.new_line();
        listGroupFoods(rt, group);
        // The window is cleared again after the listing so that the next pass starts on an empty
        // window.
        rt.clear_window();
    }
}

}  // namespace dt
