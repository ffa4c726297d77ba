// The KN memory image of the destination model and the flags of a set load.
#include "makers/technics/technics.h"

namespace qv {

std::vector<std::uint8_t> PanelMemoryImage;
std::vector<std::uint8_t> SongHeaderMemory;
std::vector<std::uint8_t> SequenceDataBuffer;
std::int32_t SequenceDataLength = 0;
std::vector<std::uint8_t> SoundMemoryBuffer;
std::vector<std::uint8_t> ComposerNoteData;
// Ninety-six bytes, the same size as kKnFileHeaderBytes in technics_tables.h; the two must change
// together.
std::array<std::uint8_t, 96> KnFileHeader{};
std::array<std::uint8_t, 17> KnComposerLayout{};
std::vector<std::uint8_t> KnComposerTrailer;
// One song block long: 2048 bytes, as kKnSongBlockBytes.
std::array<std::uint8_t, 2048> EmptySongHeader{};
std::array<std::int16_t, 16> KnSongTrackCodes{};
std::array<std::int16_t, 8> KnSongTrackCodesKn1000{};

std::uint8_t UserSoundCount = 0;
std::uint8_t KnComposersPerSlot = 0;
std::uint8_t KnStyleProgramCount = 0;
std::uint8_t KnPanelCount = 0;
// Sixteen bits wide because the KN3000 and KN5000 rows hold 470, more than a byte can.
std::int16_t KnSoundRecordSize = 0;
std::uint8_t KnPitchBendRange = 2;

std::int16_t KnPartResortPending = 0;
std::int16_t KnClearEmptyPartsPending = 0;
std::int16_t KnMemorySoundFlag = 0;
std::int16_t KnPmtLoaded = 0;
std::int16_t KnPanelMode4 = 0;
std::int16_t KnEarlySequencerLoad = 0;
std::int16_t KnStyleProgramsLoaded = 0;
std::int16_t KnExpandFixupPending = 0;
std::int16_t KnFileSetNumber = -1;

// Puts every variable defined above back to its initial value, then the style program, user sound
// and writer state defined elsewhere. A new variable here needs its line below too, or it carries
// over into the next set. CurrentBank and the others of ResetTechnicsState are not assigned here.
void ResetTechnicsImage() {
    PanelMemoryImage.clear();
    SongHeaderMemory.clear();
    SequenceDataBuffer.clear();
    // Kept apart from the vector's own size, so clearing the buffer alone would leave a stale
    // length.
    SequenceDataLength = 0;
    SoundMemoryBuffer.clear();
    ComposerNoteData.clear();
    // Fixed arrays keep their size and are zeroed, while the cleared vectors have no bytes to
    // index until resized.
    KnFileHeader.fill(0);
    KnComposerLayout.fill(0);
    KnComposerTrailer.clear();
    EmptySongHeader.fill(0);
    KnSongTrackCodes.fill(0);
    KnSongTrackCodesKn1000.fill(0);
    UserSoundCount = 0;
    KnComposersPerSlot = 0;
    KnStyleProgramCount = 0;
    KnPanelCount = 0;
    KnSoundRecordSize = 0;
    // Not zero: 2 is the starting range, as in the definition.
    KnPitchBendRange = 2;
    KnPartResortPending = 0;
    KnClearEmptyPartsPending = 0;
    KnMemorySoundFlag = 0;
    KnPmtLoaded = 0;
    KnPanelMode4 = 0;
    KnEarlySequencerLoad = 0;
    KnStyleProgramsLoaded = 0;
    KnExpandFixupPending = 0;
    KnFileSetNumber = -1;
    UserProgramNames.clear();
    UserSoundsLoaded = 0;
    StyleProgramDirectory.clear();
    ResetKnWriterState();
    StyleProgramTable.clear();
    StyleProgramCount = 0;
    ProgramEvents.clear();
    ProgramHeaders = {};
}

}  // namespace qv
