// What the pair search tells about the parts it changed: the record of each changed part,
// the line the user reads and its one report per save.
#include "model/identical_parts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/error_log.h"
#include "common/status_line.h"
#include "convert/track_names.h"
#include "model/track_clean.h"
#include "model_test_support.h"
#include "state/program_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace testing_model;

constexpr std::uint8_t kZ1000 = 37;
constexpr int kPerChord = 8;

class VariedPartsReport : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
        ResetStyle();
    }

    static void ResetStyle() {
        ResetAll();
        ForgetVariedParts();
        // A Z1000 style: two chord groups of eight slots, drums and percussion in 0 and 1.
        DestinationModel = kZ1000;
        TracksPerChord = kPerChord;
        ChordGroups = 2;
        DestinationPartCount = 14;
        TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
        MainParts[1] = 0;
        IntroParts[1] = 6;
        FillParts[1] = 7;
        EndingParts[1] = 13;
        StyleHeaders.Dim(13, 2 * kPerChord - 1);
        ClearStyleData();
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    }
    void TearDown() override {
        ForgetVariedParts();
        unsetenv("XDG_DATA_HOME");
    }

    static std::string Log() {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    qv::testing::TempFolder home_;
};

void Put(int part, int track, std::vector<MidiEvent> events, std::int32_t sound) {
    EventList list = Track(std::move(events));
    ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, track));
    StyleHeaders(part, track).Sound = sound;
}

bool Holds(int part, int track) { return StyleHeaders(part, track).EventCount >= 2; }

// A part of chord group 0: drums (kick and a conga, which the kit counts as percussion), a
// percussion track, and accompaniment tracks from slot 3 with these sounds.
void FillPart(int part, std::vector<std::int32_t> sounds, std::uint8_t variant = 0) {
    Put(part, 0, {Note(0, 36, 10), Note(96, 63, 10), Note(192, static_cast<std::uint8_t>(38 + variant), 10)}, 0);
    Put(part, 1, {Note(0, 70, 10)}, 0);
    for (std::size_t i = 0; i < sounds.size(); ++i)
        Put(part, static_cast<int>(3 + i), {Note(0, static_cast<std::uint8_t>(60 + i))}, sounds[i]);
}

// The record names exactly the tracks that held events before the search and hold none after,
// and the part whose drums lost notes; nothing is recorded for a pair that changed nothing.
TEST_F(VariedPartsReport, TheRecordNamesWhatTheSearchChanged) {
    struct Case {
        const char* what;
        std::function<void()> build;
        std::vector<VariedPart> expected;
    };
    const Case cases[] = {
        {"equal variations with three accompaniment tracks: the brass of the earlier one goes",
         [] {
             FillPart(0, {20, 61, 33});
             FillPart(1, {20, 61, 33});
         },
         {{0, 1, {4}, {}, false}}},
        {"two accompaniment tracks are kept: percussion track and percussion notes go",
         [] {
             FillPart(0, {20, 61});
             FillPart(1, {20, 61});
         },
         {{0, 1, {1}, {}, true}}},
        {"both chord groups lose their best track",
         [] {
             for (int p : {2, 3}) {
                 FillPart(p, {20, 61, 33});
                 Put(p, kPerChord + 0, {Note(0, 36, 10)}, 0);
                 for (int s = 3; s < 6; ++s) Put(p, kPerChord + s, {Note(0, 50)}, 70 + s);
             }
         },
         {{2, 3, {4, kPerChord + 5}, {}, false}}},
        {"equal fills: the later one changes", [] {
             FillPart(7, {10, 90});
             FillPart(8, {10, 90});
         },
         {{8, 7, {4}, {}, false}}},
        {"different parts", [] {
             FillPart(0, {20, 61, 33});
             FillPart(1, {20, 61, 33}, 1);
         },
         {}},
        {"empty parts are equal but nothing changes", [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStyle();
        c.build();
        std::vector<std::vector<bool>> before(14, std::vector<bool>(2 * kPerChord));
        for (int p = 0; p < 14; ++p)
            for (int t = 0; t < 2 * kPerChord; ++t) before[p][t] = Holds(p, t);

        FindIdenticalParts();

        const std::vector<VariedPart>& got = VariedParts();
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].part, c.expected[i].part);
            EXPECT_EQ(got[i].twin, c.expected[i].twin);
            EXPECT_EQ(got[i].emptiedTracks, c.expected[i].emptiedTracks);
            EXPECT_TRUE(got[i].markedTracks.empty());
            EXPECT_EQ(got[i].percussionMuted, c.expected[i].percussionMuted);
        }
        // Against the buffer itself: every track that lost its events is in the record.
        for (int p = 0; p < 14; ++p)
            for (int t = 0; t < 2 * kPerChord; ++t) {
                if (!before[p][t] || Holds(p, t)) continue;
                bool recorded = false;
                for (const VariedPart& v : got)
                    recorded = recorded || (v.part == p && std::count(v.emptiedTracks.begin(), v.emptiedTracks.end(), t) == 1);
                EXPECT_TRUE(recorded) << "part " << p << " track " << t << " emptied unrecorded";
            }
    }
}

TEST_F(VariedPartsReport, TheLineNamesPartsTracksAndTheOption) {
    const std::vector<VariedPart> varied = {
        {1, 2, {5, kPerChord + 5, 1}, {}, true},
        {8, 7, {kPerChord + 3}, {}, false},
    };
    EXPECT_EQ(DescribeVariedParts(varied, GetTrackName, GetChordTypeName),
              "Automatic Variations made equal parts different: Variation 2 (same as Variation 3): emptied ACC2 "
              "(Maj, Minor), PERC (Maj), muted the percussion notes of its drum track; Fill 2 (same as Fill 1): "
              "emptied ACC1 (Minor)");
    // Without labels the slots and chord groups are counted; one chord group needs no name.
    ChordGroups = 1;
    DestinationModel = 36;
    EXPECT_EQ(DescribeVariedParts({{3, 0, {4}, {}, false}}, GetTrackName, GetChordTypeName),
              "Automatic Variations made equal parts different: part 4 (same as part 1): emptied track 5");
    EXPECT_EQ(DescribeVariedParts({}, GetTrackName, GetChordTypeName), "");
}

// One save, one report: the status line and the log tell it, then the record is empty, so
// the next save (which finds the parts already different) tells nothing.
TEST_F(VariedPartsReport, ASaveReportsItsChangesOnce) {
    FillPart(0, {20, 61, 33});
    FillPart(1, {20, 61, 33});
    FindIdenticalParts();

    ASSERT_TRUE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName));
    const std::string status = GetStatusText(CurrentPage);
    // The option is named as the menu names it, never by its setting's key.
    EXPECT_NE(status.find("Automatic Variations"), std::string::npos) << status;
    EXPECT_EQ(status.find("auto_vari"), std::string::npos) << status;
    EXPECT_NE(status.find("Variation 1 (same as Variation 2): emptied ACCsub (Maj)"), std::string::npos) << status;
    const std::string log = Log();
    EXPECT_NE(log.find("Save /styles/ROAD.AL2: Automatic Variations made equal parts different: Variation 1"),
              std::string::npos) << log;
    EXPECT_TRUE(VariedParts().empty());

    ShowStatus(101, "other");
    FindIdenticalParts();
    EXPECT_FALSE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName));
    EXPECT_EQ(GetStatusText(CurrentPage), "  other");
    EXPECT_EQ(Log(), log);

    // A record forgotten before a save that does not search is not told by it.
    FillPart(4, {20, 61, 33});
    FillPart(5, {20, 61, 33});
    FindIdenticalParts();
    ForgetVariedParts();
    EXPECT_FALSE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName));
}

// A save that stops before its write forgets the records, the chord groups a Roland save noted
// as replaced among them: the next save, which may replace nothing, tells nothing of them.
TEST_F(VariedPartsReport, AForgottenRecordTellsNoReplacedChordGroup) {
    const ReplacedChordGroup replaced{6, 1, 0, {kPerChord + 3}};
    NoteReplacedChordGroup(replaced);
    ASSERT_TRUE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName)) << "a noted replacement is told";
    EXPECT_NE(Log().find("Save /styles/ROAD.AL2: Intro/Ending 7th as Major: "), std::string::npos) << Log();

    ShowStatus(101, "other");
    const std::string log = Log();
    NoteReplacedChordGroup(replaced);
    ForgetVariedParts();
    EXPECT_FALSE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName));
    EXPECT_EQ(GetStatusText(CurrentPage), "  other");
    EXPECT_EQ(Log(), log);
}

// In the language loaded the status line tells it in that language's words; the error log
// keeps its English line.
TEST_F(VariedPartsReport, TheStatusSpeaksTheLanguageAndTheLogStaysEnglish) {
    const std::string kept = ProgramTexts[229];
    ProgramTexts[229] = "Automatische Variationen haben gleiche Parts verschieden gemacht:|wie|geleert|ausgeschaltet|"
                        "Perkussionsnoten der Schlagzeugspur stummgeschaltet|Spur|Akkordgruppe";
    FillPart(0, {20, 61, 33});
    FillPart(1, {20, 61, 33});
    FindIdenticalParts();
    ASSERT_TRUE(ReportVariedParts("/styles/ROAD.AL2", GetTrackName, GetChordTypeName));
    ProgramTexts[229] = kept;
    const std::string status = GetStatusText(CurrentPage);
    EXPECT_EQ(status.find("  Automatische Variationen haben gleiche Parts verschieden gemacht: Variation 1 (wie Variation 2): geleert "), 0u)
        << status;
    const std::string log = Log();
    EXPECT_NE(log.find("Save /styles/ROAD.AL2: Automatic Variations made equal parts different: Variation 1 (same as Variation 2): "
                       "emptied "),
              std::string::npos) << log;
    EXPECT_EQ(log.find("Automatische"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv
