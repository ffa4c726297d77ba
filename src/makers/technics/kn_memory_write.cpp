// The sound memory (.TM) and style program (.MSP) files of a KN set, written from the images
// the loaders keep.
#include <algorithm>

#include "common/file_io.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// The caller fills SaveBuffer first. A length of zero or less fails before any write, and so does
// a byte count that differs from the length asked for.
bool WriteSaveBuffer(std::int32_t length) {
    return length > 0 && SaveMemoryToFile(CurrentFileName, length) == length;
}

}  // namespace

bool SaveSoundMemory(const std::string& /*extension*/) {
    ShowStatus(161);
    const std::uint8_t d = DestinationModel;
    const std::int32_t length = d == kKn1000 ? 2048 : d == kKn2000 ? 6144 : d == kKn3000 ? 29696 : 29354;
    // Zeroed first, so an image shorter than the model's size is padded with zeros; a longer one
    // is cut by the minimum below.
    SaveBuffer.assign(static_cast<std::size_t>(length), 0);
    std::copy_n(SoundMemoryBuffer.begin(), std::min<std::size_t>(SoundMemoryBuffer.size(), SaveBuffer.size()), SaveBuffer.begin());
    if (d != kKn1000) {
        const int names = d == kKn2000 ? 36 : 41;
        const std::size_t first = d == kKn2000 ? 80 : 16;
        const std::size_t size = d == kKn2000 ? 144 : 470;
        for (int i = 0; i < names; ++i) {
            // Name i starts at first + size * i: for the KN2000 the last is at 80 + 144 * 35 =
            // 5120, well inside the 6144 bytes.
            const std::size_t at = first + size * static_cast<std::size_t>(i);
            if (at + 16 > SaveBuffer.size()) break;
            std::string name(SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at), SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at + 16));
            std::string centred = CenterText(name, 16);
            // Exactly 16 characters, or the copy back would run into the bytes after the name or
            // leave part of the old one.
            centred.resize(16, ' ');
            std::copy(centred.begin(), centred.end(), SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return WriteSaveBuffer(length);
}

bool SaveStylePrograms(const std::string& /*extension*/) {
    ShowStatus(161);
    const std::int16_t n = BuildStyleProgramBlocks();
    StyleProgramBlockCount = n;
    // A set of programs the user declined to save is not written, and the writer says so.
    if (n < 0) return false;
    const bool kn5000 = DestinationModel == kKn5000;
    const std::size_t header = kn5000 ? 768 : 256;
    // Rounded up to whole 1024-byte units, with a full unit added on an exact fit: a KN5000 with n
    // = 1 has 768 + 256 = 1024 and gets 2048. The length therefore stays above the header size,
    // and length - header below cannot wrap.
    const std::size_t length = ((header + 256u * static_cast<std::size_t>(n)) / 1024 + 1) * 1024;
    // At least one slot long, so the directory copy fits even when the file is shorter; the excess
    // is dropped at the end.
    std::vector<std::uint8_t> file(std::max<std::size_t>(length, kKnProgramSlotBytes), 0);
    const std::size_t base = kKnProgramSlotBytes * CurrentStyleSlot;
    if (StyleProgramDirectory.size() >= base + kKnProgramSlotBytes)
        std::copy_n(StyleProgramDirectory.begin() + static_cast<std::ptrdiff_t>(base), kKnProgramSlotBytes, file.begin());
    const std::size_t names = kn5000 ? 224 : 176;
    for (int c = 0; c < KnStyleProgramCount; ++c) {
        const std::size_t row = 12u * CurrentStyleSlot + static_cast<std::size_t>(c);
        if (row >= StyleProgramTable.size()) break;
        const auto& column = StyleProgramTable[row];
        // A table row holds its 8-byte field before its 16-byte one; the file keeps them in two
        // separate lists, the 16-byte entries from offset 32.
        std::copy_n(column.begin() + 8, 16, file.begin() + static_cast<std::ptrdiff_t>(32 + 16 * c));
        std::copy_n(column.begin(), 8, file.begin() + static_cast<std::ptrdiff_t>(names + 8 * static_cast<std::size_t>(c)));
    }
    // The slot copy may reach past the header, so this clearing must follow it and precede the
    // block data.
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(header), file.end(), std::uint8_t{0});
    const std::size_t blocks = std::min(ComposerNoteData2.size(), length - header);
    std::copy_n(ComposerNoteData2.begin(), blocks, file.begin() + static_cast<std::ptrdiff_t>(header));
    SaveBuffer.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    return WriteSaveBuffer(static_cast<std::int32_t>(length));
}

}  // namespace qv
