// The Alt-P echo of window output: to the printer (one `lp` job for each
// stretch of "Printer on") and to "orvane.log" in the current directory,
// created anew each time the log is switched on (a regular file only, by
// the rules of the program's own files).
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace dt {

class EchoLog {
public:
    EchoLog() = default;
    EchoLog(const EchoLog&) = delete;
    EchoLog& operator=(const EchoLog&) = delete;
    ~EchoLog();

    bool printer_on() const { return printer_fd_ >= 0; }
    bool log_on() const { return log_fd_ >= 0; }
    // Switching on can fail: a run-time error (7000 + the DOS code).
    void set_printer(bool on);
    void set_log(bool on);

    bool active() const { return printer_fd_ >= 0 || log_fd_ >= 0; }
    void write(std::string_view bytes);

    static constexpr const char* kLogName = "orvane.log";

private:
    int printer_fd_ = -1;
    pid_t printer_pid_ = -1;
    int log_fd_ = -1;
};

}  // namespace dt
