// Interim writers of the panel memory and the sequencer files: each writes the image the
// loaders keep unchanged to CurrentFileName. They are replaced by the real writers.
#include <algorithm>

#include "common/file_io.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// The file always gets `length` bytes: an image that ends early is padded with zeros, and a start
// beyond its end gives zeros throughout. Success means that the full length was written.
bool WriteImage(const std::vector<std::uint8_t>& image, std::size_t from, std::size_t length) {
    SaveBuffer.assign(length, 0);
    if (from < image.size()) std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), std::min(length, image.size() - from), SaveBuffer.begin());
    const auto n = static_cast<std::int32_t>(length);
    return SaveMemoryToFile(CurrentFileName, n) == n;
}

}  // namespace

bool SavePanelMemory(const std::string& extension) {
    // A header of 176 bytes and 80 panels of 960.
    if (extension == ".PMT") return WriteImage(PanelMemoryImage, 3648, 176 + 80 * 960);
    const std::size_t size = DestinationModel == kKn1000 ? 2048 : DestinationModel == kKn2000 ? 9216 : DestinationModel == kKn3000 ? 23552 : 3648;
    return WriteImage(PanelMemoryImage, 0, size);
}

bool SaveSequencerHeaders(const std::string& extension) {
    const std::size_t header = DestinationModel < kKn3000 ? 1024 : 20480;
    // Other extensions get the header alone; an .SQT carries the sequence data directly behind it
    // in the same file.
    if (extension != ".SQT") return WriteImage(SongHeaderMemory, 0, header);
    // A negative length is raised to 0 first, as the conversion to an unsigned type would make it
    // huge.
    const std::size_t data = static_cast<std::size_t>(std::max(SequenceDataLength, 0));
    std::vector<std::uint8_t> image(header + data, 0);
    std::copy_n(SongHeaderMemory.begin(), std::min(header, SongHeaderMemory.size()), image.begin());
    std::copy_n(SequenceDataBuffer.begin(), std::min(data, SequenceDataBuffer.size()), image.begin() + static_cast<std::ptrdiff_t>(header));
    return WriteImage(image, 0, image.size());
}

bool SaveSequenceData(const std::string& /*extension*/) {
    // Even an empty sequence gives a file of 1024 bytes; the upper limit is 2^24 - 1.
    const std::size_t length = static_cast<std::size_t>(std::clamp(SequenceDataLength, 1024, 16777215));
    return WriteImage(SequenceDataBuffer, 0, length);
}

}  // namespace qv
