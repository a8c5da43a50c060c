// The code list block written into the food entry window.
#pragma once

#include "include/globalfd.h"

namespace dt {

// Writes the food code list at the cursor of the current window.
void showCodeList(Runtime& rt);
// The whole block of the entry window: heading, rule and code list.
void writeCodeListBlock(Runtime& rt);

}  // namespace dt
