// Technics tracks to and from the GS form of the conversion buffers.
//
// GS form of a program change: status 0xC0, data1 the GS program, data2 the GS bank (0 for
// a drum kit), length-low 0. Technics form: data1 the program (drum track: 112 + kit number,
// with the kit number div 128 in length-high), length-low the bank x 16 (127: a memory sound
// on an accompaniment track, and every kit change written for a KN destination, whose data2
// is 1).
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// A velocity scaled for a note as it was read, kept within 0 to 127: a note-on that sounded
// keeps at least velocity 1 (scaled down, a soft note of velocity 1 would come out as 0, a
// note end, and the note would be lost).
inline std::uint8_t SoundingVelocity(const MidiEvent& read, int scaled) {
    const int v = scaled < 0 ? 0 : scaled > 127 ? 127 : scaled;
    return static_cast<std::uint8_t>((read.Status & 0xF0) == 0x90 && read.Data2 > 0 && v == 0 ? 1 : v);
}

// The level of a Technics drum note in a GS kit: the drum notes of a KN keyboard whose level
// differs from the GS kits' (the hi-hats louder, some cymbals and brushes softer), velocity
// `velocity` of `technicsNote` on GS kit `kit`, 0 to 127.
std::uint8_t TechnicsDrumVelocity(std::uint8_t technicsNote, std::uint8_t velocity, std::int16_t kit);

// The GS kit a Technics drum track of `model` plays all through: the kit it ends with, the brush
// kit where a brush note sounds on the standard kit; -1 where it changes no kit.
std::int16_t TechnicsDrumTrackGsKit(const EventList& events, std::uint8_t model);

// The other way: the velocity of a KN drum instrument for a GS note, the instruments the keyboard
// plays softer raised (percussion by 1.3, some toms and effects by 1.2), 0 to 127. A conversion
// takes it on every KN kit but the orchestra and SFX kits (12, 13) of the newer models.
std::uint8_t KnDrumVelocity(std::uint8_t knNote, std::uint8_t velocity);

// Source side: reads track (part, chord group, track) of the import buffer (the result goes
// to the same track of the work buffer) or of the style buffer (the track is replaced; no
// velocity scaling, no octave shift). refMapFollows leaves the drum velocities alone. Any
// other list is left alone.
void MapTechnicsDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool forPlayback = false, bool refMapFollows = false);
void MapTechnicsSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                           bool forPlayback = false, bool refMapFollows = false);

// Destination side: rewrites work-buffer track (part, chord group, track) in place from GS
// into the numbering of DestinationModel. refMapFollows leaves the velocities (and the
// orchestra-kit note remapping) alone. Any list but the work buffer's is left alone.
// Both answer 0.
std::int16_t MapGmDrumTrackToTechnics(EventList& events, std::uint8_t part, std::uint8_t chordGroup,
                                      std::uint8_t track, bool refMapFollows = false);
// After a style part is copied from the work buffer: a drum note the KN drum curve held at 127
// before the copy carried its own level (a loud note of a channel quieter than the track's)
// takes the curve on its carried velocity, so that it keeps its loudness against the track's
// other channels.
void RaiseKnDrumNotesAfterTheirLevel(std::uint8_t stylePart);

std::int16_t MapGmSoundTrackToTechnics(EventList& events, std::uint8_t part, std::uint8_t chordGroup,
                                       std::uint8_t track, bool refMapFollows = false);

}  // namespace qv
