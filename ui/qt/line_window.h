// The line's window: one tile per DUT, read from the same rows as the headless line's table.
// The tiles only show what each engine's events said; a click opens that run's result window.
#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line/line_rows.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace modemdiag {

class ResultWindow;

// One DUT's tile: its port and device, IMEI, current row and progress, verdict on green or red,
// its first code with the cause, and "Remove the modem" once its run has ended.
class LineTile : public QFrame {
    Q_OBJECT

public:
    explicit LineTile(QWidget* parent);

    void Show(const LineRow& row);
    // Follows a click anywhere on the tile.
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The device's line is cut in its middle when the tile is narrow; its tooltip has it whole.
    void ElideDevice();

    QLabel* port_;
    QLabel* device_;
    QLabel* imei_;
    QLabel* step_;
    QProgressBar* progress_;
    QLabel* verdict_;
    QLabel* code_;
    QLabel* remove_;
    QString device_text_;
};

// A DUT as the window is given it: its engine and what its tile is titled with.
struct LineWindowDut {
    modTest* engine;
    std::string port;    // "COM3"
    std::string device;  // the device the port leads to
};

class LineWindow : public QWidget {
    Q_OBJECT

public:
    // `home` is the program's folder, where the modems' profiles are.
    LineWindow(const std::vector<LineWindowDut>& duts, std::string home, QWidget* parent = nullptr);
    ~LineWindow() override;

    std::size_t size() const { return watches_.size(); }
    LineTile* tile(std::size_t i) const { return tiles_[i]; }
    const LineDutWatch& watch(std::size_t i) const { return *watches_[i]; }
    // How many tiles a row holds at the window's present width.
    int columns() const { return columns_; }
    bool ended() const;
    // The result window of DUT `i`'s run, as a click on its tile opens it.
    void OpenResult(std::size_t i);
    ResultWindow* result_window() const { return result_window_.get(); }

    // Why a DUT that reached no modem has no log, for its tile; the tile is left without a cause
    // when unset.
    std::function<std::string(const modTest& engine)> unreached_why;
    // Once the window has closed and every DUT has ended.
    std::function<void()> closed;

protected:
    // Closing stops every running DUT as "Stop Test" answered Yes; the window goes once each
    // has written its log.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed(std::size_t i);
    // Lays the tiles out in as many columns as the width holds.
    void Reflow();

    std::string home_;
    QScrollArea* scroll_;
    QWidget* grid_holder_;
    QGridLayout* grid_;
    std::vector<std::unique_ptr<LineDutWatch>> watches_;
    std::vector<LineTile*> tiles_;
    std::unique_ptr<ResultWindow> result_window_;
    int columns_ = 0;
    bool closing_ = false;
};

}  // namespace modemdiag
