// What a KN style plays after it was saved and loaded into a program started anew is what it
// played before the save, on the roads that end in the style in memory without a track sort:
// a MIDI file imported as style parts, and a reference map applied after a conversion.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "convert/played_style.h"
// The roads start the program as a user does; no Korg set is read here, so the unpacker
// program that starting it names is never run.
#ifndef QV_VINTREL_PATH
#define QV_VINTREL_PATH ""
#endif
#include "convert/style_roads.h"
#include "importexport/importexport.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/sff_test_support.h"
#include "refmap/refmap_apply.h"
#include "state/import_export_state.h"
#include "state/refmap_state.h"

namespace qv {
namespace {

using namespace roads;
using Bytes = std::vector<std::uint8_t>;

class KnPlayedAfterLoad : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }

    // Saves the style in memory as a KN set, loads it into the program started anew and
    // gives what it plays then.
    played::PlayedStyle PlayedAfterSaveAndLoad(std::uint8_t model) {
        const std::string folder = folder_.File("set");
        EXPECT_EQ(SaveConverted(model, folder, "PLAYED").result, SaveResult::Saved);
        const std::string saved = CurrentFileName;
        StartProgram(model, nullptr);
        std::string said;
        EXPECT_TRUE(LoadSaved(model, saved, said)) << said;
        return played::TakePlayed();
    }

    testing::TempFolder folder_;
};

// The differences between two plays, one line each ("" when none).
std::string PlayedDifferences(const played::PlayedStyle& before, const played::PlayedStyle& after) {
    played::PlayedDifferences d;
    played::ComparePlayed(before, after, "style", d, nullptr, 20);
    std::string text;
    for (const auto& [kind, lines] : d.first)
        for (const std::string& line : lines) text += "\n  " + kind + ": " + line;
    return text;
}

// ---- A Standard MIDI File of format 1 built in code: a conductor track, then one track per
// style track.
void PutVariable(Bytes& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 127);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 128 : 0)));
}

struct FileEvent {
    std::uint32_t time;
    std::vector<std::uint8_t> bytes;
};

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes out(tag, tag + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes TrackChunk(std::vector<FileEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const FileEvent& a, const FileEvent& b) { return a.time < b.time; });
    Bytes body;
    std::uint32_t now = 0;
    for (const FileEvent& e : events) {
        PutVariable(body, e.time - now);
        now = e.time;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    for (const std::uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) body.push_back(b);
    return Chunk("MTrk", body);
}

// A style track on `channel`: its sound, volume, pan and chorus at tick 0, then a bar of
// quarter notes.
Bytes StyleTrack(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, std::uint8_t pan, std::uint8_t chorus,
                 std::uint8_t key) {
    const auto status = [channel](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | channel); };
    std::vector<FileEvent> events = {
        {0, {status(0xC0), program}},          {0, {status(0xB0), 7, volume}}, {0, {status(0xB0), 10, pan}},
        {0, {status(0xB0), 93, chorus}},
    };
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
        events.push_back({beat * 192, {status(0x90), static_cast<std::uint8_t>(key + beat % 2), 100}});
        events.push_back({beat * 192 + 150, {status(0x80), static_cast<std::uint8_t>(key + beat % 2), 0}});
    }
    return TrackChunk(events);
}

Bytes MidiFileOfOnePart() {
    Bytes file = Chunk("MThd", {0, 1, 0, 5, 0, 192});
    const Bytes conductor = TrackChunk({{0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x58, 4, 4, 2, 24, 8}}});
    for (const Bytes& track : {conductor, StyleTrack(9, 16, 90, 64, 40, 36), StyleTrack(1, 33, 100, 30, 50, 40),
                               StyleTrack(2, 0, 80, 100, 20, 60), StyleTrack(3, 48, 70, 50, 0, 67)})
        file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A MIDI file imported as a style part of a KN destination (the import/export window's
// import, a conversion from the Standard MIDI File model) plays after the save and a load
// what it played before the save.
TEST_F(KnPlayedAfterLoad, AMidiFileImportedAsAPartPlaysAsItsSavedSetLoadsBack) {
    for (const std::uint8_t model : {kKn5000, kKn3000, kKn2000, kKn1000}) {
        SCOPED_TRACE("model " + std::to_string(model));
        StartProgram(model, nullptr);
        const std::string file = folder_.File("Part.mid");
        {
            const Bytes bytes = MidiFileOfOnePart();
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        ImportExportWindow.PatternBoxes = 3;
        ImportExportWindow.PatternTicked = {true, false, false};
        ImportExportWindow.PartBoxValues.assign(DestinationPartCount, 0);
        ImportExportWindow.PartBoxValues[0] = 1;
        ImportExportWindow.PartCodes.assign(DestinationPartCount, std::string());
        ExpAllParts = kFalse;
        ExpPreviewTracks = kFalse;
        Fake().dialogs.fileAnswers.push_back({true, file, 1});
        ASSERT_TRUE(ImportStyleParts());
        const played::PlayedStyle before = played::TakePlayed();
        ASSERT_GE(before.size(), 4u) << "the part's tracks play";
        const played::PlayedStyle after = PlayedAfterSaveAndLoad(model);
        EXPECT_EQ(PlayedDifferences(before, after), "");
    }
}

// A Yamaha style of one main: drums, a bass and a piano, each with its volume and chorus.
Bytes YamahaStyle() {
    sfftest::SffTrack track;
    track.Head("Levels");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    track.Controller(0, 9, 7, 100);
    track.Controller(0, 10, 7, 100);
    track.Controller(0, 11, 7, 90);
    track.Controller(0, 10, 93, 40);
    track.Controller(0, 11, 93, 40);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(384, 10, 43, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 11, 64, 80, 700);
    return sfftest::SffFile(track, 768);
}

// A map of one melodic sound and one kit, whose levels every sound of the style takes: volume
// 60 (the kit 50) and chorus 40.
void LoadLevelsMap() {
    const auto element = [](std::int32_t key, std::uint8_t volume) {
        RefMapElement e;
        e.SoundKey = key;
        for (const auto& [k, value] : {std::pair{RefValueKind::Volume, volume}, std::pair{RefValueKind::Chorus, std::uint8_t{40}},
                                      std::pair{RefValueKind::Velocity, std::uint8_t{90}}}) {
            e.MinValue[k] = e.MaxValue[k] = value;
            e.EventCount[k] = 1;
            e.ValueSum[k] = value;
            e.Average[k] = value;
        }
        return e;
    };
    RefMapElements = {element(0, 60), element(kRefKitKeyBase, 50)};
    ReferenceMapWindow.mElementCounter = 2;
    ReferenceMapWindow.mCurrentMapName = "Levels";
}

// A reference map applied after a conversion changes the levels the style plays; the saved
// set plays them after a load: the volumes as the map gave them, the levels the composer record
// cannot hold (a chorus level beside the digital effect's on or off, the drum track's own
// volume) as the record keeps them already before the save.
TEST_F(KnPlayedAfterLoad, AReferenceMapAppliedAfterAConversionPlaysAsItsSavedSetLoadsBack) {
    const std::string sff = folder_.File("LEVELS.STY");
    {
        const Bytes bytes = YamahaStyle();
        std::ofstream(sff, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    for (const std::uint8_t model : {kKn5000, kKn3000, kKn1000}) {
        SCOPED_TRACE("model " + std::to_string(model));
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        ASSERT_TRUE(LoadSource({sff, 33}));
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel));
        const played::PlayedStyle converted = played::TakePlayed();
        LoadLevelsMap();
        ApplyReferenceMap("From Conversion");
        const played::PlayedStyle before = played::TakePlayed();
        // The map changed what the bass and the piano play.
        const auto bass = before.find({0, 0, 1});
        ASSERT_NE(bass, before.end());
        EXPECT_EQ(bass->second.levels[played::kVolume], 60);
        EXPECT_NE(converted.at({0, 0, 1}).levels[played::kVolume], 60);
        EXPECT_EQ(PlayedDifferences(before, PlayedAfterSaveAndLoad(model)), "");
    }
}

}  // namespace
}  // namespace qv
