// Small questions about single tracks, and two helpers of the import of MIDI files as
// style parts: the file's track names and a change of a track's time scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/buffers.h"

namespace qv {

// The program value (program + 128 * bank MSB + 16384 * bank LSB) of the last program
// change before the first note of a style track (part, chordGroup * TracksPerChord + slot),
// or of the whole track when it has no note; -1 when there is none. The value is 32-bit, so
// a bank LSB of 2 or more is kept.
std::int32_t GetTrackProgramChange(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t slot);

// The index in StyleEvents of the first event of a style track that is a controller of
// number kind (kind 128 or less) or a message of the same kind as the status kind (above
// 128: 0xC0 program change, 0xE0 pitch bend); -1 when there is none.
std::int32_t FindTrackEvent(std::uint8_t part, std::uint8_t track, std::uint8_t kind);

// Whether a track of the style, import or work buffer holds a note. False for any other
// list or a track outside the table.
bool TrackHasNotes(const EventList& events, std::uint8_t part, std::uint8_t track);

// The names of the tracks of the MIDI file read last for the import of style parts, by the
// track's index in the file; "" when it has none. Entry 0 (the file's first track) stays "".
// Every track the reader tags (up to index 126) has its entry: an all-parts export of eight
// chord groups of eight tracks puts its part information at index 65.
inline constexpr std::size_t kMidiTrackNameCount = 127;
extern std::array<std::string, kMidiTrackNameCount> MidiTrackNames;
void ResetTrackQueryState();

// The track name of one metadata record (a time and the event's bytes, whose first byte the
// part-import reader replaced by 128 + the file track's index), put into MidiTrackNames.
// Records that are no tagged name at time 0, or whose bytes do not hold a whole name, are
// skipped.
void TakeMidiTrackName(std::int32_t time, const std::string& text);

// Fills MidiTrackNames from a metadata list (records with Time and Text, such as the
// reader's MidiMetaEvents), up to its first record without bytes.
template <typename MetaEvent>
void ReadMidiTrackNames(const std::vector<MetaEvent>& metaEvents) {
    MidiTrackNames.fill(std::string());
    for (const MetaEvent& record : metaEvents) {
        if (record.Text.empty()) break;
        TakeMidiTrackName(record.Time, record.Text);
    }
}

// Stretches (factor above 1) or compresses the timing of a track of the style, import or
// work buffer: its header length in ticks and bars, every event time and every note length,
// each rounded half to even. A value that its field cannot hold ends the operation, keeping
// what was changed until then. A factor that is not a positive number changes nothing.
void ScaleTrackTiming(EventList& events, std::uint8_t part, std::uint8_t track, float factor);

}  // namespace qv
