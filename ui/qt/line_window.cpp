/*
 * Shows one tile per device under test in a grid that scrolls down only and rewraps its columns to
 * the view's width. A LineTile draws a LineRow: the port, device name and IMEI, the current step
 * with its progress, a verdict coloured once the run ends, and the failure codes with their cause.
 * LineWindow keeps a watch per device, tied to its tile by a shared index, whose change callback
 * redraws that tile. An ended tile opens the result window when clicked, and closing the window
 * first stops each running device and only closes once all have ended.
 */
#include "ui/qt/line_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/dialogs.h"
#include "ui/qt/result_window.h"
#include "ui/qt/widget_kit.h"

namespace modemdiag {

namespace {

// A tile is never narrower than this: the port, the verdict, the IMEI and a row's name fit
// whole in it; four of them side by side fit a screen 1366 pixels wide.
constexpr int kTileWidth = 300;
// Used both as the grid's outer margin and as the gap between tiles; Reflow's column count relies
// on the two being equal.
constexpr int kSpacing = 6;

const QColor kPassColour(0x2e, 0x7d, 0x32);
const QColor kFailColour(0xc6, 0x28, 0x28);

// A point size of zero or less keeps the window font's size. Plain text keeps characters such as
// '<' in ports, paths or causes from being read as markup.
QLabel* AddLabel(QWidget& tile, const char* name, int point_size, bool bold) {
    auto* label = new QLabel(&tile);
    label->setObjectName(name);
    QFont font = WindowFont(bold);
    if (point_size > 0) font.setPointSize(point_size);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The device's own name: a by-id link's name or the tty's, without its folder.
QString DeviceName(const std::string& device) {
    // Examples: "" gives "-"; "/dev/serial/by-id/usb-X" gives "usb-X"; "ttyUSB0", having no slash,
    // stays as it is; a name beginning with "sim:" is kept whole.
    if (device.empty()) return "-";
    if (device.starts_with("sim:")) return ToQ(device);
    const std::size_t slash = device.rfind('/');
    return ToQ(slash == std::string::npos ? device : device.substr(slash + 1));
}

}  // namespace

LineTile::LineTile(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMinimumWidth(kTileWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout;
    port_ = AddLabel(*this, "lblPort", 13, true);
    verdict_ = AddLabel(*this, "lblVerdict", 11, true);
    verdict_->setAlignment(Qt::AlignCenter);
    // The verdict box is at least as wide as "NO MODEM" plus 12 pixels, so it keeps its width
    // across verdicts no longer than that.
    verdict_->setMinimumWidth(QFontMetrics(verdict_->font()).horizontalAdvance("NO MODEM") + 12);
    verdict_->setAutoFillBackground(true);
    top->addWidget(port_, 1);
    top->addWidget(verdict_);
    layout->addLayout(top);

    device_ = AddLabel(*this, "lblDevice", 0, false);
    device_->setMinimumWidth(1);  // cut to the tile, never widening it
    imei_ = AddLabel(*this, "lblIMEI", 0, false);
    layout->addWidget(device_);
    layout->addWidget(imei_);

    auto* step = new QHBoxLayout;
    step_ = AddLabel(*this, "lblStep", 0, false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("prgStep");
    progress_->setRange(0, 100);
    progress_->setFixedWidth(90);
    progress_->setFont(WindowFont());
    step->addWidget(step_, 1);
    step->addWidget(progress_);
    layout->addLayout(step);

    // The cause may take a second line; a longer one is cut and shown whole in the tooltip.
    code_ = AddLabel(*this, "lblCode", 0, false);
    code_->setWordWrap(true);
    code_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Fixed at two lines plus two pixels, so every tile keeps the same height whatever the cause's
    // length.
    code_->setFixedHeight(2 * QFontMetrics(code_->font()).lineSpacing() + 2);
    code_->setMinimumWidth(1);
    layout->addWidget(code_);

    remove_ = AddLabel(*this, "lblRemove", 11, true);
    remove_->setText("Remove the modem");
    QSizePolicy keep = remove_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // a tile keeps its height when its run ends
    remove_->setSizePolicy(keep);
    remove_->hide();
    layout->addWidget(remove_);
}

// Copies one row into the tile. While testing, the step reads "starting" until one is named;
// otherwise it reads "ended". The verdict starts from the tile's palette each time, so a tile
// testing again loses the colours of its last verdict.
void LineTile::Show(const LineRow& row) {
    port_->setText(ToQ(row.port));
    device_text_ = DeviceName(row.device);
    device_->setToolTip(ToQ(row.device));
    ElideDevice();
    imei_->setText("IMEI " + (row.imei.empty() ? QString("-") : ToQ(row.imei)));
    const bool testing = row.state == LineRow::State::kTesting;
    step_->setText(testing ? (row.step.empty() ? QString("starting") : ToQ(row.step))
                           : QString("ended"));
    progress_->setValue(row.percent);

    verdict_->setText(StateText(row.state));
    QPalette palette = this->palette();
    if (!testing) {
        palette.setColor(QPalette::Window,
                         row.state == LineRow::State::kPassed ? kPassColour : kFailColour);
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    verdict_->setPalette(palette);

    // Example: codes {"E12", "E40", "E7"} and why "no SIM" give "E12 (+2): no SIM"; no codes and
    // the same why give "no SIM"; neither gives an empty line.
    QString code = row.codes.empty() ? QString() : ToQ(row.codes.front());
    if (row.codes.size() > 1) code += QString(" (+%1)").arg(row.codes.size() - 1);
    if (!row.why.empty()) code += (code.isEmpty() ? "" : ": ") + ToQ(row.why);
    code_->setText(code);
    code_->setToolTip(code);

    // The remove notice and the pointing cursor show only once the run has ended, as only then
    // does a click open a result.
    remove_->setVisible(!testing);
    setCursor(testing ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setToolTip(ToQ(row.log_path));
}

void LineTile::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A left button released inside the tile counts as a click, as a button would take it; the
    // base handler runs first, and a tile whose clicked is unset ignores it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked) {
        clicked();
    }
}

void LineTile::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The elided name depends on the label's width, so it is cut again on every resize.
    ElideDevice();
}

void LineTile::ElideDevice() {
    // The text is always cut from the full name in device_text_, never from the last cut one; the
    // width is kept at least 1 before the label has been laid out.
    const int width = std::max(1, device_->contentsRect().width());
    device_->setText(
        QFontMetrics(device_->font()).elidedText(device_text_, Qt::ElideMiddle, width));
}

// Tiles and watches are pushed in the same order, and each callback captures its index i, so
// tiles_[i] and watches_[i] stay the same device for the window's life; neither vector may be
// reordered.
LineWindow::LineWindow(const std::vector<LineWindowDut>& duts, std::string home, QWidget* parent)
    : QWidget(parent), home_(std::move(home)) {
    setObjectName("frmLine");
    setWindowTitle(ToQ(std::string(kAppTitle)) + QString(" - line of %1").arg(duts.size()));
    setFont(WindowFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_holder_ = new QWidget;
    grid_ = new QGridLayout(grid_holder_);
    grid_->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    grid_->setSpacing(kSpacing);
    grid_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(grid_holder_);
    // Watching the viewport rather than the window makes Reflow see the width left once a vertical
    // scroll bar shows.
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_);

    for (std::size_t i = 0; i < duts.size(); ++i) {
        auto* tile = new LineTile(grid_holder_);
        tile->setObjectName(ToQ("tile" + duts[i].port));
        tile->clicked = [this, i] { OpenResult(i); };
        tiles_.push_back(tile);
        watches_.push_back(std::make_unique<LineDutWatch>(
            *duts[i].engine, duts[i].port, duts[i].device, [this, i] { Changed(i); }));
        // Each tile shows the watch's current row before any change arrives.
        tile->Show(watches_.back()->row());
    }
    resize(1024, 700);
    Reflow();
}

LineWindow::~LineWindow() = default;

bool LineWindow::ended() const {
    // With no watches all_of is true, so an empty line counts as ended and closes at once.
    return std::all_of(watches_.begin(), watches_.end(),
                       [](const auto& watch) { return watch->ended(); });
}

void LineWindow::OpenResult(std::size_t i) {
    LineDutWatch& watch = *watches_[i];
    const RunRecord& record = watch.engine().record();
    // A run still going has no result yet, and one that reached no modem has no log to show.
    if (!watch.ended() || !record.log.written) return;
    // Made once, on the first click, with no parent, and reused for every later tile.
    if (result_window_ == nullptr) result_window_ = std::make_unique<ResultWindow>(nullptr);
    ShowRunResult(*result_window_, record, watch.engine().diagnoses(), home_, *this);
}

void LineWindow::Changed(std::size_t i) {
    LineRow row = watches_[i]->row();
    // An unreachable row with no cause gets one from unreached_why when it is set; only this copy
    // changes, not the watch's row.
    if (row.state == LineRow::State::kUnreachable && row.why.empty() && unreached_why) {
        row.why = unreached_why(watches_[i]->engine());
    }
    tiles_[i]->Show(row);
    // The last DUT of a closing window has ended: the window goes, out of the engine's event.
    if (closing_ && ended()) QTimer::singleShot(0, this, [this] { close(); });
}

// The first close request stops each device still running, once, and marks the title. Every
// request is refused until all have ended; Changed then calls close again.
void LineWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        for (const auto& watch : watches_) {
            if (!watch->ended()) StopLineDut(watch->engine());
        }
        if (!ended()) setWindowTitle(windowTitle() + " - stopping");
    }
    if (!ended()) {
        event->ignore();
        return;
    }
    event->accept();
    if (result_window_ != nullptr) result_window_->hide();
    // closed is taken and cleared before it is called, so it runs at most once even if the window
    // is closed again.
    if (auto done = std::exchange(closed, nullptr)) done();
}

// The columns follow the width the tiles have: the view's, less a scroll bar when one shows.
bool LineWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) Reflow();
    return QWidget::eventFilter(watched, event);
}

// Each tile needs kTileWidth plus one gap, and the last tile needs no gap, hence the added
// kSpacing. Example: viewport 1000 gives width 988 and (988 + 6) / 306 = 3 columns; with two tiles
// that becomes 2; with none it stays 1.
void LineWindow::Reflow() {
    const int width = scroll_->viewport()->width() - 2 * kSpacing;
    const int fit = std::max(1, (width + kSpacing) / (kTileWidth + kSpacing));
    const int columns = std::min(fit, std::max(1, static_cast<int>(tiles_.size())));
    // An unchanged column count returns early, so a resize that keeps the count does not take the
    // grid apart.
    if (columns == columns_) return;
    columns_ = columns;
    for (LineTile* tile : tiles_) grid_->removeWidget(tile);
    // The grid keeps its old column count after fewer columns are used, so every old stretch is
    // cleared before the new columns get equal stretch.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // Tiles fill row by row: with 3 columns, tile 4 goes to row 1, column 1.
        grid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace modemdiag
