// The GS to Wersi sound maps checked against the keyboard's own tables and the shipped sound
// lists, and the Pegasus2 chord types made from a style's major pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/wersi/wersi.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "support/program_data.h"

namespace qv {
namespace {

using qv::testing::DataFolder;

void ResetWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetYamahaState();
    ResetSoundListState();
    ResetWersiModuleState();
    InitModelNames();
    ImpTrackStride = 10;
}

// One track of the given events and an end marker in a buffer (part 0, chord group 0).
void PutTrack(EventBuffer& buffer, std::uint8_t track, EventList events) {
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), track);
    ASSERT_TRUE(PutTrack(buffer, events, static_cast<std::int32_t>(events.size()), 0, track));
}

MidiEvent Event(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    if ((status & 0xF0) == 0x90) SetNoteLength(e, 48);
    return e;
}

// The velocities of the note-ons of work track (0, track).
std::vector<int> WorkVelocities(std::uint8_t track) {
    std::vector<int> out;
    const TrackHeader& h = TmpHeaders(0, track);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0x90) out.push_back(e.Data2);
    }
    return out;
}

// The model's shipped sound list in SoundList.
void LoadShippedList(std::uint8_t model) {
    ResetWorld();
    DestinationModel = model;
    ASSERT_TRUE(LoadWersiRomSoundList(DataFolder() + "/initwers"));
}

int Gs(int bank, int program) { return bank * 128 + program; }

// The velocity rules of the track converters, both ways: a note that sounded keeps sounding
// where a rule scales it down to nothing (a soft note of velocity 1).
TEST(WersiTrackVelocities, ScaledButNeverSilenced) {
    struct Case {
        const char* what;
        bool toWersi;                  // GS to Wersi, else Wersi to GS
        std::uint8_t program, bank;    // of the track's program change
        std::vector<std::uint8_t> velocities;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a GS piano plays softer on a Pegasus", true, 0, 0, {100, 1}, {80, 1}},
        {"a GS steel guitar too", true, 25, 0, {100, 1}, {90, 1}},
        {"Wersi sound 16 plays at half its velocity", false, 16, 0, {100, 1}, {75, 1}},
        {"another Wersi sound follows the curve", false, 0, 0, {100, 1}, {100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadShippedList(kPegasusModel);
        DestinationTempo = 120;
        TmpHeaders.Dim(1, 29);
        ClearTmpData();
        ImpHeaders.Dim(1, 29);
        ClearImpData();
        EventList events = {Event(0, 0xC0, c.program, c.bank)};
        for (std::size_t i = 0; i < c.velocities.size(); ++i)
            events.push_back(Event(static_cast<std::int32_t>(96 * i), 0x90, 60, c.velocities[i]));
        if (c.toWersi) {
            PutTrack(TmpData, 3, events);
            MapGmSoundTrackToWersi(TmpEvents, 0, 0, 3, false);
        } else {
            PutTrack(ImpData, 3, events);
            MapWersiSoundsToGs(ImpEvents, 0, 0, 3);
        }
        EXPECT_EQ(WorkVelocities(3), c.expected);
    }
}

// The copy carries a channel's level into its notes' velocities as a factor; the Pegasus plays
// a velocity on a curve of its own, on which half a soft note's velocity is not half its
// loudness. Each note the converter gave a velocity (marked in its spare byte) plays, as the
// GS velocity the Pegasus velocity sounds as, the factor the copy carried; a note the copy left
// as it was keeps its velocity, and the marks are gone.
TEST(WersiTrackVelocities, ALevelCarriedByTheCopyKeepsItsLoudnessOnThePegasusCurve) {
    LoadShippedList(kPegasusModel);
    StyleHeaders.Dim(1, 63);
    ClearStyleData();
    std::int16_t shift = 0;
    const std::int32_t piano = MapGmSoundToWersi(0, shift);
    const auto marked = [](std::int32_t time, std::uint8_t given, std::uint8_t carried) {
        MidiEvent e = Event(time, 0x9B, 60, carried);
        e.Spare = static_cast<std::uint8_t>(kPegasusVelocityMark | given);
        return e;
    };
    struct Case {
        std::uint8_t given, carried;
    };
    const Case cases[] = {{60, 30}, {100, 50}, {40, 80}, {90, 90}, {70, 127}};
    EventList events = {Event(0, 0xC0, static_cast<std::uint8_t>(piano & 127), static_cast<std::uint8_t>(piano / 128))};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        events.push_back(marked(static_cast<std::int32_t>(96 * i), cases[i].given, cases[i].carried));
    PutTrack(StyleData, 3, events);
    CarryPegasusLevelsThroughItsCurve(0);
    const TrackHeader& h = StyleHeaders(0, 3);
    std::size_t n = 0;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) != 0x90) continue;
        const Case& c = cases[n++];
        SCOPED_TRACE(std::to_string(c.given) + " carried as " + std::to_string(c.carried));
        EXPECT_EQ(e.Spare, 0);
        if (c.given == c.carried) {
            EXPECT_EQ(e.Data2, c.carried);
            continue;
        }
        const double wanted = 40.0 * std::log10(static_cast<double>(c.carried) / c.given);
        const double heard = 40.0 * std::log10(static_cast<double>(PegasusVelocityAsGs(piano, e.Data2)) /
                                               PegasusVelocityAsGs(piano, c.given));
        // As near as a velocity step allows; a note too loud for the curve plays at 127.
        if (e.Data2 < 127) EXPECT_NEAR(heard, wanted, 0.5);
        else EXPECT_LT(heard, wanted);
    }
    EXPECT_EQ(n, std::size(cases));
}

// Cases of the Pegasus-to-GS sound table, alone and as the track converter applies it to a
// program change (data2 the bank, data1 the program) and a following note 40: a sound of the
// second bank; a sound from 256 on, which folds back by 256 (in the caller's variable too) and
// plays an octave down; a GS variation, which the program change carries as program and
// variation number.
TEST(WersiToGsSound, TableCases) {
    struct Case {
        const char* what;
        std::uint8_t bank, program;
        std::int32_t gs, folded;
        int shift;
        std::uint8_t gsProgram, gsBank, note;
    };
    const Case cases[] = {
        {"sound 133", 1, 5, 17, 133, 0, 17, 0, 40},
        {"sound 262", 2, 6, 7, 6, -12, 7, 0, 28},
        {"sound 37", 0, 37, 4120, 37, -12, 24, 32, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t sound = c.bank * 128 + c.program;
        std::int16_t shift = 99;
        EXPECT_EQ(MapWersiSoundToGm(sound, shift), c.gs);
        EXPECT_EQ(sound, c.folded);
        EXPECT_EQ(shift, c.shift);

        LoadShippedList(kPegasusModel);
        TmpHeaders.Dim(1, 29);
        ClearTmpData();
        ImpHeaders.Dim(1, 29);
        ClearImpData();
        PutTrack(ImpData, 3, {Event(0, 0xC0, c.program, c.bank), Event(0, 0x90, 40, 100)});
        MapWersiSoundsToGs(ImpEvents, 0, 0, 3);
        std::vector<std::tuple<int, int, int>> written;
        const TrackHeader& h = TmpHeaders(0, 3);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            written.emplace_back(e.Status, e.Data1, (e.Status & 0xF0) == 0xC0 ? e.Data2 : 0);
        }
        const std::vector<std::tuple<int, int, int>> wanted = {{0xC0, c.gsProgram, c.gsBank}, {0x90, c.note, 0}};
        EXPECT_EQ(written, wanted);
    }
}

// A Pegasus plays the notes of a string sound ahead of the beat (the tempo / 15 ticks, at 150
// beats a minute 10) and as much longer; the track is then put in time order. Where a track
// plays two sounds in turn, a note starts no earlier than the program change of its sound, so
// that it keeps its sound; from tick 0 on, as before, a note moves by no more than it has.
TEST(GsToWersiTrack, ANoteAheadOfTheBeatKeepsItsSound) {
    LoadShippedList(kPegasusModel);
    DestinationTempo = 150;
    TmpHeaders.Dim(1, 29);
    ClearTmpData();
    PutTrack(TmpData, 3,
             {Event(0, 0xC0, 48, 0), Event(4, 0x90, 60, 100), Event(200, 0x90, 62, 100), Event(384, 0xC0, 0, 0),
              Event(384, 0x90, 64, 100), Event(768, 0xC0, 48, 0), Event(770, 0x90, 65, 100), Event(800, 0x90, 67, 100)});
    MapGmSoundTrackToWersi(TmpEvents, 0, 0, 3, false);
    std::int16_t shift = 0;
    const std::int32_t strings = MapGmSoundToWersi(48, shift), piano = MapGmSoundToWersi(0, shift);
    // Each note with its start, its length and the Pegasus sound it plays with.
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> played;
    std::int32_t sound = -1;
    const TrackHeader& h = TmpHeaders(0, 3);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& e = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0xC0) sound = e.Data2 * 128 + e.Data1;
        if ((e.Status & 0xF0) == 0x90) played.emplace_back(e.Time, NoteLength(e), sound);
    }
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> wanted = {
        {0, 58, strings}, {190, 58, strings}, {384, 48, piano}, {768, 58, strings}, {790, 58, strings}};
    EXPECT_EQ(played, wanted);
}

// Nor does a note played ahead of the beat start before a volume or expression of its own
// channel: ahead of it, it would sound at the level before (a channel whose expression comes back
// at the bar). Another channel's level does not hold it back.
TEST(GsToWersiTrack, ANoteAheadOfTheBeatKeepsItsChannelsLevel) {
    LoadShippedList(kPegasusModel);
    DestinationTempo = 150;   // notes of a string sound go 10 ticks ahead
    TmpHeaders.Dim(1, 29);
    ClearTmpData();
    PutTrack(TmpData, 3,
             {Event(0, 0xC0, 48, 0), Event(0, 0xC1, 48, 0), Event(0, 0xB1, 11, 100), Event(4, 0x91, 60, 100),
              Event(768, 0xB1, 11, 127), Event(772, 0x91, 62, 100), Event(774, 0x90, 64, 100), Event(1536, 0xB0, 7, 90),
              Event(1538, 0x90, 65, 100), Event(1540, 0x91, 67, 100)});
    MapGmSoundTrackToWersi(TmpEvents, 0, 0, 3, false);
    // Each note with its channel and its start.
    std::vector<std::pair<int, std::int32_t>> starts;
    const TrackHeader& h = TmpHeaders(0, 3);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& e = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0x90) starts.emplace_back(e.Status & 15, e.Time);
    }
    // (The track is put in time order.)
    const std::vector<std::pair<int, std::int32_t>> wanted = {{1, 0}, {0, 764}, {1, 768}, {1, 1530}, {0, 1536}};
    EXPECT_EQ(starts, wanted);
}

// Cases of the keyboard's table: bank-0 sounds with each kind of octave shift, variations
// with a sound of their own and variations that fall back to their program's bank-0 sound.
TEST(GsToWersiSound, TableCases) {
    struct Case {
        int gs;
        int wersi;
        int shift;
    };
    const Case cases[] = {
        {Gs(0, 0), 1, 0},      {Gs(5, 0), 1, 0},       {Gs(0, 4), 16, 0},      {Gs(8, 4), 10, 0},
        {Gs(16, 4), 8, 0},     {Gs(24, 4), 14, 12},    {Gs(0, 7), 6, 12},      {Gs(0, 8), 23, -12},
        {Gs(0, 9), 27, -12},   {Gs(0, 16), 130, 0},    {Gs(9, 16), 148, 0},    {Gs(10, 16), 130, 0},
        {Gs(33, 16), 143, 0},  {Gs(0, 24), 37, 12},    {Gs(1, 38), 79, 12},    {Gs(16, 39), 66, 12},
        {Gs(0, 47), 179, 24},  {Gs(0, 48), 155, 0},    {Gs(8, 48), 172, 0},    {Gs(16, 63), 185, 0},
        {Gs(0, 72), 212, -12}, {Gs(0, 74), 218, -12},  {Gs(0, 78), 217, -12},  {Gs(0, 79), 219, 0},
        {Gs(1, 80), 114, 0},   {Gs(0, 105), 36, 12},   {Gs(0, 106), 45, 0},    {Gs(2, 102), 19, 0},
        {Gs(9, 118), 244, 0},  {Gs(0, 119), 254, 0},   {Gs(0, 121), 251, 0},   {Gs(0, 123), 246, 0},
        {Gs(3, 123), 247, 0},  {Gs(0, 125), 250, 0},   {Gs(6, 125), 254, 0},   {Gs(7, 125), 252, 0},
        {Gs(10, 125), 250, 0}, {Gs(0, 127), 254, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("GS bank " + std::to_string(c.gs / 128) + " program " + std::to_string(c.gs % 128));
        std::int16_t shift = 99;
        EXPECT_EQ(MapGmSoundToWersi(c.gs, shift), c.wersi);
        EXPECT_EQ(shift, c.shift);
    }
}

// Every GS sound the converter can meet gets a Pegasus sound that the shipped list holds,
// and gets it again from the list position the style editor looks up.
TEST(GsToWersiSound, EverySoundIsInTheShippedPegasusList) {
    LoadShippedList(kPegasusModel);
    for (int bank = 0; bank <= 40; ++bank)
        for (int program = 0; program < 128; ++program) {
            std::int16_t shift = 0;
            const std::int32_t wersi = MapGmSoundToWersi(Gs(bank, program), shift);
            const std::int32_t at = FindWersiSoundIndex(wersi);
            ASSERT_GE(at, 0) << "GS bank " << bank << " program " << program << " gives " << wersi;
            const std::string& entry = SoundList[static_cast<std::size_t>(at)];
            EXPECT_EQ(WersiListColumn(entry, 1), wersi % 128) << entry;
            EXPECT_EQ(WersiListColumn(entry, 5), wersi / 128) << entry;
        }
    // A sound of a bank the list does not have, and one past the byte range of a bank.
    EXPECT_EQ(FindWersiSoundIndex(Gs(200, 0)), -1);
    EXPECT_EQ(FindWersiSoundIndex(Gs(300, 1)), -1);
    EXPECT_EQ(FindWersiSoundIndex(-1), -1);
}

// Every GS kit becomes a Pegasus kit that the shipped list holds under the kit's name, the
// user kits (bank 5) as well as the ROM kits (bank 4): each group from the kits on is a bank
// of its own, counted from program 0.
TEST(GsToWersiSound, EveryKitIsNamedByTheShippedPegasusList) {
    LoadShippedList(kPegasusModel);
    const std::pair<int, const char*> kits[] = {{0, "Standard Kit"},   {8, "Standard Kit"}, {16, "Power Kit"},
                                                {24, "Electronic Kit"}, {25, "TR-808 Kit"},  {32, "Jazz Kit"},
                                                {40, "Standard Kit"},   {48, "Orchestra Kit"}, {56, "SFX Kit"}};
    for (const auto& [gs, name] : kits) {
        const std::int32_t wersi = MapGsKitToWersi(gs);
        const std::int32_t at = FindWersiSoundIndex(wersi);
        ASSERT_GE(at, 0) << "GS kit " << gs << " gives " << wersi;
        EXPECT_EQ(SoundList[static_cast<std::size_t>(at)].substr(8, std::string(name).size()), name) << "GS kit " << gs;
    }
    const std::pair<std::size_t, const char*> firsts[] = {{512, "000-004"}, {517, "005-004"}, {518, "000-005"},
                                                          {523, "005-005"}, {524, "000-006"}, {625, "101-006"},
                                                          {626, "000-007"}, {677, "000-008"}, {779, "000-009"},
                                                          {830, "000-010"}, {880, "050-010"}};
    for (const auto& [index, numbers] : firsts) EXPECT_EQ(SoundList[index].substr(0, 7), numbers) << index;
}

TEST(GsToOasSound, TableCasesAndUnlistedSounds) {
    struct Case {
        int gs;
        int msb, lsb, program;
    };
    const Case cases[] = {
        {Gs(0, 80), 0, 6, 80},    {Gs(0, 79), 0, 0, 79},    {Gs(1, 120), 64, 0, 0},   {Gs(1, 127), 64, 0, 112},
        {Gs(2, 120), 64, 0, 3},   {Gs(2, 121), 0, 0, 121},  {Gs(3, 4), 0, 0, 4},      {Gs(7, 125), 64, 0, 86},
        {Gs(8, 125), 64, 0, 87},  {Gs(9, 125), 64, 0, 88},  {Gs(10, 125), 0, 0, 125}, {Gs(8, 31), 0, 65, 31},
        {Gs(16, 63), 0, 64, 63},  {Gs(18, 25), 0, 96, 25},  {Gs(24, 24), 0, 43, 24},  {Gs(32, 52), 0, 16, 52},
        {Gs(33, 16), 0, 38, 16},  {Gs(34, 16), 0, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("GS bank " + std::to_string(c.gs / 128) + " program " + std::to_string(c.gs % 128));
        EXPECT_EQ(MapGsSoundToOas(c.gs), c.msb * 16384 + c.lsb * 128 + c.program);
    }
}

// Every program change the map gives is an entry of the shipped Open Art System list: the
// save finds it without the "not found" message.
TEST(GsToOasSound, EverySoundIsInTheShippedOasList) {
    LoadShippedList(kOasModel);
    std::set<std::int32_t> values;
    std::set<std::int32_t> entries;
    for (int bank = 0; bank <= 40; ++bank)
        for (int program = 0; program < 128; ++program) {
            const std::int32_t value = MapGsSoundToOas(Gs(bank, program));
            std::int32_t key = (value / 16384) * 65536 + ((value / 128) % 128) * 256 + value % 128;
            const std::int32_t kept = key;
            const std::int32_t at = FindOasSoundIndex(key, 0);
            ASSERT_TRUE(Fake().dialogs.messages.empty()) << "GS bank " << bank << " program " << program;
            EXPECT_EQ(key, kept);
            EXPECT_GE(at, 0);
            EXPECT_LT(at, 554) << "a melodic sound lands among the kits or drawbars";
            values.insert(value);
            entries.insert(at);
        }
    // Each program change is an entry of its own.
    EXPECT_EQ(entries.size(), values.size());
    EXPECT_GT(values.size(), 200u);
}

// A sound the chosen set lacks is named and takes that set's first sound: a slot of the
// Wersi set never plays an XG sound.
TEST(GsToOasSound, ASoundTheSetLacksTakesTheSetsFirstSound) {
    LoadShippedList(kOasModel);
    const struct {
        std::uint8_t mode;
        std::int32_t first;
    } cases[] = {{0, 0}, {1, 603}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Fake().dialogs.messages.clear();
        std::int32_t key = 99 * 65536 + 99 * 256 + 127;   // no such bank
        EXPECT_EQ(FindOasSoundIndex(key, c.mode), c.first);
        EXPECT_FALSE(Fake().dialogs.messages.empty()) << "the missing sound is named";
    }
    EXPECT_EQ(MapOasSoundIndexToCode(603, 3, 1), 3513);
}

// The chord tones a major pattern's notes become, by pitch class, for the chord types 1 to
// 5 ("Ma7", "Sus", "Dim", "mi7", "5b7"): -1 where the note stays.
constexpr int kNewPitchClass[6][12] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, 10, -1, -1, -1, 10, -1, 10},
    {-1, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, 3, 9, -1, 6, -1, -1, -1, -1},
    {-1, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, 3, 10, -1, 6, -1, 10, -1, 10},
};

TEST(ChordTypeNotes, EveryNoteMovesToItsChordToneWithinTheNoteRange) {
    for (int type = 0; type <= 7; ++type)
        for (int note = 0; note < 128; ++note) {
            SCOPED_TRACE("type " + std::to_string(type) + " note " + std::to_string(note));
            const int moved = AdaptNoteToChordType(static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(type));
            const int wanted = type <= 5 ? kNewPitchClass[type][note % 12] : -1;
            if (wanted < 0) {
                EXPECT_EQ(moved, note);
                continue;
            }
            EXPECT_EQ(moved % 12, wanted);
            EXPECT_LE(moved, 127);
            // Up to the next chord tone, or an octave lower where that lies past 127.
            const int step = moved - note;
            EXPECT_TRUE((step >= -1 && step <= 5) || (step < -1 && note + step + 12 > 127)) << moved;
        }
    EXPECT_EQ(AdaptNoteToChordType(64, 1), 64);
    EXPECT_EQ(AdaptNoteToChordType(65, 3), 69);
    EXPECT_EQ(AdaptNoteToChordType(125, 1), 118);
}

// A Pegasus2 style built in the style buffer, one bar per part.
class ChordTypePatterns : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        AppPath = DataFolder();
        DestinationModel = kPegasus2Model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadWersiStyle());
        TemplateLoad = kFalse;
    }

    // Notes on a track of a chord group with the header's Wersi sound (bank MSB 256: the
    // header's no-sound mark).
    static void Put(int part, int group, int track, const std::vector<int>& notes, int sound, int msb = -1) {
        EventList list;
        std::int32_t n = 0;
        for (int note : notes) {
            SetEvent(list, n, 96 * n, 0x90, static_cast<std::uint8_t>(note), 100, 0, 48);
            ++n;
        }
        SetEndMarker(list, n, static_cast<std::uint8_t>(8 * group + track));
        ASSERT_TRUE(PutStyleTrack(list, n + 1, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(group),
                                  static_cast<std::uint8_t>(track)));
        TrackHeader& h = StyleHeaders(part, 8 * group + track);
        h.Sound = sound & 127;
        h.BankSelectMsb = static_cast<std::int16_t>(msb >= 0 ? msb : sound / 128);
        for (int c = 0; c < 48; ++c) {
            StyleHeaders(part, c).LengthBars = 1;
            StyleHeaders(part, c).LengthTicks = BarTicks;
        }
    }

    static std::vector<int> Notes(int part, int group, int track) {
        std::vector<int> notes;
        const TrackHeader& h = StyleHeaders(part, 8 * group + track);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status & 0xF0) == 0x90) notes.push_back(e.Data1);
        }
        return notes;
    }
};

TEST_F(ChordTypePatterns, MissingTypesAreMadeFromTheMajorPattern) {
    const std::vector<int> major = {60, 64, 65, 67, 69, 71};
    Put(0, 0, 3, major, 1);
    Put(0, 0, 0, {36, 40, 65}, 512);                 // a drum kit
    Put(0, 0, 4, {64, 67}, 254);                     // the effect sound
    Put(0, 0, 5, {64, 67}, 2, 256);                  // no sound: not copied
    Put(0, 2, 2, {50}, 3);                           // "Sus" is there already
    FillWersiChordPatterns();

    EXPECT_EQ(Notes(0, 0, 3), major);
    EXPECT_EQ(Notes(0, 1, 3), (std::vector<int>{60, 64, 70, 67, 70, 70}));
    EXPECT_EQ(Notes(0, 2, 3), std::vector<int>{}) << "a chord type with events is left alone";
    EXPECT_EQ(Notes(0, 2, 2), std::vector<int>{50});
    EXPECT_EQ(Notes(0, 3, 3), (std::vector<int>{60, 63, 69, 66, 69, 71}));
    EXPECT_EQ(Notes(0, 4, 3), (std::vector<int>{60, 63, 65, 67, 69, 71}));
    EXPECT_EQ(Notes(0, 5, 3), (std::vector<int>{60, 63, 70, 66, 70, 70}));
    for (int type = 1; type <= 5; ++type) {
        SCOPED_TRACE(type);
        if (type == 2) continue;
        EXPECT_EQ(Notes(0, type, 0), (std::vector<int>{36, 40, 65})) << "drum notes moved";
        EXPECT_EQ(Notes(0, type, 4), (std::vector<int>{64, 67})) << "effect notes moved";
        EXPECT_EQ(StyleHeaders(0, 8 * type).BankSelectMsb, 4) << "the copy keeps its kit";
        EXPECT_EQ(StyleHeaders(0, 8 * type + 5).EventCount, 1) << "a track without sound was copied";
    }
}

// "Dim" and "5b7" start from a minor pattern the style has; a part without a major pattern
// gets nothing.
TEST_F(ChordTypePatterns, DiminishedTypesStartFromTheMinorPatternAndEmptyMajorPartsStayEmpty) {
    Put(1, 0, 3, {64}, 1);
    Put(1, 4, 3, {63, 65, 67}, 1);
    Put(2, 1, 3, {64}, 1);
    FillWersiChordPatterns();
    EXPECT_EQ(Notes(1, 3, 3), (std::vector<int>{63, 69, 66}));
    EXPECT_EQ(Notes(1, 5, 3), (std::vector<int>{63, 70, 66}));
    EXPECT_EQ(Notes(1, 4, 3), (std::vector<int>{63, 65, 67}));
    EXPECT_EQ(Notes(1, 1, 3), std::vector<int>{64});
    for (int type = 2; type <= 5; ++type) EXPECT_FALSE(ChordGroupHasData(StyleData, static_cast<std::uint8_t>(type), 2));
}

}  // namespace
}  // namespace qv
