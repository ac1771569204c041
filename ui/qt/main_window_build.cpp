// The main window's controls, placed by the twips of their tables.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include "ui/qt/main_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

void PlaceTwips(QWidget& widget, QRect twips) {
    Place(widget, twips.x(), twips.y(), twips.width(), twips.height());
}

}  // namespace

QLabel* MainWindow::AddLabel(QWidget& parent, const char* name, const Label& model, QRect twips,
                             Qt::Alignment alignment, bool auto_size, int max_right_twips) {
    auto* label = new QLabel(ToQ(model.Caption), &parent);
    label->setObjectName(name);
    PlaceTwips(*label, twips);
    label->setAlignment(alignment | Qt::AlignVCenter);
    const QRect px = label->geometry();
    // The LabelView stores the label's placed pixel geometry. table_width is the placed width; a
    // right-aligned label keeps its right pixel edge, others -1; max_right is converted from twips
    // to pixels, or -1 for no limit. The model is kept by address, so it has to outlive the
    // window.
    labels_.push_back({&model, label, auto_size, px.width(),
                       alignment & Qt::AlignRight ? px.x() + px.width() : -1,
                       max_right_twips >= 0 ? Px(max_right_twips) : -1});
    return label;
}

QLineEdit* MainWindow::AddTextBox(QWidget& parent, const char* name, TextBox& model, QRect twips) {
    auto* box = new QLineEdit(&parent);
    box->setObjectName(name);
    PlaceTwips(*box, twips);
    box->setToolTip(ToQ(model.ToolTipText));
    // Typed text goes into the model at once: the engine reads it whenever it needs it.
    connect(box, &QLineEdit::textEdited, this,
            [&model](const QString& text) { model.Text = FromQ(text); });
    texts_.push_back({&model, box});
    return box;
}

QComboBox* MainWindow::AddPortList(QWidget& parent, int index, QRect twips) {
    auto* list = new QComboBox(&parent);
    list->setObjectName(QString("cmbPort(%1)").arg(index));
    PlaceTwips(*list, twips);
    // The index picks the engine's port model: 0 for Step 1's list, 1 for Step 2's.
    ComboBox& model = engine_.form.cmbPort[static_cast<std::size_t>(index)];
    // activated fires only on the operator's choice, so an index that RenderCombo sets does not
    // echo back into the model.
    connect(list, &QComboBox::activated, this, [&model](int chosen) { model.ListIndex = chosen; });
    combos_.push_back({&model, list});
    return list;
}

QCheckBox* MainWindow::AddCheckBox(QWidget& parent, const char* name, CheckBox& model,
                                   QRect twips) {
    auto* box = new QCheckBox(ToQ(model.Caption), &parent);
    box->setObjectName(name);
    PlaceTwips(*box, twips);
    connect(box, &QCheckBox::clicked, this,
            [&model](bool ticked) { model.Value = ticked ? 1 : 0; });
    checks_.push_back({&model, box});
    return box;
}

XPButton* MainWindow::AddXPButton(QWidget& parent, const char* name, QRect twips) {
    auto* button = new XPButton(&parent);
    button->setObjectName(name);
    PlaceTwips(*button, twips);
    button->SetColorStyle(2);
    return button;
}

void MainWindow::BuildStep1(QWidget& frame) {
    frmMain& f = engine_.form;
    AddLabel(frame, "lbl100", f.lbl100, {360, 510, 705, 195}, Qt::AlignLeft, true);
    AddPortList(frame, 0, {1200, 480, 1095, 315});
    btn_refresh_ = new QPushButton(&frame);
    btn_refresh_->setObjectName("btnRefresh");
    PlaceTwips(*btn_refresh_, {2280, 480, 300, 300});
    btn_refresh_->setIcon(QIcon(":/icons/refresh.svg"));
    btn_refresh_->setIconSize({14, 14});
    btn_refresh_->setToolTip(ToQ(f.btnRefresh.ToolTipText));
    // The ports are re-scanned and rendered at once, so the new list shows without waiting for the
    // loop to go idle.
    connect(btn_refresh_, &QPushButton::clicked, this, [this] {
        engine_.FindSerialPorts();
        Render();
    });
    AddLabel(frame, "lbl9", f.lbl9, {2760, 510, 630, 195}, Qt::AlignRight, false);
    AddTextBox(frame, "txtCSD", f.txtCSD, {3480, 480, 1140, 285});
}

void MainWindow::BuildStep2(QWidget& frame) {
    frmMain& f = engine_.form;
    AddCheckBox(frame, "chkCSD", f.chkCSD, {360, 480, 1215, 255});
    AddLabel(frame, "Label1", f.Label1, {480, 870, 705, 195}, Qt::AlignLeft, true);
    AddPortList(frame, 1, {1560, 840, 1095, 315});
    AddCheckBox(frame, "chkGPRS", f.chkGPRS, {360, 1560, 1815, 255});
    AddLabel(frame, "lbl10", f.lbl10, {480, 1950, 360, 195}, Qt::AlignLeft, true);
    AddTextBox(frame, "txtAPN", f.txtAPN, {1560, 1920, 1050, 285});
    AddLabel(frame, "lbl11", f.lbl11, {480, 2310, 840, 195}, Qt::AlignLeft, true);
    AddTextBox(frame, "txtUN", f.txtUN, {1560, 2280, 1050, 285});
    AddLabel(frame, "lbl12", f.lbl12, {2760, 2310, 750, 195}, Qt::AlignLeft, true);
    // Shown masked: a password on the screen is a password for anyone passing by.
    AddTextBox(frame, "txtPW", f.txtPW, {3600, 2280, 1050, 285})->setEchoMode(QLineEdit::Password);
    AddLabel(frame, "lbl14", f.lbl14, {480, 2670, 990, 195}, Qt::AlignLeft, true);
    AddTextBox(frame, "txtPing", f.txtPing, {1560, 2640, 3090, 285});
    Remember(*AddCheckBox(frame, "chkRoaming", f.chkRoaming, {360, 3000, 2200, 255}), f.chkRoaming,
             "registration/roaming_ok");
    Remember(*AddCheckBox(frame, "chkLTE", f.chkLTE, {2760, 3000, 2200, 255}), f.chkLTE,
             "registration/lte");
}

// The operator's choice survives a restart, kept in the program's folder beside its logs; a
// choice made on the command line ticks the box whatever was kept.
void MainWindow::Remember(QCheckBox& box, CheckBox& model, const char* key) {
    const QString file = QString::fromStdString(engine_.environment().home) + "/modemdiag.ini";
    // The kept value can only turn 0 into 1. A kept true ticks an unticked box, while a kept false
    // or a missing key leaves a box already ticked from the command line as it is. Because this
    // runs during the build, the first Render already shows the result.
    if (model.Value == 0 && QSettings(file, QSettings::IniFormat).value(key).toBool()) {
        model.Value = 1;
    }
    // The file path is captured by value; the key is a string literal that stays valid for the
    // whole program. Each click opens a fresh QSettings, which writes the value out when it is
    // destroyed. AddCheckBox's own clicked connection still updates the model alongside this one.
    connect(&box, &QCheckBox::clicked, this, [file, key](bool ticked) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(key, ticked);
    });
}

void MainWindow::BuildStep3(QWidget& frame) {
    btn_test_ = AddXPButton(frame, "btnTest", {1560, 360, 1350, 495});
    // The engine handles the click, and Render follows at once so the button's new caption and
    // state show immediately.
    connect(btn_test_, &XPButton::clicked, this, [this] {
        engine_.btnTest_Click();
        Render();
    });
    btn_view_log_ = AddXPButton(frame, "btnViewLog", {3240, 360, 1350, 495});
    connect(btn_view_log_, &XPButton::clicked, this, &MainWindow::OpenLogBrowser);
}

void MainWindow::BuildResultPanel(QWidget& frame) {
    frmMain& f = engine_.form;
    struct Row {
        int top;
        const char *caption_name, *bar_name, *result_name;
        const Label& caption;
        const ProgressBar& bar;
        const Label& result;
    };
    // The rows are 450 twips apart. The references point at the engine's form fields, so the
    // addresses that the views keep stay valid after this local table is gone.
    const Row rows[] = {
        {480, "lbl1", "prgAT", "lblAT", f.lbl1, f.prgAT, f.lblAT},
        {930, "lbl2", "prgSIM", "lblSIM", f.lbl2, f.prgSIM, f.lblSIM},
        {1380, "lbl3", "prgReg", "lblReg", f.lbl3, f.prgReg, f.lblReg},
        {1830, "lbl4", "prgCSQ", "lblCSQ", f.lbl4, f.prgCSQ, f.lblCSQ},
        {2280, "lbl5", "prgSMS", "lblSMS", f.lbl5, f.prgSMS, f.lblSMS},
        {2730, "lbl6", "prgCSD", "lblCSD", f.lbl6, f.prgCSD, f.lblCSD},
        {3180, "lbl7", "prgData", "lblData", f.lbl7, f.prgData, f.lblData},
        {3630, "lbl8", "prgGPRS", "lblGPRS", f.lbl8, f.prgGPRS, f.lblGPRS},
        {4080, "lbl20", "prgSet", "lblSet", f.lbl20, f.prgSet, f.lblSet},
    };
    for (const Row& row : rows) {
        // Sized to the text where the face is wider than Tahoma: it grows into the margin.
        AddLabel(frame, row.caption_name, row.caption, {360, row.top, 1245, 195}, Qt::AlignRight,
                 true);
        auto* bar = new QProgressBar(&frame);
        bar->setObjectName(row.bar_name);
        PlaceTwips(*bar, {1755, row.top, 1500, 195});
        bar->setTextVisible(false);
        bars_.push_back({&row.bar, bar});
        QLabel* result = AddLabel(frame, row.result_name, row.result,
                                  {3390, row.top - 10, 500, 215}, Qt::AlignHCenter, false);
        result->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Without auto fill, a QLabel does not paint its background, and the BackColor that Render
        // puts into the palette would not show.
        result->setAutoFillBackground(true);
    }
    struct Identity {
        int top;
        const char *label_name, *box_name;
        const Label& label;
        TextBox& box;
    };
    const Identity fields[] = {{4560, "lbl15", "txtIMEI", f.lbl15, f.txtIMEI},
                               {4920, "lbl16", "txtFW", f.lbl16, f.txtFW},
                               {5280, "lbl17", "txtOP", f.lbl17, f.txtOP}};
    for (const Identity& field : fields) {
        AddLabel(frame, field.label_name, field.label, {360, field.top, 1250, 195}, Qt::AlignRight,
                 false);
        QLineEdit* box = AddTextBox(frame, field.box_name, field.box, {1755, field.top, 1950, 195});
        box->setFrame(false);
        box->setReadOnly(true);
        // Not a Tab stop: the boxes show no focus. A click still selects the text to copy it.
        box->setFocusPolicy(Qt::ClickFocus);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, QColor(0, 0, 128));
        box->setPalette(palette);
    }
}

void MainWindow::BuildStatusLine(QWidget& frame) {
    frmMain& f = engine_.form;
    AddLabel(frame, "lblCStatus", f.lblCStatus, {120, 240, 1245, 195}, Qt::AlignRight, true);
    // Grows with its text up to the signal picture; a longer text (a long SIM number in it)
    // is cut short with "...", and the whole of it is the label's tooltip.
    AddLabel(frame, "lblStatus", f.lblStatus, {1560, 240, 600, 195}, Qt::AlignLeft, true,
             7200 - 60);
    // The word under the waves says it already: the caption lies behind the picture.
    AddLabel(frame, "lbl19", f.lbl19, {7320, 240, 480, 195}, Qt::AlignRight, true);
    auto* picture = new QLabel(&frame);
    picture->setObjectName("imgSignal");
    PlaceTwips(*picture, {7200, 150, 705, 345});
    picture->setPixmap(QIcon(":/icons/signal.svg").pixmap(47, 23));
    picture->setAutoFillBackground(true);
    auto* gauge = new QGroupBox(&frame);
    gauge->setObjectName("framSig");
    PlaceTwips(*gauge, {7995, 150, 1290, 350});
    gauge->setToolTip("Signal: ");
    for (int i = 0; i < 6; ++i) {
        const std::string name = "sigGSM(" + std::to_string(i) + ")";
        QLabel* bar = AddLabel(*gauge, name.c_str(), f.sigGSM[static_cast<std::size_t>(i)],
                               {50 + 200 * i, 120, 200, 200}, Qt::AlignLeft, false);
        bar->setFrameStyle(QFrame::Box | QFrame::Plain);
        bar->setAutoFillBackground(true);
        // The bars let the mouse through to the gauge, so hovering over a bar shows the gauge's
        // "Signal: " tooltip.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* open_log = file->addAction("View Log File", this, &MainWindow::OpenLogBrowser);
    open_log->setObjectName("mnuOpenLogFile");
    // Exit calls close, so closeEvent does the same teardown as closing from the title bar.
    QAction* exit = file->addAction("Exit", this, &QWidget::close);
    exit->setObjectName("mnuExit");
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("mnuTools");
    tools->addAction("User-defined settings", this, &MainWindow::OpenUserSettings)
        ->setObjectName("mnuUDSet");
    tools
        ->addAction("Test line...", this,
                    [this] {
                        // Nothing happens unless the hook has been set.
                        if (open_test_line) open_test_line();
                    })
        ->setObjectName("mnuTestLine");
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    help->addAction("User Guide", this, &MainWindow::OpenUserGuide)->setObjectName("mnuUG");
    help->addAction("About", this, &MainWindow::OpenAbout)->setObjectName("mnuAbout");
}

}  // namespace modemdiag
