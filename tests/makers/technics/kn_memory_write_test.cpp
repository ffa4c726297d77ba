// The sound memory and style program files of a KN set.
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

// Each test calls Load first, which resets the shared state and loads a model's template, then
// saves into folder_ and checks the file's bytes, its size or what the loader reads back. The
// saved file is read back through CurrentFileName, so a test sets it before each save.
class KnMemoryWrite : public ::testing::Test {
protected:
    void Load(std::uint8_t model) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(model));
    }
    // Overwrites in place and does not grow the buffer, so SoundMemoryBuffer must already reach at
    // + name.size().
    void Name(std::size_t at, const std::string& name) { std::copy(name.begin(), name.end(), SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(at)); }
    // Takes 16 bytes whatever the name's length, so trailing blanks count in the comparisons and
    // bytes must reach at + 16.
    std::string NameIn(const Bytes& bytes, std::size_t at) {
        return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 16));
    }
    qv::testing::TempFolder folder_;
};

TEST_F(KnMemoryWrite, SoundMemoryNamesAreCentredInTheFileOnly) {
    struct Case {
        std::uint8_t model;
        std::size_t length;
        // Offsets of two names, the second 35 steps of 144 bytes behind the first on the KN2000
        // (80 + 5040 = 5120) and 40 steps of 470 on the other two, so that centring is checked
        // deep in the file too.
        std::size_t first;
        std::size_t second;
    };
    for (const Case& c : {Case{kKn2000, 6144, 80, 80 + 144 * 35}, Case{kKn3000, 29696, 16, 16 + 470 * 40},
                          Case{kKn5000, 29354, 16, 16 + 470 * 40}}) {
        SCOPED_TRACE(int(c.model));
        Load(c.model);
        Name(c.first, "PIANO           ");
        Name(c.second, "                ");
        CurrentFileName = folder_.File("01A.TM");
        ASSERT_TRUE(SaveSoundMemory(".TM"));
        const Bytes file = ReadFile(CurrentFileName);
        ASSERT_EQ(file.size(), c.length);
        // The eleven blanks around five letters split into 5 before and 6 behind.
        EXPECT_EQ(NameIn(file, c.first), "     PIANO      ");
        EXPECT_EQ(NameIn(file, c.second), std::string(16, ' '));
        // Memory must still hold the name at the left after the save. The first 100 bytes are
        // enough, as the furthest of these names ends at 80 + 16 = 96.
        EXPECT_EQ(NameIn(Bytes(SoundMemoryBuffer.begin(), SoundMemoryBuffer.begin() + 100), c.first), "PIANO           ");
    }
    // The KN1000 is the exception: its nine-character name reaches the file as it stands in
    // memory.
    Load(kKn1000);
    Name(80, "PIANO    ");
    CurrentFileName = folder_.File("01A.TM");
    ASSERT_TRUE(SaveSoundMemory(".TM"));
    const Bytes file = ReadFile(CurrentFileName);
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_EQ(std::string(file.begin() + 80, file.begin() + 89), "PIANO    ");
}

MidiEvent Note(std::int32_t time, std::uint8_t key) {
    MidiEvent e{};
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = key;
    e.Data2 = 90;
    e.LengthLow = 40;
    return e;
}

// The style programs written and read back by the loader.
TEST_F(KnMemoryWrite, StyleProgramsRoundTrip) {
    Load(kKn5000);
    MidiEvent end{};
    end.Time = kEndMarkerTime;
    end.Status = kEndMarkerStatus;
    EventList notes;
    // The last note starts at 59 x 48 = 2832. With the end marker the list has 61 events, the
    // count StoreProgramTrack is given.
    for (int i = 0; i < 60; ++i) notes.push_back(Note(i * 48, static_cast<std::uint8_t>(48 + i % 12)));
    notes.push_back(end);
    for (std::uint8_t g = 0; g < 3; ++g) ASSERT_TRUE(StoreProgramTrack(notes, 61, 2, g));
    std::copy_n("Groove  ", 8, StyleProgramTable[2].begin());
    CurrentFileName = folder_.File("01A.MSP");
    ASSERT_TRUE(SaveStylePrograms(".MSP"));
    const Bytes file = ReadFile(CurrentFileName);
    // Header 768, 12 programs: 11 of one block, program 2 of two: 13 blocks end at 4096, so
    // the file is a whole 1024 longer.
    EXPECT_EQ(StyleProgramBlockCount, 13);
    ASSERT_EQ(file.size(), 5120u);
    // Names take 8 bytes each from 224, so program 2's starts at 224 + 16 = 240.
    EXPECT_EQ(std::string(file.begin() + 224 + 16, file.begin() + 232 + 16), "Groove  ");
    EXPECT_EQ(file[32 + 16 * 2 + 3], 2);

    // Initialised again so that the tracks checked below come from the file, not from the
    // StoreProgramTrack calls above.
    InitProgramMemory();
    ASSERT_GT(LoadFileToMemory(CurrentFileName), 0);
    FileSize = static_cast<std::int32_t>(file.size());
    FileModel = kKn5000;
    ASSERT_TRUE(LoadStylePrograms());
    const ProgramTrack& track = ProgramHeaders[2][0];
    ASSERT_EQ(track.count, 61);
    // The count of 61 includes the end marker, so only the 60 notes before it are compared.
    for (int i = 0; i < 60; ++i) {
        const MidiEvent& e = ProgramEvents[static_cast<std::size_t>(track.first + i)];
        EXPECT_EQ(e.Time, i * 48);
        EXPECT_EQ(e.Data1, 48 + i % 12);
        EXPECT_EQ(e.LengthLow, 40);
    }
}

// Every program change of a style program after its first (which the program's record
// carries) comes back from the file, with the notes behind it: a bank byte of 0 behind a
// program change does not end the track.
TEST_F(KnMemoryWrite, StyleProgramChangesRoundTrip) {
    Load(kKn5000);
    // A program change carries its bank in LengthLow, the field that holds a note's length.
    const auto program = [](std::int32_t time, std::uint8_t number, std::uint8_t data2, std::int16_t bank) {
        MidiEvent e{};
        e.Time = time, e.Status = 0xC0, e.Data1 = number, e.Data2 = data2, e.LengthLow = bank;
        return e;
    };
    MidiEvent end{};
    end.Time = kEndMarkerTime;
    end.Status = kEndMarkerStatus;
    // The change at 400 has number, second byte and bank all 0, the case most easily taken for an
    // end. Each change gets a note 4 ticks later, which keeps the list in time order: even the
    // closest pair gives 600, 604, 610.
    const EventList changes = {program(200, 9, 0, 2), program(400, 0, 0, 0), program(600, 33, 1, 0), program(610, 120, 1, 5)};
    EventList events = {program(0, 5, 0, 1), Note(0, 60)};
    for (const MidiEvent& e : changes) {
        events.push_back(e);
        events.push_back(Note(e.Time + 4, 62));
    }
    events.push_back(end);
    const auto count = static_cast<std::int32_t>(events.size());
    for (std::uint8_t g = 0; g < 3; ++g) ASSERT_TRUE(StoreProgramTrack(events, count, 1, g));
    CurrentFileName = folder_.File("01A.MSP");
    ASSERT_TRUE(SaveStylePrograms(".MSP"));
    const Bytes file = ReadFile(CurrentFileName);

    InitProgramMemory();
    ASSERT_GT(LoadFileToMemory(CurrentFileName), 0);
    FileSize = static_cast<std::int32_t>(file.size());
    FileModel = kKn5000;
    ASSERT_TRUE(LoadStylePrograms());
    for (std::uint8_t g = 0; g < 3; ++g) {
        const ProgramTrack& track = ProgramHeaders[1][g];
        EventList read;
        for (std::int32_t i = 0; i < track.count; ++i) read.push_back(ProgramEvents[static_cast<std::size_t>(track.first + i)]);
        EventList programs;
        int notes = 0;
        for (const MidiEvent& e : read) {
            if (e.Status == 0xC0) programs.push_back(e);
            if (e.Status == 0x90) ++notes;
        }
        // One note at time 0 and one behind each of the four changes; a track that ended early
        // would have fewer.
        EXPECT_EQ(notes, 5) << int(g);
        // The change at time 0 is not among the events read back, so four are expected, not five.
        ASSERT_EQ(programs.size(), changes.size()) << int(g);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(programs[i].Time, changes[i].Time) << i;
            EXPECT_EQ(programs[i].Data1, changes[i].Data1) << i;
            EXPECT_EQ(programs[i].Data2, changes[i].Data2) << i;
            EXPECT_EQ(programs[i].LengthLow, changes[i].LengthLow) << i;
        }
    }
}

TEST_F(KnMemoryWrite, TheFileLengthAlwaysLeavesRoomBehindTheBlocks) {
    Load(kKn3000);
    // Nine empty programs: nine blocks behind a 256-byte header, 3072 bytes.
    CurrentFileName = folder_.File("01A.MSP");
    ASSERT_TRUE(SaveStylePrograms(".MSP"));
    EXPECT_EQ(ReadFile(CurrentFileName).size(), 3072u);
    Load(kKn5000);
    // One block behind the 768-byte header ends exactly at 1024, and the file still grows by a
    // whole 1024 to 2048. The nine blocks above end at 256 + 9 x 256 = 2560, where rounding up to
    // 3072 already leaves room.
    KnStyleProgramCount = 1;
    CurrentFileName = folder_.File("02A.MSP");
    ASSERT_TRUE(SaveStylePrograms(".MSP"));
    EXPECT_EQ(ReadFile(CurrentFileName).size(), 2048u);
}

}  // namespace
}  // namespace qv
