#include "frame/ui/module_bar.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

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
        painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text().simplified());
    }
};

int Px(int twips) { return twips / kTwipsPerPixel; }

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
}

void Modules::ShowCaptions() {
    for (const ModuleButton& b : ModuleButtons())
        if (QPushButton* button = btModuleSelect[static_cast<std::size_t>(b.index)])
            button->setText(FromWindows1252(ModuleButtonCaption(b)));
}

}  // namespace qv
