// A finished run to the fleet's database: the one call a command makes per run (per DUT when
// several modems are tested at once), after the run's own reports.
#pragma once

#include <string>
#include <vector>

#include "app/modemdiag/db_target.h"
#include "app/modemdiag/report_run.h"
#include "store/run_store.h"

namespace modemdiag::app {

// Sends the run (`run_id` made when it started, `report` filled as for --json) to the target's
// database; it waits in the outbox when the database does not take it. Nothing of the run
// itself depends on the outcome.
store::Delivery SendFinishedRun(const DbTarget& target, const std::string& run_id,
                                const RunReport& report, const RunRecord& record,
                                const std::vector<diagnosis::Diagnosis>& diagnoses);

}  // namespace modemdiag::app
