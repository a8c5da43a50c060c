// The command shell of Access DOS.
#include "platform/terminal/subshell.h"

#include <cerrno>
#include <optional>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace dt {
namespace {

// Each row pairs a command with the status run_shell must report; a shell killed by a signal, as
// with "kill -TERM $$", is expected to come back as 128 plus the signal number.
TEST(RunShell, ReturnsTheExitStatus) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    const std::pair<const char*, int> table[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"true", 0}, {"false", 1}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM},
    };
    for (auto [command, status] : table) EXPECT_EQ(run_shell(command).status, status) << command;
}

TEST(RunShell, UsesShOnlyWhenShellIsNotSet) {
    test::TempDir dir;
    const std::string script = dir / "myshell";
    test::write_bytes(script, "#!/bin/sh\necho \"$#:$*\" > \"$0.args\"\nexit 5\n");
    chmod(script.c_str(), 0700);
    {
        test::EnvGuard shell("SHELL", script);
        EXPECT_EQ(run_shell("").status, 5);
        EXPECT_EQ(test::read_bytes(script + ".args"), "0:\n") << "an interactive shell gets no arguments";
        EXPECT_EQ(run_shell("ls -l").status, 5);
        // A command goes to $SHELL as two arguments, "-c" and the whole command, so "$#" is 2 and
        // "$*" joins them into "-c ls -l".
        EXPECT_EQ(test::read_bytes(script + ".args"), "2:-c ls -l\n");
    }
    // An unset $SHELL and an empty one are both expected to fall back to a working shell, so "exit
    // 4" still comes back as 4.
    for (std::optional<std::string> unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        test::EnvGuard shell("SHELL", unset);
        EXPECT_EQ(run_shell("exit 4").status, 4);
    }
}

// $SHELL that cannot be started gives way to the fallback; when that
// cannot start either, the status is 127 and both are told.
TEST(RunShell, FallsBackWhenShellCannotStart) {
    test::TempDir dir;
    const std::string not_a_program = dir / "notes";
    test::write_bytes(not_a_program, "text\n");
    struct Case {
        const char* what;
        std::optional<std::string> shell;
        std::string fallback;
        int status;
        std::string ran, refused;
        int error;
    };
    // In each case, "ran" is the shell that finally ran, and "refused" and "error" name the $SHELL
    // that could not start and its errno. When nothing can start, the status is 127.
    const Case cases[] = {
        {"$SHELL runs", "/bin/sh", "/nonexistent/sh", 3, "/bin/sh", "", 0},
        {"a missing $SHELL", "/nonexistent/shell", "/bin/sh", 3, "/bin/sh", "/nonexistent/shell", ENOENT},
        {"a $SHELL that is no program", not_a_program, "/bin/sh", 3, "/bin/sh", not_a_program, EACCES},
        {"neither", "/nonexistent/shell", "/nonexistent/sh", 127, "", "/nonexistent/shell", ENOENT},
        {"no $SHELL, no fallback", std::nullopt, "/nonexistent/sh", 127, "", "", ENOENT},
    };
    for (const Case& c : cases) {
        test::EnvGuard shell("SHELL", c.shell);
        const ShellRun run = run_shell("exit 3", c.fallback);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.shell, c.ran) << c.what;
        EXPECT_EQ(run.refused, c.refused) << c.what;
        EXPECT_EQ(run.error, c.error) << c.what;
    }
}

// Ctrl-C and Ctrl-\ typed in the shell reach the program too: it must not
// die of them while it waits, and must react to them again afterwards.
TEST(RunShell, TheProgramIgnoresInterruptsWhileItWaits) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    struct sigaction mine {
    }, before{}, after{};
    // A do-nothing handler stands in for the program's own, so the test can check that the very
    // same handler is in place after the shell ends.
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &before);
    // The shell signals its parent, the test process, with SIGINT and SIGQUIT. SIGQUIT's default
    // action would end the test, so a status of 0 shows that both were ignored during the wait.
    EXPECT_EQ(run_shell("kill -INT $PPID; kill -QUIT $PPID; exit 0").status, 0);
    sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler) << "the program's own handler is back";
    struct sigaction quit {};
    sigaction(SIGQUIT, nullptr, &quit);
    EXPECT_EQ(quit.sa_handler, SIG_DFL);
}

TEST(RunShell, TheShellStartsWithDefaultSignals) {
    test::EnvGuard shell("SHELL", "/bin/sh");
    struct sigaction ignore {
    }, old_term{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // SIGTERM is ignored and SIGUSR1 is blocked in the test process. The shell must still start
    // with defaults, so each kill below ends it.
    sigaction(SIGTERM, &ignore, &old_term);
    sigset_t usr1, old_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old_mask);

    EXPECT_EQ(run_shell("kill -INT $$").status, 128 + SIGINT);
    EXPECT_EQ(run_shell("kill -TERM $$").status, 128 + SIGTERM) << "an ignored signal is not passed on";
    EXPECT_EQ(run_shell("kill -USR1 $$; exit 0").status, 128 + SIGUSR1) << "a blocked signal is not passed on";

    // The mask and the SIGTERM action are put back so that later tests see the process as it was.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
}

}  // namespace
}  // namespace dt
