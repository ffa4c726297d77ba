// The style editor's left column for every destination a user can choose, on a normal and
// on a small screen: the parameter box shows each of its tabs without scrolling, the source
// box is wide enough for its longest entry, and every row of the part list shows whole.
#include "support/ui/assembled_program.h"

#include <QComboBox>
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
#include "frame/ui/module_bar.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class EditorWindowLayout : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        F_StyleEditor::PauseStepMilliseconds = 0;
    }
    void TearDown() override {
        F_StyleEditor::PauseStepMilliseconds = 20;
        SmallScreen = kFalse;
        AssembledProgram::TearDown();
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

}  // namespace
}  // namespace qv::testing
