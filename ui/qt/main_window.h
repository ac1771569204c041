// frmMain: the main window. It renders the engine's controls model after every batch of events,
// writes the operator's edits back into it, and forwards clicks and menus to the engine.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mod_test.h"
#include "ui/qt/user_guide_window.h"

class QCheckBox;
class QDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace modemdiag {

class NtfWindow;
class ResultWindow;
class XPButton;

// The device a port list entry ("COM3") leads to, shown as the entry's tooltip.
using DeviceOfEntry = std::function<std::string(const std::string& entry)>;

class MainWindow : public QMainWindow, private RunObserver {
    Q_OBJECT

public:
    MainWindow(modTest& engine, DeviceOfEntry device_of, QString guide_path,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Brings every widget in line with the model; cheap when nothing changed.
    void Render();

    // The hidden frame's buttons: operations of the window, never shown.
    void btnConnMdm0_Click() { engine_.btnConnMdm0_Click(); }
    void btnConnMdm1_Click() { engine_.btnConnMdm1_Click(); }
    void btnFac_Click() { engine_.btnFac_Click(); }

    void OpenLogBrowser();
    void OpenAbout();
    void OpenUserGuide();
    void OpenUserSettings();
    // The result of a run: its log and why its codes were raised. Modeless, without owner; the
    // main window stays usable.
    void ShowResult(const RunRecord& record, const std::vector<diagnosis::Diagnosis>& diagnoses);

    ResultWindow* result_window() const { return result_window_.get(); }
    UserGuideWindow* user_guide_window() const { return user_guide_; }
    NtfWindow* ntf_window() const { return ntf_window_.get(); }
    XPButton* test_button() const { return btn_test_; }

    // frmUDSet belongs to its own window; the Tools menu opens it through this.
    std::function<void()> open_user_settings;
    // The line's window, testing every present port the chosen numbers file gives a number.
    std::function<void()> open_test_line;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RunEnded(const RunRecord& record,
                  const std::vector<diagnosis::Diagnosis>& diagnoses) override;

    struct LabelView {
        const Label* model;
        QLabel* widget;
        bool auto_size;
        int table_width;  // an auto-sized label is never narrower than its table says
        int right_edge;   // kept by a right-aligned label that grows
        int max_right;    // a growing label ends here and elides the rest; -1: no limit
    };
    struct TextView {
        TextBox* model;
        QLineEdit* widget;
    };
    struct BarView {
        const ProgressBar* model;
        QProgressBar* widget;
    };
    struct CheckView {
        CheckBox* model;
        QCheckBox* widget;
    };
    struct ComboView {
        ComboBox* model;
        QComboBox* widget;
    };

    // Builders of the window's parts, each from its table.
    void BuildStep1(QWidget& frame);
    void BuildStep2(QWidget& frame);
    void BuildStep3(QWidget& frame);
    void BuildResultPanel(QWidget& frame);
    void BuildStatusLine(QWidget& frame);
    void BuildMenus();
    QLabel* AddLabel(QWidget& parent, const char* name, const Label& model, QRect twips,
                     Qt::Alignment alignment, bool auto_size, int max_right_twips = -1);
    QLineEdit* AddTextBox(QWidget& parent, const char* name, TextBox& model, QRect twips);
    QComboBox* AddPortList(QWidget& parent, int index, QRect twips);
    QCheckBox* AddCheckBox(QWidget& parent, const char* name, CheckBox& model, QRect twips);
    void Remember(QCheckBox& box, CheckBox& model, const char* key);
    XPButton* AddXPButton(QWidget& parent, const char* name, QRect twips);

    void RenderLabel(const LabelView& view);
    void RenderCombo(const ComboView& view);
    void RenderButton(const CommandButton& model, XPButton& widget);
    // Opens a modal window owned by this one; the notification window may not show meanwhile.
    void RunModal(QDialog& dialog);

    modTest& engine_;
    DeviceOfEntry device_of_;
    QString guide_path_;
    std::vector<LabelView> labels_;
    std::vector<TextView> texts_;
    std::vector<BarView> bars_;
    std::vector<CheckView> checks_;
    std::vector<ComboView> combos_;
    XPButton* btn_test_ = nullptr;
    XPButton* btn_view_log_ = nullptr;
    QPushButton* btn_refresh_ = nullptr;
    std::unique_ptr<ResultWindow> result_window_;
    std::unique_ptr<NtfWindow> ntf_window_;
    QPointer<UserGuideWindow> user_guide_;
    void CentreOnScreen();
    void CentreInFrame();

    bool centred_ = false;
    bool framed_ = false;  // centred again with the window manager's frame
};

}  // namespace modemdiag
