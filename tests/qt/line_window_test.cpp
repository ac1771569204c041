// The line's window: tiles that reflow with the window's width and keep their text readable,
// each showing its DUT's row as the engine's events leave it, a click that opens the run's
// result window, and a close that stops every running DUT with its log written.
#include "ui/qt/line_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/engine_fixture.h"
#include "ui/qt/result_window.h"
#include "ui/qt/why_panel.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;
using testing_support::EnsureApplication;

QLabel* Label(const LineTile& tile, const char* name) {
    auto* label = tile.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label;
}

void Click(QWidget& widget) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

class LineWindowTest : public EngineTest {
protected:
    LineWindowTest() { EnsureApplication(); }

    // `count` tiles; the layout tests show rows of their own in them, the first DUT is real.
    std::unique_ptr<LineWindow> MakeWindow(int count) {
        std::vector<LineWindowDut> duts;
        for (int i = 1; i <= count; ++i) {
            duts.push_back({engine.get(), "COM" + std::to_string(i),
                            "/dev/serial/by-id/usb-Quectel_Incorporated_EC25-if02-port0"});
        }
        return std::make_unique<LineWindow>(duts, home.path());
    }
};

// The widest a row gets in practice: two-digit port, a by-id device, a full IMEI, the longest
// row's name, a code with its cause.
LineRow WidestRow(int port) {
    LineRow row;
    row.port = "COM" + std::to_string(port);
    row.device = "/dev/serial/by-id/usb-Quectel_Incorporated_EC25-if02-port0";
    row.imei = "861234567890123";
    row.step = "Signal Strength";
    row.percent = 60;
    row.state = LineRow::State::kUnreachable;
    row.codes = {"0031", "0070"};
    row.why = "The last registration state was 5 (roaming).";
    return row;
}

// Sixteen tiles on a 1366x768 screen: four columns of four, every tile on the screen at once,
// none over another, and the text of each whole in its label. A narrower window takes fewer
// columns; a wider one more.
TEST_F(LineWindowTest, SixteenTilesFitAScreenOf1366x768AndReflowWithTheWidth) {
    auto window = MakeWindow(16);
    window->resize(1366, 768);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->columns(), 4);
    for (std::size_t i = 0; i < window->size(); ++i) {
        window->tile(i)->Show(WidestRow(static_cast<int>(i) + 1));
    }
    QApplication::processEvents();
    std::vector<QRect> placed;
    for (std::size_t i = 0; i < window->size(); ++i) {
        SCOPED_TRACE(i);
        const LineTile& tile = *window->tile(i);
        const QRect on_window(tile.mapTo(window.get(), QPoint(0, 0)), tile.size());
        EXPECT_TRUE(window->rect().contains(on_window));
        for (const QRect& other : placed) EXPECT_FALSE(other.intersects(on_window));
        placed.push_back(on_window);
        for (const char* name : {"lblPort", "lblIMEI", "lblStep", "lblVerdict", "lblRemove"}) {
            SCOPED_TRACE(name);
            const QLabel* label = Label(tile, name);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width());
            EXPECT_GE(label->height(), label->fontMetrics().height());
        }
        // The code and its cause wrap onto the label's two lines, no further.
        const QLabel* code = Label(tile, "lblCode");
        EXPECT_EQ(code->text(), "0031 (+1): The last registration state was 5 (roaming).");
        EXPECT_LE(code->fontMetrics()
                      .boundingRect(code->contentsRect(), Qt::TextWordWrap, code->text())
                      .height(),
                  code->contentsRect().height());
        // The device is cut in its middle when it must be, its whole path in the tooltip.
        const QLabel* device = Label(tile, "lblDevice");
        EXPECT_LE(device->fontMetrics().horizontalAdvance(device->text()),
                  device->contentsRect().width());
        EXPECT_TRUE(device->text().startsWith("usb-Quectel"));
        EXPECT_EQ(device->toolTip().toStdString(), WidestRow(1).device);
    }

    const struct {
        int width;
        int columns;
    } widths[] = {{1366, 4}, {700, 2}, {320, 1}, {1920, 6}, {1024, 3}};
    for (const auto& [width, columns] : widths) {
        window->resize(width, 768);
        QApplication::processEvents();
        EXPECT_EQ(window->columns(), columns) << width;
    }
    window->hide();
}

// A tile follows its DUT's run: testing without a colour, then the verdict on red with the first
// code and its cause and "Remove the modem"; a click then opens the run's result window with its
// Why panel. A click while the run goes opens nothing.
TEST_F(LineWindowTest, ATileShowsItsRunAndAClickOpensItsResult) {
    sim::Scenario roaming;
    ASSERT_TRUE(sim::SetFault(roaming, "roaming"));
    sim::Modem modem(loop, dut_line, roaming);
    auto window = MakeWindow(1);
    window->resize(400, 300);
    window->show();
    LineTile& tile = *window->tile(0);
    const QColor plain = Label(tile, "lblVerdict")->palette().color(QPalette::Window);
    EXPECT_EQ(Label(tile, "lblPort")->text(), "COM1");

    StartRun(roaming.own_number);
    loop.RunPending();
    EXPECT_EQ(Label(tile, "lblVerdict")->text(), "testing");
    EXPECT_TRUE(Label(tile, "lblRemove")->isHidden());
    Click(tile);
    EXPECT_EQ(window->result_window(), nullptr);

    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    EXPECT_EQ(Label(tile, "lblVerdict")->text(), "FAIL");
    const QColor red = Label(tile, "lblVerdict")->palette().color(QPalette::Window);
    EXPECT_NE(red, plain);
    EXPECT_GT(red.red(), 2 * red.green());
    ASSERT_FALSE(engine->record().codes.empty());
    const QString code = Label(tile, "lblCode")->text();
    EXPECT_TRUE(code.startsWith(QString::fromStdString(engine->record().codes.front())))
        << code.toStdString();
    EXPECT_TRUE(code.endsWith(QString::fromStdString(engine->diagnoses().front().cause)));
    EXPECT_FALSE(Label(tile, "lblRemove")->isHidden());
    EXPECT_EQ(Label(tile, "lblIMEI")->text(),
              "IMEI " + QString::fromStdString(engine->record().imei));

    Click(tile);
    ResultWindow* result = window->result_window();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(result->path_text().toStdString(), results[0].first);
    EXPECT_TRUE(result->report_text().contains("Registration: Fail"));
    EXPECT_FALSE(result->findChild<WhyPanel*>("framWhy")->isHidden());
    window->close();
    EXPECT_FALSE(result->isVisible());
}

// A passed run's verdict is on green, its bar full.
TEST_F(LineWindowTest, APassedRunIsOnGreen) {
    sim::Modem modem(loop, dut_line, {});
    auto window = MakeWindow(1);
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    const LineTile& tile = *window->tile(0);
    EXPECT_EQ(Label(tile, "lblVerdict")->text(), "PASS");
    const QColor green = Label(tile, "lblVerdict")->palette().color(QPalette::Window);
    EXPECT_GT(green.green(), 2 * green.red());
    EXPECT_EQ(tile.findChild<QProgressBar*>("prgStep")->value(), 100);
    EXPECT_TRUE(Label(tile, "lblCode")->text().isEmpty());
}

// Closing the window mid-run stops the DUT as "Stop Test" answered Yes: its log is written and
// the window goes only then, telling its owner once.
TEST_F(LineWindowTest, ClosingStopsEveryRunningDutWithItsLogWritten) {
    sim::Modem modem(loop, dut_line, {});
    auto window = MakeWindow(1);
    int closed = 0;
    window->closed = [&] { ++closed; };
    window->show();
    StartRun();
    Advance(Millis{3000});
    ASSERT_FALSE(RunEnded());

    window->close();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{60000}));
    QApplication::processEvents();  // the window's own close, once the last DUT ended
    EXPECT_TRUE(window->ended());
    EXPECT_EQ(window->watch(0).row().state, LineRow::State::kStopped);
    EXPECT_TRUE(engine->record().log.written);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace modemdiag
