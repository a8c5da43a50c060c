// Running helper programs from the end-to-end tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dt::test {

struct RunResult {
    int status = -1;  // -1: it could not be run, or did not exit
    std::string out;
};

// Runs `args` (found on $PATH) with its standard input empty and its
// standard error discarded, and returns its standard output. The
// environment is ours with `env` set over it; $TMUX is dropped, so a test
// run inside tmux does not count as nested.
RunResult run_program(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

// `s` quoted for sh.
std::string shell_quote(std::string_view s);

// A line for sh that runs `command` under env with `env` set and the names
// in `unset` removed: terminals and tmux give the programs they start a
// SHELL and PATH of their own, so the environment goes on the command line.
std::string env_command_line(const std::vector<std::string>& command,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::vector<std::string>& unset = {});

}  // namespace dt::test
