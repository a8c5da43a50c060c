// Fuzzes the reader of the settings file ("food52.cfg"). Checks: the tab
// width stays in its range; whatever was read is written and read back
// unchanged, and writing it again gives the same bytes.
#include "fuzz_support.h"
#include "platform/files/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dt;
    fuzz::work_dir();
    const std::string name = "food52.cfg";
    fuzz::write_file(name, std::string_view(reinterpret_cast<const char*>(data), size));

    const Settings read = load_settings(name);
    fuzz::check(read.tab_width >= kMinTabWidth && read.tab_width <= kMaxTabWidth, "tab width out of range");
    save_settings(name, read);
    const std::string first = fuzz::read_file(name);
    fuzz::check(load_settings(name) == read, "settings changed on their way through the file");
    save_settings(name, read);
    fuzz::check(fuzz::read_file(name) == first, "the same settings written twice differ");
    return 0;
}
