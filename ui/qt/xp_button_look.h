// How the styled push button looks: its colour tables and the drawing of one face.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

namespace modemdiag {

struct FaceColors {
    QColor top, bottom;
};

// The eight bevel lines: outer top, left, bottom, right, then the inner ring in the same order.
using RingColors = std::array<std::optional<QColor>, 8>;

enum class ButtonLook { kNormal, kHovered, kFocused, kPressed };

struct StyleColors {
    FaceColors face, pressed_face;
    QColor border;
    RingColors focused, pressed, hovered;
};

// The scheme of a colour style 1, 2 or 3; nothing for any other.
const StyleColors* ColorsOfStyle(int style);

inline const QColor kDisabledFace{245, 244, 234};
inline const QColor kDisabledBorder{201, 199, 186};
inline const QColor kDisabledIcon{172, 168, 153};

struct FaceState {
    QSize size;
    QColor background;  // what shows where there is no face
    int color_style = 1;
    bool enabled = true, pressed = false, mouse_over = false, focused = false;
    bool focus_dotted_rect = true;
    int rounded_value = 5;
    QImage icon, icon_mask;
    int icon_alignment = 1;
    QString caption;
    QFont font;
    QColor fore_color;
    int caption_alignment = 2;
    double dpi = 96;
};

// The look the flags select: pressed, then hovered, then focused, then normal.
ButtonLook LookOf(const FaceState& state);
QImage DrawFace(const FaceState& state);

}  // namespace modemdiag
