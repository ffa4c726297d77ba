// The level boxes of the style editor's maker pages in the assembled program: a text a box
// cannot take as a level (letters, a negative number, an empty box where the page has no
// "not set") leaves the box showing its value, the style and what it plays as they were, and
// tells the user; an empty box sets "not set" where the page has one.
#include "support/ui/assembled_program.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/played_style.h"
#include "editor/editor_grid.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/model_test_support.h"
#include "state/edit_track_table.h"
#include "state/korg_state.h"
#include "state/program_state.h"
#include "state/records.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

// Everything of the style in memory a level box may write: the track headers, the events,
// the KN composer records, the SFF channel records and the Korg style information.
struct StyleImage {
    std::vector<std::uint8_t> headers, events, composer, casm, korg;
};

StyleImage TakeStyleImage() {
    StyleImage image;
    for (int p = 0; p < StyleHeaders.PartCount(); ++p)
        for (int s = 0; s < StyleHeaders.SlotCount(); ++s) {
            const TrackHeader& h = StyleHeaders(p, s);
            const auto bytes = TrackHeaderToBytes(h);
            image.headers.insert(image.headers.end(), bytes.begin(), bytes.end());
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::int64_t at = std::int64_t{h.FirstEvent} + i;
                if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
                const auto event = MidiEventToBytes(StyleEvents[static_cast<std::size_t>(at)]);
                image.events.insert(image.events.end(), event.begin(), event.end());
            }
        }
    for (int slot = 0; slot < ComposerParaTable.Slots(); ++slot)
        for (long offset = 0; offset < ComposerParaTable.Offsets(); ++offset) image.composer.push_back(ComposerParaTable.At(slot, offset));
    for (const std::vector<CasmRecord>& part : CasmTable)
        for (const CasmRecord& record : part) {
            const auto bytes = CasmRecordToBytes(record);
            image.casm.insert(image.casm.end(), bytes.begin(), bytes.end());
        }
    image.korg = KorgStyleInfo;
    return image;
}

// The levels of an edit-track record, in the order of the page's tags below.
std::vector<int> RecordLevels(const EditTrackRecord& r) {
    return {r.Volume, r.Expression, r.Pan, r.Reverb, r.Chorus, r.Brightness, r.Resonance, r.DigEffect};
}

// One maker's page: how the program gets there, the boxes tried, a level each takes, and the
// texts each refuses and each takes as "not set".
struct LevelBoxCase {
    const char* maker;
    const char* configKey;   // empty: an SFF destination with a real style loaded
    const char* tag;
    const char* level;
    std::vector<const char*> refused;
    std::vector<const char*> notSet;
};

// A case reads as its maker and box in a failure.
void PrintTo(const LevelBoxCase& c, std::ostream* os) { *os << c.maker << " " << c.tag; }

class EditorLevelBox : public AssembledProgramWithoutPauses {
protected:

    // The destination of the case with a style whose tracks play: the SFF style of the shared
    // test data, else the maker's empty style with a track of notes on three track rows.
    bool StartOn(const LevelBoxCase& c) {
        if (std::string(c.configKey).empty()) {
            const auto style = TestData("yamaha/8Beat.T160.STY");
            if (!style) return false;
            Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
            Start();
            AnswerFileDialog(*style);
            Choose(0, "lod_kn");
            return DestinationModel == 33;
        }
        Start();
        Choose(3, c.configKey);
        const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
        for (int slot = 1; slot <= 3; ++slot)
            if (!PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 0, slot)) return false;
        return true;
    }

    // The level box of the maker's page that writes `tag`, on its page shown.
    static QLineEdit* LevelBox(F_StyleEditor& editor, const char* tag) {
        QTabBar* tabs = editor.ParaTab->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        for (QLineEdit* box : editor.Tab1Para)
            if (box->isVisibleTo(&editor) && box->property("paraTag").toString() == QLatin1String(tag)) return box;
        return nullptr;
    }

    // Types the text over the box's text, confirms it with Enter and goes on to another
    // control, as the user does.
    static void Type(F_StyleEditor& editor, QLineEdit* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        editor.OptLevel[1]->setFocus();
        Settle();
    }
};

class EditorLevelBoxes : public EditorLevelBox, public ::testing::WithParamInterface<std::vector<LevelBoxCase>> {};

TEST_P(EditorLevelBoxes, ATextNoLevelKeepsTheBoxAndTheStyleAndTellsTheUser) {
    const std::vector<LevelBoxCase>& cases = GetParam();
    if (!StartOn(cases.front())) GTEST_SKIP() << "no shared test data";
    F_StyleEditor& editor = OpenEditor();
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());
    // A track that plays notes and is no drum track (a KN page takes no levels for its drums).
    int label = -1;
    for (std::size_t i = 0; i < editor.LbPattern.size() && label < 0; ++i) {
        if (editor.LbPattern[i] == nullptr || !editor.Model().LabelHasData(static_cast<int>(i))) continue;
        if (DecodePattern(editor.Model().Shape(), static_cast<int>(i)).slot % TracksPerChord != 0) label = static_cast<int>(i);
    }
    ASSERT_GE(label, 0) << cases.front().maker << ": no track to select";
    const PatternAddress a = DecodePattern(editor.Model().Shape(), label);
    QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected);
    Fake().dialogs.messages.clear();

    for (const LevelBoxCase& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " " + c.tag);
        QLineEdit* box = LevelBox(editor, c.tag);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        // A level the box takes goes to the track: the texts below must not undo it.
        Type(editor, box, c.level);
        ASSERT_EQ(box->text(), QString::fromLatin1(c.level));
        ASSERT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;
        for (const char* typed : c.refused) {
            SCOPED_TRACE(std::string("typed \"") + typed + "\"");
            const StyleImage style = TakeStyleImage();
            const std::vector<int> levels = RecordLevels(EditTrackTable(a.stylePart, a.slot));
            const played::PlayedStyle plays = played::TakePlayed();
            Type(editor, box, typed);
            EXPECT_EQ(box->text(), QString::fromLatin1(c.level));
            const StyleImage after = TakeStyleImage();
            EXPECT_EQ(after.headers, style.headers);
            EXPECT_EQ(after.events, style.events);
            EXPECT_EQ(after.composer, style.composer);
            EXPECT_EQ(after.casm, style.casm);
            EXPECT_EQ(after.korg, style.korg);
            EXPECT_EQ(RecordLevels(EditTrackTable(a.stylePart, a.slot)), levels);
            EXPECT_TRUE(played::TakePlayed() == plays) << "what the style plays changed";
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "the user is told once";
            const std::string told = Fake().dialogs.messages.front().text;
            EXPECT_NE(told.find(std::string("\"") + typed + "\""), std::string::npos) << told;
            EXPECT_NE(told.find(c.level), std::string::npos) << told;
            Fake().dialogs.messages.clear();
        }
        for (const char* typed : c.notSet) {
            SCOPED_TRACE(std::string("typed \"") + typed + "\"");
            Type(editor, box, typed);
            EXPECT_EQ(box->text(), QStringLiteral("--"));
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            const std::vector<int> levels = RecordLevels(EditTrackTable(a.stylePart, a.slot));
            EXPECT_EQ(levels[2], -1) << "the record's pan";
            EXPECT_EQ(StyleHeaders(a.stylePart, a.slot).Pan, -1);
            // The track sends no pan before its first note any more (an SFF part plays its
            // tracks by their slots).
            int tracks = 0;
            for (const auto& [key, track] : played::TakePlayed())
                if (std::get<0>(key) == a.stylePart && std::get<2>(key) == a.slot) {
                    EXPECT_EQ(track.levels[played::kPan], -1);
                    ++tracks;
                }
            EXPECT_EQ(tracks, 1);
        }
    }
}

// The same track row of two parts selected, the one shown last with another reverb than the
// other: a refused text, and the box left afterwards, give neither track the reverb shown.
TEST_F(EditorLevelBox, ARefusedTextLeavesEveryTrackSelectedAsItWas) {
    // A GEM reverb is a level of the track alone (a pan or volume is the track position's).
    ASSERT_TRUE(StartOn({"GEM", "select_wk4", "Reverb", "", {}, {}}));
    const EventList notes = testing_model::Track({testing_model::Note(0, 60), testing_model::Note(384, 64)});
    ASSERT_TRUE(PutTrack(StyleData, notes, static_cast<std::int32_t>(notes.size()), 1, 1));
    F_StyleEditor& editor = OpenEditor();
    const int b24 = editor.Model().Shape().LabelsPerColumn();
    std::vector<int> labels;
    for (int i = 0; i < b24 && labels.empty(); ++i)
        if (editor.Model().LabelHasData(i) && editor.Model().LabelHasData(i + b24) &&
            DecodePattern(editor.Model().Shape(), i).slot % TracksPerChord != 0)
            labels = {i, i + b24};
    ASSERT_EQ(labels.size(), 2u) << "no track row plays in the first two parts shown";
    PatternLabel* first = editor.LbPattern[static_cast<std::size_t>(labels[0])];
    PatternLabel* second = editor.LbPattern[static_cast<std::size_t>(labels[1])];
    QTest::mouseClick(first, Qt::LeftButton);
    Settle();
    QLineEdit* pan = LevelBox(editor, "Reverb");
    ASSERT_NE(pan, nullptr);
    Type(editor, pan, "20");
    QTest::mouseClick(second, Qt::LeftButton);
    Settle();
    Type(editor, pan, "100");
    QTest::keyPress(&editor, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mouseClick(first, Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(&editor, Qt::Key_Shift);
    Settle();
    const PatternAddress a = DecodePattern(editor.Model().Shape(), labels[0]);
    const PatternAddress b = DecodePattern(editor.Model().Shape(), labels[1]);
    ASSERT_TRUE(EditTrackTable(a.stylePart, a.slot).Selected && EditTrackTable(b.stylePart, b.slot).Selected);
    ASSERT_EQ(pan->text(), QStringLiteral("20"));
    ASSERT_EQ(EditTrackTable(b.stylePart, b.slot).Reverb, 100);
    Fake().dialogs.messages.clear();
    const StyleImage style = TakeStyleImage();
    Type(editor, pan, "abc");
    EXPECT_EQ(pan->text(), QStringLiteral("20"));
    EXPECT_EQ(EditTrackTable(b.stylePart, b.slot).Reverb, 100);
    EXPECT_EQ(EditTrackTable(a.stylePart, a.slot).Reverb, 20);
    const StyleImage after = TakeStyleImage();
    EXPECT_EQ(after.headers, style.headers);
    EXPECT_EQ(after.events, style.events);
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    // A level typed after the refusal goes to both.
    Type(editor, pan, "20");
    EXPECT_EQ(EditTrackTable(b.stylePart, b.slot).Reverb, 20);
}

const std::vector<const char*> kLettersAndNegative = {"abc", "-5"};
const std::vector<const char*> kLettersNegativeAndEmpty = {"abc", "-5", ""};

INSTANTIATE_TEST_SUITE_P(
    Makers, EditorLevelBoxes,
    ::testing::Values(
        // The Roland page gives each track every level: an empty box is no level either.
        std::vector<LevelBoxCase>{{"Roland", "select_e86", "Expression", "90", kLettersNegativeAndEmpty, {}},
                                  {"Roland", "select_e86", "Pan", "40", kLettersNegativeAndEmpty, {}}},
        std::vector<LevelBoxCase>{{"GEM", "select_wk4", "Pan", "40", kLettersAndNegative, {}},
                                  {"GEM", "select_wk4", "Volume", "90", kLettersAndNegative, {}}},
        std::vector<LevelBoxCase>{{"SFF", "", "Expression", "90", kLettersAndNegative, {}},
                                  {"SFF", "", "Pan", "40", kLettersAndNegative, {""}}},
        // Chorus and reverb of a CP piano are effect steps 0 to 15, never "not set".
        std::vector<LevelBoxCase>{{"Kawai CP", "select_cp150", "Chorus", "7", kLettersNegativeAndEmpty, {}},
                                  {"Kawai CP", "select_cp150", "Reverb", "12", kLettersAndNegative, {}},
                                  {"Kawai CP", "select_cp150", "Volume", "90", kLettersAndNegative, {}}},
        // A KN composer keeps a level byte for every track.
        std::vector<LevelBoxCase>{{"Technics", "select_kn5000", "Pan", "40", kLettersNegativeAndEmpty, {}},
                                  {"Technics", "select_kn5000", "Volume", "90", kLettersNegativeAndEmpty, {}}}),
    [](const ::testing::TestParamInfo<std::vector<LevelBoxCase>>& info) {
        std::string name;
        for (char ch : std::string(info.param.front().maker))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

}  // namespace
}  // namespace qv::testing
