// The program's top level: start-up, the main menu and the way out.
#pragma once

#include "include/globalfd.h"

namespace dt {

// Runs the program; returns only through an exit request, which carries the
// exit status out to main.
void runApplication(Runtime& rt);
void startUp(Runtime& rt);
void mainMenu(Runtime& rt);
bool checkChoice(Runtime& rt, Key choice);
void runChoice(Runtime& rt, Key choice);

}  // namespace dt
