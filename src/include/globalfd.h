// The program's shared declarations: the types and file names that every
// part of the program uses. Each part's entry point is in its own header.
#pragma once

#include <array>
#include <string>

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

}  // namespace dt
