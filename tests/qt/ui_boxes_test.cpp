// The program's boxes and its windows as the window manager sees them: each with the program's
// icon, each box wide enough for its title and above every other window of the program, the
// notification window included.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/about_box.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/main_window.h"
#include "ui/qt/ntf_window.h"
#include "ui/qt/qt_dialogs.h"
#include "ui/qt/result_window.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;
using testing_support::EnsureApplication;

QImage Picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }

// Counts the times a window is put on top of the others.
class RaiseCounter : public QObject {
public:
    explicit RaiseCounter(QWidget& window) { window.installEventFilter(this); }
    int raised = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++raised;
        return false;
    }
};

class BoxWindowTest : public EngineTest {
protected:
    BoxWindowTest() : window_((EnsureApplication(), *engine), nullptr, "/nonexistent/guide.pdf") {
        window_.Render();
    }

    // Runs `look` on the box that `open` opens, then closes the box.
    static void WithBoxOf(const std::function<void()>& open,
                          const std::function<void(QMessageBox&)>& look) {
        bool looked = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            look(*box);
            looked = true;
            box->done(QMessageBox::No);
        });
        open();
        EXPECT_TRUE(looked);
    }

    MainWindow window_;
};

TEST_F(BoxWindowTest, EveryWindowAndBoxShowsTheProgramsIcon) {
    const QImage icon = Picture(QIcon(":/icons/modem.svg"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(Picture(window_.windowIcon()), icon);
    RunRecord record;
    record.log = {.written = true, .saved = true, .path = "/tmp/Log_1.txt"};
    window_.ShowResult(record, {});
    EXPECT_EQ(Picture(window_.result_window()->windowIcon()), icon);
    window_.result_window()->hide();
    LogBrowser browser(*engine, &window_);
    EXPECT_EQ(Picture(browser.windowIcon()), icon);
    AboutBox about(&window_);
    EXPECT_EQ(Picture(about.windowIcon()), icon);
    QtDialogs boxes;
    boxes.SetParent(&window_);
    WithBoxOf([&] { boxes.Warning("Please input the phone number of SIM card!"); },
              [&](QMessageBox& box) { EXPECT_EQ(Picture(box.windowIcon()), icon); });
}

// The title bar shows "Tavrel Modem Diagnostic Tool" whole, however short the question.
TEST_F(BoxWindowTest, EveryBoxIsWideEnoughForItsTitle) {
    const QString title = ToQ(std::string(kAppTitle));
    QFont bold = QApplication::font();
    bold.setBold(true);
    ASSERT_GT(TitleBarWidth(title), QFontMetrics(bold).horizontalAdvance(title));
    QtDialogs boxes;
    boxes.SetParent(&window_);
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question);
        WithBoxOf(
            [&] {
                if (question) {
                    boxes.AskYesNo(BoxIcon::kWarning, kStopQuestion, kAppTitle);
                } else {
                    boxes.Warning("Done.");
                }
            },
            [&](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), title);
                EXPECT_GE(box.width(), TitleBarWidth(title));
            });
    }
}

// During the dial-up the notification window lies over the spot where the stop question opens:
// the question is kept above it, even when the notification shows after it, and its Yes works.
TEST_F(BoxWindowTest, TheStopQuestionStaysAboveTheNotificationAndItsYesStops) {
    window_.show();
    engine->ntf.SetMessage("Connecting GPRS ...");
    engine->ntf.Show();
    window_.Render();
    NtfWindow& ntf = *window_.ntf_window();
    ASSERT_TRUE(ntf.isVisible());
    EXPECT_TRUE(ntf.windowFlags().testFlag(Qt::WindowTransparentForInput));

    QtDialogs boxes;
    boxes.SetParent(&window_);
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        looked = true;
        EXPECT_TRUE(question->isVisible());
        EXPECT_TRUE(question->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(ntf.geometry().intersects(question->geometry()));  // the spot they share

        RaiseCounter raises(*question);
        engine->ntf.Unload();
        window_.Render();
        engine->ntf.SetMessage("Disconnecting GPRS ...");
        engine->ntf.Show();
        window_.Render();
        EXPECT_TRUE(ntf.isVisible());
        EXPECT_GE(raises.raised, 1);
        question->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(boxes.AskYesNo(BoxIcon::kWarning, kStopQuestion, kAppTitle));
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace modemdiag
