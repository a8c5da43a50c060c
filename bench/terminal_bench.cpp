// Bytes sent to the terminal per screen change, and the time present()
// takes: one row of text changing inside a framed window against a full
// repaint of the screen. Drawn as xterm-256color into an in-memory file.
#include <cstdio>
#include <memory>
#include <string_view>

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/terminal/curses_terminal.h"

namespace dt {
namespace {

// A screen like the program's: a full-screen frame, and a framed window
// of 42 x 12 with a row of 40 characters that changes.
Grid sample_screen() {
    Grid g;
    // Every cell starts as a space with 0x17, so only cells outside both frames keep that value
    // once the frames are drawn.
    g.fill(Cell{U' ', 0x17});
    auto frame = [&](int top, int left, int height, int width, Attr a) {
        const int bottom = top + height - 1;
        const int right = left + width - 1;
        // Rows are drawn first and then the sides, so the sides overwrite the corners. The four
        // corner cells are set explicitly afterwards, so this order must stay.
        for (int c = left; c <= right; ++c) g.at(top, c) = g.at(bottom, c) = Cell{U'═', a};
        for (int r = top; r <= bottom; ++r) g.at(r, left) = g.at(r, right) = Cell{U'║', a};
        g.at(top, left) = Cell{U'╔', a};
        g.at(top, right) = Cell{U'╗', a};
        g.at(bottom, left) = Cell{U'╚', a};
        g.at(bottom, right) = Cell{U'╝', a};
        // The interior takes the frame's high nibble with a low nibble of 0x0E. For example, 0x70
        // gives 0x7E and 0x1F gives 0x1E.
        for (int r = top + 1; r < bottom; ++r)
            for (int c = left + 1; c < right; ++c) g.at(r, c) = Cell{U' ', static_cast<Attr>((a & 0xF0) | 0x0E)};
    };
    frame(0, 0, kScreenRows, kScreenCols, 0x1F);
    // This covers rows 6 to 17 and columns 19 to 60. That leaves an interior of columns 20 to 59,
    // which is exactly the 40 cells written at column 20.
    frame(6, 19, 12, 42, 0x70);
    const std::u32string_view lines[] = {U"Tuna, canned in water   3 oz   m  22.0",
                                         U"Lentils, cooked        1/2 c  l   9.0"};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 40; ++c) g.at(8 + r, 20 + c).ch = lines[r][static_cast<std::size_t>(c) % lines[r].size()];
    return g;
}

void set_row(Grid& g, std::u32string_view text) {
    // Row 12 lies inside the window's interior rows, 7 to 16.
    for (int c = 0; c < 40; ++c) g.at(12, 20 + c).ch = text[static_cast<std::size_t>(c) % text.size()];
}

class MemoryScreen {
public:
    MemoryScreen() {
        // The file descriptor's current offset serves as the count of bytes written.
        fd_ = memfd_create("dietrak-terminal-bench", MFD_CLOEXEC);
        file_ = fdopen(fd_, "w+");
        CursesTerminal::Options o;
        o.headless = true;
        o.out = file_;
        o.term = "xterm-256color";
        term_ = std::make_unique<CursesTerminal>(o);
    }
    ~MemoryScreen() {
        // The terminal is destroyed while file_, its output stream, is still open.
        term_.reset();
        std::fclose(file_);
    }
    CursesTerminal& term() { return *term_; }
    // Bytes written so far.
    long long sent() {
        std::fflush(file_);
        // Adding dropped_ keeps the total correct across trim() calls, which rewind the offset to
        // zero.
        return static_cast<long long>(lseek(fd_, 0, SEEK_CUR)) + dropped_;
    }
    // Keeps the in-memory file small over millions of iterations.
    void trim() {
        std::fflush(file_);
        off_t at = lseek(fd_, 0, SEEK_CUR);
        // The file is only trimmed once it reaches 8 << 20 bytes, which is 8 MiB.
        if (at < (8 << 20)) return;
        dropped_ += at;
        ftruncate(fd_, 0);
        lseek(fd_, 0, SEEK_SET);
        // The stdio stream is rewound as well as the descriptor, so that later writes start at
        // offset 0.
        std::fseek(file_, 0, SEEK_SET);
    }

private:
    int fd_ = -1;
    FILE* file_ = nullptr;
    long long dropped_ = 0;
    std::unique_ptr<CursesTerminal> term_;
};

void report(benchmark::State& state, long long bytes) {
    state.counters["bytes_per_present"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(bytes);
}

void BM_OneRowInAWindow(benchmark::State& state) {
    MemoryScreen m;
    Grid g = sample_screen();
    // The first full draw comes before start is taken, so it is not counted.
    m.term().present(g, ScreenCursor{12, 60, true});
    const std::u32string_view texts[] = {U"Peanuts, dry roasted   1 oz   n   7.3 ",
                                         U"Rice, brown, cooked    1 c    g   4.9 "};
    const long long start = m.sent();
    long long trimmed = 0;
    int i = 0;
    for (auto _ : state) {
        // The two texts alternate, so every present() sees row 12 change.
        set_row(g, texts[i++ & 1]);
        m.term().present(g, ScreenCursor{12, 60, true});
        // Every 4096th iteration trims the file, with timing paused.
        if ((i & 4095) == 0) {
            state.PauseTiming();
            m.trim();
            state.ResumeTiming();
            ++trimmed;
        }
    }
    benchmark::DoNotOptimize(trimmed);
    report(state, m.sent() - start);
}
BENCHMARK(BM_OneRowInAWindow);

void BM_FullRepaint(benchmark::State& state) {
    MemoryScreen m;
    const Grid g = sample_screen();
    m.term().present(g, ScreenCursor{12, 60, true});
    const long long start = m.sent();
    int i = 0;
    for (auto _ : state) {
        m.term().redraw();
        m.term().present(g, ScreenCursor{12, 60, true});
        // Here the file is trimmed every 256th iteration.
        if ((++i & 255) == 0) {
            state.PauseTiming();
            m.trim();
            state.ResumeTiming();
        }
    }
    report(state, m.sent() - start);
}
BENCHMARK(BM_FullRepaint);

void BM_Unchanged(benchmark::State& state) {
    MemoryScreen m;
    const Grid g = sample_screen();
    m.term().present(g, ScreenCursor{12, 60, true});
    const long long start = m.sent();
    // The grid never changes, so this measures what present() sends when nothing differs.
    for (auto _ : state) m.term().present(g, ScreenCursor{12, 60, true});
    report(state, m.sent() - start);
}
BENCHMARK(BM_Unchanged);

}  // namespace
}  // namespace dt
