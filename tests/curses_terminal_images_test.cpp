// Pixel images on the real terminal backend, against a pseudo-terminal that
// answers the query as a terminal would: rightly, wrongly, late, not at all,
// or by hanging up.
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/files/errors.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/signals.h"
#include "support/case_name.h"
#include "support/pty.h"

namespace dt {
namespace {

using namespace std::chrono_literals;
using test::Pty;
using Clock = std::chrono::steady_clock;

const std::string E = "\x1b";
const std::string ST = "\x1b\\";
const std::string kSixelTerminal = E + "[?63;1;2;4;6;9;15;16;22;28c";
const std::string kKittyTerminal = E + "_Gi=31;OK" + ST + E + "[?62;c";
const std::string kPlainTerminal = E + "[?64;1;2;6;9;15;16;17;18;21;22;28c";

// Sets the environment a case needs and puts it back afterwards.
class Environment {
public:
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

Grid text_screen(std::u32string_view text) {
    Grid g;
    g.fill({U' ', 0x07});
    for (std::size_t i = 0; i < text.size(); ++i) g.at(3, 5 + static_cast<int>(i)) = {text[i], 0x1E};
    return g;
}

class Images : public ::testing::Test {
protected:
    Images() {
        env.set("TERM", "xterm-256color");
        env.set("TMUX", nullptr);
        env.set("STY", nullptr);
        env.set("DIETRAK_GRAPHICS", nullptr);
    }
    ~Images() override {
        term.reset();
        clear_pending_termination();
    }

    // 80 x 25 cells of 10 x 20 pixels, unless a case says otherwise.
    CursesTerminal& start(int rows = 25, int cols = 80, int width = 800, int height = 500) {
        term.reset();
        pty = std::make_unique<Pty>(rows, cols, width, height);
        if (reply) pty->answer(*reply, delay);
        auto options = pty->options();
        options.graphics = std::getenv("DIETRAK_GRAPHICS");
        term = std::make_unique<CursesTerminal>(options);
        term->present(text_screen(U"TEXT SCREEN"), {3, 5, true});
        EXPECT_TRUE(pty->output_has("TEXT SCREEN"));
        return *term;
    }

    // A maker that tells which areas it was asked for; sixels pass through
    // to the terminal as they are.
    ImageMaker maker() {
        return [this](const ImageArea& a) -> std::string {
            areas.push_back(a);
            if (a.width < min_width) return {};
            return "IMAGE " + std::to_string(a.width) + "x" + std::to_string(a.height) + "/" + std::to_string(a.rows);
        };
    }
    bool show() { return term->show_image(maker(), {U' ', 0x10}); }

    // No key comes within `wait`: nothing of an answer was typed.
    void expect_no_key(std::chrono::milliseconds wait = 150ms) {
        const auto k = term->read_key(wait);
        EXPECT_FALSE(k) << "typed: " << describe_key(*k);
    }

    Environment env;
    std::optional<std::string> reply;
    std::chrono::milliseconds delay{0};
    int min_width = 0;
    std::vector<ImageArea> areas;
    std::unique_ptr<Pty> pty;
    std::unique_ptr<CursesTerminal> term;
};

TEST_F(Images, SixelsOverTheTextAreaAboveALastRowLeftAsText) {
    reply = kSixelTerminal;
    start();
    ASSERT_TRUE(show());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].protocol, ImageProtocol::sixel);
    EXPECT_EQ(areas[0].width, 800);
    EXPECT_EQ(areas[0].height, 480) << "24 rows, so the screen does not scroll";
    EXPECT_TRUE(pty->output_has("\x1b[HIMAGE 800x480/24"));
    EXPECT_EQ(pty->queries(), 1);

    // While it shows, the screen beneath is kept but not drawn over it.
    term->present(text_screen(U"UNDER THE IMAGE"), {3, 5, true});
    EXPECT_FALSE(pty->output_has("UNDER THE IMAGE", 200ms));

    // Taken away, the screen comes back whole, on a cleared terminal.
    term->remove_image();
    term->present(text_screen(U"UNDER THE IMAGE"), {3, 5, true});
    EXPECT_TRUE(pty->output_has("\x1b[2J"));
    EXPECT_TRUE(pty->output_has("UNDER THE IMAGE"));

    // The terminal is asked once only.
    ASSERT_TRUE(show());
    EXPECT_EQ(pty->queries(), 1);
}

TEST_F(Images, AScreenLaidOverTheImageShowsAndTheImageComesBack) {
    reply = kKittyTerminal;
    start();
    ASSERT_TRUE(show());
    const Grid page = text_screen(U"THE PAGE IN SYMBOLS");
    term->present(page, {3, 5, false});
    EXPECT_FALSE(pty->output_has("THE PAGE IN SYMBOLS", 200ms)) << "the image stands for it";

    // A dialog over the page (Alt-P): the image makes way for it.
    Grid dialog = page;
    dialog.at(10, 10) = {U'D', 0x70};
    term->present(dialog, {10, 10, false});
    EXPECT_TRUE(pty->output_has("\x1b_Ga=d,d=I,i=1702"));
    EXPECT_TRUE(pty->output_has("THE PAGE IN SYMBOLS"));
    EXPECT_EQ(areas.size(), 1u);

    // The page again: the image again.
    term->present(page, {3, 5, false});
    EXPECT_TRUE(pty->output_has("\x1b_Ga=T,"));
    EXPECT_EQ(areas.size(), 2u);
}

TEST_F(Images, KittyOverAllRowsAndDeletedAfterwards) {
    reply = kKittyTerminal;
    start(25, 80, 800, 475);
    ASSERT_TRUE(show());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].protocol, ImageProtocol::kitty);
    EXPECT_EQ(areas[0].height, 475);
    EXPECT_TRUE(pty->output_has("\x1b_Ga=T,f=100,"));
    term->remove_image();
    term->present(text_screen(U"BACK AGAIN"), {3, 5, true});
    EXPECT_TRUE(pty->output_has("\x1b_Ga=d,d=I,i=1702"));
    EXPECT_TRUE(pty->output_has("BACK AGAIN"));
}

TEST_F(Images, APlainTerminalShowsTheScreen) {
    reply = kPlainTerminal;
    start();
    EXPECT_FALSE(show());
    EXPECT_TRUE(areas.empty());
    term->present(text_screen(U"SYMBOLS"), {3, 5, true});
    EXPECT_TRUE(pty->output_has("SYMBOLS"));
}

TEST_F(Images, AreaTooSmallForThePageShowsTheScreen) {
    reply = kSixelTerminal;
    min_width = 1000;
    start();
    EXPECT_FALSE(show());
    term->present(text_screen(U"SYMBOLS"), {3, 5, true});
    EXPECT_TRUE(pty->output_has("SYMBOLS"));
}

TEST_F(Images, ASilentTerminalIsGivenUpOnSoon) {
    start();
    const auto t0 = Clock::now();
    EXPECT_FALSE(show());
    EXPECT_LT(Clock::now() - t0, 1s) << "never a hang";
    EXPECT_EQ(pty->queries(), 1);
    pty->type("k");
    EXPECT_EQ(term->read_key(1s), Key{'k'});
    EXPECT_FALSE(show());
    EXPECT_EQ(pty->queries(), 1) << "not asked again";
}

TEST_F(Images, ALateAnswerIsDroppedNotTyped) {
    reply = kSixelTerminal;
    delay = 400ms;
    start();
    EXPECT_FALSE(show()) << "too late to count";
    expect_no_key(800ms);
    pty->type("k");
    EXPECT_EQ(term->read_key(1s), Key{'k'});
}

TEST_F(Images, KeysTypedDuringTheQueryAreKept) {
    reply = "a" + kSixelTerminal + "b";
    start();
    EXPECT_TRUE(show());
    EXPECT_EQ(term->read_key(1s), Key{'a'});
    EXPECT_EQ(term->read_key(1s), Key{'b'});
}

TEST_F(Images, AHangUpDuringTheQueryEndsLikeAnyOther) {
    start();
    pty->hang_up_when_asked();
    EXPECT_FALSE(show());
    try {
        term->read_key(5s);
        ADD_FAILURE() << "no key can come from a terminal that is gone";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signal, SIGHUP);
    }
}

// Wrong and half answers: no image, and nothing of them typed.
struct BadAnswer {
    const char* what;
    std::string reply;
};

void PrintTo(const BadAnswer& c, std::ostream* os) { *os << c.what; }

class BadAnswers : public Images, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(BadAnswers, GiveTheScreenAndNoKeys) {
    reply = GetParam().reply;
    start();
    EXPECT_FALSE(show());
    expect_no_key();
    pty->type("k");
    EXPECT_EQ(term->read_key(1s), Key{'k'});
}

// clang-format off
const BadAnswer kBadAnswers[] = {
    {"AttributesWithoutNumbers", E + "[?;;c"},
    {"HalfAttributes", E + "[?63;1;4"},
    {"HalfKittyAnswer", E + "_Gi=31;OK"},
    {"KittyAnswerAlone", E + "_Gi=31;OK" + ST},
    {"HalfName", E + "P>|XTe"},
    {"BrokenSequences", E + "[6;;t" + E + "_G" + E + "[?4"},
    {"ForeignAnswers", E + "[?1049;2$y" + E + "[99~"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, BadAnswers, ::testing::ValuesIn(kBadAnswers), test::caseName<BadAnswer>);

TEST_F(Images, NeverAskedInsideAMultiplexerOrOnTheConsole) {
    for (auto [name, value] : {std::pair{"TMUX", "/tmp/tmux-0/default,1,0"}, std::pair{"STY", "1.pts-0.host"},
                               std::pair{"TERM", "screen-256color"}, std::pair{"TERM", "linux"}}) {
        Environment local;
        local.set(name, value);
        reply = kSixelTerminal;
        start();
        EXPECT_FALSE(show()) << name << "=" << value;
        EXPECT_FALSE(pty->output_has("\x1b[c", 200ms)) << name << "=" << value;
        term.reset();
    }
}

TEST_F(Images, TheEnvironmentChooses) {
    env.set("DIETRAK_GRAPHICS", "symbols");
    reply = kSixelTerminal;
    start();
    EXPECT_FALSE(show());
    EXPECT_FALSE(pty->output_has("\x1b[c", 200ms)) << "not asked";

    // Told sixel, a silent terminal with its pixels in the window size:
    // asked only how large an image it takes.
    env.set("DIETRAK_GRAPHICS", "sixel");
    reply.reset();
    start();
    EXPECT_TRUE(show());
    EXPECT_EQ(pty->queries(), 1);
    EXPECT_TRUE(pty->output_has("\x1b[?2;1;0S\x1b[c"));

    // Told kitty, without pixels: asked only for the cell size.
    env.set("DIETRAK_GRAPHICS", "kitty");
    reply = E + "[6;20;10t" + kPlainTerminal;
    areas.clear();
    start(25, 80, 0, 0);
    EXPECT_TRUE(show());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].protocol, ImageProtocol::kitty);
    EXPECT_EQ(areas[0].width, 800);
    EXPECT_EQ(areas[0].height, 500);
}

TEST_F(Images, TheCellSizeFromTheAnswerWhereTheWindowSizeHasNoPixels) {
    reply = E + "[6;19;9t" + kSixelTerminal;
    start(25, 80, 0, 0);
    EXPECT_TRUE(show());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].width, 720);
    EXPECT_EQ(areas[0].height, 24 * 19);

    // No pixel size at all: the screen, not a guess.
    reply = kSixelTerminal;
    areas.clear();
    start(25, 80, 0, 0);
    EXPECT_FALSE(show());
    EXPECT_TRUE(areas.empty());
}

// xterm takes sixel images up to 1,000 x 1,000 pixels: with 17 x 33 cells
// the text area is larger, so the image fills the most whole cells of that,
// centred, and the cells around it show the rest.
TEST_F(Images, SixelsWithinTheLargestImageTheTerminalTakes) {
    reply = E + "[?2;0;1000;1000S" + kSixelTerminal;
    start(25, 80, 80 * 17, 25 * 33);
    ASSERT_TRUE(show());
    EXPECT_TRUE(pty->output_has("\x1b[?2;1;0S")) << "asked";
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].width, 58 * 17);
    EXPECT_EQ(areas[0].height, 24 * 33);
    EXPECT_EQ(areas[0].left, 11);
    EXPECT_TRUE(pty->output_has("\x1b[1;12HIMAGE 986x792/24"));

    // Where the page cannot fit even so, the screen.
    min_width = 1000;
    reply = E + "[?2;0;1000;1000S" + kSixelTerminal;
    areas.clear();
    start(25, 80, 80 * 17, 25 * 33);
    EXPECT_FALSE(show());
    term->present(text_screen(U"SYMBOLS"), {3, 5, true});
    EXPECT_TRUE(pty->output_has("SYMBOLS"));
}

// Cell sizes no terminal has, from the window size or from an answer, are
// not believed: the other one, or else the screen.
TEST_F(Images, CellSizesNoTerminalHasAreNotBelieved) {
    struct Case {
        const char* what;
        int window_width, window_height;
        std::string cell_answer;
        int width;  // of the area; 0: no image
    };
    const Case cases[] = {
        {"HugeWindow", 65535, 65535, "", 0},
        {"HugeWindowButAnAnswer", 65535, 65535, E + "[6;20;10t", 800},
        {"OnePixelCells", 80, 25, "", 0},
        {"HugeAnswer", 0, 0, E + "[6;1000;1000t", 0},
        {"HugeAnswerButTheWindow", 800, 500, E + "[6;1000;1000t", 800},
        {"LargestCells", 80 * 64, 25 * 128, "", 80 * 64},
    };
    for (const Case& c : cases) {
        reply = c.cell_answer + kKittyTerminal;
        areas.clear();
        start(25, 80, c.window_width, c.window_height);
        EXPECT_EQ(show(), c.width > 0) << c.what;
        EXPECT_EQ(areas.empty() ? 0 : areas[0].width, c.width) << c.what;
    }
}

// Answers that are too long, split, or never end: nothing of them typed,
// and the query over in its time.
TEST_F(Images, ATooLongAnswerIsDroppedWhole) {
    reply = E + "P>|" + std::string(5000, 'e') + ST + kSixelTerminal;
    start();
    EXPECT_TRUE(show()) << "the answers after it still count";
    expect_no_key();
}

TEST_F(Images, ASplitAnswerIsDroppedWhole) {
    start();
    pty->answer({{0ms, E + "[?1;2"}, {200ms, "c"}});
    const auto t0 = Clock::now();
    EXPECT_FALSE(show());
    EXPECT_GE(Clock::now() - t0, 200ms) << "the head waited for its tail";
    expect_no_key();
    pty->type("k");
    EXPECT_EQ(term->read_key(1s), Key{'k'});
}

TEST_F(Images, AnAnswerThatNeverEndsEndsTheQueryInItsTime) {
    start();
    std::vector<test::Pty::Piece> stream = {{0ms, "a" + E + "_G"}};
    for (int i = 0; i < 3000; ++i) stream.push_back({1ms, std::string(512, 'e')});
    pty->answer(stream);
    const auto t0 = Clock::now();
    EXPECT_FALSE(show());
    EXPECT_LT(Clock::now() - t0, 2s) << "over at its deadline, however much still comes";
    EXPECT_EQ(term->read_key(0ms), Key{'a'}) << "a key typed before it is kept";
}

TEST_F(Images, AResizeDrawsTheImageAgainAndTheLastSizeWins) {
    reply = kKittyTerminal;
    start();
    ASSERT_TRUE(show());

    // A storm of sizes, seen at the next read: made once, for the last.
    for (int i = 0; i < 40; ++i) {
        pty->set_size(26 + i % 7, 81 + i % 5, 10 * (81 + i % 5), 20 * (26 + i % 7));
        raise(SIGWINCH);
    }
    pty->set_size(30, 100, 1000, 600);
    raise(SIGWINCH);
    areas.clear();
    term->read_key(50ms);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].width, 800);
    EXPECT_EQ(areas[0].height, 500);

    // Too small: the notice, and the image gone; large again: back.
    pty->set_size(20, 60, 600, 400);
    raise(SIGWINCH);
    term->read_key(50ms);
    EXPECT_TRUE(pty->output_has("\x1b_Ga=d,d=I,i=1702"));
    EXPECT_TRUE(pty->output_has("Width = 60 Height = 20"));
    areas.clear();
    pty->set_size(25, 80, 880, 500);
    raise(SIGWINCH);
    term->read_key(50ms);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].width, 880);
    EXPECT_TRUE(pty->output_has("\x1b_Ga=T,"));
}

TEST_F(Images, AnEndingSignalTakesTheImageAway) {
    reply = kKittyTerminal;
    start();
    ASSERT_TRUE(show());
    pty->output_has("\x1b_Ga=T,");
    raise(SIGTERM);
    EXPECT_TRUE(pty->output_has("\x1b_Ga=d,d=I,i=1702,q=2\x1b\\\x1b[H\x1b[2J")) << "removed, screen cleared";
    EXPECT_TRUE(pty->output_has("\x1b[?1049l")) << "then the alternate screen left";
    EXPECT_THROW(term->read_key(1s), Terminated);
}

TEST_F(Images, FinishingTakesTheImageAway) {
    reply = kKittyTerminal;
    start();
    ASSERT_TRUE(show());
    pty->output_has("\x1b_Ga=T,");
    term->finish();
    EXPECT_TRUE(pty->output_has("\x1b_Ga=d,d=I,i=1702"));
    EXPECT_TRUE(pty->output_has("\x1b[?1049l"));
}

}  // namespace
}  // namespace dt
