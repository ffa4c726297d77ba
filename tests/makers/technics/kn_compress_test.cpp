// Fitting an oversized composer set into the memory: shared tracks, tracks cut to half their
// length, and the memory info.
#include <gtest/gtest.h>

#include <map>

#include "common/strings.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace technicstest;

MidiEvent Note(std::int32_t time, std::uint8_t key) {
    MidiEvent e{};
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = key;
    e.Data2 = 100;
    e.LengthLow = 20;
    return e;
}

MidiEvent End() {
    MidiEvent e{};
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    return e;
}

class KnCompress : public ::testing::Test {
protected:
    void Load(std::uint8_t model) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(model));
        MessageTexts[58] = "Compressed";
        MessageTexts[57] = "Too big";
        MessageTexts[kKnTextMemoryCuts] = "lost %1:";
        MessageTexts[kKnTextTrackCut] = "%1/%2 %3 of %4 bars -%5";
        MessageTexts[kKnTextTooBig] = "need %1 of %2, %3 over: %4";
    }
    // `perQuarter` notes in every quarter of `bars` bars of 4/4 as track t of a column.
    void Put(int column, int track, int bars, int perQuarter, std::uint8_t key) {
        EventList events;
        for (int q = 0; q < bars * 4; ++q)
            for (int i = 0; i < perQuarter; ++i) events.push_back(Note(q * 192 + i * 30, key));
        events.push_back(End());
        for (std::uint8_t g = 0; g < 3; ++g)
            ASSERT_TRUE(PutStyleTrack(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(column), g,
                                      static_cast<std::uint8_t>(track)));
    }
    Bytes& String(int p, int t) { return KnTrackStrings[static_cast<std::size_t>(p + 30 * t)]; }
};

std::int64_t StepsOf(const Bytes& s) {
    const auto end = std::find(s.begin(), s.end(), std::uint8_t{131});
    return std::count(s.begin(), end, std::uint8_t{129});
}

TEST_F(KnCompress, ATrackIsCutToHalfItsBarsOrToOneBar) {
    Load(kKn3000);
    struct Case {
        int bars;
        std::vector<std::int64_t> cuts;   // steps after each cut
    };
    for (const Case& c : {Case{4, {8, 4, 4}}, Case{3, {4}}, Case{2, {4}}}) {
        SCOPED_TRACE(c.bars);
        ComposerParaTable.At(0, kKnRowBars) = static_cast<std::uint8_t>(c.bars - 1);
        String(0, 1) = KnEmptyTrackFiller(4 * c.bars, 249);
        for (std::int64_t steps : c.cuts) {
            ShortenKnTrack(0, 1, false);
            EXPECT_EQ(StepsOf(String(0, 1)), steps);
            EXPECT_EQ(String(0, 1).size(), 249u);
        }
    }
    // A composer of one bar is never cut.
    ComposerParaTable.At(0, kKnRowBars) = 0;
    String(0, 1) = KnEmptyTrackFiller(4, 249);
    EXPECT_EQ(ShortenKnTrack(0, 1, false), 0);
    EXPECT_EQ(StepsOf(String(0, 1)), 4);

    // A cut that ends on the last byte of a block keeps its end code in a block of its own.
    ComposerParaTable.At(0, kKnRowBars) = 1;
    Bytes s(3, 129);
    s.insert(s.end(), 245, 5);
    s.insert(s.end(), 5, 129);
    s.push_back(131);
    s.resize(498, 0);
    String(0, 1) = s;
    EXPECT_EQ(ShortenKnTrack(0, 1, false), 4);
    ASSERT_EQ(String(0, 1).size(), 498u);
    EXPECT_EQ(String(0, 1)[248], 129);
    EXPECT_EQ(String(0, 1)[249], 131);
}

TEST_F(KnCompress, FromTheMenuTheOptionSwitchesOffAndAFittingSetIsAskedAbout) {
    Load(kKn3000);
    Compressed = kTrue;
    CompressionLevel = 4;
    EXPECT_TRUE(SetTechnicsCompression(0, 340));
    EXPECT_EQ(Compressed, kFalse);
    EXPECT_EQ(CompressionLevel, 0);

    MessageTexts[98] = "Compress?";
    MessageTexts[56] = "It fits.";
    Fake().dialogs.messageAnswers.push_back({0});   // OK to 98
    Fake().dialogs.messageAnswers.push_back({1});   // Cancel to 56
    EXPECT_TRUE(SetTechnicsCompression(0, 340));
    ASSERT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_EQ(Fake().dialogs.messages[1].text, "It fits.");
    EXPECT_EQ(Compressed, kFalse);
}

TEST_F(KnCompress, SharedTracksAreTheFirstLevel) {
    Load(kKn1000);
    // Ten composers with the same two-block track in all five tracks: 100 blocks own, 2 shared.
    for (int c = 0; c < 10; ++c)
        for (int t = 0; t < 5; ++t) Put(c, t, 1, 4, 50);
    EXPECT_TRUE(SetTechnicsCompression(-1, 20));
    EXPECT_EQ(CompressionLevel, 1);
    EXPECT_EQ(Compressed, kTrue);
    EXPECT_EQ(Fake().dialogs.messages.back().text, "Compressed\r\n(Compression Level 1)");
    EXPECT_EQ(BuildKnComposerBlocks(), 2);
}

TEST_F(KnCompress, LongTracksAreCutUntilTheSetFits) {
    Load(kKn1000);
    // Composers 0-5: four bars, six notes a quarter, every track its own key: 7 blocks a track.
    for (int c = 0; c < 6; ++c) {
        ComposerParaTable.At(c, kKnRowBars) = 3;
        for (int t = 0; t < 5; ++t) Put(c, t, 4, 6, static_cast<std::uint8_t>(40 + 5 * c + t));
        for (int k = 0; k < 15; ++k) StyleHeaders(c, k).LengthBars = 4, StyleHeaders(c, k).LengthTicks = 4 * 768;
    }
    Fake().dialogs.messageAnswers.push_back({0});
    ASSERT_GT(BuildKnComposerBlocks(), 0);
    EXPECT_EQ(Compressed, kTrue);
    EXPECT_EQ(CompressionLevel, 12);
    EXPECT_LE(CountKnComposerBlocks(0, 91, 181), 181);
    // Composer 0: its drums cut twice to one bar, the others once to two; composer 1 keeps four.
    EXPECT_EQ(ComposerParaTable.At(0, kKnRowBars), 1);
    EXPECT_EQ(ComposerParaTable.At(1, kKnRowBars), 3);
    EXPECT_EQ(TrackEvents(0, 0).size(), 24u);
    EXPECT_EQ(TrackEvents(0, 1).size(), 48u);
    EXPECT_EQ(TrackEvents(0, 6).size(), 48u);
    EXPECT_EQ(TrackEvents(1, 1).size(), 96u);
    // The style keeps the parts' new lengths, as the saved set loads back: every chord group.
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(StyleHeaders(0, k).LengthBars, 2) << k;
        EXPECT_EQ(StyleHeaders(0, k).LengthTicks, 2 * 768) << k;
        EXPECT_EQ(StyleHeaders(1, k).LengthTicks, 4 * 768) << k;
    }
    // The compression recorded each cut: which composer and track, to what length, how many
    // notes (every chord group); and the composer's new length. Composer 0's drums lost 3 of
    // their 4 bars, its other tracks 2; composer 1 was not cut.
    std::map<std::pair<int, int>, KnCut> cuts;
    for (const KnCut& cut : KnCuts) {
        EXPECT_EQ(cut.why, KnCut::Why::Memory);
        EXPECT_TRUE(cuts.emplace(std::make_pair(cut.column, cut.track), cut).second) << cut.column << " " << cut.track;
    }
    ASSERT_TRUE(cuts.count({0, 0}) && cuts.count({0, 1}) && cuts.count({0, -1}));
    EXPECT_EQ(cuts.at({0, 0}).keptTicks, 768);
    EXPECT_EQ(cuts.at({0, 0}).fromTicks, 4 * 768);
    EXPECT_EQ(cuts.at({0, 0}).notes, 3 * 72);
    EXPECT_EQ(cuts.at({0, 1}).keptTicks, 2 * 768);
    EXPECT_EQ(cuts.at({0, 1}).notes, 3 * 48);
    EXPECT_EQ(cuts.at({0, -1}).keptTicks, 2 * 768);
    ASSERT_TRUE(cuts.count({1, 0}));
    EXPECT_EQ(cuts.at({1, 0}).keptTicks, 2 * 768);
    for (int t : {-1, 1, 2, 3, 4}) EXPECT_EQ(cuts.count({1, t}), 0u) << t;
    // The notes the record names are the notes the style lost.
    std::int64_t kept = 0, recorded = 0;
    for (int c = 0; c < 6; ++c)
        for (int k = 0; k < 15; ++k)
            for (const Ev& e : TrackEvents(c, k)) kept += (e.status & 0xF0) == 0x90 && e.data2 > 0;
    for (const auto& [key, cut] : cuts) recorded += cut.notes;
    EXPECT_EQ(recorded, 8640 - kept);
    // The user is told from the record.
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    const std::string& last = Fake().dialogs.messages.back().text;
    EXPECT_NE(last.find("\r\nlost " + std::to_string(recorded) + ":"), std::string::npos) << last;
    EXPECT_NE(last.find("\r\n" + TrimBlanks(ComposerColumnName(0)) + "/1 1 of 4 bars -216"), std::string::npos) << last;
    EXPECT_NE(last.find("\r\n" + TrimBlanks(ComposerColumnName(0)) + "/2 2 of 4 bars -144"), std::string::npos) << last;
}

// Only the main patterns (composers 0-5 on the KN1000) are cut: an intro and an ending are
// kept whole, so a set whose intro and ending take the room the mains leave is refused, and
// one with an intro only fits.
TEST_F(KnCompress, IntrosAndEndingsAreKeptWholeAndASetTheyOverfillIsRefused) {
    struct Case {
        const char* what;
        std::vector<int> longParts;
        bool fits;
    };
    const Case cases[] = {{"intro and ending", {6, 9}, false}, {"intro only", {6}, true}};
    for (const Case& c : cases) {
        Load(kKn1000);
        for (int p = 0; p < 6; ++p) {
            ComposerParaTable.At(p, kKnRowBars) = 3;
            for (int t = 0; t < 5; ++t) Put(p, t, 4, 6, static_cast<std::uint8_t>(30 + 5 * p + t));
        }
        for (int p = 0; p < 10; ++p) WriteComposerColumnName(p, p == 6 ? "Intro" : p == 9 ? "Ending" : "Main", 16);
        for (int p : c.longParts) {
            ComposerParaTable.At(p, kKnRowBars) = 7;
            for (int t = 0; t < 5; ++t) Put(p, t, 8, 6, static_cast<std::uint8_t>(70 + 5 * (p - 6) + t));
        }
        Fake().dialogs.messageAnswers.push_back({0});
        EXPECT_EQ(BuildKnComposerBlocks() > 0, c.fits) << c.what;
        const std::string& told = Fake().dialogs.messages.back().text;
        EXPECT_EQ(told.rfind("Too big", 0) == 0, !c.fits) << c.what;
        // Refused only after every main was cut down to its one bar; the user learns how many
        // blocks even that takes, how many too many, and which composers take the most.
        if (!c.fits) {
            for (int p = 0; p < 6; ++p) EXPECT_EQ(StepsOf(String(p, 1)), 4) << c.what << " main " << p;
            const std::int32_t blocks = CountKnComposerBlocks(0, 91, 181);
            ASSERT_GT(blocks, 181);
            const auto own = [this](int p) {
                std::size_t n = 0;
                for (int t = 0; t < 5; ++t) n += String(p, t).size() / 91;
                return std::to_string(n);
            };
            EXPECT_EQ(told, "Too big\r\nneed " + std::to_string(blocks) + " of 181, " + std::to_string(blocks - 181) +
                                " over: Intro (" + own(6) + "), Ending (" + own(9) + "), Main (" + own(0) + ")");
            // The style stays whole: nothing of it was saved.
            for (int p = 0; p < 6; ++p) {
                EXPECT_EQ(ComposerParaTable.At(p, kKnRowBars), 3) << c.what << " main " << p;
                EXPECT_EQ(TrackEvents(p, 1).size(), 96u) << c.what << " main " << p;
            }
            EXPECT_TRUE(KnCuts.empty());
        } else {
            EXPECT_LT(StepsOf(String(0, 1)), 16) << c.what;
        }
        for (int p : c.longParts) {
            EXPECT_EQ(ComposerParaTable.At(p, kKnRowBars), 7) << c.what;
            for (int t = 0; t < 5; ++t) EXPECT_EQ(StepsOf(String(p, t)), 32) << c.what << " part " << p << " track " << t;
        }
    }
}

// A program change's bank byte is part of its code: a bank of 131 does not end the walk.
TEST_F(KnCompress, TheWalkStepsOverAProgramChangeAndItsBankByte) {
    Load(kKn1000);
    ComposerParaTable.At(0, kKnRowBars) = 1;
    for (std::uint8_t bank : {0, 131}) {
        String(0, 2) = {129, 192, 0, 5, 0, 5, bank, 129, 129, 129, 131};
        EXPECT_EQ(ShortenKnTrack(0, 2, true), 4) << int(bank);
    }
}

TEST_F(KnCompress, TheMemoryInfoShowsTheShareInUse) {
    Load(kKn3000);
    MessageTexts[23] = "Style ";
    MessageTexts[24] = ": of 340 blocks ";
    StyleSlotNames[0] = "Swing";
    // 150 home blocks, and 90 tracks two blocks longer: 330.
    for (int c = 0; c < 18; ++c)
        for (int t = 0; t < 5; ++t) {
            EventList events;
            for (int i = 0; i < 100; ++i) events.push_back(Note(i * 7, static_cast<std::uint8_t>(30 + t)));
            events.push_back(End());
            for (std::uint8_t g = 0; g < 3; ++g)
                ASSERT_TRUE(PutStyleTrack(events, 101, static_cast<std::uint8_t>(MapKnComposerToSlot(c, kKn3000)), g,
                                          static_cast<std::uint8_t>(t)));
        }
    ShowTechnicsMemInfo();
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Style Swing: of 340 blocks 330 (97.0 %)"), std::string::npos)
        << Fake().dialogs.messages.back().text;

    Load(kKn2000);
    MessageTexts[23] = "Style ";
    MessageTexts[24] = ": of 340 blocks ";
    ShowTechnicsMemInfo();
    EXPECT_NE(Fake().dialogs.messages.back().text.find("of 232 blocks 100 (43.1 %)"), std::string::npos)
        << Fake().dialogs.messages.back().text;
}

}  // namespace
}  // namespace qv
