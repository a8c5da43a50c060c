/*
 * Draws a 4-by-61 box at row 9, column 9 of the grid with the printer and log states, then loops
 * on keys: Up or Down moves between the two rows, Enter switches the selected echo, and Esc or F10
 * leaves. The grid is copied on entry and written back on every way out.
 */
#include "platform/console/echo_dialog.h"

#include <string>

#include "platform/console/windows.h"
#include "platform/files/errors.h"
#include "platform/files/unicode.h"

namespace dt {

void echo_dialog(Grid& g, Terminal& terminal, EchoLog& echo) {
    constexpr int kTop = 9, kLeft = 9, kHeight = 4, kWidth = 61;
    constexpr Attr kAttr = 0x70, kSelected = 0x07;
    constexpr std::u32string_view kTitle = U"PRINTER LOG    F10/Esc:Continue    Return:Change status";
    // `saved` is copied from `g` at construction and put back by the destructor, so the screen
    // returns on `break` and on any exception.
    struct Restore {
        Grid& g;
        const Grid saved;
        ~Restore() { g = saved; }
    } restore{g, g};
    auto put = [&](int r, int c, std::u32string_view s, Attr a) {
        for (std::size_t i = 0; i < s.size(); ++i) g.at(kTop + r, kLeft + c + static_cast<int>(i)) = {s[i], a};
    };
    int selected = 0;
    std::u32string note;
    for (;;) {
        // The whole box is repainted each pass, so a shorter label or a cleared note leaves
        // nothing stale behind.
        for (int r = 1; r < kHeight - 1; ++r)
            for (int c = 1; c < kWidth - 1; ++c) g.at(kTop + r, kLeft + c) = {U' ', kAttr};
        draw_box_frame([&](int r, int c, Cell cell) { g.at(kTop + r, kLeft + c) = cell; }, kHeight, kWidth, kAttr,
                       kTitle);
        put(1, 2, echo.printer_on() ? U"Printer   on " : U"Printer   off", selected == 0 ? kSelected : kAttr);
        put(2, 2, echo.log_on() ? U"LOG file  on " : U"LOG file  off", selected == 1 ? kSelected : kAttr);
        if (!note.empty()) put(3, 2, note, kAttr);
        terminal.present(g, {kTop + 1 + selected, kLeft + 2, false});
        Key k;
        // A read that yields no key, or key 0, is repeated until a real key arrives.
        while (!(k = terminal.read_key(std::nullopt).value_or(0))) {
        }
        if (k == key::kEsc || k == key::F(10)) break;
        // XOR with 1 swaps 0 and 1, so with only two rows either arrow moves to the other one.
        if (k == key::kUp || k == key::kDown) selected ^= 1;
        if (k == key::kEnter) {
            // Cleared first, so a toggle that succeeds also removes the reason for an earlier
            // failure.
            note.clear();
            try {
                if (selected == 0)
                    echo.set_printer(!echo.printer_on());
                else
                    echo.set_log(!echo.log_on());
            } catch (const RuntimeError& e) {
                // Row 3 is the box's bottom frame row, so the note is written over the frame.
                note = decode_text(" " +
                                   (selected == 0 ? std::string("No printer")
                                                  : std::string(EchoLog::kLogName) + " cannot be written") +
                                   " (error " + std::to_string(e.number) + ") ");
            }
        }
    }
}

}  // namespace dt
