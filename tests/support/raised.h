// The number of the run-time error a piece of code raises.
#pragma once

#include <functional>

#include "platform/files/errors.h"

namespace dt::test {

// 0 when `f` raises none.
inline int raised_error(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace dt::test
