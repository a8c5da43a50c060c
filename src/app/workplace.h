// The directory the program works in, chosen before the screen starts.
#pragma once

#include <string>

namespace dt {

// A directory holding "colorcfg.dat" or "headcfg.dat" is worked in as it
// is, and so is any directory when the program is not installed (run from
// its build directory). An installed program, started anywhere else, works
// in the user's notes directory: made ready, given the data files it lacks,
// and made the current directory. Returns "" when the program may start,
// else the one-line message that says why not.
std::string enterWorkplace(const std::string& executable);

}  // namespace dt
