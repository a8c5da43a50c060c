// dietrak: a menu-driven nutrition program for the terminal.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/entry.h"
#include "app/workplace.h"
#include "platform/console/clock.h"
#include "platform/files/errors.h"
#include "platform/files/paths.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/signals.h"

namespace {

// DIETRAK_VERSION is joined to the literals by string-literal concatenation, so the macro must
// expand to a string literal.
constexpr const char* kVersion = "dietrak " DIETRAK_VERSION
                                 "\n"
                                 "Copyright (c) 2026 The dietrak authors. MIT License.";

// Printed first for --help on stdout and, on stderr, after the message about a wrong command line.
constexpr const char* kUsage = "usage: dietrak [--help | --version]\n";

constexpr const char* kHelp =
    "dietrak: a menu-driven nutrition program for the terminal (25 x 80).\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version and the licence\n"
    "\n"
    "Files:\n"
    "  dietrak works in the current directory when it holds colorcfg.dat or\n"
    "  headcfg.dat. Installed, it works elsewhere in the notes directory and\n"
    "  copies into it the data files it lacks (never over one that is there).\n"
    "  colorcfg.dat  colours; headcfg.dat  Pantry headings; ORVANE.ERR  error\n"
    "  messages; food.hlp  editor help; info  a note on the program;\n"
    "  food52.cfg  editor settings; orvane.log  the Alt-P log. Your notes are\n"
    "  the files without a dot in their name.\n"
    "\n"
    "Environment:\n"
    "  DIETRAK_HOME      the notes directory\n"
    "  XDG_DATA_HOME     else the notes directory is $XDG_DATA_HOME/dietrak,\n"
    "                    else ~/.local/share/dietrak\n"
    "  DIETRAK_GRAPHICS  auto, kitty, sixel or symbols: how charts are shown\n"
    "  DIETRAK_PALETTE   pc (the PC colours' own values) or terminal (its\n"
    "                    theme's); unset, pc where COLORTERM=truecolor|24bit\n"
    "  NO_COLOR          any value: no colours, reverse and bold instead\n"
    "  TERM              the terminal's type, e.g. xterm-256color\n"
    "  ESCDELAY          milliseconds a lone Esc waits (25)\n"
    "  SHELL             the shell of Access DOS (/bin/sh when unset or when\n"
    "                    it cannot be run)\n"
    "\n"
    "Keys:\n"
    "  1-6 at the main menu choose; Esc leaves a screen; Alt-P echoes the\n"
    "  screens to the printer or orvane.log; Ctrl-S pauses a listing.\n"
    "  In the Pantry's directory: Enter opens a note, F2 makes a new one.\n"
    "  In the Pantry editor: F1 help, F10 save, Esc leave without saving;\n"
    "  Alt-F3 .. Alt-F10 (or Alt-3 .. Alt-9, Alt-0) run the utilities.\n"
    "  Ctrl-C quits at any time; a changed note is kept as NAME.save.\n"
    "\n"
    "Exit status: 0 after choice 6; 1 when start-up or an error ended it;\n"
    "2 for a wrong command line; 128 + the signal after Ctrl-C or a kill.\n";

}  // namespace

// Handles the two options before anything is set up and rejects any other argument with status 2.
// It then enters the workplace, installs signal handlers and runs the program on a curses
// terminal. The status is runProgram's unless start-up or an exception ends the run with 1.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        // fflush pushes the buffered text out now, so a failed write (stdout redirected to a full
        // disk, say) gives status 1 instead of going unnoticed at exit.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(kVersion);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (argc > 1) {
        // The first argument that has no place: after --help or --version
        // nothing has one.
        const bool known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
        // A known first argument can reach here only with argc of at least 3, since argc == 2
        // returned above, so argv[2] exists. Example: "dietrak --help x" names 'x', and "dietrak
        // -q" names '-q'.
        const char* odd = known ? argv[2] : argv[1];
        // A lone "-" is called an unexpected argument, not an unknown option.
        if (!known && odd[0] == '-' && odd[1] != '\0')
            std::fprintf(stderr, "dietrak: unknown option '%s'\n", odd);
        else
            std::fprintf(stderr, "dietrak: unexpected argument '%s'\n", odd);
        std::fputs(kUsage, stderr);
        std::fputs("Try 'dietrak --help' for more.\n", stderr);
        return 2;
    }
    // Takes the locale from the environment before the terminal is set up.
    std::setlocale(LC_ALL, "");
    // enterWorkplace is given the path of the running executable. A non-empty result is a message
    // that ends start-up with status 1 before the terminal is touched.
    if (const std::string problem = dt::enterWorkplace("/proc/self/exe"); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    dt::install_signal_handlers();
    try {
        // runProgram fills these. saved_as names where a changed note was kept, and lost holds a
        // message printed as is; both are reported only after the terminal is finished.
        std::string saved_as, lost;
        dt::CursesTerminal::Options options;
        // Raw environment values, null when the variable is unset.
        options.graphics = std::getenv("DIETRAK_GRAPHICS");
        options.palette = std::getenv("DIETRAK_PALETTE");
        dt::CursesTerminal terminal(options);
        dt::RealClock clock;
        const int status = dt::runProgram(terminal, clock, &saved_as, &lost);
        // Finished before anything goes to stderr, so the messages land on the restored screen
        // rather than under curses.
        terminal.finish();
        if (!lost.empty()) std::fprintf(stderr, "dietrak: %s\n", lost.c_str());
        if (!saved_as.empty()) {
            // Named in full: the Pantry may have left the directory the
            // program was started in, and the user's shell is still there.
            try {
                // When current_dir or compose_path throws, saved_as keeps the name exactly as
                // runProgram gave it.
                saved_as = dt::compose_path(dt::current_dir(), saved_as);
            } catch (const dt::RuntimeError&) {
            }
            std::fprintf(stderr, "dietrak: your changed text is in %s\n", saved_as.c_str());
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dietrak: %s\n", e.what());
        return 1;
    }
}
