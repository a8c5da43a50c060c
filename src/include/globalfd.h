// The program's shared declarations: the types, file names and procedures
// that every part of the program uses. Each part's entry point is in its own
// header.
#pragma once

#include <array>
#include <string>

#include "platform/console/runtime.h"

namespace dt {

// Abandons the current activity; only the main menu's loop catches it, and
// draws the menu afresh.
struct ReturnToMenu {};

// Where the user's notes live when the program is installed and started
// outside a directory of its data files (see notes_dir).
std::string notesDirectory();

// "e" or "E": the key that ends a run of pages.
bool isEndKey(Key key);
// After a page of text: the end key returns to the main menu, any other key
// lets the caller go on.
void endOrContinue(Runtime& rt, Key key);
// After a Determine Foods or Graph Foods result: Esc returns to the main
// menu, any other key lets the caller start a new entry.
void escapeOrAgain(Runtime& rt, Key key);

// The three colour attributes of "colorcfg.dat".
struct Colours {
    int mainAttr;
    int frameAttr;
    int headingAttr;
};

// The twelve heading lines of "headcfg.dat".
using HeadingLines = std::array<std::string, 12>;

// What the facility is told to call the program, and the variable that
// names its notes directory outright.
inline constexpr const char* kProgramName = "dietrak";
inline constexpr const char* kNotesVariable = "DIETRAK_HOME";

inline constexpr const char* kColourFile = "colorcfg.dat";
inline constexpr const char* kHeadingFile = "headcfg.dat";
inline constexpr const char* kMessageFile = "ORVANE.ERR";
inline constexpr const char* kSettingsFile = "food52.cfg";
inline constexpr const char* kHelpFile = "food.hlp";
inline constexpr const char* kPatternFile = "pattern";

}  // namespace dt
