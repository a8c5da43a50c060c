/*
 * Tests error_trap. It runs a guarded call and, when a run-time error is raised, passes its number
 * to a handler and returns false. Traps nest, an exit request reaches the handler as zero, and
 * exceptions of other types pass through the trap untouched.
 */
#include "platform/files/errors.h"

#include <vector>

#include <gtest/gtest.h>

namespace dt {
namespace {

TEST(ErrorTrap, HandlerGetsTheNumberAndTheTrapReportsNoResult) {
    int seen = -1;
    bool after = false;
    const bool ok = error_trap(
        [&] {
            raise_error(7002);
            after = true;
        },
        [&](int n) { seen = n; });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(after);  // the rest of the guarded call never runs
    EXPECT_EQ(seen, 7002);
    // When nothing is raised, the handler never runs and the trap returns true.
    EXPECT_TRUE(error_trap([] {}, [](int) { FAIL(); }));
}

TEST(ErrorTrap, TrapsNestAndTheOuterIsInForceInTheHandler) {
    std::vector<int> seen;
    error_trap(
        [&] {
            error_trap([] { raise_error(1203); },
                       [&](int n) {
                           seen.push_back(n);
                           raise_error(1202);  // reaches the enclosing trap
                       });
        },
        [&](int n) { seen.push_back(n); });
    EXPECT_EQ(seen, (std::vector<int>{1203, 1202}));
}

TEST(ErrorTrap, ExitReachesHandlerAsZeroAndKeepsItsStatus) {
    int seen = -1;
    EXPECT_FALSE(error_trap([] { exit_program(1); }, [&](int n) { seen = n; }));
    EXPECT_EQ(seen, 0);
    // A handler that passes the exit on: the status asked for survives.
    try {
        // exit_program() with no argument, called in the handler, lets the request out still
        // carrying the status 1 from the first call, not a default.
        error_trap([] { exit_program(1); }, [](int) { exit_program(); });
        FAIL();
    } catch (const ExitRequest& e) {
        EXPECT_EQ(e.status, 1);
    }
}

TEST(ErrorTrap, OtherExceptionsPassThrough) {
    struct Elsewhere {};
    EXPECT_THROW(error_trap([] { throw Elsewhere{}; }, [](int) { FAIL(); }), Elsewhere);
    // Terminated is neither a run-time error nor an exit request, so it passes through like any
    // foreign exception and never reaches the handler.
    EXPECT_THROW(error_trap([] { throw Terminated{15}; }, [](int) { FAIL(); }), Terminated);
}

}  // namespace
}  // namespace dt
