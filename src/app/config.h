// The two configuration files, "colorcfg.dat" and "headcfg.dat", and the
// colour page that rewrites the first.
#pragma once

#include <optional>

#include "include/globalfd.h"

namespace dt {

// Each check shows its file's error screen and ends the program when the
// file is missing.
void checkColourFile(Runtime& rt);
void checkHeadingFile(Runtime& rt);
// No result when a value line is missing or not a whole number.
std::optional<Colours> readColourFile(Runtime& rt);
// No result when the file ends before the twelfth line.
std::optional<HeadingLines> readHeadingFile(Runtime& rt);
// The colour page of the main menu's second choice.
void colourPage(Runtime& rt);

}  // namespace dt
