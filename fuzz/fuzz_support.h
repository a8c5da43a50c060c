// What the fuzz targets share: a throw-away working directory for the life
// of the fuzzing process, a facility runtime over the scripted terminal,
// and a loud stop when an invariant does not hold.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/console/clock.h"
#include "platform/console/runtime.h"
#include "platform/terminal/scripted_terminal.h"

namespace dt::fuzz {

// Stops the run with a message; libFuzzer keeps the input that did it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

inline std::string& made_dir() {
    static std::string dir;
    return dir;
}

// A fresh directory under $TMPDIR (else /tmp) that becomes the working
// directory on first use and is removed when the process ends.
inline const std::string& work_dir() {
    if (made_dir().empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/dietrak-fuzz-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) fail("cannot make a working directory");
        std::filesystem::current_path(templ);
        made_dir() = templ;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path("/", ec);
            std::filesystem::remove_all(made_dir(), ec);
        });
    }
    return made_dir();
}

inline void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A runtime of its own for each input: nothing carries over between runs.
struct Facility {
    ScriptedTerminal term;
    FakeClock clock;
    Runtime rt{term, clock};
};

}  // namespace dt::fuzz
