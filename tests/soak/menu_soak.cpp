// The long soak on the scripted terminal: thousands of passes through the
// menu and every choice in one run of the program, then "6". Prints the
// memory in use after the warm-up, half-way and at the end, and fails when
// a pass strays from the menu, the Pantry file changes, or the heap grows
// over the second half.
//
//   menu_soak [PASSES]      (default 2000)
#include <cstdio>
#include <cstdlib>

#include <chafa.h>

#include "soak/menu_passes.h"

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int kWarmup = 100;
    // A leak of 16 bytes a pass over the second half of 2,000 passes
    // would pass this; the allocator's own noise stays well below it.
    constexpr long long kNoise = 16 * 1024;
    if (passes < 2 * kWarmup) {
        std::fprintf(stderr, "menu_soak: at least %d passes, please\n", 2 * kWarmup);
        return 2;
    }
    chafa_set_n_threads(1);
    const auto r = dt::soak::run_menu_passes(passes, kWarmup, [](int done) {
        if (done % 500 == 0) std::printf("  %d passes\n", done), std::fflush(stdout);
    });
    const int middle = (kWarmup + passes) / 2;
    auto change = [](std::size_t to, std::size_t from) {
        return static_cast<long long>(to) - static_cast<long long>(from);
    };
    std::printf("menu passes: %d (choices 1-5 each pass), exit status %d\n", r.passes_done, r.status);
    std::printf("heap in use after pass %d: %zu bytes; pass %d: %zu; pass %d: %zu (second half %+lld bytes)\n", kWarmup,
                r.warm.heap, middle, r.middle.heap, r.passes_done, r.end.heap, change(r.end.heap, r.middle.heap));
    std::printf("resident set after pass %d: %zu KiB; pass %d: %zu KiB; pass %d: %zu KiB\n", kWarmup, r.warm.rss / 1024,
                middle, r.middle.rss / 1024, r.passes_done, r.end.rss / 1024);
    bool ok = true;
    auto fail = [&](const std::string& why) {
        std::printf("SOAK FAILED: %s\n", why.c_str());
        ok = false;
    };
    if (!r.failure.empty()) fail(r.failure);
    if (r.status != 0) fail("the program did not end with 0");
    if (r.passes_done != passes) fail("not every pass was run");
    if (r.diet != dt::soak::kDietText) fail("the Pantry file changed: " + r.diet);
    if (change(r.end.heap, r.middle.heap) > kNoise) fail("the heap grew over the second half");
    if (ok) std::printf("every pass came back to the menu; no growth beyond noise\n");
    return ok ? 0 : 1;
}
