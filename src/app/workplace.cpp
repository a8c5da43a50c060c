/*
 * Decides where the program works before the screen starts. It checks for a configuration file
 * here, then for an installed data directory, then prepares the notes directory, copies in the
 * data files it lacks and changes into it. Any failure comes back as a one-line message.
 */
#include "app/workplace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "include/globalfd.h"
#include "platform/files/files.h"
#include "platform/files/notes_home.h"
#include "platform/files/paths.h"

namespace dt {

namespace {

// Where the install puts the data from the program's directory: the build
// works it out from its install directories.
InstallLayout installLayout() {
#if defined(DIETRAK_BIN_DIR) && defined(DIETRAK_DATA_FROM_BIN)
    return {DIETRAK_BIN_DIR, DIETRAK_DATA_FROM_BIN};
#else
    // Without build settings, the program's directory is taken to be "bin", with the data in
    // ../share/<program name> beside it.
    return {"bin", std::string("../share/") + kProgramName};
#endif
}

}  // namespace

std::string enterWorkplace(const std::string& executable) {
    // Either configuration file in the current directory means the program works right here.
    if (file_exists(kColourFile) || file_exists(kHeadingFile)) return {};
    const std::string data = installed_data_dir(executable, installLayout());
    // No installed data directory means the program starts in the current directory.
    if (data.empty()) return {};
    const std::string dir = notesDirectory();
    if (dir.empty()) return "dietrak: the notes directory cannot be found: neither DIETRAK_HOME nor HOME is set";
    const char* own = std::getenv(kNotesVariable);
    // The DIETRAK_HOME tag is added only when kNotesVariable is set to a non-empty value.
    const std::string named = "the notes directory " + dir + (own != nullptr && *own != '\0' ? " (DIETRAK_HOME)" : "");
    if (const std::string why = prepare_notes_dir(dir); !why.empty()) return "dietrak: " + named + " " + why;
    copy_missing_files(data, dir);
    // The missing files are copied before the change of directory, so a failed chdir still leaves
    // the notes directory filled.
    if (chdir(dir.c_str()) != 0) return "dietrak: " + named + " cannot be entered: " + std::strerror(errno);
    return {};
}

}  // namespace dt
