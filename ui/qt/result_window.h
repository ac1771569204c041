// frmResult: one report with its file path, and a link that opens a mail to technical support.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "profile/comparison.h"
#include "runs/run_record.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace modemdiag {

class SettingsPanel;
class WhyPanel;
class XPButton;

// The maker's addresses; MODEMDIAG_SUPPORT_MAIL and MODEMDIAG_DEVELOPERS_MAIL replace them.
std::string SupportMailAddress();
std::string DevelopersMailAddress();
// The link as the mail program is given it, subject spaces and key case as they are.
std::string MailLink(const std::string& support, const std::string& developers);
// What the box says when no mail program takes the link.
std::string NoMailProgramText(const std::string& support, const std::string& developers);
// Hands a mail link to the desktop's mail program; false when the desktop has none.
bool OpenMailProgram(const QUrl& link);

class ResultWindow : public QDialog {
    Q_OBJECT

public:
    explicit ResultWindow(QWidget* parent);

    // The path box shows what it is given, a path or the reason there is none.
    void Fill(const QString& path, const QString& report);
    // The "Why" panel below the report, shown only when the run raised codes.
    void ShowWhy(const std::vector<diagnosis::Diagnosis>& diagnoses);
    // The "Settings" panel beside it, shown only when a profile applied to the run.
    void ShowSettings(const std::optional<profile::SettingsCheck>& check);
    void CentreOver(const QWidget& owner);
    // Opens the mail link; without a mail program, a box gives the addresses to write to.
    void OpenMailLink();

    QString path_text() const;
    QString report_text() const;
    // How a link reaches the system, false when no program took it; tests look at the link
    // instead.
    std::function<bool(const QUrl&)> open_url;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* txtFilePath_;
    QPlainTextEdit* txtResult_;
    XPButton* btnOK_;
    QLabel* lblTS_;
    WhyPanel* why_;
    SettingsPanel* settings_;
    // Lays out the report and the panels shown below it, side by side.
    void PlacePanels();
};

// A run's result as the operator reads it: its log, why its codes were raised and, beside them,
// how its settings compare with its modem's profile under `home`; shown over `owner`.
void ShowRunResult(ResultWindow& window, const RunRecord& record,
                   const std::vector<diagnosis::Diagnosis>& diagnoses, const std::string& home,
                   const QWidget& owner);

}  // namespace modemdiag
