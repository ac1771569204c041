// The line's rows on a terminal: one line per DUT (port, IMEI, current row, progress, verdict,
// codes) within the terminal's width, and the summary the line ends with.
#pragma once

#include <string>
#include <vector>

#include "line/line_rows.h"

namespace modemdiag::app {

// The table's lines within `columns`: a header, then a line per DUT. A narrow terminal loses the
// IMEI first, then the progress bar, then the current row; what still does not fit is cut.
std::vector<std::string> LineTableLines(const std::vector<const LineRow*>& rows, int columns);

// The summary: a line per DUT with its verdict, its codes and its log's path (or why none).
std::string LineSummary(const std::vector<const LineRow*>& rows);

}  // namespace modemdiag::app
