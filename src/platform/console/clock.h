// Time as the facility needs it: pauses and the wall clock. Tests replace
// it with a fake that pauses instantly and shows a date of their choice.
#pragma once

#include <chrono>
#include <ctime>

namespace dt {

struct LocalTime {
    int year, month, day;
    int hour, minute, second, hundredths;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep_for(std::chrono::milliseconds d) = 0;
    virtual LocalTime local_now() = 0;
};

// The machine's clock; a pause ends early with Terminated when a
// terminating signal arrives.
class RealClock final : public Clock {
public:
    void sleep_for(std::chrono::milliseconds d) override;
    LocalTime local_now() override;
};

// Pauses take no time but are counted; the date is whatever the test sets.
class FakeClock final : public Clock {
public:
    void sleep_for(std::chrono::milliseconds d) override {
        slept += d;
        ++pauses;
    }
    LocalTime local_now() override { return now; }

    std::chrono::milliseconds slept{0};
    int pauses = 0;
    LocalTime now{2026, 3, 7, 9, 5, 3, 0};
};

}  // namespace dt
