// Reading Kawai files: track headers, items, repetition of short main tracks, the import
// form, loads across the two models, and damaged files.
#include <gtest/gtest.h>

#include "common/bytes.h"
#include "common/fake_platform.h"
#include "convert/format_detection.h"
#include "converter/converter_rules.h"
#include "frame/frame_state.h"
#include "frame/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "makers/kawai/kawai_test_support.h"

namespace qv {
namespace {

using namespace kawaitest;

// A file of a model: the shipped empty template with blocks of our choosing appended.
class KawaiFile {
public:
    // Starts from a copy of the model's template, so the header and the pointers of untouched
    // tracks stay those of a loadable file and a test changes only the tracks it names.
    explicit KawaiFile(std::uint8_t model)
        : model_(model), image_(ReadFile(DataFolder() + (model == kKawaiCpModel ? "/init_kaw/INIT_cp.e51" : "/init_kaw/INIT_z1.al2"))) {}
    // Header bytes: bank, sound, volume, pan, effects, wrap/turn/acc, lower limit.
    KawaiFile& Block(std::uint8_t part, std::uint8_t g, std::uint8_t t, Bytes header, const Bytes& items) {
        // A pointer counts from the start of the track area, not of the file, and is taken before
        // the insert, while the image's size is still the place where the new block will begin.
        // The template's earlier block stays in the image; this track just no longer points at it.
        // Note the order of arguments: Block takes group then track, KawaiPointerPosition track
        // then group.
        const std::int32_t pointer = static_cast<std::int32_t>(image_.size()) - KawaiTrackAreaStart(model_);
        WriteLongBE(image_, KawaiPointerPosition(model_, part, t, g), pointer);
        header.insert(header.end(), items.begin(), items.end());
        image_.insert(image_.end(), header.begin(), header.end());
        return *this;
    }
    // Writes a raw pointer without adding a block, for pointers that lead nowhere. The cast keeps
    // the bit pattern, so 0xFFFFFFFF is written as -1.
    KawaiFile& Pointer(std::uint8_t part, std::uint8_t g, std::uint8_t t, std::uint32_t value) {
        WriteLongBE(image_, KawaiPointerPosition(model_, part, t, g), static_cast<std::int32_t>(value));
        return *this;
    }
    const Bytes& Image() const { return image_; }

private:
    std::uint8_t model_;
    Bytes image_;
};

// A header that asks for nothing special: bank 0, sound 0, volume 100, centre pan, no effects.
const Bytes kPlain = {0, 0, 100, 64, 0, 0, 0};
// One bar of 4/4 with a note on every beat start given.
Bytes Bars(int bars, std::uint8_t note) {
    Bytes items;
    for (int b = 0; b < bars; ++b) {
        // 0xFA with its time signature byte opens the bar, then comes one note item: key, offset
        // 0, length 48, velocity 100. Each 0xF8 moves on one beat, so three of them fill the four
        // beats. The reader doubles offsets and lengths, and a 4/4 bar is 768 ticks, so two bars
        // give notes at 0 and 768.
        items.insert(items.end(), {0xFA, 0x03, note, 0, 48, 100, 0xF8, 0xF8, 0xF8});
    }
    // The end mark comes once, after the last bar; with bars 0 the result is this mark alone.
    items.push_back(0xFC);
    return items;
}

// Gives the start times of the note events in buffer order, without sorting, so a repetition
// stored in the wrong order shows up as a difference.
std::vector<std::int32_t> NoteTimes(const EventBuffer& buffer, int part, int slot) {
    std::vector<std::int32_t> times;
    for (const Ev& e : TrackEvents(buffer, part, slot))
        if ((e.status & 0xF0) == 0x90) times.push_back(e.time);
    return times;
}

// Tracks 0 and 3 of one part get blocks of different lengths, so the short one is read once before
// the long one and once after it. The part's length is that of its longest track, and a main track
// is repeated only when its own length divides it.
TEST(KawaiPartReader, RepeatsShortMainTracksToThePartLength) {
    struct Case {
        const char* what;
        std::uint8_t part;
        int bars0, bars3;
        std::vector<std::int32_t> track0;   // note times of tracks 0 and 3 after the load
        std::vector<std::int32_t> track3;
        std::int32_t partLength;
        bool logged;
    };
    // With 1 bar against 2, the short track's note at 0 is copied to 768 and both tracks last 1536
    // ticks. With 3 against 2, 1536 does not divide 2304, so the shorter track keeps its two notes
    // and the part still lasts 2304.
    const Case cases[] = {
        {"short track first: repeated in the second pass", 0, 1, 2, {0, 768}, {0, 768}, 1536, false},
        {"long track first", 1, 2, 1, {0, 768}, {0, 768}, 1536, false},
        {"3 bars against 2: no repetition, logged", 2, 3, 2, {0, 768, 1536}, {0, 768}, 2304, true},
        {"main 6 (part 5) is never logged", 5, 3, 2, {0, 768, 1536}, {0, 768}, 2304, false},
        {"a fill is never repeated", 7, 2, 1, {0, 768}, {0}, 1536, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kKawaiZ1000Model);
        KawaiFile file(kKawaiZ1000Model);
        file.Block(c.part, 0, 0, kPlain, Bars(c.bars0, 36)).Block(c.part, 0, 3, kPlain, Bars(c.bars3, 60));
        ASSERT_TRUE(LoadImage(file.Image(), kKawaiZ1000Model));
        EXPECT_EQ(NoteTimes(StyleData, c.part, 0), c.track0);
        EXPECT_EQ(NoteTimes(StyleData, c.part, 3), c.track3);
        // The length belongs to the part, so the six tracks without a block of their own must
        // carry it as well.
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(StyleHeaders(c.part, t).LengthTicks, c.partLength) << "track " << t;
            EXPECT_EQ(StyleHeaders(c.part, t).LengthBars, c.partLength / 768);
        }
        // The fourth case expects false right after the third expects true, so the flag has to be
        // cleared between two cases.
        EXPECT_EQ(MappingWarningShown, c.logged);
    }
}

TEST(KawaiPartReader, ReadsTheItemsOfABlock) {
    struct Case {
        const char* what;
        std::uint8_t track;
        Bytes items;
        std::vector<Ev> events;
    };
    // Offsets and lengths come out doubled: 10 and 200 become 20 and 400. In the third case the
    // bank values 121 and 3 make no events of their own but travel with both program changes, and
    // the channel digit of 0xB5, 0xC7 and 0xEF is dropped. Events keep the file's order, so the
    // note at 0 follows the program at 2. In the 6/8 case one 0xF8 gives 96 and the offset 1 adds
    // 2, hence 98.
    const Case cases[] = {
        {"controllers without a note leave the track empty", 3, {0xFA, 0x03, 0xB0, 0, 7, 90, 0xF8, 0xF8, 0xF8, 0xFC}, {}},
        {"drum notes keep the length the file holds", 0, {0xFA, 0x03, 36, 10, 200, 100, 0xF8, 0xF8, 0xF8, 0xFC},
         {{20, 0x90, 36, 100, 400}}},
        {"any channel of a code; bank values remembered", 3,
         {0xFA, 0x03, 0xB5, 0, 0, 121, 0xB5, 0, 32, 3, 0xC7, 0, 9, 0xC7, 1, 10, 60, 0, 10, 100, 0xEF, 2, 5, 6, 0xFC},
         {{0, 0xC0, 9, 121, 3}, {2, 0xC0, 10, 121, 3}, {0, 0x90, 60, 100, 20}, {4, 0xE0, 5, 6}}},
        {"an unknown code ends the track", 3, {0xFA, 0x03, 60, 0, 10, 100, 0x90, 0xFF, 0xFF, 60, 0, 10, 100, 0xFC},
         {{0, 0x90, 60, 100, 20}}},
        {"a 6/8 bar counts beats of 96 ticks", 3, {0xFA, 0x25, 0xF8, 60, 1, 10, 100, 0xF8, 0xF8, 0xF8, 0xF8, 0xFC},
         {{98, 0x90, 60, 100, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kKawaiZ1000Model);
        KawaiFile file(kKawaiZ1000Model);
        // Part 7 is a fill on the Z1000, which is not repeated, so the events compared are those
        // of the items alone.
        file.Block(7, 0, c.track, kPlain, c.items);
        ASSERT_TRUE(LoadImage(file.Image(), kKawaiZ1000Model));
        EXPECT_EQ(TrackEvents(StyleData, 7, c.track), c.events);
    }
}

// In a CP file a pointer of -1 or one past the track area means a track without data, and the load
// goes on. The Z1000 test below sends the same two values and expects a refusal, so the two models
// must not share one rule here.
TEST(KawaiPartReader, AbsentPointersReadAsEmptyTracks) {
    SetUpDestination(kKawaiCpModel);
    KawaiFile file(kKawaiCpModel);
    file.Block(6, 0, 3, kPlain, Bars(2, 60)).Pointer(6, 0, 4, 0xFFFFFFFF).Pointer(6, 0, 5, 0x00020001);
    ASSERT_TRUE(LoadImage(file.Image(), kKawaiCpModel));
    EXPECT_EQ(NoteTimes(StyleData, 6, 3), (std::vector<std::int32_t>{0, 768}));
    // An empty track still counts one event, so 1 rather than 0 is the mark of emptiness here.
    EXPECT_EQ(StyleHeaders(6, 4).EventCount, 1);
    EXPECT_EQ(StyleHeaders(6, 5).EventCount, 1);
    // The empty track takes the length of the two bars on track 3: 2 * 768 = 1536.
    EXPECT_EQ(StyleHeaders(6, 5).LengthTicks, 1536);
}

// A Z1000 file points every track at a block: a pointer past the track area is damage, and
// the file is refused whole rather than read with that track empty.
TEST(KawaiPartReader, AZ1000PointerPastTheTrackAreaRefusesTheFile) {
    for (const std::uint32_t pointer : {0xFFFFFFFFu, 0x00020001u}) {
        SCOPED_TRACE(pointer);
        SetUpDestination(kKawaiZ1000Model);
        KawaiFile file(kKawaiZ1000Model);
        // Track 3 is sound and only track 4 is damaged: one bad pointer is enough to refuse the
        // file.
        file.Block(6, 0, 3, kPlain, Bars(2, 60)).Pointer(6, 0, 4, pointer);
        EXPECT_FALSE(LoadImage(file.Image(), kKawaiZ1000Model));
    }
}

TEST(KawaiPartReader, EffectLevelsStayInTheDestinationsRange) {
    struct Case {
        const char* what;
        std::uint8_t fileModel, destination;
        std::uint8_t effects;
        int chorus, reverb;
    };
    // A CP file packs two levels into the byte, reverb in the high digit and chorus in the low
    // one: 0x93 is reverb 9, chorus 3. A Z1000 file has two switches, bit 0 for reverb and bit 1
    // for chorus. Going to the Z1000, the first two cases fix the threshold: 3 and 9 switch on, 2
    // and 8 do not. Going to the CP, a set switch becomes exactly those lowest "on" levels, so a
    // trip there and back keeps it.
    const Case cases[] = {
        {"CP into Z1000: chorus 3, reverb 9 are on", kKawaiCpModel, kKawaiZ1000Model, 0x93, 1, 1},
        {"CP into Z1000: chorus 2, reverb 8 are off", kKawaiCpModel, kKawaiZ1000Model, 0x82, 0, 0},
        {"Z1000 into CP: chorus on is 3, reverb on is 9", kKawaiZ1000Model, kKawaiCpModel, 0x03, 3, 9},
        {"Z1000 into CP: chorus alone", kKawaiZ1000Model, kKawaiCpModel, 0x02, 3, 0},
        {"CP into CP: levels as they are", kKawaiCpModel, kKawaiCpModel, 0xF7, 7, 15},
        {"Z1000 into Z1000: the two switches", kKawaiZ1000Model, kKawaiZ1000Model, 0x01, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.destination);
        KawaiFile file(c.fileModel);
        // Main 1, track 3 in both layouts.
        file.Block(0, 0, 3, {0, 0, 100, 64, c.effects, 0x79, 40}, Bars(1, 60));
        ASSERT_TRUE(LoadImage(file.Image(), c.fileModel));
        const TrackHeader& h = StyleHeaders(0, 3);
        EXPECT_EQ(h.Chorus, c.chorus);
        EXPECT_EQ(h.Reverb, c.reverb);
        // The header byte 0x79 holds three values: 7 in the high digit, then the low digit 9,
        // binary 10 01, gives turn 2 and mode 1.
        EXPECT_EQ(h.ModelParam, 7);    // wrap key
        EXPECT_EQ(h.ModelParam1, 2);   // turn
        EXPECT_EQ(h.ModelParam2, 1);   // accompaniment mode
        EXPECT_EQ(h.ModelParam3, 40);  // lower limit
    }
}

TEST(KawaiPartReader, CorrectsSoundsTheListLacks) {
    struct Case {
        const char* what;
        std::uint8_t model;
        const char* device;
        std::uint8_t track, bank, sound;
        int wantBank, wantSound;
    };
    // The wanted values depend on the device as well as on the model, and tracks 0 and 1 follow
    // the drum rules. Kit 17 goes down to 16, the multiple of 8 below it, while 25 is past that
    // range and stays. The file's bank 5 is dropped for both drum kits.
    const Case cases[] = {
        {"GM2 bank found through the table", kKawaiZ1000Model, "CP110", 3, 10, 0, 8, 0},
        {"no table row: bank 0", kKawaiZ1000Model, "CP110", 3, 13, 0, 0, 0},
        {"a sound the list holds stays", kKawaiZ1000Model, "CP110", 3, 8, 0, 8, 0},
        {"CP205 skips the table: bank 8, then 0", kKawaiCpModel, "CP205/185/175/155", 3, 10, 0, 0, 0},
        {"Z1000 drum kit below 24 in steps of 8", kKawaiZ1000Model, "CP110", 0, 5, 17, 0, 16},
        {"Z1000 drum kit 25 stays", kKawaiZ1000Model, "CP110", 1, 5, 25, 0, 25},
        {"CP205 drum tracks carry bank 120", kKawaiCpModel, "CP205/185/175/155", 0, 0, 0, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model, c.device);
        // Rows of three: sound, GM2 bank, GS bank, closed by a row that starts with 255. Sound 0
        // of bank 10 thus maps to bank 8, and bank 13 finds no row.
        ReplaceKawaiGm2Gs = {0, 10, 8, 255, 0, 0};
        KawaiFile file(c.model);
        file.Block(0, 0, c.track, {c.bank, c.sound, 100, 64, 0, 0, 0}, Bars(1, 60));
        ASSERT_TRUE(LoadImage(file.Image(), c.model));
        EXPECT_EQ(StyleHeaders(0, c.track).BankSelectMsb, c.wantBank);
        EXPECT_EQ(StyleHeaders(0, c.track).Sound, c.wantSound);
        // Drum tracks are told from the others by bank LSB 127.
        EXPECT_EQ(StyleHeaders(0, c.track).BankSelectLsb, c.track <= 1 ? 127 : 0);
    }
}

// The import form: five GS events at the start of every track, then the items.
TEST(KawaiImport, TurnsTrackHeadersIntoGsEvents) {
    struct Case {
        const char* what;
        std::uint8_t model, track;
        Bytes header;
        std::uint8_t note;
        std::vector<Ev> events;
    };
    // The five events are the program with its bank, then controllers 7, 10, 93 and 91, in that
    // order and at time 0 before the first note. The CP's chorus 15, its highest, is scaled to
    // 100. A length of 48 becomes 96 on a pitched track but 2 on a drum track. Note 59 moves up to
    // 60 only with mode 0, the low two bits of the sixth header byte, and not on track 2.
    const Case cases[] = {
        {"CP: chorus 15, reverb 0", kKawaiCpModel, 3, {8, 5, 90, 30, 0x0F, 0, 0}, 60,
         {{0, 0xC0, 5, 8}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 100}, {0, 0xB0, 91, 0}, {0, 0x90, 60, 100, 96}}},
        {"Z1000: both switches give 30 and 60", kKawaiZ1000Model, 3, {0, 5, 90, 30, 0x03, 0, 0}, 60,
         {{0, 0xC0, 5, 0}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 30}, {0, 0xB0, 91, 60}, {0, 0x90, 60, 100, 96}}},
        {"drum tracks get bank 0", kKawaiZ1000Model, 0, {8, 25, 90, 30, 0, 0, 0}, 36,
         {{0, 0xC0, 25, 0}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 0}, {0, 0xB0, 91, 0}, {0, 0x90, 36, 100, 2}}},
        {"B raised to C with mode 0", kKawaiZ1000Model, 3, {0, 5, 90, 30, 0, 0x00, 0}, 59,
         {{0, 0xC0, 5, 0}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 0}, {0, 0xB0, 91, 0}, {0, 0x90, 60, 100, 96}}},
        {"B stays with mode 3", kKawaiZ1000Model, 3, {0, 5, 90, 30, 0, 0x03, 0}, 59,
         {{0, 0xC0, 5, 0}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 0}, {0, 0xB0, 91, 0}, {0, 0x90, 59, 100, 96}}},
        {"B stays on track 2", kKawaiZ1000Model, 2, {0, 5, 90, 30, 0, 0x00, 0}, 59,
         {{0, 0xC0, 5, 0}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 0}, {0, 0xB0, 91, 0}, {0, 0x90, 59, 100, 96}}},
        {"a GM2 bank becomes its GS bank", kKawaiZ1000Model, 3, {10, 0, 90, 30, 0, 0, 0}, 60,
         {{0, 0xC0, 0, 8}, {0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 93, 0}, {0, 0xB0, 91, 0}, {0, 0x90, 60, 100, 96}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        DestinationModel = 33;
        ReplaceKawaiGm2Gs = {0, 10, 8, 255, 0, 0};
        InitSourceParas(c.model);
        // Both signatures start at 3 beats so that the checks at the end can tell them apart: the
        // import must change the source's and leave the destination's alone.
        SourceTimeSignature = TimeSignature{3, 2, 4};
        DestinationTimeSignature = TimeSignature{3, 2, 4};
        KawaiFile file(c.model);
        // The same kind of part sits at a different index in each layout: 6 in the CP, 7 in the
        // Z1000.
        const std::uint8_t fill = c.model == kKawaiCpModel ? 6 : 7;
        file.Block(fill, 0, c.track, c.header, {0xFA, 0x43, c.note, 0, 48, 100, 0xF8, 0xF8, 0xFC});
        ASSERT_NE(ImportKawaiImage(c.model, file.Image()), 0);
        EXPECT_EQ(TrackEvents(ImpData, fill, c.track), c.events);
        // The file's time signature (the last track's 4/4) is the source's; the destination's stays.
        EXPECT_EQ(SourceTimeSignature.Numerator, 4);
        EXPECT_EQ(DestinationTimeSignature.Numerator, 3);
        EXPECT_EQ(SourceTempo, 120);
    }
}

TEST(KawaiImport, RefusesTheOtherModelsFile) {
    ResetWorld();
    DestinationModel = 33;
    InitSourceParas(kKawaiZ1000Model);
    EXPECT_EQ(ImportKawaiImage(kKawaiZ1000Model, KawaiFile(kKawaiCpModel).Image()), 0);
    // An assertion rather than an expectation, because the next line indexes the list. Exactly one
    // message is wanted, and it must name the format the file really has.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Kawai CP"), std::string::npos);
}

// Each part of the file carries its own note on track 2, so every copy can be traced.
Bytes TracedFile(std::uint8_t model, const std::string& name) {
    SetUpDestination(model);
    // The notes are 40 to 53 for the first chord group and 60 to 73 for the second, so no two
    // copies share a number. A negative pointer position means the file has no place for that
    // part's group, and such a track is left out.
    for (std::uint8_t p = 0; p < KawaiPartCount(model); ++p)
        for (std::uint8_t g = 0; g < 2; ++g)
            if (KawaiPointerPosition(model, p, 2, g) >= 0)
                PutTrack(p, g, 2, {{0, 0x90, static_cast<std::uint8_t>(40 + p + 20 * g), 100, 96}});
    StyleName = name;
    return SaveImage();
}

// Slots run through the chord groups in blocks of eight, so track 2 of group g is slot g * 8 + 2.
// An empty track gives 0, which cannot be mistaken for a traced note, as those start at 40.
std::uint8_t TracedNote(int part, int g) {
    const std::vector<Ev> events = TrackEvents(StyleData, part, g * 8 + 2);
    return events.empty() ? 0 : events[0].data1;
}

TEST(KawaiLoad, RemapsPartsBetweenTheModels) {
    struct Case {
        const char* what;
        std::uint8_t fileModel, destination;
        std::vector<std::pair<int, int>> parts;   // destination part, file part
        const char* name;
    };
    // The CP has four mains and the Z1000 six, so CP parts 2 and 3 each fill two Z1000 parts:
    // destination part 4 must play note 42, just like part 2. In the other direction some Z1000
    // parts go nowhere, such as 2 and 4, and part 6 fills both 4 and 5.
    const Case cases[] = {
        {"CP file into the Z1000", kKawaiCpModel, kKawaiZ1000Model,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 4}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 8}, {12, 9}, {13, 10}},
         "Eighteen chars CP "},
        {"Z1000 file into the CP", kKawaiZ1000Model, kKawaiCpModel,
         {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {5, 6}, {6, 7}, {7, 8}, {8, 10}, {9, 12}, {10, 13}, {11, 13}},
         "Z1000 NAME  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = TracedFile(c.fileModel, c.name);
        // TracedFile left the file's own model as the destination, so the world is set up afresh
        // before the header template is copied for the comparison after the load.
        SetUpDestination(c.destination);
        std::vector<std::uint8_t> templateHead;
        for (long i = 0; i < 700; ++i) templateHead.push_back(ComposerParaTable.At(0, i));
        ASSERT_TRUE(LoadImage(image, c.fileModel));
        for (const auto& [destinationPart, filePart] : c.parts) {
            SCOPED_TRACE("destination part " + std::to_string(destinationPart));
            EXPECT_EQ(TracedNote(destinationPart, 0), 40 + filePart);
        }
        // Intros and endings bring both chord groups.
        const int intro = c.destination == kKawaiCpModel ? 5 : 6;
        const int fileIntro = c.fileModel == kKawaiCpModel ? 4 : 6;
        // The second group's notes start at 60: the Z1000's intro comes from CP part 4 and must
        // play 64, the CP's part 5 comes from Z1000 part 6 and must play 66.
        EXPECT_EQ(TracedNote(intro, 1), 60 + fileIntro);
        // A file of the other model leaves the destination's header template as it was.
        for (long i = 0; i < 700; ++i) ASSERT_EQ(ComposerParaTable.At(0, i), templateHead[static_cast<std::size_t>(i)]) << i;
        // The name keeps the length it has in the file, 18 characters from a CP and 12 from a
        // Z1000, not the length the destination uses.
        EXPECT_EQ(StyleName.size(), c.destination == kKawaiCpModel ? 12u : 18u);
        EXPECT_EQ(DetectFileFormat(SaveImage()), c.destination);
    }
}

TEST(KawaiLoad, ChecksTheFileBeforeTakingItsHeader) {
    SetUpDestination(kKawaiZ1000Model);
    // A Z1000 file of 557 bytes: every pointer at one empty block right behind the header.
    Bytes small = ReadFile(DataFolder() + "/init_kaw/INIT_z1.al2");
    small.resize(557);
    // The 128 pointers are all 0, which is the first byte of the track area.
    for (std::size_t at = 0; at < 512; at += 4) WriteLongBE(small, static_cast<std::int64_t>(at), 0);
    // Filled with a value other than 0, so that bytes past the short file's end which the load
    // fails to clear stand out. Byte 556 is the last one the file supplies.
    for (long i = 0; i < 1024; ++i) ComposerParaTable.At(0, i) = 0xEE;
    ASSERT_TRUE(LoadImage(small, kKawaiZ1000Model));
    EXPECT_EQ(ComposerParaTable.At(0, 556), small[556]);
    for (long i = 557; i < 1024; ++i) ASSERT_EQ(ComposerParaTable.At(0, i), 0) << i;

    // Shorter than the header: refused with the damaged-file message, naming the file.
    SetUpDestination(kKawaiCpModel);
    // The test supplies the message text itself, so that the search below has known words to find.
    MessageTexts[201] = "The file is damaged or cut short and cannot be read:";
    Bytes cut = ReadFile(DataFolder() + "/init_kaw/INIT_cp.e51");
    cut.resize(699);
    EXPECT_FALSE(LoadImage(cut, kKawaiCpModel));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    const std::string& text = Fake().dialogs.messages.back().text;
    EXPECT_NE(text.find("damaged or cut short"), std::string::npos) << text;
    EXPECT_NE(text.find("STYLE.E51"), std::string::npos) << text;
}

TEST(KawaiLoad, EveryPrefixOfAFileIsRefusedOrRead) {
    for (std::uint8_t model : {kKawaiZ1000Model, kKawaiCpModel}) {
        const Bytes image = TracedFile(model, "Prefix");
        // Coarse steps over the header, then byte by byte from 814 on (22 * 37), so each item of
        // the tracks gets cut at each of its bytes. The single steps also make sure the loop ends
        // exactly on the full size, which the checks for the whole file need.
        for (std::size_t n = 0; n <= image.size(); n += (n < 800 ? 37 : 1)) {
            SetUpDestination(model);
            // A vector of its own, so a read past the cut leaves the allocation instead of landing
            // in the rest of the image.
            const Bytes prefix(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
            const bool loaded = LoadImage(prefix, model);
            const bool headerCut = n < static_cast<std::size_t>(KawaiTrackAreaStart(model));
            if (headerCut) {
                EXPECT_FALSE(loaded) << n;
            }
            // Between the header and the full size no result is fixed, since a cut may or may not
            // damage a track; there the load only has to return.
            if (n == image.size()) {
                EXPECT_TRUE(loaded);
            }
            // The load has changed the shared state, so the import of the same prefix starts from
            // a fresh world, with another maker's model as the destination.
            ResetWorld();
            DestinationModel = 33;
            InitSourceParas(model);
            const bool imported = ImportKawaiImage(model, prefix) != 0;
            if (headerCut) {
                EXPECT_FALSE(imported) << n;
            }
            if (n == image.size()) {
                EXPECT_TRUE(imported);
            }
        }
    }
}

}  // namespace
}  // namespace qv
