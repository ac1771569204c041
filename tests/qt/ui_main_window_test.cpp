// The main window on an engine in virtual time: its controls by their tables, what it shows of
// a run, what the operator's edits and clicks do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "sim/modem.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/about_box.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/main_window.h"
#include "ui/qt/result_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;

using testing_support::EngineTest;

// The comma expression runs EnsureApplication inside the member initialiser, so the application
// object exists before the first widget is made. The guide path does not exist, and the
// constructor renders once so every control shows the model's starting state.
class MainWindowTest : public EngineTest {
protected:
    MainWindowTest() : window_((EnsureApplication(), *engine), DeviceOf, "/nonexistent/guide.pdf") {
        window_.Render();
    }
    // Maps a port list entry to a device path: "COM2" gives "/dev/sim-COM2", which the port list
    // shows as that item's tooltip.
    static std::string DeviceOf(const std::string& entry) { return "/dev/sim-" + entry; }

    // A missing control records a failure naming it but still returns nullptr, so a caller that
    // goes on must check the result.
    template <typename T = QWidget>
    T* Find(const QString& name) {
        T* widget = window_.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Types into a box as the operator does, one key at a time.
    void Type(const QString& box, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Find(box), &press);
        }
    }
    // RunPending runs what the click left pending on the fixture's loop; rendering after it makes
    // the window show the state the click led to, such as the button's caption.
    void ClickTest() {
        Find<XPButton>("btnTest")->click();
        loop.RunPending();
        window_.Render();
    }
    // The palette's Window colour is the fill that result labels and signal cells are compared by.
    QColor Fill(const QString& name) { return Find(name)->palette().color(QPalette::Window); }

    MainWindow window_;
};

// A label sized to its text keeps one side where its table puts it.
enum class Grows { kNot, kRight, kLeft };

// One row of the layout table: a control's object name, its rectangle, the text and tooltip it
// must carry.
struct Placed {
    const char* name;
    QRect twips;       // relative to its frame
    const char* text;  // caption or text; nullptr: not looked at
    const char* tip;   // nullptr: no tooltip
    // kNot requires the exact rectangle; the other two allow a wider control.
    Grows grows = Grows::kNot;
};

// Shared by the second port list's row; its wording, spelling included, is compared as it stands.
const char kCdTip[] =
    "\"CSD Test\" need a Cooperating Device (CD) to dial a Data Call to the DUT. Please ensure "
    "the COM Port of the CD here.";

// At 96 dpi 15 twips make a pixel, so framStep1 at 120, 120 with 5055 x 1215 twips must sit at 8,
// 8 with a size of 337 x 81 pixels.
const Placed kPlaced[] = {
    {"framStep1", {120, 120, 5055, 1215}, "Step 1: DUT (Device Under Test) Settings", nullptr},
    {"framStep2", {120, 1440, 5055, 3375}, "Step 2: Optional Test settings", nullptr},
    {"framStep3", {120, 4920, 5055, 1095}, "Step 3: Test", nullptr},
    {"framTest", {5280, 120, 4455, 5895}, "", nullptr},
    {"framStatus", {120, 6000, 9615, 630}, "", nullptr},
    {"lbl100", {360, 510, 705, 195}, "COM No.:", nullptr, Grows::kRight},
    {"cmbPort(0)", {1200, 480, 1095, 315}, nullptr, "The COM Port No. of DUT."},
    {"btnRefresh", {2280, 480, 300, 300}, "", "Find availiable serial ports from local machine."},
    {"lbl9", {2760, 510, 630, 195}, "SIM No.:", nullptr},
    {"txtCSD", {3480, 480, 1140, 285}, "", "Mobile No. of the SIM Card used by DUT."},
    {"chkCSD", {360, 480, 1215, 255}, "CSD Test", nullptr},
    {"Label1", {480, 870, 705, 195}, "COM No.:", nullptr, Grows::kRight},
    {"cmbPort(1)", {1560, 840, 1095, 315}, nullptr, kCdTip},
    {"chkGPRS", {360, 1560, 1815, 255}, "GPRS Ping Test", nullptr},
    {"lbl10", {480, 1950, 360, 195}, "APN:", nullptr, Grows::kRight},
    {"txtAPN", {1560, 1920, 1050, 285}, "", "GPRS Access Point Name."},
    {"lbl11", {480, 2310, 840, 195}, "User Name:", nullptr, Grows::kRight},
    {"txtUN", {1560, 2280, 1050, 285}, "", "GPRS Access Point Username."},
    {"lbl12", {2760, 2310, 750, 195}, "Password:", nullptr, Grows::kRight},
    {"txtPW", {3600, 2280, 1050, 285}, "", "GPRS Access Point Password."},
    {"lbl14", {480, 2670, 990, 195}, "Ping Address:", nullptr, Grows::kRight},
    {"txtPing",
     {1560, 2640, 3090, 285},
     "",
     "Enter a valid address (IP or domain name) for \"Pinging Test\"."},
    {"chkRoaming", {360, 3000, 2200, 255}, "Roaming allowed", nullptr},
    {"chkLTE", {2760, 3000, 2200, 255}, "LTE registration", nullptr},
    {"btnTest", {1560, 360, 1350, 495}, "Start Test", nullptr},
    {"btnViewLog", {3240, 360, 1350, 495}, "View Log Files", nullptr},
    {"lbl1", {360, 480, 1245, 195}, "Check Modem:", nullptr, Grows::kLeft},
    {"prgAT", {1755, 480, 1500, 195}, nullptr, nullptr},
    {"lblAT", {3390, 470, 500, 215}, "...", nullptr},
    {"lbl4", {360, 1830, 1245, 195}, "Signal Strength:", nullptr, Grows::kLeft},
    {"prgCSQ", {1755, 1830, 1500, 195}, nullptr, nullptr},
    {"lblCSQ", {3390, 1820, 500, 215}, "...", nullptr},
    {"lbl20", {360, 4080, 1245, 195}, "Modem Settings:", nullptr, Grows::kLeft},
    {"prgSet", {1755, 4080, 1500, 195}, nullptr, nullptr},
    {"lblSet", {3390, 4070, 500, 215}, "...", nullptr},
    {"lbl15", {360, 4560, 1250, 195}, "IMEI No.:", nullptr, Grows::kLeft},
    {"txtIMEI", {1755, 4560, 1950, 195}, "", nullptr},
    {"lbl16", {360, 4920, 1250, 195}, "FW.Ver:", nullptr, Grows::kLeft},
    {"txtFW", {1755, 4920, 1950, 195}, "", nullptr},
    {"lbl17", {360, 5280, 1250, 195}, "Operator:", nullptr, Grows::kLeft},
    {"txtOP", {1755, 5280, 1950, 195}, "", nullptr},
    {"lblCStatus", {120, 240, 1245, 195}, "Current Status:", nullptr, Grows::kLeft},
    {"lblStatus", {1560, 240, 600, 195}, "None ...", nullptr, Grows::kRight},
    {"imgSignal", {7200, 150, 705, 345}, nullptr, nullptr},
    {"lbl19", {7320, 240, 480, 195}, "Signal:", nullptr, Grows::kLeft},
    {"framSig", {7995, 150, 1290, 350}, nullptr, "Signal: "},
    {"sigGSM(0)", {50, 120, 200, 200}, "", nullptr},
    {"sigGSM(5)", {1050, 120, 200, 200}, "", nullptr},
};

// Tries label, line edit, button (check boxes included) and group box title in turn; any other
// control gives an empty string.
QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
    return {};
}

TEST_F(MainWindowTest, EveryControlHasItsTextTooltipAndPlaceAt96Dpi) {
    // The fixed pixel sizes below hold only at 96 dpi.
    ASSERT_EQ(LogicalDpi(), 96.0);
    EXPECT_EQ(window_.windowTitle(), "Tavrel Modem Diagnostic Tool");
    EXPECT_EQ(window_.centralWidget()->size(), QSize(658, 453));  // 9870 x 6795 twips
    for (const Placed& c : kPlaced) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Find(c.name);
        // Find has already recorded the failure; skipping keeps the checks below off a null
        // pointer.
        if (widget == nullptr) continue;
        const QRect expected =
            TwipRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height());
        if (c.grows == Grows::kRight) {
            EXPECT_EQ(widget->pos(), expected.topLeft());
            EXPECT_GE(widget->width(), expected.width());
        } else if (c.grows == Grows::kLeft) {
            EXPECT_EQ(widget->geometry().topRight(), expected.topRight());
            EXPECT_GE(widget->width(), expected.width());
        } else {
            EXPECT_EQ(widget->geometry(), expected);
        }
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(widget), c.text);
        }
        // A null tip in the table means the control must have no tooltip at all.
        EXPECT_EQ(widget->toolTip(), c.tip != nullptr ? c.tip : "");
    }
}

// Tab walks the operator's inputs and buttons; the read-only identity boxes are not on it.
TEST_F(MainWindowTest, TabSkipsTheReadOnlyIdentityBoxes) {
    // Walks the focus chain once round from the SIM number box, keeping each widget Tab could stop
    // on: it takes Tab focus, is enabled, would be visible in the main window and belongs to it
    // rather than to another top-level window. The 100-stop bound ends the loop if the chain never
    // comes back to the start.
    QStringList stops;
    QWidget* start = Find("txtCSD");
    QWidget* widget = start;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(&window_) && widget->window() == &window_) {
            stops << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != start && stops.size() < 100);
    EXPECT_TRUE(stops.contains("txtPing")) << stops.join(", ").toStdString();
    EXPECT_TRUE(stops.contains("btnTest")) << stops.join(", ").toStdString();
    for (const char* name : {"txtIMEI", "txtFW", "txtOP"}) {
        EXPECT_FALSE(stops.contains(name)) << stops.join(", ").toStdString();
    }
}

// Builds one "Menu: item, item" string per menu bar entry with the '&' marks removed, so the whole
// menu layout compares as one list.
TEST_F(MainWindowTest, MenusCarryTheirItemsAndExitIsCtrlQ) {
    QStringList menus;
    for (QAction* menu : window_.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions()) items << item->text();
        menus << menu->text().remove('&') + ": " + items.join(", ");
    }
    EXPECT_EQ(menus, QStringList({"File: View Log File, Exit",
                                  "Tools: User-defined settings, Test line...",
                                  "Help: User Guide, About"}));
    EXPECT_EQ(window_.findChild<QAction*>("mnuExit")->shortcut(), QKeySequence("Ctrl+Q"));
    // "Test line..." hands over to the line's window, which the program gives the main window.
    window_.findChild<QAction*>("mnuTestLine")->trigger();  // none given: nothing happens
    // Set after the first trigger, the callback must see exactly one call, from the second.
    int asked = 0;
    window_.open_test_line = [&] { ++asked; };
    window_.findChild<QAction*>("mnuTestLine")->trigger();
    EXPECT_EQ(asked, 1);
}

// No Render comes between the edits and the checks: each key, click and activation writes the form
// model at once. activated is emitted directly with index 1, the second entry.
TEST_F(MainWindowTest, TheOperatorsInputsGoStraightIntoTheModel) {
    Type("txtCSD", "0123");
    Type("txtAPN", "internet");
    Type("txtPW", "secret");
    Find<QCheckBox>("chkGPRS")->click();
    emit Find<QComboBox>("cmbPort(0)")->activated(1);
    EXPECT_EQ(form().txtCSD.Text, "0123");
    EXPECT_EQ(form().txtAPN.Text, "internet");
    EXPECT_EQ(form().txtPW.Text, "secret");
    EXPECT_EQ(form().chkGPRS.Value, 1);
    EXPECT_EQ(form().cmbPort[0].ListIndex, 1);
    // A password on the screen is masked.
    EXPECT_EQ(Find<QLineEdit>("txtPW")->echoMode(), QLineEdit::Password);
    // Password echo mode shows mask characters, so the display text differs from the text held.
    EXPECT_NE(Find<QLineEdit>("txtPW")->displayText(), "secret");
}

// The registration options are the operator's standing choice for the modems of a site: a new
// start of the program shows them as they were left.
TEST_F(MainWindowTest, TheRegistrationOptionsSurviveARestart) {
    // After the tick the model is set back to 0 by hand, so only the choice kept across windows
    // can bring the 1 back when the restarted window is built. Unticking in that window clears the
    // kept choice, and the third window reads 0.
    Find<QCheckBox>("chkLTE")->click();
    EXPECT_EQ(form().chkLTE.Value, 1);
    form().chkLTE.Value = 0;  // as a new program's engine has it
    {
        MainWindow restarted(*engine, DeviceOf, "/nonexistent/guide.pdf");
        restarted.Render();
        EXPECT_EQ(form().chkLTE.Value, 1);
        EXPECT_TRUE(restarted.findChild<QCheckBox*>("chkLTE")->isChecked());
        EXPECT_EQ(form().chkRoaming.Value, 0);
        restarted.findChild<QCheckBox*>("chkLTE")->click();  // cleared again, and kept so
    }
    MainWindow again(*engine, DeviceOf, "/nonexistent/guide.pdf");
    EXPECT_EQ(form().chkLTE.Value, 0);
}

// The second port list holds two entries with COM2 chosen; each item's tooltip data is DeviceOf
// applied to its text.
TEST_F(MainWindowTest, PortListsShowTheirEntriesWithTheDeviceAsTooltip) {
    QComboBox* list = Find<QComboBox>("cmbPort(1)");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "COM1");
    EXPECT_EQ(list->currentText(), "COM2");
    EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString(), "/dev/sim-COM2");
}

// A simulated modem answers on the DUT line while virtual time advances until the run ends,
// failing after 180000 ms.
TEST_F(MainWindowTest, ASimulatedRunPaintsLabelsBarsAndTheGauge) {
    sim::Modem modem(loop, dut_line, {});
    Type("txtCSD", "0123456789");
    ClickTest();
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Stop Test");
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    window_.Render();
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Start Test");
    // Each listed step passes and is filled green; chkCSD was never ticked, and lblCSD stays at
    // "...".
    for (const char* name : {"lblAT", "lblSIM", "lblReg", "lblCSQ", "lblSMS", "lblSet"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Find<QLabel>(name)->text(), "Pass");
        EXPECT_EQ(Fill(name), QColor(0, 255, 0));
    }
    EXPECT_EQ(Find<QLabel>("lblCSD")->text(), "...");
    const QProgressBar* bar = Find<QProgressBar>("prgAT");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(Find<QLabel>("lblStatus")->text(), "Completed");
    EXPECT_EQ(Find<QLineEdit>("txtIMEI")->text(), "356938035643809");
    EXPECT_EQ(Find<QLineEdit>("txtOP")->text(), "ZolvNet");
    // Each of the six signal cells follows the model: kSignalOn paints it blue, anything else
    // grey; at least one must be lit.
    int lit = 0;
    for (int i = 0; i < 6; ++i) {
        const QString name = QString("sigGSM(%1)").arg(i);
        const bool on = form().sigGSM[static_cast<std::size_t>(i)].BackColor == kSignalOn;
        EXPECT_EQ(Fill(name), on ? QColor(0, 0, 255) : QColor(192, 192, 192)) << i;
        lit += on ? 1 : 0;
    }
    EXPECT_GT(lit, 0);
    // The report opens beside the main window, which stays usable.
    ResultWindow* result = window_.result_window();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    EXPECT_FALSE(result->isModal());
    ASSERT_EQ(results.size(), 1u);  // told of the run's end beside the fixture
    // The path shown is that of the single log the run wrote under the home directory's LogTst
    // folder.
    EXPECT_EQ(result->path_text().toStdString(), home.path() + "/LogTst/" + home.LogFiles()[0]);
    EXPECT_TRUE(result->report_text().contains("Check Modem: Pass"));
}

// The second run starts from a clean panel: every result label back to "..." on the window's
// own background, not on the colour the last run left.
TEST_F(MainWindowTest, EachRunStartResetsTheResultColours) {
    // After a first full run lblAT is green; the frame's background must differ from that green,
    // or the reset checks below could not tell them apart.
    sim::Modem modem(loop, dut_line, {});
    Type("txtCSD", "0123456789");
    ClickTest();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    window_.Render();
    ASSERT_EQ(Fill("lblAT"), QColor(0, 255, 0));
    const QColor background = Find("framTest")->palette().color(QPalette::Window);
    ASSERT_NE(background, QColor(0, 255, 0));

    // The checks come before the loop advances any virtual time, so they see only what the start
    // itself did.
    ClickTest();
    ASSERT_EQ(Find<XPButton>("btnTest")->Caption(), "Stop Test");
    for (const char* name : {"lblAT", "lblSIM", "lblReg", "lblCSQ", "lblSMS", "lblCSD", "lblData",
                             "lblGPRS", "lblSet"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Find<QLabel>(name)->text(), "...");
        EXPECT_EQ(Fill(name), background);
        // And what is on the screen, not only the palette.
        const QImage shown = Find(name)->grab().toImage();
        EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, 3)), background);
    }
}

// A long status text (a long SIM number in it) stops short of the signal picture.
TEST_F(MainWindowTest, ALongStatusTextIsCutBeforeTheSignalPicture) {
    // Sixty 7s make the caption wider than the room before imgSignal; the label ends its shown
    // text with an ellipsis (U+2026) and carries the whole caption as its tooltip.
    const std::string status = "Sending SMS to " + std::string(60, '7') + " ...";
    form().lblStatus.Caption = status;
    window_.Render();
    QLabel* label = Find<QLabel>("lblStatus");
    EXPECT_LE(label->geometry().right(), Find("imgSignal")->geometry().left());
    EXPECT_TRUE(label->text().startsWith("Sending SMS to 777"));
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip().toStdString(), status);

    // A caption that fits is shown whole and the tooltip is cleared, not left over from the long
    // text.
    form().lblStatus.Caption = "Completed";
    window_.Render();
    EXPECT_EQ(label->text(), "Completed");
    EXPECT_EQ(label->toolTip(), "");
}

struct StartCase {
    const char* name;
    const char* number;
    bool gprs;
    const char* apn;
    const char* box;  // nullptr: the run starts
};
// Three blanks count as a number: only an empty box is refused. An APN is required only with GPRS
// ticked.
const StartCase kStartCases[] = {
    {"EmptyNumber", "", false, "", "Please fill up the mobile number of your SIM Card!"},
    {"GprsWithoutApn", "0123", true, "", "Please fill up the Access Point Name!"},
    {"NoGprsNoApnNeeded", "0123", false, "", nullptr},
    {"BlanksAreANumber", "   ", false, "", nullptr},
};

class StartValidationTest : public MainWindowTest,
                            public ::testing::WithParamInterface<StartCase> {};

// A refused start raises exactly one warning box with the program's title and leaves the button on
// Start Test; an accepted one raises none and turns it to Stop Test.
TEST_P(StartValidationTest, RefusesMissingInputsWithAWarning) {
    const StartCase& c = GetParam();
    Type("txtCSD", c.number);
    Type("txtAPN", c.apn);
    if (c.gprs) Find<QCheckBox>("chkGPRS")->click();
    ClickTest();
    if (c.box == nullptr) {
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Stop Test");
        return;
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, c.box);
    EXPECT_EQ(dialogs.boxes[0].title, "Tavrel Modem Diagnostic Tool");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kWarning);
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Start Test");
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }
// Each instance takes its row's name, e.g.
// Inputs/StartValidationTest.RefusesMissingInputsWithAWarning/EmptyNumber.
INSTANTIATE_TEST_SUITE_P(Inputs, StartValidationTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(MainWindowTest, StopAsksAndOnlyYesEndsTheRun) {
    Type("txtCSD", "0123");
    ClickTest();
    // With answer_yes false the stop question is declined: the run goes on and no log is written
    // yet.
    dialogs.answer_yes = false;
    ClickTest();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Stop the current testing?");
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Stop Test");
    EXPECT_TRUE(home.LogFiles().empty());

    // Clearing the number mid-run: the missing number is reported and the run goes on.
    QLineEdit* number = Find<QLineEdit>("txtCSD");
    // Four backspaces empty the four-digit number; the next click reports the missing number
    // instead of asking to stop, and the run goes on.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(number, &backspace);
    }
    ClickTest();
    EXPECT_EQ(dialogs.boxes.back().text, "Please fill up the mobile number of your SIM Card!");
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Stop Test");

    Type("txtCSD", "0123");
    dialogs.answer_yes = true;
    // With the number back and Yes given, the click ends the run, which writes exactly one log.
    ClickTest();
    EXPECT_EQ(Find<XPButton>("btnTest")->Caption(), "Start Test");
    EXPECT_EQ(home.LogFiles().size(), 1u);
}

// A double click on "Start Test" starts the run once and does not ask to stop it.
TEST_F(MainWindowTest, ADoubleClickOnStartTestOnlyStartsTheRun) {
    Type("txtCSD", "0123");
    XPButton* button = Find<XPButton>("btnTest");
    const QPointF at(10, 10);
    // Press, release, double-click, release is the sequence Qt delivers for a double click, with
    // pending work run after each event. The double-click event must not count as a second click,
    // which would ask the stop question.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
        loop.RunPending();
    }
    window_.Render();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(button->Caption(), "Stop Test");
}

// Wherever the main window stands, the other windows open over it: the result window and the
// About box centred on it, the log browser at its corner on every activation.
TEST_F(MainWindowTest, TheOtherWindowsOpenOverTheMainWindow) {
    window_.show();
    // The window manager places the frame on its own time, so the test spins until the frame is
    // reported at 200, 150.
    MoveFrameTo(window_, {200, 150});
    ASSERT_TRUE(SpinUntil([&] { return FrameOnScreen(window_).topLeft() == QPoint(200, 150); }))
        << FrameOnScreen(window_).x() << "," << FrameOnScreen(window_).y();
    const QRect main = FrameOnScreen(window_);

    RunRecord record;
    record.log = {.written = true, .saved = true, .path = "/tmp/Log_1.txt"};
    window_.ShowResult(record, {});
    // Centred to the pixel: odd sizes round half a pixel either way.
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; };
    EXPECT_TRUE(near(FrameOnScreen(*window_.result_window()).center(), main.center()));
    window_.result_window()->hide();

    AboutBox about(&window_);
    about.show();
    EXPECT_TRUE(near(FrameOnScreen(about).center(), main.center()));
    about.hide();

    LogBrowser browser(*engine, &window_);
    browser.show();
    // On each of three activations the browser goes back to the main window's top-left plus 14,
    // 50, even after the previous turn moved it 30 pixels right and down.
    for (int activation = 0; activation < 3; ++activation) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&browser, &activate);
        EXPECT_EQ(FrameOnScreen(browser).topLeft(), main.topLeft() + QPoint(14, 50));
        browser.move(browser.pos() + QPoint(30, 30));  // the operator drags it away
    }
}

// Closing the window mid-run must close the DUT port and leave no log file behind.
TEST_F(MainWindowTest, ClosingMidRunClosesThePortsAndWritesNoLog) {
    Type("txtCSD", "0123");
    ClickTest();
    ASSERT_TRUE(comm0.PortOpen());
    window_.close();
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_TRUE(home.LogFiles().empty());
}

}  // namespace
}  // namespace modemdiag
