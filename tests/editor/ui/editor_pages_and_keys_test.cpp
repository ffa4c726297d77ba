// The style editor in the assembled program, on the roads a user takes through the track
// category menu of SFF styles, the TYROS bass flag, the Kawai link box, the part list of each
// maker, the part length that the play file follows, the Kawai CP effect boxes, the keys that
// stop playback, and the chord-group boxes of a cleared track page.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "editor/editor_grid.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/model_test_support.h"
#include "state/edit_track_table.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

// Drives the style editor of the running program with simulated clicks and keys, then compares
// what the widgets show with the program's global tables, such as the edit track table, the CASM
// records and the style headers. A case starts the program on a destination, opens the editor,
// acts, and calls Settle() so that pending work is done before the results are read. Answers to
// dialogs and menus must be prepared before the action that opens them. The tables are shared
// global state, so cases look up a track or set up their own notes first. The parameterised
// fixtures below reuse these helpers and add only a parameter.
class EditorPages : public AssembledProgramWithoutPauses {
protected:
    // Starts on an SFF destination with the real style loaded through File > Load.
    bool StartWithSffStyle(const std::string& device = std::string()) {
        const auto style = TestData("yamaha/8Beat.T160.STY");
        if (!style) return false;
        // The version and the device name are saved before Start(), so that the program comes up
        // on the SFF destination with that device. Saved later, they would miss the startup that
        // the check on model 33 relies on.
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        if (!device.empty()) Host().settings->Save("Quintaverde 2000", "Common", "SFFDeviceName", device);
        Start();
        // Queued ahead of the load command, whose file dialog takes this answer.
        AnswerFileDialog(*style);
        Choose(0, "lod_kn");
        return DestinationModel == 33;
    }
    // A pattern label of column 0 whose track holds events, or -1.
    static int FirstLabelWithData(F_StyleEditor& editor, int skip = -1) {
        // The default skip of -1 equals no index, so nothing is skipped. Null entries are passed
        // over because the grid can have places without a label.
        for (std::size_t i = 0; i < editor.LbPattern.size(); ++i)
            if (editor.LbPattern[i] != nullptr && static_cast<int>(i) != skip && editor.Model().LabelHasData(static_cast<int>(i)))
                return static_cast<int>(i);
        return -1;
    }
    // Picks the menu entry with this caption (empty: closes the menu) once the menu is up;
    // `seen` receives the captions of the checked entries.
    static void AnswerMenu(const QString& caption, std::vector<QString>* checked = nullptr, int triesLeft = 300) {
        // Runs from a timer because the click that opens the menu may not return until the menu
        // closes, so the answer has to be waiting beforehand. It looks again every 10 ms: with 300
        // tries left that makes 301 looks, about three seconds, before the test fails. The vector
        // behind `checked` must outlive the timer.
        QTimer::singleShot(10, [caption, checked, triesLeft] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                if (triesLeft > 0) AnswerMenu(caption, checked, triesLeft - 1);
                else ADD_FAILURE() << "no popup menu opened";
                return;
            }
            // Read before anything is picked, since picking closes the menu. The captions are
            // appended, so a caller that reuses its vector has to clear it.
            if (checked != nullptr)
                for (QAction* action : menu->actions())
                    if (action->isChecked()) checked->push_back(action->text());
            if (caption.isEmpty()) {
                menu->close();
                return;
            }
            // The entry is only made active here. The Return key below triggers it, which takes
            // the menu's own keyboard path instead of calling the action directly.
            for (QAction* action : menu->actions())
                if (action->text() == caption) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
};

// ---- SFF: the right button's track category menu.

TEST_F(EditorPages, TheTrackCategoryMenuMovesTheSelectedTracksToTheChosenChannel) {
    if (!StartWithSffStyle()) GTEST_SKIP() << "no shared test data";
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    ASSERT_FALSE(editor.ctlLinkPatterns->isChecked());
    const EditorShape shape = editor.Model().Shape();
    // Labels are numbered column by column, so column 1 begins at index b24.
    const int b24 = shape.LabelsPerColumn();
    // Two tracks of one channel in two part columns: Shift keeps both selected.
    int first = -1, second = -1;
    // Takes a label i of the first column and a label j of the second whose tracks share a
    // destination channel. Setting `second` ends both loops, so the first matching pair is kept.
    for (int i = 0; i < 16 && second < 0; ++i) {
        if (!editor.Model().LabelHasData(i)) continue;
        const PatternAddress p = DecodePattern(shape, i);
        for (int j = b24; j < b24 + 16 && second < 0; ++j) {
            if (!editor.Model().LabelHasData(j)) continue;
            const PatternAddress q = DecodePattern(shape, j);
            if (EditTrackTable(q.stylePart, q.slot).DestChannel == EditTrackTable(p.stylePart, p.slot).DestChannel) {
                first = i;
                second = j;
            }
        }
    }
    ASSERT_GE(second, 0) << "no channel plays in both of the first two parts";
    const PatternAddress a = DecodePattern(shape, first);
    const PatternAddress b = DecodePattern(shape, second);
    const int channel = EditTrackTable(a.stylePart, a.slot).DestChannel;
    // The menu's entries stand for channels 8 to 15.
    const std::vector<TrackCategoryEntry> entries = TrackCategoryEntries(channel);
    ASSERT_EQ(entries.size(), 10u);
    // The target is the first entry with a channel other than the track's own. With entries in
    // order from 8, a track on channel 10 gets target 8, and a track on channel 8 gets 9. Negative
    // tags are passed over.
    int target = -1;
    QString targetCaption, ownCaption;
    for (const TrackCategoryEntry& e : entries) {
        if (e.tag == channel) ownCaption = QString::fromStdString(e.caption);
        if (target < 0 && e.tag >= 0 && e.tag != channel) {
            target = e.tag;
            targetCaption = QString::fromStdString(e.caption);
        }
    }
    ASSERT_FALSE(ownCaption.isEmpty()) << "the track's channel is in no entry: " << channel;
    // The channel is held twice, in the edit table and in the CASM record. Each call reads both
    // places for both tracks, so a change that reaches only one of them shows up in the
    // comparison.
    const auto channels = [&] {
        return std::vector<int>{EditTrackTable(a.stylePart, a.slot).DestChannel, CasmRecordAt(a.stylePart, a.slot)->DestChannel,
                                EditTrackTable(b.stylePart, b.slot).DestChannel, CasmRecordAt(b.stylePart, b.slot)->DestChannel};
    };
    const std::vector<int> before = channels();
    PatternLabel* labelA = editor.LbPattern[static_cast<std::size_t>(first)];
    PatternLabel* labelB = editor.LbPattern[static_cast<std::size_t>(second)];

    // The right button on an unselected label selects it before the menu opens.
    AnswerMenu(QString());
    QTest::mouseClick(labelA, Qt::RightButton);
    Settle();
    EXPECT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    EXPECT_TRUE(editor.Model().IsSelected(GridKind::Label, first));

    struct Case {
        const char* what;
        QString entry;
        int answer;   // message box button: 0 Yes, 1 No, -1 not asked
        bool moves;
    };
    // The case answered Yes has to stay last: it changes the channels and rebuilds the grid, while
    // the cases before it compare with `before` and use the old label pointers.
    const Case cases[] = {
        {"the entry already checked", ownCaption, -1, false},
        {"the title", QStringLiteral("Track Category"), -1, false},
        {"a dismissed menu", QString(), -1, false},
        {"another channel, answered No", targetCaption, 1, false},
        {"another channel, answered Yes", targetCaption, 0, true},
    };
    for (const Case& c : cases) {
        // The first label is restored with a plain click and the second is then added with Shift.
        // The order matters, as a plain click after the Shift click could drop the other label.
        // Labels still selected are left alone.
        if (!editor.Model().IsSelected(GridKind::Label, first)) {
            QTest::mouseClick(labelA, Qt::LeftButton);
            Settle();
        }
        if (!editor.Model().IsSelected(GridKind::Label, second)) {
            QTest::keyPress(&editor, Qt::Key_Shift, Qt::ShiftModifier);
            QTest::mouseClick(labelB, Qt::LeftButton, Qt::ShiftModifier);
            QTest::keyRelease(&editor, Qt::Key_Shift);
            Settle();
        }
        ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected && EditTrackTable(b.stylePart, b.slot).Selected) << c.what;
        Fake().dialogs.messages.clear();
        // An answer is queued only where a question is expected, and the message count below
        // verifies that. Clearing the queue afterwards keeps an unused answer from reaching the
        // next case.
        if (c.answer >= 0) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{c.answer, false});
        std::vector<QString> checked;
        AnswerMenu(c.entry, &checked);
        QTest::mouseClick(labelA, Qt::RightButton);
        Settle();
        // Exactly one entry may be checked, the one of the tracks' present channel, even when the
        // menu is then dismissed.
        EXPECT_EQ(checked, std::vector<QString>{ownCaption}) << c.what;
        EXPECT_EQ(Fake().dialogs.messages.size(), c.answer >= 0 ? 1u : 0u) << c.what;
        Fake().dialogs.messageAnswers.clear();
        if (!c.moves) {
            EXPECT_EQ(channels(), before) << c.what;
            EXPECT_TRUE(editor.Model().IsSelected(GridKind::Label, first)) << c.what << ": the selection stays";
            continue;
        }
        // The menu was opened on the first label only, yet the second track must move as well: the
        // choice applies to the whole selection.
        EXPECT_EQ(channels(), (std::vector<int>{target, target, target, target})) << c.what;
        EXPECT_FALSE(editor.Model().IsAnythingSelected()) << "the rebuilt grid keeps no selection";
        // The rebuilt grid links the moved tracks under their new channel.
        labelA = editor.LbPattern[static_cast<std::size_t>(first)];
        // The label was fetched again because the rebuild may have replaced the widgets, leaving
        // the old pointer dangling. labelB is not needed any more, this being the last case.
        ASSERT_NE(labelA, nullptr);
        AnswerMenu(QString(), &checked);
        // AnswerMenu has only started its timer so far, so clearing here still comes before the
        // new captions are added and removes those of the menu before.
        checked.clear();
        QTest::mouseClick(labelA, Qt::RightButton);
        Settle();
        EXPECT_EQ(checked, std::vector<QString>{targetCaption});
    }
}

// ---- SFF: the TYROS bass flag.

class EditorBassFlag : public EditorPages, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditorBassFlag, OnlyATyrosShowsTheBassBoxBelowNttAndItSetsTheFlag) {
    const std::string device = GetParam();
    if (!StartWithSffStyle(device)) GTEST_SKIP() << "no shared test data";
    ASSERT_EQ(SffDeviceModel, device);
    F_StyleEditor& editor = OpenEditor();
    QCheckBox* bass = editor.Tab1Check[2];
    const bool tyros = device == "TYROS";
    // For a device other than TYROS the hidden box is all there is to check, and the test ends
    // after this.
    EXPECT_EQ(!bass->isHidden(), tyros);
    if (!tyros) return;
    EXPECT_EQ(bass->text(), QStringLiteral("Bass"));
    EXPECT_EQ(bass->parentWidget(), editor.Tab1Combo[11]->parentWidget()) << "the box stands on the Sff page";
    // In the free line between NTT and Hi Key.
    EXPECT_GE(bass->y(), editor.Tab1Combo[11]->geometry().bottom());
    // bottom() is the last pixel row inside a widget (y + height - 1). A box at y 100 with height
    // 20 ends at 119, so the next field may start at 118 at the earliest, an overlap of two rows.
    EXPECT_LE(bass->geometry().bottom(), editor.Tab1Combo[12]->y() + 1);

    const int label = FirstLabelWithData(editor);
    ASSERT_GE(label, 0);
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    // Bit 128 of this byte is the bass flag and the low four bits are the table index. An index of
    // 2 reads 2 without the flag and 130 with it, and 130 & 15 is 2 again.
    const int ntt = EditTrackTable(a.stylePart, a.slot).Ntt;
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(bass->isEnabled());
    EXPECT_EQ(bass->isChecked(), (ntt & 128) != 0);
    // The box's page is brought to the front first, so that the click below lands on a visible
    // widget.
    editor.ParaTab->setCurrentWidget(bass->parentWidget());
    // Two rounds switch the flag both ways, whichever state the loaded style starts with.
    for (int round = 0; round < 2; ++round) {
        const bool was = bass->isChecked();
        // Clicked near the left edge, on the indicator: a check box reacts only over its indicator
        // and text, so the centre of a wide box could miss.
        QTest::mouseClick(bass, Qt::LeftButton, {}, QPoint(8, bass->height() / 2));
        Settle();
        const std::uint8_t now = EditTrackTable(a.stylePart, a.slot).Ntt;
        EXPECT_EQ((now & 128) != 0, !was) << round;
        EXPECT_EQ(now & 15, ntt & 15) << "the table's index stays";
        // The CASM record must equal the whole byte, flag and index together, not just the bit
        // that changed.
        EXPECT_EQ(CasmRecordAt(a.stylePart, a.slot)->NTT, now);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, EditorBassFlag, ::testing::Values("TYROS", "PSR_9000"));

// ---- Clearing the track page: the chord-group boxes go back to no choice.

TEST_F(EditorPages, EscClearsTheChordGroupBoxesWithTheOtherParameters) {
    if (!StartWithSffStyle()) GTEST_SKIP() << "no shared test data";
    F_StyleEditor& editor = OpenEditor();
    const int label = FirstLabelWithData(editor);
    ASSERT_GE(label, 0);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    // A definite state is set in each box first, so that the partially checked state found later
    // can only come from the Escape key.
    for (QCheckBox* group : editor.ctlGroup) {
        EXPECT_TRUE(group->isEnabled());
        group->setCheckState(Qt::Checked);
    }
    QTest::keyClick(&editor, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(editor.Model().IsAnythingSelected());
    // Partially checked stands for no choice here, as distinct from unchecked, which would be a
    // choice against the group.
    for (QCheckBox* group : editor.ctlGroup) {
        EXPECT_EQ(group->checkState(), Qt::PartiallyChecked) << group->objectName().toStdString();
        EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
    }
}

// ---- Kawai: the link box on the intro and ending pages.

class EditorKawaiLink : public EditorPages, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditorKawaiLink, TheLinkBoxShowsOnIntroAndEndingPagesOnly) {
    Start();
    Choose(3, GetParam());
    ASSERT_TRUE(DestinationModel == 37 || DestinationModel == 38);
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    std::set<int> pagesSeen;
    for (std::size_t i = 0; i < editor.OptCurrPart.size(); ++i) {
        if (editor.OptCurrPart[i]->isHidden()) continue;
        // Clicked at x 4, on the radio button's indicator, for the button may be wider than the
        // area that reacts.
        QTest::mouseClick(editor.OptCurrPart[i], Qt::LeftButton, {}, QPoint(4, editor.OptCurrPart[i]->height() / 2));
        Settle();
        // The page is recognised by its first part, which the editor keeps in mPartOffset after
        // the click. Only entries 1 and 2 of the two part tables count.
        const int offset = StyleEditorWindow.mPartOffset;
        const bool introOrEnding =
            offset == IntroParts[1] || offset == IntroParts[2] || offset == EndingParts[1] || offset == EndingParts[2];
        // Records which kinds of page came up. Without the final check on both kinds, a loop that
        // met only one of them would still pass.
        pagesSeen.insert(introOrEnding ? 1 : 0);
        EXPECT_EQ(!editor.ctlLinkPatterns->isHidden(), introOrEnding) << "page of part " << offset;
        if (introOrEnding) {
            // text() returns the raw caption, where a doubled ampersand is Qt's way to show a
            // single one instead of marking a shortcut letter.
            EXPECT_EQ(editor.ctlLinkPatterns->text(), QStringLiteral("Link Major && Minor"));
        }
    }
    EXPECT_EQ(pagesSeen, (std::set<int>{0, 1})) << "both kinds of page were shown";
}

INSTANTIATE_TEST_SUITE_P(Models, EditorKawaiLink, ::testing::Values("select_z1000", "select_cp150"));

// ---- The part list: short names for some makers, and model 21's hidden rows.

struct PartListCase {
    // The command key of the destination, as handed to Choose().
    const char* key;
    // Whether the list is expected to show the brief names of GetPartName instead of the full
    // ones.
    bool shortNames;
};

class EditorPartList : public EditorPages, public ::testing::WithParamInterface<PartListCase> {};

TEST_P(EditorPartList, ThePartListAbbreviatesOnlyForRolandSoltonKetronAndPegasus) {
    const PartListCase c = GetParam();
    Start();
    Choose(3, c.key);
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    ASSERT_EQ(static_cast<int>(editor.LbStylePart.size()), DestinationPartCount);
    bool someNameDiffers = false;
    for (int i = 0; i < DestinationPartCount; ++i) {
        // A Technics name loses its bank ("Bank A  Memory 1" shows "Memory 1").
        const auto shown = [](std::string name) {
            // "Bank A " is seven characters, so substr(7) leaves " Memory 1" and the trim gives
            // "Memory 1". The size test keeps a short name from being cut to nothing or from
            // making substr throw.
            return name.find("Bank") != std::string::npos && name.size() > 7 ? TrimBlanks(name.substr(7)) : name;
        };
        // Both forms go through the same shortening as the list, so that only the full or brief
        // choice decides the comparison.
        const std::string full = shown(GetPartName(DestinationModel, static_cast<std::uint8_t>(i), false));
        const std::string brief = shown(GetPartName(DestinationModel, static_cast<std::uint8_t>(i), true));
        if (full != brief) someNameDiffers = true;
        EXPECT_EQ(editor.LbStylePart[static_cast<std::size_t>(i)]->text().toStdString(), c.shortNames ? brief : full) << i;
    }
    // If both forms were equal for each part, the comparison above would pass whichever form the
    // list used.
    EXPECT_TRUE(someNameDiffers) << "short and full names are alike: the case shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Makers, EditorPartList,
                         ::testing::Values(PartListCase{"select_e86", true}, PartListCase{"select_ms50", true},
                                           PartListCase{"select_sd1", true}, PartListCase{"select_pegasus", true},
                                           PartListCase{"select_kn1000", false}, PartListCase{"select_kn2000", false},
                                           PartListCase{"select_kn5000", false}));

TEST_F(EditorPages, Model21HasNoPartListRowForTheSecondIntroAndEnding) {
    Start();
    Choose(3, "select_pegaplus");
    ASSERT_EQ(DestinationModel, 21);
    F_StyleEditor& editor = OpenEditor();
    const std::set<int> noRow = {IntroParts[2], EndingParts[2]};
    // Were the two constants equal, the set would hold one part and the test would look for a
    // single missing row.
    ASSERT_EQ(noRow.size(), 2u);
    // -1 means not known yet: lastTop until the first visible row, step until the second.
    int lastTop = -1, step = -1;
    for (int i = 0; i < DestinationPartCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const bool row = noRow.count(i) == 0;
        EXPECT_EQ(!editor.LbStylePart[k]->isHidden(), row) << i;
        EXPECT_EQ(!editor.OptEditPart[k]->isHidden(), row) << i;
        if (!row) {
            EXPECT_TRUE(editor.OptCurrPart[k]->isHidden()) << i;
            continue;
        }
        // The rows below close up: every row one step below the one before.
        const int top = editor.LbStylePart[k]->y();
        if (lastTop >= 0) {
            // The first gap between visible rows sets the step and later gaps must equal it. With
            // a step of 20, a hidden row that still took up its space would show as a gap of 40.
            if (step < 0) step = top - lastTop;
            EXPECT_EQ(top - lastTop, step) << i;
        }
        lastTop = top;
    }
    for (QLabel* label : editor.LbStylePart)
        if (!label->isHidden()) {
            EXPECT_LE(label->geometry().bottom(), editor.FrmPartSelect->height());
        }
    // With the last row at 200 and a step of 20 the frame must be lower than 260. That row ends
    // near 220, so a frame that still kept room for the two missing rows would fail.
    EXPECT_LT(editor.FrmPartSelect->height(), lastTop + 3 * step) << "the frame is as short as its rows";
}

// ---- The part length: the play file follows.

TEST_F(EditorPages, AChangedPartLengthRendersThePlayFileAnew) {
    Start();
    Choose(3, "select_i30");
    // The part needs a track with events, so that there is something to render into a play file.
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, 0));
    F_StyleEditor& editor = OpenEditor();
    // The length fields are used on the page of the first level, so the editor is switched to it
    // before they are looked up.
    QTest::mouseClick(editor.OptLevel[0], Qt::LeftButton, {}, QPoint(4, editor.OptLevel[0]->height() / 2));
    Settle();
    ASSERT_FALSE(editor.ctlPartLen.empty());
    QLineEdit* length = editor.ctlPartLen[0];
    // Read once, before any edit, so the typed lengths are relative to the original. From 2 bars
    // the cases type 3, 3 and 5: the second repeats the value in force and must render nothing.
    const int bars = StyleHeaders(0, 0).LengthBars;
    struct Case {
        int typed;
        bool renders;
    };
    for (const Case& c : {Case{bars + 1, true}, Case{bars + 1, false}, Case{bars + 3, true}}) {
        // A new rendering is recognised by a new file name, so the name in force is kept before
        // each edit.
        const std::string before = PlayFileName;
        // A marker value: finding 0 afterwards proves that the rendering set the part, where a
        // leftover 0 would prove nothing.
        PlayPart = 5;
        length->setFocus();
        // With the old text selected, the typed digits replace it instead of being added to it.
        length->selectAll();
        QTest::keyClicks(length, QString::number(c.typed));
        QTest::keyClick(length, Qt::Key_Return);
        Settle();
        EXPECT_EQ(StyleHeaders(0, 0).LengthBars, c.typed);
        EXPECT_EQ(PlayFileName != before, c.renders) << c.typed;
        if (c.renders) {
            EXPECT_EQ(PlayPart, 0);
            EXPECT_TRUE(std::filesystem::exists(PlayFileName)) << PlayFileName;
        }
    }
}

// ---- Kawai CP: chorus and reverb are effect types 0 to 15.

TEST_F(EditorPages, KawaiCpChorusAndReverbTakeEffectTypes0To15) {
    Start();
    Choose(3, "select_cp150");
    ASSERT_EQ(DestinationModel, 38);
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, 1));
    F_StyleEditor& editor = OpenEditor();
    const int label = FirstLabelWithData(editor);
    ASSERT_GE(label, 0);
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    // The cases build on each other. 40 is capped to 15, then -1 must leave that 15 standing,
    // which tells a refusal from a clamp to 0, and the final 0 shows that the lowest type is
    // itself accepted.
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    };
    // Box 2 writes the chorus and box 3 the reverb. Both take the same cases, so the comparison
    // below picks the field by the box number.
    for (std::size_t box : {std::size_t{2}, std::size_t{3}}) {
        QLineEdit* field = editor.Tab1Para[box];
        ASSERT_TRUE(field->isEnabled());
        // A negative step is none: the box keeps the step it showed (the refusal is told).
        for (const Case& c : {Case{"7", 7, "7"}, Case{"40", 15, "15"}, Case{"-1", 15, "15"}, Case{"0", 0, "0"}}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::keyClick(field, Qt::Key_Return);
            Settle();
            const EditTrackRecord& r = EditTrackTable(a.stylePart, a.slot);
            EXPECT_EQ(box == 2 ? r.Chorus : r.Reverb, c.stored) << box << " " << c.typed;
            EXPECT_EQ(field->text().toStdString(), c.shown) << box << " " << c.typed;
        }
    }
    // The volume box keeps the whole controller range.
    QLineEdit* volume = editor.Tab1Para[0];
    // 100 lies far above the effect limit of 15, so it would come back changed if that cap were
    // applied to this box too.
    volume->setFocus();
    volume->selectAll();
    QTest::keyClicks(volume, QStringLiteral("100"));
    QTest::keyClick(volume, Qt::Key_Return);
    Settle();
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Volume, 100);
}

// ---- Keys that stop playback.

TEST_F(EditorPages, ZeroEnterAndSpaceStopAPlayingPattern) {
    Start();
    Choose(3, "select_i30");
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, 1));
    F_StyleEditor& editor = OpenEditor();
    QTest::mouseClick(editor.OptLevel[0], Qt::LeftButton, {}, QPoint(4, editor.OptLevel[0]->height() / 2));
    Settle();
    ASSERT_GT(editor.btPlay.size(), 0u);
    QPushButton* play = editor.btPlay[0];
    ASSERT_NE(play, nullptr);
    // Each key gets its own playback, started afresh, since the key before it has already stopped
    // the last one.
    for (Qt::Key key : {Qt::Key_0, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::mouseClick(play, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(IsPlaying) << "the play button started nothing";
        // The caption is compared with that of the second play button, which is idle, so the test
        // depends on no particular text.
        ASSERT_NE(play->text(), editor.btPlay[1]->text()) << "the playing button shows it";
        // The focus is moved off the play button, where Return starts the pattern again, as
        // checked below, and Space would press the button.
        editor.LbInfo->setFocus();
        QTest::keyClick(&editor, key);
        Settle();
        EXPECT_FALSE(IsPlaying) << key;
        EXPECT_EQ(play->text(), editor.btPlay[1]->text()) << key;
    }
    // Enter on the play button plays the last pattern again; in a length field it plays nothing.
    play->setFocus();
    QTest::keyClick(play, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(IsPlaying);
    // The 0 stops playback with the focus on the play button too, and leaves playback off for the
    // length field check that follows.
    QTest::keyClick(play, Qt::Key_0);
    Settle();
    EXPECT_FALSE(IsPlaying);
    editor.ctlPartLen[0]->setFocus();
    QTest::keyClick(editor.ctlPartLen[0], Qt::Key_Return);
    Settle();
    EXPECT_FALSE(IsPlaying);
}

// A Technics part name field types the 0 and stops the pattern playing, as the window sees
// every key first.
TEST_F(EditorPages, ZeroTypedIntoAPartNameStopsPlaybackAndIsTyped) {
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, 5);
    // Playback needs notes in the style, so a short track is stored before the editor opens.
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, 0));
    F_StyleEditor& editor = OpenEditor();
    QTest::mouseClick(editor.OptLevel[0], Qt::LeftButton, {}, QPoint(4, editor.OptLevel[0]->height() / 2));
    Settle();
    ASSERT_FALSE(editor.ctlPartName.empty());
    ASSERT_FALSE(editor.btPlay.empty());
    QTest::mouseClick(editor.btPlay[0], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(IsPlaying);
    QLineEdit* name = editor.ctlPartName[0];
    name->setFocus();
    // setText fills the field without key events, so playback goes on, and it puts the cursor at
    // the end, where the typed 0 is then added.
    name->setText(QStringLiteral("Rock"));
    QTest::keyClick(name, Qt::Key_0);
    Settle();
    EXPECT_FALSE(IsPlaying);
    // Together with the check above this shows that the key has both effects: stopping playback
    // does not use it up before the field receives it.
    EXPECT_EQ(name->text(), QStringLiteral("Rock0"));
    // Without playback the key is only typed.
    QTest::keyClick(name, Qt::Key_0);
    EXPECT_EQ(name->text(), QStringLiteral("Rock00"));
}

}  // namespace
}  // namespace qv::testing
