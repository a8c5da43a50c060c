// What screen tests stand on: a Runtime over the scripted terminal and a
// fake clock, in a throw-away working directory seeded with the program's
// data files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/runtime.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/grid_text.h"
#include "support/temp_dir.h"

namespace dt::test {

// A fresh directory under /tmp that becomes the working directory for the
// life of the object.
class WorkDir {
public:
    WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    std::filesystem::path path() const { return temp_.path(); }
    // Writes a file (relative to the directory) with exactly these bytes.
    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Copies the named files of data/ in.
    void seed(std::initializer_list<const char*> names) const;
    void seed_all() const;

private:
    CurrentDirGuard previous_;  // declared first: left last
    TempDir temp_;
};

// How a flow run under the script ended.
struct Ending {
    bool script_ended = false;  // it waited for a key the script did not have
    std::optional<int> exit;    // it asked to exit with this status
};

struct Harness {
    WorkDir dir;
    ScriptedTerminal term;
    FakeClock clock;
    Runtime rt{term, clock};

    Harness() { dir.seed_all(); }
    // The virtual screen as it is now (not only as last presented).
    const Grid& screen() const { return rt.windows().grid(); }
    std::string row(int r) const { return row_text(screen(), r); }
    std::string cells(int r, int c, int width) const { return cells_text(screen(), r, c, width); }
    Attr attr(int r, int c) const { return screen().at(r, c).attr; }
    std::string dump() const { return screen_dump(screen()); }

    Ending run(const std::function<void()>& flow);
};

}  // namespace dt::test
