// The song-to-style converter: the song name, the part records and the text boxes that
// the MIDI file writer and the track renderer read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr int kStsPartRecordBytes = 576;
inline constexpr int kStsPartCount = 17;
inline constexpr int kStsPartBarsOffset = 2;           // part length in bars
inline constexpr int kStsPartTrackCountOffset = 559;   // the part's style-track count

extern std::string SongName;   // the loaded General MIDI song, empty when none
extern std::array<std::array<std::uint8_t, kStsPartRecordBytes>, kStsPartCount> StsPartTable;

// The window's text boxes: the play position in bars, the song's name, the name of the
// style to be built, the style's tempo and the song's playback tempo.
struct SongToStyleWindowState {
    std::string ctlPosition;
    std::string CtlSrcStyleName;
    std::string CtlDestStyleName;
    std::string CtlSrcTempo;
    std::string ctlPlayTempo;
};
extern SongToStyleWindowState SongToStyleWindow;

// ---- The part editor's play state that the track renderer reads.
inline constexpr int kStsTrackSlotCount = 9;
inline constexpr int kStsSongTrackCount = 9;
// The song track (-1 = none) assigned to (part 0 to 16, track slot 0 to 8).
extern std::array<std::array<std::int16_t, kStsTrackSlotCount>, kStsPartCount> StsTrackSlots;
// Mute flags (true = -1) of the song tracks 0 to 8 in the part editor's play function.
extern std::array<std::int16_t, kStsSongTrackCount> StsTrackMutes;
// The reference chord option (true = -1); its velocity is StsPlayVelocity (frame state).
extern std::int16_t StsPlayInC;
// The part editor's reference-chord buttons RefOption: 0 "single", 1 "major", 2 "minor".
struct StsPartEditorState {
    std::array<bool, 3> RefOption{false, true, false};
};
extern StsPartEditorState StsPartEditor;
// The song track assigned to track slot s (below 16) in the part's record, -1 = none or
// outside the table.
std::int16_t StsPartSongTrack(int part, int slot);
// ---- end of the part editor's play state

void ResetSongToStyleState();

}  // namespace qv
