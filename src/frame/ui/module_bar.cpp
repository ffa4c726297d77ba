#include "frame/ui/module_bar.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "common/ui/fit_captions.h"
#include "frame/main_window_layout.h"
#include "platform/windows1252.h"

namespace qv {
namespace {

// A push button whose caption wraps inside the button, as the bar's tall square
// buttons need ("SongToStyle Converter" on two lines).
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // The caption keeps the room the style keeps beside a push button's caption.
        const int room = ButtonCaptionRoom(this);
        const int before = room / 2;
        const int after = room - before;
        painter.drawText(rect().adjusted(before, before, -after, -after), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         text().simplified());
    }
};

int Px(int twips) { return twips / kTwipsPerPixel; }

// The least room between a button and the bar's sides once the buttons grew for a caption.
constexpr int kBarMargin = 4;

}  // namespace

Modules::Modules(QWidget* parent) : QWidget(parent) {
    setObjectName("Modules");
    setWindowTitle("Module");
    setFixedSize(Px(kModulesWidthTwips), Px(kModulesHeightTwips));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    QFont font("Arial");
    font.setPointSizeF(8.25);
    font.setBold(true);
    for (const ModuleButton& b : ModuleButtons()) {
        auto* button = new WrappingButton(QString::fromLatin1(b.caption.data(), static_cast<int>(b.caption.size())), this);
        button->setObjectName(QString("btModuleSelect_%1").arg(b.index));
        button->setFont(font);
        button->setGeometry(Px(b.left), Px(b.top), Px(b.width), Px(b.height));
        button->setVisible(b.visible);
        const int index = b.index;
        connect(button, &QPushButton::clicked, this, [this, index] { emit ModuleSelected(index); });
        btModuleSelect[static_cast<std::size_t>(b.index)] = button;
    }
    FitButtons();
}

void Modules::ShowCaptions() {
    for (const ModuleButton& b : ModuleButtons())
        if (QPushButton* button = btModuleSelect[static_cast<std::size_t>(b.index)])
            button->setText(FromWindows1252(ModuleButtonCaption(b)));
    FitButtons();
}

void Modules::FitButtons() {
    // The buttons keep one width: the designed one, or the widest a shown caption needs
    // where a word of it would not fit between the style's margins.
    int width = 0;
    for (const ModuleButton& b : ModuleButtons()) {
        const QPushButton* button = btModuleSelect[static_cast<std::size_t>(b.index)];
        if (button == nullptr || !b.visible) continue;
        width = std::max({width, Px(b.width), WrappedCaptionWidthNeeded(button)});
    }
    // The bar grows only when the buttons and a margin on both sides no longer fit it.
    const int barWidth = std::max(Px(kModulesWidthTwips), width + 2 * kBarMargin);
    if (barWidth != this->width()) {
        setFixedSize(barWidth, Px(kModulesHeightTwips));
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->adjustSize();
    }
    for (const ModuleButton& b : ModuleButtons()) {
        QPushButton* button = btModuleSelect[static_cast<std::size_t>(b.index)];
        if (button == nullptr || !b.visible) continue;
        // At its designed place while the designed width holds the caption, else centred.
        const int left = width == Px(b.width) ? Px(b.left) : (barWidth - width) / 2;
        button->setGeometry(left, Px(b.top), width, Px(b.height));
    }
}

}  // namespace qv
