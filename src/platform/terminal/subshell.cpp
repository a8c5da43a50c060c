#include "platform/terminal/subshell.h"

#include <cerrno>
#include <cstdlib>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/terminal/signals.h"

namespace dt {

int run_shell(const std::string& command) {
    const char* env_shell = std::getenv("SHELL");
    const std::string shell = (env_shell != nullptr && *env_shell != '\0') ? env_shell : "/bin/sh";

    InterruptsIgnored quiet;
    // A SIGCHLD handler elsewhere must not reap the shell before we do.
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old_mask);
    struct MaskBack {
        sigset_t mask;
        ~MaskBack() { sigprocmask(SIG_SETMASK, &mask, nullptr); }
    } mask_back{old_mask};

    const bool had_terminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();

    const pid_t pid = fork();
    if (pid < 0) raise_dos_error(errno);
    if (pid == 0) {
        reset_signals_for_child();
        if (command.empty()) {
            execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }

    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);

    // An interactive shell with job control may leave its own process group
    // in the foreground; take the terminal back if it was ours.
    if (had_terminal && tcgetpgrp(STDIN_FILENO) != getpgrp()) {
        struct sigaction ttou {
        }, old_ttou{};
        ttou.sa_handler = SIG_IGN;
        sigemptyset(&ttou.sa_mask);
        sigaction(SIGTTOU, &ttou, &old_ttou);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        sigaction(SIGTTOU, &old_ttou, nullptr);
    }
    if (done < 0) raise_dos_error(errno);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

}  // namespace dt
