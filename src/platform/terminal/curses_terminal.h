// The real terminal: the 25 x 80 screen drawn in the terminal's alternate
// screen, centred in it, with the terminal's sequences from its terminfo
// entry (through ncursesw) and the colours of palette.h; keys are read from
// the tty and decoded here. It alone owns the terminal's modes, and gives
// them back however the program ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <termios.h>

#include "platform/terminal/image_protocols.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal/terminal.h"

namespace dt {

// How long a lone Esc waits for the rest of a sequence: $ESCDELAY in
// milliseconds when it is a sensible number, else 25 ms.
std::chrono::milliseconds esc_delay_from(const char* env_value);

// Bytes of a terminal that sends Alt as the eighth bit, as a terminal that
// sends it as an Esc before the key would have sent them.
std::string eight_bit_meta_as_escape(std::string_view bytes);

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
        // Which colours show the PC colours (see colour_mode): the user's
        // choice, which the program reads from its own variable.
        const char* palette = nullptr;
    };

    // The process's terminal on standard input and output. Throws
    // std::runtime_error, with a text that says what to set, when there is
    // no usable terminal: none, an unknown type, or one that cannot move
    // its cursor (TERM=dumb).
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

    // Whether the terminal is below 80 x 24 and shows the size notice.
    bool too_small() const { return small_; }
    // Where the screen stands now.
    const ScreenPlace& place() const { return place_; }
    ColourMode colour_mode() const { return colour_mode_; }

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
    void read_capabilities(const char* term);
    void take_input(std::string_view bytes);
    void check_size(bool force);
    void draw();
    void draw_notice();
    void clear_all();
    void move_to(int row, int col);
    void put_cells(int row, int col, const Cell* cells, int count);
    void show_cursor(bool visible);
    void flush();
    std::string last_screen_text() const;
    char32_t shown_char(char32_t c) const;
    void send(std::string_view bytes);

    FILE* out_file_ = nullptr;
    int in_fd_ = 0;
    int out_fd_ = 1;
    bool headless_ = false;
    bool started_ = false;

    termios saved_modes_{};
    termios raw_modes_{};
    std::string enter_;  // what starts our use of the terminal
    std::string leave_;  // what ends it

    // From the terminfo entry.
    std::string cup_, clear_, civis_, cnorm_, smcup_, rmcup_;
    bool bottom_right_scrolls_ = false;  // writing the last cell scrolls
    int terminal_colours_ = 0;

    KeyDecoder decoder_;
    std::chrono::milliseconds esc_delay_;

    Grid last_;
    ScreenCursor cursor_;
    bool have_grid_ = false;
    Grid drawn_;
    bool drawn_valid_ = false;
    int cursor_shown_ = -1;
    int attr_sent_ = -1;  // the attribute the terminal draws with, -1 unknown
    std::string out_;     // what the next flush() sends

    int rows_ = 0;
    int cols_ = 0;
    bool small_ = false;
    ScreenPlace place_;
    bool utf8_ = false;
    char32_t placeholder_ = U'?';
    ColourMode colour_mode_ = ColourMode::none;
    std::array<std::string, 256> sgr_;  // per attribute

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
