// The current reference map and what the loaders and the conversion read of it: the
// element table with its count and name, the reference events of the last measurement,
// and the switches of reference-style loading. The map outlives the reference-map window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The five kinds of values a map element gathers, in the order of its arrays.
struct RefValueKind {
    static constexpr std::size_t Velocity = 0;
    static constexpr std::size_t Expression = 1;
    static constexpr std::size_t Volume = 2;
    static constexpr std::size_t Chorus = 3;
    static constexpr std::size_t Reverb = 4;
};
inline constexpr std::size_t kRefValueKinds = 5;

// One element of a map and of the .RMP file (80 bytes little-endian there, field by field).
// SoundKey: below 0x7F00 a melodic GS sound (bank x 256 + program), 0x7F00..0x7F7F a drum
// kit (0x7F00 + kit), from 0x10000 one drum note (0x10000 + kit x 256 + note).
struct RefMapElement {
    std::int32_t Number = 0;
    std::int32_t SoundKey = 0;
    std::array<std::uint8_t, kRefValueKinds> MinValue{127, 127, 127, 127, 127};
    std::array<std::uint8_t, kRefValueKinds> MaxValue{};
    std::array<std::uint8_t, 2> Spare{};
    std::array<std::int32_t, kRefValueKinds> EventCount{};
    std::array<std::int32_t, kRefValueKinds> ValueSum{};
    std::array<float, kRefValueKinds> Average{};
};
inline constexpr std::size_t kRefMapElementBytes = 80;

inline constexpr std::int32_t kRefKitKeyBase = 0x7F00;
inline constexpr std::int32_t kRefDrumKeyBase = 0x10000;

// One observed value of a measured style. Kind 0..127: a note with that number (Value =
// velocity); 129 reverb, 131 chorus, 135 volume, 139 expression (128 + controller).
struct RefEvent {
    std::int16_t SoundKey = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Value = 0;
};

// The current map: the first mElementCounter entries of RefMapElements are valid.
extern std::vector<RefMapElement> RefMapElements;
extern std::vector<RefEvent> RefEvents;

// The public members of the reference-map window that the rest of the program reads.
struct ReferenceMapWindowState {
    std::string mCurrentMapName;     // "" when no map is current: no one applies a map then
    std::int32_t mElementCounter = 0;
    std::int32_t mRefCounter = 0;    // reference events of the last measurement
    std::string mRefSourceFolder;    // where the reference-style choosers open
};
extern ReferenceMapWindowState ReferenceMapWindow;

// True while reference styles are loaded: the loaders then open ReferenceFileToLoad without
// a dialog, leave LastLoadedFile alone and apply no map.
extern bool ReferenceLoad;
extern std::string ReferenceFileToLoad;

// Empties the map, its name and the reference events; clears the loading switches.
void ResetRefMapState();

}  // namespace qv
