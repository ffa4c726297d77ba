// Loading pattern files: the shipped templates and sound lists, a file of another Solton or
// Ketron model, the import as a conversion source, and the sound and kit maps.
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "convert/format_detection.h"
#include "makers/solton/solton_test_support.h"
#include "state/module_calls.h"

namespace qv {
namespace {

using namespace soltontest;

struct TemplateCase {
    std::uint8_t model;
    const char* file;
    std::uint8_t parts;
    std::uint8_t tracks;
};

const TemplateCase kTemplates[] = {{kSoltonMs5Model, "INIT_MS5.PAT", 11, 5},
                                   {kSoltonMs50Model, "INITMS50.PAT", 11, 5},
                                   {kKetronX1Model, "INIT_X1.PAT", 14, 8},
                                   {kKetronSd1Model, "INIT_sd1.PAT", 15, 8},
                                   {kKetronXd9Model, "INIT_xd9.PAT", 14, 8}};

TEST(SoltonTemplates, ShippedCopiesAreTheWritersOutputAndLoadAsTheDestination) {
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.file);
        ResetWorld();
        const Bytes image = BuildEmptySoltonTemplate(c.model);
        EXPECT_EQ(ReadFile(DataFolder() + "/initsolt/" + c.file), image);
        ResetWorld();
        AppPath = DataFolder();
        DestinationModel = c.model;
        TemplateLoad = kTrue;
        const std::int16_t loaded = LoadSoltonStyle();
        TemplateLoad = kFalse;
        // The read-only MS 3/4/5 is no destination: its template sets up an empty style only.
        if (c.model == kSoltonMs5Model) {
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(StyleHeaders(0, 0).EventCount, 1);
            continue;
        }
        ASSERT_NE(loaded, 0);
        EXPECT_EQ(DestinationPartCount, c.parts);
        EXPECT_EQ(TracksPerChord, c.tracks);
        EXPECT_EQ(DestinationTempo, 120);
        EXPECT_EQ(StyleHeaders(0, 0).LengthBars, 1);
        EXPECT_EQ(StyleHeaders(0, 0).BankSelectLsb, 127);
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        // The list of the model was read: the first line is the first piano.
        ASSERT_FALSE(SoundList.empty());
        EXPECT_EQ(SoundList[0].substr(0, 11), "000-000-000");
    }
}

TEST(SoltonSoundLists, EntriesAndGroupsFollowTheModel) {
    struct Case {
        std::uint8_t model;
        std::size_t entry;
        const char* starts;
        std::vector<std::int16_t> groupStarts;
        std::int32_t key;   // the sound the entry holds
    };
    const Case cases[] = {
        {kSoltonMs50Model, 384 + 3, "003-000-127", {0, 128, 256, 384, 396}, 3 + 127 * 16384},
        {kSoltonMs50Model, 256 + 5, "005-002-000", {0, 128, 256, 384, 396}, 5 + 2 * 128},
        {kKetronX1Model, 386, "009-000-127", {0, 128, 256, 384, 408}, 9 + 127 * 16384},
        {kSoltonMs5Model, 130, "002-001-000", {0, 128, 256, 384, 388}, 2 + 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        ResetWorld();
        DestinationModel = c.model;
        ASSERT_TRUE(LoadSoltonRomSoundList(DataFolder() + "/initsolt"));
        EXPECT_EQ(SoundList[c.entry].substr(0, 11), c.starts);
        EXPECT_EQ(std::vector<std::int16_t>(SoundGroupStarts.begin(), SoundGroupStarts.begin() + static_cast<std::ptrdiff_t>(c.groupStarts.size())),
                  c.groupStarts);
        EXPECT_EQ(FindSoltonSoundIndex(c.key), static_cast<std::int32_t>(c.entry));
    }
    // The Ketron lists: twenty groups in the order of their key lines, every one present.
    for (const std::uint8_t model : {kKetronSd1Model, kKetronXd9Model}) {
        ResetWorld();
        DestinationModel = model;
        ASSERT_TRUE(LoadSoltonRomSoundList(DataFolder() + "/initsolt"));
        ASSERT_EQ(SoundGroupStarts.size(), 21u);
        for (std::size_t g = 1; g < 21; ++g) EXPECT_GT(SoundGroupStarts[g], SoundGroupStarts[g - 1]) << "group " << g;
        EXPECT_EQ(SoundList[static_cast<std::size_t>(SoundGroupStarts[9])].substr(0, 11), model == kKetronSd1Model ? "056-010-000" : "057-000-000");
        const std::int32_t bank10 = FindSoltonSoundIndex(12 + 10 * 128);
        ASSERT_GE(bank10, 0);
        EXPECT_EQ(SoundList[static_cast<std::size_t>(bank10)].substr(0, 11), "012-010-000");
        EXPECT_EQ(FindSoltonSoundIndex(5 + 9 * 128), -1);
    }
}

TEST(SoltonSoundMaps, KetronSoltonAndGsTables) {
    struct KetronCase {
        std::uint8_t source;
        std::int32_t sound;
        std::int32_t gs;
        std::int16_t shift;
    };
    for (const KetronCase& c : {KetronCase{kKetronSd1Model, 4, 1028, 0}, KetronCase{kKetronSd1Model, 17, 4113, 0},
                                KetronCase{kKetronX1Model, 59, 59, 12}, KetronCase{kKetronSd1Model, 59, 59, 0},
                                KetronCase{kKetronSd1Model, 337, 67, -12}, KetronCase{kKetronSd1Model, 268, 4, 0},
                                KetronCase{kKetronSd1Model, 375, 0, 0}, KetronCase{kKetronSd1Model, 1352, 73, 12},
                                KetronCase{kKetronSd1Model, 1400, 0, 0}, KetronCase{kKetronSd1Model, 400, 4112, 0}}) {
        SCOPED_TRACE(c.sound);
        ResetWorld();
        SourceModel = c.source;
        std::int16_t shift = 99;
        EXPECT_EQ(MapKetronSoundToGm(c.sound, shift), c.gs);
        EXPECT_EQ(shift, c.shift);
    }
    struct SoltonCase {
        std::int16_t sound, result, shift, note;
    };
    for (const SoltonCase& c : {SoltonCase{6, 225, 12, -1}, SoltonCase{120, 255, 0, 74}, SoltonCase{141, 113, -12, -1},
                                SoltonCase{255, 511, 0, -1}, SoltonCase{600, 127, 0, -1}, SoltonCase{700, -1, 0, -1}}) {
        SCOPED_TRACE(c.sound);
        std::int16_t sound = c.sound;
        std::int16_t shift = 99;
        std::int16_t note = 99;
        EXPECT_EQ(MapSoltonSoundToGm(sound, shift, note), c.result);
        EXPECT_EQ(sound, c.sound);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(note, c.note);
    }
    // Kits and drum notes, both directions.
    ResetWorld();
    EXPECT_EQ(MapKetronKitToGs(99), 16);
    EXPECT_EQ(MapKetronKitToGs(41), 0);
    EXPECT_EQ(MapKetronKitToGs(117), 24);
    EXPECT_EQ(MapKetronDrumNoteToGs(24, 0), 49);
    EXPECT_EQ(MapKetronDrumNoteToGs(36, 0), 36);
    EXPECT_EQ(MapMs50KitToGs(3), 24);
    EXPECT_EQ(MapMs50KitToGs(5), 0);
    EXPECT_EQ(MapMs50DrumNoteToGs(92), 42);
    EXPECT_EQ(MapGsKitToMs50(40), 6);
    EXPECT_EQ(MapGsKitToKetron(40, kKetronX1Model), 40);
    EXPECT_EQ(MapGsKitToKetron(57, kKetronSd1Model), 0);
    EXPECT_EQ(MapGsKitToKetron(3, kKetronX1Model), 8);
    EXPECT_EQ(MapGsDrumNoteToSolton(45, 24), 26);
    EXPECT_EQ(MapGsDrumNoteToSolton(36, 0), 35);
    std::int16_t shift = 0;
    std::int16_t fixed = -1;
    EXPECT_EQ(MapGsSoundToSolton(1041, 2, true, shift, fixed), 145);
    EXPECT_EQ(shift, -12);
    shift = 0;
    EXPECT_EQ(MapGsSoundToSolton(378, 2, false, shift, fixed), 255);
    EXPECT_EQ(fixed, 95);
    EXPECT_EQ(MapGsSoundToSolton(5 * 128 + 7, 2, false, shift, fixed), 7);
}

TEST(SoltonSoundMaps, LiveKitsStayInsideTheTable) {
    ResetWorld();
    Sd1LiveSounds[0][10] = "A#0 034";
    Sd1LiveSounds[1][10] = "16";
    Sd1LiveSounds[3][10] = "snare+kick";
    // Live kit 9 (sound 521): its GS kit is field 1 of line 10.
    EXPECT_EQ(MapKetronKitToGs(4 * 128 + 9), 16);
    EXPECT_EQ(MapKetronDrumNoteToGs(34, 4 * 128 + 2), (36 << 8) + 38);
    // Kits whose field or line the table does not have give nothing, and do not read past it.
    EXPECT_EQ(MapKetronKitToGs(4 * 128 + 127), 0);
    EXPECT_EQ(MapKetronDrumNoteToGs(34, 4 * 128 + 100), 0);
}

// ---- A file of one model loaded into another

TEST(SoltonCrossLoad, SpreadsAnMs50StyleOverTheKetronParts) {
    SetUpDestination(kSoltonMs50Model);
    StyleHeaders(9, 0).LengthBars = 2;
    StyleHeaders(5, 0).LengthBars = 3;
    for (std::uint8_t part = 0; part < 11; ++part)
        PutTrack(part, 0, 1, {{0, 0x90, static_cast<std::uint8_t>(40 + part), 100, 96}});
    StyleHeaders(0, 0).Sound = 3;   // kit 3
    const Bytes ms50 = SaveImage();
    for (const std::uint8_t dest : {kKetronXd9Model, kKetronSd1Model}) {
        SCOPED_TRACE(int(dest));
        SetUpDestination(dest);
        ASSERT_TRUE(LoadImage(ms50, kSoltonMs50Model));
        EXPECT_EQ(DestinationPartCount, dest == kKetronSd1Model ? 15 : 14);
        // Key track 1 is in slot 2; the Solton kit 3 is Ketron kit 24.
        const auto note = [](int part) { return TrackEvents(StyleData, part, 2).at(0).data1; };
        EXPECT_EQ(StyleHeaders(0, 0).Sound, 24);
        EXPECT_EQ(note(5), 45);
        EXPECT_EQ(note(6), 45) << "intro 3 is intro 2";
        EXPECT_EQ(note(FillParts[4]), 48) << "fill 4 is fill 3";
        EXPECT_EQ(note(EndingParts[1]), 49);
        EXPECT_EQ(note(EndingParts[3]), 50) << "ending 3 is ending 2";
        EXPECT_EQ(StyleHeaders(EndingParts[1], 0).LengthBars, 2);
        EXPECT_EQ(StyleHeaders(6, 0).LengthBars, 3);
        if (dest == kKetronSd1Model) {
            EXPECT_EQ(note(11), 49) << "fill 5 is ending 1";
        }
    }
}

TEST(SoltonCrossLoad, FitsSd1EndingsAndSecondDrumTrackIntoTheX1) {
    SetUpDestination(kKetronSd1Model);
    for (std::uint8_t part = 11; part < 15; ++part) PutTrack(part, 0, 2, {{0, 0x90, static_cast<std::uint8_t>(50 + part), 100, 96}});
    StyleHeaders(0, 0).Volume = 100;
    StyleHeaders(0, 1).Volume = 50;
    StyleHeaders(0, 1).Sound = 0;
    PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}});
    PutTrack(0, 0, 1, {{96, 0x90, 38, 100, 24}});
    const Bytes sd1 = SaveImage();
    // The second drum track's level travels in the header of part 0, chord group 0.
    SetUpDestination(kKetronX1Model);
    ASSERT_TRUE(LoadImage(sd1, kKetronSd1Model));
    EXPECT_EQ(TrackEvents(StyleData, 11, 2).at(0).data1, 62) << "ending 1";
    EXPECT_EQ(TrackEvents(StyleData, 13, 2).at(0).data1, 64) << "ending 3";
    EXPECT_TRUE(TrackEvents(StyleData, 14, 2).empty());
    EXPECT_TRUE(TrackEvents(StyleData, 0, 1).empty());
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), (std::vector<Ev>{{0, 0x90, 36, 100, 24}, {96, 0x90, 38, 50, 24}}));
    // The other way: the X1's endings move up one part, fill 5 keeps ending 1.
    SetUpDestination(kKetronX1Model);
    PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}});   // a file is recognised by its main variations
    for (std::uint8_t part = 11; part < 14; ++part) PutTrack(part, 0, 2, {{0, 0x90, static_cast<std::uint8_t>(50 + part), 100, 96}});
    const Bytes x1 = SaveImage();
    SetUpDestination(kKetronSd1Model);
    ASSERT_TRUE(LoadImage(x1, kKetronX1Model));
    EXPECT_EQ(TrackEvents(StyleData, 11, 2).at(0).data1, 61);
    EXPECT_EQ(TrackEvents(StyleData, 12, 2).at(0).data1, 61);
    EXPECT_EQ(TrackEvents(StyleData, 14, 2).at(0).data1, 63);
}

TEST(SoltonCrossLoad, SecondDrumTrackOverAFirstOfNoLevelKeepsItsVelocities) {
    SetUpDestination(kKetronXd9Model);
    StyleHeaders(0, 0).Volume = 0;
    StyleHeaders(0, 1).Volume = 80;
    PutTrack(0, 0, 1, {{96, 0x90, 38, 100, 24}});
    const Bytes xd9 = SaveImage();
    SetUpDestination(kKetronX1Model);
    ASSERT_TRUE(LoadImage(xd9, kKetronXd9Model));
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), (std::vector<Ev>{{96, 0x90, 38, 100, 24}}));
}

// The second drum track's notes come into the X1's one drum track at its level against the
// first: at a quarter of it, velocity 100 becomes 25. A soft note scaled to 0 would be a note
// end, the note lost: a note that sounded keeps velocity 1.
TEST(SoltonCrossLoad, SoftNotesOfTheSecondDrumTrackKeepSoundingAtItsLevel) {
    const std::pair<int, int> cases[] = {{1, 1}, {3, 1}, {4, 1}, {8, 2}, {9, 2}, {100, 25}, {127, 31}};
    SetUpDestination(kKetronXd9Model);
    StyleHeaders(0, 0).Volume = 100;
    StyleHeaders(0, 1).Volume = 25;
    std::vector<Ev> notes;
    std::int32_t time = 0;
    for (const auto& [velocity, scaled] : cases) {
        notes.push_back({time, 0x90, 38, static_cast<std::uint8_t>(velocity), 24});
        time += 48;
    }
    PutTrack(0, 0, 1, notes);
    const Bytes xd9 = SaveImage();
    SetUpDestination(kKetronX1Model);
    ASSERT_TRUE(LoadImage(xd9, kKetronXd9Model));
    const std::vector<Ev> merged = TrackEvents(StyleData, 0, 0);
    ASSERT_EQ(merged.size(), std::size(cases));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(merged[i].time, 48 * static_cast<std::int32_t>(i));
        EXPECT_EQ(merged[i].data2, cases[i].second);
    }
}

// A file loaded into another model takes that model's header, but keeps its style's name: a
// save right after the load writes the file's name, not the template's "INIT".
TEST(SoltonCrossLoad, KeepsTheStyleNameThroughTheNextSave) {
    struct Pair {
        std::uint8_t from, into;
        const char* written;   // the name as the destination's header holds it
    };
    const Pair pairs[] = {{kSoltonMs50Model, kKetronX1Model, "ROCKY123  "},
                          {kKetronX1Model, kKetronSd1Model, "ROCKY12345"},
                          {kKetronSd1Model, kKetronXd9Model, "ROCKY12345"},
                          {kKetronXd9Model, kKetronX1Model, "ROCKY12345"}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.from) + " into " + std::to_string(p.into));
        SetUpDestination(p.from);
        PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}});
        const std::string name = "ROCKY12345";
        for (std::size_t i = 0; i < StyleNameLength; ++i) ComposerParaTable.At(0, static_cast<long>(7 + i)) = static_cast<std::uint8_t>(name[i]);
        const Bytes file = SaveImage();
        SetUpDestination(p.into);
        ASSERT_TRUE(LoadImage(file, p.from));
        const Bytes saved = SaveImage();
        ASSERT_GT(saved.size(), 17u);
        EXPECT_EQ(std::string(saved.begin() + 7, saved.begin() + 17), p.written);
    }
}

// A saved file cut short in its patterns is refused whole, loaded or imported, with one message
// that says it is cut short; the style in memory stays as it was.
TEST(SoltonCrossLoad, AFileCutShortSaysSoAndLeavesTheStyle) {
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model, kKetronSd1Model}) {
        SCOPED_TRACE(int(model));
        SetUpDestination(model);
        for (std::uint8_t part = 0; part < 4; ++part) PutTrack(part, 0, 2, {{0, 0x90, 60, 100, 96}, {384, 0x90, 62, 90, 96}});
        const Bytes whole = SaveImage();
        const Bytes cut(whole.begin(), whole.end() - 6);
        ASSERT_EQ(DetectFileFormat(cut), model) << "the cut file must still look like its model";
        const auto saidCutShort = [] {
            return Fake().dialogs.messages.size() == 1u && Fake().dialogs.messages[0].text.find("cut short") != std::string::npos;
        };

        SetUpDestination(model);
        PutTrack(0, 0, 2, {{0, 0x90, 40, 100, 96}});
        EXPECT_FALSE(LoadImage(cut, model));
        EXPECT_TRUE(saidCutShort());
        EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 40, 100, 96}}));

        ResetWorld();
        SourcePartCount = 15;
        CurrentFileName = "/TEST/CUT.PAT";
        EXPECT_EQ(ImportSoltonImage(model, cut), 0);
        EXPECT_TRUE(saidCutShort());
    }
}

// File > Load takes the destination's own model; a file of another model of the family is
// refused with its model and the way in through the converter, a foreign file with its model only.
TEST(SoltonCrossLoad, FileLoadOfAnotherModelSaysWhichAndWhereItGoes) {
    SetUpDestination(kKetronX1Model);
    PutTrack(0, 0, 2, {{0, 0x90, 60, 100, 96}});
    const Bytes x1 = SaveImage();
    const std::string text = "This is no pattern file.\r\n";
    struct Case {
        Bytes file;
        const char* model;   // what the message names (the unknown format is named by the language file)
        bool hint;
    };
    const Case cases[] = {{x1, "X1", true}, {Bytes(text.begin(), text.end()), "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SetUpDestination(kKetronSd1Model);
        TemplateLoad = 0;
        EXPECT_EQ(LoadSoltonImage(c.file, "/test/OTHER.PAT"), 0);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string& said = Fake().dialogs.messages[0].text;
        EXPECT_NE(said.find(c.model), std::string::npos) << said;
        EXPECT_EQ(said.find("Style Converter") != std::string::npos, c.hint) << said;
    }
}

// ---- The import as a conversion source

TEST(SoltonImport, ReadsPartsWithSoundsMixAndTheFillCrash) {
    SetUpDestination(kSoltonMs50Model);
    StyleHeaders(0, 0).LengthBars = 2;
    StyleHeaders(0, 2).Sound = 20;
    StyleHeaders(0, 2).BankSelectMsb = 1;
    StyleHeaders(0, 2).Pan = 40;
    StyleHeaders(0, 2).Volume = 90;
    PutTrack(0, 0, 2, {{384, 0x90, 60, 100, 96}, {400, 0xB0, 7, 50}});
    PutTrack(6, 0, 0, {{0, 0x90, 36, 100, 24}});
    FillEndCrashFlag = true;
    FillEndCrashVelocity = 90;
    const Bytes image = SaveImage();

    ResetWorld();
    DestinationModel = 33;
    SourcePartCount = 11;
    ImpChordGroups = 3;
    ASSERT_NE(ImportSoltonImage(kSoltonMs50Model, image), 0);
    EXPECT_EQ(SourceTempo, 120);
    EXPECT_EQ(ImpHeaders(0, 2).LengthTicks, 1536);
    EXPECT_EQ(ImpHeaders(0, 2).Volume, 90);
    EXPECT_EQ(ImpHeaders(0, 2).Pan, 40);
    EXPECT_EQ(ImpHeaders(0, 2).Sound, 20);
    EXPECT_EQ(ImpHeaders(0, 2).BankSelectMsb, 1);
    // The track starts with its sound, where its first note is.
    EXPECT_EQ(TrackEvents(ImpData, 0, 2),
              (std::vector<Ev>{{384, 0xC0, 20, 1}, {384, 0x90, 60, 100, 96}, {400, 0xB0, 7, 50}}));
    // The fill's drum track ends with the keyboard's crash.
    EXPECT_EQ(TrackEvents(ImpData, 6, 0), (std::vector<Ev>{{0, 0xC0, 0, 0}, {0, 0x90, 36, 100, 24}, {760, 0x90, 49, 90, 8}}));
    // Another model's file is refused with the model it is.
    ResetWorld();
    SourcePartCount = 14;
    EXPECT_EQ(ImportSoltonImage(kKetronX1Model, image), 0);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
}

TEST(SoltonImport, ReadsMs5PatternsWithTheirCopies) {
    ResetWorld();
    Bytes image = BuildEmptySoltonTemplate(kSoltonMs5Model);
    image.resize(79);
    image[21] = 2;   // main variations of 2 bars
    image[39] = 5;   // program of key track 1
    // Main variation 3 switches track 2 off; drum note value 12 becomes MIDI note 40 there.
    image[47] = 197, image[48] = 0xFF;
    image[49] = 12, image[50] = 4;
    image[63] = 12, image[64] = 0xFF;   // main variation 4 drops it
    const Bytes data = {0xF0, 0x00, 0xC0, 0x00,   // bar 0, main variations, all copies
                        0x33, 0x32,               // drum note value 12, velocity 100
                        0x42, 0x32,               // track 1 note value 8
                        0x52, 0x32,               // track 2 note value 8
                        0xE0, 0x18,               // time 96
                        0x42, 0x00,               // track 1 note-off
                        0xFF, 0xFF};
    image.insert(image.end(), data.begin(), data.end());
    ASSERT_EQ(DetectFileFormat(image), kSoltonMs5Model);
    SourcePartCount = 9;
    ImpChordGroups = 3;
    DestinationModel = 33;
    ASSERT_NE(ImportSoltonImage(kSoltonMs5Model, image), 0);
    EXPECT_EQ(TrackEvents(ImpData, 0, 1), (std::vector<Ev>{{0, 0xC0, 5, 0}, {0, 0x90, 32, 100, 96}}));
    EXPECT_EQ(TrackEvents(ImpData, 1, 0).at(1), (Ev{0, 0x90, 48, 100, 8}));
    EXPECT_EQ(TrackEvents(ImpData, 2, 0).at(1), (Ev{0, 0x90, 40, 100, 8}));
    EXPECT_TRUE(TrackEvents(ImpData, 3, 0).empty());
    EXPECT_FALSE(TrackEvents(ImpData, 2, 1).empty());
    EXPECT_TRUE(TrackEvents(ImpData, 2, 2).empty()) << "switched off in main variation 3";
    EXPECT_FALSE(TrackEvents(ImpData, 3, 2).empty()) << "main variation 4 decides its copy by itself";
}

// An MS 3/4/5 file of 2-bar main variations with the data records behind the header.
Bytes Ms5File(const Bytes& data, const std::vector<std::pair<int, Bytes>>& words = {}) {
    Bytes image = BuildEmptySoltonTemplate(kSoltonMs5Model);
    image.resize(79);
    image[21] = 2;
    for (const auto& [word, bytes] : words) image[47 + 2 * word] = bytes[0], image[48 + 2 * word] = bytes[1];
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

std::vector<Ev> ImportMs5(const Bytes& image, int part, int group, int track) {
    SourcePartCount = 9;
    ImpChordGroups = 3;
    DestinationModel = 33;
    EXPECT_NE(ImportSoltonImage(kSoltonMs5Model, image), 0);
    std::vector<Ev> out;
    for (const Ev& e : TrackEvents(ImpData, part, group * ImpTrackStride + track))
        if (e.status == 0x90) out.push_back(e);
    return out;
}

TEST(SoltonImport, Ms5ChordGroupsTakeTheirChordChanges) {
    // Note values 4 (E), 3 (E flat) and 60 (upper C) on tracks 1 to 3, with the chord mask
    // of the section select: major, minor and seventh notes of each.
    struct Case {
        const char* name;
        std::uint8_t select;   // v of the section select: the chord mask in bits 0-2
        std::uint8_t track;
        std::uint8_t value;
        std::array<int, 3> notes;   // major, minor, seventh; -1 not written
    };
    const Case cases[] = {
        {"E for all groups", 0x20, 2, 4, {28, 27, 28}},
        {"E for minor and seventh", 0x21, 2, 4, {-1, 28, 28}},
        {"E flat for minor and seventh", 0x21, 2, 3, {-1, 27, 28}},
        {"E flat for all groups", 0x20, 2, 3, {27, 27, 27}},
        {"upper C, track 3", 0x20, 3, 60, {84, 84, 82}},
        {"upper C, track 1", 0x20, 1, 60, {84, 84, 84}},
        {"middle C, track 3", 0x20, 3, 48, {72, 72, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const std::uint8_t b0 = static_cast<std::uint8_t>(0x30 + 0x10 * c.track + c.value / 4);
        const std::uint8_t b1 = static_cast<std::uint8_t>(((c.value % 4) << 6) | 0x32);
        const Bytes image = Ms5File({0xF0, 0x00, 0xC0, c.select, b0, b1, 0xE0, 0x18, b0, static_cast<std::uint8_t>(b1 & 0xC0), 0xFF, 0xFF});
        for (int g = 0; g < 3; ++g) {
            const std::vector<Ev> notes = ImportMs5(image, 0, g, c.track);
            if (c.notes[static_cast<std::size_t>(g)] < 0) {
                EXPECT_TRUE(notes.empty()) << "group " << g;
                continue;
            }
            EXPECT_EQ(notes, (std::vector<Ev>{{0, 0x90, static_cast<std::uint8_t>(c.notes[static_cast<std::size_t>(g)]), 100, 96}}))
                << "group " << g;
        }
    }
}

TEST(SoltonImport, Ms5DrumTablesTakeTheLastWordAndNoteOffsKeepToTheirMask) {
    ResetWorld();
    // Table C maps drum value 12 twice: the later word (to 40) holds.
    const Bytes image = Ms5File({0xF0, 0x00, 0xC0, 0x00,   // common data, all groups
                                 0x33, 0x32,               // drum value 12
                                 0x42, 0x32,               // track 1 value 8, on in all groups
                                 0xE0, 0x18, 0xC0, 0x06,   // time 96: a select for major only
                                 0x42, 0x00,               // its note-off ends the major notes only
                                 0xE0, 0x30, 0xC0, 0x01,   // time 192: minor and seventh
                                 0x42, 0x00, 0xFF, 0xFF},
                                {{0, {12, 10}}, {1, {12, 4}}});
    EXPECT_EQ(ImportMs5(image, 2, 0, 0), (std::vector<Ev>{{0, 0x90, 40, 100, 8}}));
    for (int part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        EXPECT_EQ(ImportMs5(image, part, 0, 1), (std::vector<Ev>{{0, 0x90, 32, 100, 96}}));
        EXPECT_EQ(ImportMs5(image, part, 1, 1), (std::vector<Ev>{{0, 0x90, 32, 100, 192}}));
        EXPECT_EQ(ImportMs5(image, part, 2, 1), (std::vector<Ev>{{0, 0x90, 32, 100, 192}}));
    }
}

}  // namespace
}  // namespace qv
