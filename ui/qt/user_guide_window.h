// frmUG: the user guide, a PDF shown page under page, each fitted to the window's width.
#pragma once

#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;

namespace modemdiag {

class UserGuideWindow : public QWidget {
    Q_OBJECT

public:
    explicit UserGuideWindow(const QString& guide_path, QWidget* parent = nullptr);

    bool Loaded() const;
    // What the window says instead of a page when the guide cannot be shown.
    QString Problem() const;
    int PageCount() const;
    // The last page of which the window shows a part, counted from 0.
    int LastPageInView() const;
    // Whether a page's whole width is in view, with nothing to scroll sideways.
    bool PageFitsWidth() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> PageTops() const;

    QPdfDocument* document_;
    QPdfView* PDF_;
    QLabel* problem_;
};

}  // namespace modemdiag
