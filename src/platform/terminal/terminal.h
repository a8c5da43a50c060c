// The device that shows the virtual screen and delivers keys. The real one
// is the ncursesw backend; tests use the scripted one.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace dt {

// How a terminal takes pixel images, if it does.
enum class ImageProtocol { none, kitty, sixel, iterm2 };

// Where an image goes: the pixels of the text area from its top-left cell
// (`top`, `left` in the terminal), `rows` rows of 80 cells (25; one fewer
// where the terminal would scroll an image that reached its last row, or
// where a 24-row terminal shows 24); or, where the terminal takes no image
// that large, a box of whole cells centred in them, its top-left cell there.
struct ImageArea {
    ImageProtocol protocol = ImageProtocol::none;
    int width = 0;
    int height = 0;
    int rows = kScreenRows;
    int top = 0;
    int left = 0;
    friend bool operator==(const ImageArea&, const ImageArea&) = default;
};

// An image for an area in the protocol's form: a whole sixel sequence, or a
// PNG file for kitty and iTerm2. Empty when the area is too small for it.
using ImageMaker = std::function<std::string(const ImageArea&)>;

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
    // One line on the normal screen while suspended, for the person who
    // now sees it instead of the program.
    virtual void tell(std::string_view line) = 0;

    // Shows what `make` draws in place of the presented screen, until
    // remove_image(); the text rows below it show `rest`. It is made again
    // whenever the area changes. False where the terminal shows no images,
    // or not at its size: the presented screen is then shown as ever.
    virtual bool show_image(ImageMaker make, Cell rest) {
        (void)make;
        (void)rest;
        return false;
    }
    // Takes the image away and shows the presented screen in full again.
    virtual void remove_image() {}

    // Whether characters beyond ASCII show (a UTF-8 locale); else pictures
    // drawn in characters keep to ASCII.
    virtual bool shows_unicode() const { return true; }
};

}  // namespace dt
