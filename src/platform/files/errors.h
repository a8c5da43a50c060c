// Run-time errors, error traps and the exit request of the facility.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace dt {

// The numbered run-time errors that the facility raises.
namespace err {
inline constexpr int kStackOverflow = 1010;
inline constexpr int kRealArithmetic = 1030;
inline constexpr int kFileAlreadyOpen = 1101;
inline constexpr int kReadWriteOnly = 1102;
inline constexpr int kWriteReadOnly = 1103;
inline constexpr int kFileNotOpen = 1104;
inline constexpr int kDeviceNotFile = 1106;
inline constexpr int kFormatOverrun = 1109;
inline constexpr int kCursorOutside = 1202;
inline constexpr int kNoSuchWindow = 1203;
inline constexpr int kWindowNumber = 1209;
inline constexpr int kWindowGeometry = 1210;
inline constexpr int kSliceBeyondText = 1601;
inline constexpr int kGraphicsBase = 1700;
inline constexpr int kDosBase = 7000;
}  // namespace err

// A numbered run-time error; it travels to the innermost error trap. An
// error of a file operation names the file or directory that failed, and
// may say why in words where the number alone does not.
struct RuntimeError : std::exception {
    explicit RuntimeError(int n, std::string p = {}, std::string d = {})
        : number(n), path(std::move(p)), detail(std::move(d)) {}
    const char* what() const noexcept override { return "run-time error"; }
    int number;
    std::string path;
    std::string detail;
};

// `exit_program`: reaches the innermost trap as error number 0, or ends the
// program with `status` when no trap is left.
struct ExitRequest {
    int status;
};

// A terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) noticed by the
// main loop. It is not a run-time error: no trap catches it, so it unwinds
// to main. On its way out of the editor it names the file that the changed
// text was rescued to, if any.
struct Terminated {
    int signal;
    std::string saved_as = {};
};

[[noreturn]] inline void raise_error(int number, std::string path = {}) { throw RuntimeError(number, std::move(path)); }
[[noreturn]] inline void exit_program(int status = 0) { throw ExitRequest{status}; }

// Runs `body` under an error trap. A run-time error inside it runs `handler`
// with the error number, an exit request runs it with 0; the trap then
// reports no result (false). Traps nest: inside the handler the enclosing
// trap is in force again.
template <class Body, class Handler>
bool error_trap(Body&& body, Handler&& handler) {
    int number = 0;
    ExitRequest exit{0};
    bool exiting = false;
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const RuntimeError& e) {
        number = e.number;
    } catch (const ExitRequest& e) {
        exit = e;
        exiting = true;
    }
    if (!exiting) {
        std::forward<Handler>(handler)(number);
        return false;
    }
    // A handler that passes the exit on keeps the status it was asked for.
    try {
        std::forward<Handler>(handler)(0);
    } catch (const ExitRequest&) {
        throw exit;
    }
    return false;
}

}  // namespace dt
