#include "ui/qt/user_guide_window.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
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
    PDF_->setPageMode(QPdfView::PageMode::SinglePage);
    PDF_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    PDF_->setDocument(document_);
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

bool UserGuideWindow::Loaded() const { return document_->status() == QPdfDocument::Status::Ready; }

QString UserGuideWindow::Problem() const { return Loaded() ? QString() : problem_->text(); }

// Each activation puts the window back in the top-left corner of the screen.
bool UserGuideWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) MoveFrameTo(*this, {Px(50), Px(50)});
    return QWidget::event(event);
}

}  // namespace modemdiag
