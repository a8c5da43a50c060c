// End-to-end tests in a real terminal: a command runs in a detached tmux
// session on a private server, the test types keys and reads the screen.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace dt::test {

// Whether tmux can be run on this machine.
bool tmux_available();

// The path of the running executable (for a test binary that runs itself
// as the program under test).
std::string self_executable();

class TmuxSession {
public:
    struct Options {
        std::vector<std::string> command;                      // the program and its arguments
        std::string working_dir;                               // default: a fresh directory
        std::vector<std::pair<std::string, std::string>> env;  // set for the program
        // Taken from its environment: by default what chooses the colours.
        std::vector<std::string> unset = {"NO_COLOR", "COLORTERM", "DIETRAK_PALETTE"};
        int cols = 80;
        int rows = 25;
        std::string term = "tmux-256color";
    };

    static constexpr std::chrono::milliseconds kWait{10000};

    // Starts the command; throws std::runtime_error when tmux will not.
    explicit TmuxSession(Options options);
    // Ends the session and its private server.
    ~TmuxSession();
    void kill();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Text typed as is.
    void type(std::string_view text);
    // Keys by tmux's names: "Enter", "Escape", "Up", "F1", "C-s", "M-x".
    void keys(std::initializer_list<std::string_view> names);

    // Waits until `text` stands on the screen (or until it is gone).
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = kWait);
    bool wait_until_gone(std::string_view text, std::chrono::milliseconds timeout = kWait);

    // The visible screen, one string per row (`rows` of them), trailing
    // blanks dropped.
    std::vector<std::string> screen();
    // The same with the colours as SGR sequences.
    std::vector<std::string> screen_with_colours();
    // What scrolled off the top followed by the visible screen.
    std::vector<std::string> history_and_screen();
    // The screen as one text, for failure messages.
    std::string dump();

    void resize(int cols, int rows);

    // The command's exit status once it has ended; none after `timeout`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = kWait);
    // Whether the terminal shows its alternate screen.
    bool alternate_screen();
    // The terminal device of the session, for stty -F.
    std::string tty();
    // The program the session runs (the child of the shell tmux started);
    // -1 when none appears within two seconds.
    pid_t program_pid();

    const std::string& working_dir() const { return work_; }

    // Runs a tmux command on the session's server; its standard output.
    std::string tmux(const std::vector<std::string>& args);

private:
    std::vector<std::string> capture(std::vector<std::string> extra);

    std::string socket_;
    std::string control_;  // holds the status file and the configuration
    std::string work_;
    int rows_;
    bool running_ = false;
};

}  // namespace dt::test
