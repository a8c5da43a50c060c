// The machine's clock: pauses that a terminating signal cuts short, and the
// local date and time to the hundredth of a second.
#include "platform/console/clock.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include <poll.h>

#include "platform/terminal/signals.h"

namespace dt {

void RealClock::sleep_for(std::chrono::milliseconds d) {
    using std::chrono::steady_clock;
    const auto end = steady_clock::now() + d;
    for (;;) {
        throw_if_terminating();
        const auto now = steady_clock::now();
        if (now >= end) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        // Without handlers the descriptor is -1 and poll() simply waits.
        pollfd p{signal_wakeup_fd(), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) > 0) drain_signal_wakeups();
    }
}

LocalTime RealClock::local_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm t{};
    localtime_r(&ts.tv_sec, &t);
    return {t.tm_year + 1900,
            t.tm_mon + 1,
            t.tm_mday,
            t.tm_hour,
            t.tm_min,
            t.tm_sec,
            static_cast<int>(ts.tv_nsec / 10'000'000)};
}

}  // namespace dt
