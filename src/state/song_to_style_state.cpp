/*
 * Holds the song-to-style converter's shared state and reads song-track assignments out of the raw
 * part records. The state starts as the reset leaves it: records zero, track slots at -1.
 */
#include "state/song_to_style_state.h"

namespace qv {

std::string SongName;
std::array<std::array<std::uint8_t, kStsPartRecordBytes>, kStsPartCount> StsPartTable{};
SongToStyleWindowState SongToStyleWindow;
// Filled by a lambda because plain zero-initialisation would assign song track 0 to every slot.
std::array<std::array<std::int16_t, kStsTrackSlotCount>, kStsPartCount> StsTrackSlots = [] {
    std::array<std::array<std::int16_t, kStsTrackSlotCount>, kStsPartCount> slots{};
    for (auto& row : slots) row.fill(-1);
    return slots;
}();
std::array<std::int16_t, kStsSongTrackCount> StsTrackMutes{};
std::int16_t StsPlayInC = 0;
StsPartEditorState StsPartEditor;

std::int16_t StsPartSongTrack(int part, int slot) {
    if (part < 0 || part >= kStsPartCount || slot < 0 || slot >= 16) return -1;
    const auto& record = StsPartTable[static_cast<std::size_t>(part)];
    // Slot entries lie 32 bytes apart from offset 24: slot 2 reads bytes 88 and 89, and FF FF
    // there gives -1. Slot 15 ends at byte 505, inside the 576-byte record.
    const auto at = static_cast<std::size_t>(24 + 32 * slot);
    // Stored low byte first, as the project file keeps it.
    return static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
}

void ResetSongToStyleState() {
    SongName.clear();
    for (auto& record : StsPartTable) record.fill(0);
    SongToStyleWindow = SongToStyleWindowState{};
    for (auto& row : StsTrackSlots) row.fill(-1);
    StsTrackMutes.fill(0);
    StsPlayInC = 0;
    StsPartEditor = StsPartEditorState{};
}

}  // namespace qv
