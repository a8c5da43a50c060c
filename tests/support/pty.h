// A pseudo-terminal in the test's own process, standing in for a terminal:
// the test types keys and sets the size, the output is drained and kept, and
// the terminal can answer the image query as a real one would, late,
// wrongly, or by hanging up.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/terminal/curses_terminal.h"

namespace dt::test {

class Pty {
public:
    // `pixel_width` x `pixel_height`: what the window size reports as the
    // pixels of the whole terminal (0: none).
    Pty(int rows, int cols, int pixel_width = 0, int pixel_height = 0);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    CursesTerminal::Options options() const;

    // The size changes; the kernel signals only a controlling terminal's
    // owner, so the caller raises SIGWINCH.
    void set_size(int rows, int cols, int pixel_width = 0, int pixel_height = 0);

    // Types `bytes` and waits until the terminal side can read them.
    void type(std::string_view bytes);

    // Waits until the output since the last call holds `text`.
    bool output_has(std::string_view text, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // All output so far.
    std::string output();

    // Each time the output asks for the device attributes ("ESC [ c"),
    // `reply` is typed back after `delay`. With `hang_up`, the terminal
    // closes instead.
    void answer(std::string reply, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // The same in pieces, each after a pause of its own.
    struct Piece {
        std::chrono::milliseconds after;
        std::string bytes;
    };
    void answer(std::vector<Piece> pieces);
    void hang_up_when_asked();
    // How often the device attributes were asked for.
    int queries();

    void hang_up();

private:
    void drain();

    std::atomic<int> master_{-1};
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
    std::mutex mutex_;
    std::string output_;
    std::size_t seen_ = 0;
    std::size_t asked_at_ = 0;
    int queries_ = 0;
    std::vector<Piece> reply_;
    bool answering_ = false;
    std::thread replying_;
    bool hang_up_when_asked_ = false;
};

}  // namespace dt::test
