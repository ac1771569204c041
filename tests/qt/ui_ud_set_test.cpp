// The user-defined settings window on an engine in virtual time: its controls by their table,
// what it shows, and Save and Cancel through its buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/ud_set_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;

using testing_support::EngineTest;

// Each test gets its own engine from EngineTest, a frmUDSet model, and a settings window built on
// both, so nothing carries over between tests.
class UDSetWindowTest : public EngineTest {
protected:
    // The comma expression runs EnsureApplication before the window is constructed, because a
    // widget needs the QApplication object to exist first; AttachUDSet then ties the model to the
    // engine once the window exists.
    UDSetWindowTest() : window_((EnsureApplication(), *engine), data_, nullptr) {
        AttachUDSet(*engine, data_);
    }

    template <typename T = QWidget>
    T* Find(const QString& name) {
        // Looks up the named widget anywhere below the window; a missing one records a failure
        // carrying its name, and the test goes on with a null pointer.
        T* widget = window_.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // The box holds the list with plain \n line ends, while the model and the file hold \r\n, as
    // the Save test shows.
    QString ListBox() { return Find<QPlainTextEdit>("txtUDSet")->toPlainText(); }
    QString TrafficBox() { return Find<QPlainTextEdit>("txtCommData")->toPlainText(); }

    // Declared before window_, so the model is built before the window that takes it and is
    // destroyed after it.
    frmUDSet data_;
    UDSetWindow window_;
};

TEST_F(UDSetWindowTest, ControlsStandWhereTheirTableSays) {
    EXPECT_EQ(window_.windowTitle(), "User-defined Settings");
    EXPECT_EQ(window_.size(), QSize(Px(7155), Px(6015)));
    // Equal minimum and maximum sizes leave the window fixed at the size checked above.
    EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
    EXPECT_TRUE(window_.isModal());
    EXPECT_FALSE(window_.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window_.windowFlags() & Qt::WindowMinMaxButtonsHint);
    auto* frame = Find<QGroupBox>("framUDSet");
    EXPECT_EQ(frame->title(), "User-defined Settings");
    EXPECT_EQ(frame->geometry(), TwipRect(120, 0, 6900, 5900));

    struct Box {
        const char* name;
        QRect twips;
        bool read_only;
        const char* tip;
    };
    // Positions are given in twips and converted by TwipRect, so a table row reads the same units
    // as the window's layout table.
    for (const Box& b :
         {Box{"txtUDSet", {120, 240, 3000, 5000}, false, "AT Commands to configure UDT"},
          Box{"txtCommData", {3240, 240, 3500, 5000}, true, ""}}) {
        SCOPED_TRACE(b.name);
        auto* box = Find<QPlainTextEdit>(b.name);
        EXPECT_EQ(box->parentWidget(), frame);
        EXPECT_EQ(box->geometry(),
                  TwipRect(b.twips.x(), b.twips.y(), b.twips.width(), b.twips.height()));
        EXPECT_EQ(box->isReadOnly(), b.read_only);
        EXPECT_EQ(box->toolTip(), b.tip);
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // The traffic box is read-only but keeps black text rather than a greyed palette.
    EXPECT_EQ(Find<QPlainTextEdit>("txtCommData")->palette().color(QPalette::Text),
              QColor(Qt::black));

    struct Button {
        const char* name;
        const char* caption;
        int left, width;
    };
    // All three buttons share one top edge (5370), one height (375) and colour style 2; only their
    // left edge and width differ.
    for (const Button& b :
         {Button{"btnSave", "Save", 1560, 750}, Button{"btnClose", "Cancel", 2400, 750},
          Button{"btnConfigMdm", "Configure Modem", 5160, 1500}}) {
        SCOPED_TRACE(b.name);
        auto* button = Find<XPButton>(b.name);
        EXPECT_EQ(button->parentWidget(), frame);
        EXPECT_EQ(button->Caption(), b.caption);
        EXPECT_EQ(button->ColorStyle(), 2);
        EXPECT_EQ(button->geometry(), TwipRect(b.left, 5370, b.width, 375));
    }
}

// Opening loads the saved list, clears traffic left over in the model from an earlier opening, and
// marks a modal window as open for the notification.
TEST_F(UDSetWindowTest, OpeningShowsTheFileAndTheTrafficFollowsWithTheCaretAtTheEnd) {
    data_.txtCommData.Text = "from an earlier look";
    window_.show();
    EXPECT_EQ(ListBox(), "ATE1\nAT+IPR=9600\nAT+CLIP=1\n");
    EXPECT_EQ(TrafficBox(), "");
    EXPECT_TRUE(engine->ntf.modal_window_open);

    IssueStep("bNone");  // the DUT's link open, as a hunt leaves it
    // The modem's reply arrives in three pieces, with a render after each, so the box has to
    // append across piece boundaries and turn the line ends into \n.
    for (const char* piece : {"ATE1\r", "\r\nOK\r\n", "\r\nRING\r\n"}) {
        ModemSends(piece);
        window_.Render();
    }
    EXPECT_EQ(TrafficBox(), "ATE1\nOK\n\nRING\n");
    auto* traffic = Find<QPlainTextEdit>("txtCommData");
    // After each append the caret sits at the end of the traffic.
    EXPECT_TRUE(traffic->textCursor().atEnd());
    window_.close();
}

TEST_F(UDSetWindowTest, SaveThroughTheButtonWritesTheEditedList) {
    window_.show();
    Find<QPlainTextEdit>("txtUDSet")->setPlainText("ATE0\nAT+IPR=19200\n");
    // An edit reaches the model at once, with \r\n line ends, before anything is saved.
    EXPECT_EQ(data_.txtUDSet.Text, "ATE0\r\nAT+IPR=19200\r\n");
    Find<XPButton>("btnSave")->click();
    EXPECT_EQ(home.Read("UDSet/UDSet.txt"), "ATE0\r\nAT+IPR=19200\r\n");
    // Save writes the file but leaves the window open and shows no message box.
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(ListBox(), "ATE0\nAT+IPR=19200\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    window_.close();
}

TEST_F(UDSetWindowTest, CancelThroughTheButtonDiscardsTheEditsAndClosesTheWindow) {
    window_.show();
    Find<QPlainTextEdit>("txtUDSet")->setPlainText("AT&F\n");
    Find<XPButton>("btnClose")->click();
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(window_.result(), QDialog::Rejected);
    // Cancel unloads the model and clears the modal flag; the file keeps the contents it had
    // before the edit.
    EXPECT_FALSE(data_.Loaded);
    EXPECT_FALSE(engine->ntf.modal_window_open);
    EXPECT_EQ(home.Read("UDSet/UDSet.txt"), "ATE1\r\nAT+IPR=9600\r\nAT+CLIP=1\r\n");
}

TEST_F(UDSetWindowTest, WhileOpenTheNotificationStaysHidden) {
    bool looked = false, refused = false;
    QTimer look;  // acts once the modal window is up, then closes it as the operator would
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* open = qobject_cast<UDSetWindow*>(top);
            // The fixture's own window_ is never shown in this test, so only the window opened by
            // ShowUDSetWindow qualifies, and `looked` limits the work to the first timeout that
            // finds it.
            if (open == nullptr || open == &window_ || !open->isVisible() || looked) continue;
            looked = true;
            engine->ntf.SetMessage("Configuring modem ...");
            engine->ntf.Show();
            // The notification counts as refused when it is loaded yet not visible while the modal
            // window is up.
            refused = engine->ntf.Loaded && !engine->ntf.Visible;
            // Closing through the Cancel handler ends the modal loop, so ShowUDSetWindow returns.
            open->btnClose_Click();
        }
    });
    // The timer repeats every 10 ms, so it keeps trying until the modal window has appeared.
    look.start(10);
    // Blocks in the window's modal loop; the timer callbacks run inside it.
    ShowUDSetWindow(nullptr, *engine, data_);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(engine->ntf.modal_window_open);
    engine->ntf.Show();
    EXPECT_TRUE(engine->ntf.Visible);  // once it is closed, the notification may show again
}

}  // namespace
}  // namespace modemdiag
