// Long use on the scripted terminal: the whole program (runProgram) taken
// through the menu and every choice, pass after pass, in a throw-away
// directory, with the memory in use measured after a warm-up and at the
// end. Shared by the short run in the tests and the long soak.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <malloc.h>
#include <unistd.h>

#include "app/entry.h"
#include "platform/console/clock.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/temp_dir.h"

namespace dt::soak {

struct MemoryMark {
    std::size_t heap = 0;  // bytes the allocator has handed out and not got back
    std::size_t rss = 0;   // resident set size in bytes
};

inline MemoryMark memory_now() {
    MemoryMark m;
    m.heap = mallinfo2().uordblks;
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    m.rss = resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return m;
}

struct MenuSoak {
    int passes_done = 0;
    int status = -1;      // what runProgram returned
    std::string failure;  // empty when every pass came back to the menu
    // After the warm-up passes, half-way from there to the end, after the
    // last: a leak grows the second stretch as much as the first.
    MemoryMark warm, middle, end;
    std::string colours;  // colorcfg.dat at the end
    std::string diet;     // the Pantry file at the end
};

inline constexpr std::string_view kDietText = "20          \nlentils and brown rice\nsoak notes\n";

namespace detail {

inline bool screen_has(const Grid& g, std::u32string_view text) {
    for (int r = 0; r < kScreenRows; ++r) {
        std::u32string row;
        for (int c = 0; c < kScreenCols; ++c) row += g.at(r, c).ch;
        if (row.find(text) != std::u32string::npos) return true;
    }
    return false;
}

// One pass: every choice of the menu but the last, each back to the menu.
inline void script_pass(ScriptedTerminal& t) {
    // List Instructions: the five pages, then the colour page's three
    // choosers, which rewrite colorcfg.dat and start the program afresh.
    t.keys({'1', ' ', ' ', ' ', ' ', ' ', key::kEnter, key::kEnter, key::kEnter});
    // List Foods: the fish, "e" ends the listing.
    t.keys({'2'}).type("f\n").keys({'e'});
    // Determine Foods: lentils and brown rice, the whole walk, Esc.
    t.keys({'3'}).type("len\nrib\n\n\n\n\n\n\n").keys({key::kEsc});
    // The Pantry: DIET edited (a character typed and taken back), saved
    // with F10, then Esc leaves the directory.
    t.keys({'4', key::kEnter, 'x', key::kBackspace, key::F(10), key::kEsc});
    // Graph Foods: tuna and salmon, one chart page, "e" for a new entry,
    // Esc there and at the closing prompt.
    t.keys({'5'}).type("tun\nsal\n\n\n\n\n\n\n").keys({'e', key::kEsc, key::kEsc});
}

}  // namespace detail

// Runs `passes` passes (at least `warmup`), then "6". `after_pass` (may be
// empty) hears of each finished pass.
//
// The chart pages are drawn by libchafa's worker threads, and every worker
// thread leaves a few dozen bytes of the thread library's own state behind;
// callers that measure set libchafa to one thread (chafa_set_n_threads) so
// that this does not hide the program's own memory.
inline MenuSoak run_menu_passes(int passes, int warmup, const std::function<void(int)>& after_pass = {}) {
    namespace fs = std::filesystem;
    MenuSoak result;
    test::CurrentDirGuard back;
    test::TempDir dir;
    fs::current_path(dir.path());
    test::copy_data(dir.path());
    test::write_bytes(dir / "DIET", std::string(kDietText));

    ScriptedTerminal term;
    FakeClock clock;
    std::function<void()> next;
    next = [&] {
        // Called at the menu after each pass (and once before the first).
        if (!detail::screen_has(term.screen(), U"Please enter your choice 1 through 6:")) {
            result.failure = "pass " + std::to_string(result.passes_done) + " did not end at the menu";
            term.keys({'6'});
            return;
        }
        if (result.passes_done == warmup) result.warm = memory_now();
        if (result.passes_done == (warmup + passes) / 2) result.middle = memory_now();
        if (result.passes_done == passes) {
            result.end = memory_now();
            term.keys({'6'});
            return;
        }
        detail::script_pass(term);
        term.then([&] {
            ++result.passes_done;
            if (after_pass) after_pass(result.passes_done);
            next();
        });
    };
    term.then(next);
    try {
        result.status = runProgram(term, clock);
    } catch (const ScriptEnded&) {
        result.failure =
            "the program wanted a key the pass did not have, in pass " + std::to_string(result.passes_done + 1);
    }
    result.colours = test::read_bytes(dir / "colorcfg.dat");
    result.diet = test::read_bytes(dir / "DIET");
    return result;
}

}  // namespace dt::soak
