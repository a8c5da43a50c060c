/*
 * WorkDir makes its temporary directory the current one on construction and reads and writes files
 * in it. Harness::run turns the two ways a scripted flow can stop into an Ending.
 */
#include "support/harness.h"

#include <fstream>

#include "platform/files/errors.h"

namespace dt::test {

namespace fs = std::filesystem;

WorkDir::WorkDir() { fs::current_path(temp_.path()); }

void WorkDir::write(const std::string& name, std::string_view bytes) const {
    // trunc drops any earlier content and binary keeps the bytes as given, so the file holds
    // exactly `bytes`.
    std::ofstream out(path() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string WorkDir::read(const std::string& name) const { return read_bytes(path() / name); }

bool WorkDir::exists(const std::string& name) const { return fs::exists(path() / name); }

void WorkDir::seed(std::initializer_list<const char*> names) const { copy_data(path(), names); }

void WorkDir::seed_all() const { copy_data(path()); }

// Any other exception passes out of run to the test.
Ending Harness::run(const std::function<void()>& flow) {
    Ending ending;
    try {
        flow();
    } catch (const ScriptEnded&) {
        ending.script_ended = true;
    } catch (const ExitRequest& e) {
        ending.exit = e.status;
    }
    return ending;
}

}  // namespace dt::test
