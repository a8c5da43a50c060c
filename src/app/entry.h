// The program from start to end on a given terminal and clock: what main
// runs, and what tests run on the scripted terminal.
#pragma once

#include <string>

#include "platform/console/clock.h"
#include "platform/terminal/terminal.h"

namespace dt {

// Runs dietrak in the current directory; returns the exit status: 0 after
// "Return to DOS", 1 when start-up or an untrapped run-time error ended it,
// 128 + the signal when a terminating signal did. A changed text that a
// signal made the editor save elsewhere is named in `saved_as`; one that
// could be kept nowhere is told of in `lost`.
int runProgram(Terminal& terminal, Clock& clock, std::string* saved_as = nullptr, std::string* lost = nullptr);

}  // namespace dt
