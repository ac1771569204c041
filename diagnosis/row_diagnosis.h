// Which diagnosis stands for a row of the result panel: the reports and the fleet's database ask
// the same question of a run's record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "runs/run_record.h"

namespace modemdiag::diagnosis {

// The diagnosis of the code `result` raised first (one diagnosis stands for each code of the run,
// in order), or null when the row raised none.
inline const Diagnosis* RowDiagnosis(const RunRecord& record, const StepResult& result,
                                     const std::vector<Diagnosis>& diagnoses) {
    if (result.code.empty()) return nullptr;
    const auto raised = std::find(record.codes.begin(), record.codes.end(), result.code);
    const auto index = static_cast<std::size_t>(raised - record.codes.begin());
    if (raised == record.codes.end() || index >= diagnoses.size()) return nullptr;
    return &diagnoses[index];
}

}  // namespace modemdiag::diagnosis
