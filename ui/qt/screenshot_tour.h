// A guided tour for the documentation: runs the test on the main window, then opens each window
// in turn and saves a picture of it into a folder; the program ends when the tour is done.
#pragma once

#include <QString>

#include "engine/mod_test.h"

namespace modemdiag {

class MainWindow;

void StartScreenshotTour(MainWindow& window, modTest& engine, const QString& folder);

}  // namespace modemdiag
