/*
 * Finishes the report of an ended engine's run from the form and the program. It also explains a
 * modem that could not be reached.
 */
#include "app/modemdiag/run_outcome.h"

#include "app/headless/run_report.h"
#include "app/modemdiag/report_output.h"
#include "app_version.h"
#include "serial/port_holder.h"
#include "serial/port_survey.h"

namespace modemdiag::app {

RunReport EngineRunReport(const modTest& engine, const Program& program,
                          const std::string& started) {
    const RunRecord& record = engine.record();
    const frmMain& form = engine.form;
    // ReportOf leaves out the version, the times, the ports and the exit status, so they are
    // filled in here.
    RunReport report = ReportOf(record, engine.diagnoses());
    report.version = kAppVersionText;
    report.started = started;
    report.ended = LocalTimeNow();
    // The DUT is always the first port's selection; the CD is reported only when its data-call box
    // is ticked.
    report.dut = {form.cmbPort[0].Text(), program.DeviceOf(form.cmbPort[0].Text())};
    if (form.chkCSD.Value == 1) {
        report.cd = PortReport{form.cmbPort[1].Text(), program.DeviceOf(form.cmbPort[1].Text())};
    }
    report.exit_status = RunExitStatus(record);
    return report;
}

diagnosis::Diagnosis UnreachableWhy(const modTest& engine, const Program& program) {
    const RunRecord& record = engine.record();
    // The unreachable side picks the port: the CD link means the second port, and any other value
    // means the first.
    const bool cd = record.unreachable == RunLink::kCd;
    const std::string port = engine.form.cmbPort[cd ? 1 : 0].Text();
    const std::string device = program.DeviceOf(port);
    // The label, port, device, the device's port problem and the kind of its missing AT port all
    // go to DiagnoseUnreachable.
    return diagnosis::DiagnoseUnreachable({cd ? "second modem" : "modem", port, device,
                                           PortProblem(device), NoAtPortKind(RoleOf(device))});
}

}  // namespace modemdiag::app
