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

// The window's text boxes: the play position in bars and the song's name.
struct SongToStyleWindowState {
    std::string ctlPosition;
    std::string CtlSrcStyleName;
};
extern SongToStyleWindowState SongToStyleWindow;

void ResetSongToStyleState();

}  // namespace qv
