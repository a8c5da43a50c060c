#include "platform/terminal/subshell.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/terminal/signals.h"

namespace dt {

namespace {

// Waits for the shell to end; an ending signal meanwhile has the ending's
// duty (the rescue of a changed text) done at once, while the shell goes on
// until it ends or the same shutdown ends it. The wait status, or -errno.
int wait_for_shell(pid_t pid) {
    // The shell's end is seen on its descriptor where there is one, else by
    // looking every tenth of a second.
    const int child = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            const int e = errno;
            if (child >= 0) close(child);
            return done == pid ? status : -e;
        }
        if (pending_termination() != 0) run_ending_duty();
        pollfd fds[2] = {{child, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}};
        (void)poll(fds, 2, child >= 0 ? -1 : 100);
        drain_signal_wakeups();
    }
}

}  // namespace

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
        if (failed[0] == 0 && shell != fallback) {
            run.refused = shell;
            run.shell = fallback;
        } else {
            run.shell.clear();
        }
    }
    ::close(report[0]);

    const int status_or_error = wait_for_shell(pid);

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
    if (status_or_error < 0) raise_dos_error(-status_or_error);
    // The program ends when the shell does, if it was told to meanwhile.
    throw_if_terminating();
    const int status = status_or_error;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
    return run;
}

}  // namespace dt
