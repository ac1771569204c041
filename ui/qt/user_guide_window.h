// frmUG: the user guide, a PDF shown one page at a time, fitted to the window's width.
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

protected:
    bool event(QEvent* event) override;

private:
    QPdfDocument* document_;
    QPdfView* PDF_;
    QLabel* problem_;
};

}  // namespace modemdiag
