// An installed program's own places: the data files shipped beside its
// executable, and the user's notes directory made ready from them.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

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
// (by its mode bits too, so root is not let into a write-protected one) and
// that no one else may write (notes_dir_exposure). Returns "" when it is
// ready, else why not, to follow the directory's name in a message ("is not
// a directory").
std::string prepare_notes_dir(const std::string& dir);

// What the user's notes directory is, as far as others' writing goes: the
// facts notes_dir_exposure weighs.
struct DirAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    uid_t user = 0;             // who runs the program
    gid_t user_group = 0;       // the user's own (primary) group
    bool group_private = true;  // no one but the user is in `group`
    bool extended_acl = false;  // the directory has an ACL beyond its mode bits
    std::string owner_name, group_name;
};
// Why others may write in the directory, "" when they may not, as ssh
// judges ~/.ssh: owned by the user or root, and written by no one else. A
// sticky directory lets no one remove or replace what is the user's; a
// group or an ACL that the user set shares it on purpose: none of these is
// refused. A group-writable directory is refused only when its group is the
// user's own and others are in it (the sharing no one chose).
std::string notes_dir_exposure(const DirAccess& access);
// The same facts read from the directory.
DirAccess dir_access(const std::string& dir);

// Copies into `to` each regular file of `from` that `to` has no entry of
// that name for; an entry that is there, whatever it is, is never touched.
// Each copy is whole or absent: written under a temporary name, flushed,
// and only then given its name. Returns the names copied.
std::vector<std::string> copy_missing_files(const std::string& from, const std::string& to);

}  // namespace dt
