// The style editor's left column for every destination a user can choose, on a normal and
// on a small screen: the parameter box shows each of its tabs without scrolling, the source
// box is wide enough for its longest entry, and every row of the part list shows whole.
// The window keeps to the main window's area, and every button shows its whole caption in
// English and in German.
#include "support/ui/assembled_program.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "common/fake_platform.h"
#include "model/buffers.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/ui/module_bar.h"
#include "common/platform.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class EditorWindowLayout : public AssembledProgramWithoutPauses {
protected:
    void TearDown() override {
        SmallScreen = kFalse;
        AssembledProgramWithoutPauses::TearDown();
    }
    F_StyleEditor* OpenEditor() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[2], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        return frame != nullptr ? qobject_cast<F_StyleEditor*>(frame->widget()) : nullptr;
    }
};

// The tabs of a page control that do not show whole in its tab bar, or that need the
// scroll arrows to be reached.
std::vector<std::string> TabsHidden(QTabWidget* pages) {
    std::vector<std::string> hidden;
    QTabBar* bar = pages->tabBar();
    const QRect room = pages->rect();
    for (int k = 0; k < bar->count(); ++k) {
        if (!bar->isTabVisible(k)) continue;
        const QRect tab(bar->mapTo(pages, bar->tabRect(k).topLeft()), bar->tabRect(k).size());
        const bool whole = bar->rect().contains(bar->tabRect(k)) && room.contains(tab);
        const int needed = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(k));
        if (!whole || bar->tabRect(k).width() < needed)
            hidden.push_back(bar->tabText(k).toStdString() + " at " + std::to_string(bar->tabRect(k).x()) + "+" +
                             std::to_string(bar->tabRect(k).width()) + " of " + std::to_string(bar->width()));
    }
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        if (arrow->isVisibleTo(pages)) hidden.push_back("scroll arrows");
    return hidden;
}

TEST_F(EditorWindowLayout, TheLeftColumnShowsEveryTabEntryAndPartRowWhole) {
    Start();
    int models = 0, withTabs = 0;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        const int model = ConfigModelForKey(key);
        if (model < 0 || !item.Visible || !item.Enabled) continue;
        for (const bool small : {false, true}) {
            SmallScreen = small ? kTrue : kFalse;
            Choose(3, item.Tag);
            if (DestinationModel != model) break;
            SCOPED_TRACE(ModelNames[static_cast<std::size_t>(model)] + (small ? ", small screen" : ""));
            F_StyleEditor* editor = OpenEditor();
            ASSERT_NE(editor, nullptr);
            editor->OptLevel[1]->setChecked(true);
            Settle();
            ++models;

            // The parameter box: each tab reachable with one click.
            if (editor->ParaTab->isVisibleTo(editor)) {
                ++withTabs;
                EXPECT_EQ(TabsHidden(editor->ParaTab), std::vector<std::string>{});
                EXPECT_TRUE(editor->FrmTrackParas->rect().contains(editor->ParaTab->geometry()));
            }

            // The source box shows its longest entry: on a Korg model a bank's style names,
            // as long as the model's names may be.
            if (model >= 11 && model <= 13) {
                const std::string longName = std::string("Mambo Medley*SFF Latin Groove").substr(0, StyleNameLength);
                for (std::string& name : BankStyleNames) name = longName;
                editor->InitStyleEditor();
                ASSERT_GE(editor->CmbSrcBank->count(), 1);
                EXPECT_NE(editor->CmbSrcBank->itemText(0).toStdString().find(longName), std::string::npos);
            }
            if (editor->CmbSrcBank->isVisibleTo(editor)) {
                QComboBox* box = editor->CmbSrcBank;
                int longest = 0;
                for (int k = 0; k < box->count(); ++k)
                    longest = std::max(longest, QFontMetrics(box->font()).horizontalAdvance(box->itemText(k)));
                EXPECT_GE(box->width(), box->sizeHint().width());
                EXPECT_GE(box->width(), longest + 24) << "an entry needs " << longest;
                // The grid keeps clear of the wider box.
                EXPECT_GT(editor->FrmParts->x(), box->geometry().right());
            }

            // Every row of the part list inside its frame, tall enough for its text, its name
            // whole.
            // Below the frame's title line, above its bottom line.
            const QFontMetrics titleMetrics(editor->FrmPartSelect->font());
            const QRect inside = editor->FrmPartSelect->rect().adjusted(1, titleMetrics.height() - 2, -1, -2);
            ASSERT_EQ(editor->LbStylePart.size(), static_cast<std::size_t>(DestinationPartCount));
            for (std::size_t i = 0; i < editor->LbStylePart.size(); ++i) {
                QLabel* label = editor->LbStylePart[i];
                const QFontMetrics metrics(label->font());
                EXPECT_TRUE(inside.contains(label->geometry())) << "row " << i << " " << label->text().toStdString();
                EXPECT_TRUE(inside.contains(editor->OptEditPart[i]->geometry())) << "row " << i;
                EXPECT_GE(label->height(), metrics.height()) << "row " << i;
                EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text())) << label->text().toStdString();
            }
            // The frame itself stands whole on the editor's page.
            EXPECT_TRUE(editor->FrmPartSelect->parentWidget()->rect().contains(editor->FrmPartSelect->geometry()));
            // Each row has the colour of its part's frame at the parts level. (The editor is
            // left at the parts level, so the next destination's editor opens there and its
            // parameter box is set up while hidden.)
            const QRegularExpression background(QStringLiteral("background: *([#0-9A-Za-z]+)"));
            std::vector<QString> rowColours;
            for (QLabel* label : editor->LbStylePart) rowColours.push_back(background.match(label->styleSheet()).captured(1));
            editor->OptLevel[0]->setChecked(true);
            Settle();
            for (std::size_t i = 0; i < rowColours.size() && i < editor->FrmStylePart.size(); ++i)
                EXPECT_EQ(rowColours[i].toStdString(), background.match(editor->FrmStylePart[i]->styleSheet()).captured(1).toStdString())
                    << editor->LbStylePart[i]->text().toStdString() << " / " << editor->FrmStylePart[i]->title().toStdString();
            QTest::mouseClick(editor->btExit, Qt::LeftButton);
            Settle();
        }
    }
    EXPECT_GT(models, 10);
    EXPECT_GE(withTabs, 8);   // Technics, Roland, Kawai and SFF, on both screens
}

// Where a button draws: its caption's room and, on a radio button or a check box, its
// mark, in its parent's coordinates.
struct ButtonRooms {
    QRect caption;
    QRect drawn;
};
ButtonRooms RoomsOf(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle* style = button->style();
    ButtonRooms rooms;
    if (qobject_cast<QRadioButton*>(button) != nullptr) {
        rooms.caption = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        rooms.drawn = style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    } else if (qobject_cast<QCheckBox*>(button) != nullptr) {
        rooms.caption = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
        rooms.drawn = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
    } else {
        rooms.caption = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (!button->text().isEmpty()) rooms.drawn = rooms.drawn.united(rooms.caption);
    rooms.caption.translate(button->pos());
    rooms.drawn.translate(button->pos());
    return rooms;
}

// The buttons of the window whose caption does not show whole: its room is narrower than
// the text, it reaches out of the button's parent, or another button draws over it.
std::vector<std::string> ButtonsCut(F_StyleEditor* editor) {
    std::vector<std::string> cut;
    const QList<QAbstractButton*> buttons = editor->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (!button->isVisibleTo(editor) || button->text().isEmpty()) continue;
        if (qobject_cast<QToolButton*>(button) != nullptr) continue;   // the tab bar's arrows
        const ButtonRooms rooms = RoomsOf(button);
        const int needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text()).width();
        const std::string name = button->text().toStdString();
        if (rooms.caption.width() < needed)
            cut.push_back(name + " needs " + std::to_string(needed) + " gets " + std::to_string(rooms.caption.width()));
        if (!button->parentWidget()->rect().contains(rooms.caption))
            cut.push_back(name + " outside " + button->parentWidget()->objectName().toStdString() + " at " +
                          std::to_string(button->x()) + "," + std::to_string(button->y()));
        for (QAbstractButton* other : buttons)
            if (other != button && other->parentWidget() == button->parentWidget() && other->isVisibleTo(editor) &&
                RoomsOf(other).drawn.intersects(rooms.caption))
                cut.push_back(name + " under " + other->text().toStdString() + " at " + std::to_string(button->x()) + "," +
                              std::to_string(button->y()));
    }
    return cut;
}

// The main window at its size on each screen, not maximised, in English or in German
// stored before the program starts.
class EditorWindowPlace : public EditorWindowLayout, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EditorWindowLayout::SetUp();
        Host().settings->Save("Quintaverde 2000", "Common", "Language", GetParam());
    }
    void TearDown() override {
        ResetLanguageFilesState();
        ResetLanguageSelectState();
        EditorWindowLayout::TearDown();
    }
    void CheckWindow(F_StyleEditor* editor) {
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        ASSERT_NE(frame, nullptr);
        // The whole frame, title bar and close box included, inside the area.
        const QRect area = Window().MdiArea->viewport()->rect();
        EXPECT_TRUE(area.contains(frame->geometry()))
            << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x" << frame->height()
            << " in " << area.width() << "x" << area.height();
        // What does not show is reached by scrolling.
        auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("EditorScroll"));
        ASSERT_NE(scroll, nullptr);
        const QSize page = scroll->widget()->size();
        const QSize seen = scroll->viewport()->size();
        EXPECT_GE(seen.width() + scroll->horizontalScrollBar()->maximum(), page.width());
        EXPECT_GE(seen.height() + scroll->verticalScrollBar()->maximum(), page.height());
        EXPECT_EQ(ButtonsCut(editor), std::vector<std::string>{});
    }
};

TEST_P(EditorWindowPlace, TheWindowKeepsToTheMainWindowsAreaAndShowsEveryCaption) {
    Start();
    ASSERT_EQ(LanguageName, GetParam());
    int windows = 0;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        const int model = ConfigModelForKey(key);
        if (model < 0 || !item.Visible || !item.Enabled) continue;
        for (const bool small : {false, true}) {
            SmallScreen = small ? kTrue : kFalse;
            Window().showNormal();
            Window().resize((small ? kMainSmallWidthTwips : kMainDesignWidthTwips) / kTwipsPerPixel,
                            (small ? kMainSmallHeightTwips : kMainDesignHeightTwips) / kTwipsPerPixel);
            Settle();
            Choose(3, item.Tag);
            if (DestinationModel != model) break;
            for (const int level : {0, 1}) {
                SCOPED_TRACE(ModelNames[static_cast<std::size_t>(model)] + (small ? ", small screen" : "") +
                             (level == 0 ? ", parts" : ", tracks"));
                F_StyleEditor* editor = OpenEditor();
                ASSERT_NE(editor, nullptr);
                editor->OptLevel[static_cast<std::size_t>(level)]->setChecked(true);
                Settle();
                ++windows;
                CheckWindow(editor);
                QTest::mouseClick(editor->btExit, Qt::LeftButton);
                Settle();
            }
        }
    }
    EXPECT_GT(windows, 40);
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorWindowPlace, ::testing::Values("English", "Deutsch"));

// The language changed while the window is open: the buttons take the new captions whole.
TEST_F(EditorWindowLayout, ALanguageChangeResizesTheButtonsToTheirNewCaptions) {
    Start();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const QString copy = editor->Action[0]->text();
    PrepareLanguagePopup(InstalledLanguages());
    int german = -1;
    for (std::size_t i = 0; i < QuintaverdeMain.PopUpEntry.size(); ++i)
        if (QuintaverdeMain.PopUpEntry[i].Caption == "Deutsch") german = static_cast<int>(i);
    ASSERT_GE(german, 0);
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, german});
    std::string languageTag;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (key == "language") languageTag = item.Tag;
    }
    ASSERT_FALSE(languageTag.empty());
    Choose(3, languageTag);
    ASSERT_EQ(LanguageName, "Deutsch");
    ASSERT_EQ(editor, F_StyleEditor::Open());
    EXPECT_NE(editor->Action[0]->text(), copy);
    EXPECT_EQ(ButtonsCut(editor), std::vector<std::string>{});
    ResetLanguageFilesState();
    ResetLanguageSelectState();
}

// The parameter box with no track chosen, the sound page in front: after a trip to the parts
// level and back, only that page shows (the play page's rows were drawn over it, "Pan" over
// "Velocity"), and no caption of a parameter row is cut by its field, in English or German
// ("Umbruchtaste" was).
TEST_F(EditorWindowLayout, TheParameterBoxShowsOnePageWithItsRowsWhole) {
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        Host().settings->Save("Quintaverde 2000", "Common", "Language", language);
        if (std::string(language) == "English") {
            Start();
        } else {
            Restart();
        }
        F_StyleEditor* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        const auto clickLevel = [&](int level) {
            QRadioButton* option = editor->OptLevel[static_cast<std::size_t>(level)];
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
            Settle();
        };
        clickLevel(1);
        QTabBar* tabs = editor->ParaTab->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        Settle();
        ASSERT_EQ(editor->ParaTab->currentIndex(), 1);
        clickLevel(0);
        clickLevel(1);
        ASSERT_TRUE(editor->ParaTab->isVisible());
        for (int k = 0; k < editor->ParaTab->count(); ++k)
            EXPECT_EQ(editor->ParaTab->widget(k)->isVisible(), k == editor->ParaTab->currentIndex()) << "page " << k;
        // The rows of the page in front: no caption cut, none under another control.
        QWidget* page = editor->ParaTab->currentWidget();
        std::vector<QWidget*> shown;
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible()) shown.push_back(w);
        for (QWidget* w : shown) {
            auto* label = qobject_cast<QLabel*>(w);
            if (label == nullptr || label->text().isEmpty()) continue;
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_GE(label->width(), textWidth) << label->text().toStdString();
            const QRect ink(label->geometry().topLeft(), QSize(textWidth, label->height()));
            for (QWidget* other : shown) {
                if (other == w) continue;
                EXPECT_FALSE(ink.intersects(other->geometry()))
                    << label->text().toStdString() << " under " << other->metaObject()->className();
            }
        }
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        ASSERT_NE(frame, nullptr);
        frame->close();
        Settle();
    }
}

}  // namespace
}  // namespace qv::testing
