// "List Instructions", the first choice of the main menu.
#pragma once

#include "include/globalfd.h"

namespace dt {

void showInstructions(Runtime& rt);

}  // namespace dt
