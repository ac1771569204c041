/*
 * Links the main window to the fleet database. The target is resolved from --db or the saved
 * setting, and a Database entry is added to the Tools menu. As a run observer on the engine, it
 * stamps each run's id and start time and sends the finished run's report from a background
 * thread. The thread posts its delivery line back to the window's thread with a queued call, and
 * Told shows it in the status bar. At most one send is in flight, since both a new run's end and
 * the destructor join the previous thread first; a run is sent only if RunStarting gave it an id.
 */
#include "app/modemdiag/window_database.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <cstdio>

#include "app/headless/run_report.h"
#include "app/modemdiag/run_delivery.h"
#include "app_version.h"
#include "store/database.h"

namespace modemdiag::app {

namespace {

// The local time now, ISO 8601 with its offset from UTC, as the reports give it.
std::string LocalTimeNow() {
    // Converting to its own offset keeps an explicit UTC offset in the ISO text instead of a bare
    // local time.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

}  // namespace

WindowDatabase::WindowDatabase(QMainWindow& window, Program& program, std::string db_option)
    : window_(window), program_(program), db_option_(std::move(db_option)) {
    // Registered here and removed in the destructor, after any send has finished.
    program_.engine().AddObserver(*this);
    Resolve();
    // The entry goes into each menu named mnuTools; with none, the dialog cannot be opened.
    for (QMenu* menu : window_.menuBar()->findChildren<QMenu*>()) {
        if (menu->objectName() != "mnuTools") continue;
        menu->addAction("Database", &window_, [this] { OpenSettings(); })
            ->setObjectName("mnuDatabase");
    }
}

WindowDatabase::~WindowDatabase() {
    // Joins first: the thread captured `this` and must finish before the observer goes away.
    if (sending_.joinable()) sending_.join();
    program_.engine().RemoveObserver(*this);
}

// On failure problem_ keeps the reason and the URL is cleared, so RunEnded sends nothing until a
// later Resolve succeeds.
void WindowDatabase::Resolve() {
    problem_.clear();
    if (!ResolveDbTarget(db_option_, program_.engine().environment().home, &target_, &problem_)) {
        target_.url.clear();
    }
}

// A fresh id for each run; RunEnded needs it to send anything.
void WindowDatabase::RunStarting() {
    run_id_ = store::NewRunId();
    started_ = LocalTimeNow();
}

void WindowDatabase::RunEnded(const RunRecord& record,
                              const std::vector<diagnosis::Diagnosis>& diagnoses) {
    if (target_.url.empty() || run_id_.empty()) return;
    const frmMain& form = program_.engine().form;
    RunReport report = ReportOf(record, diagnoses);
    report.version = kAppVersionText;
    report.started = started_;
    report.ended = LocalTimeNow();
    // The DUT is port 0; the port-1 report is added only when chkCSD is 1.
    report.dut = {form.cmbPort[0].Text(), program_.DeviceOf(form.cmbPort[0].Text())};
    if (form.chkCSD.Value == 1) {
        report.cd = PortReport{form.cmbPort[1].Text(), program_.DeviceOf(form.cmbPort[1].Text())};
    }
    report.exit_status = RunExitStatus(record);
    // One run on its way at a time; the window stays usable meanwhile.
    if (sending_.joinable()) sending_.join();
    // The target, id, report, record and diagnoses are copied into the thread, so a later run or
    // settings change cannot alter what is sent. `this` is used only to post the result back.
    sending_ = std::thread([this, target = target_, id = run_id_, report, record, diagnoses] {
        const store::Delivery delivery = SendFinishedRun(target, id, report, record, diagnoses);
        const std::string line = store::DeliveryLine(delivery, store::Outbox(target.outbox));
        // A queued call, so Told and the status bar run on the window's thread, not the sender's.
        QMetaObject::invokeMethod(
            &window_, [this, line] { Told(line); }, Qt::QueuedConnection);
    });
    // Cleared so a second end without a new start sends nothing twice.
    run_id_.clear();
}

// An empty line clears the status and resets told_, so the next failure is written to stderr
// again.
void WindowDatabase::Told(const std::string& line) {
    if (line.empty()) {
        told_ = false;
        window_.statusBar()->clearMessage();
        return;
    }
    // Said once on the terminal while the database stays away; the status line keeps the count.
    if (!told_) std::fprintf(stderr, "modemdiag: %s\n", line.c_str());
    told_ = true;
    window_.statusBar()->showMessage(QString::fromStdString(line));
}

// Both fields start from the saved settings; the station field shows the target's host as its
// placeholder.
void WindowDatabase::OpenSettings() {
    const std::string home = program_.engine().environment().home;
    QDialog dialog(&window_);
    dialog.setObjectName("frmDatabase");
    dialog.setWindowTitle("Database");
    auto* form = new QFormLayout(&dialog);
    auto* url = new QLineEdit(QString::fromStdString(SavedSetting(home, kDbUrlKey)), &dialog);
    url->setObjectName("txtDbUrl");
    url->setPlaceholderText("postgresql://station@server/fleet?sslmode=verify-full");
    url->setMinimumWidth(380);
    auto* station = new QLineEdit(QString::fromStdString(SavedSetting(home, kStationKey)), &dialog);
    station->setObjectName("txtStation");
    station->setPlaceholderText(QString::fromStdString(target_.host));
    form->addRow("Database URL:", url);
    form->addRow("Station name:", station);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An empty URL is accepted. A non-empty one must pass UrlProblem; otherwise a warning shows
    // and the dialog stays open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string given = url->text().trimmed().toStdString();
        // The password belongs in ~/.pgpass: the settings file is no place for it.
        if (const std::string why = given.empty() ? "" : store::UrlProblem(given); !why.empty()) {
            QMessageBox::warning(&dialog, "Database", QString::fromStdString(why));
            return;
        }
        dialog.accept();
    });
    // Cancel changes nothing. OK saves both trimmed fields and resolves again, so the next run
    // uses them.
    if (dialog.exec() != QDialog::Accepted) return;
    SaveSetting(home, kDbUrlKey, url->text().trimmed().toStdString());
    SaveSetting(home, kStationKey, station->text().trimmed().toStdString());
    Resolve();
}

}  // namespace modemdiag::app
