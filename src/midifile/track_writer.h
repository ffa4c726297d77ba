// The track event writer: turns track slot 0 of a work-buffer part into the event data of
// a Standard MIDI File track chunk, appended to a growing file image. No running status:
// every channel message carries its status byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using MidiImage = std::vector<std::uint8_t>;

// The image grows by this step whenever fewer than kImageMargin bytes remain after the
// write position.
inline constexpr std::size_t kImageGrowStep = 1024;
inline constexpr std::size_t kImageMargin = 256;

// The growth of EnsureImageRoom, for an image short of room.
void GrowImage(MidiImage& image, std::size_t end);
// Makes room for n more bytes at the position (growing in steps of 1024, contents kept).
inline void EnsureImageRoom(MidiImage& image, std::int32_t position, std::size_t n) {
    const std::size_t at = position < 0 ? 0 : static_cast<std::size_t>(position);
    if (at + n > image.size()) GrowImage(image, at + n);
}
// Writes one byte at the position (growing the image when needed) and advances it.
inline void PutImageByte(MidiImage& image, std::int32_t& position, std::uint8_t value) {
    if (position < 0) position = 0;
    EnsureImageRoom(image, position, 1);
    image[static_cast<std::size_t>(position)] = value;
    ++position;
}

// A delta time: 0-127 one byte; 128-16255 two; 16256-2064511 three (128 + d / 16384,
// 128 + (d AND 16383) / 128, d AND 127); above that the variable-length quantity of the
// file format; a negative delta is written as 0.
void WriteDeltaTime(MidiImage& image, std::int32_t& position, std::int32_t delta);

// 0xFF, the type (0x01 text, 0x03 track name), a length byte and the text's bytes, without
// a delta. A text longer than 255 bytes is cut to 255.
void WriteTextEvent(MidiImage& image, std::int32_t& position, std::uint8_t type, const std::string& text);

// A delta of 0 and a text event with the sound name ("Unknown" when empty); returns the
// new position.
std::int32_t WriteSoundNameText(const std::string& text, std::int32_t& Position, MidiImage& Image);

// Writes the events of track slot 0 of the work-buffer part WorkPart into the image and
// returns the new position. Kind: 0 export one part, 1 export all parts, 2 play one part,
// 3 play all parts. Channel 0 to 15 puts every channel message on that channel, 16 keeps
// each event's own. For kinds 1 and 3 at a part other than LastPart the track is left
// open: the end-of-track delta goes to Remainder and nothing of the end is written.
std::int32_t WriteMidiTrackEvents(MidiImage& Image, std::uint8_t WorkPart, std::int32_t Length,
                                  std::int32_t& Position, std::int32_t& Remainder, std::uint8_t Kind,
                                  std::uint8_t Channel, std::uint8_t Part, std::int16_t LastPart,
                                  std::int16_t NoteOffset, int Track = 0);

}  // namespace qv
