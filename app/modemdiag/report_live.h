// The headless run's display on a terminal: one line per step with its progress bar and verdict,
// and the status line, redrawn in place instead of scrolling.
#pragma once

#include <cstdio>
#include <string>

#include "ui/frm_main.h"

namespace modemdiag::app {

class LiveDisplay {
public:
    LiveDisplay(frmMain& form, std::FILE* out) : form_(form), out_(out) {}
    // Draws the rows and the status line over the ones drawn last, when anything changed.
    void Draw();

private:
    frmMain& form_;
    std::FILE* out_;
    int drawn_lines_ = 0;
    std::string drawn_;
    std::string status_;
};

// One step's line: caption, bar and verdict ("Check Modem:      [######    ] Pass").
std::string LiveRow(const std::string& caption, const ProgressBar& bar, const std::string& verdict);

}  // namespace modemdiag::app
