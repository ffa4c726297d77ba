// The renderer's last stage: muting, fillers, mapping through the maker modules, playback
// banks and the copy to the track's own slot; and a part rendered into a whole file.
#include "midifile/track_render.h"

#include <memory>

#include "converter/converter.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

// Every test starts with an eight-track destination whose slot 0 is a drum track (type 0). Tests
// change the globals freely and put nothing back, because ResetRender runs again before the next
// one.
class TrackRenderFinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRender();
        DestinationModel = 17;   // Generalmusic WK4: L x 16384 + M x 128 + p
        TracksPerChord = 8;
        TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
        StyleHeaders.Dim(12, 23);
        ClearStyleData();
    }
    // The recording modules hold a reference to a log that is local to the test, so the registry
    // has to drop them before another test can render through it.
    void TearDown() override { ResetMakerRegistry(); }
};

// Muting depends on the kind of render: an export keeps one harmless controller so that the track
// isn't empty, while a part played alone yields no events at all.
TEST_F(TrackRenderFinishTest, MutedTracksAreSilent) {
    PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 60, 96)}, 1);
    PlayTrackMutes[3] = kTrue;
    Rendered r = Render({.track = 3, .kind = 1});
    EXPECT_EQ(All(r.events), (std::vector<Ev4>{{192, 0xB0 + r.channel, 22, 0}})) << "exported: a controller 22";
    r = Render({.track = 3, .kind = 2});
    EXPECT_TRUE(r.events.empty()) << "played alone: just the end marker";
    // The length is still reported for a muted track: one 4/4 bar of four 192-tick quarters is
    // 768.
    EXPECT_EQ(r.result, 768);
    PlayTrackMutes[3] = 0;
    // The size is two for one stored note, because Notes reports the note-on and its note-off
    // separately.
    EXPECT_EQ(Notes(Render({.track = 3, .kind = 2}).events).size(), 2u);
    // An empty track is handled like a muted one.
    EXPECT_EQ(All(Render({.track = 4, .kind = 0}).events).size(), 1u);
}

// The number of fillers comes from the bar length divided by 96 ticks, rounded down, so an odd
// metre loses its last half eighth.
TEST_F(TrackRenderFinishTest, PlayedDrumTracksAreFilledEveryEighthNote) {
    struct Case { std::uint8_t numerator, denominator; int events; };
    // 4/4 gives 768 / 4 * 4 = 768 ticks and 8 fillers. 15/16 gives 768 / 16 * 15 = 720 ticks,
    // which is 7.5 eighths, so 7 fillers, the last at tick 576.
    for (const Case c : {Case{4, 4, 8}, Case{15, 16, 7}}) {
        SCOPED_TRACE(c.events);
        DestinationTimeSignature = {c.numerator, static_cast<std::uint8_t>(c.numerator - 1), c.denominator};
        BarTicks = static_cast<std::int16_t>(768 / c.denominator * c.numerator);
        PutStyleTrackBars(0, 0, {NoteOn(0, 0x99, 36, 10)}, 1);
        // The header length has to agree with BarTicks, as the bar is only 720 ticks long in the
        // second case.
        StyleHeaders(0, 0).LengthTicks = BarTicks;
        const Rendered r = Render({.track = 0, .kind = 2});
        std::vector<std::int32_t> times;
        for (const Ev4& e : OfKind(r.events, 0xB))
            if (std::get<2>(e) == 22) times.push_back(std::get<0>(e));
        std::vector<std::int32_t> expected;
        for (int i = 0; i < c.events; ++i) expected.push_back(i * 96);
        EXPECT_EQ(times, expected);
    }
    // This render still uses the 15/16 settings of the last loop pass; only the kind differs, so
    // the missing fillers are due to exporting.
    const Rendered exported = Render({.track = 0, .kind = 0});
    for (const Ev4& e : OfKind(exported.events, 0xB)) EXPECT_NE(std::get<2>(e), 22) << "only when playing";
}

// A track sounds only if both masks of its CASM record let it through: KeyMute for the key and
// ChordMuteLow for the chord type. A set bit means that it plays.
TEST_F(TrackRenderFinishTest, AnSffTrackSoundsOnlyForTheChordTypesItsCasmLetsThrough) {
    DestinationModel = 33;
    CasmTable.assign(2, std::vector<CasmRecord>(16));
    CasmRecord& rec = CasmTable[0][3];
    rec.DestChannel = 11;
    // Twelve set bits, one for each key, so at first the chord mask alone decides.
    rec.KeyMute = 0x0FFF;
    rec.ChordMuteLow = (1 << 0) | (1 << 19);   // major and seventh, not minor
    PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 60, 96)}, 1);
    struct Case { std::int16_t chordType; std::int16_t key; bool sounds; };
    // PlayChordType 0, 1 and 2 are major, minor and seventh. The seventh is tested at bit 19, not
    // bit 2, so a chord type can't be used directly as a bit number.
    for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{2, 5, true}}) {
        SCOPED_TRACE(c.chordType);
        PlayChordType = c.chordType;
        PlayKey = c.key;
        const Rendered r = Render({.track = 3, .kind = 3});
        EXPECT_EQ(Notes(r.events).empty(), !c.sounds);
        // The render writes all three flags into the record, whichever chord type is being played,
        // so they stay the same in every pass of the loop.
        EXPECT_EQ(rec.PlaysMajor, kTrue);
        EXPECT_EQ(rec.PlaysMinor, kFalse);
        EXPECT_EQ(rec.PlaysSeventh, kTrue);
    }
    // Clearing bit 5 leaves 0x0FDF. The chord mask still allows major, yet PlaysMajor becomes
    // false below, so the flag combines the chord and the key.
    rec.KeyMute = 0x0FFF & ~(1 << 5);   // key F muted
    PlayChordType = 0;
    PlayKey = 5;
    EXPECT_TRUE(Notes(Render({.track = 3, .kind = 3}).events).empty());
    EXPECT_EQ(rec.PlaysMajor, kFalse);
}

// Each row renders one track alone and checks the program and bank bytes of its single program
// change against the three bank select options.
TEST_F(TrackRenderFinishTest, OnePartPlayedGetsTheBankSelectsOfTheMidiSettings) {
    struct Case {
        const char* what;
        int slot;
        std::uint8_t program, msb;
        bool drums, accs, xg;
        int expectedProgram, expectedMsb, expectedLsb;
    };
    // The stored LSB is 1 in every row, so an expected 1 means the bank was kept. With both
    // options on, a known MSB becomes an LSB with MSB 0: 8 gives 35, 1 gives 41 and 24 gives 43;
    // with accs off, the MSB 24 row ends at bank 0/0.
    const Case cases[] = {
        {"drums without bank select", 0, 0, 127, false, true, true, 0, 0, 0},
        {"drums with XG bank select", 0, 0, 5, true, false, true, 0, 127, 1},
        {"drums with GS bank select", 0, 0, 5, true, false, false, 0, 5, 1},
        {"program 24 MSB 24, both options", 3, 24, 24, false, true, true, 24, 0, 43},
        {"program 24 MSB 24, XG only", 3, 24, 24, false, false, true, 24, 0, 0},
        {"program 25 MSB 8", 3, 25, 8, false, true, true, 25, 0, 35},
        {"program 30 MSB 1", 3, 30, 1, false, true, true, 30, 0, 41},
        {"program 30 MSB 2 stays", 3, 30, 2, false, true, true, 30, 2, 1},
        {"other program", 3, 40, 3, false, true, true, 40, 0, 0},
        {"MSB 35 and more stays", 3, 40, 40, false, false, false, 40, 40, 1},
        {"sound effect, options off", 3, 121, 1, false, false, true, 121, 0, 0},
        {"sound effect without a Yamaha module", 3, 121, 1, false, true, true, 121, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows change settings that would carry over into the next row, so the destination
        // layout is set up again after each reset.
        ResetRender();
        DestinationModel = 17;
        TracksPerChord = 8;
        TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
        AllowBankSelectForDrums = c.drums ? kTrue : kFalse;
        AllowBankSelectForAccs = c.accs ? kTrue : kFalse;
        UseXgBankSelects = c.xg ? kTrue : kFalse;
        PutStyleTrackBars(0, c.slot, {NoteOn(0, 0x90, 60, 96)}, 1);
        TrackHeader& h = StyleHeaders(0, c.slot);
        h.Sound = c.program;
        h.BankSelectMsb = c.msb;
        h.BankSelectLsb = 1;
        const Rendered r = Render({.track = static_cast<std::uint8_t>(c.slot), .kind = 2});
        int programs = 0;
        for (const MidiEvent& e : r.events) {
            if ((e.Status & 0xF0) != 0xC0) continue;
            ++programs;
            EXPECT_EQ(e.Data1, c.expectedProgram);
            // A program change event carries its bank with it: the MSB in Data2 and the LSB in
            // LengthLow, a field that has to do with length in other events.
            EXPECT_EQ(e.Data2, c.expectedMsb);
            EXPECT_EQ(e.LengthLow, c.expectedLsb);
        }
        // Without this count a render that gave no program change would pass, as the checks in the
        // loop would never run.
        EXPECT_EQ(programs, 1);
        // The work track index is one more than the slot, so slot 3 is found in WorkTrack(4).
        EXPECT_EQ(WorkTrack(c.slot + 1).size(), r.events.size()) << "copied to its own slot";
    }
}

// Only the copy in the track's own slot is checked here. Program 121 with MSB 1 is left out of it,
// and the same program with MSB 0 is copied.
TEST_F(TrackRenderFinishTest, ASoundEffectWithABankStaysOutOfThePlayedPart) {
    DontPlayNonZeroSfx = kTrue;
    PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 60, 96)}, 1);
    StyleHeaders(0, 3).Sound = 121;
    StyleHeaders(0, 3).BankSelectMsb = 1;
    StyleHeaders(0, 3).BankSelectLsb = 0;
    Render({.track = 3, .kind = 2});
    EXPECT_TRUE(WorkTrack(4).empty());
    StyleHeaders(0, 3).BankSelectMsb = 0;
    Render({.track = 3, .kind = 2});
    EXPECT_FALSE(WorkTrack(4).empty());
}

// The reference chord is laid over the track's own notes at each eighth, with the velocity of
// StsPlayVelocity instead of that of the track.
TEST_F(TrackRenderFinishTest, ThePartEditorsReferenceChordPlaysEveryEighthNote) {
    StsPlayInC = kTrue;
    StsPlayVelocity = 70;
    // Note 72 lies outside all the chords tested, so the checks below can tell the track's own
    // note from the chord by its number.
    PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 72, 96)}, 1);
    // 192 ticks hold two eighths, so the chord is expected at 0 and at 96.
    StyleHeaders(0, 3).LengthTicks = 192;
    StyleHeaders(0, 3).LengthBars = 1;
    struct Case { bool single, minor; std::vector<int> chord; };
    // The chords are C major (48, 52, 55), C minor (48, 51, 55) and the single note C (48).
    for (const Case& c : {Case{false, false, {48, 52, 55}}, Case{false, true, {48, 51, 55}}, Case{true, false, {48}}}) {
        // The label tells the three cases apart: 30 for major, 31 for minor and 10 for the single
        // note.
        SCOPED_TRACE(c.chord.size() * 10 + c.minor);
        // The three options are single, major and minor, and exactly one is set; major is chosen
        // when neither of the others is.
        StsPartEditor.RefOption = {c.single, !c.single && !c.minor, c.minor};
        const Rendered r = Render({.track = 3, .kind = 2});
        std::vector<int> at96;
        int at0 = 0;
        for (const Ev4& e : OfKind(r.events, 0x9)) {
            // No filter for note 72 is needed at tick 96, because the track's own note starts at
            // 0.
            if (std::get<0>(e) == 96) at96.push_back(std::get<2>(e));
            if (std::get<0>(e) == 0 && std::get<2>(e) != 72) ++at0;
            if (std::get<2>(e) != 72) {
                EXPECT_EQ(std::get<3>(e), 70);
            }
        }
        EXPECT_EQ(at96, c.chord);
        EXPECT_EQ(at0, static_cast<int>(c.chord.size()));
    }
    // The single-note option is still set from the last pass, so the one note-on left is the
    // track's own.
    const Rendered exported = Render({.track = 3, .kind = 0});
    EXPECT_EQ(OfKind(exported.events, 0x9).size(), 1u) << "only when one part is played";
}

TEST_F(TrackRenderFinishTest, SongToStylePartsTakeTheMuteOfTheirSongTrack) {
    // Track 3 renders song track 4, whose entry in the part record names song track 1.
    StsTrackSlots[2][3] = 4;
    // The entries lie 32 bytes apart from offset 24, so the one for song track 4 starts at byte
    // 152.
    StsPartTable[2][24 + 32 * 4] = 1;
    StsTrackMutes[1] = kTrue;
    // Track 6 renders song track 2, whose entry names song track 0 (not muted).
    StsTrackSlots[2][6] = 2;
    StsPartTable[2][24 + 32 * 2] = 0;
    // Track 7 renders song track 5, whose entry is -1.
    StsTrackSlots[2][7] = 5;
    // An entry is 16 bits wide, so both bytes must be 0xFF to make -1.
    StsPartTable[2][24 + 32 * 5] = 0xFF;
    StsPartTable[2][24 + 32 * 5 + 1] = 0xFF;
    StsPartTable[2][kStsPartBarsOffset] = 1;
    struct Case { std::uint8_t track; std::int16_t before, after; };
    // The render overwrites the mute in both directions: track 6 starts muted and is released.
    // Track 5 has no song track assigned and track 7 has an entry of -1; both end up muted.
    const Case cases[] = {{3, 0, kTrue}, {5, 0, kTrue}, {6, kTrue, 0}, {7, 0, kTrue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.track));
        PlayTrackMutes[c.track] = c.before;
        // The result is ignored on purpose, as the test looks at what the render leaves in
        // PlayTrackMutes.
        Render({.part = 2, .track = c.track, .kind = 2, .model = std::uint8_t{39}});
        EXPECT_EQ(PlayTrackMutes[c.track], c.after);
    }
}

// A maker module that records the converter calls and marks the notes it converts.
class RecordingModule : public MakerModule {
public:
    // The log is kept by reference, so it must outlive every render made through this module.
    explicit RecordingModule(MakerId maker, std::vector<std::string>& log) : maker_(maker), log_(log) {}
    MakerId Maker() const override { return maker_; }
    // Drums are raised by one semitone and sounds by two, so the rendered note shows which
    // converter ran: 36 becomes 37 and 40 becomes 42.
    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return Convert("drums", model, events, at, applyMap, 1);
    }
    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return Convert("sounds", model, events, at, applyMap, 2);
    }
    // The events stay untouched. The call is logged with its arguments, and " tmp" is added only
    // if the list is the global TmpEvents itself, which is told by its address.
    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t part,
                                  bool midiFile, bool applyMap) override {
        log_.push_back("to destination " + std::to_string(model) + " part " + std::to_string(part) +
                       (midiFile ? " midi" : "") + (applyMap ? " map" : "") + (&tmpEvents == &TmpEvents ? " tmp" : "") +
                       " at " + std::to_string(at.part) + "/" + std::to_string(at.chordGroup) + "/" +
                       std::to_string(at.track));
        return true;
    }
    // Logs its five arguments in order and changes nothing, so the test can see that the CASM step
    // was reached and with which values.
    bool ApplyCasmToPlayPart(std::uint8_t workPart, std::uint8_t part, std::uint8_t chordType, std::uint8_t slot,
                             std::uint8_t key) override {
        log_.push_back("casm " + std::to_string(workPart) + " " + std::to_string(part) + " " +
                       std::to_string(chordType) + " " + std::to_string(slot) + " " + std::to_string(key));
        return true;
    }

private:
    // Reads the import track and writes it, transposed, into the same work-buffer track.
    bool Convert(const std::string& what, std::uint8_t model, EventList& events, TrackAddress at, bool applyMap,
                 int transpose) {
        log_.push_back(what + " " + std::to_string(model) + (applyMap ? " map" : "") +
                       (&events == &ImpEvents ? " imp" : "") + " at " + std::to_string(at.part) + "/" +
                       std::to_string(at.chordGroup) + "/" + std::to_string(at.track));
        // The track being rendered alone is expected in slot 0 of the given part, whatever its
        // slot in the style was.
        const TrackHeader& h = ImpHeaders(at.part, 0);
        // The notes are changed in a copy, so the import buffer keeps its original events.
        EventList list(events.begin() + h.FirstEvent, events.begin() + h.FirstEvent + h.EventCount);
        // The mask 0xE0 matches both 0x8n and 0x9n, so a note-off moves together with its note-on,
        // while controllers and programs stay as they are.
        for (MidiEvent& e : list)
            if ((e.Status & 0xE0) == 0x80) e.Data1 = static_cast<std::uint8_t>(e.Data1 + transpose);
        return PutTmpTrack(list, static_cast<std::int32_t>(list.size()), at.part, 0, 0);
    }
    MakerId maker_;
    std::vector<std::string>& log_;
};

// A played source track goes first through its own maker's converter to GM/GS and then, if
// DeviceMap is set, through the destination maker's. The log proves both the order and the
// arguments.
TEST_F(TrackRenderFinishTest, SourceTracksPlayedGoThroughTheirMakersConverters) {
    std::vector<std::string> log;
    RegisterMakerModule(std::make_unique<RecordingModule>(MakerId::Korg, log));
    SourceTrackTypes = {0, 1, 3, 4, 4, 4, 4, 4, 4, 4};
    PutSourceTrack(0, 0, {NoteOn(0, 0x99, 36, 96)}, 1);
    PutSourceTrack(0, 2, {NoteOn(0, 0x92, 40, 96)}, 1);
    DeviceMap = 0;

    Rendered r = Render({.track = 2, .kind = 2, .model = std::uint8_t{12}});
    // There is no " map" in the entry, so the converter is called with applyMap false.
    EXPECT_EQ(log, (std::vector<std::string>{"sounds 12 imp at 1/0/0"}));
    EXPECT_EQ(std::get<2>(Notes(r.events).at(0)), 42) << "the converter's result is the rendered track";
    log.clear();
    r = Render({.track = 0, .kind = 2, .model = std::uint8_t{12}});
    EXPECT_EQ(log, (std::vector<std::string>{"drums 12 imp at 1/0/0"}));
    EXPECT_EQ(std::get<2>(Notes(r.events).at(0)), 37);
    EXPECT_EQ(std::get<1>(Notes(r.events).at(0)), 0x99) << "drums on channel 9";

    // On the device, the GM/GS result goes on to the destination keyboard.
    log.clear();
    RegisterMakerModule(std::make_unique<RecordingModule>(MakerId::Technics, log));
    DestinationModel = 5;
    TracksPerChord = 5;
    DeviceMap = 1;
    // This value is the part number 6 that the destination converter is given below.
    IntroParts[1] = 6;
    Render({.track = 2, .kind = 2, .model = std::uint8_t{12}});
    // The destination converter has to come second, since it works on TmpEvents, which the source
    // converter has just filled.
    EXPECT_EQ(log, (std::vector<std::string>{"sounds 12 imp at 1/0/0", "to destination 5 part 6 tmp at 1/0/0"}));
    // The Wersi sound converter plays without the Pegasus rules of a conversion.
    log.clear();
    RegisterMakerModule(std::make_unique<RecordingModule>(MakerId::Wersi, log));
    DestinationModel = 21;
    TracksPerChord = 8;
    Render({.track = 2, .kind = 2, .model = std::uint8_t{12}});
    EXPECT_EQ(log, (std::vector<std::string>{"sounds 12 imp at 1/0/0", "to destination 21 part 6 map tmp at 1/0/0"}));

    // Exports map only when they are saved as GM/GS.
    log.clear();
    DeviceMap = 0;
    Render({.track = 2, .kind = 0, .model = std::uint8_t{12}});
    EXPECT_TRUE(log.empty());
    ImportExportWindow.SaveAsGmEnabled = true;
    ExpSaveAsGm = kTrue;
    Render({.track = 2, .kind = 0, .model = std::uint8_t{12}});
    // An export saved as GM/GS stops after the source converter; the registered destination module
    // is not called.
    EXPECT_EQ(log, (std::vector<std::string>{"sounds 12 imp at 1/0/0"}));
}

// A destination converter that scales a loud note past 127 (as a Korg sound factor does in a
// conversion's work buffer) plays it to the device at 127, a MIDI data byte.
class LouderDestination : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Korg; }
    // Scales the note-ons of the work track in place. Note-ons with velocity 0 are skipped because
    // they act as note-offs.
    bool MapGsSoundsToDestination(std::uint8_t, EventList& tmpEvents, TrackAddress at, std::uint8_t, bool, bool) override {
        const TrackHeader& h = TmpHeaders(at.part, 0);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            MidiEvent& e = tmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            // The limit of 255 only keeps the byte from wrapping round: 120 * 12 / 10 = 144 is
            // stored as it is, above the MIDI range.
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) e.Data2 = static_cast<std::uint8_t>(std::min(255, e.Data2 * 12 / 10));
        }
        return true;
    }
};

// The limit of 127 has to be applied after the destination converter, because that is where the
// velocity grows too large.
TEST_F(TrackRenderFinishTest, ADeviceNeverGetsAVelocityPast127) {
    RegisterMakerModule(std::make_unique<LouderDestination>());
    DestinationModel = 12;
    TracksPerChord = 8;
    DeviceMap = 1;
    SourceTrackTypes.fill(4);
    PutSourceTrack(0, 2, {NoteOn(0, 0x92, 40, 96), NoteOn(96, 0x92, 41, 96)}, 1);
    MidiEvent& loud = ImpEvents[static_cast<std::size_t>(ImpHeaders(0, 2).FirstEvent)];
    // The velocity is patched directly in the buffer, so the first event must really be the
    // note-on.
    ASSERT_EQ(loud.Status, 0x92);
    loud.Data2 = 120;
    const Rendered r = Render({.track = 2, .kind = 2, .model = std::uint8_t{28}});
    std::vector<int> velocities;
    for (const auto& n : Notes(r.events))
        if ((std::get<1>(n) & 0xF0) == 0x90) velocities.push_back(std::get<3>(n));
    // The first note goes from 120 to 144 and is cut to 127. The second goes from 100 to 120 and
    // needs no limit.
    EXPECT_EQ(velocities, (std::vector<int>{127, 120}));
}

// No module is registered in this test, so a missing converter must neither empty the track nor
// make the render fail.
TEST_F(TrackRenderFinishTest, AMakerWithoutAModuleLeavesTheTrackAsItIs) {
    SourceTrackTypes.fill(4);
    PutSourceTrack(0, 2, {NoteOn(0, 0x92, 40, 96)}, 1);
    for (std::uint8_t model : {std::uint8_t{28}, std::uint8_t{12}}) {
        SCOPED_TRACE(int(model));
        const Rendered r = Render({.track = 2, .kind = 2, .model = model});
        // The note of 96 ticks comes back on its own channel 2 with velocity 100, and its note-off
        // falls at tick 96.
        const std::vector<Ev4> expected = {{0, 0x92, 40, 100}, {96, 0x82, 40, 100}};
        EXPECT_EQ(Notes(r.events), expected);
    }
}

// For an SFF destination the work goes to ApplyCasmToPlayPart alone: DeviceMap is set, yet no
// other converter call appears in the log.
TEST_F(TrackRenderFinishTest, SffStyleTracksAreTransposedThroughTheirCasm) {
    std::vector<std::string> log;
    RegisterMakerModule(std::make_unique<RecordingModule>(MakerId::Yamaha, log));
    DestinationModel = 33;
    CasmTable.assign(3, std::vector<CasmRecord>(16));
    CasmTable[2][4].DestChannel = 12;
    CasmTable[2][4].KeyMute = 0x0FFF;
    // -1 sets every bit of the mask, so no chord type is held back.
    CasmTable[2][4].ChordMuteLow = -1;
    PutStyleTrackBars(2, 4, {NoteOn(0, 0x90, 60, 96)}, 1);
    PlayChordType = 1;
    PlayKey = 7;
    DeviceMap = 1;
    Render({.part = 2, .track = 4, .kind = 3});
    // The numbers are work part 1, style part 2, chord type 1, slot 4 and key 7.
    EXPECT_EQ(log, (std::vector<std::string>{"casm 1 2 1 4 7"}));
    log.clear();
    CurrentPage = 3;
    Render({.part = 2, .track = 4, .kind = 3});
    EXPECT_TRUE(log.empty()) << "not for the song-to-style converter";
}

// A Yamaha module whose GS conversion gives the program change on channel 2.
class ProgramOnChannelTwo : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Yamaha; }
    // Only program changes get a new status; the other events keep their channel, so the track
    // handed back may use two channels.
    bool MapSourceSoundsToGs(std::uint8_t, EventList& events, TrackAddress at, bool) override {
        const TrackHeader& h = ImpHeaders(at.part, 0);
        EventList list(events.begin() + h.FirstEvent, events.begin() + h.FirstEvent + h.EventCount);
        for (MidiEvent& e : list)
            if ((e.Status & 0xF0) == 0xC0) e.Status = 0xC2;
        return PutTmpTrack(list, static_cast<std::int32_t>(list.size()), at.part, 0, 0);
    }
};

TEST_F(TrackRenderFinishTest, AnSffTrackOnAnUpperChannelFoldsOntoItsConvertedProgramsChannel) {
    RegisterMakerModule(std::make_unique<ProgramOnChannelTwo>());
    DestinationModel = 33;
    CasmTable.assign(1, std::vector<CasmRecord>(16));
    // Channel 13 is in the upper half and is expected to come out as 13 - 8 = 5.
    CasmTable[0][5].DestChannel = 13;
    CasmTable[0][5].KeyMute = 0x0FFF;
    CasmTable[0][5].ChordMuteLow = -1;
    PutStyleTrackBars(0, 5, {NoteOn(0, 0x90, 60, 96), Ev(10, 0xB0, 64, 127)}, 1);
    const Rendered r = Render({.track = 5, .kind = 2});
    EXPECT_EQ(r.channel, 5) << "13 lowered by 8";
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(r.events.empty());
    // A program change left on channel 2 would fail here, as would a note or controller still on
    // 13.
    for (const MidiEvent& e : r.events) EXPECT_EQ(e.Status & 15, 5) << std::hex << int(e.Status);
}

// Goes the whole way round: style tracks are rendered into SaveBuffer by CreateMidifile, parsed
// again and compared note by note.
TEST_F(TrackRenderFinishTest, APartRenderedIntoAPlayFileReadsBackWithItsNotes) {
    PutStyleTrackBars(0, 0, {NoteOn(0, 0x90, 36, 48), NoteOn(384, 0x90, 38, 48)}, 2);
    // The second note starts at 768 and would last 20000 ticks, but the part ends at 1536, so 768
    // ticks remain of it.
    PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 60, 200), NoteOn(768, 0x90, 64, 20000)}, 2);
    // All slots get the same two bars, the unused ones too, so that the part has one length of
    // 1536 ticks.
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
        StyleHeaders(0, slot).LengthBars = 2;
        StyleHeaders(0, slot).LengthTicks = 1536;
    }
    StyleHeaders(0, 3).Sound = 33;
    StyleHeaders(0, 3).BankSelectMsb = 8;
    StyleHeaders(0, 3).BankSelectLsb = 0;
    StyleHeaders(0, 3).Volume = 90;
    DestinationPartCount = 1;
    AllowBankSelectForAccs = kTrue;
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));

    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(SaveBuffer, events, meta, false, failure), 0) << failure.what;
    std::vector<std::tuple<std::int32_t, int, int, std::int32_t>> notes;
    std::vector<std::tuple<std::int32_t, int, int, int>> programs;
    for (const MidiEvent& e : events) {
        // 3072 is twice 1536, so the first two passes of the part are compared and later repeats
        // are left out.
        if (IsEndMarker(e) || e.Time >= 3072) continue;   // the first of the repeats
        if ((e.Status & 0xF0) == 0x90) notes.emplace_back(e.Time, e.Status, e.Data1, NoteLength(e));
        if (e.Status == 0xC3) programs.emplace_back(e.Time, e.Status, e.Data1, e.Data2);
    }
    // Sorting by time, then status, makes the comparison independent of the order in which the
    // drum and accompaniment events were read.
    std::sort(notes.begin(), notes.end());
    // Drums on 9; the accompaniment on the channel of its slot, its long note cut at the
    // part's end; both repeated after the part's 1536 ticks.
    const std::vector<std::tuple<std::int32_t, int, int, std::int32_t>> expected = {
        {0, 0x93, 60, 200}, {0, 0x99, 36, 48},    {384, 0x99, 38, 48},  {768, 0x93, 64, 768},
        {1536, 0x93, 60, 200}, {1536, 0x99, 36, 48}, {1920, 0x99, 38, 48}, {2304, 0x93, 64, 768}};
    EXPECT_EQ(notes, expected);
    // Calling front() on an empty vector is undefined, so the test has to stop here if no program
    // was found.
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.front(), std::make_tuple(0, 0xC3, 33, 0)) << "MSB 8 of a GM program goes to 0";
}

}  // namespace
}  // namespace qv
