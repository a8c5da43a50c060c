// dietrak: a menu-driven nutrition program for the terminal.
#include <clocale>
#include <cstdio>
#include <exception>

#include "app/entry.h"
#include "platform/console/clock.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/signals.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s\n(dietrak takes no arguments; it works in the current directory)\n",
                     argv[0]);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    dt::install_signal_handlers();
    try {
        dt::CursesTerminal terminal;
        dt::RealClock clock;
        const int status = dt::runProgram(terminal, clock);
        terminal.finish();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dietrak: %s\n", e.what());
        return 1;
    }
}
