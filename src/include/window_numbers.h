// The numbers of the program's windows, by purpose; `openAllWindows`
// (app/window_table.h) opens them.
#pragma once

namespace dt::win {

inline constexpr int kMenu = 1, kListFoods = 2, kInstructions = 3, kFirstFood = 4, kSecondFood = 5, kThirdChoices = 6,
                     kEntryLeft = 7, kGraphBackdrop = 8, kResults = 9, kFrame = 10, kEntry = 11, kEntryRight = 12,
                     kPantry = 13, kDirectory = 14, kSecondChoices = 15, kRecipeHeading = 16, kRecordHeading = 17,
                     kComboHeading = 18, kExtraHeading = 19, kPantryEditor = 20, kUtility = 25, kError = 26;

}  // namespace dt::win
