/*
 * A scripted terminal for tests. keys, type, early and then queue typed keys and checks in order,
 * and read_key hands them out from the front of that queue. A blocking read first runs any checks
 * at the front, then takes the next key, or throws ScriptEnded when none is left. A polling read
 * never runs checks, and each one adds to `polls`. present only keeps the last grid and cursor and
 * counts its calls.
 */
#include "platform/scripted_terminal.h"

#include "platform/unicode.h"

namespace dt {

ScriptedTerminal& ScriptedTerminal::keys(std::initializer_list<Key> ks) {
    for (Key k : ks) script_.emplace_back(Typed{k, false, 0});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
    for (char32_t c : decode_text(text)) script_.emplace_back(Typed{c == U'\n' ? key::kEnter : static_cast<Key>(c), false, 0});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::early(Key k, int after_polls) {
    script_.emplace_back(Typed{k, true, after_polls});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::then(std::function<void()> check) {
    script_.emplace_back(std::move(check));
    return *this;
}

void ScriptedTerminal::present(const Grid& grid, ScreenCursor cursor) {
    grid_ = grid;
    cursor_ = cursor;
    ++presents;
}

void ScriptedTerminal::run_checks() {
    while (!script_.empty() && std::holds_alternative<std::function<void()>>(script_.front())) {
        auto check = std::move(std::get<std::function<void()>>(script_.front()));
        script_.pop_front();
        check();
    }
}

std::optional<Key> ScriptedTerminal::read_key(std::optional<std::chrono::milliseconds> timeout) {
    const bool poll = timeout.has_value();
    if (!poll) run_checks();
    if (script_.empty() || !std::holds_alternative<Typed>(script_.front())) {
        if (poll) {
            ++polls;
            return std::nullopt;
        }
        throw ScriptEnded{};
    }
    Typed& next = std::get<Typed>(script_.front());
    if (poll) {
        ++polls;
        // A key that is not early is returned only to a blocking read. An early key is returned to
        // a poll after `polls` earlier polls have returned nothing: with 2, the third poll gets
        // it. The count restarts for each new head key.
        if (!next.early || head_polls_++ < next.polls) return std::nullopt;
    }
    Key k = next.key;
    script_.pop_front();
    head_polls_ = 0;
    return k;
}

}  // namespace dt
