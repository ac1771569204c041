// Procedures whose behaviour has not landed yet; each does nothing until it does.
#include "engine/mod_test.h"

namespace modemdiag {

void modTest::TimeOutTick() {}
void modTest::ProgressTick() {}
void modTest::StatusTick() {}
void modTest::DcdTick() {}
void modTest::DataTick() {}
void modTest::GprsDialupTick() {}
void modTest::GprsPingTick() {}
void modTest::GprsHangupTick() {}
void modTest::StartSetTick() {}
void modTest::SetTick() {}
void modTest::UDSetTick() {}
void modTest::OpenPortTick() {}
void modTest::OnDutComm() {}
void modTest::OnCdComm() {}

}  // namespace modemdiag
