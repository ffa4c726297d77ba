// Yamaha sound lookup in the ROM sound list, the PSR translation of GS sounds, and the
// SFF-to-GS tables and track converters.
#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "sff_test_support.h"

namespace qv {
namespace {

std::string Line(int program, int lsb, int msb, const std::string& name) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d %3d %3d %s", program, lsb, msb, name.c_str());
    return text;
}

class YamahaSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffReaderWorld();
        SffDeviceModel = "PSR-9000";
        SoundList = {Line(0, 112, 0, "Grand Piano"), Line(5, 114, 0, "Dx Piano"),   Line(24, 112, 0, "Nylon"),
                     Line(8, 0, 127, "Room Kit"),    Line(35, 0, 126, "SFX Kit"),   Line(40, 0, 0, "XG Violin"),
                     Line(29, 113, 0, "Overdrive"),  Line(0, 0, 64, "Cutting Noise")};
    }
};

TEST_F(YamahaSoundsTest, SoundIndexFallsBackAsTheDeviceListsAllow) {
    struct Case { const char* what; std::int32_t code; std::int16_t index; };
    const Case cases[] = {
        {"exact", 112 * 128 + 0, 0},
        {"LSB 127 is read as 112", 127 * 128 + 0, 0},
        {"a missing LSB tries the next ones", 112 * 128 + 5, 1},
        {"kit 90: program 10, then 8", 127 * 16384 + 90, 3},
        {"kit 9: 9 And 24 = 8", 127 * 16384 + 9, 3},
        {"a missing kit ends", 127 * 16384 + 16, -1},
        {"SFX kits from 40 up are 35", 126 * 16384 + 64, 4},
        {"an LSB below 112 is not probed", 5 * 128 + 40, -1},
        {"XG voice", 40, 5},
        {"effect voice", 64 * 16384, 7},
        {"negative", -5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindYamahaSoundIndex(c.code), c.index);
    }
    SffDeviceModel = "PSR-7000";
    EXPECT_EQ(FindYamahaSoundIndex(112 * 128 + 40), 5) << "PSR-7000 tries LSB 0 for 112";
    SoundList.clear();
    for (std::int32_t code : {0, 112 * 128 + 3, 127 * 16384 + 90, 126 * 16384 + 50}) EXPECT_EQ(FindYamahaSoundIndex(code), -1);
}

std::int32_t Translate(int bank, int program, bool xg, std::int16_t* transposition = nullptr) {
    std::int32_t key = bank * 128 + program;
    std::int16_t t = 99;
    const std::int32_t code = TranslatePsrSound(key, t, xg);
    if (transposition != nullptr) *transposition = t;
    return code;
}

constexpr std::int32_t Code(int msb, int lsb, int program) { return msb * 16384 + lsb * 128 + program; }

TEST_F(YamahaSoundsTest, GsSoundsBecomeTheDevicesVoices) {
    DestinationModel = 5;   // no list probing
    struct Case { const char* what; const char* device; int bank; int program; bool xg; std::int32_t code; };
    const Case cases[] = {
        {"effect on the XG path", "PSR-9000", 1, 120, true, Code(64, 0, 0)},
        {"effect on the preset path", "PSR-9000", 1, 120, false, Code(64, 0, 0)},
        {"XG voice", "PSR-9000", 8, 4, true, Code(0, 32, 4)},
        {"XG path on the PSR-7000: the bare program", "PSR-7000", 8, 4, true, 4},
        {"program 31 becomes 24", "PSR-9000", 0, 31, false, Code(0, 112, 24)},
        {"program 31 on the PSR-7000", "PSR-7000", 0, 31, false, Code(0, 113, 29)},
        {"program 96 on the PSR-730", "PSR-730", 0, 96, false, Code(0, 112, 81)},
        {"program 96 on the PSR-630", "PSR-630", 0, 96, false, Code(0, 112, 81)},
        {"program 96 elsewhere", "PSR-9000", 0, 96, false, Code(0, 112, 96)},
        {"preset row", "PSR-9000", 8, 27, false, Code(0, 121, 27)},
        {"bare key of the PSR-7000", "PSR-7000", 0, 25, false, 25},
        {"same key elsewhere", "PSR-9000", 0, 25, false, Code(0, 112, 25)},
        {"a GS variation whose program is replaced", "PSR-9000", 8, 31, false, Code(0, 112, 24)},
        {"program 87", "PSR-9000", 0, 87, false, Code(0, 112, 87)},
        {"high program without an effect row", "PSR-9000", 0, 121, false, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SffDeviceModel = c.device;
        EXPECT_EQ(Translate(c.bank, c.program, c.xg), c.code);
    }
    std::int16_t t = 0;
    Translate(0, 57, false, &t);
    EXPECT_EQ(t, -12) << "trombone";
    Translate(0, 56, false, &t);
    EXPECT_EQ(t, 0);
}

TEST_F(YamahaSoundsTest, PresetCodesAreProbedInTheSoundListOfAnSffDestination) {
    DestinationModel = kSffModel;
    EXPECT_EQ(Translate(0, 5, false), Code(0, 113, 5)) << "0/5 -> 0/113/5 is missing; 0/114/5 is the next found";
    EXPECT_EQ(Translate(0, 0, false), Code(0, 112, 0));
    EXPECT_EQ(Translate(0, 70, false), 70) << "missing everywhere: the bare program";
}

TEST_F(YamahaSoundsTest, KitsAndDrumNotesFollowTheTables) {
    struct Kit { int msb; int program; int kit; };
    const Kit kits[] = {{127, 0, 0},  {127, 25, 25}, {127, 31, 25}, {127, 127, 0},   {127, 81, 0},
                        {127, 82, 40}, {127, 60, 0},  {127, 19, 16}, {126, 0, 56},    {126, 1, 56},
                        {126, 2, 0},   {126, 43, 0},  {126, 127, 0},  {0, 0, 56},      {64, 43, 56},
                        {127, 63, 0},  {127, 56, 56}, {127, 48, 48},  {127, 64, 0},    {127, 87, 0},
                        {127, 88, 0},  {127, 91, 0},  {127, 124, 0},  {127, 123, 0},
                        {127, 1, 0},   {127, 9, 8},   {127, 33, 32},  {127, 47, 40}};
    for (const Kit& k : kits) {
        SCOPED_TRACE(::testing::Message() << k.msb << "/" << k.program);
        EXPECT_EQ(MapYamahaKitToGs(k.msb * 32768 + k.program), k.kit);
    }
    struct Note { int note; int kit; int gs; };
    const Note notes[] = {{13, 0, 86}, {15, 0, 27}, {22, 0, 34}, {24, 0, 32}, {25, 0, 70}, {25, 40, 39}, {26, 40, 40},
                          {26, 0, 69}, {28, 40, 38}, {28, 0, 69}, {30, 0, 76}, {32, 0, 31}, {34, 0, 36}, {36, 0, 36}};
    for (const Note& n : notes) {
        SCOPED_TRACE(::testing::Message() << n.note << " in kit " << n.kit);
        EXPECT_EQ(MapYamahaDrumNoteToGs(static_cast<std::uint8_t>(n.note), static_cast<std::uint8_t>(n.kit)), n.gs);
    }
    std::int16_t t = 0;
    std::int32_t key = 112 * 16384 + 16;
    AdjustYamahaSoundKey(key, t);
    EXPECT_EQ(t, 24);
    key = 113 * 16384 + 29;
    AdjustYamahaSoundKey(key, t);
    EXPECT_EQ(key, 158);
    EXPECT_EQ(t, 0);
}

TEST_F(YamahaSoundsTest, MegaVoiceNotesChooseTheirSound) {
    struct Case { const char* what; int destination; int key; int note; int velocity; int sound; int transposition; float factor; };
    const Case cases[] = {
        {"soft nylon", 5, 8 * 128 + 1, 60, 10, 24, 0, 127.0f / 20},
        {"hard strum", 5, 8 * 128 + 1, 60, 125, 3096, 12, 0.5f},
        {"guitar noise", 5, 8 * 128 + 1, 100, 64, 248, -36, 1.0f},
        {"guitar noise on a Ketron", 26, 8 * 128 + 1, 100, 64, 25, 0, 0.3f},
        {"fret noise", 5, 8 * 128 + 1, 125, 64, 120, -36, 0.7f},
        {"program 2, odd LSB", 5, 16384 + 8 * 128 + 2, 60, 50, 1049, 0, 127.0f / 89},
        // The noise keys from 96 up: fret noise for program 5, no sound for program 4 and the basses.
        {"program 4 above 95 is left out", 5, 8 * 128 + 4, 100, 64, -1, -48, 1.0f},
        {"program 4, lowest noise key", 5, 8 * 128 + 4, 96, 64, -1, -48, 1.0f},
        {"program 4, last played key", 5, 8 * 128 + 4, 95, 127, 31, -48, 1.0f},
        {"program 5 above 95", 5, 8 * 128 + 5, 100, 64, 120, -48, 0.7f},
        {"program 5, top key", 5, 8 * 128 + 5, 127, 10, 120, -48, 0.7f},
        {"bass noise is left out", 5, 8 * 128 + 16, 108, 64, -1, 0, 0.5f},
        {"bass noise, lowest key", 5, 8 * 128 + 17, 96, 64, -1, 0, 0.5f},
        {"bass noise, top key", 5, 8 * 128 + 19, 127, 127, -1, 0, 0.5f},
        {"bass, last played key", 5, 8 * 128 + 18, 95, 64, 34, 0, 127.0f / 80},
        {"program 4 low velocity", 5, 8 * 128 + 4, 50, 30, 29, 0, 2.5f},
        // A bass plays its soft bands with the bass, its strong notes with a muted guitar
        // (program 19: nylon) and its hardest with the slap bass (17) or the bank-24 guitar.
        {"bass program 16 soft", 5, 8 * 128 + 16, 40, 60, 32, 0, 127.0f / 60},
        {"bass program 16 medium", 5, 8 * 128 + 16, 40, 61, 32, 0, 127.0f / 80},
        {"bass program 16 strong", 5, 8 * 128 + 16, 40, 81, 28, 0, 0.5f},
        {"bass program 16 hardest", 5, 8 * 128 + 16, 40, 121, 3096, 0, 127.0f / 127},
        {"bass program 17 soft", 5, 8 * 128 + 17, 40, 70, 33, 0, 127.0f / 80},
        {"bass program 17 strong", 5, 8 * 128 + 17, 40, 120, 28, 0, 0.5f},
        {"bass program 17 hard", 5, 8 * 128 + 17, 40, 125, 36, 0, 127.0f / 127},
        {"bass program 18 soft", 5, 8 * 128 + 18, 40, 40, 34, 0, 127.0f / 40},
        {"bass program 18 medium", 5, 8 * 128 + 18, 40, 41, 34, 0, 127.0f / 80},
        {"bass program 18 strong", 5, 8 * 128 + 18, 40, 90, 28, 0, 0.5f},
        {"bass program 18 hardest", 5, 8 * 128 + 18, 40, 127, 3096, 0, 127.0f / 127},
        {"bass program 19 soft", 5, 8 * 128 + 19, 40, 80, 35, 0, 127.0f / 80},
        {"bass program 19 strong", 5, 8 * 128 + 19, 40, 90, 24, 0, 0.5f},
        {"bass program 19 hardest", 5, 8 * 128 + 19, 0, 121, 3096, 0, 127.0f / 127},
        {"unknown program", 5, 8 * 128 + 50, 60, 64, 0, 12, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        std::uint8_t lowNote = 0, highNote = 0, lowVelocity = 0, highVelocity = 0;
        float factor = 0;
        std::int16_t transposition = 0;
        EXPECT_EQ(MapMegaVoiceNoteToGs(static_cast<std::int16_t>(c.key), static_cast<std::uint8_t>(c.note),
                                       static_cast<std::uint8_t>(c.velocity), lowNote, highNote, lowVelocity,
                                       highVelocity, factor, transposition),
                  c.sound);
        EXPECT_EQ(transposition, c.transposition);
        EXPECT_FLOAT_EQ(factor, c.factor);
        EXPECT_LE(lowNote, c.note);
        EXPECT_GE(highNote, c.note);
    }
}

// Puts events (closed by an end marker) into import track (part 0, group 0, track).
void PutImport(std::uint8_t track, const std::vector<MidiEvent>& events) {
    EventList list(events.begin(), events.end());
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
    ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, track));
}

MidiEvent Ev(int time, int status, int d1, int d2, int lengthLow = 0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = static_cast<std::uint8_t>(status);
    e.Data1 = static_cast<std::uint8_t>(d1);
    e.Data2 = static_cast<std::uint8_t>(d2);
    e.LengthLow = static_cast<std::int16_t>(lengthLow);
    return e;
}

std::vector<MidiEvent> WorkTrack(int track) {
    std::vector<MidiEvent> events;
    const TrackHeader& h = TmpHeaders(0, track);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) events.push_back(TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)]);
    return events;
}

TEST_F(YamahaSoundsTest, DrumTracksGetGsKitsNotesAndVelocities) {
    DestinationModel = 5;
    PutImport(0, {Ev(0, 0xC9, 40, 0), Ev(0, 0x99, 26, 100, 10), Ev(10, 0x99, 38, 100, 10), Ev(20, 0x99, 56, 100, 10)});
    MapYamahaDrumsToGs(ImpEvents, 0, 0, 0);
    const auto out = WorkTrack(0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].Data1, 40) << "brush kit";
    EXPECT_EQ(out[0].Data2, 0);
    EXPECT_EQ(ImpEvents[static_cast<std::size_t>(ImpHeaders(0, 0).FirstEvent)].Data2, 127) << "MSB 0 is read as 127";
    EXPECT_EQ(out[1].Data1, 40) << "note 26 in the brush kit";
    EXPECT_EQ(out[2].Data2, 127) << "snare velocity raised by 13/10 and limited";
    EXPECT_EQ(out[3].Data2, 127);
    // With a reference map following, velocities stay.
    MapYamahaDrumsToGs(ImpEvents, 0, 0, 0, true);
    EXPECT_EQ(WorkTrack(0)[2].Data2, 100);
}

// Accordions and harmonicas (programs 21 to 23) play softer in GS: velocity x 75 / 100. A
// soft note-on scaled to 0 would be a note end, the note lost: it keeps velocity 1. A note-on
// of velocity 0 is a note end and stays one; the guitars' louder rule keeps its arithmetic.
TEST_F(YamahaSoundsTest, SoftNotesKeepSoundingThroughTheVelocityRules) {
    DestinationModel = 5;
    struct Case {
        int program;
        int velocity;
        int expected;
    };
    const Case cases[] = {{21, 1, 1}, {22, 2, 1}, {23, 3, 2},  {21, 4, 3},   {22, 100, 75},
                          {21, 0, 0}, {24, 1, 1}, {25, 10, 11}, {29, 120, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "program " << c.program << ", velocity " << c.velocity);
        PutImport(2, {Ev(0, 0xC2, c.program, 0), Ev(0, 0x92, 60, c.velocity, 10)});
        MapYamahaSoundsToGs(ImpEvents, 0, 0, 2);
        const auto out = WorkTrack(2);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].Data2, c.expected);
    }
}

// A drum track gathers the rhythm channels and, from the set-up block, the program changes
// of channels that play nothing in it (a MegaVoice guitar on channel 2). Only the channels
// that play its notes choose the kit: the guitar's bank (MSB 8) would read as an SFX kit.
// A percussion kit of bank 126 (above the two SFX kits) plays with the standard kit.
TEST_F(YamahaSoundsTest, TheKitOfADrumTrackIsChosenByTheChannelsThatPlayIt) {
    DestinationModel = 5;
    struct Case {
        const char* what;
        std::vector<MidiEvent> in;
        std::vector<int> kits;   // the kits the converted track selects, in order
    };
    const std::vector<Case> cases = {
        {"a silent channel's MegaVoice after the room kit", {Ev(0, 0xC9, 8, 127), Ev(0, 0xC1, 17, 8), Ev(0, 0x99, 36, 100, 10)}, {8}},
        {"a silent channel's MegaVoice before the room kit", {Ev(0, 0xC1, 17, 8), Ev(0, 0xC9, 8, 127), Ev(0, 0x99, 36, 100, 10)}, {8}},
        {"both rhythm channels play: each keeps its kit",
         {Ev(0, 0xC9, 8, 127), Ev(0, 0xC8, 40, 127), Ev(0, 0x99, 36, 100, 10), Ev(10, 0x98, 38, 100, 10)}, {8, 40}},
        // A note of velocity 1 sounds (only velocity 0 is a note-off): its channel plays.
        {"a channel of velocity-1 notes keeps its kit",
         {Ev(0, 0xC9, 8, 127), Ev(0, 0xC8, 40, 127), Ev(0, 0x99, 36, 100, 10), Ev(10, 0x98, 38, 1, 10)}, {8, 40}},
        {"a percussion kit of bank 126", {Ev(0, 0xC8, 43, 126), Ev(0, 0x98, 72, 100, 10)}, {0}},
        {"SFX kit 2 stays an SFX kit", {Ev(0, 0xC8, 1, 126), Ev(0, 0x98, 72, 100, 10)}, {56}},
        {"a track without notes keeps its program changes", {Ev(0, 0xC9, 8, 127), Ev(0, 0xC1, 17, 8)}, {8, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutImport(0, c.in);
        MapYamahaDrumsToGs(ImpEvents, 0, 0, 0);
        std::vector<int> kits;
        for (const MidiEvent& e : WorkTrack(0))
            if ((e.Status & 0xF0) == 0xC0) kits.push_back(e.Data1);
        EXPECT_EQ(kits, c.kits);
    }
}

TEST_F(YamahaSoundsTest, SoundTracksGetGsProgramsAndMegaVoicesTheirArticulations) {
    DestinationModel = 5;
    PutImport(2, {Ev(0, 0xC2, 16, 0, 112), Ev(0, 0x92, 60, 100, 10)});
    MapYamahaSoundsToGs(ImpEvents, 0, 0, 2);
    auto out = WorkTrack(2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].LengthLow, 0);
    EXPECT_EQ(out[1].Data1, 84) << "organ with LSB 112 sounds two octaves up";

    PutImport(3, {Ev(0, 0xC3, 1, 8), Ev(0, 0x93, 60, 10, 10), Ev(10, 0x93, 100, 64, 10), Ev(20, 0x93, 60, 3, 10)});
    MapYamahaSoundsToGs(ImpEvents, 0, 0, 3);
    out = WorkTrack(3);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].Status, 0xC3);
    EXPECT_EQ(out[0].Data1, 24);
    EXPECT_EQ(out[1].Data2, 64) << "10 x 127/20 = 63.5, rounded to even";
    EXPECT_EQ(out[2].Status, 0xC3);
    EXPECT_EQ(out[2].Data1, 120);
    EXPECT_EQ(out[2].Data2, 1);
    EXPECT_EQ(out[3].Data1, 64) << "guitar noise three octaves down";
    EXPECT_EQ(out[4].Data1, 24) << "back to nylon";
    EXPECT_EQ(out[5].Data2, 30) << "velocity 3 raised to 30";

    PutImport(4, {Ev(0, 0xC4, 4, 8), Ev(0, 0x94, 100, 64, 10), Ev(10, 0x94, 50, 30, 10)});
    MapYamahaSoundsToGs(ImpEvents, 0, 0, 4);
    out = WorkTrack(4);
    ASSERT_EQ(out.size(), 2u) << "program 4 notes from 96 up are left out";
    EXPECT_EQ(out[0].Data1, 29);
    EXPECT_EQ(out[1].Data1, 50);
    EXPECT_EQ(out[1].Time, 10);
}

// A MegaVoice guitar's noise keys go eight channels down, where the source may play notes of
// its own: the converter records which notes it moved there, so that each plays its own
// instrument's levels.
TEST_F(YamahaSoundsTest, NoiseKeysMovedEightChannelsDownAreRecordedApartFromTheChannelsOwnNotes) {
    DestinationModel = 5;
    SourceNoiseKeys.Clear(SourceModel, 0);
    PutImport(2, {Ev(0, 0xC3, 1, 8), Ev(0, 0x93, 60, 64, 10), Ev(0, 0xCB, 1, 8), Ev(0, 0x9B, 100, 64, 10),
                  Ev(10, 0x9B, 60, 64, 10)});
    MapYamahaSoundsToGs(ImpEvents, 0, 0, 2);
    const auto out = WorkTrack(2);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[3].Status, 0x93) << "the noise key on channel 3, with the channel's own note";
    const NoiseKeyChannels record = SourceNoiseKeys.Of(0);
    EXPECT_EQ(record.OriginOf(3, 0, out[1].Data1), NoteOrigin::OwnChannel);
    EXPECT_EQ(record.OriginOf(3, 0, out[3].Data1), NoteOrigin::MovedNoiseKey);
    EXPECT_EQ(record.OriginOf(11, 10, 60), NoteOrigin::Unknown);
    // A conversion of another source model reads nothing of it.
    const std::uint8_t model = SourceModel;
    SourceModel = static_cast<std::uint8_t>(model + 1);
    EXPECT_FALSE(SourceNoiseKeys.Of(0).known);
    SourceModel = model;
}

// A MegaVoice bass plays by velocity: the bass, a muted guitar for its strong notes, the
// bank-24 guitar for its hardest; its noise keys have no GS sound. A conversion leaves them
// out, counts them and names the source track in the log; a load names them itself.
TEST_F(YamahaSoundsTest, AMegaVoiceBassPlaysItsBandsAndLeavesOutItsNoiseKeysNamed) {
    const sfftest::PrivateErrorLog log;
    DestinationModel = 5;
    SourceModel = kSffModel;
    PutImport(2, {Ev(0, 0xC2, 16, 8), Ev(0, 0x92, 40, 64, 10), Ev(10, 0x92, 108, 64, 10), Ev(15, 0x82, 108, 0),
                  Ev(20, 0x92, 127, 90, 10), Ev(30, 0x92, 40, 100, 10), Ev(40, 0x92, 41, 125, 10)});
    MapYamahaSoundsToGs(ImpEvents, 0, 0, 2);
    struct Out { int time, status, data1, data2; };
    std::vector<Out> got;
    for (const MidiEvent& e : WorkTrack(2)) got.push_back({e.Time, e.Status, e.Data1, e.Data2});
    const std::vector<Out> expected = {
        {0, 0xC2, 32, 0},  {0, 0x92, 40, 102},    // 64 x 127/80
        {30, 0xC2, 28, 0}, {30, 0x92, 40, 50},    // 100 x 0.5
        {40, 0xC2, 24, 24}, {40, 0x92, 41, 125},  // bank 24, program 24
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].time, expected[i].time);
        EXPECT_EQ(got[i].status, expected[i].status);
        EXPECT_EQ(got[i].data1, expected[i].data1);
        EXPECT_EQ(got[i].data2, expected[i].data2);
    }
    EXPECT_EQ(NotesWithoutSound.Count(), 2) << "the note-ons of keys 108 and 127, not the note-off";
    const std::string text = log.Read();
    EXPECT_NE(text.find("2 of 5 notes are left out: they play a MegaVoice sound"), std::string::npos) << text;
    EXPECT_NE(text.find("[source part 0, chord group 0, track 2: keys from 108 up have no sound]"), std::string::npos) << text;

    // The renderer maps a style track for playback: nothing is counted or logged there.
    log.Clear();
    NotesWithoutSound.Clear();
    EventList track = {Ev(0, 0xC2, 16, 8), Ev(0, 0x92, 100, 64, 10)};
    SetEndMarker(track, static_cast<std::int32_t>(track.size()), 0);
    ASSERT_TRUE(PutStyleTrack(track, static_cast<std::int32_t>(track.size()), 0, 0, 2));
    MapYamahaSoundsToGs(StyleEvents, 0, 0, 2);
    EXPECT_EQ(NotesWithoutSound.Count(), 0);
    EXPECT_EQ(log.Read().find("left out"), std::string::npos);
}

// A track gathers every channel its channel records send to it; the set-up block gives each a
// sound. The notes take the sound of their own channels' program changes: a set-up program
// change of a channel that plays nothing in the track (a MegaVoice guitar beside the bass)
// chooses no sound, wherever it stands; two channels that both play keep theirs; a track
// without notes keeps its program changes.
TEST_F(YamahaSoundsTest, ProgramChangesOfChannelsWithoutNotesInTheTrackChooseNoSound) {
    DestinationModel = 5;
    struct Case {
        const char* what;
        std::vector<MidiEvent> in;
        std::vector<int> programs;   // the programs the converted track selects, in order
    };
    const std::vector<Case> cases = {
        {"guitar of a silent channel after the bass", {Ev(0, 0xCA, 33, 0), Ev(0, 0xC2, 27, 0), Ev(0, 0x9A, 36, 100, 10)}, {33}},
        {"guitar of a silent channel before the bass", {Ev(0, 0xC2, 27, 0), Ev(0, 0xCA, 33, 0), Ev(0, 0x9A, 36, 100, 10)}, {33}},
        {"MegaVoice guitar of a silent channel after a MegaVoice bass",
         {Ev(0, 0xCA, 17, 8), Ev(0, 0xC2, 3, 8), Ev(0, 0x9A, 36, 70, 10)}, {33}},
        {"two channels that play keep their sounds",
         {Ev(0, 0xCA, 33, 0), Ev(0, 0xC2, 34, 0), Ev(0, 0x9A, 36, 100, 10), Ev(10, 0x92, 38, 100, 10)}, {33, 34}},
        {"a track without notes keeps its program changes", {Ev(0, 0xCA, 33, 0), Ev(0, 0xC2, 27, 0)}, {33, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutImport(2, c.in);
        MapYamahaSoundsToGs(ImpEvents, 0, 0, 2);
        std::vector<int> programs;
        for (const MidiEvent& e : WorkTrack(2))
            if ((e.Status & 0xF0) == 0xC0) programs.push_back(e.Data1 + 128 * e.Data2);
        EXPECT_EQ(programs, c.programs);
    }
}

TEST_F(YamahaSoundsTest, TheModuleServesSffAndOpenArtSystemSources) {
    ResetMakerRegistry();
    RegisterYamahaModule();
    DestinationModel = 5;
    PutImport(0, {Ev(0, 0xC9, 82, 127), Ev(0, 0x99, 26, 100, 10)});
    EXPECT_TRUE(ConvertSourceTrack(22, ImpEvents, TrackAddress{0, 0, 0}, false));
    EXPECT_EQ(WorkTrack(0)[0].Data1, 40);
    EXPECT_TRUE(ConvertSourceTrack(33, ImpEvents, TrackAddress{0, 0, 0}, false));
    EXPECT_EQ(MakerFor(33).FindSoundIndex(33, 112 * 128, {}).value_or(-2), 0);
    EXPECT_FALSE(MakerFor(33).SaveStyle(33, ".STY"));
    EXPECT_FALSE(MakerFor(33).ImportStyle(34, ""));
    ResetMakerRegistry();
}

}  // namespace
}  // namespace qv
