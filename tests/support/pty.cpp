#include "support/pty.h"

#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dt::test {

using namespace std::chrono_literals;

Pty::Pty(int rows, int cols, int pixel_width, int pixel_height) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("pty");
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("pty slave");
    set_size(rows, cols, pixel_width, pixel_height);
    drain_ = std::thread([this] { drain(); });
}

Pty::~Pty() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void Pty::drain() {
    char buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::unique_lock lock(mutex_);
        output_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t at; (at = output_.find("\x1b[c", asked_at_)) != std::string::npos;) {
            asked_at_ = at + 3;
            ++queries_;
            if (hang_up_when_asked_) {
                close(master_);
                master_ = -1;
                return;
            }
            if (!answering_) continue;
            const std::string reply = reply_;
            const auto delay = delay_;
            lock.unlock();
            std::this_thread::sleep_for(delay);
            [[maybe_unused]] auto w = write(master_, reply.data(), reply.size());
            lock.lock();
        }
    }
}

CursesTerminal::Options Pty::options() const {
    CursesTerminal::Options o;
    o.in_fd = o.out_fd = slave_;
    o.term = "xterm-256color";
    return o;
}

void Pty::set_size(int rows, int cols, int pixel_width, int pixel_height) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_xpixel = static_cast<unsigned short>(pixel_width);
    ws.ws_ypixel = static_cast<unsigned short>(pixel_height);
    ioctl(slave_, TIOCSWINSZ, &ws);
}

void Pty::type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("typing into the pty");
    const auto end = std::chrono::steady_clock::now() + 5s;
    int waiting = 0;
    while ((ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
}

bool Pty::output_has(std::string_view text, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            auto at = output_.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::string Pty::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

void Pty::answer(std::string reply, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
    delay_ = delay;
    answering_ = true;
}

void Pty::hang_up_when_asked() {
    std::lock_guard lock(mutex_);
    hang_up_when_asked_ = true;
}

int Pty::queries() {
    std::lock_guard lock(mutex_);
    return queries_;
}

void Pty::hang_up() {
    stop_ = true;
    drain_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
    stop_ = false;
}

}  // namespace dt::test
