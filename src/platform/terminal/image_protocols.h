// Pixel images on a terminal: the one query that finds out whether and how
// the terminal shows them, its answers, and the sequences that put an image
// on the screen and take it away again. No I/O here; the backend does it.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"

namespace dt {

// What a terminal told about itself.
struct TerminalAnswers {
    bool answered = false;  // the device attributes came back
    bool sixel = false;     // attribute 4 among them
    bool kitty = false;     // the kitty graphics query was accepted
    std::string name;       // its name and version, where it gave them
    int cell_width = 0;     // a cell in pixels, where it gave a likely one
    int cell_height = 0;
    int largest_width = 0;  // the largest sixel image it takes, where it told
    int largest_height = 0;
};

// The cell sizes of real terminals, in pixels; anything else is a lie or a
// fault, and is not believed.
inline constexpr int kNarrowestCell = 4;
inline constexpr int kWidestCell = 64;
inline constexpr int kLowestCell = 8;
inline constexpr int kHighestCell = 128;
bool likely_cell(int width, int height);

// What to ask a terminal.
struct ImageQuestions {
    bool protocols = true;  // kitty graphics, name and version
    bool cell_size = true;
    bool largest_sixels = true;
};

// The kitty graphics query, the terminal's name and version, its cell size,
// the largest sixel image it takes (as each is asked for), and last the
// primary device attributes: every terminal answers those, and answers in
// order, so their answer closes the exchange.
std::string image_query(const ImageQuestions& ask = {});

// Takes one sequence that the key decoder set apart as no key. True when it
// was the answer to the device attributes.
bool take_answer(std::string_view sequence, TerminalAnswers& answers);

// The user's choice of how pictures are shown: "auto" (or none, or anything
// else), "kitty", "sixel" or "symbols".
enum class GraphicsChoice { automatic, kitty, sixel, symbols };
GraphicsChoice graphics_choice(const char* value);

// Terminals that are never asked and show symbols: tmux and screen (from
// $TMUX, $STY or $TERM), which pass images on poorly or not at all, and the
// Linux console, which shows none and might print the query.
bool multiplexer_or_console(const char* term, const char* tmux, const char* sty);

// The best protocol among those the terminal answered for: kitty, then
// sixel, then iTerm2's inline images where it named itself iTerm2.
ImageProtocol protocol_for(const TerminalAnswers& answers);

// The area for the text screen: 80 cells of `cell_width` pixels and 25 rows
// of `cell_height` (24 on a 24-row terminal); a row fewer where sixel or
// iTerm2 images would scroll a terminal of only `terminal_rows` rows when
// they reached its last one. For sixels, no more than the largest image the
// terminal told (0: not told): then the most whole cells of it, centred.
// Its top-left cell is counted from the screen's: the caller adds where the
// screen stands in the terminal.
ImageArea image_area(ImageProtocol protocol, int cell_width, int cell_height, int terminal_rows, int largest_width = 0,
                     int largest_height = 0);

// Writes `image` (as made for `area`) at the area's top-left cell without
// moving what is on the screen; for kitty it replaces the image shown before.
std::string image_sequence(const ImageArea& area, std::string_view image);
// Takes the image away where clearing the screen does not (kitty).
std::string image_removal(ImageProtocol protocol);

std::string base64(std::string_view bytes);

}  // namespace dt
