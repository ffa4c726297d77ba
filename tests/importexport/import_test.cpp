// The import of MIDI files as style parts: part starts from empty bars, the files it
// refuses with their messages (the style then stays as it was), the tempo factor of single
// parts, and the track parameters of Kawai styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "importexport_test_support.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace impexptest;
using sfftest::Bytes;

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// ---- Part starts from empty bars

struct EmptyBarCase {
    const char* what;
    std::int16_t barTicks;
    int parts;
    std::vector<std::int32_t> noteTimes;   // one note each, in file track 1
    std::vector<std::int32_t> starts;      // PartStartTicks 0 .. parts
};

TEST(EmptyBars, EveryEmptyBarEndsAPart) {
    const EmptyBarCase cases[] = {
        {"one part, no trailing bars", 768, 3, {0, 400}, {0, 1536, 2304, 3072}},
        {"a silent bar inside a pattern", 768, 2, {0, 1536}, {0, 1536, 3072}},
        {"a pattern longer than 256 bars", 768, 1, [] {
             std::vector<std::int32_t> t;
             for (int bar = 0; bar < 300; ++bar) t.push_back(bar * 768);
             return t;
         }(), {0, 301 * 768}},
        {"no bar length: 768 ticks", 0, 1, {0}, {0, 1536}},
        {"a note near the end of time", 6, 2, {0, 0x7FFFFF00}, {0, 12, 18}},
    };
    for (const EmptyBarCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetModelState();
        BarTicks = c.barTicks;
        DestinationPartCount = static_cast<std::uint8_t>(c.parts);
        ImpHeaders.Dim(0, 3);
        ClearImpData();
        EventList list;
        for (const std::int32_t time : c.noteTimes) list.push_back(MidiEvent{time, 10, 0, 0x90, 60, 100, 0});
        const auto n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, 1);
        ASSERT_TRUE(PutTrack(ImpData, list, n + 1, 0, 1));
        PartStartTicks.fill(-1);
        GetPartStartsFromEmptyBars(3);
        const std::vector<std::int32_t> starts(PartStartTicks.begin(), PartStartTicks.begin() + c.parts + 1);
        EXPECT_EQ(starts, c.starts);
    }
}

// ---- Whole files built here

// A format-1 file: a conductor track (tempo), style tracks with one note per bar in each
// part, and a part-information track with one controller 31 marker per part.
struct FileShape {
    int parts = 10;
    int markers = 10;
    std::string infoName = "PartInfo";
    int tempo = 100;
    int format = 1;
    int emptyTracks = 0;   // further tracks between the style tracks and the part information
    bool extraNotes = false;   // the further tracks play a note in each part, or nothing
    bool conductorPlays = false;   // the first track, the conductor, plays a note in each part too
};

Bytes BuildFile(const FileShape& shape) {
    std::vector<sfftest::SffTrack> tracks(4);
    const int us = 60000000 / shape.tempo;
    tracks[0].Raw(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    tracks[0].Raw(0, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                      static_cast<std::uint8_t>(us)});
    for (int p = 0; shape.conductorPlays && p < shape.parts; ++p) tracks[0].Note(p * 768, 9, 36, 80, 40);
    for (int t = 1; t <= 2; ++t)
        for (int p = 0; p < shape.parts; ++p) tracks[static_cast<std::size_t>(t)].Note(p * 768, t, 40 + p, 90, 100);
    tracks[3].Meta(0, 0x03, shape.infoName);
    for (int m = 0; m < shape.markers; ++m) tracks[3].Controller(m * 768, 15, 31, m);
    Bytes file = sfftest::MidiHead(4 + shape.emptyTracks);
    if (shape.format == 0) file[9] = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (t == 3)
            for (int e = 0; e < shape.emptyTracks; ++e) {
                sfftest::SffTrack extra;
                for (int p = 0; shape.extraNotes && p < shape.parts; ++p) extra.Note(p * 768, 3, 60 + e, 70, 50);
                sfftest::Append(file, extra.Chunk(shape.parts * 768));
            }
        sfftest::Append(file, tracks[t].Chunk(shape.parts * 768));
    }
    return file;
}

using ImportFiles = SffStyleWorld;

TEST_F(ImportFiles, AFileItCannotCutLeavesTheStyleAsItWas) {
    struct Case {
        const char* what;
        Bytes file;
        std::uint8_t mode;
        const char* message;   // "" = none
    };
    const Case cases[] = {
        {"one marker too few", BuildFile({10, 9}), 0, "Wrong number of markers"},
        {"one marker too many", BuildFile({10, 11}), 0, "Wrong number of markers"},
        {"no part-information track", BuildFile({10, 10, "Strings"}), 0, "not found"},
        {"format 0", BuildFile({10, 10, "PartInfo", 100, 0}), 0, "format 0"},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, 0, ""},
        {"an empty file", Bytes{}, 0, ""},
        {"a file cut inside a track", [] {
             Bytes b = BuildFile({});
             b.resize(b.size() / 2);
             return b;
         }(), 3, "Error in Midifile"},
    };
    ExpAllParts = kTrue;
    const StyleContent before = TakeContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.File("In.mid");
        WriteBytes(path, c.file);
        Fake().dialogs.messages.clear();
        ExpPartRecognizeMode = c.mode;
        AnswerFileDialog(path);
        EXPECT_FALSE(ImportStyleParts());
        EXPECT_EQ(TakeContent().notes, before.notes);
        EXPECT_EQ(StyleName, "Beat");
        EXPECT_TRUE(std::none_of(ImportPartFound.begin(), ImportPartFound.end(), [](bool b) { return b; }));
        if (*c.message != '\0') {
            ASSERT_FALSE(Fake().dialogs.messages.empty());
            EXPECT_NE(Fake().dialogs.messages.back().text.find(c.message), std::string::npos)
                << Fake().dialogs.messages.back().text;
        }
        EXPECT_EQ(Fake().feedback.pointer, 0);
    }
}

TEST_F(ImportFiles, ThePartInformationTrackIsFoundWhateverItsCaseAndBlanks) {
    ExpAllParts = kTrue;
    ExpPartRecognizeMode = 0;
    const std::string path = folder_.File("In.mid");
    WriteBytes(path, BuildFile({10, 10, "part Info"}));
    AnswerFileDialog(path);
    ASSERT_TRUE(ImportStyleParts());
    // File track 1 feeds style track 0 (the unnamed first track is the conductor).
    for (int p = 0; p < 10; ++p) EXPECT_EQ(Notes(p, 0), std::vector<std::string>{"0 " + std::to_string(40 + p) + " 90 100"}) << p;
    EXPECT_EQ(StyleName, "In");
}

// The part information is the last track of an export: behind the 64 tracks of eight chord
// groups of eight tracks (file track 65), and as far as the reader tags track names.
TEST_F(ImportFiles, ThePartInformationTrackIsFoundBehindManyTracks) {
    ExpAllParts = kTrue;
    ExpPartRecognizeMode = 0;
    for (const int emptyTracks : {61, 62, 123}) {
        SCOPED_TRACE(emptyTracks);
        const std::string path = folder_.File("Many" + std::to_string(emptyTracks) + ".mid");
        WriteBytes(path, BuildFile({.emptyTracks = emptyTracks}));
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        for (int p = 0; p < 10; ++p) EXPECT_EQ(Notes(p, 0), std::vector<std::string>{"0 " + std::to_string(40 + p) + " 90 100"}) << p;
    }
}

// A file of fewer tracks than the destination has (two style tracks into the 16 of an SFF
// style) feeds only the style tracks it holds: the others come out empty, in every part, also
// when a file of more tracks was read before it, in an import of its own or in the same one.
TEST_F(ImportFiles, AFileOfFewTracksFeedsNoStyleTrackItDoesNotHold) {
    ExpAllParts = kTrue;
    ExpPartRecognizeMode = 0;
    const std::string many = folder_.File("Many.mid");
    const std::string few = folder_.File("Few.mid");
    WriteBytes(many, BuildFile({.emptyTracks = 20}));
    WriteBytes(few, BuildFile({}));
    for (const std::string& path : {few, many, few}) {
        SCOPED_TRACE(path);
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        for (int p = 0; p < 10; ++p) {
            EXPECT_EQ(Notes(p, 0), std::vector<std::string>{"0 " + std::to_string(40 + p) + " 90 100"}) << p;
            EXPECT_EQ(Notes(p, 1), std::vector<std::string>{"0 " + std::to_string(40 + p) + " 90 100"}) << p;
            for (int s = 2; s < 16; ++s) EXPECT_TRUE(Notes(p, s).empty()) << "part " << p << " track " << s;
        }
    }

    // An import of a file per part reads its files one after the other: a part's file of fewer
    // tracks than the file read before it feeds none of the tracks only that file played, also
    // where its first track plays (its events then lie first in the import buffer).
    ExpAllParts = kFalse;
    TickParts({0, 1});
    DestinationTempo = 100;
    const std::string first = folder_.File("Mix " + ImportExportWindow.PartCodes[0] + ".mid");
    WriteBytes(first, BuildFile({.parts = 2, .markers = 0, .infoName = "x", .emptyTracks = 20, .extraNotes = true}));
    WriteBytes(folder_.File("Mix " + ImportExportWindow.PartCodes[1] + ".mid"),
               BuildFile({.parts = 2, .markers = 0, .infoName = "x", .conductorPlays = true}));
    AnswerFileDialog(first);
    ASSERT_TRUE(ImportStyleParts());
    EXPECT_EQ(Notes(0, 0), (std::vector<std::string>{"0 40 90 100", "768 41 90 100"}));
    for (int s = 2; s < 16; ++s) EXPECT_EQ(Notes(0, s).size(), 2u) << "part 0 track " << s;
    // The second file's tracks behind its conductor: its two style tracks, the part information.
    EXPECT_EQ(Notes(1, 0), (std::vector<std::string>{"0 40 90 100", "768 41 90 100"}));
    for (int s = 2; s < 16; ++s) EXPECT_TRUE(Notes(1, s).empty()) << "part 1 track " << s;
}

// A single part whose file runs at about half the style's tempo is stretched to twice its
// length; the style keeps its tempo unless the file's is asked for.
TEST_F(ImportFiles, ASlowSinglePartIsStretchedAndItsTempoTakenOnlyWhenAskedFor) {
    ExpAllParts = kFalse;
    TickParts({0});
    const std::string path = folder_.File("Slow " + ImportExportWindow.PartCodes[0] + ".mid");
    WriteBytes(path, BuildFile({2, 0, "x", 55}));
    for (const std::int16_t getTempo : {kFalse, kTrue}) {
        SCOPED_TRACE(getTempo);
        DestinationTempo = 100;
        ExpGetTempo = getTempo;
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        EXPECT_EQ(Notes(0, 0), (std::vector<std::string>{"0 40 90 200", "1536 41 90 200"}));
        EXPECT_EQ(DestinationTempo, getTempo ? 110 : 100);
    }
}

// ---- Kawai track parameters (AccMode texts)

TEST(KawaiPartImport, TrackParametersComeBackAndUnsetOnesStayUnset) {
    kawaitest::SetUpDestination(kKawaiZ1000Model);
    InitModelTables();
    ResetImportExportState();
    ResetImportExportModuleState();
    ResetMakerRegistry();
    RegisterMakerModules();
    testing::TempFolder folder;
    AppPath = folder.Path();
    ModelPaths.assign(ModelCount + 1, std::string());
    ExpPreviewTracks = kFalse;
    StyleSlotNames.assign(1, "Kawai");
    struct Params {
        std::uint8_t mode;
        std::int16_t p1, p2, p3;
    };
    const Params set[] = {{4, 2, -1, 7}, {7, -1, -1, -1}, {3, 0, 5, 1}};
    for (std::uint8_t p = 0; p < DestinationPartCount; ++p)
        for (std::uint8_t t = 0; t < 3; ++t) {
            kawaitest::PutTrack(p, 0, static_cast<std::uint8_t>(t + 2), {{0, 0x90, 60, 100, 200}, {384, 0x90, 62, 100, 200}});
            TrackHeader& h = StyleHeaders(p, t + 2);
            h.ModelParam = set[t].mode;
            h.ModelParam1 = set[t].p1;
            h.ModelParam2 = set[t].p2;
            h.ModelParam3 = set[t].p3;
        }
    TickParts(AllParts());
    ExpAllParts = kTrue;
    ExpPartRecognizeMode = 0;
    // With and without an empty bar between the parts: the markers find them either way.
    for (const std::int16_t emptyBars : {kFalse, kTrue}) {
    SCOPED_TRACE(emptyBars ? "empty bars" : "parts back to back");
    ExpCreateEmptyBars = emptyBars;
    const std::string path = folder.File(emptyBars ? "KawaiGaps.mid" : "Kawai.mid");
    AnswerFileDialog(path);
    ASSERT_TRUE(ExportStyleParts());
    for (std::uint8_t p = 0; p < DestinationPartCount; ++p)
        for (std::uint8_t t = 2; t < 5; ++t) {
            StyleHeaders(p, t).ModelParam = 0;
            StyleHeaders(p, t).ModelParam1 = StyleHeaders(p, t).ModelParam2 = StyleHeaders(p, t).ModelParam3 = 9;
        }
    AnswerFileDialog(path);
    ASSERT_TRUE(ImportStyleParts());
    EXPECT_NE(ImportHasCasm, kFalse);
    for (std::uint8_t p = 0; p < DestinationPartCount; ++p)
        for (std::uint8_t t = 0; t < 3; ++t) {
            SCOPED_TRACE(std::to_string(p) + "/" + std::to_string(t));
            const TrackHeader& h = StyleHeaders(p, t + 2);
            EXPECT_EQ(h.ModelParam, set[t].mode);
            EXPECT_EQ(h.ModelParam1, set[t].p1);
            EXPECT_EQ(h.ModelParam2, set[t].p2);
            EXPECT_EQ(h.ModelParam3, set[t].p3);
        }
    }
    ResetMakerRegistry();
}

TEST(ImportTexts, KeysAndCharacterPairsAreReadBack) {
    EXPECT_EQ(TextAfterKey("\xFF\x03\x08SN: Beat", "SN:"), "Beat");
    EXPECT_EQ(TextAfterKey("SN:", "SN:"), "");
    EXPECT_EQ(TextAfterKey("no key", "CN:"), "");
    // Positions count from 1: pairs from the tenth character.
    EXPECT_EQ(DecodeCharacterPairs(std::string("0\0\x0b" "CASM0 @AC\x7F", 13), 10), (std::vector<std::uint8_t>{1, 255}));
    EXPECT_EQ(DecodeCharacterPairs("short", 10), std::vector<std::uint8_t>{});
    EXPECT_EQ(DecodeCharacterPairs("123456789@", 10), std::vector<std::uint8_t>{});
}

}  // namespace
}  // namespace qv
