// Interim: the GS-to-KN number maps of the KN sequencer (kit, drum note, sound), built beside
// the sequencer files on another branch. kn_gs_pending.cpp holds this branch's own copy so
// that the style conversion into KN runs here; the sequencer's maps replace both files.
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
