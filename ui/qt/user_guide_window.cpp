#include "ui/qt/user_guide_window.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/qt/widget_kit.h"

namespace modemdiag {

UserGuideWindow::UserGuideWindow(const QString& guide_path, QWidget* parent)
    : QWidget(parent, Qt::Window),
      document_(new QPdfDocument(this)),
      PDF_(new QPdfView(this)),
      problem_(new QLabel(this)) {
    setObjectName("frmUG");
    setWindowTitle("User Guide");
    setWindowIcon(QIcon(":/icons/modem.svg"));
    setFont(WindowFont());
    resize(Px(9885), Px(10485));
    PDF_->setObjectName("PDF");
    // Pages one under the other, each as wide as the window: the wheel and the keys scroll on
    // from one page to the next, to the last.
    PDF_->setPageMode(QPdfView::PageMode::MultiPage);
    PDF_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    PDF_->setDocument(document_);
    PDF_->installEventFilter(this);
    setFocusProxy(PDF_);
    problem_->setObjectName("lblProblem");
    problem_->setAlignment(Qt::AlignCenter);
    problem_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PDF_);
    layout->addWidget(problem_);

    // A blank viewer would leave the operator guessing: say what is wrong instead.
    if (!QFileInfo(guide_path).isFile()) {
        problem_->setText("The user guide could not be found:\n" + guide_path);
    } else if (document_->load(guide_path) != QPdfDocument::Error::None) {
        problem_->setText("The user guide could not be read:\n" + guide_path);
    }
    PDF_->setVisible(Loaded());
    problem_->setVisible(!Loaded());
}

int UserGuideWindow::PageCount() const { return document_->pageCount(); }

bool UserGuideWindow::Loaded() const { return document_->status() == QPdfDocument::Status::Ready; }

QString UserGuideWindow::Problem() const { return Loaded() ? QString() : problem_->text(); }

// Space pages on and Shift+Space back, Ctrl+Home and Ctrl+End (or Home and End) go to the first
// and the last page; the view itself pages with PgUp and PgDn and scrolls with the arrows.
bool UserGuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PDF_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QScrollBar* bar = PDF_->verticalScrollBar();
    switch (key->key()) {
        case Qt::Key_Space:
            bar->triggerAction(key->modifiers() & Qt::ShiftModifier
                                   ? QAbstractSlider::SliderPageStepSub
                                   : QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

int UserGuideWindow::LastPageInView() const {
    const QList<int> tops = PageTops();
    const int bottom = PDF_->verticalScrollBar()->value() + PDF_->viewport()->height();
    int page = 0;
    for (int i = 0; i < tops.size(); ++i) {
        if (tops[i] < bottom) page = i;
    }
    return page;
}

// Where each page starts in the scrolled view, at the zoom the window's width gives.
QList<int> UserGuideWindow::PageTops() const {
    QList<int> tops;
    const double zoom = PDF_->zoomFactor();
    const double dots = logicalDpiY() / 72.0;
    const int margin = PDF_->documentMargins().top();
    double y = margin;
    for (int i = 0; i < document_->pageCount(); ++i) {
        tops << static_cast<int>(y);
        y += document_->pagePointSize(i).height() * zoom * dots + PDF_->pageSpacing();
    }
    return tops;
}

bool UserGuideWindow::PageFitsWidth() const { return PDF_->horizontalScrollBar()->maximum() == 0; }

// Each activation puts the window back in the top-left corner of the screen.
bool UserGuideWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) MoveFrameTo(*this, {Px(50), Px(50)});
    return QWidget::event(event);
}

}  // namespace modemdiag
