// Pixel images on the real terminal: asking it once what it shows, then
// showing an image over the text area in place of the screen, drawing it
// again after a resize, and taking it away however the screen ends.
#include <array>
#include <cerrno>
#include <cstdlib>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/signals.h"

namespace dt {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any terminal on this machine or a good network link to
// begin its answers, short enough not to be noticed where nothing answers.
constexpr std::chrono::milliseconds kSilenceTime{100};
// Once it answers, how long all its answers may take over a slow link; the
// query ends then whatever keeps coming.
constexpr std::chrono::milliseconds kAnswerTime{1000};

// A cell size to go on where the terminal forced by the user's graphics
// choice tells none: the page at its own size.
constexpr int kGuessedCellWidth = 8;
constexpr int kGuessedCellHeight = 20;

}  // namespace

ImageProtocol CursesTerminal::image_protocol() {
    if (finished_ || suspended_) return ImageProtocol::none;
    if (!image_protocol_) find_image_protocol();
    return *image_protocol_;
}

void CursesTerminal::find_image_protocol() {
    image_protocol_ = ImageProtocol::none;
    if (headless_) return;
    switch (graphics_) {
    case GraphicsChoice::symbols:
        return;
    case GraphicsChoice::kitty:
    case GraphicsChoice::sixel: {
        // Told the protocol, not asked; asked only for a missing cell size
        // and how large a sixel image may be.
        images_told_ = true;
        const bool sixel = graphics_ == GraphicsChoice::sixel;
        const ImageQuestions ask{false, cell_pixels().first == 0, sixel};
        if (ask.cell_size || ask.largest_sixels) ask_terminal(ask);
        image_protocol_ = sixel ? ImageProtocol::sixel : ImageProtocol::kitty;
        return;
    }
    case GraphicsChoice::automatic:
        // Without colours (NO_COLOR) the page shows as symbols, without
        // colours like the rest of the screen.
        if (colour_mode_ == ColourMode::none) return;
        if (multiplexer_or_console(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"))) return;
        ask_terminal({});
        image_protocol_ = protocol_for(answers_);
        return;
    }
}

// Sends the query and reads answers until the device attributes come back
// or the time is up: soon where nothing answers, later where answers have
// begun, never later than that however many bytes keep coming. What the
// user types meanwhile stays in the decoder as keys; answers are sequences
// the decoder never gives out as keys, and while the query lasts it keeps
// the head of one waiting for its tail, so that a split answer is dropped
// whole too.
void CursesTerminal::ask_terminal(const ImageQuestions& ask) {
    while (decoder_.next_sequence()) {
    }
    send(image_query(ask));
    const auto asked = Clock::now();
    decoder_.expect_answers(asked + kAnswerTime);
    // However the query ends, what comes later settles as ever.
    struct Over {
        KeyDecoder& decoder;
        ~Over() { decoder.expect_answers({}); }
    } over{decoder_};
    bool heard = false;
    for (;;) {
        while (auto s = decoder_.next_sequence()) {
            heard = true;
            if (take_answer(*s, answers_)) return;
        }
        heard = heard || decoder_.sequence_waiting();
        const auto give_up = asked + (heard ? kAnswerTime : kSilenceTime);
        const auto now = Clock::now();
        if (now >= give_up || pending_termination()) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - now).count();
        std::array<pollfd, 2> fds = {pollfd{in_fd_, POLLIN, 0}, pollfd{signal_wakeup_fd(), POLLIN, 0}};
        const int n = poll(fds.data(), fds.size(), static_cast<int>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) drain_signal_wakeups();
        if (fds[0].revents & POLLIN) {
            char buf[512];
            const ssize_t got = read(in_fd_, buf, sizeof buf);
            // A terminal gone is found again, and ended on, by read_key.
            if (got <= 0) return;
            take_input(std::string_view(buf, static_cast<std::size_t>(got)));
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return;
        }
    }
}

// A cell in pixels now, (0, 0) when unknown: from the window size where
// the terminal reports its pixels there, else from its answer to the query.
// A size no real terminal has is not believed, whichever told it.
std::pair<int, int> CursesTerminal::cell_pixels() const {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        // A border of a few pixels drops out.
        const int width = ws.ws_xpixel / ws.ws_col;
        const int height = ws.ws_ypixel / ws.ws_row;
        if (likely_cell(width, height)) return {width, height};
    }
    if (likely_cell(answers_.cell_width, answers_.cell_height)) return {answers_.cell_width, answers_.cell_height};
    return {0, 0};
}

std::optional<ImageArea> CursesTerminal::image_area_now() const {
    auto [cell_width, cell_height] = cell_pixels();
    if (cell_width == 0) {
        if (!images_told_) return std::nullopt;
        cell_width = kGuessedCellWidth;
        cell_height = kGuessedCellHeight;
    }
    ImageArea area = image_area(image_protocol_.value_or(ImageProtocol::none), cell_width, cell_height, rows_,
                                answers_.largest_width, answers_.largest_height);
    // Where the screen stands in the terminal, the box within it.
    const ScreenPlace place = place_screen(rows_, cols_, last_, cursor_);
    area.top += place.top;
    area.left += place.left;
    return area;
}

bool CursesTerminal::show_image(ImageMaker make, Cell rest) {
    if (image_protocol() == ImageProtocol::none || !make) return false;
    image_maker_ = std::move(make);
    image_grid_.reset();
    image_rest_ = rest;
    return draw_image();
}

void CursesTerminal::remove_image() {
    image_maker_ = nullptr;
    image_grid_.reset();
    // After an ending signal the handler has already taken it away.
    if (pending_termination()) {
        image_shown_ = false;
        return;
    }
    take_image_off_screen();
}

// The image stands for the screen first presented with it: a screen laid
// over it (the Alt-P dialog) is drawn in its place, and the image comes
// back with that screen.
bool CursesTerminal::image_wanted() const { return image_maker_ && (!image_grid_ || last_ == *image_grid_); }

// For present(): true when the image shows for the screen presented.
bool CursesTerminal::present_image() {
    if (!image_maker_) return false;
    if (!image_grid_) image_grid_ = last_;
    if (!image_wanted()) {
        take_image_off_screen();
        return false;
    }
    return image_shown_ || draw_image();
}

// Draws the image of the maker kept, over a cleared screen the first time,
// straight over the last image when only the page changes.
bool CursesTerminal::draw_image() {
    if (!image_wanted() || small_ || finished_ || suspended_ || pending_termination()) return false;
    const auto area = image_area_now();
    if (!area) return false;
    const std::string image = image_maker_(*area);
    if (image.empty()) {
        take_image_off_screen();
        return false;
    }
    if (!image_shown_ || !(*area == image_area_)) {
        place_ = place_screen(rows_, cols_, last_, cursor_);
        clear_all();
        // The cells the image leaves, around it and below it.
        std::array<Cell, kScreenCols> rest;
        rest.fill(image_rest_);
        for (int r = 0; r < place_.rows; ++r) put_cells(place_.top + r, 0, rest.data(), kScreenCols);
    }
    show_cursor(false);
    send(image_sequence(*area, image));
    image_shown_ = true;
    image_area_ = *area;
    drawn_valid_ = false;
    arm_restore();
    return true;
}

// Off the screen, though still wanted (a resize draws it again): kitty
// deletes it; clearing the screen, which the next drawing does in full,
// takes away the others.
void CursesTerminal::take_image_off_screen() {
    if (!image_shown_) return;
    image_shown_ = false;
    send(image_removal(image_area_.protocol));
    place_ = {};
    arm_restore();
}

// What the signal handlers send on the way out: with an image on the
// screen, its removal and a cleared screen come first.
void CursesTerminal::arm_restore() {
    if (headless_ || finished_ || suspended_) return;
    std::string leave = leave_;
    if (image_shown_) leave = image_removal(image_area_.protocol) + "\x1b[H\x1b[2J" + leave;
    set_terminal_restore(in_fd_, out_fd_, saved_modes_, leave);
}

}  // namespace dt
