/*
 * Packs a finished run into a stored run and hands it to the store for delivery to the target's
 * database. The stored run carries the run's origin, its record, its diagnoses, the JSON report
 * and, when written, its log text.
 */
#include "app/modemdiag/run_delivery.h"

#include "runs/log_format.h"
#include "store/stored_run.h"

namespace modemdiag::app {

store::Delivery SendFinishedRun(const DbTarget& target, const std::string& run_id,
                                const RunReport& report, const RunRecord& record,
                                const std::vector<diagnosis::Diagnosis>& diagnoses) {
    // The origin joins the target's station and host with the report's DUT port, times, version
    // and exit status.
    store::RunOrigin origin{run_id,          target.station,    target.host,
                            report.dut.port, report.dut.device, report.started,
                            report.ended,    report.version,    report.exit_status};
    // The log as its file got it: the text and the line end that closes the append.
    std::optional<std::string> log;
    // With no log written, the stored run goes without one.
    if (record.log.written) log = LogText(record) + "\r\n";
    const store::StoredRun run = store::StoredRunOf(record, diagnoses, std::move(origin),
                                                    JsonReport(report), std::move(log));
    return store::DeliverRun(target.url, store::Outbox(target.outbox), run);
}

}  // namespace modemdiag::app
