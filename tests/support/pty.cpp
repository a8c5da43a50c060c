/*
 * Runs a pseudo-terminal pair inside the test process. The program under test gets the slave side
 * through options(). The test types into the master, and a drain thread reads everything the
 * program prints into output_. The drain thread also finds each "ESC [ c" query and counts it,
 * then either closes the master or starts a reply thread that types back the configured pieces.
 * mutex_ guards the output and the reply settings, while master_ and stop_ are atomics because
 * other threads read them.
 */
#include "support/pty.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dt::test {

using namespace std::chrono_literals;

namespace {

// Writes all of `bytes` to the non-blocking `fd` unless `stop` is set or
// `wait` passes first: a terminal side that no longer reads cannot hold
// the test up.
bool write_all(int fd, std::string_view bytes, const std::atomic<bool>& stop, std::chrono::milliseconds wait) {
    // The function returns false when stop is set, when the deadline passes, or on a write error
    // other than EAGAIN or EINTR. The 20 ms poll keeps the flag and the deadline checked often.
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!bytes.empty()) {
        if (stop || std::chrono::steady_clock::now() >= end) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        // A partial write leaves the rest in `bytes` for the next round.
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

Pty::Pty(int rows, int cols, int pixel_width, int pixel_height) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("pty");
    // The master is non-blocking, so a read or write after a ready poll cannot hang the drain or
    // reply threads.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("pty slave");
    set_size(rows, cols, pixel_width, pixel_height);
    // The thread starts only after both descriptors and the size are set up, since it reads
    // master_ at once.
    drain_ = std::thread([this] { drain(); });
}

Pty::~Pty() {
    // Both threads are joined before either descriptor is closed, so neither thread uses a closed
    // descriptor.
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (replying_.joinable()) replying_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void Pty::drain() {
    char buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // End of input, or any error other than EAGAIN or EINTR, ends the drain for good.
        if (n <= 0) break;
        std::unique_lock lock(mutex_);
        output_.append(buf, static_cast<std::size_t>(n));
        // asked_at_ records how far queries have been searched, so each query is counted once
        // while output_ grows. A query split across two reads is found after the second read,
        // because asked_at_ still stands before its first byte. For example, a query found at 10
        // moves asked_at_ to 13.
        for (std::size_t at; (at = output_.find("\x1b[c", asked_at_)) != std::string::npos;) {
            asked_at_ = at + 3;
            ++queries_;
            if (hang_up_when_asked_) {
                // master_ becomes -1, so a reply thread sees the hang-up on its next piece and
                // writes nothing more.
                close(master_);
                master_ = -1;
                return;
            }
            // Without answer(), queries are only counted.
            if (!answering_) continue;
            // Typed back by a thread of its own, so that the output is
            // still read while a long answer comes.
            if (replying_.joinable()) replying_.join();
            // The pieces are copied into the thread, so a later answer() call cannot change a
            // reply that is already under way.
            replying_ = std::thread([this, pieces = reply_] {
                for (const Piece& piece : pieces) {
                    std::this_thread::sleep_for(piece.after);
                    if (stop_) return;
                    // master_ is read afresh for every piece, so a hang-up between pieces stops
                    // the reply.
                    const int fd = master_;
                    if (fd < 0 || !write_all(fd, piece.bytes, stop_, 10s)) return;
                }
            });
        }
    }
}

CursesTerminal::Options Pty::options() const {
    CursesTerminal::Options o;
    // The terminal reads and writes the one slave descriptor; Pty keeps it and closes it in its
    // destructor.
    o.in_fd = o.out_fd = slave_;
    o.term = "xterm-256color";
    return o;
}

void Pty::set_size(int rows, int cols, int pixel_width, int pixel_height) {
    winsize ws{};
    // Each value is stored as an unsigned short.
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_xpixel = static_cast<unsigned short>(pixel_width);
    ws.ws_ypixel = static_cast<unsigned short>(pixel_height);
    ioctl(slave_, TIOCSWINSZ, &ws);
}

void Pty::type(std::string_view bytes) {
    const std::atomic<bool> never{false};
    // Typing has no stop flag, only the 5 s limit, and throws when the bytes cannot all be
    // written.
    if (!write_all(master_, bytes, never, 5s)) throw std::runtime_error("typing into the pty");
    const auto end = std::chrono::steady_clock::now() + 5s;
    int waiting = 0;
    // The loop ends as soon as FIONREAD reports any unread byte on the slave. If nothing is ever
    // pending, it waits the full 5 s.
    while ((ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
}

bool Pty::output_has(std::string_view text, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Each search starts at seen_, and a match moves seen_ past it. The same text must
            // therefore be printed again before a second call finds it.
            auto at = output_.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        // The sleep happens outside the lock, so the drain thread can append in the meantime.
        std::this_thread::sleep_for(5ms);
    }
}

std::string Pty::output() {
    std::lock_guard lock(mutex_);
    // The caller gets a copy taken under the lock, so later appends do not change it.
    return output_;
}

void Pty::answer(std::string reply, std::chrono::milliseconds delay) { answer({Piece{delay, std::move(reply)}}); }

void Pty::answer(std::vector<Piece> pieces) {
    std::lock_guard lock(mutex_);
    // New pieces apply from the next query found; a reply already running keeps its own copy.
    reply_ = std::move(pieces);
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
    // Both threads are stopped before the master closes. stop_ goes back to false afterwards, but
    // the drain is not restarted, so output() keeps only what was read up to here.
    drain_.join();
    if (replying_.joinable()) replying_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
    stop_ = false;
}

}  // namespace dt::test
