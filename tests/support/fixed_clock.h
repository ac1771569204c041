// A clock that reads what the test set, for logs compared byte for byte.
#pragma once

#include "base/clock.h"

namespace modemdiag::testing_support {

class FixedClock : public Clock {
public:
    LocalTime Now() const override { return now; }
    LocalTime now{2008, 5, 21, 14, 30, 7};
};

}  // namespace modemdiag::testing_support
