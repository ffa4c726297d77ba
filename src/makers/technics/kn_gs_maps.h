// The GS-to-KN number maps (kit, drum note, sound) of the style conversion into KN and of
// the KN sequencer's songs.
#pragma once

#include <cstdint>

namespace qv {

// The KN kit number of a GS drum-kit program (callers add 112 for the kit's program).
std::uint8_t MapGsKitToKn(std::uint8_t kit);
// The KN drum note that plays GS drum note `note` of GS kit `kit`.
std::uint8_t MapGsDrumNoteToKn(std::uint8_t note, std::int16_t kit);
// The KN sound of GS sound bank x 128 + program for DestinationModel: program in the low
// byte, KN bank in bits 12-15 (KN3000: as the table stores it); transpose gets 0, -12 or +12.
// 0 when the table holds neither the bank nor bank 0 of the program.
std::int32_t MapGmSoundToKn(std::int32_t sound, std::int16_t& transpose);

}  // namespace qv
