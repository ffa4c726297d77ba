// The start settings of a KN song track (track 0-15; panel -1 = the song's own panel).
// They are read from SongHeaderCopy while UseSongHeaderCopy is set, else from SongHeaderMemory,
// in the destination's layout, or in the file's while an expanded song's own song block is
// read (SongHeaderCopyModel).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Where the panel loader places a copied panel block of the source model.
inline constexpr std::size_t kKnPanelCopyOffset = 80624;

// The base offset of the part records of a panel in that layout; their size in recordSize
// (left unchanged for a KN1500 layout, whose base is 0).
std::int32_t GetKnSongPartOffset(int panel, std::int32_t& recordSize);
// bank x 256 + program
std::int32_t GetKnTrackStartSound(int track, int panel);
std::int32_t GetKnTrackStartVolume(int track, int panel);
std::int32_t GetKnTrackStartPan(int track, int panel);
std::int32_t GetKnTrackStartChorus(int track, int panel);
std::int32_t GetKnTrackStartReverb(int track, int panel);
std::int32_t GetKnTrackBendRange(int track, int panel);

}  // namespace qv
