#include "platform/terminal/scripted_terminal.h"

#include "platform/files/unicode.h"

namespace dt {

ScriptedTerminal& ScriptedTerminal::keys(std::initializer_list<Key> ks) {
    for (Key k : ks) script_.emplace_back(k, false, 0);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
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
        if (poll && (!next.early || head_polls_++ < next.polls)) return std::nullopt;
        auto action = std::move(next.action);
        script_.pop_front();
        head_polls_ = 0;
        if (auto* k = std::get_if<Key>(&action)) return *k;
        std::get<std::function<void()>>(action)();
        if (poll) return std::nullopt;  // the check took this poll's place
    }
}

bool ScriptedTerminal::show_image(ImageMaker make, Cell rest) {
    if (!image_area) return false;
    image = make(*image_area);
    image_rest = rest;
    if (image.empty()) return false;
    ++images_shown;
    return true;
}

}  // namespace dt
