// The two screens that show a run-time error.
#pragma once

#include <string>

#include "include/globalfd.h"

namespace dt {

// The handler of the error traps: the large error screen.
void errorScreen(Runtime& rt, int number);
// The small error window that the editor and the picker show over their work.
void MNU_FileError(Runtime& rt, int number, const std::string& fileName);

}  // namespace dt
