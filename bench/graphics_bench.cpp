// Cost of one chart page: drawn, turned into 80 x 25 cells, and encoded as an
// image for the terminal, by our encoders beside libchafa's sixel encoder on
// the same page. libchafa works in threads of its own, so the conversions
// count the CPU time of the whole process. "bytes" is what goes on the wire.
// Last, the program's first chart page in each protocol beside the
// programs img2sixel (libsixel) and chafa turning the same page into the
// same protocol, run as a user would run them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "charts/graph_foods.h"
#include "food/food_table.h"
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

// The first page of "tun" and "sal" without exclusions, as the program
// draws it: the page a user sees first.
dt::Graphics first_chart_page() {
    const dt::FoodRecord first = *dt::findByName("tuna");
    const dt::FoodRecord second = *dt::findFoodByName("salmon");
    const dt::FoodRecord& candidate = dt::allFoods().front();
    dt::Graphics g;
    g.initialise(dt::gfx::kDetect, 0);
    g.write_text("9");
    dt::setChartColours(g, dt::gfx::kVga);
    dt::drawRequirementChart(g, dt::candidateLine(first, second, dt::runningTotals(first, second), candidate),
                             first.name, second.name);
    return g;
}

// At the page's own size, 640 x 480: what every encoder below is given.
constexpr dt::ImageArea kPageArea{dt::ImageProtocol::sixel, 640, 480, 24};

void BM_FirstChartPage(benchmark::State& state) {
    const dt::ImageArea area{state.range(0) == 0 ? dt::ImageProtocol::sixel : dt::ImageProtocol::kitty, kPageArea.width,
                             kPageArea.height, kPageArea.rows};
    const dt::Graphics g = first_chart_page();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string image = dt::page_image(g, area);
        bytes = dt::image_sequence(area, image).size();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetLabel(area.protocol == dt::ImageProtocol::sixel ? "sixel, ours" : "kitty, ours");
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstChartPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The page as a PNG file, for the programs to read.
class PageFile {
public:
    PageFile() {
        const dt::Graphics g = first_chart_page();
        const auto raster = dt::page_raster(g, kPageArea.width, kPageArea.height);
        path_ = (std::filesystem::temp_directory_path() / ("dietrak-page-" + std::to_string(getpid()) + ".png"));
        std::ofstream(path_, std::ios::binary) << dt::png_image(raster);
    }
    ~PageFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The output of `command` (for sh); empty where it failed.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? out : std::string();
}

// img2sixel as it comes; chafa at one pixel a cell row, 8 x 8 cells (its
// size where it is not in a terminal), so that it keeps the page's pixels.
void BM_FirstChartPageByAnotherProgram(benchmark::State& state) {
    static const char* const kCommands[] = {"img2sixel", "chafa -f sixels --font-ratio 1/1 --size 80x60",
                                            "chafa -f kitty --font-ratio 1/1 --size 80x60"};
    const std::string command = kCommands[state.range(0)];
    const PageFile page;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = output_of(command + " " + page.path());
        if (out.empty()) {
            state.SkipWithError((command + " did not run (packages libsixel-bin, chafa)").c_str());
            break;
        }
        bytes = out.size();
    }
    state.SetLabel(command);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstChartPageByAnotherProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
