// The Alt-P dialog that turns the printer echo and the log on and off.
#pragma once

#include "platform/console/echo.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

namespace dt {

// An overlay on `g` that puts the screen back as it was. A
// printer or log that cannot be switched on stays off, with the reason on
// the dialog's bottom line: the dialog is reached wherever the keyboard is
// read, even on an error screen, so it must never raise an error itself.
void echo_dialog(Grid& g, Terminal& terminal, EchoLog& echo);

}  // namespace dt
