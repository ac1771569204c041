// The styled push button: its drawn looks against the colour tables, and its keys and mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <optional>

#include "tests/qt/qt_test_support.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;
using testing_support::SpinUntil;

using Rgb = std::array<int, 3>;

// Counts a signal's emissions and keeps the last position it carried.
struct Spy {
    int count = 0;
    QPoint last;
};

Rgb At(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// The face colour of row y of a button `height` pixels high: a straight line top to bottom.
Rgb Gradient(Rgb top, Rgb bottom, int y, int height) {
    Rgb mixed;
    for (int i = 0; i < 3; ++i) mixed[i] = top[i] + (bottom[i] - top[i]) * y / height;
    return mixed;
}

void ExpectNear(Rgb actual, Rgb expected, const char* where) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1) << where << " channel " << i;
    }
}

enum class Look { kNormal, kHovered, kFocused, kPressed, kDisabled };

struct LookCase {
    const char* name;
    int style;
    Look look;
    Rgb face_top, face_bottom, border;
    // Outer top, left, bottom, right, inner top, left, bottom, right; none: the face shows.
    std::array<std::optional<Rgb>, 8> rings;
    bool dots;
};

const LookCase kLookCases[] = {
    {"Style2Normal", 2, Look::kNormal, {255, 255, 255}, {198, 197, 215}, {0, 60, 116}, {}, false},
    {"Style2Hovered",
     2,
     Look::kHovered,
     {255, 255, 255},
     {198, 197, 215},
     {0, 60, 116},
     {Rgb{255, 240, 207}, Rgb{250, 195, 88}, Rgb{229, 151, 0}, Rgb{252, 202, 105},
      Rgb{253, 216, 137}, Rgb{251, 200, 96}, Rgb{248, 179, 48}, Rgb{250, 199, 97}},
     false},
    {"Style2Focused",
     2,
     Look::kFocused,
     {255, 255, 255},
     {198, 197, 215},
     {0, 60, 116},
     {Rgb{206, 231, 255}, Rgb{160, 190, 236}, Rgb{105, 130, 238}, Rgb{156, 187, 235},
      Rgb{188, 212, 246}, Rgb{255, 255, 255}, Rgb{137, 173, 228}, Rgb{255, 255, 255}},
     true},
    {"Style2PressedOuterRingOnly",
     2,
     Look::kPressed,
     {172, 171, 189},
     {255, 255, 255},
     {0, 60, 116},
     {Rgb{255, 255, 255}, Rgb{255, 255, 255}, Rgb{255, 255, 255}, Rgb{255, 255, 255}},
     true},
    {"Style2Disabled",
     2,
     Look::kDisabled,
     {245, 244, 234},
     {245, 244, 234},
     {201, 199, 186},
     {},
     false},
    {"Style3Hovered",
     3,
     Look::kHovered,
     {254, 255, 242},
     {243, 238, 219},
     {55, 98, 6},
     {Rgb{252, 197, 149}, Rgb{232, 170, 118}, Rgb{207, 114, 37}, Rgb{231, 166, 111},
      Rgb{237, 190, 150}, Rgb{231, 166, 111}, Rgb{227, 145, 79}, Rgb{231, 171, 119}},
     false},
    {"Style3Focused",
     3,
     Look::kFocused,
     {254, 255, 242},
     {243, 238, 219},
     {55, 98, 6},
     {Rgb{194, 209, 143}, Rgb{160, 199, 103}, Rgb{168, 167, 102}, Rgb{161, 198, 104},
      Rgb{177, 203, 128}, Rgb{155, 196, 95}, Rgb{144, 193, 84}, Rgb{152, 195, 93}},
     true},
    {"Style3Pressed",
     3,
     Look::kPressed,
     {238, 230, 210},
     {236, 228, 206},
     {55, 98, 6},
     {Rgb{223, 205, 180}, Rgb{227, 212, 191}, Rgb{248, 244, 228}, Rgb{238, 229, 207},
      Rgb{231, 217, 195}, Rgb{232, 220, 198}, Rgb{242, 236, 216}, Rgb{237, 228, 207}},
     true},
    {"Style3Disabled",
     3,
     Look::kDisabled,
     {245, 244, 234},
     {245, 244, 234},
     {201, 199, 186},
     {},
     false},
};

// Made before the fixture's widgets, which need the application object.
struct WithApplication {
    WithApplication() { EnsureApplication(); }
};

class XPButtonTest : public ::testing::Test, private WithApplication {
protected:
    XPButtonTest() {
        window.resize(200, 100);
        button = new XPButton(&window);
        button->setGeometry(10, 10, 90, 33);  // "Start Test": 1350 x 495 twips
        other = new QLineEdit(&window);
        other->setGeometry(10, 60, 90, 20);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
    }
    void Send(QEvent::Type type, Qt::Key key, const QString& text = {}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QApplication::sendEvent(button, &event);
    }
    void Mouse(QEvent::Type type) {
        const QPointF at(20, 15);
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    void Enter() {
        QEnterEvent event(QPointF(20, 15), QPointF(30, 25), QPointF(130, 125));
        QApplication::sendEvent(button, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }
    void Apply(Look look) {
        switch (look) {
            case Look::kHovered:
                Enter();
                break;
            case Look::kFocused:
                button->setFocus();
                break;
            case Look::kPressed:  // by the space bar, so with the focus
                button->setFocus();
                Send(QEvent::KeyPress, Qt::Key_Space, " ");
                break;
            case Look::kDisabled:
                button->setEnabled(false);
                Enter();  // no hover look on a disabled button
                break;
            case Look::kNormal:
                break;
        }
    }
    QImage Rendered() { return button->grab().toImage(); }

    QWidget window;
    XPButton* button;
    QLineEdit* other;  // holds the focus unless a test gives it to the button
};

class XPButtonLookTest : public XPButtonTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(XPButtonLookTest, PaintsTheTableColours) {
    const LookCase& c = GetParam();
    button->SetColorStyle(c.style);
    Apply(c.look);
    const QImage image = Rendered();
    const int w = 90, h = 33;
    ExpectNear(At(image, 45, 16), Gradient(c.face_top, c.face_bottom, 16, h), "face");
    ExpectNear(At(image, 45, 0), c.border, "border top");
    ExpectNear(At(image, 0, 16), c.border, "border left");
    // One point on each of the eight lines, clear of the focus dots.
    const int points[8][2] = {{40, 1}, {1, 17}, {40, h - 3}, {w - 3, 17},
                              {40, 2}, {2, 17}, {40, h - 4}, {w - 4, 17}};
    const char* names[8] = {"outer top", "outer left", "outer bottom", "outer right",
                            "inner top", "inner left", "inner bottom", "inner right"};
    for (int i = 0; i < 8; ++i) {
        const auto [x, y] = points[i];
        ExpectNear(At(image, x, y), c.rings[i].value_or(Gradient(c.face_top, c.face_bottom, y, h)),
                   names[i]);
    }
    const Rgb dot = At(image, 3, 2);
    if (c.dots) {
        EXPECT_EQ(dot, (Rgb{0, 0, 0}));
        EXPECT_EQ(At(image, 2, 4), (Rgb{0, 0, 0}));
        EXPECT_EQ(At(image, w - 4, 4), (Rgb{0, 0, 0}));
    } else {
        EXPECT_NE(dot, (Rgb{0, 0, 0}));
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const LookCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Looks, XPButtonLookTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(XPButtonTest, EnterClicksAndSpaceOnlyShowsThePressedLook) {
    Spy clicks;
    QObject::connect(button, &XPButton::clicked, [&] { ++clicks.count; });
    Send(QEvent::KeyPress, Qt::Key_Return, "\r");
    EXPECT_EQ(clicks.count, 1);
    Send(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_TRUE(button->Pressed());
    Send(QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks.count, 1);
    Mouse(QEvent::MouseButtonPress);
    EXPECT_TRUE(button->Pressed());
    Mouse(QEvent::MouseButtonRelease);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks.count, 2);
}

// What the window system sends for a double click: the second press comes as a double click.
TEST_F(XPButtonTest, ADoubleClickIsOneClickAndOneDoubleClick) {
    Spy clicks, double_clicks;
    QObject::connect(button, &XPButton::clicked, [&] { ++clicks.count; });
    QObject::connect(button, &XPButton::DoubleClick, [&] { ++double_clicks.count; });
    Mouse(QEvent::MouseButtonPress);
    Mouse(QEvent::MouseButtonRelease);
    Mouse(QEvent::MouseButtonDblClick);
    Mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(double_clicks.count, 1);
    EXPECT_FALSE(button->Pressed());
}

TEST_F(XPButtonTest, ADisabledButtonRaisesNothingAndKeepsItsGreyLook) {
    button->SetColorStyle(2);
    button->setEnabled(false);
    const QImage grey = Rendered();
    Spy clicks, enters;
    QObject::connect(button, &XPButton::clicked, [&] { ++clicks.count; });
    QObject::connect(button, &XPButton::MouseEnters, [&] { ++enters.count; });
    Enter();
    Send(QEvent::KeyPress, Qt::Key_Return, "\r");
    Send(QEvent::KeyPress, Qt::Key_Space, " ");
    Mouse(QEvent::MouseButtonPress);
    Mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks.count, 0);
    EXPECT_EQ(enters.count, 0);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(Rendered(), grey);
}

TEST_F(XPButtonTest, PointerComingAndGoingRaisesEachEventOnce) {
    Spy enters, leaves;
    QObject::connect(button, &XPButton::MouseEnters, [&](QPoint at) {
        ++enters.count;
        enters.last = at;
    });
    QObject::connect(button, &XPButton::MouseLeaves, [&] { ++leaves.count; });
    Enter();
    Enter();
    EXPECT_TRUE(button->MouseOver());
    Leave();
    Leave();
    EXPECT_FALSE(button->MouseOver());
    EXPECT_EQ(enters.count, 1);
    EXPECT_EQ(leaves.count, 1);
    EXPECT_EQ(enters.last, QPoint(130, 125));
}

// The result window closes under the pointer that clicked its OK: opened again with the pointer
// elsewhere, its button has no hover ring.
TEST_F(XPButtonTest, AWindowClosedUnderThePointerOpensAgainWithoutTheHoverLook) {
    button->SetColorStyle(2);
    const QImage normal = Rendered();
    Spy leaves;
    QObject::connect(button, &XPButton::MouseLeaves, [&] { ++leaves.count; });
    Enter();
    Mouse(QEvent::MouseButtonPress);
    ASSERT_NE(Rendered(), normal);
    window.hide();  // closed by the click, before any release or leave reached the button
    window.show();
    EXPECT_FALSE(button->MouseOver());
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(leaves.count, 1);
    EXPECT_EQ(Rendered(), normal);
}

// What must not be drawn: a face of an unknown style, a hidden caption, a half-given icon.
TEST_F(XPButtonTest, UnknownSettingsLeaveTheirPartUndrawn) {
    const QImage blank_caption = Rendered();
    button->SetCaption("Start Test");
    const QImage with_caption = Rendered();
    EXPECT_NE(with_caption, blank_caption);
    button->SetCaptionAlignment(3);
    EXPECT_EQ(Rendered(), blank_caption);

    QImage icon(12, 12, QImage::Format_RGB32);
    icon.fill(Qt::red);
    button->SetIcon(icon);
    EXPECT_EQ(Rendered(), blank_caption);  // no mask: no icon
    QImage mask(12, 12, QImage::Format_RGB32);
    mask.fill(Qt::black);
    button->SetIconMask(mask);
    EXPECT_EQ(At(Rendered(), 5 + 6, 16), (Rgb{255, 0, 0}));
    button->SetIconAlignment(0);
    EXPECT_EQ(Rendered(), blank_caption);

    button->SetColorStyle(4);
    const QImage no_face = Rendered();
    EXPECT_NE(At(no_face, 3, 2), (Rgb{0, 0, 0}));
    Enter();
    EXPECT_EQ(At(Rendered(), 3, 2), (Rgb{0, 0, 0}));  // only the dots, while the pointer is over
    EXPECT_EQ(At(Rendered(), 45, 16), At(no_face, 45, 16));
}

}  // namespace
}  // namespace modemdiag
