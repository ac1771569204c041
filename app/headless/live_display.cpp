#include "app/headless/live_display.h"

#include <algorithm>
#include <cmath>

namespace modemdiag::app {

namespace {

constexpr int kBarWidth = 20;
constexpr int kNarrowestBar = 4;
constexpr std::size_t kCaptionWidth = 18;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The columns a line takes: one per character (the texts hold no wide characters).
std::size_t Columns(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), StartsCharacter));
}

// The screen rows a line drawn earlier takes now. A terminal that reflows its lines on resizing
// (most do; tmux does) wraps a line that no longer fits onto two rows or more above the cursor;
// on one that cuts it instead (xterm), going back so far takes rows above the frame too, which
// is better than leaving pieces of the old frame on the screen.
int RowsAt(const std::string& line, int columns) {
    const auto width = static_cast<std::size_t>(std::max(columns, 1));
    return static_cast<int>(std::max<std::size_t>(1, (Columns(line) + width - 1) / width));
}

}  // namespace

std::string FitLine(const std::string& text, int columns) {
    const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 0));
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(text[i]) && shown++ == room) return text.substr(0, i);
    }
    return text;
}

std::string LiveRow(const std::string& caption, const ProgressBar& bar, const std::string& verdict,
                    int columns) {
    const std::string shown_verdict = verdict == "..." ? "" : verdict;
    std::string line = caption;
    line.resize(std::max(line.size() + 1, kCaptionWidth), ' ');
    // Caption, "[", "] ", a verdict of four letters and the free last column.
    const int room = columns - static_cast<int>(line.size()) - 3 - 4 - 1;
    const int width = std::min(kBarWidth, room);
    if (width >= kNarrowestBar) {
        const float span = bar.Max - bar.Min;
        const float share = span > 0 ? std::clamp((bar.Value - bar.Min) / span, 0.0f, 1.0f) : 0.0f;
        const int filled = static_cast<int>(std::lround(share * static_cast<float>(width)));
        line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(width - filled), ' ') + "] ";
    }
    return FitLine(line + shown_verdict, columns);
}

void LiveDisplay::Draw() {
    const Label* captions[] = {&form_.lbl1, &form_.lbl2, &form_.lbl3, &form_.lbl4, &form_.lbl5,
                               &form_.lbl6, &form_.lbl7, &form_.lbl8, &form_.lbl20};
    const int columns = columns_();
    const auto bars = form_.ProgressBars();
    const auto results = form_.ResultLabels();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < results.size(); ++i) {
        lines.push_back(LiveRow(captions[i]->Caption, *bars[i], results[i]->Caption, columns));
    }
    // The blinker empties the status line every other second: show the text it blinks.
    if (!form_.lblStatus.Caption.empty()) status_ = form_.lblStatus.Caption;
    lines.push_back(FitLine("status: " + status_, columns));
    frame_.Draw(std::move(lines), columns);
}

void InPlaceFrame::Draw(std::vector<std::string> lines, int columns) {
    int rows = 0;
    for (const std::string& line : drawn_) rows += RowsAt(line, columns);
    if (lines == drawn_ && rows == static_cast<int>(drawn_.size())) return;

    std::string frame;
    // Back to the first row drawn last time; each line is cleared before it is written again,
    // and what the last frame left below the new one goes.
    if (rows > 0) frame += "\x1b[" + std::to_string(rows) + "F";
    for (const std::string& line : lines) frame += "\x1b[2K" + line + "\n";
    if (rows > static_cast<int>(lines.size())) frame += "\x1b[J";
    drawn_ = std::move(lines);
    std::fputs(frame.c_str(), out_);
    std::fflush(out_);
}

}  // namespace modemdiag::app
