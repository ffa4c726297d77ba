// Technics track sorting and the sound-list lookups of composer tracks.
#pragma once

#include <cstdint>

namespace qv {

// The SoundList index of KN sound program/bank (user sounds 128-239 of bank 0 by their place
// in the memory group); 0 after a message (a log line inside a conversion) when not listed.
std::int16_t FindKnSoundEntry(std::uint8_t program, std::uint8_t bank);
// The SoundList index of the sound of track `track` of composer column `column` (the drum
// track's kit n is program 240 + n).
std::int16_t GetKnTrackSound(std::uint8_t column, std::uint8_t track);
// Sorts accompaniment tracks 2-4 of the composers of one bank so that a sound keeps its track:
// after a conversion the current bank, from the menu the bank the user picks (Cancel, or
// closing the question, changes nothing).
void SortTechnicsTracks(bool fromConversion, std::uint8_t model);

}  // namespace qv
