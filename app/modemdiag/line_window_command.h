// The line in a window: `modemdiag line --window`, and the main window's "Test line...". The
// DUTs are set up as the headless line sets them up; the window only shows their rows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"
#include "ui/qt/line_window.h"

namespace modemdiag::app {

class LineSession {
public:
    LineSession() = default;
    ~LineSession();
    LineSession(const LineSession&) = delete;
    LineSession& operator=(const LineSession&) = delete;

    // Builds the line's DUTs from `options` and its window, not yet shown; false with `error`
    // set to one line when the line cannot be tested as given.
    bool Build(const Options& options, std::string* error);
    // Shows the window and starts every DUT's run.
    void Start();
    LineWindow& window() { return *window_; }
    // 0 every DUT passed; 2 no DUT could be reached; 1 otherwise.
    int ExitStatus() const;

private:
    // After each burst of events: a run that waits for nothing but a click is stopped, as the
    // headless line stops it; nobody is asked per DUT.
    void Look();

    Program program_;
    std::vector<std::unique_ptr<ConsoleDialogs>> dialogs_;
    std::vector<modTest*> engines_;
    std::unique_ptr<LineWindow> window_;
    QMetaObject::Connection look_;
};

// `modemdiag line --window`: the line's exit status once its window has closed.
int RunLineWindow(int argc, char** argv, const Options& options);

}  // namespace modemdiag::app
