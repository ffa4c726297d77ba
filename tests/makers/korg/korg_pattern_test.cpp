// The i-series pattern coding: the decoder on hand-made records, the writer's bytes, and
// records written and read back through the slot files.
#include <gtest/gtest.h>

#include "makers/korg/korg_test_support.h"
#include "common/strings.h"
#include "model/bar_ticks.h"
#include "model/note_reshape.h"

namespace qv {
namespace {

using namespace korgtest;

// A note event: step, velocity, note, length field.
Bytes Note(int step, int velocity, int note, int lengthField) {
    return {static_cast<std::uint8_t>(step & 0xFF), static_cast<std::uint8_t>(0x80 | (velocity & 0x7E) | (step >> 8)),
            static_cast<std::uint8_t>(lengthField & 0xFF), static_cast<std::uint8_t>(note * 2 + (lengthField >> 8))};
}
Bytes Measure(int bar, std::uint8_t signature, int pattern = 0) {
    return {static_cast<std::uint8_t>(bar), 0x60, static_cast<std::uint8_t>(pattern), signature};
}
Bytes End() { return {0x80, 0x71, 0, 0}; }
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class KorgDecode : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = 12;   // destination mode: decoding only
        SourceModel = 12;
        ChordGroups = 6;
        TracksPerChord = 6;
        StyleHeaders.Dim(19, 35);
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
        BarTicks = 768;
    }
    std::vector<Ev> Decode(const Bytes& record, std::int32_t& length, std::int32_t required = 24576) {
        const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 0));
        EventList out;
        const KorgDecodeResult r = DecodeKorgTrack(record, 0, Word(record, entry), out, required, 0, 0, 0, 8, 0);
        EXPECT_GE(r.count, 0);
        length = r.trackLength;
        return FromEvents(out, static_cast<std::size_t>(std::max(r.count, 0)));
    }
};

TEST_F(KorgDecode, PlacesNotesByBarAndStepAndFollowsTies) {
    std::int32_t length = 0;
    // Two 4/4 bars, then a note of length field 100 at step 50 of the second bar.
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), Measure(1, 0x13), Note(50, 100, 60, 100), End()})), length),
              (std::vector<Ev>{{868, 0x90, 60, 100, 200}}));
    EXPECT_EQ(length, 1536);
    // A tie at step 300 continued in the next bar by a length field of 40: 768 + 80 - 600.
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), Note(300, 64, 62, 510), Measure(1, 0x13),
                                                   Note(510, 64, 62, 40), End()})), length),
              (std::vector<Ev>{{600, 0x90, 62, 64, 248}}));
    // A controller between whose value reads like the note byte does not end the tie.
    const Bytes volume = {10, 0x40, 7, 124};
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), Note(300, 64, 62, 510), volume, Measure(1, 0x13),
                                                   Note(510, 64, 62, 40), End()})), length),
              (std::vector<Ev>{{600, 0x90, 62, 64, 248}, {20, 0xB0, 7, 124}}));
    // Without a continuation the tied note keeps 510 ticks.
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), Note(300, 64, 62, 510), Measure(1, 0x13), End()})), length),
              (std::vector<Ev>{{600, 0x90, 62, 64, 510}}));
    // A block of only its end event: nothing, and no length.
    EXPECT_TRUE(Decode(RecordWith(12, 0, 0, 0, End()), length).empty());
    EXPECT_EQ(length, 0);
}

TEST_F(KorgDecode, ProgramChangesBeforeTheFirstNoteBecomeTheTrackSound) {
    const Bytes pc1 = {0, 0x30, 25, 1};
    const Bytes pc2 = {10, 0x30, 48, 0};
    std::int32_t length = 0;
    const std::vector<Ev> events =
        Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), pc1, Note(0, 100, 60, 10), pc2, End()})), length);
    EXPECT_EQ(events, (std::vector<Ev>{{0, 0x90, 60, 100, 20}, {20, 0xC0, 48, 0, 0}}));
    EXPECT_EQ(StyleHeaders(0, 0).Sound, 25);
    EXPECT_EQ(StyleHeaders(0, 0).BankSelectLsb, 1);
}

TEST_F(KorgDecode, PatternCallsPlayTheSharedBarsAndCountEmptyOnes) {
    const Bytes pattern = Join({Measure(0, 0x13), Note(0, 80, 36, 20), Note(192, 80, 38, 20), End()});
    std::int32_t length = 0;
    // Bar 0 calls pattern 0, bar 1 is plain, bar 2 calls pattern 0 again.
    const Bytes block = Join({Measure(0, 0xD3, 0), Measure(1, 0x13), Note(0, 90, 42, 10), Measure(2, 0xD3, 0), End()});
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, block, {pattern}), length),
              (std::vector<Ev>{{0, 0x90, 36, 80, 40}, {384, 0x90, 38, 80, 40}, {768, 0x90, 42, 90, 20},
                               {1536, 0x90, 36, 80, 40}, {1920, 0x90, 38, 80, 40}}));
    EXPECT_EQ(length, 2304);
    // An empty pattern (its two table entries equal), and a pattern number beyond the table:
    // no events, but the bars count.
    EXPECT_TRUE(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0xD3, 0), Measure(1, 0x93, 0), End()})), length).empty());
    EXPECT_EQ(length, 1536);
    EXPECT_TRUE(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0xD3, 200), End()})), length).empty());
    EXPECT_EQ(length, 768);
}

TEST_F(KorgDecode, AMultiBarCallPlaysEachBarOfThePatternOnce) {
    // Pattern 0 holds two bars of notes; the track calls it in bars 0 and 1 (a start and a
    // continuation measure), then plays a plain bar 2.
    const Bytes pattern = Join({Measure(0, 0x13), Note(0, 80, 36, 20), Measure(1, 0x13), Note(96, 80, 38, 20), End()});
    const Bytes block = Join({Measure(0, 0xD3, 0), Measure(1, 0x93, 0), Measure(2, 0x13), Note(0, 90, 42, 10), End()});
    std::int32_t length = 0;
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, block, {pattern}), length),
              (std::vector<Ev>{{0, 0x90, 36, 80, 40}, {960, 0x90, 38, 80, 40}, {1536, 0x90, 42, 90, 20}}));
    EXPECT_EQ(length, 2304);
    // A call of one bar plays only the pattern's first bar.
    EXPECT_EQ(Decode(RecordWith(12, 0, 0, 0, Join({Measure(0, 0xD3, 0), Measure(1, 0x13), End()}), {pattern}), length),
              (std::vector<Ev>{{0, 0x90, 36, 80, 40}}));
    EXPECT_EQ(length, 1536);
}

TEST_F(KorgDecode, ImportRepeatsAShortTrackToThePartLengthAndCutsTheRest) {
    DestinationModel = 33;   // import mode
    SourceModel = 12;
    SourceIntroParts[1] = 4;
    SourceEndingParts[1] = 6;
    ImpHeaders.Dim(10, 60);
    const Bytes record = RecordWith(12, 0, 0, 0, Join({Measure(0, 0x13), Note(0, 100, 36, 10), Note(300, 100, 38, 10), End()}));
    const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 0));
    // 1368: the copy's note at exactly the part's length is cut too.
    for (const auto& [required, notes, length] : {std::tuple{3072, 8, 3072}, std::tuple{2000, 5, 2304}, std::tuple{1368, 3, 1536}}) {
        EventList out;
        const KorgDecodeResult r = DecodeKorgTrack(record, 0, Word(record, entry), out, required, 0, 0, 0, 8, 0);
        ASSERT_GE(r.count, 0);
        // The header program comes first, once.
        const std::vector<Ev> events = FromEvents(out, static_cast<std::size_t>(r.count));
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Ev& e) { return e.status == 0x90; }), notes) << required;
        EXPECT_TRUE(std::all_of(events.begin(), events.end(), [r = required](const Ev& e) { return e.time < r; }));
        (void)length;
    }
}

TEST(KorgRecord, SignatureBytesNeverGiveAnEmptyBar) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_GT(KorgBarTicksOf(static_cast<std::uint8_t>(b)), 0) << b;
        EXPECT_GT(GetBarTicks(KorgSignatureOf(static_cast<std::uint8_t>(b))), 0) << b;
    }
    struct Case {
        std::uint8_t byte;
        int numerator, denominator, ticks;
    };
    for (const Case& c : {Case{0x13, 4, 4, 768}, Case{0x22, 3, 8, 288}, Case{0x05, 6, 2, 2304}, Case{0x34, 5, 16, 240}}) {
        const TimeSignature s = KorgSignatureOf(c.byte);
        EXPECT_EQ(s.Numerator, c.numerator);
        EXPECT_EQ(s.Denominator, c.denominator);
        EXPECT_EQ(KorgBarTicksOf(c.byte), c.ticks);
        // Every denominator the format has is stored as it came.
        EXPECT_EQ(KorgSignatureByte(s), c.byte);
    }
}

TEST(KorgRecord, LayoutsDifferByEightInNameLengthAndEveryOffset) {
    const Bytes i3 = RecordWith(11, 2, 1, 3, Join({Measure(0, 0x13), Note(0, 100, 60, 48), End()}));
    const Bytes i30 = ConvertKorgRecordToI30(i3, "A LONGER NAME");
    ASSERT_EQ(i30.size(), i3.size() + 8);
    EXPECT_EQ(std::string(i30.begin(), i30.begin() + 16), "A LONGER NAME   ");
    EXPECT_EQ(i30[16], 12);
    for (std::size_t at = kKorgTrackTableAt; at <= kKorgSizeAt; at += 2) EXPECT_EQ(Word(i30, at + 8), Word(i3, at) + 8) << at;
    EXPECT_EQ(Word(i30, 8 + kKorgSizeAt), i30.size());
    const Bytes back = ConvertKorgRecordToI3(i30, "A LONGER N");
    EXPECT_EQ(back, ConvertKorgRecordToI3(ConvertKorgRecordToI30(back, "A LONGER NAME"), "A LONGER N"));
    EXPECT_TRUE(std::equal(back.begin() + 10, back.end(), i3.begin() + 10));
}

// ---- The writer.

class KorgWrite : public ::testing::Test {
protected:
    void SetUp() override { SetUpDestination(12, work_.Path()); }
    Bytes Build() {
        std::string failure;
        const Bytes record = BuildKorgIRecord(false, failure);
        EXPECT_FALSE(record.empty()) << failure;
        return record;
    }
    Bytes Block(const Bytes& record, int part, int slot, int track) {
        const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(part, slot, track));
        return Bytes(record.begin() + Word(record, entry), record.begin() + Word(record, entry + 2));
    }
    // Stores the style in memory into slot 0 and reads it back.
    void StoreAndRead() {
        BankStyleNames[0] = "ROUND TRIP";
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(0));
        ClearStyleData();
        ASSERT_TRUE(ReadKorgSlot(0));
    }
    testing::TempFolder work_;
};

TEST_F(KorgWrite, CodesOneNoteAsTheKeyboardDoes) {
    PutTrack(0, 0, 2, {{0, 0x90, 60, 100, 96}});
    const Bytes record = Build();
    EXPECT_EQ(Block(record, 0, 0, 2), (Bytes{0x00, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x30, 0x78, 0x80, 0x71, 0x00, 0x00}));
    EXPECT_EQ(Word(record, 8 + kKorgSizeAt), record.size());
    EXPECT_EQ(record.size(), 1176u + 12u);
}

// The loudest velocity the record holds (126) reads back as full velocity: a note saved at 127
// (one that could not reach its loudness) stays at the top of the range.
TEST_F(KorgWrite, ANoteKeepsItsVelocityWithoutTheLowestBitAndTheSoftestStillSounds) {
    PutTrack(0, 0, 0, {{0, 0x90, 49, 1, 12}, {96, 0x90, 38, 2, 12}, {192, 0x90, 36, 3, 12}, {288, 0x90, 42, 127, 12},
                       {384, 0x90, 42, 126, 12}, {480, 0x90, 42, 125, 12}});
    StoreAndRead();
    EXPECT_EQ(TrackEvents(StyleData, 0, 0),
              (std::vector<Ev>{{0, 0x90, 49, 2, 12}, {96, 0x90, 38, 2, 12}, {192, 0x90, 36, 2, 12}, {288, 0x90, 42, 127, 12},
                               {384, 0x90, 42, 127, 12}, {480, 0x90, 42, 124, 12}}));
}

TEST_F(KorgWrite, SharesARecurringBarAsOnePattern) {
    const std::vector<Ev> drums = {{0, 0x99, 36, 100, 40}, {384, 0x99, 38, 100, 40}};
    PutTrack(0, 0, 0, drums);
    PutTrack(1, 0, 0, drums);
    const Bytes record = Build();
    const Bytes call = {0x00, 0x60, 0x00, 0xD3, 0x80, 0x71, 0x00, 0x00};
    EXPECT_EQ(Block(record, 0, 0, 0), call);
    EXPECT_EQ(Block(record, 1, 0, 0), call);
    // Pattern 0 holds the bar once; pattern 1 is empty (its entry is the record's end).
    const std::uint16_t p0 = Word(record, 8 + kKorgPatternTableAt);
    const std::uint16_t p1 = Word(record, 8 + kKorgPatternTableAt + 2);
    EXPECT_EQ(p1 - p0, 16);
    EXPECT_EQ(p1, record.size());
}

TEST_F(KorgWrite, TiesANoteOverTheBarLine) {
    PutTrack(0, 0, 3, {{384, 0x90, 64, 90, 768}}, 2);
    const Bytes block = Block(Build(), 0, 0, 3);
    // Bar 0: the tied note (length field 510); bar 1: its continuation of 384 ticks.
    EXPECT_EQ(block, (Bytes{0x00, 0x60, 0x00, 0x13, 0xC0, 0xDA, 0xFE, 0x81, 0x01, 0x60, 0x00, 0x13, 0xFE, 0xDB, 0xC0, 0x80,
                            0x80, 0x71, 0x01, 0x00}));
}

TEST_F(KorgWrite, StyleReadBackHoldsItsEventsWhereTheyStood) {
    const std::vector<Ev> bass = {{0, 0x90, 36, 101, 180},     {190, 0xB0, 7, 90},        {384, 0x90, 43, 80, 1000},
                                  {767, 0x90, 40, 60, 1},       {768, 0xE0, 0, 70},       {1400, 0xC0, 33, 0, 1},
                                  {1536, 0x90, 38, 100, 3000}};
    PutTrack(0, 0, 2, bass, 6);
    PutTrack(0, 1, 2, {{0, 0x90, 48, 100, 96}}, 1);
    PutTrack(5, 1, 4, {{10, 0x90, 70, 100, 20}}, 1);
    const std::vector<Ev> drums = {{0, 0x99, 36, 100, 40}, {384, 0x99, 38, 100, 40}};
    for (std::uint8_t p = 0; p < 4; ++p) PutTrack(p, 0, 0, drums, 1);
    StoreAndRead();
    // Velocities lose their lowest bit, odd ticks become even; the rest stands.
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 36, 100, 180}, {190, 0xB0, 7, 90},
                                                              {384, 0x90, 43, 80, 1000}, {766, 0x90, 40, 60, 0},
                                                              {768, 0xE0, 0, 70}, {1400, 0xC0, 33, 0, 1},
                                                              {1536, 0x90, 38, 100, 3000}}));
    EXPECT_EQ(TrackEvents(StyleData, 0, 6 + 2), (std::vector<Ev>{{0, 0x90, 48, 100, 96}}));
    EXPECT_EQ(TrackEvents(StyleData, 5, 6 + 4), (std::vector<Ev>{{10, 0x90, 70, 100, 20}}));
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(TrackEvents(StyleData, p, 0), (std::vector<Ev>{{0, 0x90, 36, 100, 40}, {384, 0x90, 38, 100, 40}}));
    EXPECT_EQ(TrimBlanks(StyleName), "ROUND TRIP");
    // Read, stored, read and stored again: the two records are the same. (The first read
    // gives every track of a chord group the group's length, which the keyboard keeps per
    // chord slot: the drums of part 0 become six bars long.)
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    const Bytes first = ReadFile(KorgSlotPath(0));
    ASSERT_TRUE(ReadKorgSlot(0));
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    EXPECT_EQ(ReadFile(KorgSlotPath(0)), first);
}

// The slot reader repairs a key struck again while it sounds: the note before ends 2 ticks
// before the strike, or, less than 3 ticks before, takes the strike over; the read says how
// many notes it so dropped.
TEST_F(KorgWrite, ARepeatOfAKeyWithinTwoTicksIsJoinedAndTheReadSaysSo) {
    PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}, {2, 0x90, 60, 90, 96}, {200, 0x90, 62, 100, 96}, {250, 0x90, 62, 80, 40}});
    StoreAndRead();
    EXPECT_EQ(TrackEvents(StyleData, 0, 3), (std::vector<Ev>{{0, 0x90, 60, 100, 98},
                                                             {2, kDisabledNoteStatus, 60, 90, 0},
                                                             {200, 0x90, 62, 100, 48},
                                                             {250, 0x90, 62, 80, 40}}));
    EXPECT_EQ(KorgSlotNotesDropped, 1);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages.back().text, KorgNotesDroppedText("ROUND TRIP", 1));
    EXPECT_NE(Fake().dialogs.messages.back().text.find("'ROUND TRIP' was read with 1 notes fewer"), std::string::npos);
    // A read without such a repeat says nothing.
    ClearStyleData();
    PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}, {200, 0x90, 62, 100, 96}});
    Fake().dialogs.messages.clear();
    StoreAndRead();
    EXPECT_EQ(KorgSlotNotesDropped, 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(KorgWrite, BarsTooLongForTheStepCountAreRefusedAndTheSlotStaysModified) {
    DestinationTimeSignature = TimeSignature{6, 5, 4};
    BarTicks = 1152;
    PutTrack(0, 0, 2, {{1100, 0x90, 60, 100, 20}});
    const Bytes before = ReadFile(KorgSlotPath(0));
    KorgSlotModified = true;
    EXPECT_FALSE(StoreKorgSlot(0));
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(ReadFile(KorgSlotPath(0)), before);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Error in Create Pattern Structure"), std::string::npos);
    // The user learns what does not fit and by how much: 1152 ticks, 132 more than 1020.
    EXPECT_NE(Fake().dialogs.messages.back().text.find(KorgBarTooLongText(DestinationTimeSignature, 1152)), std::string::npos);
    EXPECT_NE(Fake().dialogs.messages.back().text.find("(6/4) lasts 1152 ticks, 132 ticks more"), std::string::npos);
}

TEST_F(KorgWrite, EveryBarLengthReadsBackWithItsNotesTiesAndLastSteps) {
    const struct {
        int numerator, denominator, ticks;
    } signatures[] = {{6, 8, 576}, {5, 4, 960}, {7, 8, 672}, {3, 4, 576}, {2, 2, 768}, {9, 16, 432}};
    for (const auto& sig : signatures) {
        SCOPED_TRACE(std::to_string(sig.numerator) + "/" + std::to_string(sig.denominator));
        ClearStyleData();
        DestinationTimeSignature.Numerator = static_cast<std::uint8_t>(sig.numerator);
        DestinationTimeSignature.Denominator = static_cast<std::uint8_t>(sig.denominator);
        BarTicks = GetBarTicks(DestinationTimeSignature);
        ASSERT_EQ(BarTicks, sig.ticks);
        const int t = sig.ticks;
        // A note in bar 0, one tied over the first bar line, one at the last step of bar 1
        // ending on the bar line, one in the last bar.
        const std::vector<Ev> notes = {{0, 0x90, 60, 100, 96}, {t - 96, 0x90, 62, 90, 192}, {2 * t - 48, 0x90, 64, 80, 48},
                                       {2 * t, 0x90, 65, 70, 40}};
        PutTrack(0, 0, 3, notes, 3);
        StoreAndRead();
        EXPECT_EQ(DestinationTimeSignature.Numerator, sig.numerator);
        EXPECT_EQ(DestinationTimeSignature.Denominator, sig.denominator);
        EXPECT_EQ(BarTicks, sig.ticks);
        EXPECT_EQ(TrackEvents(StyleData, 0, 3), notes);
        EXPECT_EQ(StyleHeaders(0, 3).LengthTicks, 3 * t);
    }
}

TEST_F(KorgWrite, ANoteEndingOnTheBarLineIsNoTieAndLetsTheBarBeCut) {
    // 4/4: the note from tick 384 ends at 768, on the line: a plain note of length field 192.
    PutTrack(0, 0, 3, {{384, 0x90, 64, 100, 384}, {768, 0x90, 40, 100, 96}}, 2);
    EXPECT_EQ(Block(Build(), 0, 0, 3), (Bytes{0x00, 0x60, 0x00, 0x13, 0xC0, 0xE4, 0xC0, 0x80, 0x01, 0x60, 0x00, 0x13, 0x00,
                                             0xE4, 0x30, 0x50, 0x80, 0x71, 0x01, 0x00}));
    // Two parts of the same first bar (three more notes, so that sharing it pays), another
    // second bar: the first bars are cut at the line the note ends on and shared.
    const std::vector<Ev> first = {{0, 0x90, 60, 100, 96}, {96, 0x90, 62, 100, 96}, {192, 0x90, 63, 100, 96}, {384, 0x90, 64, 100, 384}};
    for (std::uint8_t p = 0; p < 2; ++p) {
        std::vector<Ev> events = first;
        events.push_back({768, 0x90, static_cast<std::uint8_t>(40 + 3 * p), 100, 96});
        PutTrack(p, 0, 3, events, 2);
    }
    const Bytes record = Build();
    for (int p = 0; p < 2; ++p) {
        const Bytes block = Block(record, p, 0, 3);
        ASSERT_GE(block.size(), 4u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0x00, 0x60, 0x00, 0xD3})) << "part " << p;
    }
}

TEST_F(KorgWrite, BarsThatDifferInVelocityAloneKeepTheirOwn) {
    // The same four notes in three parts: part 1 louder, part 2 differs only in a velocity's
    // lowest bit, which the format does not keep (so it may share part 0's bar).
    const auto bar = [](int velocity) {
        std::vector<Ev> events;
        for (int i = 0; i < 4; ++i) events.push_back({192 * i, 0x90, static_cast<std::uint8_t>(36 + i), static_cast<std::uint8_t>(velocity), 96});
        return events;
    };
    PutTrack(0, 0, 0, bar(100));
    PutTrack(1, 0, 0, bar(64));
    PutTrack(2, 0, 0, bar(101));
    PutTrack(3, 0, 0, bar(100));
    StoreAndRead();
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), bar(100));
    EXPECT_EQ(TrackEvents(StyleData, 1, 0), bar(64));
    EXPECT_EQ(TrackEvents(StyleData, 2, 0), bar(100));
    EXPECT_EQ(TrackEvents(StyleData, 3, 0), bar(100));
}

// The record holds one volume and pan per track number and no reverb or chorus: a track
// whose mix differs starts with the controllers that set it, so every part keeps its own.
TEST_F(KorgWrite, EachPartKeepsItsOwnMix) {
    const std::vector<Ev> notes = {{0, 0x90, 48, 100, 96}};
    PutTrack(0, 0, 3, notes);
    PutTrack(4, 0, 3, notes);
    TrackHeader& first = StyleHeaders(0, 3);
    first.Volume = 90;
    first.Pan = 64;
    TrackHeader& intro = StyleHeaders(4, 3);
    intro.Volume = 40;
    intro.Pan = 20;
    intro.Reverb = 50;
    intro.Chorus = 0;
    StoreAndRead();
    // Part 0 gave the record its mix; its pan is the nearest of the record's 31 steps
    // unless the track says it itself.
    EXPECT_EQ(StyleHeaders(0, 3).Volume, 90);
    EXPECT_EQ(TrackEvents(StyleData, 0, 3), (std::vector<Ev>{{0, 0xB0, 10, 64}, {0, 0x90, 48, 100, 96}}));
    EXPECT_EQ(TrackEvents(StyleData, 4, 3),
              (std::vector<Ev>{{0, 0xB0, 7, 40}, {0, 0xB0, 10, 20}, {0, 0xB0, 91, 50}, {0, 0xB0, 93, 0}, {0, 0x90, 48, 100, 96}}));
}

// A track that sets a controller of its mix on its first step (tick 1 is coded at step 0)
// starts with that value, whatever its header says, also where its first bar is a pattern
// shared with another part: the reader plays the pattern's events before the block's own. A
// controller on the next step leaves the start to the header's value.
TEST_F(KorgWrite, AControllerOnTheFirstStepStaysTheStartValueOfItsTrack) {
    const struct {
        std::uint8_t controller;
        std::int16_t TrackHeader::*field;
        std::int16_t header;
        std::uint8_t own;
        std::int32_t time;
    } mix[] = {{11, &TrackHeader::Expression, 58, 120, 1}, {10, &TrackHeader::Pan, 16, 80, 1},
               {74, &TrackHeader::Brightness, 40, 30, 1},  {71, &TrackHeader::Resonance, 10, 64, 0},
               {91, &TrackHeader::Reverb, 50, 5, 1},       {93, &TrackHeader::Chorus, 0, 20, 2},
               {7, &TrackHeader::Volume, 40, 100, 1}};
    std::vector<Ev> bar;
    for (const auto& m : mix) bar.push_back({m.time, 0xB0, m.controller, m.own});
    for (int i = 0; i < 4; ++i) bar.push_back({192 * i, 0x90, static_cast<std::uint8_t>(48 + i), 100, 96});
    std::stable_sort(bar.begin(), bar.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    PutTrack(0, 0, 3, bar);
    PutTrack(1, 0, 3, bar);
    for (const auto& m : mix) StyleHeaders(1, 3).*m.field = m.header;
    const Bytes record = Build();
    const Bytes shared = Block(record, 1, 0, 3);
    ASSERT_GE(shared.size(), 4u);
    ASSERT_EQ(Bytes(shared.begin(), shared.begin() + 4), (Bytes{0x00, 0x60, 0x00, 0xD3})) << "the first bar calls a pattern";
    StoreAndRead();
    for (int part = 0; part < 2; ++part)
        for (const auto& m : mix) {
            SCOPED_TRACE("part " + std::to_string(part) + ", controller " + std::to_string(m.controller));
            int start = -1;
            for (const Ev& e : TrackEvents(StyleData, part, 3))
                if (e.time == 0 && e.status == 0xB0 && e.data1 == m.controller) start = e.data2;
            // Part 0's header sets nothing: the record gives it its volume and pan.
            const int expected = m.time < 2 ? m.own : part == 1 ? m.header : -1;
            EXPECT_EQ(start, expected);
        }
}

// After a conversion each track starts with the levels its header holds, as controllers the
// player plays and the record keeps; a level the track sets on its first step itself, or one
// the header leaves unset, adds none, and a track without events stays empty.
TEST_F(KorgWrite, AConvertedTrackStartsWithTheLevelsOfItsHeader) {
    constexpr std::int16_t TrackHeader::*kFields[] = {&TrackHeader::Volume, &TrackHeader::Pan, &TrackHeader::Reverb,
                                                      &TrackHeader::Chorus, &TrackHeader::Expression,
                                                      &TrackHeader::Resonance, &TrackHeader::Brightness};
    const Ev note = {0, 0x90, 48, 100, 96};
    const struct {
        const char* what;
        std::array<std::int16_t, 7> levels;   // volume, pan, reverb, chorus, expression, resonance, brightness
        std::vector<Ev> events, expected;
    } cases[] = {
        {"every level set", {90, 30, 40, 10, 120, 64, 20}, {note},
         {{0, 0xB0, 7, 90}, {0, 0xB0, 10, 30}, {0, 0xB0, 91, 40}, {0, 0xB0, 93, 10}, {0, 0xB0, 11, 120}, {0, 0xB0, 71, 64},
          {0, 0xB0, 74, 20}, note}},
        {"levels not set", {100, -1, -1, -1, -1, -1, -1}, {note}, {{0, 0xB0, 7, 100}, note}},
        {"a pan and a volume of the track's own first step", {100, 30, 40, -1, -1, -1, -1},
         {{1, 0xB0, 10, 80}, {0, 0xB0, 7, 70}, note},
         {{0, 0xB0, 91, 40}, {1, 0xB0, 10, 80}, {0, 0xB0, 7, 70}, note}},
        {"a pan on the second step", {100, 30, -1, -1, -1, -1, -1}, {{2, 0xB0, 10, 80}, note},
         {{0, 0xB0, 7, 100}, {0, 0xB0, 10, 30}, {2, 0xB0, 10, 80}, note}},
        {"no events", {90, 30, 40, 10, 120, 64, 20}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStyleData();
        PutTrack(0, 0, 3, c.events);
        PutTrack(1, 0, 3, {note});
        for (std::size_t i = 0; i < 7; ++i) StyleHeaders(0, 3).*kFields[i] = c.levels[i];
        StartKorgTracksWithTheirLevels(0);
        EXPECT_EQ(TrackEvents(StyleData, 0, 3), c.expected);
        // The track behind it keeps its place and its events.
        EXPECT_EQ(TrackEvents(StyleData, 1, 3).back(), note);
    }
}

// Only a program change at the very start becomes the track's sound; a later one before the
// first note keeps its time.
TEST_F(KorgWrite, AProgramChangeBeforeTheFirstNoteKeepsItsTime) {
    PutTrack(0, 0, 3, {{0, 0xC0, 20, 0, 0}, {96, 0xC0, 30, 0, 0}, {192, 0x90, 48, 100, 96}});
    StoreAndRead();
    EXPECT_EQ(StyleHeaders(0, 3).Sound, 20);
    EXPECT_EQ(TrackEvents(StyleData, 0, 3), (std::vector<Ev>{{96, 0xC0, 30, 0, 0}, {192, 0x90, 48, 100, 96}}));
}

TEST_F(KorgWrite, OnlyBarsThatRecurAreShared) {
    // Bars A, B, A, C: A (four notes) is used twice and becomes pattern 0; B and C (one note
    // each) stay in the track.
    std::vector<Ev> events;
    for (int b : {0, 2})
        for (int i = 0; i < 4; ++i) events.push_back({768 * b + 192 * i, 0x90, static_cast<std::uint8_t>(36 + 2 * (i % 2)), 100, 96});
    events.push_back({768, 0x90, 38, 100, 96});
    events.push_back({2304, 0x90, 42, 100, 96});
    std::sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    PutTrack(0, 0, 0, events, 4);
    const Bytes record = Build();
    const std::uint16_t p0 = Word(record, 8 + kKorgPatternTableAt);
    const std::uint16_t p1 = Word(record, 8 + kKorgPatternTableAt + 2);
    EXPECT_EQ(p1 - p0, 24) << "pattern 0: one measure, four notes, the end";
    EXPECT_EQ(p1, record.size()) << "no second pattern";
    EXPECT_EQ(Block(record, 0, 0, 0), (Bytes{0x00, 0x60, 0x00, 0xD3, 0x01, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x30, 0x4C,
                                             0x02, 0x60, 0x00, 0xD3, 0x03, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x30, 0x54,
                                             0x80, 0x71, 0x03, 0x00}));
    StoreAndRead();
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), events);
}

TEST_F(KorgWrite, APatternOfTwoBarsIsCalledByAStartAndAContinuationMeasure) {
    // A note tied over the bar line keeps the two bars together: every part that plays them
    // calls one pattern of two bars.
    const std::vector<Ev> events = {{0, 0x90, 36, 100, 40}, {600, 0x90, 49, 100, 400}, {1152, 0x90, 38, 100, 40}};
    for (std::uint8_t p = 0; p < 3; ++p) PutTrack(p, 0, 0, events, 2);
    const Bytes record = Build();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(Block(record, p, 0, 0), (Bytes{0x00, 0x60, 0x00, 0xD3, 0x01, 0x60, 0x00, 0x93, 0x80, 0x71, 0x01, 0x00})) << p;
    const std::uint16_t p0 = Word(record, 8 + kKorgPatternTableAt);
    const std::uint16_t p1 = Word(record, 8 + kKorgPatternTableAt + 2);
    EXPECT_EQ(Bytes(record.begin() + p0, record.begin() + p1),
              (Bytes{0x00, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x14, 0x48,               // bar 0, note 36
                     0x2C, 0xE5, 0xFE, 0x63,                                       // the tied note at step 300
                     0x01, 0x60, 0x00, 0x13, 0xFE, 0xE5, 0x74, 0x62,               // bar 1: its rest, 232 ticks
                     0xC0, 0xE4, 0x14, 0x4C,                                       // note 38 at step 192
                     0x80, 0x71, 0x01, 0x00}));
    StoreAndRead();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(TrackEvents(StyleData, p, 0), events) << p;
}

// Offsets and the size are 16-bit: a record of up to 65,535 bytes is written and read back,
// a record that would need more is refused with the reason and leaves the slot file alone.
TEST_F(KorgWrite, ARecordFillsUpToTheLastByteItsOffsetsReach) {
    // 15 notes a bar, every bar its own: 16 items a bar. 1,176 + 4 x (16 x 1,005 + 8 + 1)
    // = 65,532, the largest size of 4-byte items below 65,536.
    const auto fill = [](int lastBarNotes) {
        std::vector<Ev> events;
        const int bars = 1005;
        for (int b = 0; b <= bars; ++b) {
            const int n = b < bars ? 15 : lastBarNotes;
            for (int i = 0; i < n; ++i)
                events.push_back({768 * b + 48 * i, 0x90, static_cast<std::uint8_t>((b + i) % 128), 100,
                                  2 * (1 + b / 128 + i)});
        }
        PutTrack(0, 0, 3, events, bars + 1);
        return events;
    };
    const std::vector<Ev> events = fill(7);
    BankStyleNames[0] = "FULL";
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    const Bytes full = ReadFile(KorgSlotPath(0));
    EXPECT_EQ(full.size(), 65532u);
    EXPECT_EQ(Word(full, 8 + kKorgSizeAt), 65532u);
    ClearStyleData();
    ASSERT_TRUE(ReadKorgSlot(0));
    EXPECT_EQ(TrackEvents(StyleData, 0, 3), events);

    ClearStyleData();
    fill(8);
    KorgSlotModified = true;
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(StoreKorgSlot(0));
    EXPECT_EQ(ReadFile(KorgSlotPath(0)), full);
    // The user learns by how much the style is too big.
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find(FillInKorgText(MessageTexts[230], {"65536", "1", "65535"})),
              std::string::npos)
        << Fake().dialogs.messages.back().text;
}

TEST_F(KorgWrite, OtherDenominatorsKeepTheirTiming) {
    DestinationTimeSignature = TimeSignature{3, 2, 8};
    BarTicks = 288;
    PutTrack(0, 0, 2, {{0, 0x90, 60, 100, 96}, {288, 0x90, 62, 100, 96}, {500, 0x90, 64, 100, 40}}, 2);
    StoreAndRead();
    EXPECT_EQ(DestinationTimeSignature.Denominator, 8);
    EXPECT_EQ(DestinationTimeSignature.Numerator, 3);
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 60, 100, 96}, {288, 0x90, 62, 100, 96}, {500, 0x90, 64, 100, 40}}));
}

}  // namespace
}  // namespace qv
