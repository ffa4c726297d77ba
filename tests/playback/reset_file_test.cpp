/*
 * Checks the MIDI file that BuildResetMidiFile generates in memory, first by its content and then
 * against the copy in the data folder. The content test splits the bytes into chunks and decodes
 * the track; the second compares both files as hex text.
 */
#include "playback/reset_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "midifile/midifile_test_support.h"

namespace qv {
namespace {

const std::string kResetPath = std::string(QV_TEST_SOURCE_DIR) + "/../data/system/reset.mid";

TEST(ResetFile, SilencesAndResetsEveryChannel) {
    const auto file = BuildResetMidiFile();
    const auto chunks = testing_midifile::Chunks(file);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].type, "MThd");
    // Format 0, one track, and 0x00C0 = 192 ticks per quarter note.
    EXPECT_EQ(testing_midifile::Hex(chunks[0].body), "00 00 00 01 00 C0");
    const auto events = testing_midifile::DecodeTrack(chunks[1].body);
    for (int channel = 0; channel < 16; ++channel) {
        for (int controller : {123, 121}) {
            SCOPED_TRACE(std::to_string(channel) + " / " + std::to_string(controller));
            bool found = false;
            // The low four bits of the status hold the channel, so channel 9 is looked for as
            // 0xB9; the controller's value is not checked.
            for (const auto& e : events)
                found = found || (e.status == (0xB0 | channel) && !e.data.empty() && e.data[0] == controller);
            EXPECT_TRUE(found);
        }
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().status, 0xFF);
    EXPECT_EQ(events.back().data, (std::vector<std::uint8_t>{0x2F, 0x00}));
}

// The program folder's reset file is this generator's output. QV_WRITE_RESET_MID=1 writes it.
TEST(ResetFile, TheProgramFolderHoldsTheGeneratedFile) {
    const auto file = BuildResetMidiFile();
    // Writing comes before the comparison, so a run with the variable set reads back the file it
    // has just written.
    if (std::getenv("QV_WRITE_RESET_MID") != nullptr)
        std::ofstream(kResetPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    EXPECT_EQ(testing_midifile::Hex(testing_midifile::ReadFileBytes(kResetPath)), testing_midifile::Hex(file));
}

}  // namespace
}  // namespace qv
