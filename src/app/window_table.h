// The twenty permanent windows of the program's screens.
#pragma once

#include "include/globalfd.h"
#include "include/window_numbers.h"

namespace dt {

void openAllWindows(Runtime& rt, const Colours& colours, const HeadingLines& headings);

}  // namespace dt
