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

#include <tuple>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "state/playback_state.h"
#include "editor/ui/f_soundselect.h"
#include "editor/editor_grid.h"
#include "editor/ui/f_styleeditor.h"
#include "converter/ui/f_styleconverter.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/main_window_layout.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/model_test_support.h"
#include "playback/ui/f_playstyle.h"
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

// Fixture for tests that drive the editor in the running program. Settings a test needs are saved
// before Start(), and a destination is chosen before the editor is opened, since each test expects
// the window to come up already fitted to both.
class EditorWindow : public AssembledProgramWithoutPauses {
protected:
    // Opens the editor by a real click on the third module button, then takes the widget out of
    // its subwindow. The result is null when no window came up or when it holds another type, so
    // each caller checks it before use.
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
    // Proves that the stored "False" was read at the start. Without this check the later
    // comparison with 0 could pass on a default value.
    ASSERT_EQ(LinkPatternsOption, 0);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->ctlLinkPatterns->isChecked());   // a Technics style always links
    // Ticking the box from code normally stores the option, as the level test below shows. Opening
    // on a Technics model has to tick it without that side effect, so the global and the stored
    // text both stay off while the editor's own model links.
    EXPECT_EQ(LinkPatternsOption, 0);
    EXPECT_EQ(Host().settings->Get("Quintaverde 2000", "Options", "LinkPatterns").value_or(""), "False");
    EXPECT_TRUE(editor->Model().linkPatterns);
    // Opening the converter closes the editor and keeps the converter's page.
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(2), nullptr);
    // The editor closes while the converter opens, so the page number must still be the
    // converter's once both have finished.
    EXPECT_EQ(CurrentPage, 2);
}

TEST_F(EditorWindow, AWrapKeyOutsideTheNoteNamesShowsNothing) {
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, 5);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Turns label 1 into the style part and slot behind it. The table is asked whether it holds
    // that address before the test writes there.
    const PatternAddress a = DecodePattern(editor->Model().Shape(), 1);
    ASSERT_TRUE(EditTrackTable.Contains(a.stylePart, a.slot));
    struct Case {
        int key, shown;
    };
    // Keys 0 to 11 are the twelve notes and select the entry of the same index; 12 and 200 lie
    // outside and leave the box with no entry, index -1. Key 0 comes last to show that the box
    // recovers from the empty state.
    for (const Case& c : {Case{3, 3}, Case{11, 11}, Case{12, -1}, Case{200, -1}, Case{0, 0}}) {
        EditTrackTable(a.stylePart, a.slot).WrapKey = static_cast<std::uint8_t>(c.key);
        // The key was written straight into the table, so the parameter boxes are refreshed by
        // hand, for the same label 1 that was decoded above.
        editor->UpdateEditParameters(1);
        EXPECT_EQ(editor->Tab1Combo[0]->currentIndex(), c.shown) << c.key;
    }
    // isHidden() reports only whether the control itself was hidden, so the check holds even when
    // its tab page is not in front.
    EXPECT_FALSE(editor->Tab1Combo[0]->isHidden());   // the Technics page has the wrap key
}

TEST_F(EditorWindow, SffKeyBoxesChooseThePlayKeyTogether) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_GE(editor->CmbKey.size(), 2u);
    // Both values start away from the expected ones: key 0 must become 6 and the play index 5 must
    // become 99, so neither check can pass on a leftover.
    PlayKey = 0;
    StyleEditorWindow.mLastPlayIndex = 5;
    editor->CmbKey[1]->setCurrentIndex(6);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice. The test
    // sends the signal itself to reach the handler.
    emit editor->CmbKey[1]->activated(6);
    EXPECT_EQ(PlayKey, 6);
    EXPECT_EQ(StyleEditorWindow.mLastPlayIndex, 99);
    // The choice was made in box 1, yet every box must show it, because they all stand for the one
    // PlayKey.
    for (QComboBox* key : editor->CmbKey) EXPECT_EQ(key->currentText().toStdString(), "F#");
    // Letters typed into any key box: a note, then its sharp.
    QTest::keyClick(editor->CmbKey[1], Qt::Key_G);
    // Keys count semitones from C: G is 7, and the sharp typed after it raises it to 8.
    EXPECT_EQ(PlayKey, 7);
    QTest::keyClicks(editor->CmbKey[1], "#");
    EXPECT_EQ(PlayKey, 8);
    for (QComboBox* key : editor->CmbKey) EXPECT_EQ(key->currentText().toStdString(), "G#");
    // Typed into box 0 although the note was entered in box 1. It works on the shared key, and at
    // G# the sharp is ignored, so 8 stays.
    QTest::keyClicks(editor->CmbKey[0], "#");   // no sharp above G#
    EXPECT_EQ(PlayKey, 8);
}

TEST_F(EditorWindow, AChordGroupBoxSetsTheGroupsBitsOfTheSelectedTracks) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    // The answer is queued before the load command, because the command asks for its file while
    // Choose() is still running.
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    int label = -1;
    // Takes the first of the first sixteen labels whose track holds data; the search ends as soon
    // as one is found. If none has data, label stays -1 and the assertion below stops the test
    // before it is used as an index.
    for (int i = 0; i < 16 && label < 0; ++i)
        if (editor->Model().LabelHasData(i)) label = i;
    ASSERT_GE(label, 0);
    editor->LbPattern_Click(label);
    const PatternAddress a = DecodePattern(editor->Model().Shape(), label);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    // Both masks are cleared in the table and the boxes refreshed afterwards, so that the clicks
    // below start from a known state and the exact masks can be compared.
    EditTrackTable(a.stylePart, a.slot).ChordMuteLow = 0;
    EditTrackTable(a.stylePart, a.slot).ChordMuteHigh = 0;
    editor->UpdateEditParameters(label);
    editor->Tab1Check[1]->click();   // the maps show
    EXPECT_TRUE(editor->FrmXGMaps->isVisibleTo(editor));
    editor->ctlGroup[1]->click();    // grey to ticked: every minor chord type sounds
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0x7FF00);
    // The edit has to reach the CASM table as well as the edit table; the two hold the same mask
    // for the track.
    EXPECT_EQ(CasmTable[static_cast<std::size_t>(a.stylePart)][static_cast<std::size_t>(a.slot)].ChordMuteLow, 0x7FF00);
    editor->ctlGroup[0]->click();
    // Group 0 adds bits 0 to 7 of the low mask to the bits 8 to 18 already set by group 1: 0xFF
    // with 0x7FF00 gives 0x7FFFF. Its remaining chord types lie in the high mask, bits 6 to 9,
    // which is 0x3C0.
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0x7FFFF);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteHigh, 0x3C0);
    editor->ctlGroup[1]->click();    // ticked to clear
    // Clearing group 1 takes only its own bits away: 0x7FFFF without 0x7FF00 leaves 0xFF. Chord
    // box 0 therefore stays ticked, while box 8, the lowest bit of group 1, is cleared.
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).ChordMuteLow, 0xFF);
    EXPECT_TRUE(editor->ctlChord[0]->isChecked());
    EXPECT_FALSE(editor->ctlChord[8]->isChecked());
}

TEST_F(EditorWindow, ATechnicsPartNameIsStoredBlankPaddedAndCut) {
    Start();
    Choose(3, "select_kn5000");
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The name fields are used at the parts level, so the level is switched before the list is
    // checked and the part number is taken from the shape.
    editor->OptLevel[0]->setChecked(true);
    ASSERT_FALSE(editor->ctlPartName.empty());
    const int part = editor->Model().Shape().StylePart(0);
    // Makes sure that "Ab" is shorter than the name field; otherwise the padding case would test
    // nothing.
    ASSERT_GT(StyleNameLength, 4);
    for (const std::string& typed : {std::string("Ab"), std::string(StyleNameLength + 5, 'x')}) {
        editor->ctlPartName[0]->setText(QString::fromStdString(typed));
        // setText() does not end an edit, so the signal that stores the name is sent by hand.
        emit editor->ctlPartName[0]->editingFinished();
        // The expected text is built in two steps, cut and then filled. "Ab" is not cut but gets
        // blanks up to StyleNameLength, while the text of StyleNameLength + 5 letters loses its
        // last five and needs no blanks.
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
    // setChecked() emits toggled() but not clicked(). The level must follow the state of the
    // button, or a switch made from code would change the picture and leave StyleEditLevel behind.
    editor->OptLevel[0]->setChecked(true);
    EXPECT_EQ(StyleEditLevel, 1);
    EXPECT_EQ(editor->Model().Shape().level, 1);
    // At the parts level there is one frame for each part of the destination, and the part list,
    // which serves the track level, is out of sight.
    EXPECT_EQ(static_cast<int>(editor->FrmStylePart.size()), DestinationPartCount);
    EXPECT_FALSE(editor->FrmPartSelect->isVisibleTo(editor));
    editor->Action[2]->setChecked(true);
    // The chosen action is kept under the number of the level, here 1. Action 2 enables the delete
    // button.
    EXPECT_EQ(EditActionPerLevel[1], 2);
    EXPECT_TRUE(editor->btDelete->isEnabled());
    editor->OptLevel[1]->setChecked(true);
    EXPECT_EQ(StyleEditLevel, 2);
    EXPECT_TRUE(editor->Action[0]->isChecked());   // each level keeps its own action
    // Back at level 2 the action of that level is in force again, so the delete button enabled a
    // moment ago at level 1 must be off.
    EXPECT_FALSE(editor->btDelete->isEnabled());
    // The link box stores the option whenever its value changes.
    editor->ctlLinkPatterns->setChecked(!editor->ctlLinkPatterns->isChecked());
    // The expected text is read from the box after the change, so the check holds whichever way
    // the box stood before.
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
    // The source is the first part with data and the target is the part right after it, whether
    // that one is empty or not. A style with data only in its last part leaves target at -1 and
    // fails the assertion.
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (source < 0 && StylePartHasData(static_cast<std::uint8_t>(p))) source = p;
        else if (source >= 0 && target < 0 && p != source) target = p;
    }
    ASSERT_GE(source, 0);
    ASSERT_GE(target, 0);
    // The event count of slot 8 stands for the whole part: it is noted before the drag and must be
    // found in the target afterwards.
    const std::int32_t sourceEvents = StyleHeaders(source, 8).EventCount;
    PartFrame* from = editor->FrmStylePart[static_cast<std::size_t>(source)];
    PartFrame* to = editor->FrmStylePart[static_cast<std::size_t>(target)];
    QTest::mousePress(from, Qt::LeftButton, {}, QPoint(4, 4));
    // For a part frame the press alone begins the drag; no movement is needed first.
    EXPECT_TRUE(editor->Dragging());
    // Qt sends the release to the widget that took the press, so the drop point in the target
    // frame is mapped through global coordinates into those of the source frame. Only the position
    // tells the editor where the drop lands.
    const QPoint at = from->mapFromGlobal(to->mapToGlobal(QPoint(to->width() / 2, 6)));
    QTest::mouseRelease(from, Qt::LeftButton, {}, at);
    Settle();
    EXPECT_FALSE(editor->Dragging());
    EXPECT_EQ(StyleHeaders(target, 8).EventCount, sourceEvents);
    // After the copy the last play index is back at -1 and no frame stays selected, so the next
    // press starts from a fresh state.
    EXPECT_EQ(StyleEditorWindow.mLastPlayIndex, -1);
    EXPECT_TRUE(editor->Model().SelectedFrames().empty());
}

TEST_F(EditorWindow, TheSoundWindowsCloseBoxAndEscChooseNothing) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_FALSE(SoundList.empty());
    // Way 0 closes the window, way 1 presses Esc and way 2 clicks Cancel. All three must report
    // -1.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // A value other than -1 is set before the window is built, so the test can tell a reported
        // cancel from a result nobody touched.
        PopupResult = 3;
        F_SoundSelect dialog;
        // exec() does not return until the window closes, so the action is queued first and runs
        // inside the window's own event loop. Capturing the dialog by reference holds because it
        // outlives exec().
        QTimer::singleShot(0, [&dialog, way] {
            // The selection is moved to the last row first, to show that leaving the window drops
            // even a changed choice.
            dialog.LstSounds->setCurrentRow(dialog.LstSounds->count() - 1);
            if (way == 0) dialog.close();
            else if (way == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(PopupResult, -1);
    }
    // The same variable carries the sound in and out: the window reads it when it is built and
    // selects that sound, and OK with nothing changed must hand back the same 3.
    PopupResult = 3;
    F_SoundSelect dialog;
    ASSERT_NE(dialog.LstSounds->currentItem(), nullptr);   // the current sound is selected
    // A row's user data holds the index of the sound in the sound list, which need not equal the
    // row number.
    EXPECT_EQ(dialog.LstSounds->currentItem()->data(Qt::UserRole).toInt(), 3);
    QTimer::singleShot(0, [&dialog] { QTest::mouseClick(dialog.btOkay, Qt::LeftButton); });
    dialog.exec();
    EXPECT_EQ(PopupResult, 3);
}

// A Korg bank: the source bank box lists its bank styles and shows another one.
TEST_F(EditorWindow, TheKorgBankBoxListsTheBankStylesAndShowsTheOneChosen) {
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const std::vector<std::string> entries = SourceBankEntries(12, BankStyleCount, BankStyleNames, KorgDeviceName);
    // Two entries are the least the test needs, since it switches from the selected style to
    // another one.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_TRUE(editor->CmbSrcBank->isVisibleTo(editor));
    // A bank read fills the panel's style list; the editor's box then chooses among them.
    ASSERT_TRUE(KorgHooks.ShowSlots);
    KorgHooks.ShowSlots(entries, SelectedStyleIndex, "User Style 01");
    // The editor was opened before the list was filled, so it is set up again to take over the
    // entries and the selected index.
    editor->InitStyleEditor();
    EXPECT_TRUE(editor->CmbSrcBank->isEnabled());
    ASSERT_EQ(editor->CmbSrcBank->count(), static_cast<int>(entries.size()));
    EXPECT_EQ(editor->CmbSrcBank->itemText(0).toStdString(), entries[0]);
    EXPECT_EQ(editor->CmbSrcBank->currentIndex(), SelectedStyleIndex);
    // Takes entry 1, or entry 0 when 1 is already selected, so the choice below is a real change.
    const int other = SelectedStyleIndex == 1 ? 0 : 1;
    // The name is replaced in the bank's list before the switch. Finding it in the window title
    // shows that the title was built from the newly chosen style.
    BankStyleNames[static_cast<std::size_t>(other)] = "Other Style";
    editor->CmbSrcBank->setCurrentIndex(other);
    emit editor->CmbSrcBank->activated(other);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, other);
    EXPECT_EQ(editor->windowTitle().toStdString(), "Style Editor - Style:   < Other Style >");
    ASSERT_NE(StylePanel(), nullptr);
    // The style panel has its own selection box, which must move along with the editor's.
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), other);
    // Choosing the entry shown changes nothing.
    emit editor->CmbSrcBank->activated(other);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, other);
}

// The Play Style window, open beside the editor, shows the part the editor plays and the
// tracks of that part that hold notes; it closes with the editor.
TEST_F(EditorWindow, ThePlayStyleWindowFollowsThePartPlayedAndClosesWithTheEditor) {
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);
    // A track of two notes, keys 60 and 64 at times 0 and 384, is enough to count as filled. It is
    // stored before the editor opens, once in part 2 on track 3 and once in part 0 on track 1.
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 2, 3));
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, 1));
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Switches to the parts level, where the play buttons stand in blocks of ChordGroups for each
    // part.
    editor->OptLevel[0]->setChecked(true);
    Settle();
    Window().ShowModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    Settle();
    ASSERT_NE(Window().ModuleWindow(2), nullptr) << "the Play Style window closed the editor";
    F_Playstyle* playStyle = F_Playstyle::Open();
    ASSERT_NE(playStyle, nullptr);
    ASSERT_TRUE(PlayStyleWindowOpen);
    // The highest button used below is the first one of part 2, at index 2 * ChordGroups, so the
    // list has to be longer than that.
    ASSERT_GT(static_cast<int>(editor->btPlay.size()), 2 * ChordGroups);

    // Part 2 has notes on track 3, part 0 on track 1.
    struct Case {
        int part;
        bool track1, track3;
    };
    // Part 2 is played again after part 0. This shows that tracks enabled for one part are
    // disabled when the next has no notes there, in both directions.
    for (const Case& c : {Case{2, false, true}, Case{0, true, false}, Case{2, false, true}}) {
        QPushButton* play = editor->btPlay[static_cast<std::size_t>(c.part * ChordGroups)];
        ASSERT_NE(play, nullptr);
        QTest::mouseClick(play, Qt::LeftButton);
        Settle();
        EXPECT_EQ(PlayPart, c.part);
        // Exactly one of the sixteen part boxes may be ticked, the one of the part being played.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(playStyle->ctlPart[static_cast<std::size_t>(i)]->isChecked(), i == c.part) << c.part << " " << i;
        EXPECT_EQ(playStyle->ctlTrack[1]->isEnabled(), c.track1) << c.part;
        EXPECT_EQ(playStyle->ctlTrack[3]->isEnabled(), c.track3) << c.part;
        // Track 0 is empty in both parts and serves as the control: it must stay disabled
        // throughout.
        EXPECT_FALSE(playStyle->ctlTrack[0]->isEnabled()) << c.part;
    }

    QTest::mouseClick(editor->btExit, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(2), nullptr);
    EXPECT_EQ(Window().ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle)), nullptr);
    EXPECT_FALSE(PlayStyleWindowOpen);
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
    // A menu holds control until it is answered, so the reply is queued before the clicks. It
    // marks the entry by the start of its text and confirms with Return. If no menu is open it
    // does nothing, and the check that a style was loaded then tells whether the step worked.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("2 Variations"))) menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The file answer must be waiting before the source format is clicked, since that click asks
    // for the style.
    AnswerFileDialog(*style);
    QTest::mouseClick(converter->btSourceFormat[5], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    F_StyleEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Opening the editor closes the converter, so the converter pointer taken above is not used
    // from here on.
    ASSERT_EQ(Window().ModuleWindow(0), nullptr);
    EXPECT_TRUE(editor->ParaTab->isTabVisible(editor->ParaTab->indexOf(editor->AccPage)));
    EXPECT_TRUE(editor->Tab1Combo[0]->isHidden());
    // The controls of this page are shared between makers. The first check box is the chorus
    // switch here and the wrap key box is hidden, while on a Technics model that same box is
    // shown.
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
    // The turn is written to the table on activated(), not on setCurrentIndex(), just as with the
    // key boxes. The same goes for the accompaniment mode below.
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Turn, 2);
    editor->Tab1Combo[3]->setCurrentIndex(3);
    emit editor->Tab1Combo[3]->activated(3);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).AccMode, 3);
    editor->Tab1Para[4]->setText(QStringLiteral("C 3"));
    emit editor->Tab1Para[4]->editingFinished();
    // The typed note name is stored as a key number, with C 3 as 60, and is turned back into the
    // same text for the field.
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).LoLimitKey, 60);
    EXPECT_EQ(editor->Tab1Para[4]->text(), QStringLiteral("C 3"));
    // The state is noted first and only its reversal is checked, because the converted style
    // decides whether chorus starts on. Any level above 0 counts as on.
    const bool chorus = EditTrackTable(a.stylePart, a.slot).Chorus > 0;
    editor->Tab1Check[0]->click();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Chorus > 0, !chorus);
    // The reverb switch stands below the chorus switch and turns the track's reverb.
    EXPECT_FALSE(editor->Tab1Check[1]->isHidden());
    // The second check box is the reverb switch on this model; on an SFF style the same box opens
    // the chord maps.
    EXPECT_EQ(editor->Tab1Check[1]->text(), QStringLiteral("Reverb"));
    const bool reverb = EditTrackTable(a.stylePart, a.slot).Reverb > 0;
    editor->Tab1Check[1]->click();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Reverb > 0, !reverb);
    // Reads the level as playback for model 37 would start with it, so the switch has to change
    // what is heard and not only the edit table.
    EXPECT_EQ(PlayedStartLevel(37, static_cast<std::uint8_t>(a.stylePart), static_cast<std::uint8_t>(a.slot), TrackLevel::Reverb) > 0,
              !reverb);
    // The Edit box of a part in another group takes the same track; a new click drops it.
    int other = -1;
    // Looks for the first part outside the group of the selected track's part, because parts of
    // one group are already shown together.
    for (int p = 0; p < DestinationPartCount && other < 0; ++p)
        if (!SameGroup(editor->Model().PartGroups(), p, a.partInBank)) other = p;
    ASSERT_GE(other, 0);
    ASSERT_LT(static_cast<std::size_t>(other), editor->OptEditPart.size());
    editor->OptEditPart[static_cast<std::size_t>(other)]->click();
    EXPECT_TRUE(editor->OptEditPart[static_cast<std::size_t>(other)]->isChecked());
    // The tick selects the same slot in the other part. The turn set next is 1, unlike the 2
    // written earlier, so finding it there proves a new write.
    EXPECT_TRUE(EditTrackTable(other, a.slot).Selected);
    editor->Tab1Combo[2]->setCurrentIndex(1);
    emit editor->Tab1Combo[2]->activated(1);
    EXPECT_EQ(EditTrackTable(other, a.slot).Turn, 1);
    editor->LbPattern_Click(label);   // unselects: every box goes
    EXPECT_FALSE(EditTrackTable(other, a.slot).Selected);
    EXPECT_FALSE(editor->OptEditPart[static_cast<std::size_t>(other)]->isChecked());
}

// The Korg i30 page offers what an i30 style keeps of a track, its volume and pan, and shows
// a value not set as "--", as the other pages do.
TEST_F(EditorWindow, TheKorgPageOffersVolumeAndPanAndShowsAValueNotSetAsDashes) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);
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
    editor->OptLevel[1]->setChecked(true);
    Settle();
    QStringList offered;
    QLineEdit* pan = nullptr;
    QLineEdit* volume = nullptr;
    for (std::size_t i = 0; i < editor->Tab1Para.size(); ++i) {
        // isHidden() tells a field left out for this model from one that is only on a page behind.
        if (editor->Tab1Para[i]->isHidden()) continue;   // on a page not shown yet
        offered << editor->Tab1LbPara[i]->text();
        // Fields are found by their tag property, not by position or caption, so the test still
        // picks the right ones if their order changes.
        const QString tag = editor->Tab1Para[i]->property("paraTag").toString();
        if (tag == QStringLiteral("Pan")) pan = editor->Tab1Para[i];
        if (tag == QStringLiteral("Volume")) volume = editor->Tab1Para[i];
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Volume"), QStringLiteral("Pan")}));
    ASSERT_NE(pan, nullptr);
    ASSERT_NE(volume, nullptr);

    int label = -1;
    for (std::size_t i = 0; i < editor->LbPattern.size() && label < 0; ++i)
        if (editor->Model().LabelHasData(static_cast<int>(i))) label = static_cast<int>(i);
    ASSERT_GE(label, 0) << "the conversion left the shown parts empty";
    const PatternAddress a = DecodePattern(editor->Model().Shape(), label);
    // The values are put into the table before the click, because selecting the label is what
    // loads them into the fields. Pan gets -1, the mark for a value not set, and volume a plain 90
    // for comparison.
    EditTrackTable(a.stylePart, a.slot).Pan = -1;
    EditTrackTable(a.stylePart, a.slot).Volume = 90;
    editor->LbPattern_Click(label);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    EXPECT_EQ(pan->text(), QStringLiteral("--"));
    EXPECT_EQ(volume->text(), QStringLiteral("90"));
    // Typed values go to the track; "not set" typed as -1 reads "--" again.
    for (const auto& [typed, stored, shown] : {std::tuple{"40", 40, "40"}, std::tuple{"-1", -1, "--"}, std::tuple{"300", 127, "127"}}) {
        pan->setText(QString::fromLatin1(typed));
        emit pan->editingFinished();
        // A number above the range is held at its upper end: 300 is stored as 127. The field is
        // then rewritten from the stored value, so it shows 127 and not what was typed.
        EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Pan, stored) << typed;
        EXPECT_EQ(pan->text(), QString::fromLatin1(shown)) << typed;
    }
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
    // The command works on the current part, so the loaded style must have data there.
    ASSERT_TRUE(StylePartHasData(StyleEditorWindow.mCurrPart));
    // The program must be at the track level here, or the later check for level 1 would prove
    // nothing about the command.
    ASSERT_EQ(StyleEditLevel, 2);
    Choose(2, "change_len");
    Settle();
    // The test does not click the module button this time; the command itself has to bring the
    // window up.
    F_StyleEditor* editor = F_StyleEditor::Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(StyleEditLevel, 1);
    EXPECT_TRUE(editor->OptLevel[0]->isChecked());
    ASSERT_FALSE(editor->ctlPartLen.empty());
    QLineEdit* length = editor->ctlPartLen[StyleEditorWindow.mCurrPart];
    // The editor's focusWidget() remembers which child was given the focus even when the window is
    // not active, so the check does not depend on the desktop.
    EXPECT_EQ(editor->focusWidget(), length);
    // The whole text is selected, so the first key typed replaces the old length.
    EXPECT_EQ(length->selectedText(), length->text());
    // Again from the track level of the open editor.
    editor->OptLevel[1]->setChecked(true);
    ASSERT_EQ(StyleEditLevel, 2);
    Choose(2, "change_len");
    Settle();
    EXPECT_EQ(StyleEditLevel, 1);
    // The command has to reuse the window that is already open and only change its level.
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
    // Only the label's tool tip is replaced; the sound stored in the track stays. The numbers
    // stand in the order program, LSB, MSB, so this reads as program 0, LSB 104, MSB 8.
    editor->LbTrackSound->setToolTip(QStringLiteral("000-104-008"));   // a MegaVoice bank
    struct Case {
        const char* what;
        bool warning;
        int answer;   // button of the question, -1 none asked
        int offset;
        std::size_t asked;
    };
    // Answer 0 is Yes and 1 is No. With the warning switched off the new value goes through and no
    // question is asked.
    const Case cases[] = {{"No keeps 0", true, 1, 0, 1}, {"Yes takes it", true, 0, -20, 1}, {"switched off", false, -1, -20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The offset goes back to 0 in every round, so a -20 left by the round before cannot pass
        // for a result.
        EditTrackTable(a.stylePart, a.slot).VelocityOffset = 0;
        MegaVoiceWarning = c.warning ? -1 : 0;
        // The fake dialogs collect their messages over the whole test, so each round compares the
        // growth and not the total.
        const std::size_t before = Fake().dialogs.messages.size();
        // An answer is queued only when a question is expected. An unused one would stay in the
        // queue and answer the next question.
        if (c.answer >= 0) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{c.answer, false});
        editor->Tab0Para[0]->setText(QStringLiteral("-20"));
        emit editor->Tab0Para[0]->editingFinished();
        EXPECT_EQ(Fake().dialogs.messages.size() - before, c.asked);
        EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).VelocityOffset, c.offset);
        // The field has to show what was stored: after No the typed -20 gives way to 0.
        EXPECT_EQ(editor->Tab0Para[0]->text().toInt(), c.offset);
    }
    // Ticking "do not show again" switches the question off.
    MegaVoiceWarning = -1;
    // The second value of the answer stands for the ticked box. The question is asked once more
    // here, and afterwards the warning setting is 0, the state used for "switched off" above.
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
    for (int i = 0; i < 16 && source < 0; ++i) {
        const PatternAddress at = DecodePattern(editor->Model().Shape(), i);
        // The track also needs a sound found in the list, because the tool tip check below looks
        // up its name by index.
        if (editor->Model().LabelHasData(i) && EditTrackTable(at.stylePart, at.slot).SoundFound) source = i;
    }
    ASSERT_GE(source, 0);
    // The address is decoded before the group changes. Afterwards the same label number stands for
    // a track of another part, so the source is reached only through this address.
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
    // The view starts at the first part of a group. The expected offset is therefore the group's
    // first part, even when the label dragged over belongs to a later one.
    const int first = FirstPartOfGroup(editor->Model().PartGroups(), other);
    // A pattern label needs more than a press: the test holds the button for 250 ms and then moves
    // well away from the start before it expects a drag.
    editor->PatternPressed(source, QPoint(0, 0));
    QTest::qWait(250);
    editor->PatternMoved(source, QPoint(200, 200));
    ASSERT_TRUE(editor->Dragging());
    QLabel* partLabel = editor->LbStylePart[static_cast<std::size_t>(other)];
    // Hovering is reported in global coordinates, which the editor has to match to the part label.
    // The switch of group happens during the drag, without a release.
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
    // A target below the number of labels in a column lies in the first column, so its slot equals
    // its label number and its part is the first one shown. The last check relies on this.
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

namespace qv::testing {
namespace {

// Adds the steps shared by the sound tests: loading a real style, finding a sound by name and
// choosing one in the sound window.
class EditorSounds : public EditorWindow {
protected:
    // A real style's first column: the pattern labels with data, by their track.
    F_StyleEditor* LoadRealStyle() {
        // Checked before the program is started, so a run without the shared data returns null at
        // once and the caller skips.
        const auto style = TestData("yamaha/8Beat.T160.STY");
        if (!style) return nullptr;
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        AnswerFileDialog(*style);
        Choose(0, "lod_kn");
        return OpenEditor();
    }
    // Returns the index of the first sound whose name matches exactly, or -1. The list must
    // already be filled, so it is called only after Start().
    static int SoundNamed(const std::string& name) {
        for (std::size_t k = 0; k < SoundList.size(); ++k)
            if (SoundLineName(SoundList[k]) == name) return static_cast<int>(k);
        return -1;
    }
    // Picks a sound in the sound window opened by a click on the sound label.
    static void ChooseInSoundWindow(F_StyleEditor& editor, int sound) {
        // The click on the label at the end stays inside the sound window until that closes. The
        // choice is therefore queued first and runs in the window's event loop, where the window
        // is the active modal widget.
        QTimer::singleShot(0, [sound] {
            auto* dialog = qobject_cast<F_SoundSelect*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            const int group = SoundGroupOf(sound);
            // The group list holds the groups of the chosen bank only, so the banks are tried one
            // by one until one offers the wanted group.
            for (int row = 0; row < dialog->LstBanks->count(); ++row) {
                dialog->LstBanks->setCurrentRow(row);
                for (int g = 0; g < dialog->LstGroups->count(); ++g)
                    if (dialog->LstGroups->item(g)->data(Qt::UserRole).toInt() == group) {
                        dialog->LstGroups->setCurrentRow(g);
                        // setCurrentRow() signals nothing when the row is already current. The
                        // direct call makes the group take effect in that case too.
                        dialog->GroupStep();
                    }
                // Stops at the bank that has the group; choosing a further bank would fill the
                // lists anew.
                if (CurrentSoundGroup == group) break;
            }
            // Rows are matched by the sound index in their user data, as two sounds may share a
            // name.
            for (int row = 0; row < dialog->LstSounds->count(); ++row)
                if (dialog->LstSounds->item(row)->data(Qt::UserRole).toInt() == sound) dialog->LstSounds->setCurrentRow(row);
            QTest::mouseClick(dialog->btOkay, Qt::LeftButton);
        });
        QTest::mouseClick(editor.LbTrackSound, Qt::LeftButton);
    }
};

// A track whose sound is in no list of the device (an effect kit, a variation bank, an effect
// voice) shows its own numbers, never another sound's name; listed sounds, kits and XG
// voices among them, show their names.
TEST_F(EditorSounds, ASoundInNoListShowsItsNumbersAndListedSoundsTheirNames) {
    F_StyleEditor* editor = LoadRealStyle();
    if (editor == nullptr) GTEST_SKIP() << "no shared test data";
    // The first entry is the name that would turn up if a sound not found were treated as index 0,
    // so its absence is checked below.
    const std::string firstName = SoundLineName(SoundList[0]);
    int unlisted = 0;
    int kits = 0;
    int xg = 0;
    const int b = editor->Model().Shape().LabelsPerColumn();
    for (int i = 0; i < b; ++i) {
        if (editor->LbPattern[static_cast<std::size_t>(i)] == nullptr || !editor->Model().LabelHasData(i)) continue;
        const PatternAddress at = DecodePattern(editor->Model().Shape(), i);
        const TrackHeader& h = StyleHeaders(at.stylePart, at.slot);
        // Header and record are references into the tables, so they show the state at the moment
        // of reading and not a copy from before the click.
        const EditTrackRecord& r = EditTrackTable(at.stylePart, at.slot);
        SCOPED_TRACE(::testing::Message() << "slot " << at.slot << " program " << h.Sound << " MSB " << h.BankSelectMsb << " LSB " << h.BankSelectLsb);
        PatternLabel* label = editor->LbPattern[static_cast<std::size_t>(i)];
        QTest::mouseClick(label, Qt::LeftButton);
        const QString caption = editor->LbTrackSound->text();
        if (!r.SoundFound) {
            ++unlisted;
            // Each number is padded with zeros to three digits. Program 5 with LSB 3 and MSB 120
            // would read "005-003-120".
            const QString numbers = QStringLiteral("%1-%2-%3").arg(h.Sound, 3, 10, QLatin1Char('0')).arg(h.BankSelectLsb, 3, 10, QLatin1Char('0')).arg(h.BankSelectMsb, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(caption, QStringLiteral("Not in the sound list"));
            EXPECT_EQ(editor->LbTrackSound->toolTip(), numbers);
            EXPECT_TRUE(label->text().contains(numbers)) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(FromWindows1252(firstName)));
        } else {
            const std::string& line = SoundList[static_cast<std::size_t>(r.SoundIndex)];
            EXPECT_EQ(caption, FromWindows1252(SoundLineName(line)));
            EXPECT_TRUE(label->text().endsWith(FromWindows1252(SoundLineName(line)))) << label->text().toStdString();
            // A bank MSB of 127 marks a drum kit. An XG voice has MSB 0 and also lies in a group
            // from XgVoicesGroup on, as the MSB alone would not tell it from other sounds.
            const int msb = ReadSoundLineNumbers(line).bank2;
            if (msb == 127) ++kits;
            if (SoundGroupOf(r.SoundIndex) >= XgVoicesGroup && msb == 0) ++xg;
        }
        QTest::mouseClick(label, Qt::LeftButton);   // deselect again
    }
    // The counts make sure that the style really took every branch above; without them a style
    // with no such tracks would pass unnoticed.
    EXPECT_GE(unlisted, 2);
    EXPECT_GE(kits, 1);
    EXPECT_GE(xg, 1);
}

// The sound window of an SFF list with XG voices has the bank list: it opens on the bank and
// group of the sound, a change of bank shows the group of the same kind, and every group
// name is readable in full.
TEST_F(EditorSounds, TheSffSoundWindowOpensOnTheBankOfTheSoundAndKeepsTheKindOfGroup) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_GT(XgVoicesGroup, 0);
    const int xgBass = SoundNamed("FngrBass");
    ASSERT_GE(xgBass, 0);
    // Set before the window is built, because the constructor reads it to find the bank, group and
    // row to open on.
    PopupResult = static_cast<std::int16_t>(xgBass);
    F_SoundSelect dialog;
    ASSERT_EQ(dialog.LstBanks->count(), 2);
    EXPECT_FALSE(dialog.LstBanks->isHidden());
    EXPECT_EQ(dialog.LstBanks->currentRow(), 1);
    EXPECT_EQ(dialog.LstGroups->item(0)->text(), QStringLiteral("Piano (XG)"));
    ASSERT_NE(dialog.LstGroups->currentItem(), nullptr);
    EXPECT_EQ(dialog.LstGroups->currentItem()->text(), QStringLiteral("Bass (XG)"));
    ASSERT_NE(dialog.LstSounds->currentItem(), nullptr);
    EXPECT_EQ(dialog.LstSounds->currentItem()->data(Qt::UserRole).toInt(), xgBass);
    // The lists get their real width only when the window is shown and its layout has run, so this
    // comes before the texts are measured.
    dialog.show();
    QApplication::processEvents();
    for (QListWidget* list : {dialog.LstBanks, dialog.LstGroups})
        for (int row = 0; row < list->count(); ++row)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->item(row)->text()), list->viewport()->width())
                << list->item(row)->text().toStdString();

    // The change from the XG bank must land on "Bass", the counterpart of "Bass (XG)", and not on
    // the first group. The sounds listed must then belong to that group, below the XG groups.
    dialog.LstBanks->setCurrentRow(0);
    EXPECT_EQ(dialog.SelectedBank(), 0);
    EXPECT_EQ(dialog.LstGroups->item(0)->text(), QStringLiteral("Piano"));
    ASSERT_NE(dialog.LstGroups->currentItem(), nullptr);
    EXPECT_EQ(dialog.LstGroups->currentItem()->text(), QStringLiteral("Bass"));
    ASSERT_GT(dialog.LstSounds->count(), 0);
    EXPECT_EQ(SoundGroupOf(dialog.LstSounds->item(0)->data(Qt::UserRole).toInt()), CurrentSoundGroup);
    EXPECT_LT(CurrentSoundGroup, XgVoicesGroup);
}

// A Roland list repeats its 17 groups in every bank: the bank list picks the bank, the group
// list keeps its entry.
TEST_F(EditorSounds, ARolandBankChangeKeepsTheGroupEntry) {
    Start();
    Choose(3, "select_g1000");
    ASSERT_EQ(DestinationModel, 9);
    // Three banks of 17 groups make 51 starts, and the list has at least one entry beyond them.
    ASSERT_GE(SoundGroupStarts.size(), 52u);
    // Two full banks come first, 2 * 17 = 34, and "Bass" is entry 4 of its bank, so its group
    // number is 38.
    const int sound = SoundGroupStarts[34 + 4];   // the first "Bass" sound of the third bank
    PopupResult = static_cast<std::int16_t>(sound);
    F_SoundSelect dialog;
    ASSERT_EQ(dialog.LstBanks->count(), 3);
    EXPECT_EQ(dialog.LstBanks->currentRow(), 2);
    EXPECT_EQ(dialog.LstGroups->count(), 17);
    EXPECT_EQ(dialog.LstGroups->currentRow(), 4);
    EXPECT_EQ(CurrentSoundGroup, 38);
    dialog.LstBanks->setCurrentRow(0);
    EXPECT_EQ(dialog.LstGroups->currentRow(), 4);
    // The entry stays at 4 and only the bank's share goes away: 0 * 17 + 4 = 4, and the first
    // sound listed is the start of that group.
    EXPECT_EQ(CurrentSoundGroup, 4);
    ASSERT_GT(dialog.LstSounds->count(), 0);
    EXPECT_EQ(dialog.LstSounds->item(0)->data(Qt::UserRole).toInt(), SoundGroupStarts[4]);
}

// A rhythm track keeps its kit: another sound is refused with a message and nothing is
// written; a kit is taken.
TEST_F(EditorSounds, ARhythmTrackTakesKitsOnly) {
    F_StyleEditor* editor = LoadRealStyle();
    if (editor == nullptr) GTEST_SKIP() << "no shared test data";
    int rhythm = -1;
    const int b = editor->Model().Shape().LabelsPerColumn();
    for (int i = 0; i < b && rhythm < 0; ++i) {
        if (editor->LbPattern[static_cast<std::size_t>(i)] == nullptr || !editor->Model().LabelHasData(i)) continue;
        const PatternAddress at = DecodePattern(editor->Model().Shape(), i);
        // Channels count from 0, so 9 is MIDI channel 10, the usual drum channel. The sound must
        // also be found in the list, since its index is compared later.
        if (EditTrackTable(at.stylePart, at.slot).DestChannel == 9 && EditTrackTable(at.stylePart, at.slot).SoundFound) rhythm = i;
    }
    ASSERT_GE(rhythm, 0);
    const PatternAddress at = DecodePattern(editor->Model().Shape(), rhythm);
    QTest::mouseClick(editor->LbPattern[static_cast<std::size_t>(rhythm)], Qt::LeftButton);
    // A copy, not a reference, so that the header can be compared after the attempt to change it.
    const TrackHeader before = StyleHeaders(at.stylePart, at.slot);
    const int kitBefore = EditTrackTable(at.stylePart, at.slot).SoundIndex;
    const QString caption = editor->LbTrackSound->text();
    const int harpsichord = SoundNamed("Harpsichord");
    ASSERT_GE(harpsichord, 0);
    const std::size_t shown = Fake().dialogs.messages.size();
    ChooseInSoundWindow(*editor, harpsichord);
    Settle();
    // Exactly one message more than before; the text is checked on the last one, because earlier
    // steps may have left others.
    ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
    EXPECT_NE(Fake().dialogs.messages.back().text.find("drum kits only"), std::string::npos);
    EXPECT_EQ(EditTrackTable(at.stylePart, at.slot).SoundIndex, kitBefore);
    EXPECT_EQ(StyleHeaders(at.stylePart, at.slot).Sound, before.Sound);
    EXPECT_EQ(StyleHeaders(at.stylePart, at.slot).BankSelectMsb, before.BankSelectMsb);
    EXPECT_EQ(editor->LbTrackSound->text(), caption);
    // The track has to stay selected after the refusal, as the second choice below applies to it
    // without another click on the pattern.
    EXPECT_TRUE(EditTrackTable(at.stylePart, at.slot).Selected);

    const int jazz = SoundNamed("Jazz Kit");
    ASSERT_GE(jazz, 0);
    ChooseInSoundWindow(*editor, jazz);
    Settle();
    // The count is the one left by the refusal, so the kit was taken without a question. The
    // header then carries the numbers of the kit, program 32 with MSB 127.
    EXPECT_EQ(Fake().dialogs.messages.size(), shown + 1);
    EXPECT_EQ(EditTrackTable(at.stylePart, at.slot).SoundIndex, jazz);
    EXPECT_EQ(StyleHeaders(at.stylePart, at.slot).Sound, 32);
    EXPECT_EQ(StyleHeaders(at.stylePart, at.slot).BankSelectMsb, 127);
}

}  // namespace
}  // namespace qv::testing
