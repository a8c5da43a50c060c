// The real terminal: ncursesw draws the 25 x 80 screen in the terminal's
// alternate screen; keys are read from the tty and decoded here. It alone
// owns the terminal's modes, and gives them back however the program ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <termios.h>

#include "platform/terminal/image_protocols.h"
#include "platform/terminal/terminal.h"

struct screen;  // ncurses' SCREEN

namespace dt {

// How long a lone Esc waits for the rest of a sequence: $ESCDELAY in
// milliseconds when it is a sensible number, else 25 ms.
std::chrono::milliseconds esc_delay_from(const char* env_value);

class CursesTerminal final : public Terminal {
public:
    struct Options {
        int in_fd = 0;
        int out_fd = 1;
        // Headless: draw into `out` as a terminal of type `term` and size
        // `rows` x `cols`; no modes, signals or keys. For measurements.
        bool headless = false;
        FILE* out = nullptr;
        const char* term = nullptr;
        int rows = 25;
        int cols = 80;
        // How pictures are shown (see graphics_choice): the user's choice,
        // which the program reads from its own variable.
        const char* graphics = nullptr;
    };

    // The process's terminal on standard input and output. Throws
    // std::runtime_error when there is no usable terminal.
    CursesTerminal();
    explicit CursesTerminal(const Options& options);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void present(const Grid& grid, ScreenCursor cursor) override;
    // Throws Terminated when an ending signal has arrived; a terminal that
    // has gone away counts as SIGHUP.
    std::optional<Key> read_key(std::optional<std::chrono::milliseconds> timeout) override;
    void suspend() override;
    void resume() override;
    void tell(std::string_view line) override;

    // Leaves the alternate screen, prints the last screen with its colours
    // on the normal screen (so it stays above the shell prompt) and gives
    // the terminal its modes back. The destructor does it when not done.
    void finish();
    // Sends the whole screen again rather than what changed.
    void redraw();

    // Whether the terminal is below 80 x 25 and shows the size notice.
    bool too_small() const { return small_; }

    // Pixel images (curses_terminal_images.cpp). The terminal is asked once,
    // the first time an image is to be shown.
    bool show_image(ImageMaker make, Cell rest) override;
    void remove_image() override;
    bool shows_unicode() const override { return utf8_; }

private:
    ImageProtocol image_protocol();
    bool image_wanted() const;
    bool present_image();
    void find_image_protocol();
    void ask_terminal(const ImageQuestions& ask);
    std::pair<int, int> cell_pixels() const;
    std::optional<ImageArea> image_area_now() const;
    bool draw_image();
    void take_image_off_screen();
    void arm_restore();
    void start(const Options& options);
    void setup_colours();
    void check_size(bool force);
    void draw();
    void draw_notice();
    void show_cursor(bool visible);
    std::string last_screen_text() const;
    char32_t shown_char(char32_t c) const;
    void put_row(int row, const Cell* cells);
    void send(std::string_view bytes);
    short pair_of(int fg, int bg) const;

    screen* screen_ = nullptr;
    FILE* out_file_ = nullptr;
    FILE* in_file_ = nullptr;
    bool own_out_file_ = false;
    int in_fd_ = 0;
    int out_fd_ = 1;
    bool headless_ = false;

    termios saved_modes_{};
    termios raw_modes_{};
    std::string leave_;

    KeyDecoder decoder_;
    std::chrono::milliseconds esc_delay_;

    Grid last_;
    ScreenCursor cursor_;
    bool have_grid_ = false;
    Grid drawn_;
    bool drawn_valid_ = false;
    int cursor_shown_ = -1;

    int rows_ = 0;
    int cols_ = 0;
    bool small_ = false;
    bool utf8_ = false;
    char32_t placeholder_ = U'?';
    bool colour_ = false;
    bool bright16_ = false;
    bool plenty_pairs_ = false;

    bool suspended_ = false;
    bool finished_ = false;

    std::optional<ImageProtocol> image_protocol_;
    GraphicsChoice graphics_ = GraphicsChoice::automatic;
    bool images_told_ = false;  // by graphics_
    TerminalAnswers answers_;
    ImageMaker image_maker_;
    std::optional<Grid> image_grid_;  // the screen the image stands for
    Cell image_rest_;
    bool image_shown_ = false;
    ImageArea image_area_;
};

}  // namespace dt
