/*
 * Shows a modal dialog with an editable command list and a read-only log of the modem's traffic,
 * both kept in step with the frmUDSet data. Edits go from the list box into data_ through
 * TakeEdits. Render copies data_ back into the boxes, but only when the held text differs from
 * shown_list_ or shown_traffic_. Render runs after Save and Configure Modem, on each
 * non-spontaneous show after Activate, and whenever the event loop is about to block, so traffic
 * that arrives during exec appears. ShowUDSetWindow attaches the data to the engine when no
 * traffic hook is set, then runs the dialog to its end.
 */
#include "ui/qt/ud_set_window.h"

#include <QAbstractEventDispatcher>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>

#include "ui/qt/widget_kit.h"
#include "ui/qt/xp_button.h"

namespace modemdiag {

namespace {

// The box shows lines; the data keeps CR LF line ends, as the file has them. A CR of the modem's
// echo that no LF follows shows as nothing.
QString ForBox(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') shown += c;
    }
    return ToQ(shown);
}

// Each LF gets a CR before it, so the box's "AT\nATZ" is kept as "AT\r\nATZ". This reverses ForBox
// for text whose CRs all stand before LFs.
std::string FromBox(const QString& text) {
    std::string bytes;
    for (const char c : FromQ(text)) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

QPlainTextEdit* AddBox(QWidget& frame, const char* name, int left) {
    auto* box = new QPlainTextEdit(&frame);
    box->setObjectName(name);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    // The box placed at 120 is the 3000-wide list; any other left edge gives the 3500-wide traffic
    // box.
    Place(*box, left, 240, left == 120 ? 3000 : 3500, 5000);
    return box;
}

XPButton* AddButton(QWidget& frame, const char* name, const char* caption, int left, int width) {
    auto* button = new XPButton(&frame);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->SetColorStyle(2);
    Place(*button, left, 5370, width, 375);
    return button;
}

}  // namespace

UDSetWindow::UDSetWindow(modTest& engine, frmUDSet& form, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      engine_(engine),
      data_(form) {
    setObjectName("frmUDSet");
    setWindowTitle(ToQ(std::string(kUDSetCaption)));
    setFont(WindowFont());
    setFixedSize(Px(7155), Px(6015));
    setModal(true);

    auto* frame = new QGroupBox(ToQ(std::string(kUDSetCaption)), this);
    frame->setObjectName("framUDSet");
    Place(*frame, 120, 0, 6900, 5900);
    txtUDSet_ = AddBox(*frame, "txtUDSet", 120);
    txtUDSet_->setToolTip(ToQ(data_.txtUDSet.ToolTipText));
    txtCommData_ = AddBox(*frame, "txtCommData", 3240);
    txtCommData_->setReadOnly(true);
    QPalette palette = txtCommData_->palette();
    palette.setColor(QPalette::Text, Qt::black);
    txtCommData_->setPalette(palette);

    connect(txtUDSet_, &QPlainTextEdit::textChanged, this, &UDSetWindow::TakeEdits);
    connect(AddButton(*frame, "btnSave", "Save", 1560, 750), &XPButton::clicked, this,
            &UDSetWindow::btnSave_Click);
    connect(AddButton(*frame, "btnClose", "Cancel", 2400, 750), &XPButton::clicked, this,
            &UDSetWindow::btnClose_Click);
    connect(AddButton(*frame, "btnConfigMdm", "Configure Modem", 5160, 1500), &XPButton::clicked,
            this, &UDSetWindow::btnConfigMdm_Click);
    // The DUT's answers arrive while the window is open: shown after each batch of events.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // aboutToBlock fires each time the loop runs out of events, including inside exec. When
        // nothing has changed, Render costs only two string compares.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &UDSetWindow::Render);
    }
}

void UDSetWindow::Render() {
    if (data_.txtUDSet.Text != shown_list_) {
        shown_list_ = data_.txtUDSet.Text;
        const QSignalBlocker quiet(txtUDSet_);  // a text put in is no edit of the operator's
        txtUDSet_->setPlainText(ForBox(shown_list_));
    }
    const std::string& traffic = data_.txtCommData.Text;
    if (traffic == shown_traffic_) return;
    // When the new traffic only extends what is shown, just the tail is appended. For example,
    // with "AT\r\n" shown and "AT\r\nOK\r\n" held, only "OK\n" is inserted. Any other change, such
    // as cleared data, rewrites the whole box.
    if (traffic.starts_with(shown_traffic_)) {
        txtCommData_->moveCursor(QTextCursor::End);
        txtCommData_->insertPlainText(ForBox(traffic.substr(shown_traffic_.size())));
    } else {
        txtCommData_->setPlainText(ForBox(traffic));
    }
    shown_traffic_ = traffic;
    txtCommData_->moveCursor(QTextCursor::End);  // the caret after the newest text
    txtCommData_->ensureCursorVisible();
}

void UDSetWindow::TakeEdits() {
    // shown_list_ takes the same bytes as data_, so the next Render sees no difference and does
    // not rewrite the box under the operator's caret.
    shown_list_ = FromBox(txtUDSet_->toPlainText());
    data_.txtUDSet.Text = shown_list_;
}

void UDSetWindow::btnSave_Click() {
    data_.btnSave_Click(engine_);
    Render();
}

void UDSetWindow::btnClose_Click() {
    data_.btnClose_Click(engine_);
    // The base reject is called directly; this class's reject would lead straight back here.
    QDialog::reject();
}

void UDSetWindow::btnConfigMdm_Click() {
    data_.btnConfigMdm_Click(engine_);
    Render();
}

// Escape goes the same way as Cancel, so data_ hears of each.
void UDSetWindow::reject() { btnClose_Click(); }

void UDSetWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // only when the window is brought up, not restored
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The window is centred on the screen's free area, not over the owner.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Activate runs before Render, so the first Render shows whatever Activate put into data_.
    data_.Activate(engine_);
    Render();
}

void ShowUDSetWindow(QWidget* owner, modTest& engine, frmUDSet& data) {
    // AttachUDSet runs only while the engine's command_traffic hook is empty.
    if (!engine.hooks.command_traffic) AttachUDSet(engine, data);
    // The window lives on this stack frame; once exec returns after Cancel or Escape, the window
    // is destroyed.
    UDSetWindow window(engine, data, owner);
    window.exec();
}

}  // namespace modemdiag
