// The styled push button of every window: a rounded gradient face with bevel rings for hover,
// focus and pressed looks, an icon drawn through its mask, and a caption.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPoint>

namespace modemdiag {

class XPButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit XPButton(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QColor ForeColor() const { return fore_color_; }
    void SetForeColor(const QColor& color);
    int ColorStyle() const { return color_style_; }
    void SetColorStyle(int style);
    bool FocusDottedRect() const { return focus_dotted_rect_; }
    void SetFocusDottedRect(bool draw);
    const QImage& Icon() const { return icon_; }
    void SetIcon(const QImage& icon);
    const QImage& IconMask() const { return icon_mask_; }
    void SetIconMask(const QImage& mask);
    int RoundedValue() const { return rounded_value_; }
    void SetRoundedValue(int diameter);
    int CaptionAlignment() const { return caption_alignment_; }
    void SetCaptionAlignment(int alignment);
    int IconAlignment() const { return icon_alignment_; }
    void SetIconAlignment(int alignment);

    bool Pressed() const { return pressed_; }
    bool MouseOver() const { return mouse_over_; }
    // The face as it is drawn now, without the rounded corners cut away.
    QImage Face() const;

signals:
    // The second press of a double click: never a second click.
    void DoubleClick();
    void MouseEnters(QPoint screen_position);
    void MouseLeaves(QPoint screen_position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateRegion();

    QColor fore_color_{0, 0, 0};
    int color_style_ = 1;
    bool focus_dotted_rect_ = true;
    QImage icon_;
    QImage icon_mask_;
    int rounded_value_ = 5;
    int caption_alignment_ = 2;
    int icon_alignment_ = 1;
    bool pressed_ = false;
    bool mouse_over_ = false;
};

}  // namespace modemdiag
