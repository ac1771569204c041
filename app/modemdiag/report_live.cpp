/*
 * Renders the headless run's progress to a terminal stream, pairing each step's caption with its
 * bar and result label from the form. LiveDisplay::Draw builds every row with LiveRow, skips the
 * write when the text matches the last frame, and otherwise moves the cursor back over the
 * previous frame and rewrites it.
 */
#include "app/modemdiag/report_live.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace modemdiag::app {

namespace {

constexpr int kBarWidth = 20;

}  // namespace

std::string LiveRow(const std::string& caption, const ProgressBar& bar,
                    const std::string& verdict) {
    const float span = bar.Max - bar.Min;
    // A bar whose maximum does not exceed its minimum draws empty; otherwise Min 0, Max 100, Value
    // 35 gives share 0.35, and 0.35 × 20 rounds to 7 '#' and 13 spaces.
    const float share = span > 0 ? std::clamp((bar.Value - bar.Min) / span, 0.0f, 1.0f) : 0.0f;
    const int filled = static_cast<int>(std::lround(share * kBarWidth));
    std::string line = caption;
    // Pads the caption to at least 18 columns, always leaving at least one space before the bar,
    // even after a long caption.
    line.resize(std::max<std::size_t>(line.size() + 1, 18), ' ');
    line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
    // A verdict of "..." means the step is still running and is shown as blank.
    line += verdict == "..." ? "" : verdict;
    return line;
}

void LiveDisplay::Draw() {
    const Label* captions[] = {&form_.lbl1, &form_.lbl2, &form_.lbl3, &form_.lbl4, &form_.lbl5,
                               &form_.lbl6, &form_.lbl7, &form_.lbl8, &form_.lbl20};
    const auto bars = form_.ProgressBars();
    const auto results = form_.ResultLabels();
    std::vector<std::string> lines;
    // Rows are indexed by the result labels, so there can be no more of them than the nine
    // captions above.
    for (std::size_t i = 0; i < results.size(); ++i) {
        lines.push_back(LiveRow(captions[i]->Caption, *bars[i], results[i]->Caption));
    }
    // The blinker empties the status line every other second: show the text it blinks.
    if (!form_.lblStatus.Caption.empty()) status_ = form_.lblStatus.Caption;
    lines.push_back("status: " + status_);
    std::string content;
    for (const std::string& line : lines) content += line + "\n";
    if (content == drawn_) return;
    drawn_ = content;

    std::string frame;
    // Back to the first line drawn last time; each line is cleared before it is written again.
    if (drawn_lines_ > 0) frame += "\x1b[" + std::to_string(drawn_lines_) + "F";
    for (const std::string& line : lines) frame += "\x1b[2K" + line + "\n";
    drawn_lines_ = static_cast<int>(lines.size());
    std::fputs(frame.c_str(), out_);
    std::fflush(out_);
}

}  // namespace modemdiag::app
