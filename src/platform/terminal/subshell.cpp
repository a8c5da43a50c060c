/*
 * Starts the user's shell as a child with fork and exec, and waits for it to end. A close-on-exec
 * pipe carries back, for each shell that failed to start, which one it was and its errno. A
 * successful exec closes the pipe, so the parent's reads end. For the whole run SIGINT and SIGQUIT
 * are ignored and SIGCHLD is blocked. Afterwards the terminal's foreground group is taken back if
 * the shell kept it.
 */
#include "platform/terminal/subshell.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/terminal/signals.h"

namespace dt {

ShellRun run_shell(const std::string& command, const std::string& fallback) {
    const char* env_shell = std::getenv("SHELL");
    const std::string shell = (env_shell != nullptr && *env_shell != '\0') ? env_shell : fallback;
    // A child that cannot start a shell says why through this pipe, which
    // a shell that starts closes unread.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) raise_dos_error(errno);

    InterruptsIgnored quiet;
    // A SIGCHLD handler elsewhere must not reap the shell before we do.
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // MaskBack's destructor restores the old mask on every way out, throws included.
    sigprocmask(SIG_BLOCK, &chld, &old_mask);
    struct MaskBack {
        sigset_t mask;
        ~MaskBack() { sigprocmask(SIG_SETMASK, &mask, nullptr); }
    } mask_back{old_mask};

    const bool had_terminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();

    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        raise_dos_error(e);
    }
    if (pid == 0) {
        reset_signals_for_child();
        ::close(report[0]);
        // Tries $SHELL, then the fallback, skipping the second when both are the same path.
        for (const std::string* tried : {&shell, &fallback}) {
            if (tried == &fallback && fallback == shell) break;
            if (command.empty())
                execl(tried->c_str(), tried->c_str(), static_cast<char*>(nullptr));
            else
                execl(tried->c_str(), tried->c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
            const int failed[2] = {tried == &shell ? 0 : 1, errno};
            if (::write(report[1], failed, sizeof failed) < 0) break;
        }
        _exit(127);
    }
    ::close(report[1]);
    ShellRun run;
    run.shell = shell;
    int failed[2];
    for (;;) {
        const ssize_t n = ::read(report[0], failed, sizeof failed);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof failed)) break;
        run.error = failed[1];
        // A first failure of a $SHELL that differs from the fallback switches to the fallback; any
        // other failure means no shell ran. For example, a missing $SHELL gives refused $SHELL and
        // shell /bin/sh, and a second record then clears shell.
        if (failed[0] == 0 && shell != fallback) {
            run.refused = shell;
            run.shell = fallback;
        } else {
            run.shell.clear();
        }
    }
    ::close(report[0]);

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
        // A process outside the foreground group that calls tcsetpgrp would be stopped by SIGTTOU,
        // so SIGTTOU is ignored just for this call.
        sigaction(SIGTTOU, &ttou, &old_ttou);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        sigaction(SIGTTOU, &old_ttou, nullptr);
    }
    if (done < 0) raise_dos_error(errno);
    // A shell killed by signal 9 gives 128 + 9 = 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
    return run;
}

}  // namespace dt
