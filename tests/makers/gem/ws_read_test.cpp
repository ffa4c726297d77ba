// GEM WS files read as the source of a conversion, on images built in code: the parts of a
// style into the import buffer (bar lines, note lengths, repetition, chord variations, the
// global area's sounds, levels and transpositions), and damaged images refused.
#include <gtest/gtest.h>

#include <functional>

#include "common/sound_lists.h"
#include "common/strings.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "makers/gem/ws.h"
#include "makers/gem/ws_image.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

using namespace gemtest;
using namespace wstest;

class WsRead : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        SourceModel = kGemWsModel;
        DestinationModel = 33;
    }
    void TearDown() override { ResetWorld(); }
};

// A style of two 4/4 bars in the main part: drums, bass and a volume change; the part's
// last bar line ends the data at the part's length.
WsImage TwoBarStyle(bool wholeMemory) {
    WsImage img(wholeMemory);
    img.SetStyle(0, "Beat\xC1  ", 124);
    img.WritePart(0, 3, 96, 0, 2, 0,
                  {Bar(), Note(0, 0, 36, 25, 6), Note(1, 0, 40, 20, 24), Midi(2, 24, 11, 7, 100), Empty(), Bar(),
                   Note(1, 0, 43, 20, 12), Bar(), End()});
    // Minor and seventh hold no recording of their own: they take the major one.
    img.SetRawPointer(0, 4, 0, 0);
    img.SetRawPointer(0, 5, 0, 0);
    return img;
}

TEST_F(WsRead, StyleAreaFileGivesDefaultSoundsAndTheEventsOfEachTrack) {
    const WsImage img = TwoBarStyle(false);
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase));
    EXPECT_EQ(SourceTempo, 124);
    EXPECT_EQ(TrimBlanks(StyleName), "BeatA");
    EXPECT_EQ(BarTicks, 768);
    EXPECT_EQ(SourceTimeSignature.Numerator, 4);
    EXPECT_EQ(SourceTimeSignature.Denominator, 4);
    const int sounds[] = {31, 30, 0, 0, 0};
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(ImpHeaders(3, t).Sound, sounds[t]) << t;
        EXPECT_EQ(ImpHeaders(3, t).Volume, 113) << t;
        EXPECT_EQ(ImpHeaders(3, t).LengthTicks, 1536) << t;
        EXPECT_EQ(ImpHeaders(3, t).LengthBars, 2) << t;
    }
    // The first bar line does not move the bar start, the second does; a track's first note
    // is preceded by its sound.
    EXPECT_EQ(TrackEvents(ImpData, 3, 0), (std::vector<Ev>{{0, 0xC0, 31, 0, 0}, {0, 0x90, 36, 100, 48}}));
    EXPECT_EQ(TrackEvents(ImpData, 3, 1),
              (std::vector<Ev>{{0, 0xC0, 30, 0, 0}, {0, 0x90, 40, 80, 192}, {768, 0x90, 43, 80, 96}}));
    // Volume is stored as an attenuation.
    EXPECT_EQ(TrackEvents(ImpData, 3, 2), (std::vector<Ev>{{192, 0xB0, 7, 27, 0}}));
    // The intro has no data: empty, no bars.
    EXPECT_TRUE(TrackEvents(ImpData, 0, 1).empty());
    EXPECT_EQ(ImpHeaders(0, 1).LengthBars, 0);
}

TEST_F(WsRead, ChordVariationsWithoutRecordingAreDerivedFromTheMajorOne) {
    const WsImage img = TwoBarStyle(false);
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase));
    const auto keys = [](int part, int slot) {
        std::vector<int> k;
        for (const Ev& e : TrackEvents(ImpData, part, slot))
            if (e.status == 0x90) k.push_back(e.data1);
        return k;
    };
    // Part 3 holds the major recording in every group; its minor and seventh groups are
    // rewritten to their chord type (E, a major third, becomes E flat in minor).
    EXPECT_EQ(keys(3, 1), (std::vector<int>{40, 43}));
    EXPECT_EQ(keys(3, 1 + ImpTrackStride), (std::vector<int>{39, 43}));
    // The minor part reads the major data and derives its own group.
    EXPECT_EQ(keys(4, 1 + ImpTrackStride), (std::vector<int>{39, 43}));
    EXPECT_EQ(keys(4, 1), (std::vector<int>{40, 43}));
    // Drums are never derived.
    EXPECT_EQ(keys(5, 2 * ImpTrackStride), (std::vector<int>{36}));

    // A minor part recorded on its own keeps its minor group; the others are derived from it.
    WsImage own = TwoBarStyle(false);
    own.WritePart(0, 4, 96, 0, 1, 0, {Bar(), Note(1, 0, 52, 20, 6), Note(1, 0, 63, 20, 6), Bar(), End()});
    ASSERT_TRUE(ImportWsImage(own.Image(), kWsSeqStyleBase));
    EXPECT_EQ(keys(4, 1), (std::vector<int>{52, 64}));
    EXPECT_EQ(keys(4, 1 + ImpTrackStride), (std::vector<int>{52, 63}));
    EXPECT_EQ(keys(4, 1 + 2 * ImpTrackStride), (std::vector<int>{52, 64}));
}

TEST_F(WsRead, BarLinesTypeNineNotesAndKeyOfTheRecording) {
    WsImage img(false);
    img.SetStyle(0, "Keys", 100);
    // Recorded in G (key byte 7): notes move up 5 semitones towards C, drums do not.
    img.WritePart(0, 3, 96, 0, 3, 7,
                  {Bar(), Note(0, 0, 38, 20, 3), Bar(), Midi(1, 0, 9, 60, 90), Midi(1, 12, 9, 60, 0), Bar(),
                   Note(1, 6, 50, 10, 1), Bar(), End()});
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase));
    EXPECT_EQ(TrackEvents(ImpData, 3, 0), (std::vector<Ev>{{0, 0xC0, 31, 0, 0}, {0, 0x90, 38, 80, 24}}));
    // A note-on at clock 0 of bar 2 closed at clock 12: one note of 96 ticks.
    EXPECT_EQ(TrackEvents(ImpData, 3, 1), (std::vector<Ev>{{768, 0xC0, 30, 0, 0},
                                                           {768, 0x90, 65, 90, 96},
                                                           {1536 + 48, 0x90, 55, 40, 8}}));
}

TEST_F(WsRead, MainDataShorterThanThePartIsRepeatedAndCutAtThePartLength) {
    struct Case {
        std::uint8_t bars;         // part length in 4/4 bars
        std::vector<Slot> slots;   // the data
        std::vector<int> times;    // note times of track 1
    };
    const Case cases[] = {
        // Two bars of data in four: one copy.
        {4, {Bar(), Note(1, 0, 48, 20, 6), Bar(), Bar(), End()}, {0, 1536}},
        // One bar in three: two copies.
        {3, {Bar(), Note(1, 0, 48, 20, 6), Bar(), End()}, {0, 768, 1536}},
        // Two bars in three: the copy is cut at the part's end.
        {3, {Bar(), Note(1, 0, 48, 20, 6), Bar(), Note(1, 0, 50, 20, 6), Bar(), End()}, {0, 768, 1536}},
        // Data as long as the part: no copy.
        {1, {Bar(), Note(1, 0, 48, 20, 6), Bar(), End()}, {0}},
        // Events in the bar that starts at the part's end are not read.
        {1, {Bar(), Note(1, 0, 48, 20, 6), Bar(), Note(1, 0, 50, 20, 6), End()}, {0}},
        // Data past the part's length: read up to it.
        {1, {Bar(), Note(1, 0, 48, 20, 6), Bar(), Note(1, 0, 50, 20, 6), Bar(), End()}, {0}},
    };
    for (const Case& c : cases) {
        SetUp();
        WsImage img(false);
        img.SetStyle(0, "Rep", 100);
        img.WritePart(0, 3, 96, 0, c.bars, 0, c.slots);
        ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase)) << int(c.bars);
        std::vector<int> times;
        for (const Ev& e : TrackEvents(ImpData, 3, 1))
            if (e.status == 0x90) times.push_back(e.time);
        EXPECT_EQ(times, c.times) << int(c.bars) << " bars";
    }
}

TEST_F(WsRead, BlockLinksAndJumpsAreFollowed) {
    WsImage img(false);
    img.SetStyle(0, "Jump", 100);
    // 40 slots fill more than one block; a jump then skips a slot that must not be read.
    std::vector<Slot> slots{Bar()};
    for (int i = 0; i < 40; ++i) slots.push_back(Empty());
    slots.push_back({0xF3, 0, 0, 0});
    slots.push_back(Note(1, 0, 70, 20, 6));   // skipped
    slots.push_back(End());
    img.WritePart(0, 3, 96, 0, 1, 0, slots);
    const std::int32_t jump = img.LastSlot() - 8;
    img.NewBlock();   // unused
    const std::int32_t target = img.NewBlock();
    const std::int32_t at = target + 4;
    img.At(at) = 0;
    img.At(at + 1) = 20 << 3 | 1;
    img.At(at + 2) = 0x80 | 52;
    img.At(at + 3) = 6;
    img.At(at + 4) = 0xF2;
    img.At(at + 8) = 0xF1;
    img.SetAddress(jump + 1, at);
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase));
    EXPECT_EQ(TrackEvents(ImpData, 3, 1), (std::vector<Ev>{{0, 0xC0, 30, 0, 0}, {0, 0x90, 52, 80, 48}}));
}

TEST_F(WsRead, DamagedImagesEndTheReadWithAFailure) {
    struct Case {
        const char* what;
        std::function<void(WsImage&, std::int32_t part)> damage;
    };
    const Case cases[] = {
        {"pointer past the end", [](WsImage& img, std::int32_t) { img.SetRawPointer(0, 3, 0xFE, 0x00); }},
        {"pointer below the style area", [](WsImage& img, std::int32_t) { img.SetRawPointer(0, 3, 0x10, 0x00); }},
        {"next block outside the image", [](WsImage& img, std::int32_t part) { img.SetAddress(part, 40000); }},
        {"jump to itself", [](WsImage& img, std::int32_t part) {
             img.At(part + 12) = 0xF3;
             img.SetAddress(part + 13, part + 12);
         }},
        {"jump outside the image", [](WsImage& img, std::int32_t part) {
             img.At(part + 12) = 0xF3;
             img.SetAddress(part + 13, 40000);
         }},
        {"block chain in a circle", [](WsImage& img, std::int32_t part) {
             // The second block leads back to the first; no end is ever reached.
             for (std::int32_t o = part + 8; o < part + 256; o += 4) img.At(o) = 0xF0;
             img.SetAddress(part, part + 128);
             img.SetAddress(part + 128, part);
         }},
        {"part longer than 32767 ticks", [](WsImage& img, std::int32_t part) { img.At(part + 4) = 200; }},
        {"bar of no length", [](WsImage& img, std::int32_t part) { img.At(part + 2) = 0; }},
        {"image cut inside the part", [](WsImage& img, std::int32_t part) { img.Image().resize(static_cast<std::size_t>(img.Base() + part + 20)); }},
    };
    for (const Case& c : cases) {
        SetUp();
        WsImage img(false);
        img.SetStyle(0, "Bad", 100);
        std::vector<Slot> slots{Bar(), Empty(), Note(1, 0, 48, 20, 6)};
        for (int i = 0; i < 40; ++i) slots.push_back(Empty());
        slots.push_back(Bar());
        slots.push_back(End());
        const std::int32_t part = img.WritePart(0, 3, 96, 0, 1, 0, slots);
        c.damage(img, part);
        EXPECT_FALSE(ImportWsImage(img.Image(), kWsSeqStyleBase)) << c.what;
    }
}

TEST_F(WsRead, WholeMemoryFileTakesSoundsLevelsAndTranspositionsOfItsSettings) {
    WsImage img(true);
    img.SetStyle(0, "Style", 120);
    img.SetGlobalName(0, "Global");
    img.SetTrack(0, 0, 31, 40);
    img.SetTrack(0, 1, 5, 0, 2);
    img.SetTrack(0, 2, 6, 8, 129);   // 129 stands for -127
    img.WritePart(0, 3, 96, 0, 1, 0, {Bar(), Note(0, 0, 36, 20, 6), Note(1, 0, 40, 20, 6), Note(2, 0, 127, 20, 6), Bar(), End()});
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsAllStyleBase));
    EXPECT_EQ(ImpHeaders(3, 0).Volume, 98);
    EXPECT_EQ(ImpHeaders(3, 1).Volume, 118);
    EXPECT_EQ(ImpHeaders(3, 2).Volume, 116);
    EXPECT_EQ(ImpHeaders(3, 1).Sound, 5);
    EXPECT_EQ(TrackEvents(ImpData, 3, 1), (std::vector<Ev>{{0, 0xC0, 5, 0, 0}, {0, 0x90, 42, 80, 48}}));
    EXPECT_EQ(TrackEvents(ImpData, 3, 2), (std::vector<Ev>{{0, 0xC0, 6, 0, 0}, {0, 0x90, 0, 80, 48}}));
    // The list shows the style area's names, or the global area's.
    EXPECT_EQ(WsSourceEntries(), (std::vector<std::string>{" @ Style     "}));
    StyleConverterWindow.mWsShowGlobals = true;
    EXPECT_EQ(WsSourceEntries(), (std::vector<std::string>{" @ Global    "}));
    StyleConverterWindow.mWsShowGlobals = false;
    // Cut inside the global area: refused.
    Bytes cut = img.Image();
    cut.resize(kWsStyleSettings);
    EXPECT_FALSE(ImportWsImage(cut, kWsAllStyleBase));
}

TEST_F(WsRead, FirstTrackWithoutDrumKitMovesTheTracksUpOneSlot) {
    WsImage img(true);
    img.SetStyle(0, "Piano", 120);
    img.SetTrack(0, 0, 0, 0);
    img.SetTrack(0, 1, 30, 0);
    img.WritePart(0, 3, 96, 0, 1, 0, {Bar(), Note(0, 0, 60, 20, 6), Note(1, 0, 40, 20, 6), Bar(), End()});
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsAllStyleBase));
    EXPECT_EQ(ImpTracksPerChord, 6);
    EXPECT_TRUE(TrackEvents(ImpData, 3, 0).empty());
    EXPECT_EQ(TrackEvents(ImpData, 3, 1), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 60, 80, 48}}));
    EXPECT_EQ(ImpHeaders(3, 1).Sound, 0);
    EXPECT_EQ(TrackEvents(ImpData, 3, 2), (std::vector<Ev>{{0, 0xC0, 30, 0, 0}, {0, 0x90, 40, 80, 48}}));
    EXPECT_EQ(ImpHeaders(3, 2).Sound, 30);
}

TEST_F(WsRead, StylesWithoutMainPatternAreNotListedAndTheFirstListedIsRead) {
    WsImage img(false);
    img.SetStyle(2, "Third", 90);
    img.WritePart(2, 3, 96, 0, 1, 0, {Bar(), Note(1, 0, 40, 20, 6), Bar(), End()});
    ASSERT_TRUE(ImportWsImage(img.Image(), kWsSeqStyleBase));
    EXPECT_EQ(WsSourceEntries(), (std::vector<std::string>{" B Third     "}));
    EXPECT_EQ(WsStyleOfEntry(0), 2);
    EXPECT_EQ(WsStyleOfEntry(1), -1);
    EXPECT_EQ(SourceTempo, 90);
    EXPECT_EQ(TrimBlanks(StyleName), "Third");
    // A file without any style is refused.
    WsImage none(false);
    EXPECT_FALSE(ImportWsImage(none.Image(), kWsSeqStyleBase));
    EXPECT_EQ(WsStyleBaseOf("/x/USER.all"), kWsAllStyleBase);
    EXPECT_EQ(WsStyleBaseOf("/x.all/USER.SEQ"), kWsSeqStyleBase);
}

}  // namespace
}  // namespace qv
