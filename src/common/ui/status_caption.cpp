#include "common/ui/status_caption.h"

#include <QFontMetrics>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QVariant>

#include <algorithm>

#include "platform/windows1252.h"

namespace qv {
namespace {
constexpr const char* kFullCaption = "qvFullStatusCaption";

// Shows the caption as far as the label's width holds it.
void FitCaption(QLabel* label, const QString& text) {
    const QFontMetrics metrics(label->font());
    // The frame and the label's margins take a few pixels of the width.
    const int room = std::max(0, label->contentsRect().width() - 2 * label->margin() - 4);
    if (metrics.horizontalAdvance(text) <= room) {
        label->setText(text);
        label->setToolTip(QString());
        return;
    }
    label->setText(metrics.elidedText(text, Qt::ElideRight, room));
    // Rich text lets the tooltip wrap a long report instead of one line across the screen.
    label->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>") + text.trimmed().toHtmlEscaped() +
                      QStringLiteral("</p>"));
}

// A status line that changes its width (the main window's follows the window) shows its
// caption anew: more of it when it grew, cut where it shrank.
class RefitOnResize : public QObject {
public:
    explicit RefitOnResize(QLabel* label) : QObject(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            const QVariant full = label->property(kFullCaption);
            if (full.isValid()) FitCaption(label, full.toString());
        }
        return false;
    }
};

}  // namespace

void ShowStatusCaption(QLabel* label, const std::string& caption) {
    if (label == nullptr) return;
    const QString text = FromWindows1252(caption);
    if (!label->property(kFullCaption).isValid()) new RefitOnResize(label);
    label->setProperty(kFullCaption, text);
    FitCaption(label, text);
}

QString FullStatusCaption(const QLabel* label) {
    if (label == nullptr) return QString();
    const QVariant full = label->property(kFullCaption);
    return full.isValid() ? full.toString() : label->text();
}

}  // namespace qv
