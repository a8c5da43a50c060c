// Where the build put things. Kept out of the test files' own compile
// lines, so that a test file compiles the same in every checkout.
#pragma once

#include <string>

namespace dt::test {

// The root of the checkout the tests were built from.
const std::string& source_dir();

// The dietrak program built beside the tests.
const std::string& program_path();

}  // namespace dt::test
