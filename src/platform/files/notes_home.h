// An installed program's own places: the data files shipped beside its
// executable, and the user's notes directory made ready from them.
#pragma once

#include <string>
#include <vector>

namespace dt {

// Where an installed program's data directory lies: its executable's
// directory ends in `bin_dir`, and `data_from_bin` leads from there to the
// data (bin and ../share/NAME, unless the build was told otherwise).
struct InstallLayout {
    std::string bin_dir;
    std::string data_from_bin;
};

// The data directory of a program installed in `layout`, found from the
// executable's real path. "" when there is none (a program run from its
// build directory).
std::string installed_data_dir(const std::string& executable, const InstallLayout& layout);

// Makes `dir` ready to work in: created with its parents when missing (each
// mode 700), then checked to be a directory that may be written
// (by its mode bits too, so root is not let into a write-protected one).
// Returns "" when it is ready, else why not, to follow the directory's name
// in a message ("is not a directory").
std::string prepare_notes_dir(const std::string& dir);

// Copies into `to` each regular file of `from` that `to` has no entry of
// that name for; an entry that is there, whatever it is, is never touched.
// Each copy is whole or absent: written under a temporary name, flushed,
// and only then given its name. Returns the names copied.
std::vector<std::string> copy_missing_files(const std::string& from, const std::string& to);

}  // namespace dt
