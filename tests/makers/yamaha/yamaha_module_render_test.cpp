// The Yamaha module as the program registers it, in the track renderer's CASM and bank
// steps: SFF part tracks played in every chord and key, PSR and effect banks translated.
#include <memory>

#include "convert/maker_module.h"
#include "makers/makers.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

// Puts a one-note style track into the style data, renders it with the maker modules registered,
// and checks the notes or program changes that come out. Registration has to precede rendering,
// because the chord, key and bank rules under test are reached through the registry. TearDown
// empties that registry again so that later tests start without these modules. The tests share the
// style headers and play settings, and each case overwrites what it needs before it renders.
class YamahaModuleRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRender();
        RegisterMakerModules();
        DestinationModel = 33;
        TracksPerChord = 8;
        TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
        StyleHeaders.Dim(12, 23);
        ClearStyleData();
    }
    void TearDown() override { ResetMakerRegistry(); }
};

TEST_F(YamahaModuleRenderTest, SffPartTracksFollowChordAndKeyThroughTheirCasm) {
    CasmTable.assign(3, std::vector<CasmRecord>(16));
    // The indexes are the part and the track slot, the same 2 and 4 that the render call passes,
    // so a case picks its record by its slot.
    CasmRecord& chord = CasmTable[2][4];
    InitCasmRecord(chord, 11);   // sounds in every key and chord type
    chord.SourceChord = 0;
    chord.NTT = 2;
    // Keys up to 6 move the notes up, higher ones move them down an octave less: key 4 adds 4, key
    // 7 adds 7 - 12 = -5, so 60 gives 55. In E minor, 64 first drops to 63 and then rises to 67.
    chord.HighKey = 6;
    chord.DestChannel = 11;
    CasmRecord& drums = CasmTable[2][5];
    InitCasmRecord(drums, 9);
    drums.DestChannel = 9;
    struct Case { const char* what; int slot; int chordType; int key; int note; int expected; };
    const Case cases[] = {
        {"major in C: as written", 4, 0, 0, 64, 64},
        {"E minor: E becomes Eb, then up by 4", 4, 1, 4, 64, 67},
        {"seventh in C: C lowered by 2", 4, 2, 0, 60, 58},
        {"G above the high key: down by 5", 4, 0, 7, 60, 55},
        {"drums follow neither chord nor key", 5, 1, 4, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutStyleTrackBars(2, c.slot, {NoteOn(0, c.slot == 5 ? 0x99 : 0x90, static_cast<std::uint8_t>(c.note), 96)}, 1);
        PlayChordType = static_cast<std::int16_t>(c.chordType);
        PlayKey = static_cast<std::int16_t>(c.key);
        const Rendered r = Render({.part = 2, .track = static_cast<std::uint8_t>(c.slot), .kind = 3});
        // Stops the test before at(0) would throw on an empty list.
        ASSERT_FALSE(Notes(r.events).empty());
        EXPECT_EQ(std::get<2>(Notes(r.events).at(0)), c.expected);
    }
}

TEST_F(YamahaModuleRenderTest, EffectSoundsWithABankPlayAsTheDevicesSound) {
    AllowBankSelectForAccs = kTrue;
    UseXgBankSelects = kTrue;
    struct Case { const char* what; std::uint8_t program, msb; int expectedProgram, expectedMsb; };
    const Case cases[] = {
        {"effect 121 of bank 1", 121, 1, 16, 64},
        {"effect 127 of bank 3", 127, 3, 114, 64},
        {"effect 121 of bank 0 stays", 121, 0, 121, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutStyleTrackBars(0, 3, {NoteOn(0, 0x90, 60, 96)}, 1);
        TrackHeader& h = StyleHeaders(0, 3);
        // The track itself holds only a note, so the program change checked below has to come from
        // these header fields.
        h.Sound = c.program;
        h.BankSelectMsb = c.msb;
        h.BankSelectLsb = 0;
        const Rendered r = Render({.track = 3, .kind = 2});
        int programs = 0;
        for (const MidiEvent& e : r.events) {
            // The mask drops the channel, so program changes count on whichever channel the
            // renderer puts them.
            if ((e.Status & 0xF0) != 0xC0) continue;
            ++programs;
            EXPECT_EQ(e.Data1, c.expectedProgram);
            // A MIDI program change has a single data byte; here the event's second one carries
            // the bank MSB.
            EXPECT_EQ(e.Data2, c.expectedMsb);
        }
        // Without this count a render with no program change would pass, as the checks in the loop
        // would not run.
        EXPECT_EQ(programs, 1);
    }
}

}  // namespace
}  // namespace qv
