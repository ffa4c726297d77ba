// The sequencer files of a KN file set written from the image: the song headers (.SQF, or
// .SQT with the sequence data behind them) and the sequence data (.SEQ).
#include <algorithm>

#include "common/file_io.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

// Writes the song headers to CurrentFileName, with the sequence data behind them when the
// extension is exactly ".SQT"; another extension gives the headers alone. Returns true when
// SaveMemoryToFile reports the full length of SaveBuffer.
bool SaveSequencerHeaders(const std::string& extension) {
    ShowStatus(161);
    if (SongHeaderMemory.size() < kKnSongHeaderBytes) SongHeaderMemory.resize(kKnSongHeaderBytes + 1, 0);
    const std::string name = GetFileName(CurrentFileName, true);
    // The name field is eight bytes from byte 9: a longer name is cut and a shorter one filled
    // with blanks, so "SONG" is followed by four.
    for (std::size_t i = 0; i < 8; ++i) SongHeaderMemory[9 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
    const bool newer = DestinationModel >= kKn3000;
    if (newer)
        for (std::size_t s = 0; s < 10; ++s) SongHeaderMemory[2048 * s + 28] = SongHeaderMemory[2048 * s + 29] = 0;
    const std::size_t header = newer ? kKnSongHeaderBytes : kKnOlderHeaderBytes;
    const std::size_t data = extension == ".SQT" ? static_cast<std::size_t>(std::max(SequenceDataLength, 0)) : 0;
    SaveBuffer.assign(header + data, 0);
    std::copy_n(SongHeaderMemory.begin(), header, SaveBuffer.begin());
    // Copies no more than the buffer holds; where SequenceDataLength is larger, the zeros from
    // assign stay at the end of the file.
    std::copy_n(SequenceDataBuffer.begin(), std::min(data, SequenceDataBuffer.size()),
                SaveBuffer.begin() + static_cast<std::ptrdiff_t>(header));
    const std::int32_t length = static_cast<std::int32_t>(SaveBuffer.size());
    return SaveMemoryToFile(CurrentFileName, length) == length;
}

bool SaveSequenceData(const std::string& /*extension*/) {
    ShowStatus(161);
    // A short length is raised, so 300 gives a file of 1024 bytes; what the buffer lacks stays
    // zero.
    const std::size_t length = static_cast<std::size_t>(std::clamp<std::int32_t>(SequenceDataLength, 1024, 16777215));
    SaveBuffer.assign(length, 0);
    std::copy_n(SequenceDataBuffer.begin(), std::min(length, SequenceDataBuffer.size()), SaveBuffer.begin());
    return SaveMemoryToFile(CurrentFileName, static_cast<std::int32_t>(length)) == static_cast<std::int32_t>(length);
}

}  // namespace qv
