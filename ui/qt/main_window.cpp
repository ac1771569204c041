/*
 * The main window, which mirrors the engine's form model. The constructor builds the frames from
 * twip tables, registers the window as a run observer and hooks Render to the event dispatcher's
 * aboutToBlock. After every batch of events, Render brings each registered view in line with its
 * model, writing text, captions, tooltips and palettes only where they differ. Dialogs run modally
 * through RunModal, which raises a flag in the notification model while they are open; the result
 * window and the user guide are modeless and created on first use. Closing ends any dial-up, hangs
 * up and closes the ports. Centring happens on the first show and once more when the window
 * manager's frame margins become known.
 */
#include "ui/qt/main_window.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>

#include "diagnosis/diagnosis.h"
#include "profile/profile_store.h"
#include "runs/log_format.h"
#include "ui/qt/about_box.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/ntf_window.h"
#include "ui/qt/result_window.h"
#include "ui/qt/user_guide_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

// Places the group box by its twip rectangle; the parent owns it.
QGroupBox* AddFrame(QWidget& parent, const char* name, const char* caption, QRect twips) {
    auto* frame = new QGroupBox(caption, &parent);
    frame->setObjectName(name);
    Place(*frame, twips.x(), twips.y(), twips.width(), twips.height());
    return frame;
}

// The palette is set only on a change, so a Render that finds nothing new leaves the widget's
// palette untouched.
void SetBackground(QWidget& widget, const QColor& color) {
    if (widget.palette().color(QPalette::Window) == color) return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

void SetForeground(QWidget& widget, const QColor& color) {
    if (widget.palette().color(QPalette::WindowText) == color) return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(modTest& engine, DeviceOfEntry device_of, QString guide_path,
                       QWidget* parent)
    : QMainWindow(parent),
      engine_(engine),
      device_of_(std::move(device_of)),
      guide_path_(std::move(guide_path)) {
    setObjectName("frmMain");
    setWindowTitle(ToQ(std::string(kAppTitle)));
    SetProgramIcon();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    auto* client = new QWidget(this);
    client->setObjectName("client");
    // The client has a fixed twip size, and the layout's SetFixedSize below makes the window's
    // size follow it plus the menu bar, so the window cannot be resized.
    client->setFixedSize(Px(9870), Px(6795));
    setCentralWidget(client);
    BuildStep1(*AddFrame(*client, "framStep1", "Step 1: DUT (Device Under Test) Settings",
                         {120, 120, 5055, 1215}));
    BuildStep2(
        *AddFrame(*client, "framStep2", "Step 2: Optional Test settings", {120, 1440, 5055, 3375}));
    BuildStep3(*AddFrame(*client, "framStep3", "Step 3: Test", {120, 4920, 5055, 1095}));
    QGroupBox* panel = AddFrame(*client, "framTest", "", {5280, 120, 4455, 5895});
    panel->setFont(WindowFont(true));
    BuildResultPanel(*panel);
    QGroupBox* status = AddFrame(*client, "framStatus", "", {120, 6000, 9615, 630});
    status->setFont(WindowFont(true));
    BuildStatusLine(*status);
    BuildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // This registration is undone in the destructor; through it the engine calls RunEnded when a
    // run finishes.
    engine_.AddObserver(*this);
    ntf_window_ = std::make_unique<NtfWindow>(engine_.ntf, this);
    // After each batch of events, before the loop waits: whatever the engine changed is shown.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // aboutToBlock fires each time the loop is about to wait, so a model change made by any
        // handler or timer is shown without that handler calling Render itself.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &MainWindow::Render);
    }
    // This first Render makes the window's first paint already show the model.
    Render();
}

MainWindow::~MainWindow() { engine_.RemoveObserver(*this); }

void MainWindow::Render() {
    for (const LabelView& view : labels_) RenderLabel(view);
    for (const TextView& view : texts_) {
        const QString text = ToQ(view.model->Text);
        if (view.widget->text() != text) view.widget->setText(text);
        view.widget->setEnabled(view.model->Enabled);
    }
    for (const BarView& view : bars_) {
        // Max is rounded, while Min and Value are truncated. For example, Max 99.6 gives 100 but
        // Value 99.6 gives 99.
        view.widget->setRange(static_cast<int>(view.model->Min),
                              static_cast<int>(std::lround(view.model->Max)));
        view.widget->setValue(static_cast<int>(view.model->Value));
    }
    for (const CheckView& view : checks_) {
        // Only a Value of 1 shows as ticked; any other value, 2 for instance, shows as unticked.
        view.widget->setChecked(view.model->Value == 1);
        view.widget->setEnabled(view.model->Enabled);
    }
    for (const ComboView& view : combos_) RenderCombo(view);
    RenderButton(engine_.form.btnTest, *btn_test_);
    RenderButton(engine_.form.btnViewLog, *btn_view_log_);
    ntf_window_->Render();
}

void MainWindow::RenderLabel(const LabelView& view) {
    QLabel& label = *view.widget;
    const QString caption = ToQ(view.model->Caption);
    QString shown = caption;
    QString tip = ToQ(view.model->ToolTipText);
    int width = label.width();
    // Example: a label at x 100 with max_right 480 whose text is 500 pixels wide gets width 380
    // and is elided to fit 378. Its full caption then becomes the tooltip, unless the model
    // supplies a tooltip of its own.
    if (view.auto_size) {
        // Grows with its text; a right-aligned one grows to the left.
        const QFontMetrics metrics = label.fontMetrics();
        width = std::max(metrics.horizontalAdvance(caption) + 2, view.table_width);
        if (view.max_right >= 0 && label.x() + width > view.max_right) {
            width = std::max(view.max_right - label.x(), view.table_width);
            shown = metrics.elidedText(caption, Qt::ElideRight, width - 2);
            if (tip.isEmpty()) tip = caption;
        }
    }
    if (label.text() != shown) label.setText(shown);
    SetBackground(label, ToQColor(view.model->BackColor, label));
    SetForeground(label, ToQColor(view.model->ForeColor, label));
    if (label.toolTip() != tip) label.setToolTip(tip);
    if (view.auto_size) {
        // A right-aligned label keeps its right edge fixed and grows leftward. For example,
        // right_edge 300 with width 120 puts its left at 180.
        const int left = view.right_edge >= 0 ? view.right_edge - width : label.x();
        if (label.width() != width || label.x() != left) {
            label.setGeometry(left, label.y(), width, label.height());
        }
    }
}

void MainWindow::RenderCombo(const ComboView& view) {
    QComboBox& list = *view.widget;
    const ComboBox& model = *view.model;
    // The entries are compared one by one, and the list is rebuilt only when the count or any text
    // differs. This also keeps the operator's open dropdown from being reset on every Render.
    bool same = list.count() == static_cast<int>(model.List.size());
    for (int i = 0; same && i < list.count(); ++i) {
        same = list.itemText(i) == ToQ(model.List[static_cast<std::size_t>(i)]);
    }
    if (!same) {
        // The blockers stop the clear, the refill and the index change from emitting signals about
        // the list's own changes while it is being brought in line with the model.
        const QSignalBlocker quiet(list);
        list.clear();
        for (const std::string& entry : model.List) {
            list.addItem(ToQ(entry));
            const std::string device = device_of_ ? device_of_(entry) : std::string();
            // An entry for which device_of_ is unset or returns an empty string gets no tooltip.
            if (!device.empty()) list.setItemData(list.count() - 1, ToQ(device), Qt::ToolTipRole);
        }
    }
    if (list.currentIndex() != model.ListIndex) {
        const QSignalBlocker quiet(list);
        list.setCurrentIndex(model.ListIndex);
    }
    const QString tip = ToQ(model.ToolTipText);
    if (list.toolTip() != tip) list.setToolTip(tip);
    list.setEnabled(model.Enabled);
}

void MainWindow::RenderButton(const CommandButton& model, XPButton& widget) {
    const QString caption = ToQ(model.Caption);
    if (widget.Caption() != caption) widget.SetCaption(caption);
    widget.setEnabled(model.Enabled);
    const QString tip = ToQ(model.ToolTipText);
    if (widget.toolTip() != tip) widget.setToolTip(tip);
}

void MainWindow::RunModal(QDialog& dialog) {
    // The flag covers exactly the span of exec, which returns only once the dialog has closed.
    engine_.ntf.modal_window_open = true;
    dialog.exec();
    engine_.ntf.modal_window_open = false;
}

void MainWindow::OpenLogBrowser() {
    // The browser lives on the stack, owned by this window, and is destroyed once its modal loop
    // ends.
    LogBrowser browser(engine_, this);
    RunModal(browser);
}

void MainWindow::OpenAbout() {
    AboutBox about(this);
    RunModal(about);
}

void MainWindow::OpenUserSettings() {
    if (open_user_settings) open_user_settings();
}

// One guide window at a time: opening it again brings the open one forward.
void MainWindow::OpenUserGuide() {
    // The QPointer becomes null when the guide window deletes itself on close, so the next open
    // creates a new one. It has no parent, so it is a separate top-level window.
    if (user_guide_ == nullptr) {
        user_guide_ = new UserGuideWindow(guide_path_);
        user_guide_->setAttribute(Qt::WA_DeleteOnClose);
    }
    user_guide_->show();
    user_guide_->raise();
    user_guide_->activateWindow();
}

// A run that reached no modem has no log to show: its box said why.
void MainWindow::RunEnded(const RunRecord& record,
                          const std::vector<diagnosis::Diagnosis>& diagnoses) {
    if (record.log.written) ShowResult(record, diagnoses);
}

void MainWindow::ShowResult(const RunRecord& record,
                            const std::vector<diagnosis::Diagnosis>& diagnoses) {
    // The window is created once, without an owner, and reused for every run that follows.
    if (result_window_ == nullptr) result_window_ = std::make_unique<ResultWindow>(nullptr);
    ShowRunResult(*result_window_, record, diagnoses, engine_.environment().home, *this);
}

// The ports close and the program ends at once, even in the middle of a run: no log is written.
// A dial-up under way ends too, and the link it may have brought up is hung up.
void MainWindow::closeEvent(QCloseEvent* event) {
    // The ports are closed last, after the dial-up has ended and any leftover link has been hung
    // up.
    engine_.EndDialup();
    engine_.HangUpLeftLink();
    engine_.ClosePorts();
    event->accept();
    // Closing the guide deletes it, because of WA_DeleteOnClose. The result window is only hidden;
    // its unique_ptr frees it together with this window.
    if (user_guide_ != nullptr) user_guide_->close();
    if (result_window_ != nullptr) result_window_->hide();
    // Ending a loop that does not run would leave the next one to return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // centred_ limits this centring to the first show.
    if (centred_) return;
    centred_ = true;
    CentreOnScreen();
}

// A window manager draws its frame only once the window is on the screen: when the frame's size
// is first known (the window moved into its frame, or was activated), the window is centred
// again, frame and all.
void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    CentreInFrame();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) CentreInFrame();
    return handled;
}

void MainWindow::CentreInFrame() {
    // This runs at most once, and only after the first centring. Until the platform reports
    // non-zero frame margins, each move or activation returns here without doing anything.
    if (!centred_ || framed_ || windowHandle() == nullptr) return;
    if (windowHandle()->frameMargins().isNull()) return;
    framed_ = true;
    CentreOnScreen();
}

void MainWindow::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QSize frame = FrameOnScreen(*this).size();
    // Example: an available area of 1920 by 1040 has its centre at (960, 520), and a 700 by 520
    // frame then goes to (610, 260).
    MoveFrameTo(*this, screen->availableGeometry().center() -
                           QPoint(frame.width() / 2, frame.height() / 2));
}

}  // namespace modemdiag
