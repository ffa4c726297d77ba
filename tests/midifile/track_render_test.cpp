// The renderer's entry: slots, channels, the source copy and the start parameters.
#include "midifile/track_render.h"

#include "common/error_log.h"
#include "common/file_io.h"
#include "makers/technics/technics.h"
#include "converter/converter.h"
#include "track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

// Sets no destination model or style size, since these differ from test to test; each test chooses
// them after the reset.
class TrackRenderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRender(); }
};

TEST_F(TrackRenderTest, TechnicsSourcePartsSetTheSourceTimeSignature) {
    struct Case { int code; std::uint8_t numerator, denominator; };
    // Codes 0 to 3 give a denominator of 2 and a numerator of code + 1. From 4 the denominator is
    // 4 and the numerator code - 3, so 11 gives 8/4. From 12 the denominator is 8 and the
    // numerator goes up in twos, so 13 gives 4/8 and 19 gives 16/8. Code 20 is out of range and
    // leaves the 7/7 set before the call.
    const Case cases[] = {{0, 1, 2}, {3, 4, 2}, {4, 1, 4}, {11, 8, 4}, {12, 2, 8}, {13, 4, 8}, {19, 16, 8}, {20, 7, 7}};
    DestinationModel = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // No code in the table gives a 7, so a signature the renderer left alone can be told from
        // one it set.
        SourceTimeSignature = {7, 9, 7};
        WorkBuffer.assign(400, 0);
        // Part records are 80 bytes long with the code at byte 12, so part 2 has it at byte 172.
        WorkBuffer[2 * 80 + 12] = static_cast<std::uint8_t>(c.code);
        // The model passed in differs from DestinationModel, which makes this a part of the source
        // and not of the destination style.
        Render({.part = 2, .kind = 0, .model = std::uint8_t{5}});
        EXPECT_EQ(SourceTimeSignature.Numerator, c.numerator);
        EXPECT_EQ(SourceTimeSignature.Denominator, c.denominator);
        EXPECT_EQ(SourceTimeSignature.BeatCount, 9) << "the middle byte stays";
    }
    SourceTimeSignature = {7, 9, 7};
    // The zeroed record holds code 0, which would give 1/2 if it were read for this model.
    WorkBuffer.assign(400, 0);
    Render({.part = 2, .kind = 0, .model = std::uint8_t{1}});
    EXPECT_EQ(SourceTimeSignature.Numerator, 7) << "the KN1000 keeps no such code";
    // With an empty buffer, byte 172 does not exist, so the size has to be checked before the code
    // is read.
    WorkBuffer.clear();
    Render({.part = 2, .kind = 0, .model = std::uint8_t{5}});
    EXPECT_EQ(SourceTimeSignature.Numerator, 7) << "no part record at all";
}

TEST_F(TrackRenderTest, SlotAndChannelOfEachKindOfTrack) {
    // Entry i holds channel (i + 1) % 16, so the channel a case expects shows the entry it was
    // read from: entry 15 gives 0, 16 gives 1 and 17 gives 2.
    for (std::size_t i = 0; i < TrackRoleChannels.size(); ++i)
        TrackRoleChannels[i] = static_cast<std::uint8_t>((i + 1) % 16);
    struct Case {
        const char* what;
        std::uint8_t destination;
        std::uint8_t deviceMap;
        std::uint8_t track;
        std::uint8_t kind;
        const char* mode;
        int expected;
    };
    // On the sound card a drum track goes to channel 9 and another song track keeps its
    // SongChannel. On a device the channel comes from the table: song tracks 1 and 2 of a Technics
    // model use entry 2 + track, and the other song cases use 16 + track.
    const Case cases[] = {
        {"KN5000 drum track, sound card", 5, 0, 0, 2, "", 9},
        {"KN5000 drum track, device: entry 15", 5, 1, 0, 2, "", 0},
        {"song for the sound card keeps its channel", 6, 0, 2, 2, "For Song", 3},
        {"song drum track for the sound card", 6, 0, 1, 2, "For Song", 9},
        {"song track 0 on the device: entry 16", 6, 1, 0, 2, "For Song", 1},
        {"song track 1 on a Technics device: entry 3", 3, 1, 1, 2, "For Song", 4},
        {"song track 1 on another device: entry 17", 6, 1, 1, 2, "For Song", 2},
        {"song track 2 on a Technics device: entry 4", 3, 1, 2, 2, "For Song", 5},
        {"song track 3 on another device: entry 19", 6, 1, 3, 2, "For Song", 4},
    };
    // Type 0 marks song track 1 as a drum track, which is what sends it to channel 9 in the sound
    // card case.
    SongHeaders(1).TrackType = 0;
    SongHeaders(2).TrackType = 4;
    SongHeaders(2).SongChannel = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.destination;
        DeviceMap = c.deviceMap;
        TracksPerChord = 8;
        TrackTypeDefaults = {0, 3, 4, 4, 4, 4, 4, 4};
        const Rendered r = Render({.track = c.track, .kind = c.kind, .mode = c.mode});
        EXPECT_EQ(r.channel, c.expected);
    }
}

TEST_F(TrackRenderTest, SongTracksBeyondTheStyleTakeTheLowestFreeChannel) {
    DestinationModel = 16;
    DeviceMap = 1;
    TracksPerChord = 8;
    TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};   // slot 1 is a drum slot: the limit is 7
    SongToStyleWindow.CtlSrcStyleName = "My Song";
    // An entry of -1 means the channel is taken and 0 that it is free. The array belongs to the
    // caller and is passed to both renders, so a choice made in one is seen by the next.
    std::array<std::int16_t, 16> used{};
    used[0] = used[1] = -1;
    // Track 7 has reached the limit of 7, so it searches the array: 0 and 1 are taken, and 2 is
    // the first free channel.
    Rendered r = Render({.track = 7, .kind = 2, .mode = "For Song"}, &used);
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(used[2], -1) << "the chosen channel is marked";
    TrackRoleChannels[22] = 6;
    r = Render({.track = 6, .kind = 2, .mode = "For Song"}, &used);
    EXPECT_EQ(r.channel, 6) << "below the limit: entry 16 + track";

    // With all 16 channels taken there is nothing to choose, so the render returns 0 and logs the
    // song under the name in CtlSrcStyleName.
    used.fill(-1);
    r = Render({.track = 9, .kind = 2, .mode = "For Song", .channel = 5}, &used);
    EXPECT_EQ(r.result, 0);
    const Bytes bytes = ReadFileBytes(ErrorLogPath());
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("Too many midi channels in song My Song"), std::string::npos) << log;
}

TEST_F(TrackRenderTest, SffTracksPlayOnTheirCasmChannel) {
    DestinationModel = 33;
    TracksPerChord = 8;
    StyleHeaders.Dim(5, 15);
    ClearStyleData();
    CasmTable.assign(3, std::vector<CasmRecord>(16));
    struct Case { const char* what; std::uint8_t casm; std::uint8_t kind; std::uint8_t deviceMap; int expected; };
    // The export exchanges 8 and 9. Playing on the sound card adds a second step that brings 9
    // back to 9, while playing on the device stops after the first. Channel 12 takes part in
    // neither.
    const Case cases[] = {
        {"export, 8 becomes 9", 8, 0, 0, 9},
        {"export, 9 becomes 8", 9, 0, 0, 8},
        {"played on the sound card, 9 becomes 8 becomes 9", 9, 2, 0, 9},
        {"played on the device", 9, 2, 1, 8},
        {"other channels stay", 12, 3, 0, 12},
    };
    PutStyleTrackBars(1, 3, {NoteOn(0, 0x90, 60, 96)}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceMap = c.deviceMap;
        CasmTable[1][3].DestChannel = c.casm;
        const Rendered r = Render({.part = 1, .track = 3, .kind = c.kind});
        EXPECT_EQ(r.channel, c.expected);
        EXPECT_EQ(r.result, 768);
    }
    // Played alone, an empty SFF track renders nothing unless it is the drum channel.
    CasmTable[1][4].DestChannel = 12;
    // Slot 4 has no events, and its channel 12 is not the drum channel, so there is nothing to
    // play.
    EXPECT_EQ(Render({.part = 1, .track = 4, .kind = 2}).result, 0);
    CasmTable[1][4].DestChannel = 8;
    // The empty drum track needs a length of its own, since no track was stored here to set one.
    StyleHeaders(1, 4).LengthBars = 1;
    DeviceMap = 0;
    EXPECT_NE(Render({.part = 1, .track = 4, .kind = 2}).result, 0);
}

TEST_F(TrackRenderTest, StartParametersOpenADestinationStyleTrack) {
    DestinationModel = 33;
    TracksPerChord = 8;
    CasmTable.assign(2, std::vector<CasmRecord>(16));
    CasmTable[0][2].DestChannel = 10;   // channel 10
    PutStyleTrackBars(0, 2, {NoteOn(0, 0x90, 60, 96)}, 2);
    TrackHeader& h = StyleHeaders(0, 2);
    // The values differ from one another, so a controller filled from the wrong header field shows
    // up in the expected list.
    h.Chorus = 11;
    h.Reverb = 12;
    h.Resonance = 13;
    h.Brightness = 14;
    h.Expression = 15;
    h.Volume = 100;
    h.Pan = 17;
    h.Sound = 3;
    h.BankSelectMsb = 5;
    h.BankSelectLsb = 2;
    const Rendered r = Render({.track = 2, .kind = 0});
    const std::vector<Ev4> all = All(r.events);
    // Stops the test here if fewer than eight events came out, because the copy below would
    // otherwise run past the end of the list.
    ASSERT_GE(all.size(), 8u);
    const std::vector<Ev4> start(all.begin(), all.begin() + 8);
    // The order is part of the check: seven controllers, then the program change. CASM channel 10
    // gives the status bytes BA and CA. The program change has the program in Data1 and the bank
    // MSB in Data2.
    const std::vector<Ev4> expected = {{0, 0xBA, 93, 11}, {0, 0xBA, 91, 12}, {0, 0xBA, 71, 13}, {0, 0xBA, 74, 14},
                                       {0, 0xBA, 11, 15}, {0, 0xBA, 7, 100}, {0, 0xBA, 10, 17}, {0, 0xCA, 3, 5}};
    EXPECT_EQ(start, expected);
    EXPECT_EQ(r.events[7].LengthLow, 2) << "bank LSB";
    const TrackHeader& row = r.parameters[2];
    EXPECT_EQ(row.Chorus, 11);
    EXPECT_EQ(row.Volume, 100);
    // The row packs bank and program into one number: 2 x 16384 + 5 x 128 + 3 = 33411.
    EXPECT_EQ(row.Sound, 2 * 16384 + 5 * 128 + 3);
    EXPECT_EQ(row.LengthTicks, 1536);
    EXPECT_EQ(row.LengthBars, 2);
    EXPECT_EQ(r.bars, 2);
    EXPECT_EQ(r.result, 1536);
}

TEST_F(TrackRenderTest, TheProgramChangeCarriesTheBankOfTheModelsPacking) {
    struct Case {
        const char* what;
        std::uint8_t model;
        int slot;
        std::int32_t sound;
        std::int16_t msb, lsb;   // header fields
        int program, data2, bankLsb;
        bool written;
    };
    // Models with a single bank number repeat it in both bank bytes, LSB 4 for Korg and MSB 9 for
    // Wersi, except Kawai, whose LSB stays 0. Drum code 240 is 128 + 112, so the program is 112. A
    // sound that is not set or not translated still gives a program change, with program and bank
    // 0, and only the Roland case writes none.
    const Case cases[] = {
        {"PA80: M x 16384 + L x 128 + p", 13, 2, 3, 2, 5, 3, 2, 5, true},
        {"SFF: L x 16384 + M x 128 + p", 33, 2, 3, 5, 2, 3, 5, 2, true},
        {"GEM WK: L x 16384 + M x 128 + p", 17, 2, 3, 5, 2, 3, 5, 2, true},
        {"Korg i-series: L x 128 + p", 12, 2, 7, 9, 4, 7, 4, 4, true},
        {"Wersi: M x 128 + p", 20, 2, 7, 9, 4, 7, 9, 9, true},
        {"Kawai: M x 128 + p", 37, 2, 7, 9, 4, 7, 9, 0, true},
        {"sound not set: program 0", 17, 2, -1, -1, -1, 0, 0, 0, true},
        {"a model without sounds: program 0", 28, 2, 9, 1, 1, 0, 0, 0, true},
        {"Roland: no program change", 8, 2, 9, 1, 1, 0, 0, 0, false},
        {"KN5000 drum slot: kit 0 (code 240), 127 and 1", 5, 0, 9, 1, 1, 112, 127, 1, true},
        {"KN5000 sound not translated: program 0", 5, 2, 9, 1, 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes the model and the stored track, so the state is reset for each case
        // and not just for each test.
        ResetRender();
        DestinationModel = c.model;
        TracksPerChord = 5;
        PutStyleTrackBars(0, c.slot, {NoteOn(0, 0x90, 60, 96)}, 1);
        TrackHeader& h = StyleHeaders(0, c.slot);
        h.Sound = c.sound;
        h.BankSelectMsb = c.msb;
        h.BankSelectLsb = c.lsb;
        const Rendered r = Render({.track = static_cast<std::uint8_t>(c.slot), .kind = 0});
        const std::vector<Ev4> programs = OfKind(r.events, 0xC);
        if (!c.written) {
            EXPECT_TRUE(programs.empty());
            continue;
        }
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(std::get<0>(programs[0]), 0);
        EXPECT_EQ(std::get<2>(programs[0]), c.program);
        EXPECT_EQ(std::get<3>(programs[0]), c.data2);
        // The (time, status, data) tuples leave out the length bytes, where the bank LSB is kept,
        // so this check needs the events themselves.
        for (const MidiEvent& e : r.events)
            if ((e.Status & 0xF0) == 0xC0) {
                EXPECT_EQ(e.LengthLow, c.bankLsb);
                EXPECT_EQ(e.LengthHigh, 0);
            }
    }
}

TEST_F(TrackRenderTest, AVolumeNotSetStartsAt110) {
    DestinationModel = 33;
    PutStyleTrackBars(0, 1, {NoteOn(0, 0x90, 60, 96)}, 1);
    StyleHeaders(0, 1).Volume = 5;   // below 10: the lookup gives -1
    const Rendered r = Render({.track = 1, .kind = 0});
    bool found = false;
    // Each volume event overwrites the result, so the last one decides. It must be the 110 at tick
    // 0, and a volume put back later in the part would fail the test.
    for (const Ev4& e : OfKind(r.events, 0xB))
        if (std::get<2>(e) == 7) found = std::get<0>(e) == 0 && std::get<3>(e) == 110;
    EXPECT_TRUE(found);
    EXPECT_EQ(r.parameters[1].Volume, 110);
}

TEST_F(TrackRenderTest, SourceTracksGetNoteOffsWithinTheirPart) {
    DestinationModel = 6;
    SourcePartCount = 1;
    SourceTimeSignature = {4, 3, 4};
    // Four bars are 4 x 768 = 3072 ticks, so the note of 20000 ticks is cut there and the other
    // ends at 100 + 96 = 196. The stored channel 3 is kept.
    PutSourceTrack(0, 0,
                   {Ev(0, 0xE3, 0, 80), Ev(10, 0xB3, 1, 40), NoteOn(0, 0x93, 60, 20000), NoteOn(100, 0x93, 62, 96)}, 4);
    const Rendered r = Render({.kind = 0, .model = std::uint8_t{28}});
    EXPECT_EQ(r.bars, 4);
    EXPECT_EQ(r.result, 3072);
    const std::vector<Ev4> notes = Notes(r.events);
    const std::vector<Ev4> expected = {{0, 0x93, 60, 100}, {100, 0x93, 62, 100}, {196, 0x83, 62, 100},
                                       {3072, 0x83, 60, 100}};
    EXPECT_EQ(notes, expected);
    // The bend and the modulation go back at the part's end.
    const std::vector<Ev4> bends = OfKind(r.events, 0xE);
    // Two bends are the stored one and its return to the centre. In a source track the return
    // comes at the part's end, 3072, and not two ticks before it as in a destination style track.
    ASSERT_EQ(bends.size(), 2u);
    EXPECT_EQ(bends[1], Ev4(3072, 0xE0 + r.channel, 0, 64));
    const std::vector<Ev4> controllers = OfKind(r.events, 0xB);
    ASSERT_FALSE(controllers.empty());
    EXPECT_EQ(controllers.back(), Ev4(3072, 0xB0 + r.channel, 1, 0));
}

TEST_F(TrackRenderTest, SourcePartsOf32768TicksAndMoreKeepTheirLength) {
    DestinationModel = 6;
    SourcePartCount = 1;
    SourceTimeSignature = {4, 3, 4};
    // Only the length in bars is stored, so the tick length has to be worked out from it: 48 x 768
    // = 36864, more than a 16-bit signed number holds. The note would end at 56000 and is cut
    // there.
    PutSourceTrack(0, 0, {NoteOn(36000, 0x90, 60, 20000)}, 48);
    const Rendered r = Render({.kind = 0, .model = std::uint8_t{28}});
    EXPECT_EQ(r.result, 48 * 768);
    const std::vector<Ev4> expected = {{36000, 0x90, 60, 100}, {36864, 0x80, 60, 100}};
    EXPECT_EQ(Notes(r.events), expected);
}

TEST_F(TrackRenderTest, AKawaiExportOfAnEmptyChordGroupRendersTheGroupWithData) {
    DestinationModel = 38;
    TracksPerChord = 5;
    ExpSaveAsSounding = kTrue;
    // With five tracks per chord, slot 2 is track 2 of the major group. Group 2 would need slot 2
    // x 5 + 2 = 12, which is empty.
    PutStyleTrackBars(0, 2, {NoteOn(0, 0x90, 60, 96)}, 1);
    PlayChordType = 2;
    const Rendered r = Render({.track = 2, .kind = 0, .chordGroup = std::int16_t{2}});
    // The fallback shows in the global: the renderer changes PlayChordType to the group it used. A
    // caller that needs its own choice afterwards has to set it again.
    EXPECT_EQ(PlayChordType, 0);
    EXPECT_EQ(Notes(r.events).size(), 2u) << "the major group's note";

    // With data in the minor group, a seventh export finds it (a Kawai has two groups).
    PutStyleTrackBars(0, 5 + 2, {NoteOn(0, 0x90, 64, 96)}, 1);
    PlayChordType = 2;
    Render({.track = 2, .kind = 0, .chordGroup = std::int16_t{2}});
    EXPECT_EQ(PlayChordType, 0) << "group 2 has no data, and the search stops at 5";
    // Group 1 has data in slot 7, so the choice stays, and key 64 shows that this slot was read
    // and not slot 2 with its 60.
    PlayChordType = 1;
    const Rendered minor = Render({.track = 2, .kind = 0, .chordGroup = std::int16_t{1}});
    EXPECT_EQ(PlayChordType, 1);
    ASSERT_FALSE(Notes(minor.events).empty());
    EXPECT_EQ(std::get<2>(Notes(minor.events)[0]), 64);
}

TEST_F(TrackRenderTest, KetronSoundingExportsOfIntrosUseTheFirstEightSlots) {
    DestinationModel = 26;
    TracksPerChord = 8;
    StyleHeaders.Dim(20, 23);
    ClearStyleData();
    // These starts make parts 4 to 7 intros and 8 to 11 fills, so part 5 is an intro and part 9 a
    // fill.
    IntroParts[1] = 4;
    FillParts[1] = 8;
    EndingParts[1] = 12;
    ExpSaveAsSounding = kTrue;
    // Track 3 of chord group 2 is slot 2 x 8 + 3 = 19. Each stored track has its own key, so the
    // key that comes out names the slot: 50 is slot 3 of the intro, 70 its slot 19 and 72 slot 19
    // of the fill.
    PutStyleTrackBars(5, 3, {NoteOn(0, 0x90, 50, 96)}, 1);
    PutStyleTrackBars(5, 19, {NoteOn(0, 0x90, 70, 96)}, 1);
    PutStyleTrackBars(9, 19, {NoteOn(0, 0x90, 72, 96)}, 1);
    PlayChordType = 2;
    EXPECT_EQ(std::get<2>(Notes(Render({.part = 5, .track = 3, .kind = 1}).events).at(0)), 50) << "intro";
    EXPECT_EQ(std::get<2>(Notes(Render({.part = 9, .track = 3, .kind = 1}).events).at(0)), 72) << "a fill";
    // Set again because a render can change PlayChordType. The last call plays the intro instead
    // of exporting it, and then slot 19 is used.
    PlayChordType = 2;
    EXPECT_EQ(std::get<2>(Notes(Render({.part = 5, .track = 3, .kind = 2}).events).at(0)), 70) << "played";
}

}  // namespace
}  // namespace qv
