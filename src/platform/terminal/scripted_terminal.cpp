/*
 * Stands in for a real terminal in tests. The builder methods queue steps in a deque: keys or
 * checks, each either plain or early with a poll count. read_key takes steps from the front of
 * that deque. A blocking read takes the next step however it is marked. A timed read counts as a
 * poll and takes only an early step, and only after it has stood at the front for its poll count.
 * present keeps the last grid and cursor, and shown() lays them out as place_screen and
 * size_notice would on a terminal of rows x cols.
 */
#include "platform/terminal/scripted_terminal.h"

#include <algorithm>

#include "platform/files/unicode.h"
#include "platform/terminal/screen_fit.h"

namespace dt {

ScriptedTerminal& ScriptedTerminal::keys(std::initializer_list<Key> ks) {
    for (Key k : ks) script_.emplace_back(k, false, 0);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
    // Newlines become Enter; every other decoded code point is used as the key value itself.
    for (char32_t c : decode_text(text)) script_.emplace_back(c == U'\n' ? key::kEnter : static_cast<Key>(c), false, 0);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::early(Key k, int after_polls) {
    script_.emplace_back(k, true, after_polls);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::then(std::function<void()> check) {
    script_.emplace_back(std::move(check), false, 0);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::early_check(std::function<void()> check, int after_polls) {
    script_.emplace_back(std::move(check), true, after_polls);
    return *this;
}

void ScriptedTerminal::present(const Grid& grid, ScreenCursor cursor) {
    grid_ = grid;
    cursor_ = cursor;
    ++presents;
    if (on_present) on_present(grid, cursor);
}

std::vector<std::u32string> ScriptedTerminal::shown() const {
    std::vector<std::u32string> out(static_cast<std::size_t>(std::max(rows, 0)),
                                    std::u32string(static_cast<std::size_t>(std::max(cols, 0)), U' '));
    const ScreenPlace place = place_screen(rows, cols, grid_, cursor_);
    if (!place.fits) {
        const std::vector<std::string> lines = size_notice(rows, cols);
        // The notice is centred both ways, with its top and each line's left edge clamped at 0.
        const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u32string line = decode_text(lines[i]);
            const auto left = static_cast<std::size_t>(std::max(0, (cols - static_cast<int>(line.size())) / 2));
            out[static_cast<std::size_t>(top) + i].replace(left, line.size(), line);
        }
        return out;
    }
    for (int r = 0; r < kScreenRows; ++r) {
        const int row = place.terminal_row(r);
        if (row < 0) continue;
        for (int c = 0; c < kScreenCols; ++c)
            out[static_cast<std::size_t>(row)][static_cast<std::size_t>(place.left + c)] = grid_.at(r, c).ch;
    }
    return out;
}

std::optional<Key> ScriptedTerminal::read_key(std::optional<std::chrono::milliseconds> timeout) {
    const bool poll = timeout.has_value();
    if (poll) ++polls;
    for (;;) {
        if (script_.empty()) {
            if (poll) return std::nullopt;
            throw ScriptEnded{};
        }
        Step& next = script_.front();
        // A poll passes over the head until it is early and has been passed over `polls` times:
        // with polls 2, the first two polls return nothing and the third takes it.
        if (poll && (!next.early || head_polls_++ < next.polls)) return std::nullopt;
        auto action = std::move(next.action);
        script_.pop_front();
        head_polls_ = 0;
        if (auto* k = std::get_if<Key>(&action)) return *k;
        // After running the check, a blocking read goes on round the loop to the next step.
        std::get<std::function<void()>>(action)();
        if (poll) return std::nullopt;  // the check took this poll's place
    }
}

bool ScriptedTerminal::show_image(ImageMaker make, Cell rest) {
    if (!image_area) return false;
    image = make(*image_area);
    image_rest = rest;
    // An empty image is still kept in `image`, but it counts as not shown.
    if (image.empty()) return false;
    ++images_shown;
    return true;
}

}  // namespace dt
