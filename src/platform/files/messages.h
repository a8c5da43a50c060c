// Texts of the run-time error numbers, read from the message file
// ("ORVANE.ERR"): one line per number, the number, a blank, the message;
// lines that follow it indented by a blank or tab are its help text. Lines
// end in LF or CR LF; other lines are ignored.
#pragma once

#include <string>

namespace dt {

struct ErrorText {
    std::string message;  // always starts with the number; at most 57 bytes
    std::string help;
};

// Never fails: when the file or the number's line is missing, the message
// is the number and a short note saying so. A name that is not found as
// written is also looked for without regard to case.
ErrorText error_text(const std::string& message_file, int number);

// Longest message: it must fit the small error window.
inline constexpr std::size_t kMaxErrorMessage = 57;

}  // namespace dt
