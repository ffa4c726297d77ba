// Song-to-style projects (.STS): the names, time signature and tempi, the 48 song track
// headers, the part records 0 to 15 and the song's events, at fixed offsets, little-endian,
// with no magic number. The reader takes any bytes: it checks the size, every count and
// first event, the layout of the song blocks and every index in the part records before it
// changes anything, so a refused file leaves the converter as it was.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "state/song_to_style_state.h"

namespace qv {

inline constexpr std::size_t kStsHeaderOffset = 102;
inline constexpr std::size_t kStsPartOffset = 2598;
inline constexpr std::size_t kStsEventOffset = 11814;
// The most events a project may hold (the song buffer holds a few million).
inline constexpr std::size_t kStsMaxEvents = 1u << 22;
inline constexpr std::size_t kStsStylePartSlots = 16;   // part records 0 to 15 are stored

// What a project holds, read or to be written.
struct StsProject {
    std::string songName;    // at most 48 bytes
    std::string styleName;   // at most 16 bytes
    std::uint8_t numerator = 4;
    std::uint8_t denominator = 4;
    std::uint16_t styleTempo = 120;
    std::uint16_t playTempo = 120;
    std::vector<TrackHeader> headers;   // 48
    std::array<std::array<std::uint8_t, kStsPartRecordBytes>, kStsStylePartSlots> parts{};
    EventList events;
};

// The file image of a project.
std::vector<std::uint8_t> WriteStsImage(const StsProject& project);
// Reads a project image; false with the reason in `why` when the bytes are no project
// this program can use (project is then unspecified).
bool ReadStsImage(std::span<const std::uint8_t> image, StsProject& project, std::string& why);

// The converter's state as a project (marks the part records beyond the destination's
// parts as not used, byte 548 = 255, as the file keeps them).
StsProject CurrentStsProject();
// Writes the converter's project to path (whole file, renamed over the old one). False
// with a message when it could not be written.
bool SaveStsProject(const std::string& path);
// Reads a project file into the converter and redoes the extraction of every part, keeping
// the stored track types and assignments. A refused file shows a message and leaves the
// converter as it was.
bool LoadStsProject(const std::string& path);

}  // namespace qv
