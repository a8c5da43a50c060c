/*
 * Graph Foods reads a food entry, then draws one 3-D bar chart for each food the exclusions leave
 * in. Each chart shows the combination's percentages of the daily requirement and waits for a key.
 * check turns every negative graphics result into a run-time error. That error unwinds through
 * Closer, which closes the graphics, and then through GraphicsSession, which restores the text
 * screen. An end key goes back to the entry screen. Running through every food, or giving no
 * entry, leads to closingPrompt.
 */
#include "charts/graph_foods.h"

#include <cstdint>

#include "analysis/determine_foods.h"
#include "food/show_code_list.h"
#include "include/window_numbers.h"
#include "platform/files/errors.h"
#include "platform/graphics/page_cells.h"
#include "platform/graphics/page_image.h"

namespace dt {
namespace {

// Coordinates are rounded as the integer part of value + 0.5.
int rounded(double v) { return static_cast<int>(v + 0.5); }

// A negative library result is a run-time error.
void check(int result) {
    // A library result of -3, for example, raises error kGraphicsBase + 3.
    if (result < 0) raise_error(err::kGraphicsBase - result);
}

struct Geometry {
    double maxX, maxY, baseY, topY, scaleH;

    explicit Geometry(const Graphics& g)
        : maxX(g.max_x()), maxY(g.max_y()), baseY(maxY * 0.75), topY(maxY * 0.25), scaleH(baseY - topY) {}

    // A cell of the 80 x 25 grid laid over the page; the products are
    // formed in 16-bit integers as the charts always did.
    void moveToCell(Graphics& g, int col, int row) const {
        // With maxX 639 and col 17, x is 10863, and 10863 / 80 rounds to 136.
        const auto x = static_cast<std::int16_t>(static_cast<int>(maxX) * col);
        const auto y = static_cast<std::int16_t>(static_cast<int>(maxY) * row);
        check(g.move_to(rounded(x / 80.0), rounded(y / 25.0)));
    }
};

void writeAtCell(Graphics& g, const Geometry& geo, int col, int row, std::string_view text) {
    geo.moveToCell(g, col, row);
    check(g.write_text(text));
}

// The text screen is kept when graphics start and put back however they
// end, before any error travels on. A page is shown as an image where the
// terminal shows pixels, else as cells; no cursor stands on it either way.
class GraphicsSession {
public:
    explicit GraphicsSession(Runtime& rt)
        : rt_(rt), saved_(rt.save_screen()), cells_(rt.shows_unicode() ? CellSymbols::blocks : CellSymbols::ascii) {
        rt_.show_cursor(false);
    }
    // Runs on normal return and on any error alike. The image is removed first, then the saved
    // text screen is restored and refreshed.
    ~GraphicsSession() {
        rt_.remove_image();
        rt_.restore_screen(saved_);
        rt_.refresh();
    }
    GraphicsSession(const GraphicsSession&) = delete;
    GraphicsSession& operator=(const GraphicsSession&) = delete;

    // The terminal may make the image again (after a resize) until the next
    // page or the end, so `g` must stay as drawn until then.
    void show(const Graphics& g) {
        // Each page is drawn into the screen cells and also offered as an image. The cells stand
        // wherever the terminal cannot show pixels.
        cells_.render(g, rt_.screen_cells());
        rt_.show_image([&g](const ImageArea& area) { return page_image(g, area); }, background_cell(g));
        rt_.refresh();
    }

private:
    Runtime& rt_;
    WindowManager::Snapshot saved_;
    PageCells cells_;
};

void showEntryScreen(Runtime& rt) {
    rt.select_window(win::kEntry);
    rt.write_text("\n\n");
    rt.clear_window();
    writeCodeListBlock(rt);
}

// Resets the text colour to attribute 7. When recolour is set, the window's own attribute is set
// to 7 too, before the window is cleared.
void blankInPlainColours(Runtime& rt, int window, bool recolour) {
    rt.select_window(window);
    rt.set_text_attribute(7);
    if (recolour) rt.set_window_attribute(7);
    rt.clear_window();
}

}  // namespace

// A driver missing from the table gets the default row. A -1 field leaves that setting as it is.
// EGA, for example, gets fill pattern 9 in colour 2, background 1 and colour 3, while Hercules
// monochrome keeps its background and gets colour 7.
void setChartColours(Graphics& g, int driver) {
    struct Row {
        int driver, pattern, fill, background, colour;  // -1: unchanged
    };
    static constexpr Row kRows[] = {
        {gfx::kCga, 9, 2, 3, -1},      {gfx::kMcga, 9, 2, 3, -1},    {gfx::kAtt400, 9, 2, 3, -1},
        {gfx::kHercMono, 9, 2, -1, 7}, {gfx::kEgaMono, 9, 7, -1, 7}, {gfx::kEga, 9, 2, 1, 3},
        {gfx::kVga, 9, 2, 1, 5},
    };
    Row row{driver, 9, 2, 5, 2};  // every other adapter
    for (const Row& r : kRows)
        if (r.driver == driver) {
            row = r;
            break;
        }
    check(g.set_fill_style(row.pattern, row.fill));
    if (row.background >= 0) check(g.set_background(row.background));
    if (row.colour >= 0) check(g.set_colour(row.colour));
}

void drawRequirementChart(Graphics& g, const ResultLine& v, std::string_view firstName, std::string_view secondName) {
    const Geometry geo(g);
    const int base = rounded(geo.baseY);
    // The vertical axis runs at x = 50 from the baseline up to the 100% mark. The horizontal axis
    // runs from x = 50 to x = 600.
    check(g.line(50, base, 50, rounded(geo.topY)));
    check(g.line(50, base, 600, base));
    check(g.move_to(10, rounded(geo.topY)));
    check(g.write_text("100 -"));
    check(g.move_to(10, rounded(geo.maxY * 0.5)));
    check(g.write_text(" 50 -"));
    writeAtCell(g, geo, 17, 1, "Percent of Combination to Daily Requirement");
    writeAtCell(g, geo, 7, 20, " Calories     Fat     Cholesterol  Sodium      Fiber       Protein");
    writeAtCell(g, geo, 2, 2, "Per-");
    writeAtCell(g, geo, 2, 3, "cent");
    writeAtCell(g, geo, 7, 22, "  With:  ");
    for (std::string_view text : {v.name, std::string_view("   "), firstName, std::string_view("   "), secondName})
        check(g.write_text(text));
    writeAtCell(g, geo, 7, 23, "  Percent Calories from Fat: ");
    check(g.write_text(format("%3.2f", v.fatShare)));
    check(g.write_text("  Protein Efficiency: "));
    check(g.write_text(format("%5.1f", v.proEf)));

    struct Bar {
        int left;
        double share;
        int depth;
    };
    // Each bar is 60 wide, and the bars start 90 apart. A bar rises share * scaleH above the
    // baseline, so a share of 1.0 reaches the "100 -" mark. With scaleH 239.5, a share of 0.5 tops
    // out at 359.25 - 119.75, which rounds to 240. The fat bar takes its depth from fatShare and
    // the protein bar from proEf; the others are 5 deep.
    const Bar bars[] = {
        {60, v.calories / DailyRequirement::calories, 5},
        {150, v.fat / DailyRequirement::fat, rounded(((v.fatShare * 2) * geo.scaleH) / 10)},
        {240, v.cholesterol / DailyRequirement::cholesterol, 5},
        {330, v.sodium / DailyRequirement::sodium, 5},
        {420, v.fiber / DailyRequirement::fiber, 5},
        {510, v.protein / DailyRequirement::protein, rounded(((v.proEf * 2) * geo.scaleH) / 100)},
    };
    for (const Bar& b : bars)
        check(g.bar_3d(b.left, rounded(geo.baseY - b.share * geo.scaleH), b.left + 60, base, b.depth, true));
    writeAtCell(g, geo, 7, 24, "  PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS");
}

ChartEnd chartCombinations(Runtime& rt, const FoodEntry& entry, bool hardware) {
    const FoodRecord first = firstFoodOf(entry);
    const auto second = findFoodByName(entry.secondName);
    // An unknown second food ends the chart run before any graphics start.
    if (!second) return ChartEnd::finished;
    const RunningTotals totals = runningTotals(first, *second);
    rt.clear_window();

    Graphics g(hardware);
    const Adapter adapter = g.detect();
    // The text screen is saved before initialise. Closer is declared after the session, so it is
    // destroyed first: the graphics close before the text screen is restored.
    GraphicsSession session(rt);
    check(g.initialise(adapter.driver, adapter.mode, ""));
    struct Closer {
        Graphics& g;
        ~Closer() { g.close(); }
    } closer{g};
    // The detected driver number is written at the current graphics position before the first
    // chart.
    check(g.write_text(format("%d", adapter.driver)));
    setChartColours(g, adapter.driver);

    for (const FoodRecord& candidate : allFoods()) {
        if (isExcluded(candidate, entry.exclusions)) continue;
        drawRequirementChart(g, candidateLine(first, *second, totals, candidate), first.name, second->name);
        session.show(g);
        const Key k = rt.read_key();
        // The page is cleared after each key, and so before the end-key test as well.
        check(g.clear());
        if (isEndKey(k)) return ChartEnd::endPressed;
    }
    return ChartEnd::finished;
}

// The loop never returns by itself. An end key goes straight back to the entry screen, skipping
// closingPrompt.
void graphFoods(Runtime& rt) {
    for (;;) {
        showEntryScreen(rt);
        if (const auto entry = readFoodEntry(rt)) {
            blankInPlainColours(rt, win::kGraphBackdrop, false);
            blankInPlainColours(rt, win::kEntryLeft, false);
            blankInPlainColours(rt, win::kEntryRight, true);
            rt.new_line();
            if (chartCombinations(rt, *entry) == ChartEnd::endPressed) continue;
        }
        rt.new_line();
        rt.clear_window();
        closingPrompt(rt);
    }
}

}  // namespace dt
