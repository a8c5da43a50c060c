// Cost of one chart page: drawn, turned into 80 x 25 cells, and encoded as an
// image for the terminal, by our encoders beside libchafa's sixel encoder on
// the same page. libchafa works in threads of its own, so the conversions
// count the CPU time of the whole process. "bytes" is what goes on the wire.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/graphics/graphics.h"
#include "platform/graphics/page_cells.h"
#include "platform/graphics/page_image.h"
#include "platform/terminal/image_protocols.h"

namespace {

int rounded(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// A chart page as the charts draw it on VGA: axis, base line, labels, six
// bars in the interleave pattern (one reaching above the top edge), texts.
void draw_chart_page(dt::Graphics& g) {
    g.clear();
    g.set_fill_style(dt::gfx::kInterleaveFill, dt::gfx::kGreen);
    g.set_background(dt::gfx::kBlue);
    g.set_colour(dt::gfx::kMagenta);
    const double max_y = g.max_y();
    const double base = max_y * 0.75;
    const double top = max_y * 0.25;
    const double h = base - top;
    auto cell = [&](int col, int row, const char* text) {
        g.move_to(rounded(639.0 * col / 80), rounded(max_y * row / 25));
        g.write_text(text);
    };
    g.line(50, rounded(base), 50, rounded(top));
    g.line(50, rounded(base), 600, rounded(base));
    g.move_to(10, rounded(top));
    g.write_text("100 -");
    g.move_to(10, rounded(max_y * 0.5));
    g.write_text(" 50 -");
    cell(17, 1, "Percent of Combination to Daily Requirement");
    cell(7, 20, " Calories     Fat     Cholesterol  Sodium      Fiber       Protein");
    cell(2, 2, "Per-");
    cell(2, 3, "cent");
    cell(7, 22, "  With:  ");
    g.write_text("tuna");
    g.write_text("   ");
    g.write_text("lentils");
    g.write_text("   ");
    g.write_text("salmon");
    cell(7, 23, "  Percent Calories from Fat: ");
    g.write_text("0.36");
    g.write_text("  Protein Efficiency: ");
    g.write_text("  4.5");
    const double shares[6] = {0.74, 0.88, 1.33, 1.82, 0.5, 1.11};
    const int depths[6] = {5, rounded(0.36 * 2 * h / 10), 5, 5, 5, rounded(4.5 * 2 * h / 100)};
    for (int i = 0; i < 6; ++i) {
        const int left = 60 + 90 * i;
        g.bar_3d(left, rounded(base - shares[i] * h), left + 60, rounded(base), depths[i], true);
    }
    cell(7, 24, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS");
}

dt::Graphics open_page() {
    dt::Graphics g;
    g.initialise(dt::gfx::kDetect, 0, "");
    return g;
}

void BM_ChartPageDrawn(benchmark::State& state) {
    dt::Graphics g = open_page();
    for (auto _ : state) {
        draw_chart_page(g);
        benchmark::DoNotOptimize(g.pixels().data());
    }
}
BENCHMARK(BM_ChartPageDrawn)->Unit(benchmark::kMillisecond);

// What the charts pay for each page on the text screen: draw and convert,
// with the converter kept between pages.
void BM_ChartPageToCells(benchmark::State& state) {
    dt::Graphics g = open_page();
    dt::PageCells cells;
    dt::Grid grid;
    for (auto _ : state) {
        draw_chart_page(g);
        cells.render(g, grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_ChartPageToCells)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same with a fresh converter for each page.
void BM_ChartPageToCellsOneOff(benchmark::State& state) {
    dt::Graphics g = open_page();
    for (auto _ : state) {
        draw_chart_page(g);
        benchmark::DoNotOptimize(dt::page_cells(g));
    }
}
BENCHMARK(BM_ChartPageToCellsOneOff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ChartPageToSixels(benchmark::State& state) {
    dt::Graphics g = open_page();
    std::size_t bytes = 0;
    for (auto _ : state) {
        draw_chart_page(g);
        const std::string sixels = dt::page_sixels(g);
        bytes = sixels.size();
        benchmark::DoNotOptimize(sixels.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChartPageToSixels)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Our encoders, on the terminal's area: the page at its own size (640 x 480,
// as libchafa's above), in a text area of 10 x 20 cells (24 rows for sixels,
// 25 for kitty), pressed into 10 x 19 cells, and doubled in 16 x 40 cells.
struct Area {
    dt::ImageProtocol protocol;
    int width, height;
};
constexpr Area kAreas[] = {
    {dt::ImageProtocol::sixel, 640, 480},  {dt::ImageProtocol::sixel, 800, 480},   {dt::ImageProtocol::sixel, 800, 475},
    {dt::ImageProtocol::sixel, 1280, 960}, {dt::ImageProtocol::kitty, 640, 480},   {dt::ImageProtocol::kitty, 800, 500},
    {dt::ImageProtocol::kitty, 800, 475},  {dt::ImageProtocol::kitty, 1280, 1000},
};

void BM_ChartPageToImage(benchmark::State& state) {
    const Area a = kAreas[state.range(0)];
    const dt::ImageArea area{a.protocol, a.width, a.height, 25};
    dt::Graphics g = open_page();
    draw_chart_page(g);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string image = dt::page_image(g, area);
        bytes = dt::image_sequence(area, image).size();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetLabel(std::string(a.protocol == dt::ImageProtocol::sixel ? "sixel " : "kitty ") + std::to_string(a.width) +
                   "x" + std::to_string(a.height));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChartPageToImage)->DenseRange(0, std::size(kAreas) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
