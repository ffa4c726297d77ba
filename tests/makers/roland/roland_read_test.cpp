// Roland styles as conversion sources: the import into the import buffer (repetition, tied
// notes, the part lengths, failures) and the mapping of sounds and drum notes to GS.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "makers/roland/roland.h"
#include "model/content_tests.h"
#include "roland_test_support.h"

namespace qv {
namespace {

using rolandtest::Bytes;
using rolandtest::Ev;
using rolandtest::PutTrack;
using rolandtest::TrackEvents;

std::vector<Ev> NotesOf(const std::vector<Ev>& events) {
    std::vector<Ev> out;
    for (const Ev& e : events)
        if ((e.status & 0xF0) == 0x90) out.push_back(e);
    return out;
}

class RolandImport : public ::testing::Test {
protected:
    void SetUp() override { rolandtest::SetUpDestination(kRolandG800Model); }
    // Writes the style in memory and imports the file as a G-800 source for an SFF destination.
    bool Import(Bytes* image = nullptr, std::uint8_t model = kRolandG800Model) {
        const Bytes written = image != nullptr && !image->empty() ? *image : rolandtest::SaveImage();
        if (image != nullptr) *image = written;
        DestinationModel = 33;
        SourcePartCount = 12;
        ImpChordGroups = 3;
        return ImportRolandImage(model, written, false) != 0;
    }
};

TEST_F(RolandImport, ShortMainTracksRepeatToThePartAndIntrosDoNot) {
    // Original Basic: drums four bars, bass one bar. Intro: drums four bars, a chord track of three.
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}, {2304, 0x90, 38, 100, 8}}, 1920);
    PutTrack(2, 1, {{0, 0xC0, 33, 0, 2}, {0, 0x90, 36, 100, 96}}, 480);
    PutTrack(0, 0, {{0, 0x90, 36, 100, 8}, {2304, 0x90, 38, 100, 8}}, 1920);
    PutTrack(0, 2, {{0, 0x90, 60, 100, 96}}, 1440);
    PutTrack(10, 2, {{0, 0x90, 60, 100, 96}}, 1440);
    PutTrack(10, 0, {{0, 0x90, 36, 100, 8}}, 1920);
    ASSERT_TRUE(Import());
    const std::vector<Ev> bass = TrackEvents(ImpData, 2, 1);
    const std::vector<Ev> expected = {{0, 0xC0, 33, 0, 0},   {0, 0x90, 36, 100, 96},   {768, 0x90, 36, 100, 96},
                                      {1536, 0x90, 36, 100, 96}, {2304, 0x90, 36, 100, 96}};
    // The program change carries the selector in its high length word (not shown by TrackEvents).
    EXPECT_EQ(NotesOf(bass), NotesOf(expected));
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 0, 2)).size(), 1u);
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 10, 2)).size(), 1u);
    // The intro's warning came once, the ending's never.
    int warnings = 0;
    for (const auto& m : Fake().dialogs.messages) warnings += m.text == MessageTexts[49];
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(RolandIntroWarningShown);
    // Every track of a part has the part's length, empty ones included.
    EXPECT_EQ(ImpHeaders(2, 5).LengthTicks, 3072);
    EXPECT_EQ(ImpHeaders(2, 5).LengthBars, 4);
    EXPECT_EQ(StyleName.substr(0, 8), "INIT    ");
    EXPECT_EQ(SourceTempo, 120);
}

TEST_F(RolandImport, PartsLongerThanSixteenBarsAreCut) {
    std::vector<Ev> long24;
    for (int b = 0; b < 24; ++b) {
        if (b == 16) long24.push_back({768 * b, 0xB0, 91, 40, 0});
        long24.push_back({768 * b, 0x90, 36, 100, 8});
    }
    PutTrack(2, 0, long24, 24 * 480);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}, {768, 0x90, 62, 100, 96}}, 960);
    ASSERT_TRUE(Import());
    // Events up to 16 bars are read, the controller exactly at the part's length too (the note
    // at the end of bar 16 lies outside the part); the two-bar track repeats to 16 bars.
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 2, 0)).size(), 16u);
    const std::vector<Ev> drums = TrackEvents(ImpData, 2, 0);
    EXPECT_NE(std::find(drums.begin(), drums.end(), Ev{16 * 768, 0xB0, 91, 40, 0}), drums.end());
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 2, 2)).size(), 16u);
    EXPECT_EQ(ImpHeaders(2, 0).LengthBars, 16);
}

TEST_F(RolandImport, TiedNotesAreOneNote) {
    PutTrack(2, 3, {{0, 0x90, 60, 100, 1536}}, 960);   // 960 Roland ticks: four pieces
    ASSERT_TRUE(Import());
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 2, 3)), (std::vector<Ev>{{0, 0x90, 60, 100, 1536}}));
}

TEST_F(RolandImport, FaultyFilesFailWithoutACrash) {
    Bytes image;
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    ASSERT_TRUE(Import(&image));
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        bool imports;
    };
    const std::vector<Case> cases = {
        {"tempo word 0", 20, 0, false},   // (and 21 below)
        {"numerator 0 in the Original", 24 + 4 * 1, 0, false},
        {"a pointer beyond the file", 58 + 4 * (48 * 2 + 3) + 2, 0x01, false},
    };
    for (const Case& c : cases) {
        Bytes bad = image;
        bad[c.at] = c.value;
        if (c.at == 20) bad[21] = 0;
        EXPECT_EQ(Import(&bad), c.imports) << c.what;
    }
    // A file of another model: the message and no import.
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(Import(&image, kRolandE86Model));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find(ModelNames[8]), std::string::npos);
}

TEST_F(RolandImport, ProgramChangesKeepTheirThreeBytes) {
    // Selector 2, program 33, variation 5: the import keeps program, variation and selector
    // where the GS mapping reads them (data1, data2, the high length word).
    PutTrack(2, 1, {{0, 0xC0, 33, 5, 2}, {0, 0x90, 36, 100, 96}}, 480);
    ASSERT_TRUE(Import());
    const TrackHeader& h = ImpData.Header(2, 1);
    std::vector<std::array<int, 3>> programs;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = ImpData.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0xC0) programs.push_back({e.Data1, e.Data2, e.LengthHigh});
    }
    EXPECT_EQ(programs, (std::vector<std::array<int, 3>>{{33, 5, 2}}));
}

TEST_F(RolandImport, ShortTracksRepeatAndAreCutAtThePartEnd) {
    // A part of four bars (drums) with a three-bar track: the repetition starts at bar 4 and is
    // cut at the part's end, in a main part and in a fill; the copy of the controller at bar 2
    // would land right on the part's end and is cut too. An intro or ending track that
    // divides its part repeats too.
    struct Case {
        const char* what;
        std::uint8_t part;
        std::vector<std::int32_t> times;   // of the notes and of the controller
    };
    const std::vector<Case> cases = {
        {"Original Basic", 2, {0, 768, 1536, 2304}},
        {"Fill to Variation Advanced", 9, {0, 768, 1536, 2304}},
        {"Ending Basic, not dividing", 10, {0, 768, 1536}},
    };
    const Ev controller{768, 0xB0, 91, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rolandtest::SetUpDestination(kRolandG800Model);
        PutTrack(c.part, 0, {{0, 0x90, 36, 100, 8}, {2304, 0x90, 38, 100, 8}}, 1920);
        PutTrack(c.part, 2, {{0, 0x90, 60, 100, 96}, controller, {1536, 0x90, 62, 100, 96}}, 1440);
        ASSERT_TRUE(Import());
        std::vector<std::int32_t> times;
        for (const Ev& e : TrackEvents(ImpData, c.part, 2))
            if ((e.status & 0xF0) == 0x90 || (e.status == controller.status && e.data1 == controller.data1 && e.data2 == controller.data2))
                times.push_back(e.time);
        EXPECT_EQ(times, c.times);
    }
    rolandtest::SetUpDestination(kRolandG800Model);
    PutTrack(0, 0, {{0, 0x90, 36, 100, 8}, {2304, 0x90, 38, 100, 8}}, 1920);
    PutTrack(0, 2, {{0, 0x90, 60, 100, 96}}, 960);
    ASSERT_TRUE(Import());
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 0, 2)).size(), 2u);
}

// A track of another file may hold an event on its own end tick (our writer gives such a
// track a bar more). Copied by the repetition, that event lands on the part's end tick when
// the copies fill the part exactly: nothing is cut then, and the copy stays, as the event
// itself stays on its track's end.
TEST_F(RolandImport, AnEventOnAShortTracksEndTickIsCopiedOntoThePartsEnd) {
    const Ev controller{1536, 0xB0, 91, 40};
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}, {2304, 0x90, 38, 100, 8}}, 1920);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}, {768, 0x90, 62, 100, 96}, controller}, 960);
    Bytes image = rolandtest::SaveImage();
    DestinationModel = kRolandG800Model;
    // The track ends right at the controller: its delta becomes 0 and the end event follows it.
    std::int32_t lengthAt = 0;
    GetRolandTrackLength(image, 1, 0, 2, 0, &lengthAt);
    PutU16BE(image, static_cast<std::size_t>(lengthAt), 960);
    std::size_t at = static_cast<std::size_t>(GetRolandTrackPointer(image, 1, 0, 2, 0));
    while (at + 12 <= image.size() && !(image[at + 1] == 230 && image[at + 3] == 0 && image[at + 4] == 91)) at += 6;
    ASSERT_LE(at + 12, image.size());
    image[at] = 0;
    for (std::size_t k = 0; k < 6; ++k) image[at + 6 + k] = k == 1 ? 143 : 0;
    ASSERT_TRUE(Import(&image));
    std::vector<std::int32_t> times;
    for (const Ev& e : TrackEvents(ImpData, 2, 2))
        if ((e.status & 0xF0) == 0x90 || (e.status == controller.status && e.data1 == controller.data1 && e.data2 == controller.data2))
            times.push_back(e.time);
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 768, 1536, 1536, 2304, 3072}));
}

TEST_F(RolandImport, AnEndEventInTheLastBytesOfTheFileIsRead) {
    // Original Advanced, track 7 is the last track the writer puts into the file: one bar in
    // a part of two. The file is cut right after its end event (its size says so): the end
    // event still gives the track its length, so it repeats. A bass track of many notes makes
    // the file longer than the header the import fills up to, so that the end event is read
    // from the file's own last bytes.
    PutTrack(3, 0, {{0, 0x90, 36, 100, 8}, {768, 0x90, 38, 100, 8}}, 960);
    std::vector<Ev> bass;
    for (int i = 0; i < 190; ++i) bass.push_back({8 * i, 0x90, static_cast<std::uint8_t>(36 + i % 12), 100, 4});
    PutTrack(3, 1, bass, 960);
    PutTrack(3, 7, {{0, 0x90, 60, 100, 96}}, 480);
    Bytes image = rolandtest::SaveImage();
    DestinationModel = kRolandG800Model;
    std::int32_t sizeAt = 0;
    const std::int32_t pointer = GetRolandTrackPointer(image, 1, 1, 7, 0);
    GetRolandTrackSize(image, 1, 1, 7, 0, &sizeAt);
    ASSERT_GT(pointer, 0);
    ASSERT_EQ(static_cast<std::size_t>(pointer + GetRolandTrackSize(image, 1, 1, 7, 0)), image.size()) << "not the last track";
    std::size_t end = static_cast<std::size_t>(pointer);
    while (end + 6 <= image.size() && image[end + 1] != 143) end += 6;
    image.resize(end + 6);
    PutU16LE(image, static_cast<std::size_t>(sizeAt), static_cast<std::int32_t>(image.size()) - pointer);
    ASSERT_GT(image.size(), 4097u);
    ASSERT_TRUE(Import(&image));
    const std::vector<Ev> notes = {{0, 0x90, 60, 100, 96}, {768, 0x90, 60, 100, 96}};
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 3, 7)), notes);
}

// The bounds of the native load: a track is read up to and including its end tick, to the
// last byte of the file, and a short main track repeats up to (not onto) the part's end.
TEST_F(RolandImport, TheLoadReadsEveryEventWithinItsBounds) {
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}, {768, 0x90, 38, 100, 8}}, 960);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    PutTrack(10, 0, {{0, 0x90, 36, 100, 8}}, 480);
    PutTrack(10, 3, {{0, 0x90, 64, 100, 96}, {1536, 0xB0, 91, 40, 0}}, 960);
    PutTrack(3, 0, {{0, 0x90, 36, 100, 8}}, 480);
    PutTrack(3, 7, {{0, 0x90, 60, 100, 96}, {384, 0x90, 62, 100, 96}}, 480);
    Bytes image = rolandtest::SaveImage();
    DestinationModel = kRolandG800Model;
    // Our writer gives a track a bar more for an event on its last tick; another file's
    // track ends on it.
    std::int32_t lengthAt = 0;
    ASSERT_EQ(GetRolandTrackLength(image, 5, 0, 3, 0, &lengthAt), 1440);
    PutU16BE(image, static_cast<std::size_t>(lengthAt), 960);
    // Original Advanced, track 7 is the last track in the file: cut it before its end event,
    // so that its last note lies in the file's last 6 bytes.
    std::int32_t sizeAt = 0;
    const std::int32_t pointer = GetRolandTrackPointer(image, 1, 1, 7, 0);
    GetRolandTrackSize(image, 1, 1, 7, 0, &sizeAt);
    ASSERT_GT(pointer, 0);
    ASSERT_EQ(static_cast<std::size_t>(pointer + GetRolandTrackSize(image, 1, 1, 7, 0)), image.size()) << "not the last track";
    std::size_t end = static_cast<std::size_t>(pointer);
    while (end + 6 <= image.size() && image[end + 1] != 143) end += 6;
    image.resize(end);
    ASSERT_GT(image.size(), 4097u);
    ASSERT_EQ(image[image.size() - 5], 62) << "a note in the last 6 bytes";
    PutU16LE(image, static_cast<std::size_t>(sizeAt), static_cast<std::int32_t>(image.size()) - pointer);
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 3, 7)), (std::vector<Ev>{{0, 0x90, 60, 100, 96}, {384, 0x90, 62, 100, 96}}));
    // A one-bar track of a two-bar Original: its copy lands on bar 2, none on the part's end.
    EXPECT_EQ(NotesOf(TrackEvents(StyleData, 2, 2)), (std::vector<Ev>{{0, 0x90, 60, 100, 96}, {768, 0x90, 60, 100, 96}}));
    // An event on its track's end tick is read.
    const std::vector<Ev> ending = TrackEvents(StyleData, 10, 3);
    EXPECT_NE(std::find(ending.begin(), ending.end(), Ev{1536, 0xB0, 91, 40, 0}), ending.end());
}

// A pointer that leads to no whole track (before the data area, or into another track's
// block where no end event closes it) refuses the file before anything of it is taken.
TEST_F(RolandImport, APointerThatLeadsToNoWholeTrackRefusesTheFile) {
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}}, 480);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}, {192, 0x90, 62, 100, 96}, {384, 0x90, 64, 100, 96}}, 480);
    const Bytes good = rolandtest::SaveImage();
    DestinationModel = kRolandG800Model;
    std::int32_t at = 0;
    const std::int32_t pointer = GetRolandTrackPointer(good, 1, 0, 2, 0, &at);
    ASSERT_GT(pointer, 0);
    const std::int32_t size = GetRolandTrackSize(good, 1, 0, 2, 0);
    EXPECT_EQ(RolandTrackWithoutEnd(good, kRolandG800Model), -1);
    const std::uint32_t damaged[] = {100, static_cast<std::uint32_t>(pointer + 3)};
    for (const std::uint32_t moved : damaged) {
        SCOPED_TRACE(moved);
        Bytes image = good;
        PutU32LE(image, static_cast<std::size_t>(at), moved);
        if (static_cast<std::int32_t>(moved) > pointer) PutU16LE(image, 2362 + (static_cast<std::size_t>(at) - 58) / 2, size - 6);
        EXPECT_GE(RolandTrackWithoutEnd(image, kRolandG800Model), 0);
        StyleName = "KEPT";
        EXPECT_FALSE(rolandtest::LoadImage(image, kRolandG800Model));
        EXPECT_EQ(StyleName, "KEPT");
    }
}

TEST_F(RolandImport, NotesOfLengthZeroLastEightTicksOnTheDrumTrackAndGoElsewhere) {
    PutTrack(2, 0, {{0, 0x90, 36, 100, 8}, {384, 0x90, 38, 100, 8}}, 480);
    PutTrack(2, 2, {{0, 0x90, 60, 100, 0}, {384, 0x90, 64, 100, 96}}, 480);
    Bytes image = rolandtest::SaveImage();
    DestinationModel = kRolandG800Model;
    // The drum notes are written with a duration of 1 tick: set the first one's to 0.
    const std::int32_t pointer = GetRolandTrackPointer(image, 1, 0, 0, 0);
    ASSERT_GT(pointer, 0);
    std::size_t at = static_cast<std::size_t>(pointer);
    while (image[at + 1] != 36) at += 6;
    image[at + 5] = 0;
    ASSERT_TRUE(Import(&image));
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 2, 0)), (std::vector<Ev>{{0, 0x90, 36, 100, 8}, {384, 0x90, 38, 100, 2}}));
    EXPECT_EQ(NotesOf(TrackEvents(ImpData, 2, 2)), (std::vector<Ev>{{384, 0x90, 64, 100, 96}}));
}

TEST_F(RolandImport, MeasureWordsGiveTheTimeSignature) {
    Bytes image;
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    ASSERT_TRUE(Import(&image));
    struct Case {
        const char* what;
        std::uint8_t numerator, exponent;
        bool imports;
        int bars;   // of the one-bar 4/4 track (768 ticks) in the part's own measure
    };
    const std::vector<Case> cases = {
        {"6/8", 6, 3, true, 2},    {"3/4", 3, 2, true, 2},          {"2/2", 2, 1, true, 1},
        {"4/64", 4, 6, true, 16},  {"4/128", 4, 7, false, 0},       {"4/2^200", 4, 200, false, 0},
        {"0/4", 0, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = image;
        for (const std::size_t at : {24u + 4 * 1, 24u + 4 * 1 + 2}) {   // both levels of the Original
            bad[at] = c.numerator;
            bad[at + 1] = c.exponent;
        }
        EXPECT_EQ(Import(&bad), c.imports);
        if (c.imports) {
            EXPECT_EQ(ImpHeaders(2, 0).LengthBars, c.bars);
        }
    }
}

// A saved style cut short, of either kind: the load and the import refuse it with the damaged-file
// message naming the file, and the load leaves the style in memory as it was. The whole file
// (and the same file with bytes after its end) still reads.
TEST(RolandCutShortFile, IsRefusedByTheLoadAndTheImport) {
    for (const std::uint8_t model : {kRolandG800Model, kRolandG1000Model}) {
        SCOPED_TRACE(static_cast<int>(model));
        rolandtest::SetUpDestination(model);
        PutTrack(2, 2, {{0, 0x90, 60, 100, 96}, {384, 0x90, 64, 100, 96}}, 480);
        PutTrack(10, 0, {{0, 0x90, 36, 100, 8}}, 480);
        const Bytes whole = rolandtest::SaveImage();
        const std::size_t dataStart = static_cast<std::size_t>(RolandDataStart(model));
        ASSERT_GT(whole.size(), dataStart + 12);
        Bytes longer = whole;
        longer.resize(whole.size() + 100, 0);
        const std::string keptName = StyleName = "KEPT    ";
        struct Cut {
            const char* what;
            std::size_t length;
            bool reads;
        };
        const std::vector<Cut> cuts = {
            {"the header only", 200, false},
            {"inside the pointer table", model >= kRolandG1000Model ? 2000u : 600u, false},
            {"at the start of the data area", dataStart, false},
            {"inside the first track", dataStart + 12, false},
            {"one byte short", whole.size() - 1, false},
            {"whole", whole.size(), true},
        };
        for (const Cut& c : cuts) {
            SCOPED_TRACE(c.what);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
            EXPECT_EQ(RolandImageIsCutShort(cut, model), !c.reads);
            Fake().dialogs.messages.clear();
            StyleName = keptName;
            EXPECT_EQ(rolandtest::LoadImage(cut, model, "/test/CUT"), c.reads);
            if (!c.reads) {
                EXPECT_EQ(StyleName, keptName);
                ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
                EXPECT_NE(Fake().dialogs.messages.back().text.find(MessageTexts[201]), std::string::npos);
                EXPECT_NE(Fake().dialogs.messages.back().text.find("CUT.ST"), std::string::npos);
            }
            Fake().dialogs.messages.clear();
            CurrentFileName = std::string("/test/CUT") + (model >= kRolandG1000Model ? ".STH" : ".STL");
            DestinationModel = 33;
            SourcePartCount = 12;
            ImpChordGroups = 3;
            EXPECT_EQ(ImportRolandImage(model, cut, false) != 0, c.reads);
            if (!c.reads) {
                ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
                EXPECT_NE(Fake().dialogs.messages.back().text.find("CUT.ST"), std::string::npos);
            }
            DestinationModel = model;
        }
        EXPECT_FALSE(RolandImageIsCutShort(longer, model));
    }
    // The empty templates, as shipped, are whole files.
    EXPECT_FALSE(RolandImageIsCutShort(rolandtest::ReadFile(rolandtest::DataFolder() + "/init_rol/INIT.STL"), kRolandE86Model));
    EXPECT_FALSE(RolandImageIsCutShort(rolandtest::ReadFile(rolandtest::DataFolder() + "/init_rol/INIT.STH"), kRolandG1000Model));
}

TEST_F(RolandImport, AnStlFileChosenUnderAnSthModelIsReadAsAG800File) {
    PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    const Bytes image = rolandtest::SaveImage();
    DestinationModel = 33;
    EXPECT_EQ(ImportRolandImage(kRolandVaModel, image, true), kTrue);
    EXPECT_EQ(ImportRolandImage(kRolandVaModel, image, false), kFalse);
}

class RolandGsMapping : public ::testing::Test {
protected:
    void SetUp() override {
        rolandtest::ResetWorld();
        LoadGsSoundNames(rolandtest::DataFolder() + "/system/gs_name.snd");
        DestinationModel = 33;
        ImpHeaders.Dim(12, 30);
        ClearImpData();
        TmpHeaders.Dim(12, 30);
        ClearTmpData();
    }
    std::vector<Ev> Map(std::uint8_t track, const std::vector<MidiEvent>& events, bool drums) {
        EventList list(events.begin(), events.end());
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), track);
        EXPECT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 2, 0, track));
        if (drums) MapRolandDrumsToGs(ImpEvents, 2, 0, track);
        else MapRolandSoundsToGs(ImpEvents, 2, 0, track);
        return TrackEvents(TmpData, 2, track);
    }
    static MidiEvent Program(std::uint8_t program, std::uint8_t variation, std::int16_t selector = 0) {
        MidiEvent e{};
        e.Status = 0xC0, e.Data1 = program, e.Data2 = variation, e.LengthHigh = selector;
        return e;
    }
    static MidiEvent Note(std::uint8_t key, std::int32_t time = 0) {
        MidiEvent e{};
        e.Time = time, e.Status = 0x90, e.Data1 = key, e.Data2 = 100;
        SetNoteLength(e, 10);
        return e;
    }
};

TEST_F(RolandGsMapping, DrumNotesOfTheKits) {
    struct Case {
        std::uint8_t kit, selector, note, gm;
    };
    const std::vector<Case> cases = {
        {0, 0, 26, 85},  {0, 0, 27, 27},  {0, 0, 88, 88},  {0, 0, 89, 40},  {0, 0, 127, 40},   // table A
        {17, 0, 13, 49}, {43, 0, 127, 79},                                                      // table B
        {49, 0, 25, 85}, {49, 0, 99, 77}, {49, 0, 100, 100},                                    // table C
        {50, 0, 25, 35}, {50, 0, 107, 40}, {50, 0, 108, 108}, {51, 3, 31, 35},                  // table D
        {51, 2, 31, 0},  {51, 0, 28, 78},  {51, 0, 97, 97},                                     // table E
        {53, 0, 32, 46}, {53, 0, 96, 39},  {60, 0, 26, 26},  {0, 0, 128 + 26, 85},              // F, none, 7 bits
    };
    for (const Case& c : cases) {
        std::uint8_t note = c.note;
        EXPECT_EQ(MapRolandDrumNote(c.kit, c.selector, note), c.gm) << int(c.kit) << "/" << int(c.selector) << " " << int(c.note);
        EXPECT_EQ(note, c.gm);
    }
}

TEST_F(RolandGsMapping, ProgramsFallBackToSoundsOfTheGsList) {
    // Piano 1 variation 11 does not exist: 8 (Piano 1w) is taken.
    const std::vector<Ev> sound = Map(2, {Program(0, 11, 2), Note(60)}, false);
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_EQ(sound[0], (Ev{0, 0xC0, 0, 8, 0}));
    // Variation 3 of a program without variations falls back to 0.
    EXPECT_EQ(Map(3, {Program(40, 3), Note(60)}, false)[0], (Ev{0, 0xC0, 40, 0, 0}));
    // Kit 5 is not a GS kit: the nearest lower kit, Standard (0); the notes follow the file's
    // kit 5 (table B: 26 is a snare, 38).
    const std::vector<Ev> drums = Map(0, {Program(5, 0), Note(26)}, true);
    EXPECT_EQ(drums[0], (Ev{0, 0xC0, 0, 0, 0}));
    EXPECT_EQ(drums[1].data1, 38);
    // Kit 51 becomes kit 0 ...
    const std::vector<Ev> kit51 = Map(0, {Program(51, 0, 2), Note(31)}, true);
    EXPECT_EQ(kit51[0].data1, 0);
    // ... unless the oriental kit is kept for a GEM WK destination: kit and notes stay.
    DestinationModel = 18;
    WkOrientalKit = kTrue;
    const std::vector<Ev> oriental = Map(0, {Program(51, 0, 2), Note(31)}, true);
    EXPECT_EQ(oriental[0].data1, 51);
    EXPECT_EQ(oriental[1].data1, 31);
}

TEST_F(RolandGsMapping, TracksWithoutNotesBecomeEmptyAndTheBassMayRise) {
    EXPECT_TRUE(Map(4, {Program(0, 0)}, false).empty());
    RolandBassUp = kTrue;
    const std::vector<Ev> bass = Map(1, {Program(33, 0), Note(24), Note(31, 10)}, false);
    ASSERT_EQ(bass.size(), 3u);
    EXPECT_EQ(bass[1].data1, 36);
    EXPECT_EQ(bass[2].data1, 31);
}

TEST_F(RolandGsMapping, ASearchWithoutFallbackEnds) {
    // A GS list without any sound: every search ends and the event keeps its numbers.
    ResetSoundListState();
    const std::vector<Ev> drums = Map(0, {Program(40, 3), Note(60)}, true);
    EXPECT_EQ(drums[0], (Ev{0, 0xC0, 40, 3, 0}));
    const std::vector<Ev> high = Map(2, {Program(200, 3), Note(60)}, false);
    EXPECT_EQ(high[0].data1, 200);
}

TEST(RolandDefaults, PanReverbChorusByTrack) {
    rolandtest::ResetWorld();
    TracksPerChord = 8;
    const std::vector<std::array<int, 5>> cases = {
        // track, program, pan, reverb, chorus
        {0, 0, 64, 90, 15},  {1, 0, 64, 70, 20},   {2, 16, 32, 90, 40},  {3, 50, 96, 90, 40},
        {4, 103, 55, 90, 40}, {5, 104, 73, 90, 15}, {6, 0, 10, 90, 15},   {7, 88, 117, 90, 40},
        {9, 17, 64, 70, 20},  // track 9 of a chord group: index 1, but chorus looks at track AND 7
    };
    for (const auto& c : cases) {
        const auto t = static_cast<std::uint8_t>(c[0]);
        EXPECT_EQ(GetRolandDefaultPan(t), c[2]) << c[0];
        EXPECT_EQ(GetRolandDefaultReverb(t), c[3]) << c[0];
        EXPECT_EQ(GetRolandDefaultChorus(t, c[1]), c[4]) << c[0];
    }
}

}  // namespace
}  // namespace qv
