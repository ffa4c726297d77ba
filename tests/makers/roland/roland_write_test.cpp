// Writing Roland styles and reading them back: encode -> load round trips of .STL and .STH
// files, the track encoding's pieces, no-ops and bar section, the shared tracks, the spare
// slots, the templates and the writer's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "convert/format_detection.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/content_tests.h"
#include "roland_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using rolandtest::Bytes;
using rolandtest::Ev;
using rolandtest::PutTrack;
using rolandtest::TrackEvents;

// Events of a track as the file holds them: (delta, code, channel, b3, b4, b5).
struct RolandEvent {
    int b[6];
};

std::vector<RolandEvent> FileEvents(const Bytes& image, std::int32_t pointer) {
    std::vector<RolandEvent> out;
    for (std::size_t at = static_cast<std::size_t>(pointer); at + 6 <= image.size(); at += 6) {
        RolandEvent e;
        for (int k = 0; k < 6; ++k) e.b[k] = image[at + k];
        out.push_back(e);
        if (e.b[1] == 143) break;
    }
    return out;
}

std::vector<Ev> NotesOf(const std::vector<Ev>& events) {
    std::vector<Ev> out;
    for (const Ev& e : events)
        if ((e.status & 0xF0) == 0x90) out.push_back(e);
    return out;
}

// A note in track 7 of every part the writer would otherwise fill from Original Basic.
void FillOtherParts() {
    for (const std::uint8_t p : {0, 1, 6, 7, 8, 9, 10, 11}) PutTrack(p, 7, {{0, 0x90, static_cast<std::uint8_t>(40 + p), 90, 48}}, 480);
}

// A small style: drums, bass and a chord track in Original Basic, a chord track in the
// Intro; one bar of 4/4 (480 Roland ticks).
void PutSmallStyle() {
    PutTrack(2, 0, {{0, 0xC0, 0, 0, 1}, {0, 0x90, 36, 100, 8}, {384, 0x90, 38, 90, 8}}, 480);
    PutTrack(2, 1, {{0, 0xC0, 33, 0, 1}, {0, 0xB0, 7, 100}, {0, 0x90, 36, 100, 300}, {384, 0x90, 43, 80, 200}}, 480);
    PutTrack(2, 2, {{0, 0xC0, 0, 8, 1}, {96, 0x90, 60, 70, 96}, {96, 0x90, 64, 70, 96}, {480, 0xE0, 0, 80}}, 480);
    PutTrack(0, 3, {{0, 0xC0, 48, 0, 1}, {0, 0x90, 67, 64, 768}}, 480);
}

class RolandWrite : public ::testing::TestWithParam<std::uint8_t> {
protected:
    void SetUp() override { rolandtest::SetUpDestination(GetParam()); }
};

TEST_P(RolandWrite, SmallStyleSurvivesEncodeAndLoad) {
    PutSmallStyle();
    const Bytes image = rolandtest::SaveImage();
    const std::uint8_t model = GetParam();
    ASSERT_EQ(DetectFileFormat(image), model == 10 ? 9 : model);
    ASSERT_TRUE(rolandtest::LoadImage(image, model));
    // Note lengths pass 0.625 and 1.6 and land where they were; bank select and selector
    // come from the file's program change.
    const std::vector<Ev> drums = NotesOf(TrackEvents(StyleData, 2, 0));
    const std::vector<Ev> notes = {{0, 0x90, 36, 100, 2}, {384, 0x90, 38, 90, 2}};   // drum notes are 1 Roland tick
    EXPECT_EQ(drums, notes);
    const std::vector<Ev> chord = NotesOf(TrackEvents(StyleData, 2, 2));
    const std::vector<Ev> chordNotes = {{96, 0x90, 60, 70, 96}, {96, 0x90, 64, 70, 96}};
    EXPECT_EQ(chord, chordNotes);
    // Every track starts with its initial settings: pan, its level (the header's volume, as
    // the track's start expression), reverb, chorus, then the program change with the
    // variation as bank MSB.
    const std::vector<Ev> head = TrackEvents(StyleData, 2, 2);
    ASSERT_GE(head.size(), 5u);
    const std::vector<Ev> settings = {{0, 0xB0, 10, 32}, {0, 0xB0, 11, 110}, {0, 0xB0, 91, 90}, {0, 0xB0, 93, 15}};
    EXPECT_EQ(std::vector<Ev>(head.begin(), head.begin() + 4), settings);
    EXPECT_EQ(head[4].status, 0xC0);
    EXPECT_EQ(head[4].data2, 8);
    EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, 8);
    // The bass's volume 100 comes back as its volume, not as expression.
    EXPECT_EQ(StyleHeaders(2, 1).Volume, 100);
    EXPECT_EQ(StyleHeaders(2, 1).Expression, -1);
    // 300 ticks are 187.5 Roland ticks, written as 188 and read as 300.8.
    const std::vector<Ev> bass = {{0, 0x90, 36, 100, 301}, {384, 0x90, 43, 80, 200}};
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 2, 1)), bass);
    // A note as long as its one-bar track: a tied pair of pieces read back as one note.
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 0, 3)), (std::vector<Ev>{{0, 0x90, 67, 64, 768}}));
    // Empty parts were filled from Original Basic by the writer.
    EXPECT_TRUE(StylePartHasData(10));
}

TEST_P(RolandWrite, LoadSaveLoadSaveReachesAFixedPoint) {
    PutSmallStyle();
    const Bytes first = rolandtest::SaveImage();
    ASSERT_TRUE(rolandtest::LoadImage(first, GetParam()));
    const Bytes second = rolandtest::SaveImage();
    ASSERT_TRUE(rolandtest::LoadImage(second, GetParam()));
    std::vector<std::vector<Ev>> tracks;
    for (int p = 0; p < 12; ++p)
        for (int s = 0; s < 24; ++s) tracks.push_back(TrackEvents(StyleData, p, s));
    const Bytes third = rolandtest::SaveImage();
    EXPECT_EQ(second, third);
    ASSERT_TRUE(rolandtest::LoadImage(third, GetParam()));
    std::size_t k = 0;
    for (int p = 0; p < 12; ++p)
        for (int s = 0; s < 24; ++s) EXPECT_EQ(TrackEvents(StyleData, p, s), tracks[k++]) << p << " " << s;
}

INSTANTIATE_TEST_SUITE_P(Models, RolandWrite, ::testing::Values(6, 7, 8, 9, 10));

class RolandEncode : public ::testing::Test {
protected:
    void SetUp() override { rolandtest::SetUpDestination(kRolandG800Model); }
    Bytes Image() { return rolandtest::SaveImage(); }
};

TEST_F(RolandEncode, LongNotesBecomePiecesAndLongGapsNoOps) {
    // A note of 600 Roland ticks (960 style ticks) on an accompaniment track of 4 bars, a
    // second note 600 ticks after the first.
    PutTrack(2, 3, {{0, 0x90, 60, 100, 960}, {960, 0x90, 62, 90, 16}}, 1920);
    const Bytes image = Image();
    DestinationModel = kRolandG800Model;
    const std::int32_t pointer = GetRolandTrackPointer(image, 1, 0, 3, 0);
    ASSERT_GT(pointer, 0);
    const std::vector<RolandEvent> events = FileEvents(image, pointer);
    std::vector<std::vector<int>> notes;
    std::vector<int> deltas;
    for (const RolandEvent& e : events) {
        if (e.b[1] <= 127) notes.push_back({e.b[1], e.b[3], e.b[4], e.b[5]});
        deltas.push_back(e.b[0]);
    }
    const std::vector<std::vector<int>> expected = {{60, 100, 192, 255}, {60, 228, 192, 255}, {60, 228, 64, 90}, {62, 90, 64, 10}};
    EXPECT_EQ(notes, expected);
    // Between two pieces 255 ticks pass; the whole time of the track adds up to its end.
    int total = 0;
    for (const RolandEvent& e : events) total += e.b[0];
    EXPECT_EQ(total, 1920);
    // Loaded back: one note of 600 ticks.
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    const std::vector<Ev> loaded = TrackEvents(StyleData, 2, 3);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), Ev{0, 0x90, 60, 100, 960}), loaded.end());
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), Ev{960, 0x90, 62, 90, 16}), loaded.end());
}

TEST_F(RolandEncode, HeaderSettingsFillWhatTheEventsLeaveOpen) {
    // Track 3 has no controller or program events: its header's sound, pan, volume, reverb and
    // chorus start it, not the model's defaults. Track 4 has its own events, which win.
    // Other controllers of tick 0 (an effect, the brightness twice) stay as they are, in their
    // order; the header's resonance joins them.
    PutTrack(2, 3, {{0, 0x90, 60, 100, 96}}, 480);
    PutTrack(2, 4, {{0, 0xC0, 40, 0, 0}, {0, 0xB0, 10, 100}, {0, 0xB0, 94, 14}, {0, 0xB0, 74, 50}, {0, 0xB0, 74, 60},
                    {0, 0x90, 62, 100, 96}, {96, 0xB0, 11, 70}, {192, 0xB0, 7, 80}}, 480);
    for (const int slot : {3, 4}) {
        TrackHeader& h = StyleHeaders(2, slot);
        h.Sound = 33, h.BankSelectMsb = 0, h.BankSelectLsb = 2, h.Pan = 20, h.Volume = 90, h.Reverb = 10, h.Chorus = 5;
        h.Resonance = 30;
    }
    const Bytes image = Image();
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    const std::vector<Ev> three = TrackEvents(StyleData, 2, 3);
    ASSERT_GE(three.size(), 5u);
    // The initial block's level (the header's volume) comes back as the track's start
    // expression, as the keyboard plays it.
    const std::vector<Ev> settings = {{0, 0xB0, 10, 20}, {0, 0xB0, 11, 90}, {0, 0xB0, 91, 10}, {0, 0xB0, 93, 5}};
    EXPECT_EQ(std::vector<Ev>(three.begin(), three.begin() + 4), settings);
    EXPECT_EQ(three[4].status, 0xC0);
    EXPECT_EQ(three[4].data1, 33);
    const std::vector<Ev> four = TrackEvents(StyleData, 2, 4);
    ASSERT_GE(four.size(), 5u);
    EXPECT_EQ(four[0], (Ev{0, 0xB0, 10, 100}));
    EXPECT_EQ(four[4].data1, 40);
    ASSERT_GE(four.size(), 9u);
    const std::vector<Ev> sound = {{0, 0xB0, 94, 14}, {0, 0xB0, 74, 50}, {0, 0xB0, 74, 60}, {0, 0xB0, 71, 30}};
    EXPECT_EQ(std::vector<Ev>(four.begin() + 5, four.begin() + 9), sound);
    EXPECT_EQ(three[5], (Ev{0, 0xB0, 71, 30}));
    // Volume and expression come back apart, each at its tick; a later value is no start
    // setting of the header.
    EXPECT_NE(std::find(four.begin(), four.end(), Ev{96, 0xB0, 11, 70}), four.end());
    EXPECT_NE(std::find(four.begin(), four.end(), Ev{192, 0xB0, 7, 80}), four.end());
    EXPECT_EQ(StyleHeaders(2, 4).Volume, 90);
    EXPECT_EQ(StyleHeaders(2, 4).Expression, -1);
}

TEST_F(RolandEncode, TheTickZeroSettingsStartTheTrackAndLaterOnesKeepTheirTick) {
    // The first note in bar 3 (960 Roland ticks after the start): the program sounds from
    // tick 0, the later of two program changes there. A pan of bar 2, before the first note,
    // stays in bar 2, and a pan or program change that repeats the value in force is kept.
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}}, 1920);
    PutTrack(2, 3, {{0, 0xC0, 5, 0, 0}, {0, 0xB0, 10, 20}, {0, 0xC0, 48, 0, 0}, {768, 0xB0, 10, 40}, {1536, 0x90, 60, 100, 96},
                    {1632, 0xB0, 10, 40}, {1632, 0xC0, 48, 0, 0}}, 1920);
    const Bytes image = Image();
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    std::vector<Ev> programs;
    for (const Ev& e : TrackEvents(StyleData, 2, 3))
        if ((e.status & 0xF0) == 0xC0) programs.push_back(e);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].time, 0);
    EXPECT_EQ(programs[0].data1, 48);
    EXPECT_EQ(programs[1].time, 1632);
    EXPECT_EQ(programs[1].data1, 48);
    const std::vector<Ev> track = TrackEvents(StyleData, 2, 3);
    EXPECT_EQ(track.front(), (Ev{0, 0xB0, 10, 20}));
    for (const std::int32_t tick : {768, 1632})
        EXPECT_NE(std::find(track.begin(), track.end(), Ev{tick, 0xB0, 10, 40}), track.end()) << tick;
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 2, 3)), (std::vector<Ev>{{1536, 0x90, 60, 100, 96}}));
}

// A setting of tick 0 behind the notes of tick 0 sounds after them: those notes start with the
// setting before them (or the header's), and the load gives the later one back behind them, on
// every model. (A converted style's track may set its expression after the notes of its first
// tick; written as the track's start, the notes played at the later level after the load.)
TEST(RolandTickZero, ASettingBehindTheNotesOfTickZeroStaysBehindThem) {
    struct Case {
        const char* what;
        std::vector<Ev> before;   // the settings of tick 0 before the first note
        Ev behind;                // one behind the notes of tick 0
        int started;              // the value the first note starts with (programs: the program)
    };
    const std::vector<Case> cases = {
        {"volume", {{0, 0xB0, 7, 60}}, {0, 0xB0, 7, 100}, 60},
        {"expression", {{0, 0xB0, 11, 71}}, {0, 0xB0, 11, 127}, 71},
        {"pan", {{0, 0xB0, 10, 20}}, {0, 0xB0, 10, 100}, 20},
        {"reverb", {{0, 0xB0, 91, 30}}, {0, 0xB0, 91, 80}, 30},
        {"chorus", {{0, 0xB0, 93, 10}}, {0, 0xB0, 93, 50}, 10},
        {"program", {{0, 0xC0, 5, 0}}, {0, 0xC0, 48, 0}, 5},
        {"pan behind the notes only: the header's starts them", {}, {0, 0xB0, 10, 100}, 40},
    };
    const auto sameKind = [](const Ev& a, const Ev& b) {
        return (a.status & 0xF0) == (b.status & 0xF0) && ((a.status & 0xF0) == 0xC0 || a.data1 == b.data1);
    };
    // A volume at the track's start goes into the initial block, which comes back as the track's
    // start expression (the level the keyboard plays it with).
    const auto startsAs = [&](const Ev& e, const Ev& behind) {
        if ((behind.status & 0xF0) == 0xB0 && behind.data1 == 7) return (e.status & 0xF0) == 0xB0 && e.data1 == 11;
        return sameKind(e, behind);
    };
    const auto valueOf = [](const Ev& e) { return (e.status & 0xF0) == 0xC0 ? e.data1 : e.data2; };
    for (std::uint8_t model = kRolandE86Model; model <= kRolandVaModel; ++model) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            rolandtest::SetUpDestination(model);
            FillOtherParts();
            std::vector<Ev> track = c.before;
            track.push_back({0, 0x90, 60, 100, 96});
            track.push_back({0, 0x90, 64, 100, 96});
            track.push_back(c.behind);
            track.push_back({384, 0x90, 62, 100, 96});
            PutTrack(2, 3, track, 480);
            StyleHeaders(2, 3).Pan = 40;
            const Bytes image = rolandtest::SaveImage();
            ASSERT_TRUE(rolandtest::LoadImage(image, model));
            const std::vector<Ev> loaded = TrackEvents(StyleData, 2, 3);
            const auto firstNote = std::find_if(loaded.begin(), loaded.end(), [](const Ev& e) { return (e.status & 0xF0) == 0x90; });
            ASSERT_NE(firstNote, loaded.end());
            int started = -1;
            for (auto it = loaded.begin(); it != firstNote; ++it)
                if (startsAs(*it, c.behind)) started = valueOf(*it);
            EXPECT_EQ(started, c.started);
            const auto later = std::find_if(firstNote, loaded.end(), [&](const Ev& e) { return sameKind(e, c.behind); });
            ASSERT_NE(later, loaded.end()) << "the setting behind the notes is lost";
            EXPECT_EQ(later->time, 0);
            EXPECT_EQ(valueOf(*later), valueOf(c.behind));
            EXPECT_EQ(std::count_if(loaded.begin(), later, [](const Ev& e) { return (e.status & 0xF0) == 0x90; }), 2)
                << "the setting comes back behind the notes of its tick, before the later ones";
        }
    }
}

TEST_F(RolandEncode, NotesTheOverlapRepairDisabledAreLeftOutAndEndNothing) {
    // A note the overlap repair disabled (status 0xFE) stays in the track but is no event of
    // the file: the events after it are written as if it were not there.
    constexpr std::uint8_t kDisabled = 0xFE;
    std::vector<Ev> loop;   // one bar played four times
    for (int b = 0; b < 4; ++b) loop.push_back({768 * b, 0x90, 60, 100, 96});
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::vector<Ev> expected;          // the settings and notes loaded back
        std::int32_t lengthEntry;          // of Original Basic track 3, Roland ticks
    };
    std::vector<Ev> loopWithDisabled = loop;
    loopWithDisabled.insert(loopWithDisabled.begin() + 2, {800, kDisabled, 60, 100, 0});
    std::vector<Ev> loopLoaded = {{0, 0xB0, 10, 96}, {0, 0xB0, 11, 110}};   // the track's defaults
    loopLoaded.insert(loopLoaded.end(), loop.begin(), loop.end());
    const std::vector<Case> cases = {
        {"before the tick-0 settings",
         {{0, kDisabled, 60, 100, 0}, {0, 0xB0, 7, 52}, {0, 0xB0, 10, 30}, {0, 0x90, 60, 100, 96}},
         {{0, 0xB0, 10, 30}, {0, 0xB0, 11, 52}, {0, 0x90, 60, 100, 96}}, 1920},
        {"at the track's end", {{0, 0x90, 60, 100, 96}, {3072, kDisabled, 62, 100, 0}},
         {{0, 0xB0, 10, 96}, {0, 0xB0, 11, 110}, {0, 0x90, 60, 100, 96}}, 1920},
        {"inside a loop", loopWithDisabled, loopLoaded, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rolandtest::SetUpDestination(kRolandG800Model);
        FillOtherParts();
        PutTrack(2, 1, {{0, 0x90, 36, 100, 96}, {2304, 0x90, 38, 100, 96}}, 1920);   // keeps the part 4 bars long
        PutTrack(2, 3, c.events, 1920);
        for (int s = 0; s < 24; ++s) StyleHeaders(2, s).LengthTicks = 3072;
        OptimizeSize = kTrue;
        const Bytes image = Image();
        DestinationModel = kRolandG800Model;
        EXPECT_EQ(GetRolandTrackLength(image, 1, 0, 3, 0), c.lengthEntry);
        ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
        std::vector<Ev> loaded;
        for (const Ev& e : TrackEvents(StyleData, 2, 3))
            if (e.status == 0x90 || (e.status == 0xB0 && (e.data1 == 11 || e.data1 == 10))) loaded.push_back(e);
        EXPECT_EQ(loaded, c.expected);
    }
}

TEST_F(RolandEncode, TrackWithoutNotesIsAnEmptyEntry) {
    PutTrack(2, 4, {{0, 0xC0, 5, 0, 2}, {0, 0xB0, 7, 90}}, 480);
    PutTrack(2, 5, {{0, 0x90, 60, 100, 96}}, 480);
    const Bytes image = Image();
    DestinationModel = kRolandG800Model;
    EXPECT_EQ(GetRolandTrackPointer(image, 1, 0, 4, 0), -1);
    EXPECT_EQ(GetRolandTrackSize(image, 1, 0, 4, 0), 0);
    EXPECT_GT(GetRolandTrackPointer(image, 1, 0, 5, 0), 0);
}

TEST_F(RolandEncode, OptimizeSizeShortensARepeatedOriginalAndSharesEqualTracks) {
    std::vector<Ev> bars;
    for (int b = 0; b < 4; ++b) {
        bars.push_back({768 * b, 0x90, 60, 100, 96});
        bars.push_back({768 * b + 384, 0x90, 64, 100, 96});
    }
    // Track 2 of the major and of the minor chord. (Tracks of other numbers never share a
    // block: each has its own default pan, reverb and chorus.)
    FillOtherParts();
    PutTrack(2, 2, bars, 1920);
    PutTrack(2, 10, bars, 1920);
    OptimizeSize = kTrue;
    const Bytes shortened = Image();
    // Both tracks are the loop, but one keeps the part's four bars: a part of loops only
    // would load one bar long.
    EXPECT_EQ(GetRolandTrackLength(shortened, 1, 0, 2, 0), 1920);
    EXPECT_EQ(GetRolandTrackPointer(shortened, 1, 0, 2, 1), GetRolandTrackPointer(shortened, 1, 0, 2, 0));
    EXPECT_EQ(GetRolandTrackSize(shortened, 1, 0, 2, 1), GetRolandTrackSize(shortened, 1, 0, 2, 0));
    rolandtest::SetUpDestination(kRolandG800Model);
    FillOtherParts();
    PutTrack(2, 2, bars, 1920);
    PutTrack(2, 10, bars, 1920);
    OptimizeSize = kFalse;
    const Bytes full = Image();
    EXPECT_EQ(GetRolandTrackLength(full, 1, 0, 2, 0), 1920);
    EXPECT_NE(GetRolandTrackPointer(full, 1, 0, 2, 1), GetRolandTrackPointer(full, 1, 0, 2, 0));
    EXPECT_GT(full.size(), shortened.size());
    // The shortened track is repeated to its part again by the load, when another track
    // keeps the part four bars long.
    rolandtest::SetUpDestination(kRolandG800Model);
    FillOtherParts();
    PutTrack(2, 2, bars, 1920);
    PutTrack(2, 1, {{0, 0x90, 36, 100, 96}, {768, 0x90, 38, 100, 96}, {1536, 0x90, 40, 100, 96}, {2304, 0x90, 41, 100, 96}}, 1920);
    OptimizeSize = kTrue;
    const Bytes mixed = Image();
    EXPECT_EQ(GetRolandTrackLength(mixed, 1, 0, 2, 0), 480);
    EXPECT_EQ(GetRolandTrackLength(mixed, 1, 0, 1, 0), 1920);
    ASSERT_TRUE(rolandtest::LoadImage(mixed, kRolandG800Model));
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 2, 2)), NotesOf(bars));
}

// Styles saved with OptimizeSize load back with every note where it was: the shared blocks
// and the shortened loops give each track back as it was, on every model.
TEST(RolandOptimizeSize, SavedStylesLoadBackAsTheyWere) {
    std::vector<Ev> loop;   // one bar played four times
    for (int b = 0; b < 4; ++b) loop.push_back({768 * b, 0x90, 60, 100, 96});
    std::vector<Ev> softLoop = loop;
    for (Ev& e : softLoop) e.data2 = 50;
    const std::vector<Ev> everyOtherBar = {{0, 0x90, 62, 100, 96}, {1536, 0x90, 62, 100, 96}};
    const std::vector<Ev> threeOfFour = {{0, 0x90, 64, 100, 96}, {768, 0x90, 64, 100, 96}, {1536, 0x90, 64, 100, 96}};
    const std::vector<Ev> drums = {{0, 0x90, 36, 100, 2}, {768, 0x90, 38, 100, 2}, {1536, 0x90, 36, 100, 2}, {2304, 0x90, 38, 100, 2}};
    struct Track {
        std::uint8_t part, slot;
        std::vector<Ev> events;
        std::int32_t length;
    };
    struct Case {
        const char* what;
        std::vector<Track> tracks;
    };
    const std::vector<Case> cases = {
        {"tracks equal but for their velocities", {{2, 0, drums, 1920}, {2, 2, loop, 1920}, {2, 3, softLoop, 1920}}},
        {"a fill track equal to a shortened main loop", {{2, 0, drums, 1920}, {2, 2, loop, 1920}, {6, 0, drums, 1920}, {6, 2, loop, 1920}}},
        {"a loop with an empty bar", {{2, 0, drums, 1920}, {2, 2, everyOtherBar, 1920}}},
        {"a loop whose last bar is empty", {{2, 0, drums, 1920}, {2, 2, threeOfFour, 1920}}},
        {"a part of loops only", {{2, 2, loop, 1920}, {2, 3, loop, 1920}}},
        {"length entries shorter than the tracks", {{0, 0, threeOfFour, 480}, {0, 2, loop, 480}, {10, 2, threeOfFour, 480}}},
        {"equal Basic and Advanced tracks 4 and 5", {{2, 0, drums, 1920}, {3, 0, drums, 1920}, {2, 4, loop, 1920}, {4, 4, loop, 1920},
                                                     {3, 5, loop, 1920}, {5, 5, loop, 1920}, {7, 5, loop, 1920}}},
    };
    for (std::uint8_t model = kRolandE86Model; model <= kRolandVaModel; ++model) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            rolandtest::SetUpDestination(model);
            for (const Track& t : c.tracks) {
                PutTrack(t.part, t.slot, t.events, t.length);
                // The part is as long as the events, whatever the length entry says.
                for (int s = 0; s < 24; ++s) StyleHeaders(t.part, s).LengthTicks = 3072, StyleHeaders(t.part, s).LengthBars = 4;
            }
            OptimizeSize = kTrue;
            const Bytes image = rolandtest::SaveImage();
            if (c.tracks.size() == 7) {
                // The Advanced tracks 5 of Original and fill share one block on the
                // E-600/500/300 (which writes no loops); elsewhere the Original's is a loop
                // and the fill's is written on its own, as the load repeats only main tracks.
                Bytes stl = image;
                if (model >= kRolandG1000Model) MapRolandSthToStl(stl);
                if (model == kRolandE500Model) {
                    EXPECT_EQ(GetRolandTrackPointer(stl, 1, 1, 5, 0), GetRolandTrackPointer(stl, 3, 1, 5, 0));
                } else {
                    EXPECT_EQ(GetRolandTrackLength(stl, 1, 1, 5, 0), 480);
                    EXPECT_NE(GetRolandTrackPointer(stl, 1, 1, 5, 0), GetRolandTrackPointer(stl, 3, 1, 5, 0));
                }
            }
            std::vector<std::vector<Ev>> saved;
            for (int p = 0; p < 12; ++p)
                for (int s = 0; s < 24; ++s) saved.push_back(NotesOf(TrackEvents(StyleData, p, s)));
            ASSERT_TRUE(rolandtest::LoadImage(image, model));
            for (const Track& t : c.tracks) EXPECT_EQ(StyleHeaders(t.part, t.slot).LengthTicks, 3072) << "part " << int(t.part);
            std::size_t k = 0;
            for (int p = 0; p < 12; ++p)
                for (int s = 0; s < 24; ++s) {
                    std::vector<Ev> expected = saved[k++];
                    if (s % 8 == 0)   // drum notes are written one Roland tick long
                        for (Ev& e : expected) e.length = 2;
                    EXPECT_EQ(NotesOf(TrackEvents(StyleData, p, s)), expected) << "part " << p << " slot " << s;
                }
        }
    }
}

// A loop is written once only where the load's copies of it give back every event of the
// track: the load plays the track's set-up (its program change and controllers of tick 0 before
// its first note) once and copies only what follows the first note, and the writer puts a bend or a modulation left
// off rest back to rest one tick before the end of what it writes. A track that is no such
// loop is written whole, in any meter.
TEST(RolandOptimizeSize, ALoopIsShortenedOnlyWhereItsCopiesGiveBackEveryEvent) {
    struct Case {
        const char* what;
        std::uint8_t numerator, exponent;   // the part's measure
        int bars;
        std::vector<Ev> bar;                // the events of every bar, times within the bar
        std::vector<Ev> once;               // events of the track besides its bars
        std::vector<Ev> gained;             // what the load adds: the writer's reset at the end
        int loopBars;                       // the length written, in bars
    };
    const Ev note{0, 0x90, 60, 100, 96};
    const std::vector<Case> cases = {
        {"a pan set again at every bar start", 4, 2, 4, {{0, 0xB0, 10, 0}, note, {384, 0xB0, 10, 40}}, {}, {}, 4},
        {"an expression set again every two bars", 4, 2, 4, {{0, 0xB0, 11, 127}, note, {384, 0xB0, 11, 60}},
         {{768, 0x90, 62, 100, 96}, {2304, 0x90, 62, 100, 96}}, {}, 4},
        {"a program change at every bar start of a 3/4 part", 3, 2, 4, {{0, 0xC0, 25, 0, 4}, note}, {}, {}, 4},
        {"a program change at every bar start of a 6/8 part", 6, 3, 4, {{0, 0xC0, 25, 0, 4}, note}, {}, {}, 4},
        {"a bend left up at every bar's end", 4, 2, 4, {note, {0, 0xE0, 0, 64}, {384, 0xE0, 0, 80}}, {},
         {{3070, 0xE0, 0, 64}}, 4},
        {"a two-bar loop whose last copy is cut with the bend up", 4, 2, 5,
         {note}, {{96, 0xE0, 0, 80}, {768, 0xE0, 0, 64}, {1632, 0xE0, 0, 80}, {2304, 0xE0, 0, 64}, {3168, 0xE0, 0, 80}},
         {{3838, 0xE0, 0, 64}}, 5},
        {"a two-bar loop that ends with the bend up, its last copy cut back at rest", 4, 2, 5, {note},
         {{96, 0xE0, 0, 80}, {400, 0xE0, 0, 64}, {864, 0xE0, 0, 80}, {1632, 0xE0, 0, 80}, {1936, 0xE0, 0, 64},
          {2400, 0xE0, 0, 80}, {3168, 0xE0, 0, 80}, {3472, 0xE0, 0, 64}},
         {}, 5},
        // What the writer ends the loop's block with is the bend before the loop's end: one put
        // back to rest only by the next copy's first event is reset by the writer in every copy.
        {"a two-bar loop whose bend comes back to rest only on the next copy's first tick", 4, 2, 5, {note},
         {{0, 0xE0, 0, 64}, {864, 0xE0, 0, 80}, {1536, 0xE0, 0, 64}, {2400, 0xE0, 0, 80}, {3072, 0xE0, 0, 64}},
         {}, 5},
        // Loops all the same:
        {"a pan at tick 0 only", 4, 2, 4, {note}, {{0, 0xB0, 10, 30}}, {}, 1},
        {"a pan behind the note of every bar start", 4, 2, 4, {note, {0, 0xB0, 10, 0}, {384, 0xB0, 10, 40}}, {}, {}, 1},
        {"a bend back at rest in every bar", 4, 2, 4, {note, {96, 0xE0, 0, 80}, {400, 0xE0, 0, 64}}, {}, {}, 1},
        {"a bend up from every bar start, back at rest within the bar", 4, 2, 4,
         {note, {0, 0xE0, 0, 80}, {384, 0xE0, 0, 64}}, {}, {}, 1},
    };
    // Notes and the events after tick 0, which the load gives as the track holds them (tick 0
    // is the track's start settings); a program change's selector is the model's.
    const auto compared = [](const std::vector<Ev>& events) {
        std::vector<Ev> out;
        for (Ev e : events) {
            if ((e.status & 0xF0) == 0xC0) e.length = 0;
            if ((e.status & 0xF0) == 0x90 || e.time > 0) out.push_back(e);
        }
        std::stable_sort(out.begin(), out.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
        return out;
    };
    for (std::uint8_t model = kRolandE86Model; model <= kRolandVaModel; ++model) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            rolandtest::SetUpDestination(model);
            std::vector<std::uint8_t> header = RolandKeptHeader();
            std::int32_t measureAt = 0;
            GetRolandPartMeasure(header, 1, 0, &measureAt);
            header[static_cast<std::size_t>(measureAt)] = c.numerator;
            header[static_cast<std::size_t>(measureAt) + 1] = c.exponent;
            StoreRolandKeptHeader(header);
            const std::int32_t bar = 768 * c.numerator / (1 << c.exponent);
            const std::int32_t rolandBar = bar * 5 / 8;
            // Within a tick the track's own events come first: a setting of tick 0 before the
            // first note is the track's start, one behind it plays after the note.
            std::vector<Ev> drums, track = c.once;
            for (int b = 0; b < c.bars; ++b) {
                drums.push_back({bar * b, 0x90, static_cast<std::uint8_t>(b % 2 == 0 ? 36 : 38), 100, 2});
                for (Ev e : c.bar) {
                    e.time += bar * b;
                    track.push_back(e);
                }
            }
            std::stable_sort(track.begin(), track.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
            FillOtherParts();   // else the intros take these tracks, written whole first, and Original shares them
            PutTrack(2, 0, drums, c.bars * rolandBar);
            PutTrack(2, 2, track, c.bars * rolandBar);
            for (int s = 0; s < 24; ++s) StyleHeaders(2, s).LengthTicks = c.bars * bar, StyleHeaders(2, s).LengthBars = c.bars;
            OptimizeSize = kTrue;
            const Bytes image = rolandtest::SaveImage();
            Bytes stl = image;
            if (model >= kRolandG1000Model) MapRolandSthToStl(stl);
            // The E-600/500/300 writes no loops.
            EXPECT_EQ(GetRolandTrackLength(stl, 1, 0, 2, 0), (model == kRolandE500Model ? c.bars : c.loopBars) * rolandBar);
            std::vector<Ev> expected = track;
            expected.insert(expected.end(), c.gained.begin(), c.gained.end());
            ASSERT_TRUE(rolandtest::LoadImage(image, model));
            EXPECT_EQ(compared(TrackEvents(StyleData, 2, 2)), compared(expected));
        }
    }
}

TEST_F(RolandEncode, TracksOfEqualEventsButOtherHeadersKeepTheirOwnBlocks) {
    // Where the events leave a setting open, the header gives it: a block the two tracks
    // shared would start both with the first one's settings.
    FillOtherParts();
    const std::vector<Ev> notes = {{0, 0x90, 60, 100, 96}, {384, 0x90, 64, 100, 96}};
    PutTrack(2, 2, notes, 480);
    PutTrack(2, 10, notes, 480);
    StyleHeaders(2, 2).Pan = 20, StyleHeaders(2, 2).Volume = 60;
    StyleHeaders(2, 10).Pan = 100, StyleHeaders(2, 10).Volume = 90;
    OptimizeSize = kTrue;
    const Bytes image = Image();
    DestinationModel = kRolandG800Model;
    EXPECT_NE(GetRolandTrackPointer(image, 1, 0, 2, 1), GetRolandTrackPointer(image, 1, 0, 2, 0));
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    EXPECT_EQ(StyleHeaders(2, 2).Pan, 20);
    EXPECT_EQ(StyleHeaders(2, 2).Volume, 60);
    EXPECT_EQ(StyleHeaders(2, 10).Pan, 100);
    EXPECT_EQ(StyleHeaders(2, 10).Volume, 90);
}

TEST_F(RolandEncode, SharedTracksOfAnSthNameTheirOwner) {
    rolandtest::SetUpDestination(kRolandG1000Model);
    FillOtherParts();
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    PutTrack(2, 10, {{0, 0x90, 60, 100, 96}}, 480);
    OptimizeSize = kTrue;
    const Bytes image = Image();
    const std::int32_t owner = RolandTableIndex(1, 0, 2, 0);
    const std::int32_t shared = RolandTableIndex(1, 0, 2, 1);
    EXPECT_EQ((image[130 + 2 * owner] << 8) | image[131 + 2 * owner], 0x8000 + owner);
    EXPECT_EQ((image[130 + 2 * shared] << 8) | image[131 + 2 * shared], owner);
    EXPECT_EQ((image[128] << 8) | image[129], static_cast<int>(image.size()) - 3242);
}

TEST_F(RolandEncode, OddLengthGetsItsOwnMeasure) {
    // 540 Roland ticks in 4/4: nine eighths, in both tracks of the part.
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 540);
    PutTrack(2, 5, {{0, 0x90, 64, 100, 96}}, 540);
    const Bytes image = Image();
    EXPECT_EQ(GetRolandPartMeasure(image, 1, 0), 0x0309);
    DestinationModel = kRolandG800Model;
    const std::vector<RolandEvent> events = FileEvents(image, GetRolandTrackPointer(image, 1, 0, 2, 0));
    int total = 0;
    for (const RolandEvent& e : events) total += e.b[0];
    EXPECT_EQ(total, 540);
}

TEST_F(RolandEncode, SpareSlotsByModel) {
    PutTrack(4, 2, {{0, 0x90, 60, 100, 96}}, 480);   // Variation Basic: slot 2
    const Bytes g800 = Image();
    const std::size_t variation = static_cast<std::size_t>(48 * 2 + 3 * 2), spare = variation + 3;
    EXPECT_EQ(std::vector<std::uint8_t>(g800.begin() + 58 + 4 * spare, g800.begin() + 62 + 4 * spare),
              std::vector<std::uint8_t>(g800.begin() + 58 + 4 * variation, g800.begin() + 62 + 4 * variation));
    rolandtest::SetUpDestination(kRolandE86Model);
    PutTrack(4, 2, {{0, 0x90, 60, 100, 96}}, 480);
    const Bytes e86 = Image();
    EXPECT_EQ(std::vector<std::uint8_t>(e86.begin() + 58 + 4 * spare, e86.begin() + 62 + 4 * spare),
              std::vector<std::uint8_t>(4, 0xFF));
}

TEST_F(RolandEncode, EmptyPartsTakeTheTracksAndMeasureOfTheirDonor) {
    // Each part of the style a note of its own key in track 2; the donor's measure is 2/4.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> filled;   // besides Original Basic
        std::uint8_t empty;
        std::uint8_t donor;
    };
    const std::vector<Case> cases = {
        {"Fill to Original Basic from Fill to Variation Basic", {8}, 6, 8},
        {"Fill to Original Advanced from Fill to Variation Advanced", {9}, 7, 9},
        {"Fill to Variation Basic from Fill to Original Basic", {6}, 8, 6},
        {"Fill to Variation Advanced from Fill to Original Advanced", {7}, 9, 7},
        {"Fill to Original Advanced, no fill: Original Basic", {6, 8}, 7, 2},
        {"Intro Advanced from Original Basic", {9}, 1, 2},
        {"Ending Advanced from Original Basic", {0, 1}, 11, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rolandtest::SetUpDestination(kRolandG800Model);
        PutTrack(2, 2, {{0, 0x90, 42, 100, 96}}, 480);
        for (const std::uint8_t p : c.filled) PutTrack(p, 2, {{0, 0x90, static_cast<std::uint8_t>(40 + p), 100, 96}}, 480);
        std::vector<std::uint8_t> header = RolandKeptHeader();
        std::int32_t at = 0;
        GetRolandPartMeasure(header, c.donor / 2, c.donor % 2, &at);
        PutU16LE(header, static_cast<std::size_t>(at), 0x0202);
        StoreRolandKeptHeader(header);
        const Bytes image = Image();
        EXPECT_EQ(GetRolandPartMeasure(image, c.empty / 2, c.empty % 2), 0x0202);
        ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
        EXPECT_EQ(NotesOf(TrackEvents(StyleData, c.empty, 2)),
                  (std::vector<Ev>{{0, 0x90, static_cast<std::uint8_t>(40 + c.donor), 100, 96}}));
    }
}

// With the "auto_vari" option the save empties, in a Basic part whose accompaniment tracks
// all equal its Advanced part's, the track of the highest program; on the E-600/500/300 every
// converted intro, fill and ending is such a pair. The save tells it as the other makers do: in
// the status line, in the error log with the file's name, and in a box that names the log. No
// other note is lost, and without the option nothing is emptied or told.
TEST(RolandAutoVari, ATrackTheSaveEmptiesIsTold) {
    const std::uint8_t programs[6] = {10, 20, 50, 30, 40, 5};   // tracks 2 to 7: ACC3 goes
    for (const std::uint8_t model : {kRolandE86Model, kRolandE500Model}) {
        for (const bool autoVari : {true, false}) {
            SCOPED_TRACE("model " + std::to_string(model) + (autoVari ? ", auto_vari" : ", no auto_vari"));
            rolandtest::SetUpDestination(model);
            testing::TempFolder home;
            setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
            for (std::uint8_t p = 0; p < 12; ++p) {
                PutTrack(p, 0, {{0, 0x90, 36, 100, 2}}, 480);
                if (p > 1) PutTrack(p, 2, {{0, 0x90, static_cast<std::uint8_t>(40 + p), 100, 96}}, 480);
            }
            for (std::uint8_t p = 0; p < 2; ++p)
                for (std::uint8_t t = 2; t <= 7; ++t) {
                    PutTrack(p, t, {{0, 0xC0, programs[t - 2], 0, 0}, {0, 0x90, static_cast<std::uint8_t>(60 + t), 100, 96}}, 480);
                    StyleHeaders(p, t).Sound = programs[t - 2];
                }
            std::vector<std::vector<Ev>> before;
            for (int p = 0; p < 12; ++p)
                for (int s = 0; s < 24; ++s) before.push_back(NotesOf(TrackEvents(StyleData, p, s)));
            AutoVari = autoVari ? kTrue : kFalse;
            const std::string path = home.File("AUTO.STL");
            Fake().dialogs.fileAnswers.push_back({true, path, 1});
            std::string extension = ".STL";
            ASSERT_TRUE(SaveRolandStyle(extension));
            const std::string told = "Intro Basic (same as Intro Advanced): emptied ACC3";
            const std::string status = GetStatusText(CurrentPage);
            std::ifstream in(ErrorLogPath(), std::ios::binary);
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string box;
            for (const MessageBoxView& m : Fake().dialogs.messages)
                if (m.text.find("Automatic Variations") != std::string::npos) box += m.text;
            if (autoVari) {
                EXPECT_NE(status.find("Automatic Variations made equal parts different: " + told), std::string::npos) << status;
                EXPECT_NE(log.find("Save " + path + ": Automatic Variations made equal parts different: " + told),
                          std::string::npos) << log;
                EXPECT_NE(box.find("\r\n" + told), std::string::npos) << box;
                EXPECT_NE(box.find(ErrorLogPath()), std::string::npos) << box;
            } else {
                EXPECT_EQ(status.find("Automatic Variations"), std::string::npos) << status;
                EXPECT_EQ(log.find("Automatic Variations"), std::string::npos) << log;
                EXPECT_EQ(box, "");
            }
            ASSERT_TRUE(rolandtest::LoadImage(rolandtest::ReadFile(path), model));
            std::size_t k = 0;
            for (int p = 0; p < 12; ++p)
                for (int s = 0; s < 24; ++s) {
                    const std::vector<Ev> expected = autoVari && p == 0 && s == 4 ? std::vector<Ev>{} : before[k];
                    ++k;
                    EXPECT_EQ(NotesOf(TrackEvents(StyleData, p, s)), expected) << "part " << p << " slot " << s;
                }
            unsetenv("XDG_DATA_HOME");
        }
    }
}

// With "inend7thmajor" the save replaces the seventh group of the intros and endings by the
// major one. Each part where that changes a track is told in the box of the automatic
// variations, a line for each part that names the tracks it changes; the error log keeps the
// lines. A seventh track that plays as its major one already, or that stays empty, is no
// change; without the option nothing is replaced or told.
TEST(RolandSeventhAsMajor, ThePartsWhoseSeventhGroupTheSaveReplacesAreTold) {
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "inend7thmajor" : "no inend7thmajor");
        rolandtest::SetUpDestination(kRolandG800Model);
        testing::TempFolder home;
        setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
        // The seventh drums of every part equal its major drums.
        for (std::uint8_t p = 0; p < 12; ++p)
            for (const std::uint8_t slot : {0, 16}) PutTrack(p, slot, {{0, 0x90, 36, 100, 2}}, 480);
        // Intro Basic: its seventh ACC1 plays other notes than its major ACC1, its seventh
        // ACC3 has no major track, and neither group has an ACC2.
        PutTrack(0, 2, {{0, 0x90, 60, 100, 96}}, 480);
        PutTrack(0, 18, {{0, 0x90, 70, 100, 96}}, 480);
        PutTrack(0, 20, {{0, 0x90, 72, 100, 96}}, 480);
        // Ending Advanced: a seventh group that equals its major one in every track.
        for (const std::uint8_t slot : {3, 19}) PutTrack(11, slot, {{0, 0x90, 64, 100, 96}}, 480);
        // The automatic variations empty a track of Intro Basic too: one box tells both.
        for (std::uint8_t t = 2; t <= 7; ++t)
            for (const std::uint8_t p : {2, 3}) PutTrack(p, t, {{0, 0x90, static_cast<std::uint8_t>(50 + t), 100, 96}}, 480);
        InEnd7thMajor = option ? kTrue : kFalse;
        AutoVari = kTrue;
        const std::string path = home.File("SEVENTH.STL");
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        std::string extension = ".STL";
        ASSERT_TRUE(SaveRolandStyle(extension));
        const std::string told = "Intro Basic: the 7th group replaced by the Maj group, which changes ACC1, ACC3";
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> boxes;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find(path) != std::string::npos) boxes.push_back(m.text);
        ASSERT_EQ(boxes.size(), 1u) << "one box tells the save's changes";
        const std::string& box = boxes[0];
        // Where both options changed parts, each line names the one that changed it.
        EXPECT_NE(box.find(std::string(option ? "\r\nAutomatic Variations: " : "\r\n") + "Original Basic (same as Original Advanced): emptied"),
                  std::string::npos) << box;
        const std::string status = GetStatusText(CurrentPage);
        if (option) {
            EXPECT_NE(box.find("options of the Options menu changed these parts:"), std::string::npos) << box;
            EXPECT_NE(box.find("\r\nIntro/Ending 7th as Major: " + told + "\r\n"), std::string::npos) << box;
            EXPECT_NE(log.find("Save " + path + ": Intro/Ending 7th as Major: " + told + "\r\n"), std::string::npos) << log;
            EXPECT_NE(status.find("Intro/Ending 7th as Major: " + told), std::string::npos) << status;
            EXPECT_NE(box.find(ErrorLogPath()), std::string::npos) << box;
        }
        // No other part is named: not the intro whose seventh group plays as its major one,
        // not the parts without a seventh track of their own.
        for (const char* other : {"Intro Advanced:", "Ending Basic:", "Ending Advanced:", "DRUMS", "ACC2"})
            EXPECT_EQ(box.find(other), std::string::npos) << other << " in " << box;
        if (!option) {
            EXPECT_EQ(box.find("7th"), std::string::npos) << box;
            EXPECT_EQ(log.find("7th"), std::string::npos) << log;
        }
        ASSERT_TRUE(rolandtest::LoadImage(rolandtest::ReadFile(path), kRolandG800Model));
        const std::vector<Ev> seventh = option ? NotesOf(TrackEvents(StyleData, 0, 2)) : std::vector<Ev>{{0, 0x90, 70, 100, 96}};
        EXPECT_EQ(NotesOf(TrackEvents(StyleData, 0, 18)), seventh);
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(RolandSpareSlots, MeasureWordsOfTheSpareSlotsAreCopies) {
    // Variation (slot 2) and Fill to Variation (slot 5), both levels, each a measure of its own;
    // slots 3 and 6 carry the same words, in every model's layout.
    for (std::uint8_t model = kRolandE86Model; model <= kRolandVaModel; ++model) {
        SCOPED_TRACE(static_cast<int>(model));
        rolandtest::SetUpDestination(model);
        FillOtherParts();
        // 2/4, 2/2, 2/8 and 4/8 (high byte the exponent): the one-bar tracks of 480 ticks are whole bars.
        const std::vector<std::pair<std::uint8_t, std::int32_t>> measures = {{4, 0x0202}, {5, 0x0102}, {8, 0x0302}, {9, 0x0304}};
        std::vector<std::uint8_t> header = RolandKeptHeader();
        for (const auto& [part, word] : measures) {
            std::int32_t at = 0;
            GetRolandPartMeasure(header, part / 2, part % 2, &at);
            PutU16LE(header, static_cast<std::size_t>(at), word);
        }
        StoreRolandKeptHeader(header);
        Bytes image = rolandtest::SaveImage();
        if (model >= kRolandG1000Model) MapRolandSthToStl(image);
        const auto word = [&](std::size_t at) { return image[at] | image[at + 1] << 8; };
        EXPECT_EQ(word(36), 0x0202);
        EXPECT_EQ(word(38), 0x0102);
        EXPECT_EQ(word(48), 0x0302);
        EXPECT_EQ(word(50), 0x0304);
    }
}

TEST_F(RolandEncode, G800PartSizeTableIsRebuiltWhateverTheKeptHeaderHeld) {
    // A kept header whose bytes 3130-3193 hold anything (another model's data area): the
    // G-800 file has its part sizes there, the rest zero.
    std::vector<std::uint8_t> header = RolandKeptHeader();
    header.resize(kRolandHeaderBytes, 0);
    std::fill(header.begin() + 3130, header.begin() + 3194, 0xAA);
    StoreRolandKeptHeader(header);
    FillOtherParts();
    std::vector<Ev> notes;
    for (int i = 0; i < 40; ++i) notes.push_back({48 * i, 0x90, 60, 100, 24});
    PutTrack(2, 2, notes, 1920);
    const Bytes image = Image();
    std::int32_t originalBasic = 0;
    DestinationModel = kRolandG800Model;
    for (std::uint8_t c = 0; c < 3; ++c)
        for (std::uint8_t t = 0; t < 8; ++t)
            if (GetRolandTrackPointer(image, 1, 0, t, c) != -1) originalBasic += GetRolandTrackSize(image, 1, 0, t, c);
    ASSERT_GE(originalBasic, 64);
    const auto word = [&](std::size_t at) { return image[at] << 8 | image[at + 1]; };
    EXPECT_EQ(word(3130 + 2 * 1), originalBasic / 64);
    EXPECT_EQ(word(3146 + 2 * 1), originalBasic / 64);
    for (const std::size_t slot : {3u, 6u}) {
        EXPECT_EQ(word(3130 + 2 * slot), 0);
        EXPECT_EQ(word(3146 + 2 * slot), 0);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 3162, image.begin() + 3194), std::vector<std::uint8_t>(32, 0));
}

TEST_F(RolandEncode, E500WritesRestTracksForItsEmptyTracks) {
    rolandtest::SetUpDestination(kRolandE500Model);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    const Bytes image = Image();
    DestinationModel = kRolandE500Model;
    // Drums of Original Basic are empty: a rest track of the end event only, one bar long.
    const std::int32_t pointer = GetRolandTrackPointer(image, 1, 0, 0, 0);
    ASSERT_GT(pointer, 0);
    EXPECT_EQ(GetRolandTrackSize(image, 1, 0, 0, 0), 6);
    EXPECT_EQ(GetRolandTrackLength(image, 1, 0, 0, 0), 480);
    EXPECT_EQ(image[static_cast<std::size_t>(pointer) + 1], 143);
    // Track 6 has no rest track.
    EXPECT_EQ(GetRolandTrackPointer(image, 1, 0, 6, 0), -1);
    EXPECT_EQ(image[11], '5');
}

TEST_F(RolandEncode, StylesBeyondTheFormatFailWithAReason) {
    // 150 bars of 1/4, one note each: more bars than a track may have.
    std::vector<std::uint8_t> header = RolandKeptHeader();
    PutU16LE(header, 24 + 4 * 1, 0x0201);
    StoreRolandKeptHeader(header);
    std::vector<Ev> notes;
    for (int b = 0; b < 150; ++b) notes.push_back({192 * b, 0x90, 60, 100, 96});
    PutTrack(2, 2, notes, 150 * 120);
    RolandBuildFailure failure;
    EXPECT_EQ(BuildRolandStyleFile(&failure), 0);
    EXPECT_NE(failure.why.find("145 bars"), std::string::npos) << failure.why;
    EXPECT_EQ(failure.bytesNeeded, 0);

    // Tracks beyond the file's bytes first, then that track (track 7 comes last): the build
    // ends at it before the file's size is known, and tells that limit, not a size.
    rolandtest::SetUpDestination(kRolandG800Model);
    OptimizeSize = kFalse;
    StoreRolandKeptHeader(header);
    std::uint8_t key = 40;
    for (const std::uint8_t p : {4, 5, 6, 7, 8})
        for (const std::uint8_t slot : {2, 3, 4}) {
            std::vector<Ev> dense;
            for (int i = 0; i < 1536; ++i) dense.push_back({8 * i, 0x90, static_cast<std::uint8_t>(key + i % 3), 100, 8});
            PutTrack(p, slot, dense, 7680);
            ++key;
        }
    PutTrack(2, 7, notes, 150 * 120);
    failure = {};
    EXPECT_EQ(BuildRolandStyleFile(&failure), 0);
    EXPECT_NE(failure.why.find("145 bars"), std::string::npos) << failure.why;
    EXPECT_EQ(failure.bytesNeeded, 0);
    EXPECT_EQ(RolandBuildFailureText(failure).rfind(MessageTexts[kRolandLimitText], 0), 0u);
}

TEST_F(RolandEncode, TheLargestFileFitsAndOneNoteMoreFails) {
    // Thirteen tracks of 16 bars, a note every 5 Roland ticks, fill the file to about 124 KB;
    // one more track is tuned note by note (6 bytes each) to the last byte the format holds.
    // On the E-600/500/300 the file ends with the rest tracks of its empty tracks, so there
    // the one note more pushes a rest track beyond the end.
    const auto fill = [](std::uint8_t key) {
        std::vector<Ev> notes;
        for (int i = 0; i < 1536; ++i) notes.push_back({8 * i, 0x90, static_cast<std::uint8_t>(key + i % 3), 100, 8});
        return notes;
    };
    struct Slot {
        std::uint8_t part, slot;
    };
    struct Case {
        const char* what;
        std::uint8_t model;
        std::vector<Slot> filled;   // the thirteen big tracks
        Slot tuned;
        std::vector<Slot> small;    // small tracks of one note, added as the tuning needs
        bool restTrackLast;         // the track beyond the end is a rest track
    };
    const std::vector<Case> cases = {
        {"E-96/86/66", kRolandE86Model,
         {{2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 18}, {2, 19}, {2, 20}},
         {2, 21}, {{3, 2}, {3, 3}, {3, 4}}, false},
        {"E-600/500/300, rest tracks last", kRolandE500Model,
         {{2, 1}, {2, 2}, {2, 3}, {2, 9}, {2, 10}, {2, 11}, {2, 17}, {2, 18}, {2, 19}, {3, 1}, {3, 2}, {3, 3}, {3, 9}},
         {3, 10}, {{4, 1}, {4, 2}, {4, 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int crossing = 0;   // notes across a bar line: 9 bytes with their bar-section entry
        int extra = 0;      // small tracks of one note
        const auto build = [&](int tuning) {
            rolandtest::SetUpDestination(c.model);
            OptimizeSize = kFalse;
            // Every other part a note in track 2 of its own, so that no part is filled from
            // Original Basic.
            for (const std::uint8_t p : {0, 1, 6, 7, 8, 9, 10, 11})
                PutTrack(p, 2, {{0, 0x90, static_cast<std::uint8_t>(40 + p), 90, 48}}, 480);
            int n = 0;
            for (const Slot& f : c.filled) PutTrack(f.part, f.slot, fill(static_cast<std::uint8_t>(40 + n++)), 7680);
            std::vector<Ev> notes;
            for (int i = 0; i < tuning; ++i) notes.push_back({8 * i, 0x90, 70, 100, 8});
            for (int i = 0; i < crossing; ++i) notes.push_back({768 * (15 - i) - 8, 0x90, 71, 100, 16});
            std::stable_sort(notes.begin(), notes.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
            PutTrack(c.tuned.part, c.tuned.slot, notes, 7680);
            for (int i = 0; i < extra; ++i) PutTrack(c.small[static_cast<std::size_t>(i)].part, c.small[static_cast<std::size_t>(i)].slot, {{0, 0x90, 60, 100, 8}}, 7680);
            // The part lengths the E-600/500/300's drum tracks give: 16 bars.
            for (const std::uint8_t p : {2, 3, 4}) StyleHeaders(p, 0).LengthBars = 16;
            RolandBuildFailure failure;
            const std::int32_t size = BuildRolandStyleFile(&failure);
            return std::make_pair(size, failure);
        };
        const std::int32_t one = build(1).first;
        ASSERT_GT(one, 100000);
        ASSERT_LT(one, kRolandSaveBufferBytes);
        ASSERT_EQ(build(1536).first, 0);
        // A note more adds 6 bytes, or none where it takes the place of a no-op; a note across a
        // bar line 9; a small track more some 150. Of the largest files one reaches the last byte.
        int most = 1;
        const auto largest = [&] {
            most = 1;
            int fails = 1536;
            while (fails - most > 1) {
                const int k = (most + fails) / 2;
                (build(k).first > 0 ? most : fails) = k;
            }
            return build(most).first == 131073;
        };
        bool exact = false;
        for (extra = 0; extra <= static_cast<int>(c.small.size()) && !exact; ++extra)
            for (crossing = 0; crossing < 2 && !exact; ++crossing) exact = largest();
        ASSERT_TRUE(exact);
        --extra, --crossing;
        const auto [size, fitting] = build(most);
        ASSERT_EQ(size, 131073) << fitting.why;   // bytes 0 to 131072, the highest pointer
        const Bytes image(SaveBuffer.begin(), SaveBuffer.begin() + size);
        ASSERT_TRUE(rolandtest::LoadImage(image, c.model));
        EXPECT_EQ(NotesOf(TrackEvents(StyleData, c.tuned.part, c.tuned.slot)).size(), static_cast<std::size_t>(most + crossing));
        // One note more: refused, with the bytes the file would take (a note is 6 bytes, or 9
        // across a bar line) and the first track that lies beyond them.
        const auto [tooBig, failure] = build(most + 1);
        EXPECT_EQ(tooBig, 0);
        EXPECT_GT(failure.bytesNeeded, 131073) << failure.why;
        EXPECT_LE(failure.bytesNeeded, 131073 + 9) << failure.why;
        EXPECT_EQ(TrackIsEmpty(StyleData, failure.part, static_cast<std::uint8_t>(8 * failure.chord + failure.track)),
                  c.restTrackLast)
            << failure.why;
    }
}

// A track's block is stored only where it ends within the file's 131073 bytes (the save
// buffer holds no more); one that reaches past them is counted and leaves the buffer as it
// was, the bytes it would share with the file's end included.
TEST(RolandPlaceBlock, ABlockIsStoredOnlyWhereItEndsWithinTheFile) {
    struct Case {
        const char* what;
        std::int32_t position;
        std::size_t bytes;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"ends on the last byte", kRolandSaveBufferBytes - 6, 6, true},
        {"one byte past the end", kRolandSaveBufferBytes - 5, 6, false},
        {"starts on the last byte", kRolandSaveBufferBytes - 1, 6, false},
        {"starts past the end", kRolandSaveBufferBytes + 10, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveBuffer.assign(kRolandSaveBufferBytes, 0);
        const std::vector<std::uint8_t> block(c.bytes, 0xAB);
        std::int32_t position = c.position;
        EXPECT_EQ(PlaceRolandBlock(position, block), c.stored);
        EXPECT_EQ(position, c.position + static_cast<std::int32_t>(c.bytes)) << "counted either way";
        ASSERT_EQ(SaveBuffer.size(), static_cast<std::size_t>(kRolandSaveBufferBytes));
        const auto written = std::count(SaveBuffer.end() - 12, SaveBuffer.end(), std::uint8_t{0xAB});
        EXPECT_EQ(written, c.stored ? 6 : 0);
    }
}

TEST_F(RolandEncode, ATooBigStyleIsRefusedWithWhatDoesNotFitAndByHowMuch) {
    RolandBuildFailure failure;
    failure.bytesNeeded = 131173;
    failure.part = 11, failure.chord = 2, failure.track = 5;
    DestinationModel = kRolandE500Model;
    MessageTexts[kRolandTooBigText] = "%1 bytes, %2 more than %3: %4, %5, %6.";
    EXPECT_EQ(RolandBuildFailureText(failure), "131173 bytes, 100 more than 131073: Ending Advanced, 7th, ACC4.");
    // Another limit of the format: the heading and the limit.
    MessageTexts[kRolandLimitText] = "Does not fit: ";
    EXPECT_EQ(RolandBuildFailureText({"more than 145 bars", 0, 2, 0, 3}), "Does not fit: more than 145 bars");
}

TEST(RolandTemplates, CommittedTemplatesAreTheWritersOutput) {
    rolandtest::ResetWorld();
    const Bytes stl = BuildEmptyRolandTemplate(kRolandE86Model);
    EXPECT_EQ(stl, rolandtest::ReadFile(rolandtest::DataFolder() + "/init_rol/INIT.STL"));
    rolandtest::ResetWorld();
    const Bytes sth = BuildEmptyRolandTemplate(kRolandG1000Model);
    EXPECT_EQ(sth, rolandtest::ReadFile(rolandtest::DataFolder() + "/init_rol/INIT.STH"));
    EXPECT_EQ(DetectFileFormat(stl), kRolandE86Model);
    EXPECT_EQ(DetectFileFormat(sth), kRolandG1000Model);
    EXPECT_EQ(stl.size(), 3130u);
    EXPECT_EQ(sth.size(), 3242u);
}

TEST(RolandTemplates, TemplateLoadGivesAnEmptyRolandShape) {
    rolandtest::ResetWorld();
    AppPath = rolandtest::DataFolder();
    for (std::uint8_t model = 6; model <= 10; ++model) {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_EQ(LoadRolandStyle(), kTrue) << int(model);
        EXPECT_EQ(DestinationPartCount, 12);
        EXPECT_EQ(ChordGroups, 3);
        EXPECT_EQ(TracksPerChord, 8);
        EXPECT_EQ(StyleNameLength, model >= 9 ? 16 : 8);
        EXPECT_EQ(DestinationTempo, 120);
        for (int p = 0; p < 12; ++p) EXPECT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p)));
        EXPECT_FALSE(SoundList.empty());
        EXPECT_EQ(TrackRoleChannels[16], 9);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(RolandMemInfo, ReportsTwoSizesAndLeavesTheStyleAsItWas) {
    rolandtest::SetUpDestination(kRolandG800Model);
    std::vector<Ev> bars;
    for (int b = 0; b < 4; ++b) bars.push_back({768 * b, 0x90, 60, 100, 96});
    PutTrack(2, 2, bars, 1920);
    PutTrack(2, 3, bars, 1920);
    const std::vector<std::uint8_t> header = RolandKeptHeader();
    AutoVari = kTrue;
    Fake().dialogs.messages.clear();
    ShowRolandMemInfo();
    // The intros, fills and endings stay empty; the kept header and the options are as before.
    for (const std::uint8_t p : {0, 1, 3, 6, 7, 8, 9, 10, 11}) EXPECT_FALSE(StylePartHasData(p)) << int(p);
    EXPECT_EQ(RolandKeptHeader(), header);
    EXPECT_EQ(AutoVari, kTrue);
    EXPECT_EQ(OptimizeSize, kFalse);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const std::string text = Fake().dialogs.messages.back().text;
    // Two right-aligned sizes of six characters, the shared second one smaller.
    const std::string first = text.substr(text.size() - 6 - MessageTexts[154].size() - 6, 6);
    const std::string second = text.substr(text.size() - 6);
    EXPECT_GT(std::stoi(first), std::stoi(second)) << text;
}

}  // namespace
}  // namespace qv
