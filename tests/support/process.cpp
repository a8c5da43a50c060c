/*
 * Starts helper programs for the end-to-end tests and collects their standard output and exit
 * status, and builds sh command lines that run a program under env with chosen variables.
 * run_program builds argv and envp from the caller's strings, starts the child with posix_spawnp,
 * and reads its output through a close-on-exec pipe until end of file before reaping it.
 * env_command_line passes every word it emits through shell_quote.
 */
#include "support/process.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dt::test {

RunResult run_program(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<char*> argv;
    // argv and envp point into `args`, `settings` and environ, so those must stay unchanged until
    // the spawn below has run.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (const auto& [k, v] : env) settings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        // An inherited entry named TMUX or TMUX_PANE, or named like a key of `env`, is left out,
        // so each name set by the caller appears once, with the caller's value. An entry without
        // '=' is compared as a whole.
        bool replaced = name == "TMUX" || name == "TMUX_PANE";
        for (const auto& [k, v] : env) replaced = replaced || name == k;
        if (!replaced) envp.push_back(*e);
    }
    for (auto& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);

    int pipefd[2];
    // With O_CLOEXEC neither pipe end is inherited under its own number; the child's only write
    // end is the copy that dup2 places on descriptor 1.
    if (pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed, or the read loop below would never see end of file.
    close(pipefd[1]);
    RunResult r;
    // No child was started, so there is nothing to wait for; the result keeps status -1 and empty
    // output.
    if (rc != 0) {
        close(pipefd[0]);
        return r;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n > 0)
            r.out.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1, the same as one that could not be run.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string shell_quote(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        // Each single quote closes the quoting, adds an escaped quote, and opens it again: it's
        // becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string env_command_line(const std::vector<std::string>& command,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::vector<std::string>& unset) {
    // The unset names go first as -u options, then the assignments, then the command. For example,
    // command {"ls"}, env {{"A", "1"}} and unset {"B"} give /usr/bin/env -u 'B' 'A=1' 'ls'.
    std::string line = "/usr/bin/env";
    for (const auto& name : unset) line += " -u " + shell_quote(name);
    for (const auto& [k, v] : env) line += " " + shell_quote(k + "=" + v);
    for (const auto& a : command) line += " " + shell_quote(a);
    return line;
}

}  // namespace dt::test
