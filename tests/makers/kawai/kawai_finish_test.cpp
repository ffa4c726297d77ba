// The last step of a conversion into a Kawai model: the converted style keeps what its file
// holds, so that it plays before the save as it plays after a load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/error_log.h"
#include "convert/convert_state.h"
#include "convert/editor_levels.h"
#include "convert/played_style.h"
#include "convert/start_levels.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_test_support.h"
#include "state/program_state.h"

namespace qv {
namespace {

using namespace kawaitest;

struct Layout {
    std::uint8_t model;
    std::uint8_t intro;
    std::uint8_t fill;
    std::uint8_t ending;
};
constexpr Layout kLayouts[] = {{kKawaiZ1000Model, 6, 7, 13}, {kKawaiCpModel, 4, 6, 10}};

const char* ModelText(std::uint8_t model) { return model == kKawaiCpModel ? "CP" : "Z1000"; }

std::string LogText() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A note on channel 0 of 48 ticks.
Ev Note(std::int32_t time, std::uint8_t key) { return {time, 0x90, key, 100, 48}; }

// Mains and fills have no minor chord group in the file: the conversion leaves it out. A note
// of it is lost where its track's major group plays no note at its tick; the keyboard plays
// the major group for a minor chord. The notes of a source part count once, however many
// destination parts it feeds; the intros and endings keep their minor group.
TEST(KawaiConversionFinish, LeavesTheMinorGroupOfMainsAndFillsOutAndCountsTheNotesItLoses) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(ModelText(l.model));
        SetUpDestination(l.model);
        PartAssignment.fill(kUnusedPart);
        PartAssignment[0] = 0;
        PartAssignment[1] = 0;   // a second main from the same source part
        PartAssignment[l.fill] = 5;
        PartAssignment[l.intro] = 6;
        // Main 2 is no destination of this conversion: it keeps what it had.
        for (std::uint8_t main : {0, 1}) {
            PutTrack(main, 0, 3, {Note(0, 60), Note(192, 64)});
            PutTrack(main, 1, 3, {Note(0, 60), Note(96, 63), Note(192, 63)});   // the note at 96 is lost
            PutTrack(main, 1, 5, {Note(0, 67), Note(384, 67)});                  // no major notes: both lost
            StyleHeaders(main, 8 + 5).Volume = 90;
            StyleHeaders(main, 8 + 5).Sound = 12;
        }
        PutTrack(2, 1, 4, {Note(0, 55)});
        PutTrack(l.fill, 0, 2, {Note(48, 36)});
        PutTrack(l.fill, 1, 2, {Note(48, 36)});   // played by the major group at its tick
        PutTrack(l.intro, 1, 3, {Note(0, 63), Note(96, 63)});
        NotesWithoutTrack.Clear();
        const std::string logBefore = LogText();

        FinishKawaiConversion(0);

        EXPECT_EQ(NotesWithoutTrack.Count(), 3);
        for (std::uint8_t main : {0, 1}) {
            EXPECT_EQ(TrackEvents(StyleData, main, 3), (std::vector<Ev>{Note(0, 60), Note(192, 64)}));
            for (int slot = 8; slot < 16; ++slot) {
                SCOPED_TRACE("main " + std::to_string(main) + ", slot " + std::to_string(slot));
                EXPECT_TRUE(TrackEvents(StyleData, main, slot).empty());
                // The settings a load gives a track the file does not hold.
                EXPECT_EQ(StyleHeaders(main, slot).Sound, -1);
                EXPECT_EQ(StyleHeaders(main, slot).Volume, -1);
            }
        }
        EXPECT_TRUE(TrackEvents(StyleData, l.fill, 8 + 2).empty());
        EXPECT_EQ(TrackEvents(StyleData, 2, 8 + 4), (std::vector<Ev>{Note(0, 55)}));
        EXPECT_EQ(TrackEvents(StyleData, l.intro, 8 + 3), (std::vector<Ev>{Note(0, 63), Note(96, 63)}));
        // The log names the part and track of each lost note; a track that loses none is not named.
        const std::string log = LogText().substr(logBefore.size());
        EXPECT_NE(log.find("1 of its 3 notes have no note of the track's major group at their tick and are left out "
                           "[part 0, chord group 1, track 3]"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("2 of its 2 notes have no note of the track's major group at their tick and are left out "
                           "[part 1, chord group 1, track 5]"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("[part " + std::to_string(l.fill) + ", chord group 1"), std::string::npos) << log;
    }
}

// The track header of the file has no byte for the expression (nor resonance and brightness):
// the save writes a level the header holds as a controller at the start of the track, and a
// load brings it back there. The conversion puts it there at once and the header keeps none.
TEST(KawaiConversionFinish, StartLevelsTheFileKeepsInTheTrackStartIt) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::int16_t expression, resonance, brightness;
        std::vector<Ev> expected;   // empty: the track stays empty
    };
    const Case cases[] = {
        {"expression before the track's events", {{0, 0xC0, 5, 0, 0}, Note(0, 60)}, 100, -1, -1,
         {{0, 0xB0, 11, 100}, {0, 0xC0, 5, 0, 0}, Note(0, 60)}},
        {"all three in the order the save writes them", {Note(96, 60)}, 90, 40, 70,
         {{0, 0xB0, 11, 90}, {0, 0xB0, 71, 40}, {0, 0xB0, 74, 70}, Note(96, 60)}},
        {"a track that starts with its own expression keeps it", {{0, 0xB0, 11, 64}, Note(0, 60)}, 100, -1, -1,
         {{0, 0xB0, 11, 64}, Note(0, 60)}},
        {"an expression behind tick 0 gets the header's in front", {{96, 0xB0, 11, 64}, Note(96, 60)}, 100, -1, -1,
         {{0, 0xB0, 11, 100}, {96, 0xB0, 11, 64}, Note(96, 60)}},
        {"a value outside MIDI is not written", {Note(0, 60)}, 300, -1, -1, {Note(0, 60)}},
        {"an empty track stays empty", {}, 100, 40, 70, {}},
    };
    for (const Layout& l : kLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ModelText(l.model)) + ": " + c.what);
            SetUpDestination(l.model);
            PartAssignment.fill(kUnusedPart);
            PartAssignment[l.intro] = 0;
            if (!c.events.empty()) PutTrack(l.intro, 1, 4, c.events);
            TrackHeader& h = StyleHeaders(l.intro, 8 + 4);
            h.Expression = c.expression;
            h.Resonance = c.resonance;
            h.Brightness = c.brightness;

            FinishKawaiConversion(0);

            EXPECT_EQ(TrackEvents(StyleData, l.intro, 8 + 4), c.expected);
            EXPECT_EQ(StyleHeaders(l.intro, 8 + 4).Expression, -1);
            EXPECT_EQ(StyleHeaders(l.intro, 8 + 4).Resonance, -1);
            EXPECT_EQ(StyleHeaders(l.intro, 8 + 4).Brightness, -1);
            // The save writes the track as it stands: a load gives back the same events.
            ASSERT_TRUE(LoadImage(SaveImage(), l.model));
            EXPECT_EQ(TrackEvents(StyleData, l.intro, 8 + 4), c.expected);
        }
    }
}

// What the converted style plays, track by track and chord group by chord group, is what its
// saved file plays after a load: the expression at each track's first note, and the notes.
TEST(KawaiConversionFinish, TheFinishedStylePlaysAsItsFileLoadsBack) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(ModelText(l.model));
        SetUpDestination(l.model);
        PartAssignment.fill(kUnusedPart);
        for (std::uint8_t p : {std::uint8_t{0}, l.fill, l.intro, l.ending}) PartAssignment[p] = p;
        for (std::uint8_t p : {std::uint8_t{0}, l.fill, l.intro, l.ending}) {
            for (std::uint8_t g = 0; g < 2; ++g) {
                PutTrack(p, g, 0, {{0, 0x90, 36, 100, 2}, {192, 0x90, 38, 100, 2}});
                PutTrack(p, g, 3, {{0, 0xC0, 0, 0, 0}, Note(0, g == 0 ? 64 : 63), Note(384, 67)});
                TrackHeader& h = StyleHeaders(p, g * 8 + 3);
                h.Sound = 0;
                h.BankSelectMsb = 0;
                h.Volume = 100;
                h.Pan = 64;
                h.Expression = static_cast<std::int16_t>(90 + g);
            }
        }
        FinishKawaiConversion(0);
        const played::PlayedStyle before = played::TakePlayed();
        ASSERT_TRUE(LoadImage(SaveImage(), l.model));
        const played::PlayedStyle after = played::TakePlayed();

        EXPECT_EQ(before, after);
        ASSERT_TRUE(before.count({0, 0, 3}));
        EXPECT_EQ(before.at({0, 0, 3}).levels[played::kExpression], 90);
        EXPECT_FALSE(before.count({0, 1, 3}));
        EXPECT_FALSE(before.count({l.fill, 1, 0}));
        ASSERT_TRUE(before.count({l.ending, 1, 3}));
        EXPECT_EQ(before.at({l.ending, 1, 3}).levels[played::kExpression], 91);
        EXPECT_EQ(before.at({l.ending, 1, 3}).notes, 2);
    }
}


// Levels set one tick behind a note on an odd tick each go a tick later, where the file keeps
// them behind the note, however many there are; a level on an even tick stays.
TEST(KawaiConversionFinish, EveryLevelOneTickBehindANoteStaysBehindIt) {
    const auto cc = [](std::int32_t time, std::uint8_t number, std::uint8_t value) { return Ev{time, 0xB0, number, value}; };
    struct Case {
        const char* what;
        std::vector<Ev> events, expected;
    };
    const Case cases[] = {
        {"a pan and a volume on the odd tick behind a note",
         {Note(100, 60), cc(101, 10, 40), cc(101, 7, 90), Note(200, 62)},
         {Note(100, 60), cc(102, 10, 40), cc(102, 7, 90), Note(200, 62)}},
        {"an expression, a pan and a reverb",
         {Note(100, 60), cc(101, 11, 70), cc(101, 10, 40), cc(101, 91, 30)},
         {Note(100, 60), cc(102, 11, 70), cc(102, 10, 40), cc(102, 91, 30)}},
        {"levels on the even tick behind a note stay",
         {Note(101, 60), cc(102, 10, 40), cc(102, 7, 90)},
         {Note(101, 60), cc(102, 10, 40), cc(102, 7, 90)}},
    };
    for (const Layout& l : kLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ModelText(l.model)) + ": " + c.what);
            SetUpDestination(l.model);
            PartAssignment.fill(kUnusedPart);
            PartAssignment[l.intro] = 0;
            PutTrack(l.intro, 0, 4, c.events);
            FinishKawaiConversion(0);
            EXPECT_EQ(TrackEvents(StyleData, l.intro, 4), c.expected);
        }
    }
}

// A track's pan, from the left end to the right: the header byte keeps every MIDI value, and
// a converted track that moves its pan one tick behind its first note (a sweep that starts
// there) keeps that step behind the note in its file, whose items count in steps of 2 ticks:
// what plays at the first note is the same before the save, after the load and in the
// editor, and so is a pan the editor sets.
TEST(KawaiConversionFinish, EveryPanPlaysAfterTheLoadAsBeforeTheSave) {
    constexpr std::uint8_t kPans[] = {0, 1, 2, 64, 126, 127};
    const auto cc = [](std::int32_t time, std::uint8_t value) { return Ev{time, 0xB0, 10, value}; };
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(ModelText(l.model));
        SetUpDestination(l.model);
        PartAssignment.fill(kUnusedPart);
        for (std::uint8_t p : {std::uint8_t{0}, l.intro}) PartAssignment[p] = p;
        // Main 1: the header's pan alone. The intro: the pan set at the start and a sweep
        // towards the middle whose first step is one tick behind the first note, on tick 0 in
        // the major group, on tick 96 in the minor one; track 7 of the minor group starts on
        // the odd tick 97, where the step one tick behind stays behind the note in the file.
        for (std::size_t i = 0; i < std::size(kPans); ++i) {
            const auto t = static_cast<std::uint8_t>(2 + i);
            const std::uint8_t pan = kPans[i];
            const auto step = static_cast<std::uint8_t>(pan < 64 ? pan + 2 : pan - 2);
            PutTrack(0, 0, t, {Note(0, 60)});
            StyleHeaders(0, t).Pan = pan;
            PutTrack(l.intro, 0, t, {cc(0, pan), Note(0, 60), cc(1, step), cc(96, 64)});
            const std::int32_t first = t == 7 ? 97 : 96;
            PutTrack(l.intro, 1, t, {cc(0, pan), Note(first, 60), cc(first + 1, step), cc(first + 2, 64)});
            for (const int slot : {int{t}, 8 + t}) StyleHeaders(l.intro, slot).Pan = 64;
        }
        // The conversion and the load each end with the settling of the start levels.
        FinishKawaiConversion(0);
        SettleStartLevels(l.model);
        const played::PlayedStyle before = played::TakePlayed();
        for (std::size_t i = 0; i < std::size(kPans); ++i) {
            const int t = static_cast<int>(2 + i);
            for (const auto& key : {std::tuple{0, 0, t}, std::tuple{int{l.intro}, 0, t}, std::tuple{int{l.intro}, 1, t}}) {
                SCOPED_TRACE(played::PlayedTrackName(key));
                ASSERT_TRUE(before.count(key));
                EXPECT_EQ(before.at(key).levels[played::kPan], kPans[i]) << "the converted track plays its pan";
            }
        }
        EXPECT_EQ(played::CompareEditorLevels(before).differ, 0) << "the editor shows what plays";
        // The sweep keeps its step, one tick later: on the file's next step of 2 ticks.
        EXPECT_EQ(TrackEvents(StyleData, l.intro, 2), (std::vector<Ev>{cc(0, 0), Note(0, 60), cc(2, 2), cc(96, 64)}));

        ASSERT_TRUE(LoadImage(SaveImage(), l.model));
        SettleStartLevels(l.model);
        const played::PlayedStyle after = played::TakePlayed();
        for (const auto& [key, track] : before) {
            SCOPED_TRACE(played::PlayedTrackName(key));
            ASSERT_TRUE(after.count(key));
            EXPECT_EQ(after.at(key).levels[played::kPan], track.levels[played::kPan]) << "the pan after the load";
        }
        EXPECT_TRUE(before == after) << "what every track plays at its first note";
        const played::EditorLevelDifferences shown = played::CompareEditorLevels(after);
        EXPECT_EQ(shown.differ, 0) << (shown.first.empty() ? std::string() : shown.first.front());
        EXPECT_EQ(TrackEvents(StyleData, l.intro, 2), (std::vector<Ev>{cc(0, 0), Note(0, 60), cc(2, 2), cc(96, 64)}));

        // The editor sets each pan on the intro's tracks: saved and loaded, it plays and shows.
        for (std::size_t i = 0; i < std::size(kPans); ++i) {
            const auto t = static_cast<std::uint8_t>(2 + i);
            ASSERT_TRUE(SetStartLevel(l.model, l.intro, t, TrackLevel::Pan, kPans[std::size(kPans) - 1 - i]));
        }
        const played::PlayedStyle edited = played::TakePlayed();
        ASSERT_TRUE(LoadImage(SaveImage(), l.model));
        SettleStartLevels(l.model);
        EXPECT_TRUE(played::TakePlayed() == edited) << "what the edited tracks play after the load";
        for (std::size_t i = 0; i < std::size(kPans); ++i) {
            const auto t = static_cast<std::uint8_t>(2 + i);
            SCOPED_TRACE("edited track " + std::to_string(t));
            EXPECT_EQ(edited.at({l.intro, 0, t}).levels[played::kPan], kPans[std::size(kPans) - 1 - i]);
            EXPECT_EQ(ShownStartLevel(l.model, l.intro, t, TrackLevel::Pan), kPans[std::size(kPans) - 1 - i]);
        }
    }
}

}  // namespace
}  // namespace qv
