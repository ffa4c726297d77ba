// The pattern file coding: the writer's bytes, the readers' decoding of hand-made data, and
// writer -> reader round trips through whole files of every writable model.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/solton/solton_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace soltontest;

std::size_t DataStart(std::uint8_t model) {
    switch (model) {
    case kSoltonMs50Model: return 103;
    case kKetronX1Model: return 263;
    case kKetronXd9Model: return 295;
    default: return 327 + Sd1ExtraBlock.size();
    }
}

TEST(SoltonTemplates, EmptyFilesHaveTheirSizesDirectoriesAndChecksum) {
    struct Case {
        std::uint8_t model;
        std::size_t size;
        std::size_t sections;
    };
    for (const Case c : {Case{kSoltonMs50Model, 115, 6}, Case{kKetronX1Model, 279, 8}, Case{kKetronSd1Model, 345, 9},
                         Case{kKetronXd9Model, 311, 8}}) {
        SCOPED_TRACE(int(c.model));
        ResetWorld();
        const Bytes image = BuildEmptySoltonTemplate(c.model);
        ASSERT_EQ(image.size(), c.size);
        // Every section is only its closing 0xFF 0xFF; every directory entry says 2.
        for (std::size_t k = 0; k < c.sections; ++k) {
            EXPECT_EQ(image[DataStart(c.model) + 2 * k], 0xFF);
            EXPECT_EQ(image[DataStart(c.model) + 2 * k + 1], 0xFF);
        }
        for (std::size_t k = 0; k < std::min<std::size_t>(c.sections, c.model == kSoltonMs50Model ? 6 : 8); ++k) {
            const std::size_t at = c.model == kSoltonMs50Model ? 15 + 2 * k : 28 + 5 * k;
            EXPECT_EQ(image[at] * 256 + image[at + 1], 2) << "entry " << k;
        }
        std::uint32_t sum = 0;
        for (std::size_t i = 7; i < image.size(); ++i) sum += image[i];
        EXPECT_EQ(image[5] * 256 + image[6], static_cast<int>(sum & 0xFFFF));
    }
}

TEST(SoltonChecksum, CoversByteSevenToTheEndOnly) {
    Bytes image(20, 1);
    StoreSoltonChecksum(image);
    EXPECT_EQ(image[5], 0);
    EXPECT_EQ(image[6], 13);
    image[4] = 99;   // outside the sum
    image[5] = image[6] = 0;
    StoreSoltonChecksum(image);
    EXPECT_EQ(image[6], 13);
    image[7] = 255;
    StoreSoltonChecksum(image);
    EXPECT_EQ(image[5] * 256 + image[6], 12 + 255);
}

// The bytes behind the first time word and group word of section 0 (or of the section that
// starts `skip` sections later).
Bytes FirstRecord(const Bytes& image, std::uint8_t model, int skip = 0) {
    std::size_t p = DataStart(model);
    for (int k = 0; k < skip; ++k) {
        while (p + 1 < image.size() && !(image[p] == 0xFF && image[p + 1] == 0xFF)) ++p;
        p += 2;
    }
    if (p + 8 > image.size()) return {};
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(p), image.begin() + static_cast<std::ptrdiff_t>(p + 8));
}

TEST(SoltonWriter, EncodesEventRecords) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint8_t part;
        std::uint8_t track;
        Ev event;
        int skip;
        Bytes bytes;   // time word, group word, record
    };
    const Case cases[] = {
        {"MS 40/50 volume on track 2", kSoltonMs50Model, 0, 2, {96, 0xB0, 7, 100}, 0, {0xC0, 24, 0xA0, 0x01, 0xB5, 0xB2}},
        {"Ketron volume on track 4", kKetronX1Model, 0, 4, {96, 0xB0, 7, 100}, 0, {0xE0, 24, 0x90, 0x01, 0x5D, 0x64}},
        {"MS 40/50 sustain on track 1", kSoltonMs50Model, 0, 1, {96, 0xB0, 64, 127}, 0, {0xC0, 24, 0xA0, 0x01, 0xB0, 0x3F}},
        {"MS 40/50 program 5 of bank 1", kSoltonMs50Model, 0, 1, {96, 0xC0, 5, 1}, 0, {0xC0, 24, 0xA0, 0x01, 0xB2, 0x85}},
        {"Ketron kit change on the drum track", kKetronX1Model, 0, 0, {96, 0xC0, 9, 0}, 0, {0xE0, 24, 0x90, 0x01, 0x82, 9}},
        {"MS 40/50 tempo 100 in ending 1 (tempo 120)", kSoltonMs50Model, 9, 0, {96, 0xF3, 100, 0}, 4,
         {0xC0, 24, 0x98, 0x07, 0x81, 0xEC}},
        {"Ketron tempo 100 (tempo 120)", kKetronX1Model, 0, 0, {96, 0xF3, 100, 0}, 0, {0xE0, 24, 0x90, 0x07, 0x47, 0xD4}},
        {"MS 40/50 note of file track 0", kSoltonMs50Model, 0, 1, {96, 0x90, 60, 100, 192}, 0,
         {0xC0, 24, 0xA0, 0x01, 7, 0x99, 0x00, 72}},
        {"Ketron note of file track 0", kKetronX1Model, 0, 2, {96, 0x90, 60, 100, 192}, 0,
         {0xE0, 24, 0x90, 0x01, 3, 0xCC, 0x80, 72}},
        {"a step holds the earliest time: tick 5", kSoltonMs50Model, 0, 1, {5, 0xB0, 1, 64}, 0, {0xC0, 1, 0xA0, 0x01, 0xB0, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        PutTrack(c.part, 0, c.track, {c.event});
        const Bytes image = SaveImage();
        const Bytes first = FirstRecord(image, c.model, c.skip);
        ASSERT_GE(first.size(), c.bytes.size());
        EXPECT_EQ(Bytes(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(c.bytes.size())), c.bytes);
    }
}

TEST(SoltonWriter, FoldsOneDrumNoteOfEveryMainVariationIntoOneRecord) {
    SetUpDestination(kSoltonMs50Model);
    for (std::uint8_t part = 0; part < 4; ++part)
        for (std::uint8_t g = 0; g < 3; ++g) PutTrack(part, g, 0, {{0, 0x90, 36, 100, 48}});
    const Bytes image = SaveImage();
    // Time word, group word 0xAFFF, one note record, section end.
    EXPECT_EQ(Bytes(image.begin() + 103, image.begin() + 113), (Bytes{0xC0, 0, 0xAF, 0xFF, 0x44, 0x99, 0x00, 12, 0xFF, 0xFF}));
}

TEST(SoltonWriter, FoldsChordVariantsOnlyWhereTheReaderGivesThemBack) {
    struct Case {
        const char* what;
        std::uint8_t major;
        std::uint8_t other;
        std::uint8_t group;
        bool folded;
    };
    // MS 40/50 accompaniment track 2 of main variation 1.
    const Case cases[] = {
        {"E4 major, D#4 minor", 64, 63, 1, true},
        {"E4 major, E4 minor", 64, 64, 1, false},
        {"C5 major, Bb4 seventh", 72, 70, 2, true},
        {"C4 major, Bb3 seventh: C4 is read back as Bb3", 60, 58, 2, true},
        {"G4 major, G4 seventh", 67, 67, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kSoltonMs50Model);
        PutTrack(0, 0, 2, {{0, 0x90, c.major, 100, 96}});
        PutTrack(0, c.group, 2, {{0, 0x90, c.other, 100, 96}});
        const Bytes image = SaveImage();
        const std::size_t length = image[15] * 256 + image[16];
        EXPECT_EQ(length, c.folded ? 2u + 2 + 4 + 2 : 2u + 2 + 4 + 2 + 4 + 2) << "main section bytes";
        ASSERT_TRUE(LoadImage(image, kSoltonMs50Model));
        EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, c.major, 100, 96}}));
        EXPECT_EQ(TrackEvents(StyleData, 0, c.group * 5 + 2), (std::vector<Ev>{{0, 0x90, c.other, 100, 96}}));
    }
}

TEST(SoltonWriter, LeavesOutWhatTheCodingCannotHoldAndEndsLongParts) {
    SetUpDestination(kKetronX1Model);
    StyleHeaders(0, 0).LengthBars = 60;   // 46,080 ticks: longer than a time word reaches
    PutTrack(0, 0, 2,
             {{0, 0x90, 60, 100, 20000},          // longer than a note end can say
              {96, 0xF3, 200, 0},                 // tempo step of +80: out of the Ketron range
              {192, 0xC0, 3, 5},                  // bank 5: no program change coding
              {20000, 0x90, 62, 100, 96}});       // past the last time a time word holds
    PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}});
    const Bytes image = SaveImage();
    ASSERT_GT(image.size(), 0u);
    // The style in memory keeps the long note's length.
    EXPECT_EQ(TrackEvents(StyleData, 0, 2).front(), (Ev{0, 0x90, 60, 100, 20000}));
    ASSERT_TRUE(LoadImage(image, kKetronX1Model));
    // The long note ends at the last time the coding holds; the rest is left out, and the
    // refused tempo step is not read back as another tempo.
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 60, 100, 16380}}));
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), (std::vector<Ev>{{0, 0x90, 36, 100, 24}}));
}

TEST(SoltonWriter, KeepsTheTemplatesBytesForValuesThatAreNotSetAndGrowsItsBuffer) {
    SetUpDestination(kKetronX1Model);
    ComposerParaTable.At(0, 198 + 3) = 77;   // volume of file track 3 (style track 4)
    StyleHeaders(0, 4).Volume = -1;
    StyleHeaders(0, 5).Volume = 300;          // more than the byte's range
    // Five sections of some 48 kB each: a file bigger than the buffer a save starts with.
    std::vector<Ev> notes;
    for (int i = 0; i < 12000; ++i) notes.push_back({i * 4 % 3072, 0x90, static_cast<std::uint8_t>(30 + i % 60), 100, 8});
    std::stable_sort(notes.begin(), notes.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    for (std::uint8_t part : {0, 4, 5, 7, 11}) {
        StyleHeaders(part, 0).LengthBars = 4;
        PutTrack(part, 0, 2, notes);
    }
    const Bytes image = SaveImage();
    EXPECT_GT(image.size(), kSoltonMaxFileBytes);
    EXPECT_EQ(image[198 + 3], 77);
    EXPECT_EQ(image[198 + 4], 127);
    ASSERT_TRUE(LoadImage(image, kKetronX1Model));
    EXPECT_EQ(TrackEvents(StyleData, 0, 2).size(), notes.size());
}

// The header keeps the reverb, chorus and pan a track starts its first note with: a save makes
// the controllers before that note removed events and keeps their levels in the part-track's
// header, so that the same style saved again writes the same file.
TEST(SoltonWriter, ASecondSaveWritesTheLevelsTheFirstWrote) {
    struct Case {
        const char* what;
        std::uint8_t model;
        int reverb, chorus, pan;   // what the load gives every part-track of style track 3
    };
    // Part 0 starts reverb 60 (its second controller before the note), part 1 reverb 40: the
    // mean is 50; chorus 30 and 0 give 15; pan 100 is part 0's. MS 40/50 in steps of 8.
    const Case cases[] = {
        {"MS 40/50", kSoltonMs50Model, 48, 8, 96},
        {"Ketron X1", kKetronX1Model, 50, 15, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        PutTrack(0, 0, 3, {{0, 0xB0, 91, 20}, {0, 0xB0, 93, 30}, {0, 0xB0, 10, 100}, {8, 0xB0, 91, 60}, {12, 0x90, 60, 100, 48}});
        PutTrack(1, 0, 3, {{0, 0xB0, 91, 40}, {0, 0x90, 60, 100, 48}});
        StyleHeaders(1, 3).Chorus = 0;
        const Bytes first = SaveImage();
        ASSERT_GT(first.size(), 0u);
        EXPECT_EQ(SaveImage(), first);
        ASSERT_TRUE(LoadImage(first, c.model));
        for (const int part : {0, 1}) {
            const TrackHeader& h = StyleHeaders(part, 3);
            EXPECT_EQ(std::vector<int>({h.Reverb, h.Chorus, h.Pan}), std::vector<int>({c.reverb, c.chorus, c.pan})) << "part " << part;
        }
    }
}

TEST(SoltonSave, TheReadOnlyModelIsRefusedWithAMessageAndNoFile) {
    SetUpDestination(kSoltonMs50Model);
    DestinationModel = kSoltonMs5Model;
    Fake().dialogs.fileAnswers.push_back({true, "/tmp/qv_solton_ms5_refused.PAT", 1});
    EXPECT_FALSE(SaveSoltonStyle());
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("/tmp/qv_solton_ms5_refused.PAT"));
    EXPECT_EQ(BuildSoltonImage(), 0);
}

// ---- Readers on hand-made data

Bytes Ms50File(const Bytes& data) {
    ResetWorld();
    Bytes image = BuildEmptySoltonTemplate(kSoltonMs50Model);
    image.resize(103);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

Bytes KetronFile(std::uint8_t model, const Bytes& data) {
    ResetWorld();
    Bytes image = BuildEmptySoltonTemplate(model);
    image.resize(model == kKetronX1Model ? 263 : model == kKetronXd9Model ? 295 : 327);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

struct Parsed {
    int key;
    std::uint8_t status, data1, data2;
    std::int32_t time = 0;
};

std::vector<Parsed> Parse(const Bytes& image, std::uint8_t model) {
    const std::int32_t n = ParseSoltonPattern(image, model);
    std::vector<Parsed> out;
    for (std::int32_t i = 0; i < n; ++i) {
        const MidiEvent& e = ParsedTrackEvents[static_cast<std::size_t>(i)];
        out.push_back({e.LengthHigh, e.Status, e.Data1, e.Data2, e.Time});
    }
    return out;
}

bool operator==(const Parsed& a, const Parsed& b) {
    return a.key == b.key && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.time == b.time;
}

void PrintTo(const Parsed& p, std::ostream* os) {
    *os << "{key " << p.key << ", 0x" << std::hex << int(p.status) << std::dec << ", " << int(p.data1) << ", "
        << int(p.data2) << ", t " << p.time << "}";
}

TEST(SoltonReader, DecodesGroupWordsSelectorsAndTempoSteps) {
    struct Case {
        const char* what;
        bool ketron;
        Bytes data;
        std::vector<Parsed> events;
    };
    const Case cases[] = {
        {"MS 40/50 fill bits: 0x93 0x00 is fill 3, seventh", false,
         {0xC0, 0x00, 0x93, 0x00, 0xB0, 0x40, 0xFF, 0xFF},
         {{8 * 24 + 16 + 1, 0xB0, 1, 0}}},
        {"MS 40/50 tempo step 0xF6 lowers by 10, the next section starts again", false,
         {0xC0, 0x00, 0xA0, 0x01, 0x81, 0xF6, 0xFF, 0xFF, 0xC0, 0x01, 0x92, 0x01, 0x81, 0x01, 0xFF, 0xFF},
         {{0, 0xF3, 110, 0}, {6 * 24, 0xF3, 121, 0, 4}}},
        {"Ketron 0x3F is a controller of file track 7", true,
         {0xE0, 0x00, 0x90, 0x01, 0x3F, 0x05, 0xFF, 0xFF},
         {{7, 0xB0, 85, 5}}},
        {"Ketron selectors 2 and 8 give nothing; the section reads on", true,
         {0xE0, 0x00, 0x90, 0x01, 0x41, 0x10, 0x44, 0x10, 0x45, 0x0A, 0xFF, 0xFF},
         {{1, 0xB0, 7, 10}}},
        {"Ketron tempo step 64 raises by 64, 65 lowers by 1", true,
         {0xE0, 0x00, 0x90, 0x01, 0x47, 0xC0, 0x47, 0xC1, 0xFF, 0xFF},
         {{0, 0xF3, 184, 0}, {0, 0xF3, 119, 0}}},
        {"Ketron C4 of key track 3 in major and seventh", true,
         {0xE0, 0x00, 0x90, 0x05, 0x1B, 0xCC, 0x80, 0x18, 0xFF, 0xFF},
         {{3, 0x90, 60, 100}, {19, 0x90, 58, 100}}},
        {"Ketron C4 of key track 2 stays C4", true,
         {0xE0, 0x00, 0x90, 0x05, 0x13, 0xCC, 0x80, 0x18, 0xFF, 0xFF},
         {{2, 0x90, 60, 100}, {18, 0x90, 60, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t model = c.ketron ? kKetronX1Model : kSoltonMs50Model;
        const Bytes image = c.ketron ? KetronFile(model, c.data) : Ms50File(c.data);
        EXPECT_EQ(Parse(image, model), c.events);
    }
}

TEST(SoltonReader, TakesTheSd1BlockAndTheFifthFillBehindTheSections) {
    // An SD1 file without a record starting 0xE0: the block runs to the end, no data.
    Bytes noData = KetronFile(kKetronSd1Model, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Sd1BlockLength(noData), 8u);
    EXPECT_TRUE(Parse(noData, kKetronSd1Model).empty());
    // A block of one record, one section of 6 bytes in the directory, then a fill-3 event
    // behind it: it belongs to fill 5. The same event inside the section is fill 3.
    const Bytes fill3 = {0xE0, 0x00, 0xA0, 0x40, 0x44, 0x8A, 0xFF, 0xFF};
    for (const bool behind : {true, false}) {
        Bytes data = {9, 9, 9, 9};
        if (behind) data.insert(data.end(), {0xE0, 0x00, 0x90, 0x00, 0xFF, 0xFF});
        data.insert(data.end(), fill3.begin(), fill3.end());
        Bytes image = KetronFile(kKetronSd1Model, data);
        image[25 + 3] = 0;
        image[25 + 4] = behind ? 6 : 8;
        for (int k = 1; k < 8; ++k) image[25 + 5 * k] = 0xFF, image[26 + 5 * k] = 0x80;
        EXPECT_EQ(Sd1BlockLength(image), 4u);
        EXPECT_EQ(Parse(image, kKetronSd1Model), (std::vector<Parsed>{{(behind ? 11 : 9) * 24 + 1, 0xB0, 10, 10}}));
    }
}

// ---- Whole files: write, read back, write again

// A style with notes, controllers, program changes, pitch bends and a tempo change in
// mains, fills, intros and endings of all three chord variants.
void FillStyle(std::uint8_t model) {
    const bool ketron = IsKetronModel(model);
    const std::uint8_t firstSound = ketron ? 2 : 1;
    for (int part = 0; part < DestinationPartCount; ++part) {
        StyleHeaders(part, 0).LengthBars = part < 4 ? 2 : 1;
        for (std::uint8_t g = 0; g < 3; ++g) {
            if (ketron && g == 2 && part >= IntroParts[1] && !(part >= FillParts[1] && part < EndingParts[1])) continue;
            const std::uint8_t p = static_cast<std::uint8_t>(part);
            PutTrack(p, g, 0, {{0, 0x90, 36, 100, 24}, {384, 0x90, static_cast<std::uint8_t>(38 + part % 3), 90, 24}});
            PutTrack(p, g, firstSound,
                     {{0, 0x90, static_cast<std::uint8_t>(36 + g), 80, 180}, {200, 0xB0, 1, 20}, {388, 0xE0, 0, 70},
                      {400, 0x90, 43, 70, 300}});
            PutTrack(p, g, static_cast<std::uint8_t>(firstSound + 1),
                     {{0, 0xC0, static_cast<std::uint8_t>(10 + part % 4), 1},
                      {96, 0x90, static_cast<std::uint8_t>(g == 1 ? 63 : 64), 100, 96},
                      {96, 0x90, 67, 100, 96},
                      {500, 0xB0, 11, 100}});
            if (ketron) PutTrack(p, g, 7, {{8, 0x90, 72, 60, 48}, {104, 0xB0, 91, 40}});
        }
    }
    PutTrack(9 + (ketron ? 2 : 0), 0, 0, {{0, 0x90, 36, 100, 24}, {192, 0xF3, 100, 0}});
}

TEST(SoltonRoundTrip, LoadSaveLoadSaveReachesAFixedPoint) {
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model, kKetronSd1Model, kKetronXd9Model}) {
        SCOPED_TRACE(int(model));
        SetUpDestination(model);
        if (model == kKetronSd1Model) Sd1ExtraBlock = {1, 2, 3, 4, 5, 6, 7, 8};
        DestinationTempo = 120;
        FillStyle(model);
        const Bytes first = SaveImage();
        ASSERT_GT(first.size(), 400u);
        EXPECT_EQ(DetectFileFormat(first), model);
        ASSERT_TRUE(LoadImage(first, model));
        // What the first reload holds, where it stood.
        const int s = IsKetronModel(model) ? 2 : 1;
        EXPECT_EQ(TrackEvents(StyleData, 1, s),
                  (std::vector<Ev>{{0, 0x90, 36, 80, 180}, {200, 0xB0, 1, 20}, {388, 0xE0, 0, 70}, {400, 0x90, 43, 70, 300}}));
        EXPECT_EQ(TrackEvents(StyleData, 1, TracksPerChord + s).front(), (Ev{0, 0x90, 37, 80, 180}));
        EXPECT_EQ(TrackEvents(StyleData, 2, TracksPerChord + s + 1),
                  (std::vector<Ev>{{96, 0x90, 63, 100, 96}, {96, 0x90, 67, 100, 96}, {500, 0xB0, 11, 100}}));
        EXPECT_EQ(StyleHeaders(2, s + 1).Sound, 12);
        EXPECT_EQ(StyleHeaders(2, s + 1).BankSelectMsb, 1);
        EXPECT_EQ(StyleHeaders(0, 0).LengthBars, 2);
        EXPECT_EQ(StyleHeaders(5, 0).LengthBars, 1);
        const Bytes second = SaveImage();
        ASSERT_TRUE(LoadImage(second, model));
        const Bytes third = SaveImage();
        EXPECT_EQ(second, third);
    }
}

// ---- Files our own save makes are found and loaded again, whatever sections are empty

TEST(SoltonRoundTrip, SavedFilesAreDetectedAndLoadedWhateverSectionsAreEmpty) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sd1Block;
        bool mainNote;     // a note in main variation 1
        bool endingNote;   // a note in the last ending only
    };
    const Case cases[] = {
        {"empty style", {}, false, false},
        {"only an ending", {}, false, true},
        {"main and ending", {}, true, true},
        {"SD1 block, empty main section", {1, 2, 3, 4}, false, true},
        {"SD1 block whose record starts like a time word", {0xE0, 0, 0x90, 0}, true, false},
        {"SD1 block, empty style", {0xE0, 0xE0, 0xE0, 0xE0, 5, 6, 7, 8}, false, false},
    };
    for (const std::uint8_t model : {kSoltonMs50Model, kKetronX1Model, kKetronSd1Model, kKetronXd9Model})
        for (const Case& c : cases) {
            if (!c.sd1Block.empty() && model != kKetronSd1Model) continue;
            SCOPED_TRACE(std::to_string(model) + " " + c.what);
            SetUpDestination(model);
            Sd1ExtraBlock = c.sd1Block;
            const std::uint8_t track = IsKetronModel(model) ? 2 : 1;
            if (c.mainNote) PutTrack(0, 0, track, {{600, 0x90, 60, 100, 96}});
            if (c.endingNote) PutTrack(static_cast<std::uint8_t>(EndingParts[model == kSoltonMs50Model ? 2 : 3]), 0, 0,
                                       {{0, 0x90, 36, 100, 24}});
            const Bytes image = SaveImage();
            EXPECT_EQ(DetectFileFormat(image), model);
            // The file chooser sees the first 1024 bytes, zeros past a shorter file.
            Bytes head = image;
            head.resize(1024, 0);
            EXPECT_EQ(DetectFileFormat(head), model);
            // As a conversion source too, an empty style included: its parts come in empty.
            {
                const auto keep = std::make_tuple(StyleHeaders.InOrder(), StyleEvents, ComposerParaTable, DestinationModel);
                DestinationModel = 33;
                SourcePartCount = SoltonLayout(model).parts;
                ImpChordGroups = 3;
                EXPECT_NE(ImportSoltonImage(model, image), 0);
                EXPECT_EQ(Fake().dialogs.messages.size(), 0u);
                const std::uint8_t ending = static_cast<std::uint8_t>(EndingParts[model == kSoltonMs50Model ? 2 : 3]);
                EXPECT_EQ(ImpHeaders(ending, 0).EventCount > 2, c.endingNote);
                std::tie(StyleHeaders.InOrder(), StyleEvents, ComposerParaTable, DestinationModel) = keep;
            }
            ASSERT_TRUE(LoadImage(image, model));
            EXPECT_EQ(Sd1ExtraBlock, c.sd1Block);
            if (c.mainNote) {
                EXPECT_EQ(TrackEvents(StyleData, 0, track), (std::vector<Ev>{{600, 0x90, 60, 100, 96}}));
            }
            if (c.endingNote) {
                EXPECT_EQ(TrackEvents(StyleData, EndingParts[model == kSoltonMs50Model ? 2 : 3], 0),
                          (std::vector<Ev>{{0, 0x90, 36, 100, 24}}));
            }
        }
}

TEST(SoltonRoundTrip, AConvertedStyleIsSavedWithoutTheSd1BlockOfTheFileLoadedBefore) {
    SetUpDestination(kKetronSd1Model);
    Sd1ExtraBlock = {1, 2, 3, 4};
    EXPECT_EQ(SaveImage().size(), 349u);   // the empty file and the block
    ++ConversionsStarted;                  // another style took the buffer's place
    EXPECT_EQ(SaveImage().size(), 345u);
}

TEST(SoltonRoundTrip, NotesOffTheGridEndOnTheStepNearestTheirOwnEnd) {
    // Two notes in one step (ticks 5 and 7): each ends on the step nearest its own end; a
    // note shorter than a step keeps one step.
    SetUpDestination(kSoltonMs50Model);
    PutTrack(0, 0, 1, {{5, 0x90, 60, 100, 10}, {96, 0x90, 62, 100, 3}, {288, 0x90, 62, 100, 1}});
    PutTrack(0, 0, 2, {{7, 0x90, 64, 100, 10}, {193, 0x90, 65, 100, 1}});
    ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
    EXPECT_EQ(TrackEvents(StyleData, 0, 1),
              (std::vector<Ev>{{4, 0x90, 60, 100, 12}, {96, 0x90, 62, 100, 4}, {288, 0x90, 62, 100, 4}}));
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{4, 0x90, 64, 100, 12}, {192, 0x90, 65, 100, 4}}));
}

TEST(SoltonRoundTrip, KeepsWhatTheFileCanHold) {
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint8_t track;
        std::vector<Ev> major;
        std::vector<Ev> minor;
    };
    const std::vector<Ev> twice = {{0, 0x90, 60, 100, 96}, {96, 0xC0, 25, 0}, {96, 0xC0, 25, 0}, {192, 0x90, 62, 100, 96}};
    const std::vector<Ev> once = {{0, 0x90, 60, 100, 96}, {96, 0xC0, 25, 0}, {192, 0x90, 62, 100, 96}};
    const Case cases[] = {
        {"a repeated program change, once in minor", kSoltonMs50Model, 2, twice, once},
        {"a repeated program change, twice in both", kKetronX1Model, 3, twice, twice},
        {"controllers of the Ketron drum track", kKetronX1Model, 0,
         {{0, 0x90, 36, 100, 24}, {48, 0xB0, 11, 90}, {96, 0xE0, 0, 70}, {144, 0xB0, 1, 30}},
         {{0, 0x90, 36, 100, 24}, {48, 0xB0, 11, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        StyleHeaders(0, 0).LengthBars = 2;
        PutTrack(0, 0, c.track, c.major);
        PutTrack(0, 1, c.track, c.minor);
        ASSERT_TRUE(LoadImage(SaveImage(), c.model));
        EXPECT_EQ(TrackEvents(StyleData, 0, c.track), c.major);
        EXPECT_EQ(TrackEvents(StyleData, 0, TracksPerChord + c.track), c.minor);
    }
}

TEST(SoltonWriter, FillResetsGoOnlyIntoPartTracksThatPlay) {
    SetUpDestination(kSoltonMs50Model);
    PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}, {96, 0xE0, 0, 80}});
    PutTrack(6, 0, 3, {{0, 0x90, 60, 100, 96}});
    SaveImage();
    EXPECT_EQ(TrackEvents(StyleData, 6, 3), (std::vector<Ev>{{0, 0xE0, 0, 64}, {0, 0x90, 60, 100, 96}}));
    for (const int slot : {TracksPerChord + 3, 2 * TracksPerChord + 3}) EXPECT_TRUE(TrackEvents(StyleData, 6, slot).empty());
    EXPECT_TRUE(TrackEvents(StyleData, 7, 3).empty());
}

TEST(SoltonRoundTrip, KetronTempoStepsReachFromMinus63ToPlus64) {
    for (const int step : {-63, -1, 1, 63, 64}) {
        SCOPED_TRACE(step);
        SetUpDestination(kKetronX1Model);
        DestinationTempo = 120;
        PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}, {96, 0xF3, static_cast<std::uint8_t>(120 + step), 0}});
        ASSERT_TRUE(LoadImage(SaveImage(), kKetronX1Model));
        EXPECT_EQ(TrackEvents(StyleData, 0, 0).back(), (Ev{96, 0xF3, static_cast<std::uint8_t>(120 + step), 0}));
    }
}

TEST(SoltonSave, TheHeaderTakesWhatTheTracksStartWith) {
    // Volume and reverb: a controller at tick 0 is what a track starts with; the reverb is
    // the mean over the part-tracks that play, an empty one does not count.
    SetUpDestination(kKetronX1Model);
    StyleHeaders(0, 2).Volume = 100;
    StyleHeaders(0, 2).Reverb = 20;
    StyleHeaders(1, 2).Reverb = 90;
    StyleHeaders(2, 2).Reverb = 127;   // plays nothing
    PutTrack(0, 0, 2, {{0, 0xB0, 7, 80}, {0, 0x90, 60, 100, 96}});
    PutTrack(1, 0, 2, {{0, 0xB0, 91, 40}, {0, 0x90, 62, 100, 96}});
    ASSERT_TRUE(LoadImage(SaveImage(), kKetronX1Model));
    for (const int part : {0, 1}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(StyleHeaders(part, 2).Volume, 80);
        EXPECT_EQ(StyleHeaders(part, 2).Reverb, 30);
    }

    // The MS 40/50 kit is the one main variation 1's drum track starts with; a fill whose
    // sound differs from the mains' and whose program change comes after its first note
    // gets one at its start.
    SetUpDestination(kSoltonMs50Model);
    StyleHeaders(0, 0).Sound = 1;
    PutTrack(0, 0, 0, {{0, 0xC0, 6, 0}, {0, 0x90, 36, 100, 24}});
    PutTrack(1, 0, 0, {{0, 0x90, 36, 100, 24}});
    for (std::uint8_t part = 0; part < 4; ++part) StyleHeaders(part, 2).Sound = 10;
    StyleHeaders(6, 2).Sound = 20;
    PutTrack(0, 0, 2, {{0, 0x90, 60, 100, 96}});
    PutTrack(6, 0, 2, {{0, 0x90, 60, 100, 96}, {96, 0xC0, 20, 0}, {192, 0x90, 62, 100, 96}});
    ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
    EXPECT_EQ(StyleHeaders(0, 0).Sound, 6);
    EXPECT_EQ(StyleHeaders(1, 0).Sound, 6);
    EXPECT_EQ(StyleHeaders(6, 2).Sound, 20);
    EXPECT_EQ(StyleHeaders(0, 2).Sound, 10);

    // Main variations without drums: the kit is the one of the first drum track that plays.
    SetUpDestination(kSoltonMs50Model);
    StyleHeaders(4, TracksPerChord).Sound = 2;
    PutTrack(0, 0, 1, {{0, 0x90, 40, 100, 96}});
    PutTrack(4, 1, 0, {{0, 0x90, 36, 100, 24}});
    PutTrack(5, 0, 0, {{0, 0xC0, 3, 0}, {0, 0x90, 36, 100, 24}});
    ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
    EXPECT_EQ(StyleHeaders(4, TracksPerChord).Sound, 2);
    EXPECT_EQ(StyleHeaders(5, 0).Sound, 2);

    // A part-track that plays a single note keeps its own sound; one that plays nothing
    // takes its sibling's.
    SetUpDestination(kSoltonMs50Model);
    StyleHeaders(1, 2).Sound = 10;
    StyleHeaders(1, TracksPerChord + 2).Sound = 33;
    StyleHeaders(1, 2 * TracksPerChord + 2).Sound = 44;
    PutTrack(1, 0, 2, {{0, 0x90, 60, 100, 96}, {96, 0x90, 62, 100, 96}});
    PutTrack(1, 1, 2, {{0, 0x90, 60, 100, 96}});
    SaveImage();
    EXPECT_EQ(StyleHeaders(1, 2 * TracksPerChord + 2).Sound, 10);
    ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
    EXPECT_EQ(StyleHeaders(1, 2).Sound, 10);
    EXPECT_EQ(StyleHeaders(1, TracksPerChord + 2).Sound, 33);
}

TEST(SoltonSave, TellsHowManyEventsTheFileCannotHold) {
    testing::TempFolder folder;
    for (const bool outOfRange : {false, true}) {
        SCOPED_TRACE(outOfRange);
        SetUpDestination(kKetronX1Model);
        DestinationTempo = 120;
        PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}, {96, 0xF3, static_cast<std::uint8_t>(outOfRange ? 200 : 130), 0},
                           {192, 0xF3, static_cast<std::uint8_t>(outOfRange ? 20 : 110), 0}});
        const std::string path = folder.File(outOfRange ? "OUT.PAT" : "IN.PAT");
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        EXPECT_TRUE(SaveSoltonStyle());
        EXPECT_TRUE(std::filesystem::exists(path));
        if (!outOfRange) {
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            continue;
        }
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find("without 2 events"), std::string::npos) << Fake().dialogs.messages[0].text;
    }
}

// A pattern file holds times up to the last tick of step 4095 (16,383 ticks): a part whose
// events reach further is refused whole, with the parts and the bars too many, not cut.
TEST(SoltonSave, RefusesPartsWhoseEventsReachPastTheLastTimeAFileHolds) {
    struct Case {
        const char* what;
        std::uint8_t model;
        int bars;
        std::int32_t last;          // time of the part's last event
        std::uint8_t lastStatus;    // 0xF8: a removed event
        const char* refusal;        // what the message names, nullptr: saved
    };
    const Case cases[] = {
        {"21 bars of 4/4, a note in the last bar", kKetronX1Model, 21, 16000, 0x90, nullptr},
        {"a note on the last step", kKetronX1Model, 22, 16383, 0x90, nullptr},
        {"a note one tick later", kKetronX1Model, 22, 16384, 0x90, "Arrangement A: 22 bars, 1 too many"},
        {"a controller past it", kSoltonMs50Model, 32, 20000, 0xB0, "Arrangement A: 32 bars, 11 too many"},
        {"a removed event past it", kKetronXd9Model, 32, 20000, 0xF8, nullptr},
        {"a long part whose events end in time", kKetronSd1Model, 32, 12000, 0x90, nullptr},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        for (int s = 0; s < 3 * TracksPerChord; ++s) StyleHeaders(0, s).LengthBars = static_cast<std::int16_t>(c.bars);
        const std::uint8_t track = IsKetronModel(c.model) ? 2 : 1;
        PutTrack(0, 0, track, {{0, 0x90, 60, 100, 96}, {c.last, c.lastStatus, 7, 100, c.lastStatus == 0x90 ? 4 : 0}});
        const std::string path = folder.File(std::string("L") + std::to_string(&c - cases) + ".PAT");
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        EXPECT_EQ(SaveSoltonStyle(), c.refusal == nullptr);
        EXPECT_EQ(std::filesystem::exists(path), c.refusal == nullptr);
        if (c.refusal == nullptr) continue;
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string& said = Fake().dialogs.messages[0].text;
        EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
        EXPECT_NE(said.find("at most 21 bars"), std::string::npos) << said;
    }
}

// A section's directory entry gives its length in 16 bits: main variations whose pattern data
// take more are refused whole, with the parts and the bytes.
TEST(SoltonSave, RefusesMainVariationsWhosePatternDataOutgrowTheirSection) {
    SetUpDestination(kKetronX1Model);
    for (std::uint8_t part = 0; part < 4; ++part) {
        for (int s = 0; s < 3 * TracksPerChord; ++s) StyleHeaders(part, s).LengthBars = 16;
        std::vector<Ev> notes;
        for (std::int32_t t = 0; t < 16 * 768; t += 4) notes.push_back({t, 0x90, static_cast<std::uint8_t>(40 + part), 100, 4});
        PutTrack(part, 0, 2, notes);
    }
    testing::TempFolder folder;
    const std::string path = folder.File("BIG.PAT");
    Fake().dialogs.fileAnswers.push_back({true, path, 1});
    EXPECT_FALSE(SaveSoltonStyle());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const std::string& said = Fake().dialogs.messages[0].text;
    EXPECT_NE(said.find("Arrangement A - Arrangement D take 79874 bytes"), std::string::npos) << said;
    EXPECT_NE(said.find("holds 65535 bytes"), std::string::npos) << said;
}

}  // namespace
}  // namespace qv
