#include "support/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{20};

struct Result {
    int status = -1;
    std::string out;
};

// Runs a program with `args`, its standard input empty and its standard
// output returned; $TMUX is dropped so a test run inside tmux does not
// count as nested.
Result run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) envp.push_back(*e);
    envp.push_back(nullptr);

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    Result r;
    if (rc != 0) {
        close(pipefd[0]);
        return r;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quote(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string make_temp_dir() {
    std::string templ = (fs::temp_directory_path() / "dietrak-tmux-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
    return templ;
}

}  // namespace

bool tmux_available() {
    static const bool ok = run({"tmux", "-V"}).status == 0;
    return ok;
}

std::string self_executable() { return fs::read_symlink("/proc/self/exe").string(); }

TmuxSession::TmuxSession(Options options) : rows_(options.rows) {
    static std::atomic<int> counter{0};
    socket_ = "dietrak-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    control_ = make_temp_dir();
    work_ = options.working_dir;
    if (work_.empty()) {
        work_ = control_ + "/work";
        fs::create_directory(work_);
    }
    {
        std::ofstream conf(control_ + "/tmux.conf");
        conf << "set -g status off\n"
             << "set -g default-terminal " << quote(options.term) << "\n"
             << "set -g history-limit 2000\n"
             << "set -g remain-on-exit off\n";
    }
    // The shell records the status, then keeps the pane open so the screen
    // the program left behind can still be read. A caught SIGINT is reset
    // for the program, so Ctrl-C reaches it as in an ordinary shell.
    // The environment goes on the command line: tmux sets SHELL and PATH of
    // its panes itself, over anything given to the session.
    std::string cmd = "/usr/bin/env";
    for (const auto& [k, v] : options.env) cmd += " " + quote(k + "=" + v);
    for (const auto& a : options.command) cmd += " " + quote(a);
    const std::string status = control_ + "/status";
    const std::string script = "trap : INT; " + cmd + "; echo $? > " + quote(status + ".tmp") + "; mv " +
                               quote(status + ".tmp") + " " + quote(status) + "; exec sleep 600";

    std::vector<std::string> args = {"tmux", "-L", socket_, "-f", control_ + "/tmux.conf", "new-session", "-d",
                                     "-s", "dt", "-x", std::to_string(options.cols), "-y", std::to_string(options.rows),
                                     "-c", work_};
    args.push_back("sh -c " + quote(script));
    if (run(args).status != 0) {
        std::error_code ec;
        fs::remove_all(control_, ec);
        throw std::runtime_error("tmux would not start a session");
    }
    running_ = true;
}

TmuxSession::~TmuxSession() {
    kill();
    std::error_code ec;
    fs::remove_all(control_, ec);
}

void TmuxSession::kill() {
    if (running_) run({"tmux", "-L", socket_, "kill-server"});
    running_ = false;
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"tmux", "-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return run(all).out;
}

void TmuxSession::type(std::string_view text) { tmux({"send-keys", "-t", "dt", "-l", std::string(text)}); }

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
    lines.resize(static_cast<std::size_t>(rows_));
    return lines;
}

std::vector<std::string> TmuxSession::screen_with_colours() {
    auto lines = capture({"-e"});
    lines.resize(static_cast<std::size_t>(rows_));
    return lines;
}

std::vector<std::string> TmuxSession::history_and_screen() { return capture({"-S", "-"}); }

std::string TmuxSession::dump() {
    std::string s;
    int r = 0;
    for (const auto& line : screen()) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d|", r++);
        s += num + line + "\n";
    }
    return s;
}

bool TmuxSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        for (const auto& line : screen())
            if (line.find(text) != std::string::npos) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

bool TmuxSession::wait_until_gone(std::string_view text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        bool seen = false;
        for (const auto& line : screen()) seen = seen || line.find(text) != std::string::npos;
        if (!seen) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

void TmuxSession::resize(int cols, int rows) {
    rows_ = rows;
    tmux({"resize-window", "-t", "dt", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    const std::string path = control_ + "/status";
    for (;;) {
        std::ifstream in(path);
        int status;
        if (in >> status) return status;
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

bool TmuxSession::alternate_screen() {
    return tmux({"display-message", "-p", "-t", "dt", "#{alternate_on}"}).starts_with("1");
}

std::string TmuxSession::tty() {
    auto s = tmux({"display-message", "-p", "-t", "dt", "#{pane_tty}"});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace dt::test
