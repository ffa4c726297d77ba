// The GEM sound tables as case tables: the sound-number table between the models, the GS
// sounds and kits into GEM numbering, the oriental kit, and the ROM list's groups.
#include <gtest/gtest.h>

#include <set>

#include "common/sound_lists.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_tables.h"
#include "makers/gem/gem_test_support.h"

namespace qv {
namespace {

using namespace gemtest;

TEST(GemTables, SoundNumberTable) {
    struct Case {
        std::int32_t sound, expected;
    };
    // A sound is bank * 128 + program, both from 0. 385 is 3 * 128 + 1 and has a row; its
    // neighbour 384 has none and stays as it is, as do negative numbers and banks past the table.
    for (const Case c : {Case{385, 2}, Case{773, 133}, Case{384, 384}, Case{-1, -1}, Case{-255, -255},
                         Case{16 * 128 + 5, 16 * 128 + 5}, Case{15 * 128 + 120, 13 * 128 + 96}})
        EXPECT_EQ(MapGemSoundNumber(c.sound), c.expected) << c.sound;
    // Banks 0 to 2 are no source in the table, whose source banks start at 4 when counted from 1.
    for (std::int32_t s = 0; s < 384; ++s) ASSERT_EQ(MapGemSoundNumber(s), s);
    // Two rows with the same source would contradict each other, since a lookup can return only
    // one target.
    std::set<std::pair<int, int>> sources;
    for (const GemSoundRow& row : kGemSoundConversionTable) {
        EXPECT_TRUE(sources.insert({row.sourceProgram, row.sourceBank}).second) << "one target per sound";
        EXPECT_GE(row.sourceBank, 4);
        EXPECT_LE(row.sourceBank, 16);
        EXPECT_GE(row.targetBank, 1);
        EXPECT_LE(row.targetBank, 15);
        EXPECT_GE(row.targetProgram, 3);
        EXPECT_FALSE(row.sourceProgram == row.targetProgram && row.sourceBank == row.targetBank);
        // Rows count banks and programs from 1, sound numbers from 0, hence the - 1 on each.
        // Source bank 4, program 2 is sound 385.
        EXPECT_EQ(MapGemSoundNumber((row.sourceBank - 1) * 128 + row.sourceProgram - 1),
                  (row.targetBank - 1) * 128 + row.targetProgram - 1);
    }
}

TEST(GemTables, GsSoundsAndKitsIntoGem) {
    struct Case {
        std::int32_t gs, gem, transpose;
    };
    // A variation without an entry of its own falls back to the plain program: 9 * 128 + 4 gives
    // 4, while 8 * 128 + 4 has its own target, 132.
    for (const Case c : {Case{75, 128 + 75, 0}, Case{74, 74, 0}, Case{8 * 128 + 4, 128 + 4, 0}, Case{9 * 128 + 4, 4, 0},
                         Case{24 * 128 + 24, 46, 12}, Case{16 * 128 + 31, 46, 12}, Case{127 * 128 + 0, 0, 0}}) {
        // Starting from -1 shows that the function writes the transposition even when it is 0.
        std::int32_t transpose = -1;
        EXPECT_EQ(MapGsSoundToGem(c.gs, transpose), c.gem) << c.gs;
        EXPECT_EQ(transpose, c.transpose) << c.gs;
    }
    struct Kit {
        std::int32_t gs, gem;
    };
    // 50 and 127 get 240, the same kit as GS kit 0. 631 is 4 * 128 + 119, so this kit needs a bank
    // as well as a program.
    for (const Kit k : {Kit{0, 240}, Kit{8, 241}, Kit{24, 243}, Kit{25, 244}, Kit{32, 245}, Kit{48, 247}, Kit{50, 240},
                        Kit{51, 631}, Kit{127, 240}})
        EXPECT_EQ(MapGmKitToGem(k.gs), k.gem) << k.gs;
    struct Note {
        std::uint8_t in, out;
    };
    for (const Note n : {Note{27, 0}, Note{28, 66}, Note{31, 0}, Note{34, 0}, Note{36, 36}, Note{52, 71}, Note{78, 0},
                         Note{80, 0}, Note{87, 54}, Note{88, 0}})
        EXPECT_EQ(MapGemOrientalKitNote(n.in), n.out) << int(n.in);
}

TEST(GemTables, DrumAndSoundTracksOfTheWorkBuffer) {
    ResetWorld();
    DestinationModel = kGemWk2Model;
    SourceModel = 33;
    TmpHeaders.Dim(0, 24);
    ClearTmpData();
    const auto put = [](std::uint8_t track, std::vector<MidiEvent> events) {
        // The end marker has to be in the list before PutTmpTrack takes it over.
        SetEndMarker(events, static_cast<std::int32_t>(events.size()), track);
        ASSERT_TRUE(PutTmpTrack(events, static_cast<std::int32_t>(events.size()), 0, 0, track));
    };
    const auto ev = [](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        MidiEvent e{};
        e.Time = time;
        e.Status = status;
        e.Data1 = d1;
        e.Data2 = d2;
        return e;
    };
    // The same note 28 stands before and after the program change to kit 51, because the mapping
    // of a drum note depends on the kit in force at that point of the track.
    put(0, {ev(0, 0x99, 28, 100), ev(0, 0xC9, 51, 0), ev(1, 0x99, 28, 100), ev(2, 0x99, 52, 100)});
    // Data2 of a program change carries the bank, so 24, 24 is GS sound 24 * 128 + 24, which
    // becomes 46 played 12 higher.
    put(2, {ev(0, 0xC0, 24, 24), ev(0, 0x90, 96, 100), ev(1, 0x90, 97, 127), ev(2, 0xC0, 48, 0), ev(3, 0x90, 115, 100),
            ev(4, 0xC0, 22, 0), ev(5, 0x90, 60, 50), ev(6, 0x90, 60, 1)});
    MapGmDrumTrackToGem(TmpEvents, 0, 0, 0);
    MapGmSoundTrackToGem(TmpEvents, 0, 0, 2);
    const TrackHeader& d = TmpHeaders(0, 0);
    EXPECT_EQ(TmpEvents[d.FirstEvent].Data1, 39) << "WK2/3 moves note 28 before a kit";
    EXPECT_EQ(TmpEvents[d.FirstEvent + 1].Data1 + 128 * TmpEvents[d.FirstEvent + 1].Data2, 631);
    EXPECT_EQ(TmpEvents[d.FirstEvent + 2].Data1, 66) << "under the oriental kit";
    EXPECT_EQ(TmpEvents[d.FirstEvent + 3].Data1, 71);
    const TrackHeader& s = TmpHeaders(0, 2);
    EXPECT_EQ(TmpEvents[s.FirstEvent].Data1, 46);
    // 96 + 12 = 108 is the highest key left in place; the next note reaches 109 and drops an
    // octave to 97.
    EXPECT_EQ(TmpEvents[s.FirstEvent + 1].Data1, 108);
    EXPECT_EQ(TmpEvents[s.FirstEvent + 1].Data2, 70) << "velocity scaled after GS 24/24";
    EXPECT_EQ(TmpEvents[s.FirstEvent + 2].Data1, 97) << "109 folds back";
    // 127 * 7 / 10 is 88.9, cut down to 88.
    EXPECT_EQ(TmpEvents[s.FirstEvent + 2].Data2, 88);
    // The limit holds without a transposition too: 115 - 12 = 103.
    EXPECT_EQ(TmpEvents[s.FirstEvent + 4].Data1, 103);
    EXPECT_EQ(TmpEvents[s.FirstEvent + 6].Data2, 35) << "GS 22 plays at 7/10";
    // 1 * 7 / 10 would be cut to 0, and a note-on with velocity 0 is a note-off, so the scaled
    // velocity is kept at 1 or more.
    EXPECT_EQ(TmpEvents[s.FirstEvent + 7].Data2, 1) << "a soft note keeps sounding";
    // Any other buffer is left alone.
    ImpHeaders = TmpHeaders;
    ImpEvents = TmpEvents;
    const EventList before = ImpEvents;
    MapGmSoundTrackToGem(ImpEvents, 0, 0, 2);
    EXPECT_EQ(ImpEvents[s.FirstEvent + 1].Data1, before[s.FirstEvent + 1].Data1);
}

TEST(GemTables, RomListGroupsAndLookup) {
    ResetWorld();
    // Program and bank count from 1, and eight programs make a family. Family 2 (017 to 024) is
    // missing, and the last line has no line end but must still be read.
    const std::string text = "001 001 Piano\r\n005 001 EPiano\r\n009 001 Celesta\r\n025 001 Guitar\r\n026 002 Guitar V1\r\n"
                             "027 001 Jazz Gt";
    ParseGemRomSoundList(Bytes(text.begin(), text.end()));
    EXPECT_EQ(SoundList[5], "027 001 Jazz Gt");
    EXPECT_TRUE(SoundList[6].empty());
    EXPECT_EQ(SoundGroupStarts[0], 0);
    EXPECT_EQ(SoundGroupStarts[1], 2);
    EXPECT_EQ(SoundGroupStarts[2], 3) << "a missing family moves the counter one step";
    EXPECT_EQ(SoundGroupStarts[3], 4);
    // Groups past the last line start at the number of lines, 6, which makes them empty.
    EXPECT_EQ(SoundGroupStarts[4], 6);
    EXPECT_EQ(SoundGroupNames.size(), 16u);
    // Bank 1, program 25 counted from 0 is the line "026 002".
    EXPECT_EQ(FindGemSoundIndex(128 + 25), 4);
    EXPECT_EQ(FindGemSoundIndex(16384 * 2), -1);
    EXPECT_EQ(FindGemSoundIndex(-1), -1);
    EXPECT_EQ(FindGemSoundLine(3 * 128 + 7), 0) << "an unlisted sound takes line 0's name";
    // The shipped lists: sixteen families in order, every GEM target of the GS table listed.
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model, kGemWk8Model, kGemGenesysModel}) {
        LoadShippedList(model);
        // Strictly rising starts mean that none of the first fifteen families is empty.
        for (int g = 1; g < 16; ++g) EXPECT_GT(SoundGroupStarts[g], SoundGroupStarts[g - 1]) << int(model);
        for (const GsToGemRow& row : kGsToGemSoundTable)
            EXPECT_GE(FindGemSoundIndex(row.gemBank * 128 + row.gemProgram), 0) << int(model);
        // 128 + 112 is 240, the kit that GS kit 0 and kits without a counterpart are given, so
        // each model's list has to hold it.
        EXPECT_GE(FindGemSoundIndex(128 + 112), 0);
    }
}

}  // namespace
}  // namespace qv
