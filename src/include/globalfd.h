// The program's shared declarations: what the subsystems need of each other
// and of the application shell.
#pragma once

#include <array>
#include <string>

#include "platform/terminal/keys.h"
#include "platform/console/runtime.h"

namespace dt {

// Abandons the current activity; only the main menu's loop catches it, and
// draws the menu afresh.
struct ReturnToMenu {};

// The three colour attributes of "colorcfg.dat".
struct Colours {
    int mainAttr;
    int frameAttr;
    int headingAttr;
};

// The twelve heading lines of "headcfg.dat".
using HeadingLines = std::array<std::string, 12>;

inline constexpr const char* kColourFile = "colorcfg.dat";
inline constexpr const char* kHeadingFile = "headcfg.dat";
inline constexpr const char* kMessageFile = "ORVANE.ERR";
inline constexpr const char* kSettingsFile = "food52.cfg";
inline constexpr const char* kHelpFile = "food.hlp";
inline constexpr const char* kPatternFile = "pattern";

// After a page of text: "e" or "E" returns to the main menu, any other key
// lets the caller go on.
void endOrContinue(Runtime& rt, Key key);
// After a Determine Foods or Graph Foods result: Esc returns to the main
// menu, any other key lets the caller start a new entry.
void escapeOrAgain(Runtime& rt, Key key);

// The handler of the error traps: the large error screen.
void errorScreen(Runtime& rt, int number);
// The small error window that the editor and the picker show over their work.
void MNU_FileError(Runtime& rt, int number, const std::string& fileName);

// Writes the food code list at the cursor of the current window.
void showCodeList(Runtime& rt);
// The whole block of the entry window: heading, rule and code list.
void writeCodeListBlock(Runtime& rt);

// The entry points of the menu's choices.
void showInstructions(Runtime& rt);
void colourPage(Runtime& rt);
void listFoods(Runtime& rt);
void determineFoods(Runtime& rt);
void pantry(Runtime& rt);
void graphFoods(Runtime& rt);

}  // namespace dt
