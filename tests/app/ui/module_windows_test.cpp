// Every module window opened from the module bar, as a user opens it: it shows all its
// controls at a usable size, and its captions fit their controls.
#include "support/ui/assembled_program.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "frame/main_window_layout.h"
#include "frame/ui/module_bar.h"

namespace qv::testing {
namespace {

using ModuleWindows = AssembledProgram;

// The visible controls of a window that its frame cuts off (shown at least partly outside
// the frame's inner area).
std::vector<std::string> ControlsCutOff(QMdiSubWindow* frame) {
    std::vector<std::string> cut;
    QWidget* content = frame->widget();
    // A frame line may sit a few pixels outside by design (a group box's top edge hidden).
    const QRect inner = content->rect().adjusted(-6, -6, 6, 6);
    for (QWidget* child : content->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(content) || child->width() <= 0 || child->height() <= 0) continue;
        const QRect box(child->mapTo(content, QPoint(0, 0)), child->size());
        if (!inner.contains(box))
            cut.push_back((child->metaObject()->className() + QString(" '") + child->property("text").toString() +
                           child->property("title").toString() + "'").toStdString());
    }
    return cut;
}

// The shown controls whose caption is wider than the control, in the control's own font.
std::vector<std::string> CaptionsCutShort(QWidget* content) {
    std::vector<std::string> cut;
    for (QWidget* child : content->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(content)) continue;
        QString caption;
        int room = child->width();
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            caption = button->text();
            // The box or circle of a check or option button and its gap take about 20 pixels.
            room -= qobject_cast<QPushButton*>(child) != nullptr ? 4 : 20;
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            caption = label->text();
            if (label->wordWrap()) {
                // Wrapped: each word fits a line, and the lines fit the height.
                if (label->heightForWidth(label->width()) > label->height())
                    cut.push_back(caption.toStdString() + " wraps past the bottom");
                for (const QString& word : caption.split(' ', Qt::SkipEmptyParts))
                    if (QFontMetrics(label->font()).horizontalAdvance(word) > label->width())
                        cut.push_back(word.toStdString() + " is wider than its label");
                continue;
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            caption = group->title();
            room -= 8;
        }
        caption.remove(QRegularExpression("&(?!&)"));
        if (caption.isEmpty()) continue;
        int needed = 0;
        for (const QString& line : caption.split('\n'))
            needed = std::max(needed, QFontMetrics(child->font()).horizontalAdvance(line));
        if (needed > room)
            cut.push_back(caption.toStdString() + " needs " + std::to_string(needed) + " has " + std::to_string(room));
    }
    return cut;
}

// The shown frames whose title another shown control covers (a control stacked above it:
// a later sibling, or a later sibling of one of its containers).
std::vector<std::string> TitlesCovered(QWidget* content) {
    std::vector<std::string> covered;
    for (QGroupBox* frame : content->findChildren<QGroupBox*>()) {
        if (!frame->isVisibleTo(content) || frame->title().isEmpty()) continue;
        const QFontMetrics metrics(frame->font());
        const QRect title(frame->mapTo(content, QPoint(8, 0)),
                          QSize(metrics.horizontalAdvance(frame->title()), metrics.height() / 2));
        for (QWidget* level = frame; level != content && level->parentWidget() != nullptr; level = level->parentWidget()) {
            const QObjectList& siblings = level->parentWidget()->children();
            for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
                auto* above = qobject_cast<QWidget*>(siblings[i]);
                if (above == nullptr || !above->isVisibleTo(content)) continue;
                const QRect box(above->mapTo(content, QPoint(0, 0)), above->size());
                if (box.intersects(title)) covered.push_back(frame->title().toStdString());
            }
        }
    }
    return covered;
}

TEST_F(ModuleWindows, EachOpensAtASizeWhereAllItsControlsShow) {
    Start();
    for (int button : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(button);
        QPushButton* select = Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(button)];
        ASSERT_NE(select, nullptr);
        QTest::mouseClick(select, Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(button);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->widget(), nullptr);
        // More than a title bar: the content area is as large as the content asks.
        EXPECT_GE(frame->widget()->height(), 100);
        EXPECT_GE(frame->widget()->width(), 200);
        EXPECT_TRUE(frame->widget()->isVisible());
        EXPECT_EQ(ControlsCutOff(frame), std::vector<std::string>{});
        EXPECT_EQ(CaptionsCutShort(frame->widget()), std::vector<std::string>{});
        EXPECT_EQ(TitlesCovered(frame->widget()), std::vector<std::string>{});
        // A window of a module not built yet says so instead of standing empty.
        EXPECT_FALSE(frame->widget()->findChildren<QWidget*>().isEmpty());
        // Within the main window's area, so a user reaches every control without maximising.
        const QRect area = Window().MdiArea->viewport()->rect();
        EXPECT_LE(frame->width(), area.width() + 1);
    }
}

}  // namespace
}  // namespace qv::testing
