// The built program in a real terminal (tmux, 80 x 25).
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        copy_data(dir_);
    }
    void TearDown() override { session_.reset(); }
    TmuxSession& start(const std::string& locale = "C.UTF-8",
                       const std::vector<std::pair<std::string, std::string>>& env = {}, int rows = 25) {
        TmuxSession::Options options;
        options.command = {program_path()};
        options.working_dir = dir_.string();
        // The sanitizer build's leak report would only disturb the screen.
        options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"LC_ALL", locale}, {"SHELL", "/bin/sh"}};
        options.env.insert(options.env.end(), env.begin(), env.end());
        for (const auto& [name, value] : env) std::erase(options.unset, name);
        options.rows = rows;
        session_.emplace(options);
        return *session_;
    }

    // From the menu to the first chart page of tuna and salmon.
    void to_first_chart(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
        t.type("5");
        ASSERT_TRUE(t.wait_for("Enter Food 1:")) << t.dump();
        for (const char* a : {"tun", "sal", "", "", "", "", "", ""}) {
            if (*a) t.type(a);
            t.keys({"Enter"});
        }
        ASSERT_TRUE(t.wait_for("PRESS 'e' TO END", std::chrono::seconds(20))) << t.dump();
    }

    void leave_from_chart(TmuxSession& t) {
        t.keys({"e"});
        ASSERT_TRUE(t.wait_for("Enter Food 1:")) << t.dump();
        t.keys({"Escape"});
        t.keys({"Escape"});
        ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
        t.type("6");
        EXPECT_EQ(t.wait_for_exit(), 0);
    }
    // Starts the program with a note of two lines, "20" and "beans", and
    // opens it in the Pantry's editor.
    TmuxSession& startEditing(const std::string& name) {
        {
            std::ofstream out(dir_ / name);
            out << "20          \nbeans\n";
        }
        TmuxSession& t = start();
        EXPECT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
        t.type("4");
        EXPECT_TRUE(t.wait_for(name)) << t.dump();
        t.type(name.substr(0, 1));
        t.keys({"Enter"});
        return t;
    }
    TempDir temp_;
    const fs::path dir_ = temp_.path();
    std::optional<TmuxSession> session_;
};

TEST_F(Program, StartsAtTheMenuAndLeavesWithZeroKeepingTheFarewell) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    EXPECT_TRUE(t.alternate_screen());
    t.type("6");
    const auto status = t.wait_for_exit();
    ASSERT_TRUE(status) << t.dump();
    EXPECT_EQ(*status, 0);
    // The farewell stays on the normal screen, and the terminal is cooked.
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_NE(t.dump().find("HAVE A GREAT DAY!"), std::string::npos) << t.dump();
    EXPECT_TRUE(fs::exists(dir_ / "food52.cfg"));
}

TEST_F(Program, DetermineFoodsWalkInRealTime) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.type("3");
    ASSERT_TRUE(t.wait_for("Enter Food 1:"));
    t.type("len");
    t.keys({"Enter"});
    t.type("rib");
    t.keys({"Enter"});
    for (const char* group : {"m", "d", "l", "g", "v", "s"}) {
        t.type(group);
        t.keys({"Enter"});
    }
    ASSERT_TRUE(t.wait_for("SPACE BAR:RE-ENTER  ESC:END", std::chrono::seconds(20))) << t.dump();
    const std::string screen = t.dump();
    EXPECT_NE(screen.find(" rice brown        g   10.0  4.5  402   2  0.04    .2/.1/.1   0      8    7"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" brewers yeast     a"), std::string::npos) << screen;
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

TEST_F(Program, PantryEditSaveAndShell) {
    TmuxSession& t = startEditing("RECIPE9");
    // The recipe heading stands above the editor.
    ASSERT_TRUE(t.wait_for("RECIPE  Name:")) << t.dump();
    ASSERT_TRUE(t.wait_for("beans"));
    // The shell: Alt-F10, a command, exit, and the editor is back.
    t.keys({"M-F10"});
    ASSERT_TRUE(t.wait_until_gone("RECIPE  Name:")) << t.dump();
    EXPECT_TRUE(t.wait_for("Type exit to return to dietrak.")) << t.dump();
    t.type("echo shell-was-here; exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("RECIPE  Name:")) << t.dump();
    t.keys({"C-Home", "Down", "End"});
    t.type(" and rice");
    t.keys({"F10"});
    ASSERT_TRUE(t.wait_for("DIRECTORY")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    std::ifstream in(dir_ / "RECIPE9");
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cursor ended at 27: 13 for the position line, 14 for the second.
    EXPECT_EQ(saved, "27          \nbeans and rice\n");
}

// A first note from the Pantry alone: F2 in the directory, a name refused
// and mended, the text typed and saved.
TEST_F(Program, ANewNoteIsMadeNamedWrittenAndSaved) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    t.type("4");
    ASSERT_TRUE(t.wait_for("F2:New note")) << t.dump();
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_for("Name of the new note:")) << t.dump();
    t.type("lunch.txt");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("No dot in a name")) << t.dump();
    t.keys({"BSpace", "BSpace", "BSpace", "BSpace"});
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Line 2/2")) << t.dump();
    t.type("rice and beans");
    t.keys({"F10"});
    ASSERT_TRUE(t.wait_for(" lunch ")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    std::ifstream in(dir_ / "lunch");
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "29            \nrice and beans");
}

TEST_F(Program, MissingColourFileEndsWithOne) {
    fs::remove(dir_ / "colorcfg.dat");
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("PRESS THE SPACE BAR TO RETURN TO DOS AND MAKE CORRECTIONS")) << t.dump();
    t.type(" ");
    EXPECT_EQ(t.wait_for_exit(), 1);
}

TEST_F(Program, CtrlCRestoresTheTerminalAndEndsWith130) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_for_exit(), 130);
    EXPECT_FALSE(t.alternate_screen());
}

TEST_F(Program, AltDigitKeysAreTheAltFunctionKeysOfTheSameNumber) {
    { std::ofstream log(dir_ / "orvane.log"); }
    TmuxSession& t = startEditing("NOTE");
    ASSERT_TRUE(t.wait_for("Alt-3..0 = Alt-F3..F10")) << t.dump();
    // Alt-4 is Alt-F4, "Transfer Alt-P Log", as the bar's label says.
    t.keys({"M-4"});
    ASSERT_TRUE(t.wait_for("Enter file to rename Alt-P log to (renames orvane.log)")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Press Space Bar to Continue")) << t.dump();
    t.type(" ");
    ASSERT_TRUE(t.wait_until_gone("Press Space Bar to Continue")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("DIRECTORY")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

TEST_F(Program, TooSmallNoticeNamesBothSizesAndCtrlCQuitsFromIt) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:"));
    t.resize(70, 20);
    ASSERT_TRUE(t.wait_for("Terminal too small")) << t.dump();
    EXPECT_TRUE(t.wait_for("Width = 70 Height = 20")) << t.dump();
    EXPECT_TRUE(t.wait_for("Needed: Width = 80 Height = 24")) << t.dump();
    EXPECT_TRUE(t.wait_for("Ctrl-C quits")) << t.dump();
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_for_exit(), 130);
    EXPECT_FALSE(t.alternate_screen());
}

TEST_F(Program, CtrlCWhileEditingNamesTheSavedTextOnTheNormalScreen) {
    TmuxSession& t = startEditing("NOTE");
    ASSERT_TRUE(t.wait_for("beans")) << t.dump();
    t.type("xyz");
    ASSERT_TRUE(t.wait_for("Changed")) << t.dump();
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_for_exit(), 130);
    EXPECT_FALSE(t.alternate_screen());
    const std::string saved = (dir_ / "NOTE.save").string();
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_TRUE(t.wait_for("dietrak: your changed text is in " + saved)) << t.dump();
}

TEST_F(Program, ChartPagesWithoutUtf8AreDrawnInAscii) {
    TmuxSession& t = start("C");
    to_first_chart(t);
    const std::string screen = t.dump();
    // Block symbols the terminal cannot show would each be a "?".
    EXPECT_EQ(screen.find('?'), std::string::npos) << screen;
    for (unsigned char ch : screen) EXPECT_LT(ch, 0x80) << screen;
    leave_from_chart(t);
}

// The colours of every row of the screen: the SGR parameters tmux reports.
std::set<std::string> colour_parameters(TmuxSession& t) {
    std::set<std::string> found;
    for (const std::string& row : t.screen_with_colours())
        for (std::size_t at = row.find("\x1b["); at != std::string::npos; at = row.find("\x1b[", at + 1)) {
            const std::size_t end = row.find('m', at);
            std::string params = row.substr(at + 2, end - at - 2);
            for (std::size_t p = 0; p <= params.size();) {
                std::size_t semi = params.find(';', p);
                if (semi == std::string::npos) semi = params.size();
                found.insert(params.substr(p, semi - p));
                p = semi + 1;
            }
        }
    return found;
}

// Attributes without colour, and the terminal's default colours.
const std::set<std::string> kNoColour = {"", "0", "1", "4", "7", "39", "49"};

TEST_F(Program, NoColorKeepsWindowsApartWithoutColours) {
    TmuxSession& t = start("C.UTF-8", {{"NO_COLOR", "1"}});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    std::set<std::string> used = colour_parameters(t);
    for (const std::string& p : used) EXPECT_TRUE(kNoColour.contains(p)) << "SGR " << p << " is a colour";
    // The menu's box (dark on light) reversed, the frame's text bold.
    EXPECT_TRUE(used.contains("7")) << t.dump();
    EXPECT_TRUE(used.contains("1")) << t.dump();
    // The Pantry's editor: its header and key names apart from the text.
    t.type("4");
    ASSERT_TRUE(t.wait_for("DIRECTORY")) << t.dump();
    t.type("i");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("F1:Help")) << t.dump();
    // Coloured text on a lighter background: reversed and underlined.
    const auto rows = t.screen_with_colours();
    EXPECT_NE(rows[1].find("\x1b[0;4;7m"), std::string::npos) << rows[1];
    EXPECT_NE(rows[20].find("\x1b[0;4;7m"), std::string::npos) << rows[20];
    EXPECT_EQ(rows[19].find("\x1b["), std::string::npos) << "the text itself bold, as the frame\n" << rows[19];
    t.keys({"Escape"});
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();

    // The chart page as symbols, without colours too.
    to_first_chart(t);
    used = colour_parameters(t);
    for (const std::string& p : used) EXPECT_TRUE(kNoColour.contains(p)) << "SGR " << p << " is a colour";
    leave_from_chart(t);
}

TEST_F(Program, A24BitTerminalGetsThePcColoursThemselves) {
    TmuxSession& t = start("C.UTF-8", {{"COLORTERM", "truecolor"}});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    const std::vector<std::string> rows = t.screen_with_colours();
    // White on blue (#FFFFFF on #0000AA): the menu's frame.
    EXPECT_NE(rows[8].find("38;2;255;255;255"), std::string::npos) << rows[8];
    EXPECT_NE(rows[8].find("48;2;0;0;170"), std::string::npos) << rows[8];
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);

    // The user's own choice wins: the theme's colours by name.
    TmuxSession& themed = start("C.UTF-8", {{"COLORTERM", "truecolor"}, {"DIETRAK_PALETTE", "terminal"}});
    ASSERT_TRUE(themed.wait_for("Please enter your choice 1 through 6:")) << themed.dump();
    const std::vector<std::string> by_name = themed.screen_with_colours();
    EXPECT_EQ(by_name[8].find("38;2;"), std::string::npos) << by_name[8];
    EXPECT_NE(by_name[8].find("44m"), std::string::npos) << by_name[8];
    themed.type("6");
    EXPECT_EQ(themed.wait_for_exit(), 0);
}

TEST_F(Program, TwentyFourRowsShowEveryText) {
    TmuxSession& t = start("C.UTF-8", {}, 24);
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    std::vector<std::string> rows = t.screen();
    EXPECT_TRUE(rows[0].starts_with("┌")) << t.dump();
    EXPECT_EQ(rows[23], "│" + std::string(78, ' ') + "│") << "the bottom frame line is the row left out\n" << t.dump();
    // A chart page writes on its 25th row: a blank row of it goes instead.
    to_first_chart(t);
    rows = t.screen();
    EXPECT_NE(rows[23].find("PRESS 'e' TO END; ENTER KEY TO CONTINUE GRAPHS"), std::string::npos) << t.dump();
    EXPECT_NE(rows[21].find("With:"), std::string::npos) << t.dump();
    EXPECT_NE(rows[20].find("Calories"), std::string::npos) << t.dump();
    leave_from_chart(t);
}

// A terminal that cannot move its cursor, or of a type nobody knows: the
// program says so on one line, and what to set, instead of drawing blind.
TEST_F(Program, AnUnusableTerminalIsNamedWithWhatToSet) {
    for (const char* term : {"dumb", "bogusterm"}) {
        TmuxSession& t = start("C.UTF-8", {{"TERM", term}});
        EXPECT_EQ(t.wait_for_exit(), 1) << term;
        std::vector<std::string> said;
        for (const std::string& r : t.screen())
            if (!r.empty()) said.push_back(r);
        ASSERT_EQ(said.size(), 1u) << "one line\n" << t.dump();
        EXPECT_TRUE(said[0].starts_with("dietrak: ")) << t.dump();
        EXPECT_NE(said[0].find("TERM=" + std::string(term)), std::string::npos) << t.dump();
        EXPECT_NE(said[0].find("TERM=xterm-256color"), std::string::npos) << t.dump();
        EXPECT_FALSE(t.alternate_screen());
    }
}

}  // namespace
}  // namespace dt::test
