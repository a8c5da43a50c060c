// A terminal for tests: keys come from a script, the screen is kept for the
// test to read. A key is typed when the program waits for one; a key marked
// early is there for polls too (typeahead, Esc during a walk, Ctrl-S).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/terminal/terminal.h"

namespace dt {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

class ScriptedTerminal final : public Terminal {
public:
    // Keys typed while the program waits.
    ScriptedTerminal& keys(std::initializer_list<Key> ks);
    // Text typed character by character; '\n' types Enter.
    ScriptedTerminal& type(std::string_view text);
    // A key that is waiting from the `polls`-th poll on (counted from the
    // moment it is next in the script), for the checks that do not wait.
    ScriptedTerminal& early(Key k, int polls = 0);
    // Runs when the program next waits for a key at this point of the script.
    ScriptedTerminal& then(std::function<void()> check);
    // Runs at the `polls`-th poll (counted like early keys), so a test can
    // look at the screen in the middle of work that does not wait.
    ScriptedTerminal& early_check(std::function<void()> check, int polls = 0);

    void present(const Grid& grid, ScreenCursor cursor) override;
    std::optional<Key> read_key(std::optional<std::chrono::milliseconds> timeout) override;
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    void tell(std::string_view line) override { told.emplace_back(line); }
    // Takes images where `image_area` is set: each is made at once and kept.
    bool show_image(ImageMaker make, Cell rest) override;
    void remove_image() override { ++images_removed; }
    bool shows_unicode() const override { return unicode; }

    const Grid& screen() const { return grid_; }
    ScreenCursor cursor() const { return cursor_; }
    bool script_done() const { return script_.empty(); }

    // The size of the terminal it stands for, and what that terminal shows
    // of the screen: `rows` lines of `cols` cells, the screen placed as the
    // real terminal places it (a row left out at 24 rows, centred in a
    // bigger one), or the size notice. Cells off the screen are blank.
    int rows = kScreenRows;
    int cols = kScreenCols;
    std::vector<std::u32string> shown() const;
    // Runs at every screen presented, with what was presented.
    std::function<void(const Grid&, ScreenCursor)> on_present;

    int presents = 0;
    int suspends = 0;
    int resumes = 0;
    int polls = 0;
    bool unicode = true;
    std::vector<std::string> told;

    std::optional<ImageArea> image_area;
    std::string image;  // the last one made
    Cell image_rest;
    int images_shown = 0;
    int images_removed = 0;

private:
    struct Step {
        // Built in place: GCC 12 at -O3 takes a braced copy of the variant
        // for uninitialised.
        Step(Key k, bool e, int p) : action(std::in_place_index<0>, k), early(e), polls(p) {}
        Step(std::function<void()> f, bool e, int p)
            : action(std::in_place_index<1>, std::move(f)), early(e), polls(p) {}
        std::variant<Key, std::function<void()>> action;
        bool early;
        int polls;
    };

    std::deque<Step> script_;
    Grid grid_;
    ScreenCursor cursor_;
    int head_polls_ = 0;
};

}  // namespace dt
