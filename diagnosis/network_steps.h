// Why the network steps failed: registration (0031) and signal strength (0032).
#pragma once

#include "diagnosis/diagnosis.h"

namespace modemdiag::diagnosis {

Diagnosis RegistrationFailure(const RunRecord& record);
Diagnosis SignalFailure(const RunRecord& record);

}  // namespace modemdiag::diagnosis
