// The Kawai ROM lists, the sound key lookup, the sound-number text and the maps between
// Kawai and GS sounds and notes.
#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "frame/frame_state.h"
#include "frame/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_test_support.h"
#include "makers/yamaha/yamaha.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace kawaitest;

// Turns a literal into the byte buffer the list parser takes. The characters are copied as they
// are, so the CR LF pairs written in a test reach the parser unchanged.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The first two cases share one device name and differ only in the model: the Z1000 model gets
// rom_z1.snd even with a CP name, while for the CP model the name picks the file.
TEST(KawaiRomList, ChoosesTheFileByModelAndName) {
    const struct {
        std::uint8_t model;
        const char* device;
        const char* file;
    } cases[] = {
        {kKawaiZ1000Model, "CP205/185/175/155", "rom_z1.snd"},   {kKawaiCpModel, "CP205/185/175/155", "rom_205.snd"},
        {kKawaiCpModel, "CP180, 170/150 V2", "rom_180.snd"},     {kKawaiCpModel, "CP170/150/130", "rom_150.snd"},
        {kKawaiCpModel, "CP110", "rom_110.snd"},
    };
    for (const auto& c : cases) EXPECT_EQ(KawaiRomSoundListName(c.model, c.device), c.file) << c.device;
}

// Loads each list through the globals the program itself uses and checks size, line width, group
// table and key lookup. The expected count depends on the model alone: 212 entries for the Z1000,
// 741 for each of the four CP names.
TEST(KawaiRomList, ShippedListsFillTheirSizeInGroups) {
    for (const auto& [model, device, sounds] :
         {std::tuple{kKawaiZ1000Model, "CP110", 212}, std::tuple{kKawaiCpModel, "CP205/185/175/155", 741},
          std::tuple{kKawaiCpModel, "CP180, 170/150 V2", 741}, std::tuple{kKawaiCpModel, "CP170/150/130", 741},
          std::tuple{kKawaiCpModel, "CP110", 741}}) {
        SCOPED_TRACE(device);
        ResetWorld();
        // LoadShippedList is passed only the model, so the device name has to be in its global
        // before the call.
        KawaiDeviceName = device;
        LoadShippedList(model);
        ASSERT_EQ(SoundList.size(), static_cast<std::size_t>(sounds));
        // An entry is 12 characters of number columns followed by the padded name, so a width of
        // 24 leaves 12 for the name and a width of 30 leaves 18.
        const std::size_t width = model == kKawaiCpModel ? 30 : 24;
        for (const std::string& line : SoundList) {
            ASSERT_EQ(line.size(), width);
            ASSERT_EQ(line.find("***"), std::string::npos) << "every heading is overwritten by a sound";
        }
        EXPECT_EQ(SoundGroupNames[0], "Piano");
        // Group names end at the first empty one. The start stored at that position is an end mark
        // equal to the number of sounds, so group g runs from its own start up to the start of g +
        // 1.
        int groups = 0;
        while (groups < 21 && !SoundGroupNames[static_cast<std::size_t>(groups)].empty()) ++groups;
        EXPECT_EQ(SoundGroupStarts[static_cast<std::size_t>(groups)], sounds);
        // Every sound is found by its own key.
        for (std::size_t i = 0; i < SoundList.size(); ++i) {
            // Keys are compared instead of indexes, because the search returns the first match: if
            // two entries share a key, the later one is found at the earlier index.
            const std::int32_t found = FindKawaiSoundIndex(GetKawaiSoundKey(static_cast<std::int32_t>(i)));
            ASSERT_GE(found, 0);
            ASSERT_EQ(GetKawaiSoundKey(found), GetKawaiSoundKey(static_cast<std::int32_t>(i)));
        }
    }
}

// A heading is written at the next free index and the sound after it takes the same index, which
// is why Grand Piano stands at 0. The text ends in a line without CR, and that line is not taken,
// so nothing overwrites the heading at index 2.
TEST(KawaiRomList, ParsesLinesHeadingsAndTheLastLine) {
    ResetWorld();
    // The parser cuts and pads names to this length, so it must be set before the call.
    SoundNameLength = 12;
    ParseKawaiRomSoundList(Text("*** Piano ***\r\n000   0   0 Grand Piano and more\r\n001   8   0 Bright\r\n"
                                "*** Last ***\r\n002   0   0 no CR"),
                           kKawaiZ1000Model);
    EXPECT_EQ(SoundList[0], "000   0   0 Grand Piano ");   // cut to 12 + 12 characters
    EXPECT_EQ(SoundList[1], "001   8   0 Bright      ");
    EXPECT_EQ(SoundList[2], "*** Last ***            ");   // a heading at the end stays an entry
    EXPECT_EQ(SoundList[3], "");
    EXPECT_EQ(SoundGroupNames[0], "Piano");
    EXPECT_EQ(SoundGroupNames[1], "Last");
    EXPECT_EQ(SoundGroupStarts[0], 0);
    EXPECT_EQ(SoundGroupStarts[1], 2);
    // The end mark equals the start of the last group, which makes that group empty: its heading
    // is still an entry but does not count as a sound.
    EXPECT_EQ(SoundGroupStarts[2], 2);
}

// An entry reads as program, bank column, MSB column. A key packs program + 128 * bank + 32768 *
// MSB, and the two flags change which column a part of the key is compared with.
TEST(KawaiRomList, FindsSoundsByKey) {
    ResetWorld();
    SoundList = {"000   0   0 Piano", "000   8  95 Piano 8", "000   8 121 Piano 8 GM2", "005   3 121 EP", "010 120   0 Kit"};
    // Five sounds in a list of eight leave indexes 5 to 7 empty, as in a list that is not full.
    SoundList.resize(8);
    const struct {
        const char* what;
        // With bank 8 the key is 1024 and matches entries 1 and 2, so the first wins. Adding 32768
        // * 121 demands 121 in the MSB column, which only entry 2 has.
        std::int32_t key;
        bool msbColumn, msbInBank;
        std::int32_t index;
    } cases[] = {
        {"bank 8, any second column", 0 + 128 * 8, false, false, 1},
        {"bank 8 with MSB 121", 0 + 128 * 8 + 32768 * 121, false, false, 2},
        {"MSB column holds the bank", 0 + 128 * 121, true, false, 2},
        {"MSB looked up in the bank column", 5 + 32768 * 3, false, true, 3},
        {"empty entries read as program 0, bank 0", 0 + 128 * 0 + 32768 * 0, false, false, 0},
        {"program 7 bank 0 matches an empty entry", 0 + 128 * 0, true, false, 0},
        {"nothing matches", 9 + 128 * 9, false, false, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindKawaiSoundIndex(c.key, c.msbColumn, c.msbInBank), c.index) << c.what;
    // Without the first piano no written entry has program 0 in bank 0. The four remaining sounds
    // occupy 0 to 3, so key 0 now lands on the empty entry at 4.
    SoundList.erase(SoundList.begin());
    EXPECT_EQ(FindKawaiSoundIndex(0), 4) << "the first empty entry";
    // The 4096 is dropped from the index, leaving entry 2, the EP. Its key is 5 + 384 = 389; the
    // 121 of the MSB column is not part of it.
    EXPECT_EQ(GetKawaiSoundKey(2 + 4096), 5 + 128 * 3);
    // An index past the end of the list gives key 0 instead of reading outside it.
    EXPECT_EQ(GetKawaiSoundKey(4000), 0);
}

// Columns are padded with zeros to three digits. Bank 120 is set off by a space instead of a dash,
// and bank 130 is shown less 128, as 002.
TEST(KawaiRomList, FormatsSoundNumbers) {
    EXPECT_EQ(FormatKawaiSoundNumber("012   5 121 Strings"), "012-005-121");
    EXPECT_EQ(FormatKawaiSoundNumber("025 120   0 Drums"), "025 120-000");
    EXPECT_EQ(FormatKawaiSoundNumber("003 130  95 Kawai"), "003-002-095");
    EXPECT_EQ(FormatKawaiSoundNumber(""), "-000-121");
}

// The table is a flat run of triples: program, GM2 bank, GS bank, closed by a row starting with
// 255. The last argument gives the direction, true for GM2 to GS. A pair without a row gives bank
// 0.
TEST(KawaiMaps, Gm2BankTable) {
    ResetWorld();
    ReplaceKawaiGm2Gs = {0, 1, 8, 0, 2, 16, 4, 1, 8, 255, 0, 0, 7, 1, 9};
    EXPECT_EQ(MapKawaiGm2ToGs(0, 2, true), 16);
    EXPECT_EQ(MapKawaiGm2ToGs(4, 1, true), 8);
    EXPECT_EQ(MapKawaiGm2ToGs(0, 16, false), 2);
    EXPECT_EQ(MapKawaiGm2ToGs(7, 1, true), 0) << "rows behind the end row are not read";
    EXPECT_EQ(MapKawaiGm2ToGs(0, 0, true), 0);
    // The second row has lost its GS bank, so the lookup must stop at the size of the table and
    // not rely on an end row. The complete row before it still answers.
    ReplaceKawaiGm2Gs = {0, 1, 8, 3, 1};   // no end row, a cut row
    EXPECT_EQ(MapKawaiGm2ToGs(3, 1, true), 0);
    EXPECT_EQ(MapKawaiGm2ToGs(0, 1, true), 8);
    // The module answers the engine's bank translation with the same table.
    RegisterKawaiModule();
    // Runs against the short table set above: program 0 with GS bank 8 goes backwards through the
    // row 0, 1, 8 and gives 1.
    EXPECT_EQ(MakerFor(38).TranslateBank(38, 0, 8, false), 1);
    ResetMakerRegistry();
}

// Keys here are program + 128 * bank. A bank the list lacks is first rounded down to a multiple of
// 8, so 10 becomes 8; 24 is already such a multiple and goes on to 0.
TEST(KawaiMaps, FindsTheKawaiSoundOfAGsSound) {
    const struct {
        const char* what;
        std::uint8_t model;
        const char* device;
        std::int32_t gsKey;
        std::int32_t kawaiKey;
    } cases[] = {
        {"program 28 is looked up in bank 0", kKawaiZ1000Model, "CP110", 28 + 128 * 8, 28},
        {"a sound the list has", kKawaiZ1000Model, "CP110", 0 + 128 * 8, 0 + 128 * 8},
        {"bank 9 the CP has", kKawaiCpModel, "CP110", 14 + 128 * 9, 14 + 128 * 9},
        {"bank 10 falls back to 8, then 0", kKawaiZ1000Model, "CP110", 1 + 128 * 10, 1 + 128 * 8},
        {"bank 24 falls back to 0", kKawaiZ1000Model, "CP110", 2 + 128 * 24, 2},
        {"CP205: the bank found is the MSB column", kKawaiCpModel, "CP205/185/175/155", 0 + 128 * 8, 0 + 128 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model, c.device);
        std::int32_t key = c.gsKey;
        EXPECT_EQ(FindKawaiSoundForGs(key), c.kawaiKey);
    }
    // A program the list lacks in every bank still ends, with a sound of the list.
    SetUpDestination(kKawaiZ1000Model);
    // Replaces the list that SetUpDestination loaded, so it has to follow that call. Program 9 is
    // missing in banks 9, 8 and 0, and the result is the key of the only entry, program 5.
    SoundList = {"005   0   0 Only"};
    std::int32_t key = 9 + 128 * 9;
    EXPECT_EQ(FindKawaiSoundForGs(key), 5);
}

// One work-buffer track of notes and a program change through the GS -> Kawai converters.
std::vector<Ev> ConvertTmp(std::uint8_t chordGroup, std::uint8_t destinationPart, bool noShift, bool drums,
                           std::vector<Ev> events) {
    // The caller must have run SetUpDestination first. The track always sits in part 0 of the work
    // buffer; destinationPart is only handed to the sound converter, which decides from it whether
    // notes move.
    EventList list;
    for (const Ev& e : events) {
        MidiEvent m{};
        m.Time = e.time;
        m.Status = e.status;
        m.Data1 = e.data1;
        m.Data2 = e.data2;
        m.LengthLow = static_cast<std::int16_t>(e.length);
        list.push_back(m);
    }
    // The end marker goes behind the last event and counts as an event, so the size passed to
    // PutTmpTrack is read again after it is added.
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), 3);
    EXPECT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), 0, chordGroup, 3));
    if (drums) MapGmDrumTrackToKawai(TmpEvents, 0, chordGroup, 3);
    else MapGmSoundTrackToKawai(TmpEvents, 0, chordGroup, 3, destinationPart, noShift);
    std::vector<Ev> out;
    const TrackHeader& h = TmpHeaders(0, TmpData.SlotOf(chordGroup, 3));
    // Stops one short of EventCount to leave out the end marker.
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& m = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, m.LengthLow});
    }
    return out;
}

TEST(KawaiMaps, GsTracksToKawai) {
    // Notes 60, 48 and 72 are Cs and 58 is an A#. The C at 48 stays even where the others are
    // lowered, and the note-off on 72 is there because it must move like a note-on.
    const std::vector<Ev> notes = {{0, 0x90, 60, 100}, {1, 0x90, 58, 100}, {2, 0x90, 48, 100}, {3, 0x80, 72, 0}};
    const struct {
        const char* what;
        std::uint8_t chordGroup, part;
        bool noShift;
        std::vector<std::uint8_t> result;
    } cases[] = {
        {"main, major chords: C lowered, A# raised", 0, 0, false, {59, 59, 48, 71}},
        {"main, minor chords: only A# raised", 1, 0, false, {60, 59, 48, 72}},
        {"intro: nothing moves", 0, 6, false, {60, 58, 48, 72}},
        {"ending: nothing moves", 0, 13, false, {60, 58, 48, 72}},
        {"MIDI file source: nothing moves", 0, 0, true, {60, 58, 48, 72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kKawaiZ1000Model);
        const std::vector<Ev> out = ConvertTmp(c.chordGroup, c.part, c.noShift, false, notes);
        ASSERT_EQ(out.size(), c.result.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].data1, c.result[i]) << i;
    }
    SetUpDestination(kKawaiZ1000Model);
    // In a program change Data2 carries the bank and LengthLow is no duration. The sound converter
    // clears both here, while the drum converter below leaves 127 in LengthLow and keeps the drum
    // note.
    EXPECT_EQ(ConvertTmp(0, 0, false, false, {{0, 0xC0, 28, 8, 5}}), (std::vector<Ev>{{0, 0xC0, 28, 0, 0}}));
    EXPECT_EQ(ConvertTmp(0, 0, false, true, {{0, 0xC0, 25, 8, 0}, {0, 0x90, 36, 90}}),
              (std::vector<Ev>{{0, 0xC0, 25, 0, 127}, {0, 0x90, 36, 90, 0}}));
}

// A drum kit becomes one the destination plays, as its own load reads the kit back: the
// Z 1000 has kits 0, 8 and 16 below 24, the CP every kit number.
TEST(KawaiMaps, DrumKitsTheDestinationPlays) {
    // Below 24 the Z1000 kit is rounded down to a multiple of 8: 7 gives 0, 9 gives 8, 23 gives
    // 16.
    const struct {
        std::uint8_t model;
        std::uint8_t kit, expected;
    } cases[] = {
        {kKawaiZ1000Model, 1, 0},  {kKawaiZ1000Model, 7, 0},   {kKawaiZ1000Model, 8, 8},
        {kKawaiZ1000Model, 9, 8},  {kKawaiZ1000Model, 23, 16}, {kKawaiZ1000Model, 24, 24},
        {kKawaiZ1000Model, 25, 25}, {kKawaiCpModel, 1, 1},     {kKawaiCpModel, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + ", kit " + std::to_string(c.kit));
        SetUpDestination(c.model);
        // The second program change at time 96 shows that later kit changes in a track are mapped
        // too, not just the first.
        EXPECT_EQ(ConvertTmp(0, 0, false, true, {{0, 0xC0, c.kit, 0, 0}, {96, 0xC0, c.kit, 0, 0}}),
                  (std::vector<Ev>{{0, 0xC0, c.expected, 0, 127}, {96, 0xC0, c.expected, 0, 127}}));
        // The single-kit function must agree with the track converter.
        EXPECT_EQ(KawaiKitOf(c.model, c.kit), c.expected);
    }
}

// The opposite direction reads a track from the import buffer and writes the result to the work
// buffer, under the same part, chord group and track. With keep set, the program change passes
// through with its bank and LengthLow untouched.
TEST(KawaiMaps, KawaiTracksToGs) {
    const struct {
        const char* what;
        bool drums;
        bool keep;
        Ev program;
        Ev result;
    } cases[] = {
        {"kit 27 is GS kit 25", true, false, {0, 0xC3, 27, 5, 127}, {0, 0xC0, 25, 0, 0}},
        {"kit 40 stays", true, false, {0, 0xC0, 40, 0, 127}, {0, 0xC0, 40, 0, 0}},
        {"bank 95 folds to bank 0", false, false, {0, 0xC0, 12, 95, 3}, {0, 0xC0, 12, 0, 0}},
        {"bank 89 stays", false, false, {0, 0xC0, 12, 89, 3}, {0, 0xC0, 12, 89, 0}},
        {"programs kept while playing", false, true, {0, 0xC0, 12, 95, 3}, {0, 0xC0, 12, 95, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        DestinationModel = 33;
        // Both buffers are sized and cleared, since the converter reads from one and writes to the
        // other.
        ImpHeaders.Dim(14, 20);
        ClearImpData();
        TmpHeaders.Dim(14, 20);
        ClearTmpData();
        EventList list;
        MidiEvent m{};
        m.Status = c.program.status;
        m.Data1 = c.program.data1;
        m.Data2 = c.program.data2;
        m.LengthLow = static_cast<std::int16_t>(c.program.length);
        list.push_back(m);
        // A note behind the program change must arrive with the same time, pitch, velocity and
        // length in every case.
        MidiEvent note{};
        note.Time = 10;
        note.Status = 0x90;
        note.Data1 = 61;
        note.Data2 = 99;
        note.LengthLow = 30;
        list.push_back(note);
        SetEndMarker(list, 2, 3);
        ASSERT_TRUE(PutImpTrack(list, 3, 2, 0, 3));
        if (c.drums) MapKawaiDrumsToGs(ImpEvents, 2, 0, 3, c.keep);
        else MapKawaiSoundsToGs(ImpEvents, 2, 0, 3, c.keep);
        EXPECT_EQ(TrackEvents(TmpData, 2, TmpData.SlotOf(0, 3)), (std::vector<Ev>{c.result, {10, 0x90, 61, 99, 30}}));
    }
}

}  // namespace
}  // namespace qv
