/*
 * Paints a styled button's face into an RGB32 image from a FaceState snapshot, with no widget
 * involved. DrawFace picks the colour set for the style, then the look (pressed, hovered, focused
 * or normal). It then layers a gradient fill, a rounded border, two rings of edge lines, an
 * optional dotted focus frame, the masked icon and the caption. A style number outside 1..3 gets
 * only the plain background. A disabled button gets a flat face with no rings.
 */
#include "ui/qt/xp_button_look.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace modemdiag {

namespace {

constexpr QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

const RingColors kHovered12 = {Rgb(255, 240, 207), Rgb(250, 195, 88),  Rgb(229, 151, 0),
                               Rgb(252, 202, 105), Rgb(253, 216, 137), Rgb(251, 200, 96),
                               Rgb(248, 179, 48),  Rgb(250, 199, 97)};

// Indexed by color_style minus one through ColorsOfStyle; the first two styles share one ring set,
// kHovered12.
const StyleColors kStyles[3] = {
    {{Rgb(252, 252, 251), Rgb(240, 240, 234)},
     {Rgb(229, 228, 221), Rgb(226, 226, 218)},
     Rgb(0, 60, 116),
     {Rgb(206, 231, 255), Rgb(156, 187, 234), Rgb(105, 130, 238), Rgb(156, 187, 235),
      Rgb(188, 212, 246), Rgb(157, 188, 235), Rgb(137, 173, 228), Rgb(157, 187, 235)},
     {Rgb(209, 204, 193), Rgb(215, 212, 203), Rgb(242, 241, 238), Rgb(228, 227, 219),
      Rgb(220, 216, 207), Rgb(221, 219, 211), Rgb(234, 233, 227), Rgb(227, 226, 219)},
     kHovered12},
    {{Rgb(255, 255, 255), Rgb(198, 197, 215)},
     {Rgb(172, 171, 189), Rgb(255, 255, 255)},
     Rgb(0, 60, 116),
     {Rgb(206, 231, 255), Rgb(160, 190, 236), Rgb(105, 130, 238), Rgb(156, 187, 235),
      Rgb(188, 212, 246), Rgb(255, 255, 255), Rgb(137, 173, 228), Rgb(255, 255, 255)},
     {Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255), std::nullopt,
      std::nullopt, std::nullopt, std::nullopt},
     kHovered12},
    {{Rgb(254, 255, 242), Rgb(243, 238, 219)},
     {Rgb(238, 230, 210), Rgb(236, 228, 206)},
     Rgb(55, 98, 6),
     {Rgb(194, 209, 143), Rgb(160, 199, 103), Rgb(168, 167, 102), Rgb(161, 198, 104),
      Rgb(177, 203, 128), Rgb(155, 196, 95), Rgb(144, 193, 84), Rgb(152, 195, 93)},
     {Rgb(223, 205, 180), Rgb(227, 212, 191), Rgb(248, 244, 228), Rgb(238, 229, 207),
      Rgb(231, 217, 195), Rgb(232, 220, 198), Rgb(242, 236, 216), Rgb(237, 228, 207)},
     {Rgb(252, 197, 149), Rgb(232, 170, 118), Rgb(207, 114, 37), Rgb(231, 166, 111),
      Rgb(237, 190, 150), Rgb(231, 166, 111), Rgb(227, 145, 79), Rgb(231, 171, 119)}},
};

// A vertical gradient as the system's fill draws it: row y takes y/H of the way.
void FillGradient(QImage& image, const FaceColors& colors) {
    // Integer division truncates, so the bottom colour is never fully reached: a channel going
    // from 0 to 100 over 10 rows gives 0, 10, and so on up to 90 on the last row.
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        const auto mix = [&](int from, int to) { return from + (to - from) * y / h; };
        const QRgb row = qRgb(mix(colors.top.red(), colors.bottom.red()),
                              mix(colors.top.green(), colors.bottom.green()),
                              mix(colors.top.blue(), colors.bottom.blue()));
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, row);
    }
}

// A one-pixel line from (x1, y1) up to but not including (x2, y2), as the system draws it.
void Line(QImage& image, int x1, int y1, int x2, int y2, const QColor& color) {
    // Each coordinate only steps up or stays put, so a line drawn right-to-left or bottom-to-top,
    // or one with equal ends, draws no pixel.
    const int dx = x2 > x1 ? 1 : 0, dy = y2 > y1 ? 1 : 0;
    for (int x = x1, y = y1; (dx != 0 && x < x2) || (dy != 0 && y < y2); x += dx, y += dy) {
        // Ring coordinates can fall outside a very small image; such pixels are skipped instead of
        // written.
        if (image.valid(x, y)) image.setPixel(x, y, color.rgb());
    }
}

void DrawRings(QImage& image, const RingColors& colors) {
    const int w = image.width(), h = image.height();
    // The first four entries trace a ring one pixel in from the edge and the last four a ring two
    // pixels in, each as top, left, bottom and right.
    const int lines[8][4] = {
        {2, 1, w - 3, 1}, {1, 2, 1, h - 3}, {2, h - 3, w - 3, h - 3}, {w - 3, 2, w - 3, h - 3},
        {2, 2, w - 3, 2}, {2, 2, 2, h - 3}, {2, h - 4, w - 3, h - 4}, {w - 4, 2, w - 4, h - 3}};
    for (int i = 0; i < 8; ++i) {
        // An entry left empty in a colour set skips its line, so a set may colour only part of the
        // rings.
        if (colors[i]) Line(image, lines[i][0], lines[i][1], lines[i][2], lines[i][3], *colors[i]);
    }
}

void DrawDottedFocus(QImage& image) {
    const int w = image.width(), h = image.height();
    const auto dot = [&](int x, int y) {
        if (image.valid(x, y)) image.setPixel(x, y, qRgb(0, 0, 0));
    };
    // Every second pixel is set: the top and bottom rows start at x 3 and the side columns at y 4,
    // so the corners are not doubled.
    for (int x = 3; x <= w - 5; x += 2) {
        dot(x, 2);
        dot(x, h - 4);
    }
    for (int y = 4; y <= h - 4; y += 2) {
        dot(2, y);
        dot(w - 4, y);
    }
}

void DrawBorder(QImage& image, const QColor& color, int rounded_value) {
    QPainter painter(&image);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    const double radius = rounded_value / 2.0;
    painter.drawRoundedRect(QRect(0, 0, image.width() - 2, image.height() - 2), radius, radius);
}

// The mask keeps the face where it is white; the icon is then laid over what the mask cleared.
void DrawIcon(QImage& image, const FaceState& state) {
    // Both an icon and a mask are needed; with either missing the face has no icon at all.
    if (state.icon.isNull() || state.icon_mask.isNull()) return;
    // Alignment 1 puts the icon 5 pixels from the left edge and 2 puts it 5 pixels from the right;
    // any other value draws no icon.
    if (state.icon_alignment != 1 && state.icon_alignment != 2) return;
    const QSize icon_size = state.icon.size();
    const int y = static_cast<int>(std::lround((image.height() - icon_size.height()) / 2.0));
    const int x = state.icon_alignment == 1 ? 5 : image.width() - icon_size.width() - 5;
    QImage mask = state.icon_mask.convertToFormat(QImage::Format_RGB32);
    QImage picture = state.icon.convertToFormat(QImage::Format_RGB32);
    if (!state.enabled) {
        for (int my = 0; my < mask.height(); ++my) {
            for (int mx = 0; mx < mask.width(); ++mx) {
                // Disabled: the mask's black pixels take the disabled colour and the mask itself
                // becomes the picture, so the icon's shape is drawn in one flat tone.
                if ((mask.pixel(mx, my) & 0xffffff) == 0)
                    mask.setPixel(mx, my, kDisabledIcon.rgb());
            }
        }
        picture = mask;
    }
    QPainter painter(&image);
    // AND with the mask keeps the face where the mask is white and clears it where black; the OR
    // of the picture then fills only what was cleared.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(x, y, mask);
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(x, y, picture);
}

void DrawCaption(QImage& image, const FaceState& state, const QColor& color) {
    // 0 aligns left, 1 right and 2 centred; any other value leaves the caption undrawn.
    if (state.caption_alignment < 0 || state.caption_alignment > 2) return;
    const double px_per_twip = state.dpi / 1440.0;
    const QFontMetrics metrics(state.font);
    const double text_width = metrics.horizontalAdvance(state.caption);
    const double text_height = metrics.height();
    const double w = image.width(), h = image.height();
    double x = w / 2 - text_width / 2;
    // Side alignments keep 100 twips from the edge, about 6.7 pixels at 96 DPI.
    if (state.caption_alignment == 0) x = 100 * px_per_twip;
    if (state.caption_alignment == 1) x = w - text_width - 100 * px_per_twip;
    // The text is raised 20 twips above the vertical centre; the ascent is added below because
    // drawText places the baseline.
    const double y = h / 2 - (text_height / 2 + 20 * px_per_twip);
    QPainter painter(&image);
    painter.setFont(state.font);
    painter.setPen(color);
    painter.drawText(static_cast<int>(std::lround(x)),
                     static_cast<int>(std::lround(y)) + metrics.ascent(), state.caption);
}

}  // namespace

const StyleColors* ColorsOfStyle(int style) {
    return style >= 1 && style <= 3 ? &kStyles[style - 1] : nullptr;
}

ButtonLook LookOf(const FaceState& state) {
    // Pressed wins over hover and hover over focus, so a focused button under the pointer shows
    // the hovered rings and no dotted frame.
    if (state.pressed) return ButtonLook::kPressed;
    if (state.mouse_over) return ButtonLook::kHovered;
    if (state.focused) return ButtonLook::kFocused;
    return ButtonLook::kNormal;
}

QImage DrawFace(const FaceState& state) {
    QImage image(state.size, QImage::Format_RGB32);
    image.fill(state.background);
    if (image.isNull()) return image;
    const StyleColors* colors = ColorsOfStyle(state.color_style);
    // An unknown style keeps the window background; the dotted frame appears only while the
    // pointer is over the button.
    if (colors == nullptr) {
        if (state.mouse_over && state.focus_dotted_rect) DrawDottedFocus(image);
        return image;
    }
    // A disabled face ignores pressed, hover and focus entirely, and its caption takes the border
    // colour instead of fore_color.
    if (!state.enabled) {
        image.fill(kDisabledFace);
        DrawBorder(image, kDisabledBorder, state.rounded_value);
        DrawIcon(image, state);
        DrawCaption(image, state, kDisabledBorder);
        return image;
    }
    const ButtonLook look = LookOf(state);
    FillGradient(image, look == ButtonLook::kPressed ? colors->pressed_face : colors->face);
    DrawBorder(image, colors->border, state.rounded_value);
    switch (look) {
        case ButtonLook::kPressed:
            DrawRings(image, colors->pressed);
            // The pressed look keeps the dotted frame only when the button also has focus.
            if (state.focused && state.focus_dotted_rect) DrawDottedFocus(image);
            break;
        case ButtonLook::kHovered:
            DrawRings(image, colors->hovered);
            break;
        case ButtonLook::kFocused:
            DrawRings(image, colors->focused);
            if (state.focus_dotted_rect) DrawDottedFocus(image);
            break;
        case ButtonLook::kNormal:
            break;
    }
    DrawIcon(image, state);
    DrawCaption(image, state, state.fore_color);
    return image;
}

}  // namespace modemdiag
