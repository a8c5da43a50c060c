// The user's shell, run as a child that owns the terminal while it lives.
#pragma once

#include <string>

namespace dt {

struct ShellRun {
    int status = 0;       // the exit status, 128 + the signal; 127 when no shell started
    std::string shell;    // the shell that ran; "" when none could
    std::string refused;  // $SHELL, when it could not be started
    int error = 0;        // why the last shell tried could not start (errno)
};

// Runs the user's shell ($SHELL, else `fallback`; `fallback` too when
// $SHELL cannot be started): interactive for an empty command, `-c command`
// otherwise. The program ignores SIGINT and SIGQUIT while it waits; the
// shell starts with every signal at its default and none blocked. Handing
// the terminal over is the caller's part.
ShellRun run_shell(const std::string& command, const std::string& fallback = "/bin/sh");

}  // namespace dt
