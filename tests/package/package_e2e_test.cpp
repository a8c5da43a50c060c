// The Debian package: made from this build, unpacked into a temporary
// root, and its program run from an empty directory.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace dt::test {
namespace {

namespace fs = std::filesystem;

TEST(Package, UnpackedItRunsFromAnEmptyDirectoryToTheMenu) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    TempDir temp;
    const std::string out = temp / "out";
    const std::string root = temp / "root";
    const std::string empty = temp / "empty";
    const std::string notes = temp / "notes";
    for (const auto& d : {out, root, empty}) fs::create_directories(d);

    const RunResult made = run_program({"cpack", "-G", "DEB", "--config", DIETRAK_CPACK_CONFIG, "-B", out});
    ASSERT_EQ(made.status, 0) << made.out;
    std::string deb;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << made.out;
    EXPECT_TRUE(fs::path(deb).filename().string().starts_with("dietrak_6.0_")) << deb;

    // Its dependencies were found from the libraries the program links.
    const std::string depends = run_program({"dpkg-deb", "-f", deb, "Depends"}).out;
    // The terminal's sequences come from terminfo (libtinfo of ncurses).
    for (const char* lib : {"libc6", "libtinfo6", "libchafa0"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;

    ASSERT_EQ(run_program({"dpkg-deb", "-x", deb, root}).status, 0);
    const std::string program = root + "/usr/bin/dietrak";
    ASSERT_TRUE(fs::exists(program));
    for (const char* f : {"colorcfg.dat", "headcfg.dat", "ORVANE.ERR", "food.hlp", "info"})
        EXPECT_TRUE(fs::exists(root + "/usr/share/dietrak/" + f)) << f;
    EXPECT_NE(read_bytes(root + "/usr/share/man/man1/dietrak.1").find("/usr/share/dietrak"), std::string::npos);
    const std::string sections = run_program({"readelf", "-S", "-W", program}).out;
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << "stripped";

    TmuxSession::Options options;
    options.command = {"/usr/bin/env", "DIETRAK_HOME=" + notes, "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0",
                       program};
    options.working_dir = empty;
    TmuxSession t(options);
    ASSERT_TRUE(t.wait_for("Please enter your choice 1 through 6:")) << t.dump();
    t.type("6");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_TRUE(list_dir(empty).empty());
    EXPECT_TRUE(fs::exists(notes + "/colorcfg.dat"));
    EXPECT_TRUE(fs::exists(notes + "/food52.cfg"));
}

}  // namespace
}  // namespace dt::test
