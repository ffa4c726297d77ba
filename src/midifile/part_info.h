// The texts that label the parts of written MIDI files: the group of texts at the start of
// every part of an exported track, the part label of play-all files, and the marker groups
// of the "PartInfo" track of all-parts exports.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "midifile/track_writer.h"
#include "model/records.h"

namespace qv {

// Two characters per byte: 64 + b / 64 and 64 + (b AND 63).
std::string EncodeParameterText(const std::uint8_t* bytes, std::size_t n);

// "Chords: maj, min" (or "Chords: All") from the chord mute of a CASM record; "" when it
// lets none of the three groups through.
std::string ChordsText(std::int32_t chordMute);
// "Keys: C, D" (or "Keys: All" for 4095) from a key mute; "" when no key is set.
std::string KeysText(std::int16_t keyMute);
// "4 Bars", "1 Bar", "0 Bars".
std::string BarsText(std::int32_t bars);

// Starts the track chunk at the file's first part (MTrk and a length of 4, set later by
// the caller), then, for exports (kinds 0 and 1), the part's texts with Remainder as the
// delta of the first (Remainder becomes 0). Returns the new position.
std::int32_t WritePartInfoTrack(std::uint8_t Part, std::uint8_t Track, std::int32_t& Remainder,
                                std::uint8_t Model, std::int32_t& Position, MidiImage& Image,
                                std::uint8_t Kind, std::uint8_t FirstPart, int Group = 0);

// The label of a part of a play-all file, at delta Remainder (left as it is).
std::int32_t WritePartStartText(std::uint8_t Part, std::int32_t& Remainder, std::int32_t& Position,
                                MidiImage& Image, std::uint8_t Model, std::int16_t Bars);

// The marker group of a part in the "PartInfo" track: control change 31 on channel 16
// with the part's index in its bank, the part name and length, then the delta to the next
// group; the end of the track after the last part.
std::int32_t WritePartInfoMarker(std::uint8_t Part, std::int32_t& Position, MidiImage& Image,
                                 std::int32_t Delta, std::int16_t LastPart);

}  // namespace qv
