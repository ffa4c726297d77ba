#include "common/ui/f_msgboxx.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "common/ui/qt_dialog_host.h"

namespace qv {
namespace {

// The box's sizes are those of a window with its frame and title bar; the client area
// is smaller by these.
constexpr int kFrameTwipsX = 90;
constexpr int kFrameTwipsY = 420;

QRect PixelRect(const TwipsRect& r) {
    return QRect(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width), TwipsToPixels(r.height));
}

}  // namespace

F_MsgBoxX::F_MsgBoxX(const MessageBoxView& view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), view_(view) {
    setObjectName(QStringLiteral("F_MsgBoxX"));
    setWindowTitle(FromWindows1252(view.title));
    setModal(true);
    setFixedSize(TwipsToPixels(view.width - kFrameTwipsX), TwipsToPixels(view.height - kFrameTwipsY));

    constexpr std::array<QStyle::StandardPixmap, 4> kIcons = {
        QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning,
        QStyle::SP_MessageBoxInformation};
    for (std::size_t i = 0; i < Image1.size(); ++i) {
        Image1[i] = new QLabel(this);
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        Image1[i]->setPixmap(style()->standardIcon(kIcons[i]).pixmap(32, 32));
        Image1[i]->setGeometry(PixelRect(view.pictureRect));
        Image1[i]->setVisible(view.picture == static_cast<int>(i) + 1);
    }

    MsgLabel = new QLabel(this);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    QString text = FromWindows1252(view.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MsgLabel->setText(text);
    MsgLabel->setTextFormat(Qt::PlainText);
    MsgLabel->setWordWrap(true);
    // The layout measured the text in the program's font at 8 points: shown larger, the
    // label would wrap a line the box has no room for.
    QFont messageFont = QGuiApplication::font();
    messageFont.setPointSize(8);
    MsgLabel->setFont(messageFont);
    MsgLabel->setAlignment((view.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    MsgLabel->setGeometry(PixelRect(view.textArea));

    ctlDontShowMessageAgain = new QCheckBox(FromWindows1252(view.checkBoxCaption), this);
    ctlDontShowMessageAgain->setObjectName(QStringLiteral("ctlDontShowMessageAgain"));
    ctlDontShowMessageAgain->setGeometry(PixelRect(view.checkBox));
    ctlDontShowMessageAgain->setVisible(view.showCheckBox);

    for (std::size_t i = 0; i < Opt1.size(); ++i) {
        Opt1[i] = new QPushButton(this);
        Opt1[i]->setObjectName(QStringLiteral("Opt1_%1").arg(i));
        Opt1[i]->setVisible(false);
        if (i >= view.buttons.size()) continue;
        const MessageButtonView& b = view.buttons[i];
        Opt1[i]->setText(FromWindows1252(b.caption));
        Opt1[i]->setGeometry(PixelRect(b.rect));
        Opt1[i]->setAutoDefault(true);
        QFont font = Opt1[i]->font();
        font.setBold(b.bold);
        Opt1[i]->setFont(font);
        Opt1[i]->setVisible(true);
        const int index = static_cast<int>(i);
        connect(Opt1[i], &QPushButton::clicked, this, [this, index] { Opt1_Click(index); });
    }

    // The text area was measured with the layout's estimate of the font; the label wraps in
    // the real one, which may take more lines. The box grows by what the text lacks, and
    // the check box and buttons below it move down with it.
    const int lacking = MsgLabel->heightForWidth(MsgLabel->width()) - MsgLabel->height();
    if (lacking > 0) {
        const int below = MsgLabel->geometry().bottom();
        MsgLabel->resize(MsgLabel->width(), MsgLabel->height() + lacking);
        for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (control != MsgLabel && control->y() > below) control->move(control->x(), control->y() + lacking);
        setFixedSize(width(), height() + lacking);
    }

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void F_MsgBoxX::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Enter clicks the default button.
    const int index = view_.defaultButton;
    if (index >= 0 && index < static_cast<int>(view_.buttons.size())) {
        Opt1[static_cast<std::size_t>(index)]->setDefault(true);
        Opt1[static_cast<std::size_t>(index)]->setFocus();
    }
}

void F_MsgBoxX::keyPressEvent(QKeyEvent* event) {
    // The box has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void F_MsgBoxX::Opt1_Click(int index) {
    answer_.button = index;
    answer_.checkBoxTicked = ctlDontShowMessageAgain->isVisible() && ctlDontShowMessageAgain->isChecked();
    accept();
}

}  // namespace qv
