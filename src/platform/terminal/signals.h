// Signals of a full-screen terminal program. Ending signals (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) set a flag and give the terminal back at once;
// the main loop notices the flag and ends in order. A crash gives the
// terminal back and dies as it would have, core dump included. A resize
// sets a flag for the terminal backend. SIGPIPE is ignored.
#pragma once

#include <functional>
#include <string_view>

#include <signal.h>
#include <termios.h>

namespace dt {

// Installs the handlers; later calls do nothing.
void install_signal_handlers();

// 0, or the ending signal that has arrived.
int pending_termination();
// Throws Terminated when an ending signal has arrived.
void throw_if_terminating();
// Forgets an ending signal (for tests that raise one on purpose).
void clear_pending_termination();

// Whether the terminal was resized since the last call.
bool take_resize();

// A descriptor that turns readable when a handled signal arrives, so a
// poll() wakes for it; -1 before the handlers are installed.
int signal_wakeup_fd();
void drain_signal_wakeups();

// What the handlers give back to the terminal: the modes `modes` on
// `mode_fd`, and the bytes `leave` (leave the alternate screen, show the
// cursor) written to `out_fd`. Given back once; set again to re-arm.
void set_terminal_restore(int mode_fd, int out_fd, const termios& modes, std::string_view leave);
void clear_terminal_restore();

// While one lives, SIGINT and SIGQUIT are ignored: Ctrl-C in a child
// program (the user's shell) is for the child alone.
class InterruptsIgnored {
public:
    InterruptsIgnored();
    ~InterruptsIgnored();
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

// While one lives, the ending signals (a second Ctrl-C, SIGTERM, SIGHUP,
// SIGQUIT) wait: what it guards (a rescue of the user's text) is finished
// first, and only SIGKILL can stop it. Once one has lived, the ending is in
// hand: a second Ctrl-C no longer ends the program at once.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t old_{};
};

// What must be done before the program ends on a signal, even while it
// waits for a child (the user's shell) rather than for a key: the editor's
// rescue of a changed text. One is registered while it lives (the latest
// counts); its work runs at most once, whoever asks first.
class EndingDuty {
public:
    explicit EndingDuty(std::function<void()> work);
    ~EndingDuty();
    EndingDuty(const EndingDuty&) = delete;
    EndingDuty& operator=(const EndingDuty&) = delete;
    // Does the work, unless it was done.
    void run();

private:
    std::function<void()> work_;
    bool done_ = false;
    EndingDuty* outer_ = nullptr;
};
// Runs the registered duty, if any (with the ending signals held).
void run_ending_duty();

// For a child process between fork and exec: every signal back to its
// default and none blocked, so the child does not inherit the ignored
// SIGPIPE, SIGINT or SIGQUIT. Async-signal-safe.
void reset_signals_for_child();

}  // namespace dt
