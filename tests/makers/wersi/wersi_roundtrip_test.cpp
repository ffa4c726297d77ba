// Wersi styles written by the writer and read back by the loader: the shipped templates, the
// load -> save -> load -> save fixed point of each file kind, the byte forms of waits, tempo
// and chord-type masks, and files the readers refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/played_style.h"
#include "convert/work_tracks.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/refmap_state.h"
#include "state/wersi_state.h"
#include "state/yamaha_state.h"
#include "support/program_data.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

// The model as destination with its shipped template loaded.
void LoadTemplate(std::uint8_t model) {
    ResetWorld();
    AppPath = DataFolder();
    DestinationModel = model;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadWersiStyle());
    TemplateLoad = kFalse;
}

struct Note {
    std::int32_t time;
    std::uint8_t note;
    std::uint8_t velocity;
    std::int32_t length;
};

void PutNotes(std::uint8_t part, std::uint8_t group, std::uint8_t track, const std::vector<Note>& notes, std::int16_t bars = 2) {
    EventList list;
    std::int32_t n = 0;
    for (const Note& x : notes) SetEvent(list, n++, x.time, 0x90, x.note, x.velocity, 0, static_cast<std::int16_t>(x.length));
    SetEndMarker(list, n, static_cast<std::uint8_t>(8 * group + track));
    ASSERT_TRUE(PutStyleTrack(list, n + 1, part, group, track));
    for (int c = 0; c < 8 * ChordGroups; ++c) {
        StyleHeaders(part, c).LengthBars = bars;
        StyleHeaders(part, c).LengthTicks = bars * BarTicks;
    }
}

std::vector<Note> NotesOf(std::uint8_t part, std::uint8_t group, std::uint8_t track) {
    std::vector<Note> out;
    const TrackHeader& h = StyleHeaders(part, 8 * group + track);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if (e.Status == 0x90) out.push_back({e.Time, e.Data1, e.Data2, NoteLength(e)});
    }
    return out;
}

bool operator==(const Note& a, const Note& b) {
    return a.time == b.time && a.note == b.note && a.velocity == b.velocity && a.length == b.length;
}

Bytes Build() {
    std::string why;
    const std::int32_t n = BuildWersiImage(why);
    EXPECT_GT(n, 0) << why;
    return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

bool LoadBack(const Bytes& image, std::uint8_t model) {
    SourceModel = model;
    return LoadWersiImage(image, "/test/STYLE");
}

constexpr std::uint8_t kModels[] = {kPegasusModel, kPegasus2Model, kOasModel};

TEST(WersiTemplates, ShippedCopiesAreTheWritersOutputAndLoadAsTheDestination) {
    const char* files[] = {"init_wer.STY", "init_wer.STE", "init_wer.STO"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        ResetWorld();
        const Bytes image = BuildEmptyWersiTemplate(kModels[i]);
        EXPECT_EQ(ReadFile(DataFolder() + "/initwers/" + files[i]), image);
        LoadTemplate(kModels[i]);
        EXPECT_EQ(DestinationTempo, 120);
        // A part without events has no length.
        EXPECT_EQ(StyleHeaders(0, 0).LengthBars, 0);
        EXPECT_EQ(SoundList.size(), 882u);
        EXPECT_TRUE(Fake().dialogs.messages.empty());
    }
    // Identifying bytes: the .STE run 5..10, the .STO mark and its 480 ticks per quarter.
    const Bytes ste = ReadFile(DataFolder() + "/initwers/init_wer.STE");
    EXPECT_EQ(Bytes(ste.begin() + 24, ste.begin() + 30), (Bytes{5, 6, 7, 8, 9, 10}));
    const Bytes sto = ReadFile(DataFolder() + "/initwers/init_wer.STO");
    EXPECT_EQ(sto[4], 0xB0);
    EXPECT_EQ(sto[5], 0x09);
    EXPECT_EQ(sto[68] | (sto[69] << 8), 480);
}

// A style with notes in two chord groups, main A and fill B: written, read back, written
// again. The .STY keeps velocities in steps of 4 and the .STO its times through 2.5.
TEST(WersiRoundTrip, LoadSaveLoadSaveReachesAFixedPoint) {
    for (std::uint8_t model : kModels) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        const std::vector<Note> main = {{0, 60, 100, 96}, {192, 64, 80, 300}, {384, 67, 124, 1000}};
        const std::vector<Note> fill = {{0, 36, 120, 48}, {576, 38, 64, 48}};
        PutNotes(0, 0, 3, main);
        PutNotes(0, 1, 3, main);
        const std::uint8_t fillPart = model == kOasModel ? 4 : 2;
        PutNotes(fillPart, 0, 0, fill, 1);
        const Bytes first = Build();
        ASSERT_TRUE(LoadBack(first, model));
        EXPECT_EQ(NotesOf(0, 0, 3), main);
        EXPECT_EQ(NotesOf(0, 1, 3), main);
        EXPECT_EQ(NotesOf(fillPart, 0, 0), fill);
        EXPECT_EQ(StyleHeaders(0, 3).LengthBars, 2);
        const Bytes second = Build();
        EXPECT_EQ(first, second);
    }
}

// A .STY note keeps bits 2 to 6 of its velocity: a soft note of velocity 1 to 3 is written as
// 4, the softest the file holds, not as 0 (a note end). The other files keep every velocity.
TEST(WersiRoundTrip, ASoftNoteComesBackSounding) {
    struct Case {
        std::uint8_t model;
        std::vector<std::uint8_t> velocities;   // read back for 1, 2, 3, 4, 7, 9
    };
    const Case cases[] = {{kPegasusModel, {4, 4, 4, 4, 4, 8}},
                          {kPegasus2Model, {1, 2, 3, 4, 7, 9}},
                          {kOasModel, {1, 2, 3, 4, 7, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        LoadTemplate(c.model);
        const std::uint8_t velocities[] = {1, 2, 3, 4, 7, 9};
        std::vector<Note> notes;
        for (std::size_t i = 0; i < 6; ++i) notes.push_back({static_cast<std::int32_t>(96 * i), 60, velocities[i], 48});
        PutNotes(0, 0, 3, notes);
        ASSERT_TRUE(LoadBack(Build(), c.model));
        std::vector<std::uint8_t> back;
        for (const Note& n : NotesOf(0, 0, 3)) back.push_back(n.velocity);
        EXPECT_EQ(back, c.velocities);
    }
}

// A save leaves the style in memory as it was.
TEST(WersiRoundTrip, SavingDoesNotChangeTheStyle) {
    LoadTemplate(kPegasusModel);
    PutNotes(0, 0, 3, {{0, 60, 100, 96}});
    PutNotes(1, 0, 3, {{0, 62, 100, 96}});
    StyleHeaders(1, 3).Sound = 5;
    StyleHeaders(1, 3).BankSelectMsb = 1;
    const EventList before = StyleEvents;
    Build();
    ASSERT_EQ(StyleEvents.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(std::memcmp(&StyleEvents[i], &before[i], sizeof(MidiEvent)) == 0);
}

// Main A plays a track with one note only: the file's slot takes the sound of the last part
// that plays the track more, and main A's note keeps its own sound (a program change in
// front of it), as every other part keeps its own.
TEST(WersiRoundTrip, AHardlyUsedTrackOfMainAKeepsItsSound) {
    for (std::uint8_t model : {kPegasusModel, kPegasus2Model}) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        PutNotes(0, 0, 4, {{0, 60, 100, 96}});
        PutNotes(2, 0, 4, {{0, 62, 100, 96}, {384, 64, 100, 96}});
        PutNotes(4, 0, 4, {{0, 65, 100, 96}, {384, 67, 100, 96}});
        const struct {
            std::uint8_t part;
            std::int16_t sound, bank;
        } sounds[] = {{0, 37, 0}, {2, 1, 2}, {4, 9, 1}};
        for (const auto& x : sounds) {
            StyleHeaders(x.part, 4).Sound = x.sound;
            StyleHeaders(x.part, 4).BankSelectMsb = x.bank;
        }
        const Bytes image = Build();
        EXPECT_EQ(ReadWersiTrackSound(image, 4, model), 9 + 128 * 1);
        ASSERT_TRUE(LoadBack(image, model));
        for (const auto& x : sounds) {
            EXPECT_EQ(StyleHeaders(x.part, 4).Sound, x.sound) << "part " << int(x.part);
            EXPECT_EQ(StyleHeaders(x.part, 4).BankSelectMsb, x.bank) << "part " << int(x.part);
        }
    }
}

// An Open Art System file keeps one sound per slot and no program change: the slot plays
// the sound the track starts with, its last program change at tick 0 (wherever it stands
// among the notes of that tick) over the header's sound; a track without one keeps the
// header's. Where main A hardly plays the track, the part that gives the slot its sound
// gives its start sound. A program change holds the sound's key (program, then the bank
// bytes) while the header holds its place in the sound list: the slot gets the place of
// the key in the list, never the key's bytes.
TEST(WersiRoundTrip, AnOpenArtSystemSlotPlaysTheSoundItsTrackStartsWith) {
    const struct {
        const char* what;
        std::uint8_t part;           // the part that gives the slot its sound
        std::vector<std::pair<std::int16_t, std::int16_t>> programs;  // (program, bank) at tick 0, in order
        std::int32_t slotSound;      // the list place the file's slot plays; -1: the last program change's
    } cases[] = {
        {"header only", 0, {}, 51},
        {"one program change", 0, {{7, 1}}, -1},
        {"the last of two", 0, {{9, 0}, {7, 1}}, -1},
        {"main A hardly plays", 2, {{3, 2}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTemplate(kOasModel);
        if (c.part != 0) PutNotes(0, 0, 3, {{0, 60, 100, 96}});
        EventList list;
        std::int32_t n = 0;
        SetEvent(list, n++, 0, 0x90, 60, 100, 0, 96);
        for (const auto& [program, bank] : c.programs)
            SetEvent(list, n++, 0, 0xC0, static_cast<std::uint8_t>(program), static_cast<std::uint8_t>(bank), 0, 0);
        SetEvent(list, n++, 384, 0x90, 64, 100, 0, 96);
        SetEndMarker(list, n, 3);
        ASSERT_TRUE(PutStyleTrack(list, n + 1, c.part, 0, 3));
        for (int part : {0, static_cast<int>(c.part)}) {
            StyleHeaders(part, 3).Sound = 51;
            StyleHeaders(part, 3).BankSelectMsb = 0;
            for (int col = 0; col < 8 * ChordGroups; ++col) {
                StyleHeaders(part, col).LengthBars = 2;
                StyleHeaders(part, col).LengthTicks = 2 * BarTicks;
            }
        }
        const Bytes image = Build();
        ASSERT_TRUE(LoadBack(image, kOasModel));
        std::int32_t expected = c.slotSound;
        if (expected < 0) {
            std::int32_t key = c.programs.back().first + 256 * c.programs.back().second;
            expected = FindOasSoundIndex(key, OasMode);
            EXPECT_NE(expected, c.programs.back().second * 128 + c.programs.back().first) << "the key's bytes";
        }
        EXPECT_EQ(StyleHeaders(c.part, 3).BankSelectMsb * 128 + StyleHeaders(c.part, 3).Sound, expected);
    }
}

// Whatever a save writes is read back as a conversion source: a style without notes, one
// of a single note, and one of long parts.
TEST(WersiImport, EverySavedStyleIsReadAsASource) {
    const struct {
        const char* what;
        std::vector<Note> notes;
        std::int16_t bars;
    } cases[] = {
        {"no notes", {}, 1},
        {"one note", {{0, 60, 100, 96}}, 1},
        {"long parts", {{0, 60, 100, 96}, {40 * 768, 62, 100, 96}, {63 * 768 + 700, 64, 100, 60}}, 64},
    };
    for (std::uint8_t model : kModels) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(model) + ", " + c.what);
            LoadTemplate(model);
            if (!c.notes.empty()) PutNotes(0, 0, 3, c.notes, c.bars);
            const Bytes image = Build();
            if (!ImportWersiImage(model, image)) {
                ADD_FAILURE() << "not read";
                continue;
            }
            std::size_t notes = 0;
            const TrackHeader& h = ImpHeaders(0, 3);
            for (std::int32_t i = 0; i < h.EventCount; ++i)
                if ((ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)].Status & 0xF0) == 0x90) ++notes;
            EXPECT_EQ(notes, c.notes.size());
        }
    }
}

// The sound each note of a track plays with, in the track's order, and the program changes from
// its first note on: from the header's sound (-1 for none) and the program changes before each
// note.
struct Sounded {
    std::vector<std::pair<int, int>> notes;      // key, sound
    std::vector<std::pair<int, int>> programs;   // tick, sound
    bool operator==(const Sounded&) const = default;
};

void PrintTo(const Sounded& s, std::ostream* os) {
    *os << "notes";
    for (const auto& [key, sound] : s.notes) *os << " " << key << ":" << sound;
    *os << "; programs";
    for (const auto& [tick, sound] : s.programs) *os << " " << tick << ":" << sound;
}

Sounded SoundedTrack(const EventBuffer& buffer, int part, int slot, int sound) {
    Sounded out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
        const MidiEvent& e = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(e)) break;
        if ((e.Status & 0xF0) == 0xC0) {
            sound = e.Data2 * 128 + e.Data1;
            if (!out.notes.empty()) out.programs.emplace_back(e.Time, sound);
        }
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) out.notes.emplace_back(e.Data1, sound);
    }
    return out;
}

// One saved Pegasus or Pegasus2 file, read by File > Load and by the import of a conversion:
// every track's notes play the same sounds both ways, its first note included. The tracks
// start with the program changes a fold and the writer leave: two sounds on tick 0 with a note
// of the first between them, two program changes in front of the first note (the header's
// sound that the writer puts in front and the track's own), the file slot's sound alone (the
// import puts it in front of the first note), and a first program change behind the first
// note's tick.
TEST(WersiImport, ALoadAndAnImportOfOneFileSoundEveryNoteAlike) {
    struct Track {
        std::uint8_t track;
        std::int16_t header;       // the style's header sound (bank 0)
        EventList events;
        std::vector<int> sounds;   // the sound of each note, in order
        std::int16_t mainB;        // main B's header sound
    };
    using testing::NoteOn;
    using testing::Program;
    const Track tracks[] = {
        {3, 38, {Program(0, 38), NoteOn(0, 64), Program(0, 39), NoteOn(2, 67), NoteOn(96, 72)}, {38, 39, 39}, 39},
        {4, 40, {Program(0, 42), NoteOn(0, 60), NoteOn(96, 62)}, {42, 42}, 41},
        {5, 33, {NoteOn(0, 60), NoteOn(96, 62)}, {33, 33}, 33},
        {6, 48, {NoteOn(0, 60), Program(192, 50), NoteOn(192, 62)}, {48, 50}, 49},
    };
    for (const std::uint8_t model : {kPegasusModel, kPegasus2Model}) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        for (const Track& t : tracks) {
            EventList list = t.events;
            SetEndMarker(list, static_cast<std::int32_t>(list.size()), t.track);
            ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, t.track));
            StyleHeaders(0, t.track).Sound = t.header;
            StyleHeaders(0, t.track).BankSelectMsb = 0;
            // Where main B plays the track with another sound, the file's slot names no track's
            // sound alone, and the writer puts the header's sound in front where it is needed.
            PutNotes(1, 0, t.track, {{0, 50, 100, 96}});
            StyleHeaders(1, t.track).Sound = t.mainB;
            StyleHeaders(1, t.track).BankSelectMsb = 0;
        }
        for (int c = 0; c < 8 * ChordGroups; ++c) {
            StyleHeaders(0, c).LengthBars = 1;
            StyleHeaders(0, c).LengthTicks = BarTicks;
        }
        const Bytes image = Build();
        const auto soundedStyle = [&] {
            std::map<std::pair<int, int>, Sounded> style;
            for (int p = 0; p < 2; ++p)
                for (const Track& t : tracks) {
                    const TrackHeader& h = StyleHeaders(p, t.track);
                    style[{p, t.track}] = SoundedTrack(StyleData, p, t.track, std::max<int>(h.BankSelectMsb, 0) * 128 + h.Sound);
                }
            return style;
        };
        ASSERT_TRUE(LoadBack(image, model));
        const std::map<std::pair<int, int>, Sounded> loaded = soundedStyle();
        // The loaded style, saved and loaded again, sounds the same.
        ASSERT_TRUE(LoadBack(Build(), model));
        EXPECT_EQ(soundedStyle(), loaded);
        DestinationModel = 33;
        ASSERT_TRUE(ImportWersiImage(model, image));
        // The file holds the header's sound and the track's own in front of track 4's first note.
        EXPECT_EQ(testing::ProgramsOf(ImpData, 0, 4), (std::vector<int>{40, 42}));
        for (int p = 0; p < 2; ++p)
            for (const Track& t : tracks) {
                SCOPED_TRACE("part " + std::to_string(p) + ", track " + std::to_string(t.track));
                const Sounded imported = SoundedTrack(ImpData, p, t.track, -1);
                EXPECT_EQ(loaded.at(std::pair<int, int>(p, t.track)), imported);
                std::vector<int> sounds;
                for (const auto& [key, sound] : imported.notes) sounds.push_back(sound);
                EXPECT_EQ(sounds, p == 0 ? t.sounds : std::vector<int>{t.mainB});
            }
    }
}

// What a style played (before) and plays after its save and load differ in, a line each;
// empty when it plays alike.
std::string PlayedOtherwiseAfterTheLoad(const played::PlayedStyle& before, std::uint8_t model) {
    if (!LoadBack(Build(), model)) return "not loaded back";
    played::PlayedDifferences differences;
    played::ComparePlayed(before, played::TakePlayed(), "style", differences);
    std::string lines;
    for (const auto& [kind, list] : differences.first)
        for (const std::string& line : list) lines += line + "\n";
    return lines;
}

// What a converted style plays at each track's first note (levels, sound) is what its file
// plays after the load: the end of a conversion gives the style what the file will keep. Main
// B's track 3 differs from main A's (the file's slot) in each case.
TEST(WersiRoundTrip, ASettledStylePlaysAfterItsLoadWhatItPlayedBefore) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::function<void()> setUp;   // main B's track 3; both mains hold notes on track 3
        int level;                     // the level main B plays as its own, with its value; -1: none
        int value;
    };
    // Main B's track: what the case puts in front, a note at tick 0, what the case puts
    // behind it, a note at 384.
    const auto mainB = [](std::initializer_list<MidiEvent> beforeFirstNote, std::initializer_list<MidiEvent> afterFirstNote) {
        EventList list;
        std::int32_t n = 0;
        for (const MidiEvent& e : beforeFirstNote) SetEvent(list, n++, e.Time, e.Status, e.Data1, e.Data2, 0, e.LengthLow);
        SetEvent(list, n++, 0, 0x90, 62, 100, 0, 96);
        for (const MidiEvent& e : afterFirstNote) SetEvent(list, n++, e.Time, e.Status, e.Data1, e.Data2, 0, e.LengthLow);
        SetEvent(list, n++, 384, 0x90, 64, 100, 0, 96);
        SetEndMarker(list, n, 3);
        ASSERT_TRUE(PutStyleTrack(list, n + 1, 1, 0, 3));
    };
    const auto controller = [](std::uint8_t number, std::uint8_t value) {
        MidiEvent e{};
        e.Status = 0xB0;
        e.Data1 = number;
        e.Data2 = value;
        return e;
    };
    const Case cases[] = {
        // The pan of tick 0 comes behind the first note: it sounds with the note, over the
        // header's pan sent at the track's start, and over the slot's.
        {"pan behind the first note", kPegasusModel,
         [&] {
             mainB({}, {controller(10, 20)});
             StyleHeaders(0, 3).Pan = 32;
             StyleHeaders(1, 3).Pan = 96;
         },
         played::kPan, 20},
        {"volume behind the first note", kOasModel,
         [&] {
             mainB({}, {controller(7, 70)});
             StyleHeaders(0, 3).Volume = 55;
             StyleHeaders(1, 3).Volume = 105;
         },
         played::kVolume, 70},
        // Levels the player leaves to the file: none on the Pegasus file, one per slot on the
        // others.
        {"reverb and chorus on the Pegasus", kPegasusModel,
         [&] {
             mainB({}, {});
             StyleHeaders(0, 3).Reverb = 40;
             StyleHeaders(1, 3).Reverb = 50;
             StyleHeaders(1, 3).Chorus = 20;
         },
         played::kReverb, 50},
        {"reverb of another part on the Pegasus2", kPegasus2Model,
         [&] {
             mainB({}, {});
             StyleHeaders(0, 3).Reverb = 40;
             StyleHeaders(1, 3).Reverb = 50;
         },
         played::kReverb, 50},
        {"expression and chorus on the Open Art System", kOasModel,
         [&] {
             mainB({}, {});
             StyleHeaders(1, 3).Expression = 90;
             StyleHeaders(0, 3).Chorus = 10;
             StyleHeaders(1, 3).Chorus = 30;
         },
         played::kExpression, 90},
        // The Open Art System keeps one sound per slot and no program change.
        {"another sound in main B", kOasModel,
         [&] {
             // A program change in front of the first note, and one behind it.
             MidiEvent program{};
             program.Status = 0xC0;
             program.Data1 = 24;
             MidiEvent later = program;
             later.Time = 192;
             later.Data1 = 26;
             mainB({program}, {later});
             StyleHeaders(1, 3).Sound = 40;
             StyleHeaders(1, 3).BankSelectMsb = 0;
         },
         -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTemplate(c.model);
        PutNotes(0, 0, 3, {{0, 60, 100, 96}, {384, 67, 100, 96}});
        StyleHeaders(0, 3).Sound = 51;
        StyleHeaders(0, 3).BankSelectMsb = 0;
        c.setUp();
        for (int part : {0, 1})
            for (int col = 0; col < 8 * ChordGroups; ++col) {
                StyleHeaders(part, col).LengthBars = 2;
                StyleHeaders(part, col).LengthTicks = 2 * BarTicks;
            }
        SettleWersiConversion(c.model);
        const played::PlayedStyle before = played::TakePlayed();
        ASSERT_TRUE(before.count({1, 0, 3}));
        // The program change behind the first note, which the file cannot hold, is left out.
        if (c.level < 0) {
            EXPECT_EQ(testing::ProgramsOf(StyleData, 1, 3).size(), 1u);
        }
        EXPECT_EQ(PlayedOtherwiseAfterTheLoad(before, c.model), "");
        // Main B plays its own setting, not the slot's; where the file keeps one sound per slot,
        // the slot's sound.
        const played::PlayedTrack& b = before.at({1, 0, 3});
        if (c.level >= 0) {
            EXPECT_EQ(b.levels[static_cast<std::size_t>(c.level)], c.value);
        } else {
            EXPECT_EQ(b.sound, before.at({0, 0, 3}).sound);
        }
    }
}

// An Open Art System drum slot keeps a kit: a drum track whose slot sound is no kit plays the
// first kit of the set after the load, and so it plays it once the conversion is settled.
TEST(WersiRoundTrip, ASettledOpenArtSystemDrumTrackPlaysTheKitItsFileGives) {
    LoadTemplate(kOasModel);
    for (std::uint8_t part : {0, 1}) PutNotes(part, 0, 0, {{0, 36, 100, 48}, {384, 38, 100, 48}});
    StyleHeaders(0, 0).Sound = 51;   // a sound of the list, no kit
    StyleHeaders(0, 0).BankSelectMsb = 0;
    StyleHeaders(1, 0).Sound = 560 & 127;
    StyleHeaders(1, 0).BankSelectMsb = 560 / 128;
    SettleWersiConversion(kOasModel);
    EXPECT_EQ(StyleHeaders(1, 0).BankSelectMsb * 128 + StyleHeaders(1, 0).Sound, 554);
    EXPECT_EQ(PlayedOtherwiseAfterTheLoad(played::TakePlayed(), kOasModel), "");
}

// The levels a conversion gives back at the end of a passage can stand in a track's list behind
// a later event (a modulation reset after the last note). Every file merges its tracks in the
// order of their ticks: each level is written at its tick and comes back there, none is lost,
// a pan on the part's last tick too, and the part keeps its length.
TEST(WersiRoundTrip, ALevelListedBehindALaterEventComesBackAtItsTick) {
    struct Ev {
        std::int32_t time;
        std::uint8_t status, data1, data2;
        std::int16_t length;
    };
    const std::vector<Ev> listed = {{0, 0x90, 60, 100, 96},  {1152, 0x90, 64, 100, 95}, {1500, 0xB0, 1, 0, 0},
                                    {1247, 0xB0, 7, 59, 0},  {1247, 0xB0, 10, 84, 0},  {1535, 0xB0, 10, 64, 0}};
    std::vector<Ev> expected = listed;
    std::stable_sort(expected.begin(), expected.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    for (std::uint8_t model : kModels) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        PutNotes(0, 0, 0, {{0, 36, 100, 48}, {768, 38, 100, 48}});
        EventList list;
        std::int32_t n = 0;
        for (const Ev& e : listed) SetEvent(list, n++, e.time, e.status, e.data1, e.data2, 0, e.length);
        SetEndMarker(list, n, 3);
        ASSERT_TRUE(PutStyleTrack(list, n + 1, 0, 0, 3));
        ASSERT_TRUE(LoadBack(Build(), model));
        std::vector<Ev> back;
        const TrackHeader& h = StyleHeaders(0, 3);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            const bool level = (e.Status & 0xF0) == 0xB0 && (e.Data1 == 1 || e.Data1 == 7 || e.Data1 == 10);
            const bool note = (e.Status & 0xF0) == 0x90;
            if (note || (level && e.Time > 0))
                back.push_back({e.Time, e.Status, e.Data1, e.Data2, static_cast<std::int16_t>(note ? NoteLength(e) : 0)});
        }
        EXPECT_EQ(back.size(), expected.size());
        for (std::size_t i = 0; i < std::min(back.size(), expected.size()); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(back[i].time, expected[i].time);
            EXPECT_EQ(back[i].data1, expected[i].data1);
            EXPECT_EQ(back[i].data2, expected[i].data2);
        }
        EXPECT_EQ(StyleHeaders(0, 3).LengthBars, 2);
    }
}

// The file's header is built in the style's header table; the style keeps its own. A Pegasus
// file written without the minor chord type (the option to leave it out, or to make a style
// fit) says so in its chord-type table; the next file, written with it, says it has it again.
TEST(WersiRoundTrip, WhatOneFileLeavesOutIsNotLeftOutOfTheNext) {
    LoadTemplate(kPegasusModel);
    PutNotes(0, 0, 3, {{0, 60, 100, 96}});
    PutNotes(0, 1, 3, {{0, 60, 100, 96}});
    const ByteTable2D header = ComposerParaTable;
    constexpr std::size_t kMainAMinor = 36 + 1;
    const std::int16_t kept = RemoveMinor;
    RemoveMinor = kTrue;
    const Bytes without = Build();
    RemoveMinor = kept;
    ASSERT_GT(without.size(), kMainAMinor);
    EXPECT_EQ(without[kMainAMinor], 0);
    for (long i = 0; i < kWersiParaRows; ++i) ASSERT_EQ(ComposerParaTable.At(0, i), header.At(0, i)) << "header byte " << i;
    const Bytes with = Build();
    EXPECT_EQ(with[kMainAMinor], header.At(0, static_cast<long>(kMainAMinor)));
    EXPECT_NE(with[kMainAMinor], 0);
}

TEST(WersiRecords, ByteFormsOfWaitsTempoAndMasks) {
    // .STE: a wait of 5000 ticks; the same note in chord types 0, 1 and 4 of main A and B.
    LoadTemplate(kPegasus2Model);
    for (std::uint8_t part : {0, 1}) {
        for (std::uint8_t group : {0, 1, 4}) PutNotes(part, group, 3, {{5000, 60, 90, 48}}, 8);
    }
    PutNotes(0, 1, 4, {{5000, 62, 90, 48}}, 8);
    Bytes ste = Build();
    const Bytes wait = {0x80, 0x38, 0x01, 0x00};
    EXPECT_NE(std::search(ste.begin() + 200, ste.end(), wait.begin(), wait.end()), ste.end());
    int masks = 0;
    int others = 0;
    for (std::size_t at = 200; at + 4 <= ste.size() && ste[at] != 0xEF;) {
        const bool note = (ste[at] & 0x0F) == 1;
        if (note && ste[at + 1] == 60) {
            EXPECT_EQ(ste[at + 3], 0xD3);
            ++masks;
        }
        if (note && ste[at + 1] == 62) {
            EXPECT_EQ(ste[at + 3], 0x42);
            ++others;
        }
        at += note ? 8 : 4;
    }
    EXPECT_EQ(others, 1);
    EXPECT_EQ(masks, 1);
    // .STO: tempo 120 is the upper half of the double 120.0.
    LoadTemplate(kOasModel);
    DestinationTempo = 120;
    const Bytes sto = Build();
    EXPECT_EQ(Bytes(sto.begin() + 44, sto.begin() + 48), (Bytes{0x00, 0x00, 0x5E, 0x40}));
    // .STY: a program change of program 5 in bank 2 is a bank record and a program record.
    LoadTemplate(kPegasusModel);
    EventList list;
    SetEvent(list, 0, 0, 0xC0, 5, 2);
    SetEvent(list, 1, 0, 0x90, 60, 100, 0, 10);
    SetEndMarker(list, 2, 3);
    ASSERT_TRUE(PutStyleTrack(list, 3, 0, 0, 3));
    StyleHeaders(0, 0).LengthBars = 1;
    const Bytes sty = Build();
    const Bytes pc = {0x00, 0x20, 0x02, 0x10, 0x00, 0x05, 0x00, 0x20};
    EXPECT_NE(std::search(sty.begin() + 224, sty.end(), pc.begin(), pc.end()), sty.end());
}

TEST(WersiReaders, FilesCutShortOrPointingOutsideAreRefused) {
    for (std::uint8_t model : kModels) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        PutNotes(0, 0, 3, {{0, 60, 100, 96}, {100, 62, 100, 300}});
        Bytes image = Build();
        // The last record cut in half.
        Bytes cut(image.begin(), image.end() - 2);
        cut.back() = 0x01;
        SourceModel = model;
        std::string why;
        WersiReadContext c;
        c.image = cut;
        c.fileModel = model;
        c.targetModel = model;
        // A directory entry far past the end.
        Bytes far = image;
        const std::size_t dir = model == kPegasusModel ? 24 : (model == kPegasus2Model ? 48 : 2440);
        far[dir + 2] = 0x7F;
        EXPECT_FALSE(LoadBack(far, model));
        // A header cut short.
        EXPECT_FALSE(LoadBack(Bytes(image.begin(), image.begin() + 40), model));
        EXPECT_FALSE(Fake().dialogs.messages.empty());
    }
}

// A bad file, of every Wersi kind, read as the destination (File > Load) or as the source
// of a conversion, from disk or from memory: each is refused with one message that says what
// is wrong, and a line in the error log.
TEST(WersiReaders, EveryBadFileIsRefusedWithAMessage) {
    for (std::uint8_t model : kModels) {
        LoadTemplate(model);
        PutNotes(0, 0, 3, {{0, 60, 100, 96}, {100, 62, 100, 300}});
        const Bytes image = Build();
        Bytes far = image;
        far[model == kPegasusModel ? 26 : (model == kPegasus2Model ? 50 : 2442)] = 0x7F;
        const struct {
            const char* what;
            Bytes bytes;
            const char* says;   // a piece of the message
        } cases[] = {
            {"an empty file", {}, "The file is empty:"},
            {"one byte", {image[0]}, ""},
            {"a header cut short", Bytes(image.begin(), image.begin() + 40), ""},
            {"a directory pointing past the end", far, "cannot be read as a Wersi style"},
        };
        const std::string folder = ::testing::TempDir();
        for (const auto& c : cases) {
            for (const bool source : {false, true}) {
                for (const bool disk : {false, true}) {
                    SCOPED_TRACE(std::to_string(model) + ", " + c.what + (source ? ", as a source" : ", loaded") +
                                 (disk ? " from disk" : " from memory"));
                    if (!disk && c.bytes.empty()) continue;   // the readers in memory take the file's bytes
                    LoadTemplate(model);
                    qv::testing::LoadMessageLanguage("English");
                    Fake().dialogs.messages.clear();
                    const std::string path = folder + "/BAD" + (model == kPegasusModel ? ".STY" : model == kPegasus2Model ? ".STE" : ".STO");
                    std::ofstream(path, std::ios::binary | std::ios::trunc)
                        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
                    SourceModel = model;
                    bool read = true;
                    if (source) {
                        DestinationModel = 33;
                        read = disk ? ImportWersiStyleFile(model, path) : ImportWersiImage(model, c.bytes);
                    } else {
                        read = disk ? LoadWersiStyleFile(path) : LoadBack(c.bytes, model);
                    }
                    EXPECT_FALSE(read);
                    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
                    EXPECT_NE(Fake().dialogs.messages[0].text.find(c.says), std::string::npos) << Fake().dialogs.messages[0].text;
                    if (disk && c.bytes.empty()) {
                        EXPECT_NE(Fake().dialogs.messages[0].text.find("BAD."), std::string::npos);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv
