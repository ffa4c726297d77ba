// GEM WS2/WS400 styles as the source of a conversion: the memory image (".ALL": the whole
// memory with its global area; any other extension: the style area alone), the reader of one
// part of one style into the import buffer, and the mapping of its sounds and drum notes to GS.
//
// The image is WorkBuffer (file byte k at index k, FileSize bytes) and the style area starts
// at WsStyleBase. Every address, block link and jump of the image is checked: one that leads
// outside the image, a chain that comes back to where it was, a track of more events than the
// import track holds or a part longer than 32767 ticks ends the read with a failure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "state/gem_state.h"

namespace qv {

inline constexpr std::uint8_t kGemWsModel = 14;
inline constexpr std::int32_t kWsAllStyleBase = 0x4400 + 6;   // the style area of a ".ALL" file
inline constexpr std::int32_t kWsSeqStyleBase = 6;
inline constexpr std::int32_t kWsAddressBase = 0x5707;        // memory address of style-area offset 0
inline constexpr int kWsStyles = 32;
inline constexpr int kWsParts = 6;                             // Intro, Fill, Ending, Major, Minor, 7th
inline constexpr int kWsTracks = 5;
inline constexpr std::int32_t kWsMaxPartTicks = 32767;
inline constexpr std::int32_t kWsTrackEvents = 16385;
// Global area (".ALL" only), absolute offsets.
inline constexpr std::int32_t kWsSoundRecords = 12;            // 128 records of 32 bytes
inline constexpr std::int32_t kWsUserDrumMap = 4573;           // 4 bytes per key
inline constexpr std::int32_t kWsStyleSettings = 11122;        // 96 bytes per style
// Style area, offsets from the style base.
inline constexpr std::int32_t kWsStyleTempo = 609;             // 9 bytes per style
inline constexpr std::int32_t kWsStyleName = 610;
inline constexpr std::int32_t kWsPointerHigh = 1529;           // 8 bytes per style, low bytes 256 later

// The style base of a file by its name: ".ALL" (any case) holds the whole memory.
std::int32_t WsStyleBaseOf(const std::string& path);
inline bool WsHasGlobalArea() { return WsStyleBase > 100; }

// ---- Accessors of the image in WorkBuffer

// A memory address as an offset from the style base (may be negative: outside the area).
inline std::int32_t ReadWsPointer(std::uint8_t high, std::uint8_t low) { return high * 256 + low - kWsAddressBase; }
// The offset from the style base of the data of a part (parts 4 and 5 without data of
// their own take the first of parts 3-5 that has some); -1 when the part has no data or
// the pointer table lies outside the image.
std::int32_t GetWsTrackPointer(std::uint8_t part, std::uint8_t style);
// Bars x bar length in ticks; 0 without data or with a part header outside the image.
std::int32_t GetWsPartLength(std::uint8_t part, std::uint8_t style);
// Bit 7 of every character cleared.
std::string CleanGemName(std::string name);
// The 7-character name of a style from the style area, or from its settings record in the
// global area; "" when it lies outside the image.
std::string WsStyleName(std::uint8_t style, bool global);
// The styles that hold a main pattern (part 3), in number order.
std::vector<std::uint8_t> ListWsStyles();
// The converter's source-list text of a style: " ", the letter style + 64, " ", the name.
std::string WsStyleEntry(std::uint8_t style, bool global);

// ---- The reader

// One part of a style into the import buffer (shape prepared by the caller); false for a
// damaged image (see above) or a track the import buffer cannot take.
bool ReadWsPart(std::uint8_t part, std::int16_t style);
// Decodes track t of the part whose header is at the image offset into GemTrackEvents from
// index 0; the number of events, or -1 for a damaged image. trackSound (-1: none) is the
// program put before the track's first note when no program of its own comes first.
std::int32_t ParseWsTrack(std::int32_t start, std::int32_t partLength, std::uint8_t style, std::uint8_t part,
                          std::uint8_t track, std::int32_t trackSound);

// ---- WS sounds

struct WsSoundLayers {
    std::int16_t octaveShift = 0;                  // 0 or -12
    std::array<float, 3> levels{100.0f, 100.0f, 100.0f};  // percent, per velocity layer
    bool layered = false;                          // the sound has velocity layers
    std::array<std::uint8_t, 3> splits{0, 0, 0};   // lowest velocity of each layer
};
// The GS code (bank x 128 + program) of a WS sound played at a velocity; with a global
// area the sound is found by its name, or by the wave of its velocity layer.
std::int32_t MapWsSoundToGs(std::int32_t sound, std::uint8_t velocity, WsSoundLayers& layers);
std::uint8_t MapWsWaveToSound(std::uint8_t wave);
// The table of WS sounds to GS codes, 128 entries.
std::int32_t WsSoundToGsCode(std::uint8_t sound);

// ---- Mapping imported tracks to GS (ws_map.cpp)

std::uint8_t MapWsDrumNoteToGm(std::uint8_t drumSound, std::int32_t kit);
void MapWsDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                    bool keepVelocities = false);
void MapWsSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);

// ---- The import entry (ws_import.cpp)

// Loads a WS file (message for an unreadable, wrong or damaged one) and imports the first
// listed style; true when it was read.
bool ImportWsStyleFile(const std::string& path);
// The same from an image, no message.
bool ImportWsImage(const std::vector<std::uint8_t>& image, std::int32_t styleBase);
// A style of the image already in WorkBuffer; StyleName is its listed name.
bool ImportWsStyle(std::uint8_t style);
// The converter's source list (styles or global names) and the style of each entry.
std::vector<std::string> WsSourceEntries();
std::int32_t WsStyleOfEntry(std::int32_t entry);

}  // namespace qv
