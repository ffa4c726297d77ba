/*
 * Holds the converter's shared song name, part table and window texts, and returns them together
 * to their initial values.
 */
#include "songtostyle/song_to_style_state.h"

namespace qv {

std::string SongName;
std::array<std::array<std::uint8_t, kStsPartRecordBytes>, kStsPartCount> StsPartTable{};
SongToStyleWindowState SongToStyleWindow;

void ResetSongToStyleState() {
    SongName.clear();
    for (auto& record : StsPartTable) record.fill(0);
    SongToStyleWindow = SongToStyleWindowState{};
}

}  // namespace qv
