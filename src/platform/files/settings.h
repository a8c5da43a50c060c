// The facility's own settings: a small key=value text file
// that the program reads at start and writes on its orderly exit.
#pragma once

#include <string>

namespace dt {

struct Settings {
    bool insert_mode = true;
    int tab_width = 8;
    std::string last_search;

    bool operator==(const Settings&) const = default;
};

inline constexpr int kMinTabWidth = 1;
inline constexpr int kMaxTabWidth = 16;

// A missing or unreadable file gives the defaults; a line that cannot be
// understood is skipped, keeping that setting's default.
Settings load_settings(const std::string& path);

// Written through a temporary file, so a failed save keeps the old file.
// File errors are run-time errors (7000 + code).
void save_settings(const std::string& path, const Settings& settings);

}  // namespace dt
