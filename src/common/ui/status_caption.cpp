#include "common/ui/status_caption.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

#include <algorithm>

#include "platform/windows1252.h"

namespace qv {
namespace {
constexpr const char* kFullCaption = "qvFullStatusCaption";
}  // namespace

void ShowStatusCaption(QLabel* label, const std::string& caption) {
    if (label == nullptr) return;
    const QString text = FromWindows1252(caption);
    label->setProperty(kFullCaption, text);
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

QString FullStatusCaption(const QLabel* label) {
    if (label == nullptr) return QString();
    const QVariant full = label->property(kFullCaption);
    return full.isValid() ? full.toString() : label->text();
}

}  // namespace qv
