/*
 * Builds the result dialog: a read-only path box, a report box, optional "Why" and "Settings"
 * panels that share the lower part of the report's room, an OK button, and a label that opens a
 * mail to technical support. ShowRunResult uses it in order. Fill sets the path and report,
 * ShowWhy and ShowSettings each show or hide one panel and call PlacePanels, and then the window
 * is centred, shown and raised. A release over the label reaches eventFilter, which calls
 * OpenMailLink. That goes through open_url, so tests can replace it, and shows a box with the
 * addresses when open_url returns false.
 */
#include "ui/qt/result_window.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <cstdlib>

#include "base/dialogs.h"
#include "profile/profile_store.h"
#include "runs/log_format.h"
#include "ui/qt/qt_dialogs.h"
#include "ui/qt/settings_panel.h"
#include "ui/qt/why_panel.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

// An empty variable counts as unset, so the fallback is used both when the name is absent and when
// it is set to nothing.
std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The base and the text take the tooltip colours together, so the text stays readable on the new
// background.
void InfoBackground(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget.setPalette(palette);
}

}  // namespace

std::string SupportMailAddress() { return EnvOr("MODEMDIAG_SUPPORT_MAIL", "support@zolv.com"); }

std::string DevelopersMailAddress() {
    return EnvOr("MODEMDIAG_DEVELOPERS_MAIL", "developers@zolv.com");
}

std::string MailLink(const std::string& support, const std::string& developers) {
    return "mailto:" + support + "?SUBJECT=Tavrel - Modem Diagnostic Log&CC=" + developers;
}

std::string NoMailProgramText(const std::string& support, const std::string& developers) {
    return "No mail program was found on this computer.\n\nPlease send the test log by e-mail to " +
           support + ", with a copy to " + developers + ".";
}

// The desktop's own tools are asked first: handed a link it has no program for, the desktop's
// opener starts nothing and says so to no one.
bool OpenMailProgram(const QUrl& link) {
    // This asks which program is the default for mailto links. An empty answer from a query that
    // started, finished and exited normally means none is set.
    QProcess query;
    query.start("xdg-mime", {"query", "default", "x-scheme-handler/mailto"});
    if (query.waitForStarted(3000) && query.waitForFinished(5000) &&
        query.exitStatus() == QProcess::NormalExit &&
        query.readAllStandardOutput().trimmed().isEmpty()) {
        // This is the only case that returns false without trying. A query that fails to start,
        // times out or crashes falls through to the desktop opener, which then decides alone.
        return false;
    }
    // A query still running after its five-second wait is killed here.
    if (query.state() != QProcess::NotRunning) query.kill();
    return QDesktopServices::openUrl(link);
}

// open_url starts as OpenMailProgram; it is a public member, so it can be replaced after
// construction.
ResultWindow::ResultWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      open_url(OpenMailProgram) {
    setObjectName("frmResult");
    setWindowTitle("Test Result");
    setFont(WindowFont());
    setFixedSize(Px(6765), Px(8715));

    txtFilePath_ = new QLineEdit(this);
    txtFilePath_->setObjectName("txtFilePath");
    Place(*txtFilePath_, 120, 120, 6500, 285);
    txtFilePath_->setReadOnly(true);
    InfoBackground(*txtFilePath_);

    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName("txtResult");
    Place(*txtResult_, 120, 390, 6500, 7500);
    txtResult_->setReadOnly(true);
    txtResult_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtResult_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtResult_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InfoBackground(*txtResult_);

    // OK accepts the dialog, which only hides it; the same window can be filled and shown again.
    btnOK_ = new XPButton(this);
    btnOK_->setObjectName("btnOK");
    Place(*btnOK_, 5760, 8160, 750, 375);
    btnOK_->SetColorStyle(2);
    btnOK_->SetCaption("OK");
    connect(btnOK_, &XPButton::clicked, this, &QDialog::accept);

    lblTS_ = new QLabel("Write e-mail to Zolv Technical Support", this);
    lblTS_->setObjectName("lblTS");
    Place(*lblTS_, 240, 8160, 3375, 195);
    lblTS_->setFont(WindowFont(true));
    // This resizes the label to its caption in the bold face, so the hand cursor and the click
    // cover the text rather than the whole placed width.
    lblTS_->adjustSize();
    QPalette palette = lblTS_->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblTS_->setPalette(palette);
    lblTS_->setCursor(Qt::PointingHandCursor);
    lblTS_->installEventFilter(this);

    // Both panels start hidden. The Settings panel gets no place until PlacePanels runs.
    why_ = new WhyPanel(this);
    Place(*why_, 120, 5850, 6500, 2100);
    why_->hide();
    settings_ = new SettingsPanel(this);
    settings_->hide();
}

void ResultWindow::ShowWhy(const std::vector<diagnosis::Diagnosis>& diagnoses) {
    why_->Fill(diagnoses);
    // The panel is filled even from an empty list, then hidden. PlacePanels then gives the report
    // back its full height.
    why_->setVisible(!diagnoses.empty());
    PlacePanels();
}

void ResultWindow::ShowSettings(const std::optional<profile::SettingsCheck>& check) {
    // Without a check the panel keeps its earlier text, but it is hidden.
    if (check) settings_->Fill(*check);
    settings_->setVisible(check.has_value());
    PlacePanels();
}

void ResultWindow::PlacePanels() {
    // isHidden, not isVisible: the window itself may not be shown yet.
    const bool why = !why_->isHidden(), settings = !settings_->isHidden();
    // The report gives the panels the lower part of its room; two share it half and half.
    Place(*txtResult_, 120, 390, 6500, why || settings ? 5400 : 7500);
    // With both panels shown, each gets 3200 of the 6500 width, at 120 and at 3420, leaving 100
    // between them. With one shown, it gets the full 6500. Both are placed either way, so showing
    // a hidden one later needs only another PlacePanels.
    if (why && settings) {
        Place(*why_, 120, 5850, 3200, 2100);
        Place(*settings_, 3420, 5850, 3200, 2100);
    } else {
        Place(*why_, 120, 5850, 6500, 2100);
        Place(*settings_, 120, 5850, 6500, 2100);
    }
}

void ResultWindow::Fill(const QString& path, const QString& report) {
    txtFilePath_->setText(path);
    QString shown = report;
    // CR LF pairs become LF alone, so report_text returns LF line ends, not the text as given.
    shown.replace("\r\n", "\n");
    txtResult_->setPlainText(shown);
}

QString ResultWindow::path_text() const { return txtFilePath_->text(); }

QString ResultWindow::report_text() const { return txtResult_->toPlainText(); }

void ResultWindow::CentreOver(const QWidget& owner) { modemdiag::CentreOver(*this, owner); }

void ResultWindow::OpenMailLink() {
    const std::string support = SupportMailAddress();
    const std::string developers = DevelopersMailAddress();
    // Tolerant mode accepts the raw spaces of the subject. A true result means a program took the
    // link, and nothing more is shown.
    if (open_url(QUrl(ToQ(MailLink(support, developers)), QUrl::TolerantMode))) return;
    const auto box = MakeBox(QMessageBox::Information, ToQ(std::string(kAppTitle)),
                             ToQ(NoMailProgramText(support, developers)), QMessageBox::Ok, this);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the addresses can be copied
    box->exec();
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a button release over the label opens the mail. The event is consumed there, and every
    // other event goes on to the base filter.
    if (watched == lblTS_ && event->type() == QEvent::MouseButtonRelease) {
        OpenMailLink();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowRunResult(ResultWindow& window, const RunRecord& record,
                   const std::vector<diagnosis::Diagnosis>& diagnoses, const std::string& home,
                   const QWidget& owner) {
    // Fill comes first, then each panel. Each Show call lays out the panels again, so by the time
    // the window appears the report's height fits whichever panels are shown.
    window.Fill(ToQ(ShownLogPath(record.log)), ToQ(LogText(record)));
    window.ShowWhy(diagnoses);
    // Beside the log, never in it: the profile of the modem, when there is one.
    window.ShowSettings(profile::CheckRunSettings(record, home, {}).check);
    // The window is centred before show, so it appears in place; raise lifts it over the owner
    // when it was already open.
    window.CentreOver(owner);
    window.show();
    window.raise();
}

}  // namespace modemdiag
