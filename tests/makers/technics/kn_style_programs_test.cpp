// Style program files: the program memory, names, chains of data blocks and damaged files.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

// Returns one program's events in one chord group. The header's first is an index into the event
// array that all tracks share, and its count includes the end marker, so a count of 1 gives an
// empty list.
std::vector<Ev> ProgramTrackEvents(int program, int group) {
    std::vector<Ev> out;
    const ProgramTrack& h = ProgramHeaders[static_cast<std::size_t>(program)][static_cast<std::size_t>(group)];
    for (std::int32_t i = 0; i + 1 < h.count; ++i) {
        const MidiEvent& e = ProgramEvents[static_cast<std::size_t>(h.first + i)];
        out.push_back({e.Time, e.Status, e.Data1, e.Data2, e.LengthLow});
    }
    return out;
}

// A style program file of the model with the given program streams (index = program).
Bytes ProgramFile(std::uint8_t model, const std::vector<Bytes>& programs) {
    Bytes file = BuildEmptyKnStyleProgramFile(model);
    const std::size_t data = model == kKn5000 ? 768 : 256;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        Bytes stream = programs[i];
        stream.push_back(kKnEndTrack);
        // The number of blocks already in the file is the number of the next one, so it is taken
        // before the file grows. The empty image brings block 0, which puts the first stream in
        // block 1. The directory entry holds the number in one byte, so 255 is the highest that
        // fits.
        const std::size_t first = (file.size() - data) / 256;
        file[32 + 16 * i + 3] = static_cast<std::uint8_t>(first);
        // A block carries 249 stream bytes at offsets 6 to 254, cut without regard to where events
        // end.
        for (std::size_t from = 0; from < stream.size(); from += 249) {
            const std::size_t b = (file.size() - data) / 256;
            file.resize(file.size() + 256, 0);
            // Taken only after the resize, which may move the file's bytes.
            std::uint8_t* block = &file[data + 256 * b];
            const std::size_t n = std::min<std::size_t>(249, stream.size() - from);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(from), n, block + 6);
            // 128 in byte 0 marks a block that continues in the one named by byte 3, which the
            // next pass appends. The last block keeps its zeros, and that ends the chain.
            if (from + 249 < stream.size()) {
                block[0] = 128;
                block[3] = static_cast<std::uint8_t>(b + 1);
            }
        }
    }
    return file;
}

class KnPrograms : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    // Leaves the program memory alone, so a test calls InitProgramMemory first and can then see
    // what a second load changes.
    bool Load(std::uint8_t fileModel, std::uint8_t destination, const Bytes& file) {
        FileModel = fileModel;
        DestinationModel = destination;
        FileBuffer = file;
        FileBuffer.resize(file.size() + kFileGuardBytes, 0);
        // The real length, without the zero guard bytes appended to the buffer.
        FileSize = static_cast<std::int32_t>(file.size());
        return LoadStylePrograms();
    }
};

TEST_F(KnPrograms, AnEmptyMemoryHoldsSeventyTwoEndMarkers) {
    InitProgramMemory();
    EXPECT_TRUE(CheckProgramMemory());
    EXPECT_EQ(GetProgramMemoryEnd(), 72);
    EXPECT_EQ(ProgramEvents[71].Data2, 2);
    // A track that loses its end marker is reported, with its chord group counted from 1.
    ProgramEvents[4].Status = 0x90;
    // With three groups to a program, event 4 belongs to program 1, group 1 (4 = 3 * 1 + 1), which
    // the message calls track 2.
    EXPECT_FALSE(CheckProgramMemory());
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("First Error in Track 2"), std::string::npos);
}

TEST_F(KnPrograms, ProgramsAreDecodedOverTheirChainsAndNamed) {
    InitProgramMemory();
    Bytes longProgram;
    // 60 events of 7 bytes and the end byte make 421 bytes, so two blocks of 249 and 172. The 36th
    // event starts at byte 245 and runs over the block boundary.
    for (int i = 0; i < 60; ++i) longProgram.insert(longProgram.end(), {0x81, 0x90, 0, static_cast<std::uint8_t>(40 + i % 20), 100, 0, 1});
    const Bytes file = ProgramFile(kKn2000, {{0x90, 0, 60, 90, 0, 1}, longProgram});
    ASSERT_TRUE(Load(kKn2000, kKn3000, file));
    EXPECT_EQ(StyleProgramCount, 6);
    EXPECT_EQ(ProgramTrackEvents(0, 0), (std::vector<Ev>{{0, 0x90, 60, 90, 192}}));
    // The file has one stream per program; the same notes appear in more than one chord group.
    EXPECT_EQ(ProgramTrackEvents(0, 2), (std::vector<Ev>{{0, 0x90, 60, 90, 192}}));
    const std::vector<Ev> second = ProgramTrackEvents(1, 1);
    ASSERT_EQ(second.size(), 60u);
    // Each 0x81 moves the time on by 192, so the 60th note lies at 11520.
    EXPECT_EQ(second.back().time, 60 * 192);
    EXPECT_TRUE(CheckProgramMemory());
    const char* names[] = {"Us1 Pad1", "Us1 Pad2", "Us1 Pad3", "Us2 Pad1", "Us2 Pad2", "Us2 Pad3"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(StyleProgramTable[static_cast<std::size_t>(i)].begin(), StyleProgramTable[static_cast<std::size_t>(i)].begin() + 8), names[i]);
    EXPECT_EQ(std::string(StyleProgramDirectory.begin() + 641, StyleProgramDirectory.begin() + 657), "User Bank KN901 ");
}

TEST_F(KnPrograms, StoringATrackOfTheSameLengthMovesNothingElse) {
    InitProgramMemory();
    ASSERT_TRUE(Load(kKn5000, kKn5000, ProgramFile(kKn5000, {{0x90, 0, 60, 90, 0, 1}, {0x90, 0, 62, 90, 0, 1}})));
    const ProgramTrack next = ProgramHeaders[1][0];
    // One note and the end marker, as long as the track it replaces.
    EventList same(2);
    same[0].Time = 5;
    same[0].Status = 0x90;
    same[1].Time = kEndMarkerTime;
    same[1].Status = kEndMarkerStatus;
    ASSERT_TRUE(StoreProgramTrack(same, 2, 0, 2));
    // Program 1, group 0 follows directly on program 0, group 2, so any change of length there
    // would shift its start.
    EXPECT_EQ(ProgramHeaders[1][0].first, next.first);
    EXPECT_EQ(ProgramTrackEvents(1, 0), (std::vector<Ev>{{0, 0x90, 62, 90, 192}}));
}

TEST_F(KnPrograms, DamagedFilesAreRefusedOrCut) {
    InitProgramMemory();
    EXPECT_FALSE(Load(kKn5000, kKn5000, Bytes(700, 0)));   // shorter than the KN5000 directory
    ASSERT_TRUE(Load(kKn3000, kKn3000, ProgramFile(kKn3000, {{0x90, 0, 60, 90, 0, 1}})));
    // A chain that comes back to its first block, or a block number past the data, fails the
    // load and leaves the programs as they were.
    Bytes cyclic = ProgramFile(kKn3000, {{0x90, 0, 61, 90, 0, 1}});
    // The program's only block is block 1, at 256 + 256; it now names itself as its successor.
    cyclic[256 + 256] = 128;
    cyclic[256 + 256 + 3] = 1;
    Bytes outside = ProgramFile(kKn3000, {{0x90, 0, 62, 90, 0, 1}});
    // The directory sends program 0 to block 200, while the data ends after block 1.
    outside[32 + 3] = 200;
    for (const Bytes& file : {cyclic, outside}) {
        const std::size_t messages = Fake().dialogs.messages.size();
        EXPECT_FALSE(Load(kKn3000, kKn3000, file));
        EXPECT_EQ(Fake().dialogs.messages.size(), messages + 1);
        // The refused files hold notes 61 and 62, so a partly stored load would show here.
        EXPECT_EQ(ProgramTrackEvents(0, 0), (std::vector<Ev>{{0, 0x90, 60, 90, 192}}));
    }
}

TEST_F(KnPrograms, TemplateSetsReadTheirStylePrograms) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    EXPECT_EQ(KnStyleProgramsLoaded, kTrue);
    EXPECT_EQ(StyleProgramCount, 12);
    // Just the end markers: the template's programs are all empty.
    EXPECT_EQ(GetProgramMemoryEnd(), 72);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    for (std::uint8_t model : {kKn2000, kKn3000, kKn5000}) {
        const std::string name = KnTemplateStem(model) + (model == kKn2000 ? ".PAD" : ".MSP");
        EXPECT_EQ(ReadFile(DataFolder() + "/inittech/" + name), BuildEmptyKnStyleProgramFile(model)) << name;
    }
}

TEST_F(KnPrograms, TheCompanionIsFoundBesideTheComposerFileWhateverItsCase) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    qv::testing::TempFolder folder;
    KnFile set(kKn5000);
    set.Track(0, 1, {0x90, 0, 60, 100, 0, 1});
    WriteFile(folder.File("05Mixed.CMP"), set.Image());
    // The names differ in case, so an exact match would miss the companion on a case-sensitive
    // file system. Its note 70 tells its events from the composer file's note 60.
    WriteFile(folder.File("05mixed.msp"), ProgramFile(kKn5000, {{0x90, 0, 70, 80, 0, 1}}));
    SourceModel = kKn5000;
    // The answer must be queued before the load, which asks for the file through the dialog.
    Fake().dialogs.fileAnswers.push_back({true, folder.File("05Mixed.CMP"), 1});
    ASSERT_TRUE(LoadTechnicsFiles());
    EXPECT_EQ(CurrentFileName, folder.File("05mixed.msp"));
    EXPECT_EQ(ProgramTrackEvents(0, 1), (std::vector<Ev>{{0, 0x90, 70, 80, 192}}));
    EXPECT_EQ(StyleSlotNames[0], "mixed");
}

}  // namespace
}  // namespace qv
