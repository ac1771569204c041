/*
 * Builds the fixed-size About dialog: a logo, the title and version, a wrapped description, a grey
 * rule, the rights notice and an OK button. Each child is placed by Place from a rectangle in the
 * same units the dialog's size is given in to Px. Clicking OK accepts the dialog, and the dialog
 * is centred over its owner when it has one.
 */
#include "ui/qt/about_box.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "base/dialogs.h"
#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

constexpr const char* kDescription =
    "This tool is designed to test the requirements of the Zolv GPRS modem series. It contains "
    "various tests: communication, SIM detection, network registration, signal strength, CSD "
    "connection, data exchange and GPRS. It lets the users of the modem identify problems and "
    "generate a test log. Users may e-mail the log file to our developers for further "
    "investigation.";

constexpr const char* kDisclaimer = "(C) 2008 Zolv. All rights reserved.";

// Makes a word-wrapped, top-left aligned label as a child of the dialog, so Qt deletes it with the
// dialog; it is returned so a caller can adjust its height afterwards.
QLabel* AddLabel(QWidget& parent, const char* name, const QString& text, QRect twips) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(name);
    Place(*label, twips.x(), twips.y(), twips.width(), twips.height());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A grey line drawn inside its own bounds.
class Line : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(128, 128, 128));
        // Only the top pixel row is drawn, from the left edge to the right, so the widget's height
        // gives room but adds no thickness.
        painter.drawLine(0, 0, width(), 0);
    }
};

}  // namespace

QString VersionLine(const AppVersion& version) {
    return QString("Version %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision);
}

// Title and title hint under CustomizeWindowHint give a title bar without the close button, so OK
// is the way to dismiss the dialog.
AboutBox::AboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmAbout");
    const QString title = ToQ(std::string(kAppTitle));
    setWindowTitle("About " + title);
    setFont(WindowFont());
    setFixedSize(Px(5415), Px(4020));

    auto* logo = new QLabel(this);
    logo->setObjectName("imgLogo0");
    Place(*logo, 240, 120, 2000, 700);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(":/icons/logo.svg"));
    for (QLabel* grows :
         {AddLabel(*this, "lblTitle", title, {2520, 120, 3000, 195}),
          AddLabel(*this, "lblVersion", VersionLine(kAppVersion), {2520, 480, 3000, 195})}) {
        // Each label is grown to the height its wrapped text needs at its placed width, so a title
        // or version longer than one line wraps downward instead of being cut at the placed
        // height.
        grows->resize(grows->width(), grows->heightForWidth(grows->width()));
    }
    AddLabel(*this, "lblDescription", QString("Description:\n\n") + kDescription,
             {360, 1080, 4695, 2000});
    auto* line = new Line(this);
    line->setObjectName("Line1(1)");
    Place(*line, 90, 3345, 5210, 15);
    // The notice runs under the button's corner: the button lies on top of it.
    AddLabel(*this, "lblDisclaimer", kDisclaimer, {240, 3600, 4935, 225});
    auto* ok = new XPButton(this);
    ok->setObjectName("btnOK");
    Place(*ok, 4080, 3495, 1095, 375);
    ok->SetColorStyle(2);
    ok->SetCaption("OK");
    // The click accepts the dialog, which closes it with the Accepted result.
    connect(ok, &XPButton::clicked, this, &QDialog::accept);
    // With no owner, where the dialog appears is left to the window system.
    if (owner != nullptr) CentreOver(*this, *owner);
}

}  // namespace modemdiag
