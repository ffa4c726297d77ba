// The style editor as a user takes it in the assembled program: a real SFF style loaded
// with File > Load, the editor opened from the module bar, patterns selected, dragged and
// cleared, a track's sound and parameters changed, a part played, the window left, the
// style saved with File > Save and loaded back with every edit in it.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "convert/track_names.h"
#include "converter/ui/f_styleconverter.h"
#include "editor/ui/f_soundselect.h"
#include "editor/track_parameters.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "playback/mci_control.h"
#include "state/edit_track_table.h"
#include "state/playback_state.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "../../makers/roland/roland_test_support.h"

#include <set>

namespace qv::testing {
namespace {

class EditorRoad : public AssembledProgramWithoutPauses {
protected:
    // The PA-80/60 destination unpacks its sets with the unpacker built beside the program.
    void SetUp() override {
        AssembledProgramWithoutPauses::SetUp();
        Pa80UnpackerPath = QV_VINTREL_PATH;
    }
    void TearDown() override {
        Pa80UnpackerPath.clear();
        AssembledProgramWithoutPauses::TearDown();
    }


    // The Config menu's key of a destination model, empty when the menu offers none.
    static std::string ConfigKey(int model) {
        for (const qv::MenuItem& item : QuintaverdeMain.Config) {
            std::string key = item.Tag;
            NormaliseCommandKey(key);
            if (ConfigModelForKey(key) == model && item.Visible && item.Enabled) return item.Tag;
        }
        return std::string();
    }

    // The destination model of the Config key chosen, a Yamaha style converted into it with
    // two variations in the style converter, and the converter left.
    void ConvertInto(const std::string& configKey, const std::string& style) {
        Choose(3, configKey);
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
        AnswerFileDialog(style);
        QTest::mouseClick(converter->btSourceFormat[5], Qt::LeftButton);
        Settle();
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        QTest::mouseClick(converter->btConvert, Qt::LeftButton);
        Settle();
        QTest::mouseClick(converter->btExit, Qt::LeftButton);
        Settle();
    }

    // The maker's page of the track parameters, where the levels stand, chosen by its tab.
    static void ShowMakerPage(F_StyleEditor& editor) {
        QTabBar* tabs = editor.ParaTab->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    }

    // The shown text box of the maker's page that writes the parameter `tag`.
    static QLineEdit* LevelBox(F_StyleEditor& editor, const char* tag) {
        for (QLineEdit* box : editor.Tab1Para)
            if (box->isVisibleTo(&editor) && box->property("paraTag").toString() == QLatin1String(tag)) return box;
        return nullptr;
    }
    // A level typed into its box of the maker page and entered: the box shows what the
    // track played before, and the track plays the level typed at once (`also` checks more
    // after each).
    struct LevelRow {
        const char* tag;
        TrackLevel level;
        int value;
    };
    static void TypeLevels(F_StyleEditor& editor, std::uint8_t model, std::uint8_t part, std::uint8_t slot,
                           const std::vector<LevelRow>& rows, const std::function<void(const LevelRow&)>& also = {}) {
        for (const LevelRow& row : rows) {
            QLineEdit* b = LevelBox(editor, row.tag);
            ASSERT_NE(b, nullptr) << row.tag;
            const int plays = PlayedStartLevel(model, part, slot, row.level);
            EXPECT_EQ(b->text(), plays < 0 ? QStringLiteral("--") : QString::number(plays)) << row.tag << " before the edit";
            b->setText(QString::number(row.value));
            QTest::keyClick(b, Qt::Key_Return);
            EXPECT_EQ(PlayedStartLevel(model, part, slot, row.level), row.value) << row.tag << " after the edit";
            if (also) also(row);
        }
    }
    // The track's sound label clicked: the sound window opens, and of its groups in turn the
    // first sound of a filled list line that `wanted` takes, other than the track's, is chosen
    // with Okay. The sound list index chosen, -1 when the window offered none.
    static int ChooseSound(F_StyleEditor& editor, int before, const std::function<bool(const SoundLineNumbers&)>& wanted) {
        int chosen = -1;
        QTimer::singleShot(0, [&chosen, before, &wanted] {
            auto* dialog = qobject_cast<F_SoundSelect*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            for (int g = 0; g < dialog->LstGroups->count() && chosen < 0; ++g) {
                dialog->LstGroups->setCurrentRow(g);
                dialog->GroupStep();
                for (int row = 0; row < dialog->LstSounds->count(); ++row) {
                    const int k = dialog->LstSounds->item(row)->data(Qt::UserRole).toInt();
                    const std::string& line = SoundList[static_cast<std::size_t>(k)];
                    if (k == before || line.find_first_not_of(' ') == std::string::npos) continue;
                    if (!wanted(ReadSoundLineNumbers(line))) continue;
                    dialog->LstSounds->setCurrentRow(row);
                    chosen = k;
                    break;
                }
            }
            QTest::mouseClick(dialog->btOkay, Qt::LeftButton);
        });
        QTest::mouseClick(editor.LbTrackSound, Qt::LeftButton);
        Settle();
        return chosen;
    }

    // The first pattern labels of column `column` whose tracks hold events.
    static std::vector<int> LabelsWithData(F_StyleEditor& editor, int column) {
        std::vector<int> found;
        const int b = editor.Model().Shape().LabelsPerColumn();
        for (int i = column * b; i < (column + 1) * b && i < static_cast<int>(editor.LbPattern.size()); ++i)
            if (editor.LbPattern[static_cast<std::size_t>(i)] != nullptr && editor.Model().LabelHasData(i)) found.push_back(i);
        return found;
    }

    // Shows the tracks-level page of the group that holds `part`, with that group's
    // current-part button, as the user does.
    static void ShowPageOf(F_StyleEditor& editor, int part) {
        const int first = FirstPartOfGroup(editor.Model().PartGroups(), part);
        ASSERT_LT(static_cast<std::size_t>(first), editor.OptCurrPart.size());
        QRadioButton* button = editor.OptCurrPart[static_cast<std::size_t>(first)];
        ASSERT_FALSE(button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        Settle();
        ASSERT_EQ(StyleEditorWindow.mPartOffset, first);
    }

    // The pattern label of (part, slot) on the page shown; null where the page has none.
    static PatternLabel* LabelOf(F_StyleEditor& editor, int part, int slot) {
        const EditorShape& shape = editor.Model().Shape();
        const int column = part - shape.partOffset;
        if (column < 0 || column >= shape.shownParts) return nullptr;
        const auto index = static_cast<std::size_t>(EncodeLevel2Pattern(shape, column, slot));
        return index < editor.LbPattern.size() ? editor.LbPattern[index] : nullptr;
    }

    // The name the sound list gives a track's sound, as the editor shows it.
    static QString SoundNameOf(int part, int slot) {
        const std::int32_t sound = FindEditorSound(DestinationModel, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
        if (sound < 0 || static_cast<std::size_t>(sound) >= SoundList.size()) return QString();
        return QString::fromLatin1(SoundLineName(SoundList[static_cast<std::size_t>(sound)]).c_str());
    }

    // Every track of the style in memory that plays, with the level it plays at its first note.
    static std::map<std::pair<int, int>, int> PlayedLevels(TrackLevel level) {
        std::map<std::pair<int, int>, int> levels;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int s = 0; s < ChordGroups * TracksPerChord; ++s)
                if (!TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s)))
                    levels[{p, s}] = PlayedStartLevel(DestinationModel, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s), level);
        return levels;
    }

    // A level typed into its box of the maker's page for the tracks selected, as the user does
    // (Return, then another control). Every track that `shares` the level with them (the file
    // keeps one value for them all) plays the value, every other track what it played. The
    // editor tells the tracks that took a new value besides those selected in one information
    // message that names the model, the box, which tracks the file keeps the level for
    // (`keptFor`, in the language shown), the track and each part they lie in, and says
    // nothing when there are none. Returns how many there were.
    static int ExpectLevelTold(F_StyleEditor& editor, const char* tag, TrackLevel level, int value,
                               const std::function<bool(int part, int slot)>& shares, const char* keptFor = "") {
        SCOPED_TRACE(std::string(tag) + " " + std::to_string(value));
        const std::map<std::pair<int, int>, int> before = PlayedLevels(level);
        std::set<std::pair<int, int>> others;
        for (const auto& [track, played] : before)
            if (shares(track.first, track.second) && !EditTrackTable(track.first, track.second).Selected && played != value)
                others.insert(track);
        QLineEdit* box = LevelBox(editor, tag);
        EXPECT_NE(box, nullptr);
        if (box == nullptr) return -1;
        Fake().dialogs.messages.clear();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        editor.OptLevel[1]->setFocus();
        Settle();
        for (const auto& [track, played] : PlayedLevels(level))
            EXPECT_EQ(played, shares(track.first, track.second) ? value : before.at(track))
                << "part " << track.first << ", slot " << track.second;
        if (others.empty()) {
            EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;
            return 0;
        }
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u) << "one message for the edit";
        if (Fake().dialogs.messages.empty()) return -1;
        const MessageBoxView& told = Fake().dialogs.messages.front();
        EXPECT_EQ(told.picture, 4) << "an information";
        const auto says = [&told](const std::string& what) {
            EXPECT_NE(told.text.find(what), std::string::npos) << "\"" << what << "\" is not named in: " << told.text;
        };
        says(ModelNames[DestinationModel]);
        says(tag);
        says(keptFor);
        says(GetTrackName(DestinationModel, static_cast<std::uint8_t>(others.begin()->second % TracksPerChord)));
        says("(" + std::to_string(others.size()) + ")");
        for (const auto& [part, slot] : others) says(GetDestinationPartName(DestinationModel, static_cast<std::uint8_t>(part)) + ":");
        EXPECT_EQ(told.text.find('%'), std::string::npos) << told.text;
        return static_cast<int>(others.size());
    }

    static std::vector<std::uint8_t> Velocities(int part, int slot) {
        std::vector<std::uint8_t> v;
        const TrackHeader& h = StyleHeaders(part, slot);
        for (std::int32_t k = 0; k < h.EventCount; ++k) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + k)];
            if ((e.Status & 0xF0) == 0x90 && !IsEndMarker(e)) v.push_back(e.Data2);
        }
        return v;
    }
};

TEST_F(EditorRoad, ASffStyleIsEditedPatternByPatternAndTrackByTrackSavedAndLoadedBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");

    F_StyleEditor& editor = OpenEditor();
    EXPECT_EQ(CurrentPage, 4);
    EXPECT_TRUE(editor.isVisible());
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());   // the track level after start
    const EditorShape shape = editor.Model().Shape();
    std::vector<int> first = LabelsWithData(editor, 0);
    const std::vector<int> second = LabelsWithData(editor, 1);
    ASSERT_GE(first.size(), 3u);
    ASSERT_GE(second.size(), 1u);
    // The sound goes on a track that is no drum track: the writer gives drum tracks their
    // own bank, a normalisation of the format.
    for (std::size_t k = 0; k < first.size(); ++k) {
        const PatternAddress p = DecodePattern(shape, first[k]);
        if (EditTrackTable(p.stylePart, p.slot).DestChannel >= 10) {
            std::swap(first[0], first[k]);
            break;
        }
    }
    const PatternAddress a = DecodePattern(shape, first[0]);
    ASSERT_GE(EditTrackTable(a.stylePart, a.slot).DestChannel, 10);
    const PatternAddress b = DecodePattern(shape, first[1]);
    const PatternAddress c = DecodePattern(shape, first[2]);

    // Select a pattern with a click: its record is marked, the parameters show.
    PatternLabel* label = editor.LbPattern[static_cast<std::size_t>(first[0])];
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(editor.Model().IsSelected(GridKind::Label, first[0]));
    EXPECT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    EXPECT_TRUE(label->font().bold());
    EXPECT_FALSE(editor.LbTrackSound->text().isEmpty());

    // A parameter and the velocity, typed and confirmed with Enter.
    const std::vector<std::uint8_t> velocities = Velocities(a.stylePart, a.slot);
    ASSERT_FALSE(velocities.empty());
    editor.Tab1Para[0]->setText(QStringLiteral("77"));   // volume
    QTest::keyClick(editor.Tab1Para[0], Qt::Key_Return);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Volume, 77);
    editor.Tab0Para[0]->setText(QStringLiteral("-30"));
    QTest::keyClick(editor.Tab0Para[0], Qt::Key_Return);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).VelocityOffset, -30);

    // A sound chosen in the sound window.
    const int before = EditTrackTable(a.stylePart, a.slot).SoundIndex;
    int chosen = -1;
    QTimer::singleShot(0, [&chosen, before] {
        auto* dialog = qobject_cast<F_SoundSelect*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        QListWidget* sounds = dialog->LstSounds;
        for (int row = 0; row < sounds->count(); ++row)
            if (sounds->item(row)->data(Qt::UserRole).toInt() != before) {
                sounds->setCurrentRow(row);
                chosen = sounds->item(row)->data(Qt::UserRole).toInt();
                break;
            }
        QTest::mouseClick(dialog->btOkay, Qt::LeftButton);
    });
    QTest::mouseClick(editor.LbTrackSound, Qt::LeftButton);
    Settle();
    ASSERT_GE(chosen, 0) << "the sound window showed no other sound";
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).SoundIndex, chosen);
    const TrackHeader soundHeader = StyleHeaders(a.stylePart, a.slot);

    // Play the track: the other tracks are muted and the sequencer gets the file.
    const std::size_t logBefore = F_MCIControl.log.size();
    QPushButton* play = editor.btPlay[static_cast<std::size_t>(first[0])];
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(StyleEditorWindow.mLastPlayIndex, first[0]);
    EXPECT_EQ(PlayTrackMutes[static_cast<std::size_t>(a.slot)], 0);
    EXPECT_NE(PlayTrackMutes[static_cast<std::size_t>((a.slot + 1) % 16)], 0);
    EXPECT_GT(F_MCIControl.log.size(), logBefore);
    QTest::mouseClick(play, Qt::LeftButton);   // the same button again stops it
    EXPECT_FALSE(IsPlaying);

    // Drag the second pattern onto an empty slot of the second column: a copy.
    const int b2 = shape.LabelsPerColumn();
    int target = -1;
    for (int i = b2; i < b2 + 16; ++i)
        if (!editor.Model().LabelHasData(i)) {
            target = i;
            break;
        }
    ASSERT_GE(target, 0);
    const PatternAddress t = DecodePattern(shape, target);
    ASSERT_LT(static_cast<std::size_t>(target), editor.LbPattern.size());
    QPointer<PatternLabel> source = editor.LbPattern[static_cast<std::size_t>(first[1])];
    QPointer<PatternLabel> drop = editor.LbPattern[static_cast<std::size_t>(target)];
    ASSERT_TRUE(source && drop);
    QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
    QTest::qWait(250);
    QTest::mouseMove(source, source->rect().center() + QPoint(10, 10));
    EXPECT_TRUE(editor.Dragging());
    ASSERT_TRUE(source && drop) << "the grid was rebuilt during the drag";
    const QPoint at = source->mapFromGlobal(drop->mapToGlobal(drop->rect().center()));
    QTest::mouseRelease(source, Qt::LeftButton, {}, at);
    Settle();
    EXPECT_FALSE(editor.Dragging());
    EXPECT_FALSE(TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(t.stylePart), static_cast<std::uint8_t>(t.slot)))
        << "the dragged pattern did not land";
    const std::int32_t copiedCount = StyleHeaders(t.stylePart, t.slot).EventCount;

    // Clear the third pattern with the Delete key and a Yes.
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(c.slot)], Qt::LeftButton);
    ASSERT_TRUE(editor.Model().IsSelected(GridKind::Label, first[2]));
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Yes
    QTest::keyClick(&editor, Qt::Key_Delete);
    Settle();
    EXPECT_TRUE(TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(c.stylePart), static_cast<std::uint8_t>(c.slot)));

    // Leave the editor: the velocity offset goes into the notes.
    QTest::mouseClick(editor.btExit, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(2), nullptr);
    EXPECT_EQ(CurrentPage, 1);
    std::vector<std::uint8_t> expected;
    for (std::uint8_t v : velocities) expected.push_back(static_cast<std::uint8_t>(std::max(0, v - 30)));
    EXPECT_EQ(Velocities(a.stylePart, a.slot), expected);

    // Save, load back, find the edits.
    const std::string saved = Home().Path() + "/Edited.sty";
    AnswerFileDialog(saved);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(saved));
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    EXPECT_EQ(Velocities(a.stylePart, a.slot), expected);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Sound, soundHeader.Sound);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).BankSelectMsb, soundHeader.BankSelectMsb);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).BankSelectLsb, soundHeader.BankSelectLsb);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Volume, 77);
    EXPECT_TRUE(TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(c.stylePart), static_cast<std::uint8_t>(c.slot)));
    EXPECT_FALSE(TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(t.stylePart), static_cast<std::uint8_t>(t.slot)));
    EXPECT_GE(StyleHeaders(t.stylePart, t.slot).EventCount, 2);
    (void)copiedCount;
    (void)b;
}

// A Wersi destination: a sound chosen in the editor for a track of a converted style goes
// into the track's sound number and bank, and the saved Wersi file carries it.
TEST_F(EditorRoad, ASoundChosenForAWersiTrackIsSavedInTheWersiStyle) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string wersi = ConfigKey(21);
    ASSERT_FALSE(wersi.empty());
    // A Yamaha style converted into the Wersi one.
    ASSERT_NO_FATAL_FAILURE(ConvertInto(wersi, *style));
    ASSERT_EQ(DestinationModel, 21);

    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    const std::vector<int> labels = LabelsWithData(editor, 0);
    ASSERT_FALSE(labels.empty()) << "the converted style left the first part empty";
    const PatternAddress a = DecodePattern(editor.Model().Shape(), labels[0]);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(labels[0])], Qt::LeftButton);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    const int before = EditTrackTable(a.stylePart, a.slot).SoundIndex;
    // A sound of another bank than the track's, so that both numbers change.
    const int bankBefore = before >= 0 && static_cast<std::size_t>(before) < SoundList.size()
                               ? ReadSoundLineNumbers(SoundList[static_cast<std::size_t>(before)]).bank1
                               : -1;
    const int chosen =
        ChooseSound(editor, before, [bankBefore](const SoundLineNumbers& n) { return n.bank1 != bankBefore && n.program != 127; });
    ASSERT_GE(chosen, 0) << "the sound window offered no sound of another bank";
    const SoundLineNumbers n = ReadSoundLineNumbers(SoundList[static_cast<std::size_t>(chosen)]);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Sound, n.program);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).BankSelectMsb, n.bank1);
    EXPECT_EQ(GetEditorSound(21, static_cast<std::uint8_t>(a.stylePart), static_cast<std::uint8_t>(a.slot)), chosen);
    QTest::mouseClick(editor.btExit, Qt::LeftButton);
    Settle();

    const std::string saved = Home().Path() + "/EDITED.STE";
    AnswerFileDialog(saved);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Another model and back gives the empty template; the saved file brings the sound back.
    Choose(3, ConfigKey(33));
    Choose(3, wersi);
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    // The reader keeps the bank in the high bits of the sound number as well.
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Sound & 127, n.program);
    EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).BankSelectMsb, n.bank1);
    EXPECT_EQ(GetEditorSound(21, static_cast<std::uint8_t>(a.stylePart), static_cast<std::uint8_t>(a.slot)), chosen);
}


// A Wersi Pegasus track: each level the editor page offers, typed into its box, is what the
// track plays at once, what File > Save keeps and what the track plays and the box shows
// after File > Load. The levels shown before are those the track played.
TEST_F(EditorRoad, LevelsTypedForAWersiTrackPlaySaveAndComeBackInTheEditor) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string wersi = ConfigKey(20);
    ASSERT_FALSE(wersi.empty());
    ASSERT_NO_FATAL_FAILURE(ConvertInto(wersi, *style));
    ASSERT_EQ(DestinationModel, 20);

    // A pitched track of the first part that plays.
    F_StyleEditor& editor = OpenEditor();
    int label = -1;
    for (const int i : LabelsWithData(editor, 0)) {
        const PatternAddress a = DecodePattern(editor.Model().Shape(), i);
        if (a.slot % TracksPerChord >= 2) {
            label = i;
            break;
        }
    }
    ASSERT_GE(label, 0) << "no pitched track plays in the first part";
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    const auto part = static_cast<std::uint8_t>(a.stylePart);
    const auto slot = static_cast<std::uint8_t>(a.slot);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    ASSERT_TRUE(EditTrackTable(part, slot).Selected);
    ShowMakerPage(editor);
    ASSERT_EQ(editor.ParaTab->currentIndex(), 1);
    const std::vector<LevelRow> rows = {{"Volume", TrackLevel::Volume, 40}, {"Pan", TrackLevel::Pan, 16},
                                        {"Reverb", TrackLevel::Reverb, 96}, {"Chorus", TrackLevel::Chorus, 24}};
    ASSERT_NO_FATAL_FAILURE(TypeLevels(editor, 20, part, slot, rows));
    QTest::mouseClick(editor.btExit, Qt::LeftButton);
    Settle();

    const std::string saved = Home().Path() + "/LEVELS.STY";
    AnswerFileDialog(saved);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(saved));
    Choose(3, ConfigKey(33));
    Choose(3, wersi);
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    for (const auto& row : rows) EXPECT_EQ(PlayedStartLevel(20, part, slot, row.level), row.value) << row.tag << " after the load";
    F_StyleEditor& again = OpenEditor();
    QTest::mouseClick(again.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    ASSERT_TRUE(EditTrackTable(part, slot).Selected);
    ShowMakerPage(again);
    for (const auto& row : rows) {
        QLineEdit* b = LevelBox(again, row.tag);
        ASSERT_NE(b, nullptr) << row.tag;
        EXPECT_EQ(b->text(), QString::number(row.value)) << row.tag << " shown after the load";
    }
}

// A Yamaha style converted into the Roland E-600: the style plays its fifth and sixth
// accompaniment tracks, and tracks of Basic parts beyond the fourth. On every page of the
// track level each track that holds events has its label, shown, enabled, in its frame and
// named by its sound; the name column names all eight tracks of a group. A level and a sound
// chosen for an ACC5 or ACC6 track reach that track and no other.
TEST_F(EditorRoad, EveryTrackAnE600StylePlaysShowsWithItsSoundAndTakesItsEdits) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string e600 = ConfigKey(7);
    ASSERT_FALSE(e600.empty());
    ASSERT_NO_FATAL_FAILURE(ConvertInto(e600, *style));
    ASSERT_EQ(DestinationModel, 7);
    std::set<std::pair<int, int>> playing;
    int fifthOrSixth = -1, basicBeyondFourth = 0;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < 24; ++s) {
            if (TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s))) continue;
            playing.insert({p, s});
            if (s % 8 >= 6 && (fifthOrSixth < 0 || p % 2 == 0)) fifthOrSixth = p * 24 + s;
            if (p % 2 == 0 && s % 8 >= 4) ++basicBeyondFourth;
        }
    ASSERT_GE(fifthOrSixth, 0) << "the converted style plays no ACC5 or ACC6";
    ASSERT_GT(basicBeyondFourth, 0) << "the converted style plays no Basic track beyond ACC2";

    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    std::set<std::pair<int, int>> shown;
    for (std::size_t i = 0; i < editor.OptCurrPart.size(); ++i) {
        if (editor.OptCurrPart[i]->isHidden()) continue;
        ASSERT_NO_FATAL_FAILURE(ShowPageOf(editor, static_cast<int>(i)));
        ASSERT_EQ(editor.LbTrackName.size(), 24u) << "page of part " << i;
        EXPECT_EQ(editor.LbTrackName[6]->text(), QStringLiteral("ACC5"));
        EXPECT_EQ(editor.LbTrackName[7]->text(), QStringLiteral("ACC6"));
        EXPECT_EQ(editor.LbTrackName[16]->text(), QStringLiteral("DRUM"));
        const EditorShape& shape = editor.Model().Shape();
        for (int column = 0; column < shape.shownParts; ++column) {
            const int part = shape.partOffset + column;
            for (int slot = 0; slot < 24; ++slot) {
                if (playing.count({part, slot}) == 0) continue;
                SCOPED_TRACE("part " + std::to_string(part) + ", slot " + std::to_string(slot));
                PatternLabel* label = LabelOf(editor, part, slot);
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->isVisibleTo(&editor));
                EXPECT_TRUE(label->isEnabled());
                EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
                const QString name = SoundNameOf(part, slot);
                EXPECT_FALSE(name.isEmpty()) << "the track's sound is not in the list";
                EXPECT_EQ(label->text(), name);
                shown.insert({part, slot});
            }
        }
    }
    EXPECT_EQ(shown, playing);

    // An ACC5 or ACC6 track, of a Basic part where the style has one: its levels and its sound.
    const int part = fifthOrSixth / 24, slot = fifthOrSixth % 24;
    const auto p8 = static_cast<std::uint8_t>(part), s8 = static_cast<std::uint8_t>(slot);
    const auto neighbour = static_cast<std::uint8_t>(slot - 1);
    ASSERT_NO_FATAL_FAILURE(ShowPageOf(editor, part));
    QTest::mouseClick(LabelOf(editor, part, slot), Qt::LeftButton);
    ASSERT_TRUE(EditTrackTable(part, slot).Selected);
    ShowMakerPage(editor);
    // The track above keeps its levels.
    std::map<int, int> above;
    for (const TrackLevel level : {TrackLevel::Pan, TrackLevel::Expression, TrackLevel::Reverb, TrackLevel::Chorus})
        above[static_cast<int>(level)] = PlayedStartLevel(7, p8, neighbour, level);
    ASSERT_NO_FATAL_FAILURE(TypeLevels(editor, 7, p8, s8,
                                       {{"Pan", TrackLevel::Pan, 16}, {"Expression", TrackLevel::Expression, 77},
                                        {"Reverb", TrackLevel::Reverb, 96}, {"Chorus", TrackLevel::Chorus, 24}},
                                       [&](const LevelRow& row) {
                                           EXPECT_EQ(PlayedStartLevel(7, p8, neighbour, row.level),
                                                     above[static_cast<int>(row.level)])
                                               << row.tag << " of the track above";
                                       }));
    const std::int32_t before = EditTrackTable(part, slot).SoundIndex;
    // A sound of another variation than 0.
    const int chosen = ChooseSound(editor, before, [](const SoundLineNumbers& n) { return n.bank1 != 0; });
    ASSERT_GE(chosen, 0) << "the sound window offered no other sound";
    const SoundLineNumbers n = ReadSoundLineNumbers(SoundList[static_cast<std::size_t>(chosen)]);
    EXPECT_EQ(StyleHeaders(part, slot).Sound & 127, n.program - 1);
    EXPECT_EQ(StyleHeaders(part, slot).BankSelectMsb, n.bank1 % 255);
    EXPECT_EQ(GetEditorSound(7, p8, s8), chosen);
    // The track plays it: the program change of its first note carries it.
    const TrackHeader& h = StyleHeaders(part, slot);
    const std::ptrdiff_t at = RolandProgramAtFirstNote(
        std::span<const MidiEvent>(StyleEvents.data() + h.FirstEvent, static_cast<std::size_t>(h.EventCount)));
    ASSERT_GE(at, 0);
    const MidiEvent& program = StyleEvents[static_cast<std::size_t>(h.FirstEvent + at)];
    EXPECT_EQ(program.Data1, n.program - 1);
    EXPECT_EQ(program.Data2, n.bank1 % 255);
    EXPECT_EQ(LabelOf(editor, part, slot)->text(), QString::fromLatin1(SoundLineName(SoundList[static_cast<std::size_t>(chosen)]).c_str()));
}

// An E-600 track that sets program 52 of variation 32 and then program 0 of variation 0
// before its first note plays program 0 of variation 0: the editor names that sound, before
// File > Save and after File > Load, and the header holds its numbers.
TEST_F(EditorRoad, AnE600TrackIsNamedByTheSoundItsFirstNotePlaysBeforeASaveAndAfterALoad) {
    Start();
    const std::string e600 = ConfigKey(7);
    ASSERT_FALSE(e600.empty());
    Choose(3, e600);
    ASSERT_EQ(DestinationModel, 7);
    rolandtest::PutTrack(2, 0, {{0, 0xC0, 0, 0, 0}, {0, 0x90, 36, 100, 2}, {384, 0x90, 38, 100, 2}}, 480);
    rolandtest::PutTrack(2, 2, {{0, 0xC0, 52, 32, 0}, {0, 0xC0, 0, 0, 0}, {96, 0x90, 60, 90, 96}, {288, 0x90, 64, 90, 96}}, 480);
    // As the conversion leaves it: the header takes the sound before the first note, then the
    // destination's numbers are given to the track's program changes.
    TrackHeader& h = StyleHeaders(2, 2);
    h.Sound = 0, h.BankSelectMsb = 0, h.BankSelectLsb = 0;
    for (const std::uint8_t slot : {0, 2}) AdjustRolandProgramBanks(2, slot);
    const std::int32_t piano = FindRolandSoundIndex(0);
    ASSERT_GE(piano, 0);
    const QString name = QString::fromLatin1(SoundLineName(SoundList[static_cast<std::size_t>(piano)]).c_str());

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(StyleHeaders(2, 2).Sound & 127, 0);
        EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, 0);
        EXPECT_EQ(StyleHeaders(2, 2).BankSelectLsb, 0);
        F_StyleEditor& editor = OpenEditor();
        ASSERT_TRUE(editor.OptLevel[1]->isChecked());
        ASSERT_NO_FATAL_FAILURE(ShowPageOf(editor, 2));
        PatternLabel* label = LabelOf(editor, 2, 2);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), name);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(editor.LbTrackSound->text(), name);
        QTest::mouseClick(editor.btExit, Qt::LeftButton);
        Settle();
    };
    check("before the save");
    const std::string saved = Home().Path() + "/FIRST.STL";
    AnswerFileDialog(saved);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(saved));
    Choose(3, ConfigKey(8));
    Choose(3, e600);
    ASSERT_TRUE(TrackIsEmpty(StyleData, 2, 2));
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    ASSERT_FALSE(TrackIsEmpty(StyleData, 2, 2));
    check("after the load");
}

// A KN destination: a part name typed at track level, in the frame of the second part shown,
// goes into the style's parameter table, is saved with the set and comes back with it.
TEST_F(EditorRoad, APartNameTypedAtTrackLevelIsSavedWithTheKnSetAndLoadedBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_kn5000");
    ASSERT_LE(DestinationModel, 5);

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
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    F_StyleEditor& editor = OpenEditor();
    editor.OptLevel[1]->setChecked(true);
    Settle();
    const EditorShape& shape = editor.Model().Shape();
    ASSERT_EQ(shape.level, 2);
    // One name field per part column, each in its own frame, above the first heading.
    ASSERT_EQ(editor.ctlPartName.size(), editor.FrmStylePart.size());
    ASSERT_GE(editor.ctlPartName.size(), 2u);
    for (std::size_t i = 0; i < editor.ctlPartName.size(); ++i) {
        QLineEdit* name = editor.ctlPartName[i];
        EXPECT_EQ(name->parentWidget(), editor.FrmStylePart[i]);
        EXPECT_TRUE(name->isVisibleTo(&editor));
        EXPECT_TRUE(editor.FrmStylePart[i]->rect().contains(name->geometry()));
        const int stylePart = shape.StylePart(shape.partOffset + static_cast<int>(i));
        EXPECT_EQ(name->text(), QString::fromStdString(TrimBlanks(ReadParaTableText(static_cast<std::uint8_t>(stylePart), 64, StyleNameLength))));
    }
    const int part = shape.StylePart(shape.partOffset + 1);
    const std::string other = ReadParaTableText(static_cast<std::uint8_t>(shape.StylePart(shape.partOffset)), 64, StyleNameLength);
    QLineEdit* field = editor.ctlPartName[1];
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Road Fill"));
    QTest::keyClick(field, Qt::Key_Return);
    std::string typed = "Road Fill";
    typed.resize(StyleNameLength, ' ');
    EXPECT_EQ(ReadParaTableText(static_cast<std::uint8_t>(part), 64, StyleNameLength), typed);
    EXPECT_EQ(ReadParaTableText(static_cast<std::uint8_t>(shape.StylePart(shape.partOffset)), 64, StyleNameLength), other);
    QTest::mouseClick(editor.btExit, Qt::LeftButton);
    Settle();

    const std::string folder = Home().Path() + "/named";
    std::filesystem::create_directories(folder);
    AnswerFileDialog(folder + "/Named.cmp");
    Choose(0, "sav_kn");
    std::string set;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".CMP") set = entry.path().string();
    ASSERT_FALSE(set.empty()) << "the set was not saved";

    // Another model and back give the empty template; the saved set brings the name back.
    Choose(3, "select_kn3000");
    Choose(3, "select_kn5000");
    ASSERT_NE(ReadParaTableText(static_cast<std::uint8_t>(part), 64, StyleNameLength), typed);
    AnswerFileDialog(set);
    Choose(0, "lod_kn");
    // The set keeps names centred in their field, as the keyboard shows them.
    EXPECT_EQ(TrimBlanks(ReadParaTableText(static_cast<std::uint8_t>(part), 64, StyleNameLength)), "Road Fill");
    F_StyleEditor& again = OpenEditor();
    again.OptLevel[1]->setChecked(true);
    Settle();
    ASSERT_GE(again.ctlPartName.size(), 2u);
    EXPECT_EQ(again.ctlPartName[1]->text(), QStringLiteral("Road Fill"));
}

// A GEM WK4 style keeps one volume and one pan per track position for all its parts and chord
// groups: a volume typed for the bass of the first part goes to the bass of every part, and the
// editor says so once, naming the tracks that changed with it; the same volume typed again
// changes nothing more and says nothing, and a reverb, which each track keeps for itself,
// says nothing either. In German the message speaks German.
TEST_F(EditorRoad, ALevelTypedForAGemTrackTellsWhichTracksOfTheOtherPartsTookItToo) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    ASSERT_NO_FATAL_FAILURE(ConvertInto(ConfigKey(17), *style));
    ASSERT_EQ(DestinationModel, 17);
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    ASSERT_FALSE(editor.ctlLinkPatterns->isChecked());
    // A track of the first part, no drum track, whose position plays in other parts too.
    const int perChord = TracksPerChord;
    int label = -1;
    for (const int i : LabelsWithData(editor, 0)) {
        const int track = DecodePattern(editor.Model().Shape(), i).slot % perChord;
        int elsewhere = 0;
        for (const auto& [at, played] : PlayedLevels(TrackLevel::Volume)) elsewhere += at.first > 0 && at.second % perChord == track;
        if (track > 0 && elsewhere > 0) {
            label = i;
            break;
        }
    }
    ASSERT_GE(label, 0) << "no track of the first part plays in another part";
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    ShowMakerPage(editor);
    const auto samePosition = [&](int, int slot) { return slot % perChord == a.slot % perChord; };
    const auto itself = [&](int part, int slot) { return part == a.stylePart && slot == a.slot; };

    const char* everyPart = "per track in all its parts and chord groups";
    EXPECT_GT(ExpectLevelTold(editor, "Volume", TrackLevel::Volume, 37, samePosition, everyPart), 1);
    EXPECT_EQ(ExpectLevelTold(editor, "Volume", TrackLevel::Volume, 37, samePosition), 0);
    EXPECT_GT(ExpectLevelTold(editor, "Pan", TrackLevel::Pan, 20, samePosition, everyPart), 1);
    EXPECT_EQ(ExpectLevelTold(editor, "Reverb", TrackLevel::Reverb, 50, itself), 0);

    ChooseLanguage("Deutsch");
    Settle();
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    ShowMakerPage(editor);
    EXPECT_GT(ExpectLevelTold(editor, "Volume", TrackLevel::Volume, 90, samePosition, "je Spur nur einen Wert"), 1);
}

// A PA-80/60 style keeps one expression per track of a part for all the part's chord
// variations: with "Link Chord Variations" off, an expression typed for one variation's track
// goes to that track of the part's other variations (and of no other part), and the editor
// names them; with the box ticked they are selected with it and nothing is said.
TEST_F(EditorRoad, AnExpressionTypedForAPa80TrackTellsWhichChordVariationsTookItToo) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    ASSERT_NO_FATAL_FAILURE(ConvertInto(ConfigKey(13), *style));
    ASSERT_EQ(DestinationModel, 13);
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    ASSERT_TRUE(editor.ctlLinkPatterns->isVisible());
    ASSERT_FALSE(editor.ctlLinkPatterns->isChecked());
    // A track of the first part that plays in another chord variation of the part too.
    const int perChord = TracksPerChord;
    const auto findLabel = [&](const std::function<bool(const PatternAddress&)>& wanted) {
        for (const int i : LabelsWithData(editor, 0)) {
            const PatternAddress at = DecodePattern(editor.Model().Shape(), i);
            if (!wanted(at)) continue;
            for (int g = 0; g < ChordGroups; ++g) {
                const int slot = g * perChord + at.slot % perChord;
                if (slot != at.slot && !TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(at.stylePart), static_cast<std::uint8_t>(slot)))
                    return i;
            }
        }
        return -1;
    };
    const int label = findLabel([](const PatternAddress&) { return true; });
    ASSERT_GE(label, 0) << "no track of the first part plays in two chord variations";
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    ShowMakerPage(editor);
    const auto sameTrackOfThePart = [&](int part, int slot) { return part == a.stylePart && slot % perChord == a.slot % perChord; };
    EXPECT_GT(ExpectLevelTold(editor, "Expression", TrackLevel::Expression, 37, sameTrackOfThePart,
                              "per track of a part in all the part's chord groups"),
              0);

    // The message names the chord variations of the tracks the expression changed, whatever the
    // track's number: typed for ACC1 of the first part's first chord variation, "ACC1 (CV2, CV3)".
    const int acc1 = findLabel([&](const PatternAddress& at) {
        return at.slot < perChord && GetTrackName(13, static_cast<std::uint8_t>(at.slot)) == "ACC1";
    });
    ASSERT_GE(acc1, 0) << "ACC1 of the first part plays in no other chord variation";
    const PatternAddress b = DecodePattern(editor.Model().Shape(), acc1);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(acc1)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(EditTrackTable(b.stylePart, b.slot).Selected);
    ShowMakerPage(editor);
    const auto accOfThePart = [&](int part, int slot) { return part == b.stylePart && slot % perChord == b.slot; };
    std::string changed;
    for (const auto& [track, played] : PlayedLevels(TrackLevel::Expression))
        if (accOfThePart(track.first, track.second) && track.second != b.slot && played != 41)
            changed += (changed.empty() ? "" : ", ") + GetChordTypeCaption(13, static_cast<std::uint8_t>(track.second / perChord));
    ASSERT_FALSE(changed.empty());
    changed = "ACC1 (" + changed + ")";
    EXPECT_GT(ExpectLevelTold(editor, "Expression", TrackLevel::Expression, 41, accOfThePart), 0);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.front().text.find(changed), std::string::npos)
        << "\"" << changed << "\" is not named in: " << Fake().dialogs.messages.front().text;

    // Linked, a click selects the track in every variation that plays it.
    QTest::mouseClick(editor.ctlLinkPatterns, Qt::LeftButton, {}, QPoint(4, editor.ctlLinkPatterns->height() / 2));
    Settle();
    ASSERT_TRUE(editor.ctlLinkPatterns->isChecked());
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    for (int g = 0; g < ChordGroups; ++g) {
        const auto slot = static_cast<std::uint8_t>(g * perChord + a.slot % perChord);
        if (!TrackIsEmpty(StyleEvents, static_cast<std::uint8_t>(a.stylePart), slot)) {
            EXPECT_TRUE(EditTrackTable(a.stylePart, slot).Selected) << "chord variation " << g + 1;
        }
    }
    ShowMakerPage(editor);
    EXPECT_EQ(ExpectLevelTold(editor, "Expression", TrackLevel::Expression, 45, sameTrackOfThePart), 0);
}

}  // namespace
}  // namespace qv::testing
