// The finishing of a conversion into a Solton or Ketron style, on small styles built in code:
// the lengths the pattern files hold, the levels, the header's flags and the keys the
// keyboard plays a sound on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "makers/solton/solton_tables.h"
#include "makers/solton/solton_test_support.h"

namespace qv {
namespace {

using namespace soltontest;

// A destination of the model holding what a conversion leaves: 4/4, no double fill asked.
void SetUpConverted(std::uint8_t model) {
    SetUpDestination(model);
    SourceTimeSignature = TimeSignature{4, 3, 4};
    DestinationTimeSignature = SourceTimeSignature;
    BarTicks = 768;
    StyleName = "Pop";
    AllowDoubleFill = 0;
    ComposerParaTable.At(0, IsKetronModel(model) ? kKetronFlagsAt : kMs50FlagsAt) = 0xFF;
}

// Every track of the part is `bars` long.
void SetBars(int part, int bars) {
    for (int s = 0; s < ChordGroups * TracksPerChord; ++s) {
        StyleHeaders(part, s).LengthBars = static_cast<std::int16_t>(bars);
        StyleHeaders(part, s).LengthTicks = bars * 768;
    }
}

// A note at each of the times, 48 ticks long.
std::vector<Ev> NotesAt(std::uint8_t note, std::initializer_list<std::int32_t> times) {
    std::vector<Ev> events;
    for (const std::int32_t t : times) events.push_back({t, 0x90, note, 100, 48});
    return events;
}

std::vector<std::int32_t> TimesOf(int part, int slot) {
    std::vector<std::int32_t> times;
    for (const Ev& e : TrackEvents(StyleData, part, slot))
        if ((e.status & 0xF0) == 0x90) times.push_back(e.time);
    return times;
}

std::vector<std::int32_t> NotesOf(int part, int slot) {
    std::vector<std::int32_t> notes;
    for (const Ev& e : TrackEvents(StyleData, part, slot))
        if ((e.status & 0xF0) == 0x90) notes.push_back(e.data1);
    return notes;
}

// The bar counts of every track header of the part, which must all be the part's.
void ExpectPartBars(int part, int bars) {
    for (int s = 0; s < ChordGroups * TracksPerChord; ++s) EXPECT_EQ(StyleHeaders(part, s).LengthBars, bars) << "part " << part << " slot " << s;
}

TEST(SoltonFinish, FitsLengthsLevelsFlagsAndKeysToThePatternFile) {
    using Ms = std::uint8_t;
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint8_t source;
        std::function<void()> build;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"main variations of 2, 4 and 3 bars, one without drums, all play 4 bars", kSoltonMs50Model, 33,
         [] {
             SetBars(0, 2);
             PutTrack(0, 0, 0, NotesAt(36, {0, 768}));
             PutTrack(0, 0, 1, NotesAt(40, {0, 768}));
             SetBars(1, 4);
             PutTrack(1, 0, 0, NotesAt(36, {0, 768, 1536, 2304}));
             SetBars(2, 3);
             PutTrack(2, 0, 1, NotesAt(43, {0, 768, 1536}));
             SetBars(3, 4);
             PutTrack(3, 0, 0, NotesAt(36, {0}));
         },
         [] {
             for (int m = 0; m < 4; ++m) ExpectPartBars(m, 4);
             EXPECT_EQ(TimesOf(0, 1), (std::vector<std::int32_t>{0, 768, 1536, 2304}));
             EXPECT_EQ(TimesOf(2, 1), (std::vector<std::int32_t>{0, 768, 1536, 2304}));
         }},
        {"a two-four style of even parts becomes four-four, its mains made equal in four-four bars", kKetronX1Model, 33,
         [] {
             SourceTimeSignature = DestinationTimeSignature = TimeSignature{2, 1, 4};
             BarTicks = 384;
             for (int p = 0; p < 15; ++p) SetBars(p, 2);
             for (int s = 0; s < 24; ++s) StyleHeaders(0, s).LengthBars = 4;
             PutTrack(0, 0, 2, NotesAt(40, {0, 384, 768, 1152}));
             PutTrack(1, 0, 2, NotesAt(43, {0, 384}));
             PutTrack(7, 0, 0, NotesAt(38, {0, 400}));
         },
         [] {
             EXPECT_EQ(DestinationTimeSignature.Numerator, 4);
             EXPECT_EQ(BarTicks, 768);
             ExpectPartBars(0, 2);
             ExpectPartBars(1, 2);
             ExpectPartBars(7, 1);
             EXPECT_EQ(TimesOf(1, 2), (std::vector<std::int32_t>{0, 384, 768, 1152}));
             EXPECT_EQ(TimesOf(7, 0), (std::vector<std::int32_t>{0, 400}));
         }},
        {"a part whose drum track holds nothing takes its longest track's length", kKetronX1Model, 33,
         [] {
             SetBars(4, 1);
             StyleHeaders(4, 2).LengthBars = 2;
             StyleHeaders(4, 2).LengthTicks = 1536;
             PutTrack(4, 0, 2, NotesAt(40, {0, 1200}));
         },
         [] {
             ExpectPartBars(4, 2);
             EXPECT_EQ(TimesOf(4, 2), (std::vector<std::int32_t>{0, 1200}));
         }},
        {"fills of 1, 2 and 3 bars keep their last bar", kSoltonMs50Model, 33,
         [] {
             SetBars(6, 1);
             PutTrack(6, 0, 0, NotesAt(38, {0, 400}));
             SetBars(7, 2);
             PutTrack(7, 0, 0, NotesAt(38, {0, 700, 768 + 96}));
             SetBars(8, 3);
             PutTrack(8, 0, 0, NotesAt(38, {0, 768, 1536 + 48}));
         },
         [] {
             ExpectPartBars(6, 1);
             ExpectPartBars(7, 1);
             ExpectPartBars(8, 1);
             EXPECT_EQ(TimesOf(6, 0), (std::vector<std::int32_t>{0, 400}));
             EXPECT_EQ(TimesOf(7, 0), (std::vector<std::int32_t>{96}));
             EXPECT_EQ(TimesOf(8, 0), (std::vector<std::int32_t>{48}));
         }},
        {"a double fill: 8/4, halved bars, a 3-bar fill keeps its last two bars as one", kSoltonMs50Model, 33,
         [] {
             AllowDoubleFill = 1;
             Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
             for (const int main : {0, 1, 2, 3}) SetBars(main, 2);
             PutTrack(0, 0, 0, NotesAt(36, {0, 768}));
             for (const int fill : {6, 7, 8}) SetBars(fill, 3);
             PutTrack(6, 0, 0, NotesAt(38, {0, 768 + 48, 1536 + 48}));
         },
         [] {
             EXPECT_EQ(DestinationTimeSignature.Numerator, 8);
             EXPECT_EQ(BarTicks, 1536);
             ExpectPartBars(0, 1);
             ExpectPartBars(6, 1);
             EXPECT_EQ(TimesOf(0, 0), (std::vector<std::int32_t>{0, 768}));
             EXPECT_EQ(TimesOf(6, 0), (std::vector<std::int32_t>{48, 768 + 48}));
         }},
        {"drums at 96 and the other tracks at 76, MS 40/50 kit 0", kSoltonMs50Model, 33,
         [] { PutTrack(0, 0, 0, NotesAt(36, {0})); },
         [] {
             EXPECT_EQ(StyleHeaders(0, 0).Volume, 96);
             EXPECT_EQ(StyleHeaders(4, 5).Volume, 96);
             EXPECT_EQ(StyleHeaders(0, 1).Volume, 76);
         }},
        {"the MS 40/50 brush kit 7 keeps its drums at 76", kSoltonMs50Model, 33,
         [] {
             StyleHeaders(0, 0).Sound = 7;
             PutTrack(0, 0, 0, NotesAt(36, {0}));
         },
         [] { EXPECT_EQ(StyleHeaders(0, 0).Volume, 76); }},
        {"the Ketron kit 56 keeps its drums at 76, the second drum track too", kKetronX1Model, 33,
         [] {
             StyleHeaders(0, 0).Sound = 56;
             PutTrack(0, 0, 0, NotesAt(36, {0}));
         },
         [] {
             EXPECT_EQ(StyleHeaders(0, 0).Volume, 76);
             EXPECT_EQ(StyleHeaders(0, 1).Volume, 76);
         }},
        {"Ketron kit 0: drums at 96, the second drum track at 76", kKetronX1Model, 33,
         [] { PutTrack(0, 0, 0, NotesAt(36, {0})); },
         [] {
             EXPECT_EQ(StyleHeaders(0, 0).Volume, 96);
             EXPECT_EQ(StyleHeaders(0, 1).Volume, 76);
         }},
        {"an MS 3/4/5 source gives its drums 80", kSoltonMs50Model, kSoltonMs5Model,
         [] { PutTrack(0, 0, 0, NotesAt(36, {0})); },
         [] { EXPECT_EQ(StyleHeaders(0, 0).Volume, 80); }},
        {"MS 40/50 flag byte: the template's bits cleared, chord-tone bits by the main variations", kSoltonMs50Model, 33,
         [] {
             PutTrack(0, 0, 2, NotesAt(62, {0}));   // D: not a chord tone
             PutTrack(6, 0, 3, NotesAt(62, {0}));   // a fill does not count
             FillEndCrashFlag = true;
         },
         [] {
             EXPECT_EQ(ComposerParaTable.At(0, kMs50FlagsAt), 0x0C);
             EXPECT_FALSE(FillEndCrashFlag);
         }},
        {"Ketron flag bytes: the template's bits cleared, chord-tone and sound-class bits; chorus by sound", kKetronX1Model, 33,
         [] {
             PutTrack(1, 1, 3, NotesAt(62, {0}));   // D in a minor variation
             StyleHeaders(0, 4).Sound = 33;          // a sound of the class list
             PutTrack(0, 0, 4, NotesAt(60, {0}));
             StyleHeaders(0, 5).Sound = 62;          // in the class list, and played with chorus
             PutTrack(0, 0, 5, NotesAt(60, {0}));
             ComposerParaTable.At(0, kKetronClassBitsAt) = 0xFF;
         },
         [] {
             EXPECT_EQ(ComposerParaTable.At(0, kKetronFlagsAt), 0x78);
             EXPECT_EQ(ComposerParaTable.At(0, kKetronClassBitsAt), 0x0C);
             EXPECT_EQ(StyleHeaders(0, 5).Chorus, 64);
             EXPECT_NE(StyleHeaders(0, 4).Chorus, 64);
         }},
        {"four crashes at the fills' ends are left to the keyboard", kKetronX1Model, 33,
         [] {
             for (const Ms fill : {7, 8, 9, 10}) PutTrack(fill, 0, 0, {{0, 0x90, 36, 100, 48}, {760, 0x90, 49, Ms(80 + fill), 8}});
         },
         [] {
             EXPECT_TRUE(FillEndCrashFlag);
             EXPECT_EQ(FillEndCrashVelocity, 88);
             for (const Ms fill : {7, 8, 9, 10}) EXPECT_EQ(NotesOf(fill, 0), (std::vector<std::int32_t>{36}));
         }},
        {"three crashes stay in the fills", kKetronX1Model, 33,
         [] {
             for (const Ms fill : {7, 8, 9}) PutTrack(fill, 0, 0, {{0, 0x90, 36, 100, 48}, {760, 0x90, 49, 90, 8}});
         },
         [] {
             EXPECT_FALSE(FillEndCrashFlag);
             EXPECT_EQ(NotesOf(7, 0), (std::vector<std::int32_t>{36, 49}));
         }},
        {"a style without crashes at the fills' ends keeps no crash velocity of the style converted before it",
         kKetronX1Model, 33,
         [] {
             FillEndCrashVelocity = 53;
             PutTrack(7, 0, 0, NotesAt(36, {0}));
         },
         [] {
             EXPECT_FALSE(FillEndCrashFlag);
             EXPECT_EQ(FillEndCrashVelocity, 0);
         }},
        {"notes of a guitar move by octaves into the keys the Ketron plays it on", kKetronX1Model, 33,
         [] {
             StyleHeaders(0, 3).Sound = 25;
             PutTrack(0, 0, 3, {{0, 0x90, 100, 90, 48}, {96, 0x90, 19, 90, 48}, {192, 0x90, 94, 90, 48},
                                {288, 0xC0, 30, 0}, {384, 0x90, 100, 90, 48}});
             StyleHeaders(1, 4).Sound = 30;
             PutTrack(1, 0, 4, {{0, 0x90, 100, 90, 48}, {96, 0xC0, 24, 0}, {192, 0x90, 100, 90, 48}});
         },
         [] {
             EXPECT_EQ(NotesOf(0, 3), (std::vector<std::int32_t>{88, 31, 94, 100}));
             EXPECT_EQ(NotesOf(1, 4), (std::vector<std::int32_t>{100, 88}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpConverted(c.model);
        c.build();
        FinishSoltonConversion(c.source);
        c.check();
    }
}

// The levels a part-track starts its first note with: its header, then its controllers
// before that note. -1: neither sets one.
struct StartLevels {
    int volume = -1, expression = -1, pan = -1, reverb = -1, chorus = -1, sound = -1;
    bool operator==(const StartLevels&) const = default;
};

StartLevels StartLevelsOf(int part, int slot) {
    const TrackHeader& h = StyleHeaders(part, slot);
    StartLevels levels{h.Volume, -1, h.Pan, h.Reverb, h.Chorus, h.BankSelectMsb * 128 + h.Sound};
    for (const Ev& e : TrackEvents(StyleData, part, slot)) {
        if ((e.status & 0xF0) == 0x90) break;
        if ((e.status & 0xF0) == 0xC0) levels.sound = e.data2 * 128 + e.data1;
        if ((e.status & 0xF0) != 0xB0) continue;
        if (e.data1 == 7) levels.volume = e.data2;
        if (e.data1 == 11) levels.expression = e.data2;
        if (e.data1 == 10) levels.pan = e.data2;
        if (e.data1 == 91) levels.reverb = e.data2;
        if (e.data1 == 93) levels.chorus = e.data2;
    }
    return levels;
}

void PrintTo(const StartLevels& l, std::ostream* os) {
    *os << "volume " << l.volume << ", expression " << l.expression << ", pan " << l.pan << ", reverb " << l.reverb
        << ", chorus " << l.chorus << ", sound " << l.sound;
}

// A converted style whose part-tracks start at levels of their own, set in their headers and
// by controllers before their first notes, plays after the finishing the levels its pattern
// file gives back: each part-track of a track those of the header, the MS 40/50 drums the
// style's one kit.
TEST(SoltonFinish, ConvertedTracksStartAtTheLevelsTheirFileGivesBack) {
    struct Case {
        const char* what;
        std::uint8_t model;
        int track;             // the accompaniment track the levels are set on
        StartLevels expected;  // what every part-track of it starts with after the finishing
    };
    // The track's first part-track plays volume 100 (its controller of tick 0) and pan 30 (a
    // controller before its first note); the reverbs 70, 48 and 20 average to 46, the
    // choruses 40, 0 and 0 to 13; MS 40/50 in steps of 8.
    const Case cases[] = {
        {"MS 40/50", kSoltonMs50Model, 2, {100, -1, 24, 40, 8, 0}},
        {"Ketron X1", kKetronX1Model, 3, {100, -1, 30, 46, 13, 0}},
        {"Ketron SD1", kKetronSd1Model, 3, {100, -1, 30, 46, 13, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpConverted(c.model);
        const bool ms50 = c.model == kSoltonMs50Model;
        const std::uint8_t t = static_cast<std::uint8_t>(c.track);
        const std::uint8_t fill = static_cast<std::uint8_t>(FillParts[1]);
        PutTrack(0, 0, t, {{0, 0xB0, 7, 100}, {0, 0xB0, 11, 90}, {2, 0xB0, 10, 30}, {8, 0xB0, 91, 70}, {12, 0x90, 60, 100, 48}});
        PutTrack(1, 1, t, {{0, 0xB0, 93, 40}, {0, 0x90, 60, 100, 48}, {100, 0xB0, 7, 50}});
        PutTrack(fill, 0, t, {{0, 0xB0, 91, 20}, {0, 0x90, 60, 100, 48}});
        // The MS 40/50 finishing gives every track reverb 48 of its own.
        if (!ms50)
            for (int s = 0; s < ChordGroups * TracksPerChord; ++s) StyleHeaders(1, s).Reverb = 48;
        // The MS 40/50 drums of two kits: the style keeps the first one's.
        PutTrack(0, 0, 0, {{0, 0xC0, 3, 0}, {0, 0x90, 36, 100, 8}});
        PutTrack(1, 0, 0, {{0, 0xC0, 16, 0}, {0, 0x90, 36, 100, 8}});
        FinishSoltonConversion(33);

        const std::vector<std::pair<int, int>> played = {{0, c.track}, {1, TracksPerChord + c.track}, {fill, c.track}};
        std::map<std::pair<int, int>, StartLevels> converted;
        for (const auto& [part, slot] : played) {
            StartLevels levels = StartLevelsOf(part, slot);
            EXPECT_EQ(levels, c.expected) << "part " << part << " slot " << slot;
            converted[{part, slot}] = levels;
        }
        // The controller behind the first note stays.
        EXPECT_EQ(TrackEvents(StyleData, 1, TracksPerChord + c.track).back(), (Ev{100, 0xB0, 7, 50}));
        if (ms50)
            for (const std::uint8_t part : {0, 1}) {
                EXPECT_EQ(StartLevelsOf(part, 0).sound, 3) << "drums of part " << int(part);
                EXPECT_EQ(StartLevelsOf(part, 0).pan, 64);
                EXPECT_EQ(StartLevelsOf(part, 0).chorus, 0);
            }

        const Bytes image = SaveImage();
        ASSERT_TRUE(LoadImage(image, c.model));
        for (const auto& [key, levels] : converted)
            EXPECT_EQ(StartLevelsOf(key.first, key.second), levels) << "loaded part " << key.first << " slot " << key.second;
        if (ms50) {
            EXPECT_EQ(StartLevelsOf(1, 0).sound, 3);
        }
    }
}

// A track that plays the notes of two channels: the conversion balanced them against the
// levels the track plays (its start levels, which the header took, and a channel's volume and
// expression behind them). The pattern header keeps one volume per track and no expression:
// after the finishing each note still plays as loud against the other channel's as it was
// balanced, in the style converted and loaded back.
TEST(SoltonFinish, NotesOfTwoChannelsKeepTheirBalanceUnderTheHeadersLevels) {
    // The first channel plays at volume 100 and expression 50 (in the header), the second
    // brings volume 100 and expression 127 at tick 192: 8.1 dB louder at equal velocity.
    const double balanced = 40.0 * std::log10(127.0 / 50.0);
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model, kKetronXd9Model}) {
        SCOPED_TRACE(static_cast<int>(model));
        SetUpConverted(model);
        const std::uint8_t t = static_cast<std::uint8_t>(IsKetronModel(model) ? 3 : 2);
        PutTrack(0, 0, t, {{0, 0x90, 60, 100, 48}, {96, 0x90, 62, 100, 48}, {192, 0xB1, 11, 127}, {192, 0x91, 64, 100, 48},
                           {288, 0x91, 65, 100, 48}});
        StyleHeaders(0, t).Volume = 100;
        StyleHeaders(0, t).Expression = 50;
        FinishSoltonConversion(33);
        const auto apart = [&] {
            // The player sends the header's volume and no expression; the track's controllers follow.
            int volume = StyleHeaders(0, t).Volume, expression = 127;
            std::map<int, double> db;
            for (const Ev& e : TrackEvents(StyleData, 0, t)) {
                if ((e.status & 0xF0) == 0xB0 && e.data1 == 7) volume = e.data2;
                if ((e.status & 0xF0) == 0xB0 && e.data1 == 11) expression = e.data2;
                // A Ketron keyboard plays a soft note of a sound track louder.
                const int velocity = IsKetronModel(model) ? RaiseVelocity(e.data2) : e.data2;
                if ((e.status & 0xF0) == 0x90) db[e.time] = 40.0 * std::log10(velocity * volume * expression / (127.0 * 127 * 127));
            }
            EXPECT_EQ(db.size(), 4u);
            return db[192] - db[0];
        };
        EXPECT_NEAR(apart(), balanced, 1.0) << "converted";
        const Bytes image = SaveImage();
        ASSERT_TRUE(LoadImage(image, model));
        EXPECT_NEAR(apart(), balanced, 1.0) << "loaded back";
    }
}

// The MS 40/50 drum track keeps no controller: a level the converted drums change to inside
// the part (a percussion passage's own volume) goes into the velocities of the notes it plays,
// and the drums sound the same before and after the save.
TEST(SoltonFinish, AnMs50DrumTracksLevelInsideThePartGoesIntoItsVelocities) {
    SetUpConverted(kSoltonMs50Model);
    PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 48}, {96, 0x99, 38, 100, 48}, {192, 0xB9, 7, 54}, {192, 0x99, 36, 100, 48},
                       {288, 0x99, 38, 90, 48}, {384, 0xB9, 121, 0}, {384, 0x99, 42, 100, 48}});
    StyleHeaders(0, 0).Volume = 96;
    FinishSoltonConversion(33);
    const auto velocities = [] {
        std::vector<int> out;
        for (const Ev& e : TrackEvents(StyleData, 0, 0)) {
            EXPECT_NE(e.status & 0xF0, 0xB0) << "a controller at " << e.time;
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0) out.push_back(e.data2);
        }
        return out;
    };
    // 100 x 54 / 96 = 56.25; 90 x 54 / 96 = 50.6; the reset leaves the volume at 54.
    const std::vector<int> expected = {100, 100, 56, 51, 56};
    EXPECT_EQ(velocities(), expected) << "converted";
    const Bytes image = SaveImage();
    ASSERT_TRUE(LoadImage(image, kSoltonMs50Model));
    EXPECT_EQ(velocities(), expected) << "loaded back";
}

// A Ketron keyboard plays a soft note of a sound track louder than its velocity, as its
// styles' import reads it: the finishing stores the velocity the keyboard raises to the one the
// conversion gave the note. The drum tracks and the MS 40/50 play their velocities.
TEST(SoltonFinish, SoundTracksStoreTheVelocityTheKeyboardPlaysAsConverted) {
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model, kKetronSd1Model}) {
        SCOPED_TRACE(static_cast<int>(model));
        SetUpConverted(model);
        const bool ketron = IsKetronModel(model);
        const std::uint8_t t = static_cast<std::uint8_t>(ketron ? 3 : 2);
        PutTrack(0, 0, t, {{0, 0x90, 60, 30, 48}, {96, 0x90, 62, 60, 48}, {192, 0x90, 64, 95, 48}, {288, 0x90, 65, 120, 48}});
        PutTrack(0, 0, 0, {{0, 0x90, 36, 30, 8}, {96, 0x90, 38, 60, 8}});
        FinishSoltonConversion(33);
        std::vector<int> played;
        for (const Ev& e : TrackEvents(StyleData, 0, t))
            if ((e.status & 0xF0) == 0x90) played.push_back(ketron ? RaiseVelocity(e.data2) : e.data2);
        ASSERT_EQ(played.size(), 4u);
        const int wanted[] = {30, 60, 95, 120};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(played[i], wanted[i], 1) << "note " << i;
        std::vector<int> drums;
        for (const Ev& e : TrackEvents(StyleData, 0, 0))
            if ((e.status & 0xF0) == 0x90) drums.push_back(e.data2);
        EXPECT_EQ(drums, (std::vector<int>{30, 60}));
    }
}

// The keyboard plays a guitar (GS 24) softer: its notes go up by 13/10, and a soft sound
// (GS 1) down by 8/10. The work buffer keeps the whole factor above 127: the copy carries the
// channel's level in it (a note of a softer channel comes down from 156, not from 127) and
// holds it to 127 after. A note that sounded keeps sounding.
TEST(SoltonConvert, ASoundsVelocityFactorPassesTheWorkBufferWhole) {
    ResetWorld();
    DestinationModel = kKetronSd1Model;
    TmpHeaders.Dim(1, 29);
    ClearTmpData();
    const auto mapped = [](std::uint8_t program, std::vector<std::uint8_t> velocities) {
        std::vector<Ev> events = {{0, 0xC0, program, 0}};
        for (const std::uint8_t v : velocities) events.push_back({96, 0x90, 60, v, 48});
        EventList list = EventListOf(events);
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), 3);
        EXPECT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 3));
        MapGmSoundTrackToSolton(TmpEvents, 0, 0, 3, false);
        std::vector<int> out;
        for (const Ev& e : TrackEvents(TmpData, 0, 3))
            if ((e.status & 0xF0) == 0x90) out.push_back(e.data2);
        return out;
    };
    EXPECT_EQ(mapped(24, {120, 50, 127}), (std::vector<int>{156, 65, 165}));
    EXPECT_EQ(mapped(1, {120, 1}), (std::vector<int>{96, 1}));
}

// The MS 40/50 plays the first drum track of every part on the style's kit, that of the first
// drum track that plays: the conversion maps each part's drum notes, keys and velocities, as
// that kit plays them. The brush kit (GS 40) plays its kicks and snares louder (7/10) and has
// its kick on key 35; a part on the standard kit keeps its key 36 only on a Ketron, which plays
// each part's own kit. A new conversion takes its own first kit.
TEST(SoltonConvert, MsDrumNotesOfEveryPartPlayAsTheStylesKitPlaysThem) {
    const auto mapped = [](std::uint8_t part, std::uint8_t kit, std::uint8_t track) {
        EventList list = EventListOf({{0, 0xC9, kit, 0}, {96, 0x99, 36, 100, 48}, {192, 0x99, 38, 90, 48}});
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), track);
        EXPECT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), part, 0, track));
        MapGmDrumTrackToSolton(TmpEvents, part, 0, track, false);
        std::vector<std::pair<int, int>> out;
        for (const Ev& e : TrackEvents(TmpData, part, track))
            if ((e.status & 0xF0) == 0x90) out.emplace_back(e.data1, e.data2);
        return out;
    };
    using Notes = std::vector<std::pair<int, int>>;
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model}) {
        SCOPED_TRACE(static_cast<int>(model));
        ResetWorld();
        DestinationModel = model;
        TmpHeaders.Dim(3, 29);
        ClearTmpData();
        ++ConversionsStarted;
        const bool ms = model == kSoltonMs50Model;
        EXPECT_EQ(mapped(0, 40, 0), (Notes{{35, 70}, {38, 63}})) << "the style's kit: brush";
        EXPECT_EQ(mapped(1, 1, 0), ms ? (Notes{{35, 70}, {38, 63}}) : (Notes{{36, 100}, {38, 90}})) << "a part on another kit";
        EXPECT_EQ(mapped(2, 1, 1), (Notes{{36, 100}, {38, 90}})) << "a second drum track plays its own kit";
        ++ConversionsStarted;
        EXPECT_EQ(mapped(1, 1, 0), (Notes{{36, 100}, {38, 90}})) << "the next conversion's first kit";
    }
}

// A pattern step plays one sound, the last program change of its 4 ticks: a note takes the
// factor of the sound the keyboard plays it with (a guitar, GS 24, at 13/10), not of the one in
// front of it, where a track joins the notes of channels with other sounds.
TEST(SoltonConvert, ANoteTakesTheFactorOfTheSoundItsStepPlays) {
    ResetWorld();
    DestinationModel = kKetronSd1Model;
    TmpHeaders.Dim(1, 29);
    ClearTmpData();
    EventList list = EventListOf({{0, 0xC0, 0, 0},
                                  {96, 0xC0, 24, 0},
                                  {96, 0x90, 60, 100, 48},   // the step's last program is 0
                                  {98, 0xC0, 0, 0},
                                  {192, 0x90, 60, 100, 48},   // 0 in force
                                  {288, 0x90, 60, 100, 48},   // 24 comes later in its step
                                  {290, 0xC0, 24, 0},
                                  {384, 0x90, 60, 100, 48}});
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), 3);
    ASSERT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 3));
    MapGmSoundTrackToSolton(TmpEvents, 0, 0, 3, false);
    std::vector<int> velocities;
    for (const Ev& e : TrackEvents(TmpData, 0, 3))
        if ((e.status & 0xF0) == 0x90) velocities.push_back(e.data2);
    EXPECT_EQ(velocities, (std::vector<int>{100, 100, 130, 130}));
}

// A pattern step gives its controllers and pitch bends before its notes, from the step's
// first tick; the MS 40/50 keeps a controller's value in 6 bits.
TEST(SoltonFinish, ControllersMoveToTheirStepStartAheadOfItsNotes) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::vector<Ev> expected;
    };
    const Case cases[] = {
        {"MS 40/50", kSoltonMs50Model,
         {{0, 0xB0, 7, 100}, {12, 0xB0, 11, 84}, {12, 0xE0, 0, 70}, {12, 0xB0, 11, 126}, {13, 0x90, 60, 90, 40}, {16, 0x90, 62, 90, 40}}},
        {"Ketron", kKetronXd9Model,
         {{0, 0xB0, 7, 101}, {12, 0xB0, 11, 85}, {12, 0xE0, 0, 70}, {12, 0xB0, 11, 127}, {13, 0x90, 60, 90, 40}, {16, 0x90, 62, 90, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpConverted(c.model);
        PutTrack(2, 0, 3, {{1, 0xB0, 7, 101}, {13, 0x90, 60, 90, 40}, {14, 0xB0, 11, 85}, {15, 0xE0, 0, 70}, {15, 0xB0, 11, 127},
                           {16, 0x90, 62, 90, 40}});
        MoveControllersToStepStarts();
        EXPECT_EQ(TrackEvents(StyleData, 2, 3), c.expected);
    }
}

}  // namespace
}  // namespace qv
