/*
 * A modal dialog that lists the .txt logs of the engine's log folder, sorted by name, and opens,
 * deletes or compares them. Buttons, double click and Enter all lead to OpenSelected,
 * DeleteSelected or CompareSelected. Open and Delete take their path from SelectedPath, so they
 * act only on an item that is both current and selected. Opened logs and comparisons go out
 * through the show_log and show_comparison hooks, which the constructor points at a modal
 * ResultWindow and a caller may replace. Each activation moves the dialog next to its owner and
 * re-reads the folder, and each delete re-reads it too, so the list follows the disk.
 */
#include "ui/qt/log_browser.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>

#include "diagnosis/diagnosis.h"
#include "profile/comparison.h"
#include "runs/log_format.h"
#include "ui/qt/result_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

// Each button sits in the right-hand column, at left 3300 and 750 by 390 twips, with only `top`
// changing. The dialog owns it as its parent; the caller keeps the pointer only to connect its
// click.
XPButton* AddButton(QWidget& parent, const char* name, const char* caption, int top) {
    auto* button = new XPButton(&parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->SetColorStyle(2);
    Place(*button, 3300, top, 750, 390);
    return button;
}

}  // namespace

LogBrowser::LogBrowser(modTest& engine, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), engine_(engine) {
    setObjectName("frmLogTst");
    setWindowTitle("Test Logs");
    setFont(WindowFont());
    // The size is given in twips and converted by Px, as every Place call does, so the dialog
    // matches the twip layout of its children.
    setFixedSize(Px(4245), Px(5520));
    fLstLogs_ = new QListWidget(this);
    fLstLogs_->setObjectName("fLstLogs");
    Place(*fLstLogs_, 120, 120, 3000, 5160);
    // Ctrl-click picks a second log to compare with the first.
    fLstLogs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(fLstLogs_, &QListWidget::itemDoubleClicked, this, &LogBrowser::OpenSelected);
    // The filter lets eventFilter catch Enter on the list before the list handles the key itself.
    fLstLogs_->installEventFilter(this);
    connect(AddButton(*this, "btnOpen", "Open", 120), &XPButton::clicked, this,
            &LogBrowser::OpenSelected);
    connect(AddButton(*this, "btnDelete", "Delete", 600), &XPButton::clicked, this,
            &LogBrowser::DeleteSelected);
    XPButton* compare = AddButton(*this, "btnCompare", "Compare", 1080);
    compare->setToolTip("Compare settings: the two selected logs' Modem Settings, side by side");
    connect(compare, &XPButton::clicked, this, &LogBrowser::CompareSelected);
    connect(AddButton(*this, "btnClose", "Close", 4920), &XPButton::clicked, this,
            &QDialog::accept);
    // The result window lives on the stack and runs with exec, so this call returns only once the
    // operator closes it. A log that ReadLog cannot parse is still shown as text, only without the
    // diagnosis.
    show_log = [this](const std::string& path, const std::string& content) {
        ResultWindow result(this);
        result.Fill(ToQ(path), ToQ(content));
        // A log mailed back or kept from an earlier run still says why its codes were raised.
        RunRecord record;
        std::string not_a_log;
        if (ReadLog(content, &record, &not_a_log)) result.ShowWhy(diagnosis::Diagnose(record));
        if (parentWidget() != nullptr) result.CentreOver(*parentWidget());
        result.exec();
    };
    show_comparison = [this](const std::string& title, const std::string& aligned) {
        ResultWindow result(this);
        result.setWindowTitle("Compare settings");
        result.Fill(ToQ(title), ToQ(aligned));
        if (parentWidget() != nullptr) result.CentreOver(*parentWidget());
        result.exec();
    };
    Reload();
}

void LogBrowser::Reload() {
    // The current entry's name is kept across the clear so the same file stays current after a
    // reload. If that file was deleted meanwhile, Select finds nothing and the first row is taken
    // instead.
    const QString current =
        fLstLogs_->currentItem() != nullptr ? fLstLogs_->currentItem()->text() : QString();
    fLstLogs_->clear();
    // Only regular files matching *.txt are listed, in name order.
    fLstLogs_->addItems(
        QDir(ToQ(engine_.run.sLogDir)).entryList({"*.txt"}, QDir::Files, QDir::Name));
    // The list shows its first entry as the current one: it is selected for real, so that Open,
    // Delete and Enter act on what is seen.
    if (!current.isEmpty()) Select(current);
    if (fLstLogs_->currentItem() == nullptr && fLstLogs_->count() > 0) fLstLogs_->setCurrentRow(0);
}

QStringList LogBrowser::Entries() const {
    QStringList names;
    for (int i = 0; i < fLstLogs_->count(); ++i) names << fLstLogs_->item(i)->text();
    return names;
}

void LogBrowser::Select(const QString& name) {
    const auto found = fLstLogs_->findItems(name, Qt::MatchExactly);
    fLstLogs_->setCurrentItem(found.isEmpty() ? nullptr : found.front());
}

// Both checks are needed: after a Ctrl-click takes the current item out of the selection, that
// item is still current but not selected, and then nothing is opened or deleted.
std::string LogBrowser::SelectedPath() {
    const QListWidgetItem* item = fLstLogs_->currentItem();
    if (item == nullptr || !item->isSelected()) return {};
    // The folder and the name are joined without adding a separator. The path is kept in
    // sLogFilePath even when the file turns out to be gone; only the return value is empty then.
    sLogFilePath = engine_.run.sLogDir + FromQ(item->text());
    return QFileInfo(ToQ(sLogFilePath)).isFile() ? sLogFilePath : std::string();
}

void LogBrowser::OpenSelected() {
    const std::string path = SelectedPath();
    if (path.empty()) return;
    clsFileControl& file = engine_.run.FileCtl;
    // The engine's file control reports failures as ComponentError. After a failure the handler
    // still tries to close the file, then reports the first failure and shows nothing.
    try {
        file.FilePath = path;
        file.OpenFileForRead();
        sLogFileContent = file.ReadFile();
        file.CloseFile();
    } catch (const ComponentError& failure) {
        Attempt([&] { file.CloseFile(); });
        ReportFailure(failure);
        return;
    }
    show_log(path, sLogFileContent);
}

void LogBrowser::DeleteSelected() {
    const std::string path = SelectedPath();
    if (path.empty()) return;
    // Answering No returns before Reload, so the list and its selection stay as they were.
    if (!engine_.dialogs().AskYesNo(
            BoxIcon::kQuestion, "Are you sure you want to delete the selected file?", kAppTitle)) {
        return;
    }
    try {
        // The file delete takes * and ? as wildcards: a name holding them would take its
        // neighbours with it, so such a file alone is removed by its exact name.
        if (path.find_first_of("*?", engine_.run.sLogDir.size()) == std::string::npos) {
            engine_.run.FileCtl.DeleteFile(path);
        } else if (!QFile::remove(ToQ(path))) {
            // A failed exact-name removal is raised as a ComponentError, so both kinds of delete
            // failure end in the same warning.
            throw ComponentError(kErrPermissionDenied, "Permission denied");
        }
    } catch (const ComponentError& failure) {
        ReportFailure(failure);
    }
    // The list is re-read whether the delete succeeded or failed, so it shows what the folder now
    // holds.
    Reload();
}

void LogBrowser::CompareSelected() {
    QStringList names;
    for (const QListWidgetItem* item : fLstLogs_->selectedItems()) names << item->text();
    names.sort();  // the older log first: the names hold the date
    // The count is taken from the selection itself: one log, or three or more, gets the warning
    // and nothing is compared.
    if (names.size() != 2) {
        engine_.dialogs().Warning("Select two logs (Ctrl+click) to compare their settings.");
        return;
    }
    std::string sections[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = engine_.run.sLogDir + FromQ(names[i]);
        QFile file(ToQ(path));
        RunRecord record;
        std::string why;
        // Each log is read whole and parsed. The first one that cannot be opened or parsed stops
        // the comparison with a warning naming it.
        if (!file.open(QIODevice::ReadOnly) ||
            !ReadLog(file.readAll().toStdString(), &record, &why)) {
            engine_.dialogs().Warning(FromQ(names[i]) + " cannot be read as a test log.");
            return;
        }
        sections[i] = std::move(record.settings_log);
    }
    // The title marks the first, older log with "<" and the second with ">".
    show_comparison("< " + FromQ(names[0]) + "   > " + FromQ(names[1]),
                    profile::AlignedText(profile::AlignSettings(sections[0], sections[1])));
}

void LogBrowser::ReportFailure(const ComponentError& failure) {
    engine_.dialogs().Warning(ErrorBoxText(failure));
}

// Enter on the list opens the selected log, as a double click does.
bool LogBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fLstLogs_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only Return and Enter are consumed, by returning true, so the list does not act on them
        // as well. Every other key passes through to the list.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Each activation, the return from the result window included, puts the browser back beside
// the main window and re-reads the folder.
bool LogBrowser::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        if (const QWidget* owner = parentWidget()) {
            // The dialog's frame is placed 210 by 750 twips below and to the right of the owner's
            // frame corner.
            MoveFrameTo(*this, FrameOnScreen(*owner).topLeft() + QPoint(Px(210), Px(750)));
        }
        Reload();
    }
    return QDialog::event(event);
}

}  // namespace modemdiag
