// Signal handlers that only set flags, wake the waiting poll() and give the
// terminal back with async-signal-safe calls; all drawing stays in the main
// loop.
#include "platform/terminal/signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/files/errors.h"

namespace dt {
namespace {

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_in_hand = 0;  // the ending is being carried out
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_installed = 0;
int g_wake[2] = {-1, -1};

// What to give back to the terminal; read by the handlers only while armed.
struct Restore {
    volatile sig_atomic_t armed = 0;
    int mode_fd = -1;
    int out_fd = -1;
    termios modes{};
    std::array<char, 256> leave{};
    std::size_t leave_len = 0;
};
Restore g_restore;

constexpr std::array<int, 4> kEnding = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> kCrash = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
    if (g_wake[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &b, 1);
    }
}

void restore_terminal() {
    if (!g_restore.armed) return;
    g_restore.armed = 0;
    std::size_t done = 0;
    while (done < g_restore.leave_len) {
        ssize_t n = write(g_restore.out_fd, g_restore.leave.data() + done, g_restore.leave_len - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    tcsetattr(g_restore.mode_fd, TCSANOW, &g_restore.modes);
}

void on_ending(int sig) {
    const int saved_errno = errno;
    // A second Ctrl-C while the first is still unnoticed: the program is
    // stuck, so end it now rather than leave the user without a way out.
    // Once the ending is in hand (a rescue is written), it waits.
    if (sig == SIGINT && g_terminate == SIGINT && !g_in_hand) {
        restore_terminal();
        _exit(128 + SIGINT);
    }
    if (g_terminate == 0) g_terminate = sig;
    restore_terminal();
    wake();
    errno = saved_errno;
}

void on_crash(int sig) {
    restore_terminal();
    // Blocked while this handler runs, the re-raised signal is delivered
    // with the default action as soon as it returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_resize(int) {
    const int saved_errno = errno;
    g_resize = 1;
    wake();
    errno = saved_errno;
}

void handle(int sig, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    for (int s : kEnding) sigaddset(&sa.sa_mask, s);
    sigaddset(&sa.sa_mask, SIGWINCH);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers() {
    if (g_installed) return;
    g_installed = 1;
    if (pipe(g_wake) == 0) {
        for (int fd : g_wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    } else {
        g_wake[0] = g_wake[1] = -1;
    }
    // Crash handlers run on their own stack, so a stack overflow still
    // gives the terminal back.
    static std::array<char, 64 * 1024> alt_stack;
    stack_t ss{};
    ss.ss_sp = alt_stack.data();
    ss.ss_size = alt_stack.size();
    const bool have_alt_stack = sigaltstack(&ss, nullptr) == 0;

    // An ending signal ignored on entry (nohup, a background job) stays so.
    for (int s : kEnding) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        handle(s, on_ending, SA_RESTART);
    }
    for (int s : kCrash) handle(s, on_crash, have_alt_stack ? SA_ONSTACK : 0);
    handle(SIGWINCH, on_resize, SA_RESTART);
    signal(SIGPIPE, SIG_IGN);
}

int pending_termination() { return g_terminate; }

void throw_if_terminating() {
    if (int sig = g_terminate) throw Terminated{sig};
}

void clear_pending_termination() {
    g_terminate = 0;
    g_in_hand = 0;
}

bool take_resize() {
    if (!g_resize) return false;
    g_resize = 0;
    return true;
}

int signal_wakeup_fd() { return g_wake[0]; }

void drain_signal_wakeups() {
    if (g_wake[0] < 0) return;
    char buf[64];
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void set_terminal_restore(int mode_fd, int out_fd, const termios& modes, std::string_view leave) {
    g_restore.armed = 0;
    g_restore.mode_fd = mode_fd;
    g_restore.out_fd = out_fd;
    g_restore.modes = modes;
    g_restore.leave_len = std::min(leave.size(), g_restore.leave.size());
    std::memcpy(g_restore.leave.data(), leave.data(), g_restore.leave_len);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_restore.armed = 1;
}

void clear_terminal_restore() { g_restore.armed = 0; }

InterruptsIgnored::InterruptsIgnored() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int_);
    sigaction(SIGQUIT, &ign, &old_quit_);
}

InterruptsIgnored::~InterruptsIgnored() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEnding) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, &old_);
    g_in_hand = 1;
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

namespace {
EndingDuty* g_duty = nullptr;
}  // namespace

EndingDuty::EndingDuty(std::function<void()> work) : work_(std::move(work)), outer_(g_duty) { g_duty = this; }

EndingDuty::~EndingDuty() { g_duty = outer_; }

void EndingDuty::run() {
    if (done_) return;
    done_ = true;
    EndingSignalsHeld held;
    work_();
}

void run_ending_duty() {
    if (g_duty != nullptr) g_duty->run();
}

void reset_signals_for_child() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);  // fails harmlessly for some
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace dt
