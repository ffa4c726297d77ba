#include "convert/style_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "engine_test_state.h"
#include "frame/frame_state.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/template_headers.h"
#include "model/track_ops.h"
#include "work_tracks.h"

namespace qv {
namespace {

using testing::Control;
using testing::EventsOf;
using testing::KeysOf;
using testing::NoteOn;
using testing::Program;
using testing::ProgramsOf;
using testing::PutEvents;

// One source part 0 in the work buffer feeding style part 0 of a destination with the
// given track types (drums, bass, accompaniment ...).
void SetUpCopy(std::uint8_t destination, std::vector<std::uint8_t> destinationTypes = {0, 3, 4, 4, 4}) {
    testing::ResetEngineState();
    ResetConverterState();
    ImpTrackStride = 10;
    ImpChordGroups = 3;
    TmpHeaders.Dim(2, 29);
    ClearTmpData();
    ImpHeaders.Dim(2, 29);
    ClearImpData();
    ImpHeaders(0, 0).LengthBars = 1;
    SourceTrackTypes = {0, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    TrackTypeDefaults = destinationTypes;
    TracksPerChord = static_cast<std::uint8_t>(destinationTypes.size());
    ChordGroups = 3;
    DestinationPartCount = 4;
    StyleHeaders.Dim(15, 3 * TracksPerChord > 24 ? 3 * TracksPerChord - 1 : 23);
    ClearStyleData();
    for (int p = 0; p <= StyleHeaders.LastPart(); ++p)
        for (int s = 0; s <= StyleHeaders.LastSlot(); ++s) {
            InitTrackHeader(StyleHeaders(p, s));
            StyleHeaders(p, s).TrackType = TrackTypeDefaults[static_cast<std::size_t>(s % TracksPerChord)];
        }
    PartAssignment.fill(99);
    PartAssignment[0] = 0;
    SourceTimeSignature = {4, 3, 4};
    DestinationModel = destination;
    ComposerParaTable.Resize(1, 4097);
    DefaultVolume = 100;
    DefaultDrumVolume = 110;
}

bool Copy(std::uint8_t sourceModel = 6, std::uint8_t part = 0) {
    std::int16_t midiFile = sourceModel == 28 ? kTrue : kFalse;
    return CopyTmpDataToStyleData(part, midiFile, sourceModel);
}

TEST(CopyTmpDataToStyleData, TakesFirstValuesIntoTheHeaderAndDropsRepeats) {
    SetUpCopy(16);
    PutEvents(TmpData, 0, 2,
              {Control(0, 7, 100), Control(0, 10, 40), Control(0, 11, 90), Control(0, 91, 30), Control(0, 93, 60),
               Control(0, 71, 10), Control(0, 74, 20), Control(0, 0, 5), Program(0, 5, 1), NoteOn(0, 60),
               Control(96, 7, 100), Program(96, 6), Control(192, 7, 90), Program(192, 6), NoteOn(192, 62)});
    ASSERT_TRUE(Copy());
    ASSERT_TRUE(CheckStyleStructure());
    const TrackHeader& h = StyleHeaders(0, 2);
    EXPECT_EQ(h.Volume, 100);
    EXPECT_EQ(h.Pan, 40);
    EXPECT_EQ(h.Expression, 90);
    EXPECT_EQ(h.Reverb, 30);
    EXPECT_EQ(h.Chorus, 30);   // half of what the track sent
    EXPECT_EQ(h.Resonance, 10);
    EXPECT_EQ(h.Brightness, 20);
    EXPECT_EQ(h.Sound, 128 * 1 + 5);
    EXPECT_EQ(h.BankSelectMsb, 1);
    // The repeated volume and program go; the new volume and program stay (program 6 is a
    // program, not the data-entry controller).
    const EventList events = EventsOf(StyleData, 0, 2);
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events[0].Data1, 60);
    EXPECT_EQ(events[1].Status, 0xC0);
    EXPECT_EQ(events[1].Data1, 6);
    EXPECT_EQ(events[2].Data1, 7);
    EXPECT_EQ(events[2].Data2, 90);
    EXPECT_EQ(events[3].Data1, 62);
}

// A track's header takes the level in force at its first note: the last controller of its kind
// up to that note's tick (one behind the note on its tick too, which sounds with it); a level
// that changes later (a swell in the middle of the part) stays where it stands.
TEST(CopyTmpDataToStyleData, TheHeaderTakesTheLevelInForceAtTheFirstNote) {
    struct Case {
        const char* what;
        EventList source;
        std::int16_t expression;                       // the header's
        std::vector<std::pair<int, int>> kept;         // (tick, value) of the expressions left in the track
    };
    const Case cases[] = {
        {"the last of two before the note", {Control(0, 11, 127), Control(0, 11, 92), NoteOn(0, 60)}, 92, {}},
        {"one behind the note on its tick", {Control(0, 11, 127), NoteOn(0, 60), Control(0, 11, 100)}, 100, {}},
        {"a swell behind the first note stays",
         {NoteOn(0, 60), Control(96, 11, 40), Control(192, 11, 80), NoteOn(384, 62)}, -1, {{96, 40}, {192, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(16);
        PutEvents(TmpData, 0, 2, c.source);
        ASSERT_TRUE(Copy(33));
        EXPECT_EQ(StyleHeaders(0, 2).Expression, c.expression);
        std::vector<std::pair<int, int>> kept;
        for (const MidiEvent& ev : EventsOf(StyleData, 0, 2))
            if ((ev.Status & 0xF0) == 0xB0 && ev.Data1 == 11) kept.emplace_back(ev.Time, ev.Data2);
        EXPECT_EQ(kept, c.kept);
    }
}

// A guitar's noise keys come to the copy eight channels below the guitar's (channel 7 for 15),
// joined to another track: they play the guitar's level, which the guitar's own track sets,
// against the level of the track they join (60 x 38 / 29 on a track at 29).
TEST(CopyTmpDataToStyleData, MovedNoiseKeysCarryTheirGuitarsLevelIntoTheTrackTheyJoin) {
    const auto on = [](MidiEvent e, int channel) {
        e.Status = static_cast<std::uint8_t>((e.Status & 0xF0) | channel);
        return e;
    };
    SetUpCopy(16);
    PutEvents(TmpData, 0, 2, {Control(0, 7, 29), NoteOn(0, 50), on(NoteOn(192, 68, 96, 60), 7), NoteOn(576, 50)});
    PutEvents(TmpData, 0, 3, {on(Control(0, 7, 38), 15), on(NoteOn(0, 64), 15)});
    ASSERT_TRUE(Copy(33));
    std::vector<int> velocities;
    for (const MidiEvent& ev : EventsOf(StyleData, 0, 2))
        if ((ev.Status & 0xF0) == 0x90) velocities.push_back(ev.Data2);
    EXPECT_EQ(velocities, (std::vector<int>{100, 79, 100}));
}

TEST(CopyTmpDataToStyleData, RolandKeepsStartControllersInTheTrack) {
    SetUpCopy(6);
    // The Roland module gives the default levels and the places of the header's entries.
    RegisterRolandModule();
    PutEvents(TmpData, 0, 2, {Control(0, 7, 100), Program(0, 5), NoteOn(0, 60), Program(96, 5)});
    ASSERT_TRUE(Copy(11));
    const TrackHeader& h = StyleHeaders(0, 2);
    EXPECT_EQ(h.Volume, 100);
    EXPECT_EQ(h.Expression, 100);
    // Volume became the track's one level, an expression before its first note; pan, chorus
    // and reverb defaults go there too; every program change stays.
    const EventList events = EventsOf(StyleData, 0, 2);
    std::vector<std::pair<int, int>> controllers;
    for (const MidiEvent& ev : events)
        if ((ev.Status & 0xF0) == 0xB0) controllers.push_back({ev.Data1, ev.Data2});
    EXPECT_EQ(controllers, (std::vector<std::pair<int, int>>{{10, 32}, {11, 100}, {93, 15}, {91, 90}}));
    EXPECT_EQ(ProgramsOf(StyleData, 0, 2), (std::vector<int>{5, 5}));
    // One bar of 4/4 is 480 Roland ticks, high byte first; the size word counts 6 bytes
    // per stored event, low byte first.
    std::vector<std::uint8_t> header(4096, 0);
    for (long i = 0; i < 4096 && i < ComposerParaTable.Offsets(); ++i) header[static_cast<std::size_t>(i)] = ComposerParaTable.At(0, i);
    EXPECT_EQ(GetRolandTrackLength(header, 0, 0, 2, 0), 480);
    EXPECT_EQ(GetRolandTrackSize(header, 0, 0, 2, 0), 6 * static_cast<int>(events.size() + 1));
    EXPECT_EQ(GetRolandPartMeasure(header, 0, 0), 0x0204);
    ResetMakerRegistry();
}

// A track that sets no volume plays at the default volume: only an expression the track gave
// scales it (a Roland track's start expression, inserted by the copy, is none).
TEST(CopyTmpDataToStyleData, ATrackWithoutAVolumeOfItsOwnPlaysAtTheDefaultVolume) {
    struct Case {
        const char* what;
        std::uint8_t destination;
        EventList source;
        std::int16_t volume;
    };
    const Case cases[] = {
        {"Roland, notes alone", 6, {NoteOn(0, 60)}, 100},
        {"Roland, an expression of its own", 6, {Control(0, 11, 50), NoteOn(0, 60)}, 50},
        {"GEM, notes alone", 16, {NoteOn(0, 60)}, 100},
        {"GEM, an expression of its own", 16, {Control(0, 11, 50), NoteOn(0, 60)}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(c.destination);
        RegisterRolandModule();
        PutEvents(TmpData, 0, 2, c.source);
        ASSERT_TRUE(Copy(33));
        EXPECT_EQ(StyleHeaders(0, 2).Volume, c.volume);
        ResetMakerRegistry();
    }
}

// What a track leaves open is the empty template's, never what the style in memory before
// held: a conversion after another gives the same style as one in a program just started.
TEST(CopyTmpDataToStyleData, WhatATrackLeavesOpenIsTheEmptyTemplates) {
    for (const std::uint8_t destination : {std::uint8_t{6}, std::uint8_t{16}}) {
        SCOPED_TRACE(int{destination});
        SetUpCopy(destination);
        RegisterRolandModule();
        StyleHeaders(0, 2).Pan = 64;
        StyleHeaders(0, 2).Reverb = 40;
        KeepEmptyTemplateHeaders();
        // The style converted before left its settings in the header.
        TrackHeader& h = StyleHeaders(0, 2);
        h.Pan = 99;
        h.Reverb = 1;
        h.Chorus = 77;
        h.BankSelectMsb = 8;
        h.Volume = 3;
        PutEvents(TmpData, 0, 2, {Program(0, 5), NoteOn(0, 60)});
        ASSERT_TRUE(Copy(33));
        EXPECT_EQ(h.Pan, 64);
        EXPECT_EQ(h.BankSelectMsb, 0);
        EXPECT_EQ(h.Volume, 100);
        // A Roland track's open reverb and chorus go into the track as its start events and
        // leave the header as it was; the others take the copy's defaults (track 2's).
        EXPECT_EQ(h.Reverb, destination == 6 ? 40 : 0);
        EXPECT_EQ(h.Chorus, destination == 6 ? -1 : 20);
        ResetMakerRegistry();
    }
}

TEST(CopyTmpDataToStyleData, FillsMissingChordGroupsOnTheirChordTones) {
    SetUpCopy(16);
    // Only the seventh group: the major and minor groups are filled from it.
    PutEvents(TmpData, 0, 20, {NoteOn(0, 36)});
    PutEvents(TmpData, 0, 22, {Program(0, 0), NoteOn(0, 70), NoteOn(96, 64)});
    ASSERT_TRUE(Copy());
    EXPECT_EQ(KeysOf(StyleData, 0, 0), (std::vector<int>{36}));
    EXPECT_EQ(KeysOf(StyleData, 0, 5), (std::vector<int>{36}));
    EXPECT_EQ(KeysOf(StyleData, 0, 2), (std::vector<int>{72, 64}));
    EXPECT_EQ(KeysOf(StyleData, 0, 7), (std::vector<int>{72, 63}));
    EXPECT_EQ(KeysOf(StyleData, 0, 12), (std::vector<int>{70, 64}));
}

TEST(CopyTmpDataToStyleData, TracksWithoutNotesKeepOnlyTheirHeaderValues) {
    SetUpCopy(16);
    PutEvents(TmpData, 0, 3, {Program(0, 24), Control(0, 7, 80), Control(0, 10, 20)});
    ASSERT_TRUE(Copy());
    for (int slot = 0; slot < 15; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(StyleHeaders(0, slot).EventCount, 1);
        const MidiEvent& marker = StyleEvents[static_cast<std::size_t>(StyleHeaders(0, slot).FirstEvent)];
        EXPECT_TRUE(IsEndMarker(marker));
        EXPECT_EQ(marker.Data1, 0);
        EXPECT_EQ(marker.Data2, slot % 5);
    }
    EXPECT_EQ(StyleHeaders(0, 3).Sound, 24);
    EXPECT_EQ(StyleHeaders(0, 3).Volume, 80);
    EXPECT_EQ(StyleHeaders(0, 3).Pan, 20);
}

TEST(CopyTmpDataToStyleData, FailsWithALogLineWhereAPartDoesNotFit) {
    struct Case {
        const char* what;
        int notes;
        int bars;
        bool ok;
    };
    const Case cases[] = {
        {"4,097 kept events", 4096, 1, true},
        {"4,098 kept events", 4097, 1, false},
        // A part's length is no 16-bit number: a 60-bar Yamaha main is a part like any other.
        {"43 bars of 4/4", 1, 43, true},
        {"60 bars of 4/4", 1, 60, true},
        {"255 bars of 4/4", 1, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(16);
        CurrentFileName = "BIG.STY";
        EventList notes;
        for (int i = 0; i < c.notes; ++i) notes.push_back(NoteOn(i * 4, 60, 2));
        PutEvents(TmpData, 0, 2, notes);
        ImpHeaders(0, 0).LengthBars = static_cast<std::int16_t>(c.bars);
        const std::size_t logBefore = testing::ErrorLogText().size();
        EXPECT_EQ(Copy(), c.ok);
        EXPECT_TRUE(CheckStyleStructure());
        const std::string added = testing::ErrorLogText().substr(logBefore);
        EXPECT_EQ(added.find("CopyTmpDataToStyleData, File: BIG.STY") != std::string::npos, !c.ok);
        if (c.ok) {
            EXPECT_EQ(StyleHeaders(0, 2).EventCount, c.notes + 1);
            EXPECT_EQ(StyleHeaders(0, 2).LengthTicks, 768 * c.bars);
        }
    }
}

// Every destination track takes the length of the source part, which is its longest track:
// a source whose first track is shorter (an empty drum track of a long Yamaha section keeps
// one bar) must not cut the part, whose other tracks play all its bars.
TEST(CopyTmpDataToStyleData, EveryTrackTakesTheLengthOfTheLongestSourceTrack) {
    struct Case {
        const char* what;
        std::uint8_t destination;
        std::uint8_t sourceModel;
    };
    const Case cases[] = {{"GEM", 16, 33}, {"Roland", 6, 33}, {"SFF", 33, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(c.destination);
        if (c.destination == 6) RegisterRolandModule();
        ImpHeaders(0, 0).LengthBars = 1;
        ImpHeaders(0, 3).LengthBars = 32;
        ImpHeaders(0, 13).LengthBars = 30;
        PutEvents(TmpData, 0, 0, {NoteOn(0, 36)});
        PutEvents(TmpData, 0, 3, {Program(0, 5), NoteOn(0, 60), NoteOn(24000, 62)});
        ASSERT_TRUE(Copy(c.sourceModel));
        for (int slot = 0; slot < 3 * TracksPerChord; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(StyleHeaders(0, slot).LengthBars, 32);
            EXPECT_EQ(StyleHeaders(0, slot).LengthTicks, 32 * 768);
        }
        if (c.destination == 6) {
            std::vector<std::uint8_t> header(4096, 0);
            for (long i = 0; i < 4096 && i < ComposerParaTable.Offsets(); ++i)
                header[static_cast<std::size_t>(i)] = ComposerParaTable.At(0, i);
            EXPECT_EQ(GetRolandTrackLength(header, 0, 0, 2, 0), 32 * 480);
            ResetMakerRegistry();
        }
    }
}

TEST(CopyTmpDataToStyleData, SplitsOneSourceDrumTrackOverTwoRhythmTracks) {
    struct Case {
        const char* what;
        std::uint8_t destination;
        std::vector<std::uint8_t> types;
        std::int16_t splitDrums;
        std::vector<int> track0;
        std::vector<int> track1;
    };
    const Case cases[] = {
        {"SFF with the split", 33, {0, 1, 3, 4, 4, 4, 4, 4}, kTrue, {36}, {39, 60}},
        {"Korg without the split", 11, {0, 1, 3, 4, 4}, kFalse, {36, 39, 60}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(c.destination, c.types);
        SplitDrums = c.splitDrums;
        PutEvents(TmpData, 0, 0, {Program(0, 0), NoteOn(0, 36), NoteOn(10, 39), NoteOn(20, 60)});
        PutEvents(TmpData, 0, 1, {Program(0, 0), NoteOn(0, 36), NoteOn(10, 39), NoteOn(20, 60)});
        ASSERT_TRUE(Copy());
        EXPECT_EQ(KeysOf(StyleData, 0, 0), c.track0);
        EXPECT_EQ(KeysOf(StyleData, 0, 1), c.track1);
        EXPECT_TRUE(CheckStyleStructure());
    }
}

TEST(CopyTmpDataToStyleData, APegasusPartFeedingTwoIntrosLeavesTheFirstItsBasicTracks) {
    // A Pegasus intro feeds both intros of the destination: the first plays it without its
    // second drum track and without the notes of its second channel (status 0x91), the second
    // plays it whole. An intro of nothing but those would leave the first intro silent: it
    // plays them too. Where the destination's track 1 is the bass, that track plays in both.
    struct Case {
        const char* what;
        std::uint8_t destination;
        std::vector<std::uint8_t> types;
        bool otherTracksPlay;
        std::vector<int> firstTrack1, firstTrack7;
    };
    const Case cases[] = {
        {"two drum tracks", 33, {0, 1, 3, 4, 4, 4, 4, 4}, true, {}, {}},
        {"an intro of the second drum track and channel alone", 33, {0, 1, 3, 4, 4, 4, 4, 4}, false, {39}, {72}},
        {"track 1 the bass", 6, {0, 3, 4, 4, 4, 4, 4, 4}, true, {39}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpCopy(c.destination, c.types);
        SourceTrackTypes = {0, 1, 3, 4, 4, 4, 4, 4, 4, 4};
        IntroParts[1] = 0;
        IntroParts[2] = 1;
        PartRoleCounts[1] = 2;
        PartAssignment[1] = 0;
        if (c.otherTracksPlay) {
            PutEvents(TmpData, 0, 0, {NoteOn(0, 36)});
            PutEvents(TmpData, 0, 3, {Program(0, 24), NoteOn(0, 60)});
        }
        PutEvents(TmpData, 0, 1, {NoteOn(24, 39)});
        PutEvents(TmpData, 0, 7, {Program(0, 48), testing::Ev(48, 0x91, 72, 100, 96)});
        ASSERT_TRUE(Copy(20, 0));
        ASSERT_TRUE(Copy(20, 1));
        EXPECT_EQ(KeysOf(StyleData, 0, 1), c.firstTrack1);
        EXPECT_EQ(KeysOf(StyleData, 0, 7), c.firstTrack7);
        EXPECT_EQ(KeysOf(StyleData, 1, 1), std::vector<int>{39});
        EXPECT_EQ(KeysOf(StyleData, 1, 7), std::vector<int>{72});
        EXPECT_EQ(KeysOf(StyleData, 0, 3), c.otherTracksPlay ? std::vector<int>{60} : std::vector<int>{});
        EXPECT_TRUE(CheckStyleStructure());
    }
}

TEST(CopyTmpDataToStyleData, FillsTheSffChannelRecords) {
    SetUpCopy(33, {0, 1, 3, 4, 4, 4, 4, 4});
    SourceTrackTypes[1] = 1;   // a source with two rhythm tracks: track 1 keeps its notes
    PutEvents(TmpData, 0, 11, {Program(0, 33), NoteOn(0, 40)});   // minor group, track 1
    PutEvents(TmpData, 0, 2, {Program(0, 33), NoteOn(0, 40)});
    ASSERT_TRUE(Copy());
    ASSERT_GE(CasmTable.size(), 1U);
    const CasmRecord& withNotes = CasmTable[0][9];
    EXPECT_EQ(withNotes.HasNotes, kTrue);
    EXPECT_EQ(withNotes.SourceChannel, 9);
    EXPECT_EQ(withNotes.DestChannel, 8);
    EXPECT_EQ(withNotes.ChordMuteLow, 0x7FF00);
    EXPECT_EQ(withNotes.ChordMuteHigh, 0);
    EXPECT_EQ(withNotes.PlaysMajor, kFalse);
    EXPECT_EQ(withNotes.PlaysMinor, kTrue);
    EXPECT_EQ(withNotes.PlaysSeventh, kFalse);
    EXPECT_EQ(withNotes.ChannelName, "Unknown ");
    const CasmRecord& withoutNotes = CasmTable[0][1];
    EXPECT_EQ(withoutNotes.HasNotes, kFalse);
    EXPECT_EQ(withoutNotes.SourceChannel, 1);
    EXPECT_EQ(withoutNotes.DestChannel, 8);
    // Levels left unset: track 2 reverb 0 and chorus 20, the others reverb 50 and chorus
    // 0; a 0 means "not set" on this destination.
    EXPECT_EQ(StyleHeaders(0, 2).Reverb, -1);
    EXPECT_EQ(StyleHeaders(0, 2).Chorus, 20);
    EXPECT_EQ(StyleHeaders(0, 3).Reverb, 50);
    EXPECT_EQ(StyleHeaders(0, 3).Chorus, -1);
}

TEST(CopyTmpDataToStyleData, KorgLevelsAndParameterRows) {
    SetUpCopy(12);
    PartRoleCounts = {4, 2, 4, 2};
    PartAssignment[2] = 0;
    ImpHeaders(0, 0).LengthBars = 2;
    PutEvents(TmpData, 0, 3, {Control(0, 11, 50), NoteOn(0, 60)});
    PutEvents(TmpData, 0, 2, {Control(0, 93, 45), NoteOn(0, 60)});
    PutEvents(TmpData, 0, 12, {NoteOn(0, 60)});
    ASSERT_TRUE(Copy(6, 2));
    EXPECT_EQ(StyleHeaders(2, 3).Volume, 50);   // default 100 at expression 50
    EXPECT_EQ(StyleHeaders(2, 2).Chorus, 22);
    EXPECT_EQ(StyleHeaders(2, 4).Chorus, 0);
    // Part 2 is a main part: its minor group of 2 bars is at row 2 x 12 + 62 + 2 + 1 + 8.
    EXPECT_EQ(ComposerParaTable.At(0, 97), 2);
    EXPECT_EQ(ComposerParaTable.At(0, 96), 1);
}

TEST(CopyTmpDataToStyleData, ASoundTrackWithoutItsOwnProgramChangeHoldsBankZero) {
    // A track whose notes come before any program change plays the normal bank: its header
    // holds bank 0 as the destination's file writes it; a program change's bank stays, and
    // a track without notes keeps its header unset.
    for (const std::uint8_t destination : {std::uint8_t{12}, std::uint8_t{16}, std::uint8_t{20}}) {
        SCOPED_TRACE("model " + std::to_string(destination));
        SetUpCopy(destination);
        PutEvents(TmpData, 0, 2, {NoteOn(0, 60)});
        PutEvents(TmpData, 0, 3, {Program(0, 5, 1), NoteOn(0, 62)});
        ASSERT_TRUE(Copy());
        EXPECT_EQ(StyleHeaders(0, 2).BankSelectMsb, 0);
        EXPECT_EQ(StyleHeaders(0, 2).BankSelectLsb, 0);
        EXPECT_EQ(StyleHeaders(0, 3).BankSelectMsb, 1);
        EXPECT_EQ(StyleHeaders(0, 4).BankSelectMsb, -1);
        EXPECT_EQ(StyleHeaders(0, 4).BankSelectLsb, -1);
    }
}

TEST(CopyTmpDataToStyleData, MidiFilePartsTakeTheirLengthFromTheNotes) {
    SetUpCopy(16);
    BarTicks = 768;
    bool askedMinor = false;
    ConversionNeighbours.ImportPatternChecked = [&askedMinor](std::uint8_t k) {
        if (k == 1) askedMinor = true;
        return k != 1;
    };
    PutEvents(StyleData, 0, 6, {NoteOn(0, 50)});   // the minor group stays as it was
    // A note ending less than 16 ticks after the bar line adds no bar.
    PutEvents(TmpData, 0, 1, {Program(0, 33), NoteOn(0, 40, 768 + 15)});
    PutEvents(TmpData, 0, 21, {Program(0, 33), NoteOn(0, 40, 768 + 16)});
    ASSERT_TRUE(Copy(28));
    EXPECT_TRUE(askedMinor);
    EXPECT_EQ(StyleHeaders(0, 1).LengthBars, 1);
    EXPECT_EQ(StyleHeaders(0, 4).LengthTicks, 768);
    EXPECT_EQ(StyleHeaders(0, 11).LengthBars, 2);
    EXPECT_EQ(KeysOf(StyleData, 0, 6), (std::vector<int>{50}));
}

TEST(CopyTmpDataToStyleData, KawaiCpLevelsAreScaledToItsRange) {
    SetUpCopy(38, {0, 1, 3, 4, 4});
    PutEvents(TmpData, 0, 3, {Control(0, 91, 70), NoteOn(0, 60)});
    PutEvents(TmpData, 0, 2, {NoteOn(0, 48)});
    ASSERT_TRUE(Copy());
    EXPECT_EQ(StyleHeaders(0, 3).Reverb, 11);   // 70 div 6
    EXPECT_EQ(StyleHeaders(0, 3).Chorus, 0);
    EXPECT_EQ(StyleHeaders(0, 2).Chorus, 5);    // the default 20, div 4
    EXPECT_EQ(StyleHeaders(0, 2).ModelParam, 4);
    EXPECT_EQ(StyleHeaders(0, 3).ModelParam, 7);
    EXPECT_EQ(StyleHeaders(0, 2).ModelParam3, 28);
}

TEST(CopyTmpDataToStyleData, WersiPegasus2RotatesItsChordGroupSlots) {
    SetUpCopy(21, {0, 1, 3, 4, 4, 4, 4, 4});
    StyleHeaders.Dim(15, 39);
    ClearStyleData();
    PutEvents(TmpData, 0, 12, {NoteOn(0, 60)});   // minor group, track 2: style slot 10
    PutEvents(TmpData, 0, 22, {NoteOn(0, 62)});   // seventh group, track 2: style slot 18
    PutEvents(StyleData, 0, 34, {NoteOn(0, 64)});
    ASSERT_TRUE(Copy());
    EXPECT_EQ(KeysOf(StyleData, 0, 10), (std::vector<int>{62}));
    EXPECT_EQ(KeysOf(StyleData, 0, 18), (std::vector<int>{64}));
    EXPECT_EQ(KeysOf(StyleData, 0, 34), (std::vector<int>{60}));
    EXPECT_TRUE(CheckStyleStructure());
}

TEST(CopyTmpDataToStyleData, Pa80ElementsStopAtTen) {
    SetUpCopy(13);
    DestinationPartCount = 12;
    PartAssignment[9] = 0;
    PartAssignment[10] = 0;
    PutEvents(TmpData, 0, 2, {NoteOn(0, 60)});
    EXPECT_TRUE(Copy(6, 9));
    const std::size_t logBefore = testing::ErrorLogText().size();
    EXPECT_FALSE(Copy(6, 10));
    EXPECT_NE(testing::ErrorLogText().substr(logBefore).find("PA80 element 10"), std::string::npos);
    EXPECT_TRUE(CheckStyleStructure());
}

}  // namespace
}  // namespace qv
