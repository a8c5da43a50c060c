#include "support/harness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/errors.h"

namespace dt::test {

namespace fs = std::filesystem;

TempDir::TempDir() : previous_(fs::current_path()) {
    std::string templ = (fs::temp_directory_path() / "dietrak-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    fs::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Tests may leave read-only entries behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

void TempDir::seed(std::initializer_list<const char*> names) const {
    for (const char* name : names)
        fs::copy_file(fs::path(DIETRAK_SOURCE_DIR) / "data" / name, path_ / name,
                      fs::copy_options::overwrite_existing);
}

void TempDir::seed_all() const {
    for (const auto& entry : fs::directory_iterator(fs::path(DIETRAK_SOURCE_DIR) / "data"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), path_ / entry.path().filename(), fs::copy_options::overwrite_existing);
}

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
