// The built program's command line: what it prints where, and its status.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace dt::test {
namespace {

// One run of the program. It gives the arguments, the exit status expected, and texts that must
// appear somewhere in each stream. quiet_out also demands an empty standard output, and an empty
// err list demands an empty standard error.
struct CommandLineCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // texts standard output holds
    std::vector<std::string> err;  // texts standard error holds
    bool quiet_out;                // nothing at all on standard output
};

// Test listings and failures name a case, never its bytes.
[[maybe_unused]] void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.what; }

// Standard output and standard error of one run, each caught on its own.
RunResult run_with(const std::vector<std::string>& args, const char* redirect) {
    // With exec the shell replaces itself with the program, so the status seen is the program's
    // own. Each argument is quoted so the shell passes it unchanged.
    std::string command = "exec " + shell_quote(program_path());
    for (const auto& a : args) command += " " + shell_quote(a);
    return run_program({"/bin/sh", "-c", command + " " + redirect});
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, PrintsWhereItShouldAndEndsWithItsStatus) {
    const CommandLineCase& c = GetParam();
    // The program runs twice, once per stream, and the status is checked only from this run. In
    // "2>&1 >/dev/null" the order matters: standard error is joined to the captured output first,
    // and only then is standard output discarded, so err.out holds standard error alone.
    const RunResult out = run_with(c.args, "2>/dev/null");
    const RunResult err = run_with(c.args, "2>&1 >/dev/null");
    EXPECT_EQ(out.status, c.status);
    // These are substring checks, so further text around each expected piece still passes. A
    // failure prints the text that was looked for and the whole stream.
    for (const auto& text : c.out) EXPECT_NE(out.out.find(text), std::string::npos) << text << "\n" << out.out;
    for (const auto& text : c.err) EXPECT_NE(err.out.find(text), std::string::npos) << text << "\n" << err.out;
    if (c.quiet_out) {
        EXPECT_EQ(out.out, "");
    }
    if (c.err.empty()) {
        EXPECT_EQ(err.out, "");
    }
}

// The lambda names each instance by its what field, so every what must be unique and usable as a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        CommandLineCase{"Version", {"--version"}, 0, {"dietrak 6.0\n"}, {}, false},
        CommandLineCase{
            "Help",
            {"--help"},
            0,
            {"usage: dietrak [--help | --version]", "colorcfg.dat", "DIETRAK_HOME", "XDG_DATA_HOME", "DIETRAK_GRAPHICS",
             "DIETRAK_PALETTE", "NO_COLOR", "Alt-3 .. Alt-9, Alt-0", "Ctrl-C quits", "Exit status"},
            {},
            false},
        CommandLineCase{"UnknownOption",
                        {"--colour"},
                        2,
                        {},
                        {"dietrak: unknown option '--colour'\nusage: dietrak [--help | --version]\n"},
                        true},
        CommandLineCase{"ABogusOption", {"--bogus"}, 2, {}, {"dietrak: unknown option '--bogus'\nusage: "}, true},
        CommandLineCase{"AShortOption", {"-x"}, 2, {}, {"dietrak: unknown option '-x'\nusage: "}, true},
        CommandLineCase{"AFileName", {"NOTES"}, 2, {}, {"dietrak: unexpected argument 'NOTES'\nusage: dietrak"}, true},
        CommandLineCase{
            "HelpAndMore", {"--help", "x"}, 2, {}, {"dietrak: unexpected argument 'x'\nusage: dietrak"}, true},
        CommandLineCase{"VersionAndHelp",
                        {"--version", "--help"},
                        2,
                        {},
                        {"dietrak: unexpected argument '--help'\nusage: dietrak"},
                        true}),
    [](const ::testing::TestParamInfo<CommandLineCase>& p) { return std::string(p.param.what); });

// Every message names the program once, at its start.
TEST(CommandLine, MessagesNameTheProgramOnce) {
    const RunResult bogus = run_with({"--bogus"}, "2>&1 >/dev/null");
    // Position 0, not just found anywhere: the message must begin with the program's name.
    EXPECT_EQ(bogus.out.find("dietrak: unknown option '--bogus'\n"), 0u) << bogus.out;
    // Without a terminal, in a directory of its data files.
    TempDir dir;
    // The data files sit in the directory, so status 1 and this one line come from the terminal
    // check alone, with standard input from /dev/null.
    copy_data(dir.path(), {"colorcfg.dat", "headcfg.dat"});
    const RunResult none =
        run_program({"/bin/sh", "-c",
                     "cd " + shell_quote(dir.path()) + " && exec " + shell_quote(program_path()) + " </dev/null 2>&1"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "dietrak: standard input and output must be a terminal\n");
}

TEST(CommandLine, VersionIsTheNumberThenTheLicenceLine) {
    const RunResult r = run_with({"--version"}, "2>/dev/null");
    // This is whole-output equality, so standard output holds these two lines and nothing more.
    EXPECT_EQ(r.out, "dietrak 6.0\nCopyright (c) 2026 The dietrak authors. MIT License.\n");
}

}  // namespace
}  // namespace dt::test
