// "List Foods", the third choice of the main menu.
#pragma once

#include "include/globalfd.h"

namespace dt {

void listFoods(Runtime& rt);

}  // namespace dt
