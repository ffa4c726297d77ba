// Files written by the MIDI file writer read back through the reader.
#include <gtest/gtest.h>

#include <tuple>

#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "midifile_test_support.h"

namespace qv {
namespace {

using namespace testing_midifile;

TEST(SmfRoundTripTest, APlayFileReadsBackWithItsNotesTempoAndTimeSignature) {
    ResetAll();
    RemovePrivateTempFolder();
    DestinationModel = 6;
    DestinationTempo = 96;
    DestinationTimeSignature = {3, 2, 4};
    const EventList list = WithMarker({NoteOn(0, 0x92, 60, 100, 90), NoteOn(200, 0x92, 64, 20000, 80)});
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0));
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) StyleHeaders(0, slot).LengthBars = 40;
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));

    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(SaveBuffer, events, meta, false, failure), 0) << failure.what;
    EXPECT_EQ(SourceTempo, 96);
    EXPECT_EQ(SourceTimeSignature.Numerator, 3);
    EXPECT_EQ(SourceTimeSignature.Denominator, 4);
    std::vector<std::tuple<std::int32_t, int, int, std::int32_t>> notes;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if ((e.Status & 0xF0) == 0x90) notes.emplace_back(e.Time, e.Status, e.Data1, NoteLength(e));
    }
    // The renderer puts every event on the track's channel: slot 0 of a destination whose
    // track types are not set plays on channel 0.
    const std::vector<std::tuple<std::int32_t, int, int, std::int32_t>> expected = {
        {0, 0x90, 60, 100}, {200, 0x90, 64, 20000}};
    EXPECT_EQ(notes, expected);
    RemovePrivateTempFolder();
}

}  // namespace
}  // namespace qv
