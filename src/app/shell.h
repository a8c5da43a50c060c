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

// After a page of text: "e" or "E" returns to the main menu, any other key
// lets the caller go on.
void endOrContinue(Runtime& rt, Key key);
// After a Determine Foods or Graph Foods result: Esc returns to the main
// menu, any other key lets the caller start a new entry.
void escapeOrAgain(Runtime& rt, Key key);

}  // namespace dt
