/*
 * Runs a command in a detached tmux session on a private server, so tests can type keys into it
 * and read back its screen. The constructor writes a tmux.conf and a wrapper shell script into a
 * temporary control directory, starts the session, and only then marks it running. Every later
 * call goes through tmux(), which uses the same -L socket, and targets the session "dt". Screen
 * reads split capture-pane output into lines, and the waits poll every 20 ms until a deadline. The
 * exit status is read from a file that the wrapper writes and then renames, and the destructor
 * kills the server and removes the control directory.
 */
#include "support/tmux.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// This is the pause between polls in wait_for, wait_until_gone and wait_for_exit; with the 10 s
// default timeout that is about 500 captures at most.
constexpr std::chrono::milliseconds kPoll{20};

// std::getline splits on '\n', so a trailing newline adds no empty last element, and an empty
// string gives an empty vector.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

bool tmux_available() {
    // As a function-local static this is computed on the first call only, so later calls spawn no
    // tmux process.
    static const bool ok = run_program({"tmux", "-V"}).status == 0;
    return ok;
}

std::string self_executable() { return fs::read_symlink("/proc/self/exe").string(); }

TmuxSession::TmuxSession(Options options) : rows_(options.rows) {
    // The atomic counter is shared by every session in the process; with the pid it names a
    // separate server per session, e.g. "dietrak-test-4242-0" and then "dietrak-test-4242-1".
    static std::atomic<int> counter{0};
    socket_ = "dietrak-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    control_ = make_temp_dir("tmux");
    work_ = options.working_dir;
    // With no working_dir given, a "work" directory inside the control directory is used, so the
    // destructor's remove_all deletes it too.
    if (work_.empty()) {
        work_ = control_ + "/work";
        fs::create_directory(work_);
    }
    {
        // The inner scope closes and flushes the stream before tmux reads the file; "status off"
        // leaves every row of the pane to the program.
        std::ofstream conf(control_ + "/tmux.conf");
        conf << "set -g status off\n"
             << "set -g default-terminal " << shell_quote(options.term) << "\n"
             << "set -g history-limit 2000\n"
             << "set -g remain-on-exit off\n";
    }
    // The shell records the status, then keeps the pane open so the screen
    // the program left behind can still be read. A caught SIGINT is reset
    // for the program, so Ctrl-C reaches it as in an ordinary shell.
    const std::string cmd = env_command_line(options.command, options.env, options.unset);
    // The number goes to status.tmp and is then renamed, so wait_for_exit never reads a
    // half-written value; "exec sleep 600" keeps the pane, and its last screen, alive for ten
    // minutes.
    const std::string status = control_ + "/status";
    const std::string script = "trap : INT; " + cmd + "; echo $? > " + shell_quote(status + ".tmp") + "; mv " +
                               shell_quote(status + ".tmp") + " " + shell_quote(status) + "; exec sleep 600";

    std::vector<std::string> args = {"tmux",
                                     "-L",
                                     socket_,
                                     "-f",
                                     control_ + "/tmux.conf",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "dt",
                                     "-x",
                                     std::to_string(options.cols),
                                     "-y",
                                     std::to_string(options.rows),
                                     "-c",
                                     work_};
    // The whole quoted script is tmux's single shell-command argument, which runs it with sh -c as
    // the pane's process.
    args.push_back("sh -c " + shell_quote(script));
    // The directory is removed here because a constructor that throws gets no destructor call.
    if (run_program(args).status != 0) {
        std::error_code ec;
        fs::remove_all(control_, ec);
        throw std::runtime_error("tmux would not start a session");
    }
    // This is set only after a successful start, so kill() sends kill-server only to a server that
    // exists.
    running_ = true;
}

TmuxSession::~TmuxSession() {
    kill();
    std::error_code ec;
    fs::remove_all(control_, ec);
}

void TmuxSession::kill() {
    // kill-server ends the private server and everything in it; clearing running_ makes a second
    // call, e.g. from the destructor after an explicit kill(), spawn nothing.
    if (running_) run_program({"tmux", "-L", socket_, "kill-server"});
    running_ = false;
}

// The -L socket_ prefix sends every command to this session's own server; only standard output is
// returned, and the exit status is not checked.
std::string TmuxSession::tmux(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"tmux", "-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(all).out;
}

// With -l tmux sends the text literally, so typing "Enter" sends five letters, not the Return key.
void TmuxSession::type(std::string_view text) { tmux({"send-keys", "-t", "dt", "-l", std::string(text)}); }

// Without -l each name is looked up as a key name, so {"C-c", "Enter"} sends Ctrl-C and then
// Return in one tmux call.
void TmuxSession::keys(std::initializer_list<std::string_view> names) {
    std::vector<std::string> args = {"send-keys", "-t", "dt"};
    for (auto n : names) args.emplace_back(n);
    tmux(args);
}

std::vector<std::string> TmuxSession::capture(std::vector<std::string> extra) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "dt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return split_lines(tmux(args));
}

std::vector<std::string> TmuxSession::screen() {
    auto lines = capture({});
    // The list is padded with empty strings or cut to rows_, so screen()[r] exists for every r
    // below the row count, e.g. 25 entries for the default size.
    lines.resize(static_cast<std::size_t>(rows_));
    return lines;
}

std::vector<std::string> TmuxSession::screen_with_colours() {
    // The -e flag keeps the escape sequences for colours and attributes in the captured text.
    auto lines = capture({"-e"});
    lines.resize(static_cast<std::size_t>(rows_));
    return lines;
}

// "-S -" starts the capture at the oldest history line; the result is not resized, because its
// length depends on how much has scrolled off.
std::vector<std::string> TmuxSession::history_and_screen() { return capture({"-S", "-"}); }

std::string TmuxSession::dump() {
    std::string s;
    int r = 0;
    for (const auto& line : screen()) {
        char num[16];
        // "%2d|" pads the row index, which counts from 0, to two columns, e.g. " 3|" and "12|".
        std::snprintf(num, sizeof num, "%2d|", r++);
        s += num + line + "\n";
    }
    return s;
}

bool TmuxSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        // This is a substring match on each row separately, so text that wraps across two rows is
        // not found.
        for (const auto& line : screen())
            if (line.find(text) != std::string::npos) return true;
        // The deadline is checked after the capture, so even a zero timeout looks at the screen
        // once.
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

bool TmuxSession::wait_until_gone(std::string_view text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        bool seen = false;
        // Every row is scanned, and the method returns true only when no row contains the text.
        for (const auto& line : screen()) seen = seen || line.find(text) != std::string::npos;
        if (!seen) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

void TmuxSession::resize(int cols, int rows) {
    // rows_ is updated first, so that later screen() calls pad or cut to the new height.
    rows_ = rows;
    tmux({"resize-window", "-t", "dt", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    const std::string path = control_ + "/status";
    for (;;) {
        // The file is reopened on each poll; it exists only after the rename, so a failed read
        // means the command has not ended yet.
        std::ifstream in(path);
        int status;
        if (in >> status) return status;
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

bool TmuxSession::alternate_screen() {
    // tmux expands #{alternate_on} to "1" while the alternate screen is active.
    return tmux({"display-message", "-p", "-t", "dt", "#{alternate_on}"}).starts_with("1");
}

std::string TmuxSession::tty() {
    auto s = tmux({"display-message", "-p", "-t", "dt", "#{pane_tty}"});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

pid_t TmuxSession::program_pid() {
    // pane_pid is the wrapping shell, and the program is its child; std::stoi throws if the output
    // is not a number.
    const int shell = std::stoi(tmux({"display-message", "-p", "-t", "dt", "#{pane_pid}"}));
    // This file lists the child pids of the shell's main thread, separated by spaces; the first
    // one is taken.
    const std::string children = "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
    // 200 tries 10 ms apart give about two seconds for the shell to fork the command.
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream list(children);
        pid_t pid = 0;
        if (list >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace dt::test
