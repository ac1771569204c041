/*
 * Builds the line's terminal table and its closing summary from LineRow pointers. LayoutFor picks
 * the optional columns that fit, Padded gives each cell its fixed width, and FitLine cuts each
 * table line to the terminal.
 */
#include "app/headless/line_table.h"

#include <algorithm>

#include "app/headless/live_display.h"

namespace modemdiag::app {

namespace {

constexpr std::size_t kPortWidth = 6, kImeiWidth = 16, kStepWidth = 16, kBarWidth = 12,
                      kVerdictWidth = 9;

std::string Padded(std::string text, std::size_t width) {
    // Pads to the width but always leaves at least one space after the text, so an over-long cell
    // still stays apart from the next column.
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

std::string Codes(const LineRow& row) {
    std::string codes;
    for (const std::string& code : row.codes) codes += (codes.empty() ? "" : " ") + code;
    return codes;
}

struct Layout {
    bool imei, bar, step;
};

// The columns that fit: port, verdict and codes always; the step, the bar and the IMEI as the
// width allows, in that order of keeping.
Layout LayoutFor(int columns) {
    const auto room = static_cast<std::size_t>(std::max(columns, 0));
    // The port and verdict that are always shown, plus ten columns for the codes: 6 + 9 + 10 = 25.
    const std::size_t base = kPortWidth + kVerdictWidth + 10;
    Layout layout{false, false, false};
    std::size_t used = base;
    // Columns are kept greedily in the order step, bar, IMEI: at 60 columns, 25 + 16 + 12 = 53
    // keeps step and bar, while the IMEI's 16 more would need 69.
    if (used + kStepWidth <= room) layout.step = true, used += kStepWidth;
    if (used + kBarWidth <= room) layout.bar = true, used += kBarWidth;
    if (used + kImeiWidth <= room) layout.imei = true;
    return layout;
}

std::string Bar(int percent) {
    // Nine places between the brackets; 50% fills 50 * 9 / 100 = 4 of them by integer division,
    // and brackets plus trailing space make the bar exactly 12 wide.
    const int inside = static_cast<int>(kBarWidth) - 3;
    const int filled = std::clamp(percent, 0, 100) * inside / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(inside - filled), ' ') + "] ";
}

}  // namespace

std::vector<std::string> LineTableLines(const std::vector<const LineRow*>& rows, int columns) {
    const Layout layout = LayoutFor(columns);
    std::string header = Padded("PORT", kPortWidth);
    if (layout.imei) header += Padded("IMEI", kImeiWidth);
    if (layout.step) header += Padded("STEP", kStepWidth);
    if (layout.bar) header += Padded("PROGRESS", kBarWidth);
    header += Padded("VERDICT", kVerdictWidth) + "CODE";
    std::vector<std::string> lines{FitLine(header, columns)};
    for (const LineRow* row : rows) {
        std::string line = Padded(row->port, kPortWidth);
        if (layout.imei) line += Padded(row->imei.empty() ? "-" : row->imei, kImeiWidth);
        // Once the run is over, the step column asks for the modem; without the column the line
        // ends with the request.
        const std::string step = row->remove_modem ? NextStepText(*row) : row->step;
        if (layout.step) line += Padded(step.empty() ? "-" : step, kStepWidth);
        if (layout.bar) line += Bar(row->percent);
        line += Padded(StateText(row->state), kVerdictWidth) + Codes(*row);
        if (row->remove_modem && !layout.step) line += std::string(" ") + NextStepText(*row);
        lines.push_back(FitLine(line, columns));
    }
    return lines;
}

std::string LineSummary(const std::vector<const LineRow*>& rows) {
    std::string text;
    for (const LineRow* row : rows) {
        std::string line = Padded(row->port, kPortWidth) +
                           Padded(row->imei.empty() ? "-" : row->imei, kImeiWidth) +
                           Padded(StateText(row->state), kVerdictWidth);
        const std::string codes = Codes(*row);
        // The summary ignores the terminal's width: every column is printed, the codes padded to
        // ten.
        line += Padded(codes.empty() ? "-" : codes, 10);
        line += row->log_path.empty() ? "no log: the modem was not reached" : row->log_path;
        text += line + "\n";
    }
    return text;
}

}  // namespace modemdiag::app
