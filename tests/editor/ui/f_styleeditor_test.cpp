// The style editor window in the assembled program: what its controls do when code sets
// them, what opening it on a Technics model leaves of the stored link option, the levels
// and actions, the parts level's part drag, and the sound window's close box.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "state/playback_state.h"
#include "editor/ui/f_soundselect.h"
#include "editor/editor_grid.h"
#include "editor/ui/f_styleeditor.h"
#include "converter/ui/f_styleconverter.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "editor/track_parameters.h"
#include "platform/windows1252.h"
#include "makers/korg/korg.h"
#include "state/korg_state.h"
#include "state/converter_window_state.h"

namespace qv::testing {
namespace {

class EditorWindow : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        F_StyleEditor::PauseStepMilliseconds = 0;
    }
    void TearDown() override {
        F_StyleEditor::PauseStepMilliseconds = 20;
        AssembledProgram::TearDown();
    }
    F_StyleEditor* OpenEditor() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[2], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        return frame != nullptr ? qobject_cast<F_StyleEditor*>(frame->widget()) : nullptr;
    }
};

TEST_F(EditorWindow, OpeningOnATechnicsModelKeepsTheStoredLinkOption) {
    Host().settings->Save("Quintaverde 2000", "Options", "LinkPatterns", "False");
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, 5);
    ASSERT_EQ(LinkPatternsOption, 0);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->ctlLinkPatterns->isChecked());   // a Technics style always links
    EXPECT_EQ(LinkPatternsOption, 0);
    EXPECT_EQ(Host().settings->Get("Quintaverde 2000", "Options", "LinkPatterns").value_or(""), "False");
    EXPECT_TRUE(editor->Model().linkPatterns);
    // Opening the converter closes the editor and keeps the converter's page.
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(2), nullptr);
    EXPECT_EQ(CurrentPage, 2);
}

TEST_F(EditorWindow, AWrapKeyOutsideTheNoteNamesShowsNothing) {
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, 5);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const PatternAddress a = DecodePattern(editor->Model().Shape(), 1);
    ASSERT_TRUE(EditTrackTable.Contains(a.stylePart, a.slot));
    struct Case {
        int key, shown;
    };
    for (const Case& c : {Case{3, 3}, Case{11, 11}, Case{12, -1}, Case{200, -1}, Case{0, 0}}) {
        EditTrackTable(a.stylePart, a.slot).WrapKey = static_cast<std::uint8_t>(c.key);
        editor->UpdateEditParameters(1);
        EXPECT_EQ(editor->Tab1Combo[0]->currentIndex(), c.shown) << c.key;
    }
    EXPECT_FALSE(editor->Tab1Combo[0]->isHidden());   // the Technics page has the wrap key
}

TEST_F(EditorWindow, SffKeyBoxesChooseThePlayKeyTogether) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_GE(editor->CmbKey.size(), 2u);
    PlayKey = 0;
    StyleEditorWindow.mLastPlayIndex = 5;
    editor->CmbKey[1]->setCurrentIndex(6);
    emit editor->CmbKey[1]->activated(6);
    EXPECT_EQ(PlayKey, 6);
    EXPECT_EQ(StyleEditorWindow.mLastPlayIndex, 99);
    for (QComboBox* key : editor->CmbKey) EXPECT_EQ(key->currentText().toStdString(), "F#");
    // Letters typed into any key box: a note, then its sharp.
    QTest::keyClick(editor->CmbKey[1], Qt::Key_G);
    EXPECT_EQ(PlayKey, 7);
    QTest::keyClicks(editor->CmbKey[1], "#");
    EXPECT_EQ(PlayKey, 8);
    for (QComboBox* key : editor->CmbKey) EXPECT_EQ(key->currentText().toStdString(), "G#");
    QTest::keyClicks(editor->CmbKey[0], "#");   // no sharp above G#
    EXPECT_EQ(PlayKey, 8);
}

TEST_F(EditorWindow, AChordGroupBoxSetsTheGroupsBitsOfTheSelectedTracks) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    int label = -1;
    for (int i = 0; i < 16 && label < 0; ++i)
        if (editor->Model().LabelHasData(i)) label = i;
    ASSERT_GE(label, 0);
    editor->LbPattern_Click(label);
    const PatternAddress a = DecodePattern(editor->Model().Shape(), label);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    EditTrackTable(a.stylePart, a.slot).ChordMuteLow = 0;
    EditTrackTable(a.stylePart, a.slot).ChordMuteHigh = 0;
    editor->UpdateEditParameters(label);
    editor->Tab1Check[1]->click();   // the maps show
    EXPECT_TRUE(editor->FrmXGMaps->isVisibleTo(editor));
    editor->ctlGroup[1]->click();    // grey to ticked: every minor chord type sounds
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0x7FF00);
    EXPECT_EQ(CasmTable[static_cast<std::size_t>(a.stylePart)][static_cast<std::size_t>(a.slot)].ChordMuteLow, 0x7FF00);
    editor->ctlGroup[0]->click();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0x7FFFF);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteHigh, 0x3C0);
    editor->ctlGroup[1]->click();    // ticked to clear
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0xFF);
    EXPECT_TRUE(editor->ctlChord[0]->isChecked());
    EXPECT_FALSE(editor->ctlChord[8]->isChecked());
}

TEST_F(EditorWindow, ATechnicsPartNameIsStoredBlankPaddedAndCut) {
    Start();
    Choose(3, "select_kn5000");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    editor->OptLevel[0]->setChecked(true);
    ASSERT_FALSE(editor->ctlPartName.empty());
    const int part = editor->Model().Shape().StylePart(0);
    ASSERT_GT(StyleNameLength, 4);
    for (const std::string& typed : {std::string("Ab"), std::string(StyleNameLength + 5, 'x')}) {
        editor->ctlPartName[0]->setText(QString::fromStdString(typed));
        emit editor->ctlPartName[0]->editingFinished();
        std::string expected = typed.substr(0, StyleNameLength);
        expected.resize(StyleNameLength, ' ');
        EXPECT_EQ(ReadParaTableText(static_cast<std::uint8_t>(part), 64, StyleNameLength), expected);
    }
}

TEST_F(EditorWindow, LevelAndActionSetFromCodeActAsAClickDoes) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(StyleEditLevel, 2);
    editor->OptLevel[0]->setChecked(true);
    EXPECT_EQ(StyleEditLevel, 1);
    EXPECT_EQ(editor->Model().Shape().level, 1);
    EXPECT_EQ(static_cast<int>(editor->FrmStylePart.size()), DestinationPartCount);
    EXPECT_FALSE(editor->FrmPartSelect->isVisibleTo(editor));
    editor->Action[2]->setChecked(true);
    EXPECT_EQ(EditActionPerLevel[1], 2);
    EXPECT_TRUE(editor->btDelete->isEnabled());
    editor->OptLevel[1]->setChecked(true);
    EXPECT_EQ(StyleEditLevel, 2);
    EXPECT_TRUE(editor->Action[0]->isChecked());   // each level keeps its own action
    EXPECT_FALSE(editor->btDelete->isEnabled());
    // The link box stores the option whenever its value changes.
    editor->ctlLinkPatterns->setChecked(!editor->ctlLinkPatterns->isChecked());
    EXPECT_EQ(Host().settings->Get("Quintaverde 2000", "Options", "LinkPatterns").value_or(""),
              editor->ctlLinkPatterns->isChecked() ? "True" : "False");
}

TEST_F(EditorWindow, APartFrameDraggedOntoAnotherCopiesThePart) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    editor->OptLevel[0]->setChecked(true);
    int source = -1, target = -1;
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (source < 0 && StylePartHasData(static_cast<std::uint8_t>(p))) source = p;
        else if (source >= 0 && target < 0 && p != source) target = p;
    }
    ASSERT_GE(source, 0);
    ASSERT_GE(target, 0);
    const std::int32_t sourceEvents = StyleHeaders(source, 8).EventCount;
    PartFrame* from = editor->FrmStylePart[static_cast<std::size_t>(source)];
    PartFrame* to = editor->FrmStylePart[static_cast<std::size_t>(target)];
    QTest::mousePress(from, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(editor->Dragging());
    const QPoint at = from->mapFromGlobal(to->mapToGlobal(QPoint(to->width() / 2, 6)));
    QTest::mouseRelease(from, Qt::LeftButton, {}, at);
    Settle();
    EXPECT_FALSE(editor->Dragging());
    EXPECT_EQ(StyleHeaders(target, 8).EventCount, sourceEvents);
    EXPECT_EQ(StyleEditorWindow.mLastPlayIndex, -1);
    EXPECT_TRUE(editor->Model().SelectedFrames().empty());
}

TEST_F(EditorWindow, TheSoundWindowsCloseBoxAndEscChooseNothing) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_FALSE(SoundList.empty());
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        PopupResult = 3;
        F_SoundSelect dialog;
        QTimer::singleShot(0, [&dialog, way] {
            dialog.LstSounds->setCurrentRow(dialog.LstSounds->count() - 1);
            if (way == 0) dialog.close();
            else if (way == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(PopupResult, -1);
    }
    PopupResult = 3;
    F_SoundSelect dialog;
    ASSERT_NE(dialog.LstSounds->currentItem(), nullptr);   // the current sound is selected
    EXPECT_EQ(dialog.LstSounds->currentItem()->data(Qt::UserRole).toInt(), 3);
    QTimer::singleShot(0, [&dialog] { QTest::mouseClick(dialog.btOkay, Qt::LeftButton); });
    dialog.exec();
    EXPECT_EQ(PopupResult, 3);
}

// A Korg bank: the source bank box lists its bank styles and shows another one.
TEST_F(EditorWindow, TheKorgBankBoxListsTheBankStylesAndShowsTheOneChosen) {
    Start();
    Choose(3, "select_pa80");
    ASSERT_EQ(DestinationModel, 13);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const std::vector<std::string> entries = SourceBankEntries(13, BankStyleCount, BankStyleNames, KorgDeviceName);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_TRUE(editor->CmbSrcBank->isVisibleTo(editor));
    EXPECT_FALSE(editor->CmbSrcBank->isEnabled());   // no bank read yet: nothing to choose from
    // A bank read fills the panel's style list; the editor's box then chooses among them.
    ASSERT_TRUE(KorgHooks.ShowSlots);
    KorgHooks.ShowSlots(entries, SelectedStyleIndex, "User Style 01");
    editor->InitStyleEditor();
    EXPECT_TRUE(editor->CmbSrcBank->isEnabled());
    ASSERT_EQ(editor->CmbSrcBank->count(), static_cast<int>(entries.size()));
    EXPECT_EQ(editor->CmbSrcBank->itemText(0).toStdString(), entries[0]);
    EXPECT_EQ(editor->CmbSrcBank->currentIndex(), SelectedStyleIndex);
    const int other = SelectedStyleIndex == 1 ? 0 : 1;
    BankStyleNames[static_cast<std::size_t>(other)] = "Other Style";
    editor->CmbSrcBank->setCurrentIndex(other);
    emit editor->CmbSrcBank->activated(other);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, other);
    EXPECT_EQ(editor->windowTitle().toStdString(), "Style Editor - Style:   < Other Style >");
    ASSERT_NE(StylePanel(), nullptr);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), other);
    // Choosing the entry shown changes nothing.
    emit editor->CmbSrcBank->activated(other);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, other);
}

// A Kawai Z 1000 style converted from a real SFF style: the accompaniment page and the
// chorus box write into the selected track, and the Edit boxes reach further parts.
TEST_F(EditorWindow, KawaiPagesWriteTheSelectedTracks) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_z1000");
    ASSERT_EQ(DestinationModel, 37);
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("2 Variations"))) menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    AnswerFileDialog(*style);
    QTest::mouseClick(converter->btSourceFormat[5], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Window().ModuleWindow(0), nullptr);
    EXPECT_TRUE(editor->ParaTab->isTabVisible(editor->ParaTab->indexOf(editor->AccPage)));
    EXPECT_TRUE(editor->Tab1Combo[0]->isHidden());
    EXPECT_EQ(editor->Tab1Check[0]->text(), QStringLiteral("Chorus"));
    int label = -1;
    for (std::size_t i = 0; i < editor->LbPattern.size() && label < 0; ++i)
        if (editor->Model().LabelHasData(static_cast<int>(i))) label = static_cast<int>(i);
    ASSERT_GE(label, 0) << "the conversion left the shown parts empty";
    editor->LbPattern_Click(label);
    const PatternAddress a = DecodePattern(editor->Model().Shape(), label);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    EXPECT_TRUE(editor->Tab1Combo[2]->isEnabled());
    editor->Tab1Combo[2]->setCurrentIndex(2);
    emit editor->Tab1Combo[2]->activated(2);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Turn, 2);
    editor->Tab1Combo[3]->setCurrentIndex(3);
    emit editor->Tab1Combo[3]->activated(3);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).AccMode, 3);
    editor->Tab1Para[4]->setText(QStringLiteral("C 3"));
    emit editor->Tab1Para[4]->editingFinished();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).LoLimitKey, 60);
    EXPECT_EQ(editor->Tab1Para[4]->text(), QStringLiteral("C 3"));
    const bool chorus = EditTrackTable(a.stylePart, a.slot).Chorus > 0;
    editor->Tab1Check[0]->click();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Chorus > 0, !chorus);
    // The Edit box of a part in another group takes the same track; a new click drops it.
    int other = -1;
    for (int p = 0; p < DestinationPartCount && other < 0; ++p)
        if (!SameGroup(editor->Model().PartGroups(), p, a.partInBank)) other = p;
    ASSERT_GE(other, 0);
    ASSERT_LT(static_cast<std::size_t>(other), editor->OptEditPart.size());
    editor->OptEditPart[static_cast<std::size_t>(other)]->click();
    EXPECT_TRUE(editor->OptEditPart[static_cast<std::size_t>(other)]->isChecked());
    EXPECT_TRUE(EditTrackTable(other, a.slot).Selected);
    editor->Tab1Combo[2]->setCurrentIndex(1);
    emit editor->Tab1Combo[2]->activated(1);
    EXPECT_EQ(EditTrackTable(other, a.slot).Turn, 1);
    editor->LbPattern_Click(label);   // unselects: every box goes
    EXPECT_FALSE(EditTrackTable(other, a.slot).Selected);
    EXPECT_FALSE(editor->OptEditPart[static_cast<std::size_t>(other)]->isChecked());
}

// The Functions menu's part length command opens the editor at its parts level with the
// length of the current part ready to be typed.
TEST_F(EditorWindow, ThePartLengthCommandOpensThePartsLevel) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    ASSERT_TRUE(StylePartHasData(StyleEditorWindow.mCurrPart));
    ASSERT_EQ(StyleEditLevel, 2);
    Choose(2, "change_len");
    Settle();
    F_StyleEditor* editor = F_StyleEditor::Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(StyleEditLevel, 1);
    EXPECT_TRUE(editor->OptLevel[0]->isChecked());
    ASSERT_FALSE(editor->ctlPartLen.empty());
    QLineEdit* length = editor->ctlPartLen[StyleEditorWindow.mCurrPart];
    EXPECT_EQ(editor->focusWidget(), length);
    EXPECT_EQ(length->selectedText(), length->text());
    // Again from the track level of the open editor.
    editor->OptLevel[1]->setChecked(true);
    ASSERT_EQ(StyleEditLevel, 2);
    Choose(2, "change_len");
    Settle();
    EXPECT_EQ(StyleEditLevel, 1);
    EXPECT_EQ(F_StyleEditor::Open(), editor);
}

// A MegaVoice sound asks before its velocity changes; No keeps the offset at 0.
TEST_F(EditorWindow, AVelocityOnAMegaVoiceAsksFirst) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    int label = -1;
    for (int i = 0; i < 16 && label < 0; ++i)
        if (editor->Model().LabelHasData(i)) label = i;
    ASSERT_GE(label, 0);
    editor->LbPattern_Click(label);
    const PatternAddress a = DecodePattern(editor->Model().Shape(), label);
    editor->LbTrackSound->setToolTip(QStringLiteral("000-104-008"));   // a MegaVoice bank
    struct Case {
        const char* what;
        bool warning;
        int answer;   // button of the question, -1 none asked
        int offset;
        std::size_t asked;
    };
    const Case cases[] = {{"No keeps 0", true, 1, 0, 1}, {"Yes takes it", true, 0, -20, 1}, {"switched off", false, -1, -20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditTrackTable(a.stylePart, a.slot).VelocityOffset = 0;
        MegaVoiceWarning = c.warning ? -1 : 0;
        const std::size_t before = Fake().dialogs.messages.size();
        if (c.answer >= 0) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{c.answer, false});
        editor->Tab0Para[0]->setText(QStringLiteral("-20"));
        emit editor->Tab0Para[0]->editingFinished();
        EXPECT_EQ(Fake().dialogs.messages.size() - before, c.asked);
        EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).VelocityOffset, c.offset);
        EXPECT_EQ(editor->Tab0Para[0]->text().toInt(), c.offset);
    }
    // Ticking "do not show again" switches the question off.
    MegaVoiceWarning = -1;
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, true});
    editor->Tab0Para[0]->setText(QStringLiteral("5"));
    emit editor->Tab0Para[0]->editingFinished();
    EXPECT_EQ(MegaVoiceWarning, 0);
}

// A pattern dragged over the part list's label of another group shows that group, and the
// drag ends there on a track of a part that was not shown when it began.
TEST_F(EditorWindow, DraggingOverThePartListShowsAnotherGroup) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(StyleEditorWindow.mPartOffset, 0);
    int source = -1;
    for (int i = 0; i < 16 && source < 0; ++i)
        if (editor->Model().LabelHasData(i)) source = i;
    ASSERT_GE(source, 0);
    const PatternAddress from = DecodePattern(editor->Model().Shape(), source);
    // The narrow label's tool tip names the whole sound of the track.
    const std::int32_t sound = EditTrackTable(from.stylePart, from.slot).SoundIndex;
    ASSERT_TRUE(sound >= 0 && static_cast<std::size_t>(sound) < SoundList.size());
    EXPECT_TRUE(editor->LbPattern[static_cast<std::size_t>(source)]->toolTip().endsWith(
        FromWindows1252(SoundLineName(SoundList[static_cast<std::size_t>(sound)])).trimmed()));
    int other = -1;
    for (int p = 0; p < DestinationPartCount && other < 0; ++p)
        if (!SameGroup(editor->Model().PartGroups(), p, 0) && StylePartHasData(static_cast<std::uint8_t>(p))) other = p;
    ASSERT_GE(other, 0);
    const int first = FirstPartOfGroup(editor->Model().PartGroups(), other);
    editor->PatternPressed(source, QPoint(0, 0));
    QTest::qWait(250);
    editor->PatternMoved(source, QPoint(200, 200));
    ASSERT_TRUE(editor->Dragging());
    QLabel* partLabel = editor->LbStylePart[static_cast<std::size_t>(other)];
    editor->PatternDraggedTo(partLabel->mapToGlobal(partLabel->rect().center()));
    Settle();
    EXPECT_EQ(StyleEditorWindow.mPartOffset, first);
    ASSERT_TRUE(editor->Dragging()) << "the drag ended with the switch";
    // Every label of the new group takes the drop, empty ones included.
    const int b = editor->Model().Shape().LabelsPerColumn();
    int target = -1;
    for (int i = 0; i < 16 && target < 0; ++i)
        if (!editor->Model().LabelHasData(i)) target = i;
    ASSERT_GE(target, 0);
    ASSERT_LT(target, b);
    PatternLabel* drop = editor->LbPattern[static_cast<std::size_t>(target)];
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->isEnabled());
    const std::int32_t sourceEvents = StyleHeaders(from.stylePart, from.slot).EventCount;
    editor->PatternReleased(target, drop->mapToGlobal(drop->rect().center()));
    Settle();
    EXPECT_FALSE(editor->Dragging());
    // The copy is fitted to the length of its new part; the source stays as it was.
    EXPECT_EQ(StyleHeaders(from.stylePart, from.slot).EventCount, sourceEvents);
    EXPECT_FALSE(TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(target)));
}

}  // namespace
}  // namespace qv::testing
