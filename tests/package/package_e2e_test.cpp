// The Debian package made from this build, judged by the distribution's
// own checkers, and its program run from an empty directory.
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;

// The shell's command -v exits 0 only when it finds the name as a command. The name is pasted into
// the script unquoted.
bool on_path(const std::string& program) { return run_program({"sh", "-c", "command -v " + program}).status == 0; }

// Splits on newlines. A final newline adds no empty line, and any CR stays on its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The package and its unpacked root, made by ctest's PackageMade
// (cmake/make_test_package.cmake) in test-package/ beside the program.
class Package : public ::testing::Test {
protected:
    // Runs once per suite. When ctest has not made the package, deb_ and root_ stay empty and
    // every test fails in SetUp with a message. With several .deb files, the last one the iterator
    // yields is kept, and that order is unspecified.
    static void SetUpTestSuite() {
        const fs::path made = fs::path(program_path()).parent_path() / "test-package";
        if (!fs::is_directory(made / "root")) return;
        root_ = made / "root";
        for (const auto& e : fs::directory_iterator(made))
            if (e.path().extension() == ".deb") deb_ = e.path();
    }

    void SetUp() override {
        // Asserting here keeps each test body from running against empty paths.
        ASSERT_FALSE(deb_.empty() || root_.empty())
            << "no package beside " << program_path() << ": ctest makes it first (PackageMade)";
    }

    // Shared by every test of the suite and set only in SetUpTestSuite.
    static inline std::string deb_;
    static inline std::string root_;
};

TEST_F(Package, IsNamedForItsVersionAndDependsOnTheLibrariesItLinks) {
    // Debian names a package file name_version_architecture.deb, so this prefix checks both the
    // name and the version.
    EXPECT_TRUE(fs::path(deb_).filename().string().starts_with("dietrak_6.0_")) << deb_;
    const std::string depends = run_program({"dpkg-deb", "-f", deb_, "Depends"}).out;
    // The terminal's sequences come from terminfo (libtinfo of ncurses).
    for (const char* lib : {"libc6", "libtinfo6", "libchafa0"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
    const std::string maintainer = run_program({"dpkg-deb", "-f", deb_, "Maintainer"}).out;
    // dpkg-deb -f prints the named control field; the Maintainer field must not carry a localhost
    // address.
    EXPECT_EQ(maintainer.find("localhost"), std::string::npos) << maintainer;
}

TEST_F(Package, HoldsEachFileInItsStandardPlace) {
    for (const char* f :
         {"usr/bin/dietrak", "usr/share/dietrak/colorcfg.dat", "usr/share/dietrak/headcfg.dat",
          "usr/share/dietrak/ORVANE.ERR", "usr/share/dietrak/food.hlp", "usr/share/dietrak/info",
          "usr/share/man/man1/dietrak.1.gz", "usr/share/doc/dietrak/copyright", "usr/share/doc/dietrak/changelog.gz",
          "usr/share/applications/dietrak.desktop", "usr/share/icons/hicolor/scalable/apps/dietrak.svg",
          "usr/share/metainfo/io.github.dietrak.dietrak.metainfo.xml", "usr/share/lintian/overrides/dietrak"})
        EXPECT_TRUE(fs::is_regular_file(root_ + "/" + f)) << f;
    // readelf -S -W lists the section headers one per line, and the absence of .debug_info shows
    // the installed program is stripped.
    const std::string sections = run_program({"readelf", "-S", "-W", root_ + "/usr/bin/dietrak"}).out;
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << "stripped";
}

TEST_F(Package, ManualPageNamesThePackagesPlacesAndTheLicence) {
    const std::string page = run_program({"gzip", "-dc", root_ + "/usr/share/man/man1/dietrak.1.gz"}).out;
    for (const char* text : {"/usr/share/dietrak", ".SH COPYRIGHT", "The dietrak authors", "MIT License",
                             "/usr/share/doc/dietrak/copyright"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // Any @ left in the page would be an unfilled placeholder of the @NAME@ form.
    EXPECT_EQ(page.find("@"), std::string::npos) << "every placeholder is filled in";
}

TEST_F(Package, CopyrightIsMachineReadable) {
    const std::string copyright = read_bytes(root_ + "/usr/share/doc/dietrak/copyright");
    EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    // One check is for the stanza covering all files. The other is for a standalone License
    // paragraph whose text follows on indented lines, as the blank after the newline requires.
    for (const char* text :
         {"\nFiles: *\nCopyright: 2026 The dietrak authors\nLicense: Expat\n", "\nLicense: Expat\n "})
        EXPECT_NE(copyright.find(text), std::string::npos) << text;
}

TEST_F(Package, LintianReportsNoErrorOrWarning) {
    if (!on_path("lintian")) GTEST_SKIP() << "lintian is not installed";
    // --display-info and --pedantic add I: and P: tags, which are allowed to appear. Only E: and
    // W: lines fail, and the exit status must also be 0.
    const RunResult r = run_program({"lintian", "--display-info", "--pedantic", deb_});
    for (const std::string& line : lines_of(r.out)) {
        EXPECT_FALSE(line.starts_with("E: ")) << line;
        EXPECT_FALSE(line.starts_with("W: ")) << line;
    }
    EXPECT_EQ(r.status, 0) << r.out;
}

// hardening-check knows the stack-clash probes of a variable-sized
// allocation only, which this program has none of; a fixed frame's probe
// loop steps down a page at a time and touches each.
bool has_stack_probe_loop(const std::string& program) {
    // In Intel syntax the probe steps 0x1000 bytes, one 4096-byte page, down the stack. The next
    // instruction ORs 0 into the new top, which touches the page without changing it.
    const std::regex step(R"(\ssub\s+rsp,0x1000$)");
    const std::regex touch(R"(\sor\s+QWORD PTR \[rsp\],0x0$)");
    // With --no-show-raw-insn each line ends in the operands, so the $ anchors can match.
    const auto lines = lines_of(run_program({"objdump", "-d", "-M", "intel", "--no-show-raw-insn", program}).out);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (std::regex_search(lines[i], step) && std::regex_search(lines[i + 1], touch)) return true;
    return false;
}

// A program is marked for control-flow protection only when every object
// linked into it is, the C library's start files included.
bool start_files_marked() {
    // The compiler prints the path of the start file it would link; at(0) throws if it prints
    // nothing.
    const std::string scrt1 = lines_of(run_program({DIETRAK_CXX_COMPILER, "-print-file-name=Scrt1.o"}).out).at(0);
    // readelf -n shows the property notes, where the two marks appear as IBT, SHSTK.
    return run_program({"readelf", "-n", scrt1}).out.find("IBT, SHSTK") != std::string::npos;
}

// The program's own code has the branch targets: main starts with one.
bool main_starts_with_endbr64() {
    // The header line ending in <main>: is followed by main's first instruction.
    const auto lines = lines_of(run_program({"objdump", "-d", "--disassemble=main", program_path()}).out);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].ends_with("<main>:")) return lines[i + 1].find("endbr64") != std::string::npos;
    return false;
}

// Each line after the "program:" header must say yes, or be one of two known exceptions that is
// then proved another way. Any other line fails, and the exit status must be 0 exactly when every
// line said yes.
TEST_F(Package, HardeningCheckSaysYesOrTheProtectionIsShownOtherwise) {
    if (!on_path("hardening-check")) GTEST_SKIP() << "hardening-check (devscripts) is not installed";
    if (!DIETRAK_HARDENED) GTEST_SKIP() << "this build is not hardened (a Debug or sanitizer build)";
    const std::string program = root_ + "/usr/bin/dietrak";
    const RunResult r = run_program({"hardening-check", program});
    const auto lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0], program + ":");
    bool all_yes = true;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find(": yes") != std::string::npos) continue;
        all_yes = false;
        if (line.starts_with(" Stack clash protection: unknown")) {
            EXPECT_TRUE(has_stack_probe_loop(program)) << line;
        } else if (line.starts_with(" Control flow integrity: no")) {
            EXPECT_FALSE(start_files_marked()) << line << ", though the C library's start files are marked";
            EXPECT_TRUE(main_starts_with_endbr64()) << line;
        } else {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(r.status == 0, all_yes) << r.out;
}

TEST_F(Package, DesktopEntryAndMetainfoValidate) {
    if (!on_path("desktop-file-validate") || !on_path("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed";
    // The path reaches the script as $0, and stderr is joined to stdout, so any warning makes the
    // output non-empty.
    const RunResult desktop = run_program(
        {"sh", "-c", "desktop-file-validate \"$0\" 2>&1", root_ + "/usr/share/applications/dietrak.desktop"});
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    EXPECT_EQ(desktop.out, "");
    // The entry must start the program in a terminal.
    EXPECT_NE(read_bytes(root_ + "/usr/share/applications/dietrak.desktop").find("\nTerminal=true\n"),
              std::string::npos);
    // The tree as installed: the metainfo's name, its desktop entry and icon.
    const RunResult tree = run_program({"appstreamcli", "validate-tree", "--no-net", "--pedantic", root_});
    // validate-tree checks the whole unpacked root offline, pedantic notes included.
    EXPECT_EQ(tree.status, 0) << tree.out;
}

TEST_F(Package, UnpackedItRunsFromAnEmptyDirectoryToTheMenu) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    TempDir temp;
    const std::string empty = temp / "empty";
    const std::string notes = temp / "notes";
    fs::create_directories(empty);
    const std::string program = root_ + "/usr/bin/dietrak";

    TmuxSession::Options options;
    // DIETRAK_HOME names a notes directory that does not exist yet. The locale is fixed, and leak
    // detection is off for sanitizer builds.
    options.command = {"/usr/bin/env", "DIETRAK_HOME=" + notes, "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0",
                       program};
    // The program runs from an empty working directory, which must still be empty afterwards, so
    // it writes nothing into the current directory.
    options.working_dir = empty;
    TmuxSession t(options);
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    // 6 is typed at the menu, and the program must then exit with status 0.
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_TRUE(list_dir(empty).empty());
    // Both files now exist in the notes directory, which the program had to create.
    EXPECT_TRUE(fs::exists(notes + "/colorcfg.dat"));
    EXPECT_TRUE(fs::exists(notes + "/food52.cfg"));
}

}  // namespace
}  // namespace dt::test
