// The headless run's display on a terminal: one line per step with its progress bar and verdict,
// and the status line, redrawn in place instead of scrolling, within the terminal's width.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/frm_main.h"

namespace modemdiag::app {

// Lines drawn over the ones drawn last, in place, on a terminal: each line cleared before it is
// written again, and what the last frame left below the new one cleared.
class InPlaceFrame {
public:
    explicit InPlaceFrame(std::FILE* out) : out_(out) {}
    // Draws `lines`, when they or the terminal's width (`columns`) changed.
    void Draw(std::vector<std::string> lines, int columns);

private:
    std::FILE* out_;
    std::vector<std::string> drawn_;  // the lines of the frame on the screen
};

class LiveDisplay {
public:
    // `columns` tells the terminal's width as it is now.
    LiveDisplay(frmMain& form, std::FILE* out, std::function<int()> columns)
        : form_(form), frame_(out), columns_(std::move(columns)) {}
    // Draws the rows and the status line over the ones drawn last, when anything changed or the
    // terminal's width did.
    void Draw();

private:
    frmMain& form_;
    InPlaceFrame frame_;
    std::function<int()> columns_;
    std::string status_;
};

// One step's line within `columns` ("Check Modem:      [######    ] Pass"): the bar narrows on
// a narrow terminal, and what still does not fit is cut. Never reaches the last column, so that
// no terminal wraps it.
std::string LiveRow(const std::string& caption, const ProgressBar& bar, const std::string& verdict,
                    int columns);

// `text` cut to what `columns` can show, the last column left free.
std::string FitLine(const std::string& text, int columns);

}  // namespace modemdiag::app
