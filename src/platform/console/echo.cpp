#include "platform/console/echo.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/errors.h"
#include "platform/files/files.h"

extern char** environ;

namespace dt {
namespace {

// DOS general failure: the printer device could not be reached.
constexpr int kDeviceFailure = err::kDosBase + 31;

}  // namespace

EchoLog::~EchoLog() {
    set_log(false);
    set_printer(false);
}

void EchoLog::set_printer(bool on) {
    if (on == printer_on()) return;
    if (!on) {
        ::close(printer_fd_);
        printer_fd_ = -1;
        int status;
        while (::waitpid(printer_pid_, &status, 0) < 0 && errno == EINTR) {
        }
        printer_pid_ = -1;
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) raise_error(kDeviceFailure);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char name[] = "lp";
    char* argv[] = {name, nullptr};
    pid_t pid;
    int rc = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        raise_error(kDeviceFailure);
    }
    printer_fd_ = fds[1];
    printer_pid_ = pid;
}

void EchoLog::set_log(bool on) {
    if (on == log_on()) return;
    if (!on) {
        ::close(log_fd_);
        log_fd_ = -1;
        return;
    }
    // A pipe, device or link out of the directory under this name is
    // refused without blocking; writes to a regular file never block.
    log_fd_ = open_own_file(kLogName, O_WRONLY | O_CREAT | O_TRUNC);
}

void EchoLog::write(std::string_view bytes) {
    // A printer that went away, or a full disk, just stops receiving.
    if (printer_fd_ >= 0) (void)write_all(printer_fd_, bytes);
    if (log_fd_ >= 0) (void)write_all(log_fd_, bytes);
}

}  // namespace dt
