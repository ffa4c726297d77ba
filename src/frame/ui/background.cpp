/*
 * Builds the page's labels at fixed design positions, which hold until PlaceContents moves them to
 * a computed layout. Pictures go through one loader that finds the file and either stretches it to
 * the label or sizes the label to it. Status text arrives through a listener that lives as long as
 * the page, while the mode label is set from outside.
 */
#include "frame/ui/background.h"

#include <QLabel>
#include <QPixmap>

#include "common/paths.h"
#include "common/ui/status_caption.h"
#include "frame/main_window_layout.h"
#include "platform/install_qt_platform.h"
#include "platform/qt_feedback.h"
#include "platform/windows1252.h"

namespace qv {
namespace {

int Px(int twips) { return twips / kTwipsPerPixel; }

// The picture at appPath + relative ("/folder/name"), the name matched without regard to case.
bool LoadPicture(QLabel* label, const std::string& appPath, const std::string& relative, bool stretch) {
    // Splits at the last slash: "/Background.jpg" gives appPath itself as the folder and
    // "Background.jpg" as the name to find.
    const std::size_t slash = relative.rfind('/');
    const std::string folder = appPath + relative.substr(0, slash);
    const std::string found = FindFileNoCase(folder, relative.substr(slash + 1));
    // Both failure exits come before the label is touched, so it keeps the picture it had.
    if (found.empty()) return false;
    QPixmap pixmap;
    if (!pixmap.load(QString::fromStdString(found))) return false;
    label->setPixmap(pixmap);
    label->setScaledContents(stretch);
    // A stretched picture fills the label's own geometry; otherwise the label takes the picture's
    // size, so a caller only has to set its position.
    if (!stretch) label->resize(pixmap.size());
    return true;
}

}  // namespace

Background::Background(QWidget* parent) : QWidget(parent) {
    setObjectName("Background");
    // Never takes the focus or a click: the module windows lie in front of it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(Px(510), 0, Px(12000), Px(9000));

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");

    PicKeyboardVertical = new QLabel(this);
    PicKeyboardVertical->setObjectName("PicKeyboardVertical");
    PicKeyboardVertical->move(Px(5040), Px(3120));
    PicKeyboardVertical->hide();

    PicKeyboard = new QLabel(this);
    PicKeyboard->setObjectName("PicKeyboard");
    PicKeyboard->move(Px(5040), Px(4680));
    PicKeyboard->hide();

    LbMode = new QLabel("Mode:", this);
    LbMode->setObjectName("LbMode");
    LbMode->setGeometry(Px(2010), Px(6780), Px(8805), Px(675));
    QFont modeFont("Arial");
    modeFont.setPointSizeF(21.75);
    modeFont.setBold(true);
    LbMode->setFont(modeFont);

    StatusInfo = new QLabel(this);
    StatusInfo->setObjectName("StatusInfo");
    StatusInfo->setGeometry(Px(1650), Px(7860), Px(8775), Px(285));
    StatusInfo->setFrameStyle(QFrame::Box | QFrame::Plain);
    StatusInfo->setAutoFillBackground(true);
    QPalette grey = StatusInfo->palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    StatusInfo->setPalette(grey);

    // The status line of the main page follows the status services.
    if (QtFeedback* feedback = InstalledQtFeedback()) {
        // The callback holds this page, so the returned number is kept for the destructor to
        // remove it.
        statusListener_ = feedback->AddStatusListener(1, [this](int, const std::string& caption) {
            ShowStatusCaption(StatusInfo, caption);
        });
    }
}

Background::~Background() {
    // Zero means no listener was added. The feedback object is looked up again because it may no
    // longer be installed by now.
    if (statusListener_ != 0)
        if (QtFeedback* feedback = InstalledQtFeedback()) feedback->RemoveStatusListener(statusListener_);
}

void Background::PlaceContents(const BackgroundLayout& layout, const std::string& appPath) {
    Image1->setGeometry(0, 0, layout.imageWidth, layout.imageHeight);
    if (!appPath.empty()) LoadPicture(Image1, appPath, "/Background.jpg", true);
    // The width of 650 is provisional: QuintaverdeMain::LayOut sets the computed one right after
    // this call.
    StatusInfo->setGeometry(layout.statusLeft, layout.statusTop, 650, StatusInfo->height());
    StatusInfo->raise();
    // Only the height on the page changes; the left edge stays where the constructor put it.
    // Raising the label keeps it above the backdrop.
    LbMode->move(LbMode->x(), layout.modeTop);
    LbMode->raise();
    PicKeyboard->move(static_cast<int>(layout.keyboardLeft), layout.keyboardTop);
    PicKeyboardVertical->move(PicKeyboardVertical->x(), layout.uprightTop);
}

void Background::ShowModelPicture(const ModelPicture& picture, const std::string& appPath) {
    PicKeyboard->hide();
    PicKeyboardVertical->hide();
    // The candidates are tried in order and the first that loads is shown. With none, the front
    // picture stays hidden.
    for (const std::string& candidate : picture.frontCandidates) {
        if (LoadPicture(PicKeyboard, appPath, candidate, false)) {
            PicKeyboard->show();
            break;
        }
    }
    // An upright picture takes the place of the front one, even when a candidate was just shown.
    if (!picture.upright.empty()) {
        LoadPicture(PicKeyboardVertical, appPath, picture.upright, false);
        PicKeyboardVertical->move(PicKeyboardVertical->x(), picture.uprightTop);
        PicKeyboardVertical->show();
        PicKeyboard->hide();
    }
}

// Replaces the constructor's 21.75 points but keeps the typeface and the bold weight, because it
// starts from the label's current font.
void Background::SetModeCaption(const std::string& caption, int pointSize) {
    QFont font = LbMode->font();
    font.setPointSize(pointSize);
    LbMode->setFont(font);
    LbMode->setText(FromWindows1252(caption));
}

}  // namespace qv
