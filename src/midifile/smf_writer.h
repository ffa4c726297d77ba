// The Standard MIDI File writer: exports of style parts, the temporary files that play a
// part, all parts or the song of the song-to-style converter. Files are built whole in a
// growing byte image at 192 ticks per quarter and written in one piece.
//
// Layout: MThd (format 0 for one track, else 1; track count; 192); then, in files of more
// than one track, a conductor track of 21 bytes (time signature, tempo, end of track after
// 262,143 ticks); in single-track files the conductor events open the only track. Every
// other chunk length is set when its chunk is complete.
#pragma once

#include <cstdint>
#include <string>

#include "midifile/track_writer.h"

namespace qv {

// Kind of file: 0 export one part, 1 export all parts of the bank from Part on, 2 play one
// part (a single track, repeated to at least 16 bars), 3 play all parts of the bank.
inline constexpr std::uint8_t kExportPart = 0;
inline constexpr std::uint8_t kExportAllParts = 1;
inline constexpr std::uint8_t kPlayPart = 2;
inline constexpr std::uint8_t kPlayAllParts = 3;

// Whether a file of all parts of the model's own style holds the part (its index in the
// bank). A Pegasus2 style (model 21) hides its second intro (part 5) and second ending
// (part 7): a file of all its parts, exported or played, holds the others once each (parts
// 0 to 4, then the ending, part 6), and the import of such a file reads its markers as those.
bool AllPartsFileHolds(std::uint8_t model, int partInBank);

// Writes the file for Model (DestinationModel: the style in memory, or with Mode
// "For Song" the song; 39: a song-to-style part; any other: the imported style), starting
// at Part (bank offset included). Exports go to CurrentFileName; play files alternate
// between "temp0.mid" and "temp1.mid" in the private temporary folder (PlayFileName), the
// song goes to "tempsong.mid" there (SongPlayFileName). True when the file was written
// with all its bytes. False, with nothing written, for an export without a chosen chord
// group, a song-to-style part without a song, or a call made while a file is being
// written (a window event handled during the writer's yields). False also, after one
// message, when the import buffer's structure is broken (the renderer puts every track into
// it); a play file is then left unnamed (PlayFileName empty).
bool CreateMidifile(std::uint8_t Model, const std::string& Mode, std::int16_t Part, std::uint8_t Kind);

// Writes the header chunk and the conductor events from position 0, sets Position to 14
// (the first track chunk) and returns the position after what it wrote: 43 when the file
// has more than one track (the conductor track closed), else 37 (the conductor events
// open the single track, whose chunk starts at 14 with a length the caller sets).
// TrackCount counts the tracks without the conductor; Kind 1 adds the "PartInfo" track.
// While the converter is the active page a file to be played takes the tempo of the side
// last played from its boxes; a style file (StyleFile true) always carries the style's tempo.
std::int32_t WriteMidiHeader(std::int32_t& Position, std::uint8_t TrackCount, MidiImage& Image, std::uint8_t Kind,
                             std::uint8_t Model, const std::string& Mode, bool StyleFile = false);

}  // namespace qv
