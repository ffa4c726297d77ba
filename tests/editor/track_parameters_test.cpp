// The style editor's track parameters on data: the table filled from the style, sound
// lookup and write-back per maker, WriteEditParameter per maker, the map text and baking.
#include "editor/track_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "editor/editor_model.h"
#include "makers/makers.h"
#include "model/model_test_support.h"
#include "state/edit_track_table.h"
#include "state/korg_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {
namespace {

using namespace testing_model;

class TrackParameters : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        static const bool registered = [] {
            RegisterMakerModules();
            return true;
        }();
        (void)registered;
        ResetEditTrackTable();
        ResetStyleEditorWindowState();
        DestinationModel = 24;
        ChordGroups = 3;
        TracksPerChord = 4;
        DestinationPartCount = 10;
        BarTicks = 768;
        CurrentPage = 4;
        Shape(10, 12);
        SoundList = {"001 000 000 Grand Piano", "002 000 000 Bright & Hard", "001 008 000 Mellow", "041 255 001 Strings"};
    }
    void Shape(int parts, int slots) {
        StyleHeaders.Dim(parts, slots);
        ClearStyleData();
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    }
    void Put(int part, int slot, std::vector<MidiEvent> events) {
        const EventList list = Track(std::move(events));
        ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot));
    }
    void Select(std::initializer_list<std::pair<int, int>> tracks) {
        for (const auto& [p, s] : tracks) EditTrackTable(p, s).Selected = true;
    }
};

TEST_F(TrackParameters, TableFilledFromTheHeadersWithZeroPlaybackValues) {
    StyleHeaders(2, 5).Volume = 90;
    StyleHeaders(2, 5).Pan = 10;
    StyleHeaders(2, 5).ModelParam1 = 3;
    StyleHeaders(2, 5).ModelParam = 9;
    EditTrackTable.Dim(3, 3);
    EditTrackTable(0, 0).Octave = 3;
    GetTrackParameters();
    EXPECT_EQ(EditTrackTable.PartCount(), 11);   // parts 0 to DestinationPartCount
    EXPECT_EQ(EditTrackTable.SlotCount(), 13);
    const EditTrackRecord& r = EditTrackTable(2, 5);
    EXPECT_EQ(r.Volume, 90);
    EXPECT_EQ(r.Pan, 10);
    EXPECT_EQ(r.DigEffect, 3);
    EXPECT_EQ(r.WrapKey, 9);
    EXPECT_EQ(r.DestChannel, 1);   // the track within its chord group
    EXPECT_EQ(EditTrackTable(0, 0).Octave, 0);
    EXPECT_EQ(StyleEditorWindow.mTableModel, 24);
    DestinationModel = 3;   // Technics: the three banks of ten parts
    GetTrackParameters();
    EXPECT_EQ(EditTrackTable.PartCount(), 31);
}

TEST_F(TrackParameters, SoundLookupGivesTheFirstLineForAnUnknownSound) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::int32_t sound;
        std::int16_t msb, lsb;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Open Art System: the position itself", 22, 5, 2, 0, 261},
        {"SFF without a sound", 33, -1, 0, 0, 0},
        {"SFF without a bank", 33, 5, -1, 0, 0},
        {"a model without a lookup", 23, 5, 0, 0, 0},
        {"Pegasus without a sound", 20, 127, 0, 0, 0},
        {"Pegasus empty bank", 20, 5, 256, 0, 0},
    };
    for (const Case& c : cases) {
        StyleHeaders(1, 1).Sound = c.sound;
        StyleHeaders(1, 1).BankSelectMsb = c.msb;
        StyleHeaders(1, 1).BankSelectLsb = c.lsb;
        EXPECT_EQ(GetEditorSound(c.model, 1, 1), c.expected) << c.what;
    }
    EXPECT_EQ(GetEditorSound(33, 40, 40), 0);   // outside the table
}

TEST_F(TrackParameters, SoundWriteBackPerMaker) {
    EditTrackTable.Dim(10, 12);
    struct Case {
        const char* what;
        std::uint8_t model;
        std::int32_t index;
        std::int32_t sound;
        std::int16_t msb, lsb;
    };
    const Case cases[] = {
        {"Roland: program - 1, bank 255 becomes 0", 8, 3, 40, 0, 1},
        {"SFF: LSB from the second column", 33, 2, 1, 0, 8},
        {"Solton", 25, 2, 1, 8, 0},
        {"Kawai", 37, 3, 41, 255, 1},
        {"Technics: the bank x 16 (upper four bits), LSB unchanged", 3, 2, 1, 128, -7},
        {"GEM", 17, 2, (8 - 1) * 128, 7, -7},
        {"Open Art System: the position", 22, 261, 5, 2, -7},
    };
    for (const Case& c : cases) {
        StyleHeaders(1, 2).BankSelectLsb = -7;
        EditTrackTable(1, 2).SoundIndex = c.index;
        WriteEditorSound(c.model, 1, 2);
        EXPECT_EQ(StyleHeaders(1, 2).Sound, c.sound) << c.what;
        EXPECT_EQ(StyleHeaders(1, 2).BankSelectMsb, c.msb) << c.what;
        EXPECT_EQ(StyleHeaders(1, 2).BankSelectLsb, c.lsb) << c.what;
    }
    // An index outside the list writes nothing; neither does a model without a write-back.
    StyleHeaders(1, 2).Sound = 77;
    EditTrackTable(1, 2).SoundIndex = 99;
    WriteEditorSound(33, 1, 2);
    EditTrackTable(1, 2).SoundIndex = 1;
    WriteEditorSound(23, 1, 2);
    EXPECT_EQ(StyleHeaders(1, 2).Sound, 77);
}

// A Technics drum track's kit (240 + kit) shows as the kit of the list's drum-kit group,
// and choosing a kit there writes the keyboard's kit code back.
TEST_F(TrackParameters, TechnicsKitsRoundTripThroughTheDrumKitGroup) {
    DestinationModel = 5;
    SoundList = {"000-000 Piano 1", "001-000 Piano 2", "056-002 Drumkits 1", "057-002 Drumkits 2", "058-002 Drumkits 3", "122-001 Bass 1"};
    SoundGroupNames = {"Piano", "Drumkits", "Bass"};
    SoundGroupStarts = {0, 2, 5, 6};
    EditTrackTable.Dim(10, 12);
    StyleHeaders(0, 0).Sound = 241;
    StyleHeaders(0, 0).BankSelectMsb = 0;
    EXPECT_EQ(GetEditorSound(5, 0, 0), 3);
    for (std::int32_t index : {4, 2, 5, 1}) {
        EditTrackTable(0, 0).SoundIndex = index;
        WriteEditorSound(5, 0, 0);
        EXPECT_EQ(GetEditorSound(5, 0, 0), index) << index;
    }
    EditTrackTable(0, 0).SoundIndex = 4;
    WriteEditorSound(5, 0, 0);
    EXPECT_EQ(StyleHeaders(0, 0).Sound, 242);
    EXPECT_EQ(StyleHeaders(0, 0).BankSelectMsb, 0);
    StyleHeaders(0, 0).Sound = 243;   // a kit the list does not hold
    EXPECT_EQ(FindEditorSound(5, 0, 0), -1);
    SoundGroupNames.clear();
    SoundGroupStarts.clear();
}

// A KN track holds its bank in the upper four bits of the bank MSB (bank x 16), as its
// composer record and the conversion give it: the editor names a sound of bank 1 or 2 by its
// line (not "not in the list"), and choosing a sound writes the bank so, and the plain bank
// into the composer record.
TEST_F(TrackParameters, TechnicsSoundsOfEveryBankAreNamedAndWrittenBack) {
    DestinationModel = 5;
    SoundList = {"000-000 Piano 1", "042-001 Organ 1", "038-002 Bass 1"};
    EditTrackTable.Dim(30, 15);
    ComposerParaTable.Resize(30, 96);
    for (const auto& [sound, bank, line] : {std::tuple{42, 1, 1}, std::tuple{38, 2, 2}, std::tuple{0, 0, 0}}) {
        StyleHeaders(2, 1).Sound = static_cast<std::int16_t>(sound);
        StyleHeaders(2, 1).BankSelectMsb = static_cast<std::int16_t>(bank * 16);
        EXPECT_EQ(FindEditorSound(5, 2, 1), line) << sound;
    }
    Select({{2, 1}});
    WriteEditParameter("Sound", "1");
    WriteEditorSound(5, 2, 1);
    EXPECT_EQ(ComposerParaTable.At(2, 24 + 8 * 1), 42);
    EXPECT_EQ(ComposerParaTable.At(2, 25 + 8 * 1), 1);
    EXPECT_EQ(StyleHeaders(2, 1).BankSelectMsb, 16);
    EXPECT_EQ(FindEditorSound(5, 2, 1), 1);
}

TEST_F(TrackParameters, SffSoundRoundTripsThroughTheHeader) {
    DestinationModel = 33;
    SoundList = {"000 000 000 Grand Piano", "001 000 000 Bright Piano", "000 008 000 Mellow Piano", "048 000 000 Strings"};
    EditTrackTable.Dim(10, 12);
    for (std::int32_t index : {1, 2, 3}) {
        EditTrackTable(0, 1).SoundIndex = index;
        WriteEditorSound(33, 0, 1);
        EXPECT_EQ(GetEditorSound(33, 0, 1), index) << index;
    }
}

TEST_F(TrackParameters, KorgSoundRoundTripsAndReachesTheFirstPartsSetup) {
    for (std::uint8_t model : {11, 12}) {
        SCOPED_TRACE(static_cast<int>(model));
        DestinationModel = model;
        EditTrackTable.Dim(10, 12);
        ComposerParaTable.Resize(3, 200);
        for (std::int32_t index : {2, 1, 0}) {
            EditTrackTable(0, 2).SoundIndex = index;
            WriteEditorSound(model, 0, 2);
            EXPECT_EQ(GetEditorSound(model, 0, 2), index) << index;
        }
        EditTrackTable(0, 2).SoundIndex = 2;   // "001 008 000": program 1 of bank 8
        WriteEditorSound(model, 0, 2);
        EXPECT_EQ(StyleHeaders(0, 2).Sound, 1);
        EXPECT_EQ(StyleHeaders(0, 2).BankSelectLsb, 8);
        EXPECT_EQ(ComposerParaTable.At(0, 38 + 4 * 2), 1);
        EXPECT_EQ(ComposerParaTable.At(0, 39 + 4 * 2), 8);
        // Only the first part's first six tracks have a place in the style's setup.
        ComposerParaTable.At(0, 38 + 4 * 7) = 99;
        EditTrackTable(0, 7).SoundIndex = 2;
        WriteEditorSound(model, 0, 7);
        EditTrackTable(1, 2).SoundIndex = 1;
        WriteEditorSound(model, 1, 2);
        EXPECT_EQ(ComposerParaTable.At(0, 38 + 4 * 7), 99);
        EXPECT_EQ(ComposerParaTable.At(0, 38 + 4 * 2), 1);
        EXPECT_EQ(StyleHeaders(1, 2).Sound, 2);
    }
}

TEST_F(TrackParameters, WritesReachOnlySelectedRecordsAndTheMakersPlaces) {
    EditTrackTable.Dim(10, 12);
    Select({{1, 1}, {2, 6}});
    EXPECT_EQ(WriteEditParameter("Octave", "2"), 2);
    EXPECT_EQ(EditTrackTable(1, 1).Octave, 2);
    EXPECT_EQ(EditTrackTable(2, 6).Octave, 2);
    EXPECT_EQ(EditTrackTable(1, 2).Octave, 0);
    EXPECT_EQ(WriteEditParameter("No Such Thing", "2"), 0);
    EXPECT_EQ(WriteEditParameter("Octave", "abc"), 0);
    // Volume goes into the header, and a Solton style keeps one mix per track number: into
    // every part's. The record keeps a byte of an expression; no Solton header keeps one, so it
    // stays as it was (a track that plays would start with the controller), and so does the
    // volume.
    WriteEditParameter("Volume", "80");
    EXPECT_EQ(StyleHeaders(1, 1).Volume, 80);
    EXPECT_EQ(StyleHeaders(4, 1).Volume, 80);
    EXPECT_EQ(EditTrackTable(4, 1).Volume, 80);
    WriteEditParameter("Expression", "300");
    EXPECT_EQ(EditTrackTable(1, 1).Expression, 300 & 255);
    EXPECT_EQ(StyleHeaders(1, 1).Expression, -1);
    EXPECT_EQ(StyleHeaders(1, 1).Volume, 80);
    // A value that does not fit a byte field is not stored there; the header still takes it.
    WriteEditParameter("Turn", "-1");
    EXPECT_EQ(EditTrackTable(1, 1).Turn, 0);
    EXPECT_EQ(StyleHeaders(1, 1).ModelParam1, -1);
}

TEST_F(TrackParameters, ALevelTheFileKeepsOnceForSeveralTracksIsSetInEachOfThem) {
    struct Case {
        const char* what;
        std::uint8_t model;
        const char* name;
        TrackLevel level;
        std::int16_t value;
        std::vector<std::pair<int, int>> reached, apart;   // (part, slot); slot 2 of part 0 is the one edited
        bool ownController = true;   // each track starts with a controller of the level, at 100
    };
    const Case cases[] = {
        {"a PA-80/60 expression: every chord group of the part", 13, "Expression", TrackLevel::Expression, 90,
         {{0, 2}, {0, 6}}, {{1, 2}, {0, 3}}},
        // The tracks play the expression the file keeps for the track of the part, 100 here.
        {"a PA-80/60 expression kept by the part alone", 13, "Expression", TrackLevel::Expression, 90,
         {{0, 2}, {0, 6}, {0, 10}}, {{1, 2}, {0, 3}}, false},
        {"a GEM WK4 volume: the track position in every part and chord group", 17, "Volume", TrackLevel::Volume, 40,
         {{0, 2}, {0, 6}, {1, 2}}, {{0, 3}}},
        {"a Korg i30 pan: the track number in every part", 12, "Pan", TrackLevel::Pan, 20, {{0, 2}, {1, 6}}, {{0, 3}}},
        {"a GEM reverb: the track alone", 17, "Reverb", TrackLevel::Reverb, 40, {{0, 2}}, {{0, 6}, {1, 2}}},
        {"a Kawai CP volume: the track alone", 38, "Volume", TrackLevel::Volume, 40, {{0, 2}}, {{0, 6}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        KorgStyleInfo.assign(kKorgStyleInfoBytes, c.ownController ? 0 : 100);
        Shape(10, 12);
        ResetEditTrackTable();
        const std::uint8_t number = TrackLevelController(c.level);
        std::vector<std::pair<int, int>> all = c.reached;
        all.insert(all.end(), c.apart.begin(), c.apart.end());
        for (const auto& [p, slot] : all)
            if (c.ownController) Put(p, slot, {Event(0, 0xB0, number, 100), Note(0, 60)});
            else Put(p, slot, {Note(0, 60)});
        GetTrackParameters();
        Select({{0, 2}});
        std::vector<PartSlot> told;
        ASSERT_EQ(WriteEditParameter(c.name, std::to_string(c.value), 0, &told), 1);
        for (const auto& [p, slot] : c.reached)
            EXPECT_EQ(PlayedStartLevel(c.model, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot), c.level), c.value)
                << "part " << p << " slot " << slot;
        for (const auto& [p, slot] : c.apart)
            EXPECT_EQ(PlayedStartLevel(c.model, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot), c.level), 100)
                << "part " << p << " slot " << slot;
        // The tracks given back are the others that play and took the level (the empty tracks
        // of the same place take it too, unheard); typed again, the level changes no track.
        std::vector<PartSlot> others;
        for (const auto& [p, slot] : c.reached)
            if (p != 0 || slot != 2) others.emplace_back(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot));
        std::sort(told.begin(), told.end());
        std::sort(others.begin(), others.end());
        EXPECT_EQ(told, others);
        told.clear();
        WriteEditParameter(c.name, std::to_string(c.value), 0, &told);
        EXPECT_TRUE(told.empty());
    }
}

TEST_F(TrackParameters, RolandControllersFollowTheRecord) {
    DestinationModel = 8;
    EditTrackTable.Dim(10, 12);
    Put(1, 2, {Event(0, 0xB0, 11, 127), Event(10, 0xB0, 10, 64), Note(20, 60)});
    Select({{1, 2}});
    // The record keeps a byte of the value; the start controller takes what the record shows
    // (a Roland header keeps no expression the player sends), and a Roland track's volume is
    // its expression.
    WriteEditParameter("Expression", "300");
    EXPECT_EQ(StyleHeaders(1, 2).Volume, 44);
    EventList events = TrackEvents(StyleData, 1, 2);
    EXPECT_EQ(events[0].Data2, 44);
    EXPECT_EQ(events[1].Data2, 64);
    // Not set: the start controller goes, so that the track plays what the header says.
    WriteEditParameter("Pan", "-1");
    events = TrackEvents(StyleData, 1, 2);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].Data1, 11);
    EXPECT_EQ(events[1].Data1, 60) << "the note follows the expression";
    EXPECT_EQ(StyleHeaders(1, 2).Pan, -1);
}

// A level typed for a track moves the levels it sets behind its first note with it: the
// instruments it plays (a passage of one at its own level) keep their balance.
TEST_F(TrackParameters, ATypedLevelMovesTheTracksLaterLevelsWithIt) {
    struct Case {
        std::uint8_t model;
        const char* name;
        std::uint8_t number;
    };
    for (const Case& c : {Case{17, "Volume", 7}, Case{8, "Expression", 11}}) {
        SCOPED_TRACE(c.name);
        DestinationModel = c.model;
        EditTrackTable.Dim(10, 12);
        Put(1, 2, {Event(0, 0xB0, c.number, 84), Note(0, 60), Event(768, 0xB0, c.number, 56), Note(768, 62),
                   Event(1536, 0xB0, c.number, 127), Event(1600, 0xB0, 10, 30)});
        Select({{1, 2}});
        WriteEditParameter(c.name, "100");
        std::vector<int> values;
        for (const MidiEvent& e : TrackEvents(StyleData, 1, 2))
            if ((e.Status & 0xF0) == 0xB0) values.push_back(e.Data2);
        // 56 x 100 / 84 is 66.7; 127 x 100 / 84 is held at 127; the pan stays.
        EXPECT_EQ(values, (std::vector<int>{100, 67, 127, 30}));
        // Typed back, the later levels come back as they were, the held one aside.
        WriteEditParameter(c.name, "84");
        values.clear();
        for (const MidiEvent& e : TrackEvents(StyleData, 1, 2))
            if ((e.Status & 0xF0) == 0xB0) values.push_back(e.Data2);
        EXPECT_EQ(values, (std::vector<int>{84, 56, 107, 30}));
    }
}

// A sound chosen for a Roland track goes into the program change the track plays its first
// note with, the one its header names; a program change the note does not play keeps its sound.
TEST_F(TrackParameters, ARolandSoundReachesTheProgramChangeTheFirstNotePlays) {
    DestinationModel = 7;
    EditTrackTable.Dim(10, 12);
    const auto program = [](std::int32_t time, std::uint8_t number, std::uint8_t variation) {
        return Event(time, 0xC0, number, variation);
    };
    Put(1, 2, {program(0, 52, 32), program(0, 0, 0), Note(20, 60), program(40, 5, 0), Note(60, 62)});
    Select({{1, 2}});
    WriteEditParameter("Sound", "2");   // "001 008 000 Mellow"
    const EventList events = TrackEvents(StyleData, 1, 2);
    EXPECT_EQ(std::make_tuple(events[0].Data1, events[0].Data2), std::make_tuple(52, 32));
    EXPECT_EQ(std::make_tuple(events[1].Data1, events[1].Data2, events[1].LengthLow), std::make_tuple(0, 8, 0));
    EXPECT_EQ(std::make_tuple(events[3].Data1, events[3].Data2), std::make_tuple(5, 0));
    const TrackHeader& h = StyleHeaders(1, 2);
    EXPECT_EQ(std::make_tuple(h.Sound, h.BankSelectMsb, h.BankSelectLsb), std::make_tuple(0, 8, 0));
}

TEST_F(TrackParameters, TechnicsComposerRowsOfTheBankShown) {
    DestinationModel = 3;
    TracksPerChord = 5;
    ChordGroups = 3;
    Shape(30, 15);
    EditTrackTable.Dim(30, 15);
    ComposerParaTable.Resize(31, 200);
    EditTrackTable(12, 1).Selected = true;   // bank 1, part 2, track 1
    // Below the KN5000 the box is the release, which the composer record keeps; the track
    // keeps the pan its place gives it.
    StyleHeaders(12, 1).Pan = 32;
    EXPECT_EQ(WriteEditParameter("Pan", "70", 1), 1);
    EXPECT_EQ(StyleHeaders(12, 1).Pan, 32);
    EXPECT_EQ(ComposerParaTable.At(12, 24 + 8 * 1 + 2), 70);
    WriteEditParameter("Wrap Key", "11", 1);
    EXPECT_EQ(StyleHeaders(12, 1).ModelParam, 11);
    EXPECT_EQ(ComposerParaTable.At(12, 24 + 8 * 1 + 5), 11);
    EXPECT_EQ(StyleHeaders(2, 1).Pan, -1);   // the first bank is untouched
}

TEST_F(TrackParameters, SffCasmFieldsNttAndMaps) {
    DestinationModel = 33;
    EditTrackTable.Dim(10, 12);
    DimCasmTable(10, 24);
    Select({{0, 3}});
    EditTrackTable(0, 3).Ntt = 129;
    struct Step {
        const char* value;
        int ntt;
    };
    for (const Step& s : {Step{"3", 131}, Step{"128", 3}, Step{"129", 131}, Step{"0", 128}}) {
        WriteEditParameter("NTT", s.value);
        EXPECT_EQ(EditTrackTable(0, 3).Ntt, s.ntt) << s.value;
        EXPECT_EQ(CasmTable[0][3].NTT, s.ntt) << s.value;
    }
    WriteEditParameter("Maps", "00FFFFFF07FF0FFF");
    EXPECT_EQ(EditTrackTable(0, 3).ChordMuteLow, 0x00FFFFFF);
    EXPECT_EQ(EditTrackTable(0, 3).ChordMuteHigh, 0x07FF);
    EXPECT_EQ(EditTrackTable(0, 3).KeyMute, 0x0FFF);
    EXPECT_EQ(CasmTable[0][3].KeyMute, 0x0FFF);
    WriteEditParameter("Maps", "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(EditTrackTable(0, 3).ChordMuteLow, -1);
    EXPECT_EQ(EditTrackTable(0, 3).ChordMuteHigh, -1);
    EXPECT_EQ(EditTrackTable(0, 3).KeyMute, -1);
    EXPECT_EQ(WriteEditParameter("Maps", "12345"), 0);   // not 16 hex digits
    WriteEditParameter("HiLimit", "100");
    EXPECT_EQ(CasmTable[0][3].NoteHighLimit, 100);
    CasmTable[0][3].NoteLowLimit = 7;
    TransferCasmToEditTrack(0, 3);
    EXPECT_EQ(EditTrackTable(0, 3).LoLimit, 7);
    EXPECT_TRUE(TransferCasmToEditTrack(40, 40));   // outside the tables: nothing, still true
}

TEST(MapBits, TextOfTheTickedBoxes) {
    std::array<bool, 35> chords{};
    std::array<bool, 12> keys{};
    EXPECT_EQ(GetMapBits(chords, keys), "0000000000000000");
    chords.fill(true);
    keys.fill(true);
    EXPECT_EQ(GetMapBits(chords, keys), "00FFFFFF07FF0FFF");
    chords.fill(false);
    keys.fill(false);
    chords[0] = chords[23] = chords[24] = chords[34] = true;
    keys[11] = true;
    EXPECT_EQ(GetMapBits(chords, keys), "0080000104010800");
    const ChordGroupMask major = ChordGroupMaskOf(0), minor = ChordGroupMaskOf(1), seventh = ChordGroupMaskOf(2);
    EXPECT_EQ(major.low | minor.low | seventh.low, 0x00FFFFFF);
    EXPECT_EQ(major.low & minor.low, 0);
    EXPECT_EQ(major.high | seventh.high, 0x3FF);
}

TEST_F(TrackParameters, BakingChangesNotesKeepsTracksSortedAndResets) {
    EditTrackTable.Dim(10, 12);
    Put(1, 1, {Note(0, 60), Event(10, 0xB0, 7, 100), Note(100, 125), Note(120, 5)});
    EditTrackRecord& r = EditTrackTable(1, 1);
    r.VelocityOffset = 40;
    r.Octave = 1;
    r.Quantise = 48;
    r.Shift = -24;
    FixPlaybackParameters();
    const EventList events = TrackEvents(StyleData, 1, 1);
    ASSERT_EQ(events.size(), 5u);
    // 0 -> quantised 0, shifted -24 -> 0; 100 -> 96 -> 72; 120 -> 144 (120 + 24 rounds up) -> 120.
    EXPECT_EQ(events[0].Time, 0);
    EXPECT_EQ(events[0].Data1, 72);
    EXPECT_EQ(events[0].Data2, 127);
    EXPECT_EQ(events[1].Time, 10);      // the controller is left alone and the track sorted
    EXPECT_EQ(events[1].Status, 0xB0);
    EXPECT_EQ(events[2].Time, 72);
    EXPECT_EQ(events[2].Data1, 127);    // 125 + 12 held at 127
    EXPECT_EQ(events[3].Time, 120);
    EXPECT_TRUE(IsEndMarker(events[4]));
    EXPECT_EQ(r.VelocityOffset, 0);
    EXPECT_EQ(r.Octave, 0);
    EXPECT_EQ(r.Quantise, 0);
    EXPECT_EQ(r.Shift, 0);
    FixPlaybackParameters();   // a second bake changes nothing
    EXPECT_EQ(TrackEvents(StyleData, 1, 1)[2].Time, 72);
}

// A negative offset makes notes softer, not silent: a note-on pushed to velocity 0 would be a
// note end, the note lost; it keeps velocity 1. A note-on of velocity 0 is a note end and no
// offset makes it sound; a note-off takes the offset as it comes.
TEST_F(TrackParameters, BakingAVelocityOffsetKeepsNotesSoundingAndNoteEndsSilent) {
    EditTrackTable.Dim(10, 12);
    struct Case {
        int offset;
        std::uint8_t status;
        int velocity;
        int expected;
    };
    const Case cases[] = {
        {-100, 0x90, 60, 1}, {-10, 0x90, 1, 1},  {-10, 0x90, 10, 1}, {-10, 0x90, 11, 1}, {-10, 0x90, 12, 2},
        {-1, 0x90, 1, 1},    {10, 0x90, 1, 11},  {100, 0x90, 60, 127}, {10, 0x90, 0, 0},  {-10, 0x90, 0, 0},
        {-10, 0x80, 5, 0},   {10, 0x80, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", status " << int{c.status} << ", velocity "
                                          << c.velocity);
        MidiEvent note = Note(0, 60, 96, c.status);
        note.Data2 = static_cast<std::uint8_t>(c.velocity);
        Put(1, 1, {note});
        EditTrackTable(1, 1).VelocityOffset = static_cast<std::int16_t>(c.offset);
        FixPlaybackParameters();
        EXPECT_EQ(TrackEvents(StyleData, 1, 1).at(0).Data2, c.expected);
    }
}

TEST_F(TrackParameters, BakingKeepsPositionsPastSixteenBitsAndSortsAShiftPastANeighbour) {
    EditTrackTable.Dim(10, 12);
    Put(2, 0, {Note(40000, 60), Note(40010, 62)});
    EditTrackTable(2, 0).Shift = 384;
    FixPlaybackParameters();
    EXPECT_EQ(TrackEvents(StyleData, 2, 0)[0].Time, 40384);
    Put(2, 1, {Note(0, 60), Event(200, 0xB0, 7, 1), Note(300, 62)});
    EditTrackTable(2, 1).Shift = 384;
    FixPlaybackParameters();
    const EventList events = TrackEvents(StyleData, 2, 1);
    for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_LE(events[i - 1].Time, events[i].Time) << i;
    EXPECT_TRUE(IsEndMarker(events.back()));
}

TEST_F(TrackParameters, AModelChangeBakesNothingIntoTheNewModelsStyle) {
    GetTrackParameters();   // made for model 24
    Put(1, 1, {Note(0, 60)});
    EditTrackTable(1, 1).Octave = 2;
    DestinationModel = 33;
    EXPECT_FALSE(FixPlaybackParametersOfTable());
    EXPECT_EQ(TrackEvents(StyleData, 1, 1)[0].Data1, 60);
    DestinationModel = 24;
    EXPECT_TRUE(FixPlaybackParametersOfTable());
    EXPECT_EQ(TrackEvents(StyleData, 1, 1)[0].Data1, 84);
}

// What each maker's level box takes: its range, whether it may be left "not set", and what
// a text typed into it gives (nothing: refused).
TEST(LevelBoxTexts, RangesPerMakerAndTheTextsEachTakes) {
    struct Range {
        std::uint8_t model;
        const char* tag;
        int highest;
        bool notSet;
    };
    for (const Range& r : {Range{6, "Expression", 127, false}, Range{10, "Pan", 127, false}, Range{5, "Pan", 127, false},
                           Range{0, "Release", 127, false}, Range{3, "Volume", 127, false}, Range{38, "Chorus", 15, false},
                           Range{38, "Reverb", 15, false}, Range{38, "Volume", 127, true}, Range{37, "Pan", 127, true},
                           Range{33, "Pan", 127, true}, Range{33, "Dig.Effect", 127, true}, Range{17, "Pan", 127, true},
                           Range{13, "Expression", 127, true}, Range{20, "Chorus", 127, true}}) {
        const std::optional<LevelBoxRange> range = EditorLevelBoxRange(r.model, r.tag);
        ASSERT_TRUE(range.has_value()) << int{r.model} << " " << r.tag;
        EXPECT_EQ(range->highest, r.highest) << int{r.model} << " " << r.tag;
        EXPECT_EQ(range->notSetAllowed, r.notSet) << int{r.model} << " " << r.tag;
    }
    // The Kawai low limit is a note, and a page without the box has no range for it.
    EXPECT_FALSE(EditorLevelBoxRange(38, "Lo Limit").has_value());
    EXPECT_FALSE(EditorLevelBoxRange(3, "Release").has_value());
    EXPECT_FALSE(EditorLevelBoxRange(6, "Volume").has_value());

    const LevelBoxRange level{127, true}, noNotSet{127, false}, steps{15, false};
    struct Text {
        const LevelBoxRange* range;
        const char* typed;
        std::optional<std::int16_t> gives;
    };
    for (const Text& t : {Text{&level, "64", 64}, Text{&level, " 40 ", 40}, Text{&level, "0", 0}, Text{&level, "300", 127},
                          Text{&level, "-0", 0}, Text{&level, "", -1}, Text{&level, "  ", -1}, Text{&level, "--", -1},
                          Text{&level, "-1", -1}, Text{&level, "abc", std::nullopt}, Text{&level, "-5", std::nullopt},
                          Text{&level, "-1.5", std::nullopt}, Text{&level, "12a", std::nullopt},
                          Text{&level, "- -", std::nullopt}, Text{&noNotSet, "", std::nullopt},
                          Text{&noNotSet, "--", std::nullopt}, Text{&noNotSet, "-1", std::nullopt}, Text{&noNotSet, "0", 0},
                          Text{&steps, "40", 15}, Text{&steps, "7", 7}, Text{&steps, "-5", std::nullopt},
                          Text{&steps, "x", std::nullopt}})
        EXPECT_EQ(ReadLevelBoxText(*t.range, t.typed), t.gives) << t.typed << " highest " << t.range->highest;
}

TEST(NoteText, NamesAndOctaves) {
    EXPECT_EQ(NoteText(60), "C 3");
    EXPECT_EQ(NoteText(0), "C -2");
    EXPECT_EQ(NoteText(127), "G 8");
    EXPECT_EQ(NoteText(-5), "C -2");   // a value from a file outside 0-127 stays in the table
}

TEST(SoundGroups, GroupOfASoundAndMatchingInAnotherBank) {
    // Two banks of four groups.
    SoundGroupStarts = {0, 10, 20, 30, 40, 50, 60, 70, 80};
    SoundGroupNames = {"Piano", "Drum Kits", "Strings", "Bass", "Organ", "Brass", "Piano", "Percussion", ""};
    EXPECT_EQ(SoundGroupOf(0), 0);
    EXPECT_EQ(SoundGroupOf(15), 1);
    EXPECT_EQ(SoundGroupOf(-1), -1);
    EXPECT_EQ(SoundGroupOf(45, 4), 4);
    EXPECT_EQ(SoundGroupOf(5, 4), 3);   // before the bank: one less than its first group
    EXPECT_EQ(SoundGroupOf(500), 7);
    EXPECT_EQ(MatchGroupInBank(0, 0, 4, 4), 6);   // "Piano" finds "Piano"
    EXPECT_EQ(MatchGroupInBank(1, 0, 4, 4), 7);   // "Drum Kits" finds "Percussion" by the keyword pair
    EXPECT_EQ(MatchGroupInBank(3, 0, 4, 4), 4);   // "Bass" never takes "Brass": the bank's first
    EXPECT_EQ(MatchGroupInBank(6, 4, 0, 4), 0);   // and back: "Piano" at position 2 finds "Piano"
    SoundGroupStarts.clear();
    SoundGroupNames.clear();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The number field and the name of a sound-list line, for the lists' several layouts.
TEST(SoundLines, TheNameStandsBehindTheNumberBlock) {
    struct Case {
        const char* line;
        const char* number;
        const char* name;
    };
    const Case cases[] = {
        {"  8   0 127 Room Kit", "8   0 127", "Room Kit"},
        {"  1  16   0 Piano 1d", "1  16   0", "Piano 1d"},
        {"000   8   0 Piano 1w          ", "000   8   0", "Piano 1w"},
        {"002-000 Piano&E.Piano 3", "002-000", "Piano&E.Piano 3"},
        {"002-000 5th Saw", "002-000", "5th Saw"},
        {" 25   0   0 12-Str.Gt", "25   0   0", "12-Str.Gt"},
        {"000-112-000 Grand Piano", "000-112-000", "Grand Piano"},
        {"Piano 3", "Piano", "3"},
        {"", "", ""},
        {"  7", "7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SoundLineNumberField(c.line), c.number);
        EXPECT_EQ(SoundLineName(c.line), c.name);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(SoundWindow, ListColumnsAndSizePerModel) {
    struct Case {
        int model;
        bool numbers;
        const char* sff;
        const char* kawai;
        int oas, columns, width, height;
    };
    const Case cases[] = {
        {1, false, "", "", 0, 2, 2100, 3360},       {5, true, "", "", 0, 2, 4500, 4320},
        {9, false, "", "", 0, 3, 4650, 6240},       {10, true, "", "", 0, 3, 7050, 6240},
        {12, false, "", "", 0, 2, 3000, 6480},      {33, true, "TYROS", "", 0, 2, 5100, 6480},
        {33, true, "PSR", "", 0, 2, 4350, 6480},    {38, false, "", "CP110", 0, 2, 2500, 6240},
        {38, true, "", "CP205", 0, 2, 6000, 6480},  {37, true, "", "", 0, 2, 2200, 5280},
        {22, true, "", "", 1, 2, 3000, 2160},       {22, false, "", "", 0, 2, 3900, 6480},
        {24, false, "", "", 0, 4, 4800, 6480},      {25, true, "", "", 0, 4, 6600, 6480},
        {21, false, "", "", 0, 4, 5100, 6480},      {0, true, "", "", 0, 2, 6675, 6300},
    };
    for (const Case& c : cases) {
        const SoundListShape s = SoundListGeometry(c.model, c.numbers, c.sff, c.kawai, c.oas);
        EXPECT_EQ(s.columns, c.columns) << c.model;
        EXPECT_EQ(s.width, c.width) << c.model << " " << c.numbers;
        EXPECT_EQ(s.height, c.height) << c.model;
    }
}

TEST(SoundWindow, EntryTextsWithAndWithoutNumbers) {
    struct Case {
        int model;
        bool numbers;
        const char* kawai;
        int oas;
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {5, false, "", 0, "041 255 001 Strings && Pad", "  Strings & Pad"},
        {5, true, "", 0, "041 255 001 Strings && Pad", "041 000 001 Strings && Pad"},   // the whole line
        {25, true, "", 0, "041 255 001 Strings && Pad", "041 000 Strings & Pad"},       // the short fields
        {37, true, "", 0, "012 005 121 Piano", "012 005 Piano"},
        {22, true, "", 1, "012 005 121 Piano", "012 005 Piano"},
        {22, true, "", 0, "012 005 121 Piano", "012 005 121 Piano"},
        {38, true, "CP205", 0, "012 005 121 Piano", "012-005-121 Piano"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundEntryText(c.model, c.line, c.numbers, c.kawai, c.oas), c.text) << c.model << " " << c.line;
}

TEST(SoundWindow, KorgGroupPositionsLeaveThePlaceholdersOut) {
    struct Case {
        int group;
        const char* device;
        int position;
    };
    const Case cases[] = {{8, "i40, i50", 6}, {8, "i30", 7}, {6, "i40, i50", 5}, {7, "i40, i50", 6}, {6, "i30", 5},
                          {5, "i40, i50", 5}, {3, "i30", 3},      {-1, "i30", -1}, {8, "i2", 8}};
    for (const Case& c : cases) EXPECT_EQ(KorgGroupPosition(c.group, c.device), c.position) << c.group << " " << c.device;
}

}  // namespace
}  // namespace qv
