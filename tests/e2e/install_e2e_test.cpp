// The program laid out as installed (PREFIX/bin/dietrak beside
// PREFIX/share/dietrak), started where there are no data files.
#include <filesystem>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/build_paths.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;

// Every terminal test waits for this main menu prompt to know that the program got past its
// startup checks and is ready for a key.
constexpr const char* kMenu = "Please enter your choice 1 through 6:";

// Each test gets a fresh TempDir holding an installed tree under root (usr/bin/dietrak and
// usr/share/dietrak), an empty directory to start in, and a home of its own.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ + "/usr/bin");
        fs::create_directories(root_ + "/usr/share");
        fs::create_directories(empty_);
        fs::create_directories(home_);
        fs::copy_file(program_path(), program_);
        // The source tree's data directory becomes root/usr/share/dietrak, the share directory
        // beside the copied binary's bin directory.
        fs::copy(fs::path(source_dir()) / "data", root_ + "/usr/share/dietrak");
    }

    // The environment for the program: a home of the test's own.
    std::vector<std::pair<std::string, std::string>> env(const std::string& dietrak_home) const {
        // XDG_DATA_HOME is passed as an empty value here, not unset, and an empty dietrak_home is
        // passed as given.
        return {{"HOME", home_}, {"DIETRAK_HOME", dietrak_home}, {"XDG_DATA_HOME", ""}};
    }

    // The program started in the empty directory; its standard error.
    RunResult run_without_terminal(const std::string& dietrak_home) const {
        // The redirections run left to right: standard error first joins the captured standard
        // output, then standard output goes to /dev/null, so RunResult's out holds only standard
        // error. Swapping them would lose it. exec makes the status the program's own.
        const std::string command =
            "cd " + shell_quote(empty_) + " && exec " + shell_quote(program_) + " 2>&1 >/dev/null </dev/null";
        return run_program({"/bin/sh", "-c", command}, env(dietrak_home));
    }

    TmuxSession& start(const std::string& in, const std::string& dietrak_home) {
        if (!tmux_available()) throw std::runtime_error("no tmux");
        TmuxSession::Options options;
        // env takes its -u options before any NAME=VALUE, so an empty dietrak_home inserts "-u
        // DIETRAK_HOME" right after /usr/bin/env, giving /usr/bin/env -u DIETRAK_HOME -u
        // XDG_DATA_HOME HOME=... and the rest.
        options.command = {"/usr/bin/env", "-u", "XDG_DATA_HOME", "HOME=" + home_};
        if (!dietrak_home.empty())
            options.command.push_back("DIETRAK_HOME=" + dietrak_home);
        else
            options.command.insert(options.command.begin() + 1, {"-u", "DIETRAK_HOME"});
        // The program path comes last so env runs it with the settings before it.
        options.command.insert(options.command.end(), {"LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0", program_});
        options.working_dir = in;
        // emplace ends any earlier session first; the returned reference lasts until the next
        // start or TearDown.
        session_.emplace(options);
        return *session_;
    }

    void TearDown() override { session_.reset(); }

    TempDir temp_;
    // These members read temp_, so temp_ must stay declared before them.
    const std::string root_ = temp_.path() + "/root";
    const std::string program_ = root_ + "/usr/bin/dietrak";
    const std::string empty_ = temp_.path() + "/empty";
    const std::string home_ = temp_.path() + "/home";
    std::optional<TmuxSession> session_;
};

// With DIETRAK_HOME unset and only HOME/.local/share present, the program must make the dietrak
// directory itself, fill it with the data files and write nothing in the directory it was started
// in.
TEST_F(Installed, WorksInTheNotesDirectoryGivenItsDataFiles) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const std::string notes = home_ + "/.local/share/dietrak";
    fs::create_directories(home_ + "/.local/share");
    TmuxSession& t = start(empty_, "");
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_TRUE(list_dir(empty_).empty()) << "nothing is written where it was started";
    EXPECT_EQ(list_dir(notes), (std::vector<std::string>{"ORVANE.ERR", "colorcfg.dat", "food.hlp", "food52.cfg",
                                                         "headcfg.dat", "info"}));
    // Masking with 0777 drops the file type bits, leaving 0700: read, write and search for the
    // owner alone.
    EXPECT_EQ(stat_of(notes).st_mode & 0777, 0700u);
}

TEST_F(Installed, KeepsTheUsersChangedDataFiles) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    // DIETRAK_HOME names an existing directory holding one changed file; the program must keep
    // that file's bytes and add the missing headcfg.dat.
    const std::string notes = temp_.path() + "/mine";
    fs::create_directories(notes);
    // The user's colours: white on blue.
    write_bytes(notes + "/colorcfg.dat", "31\n31\n31\n");
    TmuxSession& t = start(empty_, notes);
    ASSERT_TRUE(t.wait_for(kMenu)) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_EQ(read_bytes(notes + "/colorcfg.dat"), "31\n31\n31\n");
    EXPECT_TRUE(fs::exists(notes + "/headcfg.dat"));
}

// The start directory has colorcfg.dat but no headcfg.dat; the program uses it as it stands, shows
// its error screen, ends with 1 and never creates the notes directory.
TEST_F(Installed, ADirectoryWithTheDataFilesIsWorkedInAsItIs) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const std::string work = temp_.path() + "/work";
    fs::create_directories(work);
    fs::copy_file(fs::path(source_dir()) / "data/colorcfg.dat", work + "/colorcfg.dat");
    const std::string notes = temp_.path() + "/notes";
    TmuxSession& t = start(work, notes);
    // Its headings are missing: the DOS error screen, as ever.
    ASSERT_TRUE(t.wait_for("File 'headcfg.dat' must be in the same directory")) << t.dump();
    t.type(" ");
    EXPECT_EQ(t.wait_for_exit(), 1);
    EXPECT_FALSE(fs::exists(notes));
}

// A DIETRAK_HOME that cannot be worked in, and what the program says.
struct BadHomeCase {
    const char* what;
    // The function builds the bad place at the given path; DIETRAK_HOME then names its notes
    // entry.
    std::function<void(const std::string&)> make;  // given the path
    const char* says;
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const BadHomeCase& c, std::ostream* os) { *os << c.what; }

class BadHome : public Installed, public ::testing::WithParamInterface<BadHomeCase> {};

// Runs with no terminal, so no tmux is needed: the message must be exactly one line on standard
// error, and nothing may appear in the temp, empty or home directories.
TEST_P(BadHome, IsNamedOnStandardErrorWithStatusOne) {
    const BadHomeCase& c = GetParam();
    const std::string place = temp_.path() + "/place";
    c.make(place);
    // Taken after make, so only what the program itself creates can differ.
    const auto before = list_dir(temp_.path());
    const RunResult r = run_without_terminal(place + "/notes");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "dietrak: the notes directory " + place + "/notes (DIETRAK_HOME) " + c.says + "\n");
    EXPECT_EQ(list_dir(temp_.path()), before);
    EXPECT_TRUE(list_dir(empty_).empty());
    EXPECT_TRUE(list_dir(home_).empty());
}

// Each case's what becomes its test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Places, BadHome,
                         ::testing::Values(BadHomeCase{"AFile",
                                                       [](const std::string& p) {
                                                           fs::create_directories(p);
                                                           write_bytes(p + "/notes", "not a directory");
                                                       },
                                                       "is not a directory"},
                                           BadHomeCase{"WithoutWritePermission",
                                                       [](const std::string& p) {
                                                           fs::create_directories(p + "/notes");
                                                           // 0500 leaves the owner read and search but not
                                                           // write.
                                                           chmod((p + "/notes").c_str(), 0500);
                                                       },
                                                       "may not be written"},
                                           BadHomeCase{"UnderAFile",
                                                       [](const std::string& p) { write_bytes(p, "a file"); },
                                                       "cannot be created: Not a directory"},
                                           BadHomeCase{"UnderADirectoryWithoutWritePermission",
                                                       [](const std::string& p) {
                                                           fs::create_directories(p);
                                                           chmod(p.c_str(), 0500);
                                                       },
                                                       "cannot be created: Permission denied"}),
                         [](const ::testing::TestParamInfo<BadHomeCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace dt::test
