// The colour chooser: the arrow keys (or Ctrl-E, Ctrl-X, Ctrl-S, Ctrl-D)
// walk the colours of the current window while it shows them.
#pragma once

#include <functional>

#include "platform/console/windows.h"
#include "platform/terminal/keys.h"

namespace dt {

// Lets the user choose the frame (true) or the interior (false) colour of
// the current window; Enter keeps the choice, Esc the colour it had.
// Returns the colour in force afterwards.
Attr choose_colour(WindowManager& windows, bool frame, const std::function<Key()>& read_key);

}  // namespace dt
