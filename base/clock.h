// The local date and time of the machine, as the log writer reads it.
#pragma once

namespace modemdiag {

struct LocalTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() const = 0;
};

// The system clock in the local time zone.
class SystemClock : public Clock {
public:
    LocalTime Now() const override;
};

}  // namespace modemdiag
