/*
 * Returns the source root and the program path that the build fixes as macros, each kept in a
 * function-local static.
 */
#include "support/build_paths.h"

namespace dt::test {

const std::string& source_dir() {
    static const std::string dir = DIETRAK_SOURCE_DIR;
    return dir;
}

const std::string& program_path() {
    static const std::string path = DIETRAK_BINARY;
    return path;
}

}  // namespace dt::test
