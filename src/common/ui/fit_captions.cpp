#include "common/ui/fit_captions.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace qv {
namespace {

// What a control draws besides its caption: the box or circle of a check or option
// button and its gap, a push button's bevel, a frame's title margins.
constexpr int kIndicatorRoom = 22;
constexpr int kBevelRoom = 6;   // at least; the style may ask for more
constexpr int kTitleRoom = 12;
constexpr int kFrameMargin = 4;

// A button's or a frame's caption as drawn: "&" marks the shortcut letter, "&&" is one "&".
QString Shown(QString caption) { return caption.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

// A label draws its "&" as it stands unless it names the shortcut of a buddy control.
QString ShownOnLabel(const QLabel* label) { return label->buddy() != nullptr ? Shown(label->text()) : label->text(); }

int LongestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

std::vector<QWidget*> ChildWidgets(QWidget* parent) {
    std::vector<QWidget*> children;
    for (QObject* object : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(object); widget != nullptr && !widget->isWindow()) children.push_back(widget);
    return children;
}

// Sets a control's width; a fixed width stays fixed at the new width.
void SetWidth(QWidget* control, int width) {
    if (control->minimumWidth() == control->maximumWidth()) control->setFixedWidth(width);
    else control->resize(width, control->height());
}

// Moves the controls to the right of those that grew along. Every control to the right
// moves, not only those beside it, so columns stay columns; but a control moves only as far
// as the farthest grown control to its left pushes it: a column of frames that each grew
// pushes the column beside it by the most any of them grew, not by their sum. `was` holds
// the places the controls had before they grew.
void MoveAlong(const std::vector<QWidget*>& children, const std::vector<QRect>& was) {
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&was](std::size_t a, std::size_t b) { return was[a].left() < was[b].left(); });
    std::vector<int> shift(children.size(), 0);
    for (const std::size_t k : order) {
        for (const std::size_t i : order) {
            if (i == k || was[k].left() < was[i].right()) continue;
            const int grown = children[i]->width() - was[i].width();
            shift[k] = std::max(shift[k], shift[i] + grown);
        }
        if (shift[k] != 0) children[k]->move(was[k].x() + shift[k], children[k]->y());
    }
}

void Fit(QWidget* container) {
    const std::vector<QWidget*> children = ChildWidgets(container);
    std::vector<QRect> was;
    for (QWidget* child : children) was.push_back(child->geometry());
    for (QWidget* child : children) {
        Fit(child);
        // Hidden controls too: a window shows and hides them as its state changes.
        const int needed = CaptionWidthNeeded(child);
        if (needed > child->width()) SetWidth(child, needed);
        if (auto* label = qobject_cast<QLabel*>(child); label != nullptr && label->wordWrap()) {
            const int height = label->heightForWidth(label->width());
            if (height > label->height()) label->resize(label->width(), height);
        }
    }
    MoveAlong(children, was);
    // The container holds its children.
    int right = 0;
    for (QWidget* child : children) right = std::max(right, child->geometry().right() + 1 + kFrameMargin);
    if (right > container->width()) SetWidth(container, right);
}

}  // namespace

int ButtonCaptionRoom(const QPushButton* button) {
    // The room the style keeps between the caption and the bevel on both sides: a caption
    // measured without it touches the button's edges.
    const QStyle* style = button->style();
    const int bevel = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return std::max(kBevelRoom, bevel);
}

int WrappedCaptionWidthNeeded(const QPushButton* button) {
    const QString caption = Shown(button->text());
    int widest = 0;
    for (const QString& word : caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, QFontMetrics(button->font()).horizontalAdvance(word));
    return widest == 0 ? 0 : widest + ButtonCaptionRoom(button);
}

int CaptionWidthNeeded(const QWidget* control) {
    const QFontMetrics metrics(control->font());
    if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        const QString caption = Shown(push->text());
        return caption.isEmpty() ? 0 : LongestLine(metrics, caption) + ButtonCaptionRoom(push);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        const QString caption = Shown(button->text());
        return caption.isEmpty() ? 0 : LongestLine(metrics, caption) + kIndicatorRoom;
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const QString caption = ShownOnLabel(label);
        if (caption.isEmpty()) return 0;
        if (!label->wordWrap()) return LongestLine(metrics, caption);
        int widest = 0;
        for (const QString& word : caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest + 2 * label->frameWidth();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        const QString caption = Shown(group->title());
        return caption.isEmpty() ? 0 : metrics.horizontalAdvance(caption) + kTitleRoom;
    }
    return 0;
}

void FitCaptions(QWidget* root) {
    if (root != nullptr) Fit(root);
}

}  // namespace qv
