// The GPRS steps. Dial-up, ping and hang-up need the console command runner; until it is in
// place they change nothing, so a run with "GPRS Ping Test" ticked halts and is stopped by hand.
#include "engine/mod_test.h"

namespace modemdiag {

void modTest::GprsDialup() {}
void modTest::GprsPing(std::int16_t) {}
void modTest::GprsHangup(std::int16_t) {}
void modTest::GprsDialupTick() {}
void modTest::GprsPingTick() {}
void modTest::GprsHangupTick() {}

}  // namespace modemdiag
