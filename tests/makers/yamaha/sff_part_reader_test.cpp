// Small hand-made SFF files through the import (into the import buffer, notes in C) and
// through the destination load (into the style buffer and CasmTable).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "convert/convert_state.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/model_names.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "sff_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using sfftest::Bytes;
using sfftest::CtabFields;

constexpr int kBar = 768;

CtabFields Channel(int channel, int dest, int root = 0, int chordMuteLow = 0xFFFFFF) {
    CtabFields f;
    f.sourceChannel = channel;
    f.destChannel = dest;
    f.sourceRoot = root;
    f.sourceChord = 0;
    f.ntt = 0;
    f.chordMuteLow = chordMuteLow;
    return f;
}

// Main A and (when asked) Main B, "Fill In BA (Brk)" and a "main c" marker in lower case.
// Channel 9 plays drums, 10 a bass recorded in G, 11 a chord, 12 a pad heard only with
// minor chords.
Bytes StyleFile(bool withMainB, bool fourVariations, bool withCasm, const std::string& name = "Test Style") {
    sfftest::SffTrack t;
    t.Head(name);
    t.Program(0, 8, 0, 0, 0);
    t.Program(0, 9, 25, 127, 0);
    t.Program(0, 10, 33, 0, 112);
    t.Controller(0, 10, 7, 100);
    t.Program(0, 11, 0, 0, 112);
    t.Program(0, 12, 48, 0, 112);
    int at = kBar;
    auto section = [&](const std::string& marker, int bass) {
        t.Marker(at, marker);
        t.Note(at, 9, 36, 100, 10);
        t.Note(at + 192, 9, 38, 100, 10);
        t.Note(at, 10, bass, 90, 180);
        t.Note(at, 11, 64, 80, 180);
        t.Note(at + 384, 12, 60, 70, 300);
        at += kBar;
    };
    section("Main A", 67);
    if (withMainB) section("Main B", 69);
    if (fourVariations) {
        section("main c", 67);
        section("Fill In BA (Brk)", 71);
    }
    Bytes casm;
    if (withCasm) {
        std::vector<Bytes> records = {sfftest::Ctab(Channel(9, 9)), sfftest::Ctab(Channel(10, 10, 7)),
                                      sfftest::Ctab(Channel(11, 11)), sfftest::Ctab(Channel(12, 12, 0, 0x000100))};
        casm = sfftest::Casm({sfftest::Cseg(fourVariations ? "Main A,Main B,Main C,Fill In BA" : "Main A,Main B", records)});
    }
    return sfftest::SffFile(t, at, casm);
}

std::vector<MidiEvent> TrackEvents(const EventBuffer& buffer, int part, int slot) {
    std::vector<MidiEvent> events;
    if (!buffer.HasHeader(part, slot)) return events;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) events.push_back(buffer.events[static_cast<std::size_t>(h.FirstEvent + i)]);
    return events;
}

std::vector<int> Notes(const EventBuffer& buffer, int part, int slot) {
    std::vector<int> notes;
    for (const MidiEvent& e : TrackEvents(buffer, part, slot))
        if ((e.Status & 0xF0) == 0x90) notes.push_back(e.Data1);
    return notes;
}

class SffPartReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        SffDeviceModel = "PSR-9000";
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_.File(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::int16_t Import(const Bytes& bytes) {
        SourceModel = kSffModel;
        DestinationModel = 5;
        return ImportYamahaStyleFile(kSffModel, Write("IMPORT.STY", bytes));
    }
    std::int16_t Load(const Bytes& bytes, const std::string& name = "LOAD.STY") {
        SourceModel = DestinationModel = kSffModel;
        return LoadYamahaStyleFile(Write(name, bytes));
    }
    testing::TempFolder folder_;
};

TEST_F(SffPartReaderTest, ImportSplitsChannelsByTheirRulesAndBringsNotesToC) {
    ASSERT_EQ(Import(StyleFile(true, false, true)), kTrue);
    EXPECT_FALSE(SourceHas4Variations);
    EXPECT_EQ(SourcePartCount, 10);
    EXPECT_EQ(CasmBlockCount, 1);
    // The rhythm channel 9 holds kick and snare: it becomes track 0 in every chord group.
    EXPECT_EQ(Notes(ImpData, 0, 0), (std::vector<int>{36, 38}));
    EXPECT_TRUE(Notes(ImpData, 0, 1).empty());
    EXPECT_EQ(Notes(ImpData, 0, 20), (std::vector<int>{36, 38}));
    // The bass recorded in G is moved up by 5 to C.
    EXPECT_EQ(Notes(ImpData, 0, 2), (std::vector<int>{72}));
    EXPECT_EQ(Notes(ImpData, 1, 2), (std::vector<int>{74}));
    // The chord's E becomes Eb in the minor group.
    EXPECT_EQ(Notes(ImpData, 0, 3), (std::vector<int>{64}));
    EXPECT_EQ(Notes(ImpData, 0, 13), (std::vector<int>{63}));
    // The pad plays only with minor chords.
    EXPECT_TRUE(Notes(ImpData, 0, 4).empty());
    EXPECT_EQ(Notes(ImpData, 0, 14), (std::vector<int>{60}));
    EXPECT_TRUE(Notes(ImpData, 0, 24).empty());
    // Times count from the section's start; the set-up program change stays at 0.
    const auto bass = TrackEvents(ImpData, 0, 2);
    const auto program = std::find_if(bass.begin(), bass.end(), [](const MidiEvent& e) { return e.Status == 0xCA; });
    ASSERT_NE(program, bass.end());
    EXPECT_EQ(program->Time, 0);
    EXPECT_EQ(program->Data1, 33);
    EXPECT_EQ(program->LengthLow, 112) << "the bank LSB travels with the program change";
    const auto note = std::find_if(bass.begin(), bass.end(), [](const MidiEvent& e) { return e.Status == 0x9A; });
    ASSERT_NE(note, bass.end());
    EXPECT_EQ(note->Time, 0);
    EXPECT_EQ(ImpHeaders(0, 2).LengthTicks, kBar);
    EXPECT_EQ(ImpHeaders(0, 2).LengthBars, 1);
    EXPECT_EQ(StyleName.substr(0, 10), "Test Style");
    EXPECT_EQ(Fake().feedback.beeps, 1);
}

TEST_F(SffPartReaderTest, ImportKeepsTheBassRuleInEveryChordGroup) {
    // A bass (channel 10, track 2) and a chord (channel 11, track 3) both play G, recorded
    // in C with no chord-type rule; the seventh group turns G into B flat on chord tracks
    // only, never on the bass.
    InitSourceParas(kSffModel);
    ASSERT_EQ(SourceTrackTypes[2], 3) << "an SFF source has its bass on track 2";
    sfftest::SffTrack t;
    t.Head("Bass");
    t.Program(0, 10, 33, 0, 112);
    t.Program(0, 11, 0, 0, 112);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 55, 90, 180);
    t.Note(kBar + 384, 10, 67, 90, 180);
    t.Note(kBar, 11, 67, 80, 180);
    CtabFields bass = Channel(10, 10);
    CtabFields chord = Channel(11, 11);
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(bass), sfftest::Ctab(chord)})});
    ASSERT_EQ(Import(sfftest::SffFile(t, 2 * kBar, casm)), kTrue);
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(Notes(ImpData, 0, group * ImpTrackStride + 2), (std::vector<int>{55, 67}));
    }
    EXPECT_EQ(Notes(ImpData, 0, 3), (std::vector<int>{67}));
    EXPECT_EQ(Notes(ImpData, 0, 2 * ImpTrackStride + 3), (std::vector<int>{70}));
}

TEST_F(SffPartReaderTest, ImportTakesANoteOfTheSetUpAreaIntoThePartThatStartsThereOnly) {
    // Main A starts at tick 0, so the set-up area is that tick: its program changes set up
    // every part, but the notes Main A starts there are Main A's alone, on import as on the
    // load.
    sfftest::SffTrack t;
    t.Head("No set-up bar");
    t.Program(0, 9, 0, 127, 0);
    t.Program(0, 11, 0, 0, 112);
    t.Marker(0, "Main A");
    t.Note(0, 9, 36, 100, 10);
    t.Note(0, 11, 64, 80, 180);
    t.Note(192, 11, 67, 80, 180);
    t.Marker(kBar, "Main B");
    t.Note(kBar + 96, 11, 72, 80, 180);
    const Bytes casm = sfftest::Casm(
        {sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Channel(9, 9)), sfftest::Ctab(Channel(11, 11))})});
    ASSERT_EQ(Import(sfftest::SffFile(t, 2 * kBar, casm)), kTrue);
    EXPECT_EQ(Notes(ImpData, 0, 0), (std::vector<int>{36}));
    EXPECT_EQ(Notes(ImpData, 0, 3), (std::vector<int>{64, 67}));
    EXPECT_TRUE(Notes(ImpData, 1, 0).empty());
    EXPECT_EQ(Notes(ImpData, 1, 3), (std::vector<int>{72}));
    // The set-up still reaches Main B: its chord track starts with the program of the area.
    const auto chord = TrackEvents(ImpData, 1, 3);
    EXPECT_TRUE(std::any_of(chord.begin(), chord.end(), [](const MidiEvent& e) { return e.Status == 0xCB && e.Time == 0; }));
}

TEST_F(SffPartReaderTest, SectionLengthsFollowTheMarkersAndLongSectionsTheirLongestTrack) {
    // Main A runs `bars` bars; Main B, the last section, two bars up to the end of the
    // track. In Main A the bass plays in its first and in its last bar, the chord only
    // in its first: a section longer than 15,360 ticks (20 bars) takes its length from the
    // last event of its longest track, rounded up to whole bars, and every track plays for
    // that length (the chord is no one-bar loop of its own).
    struct Case {
        int bars;
        int bassBars;
        int chordBars;
    };
    const Case cases[] = {{21, 21, 21}, {20, 20, 20}, {3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        SetUp();
        sfftest::SffTrack t;
        t.Head("Lengths");
        t.Program(0, 10, 33, 0, 112);
        t.Program(0, 11, 0, 0, 112);
        const int mainB = kBar + c.bars * kBar;
        t.Marker(kBar, "Main A");
        t.Note(kBar, 10, 48, 90, 100);
        t.Note(mainB - kBar + 100, 10, 50, 90, 100);
        t.Note(kBar, 11, 64, 80, 100);
        t.Marker(mainB, "Main B");
        t.Note(mainB, 10, 52, 90, 100);
        const Bytes casm = sfftest::Casm(
            {sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Channel(10, 10)), sfftest::Ctab(Channel(11, 11))})});
        ASSERT_EQ(Import(sfftest::SffFile(t, mainB + 2 * kBar, casm)), kTrue);
        EXPECT_EQ(ImpHeaders(0, 2).LengthTicks, c.bassBars * kBar);
        EXPECT_EQ(ImpHeaders(0, 2).LengthBars, c.bassBars);
        EXPECT_EQ(ImpHeaders(0, 3).LengthTicks, c.chordBars * kBar);
        // The last section closes at the end of the track.
        EXPECT_EQ(ImpHeaders(1, 2).LengthTicks, 2 * kBar);
        EXPECT_EQ(ImpHeaders(1, 2).LengthBars, 2);
    }
}

TEST_F(SffPartReaderTest, ALongSectionsTrackKeepsAnEventOnItsLastBarLine) {
    // Main A runs 24 bars. The bass plays last exactly on the bar line that opens bar 21,
    // the chord ends exactly there, the pad holds a controller on that bar line: the part
    // takes 21 bars, every track with it.
    sfftest::SffTrack t;
    t.Head("Bar line");
    for (int c : {10, 11, 12}) t.Program(0, c, 33 + c, 0, 112);
    const int mainA = kBar;
    const int barLine = mainA + 20 * kBar;
    t.Marker(mainA, "Main A");
    t.Note(mainA, 10, 48, 90, 100);
    t.Note(barLine, 10, 50, 90, 100);
    t.Note(barLine - 100, 11, 64, 80, 100);
    t.Note(mainA, 12, 60, 80, 100);
    t.Controller(barLine, 12, 1, 40);
    t.Marker(mainA + 24 * kBar, "Main B");
    t.Note(mainA + 24 * kBar, 10, 52, 90, 100);
    const Bytes casm = sfftest::Casm({sfftest::Cseg(
        "Main A,Main B", {sfftest::Ctab(Channel(10, 10)), sfftest::Ctab(Channel(11, 11)), sfftest::Ctab(Channel(12, 12))})});
    const Bytes file = sfftest::SffFile(t, mainA + 26 * kBar, casm);
    ASSERT_EQ(Import(file), kTrue);
    EXPECT_EQ(ImpHeaders(0, 2).LengthTicks, 21 * kBar);
    EXPECT_EQ(ImpHeaders(0, 3).LengthTicks, 21 * kBar);
    EXPECT_EQ(ImpHeaders(0, 4).LengthTicks, 21 * kBar);
    ASSERT_EQ(Load(file), kTrue);
    EXPECT_EQ(StyleHeaders(0, 10).LengthTicks, 21 * kBar);
    EXPECT_EQ(StyleHeaders(0, 10).LengthBars, 21);
    EXPECT_EQ(StyleHeaders(0, 11).LengthTicks, 21 * kBar);
    EXPECT_EQ(StyleHeaders(0, 12).LengthTicks, 21 * kBar);
    const std::vector<MidiEvent> bass = TrackEvents(StyleData, 0, 10);
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_EQ(bass[1].Status, 0x9A) << "the note on the bar line still plays";
    EXPECT_EQ(bass[1].Time, 20 * kBar);
    EXPECT_EQ(NoteLength(bass[1]), 100);
}

TEST_F(SffPartReaderTest, ATrackWithoutASetUpSoundStartsWithSoundZeroOfItsBank) {
    // No program change at all: the rhythm channels take the drum bank, the others bank 0.
    struct Case {
        int channel;
        int dest;
        int msb;
    };
    const Case cases[] = {{8, 8, 127}, {9, 9, 127}, {10, 10, 0}, {13, 9, 127}, {14, 14, 0}};
    sfftest::SffTrack t;
    t.Head("No sound");
    t.Marker(kBar, "Main A");
    std::vector<Bytes> records;
    for (const Case& c : cases) {
        t.Note(kBar + 10, c.channel, 40, 100, 10);
        records.push_back(sfftest::Ctab(Channel(c.channel, c.dest)));
    }
    SffDeviceModel = "TYROS";
    ASSERT_EQ(Load(sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", records)}))), kTrue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const TrackHeader& h = StyleHeaders(0, c.channel);
        EXPECT_EQ(h.Sound, 0);
        EXPECT_EQ(h.BankSelectMsb, c.msb);
        EXPECT_EQ(h.BankSelectLsb, 0);
    }
}

TEST_F(SffPartReaderTest, ImportRepairsNotesInEveryChordGroup) {
    // The chord plays with every chord: a zero-length C and a G that the next G overlaps.
    sfftest::SffTrack t;
    t.Head("Repairs");
    t.Program(0, 11, 0, 0, 112);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 11, 60, 80, 0);
    t.Note(kBar, 11, 67, 80, 300);
    t.Note(kBar + 100, 11, 67, 80, 100);
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(11, 11))})});
    ASSERT_EQ(Import(sfftest::SffFile(t, 2 * kBar, casm)), kTrue);
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        std::vector<std::array<int, 3>> notes;   // time, key, length
        for (const MidiEvent& e : TrackEvents(ImpData, 0, group * ImpTrackStride + 3))
            if ((e.Status & 0xF0) == 0x90) notes.push_back({e.Time, e.Data1, NoteLength(e)});
        std::sort(notes.begin(), notes.end());
        const int g = group == 2 ? 70 : 67;   // the seventh group's chord tone for the G
        EXPECT_EQ(notes, (std::vector<std::array<int, 3>>{{0, 60, 8}, {0, g, 98}, {100, g, 100}}));
    }
}

TEST_F(SffPartReaderTest, TheLastBlockThatNamesAPartGivesItsRules) {
    // Two CSEG blocks name Main A: the first records the bass in C, the second in G.
    Bytes file = StyleFile(true, false, false);
    sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(10, 10, 0))}),
                                         sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Channel(10, 10, 7))})}));
    ASSERT_EQ(Import(file), kTrue);
    EXPECT_EQ(CasmBlockCount, 2);
    EXPECT_EQ(Notes(ImpData, 0, 2), (std::vector<int>{72})) << "67 recorded in G";
}

TEST_F(SffPartReaderTest, RhythmProgramsWithBankZeroTakeBank127) {
    // Channel 8 plays drums with a set-up program of bank 0 and changes its kit in the
    // section, again with bank 0.
    sfftest::SffTrack t;
    t.Head("Kit");
    t.Program(0, 8, 0, 0, 0);
    t.Marker(kBar, "Main A");
    t.Program(kBar, 8, 25, 0, 0);
    t.Note(kBar + 10, 8, 36, 100, 10);
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(8, 8))})});
    const Bytes file = sfftest::SffFile(t, 2 * kBar, casm);
    ASSERT_EQ(Import(file), kTrue);
    std::vector<MidiEvent> programs;
    for (int slot : {0, 1})
        for (const MidiEvent& e : TrackEvents(ImpData, 0, slot))
            if ((e.Status & 0xF0) == 0xC0) programs.push_back(e);
    ASSERT_EQ(programs.size(), 1u) << "the section's change goes into the set-up program change";
    EXPECT_EQ(programs[0].Data1, 25);
    EXPECT_EQ(programs[0].Data2, 127);
    ASSERT_EQ(Load(file), kTrue);
    EXPECT_EQ(StyleHeaders(0, 8).Sound, 25);
    EXPECT_EQ(StyleHeaders(0, 8).BankSelectMsb, 127);
}

// Two source channels play into one track: channel 8 only sets a kit up, channel 9 plays the
// notes and picks its own kit at the section start. That kit stays the change of channel 9
// (the set-up change of channel 8 keeps its own), so the kit the notes play with is known.
TEST_F(SffPartReaderTest, ASectionsKitOfAnotherChannelOfTheTrackStaysItsOwn) {
    sfftest::SffTrack t;
    t.Head("Kits");
    t.Program(0, 8, 25, 127, 0);
    t.Marker(kBar, "Main A");
    t.Program(kBar, 9, 0, 127, 0);
    t.Note(kBar + 10, 9, 36, 100, 10);
    const Bytes casm =
        sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(8, 8)), sfftest::Ctab(Channel(9, 8))})});
    ASSERT_EQ(Import(sfftest::SffFile(t, 2 * kBar, casm)), kTrue);
    std::vector<MidiEvent> programs;
    for (int slot = 0; slot < ImpTrackStride; ++slot)
        for (const MidiEvent& e : TrackEvents(ImpData, 0, slot))
            if ((e.Status & 0xF0) == 0xC0) programs.push_back(e);
    const auto onChannel = [&programs](int channel) {
        return std::find_if(programs.begin(), programs.end(), [channel](const MidiEvent& e) { return (e.Status & 15) == channel; });
    };
    ASSERT_NE(onChannel(9), programs.end()) << "the kit of the channel that plays the notes";
    EXPECT_EQ(onChannel(9)->Data1, 0);
    EXPECT_EQ(onChannel(9)->Data2, 127);
    EXPECT_EQ(onChannel(9)->Time, 0);
    ASSERT_NE(onChannel(8), programs.end());
    EXPECT_EQ(onChannel(8)->Data1, 25);
}

TEST_F(SffPartReaderTest, ASilentChannelsSetUpSoundIsNotTheSoundOfTheChannelThatPlays) {
    // Channels 4 and 12 both feed the track of channel 12; only 12 plays, and the set-up
    // gives a sound to 4 alone. Channel 12 starts with sound 0 unless it brings its own
    // at the section's start.
    struct Case {
        const char* what;
        int sectionProgram;  // -1: none
        std::vector<int> programsOfTwelve;
    };
    const Case cases[] = {
        {"no sound of its own", -1, {0}},
        {"its own sound at the section's start", 52, {52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        SffDeviceModel = "PSR-9000";
        sfftest::SffTrack t;
        t.Head("Silent");
        t.Program(0, 4, 18, 0, 0);
        t.Marker(kBar, "Main A");
        if (c.sectionProgram >= 0) t.Program(kBar, 12, c.sectionProgram, 0, 0);
        t.Note(kBar + 10, 12, 60, 100, 100);
        t.Note(kBar + 400, 12, 64, 100, 100);
        const Bytes casm =
            sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(4, 12)), sfftest::Ctab(Channel(12, 12))})});
        ASSERT_EQ(Import(sfftest::SffFile(t, 2 * kBar, casm)), kTrue);
        std::vector<int> programsOfTwelve;
        for (const MidiEvent& e : TrackEvents(ImpData, 0, 4)) {
            if (e.Status == 0xCC) programsOfTwelve.push_back(e.Data1);
            if (e.Status == 0x9C) break;
        }
        EXPECT_EQ(programsOfTwelve, c.programsOfTwelve) << "the program changes of channel 12 before its first note";
        EXPECT_EQ(Notes(ImpData, 0, 4), (std::vector<int>{60, 64}));
    }
}

// The CASM block lists the bass (channel 10) alone, so channel 2 keeps its default rules and
// lands on the bass track too. Where channel 2 plays nothing, its set-up (pan 50, chorus 8,
// volume 20, and an expression at the intro's first tick) is none of the bass's; where it
// plays, its set-up comes along. The bass keeps its own set-up in every part. The load into
// an SFF destination keeps every channel's set-up in the channel's own header, as before.
TEST_F(SffPartReaderTest, ASilentChannelLendsTheTrackNoneOfItsSetUpControllers) {
    sfftest::SffTrack t;
    t.Head("Silent set-up");
    t.Program(0, 2, 18, 0, 0);
    t.Controller(0, 2, 7, 20);
    t.Controller(0, 2, 10, 50);
    t.Controller(0, 2, 93, 8);
    t.Program(0, 10, 33, 0, 0);
    t.Controller(0, 10, 7, 90);
    t.Controller(0, 10, 10, 100);
    t.Controller(0, 10, 93, 40);
    t.Marker(kBar, "Main A");
    t.Note(kBar + 10, 10, 40, 100, 100);
    t.Marker(2 * kBar, "Main B");
    t.Note(2 * kBar + 10, 10, 40, 100, 100);
    t.Note(2 * kBar + 400, 2, 45, 100, 100);
    t.Marker(3 * kBar, "Intro A");
    t.Controller(3 * kBar, 2, 11, 30);
    t.Note(3 * kBar + 10, 10, 43, 100, 100);
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A,Main B,Intro A", {sfftest::Ctab(Channel(10, 10))})});
    const Bytes file = sfftest::SffFile(t, 4 * kBar, casm);

    using Controller = std::array<int, 3>;   // channel, controller, value
    const std::vector<Controller> bass = {{10, 7, 90}, {10, 10, 100}, {10, 93, 40}};
    const std::vector<Controller> both = {{2, 7, 20}, {2, 10, 50}, {2, 93, 8}, {10, 7, 90}, {10, 10, 100}, {10, 93, 40}};
    struct Case {
        const char* what;
        int part;
        std::vector<Controller> controllers;
    };
    const Case cases[] = {
        {"Main A: channel 2 plays nothing", 0, bass},
        {"Main B: channel 2 plays", 1, both},
        {"Intro A: channel 2 plays nothing, sets an expression at the start", 2, bass},
    };
    ASSERT_EQ(Import(file), kTrue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int group = 0; group < 3; ++group) {
            SCOPED_TRACE(group);
            std::vector<Controller> controllers;
            for (const MidiEvent& e : TrackEvents(ImpData, c.part, group * ImpTrackStride + 2))
                if ((e.Status & 0xF0) == 0xB0 && e.Data1 != 0 && e.Data1 != 32)
                    controllers.push_back({e.Status & 15, e.Data1, e.Data2});
            std::sort(controllers.begin(), controllers.end());
            EXPECT_EQ(controllers, c.controllers);
            EXPECT_FALSE(Notes(ImpData, c.part, group * ImpTrackStride + 2).empty());
        }
    }

    ASSERT_EQ(Load(file), kTrue);
    EXPECT_EQ(StyleHeaders(0, 10).Pan, 100);
    EXPECT_EQ(StyleHeaders(0, 10).Chorus, 40);
    EXPECT_EQ(StyleHeaders(1, 2).Pan, 50);
    EXPECT_EQ(StyleHeaders(1, 2).Chorus, 8);
    EXPECT_EQ(StyleHeaders(1, 2).Volume, 20);
    EXPECT_EQ(StyleHeaders(0, 2).Pan, 50) << "a silent channel's header keeps its set-up on the load";
}

TEST_F(SffPartReaderTest, EveryDestinationChannelFromNineToSixteenIsKept) {
    // Channel 11's rules name channel 16 (15), the top of the range, or 9 (8), the bottom
    // (track 0, which then gives its place to the drums of channel 10); 17 (16) and 8 (7)
    // lie outside and are taken as the channel's own place among 9 to 16 (11). Wherever it
    // goes, the channel is one recording that every chord group shares.
    struct Case {
        int dest;
        int track;
    };
    const Case cases[] = {{15, 7}, {8, 1}, {16, 3}, {7, 3}, {14, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        SetUp();
        Bytes file = StyleFile(true, false, false);
        sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Channel(11, c.dest))})}));
        ASSERT_EQ(Import(file), kTrue);
        EXPECT_EQ(Notes(ImpData, 0, c.track), (std::vector<int>{64}));
        EXPECT_EQ(ImportChannelRecordings.RecordingOf(0, 11), 11);
    }
}

TEST_F(SffPartReaderTest, CnttRulesApplyWhenLoadingIntoAnSffDestination) {
    struct Case {
        const char* what;
        const char* device;
        std::uint8_t destination;
        int ntt;
        std::vector<Bytes> extra;
        int expected;
    };
    const Case cases[] = {
        {"no Cntt: bass NTT marked", "TYROS", kSffModel, 3, {}, 129},
        {"Cntt of the channel", "TYROS", kSffModel, 3, {sfftest::Cntt(10, 2)}, 2},
        {"Cntt of another channel only", "TYROS", kSffModel, 3, {sfftest::Cntt(11, 2)}, 3},
        {"no Cntt, NTT other than 3", "TYROS", kSffModel, 2, {}, 2},
        {"import into another maker", "TYROS", 5, 3, {sfftest::Cntt(10, 2)}, 3},
        // Saves on every device keep an NTT the older table cannot hold in Cntt, so every
        // device reads it back.
        {"another device", "PSR-9000", kSffModel, 3, {sfftest::Cntt(10, 2)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.destination;
        SffDeviceModel = c.device;
        CtabFields f = Channel(10, 10);
        f.ntt = c.ntt;
        std::vector<Bytes> chunks = {sfftest::Ctab(f)};
        chunks.insert(chunks.end(), c.extra.begin(), c.extra.end());
        CasmRecord r;
        InitCasmRecord(r, 10);
        ReadSffChannelCasm(sfftest::BlockText(sfftest::Cseg("Main A", chunks)), 10, 0, r);
        EXPECT_EQ(r.NTT, c.expected);
    }
}

TEST_F(SffPartReaderTest, ATrackKeepsAtMost16384Events) {
    sfftest::SffTrack t;
    t.Head("Long");
    t.Program(0, 10, 33, 0, 112);
    t.Marker(kBar, "Main A");
    constexpr int kNotes = 16390;
    for (int i = 0; i < kNotes; ++i) t.Note(kBar + 6 * i, 10, 40 + i % 8, 90, 4);
    const int end = kBar + (6 * kNotes / kBar + 1) * kBar;
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(10, 10))})});
    ASSERT_EQ(Import(sfftest::SffFile(t, end, casm)), kTrue);
    // The set-up bank selects and program change and 16,381 notes, then the end marker.
    EXPECT_EQ(ImpHeaders(0, 2).EventCount, 16385);
    EXPECT_EQ(Notes(ImpData, 0, 2).size(), 16381u);
}

TEST_F(SffPartReaderTest, StylesSplitOverSeveralTracksReadAsOne) {
    // Markers and set-up in the first track, the notes of each section in a second one.
    sfftest::SffTrack head;
    head.Head("Split");
    head.Program(0, 10, 33, 0, 112);
    head.Marker(kBar, "Main A");
    head.Marker(2 * kBar, "Main B");
    sfftest::SffTrack notes;
    notes.Note(kBar, 10, 67, 90, 180);
    notes.Note(kBar + 384, 10, 62, 90, 180);
    notes.Note(2 * kBar, 10, 69, 90, 180);
    CtabFields bass = Channel(10, 10, 7);
    Bytes file = sfftest::MidiHead(2);
    sfftest::Append(file, head.Chunk(3 * kBar));
    sfftest::Append(file, notes.Chunk(3 * kBar));
    sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(bass)})}));
    ASSERT_EQ(Import(file), kTrue);
    EXPECT_EQ(CasmBlockCount, 1);
    EXPECT_EQ(Notes(ImpData, 0, 2), (std::vector<int>{72, 67}));
    EXPECT_EQ(Notes(ImpData, 1, 2), (std::vector<int>{74}));
    ASSERT_EQ(Load(file), kTrue);
    EXPECT_EQ(Notes(StyleData, 0, 10), (std::vector<int>{67, 62}));
    EXPECT_EQ(StyleHeaders(0, 10).Sound, 33);
}

TEST_F(SffPartReaderTest, ImportReadsAMissingMainBFromMainA) {
    ASSERT_EQ(Import(StyleFile(false, false, true)), kTrue);
    EXPECT_EQ(Notes(ImpData, 1, 2), (std::vector<int>{72}));
    EXPECT_EQ(Notes(ImpData, 1, 3), Notes(ImpData, 0, 3));
    EXPECT_TRUE(Notes(ImpData, 2, 2).empty()) << "Intro A has no section and no fallback";
}

TEST_F(SffPartReaderTest, FourVariationsAreToldByAMainCMarkerInAnyCase) {
    ASSERT_EQ(Import(StyleFile(true, true, true)), kTrue);
    EXPECT_TRUE(SourceHas4Variations);
    EXPECT_EQ(SourcePartCount, 15);
    EXPECT_EQ(Notes(ImpData, 2, 2), (std::vector<int>{72})) << "Main C";
    EXPECT_EQ(Notes(ImpData, 11, 2), (std::vector<int>{76})) << "the break fill, marked with (Brk)";
    ASSERT_EQ(Import(StyleFile(true, false, true)), kTrue);
    EXPECT_FALSE(SourceHas4Variations);
}

TEST_F(SffPartReaderTest, AFileWithoutCasmUsesTheDefaultChannelRules) {
    // Sixteen bytes behind the MIDI data are too few for a CASM chunk.
    Bytes file = StyleFile(true, false, false);
    sfftest::Append(file, Bytes(16, 0xEE));
    ASSERT_EQ(Import(file), kTrue);
    EXPECT_EQ(CasmBlockCount, 0);
    // Channel 10 goes to track 2 with its notes as recorded.
    EXPECT_EQ(Notes(ImpData, 0, 2), (std::vector<int>{67}));
    EXPECT_EQ(Notes(ImpData, 0, 24), (std::vector<int>{60})) << "channel 12 plays every chord";
}

TEST_F(SffPartReaderTest, StyleNamesKeepTheTextBeforeTheirDot) {
    ASSERT_EQ(Import(StyleFile(true, false, true, "My.Style.X")), kTrue);
    EXPECT_EQ(StyleName, "My");
    ASSERT_EQ(Load(StyleFile(true, false, true, "My.Style.X")), kTrue);
    EXPECT_EQ(StyleName, "My.Style");
}

TEST_F(SffPartReaderTest, ImportRefusesAnotherFormatAndDamagedCasm) {
    EXPECT_EQ(Import(Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}), kFalse);
    // The CASM chunk's length claims far more than the file holds.
    Bytes broken = StyleFile(true, false, false);
    const std::size_t at = broken.size();
    sfftest::Append(broken, sfftest::Casm({sfftest::Cseg("Main A", {})}));
    broken[at + 4] = 0x7F;
    EXPECT_EQ(Import(broken), kFalse);
    EXPECT_FALSE(Fake().dialogs.messages.empty());
}

TEST_F(SffPartReaderTest, DestinationLoadKeepsChannelsAsTracksWithTheirRecords) {
    ASSERT_EQ(Load(StyleFile(true, false, true)), kTrue);
    EXPECT_EQ(DestinationPartCount, 10);
    // Channel 10 stays on slot 10 with its notes as recorded.
    EXPECT_EQ(Notes(StyleData, 0, 10), (std::vector<int>{67}));
    EXPECT_EQ(Notes(StyleData, 1, 10), (std::vector<int>{69}));
    const CasmRecord& bass = *CasmRecordAt(0, 10);
    EXPECT_EQ(bass.DestChannel, 10);
    EXPECT_EQ(bass.SourceRoot, 7);
    EXPECT_NE(bass.HasNotes, 0);
    // The set-up events describe the track and are not kept as events.
    EXPECT_EQ(StyleHeaders(0, 10).Sound, 33);
    EXPECT_EQ(StyleHeaders(0, 10).BankSelectMsb, 0);
    EXPECT_EQ(StyleHeaders(0, 10).Volume, 100);
    for (const MidiEvent& e : TrackEvents(StyleData, 0, 10)) EXPECT_NE(e.Status & 0xF0, 0xC0);
    // A drum channel's bank MSB 0 is read as 127.
    EXPECT_EQ(StyleHeaders(0, 9).BankSelectMsb, 127);
    // A channel without notes has no sound.
    EXPECT_EQ(StyleHeaders(0, 8).Sound, -1);
    EXPECT_EQ(SffTrailer, "");
}

TEST_F(SffPartReaderTest, DestinationLoadLeavesAMissingPartEmpty) {
    ASSERT_EQ(Load(StyleFile(false, false, true)), kTrue);
    EXPECT_FALSE(Notes(StyleData, 0, 10).empty());
    for (int slot = 0; slot < 16; ++slot) EXPECT_TRUE(Notes(StyleData, 1, slot).empty()) << slot;
}

TEST_F(SffPartReaderTest, CancellingTheVariationQuestionKeepsTheOldStyleWhole) {
    ASSERT_EQ(Load(StyleFile(true, true, true)), kTrue);
    ASSERT_TRUE(DestHas4Variations);
    const std::vector<std::string> oldBlocks = CasmBlocks;
    SffTrailer = "OTSc kept from the style before";
    const std::vector<int> oldNotes = Notes(StyleData, 11, 10);
    ASSERT_FALSE(oldNotes.empty());
    DeviceHas4Variations = false;
    Fake().dialogs.messageAnswers.push_back({1});   // Cancel
    Bytes twoMains = StyleFile(true, false, true);
    sfftest::Append(twoMains, sfftest::Chunk("OTSc", Bytes(30, 1)));
    EXPECT_EQ(Load(twoMains), kFalse);
    EXPECT_EQ(CasmBlocks, oldBlocks);
    EXPECT_EQ(SffTrailer, "OTSc kept from the style before");
    EXPECT_TRUE(DestHas4Variations);
    EXPECT_EQ(Notes(StyleData, 11, 10), oldNotes);

    Fake().dialogs.messageAnswers.push_back({0});   // OK
    ASSERT_EQ(Load(twoMains), kTrue);
    EXPECT_FALSE(DestHas4Variations);
    EXPECT_EQ(SffTrailer.substr(0, 4), "OTSc");
}

TEST_F(SffPartReaderTest, AShortFileLeavesNothingOfThePreviousHead) {
    ASSERT_EQ(Load(StyleFile(true, false, true)), kTrue);
    const Bytes tiny = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 192, 'S', 'F', 'F'};
    EXPECT_EQ(Load(tiny, "TINY.STY"), kFalse);
    ASSERT_EQ(SffFileHead.size(), 1024u);
    EXPECT_EQ(SffFileHead[14], 'S');
    for (std::size_t i = tiny.size(); i < SffFileHead.size(); ++i) ASSERT_EQ(SffFileHead[i], 0) << i;
    // The style loaded before stays.
    EXPECT_FALSE(Notes(StyleData, 0, 10).empty());
}

TEST_F(SffPartReaderTest, MegaVoiceTracksOfTheDestinationBecomeOrdinarySounds) {
    sfftest::SffTrack t;
    t.Head("Mega");
    t.Program(0, 10, 33, 0, 112);
    t.Program(0, 11, 1, 8, 0);   // a MegaVoice guitar
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 43, 90, 100);
    t.Note(kBar, 11, 60, 10, 100);
    t.Note(kBar + 96, 11, 100, 64, 100);   // guitar noise: a sound effect
    const Bytes casm = sfftest::Casm(
        {sfftest::Cseg("Main A", {sfftest::Ctab(Channel(10, 10)), sfftest::Ctab(Channel(11, 11))})});
    const Bytes file = sfftest::SffFile(t, 2 * kBar, casm);
    ASSERT_EQ(Load(file), kTrue);
    // The track starts with the nylon guitar of its first (soft) note and changes to the
    // effect sound for the noise note; the notes keep their pitch.
    EXPECT_EQ(StyleHeaders(0, 11).Sound, 24);
    EXPECT_EQ(StyleHeaders(0, 11).BankSelectMsb, 0);
    const TrackHeader& mega = StyleHeaders(0, 11);
    std::vector<std::array<int, 3>> programs;
    for (std::int32_t i = mega.FirstEvent; i < mega.FirstEvent + mega.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if ((e.Status & 0xF0) == 0xC0) programs.push_back({e.Time, e.Data1, e.Data2});
    }
    EXPECT_EQ(programs, (std::vector<std::array<int, 3>>{{96, 0, 64}}));
    EXPECT_EQ(Notes(StyleData, 0, 11), (std::vector<int>{60, 64})) << "the noise three octaves down";
    // No other track plays that sound: the track moves to the first channel from 10 up
    // that no track with notes uses (10 and 11 are taken).
    EXPECT_EQ(CasmRecordAt(0, 11)->DestChannel, 12);

    SffDeviceModel = "TYROS";   // plays MegaVoices itself
    ASSERT_EQ(Load(file, "TYROS.STY"), kTrue);
    EXPECT_EQ(StyleHeaders(0, 11).BankSelectMsb, 8);
    EXPECT_EQ(Notes(StyleData, 0, 11), (std::vector<int>{60, 100}));
    EXPECT_EQ(CasmRecordAt(0, 11)->DestChannel, 11);
}

// A track that changes to a MegaVoice sound in the middle of its section: from that
// program change on, the notes play ordinary sounds, each change of sound brought by a
// program change in front of its note.
TEST_F(SffPartReaderTest, AChangeToAMegaVoiceInsideTheSectionIsMappedFromThere) {
    sfftest::SffTrack t;
    t.Head("Mega");
    t.Program(0, 12, 25, 0, 0);   // a steel guitar
    t.Marker(kBar, "Main A");
    t.Note(kBar, 12, 50, 90, 48);
    t.Program(kBar + 192, 12, 1, 8, 0);   // the MegaVoice guitar
    t.Note(kBar + 192, 12, 60, 10, 48);   // soft: the nylon guitar
    const Bytes casm = sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Channel(12, 12))})});
    const Bytes file = sfftest::SffFile(t, 2 * kBar, casm);
    auto programs = [] {
        const TrackHeader& h = StyleHeaders(0, 12);
        std::vector<std::array<int, 3>> found;
        for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
            if ((e.Status & 0xF0) == 0xC0) found.push_back({e.Time, e.Data1, e.Data2});
        }
        return found;
    };
    ASSERT_EQ(Load(file), kTrue);
    EXPECT_EQ(programs(), (std::vector<std::array<int, 3>>{{192, 24, 0}}));
    EXPECT_EQ(Notes(StyleData, 0, 12), (std::vector<int>{50, 60}));

    SffDeviceModel = "TYROS";   // plays MegaVoices itself: the change stays as the file has it
    ASSERT_EQ(Load(file, "TYROS.STY"), kTrue);
    EXPECT_EQ(programs(), (std::vector<std::array<int, 3>>{{192, 1, 8}}));
}

TEST_F(SffPartReaderTest, FindSameSoundTrackJoinsASoundOrTakesAFreeChannel) {
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(29, 24);
    ClearStyleData();
    DimCasmTable(29, 24);
    EventList list;
    SetEvent(list, 0, 0, 0x90, 60, 100, 0, 10);
    SetEndMarker(list, 1, 0);
    for (int slot : {9, 10, 11, 12}) {
        ASSERT_TRUE(PutStyleTrack(list, 2, 0, static_cast<std::uint8_t>(slot / 8), static_cast<std::uint8_t>(slot % 8)));
        InitCasmRecord(*CasmRecordAt(0, slot), static_cast<std::uint8_t>(slot));
        StyleHeaders(0, slot).Sound = slot;
        StyleHeaders(0, slot).BankSelectMsb = 0;
    }
    CasmRecordAt(0, 12)->DestChannel = 14;
    EXPECT_EQ(FindSameSoundTrack(0, 9, 12), 14) << "slot 12 plays sound 12 on channel 14";
    EXPECT_EQ(FindSameSoundTrack(0, 12, 12), 12) << "not itself: the first free channel from 10 up is 12";
    for (int c = 10; c <= 15; ++c) {
        ASSERT_TRUE(PutStyleTrack(list, 2, 0, 1, static_cast<std::uint8_t>(c - 8)));
        InitCasmRecord(*CasmRecordAt(0, c), static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(FindSameSoundTrack(0, 9, 500), -1) << "every channel in use";
}

TEST_F(SffPartReaderTest, EveryPrefixOfAStyleIsRefusedOrReadCleanly) {
    Bytes file = StyleFile(true, false, true);
    sfftest::Append(file, sfftest::Chunk("OTSc", Bytes(12, 5)));
    for (std::size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        sfftest::LoadImage(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        CurrentFileName = "PREFIX.STY";
        SourceModel = kSffModel;
        DestinationModel = 5;
        const std::int16_t imported = ImportSffFromFileBuffer(kSffModel, "/prefix/PREFIX.STY");
        if (length < 22) {
            EXPECT_EQ(imported, kFalse) << "cut inside the MIDI header";
        }
        SourceModel = DestinationModel = kSffModel;
        const std::int16_t loaded = LoadSffFromFileBuffer("/prefix/PREFIX.STY");
        if (length < 22) {
            EXPECT_EQ(loaded, kFalse);
        }
        if (loaded != 0) {
            EXPECT_TRUE(CheckStyleStructure());
        }
    }
}

TEST_F(SffPartReaderTest, FallbackPartsFollowTheRoleLists) {
    SetSffPartLayout(true);
    DestHas4Variations = true;
    struct Case { int part; int expected; };
    const Case four[] = {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 7}, {11, 10}, {13, 12}, {14, 13}, {0, -1}, {4, -1}};
    for (const Case& c : four) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(FallbackPart(static_cast<std::uint8_t>(c.part), kSffModel, kSffModel), c.expected);
    }
    SetSffPartLayout(false);
    DestHas4Variations = false;
    const Case two[] = {{1, 0}, {3, 2}, {5, 4}, {7, 6}, {9, 8}, {2, -1}};
    for (const Case& c : two) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(FallbackPart(static_cast<std::uint8_t>(c.part), kSffModel, kSffModel), c.expected);
    }
}

TEST_F(SffPartReaderTest, SearchNamesAreUpperCaseAndTenCharactersLong) {
    EXPECT_EQ(SffPartSearchName(11, true), "FILL IN BA");
    EXPECT_EQ(SffPartSearchName(9, true), "FILL IN CC");
    SffSourceNaming = true;
    DestHas4Variations = true;
    EXPECT_EQ(SffPartSearchName(9, true), "FILL IN AB");
    EXPECT_EQ(SffPartSearchName(5, false), "FILL IN AB");
    EXPECT_EQ(SffPartSearchName(15, true), "");
}

TEST_F(SffPartReaderTest, FallbackMutesOpenOnlyChannelsOfTheirOwn) {
    std::vector<CasmRecord> records(16);
    for (std::uint8_t c = 0; c < 16; ++c) {
        InitCasmRecord(records[c], c);
        records[c].KeyMute = 1;
        records[c].ChordMuteLow = 1;
        records[c].ChordMuteHigh = 0;
    }
    records[9].HasNotes = kTrue;
    records[10].HasNotes = kTrue;
    records[11].HasNotes = kTrue;
    records[11].DestChannel = 10;   // shares bass with channel 10
    OpenFallbackMutes(records);
    EXPECT_EQ(records[9].KeyMute, 4095);
    EXPECT_EQ(records[9].ChordMuteLow, 0xFFFFFF);
    EXPECT_EQ(records[9].ChordMuteHigh, 2047);
    EXPECT_EQ(records[10].KeyMute, 1);
    EXPECT_EQ(records[11].KeyMute, 1);
    EXPECT_EQ(records[12].KeyMute, 1) << "no notes";
}

}  // namespace
}  // namespace qv
