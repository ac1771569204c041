// frmLogTst: lists the logs of the log folder, opens one in the result window, deletes one.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "engine/mod_test.h"

class QListWidget;

namespace modemdiag {

class XPButton;

class LogBrowser : public QDialog {
    Q_OBJECT

public:
    LogBrowser(modTest& engine, QWidget* owner);

    // Re-reads the folder: a log written or deleted meanwhile shows at once.
    void Reload();
    QStringList Entries() const;
    void Select(const QString& name);
    void OpenSelected();
    void DeleteSelected();
    // The settings sections of the two selected logs, aligned command by command.
    void CompareSelected();

    std::string sLogFilePath;
    std::string sLogFileContent;
    // Shows an opened log; by default the result window, modal over this one.
    std::function<void(const std::string& path, const std::string& content)> show_log;
    // Shows two logs' settings aligned (`title` names both); by default in the result window.
    std::function<void(const std::string& title, const std::string& aligned)> show_comparison;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected log's full path; empty when none is selected or it is gone.
    std::string SelectedPath();
    void ReportFailure(const ComponentError& failure);

    modTest& engine_;
    QListWidget* fLstLogs_;
};

}  // namespace modemdiag
