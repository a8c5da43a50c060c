// The user's shell, run as a child that owns the terminal while it lives.
#pragma once

#include <string>

namespace dt {

// Runs the user's shell ($SHELL, else /bin/sh): interactive for an empty
// command, `-c command` otherwise. The program ignores SIGINT and SIGQUIT
// while it waits; the shell starts with every signal at its default and
// none blocked. Returns the exit status, 128 + the signal when the shell
// was killed, 127 when it could not be started. Handing the terminal over
// is the caller's part.
int run_shell(const std::string& command);

}  // namespace dt
