// The built program in a real terminal (tmux, 80 x 25).
#include <filesystem>
#include <fstream>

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
    TmuxSession& start(const std::string& locale = "C.UTF-8") {
        TmuxSession::Options options;
        options.command = {program_path()};
        options.working_dir = dir_.string();
        // The sanitizer build's leak report would only disturb the screen.
        options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"LC_ALL", locale}, {"SHELL", "/bin/sh"}};
        session_.emplace(options);
        return *session_;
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
    EXPECT_TRUE(t.wait_for("Needed: Width = 80 Height = 25")) << t.dump();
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
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    t.type("5");
    ASSERT_TRUE(t.wait_for("Enter Food 1:")) << t.dump();
    for (const char* a : {"tun", "sal", "", "", "", "", "", ""}) {
        if (*a) t.type(a);
        t.keys({"Enter"});
    }
    ASSERT_TRUE(t.wait_for("Percent of Combination to Daily Requirement", std::chrono::seconds(20))) << t.dump();
    const std::string screen = t.dump();
    // Block symbols the terminal cannot show would each be a "?".
    EXPECT_EQ(screen.find('?'), std::string::npos) << screen;
    for (unsigned char ch : screen) EXPECT_LT(ch, 0x80) << screen;
    t.keys({"e"});
    ASSERT_TRUE(t.wait_for("Enter Food 1:")) << t.dump();
    t.keys({"Escape"});
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
}

}  // namespace
}  // namespace dt::test
