/*
 * Runs the "Determine Foods" loop: an entry is read across the left and right entry windows,
 * analysed, and then followed by the closing prompt. Food 1 is asked for on the left and food 2 on
 * the right. Exclusions 1 to 3 follow on the left and 4 to 6 on the right. Any prompt that gives
 * no answer drops the whole entry.
 */
#include "analysis/determine_foods.h"

#include "food/show_code_list.h"
#include "include/window_numbers.h"
#include "platform/files/text.h"

namespace dt {
namespace {

// Reads a code at (0, 16) and writes the food's name over it.
std::optional<FoodRecord> readFood(Runtime& rt, std::string_view prompt) {
    rt.set_cursor(0, 1);
    rt.write_text(prompt);
    rt.set_cursor(0, 16);
    const auto typed = rt.read_line();
    // The cursor goes back to column 16 so that a found food's name overwrites the typed code;
    // nothing is written when no code matches.
    rt.set_cursor(0, 16);
    if (!typed) return std::nullopt;
    const auto food = findByCode(to_lower(*typed));
    if (food) rt.write_text(food->name);
    return food;
}

// Three exclusion answers from row 1 of the current entry window.
bool readExclusions(Runtime& rt, int first, std::array<std::string, 6>& exclusions) {
    rt.set_cursor(1, 1);
    for (int i = first; i < first + 3; ++i) {
        // Prompts are numbered from i + 1, so first = 3 asks for groups 4 to 6 and stores them at
        // indices 3 to 5.
        rt.write_text((i == first ? "Exclude Grp" : " Exclude Grp") + std::to_string(i + 1) + " (m,d,l,g,v,s,a,n): ");
        const auto answer = rt.read_line();
        if (!answer) return false;
        exclusions[static_cast<std::size_t>(i)] = to_lower(*answer);
    }
    return true;
}

}  // namespace

std::optional<FoodEntry> enterFoods(Runtime& rt) {
    rt.select_window(win::kEntry);
    return readFoodEntry(rt);
}

std::optional<FoodEntry> readFoodEntry(Runtime& rt) {
    rt.select_window(win::kEntryRight);
    rt.clear_window();
    rt.select_window(win::kEntryLeft);
    rt.clear_window();

    FoodEntry entry;
    const auto first = readFood(rt, "Enter Food 1:");
    if (!first) return std::nullopt;
    entry.firstName = first->name;
    rt.select_window(win::kEntryRight);
    const auto second = readFood(rt, "Enter Food 2:");
    if (!second) return std::nullopt;
    entry.secondName = second->name;

    rt.select_window(win::kEntryLeft);
    if (!readExclusions(rt, 0, entry.exclusions)) return std::nullopt;
    rt.select_window(win::kEntryRight);
    if (!readExclusions(rt, 3, entry.exclusions)) return std::nullopt;
    return entry;
}

void closingPrompt(Runtime& rt) {
    rt.write_text("  SPACE BAR:RE-ENTER  ESC:END");
    escapeOrAgain(rt, rt.read_key());
}

void determineFoods(Runtime& rt) {
    for (;;) {
        if (const auto entry = enterFoods(rt)) {
            rt.new_line();
            // An escaped analysis skips the closing prompt and starts a new entry; the loop has no
            // exit of its own.
            if (analyseFoods(rt, *entry) == AnalysisOutcome::escaped) continue;
        }
        rt.new_line();
        closingPrompt(rt);
    }
}

}  // namespace dt
