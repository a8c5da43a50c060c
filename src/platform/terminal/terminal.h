// The device that shows the virtual screen and delivers keys. The real one
// is the ncursesw backend; tests use the scripted one.
#pragma once

#include <chrono>
#include <optional>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace dt {

class Terminal {
public:
    virtual ~Terminal() = default;

    // Shows `grid` with the cursor; only what changed needs to be sent.
    virtual void present(const Grid& grid, ScreenCursor cursor) = 0;

    // The next key, waiting at most `timeout` (for ever when absent); no key
    // in that time gives no result. May throw Terminated when a terminating
    // signal has arrived.
    virtual std::optional<Key> read_key(std::optional<std::chrono::milliseconds> timeout) = 0;

    // Hands the terminal to another program (the shell) and takes it back;
    // resume() repaints the last presented screen in full.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

}  // namespace dt
