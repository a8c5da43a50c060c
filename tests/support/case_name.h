// Names parameterised test cases after their description, so that a test
// listing says which case failed.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace dt::test {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace dt::test
