// The built program in real X terminals under a private Xvfb: a chart page
// in xterm as a VT340 (sixels) and in kitty (its graphics protocol), checked
// pixel by pixel against the page the program draws; plain xterm showing the
// symbol page; the text screen after "e"; Ctrl-C, a hang-up and a storm of
// resizes on a chart page. Screenshots are kept in screenshots/ of the
// build directory for a person to look at.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>

#include "charts/graph_foods.h"
#include "platform/graphics/page_image.h"
#include "platform/terminal/image_protocols.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/x11.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = XTerminal::Kind;

// The first page of "tun" and "sal" without exclusions, as the program
// draws it: tuna is the first candidate of the table.
Graphics first_chart_page() {
    const FoodRecord first = *findByName("tuna");
    const FoodRecord second = *findFoodByName("salmon");
    const FoodRecord& candidate = allFoods().front();
    Graphics g;
    g.initialise(gfx::kDetect, 0);
    g.write_text("9");
    setChartColours(g, gfx::kVga);
    drawRequirementChart(g, candidateLine(first, second, runningTotals(first, second), candidate), first.name,
                         second.name);
    return g;
}

// Where the page lies on the screen for a terminal's area (in a window of
// `cell` pixels a cell), and what it shows there. Coordinates are the
// window's.
struct Expected {
    ImageArea area;
    PageLayout at;
    PageRaster raster;
    int left = 0;  // the area's top-left pixel
    int top = 0;

    Expected(const Graphics& page, const ImageArea& a, std::pair<int, int> cell = {0, 0})
        : area(a),
          at(*page_layout(page.height(), a.width, a.height)),
          raster(page_raster(page, a.width, a.height)),
          left(a.left * cell.first),
          top(a.top * cell.second) {}

    // The screen pixel of page pixel (x, y): the middle of its square.
    std::pair<int, int> screen(int x, int y) const {
        if (at.scale > 0)
            return {left + at.left + x * at.scale + at.scale / 2, top + at.top + y * at.scale + at.scale / 2};
        return {left + at.left + x, top + at.top + y * at.height / 480};
    }
    // What the area shows at its pixel (x, y).
    std::uint32_t rgb(int x, int y) const { return gfx::pc_rgb(raster.at(x, y)); }
};

bool shows(const Screenshot& s, int x, int y, int colour) { return near_colour(s.at(x, y), gfx::pc_rgb(colour)); }

// Any pixel in the colours of the page, which no terminal's text palette has.
bool any_page_colour(const Screenshot& s) {
    for (const std::uint32_t p : s.pixels)
        for (int c : {gfx::kBlue, gfx::kGreen, gfx::kMagenta})
            if (near_colour(p, gfx::pc_rgb(c))) return true;
    return false;
}

class RealTerminals : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            // Room for a window of 80 x 25 large cells.
            display_.emplace(2048, 1280);
        } catch (const std::exception& e) {
            FAIL() << "cannot start Xvfb, so no real terminal can be tested: " << e.what();
        }
        copy_data(dir_);
        fs::create_directories(shots_);
    }

    // `command` runs in place of the program alone.
    XTerminal& open(Kind kind, std::vector<std::pair<std::string, std::string>> env = {}, int font_size = 12,
                    std::vector<std::string> command = {}) {
        XTerminal::Options o;
        o.kind = kind;
        o.font_size = font_size;
        o.command = command.empty() ? std::vector<std::string>{program_path()} : std::move(command);
        o.working_dir = dir_.string();
        o.env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SHELL", "/bin/sh"}};
        o.env.insert(o.env.end(), env.begin(), env.end());
        term_.reset();
        term_.emplace(*display_, o);
        return *term_;
    }

    void keep(const Screenshot& s, const std::string& what) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        s.save_png((shots_ / (std::string(info->name()) + "-" + what + ".png")).string());
    }

    // From the start to the first chart page: the menu, "Graph Foods",
    // "tun" and "sal" without exclusions. The page's screen once it stands.
    Screenshot to_first_chart(XTerminal& t) {
        // The menu is drawn: many colours, and then nothing changes.
        const auto menu = t.wait_for([](const Screenshot& s) {
            std::vector<std::uint32_t> seen;
            for (const std::uint32_t p : s.pixels)
                if (std::find(seen.begin(), seen.end(), p) == seen.end() && seen.size() < 4) seen.push_back(p);
            return seen.size() >= 4;
        });
        EXPECT_TRUE(menu) << "the menu never came";
        t.wait_until_still();
        t.type("5");
        t.type("tun");
        t.key("Return");
        t.type("sal");
        t.key("Return");
        for (int i = 0; i < 5; ++i) t.key("Return");
        return after_key(t, "\n", t.wait_until_still());
    }

    // The screen that stands once a typed key has changed `before`.
    Screenshot after_key(XTerminal& t, std::string_view key, const Screenshot& before) {
        t.type(key);
        t.wait_for([&](const Screenshot& s) { return !(s == before); }, 10s);
        return t.wait_until_still();
    }

    // The same walk to the first chart page, shown as symbols, then "e".
    Screenshot entry_after_symbol_page(Kind kind) {
        XTerminal& t = open(kind, {{"DIETRAK_GRAPHICS", "symbols"}});
        return after_key(t, "e", to_first_chart(t));
    }

    // Waits for the page as an image in `area` (of a window with cells of
    // `cell` pixels), checks it and returns it.
    Screenshot expect_page_image(XTerminal& t, const ImageArea& area, const std::string& what,
                                 std::pair<int, int> cell = {0, 0}) {
        const Expected e(first_chart_page(), area, cell);
        const auto [bx, by] = e.screen(300, 359);
        auto shot = t.wait_for([&](const Screenshot& s) {
            return s.width >= e.left + area.width && s.height >= e.top + area.height &&
                   shows(s, bx, by, gfx::kMagenta) &&
                   near_colour(s.at(e.left + area.width / 2, e.top + area.height - 1),
                               e.rgb(area.width / 2, area.height - 1));
        });
        if (!shot) {
            keep(t.shot(), what + "-not-shown");
            ADD_FAILURE() << what << ": the page never showed as an image";
            return t.shot();
        }
        // After a storm of resizes an earlier image can match for a moment
        // while the last one is still on its way: judge the screen at rest.
        const Screenshot s = t.wait_until_still();
        keep(s, what);

        // The background, in the border and around the chart.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{area.width - 1, 0}, std::pair{0, area.height - 1},
                                   std::pair{area.width - 1, area.height - 1}})
            EXPECT_TRUE(shows(s, e.left + x, e.top + y, gfx::kBlue)) << what << ": background at " << x << ", " << y;
        // The magenta base line from x 50 to 600 at y 359, and the axis.
        for (int x = 50; x <= 600; x += 10) {
            const auto [sx, sy] = e.screen(x, 359);
            EXPECT_TRUE(shows(s, sx, sy, gfx::kMagenta)) << what << ": base line at page x " << x;
        }
        for (int y = 120; y <= 359; y += 10) {
            const auto [sx, sy] = e.screen(50, y);
            EXPECT_TRUE(shows(s, sx, sy, gfx::kMagenta)) << what << ": axis at page y " << y;
        }
        // The green fronts of the six bars, interleaved with the background.
        const Graphics page = first_chart_page();
        for (int bar = 0; bar < 6; ++bar) {
            const int left = 60 + 90 * bar;
            int green = 0, checked = 0;
            for (int y = 352; y > 330; --y)
                for (int x = left + 2; x < left + 59; ++x) {
                    if (page.colour_at(x, y) != gfx::kGreen) continue;
                    const auto [sx, sy] = e.screen(x, y);
                    ++checked;
                    green += shows(s, sx, sy, gfx::kGreen);
                }
            if (checked > 0) {
                EXPECT_EQ(green, checked) << what << ": front of bar " << bar;
            }
        }
        // "Calories" at cell (7, 20), glyph pixel for glyph pixel.
        const std::string calories = "Calories";
        for (std::size_t k = 0; k < calories.size(); ++k)
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    const int x = 64 + 8 * static_cast<int>(k) + gx;
                    const int y = 383 + gy;
                    const int want = page.colour_at(x, y);
                    const auto [sx, sy] = at_glyph(e, x, y, 383);
                    EXPECT_TRUE(shows(s, sx, sy, want))
                        << what << ": glyph " << calories[k] << " pixel " << gx << ", " << gy;
                }
        // And everything else: the screen is the page laid into the area.
        int wrong = 0;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) wrong += !near_colour(s.at(e.left + x, e.top + y), e.rgb(x, y));
        EXPECT_EQ(wrong, 0) << what << ": pixels that differ from the page";
        return s;
    }

    void expect_image_then_text_screen(Kind kind, const ImageArea& area, const std::string& what) {
        XTerminal& t = open(kind);
        to_first_chart(t);
        const Screenshot page = expect_page_image(t, area, what);
        const Screenshot after = after_key(t, "e", page);
        keep(after, "after-e");
        const Screenshot expected = entry_after_symbol_page(kind);
        keep(expected, "after-e-from-symbols");
        EXPECT_TRUE(after == expected) << "after \"e\" the text screen stands as it would without the image";
    }

    // Pressed pages keep the rows of their glyphs whole below the text's top.
    static std::pair<int, int> at_glyph(const Expected& e, int x, int y, int text_top) {
        if (e.at.scale > 0) return e.screen(x, y);
        return {e.left + e.at.left + x, e.top + e.at.top + text_top * e.at.height / 480 + (y - text_top)};
    }

    std::optional<XDisplay> display_;
    std::optional<XTerminal> term_;
    TempDir temp_;
    const fs::path dir_ = temp_.path();
    const fs::path shots_ = fs::current_path() / "screenshots";
};

// 10 x 20 cells: 800 x 480 pixels for the 24 rows above the last.
const ImageArea kXtermArea{ImageProtocol::sixel, 800, 480, 24};
// 10 x 19 cells: 800 x 475, fewer rows than the page.
const ImageArea kKittyArea{ImageProtocol::kitty, 800, 475, 25};

// The page as an image, then "e": the screen must be exactly what the same
// keys leave where the page was shown as symbols, with no trace of the
// image and the text screen whole.
TEST_F(RealTerminals, XtermAsAVt340ShowsThePageInSixelsAndTheTextScreenAfter) {
    expect_image_then_text_screen(Kind::xterm_vt340, kXtermArea, "sixels");
}

// At 20 points the text area (1,360 x 792 pixels above the last row) is
// wider than the largest sixel image xterm takes (1,000 x 1,000 unless told
// otherwise): the page shows in the most whole cells of that, centred.
TEST_F(RealTerminals, XtermAsAVt340ShowsThePageAt20Points) {
    XTerminal& t = open(Kind::xterm_vt340, {}, 20);
    const Screenshot window = to_first_chart(t);
    const std::pair<int, int> cell{window.width / 80, window.height / 25};
    ASSERT_GT(80 * cell.first, 1000) << "the text area must be wider than xterm's largest image";
    const ImageArea area = image_area(ImageProtocol::sixel, cell.first, cell.second, 25, 1000, 1000);
    EXPECT_GT(area.left, 0);
    expect_page_image(t, area, "sixels-20pt", cell);
}

TEST_F(RealTerminals, KittyShowsThePageInItsProtocolAndTheTextScreenAfter) {
    expect_image_then_text_screen(Kind::kitty, kKittyArea, "kitty");
}

TEST_F(RealTerminals, PlainXtermShowsTheSymbolPageAsIfToldTo) {
    Screenshot pages[2];
    const char* settings[2] = {"auto", "symbols"};
    for (int i = 0; i < 2; ++i) {
        XTerminal& t = open(Kind::xterm, {{"DIETRAK_GRAPHICS", settings[i]}});
        pages[i] = to_first_chart(t);
        keep(pages[i], settings[i]);
        EXPECT_FALSE(any_page_colour(pages[i])) << settings[i] << ": an image where there can be none";
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "asked and answered, plain xterm shows exactly the symbol page";
}

TEST_F(RealTerminals, CtrlCOnAChartPageTakesTheImageAway) {
    XTerminal& t = open(Kind::xterm_vt340);
    to_first_chart(t);
    expect_page_image(t, kXtermArea, "before-ctrl-c");
    t.key("ctrl+c");
    EXPECT_EQ(t.wait_for_exit(), 128 + SIGINT);
    const Screenshot s = t.wait_until_still();
    keep(s, "after-ctrl-c");
    EXPECT_FALSE(any_page_colour(s)) << "the image is gone";
    EXPECT_EQ(t.modes_after(), t.modes_before()) << "the terminal's modes are given back";
}

TEST_F(RealTerminals, HangUpOnAChartPageTakesTheImageAway) {
    XTerminal& t = open(Kind::kitty);
    to_first_chart(t);
    expect_page_image(t, kKittyArea, "before-hang-up");
    const auto pid = t.command_pid();
    ASSERT_TRUE(pid);
    kill(*pid, SIGHUP);
    EXPECT_EQ(t.wait_for_exit(), 128 + SIGHUP);
    const Screenshot s = t.wait_until_still();
    keep(s, "after-hang-up");
    EXPECT_FALSE(any_page_colour(s)) << "the image is gone";
    EXPECT_EQ(t.modes_after(), t.modes_before()) << "the terminal's modes are given back";
}

// A stock xterm sends Alt as the eighth bit ("ð" for Alt-P) unless "meta
// sends escape" is on: the program switches it on while it runs, so Alt-P
// opens the echo dialog and Alt-4 the log's transfer, and afterwards the
// xterm sends Alt as before.
TEST_F(RealTerminals, AltKeysWorkInAStockXterm) {
    // After the program, its status and then one byte read raw: the first
    // one Alt-P sends once the program has given the terminal back.
    const std::string after =
        "\"$0\"; s=$?; stty raw -echo; echo $s > status-of-program; "
        "head -c 1 | od -An -tx1 > alt-after; stty sane; exit $s";
    XTerminal& t = open(Kind::xterm, {}, 12, {"sh", "-c", after, program_path()});
    const auto menu = t.wait_for([](const Screenshot& s) {
        std::vector<std::uint32_t> seen;
        for (const std::uint32_t p : s.pixels)
            if (std::find(seen.begin(), seen.end(), p) == seen.end() && seen.size() < 4) seen.push_back(p);
        return seen.size() >= 4;
    });
    ASSERT_TRUE(menu) << "the menu never came";
    t.wait_until_still();
    auto appears = [&](const std::string& name) {
        for (int i = 0; i < 100 && !fs::exists(dir_ / name); ++i) std::this_thread::sleep_for(100ms);
        return fs::exists(dir_ / name);
    };
    // Each key once the last has shown: an Esc the program has not yet
    // read when the next key comes is Alt with that key.
    auto press = [&](const std::string& keysym) {
        const Screenshot before = t.wait_until_still();
        t.key(keysym);
        t.wait_for([&](const Screenshot& s) { return !(s == before); }, 10s);
    };

    // Alt-P at the menu: the echo dialog, where the log is switched on.
    press("alt+p");
    press("Down");
    press("Return");
    EXPECT_TRUE(appears("orvane.log")) << "Alt-P did not open the echo dialog";
    keep(t.shot(), "echo-dialog");
    press("Escape");

    // Alt-4 in the Pantry's editor (on "info", the one note): the log
    // renamed to a note.
    press("4");
    press("Return");
    press("alt+4");
    t.type("combo07");
    press("Return");
    EXPECT_TRUE(appears("combo07")) << "Alt-4 did not open Transfer Alt-P Log";
    keep(t.wait_until_still(), "transfer");
    press("space");
    press("Escape");
    press("Escape");
    press("6");
    ASSERT_TRUE(appears("status-of-program"));
    EXPECT_EQ(read_bytes(dir_ / "status-of-program"), "0\n");

    // The xterm's own setting is back: Alt-P is the eighth bit again.
    std::this_thread::sleep_for(300ms);
    t.key("alt+p");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_EQ(read_bytes(dir_ / "alt-after"), " c3\n") << "the first byte of \"ð\" in UTF-8";
}

TEST_F(RealTerminals, AStormOfResizesOnAChartPageEndsInThePageForTheLastSize) {
    XTerminal& t = open(Kind::xterm_vt340);
    to_first_chart(t);
    expect_page_image(t, kXtermArea, "before-resizes");
    // Larger and smaller, below 80 x 25 too, each before the last is drawn.
    for (const auto& [w, h] : {std::pair{900, 560}, std::pair{600, 400}, std::pair{1100, 700}, std::pair{820, 520},
                               std::pair{640, 300}, std::pair{1200, 800}, std::pair{700, 500}, std::pair{960, 640}})
        t.resize(w, h);
    t.resize(1000, 600);
    // 100 x 30 cells: the screen centred, 2 rows down and 10 columns in,
    // and the image may reach its 25th row now.
    expect_page_image(t, ImageArea{ImageProtocol::sixel, 800, 500, 25, 2, 10}, "after-resizes", {10, 20});
    EXPECT_FALSE(t.wait_for_exit(0ms)) << "still running";
}

}  // namespace
}  // namespace dt::test
