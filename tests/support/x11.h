// Real X terminals for end-to-end tests: a private Xvfb display, a terminal
// window on it (xterm, xterm as a VT340, or kitty) running a command, keys
// typed into it with xdotool, and screenshots of it taken with xwd. Whatever
// cannot be started throws std::runtime_error with the reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace dt::test {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // For a person to look at.
    void save_png(const std::string& path) const;
    friend bool operator==(const Screenshot&, const Screenshot&) = default;
};

// Whether two colours differ by at most `tolerance` in each component.
bool near_colour(std::uint32_t a, std::uint32_t b, int tolerance = 3);

class XDisplay {
public:
    // Xvfb on a display number it picks itself (-displayfd), so runs in
    // parallel never meet; a screen of `width` x `height` pixels.
    explicit XDisplay(int width = 1280, int height = 1024);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class XTerminal {
public:
    enum class Kind { xterm, xterm_vt340, kitty };
    struct Options {
        Kind kind = Kind::xterm;
        std::vector<std::string> command;
        std::string working_dir;
        std::vector<std::pair<std::string, std::string>> env;  // for the command
        int cols = 80;
        int rows = 25;
        int font_size = 12;  // points (xterm: at 75 dpi, as Xvfb has)
    };

    // Opens the window at the top-left corner of the display, the text area
    // at the window's top-left pixel, and focuses it.
    XTerminal(const XDisplay& display, Options options);
    ~XTerminal();
    XTerminal(const XTerminal&) = delete;
    XTerminal& operator=(const XTerminal&) = delete;

    void type(std::string_view text);
    void key(std::string_view keysym);  // "Return", "ctrl+c"
    // The window, in pixels.
    void resize(int width, int height);

    Screenshot shot();
    // Screenshots until one satisfies `ready`, which is returned; none by
    // `timeout`.
    std::optional<Screenshot> wait_for(const std::function<bool(const Screenshot&)>& ready,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Screenshots until two in a row, a little apart, are the same.
    Screenshot wait_until_still(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The command's exit status once it has ended (the window stays).
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The command's process while it runs.
    std::optional<pid_t> command_pid();
    // The terminal's modes (stty -g) before the command and after it.
    std::string modes_before();
    std::string modes_after();
    // The directory where screenshots of a failure can be kept.
    const std::string& control_dir() const { return control_; }

private:
    void start(const Options& options);
    void stop();
    void xdotool(std::vector<std::string> args);

    std::string display_;
    std::string control_;
    pid_t pid_ = -1;
    std::string window_;
};

}  // namespace dt::test
