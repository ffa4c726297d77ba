// A Yamaha style converted into a KN destination in memory, through the registered maker
// modules and the real conversion pipeline: parts, tracks, kits, sounds and notes in KN form,
// and the composer of each part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/sound_lists.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "convert/dispatchers.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "convert/pipeline.h"
#include "frame/model_table.h"
#include "makers/makers.h"
#include "makers/technics/technics_test_support.h"
#include "makers/yamaha/sff_test_support.h"
#include "model/chord_tones.h"
#include "model/track_clean.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnConvert : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
        RegisterMakerModules();
        DestinationModel = kKn5000;
        SourceModel = kKn5000;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
    }
    void TearDown() override { ResetMakerRegistry(); }

    bool ImportAndConvert(const std::string& path) {
        SourceModel = 33;
        InitSourceParas(33);
        if (!MakerFor(33).ImportStyle(33, path)) {
            ADD_FAILURE() << "not imported";
            return false;
        }
        AssignParts();
        std::uint8_t s = 33;
        std::uint8_t d = DestinationModel;
        return ConvertStyle(s, d);
    }
    testing::TempFolder folder_;
};

// Events of style track (part, chord group, track) before the end marker.
std::vector<MidiEvent> Events(int part, int chordGroup, int track) {
    std::vector<MidiEvent> out;
    const int slot = chordGroup * TracksPerChord + track;
    if (!StyleHeaders.Contains(part, slot)) return out;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(e)) break;
        out.push_back(e);
    }
    return out;
}

std::vector<int> NoteKeys(const std::vector<MidiEvent>& events) {
    std::vector<int> keys;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) keys.push_back(e.Data1);
    return keys;
}

int NotesOfPart(int part, int chordGroup, int fromTrack) {
    int n = 0;
    for (int t = fromTrack; t < TracksPerChord; ++t) n += static_cast<int>(NoteKeys(Events(part, chordGroup, t)).size());
    return n;
}

// The notes of an import part, over all its chord groups.
int ImportedNotes(int part) {
    int n = 0;
    for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot) {
        if (!ImpData.HasHeader(part, slot)) continue;
        const TrackHeader& h = ImpData.Header(part, slot);
        for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) ++n;
        }
    }
    return n;
}

// Drums on channel 9 (GS standard kit), bass on 10 (GS 33), a piano chord on 11; Main A
// plays a bar of kick and snare, Main B a bar of hi-hats.
Bytes YamahaStyle() {
    sfftest::SffTrack track;
    track.Head("Road");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(384, 10, 43, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 11, 64, 80, 700);
    track.Marker(768, "Main B");
    for (int beat = 0; beat < 4; ++beat) track.Note(768 + beat * 192, 9, 42, 90, 20);
    track.Note(768, 10, 38, 90, 700);
    return sfftest::SffFile(track, 1536);
}

TEST_F(KnConvert, AYamahaStyleBecomesKnComposers) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    ASSERT_TRUE(ImportAndConvert(sff));
    ASSERT_EQ(TracksPerChord, 5);

    // Two mains become four: Main A plays in parts 0 and 1, Main B in 2 and 3.
    EXPECT_EQ(std::vector<int>(PartAssignment.begin(), PartAssignment.begin() + 4), (std::vector<int>{0, 0, 1, 1}));
    // Main A: the standard kit is KN kit 0 (the kit change 112 + 0 goes to the track's
    // header), kick and snare on their KN notes.
    EXPECT_EQ(StyleHeaders(0, 0).Sound, 112 + 128);
    EXPECT_EQ(NoteKeys(Events(0, 0, 0)), (std::vector<int>{36, 38, 36, 38}));
    // Main B: GS hi-hat 42 is KN 48.
    const std::vector<int> mainB = NoteKeys(Events(2, 0, 0));
    EXPECT_EQ(std::count(mainB.begin(), mainB.end(), 48), 4);

    // The bass and the chord keep their notes on the accompaniment tracks, with KN sounds
    // (program in the low byte, bank x 16 in the third byte of the header's sound).
    EXPECT_EQ(NotesOfPart(0, 0, 1), 4);
    EXPECT_GE(NotesOfPart(2, 0, 1), 1);
    int sounds = 0;
    for (int t = 1; t < TracksPerChord; ++t) {
        if (NoteKeys(Events(0, 0, t)).empty()) continue;
        ++sounds;
        const std::int32_t s = StyleHeaders(0, t).Sound;
        EXPECT_EQ((s >> 16) % 16, 0) << "track " << t;
        // A sound the KN5000 has: translating it for the KN5000 keeps it.
        std::int32_t sound = (s >> 20) * 256 + (s & 255);
        EXPECT_EQ(TranslateTechnicsSound(sound, kKn5000, kKn5000), sound) << "track " << t;
        EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(t)), s & 255) << "track " << t;
    }
    EXPECT_EQ(sounds, 2);

    // The composer of Main A: kit 0, 4/4, one bar.
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(0)), 0);
    EXPECT_EQ(ComposerParaTable.At(0, kKnRowTimeSignature), 7);
    EXPECT_EQ(ComposerParaTable.At(0, kKnRowBars), 0);
}

// The finishing step: every converted part gets its minor and seventh copies (the notes on
// their chord tones, each note tagged with its place among the major track's notes), the style name
// goes into its memory sound, and the option "compressed" is off again.
TEST_F(KnConvert, AConvertedStyleGetsItsChordGroupsAndItsNameSound) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    MarkFileName = kTrue;
    Compressed = kTrue;
    ASSERT_TRUE(ImportAndConvert(sff));
    EXPECT_EQ(Compressed, kFalse);
    int minorMoved = 0;
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int t = 0; t < TracksPerChord; ++t) {
            SCOPED_TRACE("part " + std::to_string(p) + " track " + std::to_string(t));
            const std::vector<MidiEvent> major = Events(p, 0, t);
            for (int g = 1; g <= 2; ++g) {
                const std::vector<MidiEvent> copy = Events(p, g, t);
                ASSERT_EQ(copy.size(), major.size()) << "group " << g;
                std::int16_t tag = 0;
                for (std::size_t i = 0; i < major.size(); ++i) {
                    EXPECT_EQ(copy[i].Time, major[i].Time);
                    if (GetEventType(major[i].Status) != 9) continue;
                    EXPECT_EQ(copy[i].LengthHigh, tag);
                    EXPECT_EQ(major[i].LengthHigh, tag);
                    ++tag;
                    const std::uint8_t key = t == 0 ? major[i].Data1
                                                    : MapNoteToChordTone(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g),
                                                                         major[i].Data1, StyleHeaders(p, t).TrackType);
                    EXPECT_EQ(copy[i].Data1, key) << "group " << g << " event " << i;
                    if (g == 1 && copy[i].Data1 != major[i].Data1) ++minorMoved;
                }
            }
        }
    }
    // The piano's E (64) is the third: it moves in the minor copy.
    EXPECT_GT(minorMoved, 0);
    // The name sound of bank 0 and its line in the sound list.
    const std::string name(SoundMemoryBuffer.begin() + 16 + 470 * 37, SoundMemoryBuffer.begin() + 16 + 470 * 37 + 16);
    EXPECT_EQ(name, "   Road <SFF>   ");
    // The sound list names memory sound 165 (the style's sound of bank 0) after the style.
    const std::int32_t line = FindTechnicsSoundIndex(165);
    ASSERT_GE(line, 0);
    EXPECT_EQ(SoundList[static_cast<std::size_t>(line)].substr(8, 16), "   Road <SFF>   ");
}

// The events of a style track as a KN composer keeps them: composer tracks carry no MIDI
// channel (each track plays on its own), so the status is compared by its kind.
std::vector<Ev> KnTrackEvents(int part, int slot) {
    std::vector<Ev> out = TrackEvents(part, slot);
    for (Ev& e : out) e.status = static_cast<std::uint8_t>(e.status & 0xF0);
    return out;
}

// A converted style saved with the KN save and loaded back with the KN load is the style
// that was saved: every part, every chord group, every note.
TEST_F(KnConvert, AConvertedStyleSurvivesSaveAndLoad) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        SCOPED_TRACE(int(model));
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
        ASSERT_TRUE(ImportAndConvert(sff));
        const int parts = DestinationPartCount;
        std::vector<std::vector<Ev>> saved;
        for (int p = 0; p < parts; ++p)
            for (int k = 0; k < ChordGroups * TracksPerChord; ++k) saved.push_back(KnTrackEvents(p, k));
        qv::testing::TempFolder out;
        SourceModel = model;
        Fake().dialogs.fileAnswers.push_back({true, out.File("01road.cmp"), 1});
        SaveTechnicsFiles();
        ASSERT_TRUE(LastKnSetSaved);
        Fake().dialogs.fileAnswers.push_back({true, out.File("01ROAD__.CMP"), 1});
        ASSERT_TRUE(LoadStyle());
        std::size_t i = 0;
        for (int p = 0; p < parts; ++p)
            for (int k = 0; k < ChordGroups * TracksPerChord; ++k, ++i)
                EXPECT_EQ(KnTrackEvents(p, k), saved[i]) << "part " << p << " chord group " << k / TracksPerChord << " track "
                                                       << k % TracksPerChord;
    }
}

// Every real Yamaha style of the test data converts into the KN1000 and the KN5000, and its
// main parts play where the source parts that feed them play (a test style of set-up events
// alone has no note to give).
TEST_F(KnConvert, RealYamahaStylesConvertIntoKnDestinations) {
    const std::filesystem::path folder = std::filesystem::path(QV_TESTDATA_DIR) / "yamaha";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) GTEST_SKIP() << "no Yamaha test data";
    int converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        Bytes head = ReadFile(entry.path().string());
        head.resize(1024, 0);
        SourceModel = 33;
        if (DetectFileFormat(head) != 33) continue;
        // The oldest and the newest composer layout.
        for (std::uint8_t model : {kKn1000, kKn5000}) {
            SCOPED_TRACE(entry.path().filename().string() + " into model " + std::to_string(model));
            DestinationModel = model;
            SourceModel = model;
            TemplateLoad = kTrue;
            ASSERT_TRUE(LoadStyle());
            TemplateLoad = kFalse;
            ASSERT_TRUE(ImportAndConvert(entry.path().string()));
            ++converted;
            int notes = 0;
            int sourceNotes = 0;
            for (std::uint8_t part : MainParts)
                if (part != kUnusedPart && part < DestinationPartCount) {
                    notes += NotesOfPart(part, 0, 0);
                    const std::uint8_t from = PartAssignment[part];
                    if (from != kUnusedPart) sourceNotes += ImportedNotes(from);
                }
            EXPECT_EQ(notes > 0, sourceNotes > 0) << notes << " notes in the main parts, " << sourceNotes << " in their sources";
            // Every drum program change is a KN kit change; every drum note a note of a KN kit.
            for (int p = 0; p < DestinationPartCount; ++p)
                for (const MidiEvent& e : Events(p, 0, 0))
                    if (GetEventType(e.Status) == 12) {
                        EXPECT_GE(e.Data1, 112);
                        EXPECT_EQ(e.LengthLow, 127);
                    }
        }
    }
    EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace qv
