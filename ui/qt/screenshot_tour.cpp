/*
 * Runs the screenshot tour as a chain of timer callbacks on the program's own event loop, so the
 * test runs as it does for an operator. After half a second the main window is saved and its test
 * button clicked. Two watchers then poll the engine side by side. One saves the running window
 * once the step is bSMS. The other, once the button's caption is back to Start Test, saves the
 * passed window, then the result, about, log browser, notification and user guide windows in that
 * order, and finally closes the main window.
 */
#include "ui/qt/screenshot_tour.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "ui/qt/about_box.h"
#include "ui/qt/log_browser.h"
#include "ui/qt/main_window.h"
#include "ui/qt/ntf_window.h"
#include "ui/qt/result_window.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

// A picture that cannot be saved is reported on stderr, and the tour goes on.
void Save(QWidget& widget, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + ".png");
    if (!widget.grab().save(path)) std::fprintf(stderr, "tour: cannot save %s\n", qPrintable(path));
}

// Waits on the program's own loop until `done`, looking every `period_ms`, then runs `next`.
void When(std::function<bool()> done, std::function<void()> next, int period_ms = 200) {
    // The timer has no parent. Once `done` holds, it is stopped before `next` runs, so `next` runs
    // only once, and deleteLater frees the timer.
    auto* timer = new QTimer;
    timer->setInterval(period_ms);
    QObject::connect(timer, &QTimer::timeout, [timer, done = std::move(done), next]() {
        if (!done()) return;
        timer->stop();
        timer->deleteLater();
        next();
    });
    timer->start();
}

void After(int delay_ms, std::function<void()> next) {
    QTimer::singleShot(delay_ms, std::move(next));
}

}  // namespace

void StartScreenshotTour(MainWindow& window, modTest& engine, const QString& folder) {
    QDir().mkpath(folder);
    frmMain& form = engine.form;
    After(500, [&window, &engine, &form, folder] {
        window.Render();
        Save(window, folder, "main-window");
        // The main window must hold an XPButton named btnTest.
        window.findChild<XPButton*>("btnTest")->click();
        // This picture is taken only if one of the 200 ms checks sees sCurStep equal to "bSMS".
        When([&engine] { return engine.run.sCurStep == "bSMS"; },
             [&window, folder] { Save(window, folder, "main-window-running"); });
        When([&form] { return form.btnTest.Caption == "Start Test"; },
             [&window, &engine, folder] {
                 window.Render();
                 Save(window, folder, "main-window-passed");
                 if (ResultWindow* result = window.result_window()) Save(*result, folder, "result");
                 if (window.result_window() != nullptr) window.result_window()->hide();
                 // The about box and the log browser live on this callback's stack, so each is
                 // shown, grabbed and closed before it goes out of scope.
                 AboutBox about(&window);
                 about.show();
                 Save(about, folder, "about");
                 about.close();
                 LogBrowser browser(engine, &window);
                 browser.show();
                 if (!browser.Entries().isEmpty()) browser.Select(browser.Entries().back());
                 Save(browser, folder, "log-browser");
                 browser.close();
                 // The notification is driven through the engine's ntf model and a Render of the
                 // main window, then unloaded and rendered again before the user guide opens.
                 engine.ntf.SetMessage("Connecting GPRS ...");
                 engine.ntf.Show();
                 window.Render();
                 Save(*window.ntf_window(), folder, "notification");
                 engine.ntf.Unload();
                 window.Render();
                 window.OpenUserGuide();
                 // The user guide gets 1.5 s before its picture. Closing the main window ends the
                 // tour.
                 After(1500, [&window, folder] {
                     Save(*window.user_guide_window(), folder, "user-guide");
                     window.close();
                 });
             });
    });
}

}  // namespace modemdiag
