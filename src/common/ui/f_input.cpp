/*
 * Builds a small modal dialog with one bold text line and hands the typed text back through
 * answer_. Captions and text arrive as Windows-1252 strings, are shown as Unicode and are
 * converted back when Okay is clicked.
 */
#include "common/ui/f_input.h"

#include <QLineEdit>
#include <QPushButton>

#include "common/ui/qt_dialog_host.h"

namespace qv {
namespace {

// Taken off the outer window size, because setFixedSize sets the area inside the frame: a width of
// 2850 twips leaves 2760.
constexpr int kFrameTwipsX = 90;
constexpr int kFrameTwipsY = 420;

QRect PixelRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace

F_Input::F_Input(const std::string& caption, const std::string& initialText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("F_Input"));
    setWindowTitle(FromWindows1252(caption));
    setModal(true);
    setFixedSize(TwipsToPixels(2850 - kFrameTwipsX), TwipsToPixels(1215 - kFrameTwipsY));
    QFont bold = font();
    bold.setBold(true);

    ctlNewBlockName = new QLineEdit(FromWindows1252(initialText), this);
    ctlNewBlockName->setObjectName(QStringLiteral("ctlNewBlockName"));
    ctlNewBlockName->setGeometry(PixelRect(300, 180, 2265, 345));
    ctlNewBlockName->setFont(bold);

    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(PixelRect(300, 750, 1005, 315));
    btCancel->setFont(bold);
    // Keeps Enter on Okay even while Cancel has the focus; an auto-default button would take the
    // key itself.
    btCancel->setAutoDefault(false);

    btOkay = new QPushButton(QStringLiteral("Okay"), this);
    btOkay->setObjectName(QStringLiteral("btOkay"));
    btOkay->setGeometry(PixelRect(1590, 750, 1005, 315));
    btOkay->setFont(bold);
    btOkay->setDefault(true);

    connect(btOkay, &QPushButton::clicked, this, [this] { btOkay_Click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancel_Click(); });
}

void F_Input::btOkay_Click() {
    // Stored before accept() ends the dialog. An empty line still gives a value, an empty string,
    // distinct from nullopt.
    answer_ = ToWindows1252(ctlNewBlockName->text());
    accept();
}

void F_Input::btCancel_Click() {
    answer_.reset();
    reject();
}

}  // namespace qv
