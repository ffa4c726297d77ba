// Sound memory files (.TM): the user sounds of a set into the sound memory image, their names
// into the sound lists.
#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

std::vector<std::string> UserProgramNames;

namespace {

std::int32_t ExpectedSoundMemorySize(std::uint8_t model) {
    switch (model) {
    case kKn3000: return 29696;
    case kKn5000: return 29354;
    case kKn1500: return 12288;
    case kKn2000: return 6144;
    case kKn800:
    case kKn1000: return 2048;
    default: return 0;
    }
}

// Copies count bytes of the file from `from` to the image at `to`; nothing when either range
// does not fit.
void CopyToImage(std::span<const std::uint8_t> file, std::size_t from, std::size_t to, std::size_t count) {
    if (from + count > file.size() || to + count > SoundMemoryBuffer.size()) return;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(from), count, SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(to));
}

bool IsKn3000Pair(std::uint8_t model) { return model == kKn3000 || model == kKn5000; }

}  // namespace

std::uint8_t KnSoundNameLength(std::uint8_t model) {
    for (const KnDestinationRow& row : kKnDestinations)
        if (row.model == model) return row.soundNameLength;
    return model == kKn1500 ? 12 : 0;
}

bool KnSoundMemoryReadable(std::uint8_t fileModel, std::uint8_t destination) {
    if (fileModel == kKn2000 && IsKn3000Pair(destination)) return true;
    if (fileModel <= kKn1000 && IsKnDestination(destination) && fileModel < destination) return true;
    return fileModel == destination || (IsKn3000Pair(fileModel) && IsKn3000Pair(destination));
}

void FixMkbKn2000Sound(std::span<std::uint8_t> record) {
    if (record.size() < 144) return;
    record[16] = 76;
    record[17] = 88;
    std::copy(record.begin() + 20, record.begin() + 144, record.begin() + 18);
    record[142] = 0;
    record[143] = 0;
    for (std::size_t block : {40u, 74u, 108u}) {
        const std::uint8_t kept = record[block + 17];
        // The five bytes of each block go to record bytes 13-17, as the keyboard's fix writes them.
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(block), 5, record.begin() + 13);
        record[block + 12] = kept;
    }
}

std::int16_t LoadSoundMemory() {
    ShowStatus(132);
    if (SoundMemoryBuffer.size() <= kKnSoundMemoryLast) SoundMemoryBuffer.resize(kKnSoundMemoryLast + 1, 0);
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize < 0 ? 0 : static_cast<std::size_t>(FileSize));
    const std::span<const std::uint8_t> file(FileBuffer.data(), size);
    const std::uint8_t d = DestinationModel;
    if ((d == kKn5000 && FileSize > 29000) || FileSize == ExpectedSoundMemorySize(SourceModel)) FileModel = SourceModel;
    const std::uint8_t f = FileModel;
    if (!IsKnModel(f)) return kFalse;
    if (!KnSoundMemoryReadable(f, d)) {
        // The record conversions between these models are not part of the program yet.
        LogError("Sound memory " + CurrentFileName + ": the sounds of " + ModelNames[f] + " are not converted for " + ModelNames[d]);
        return kFalse;
    }
    if (f <= kKn1000 && d > f) {
        // The older records raised model by model: to the KN1000, the KN2000, the 470 bytes.
        const std::vector<std::uint8_t> records(file.begin(), file.end());
        std::vector<std::uint8_t> kn1000(64, 0);
        std::vector<std::uint8_t> kn2000(144, 0);
        const std::size_t count = f == kKn800 ? 40 : 30;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = f == kKn800 ? 48 * i : 80 + 64 * i;
            if (at + (f == kKn800 ? 48 : 64) > records.size()) break;
            if (f == kKn800) ConvertKn800SoundToKn1000(records, at, kn1000, 0);
            else std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(at), 64, kn1000.begin());
            if (d == kKn1000) {
                std::copy(kn1000.begin(), kn1000.end(), SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(80 + 64 * i));
                continue;
            }
            ConvertKn1000SoundToKn2000(kn1000, 0, kn2000, 0);
            if (d == kKn2000) {
                std::copy(kn2000.begin(), kn2000.end(), SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(80 + 144 * i));
            } else {
                ConvertKn2000SoundToKn3000(kn2000, 0, SoundMemoryBuffer, 16 + 470 * i);
            }
        }
        // The sounds past the destination's count, kept in the overflow area.
        if (d == kKn2000 && f == kKn800) std::copy_n(SoundMemoryBuffer.begin() + 5264, 576, SoundMemoryBuffer.begin() + 29776);
        if (d == kKn1000) std::copy_n(SoundMemoryBuffer.begin() + 2000, 640, SoundMemoryBuffer.begin() + 29776);
    } else if (f == kKn2000 && d != kKn2000) {
        // Each KN2000 record raised to the 470-byte form.
        const std::vector<std::uint8_t> records(file.begin(), file.end());
        std::vector<std::uint8_t> record(144, 0);
        for (std::size_t i = 0; i < 36 && 80 + 144 * (i + 1) <= records.size(); ++i) {
            std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(80 + 144 * i), 144, record.begin());
            if (KnMkbFile) FixMkbKn2000Sound(record);
            ConvertKn2000SoundToKn3000(record, 0, SoundMemoryBuffer, 16 + 470 * i);
        }
    } else if (f == d) {
        CopyToImage(file, 0, 0, std::min(size, SoundMemoryBuffer.size()));
        if (f == kKn2000 && KnMkbFile)
            for (std::size_t i = 0; i < 36 && 80 + 144 * (i + 1) <= SoundMemoryBuffer.size(); ++i)
                FixMkbKn2000Sound(std::span<std::uint8_t>(SoundMemoryBuffer.data() + 80 + 144 * i, 144));
    } else {
        // KN3000 and KN5000: the records and the 41st name as they are, the memory-sound table
        // from the file's place to the destination's; the destination's own block stays.
        CopyToImage(file, 16, 16, 18800);
        CopyToImage(file, 18816, 18816, 16);
        CopyToImage(file, 18832 + (f == kKn3000 ? 278 : 279), 18832 + (d == kKn3000 ? 278 : 279), 10240);
    }

    const std::uint8_t width = KnSoundNameLength(d);
    const std::size_t count = UserSoundCount + (IsKn3000Pair(d) ? 1u : 0u);
    const std::size_t recordAt = IsKn3000Pair(d) ? 16 : 80;
    const std::size_t recordBytes = d == kKn1000 ? 64 : d == kKn2000 ? 144 : 470;
    UserProgramNames.assign(41, std::string());
    const std::size_t group = d == kKn5000 ? 16 : 14;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = recordAt + recordBytes * i;
        std::string name;
        for (std::size_t b = 0; b < width && at + b < SoundMemoryBuffer.size(); ++b) name += static_cast<char>(SoundMemoryBuffer[at + b]);
        name = TrimBlanks(name);
        name.resize(width, ' ');
        if (i < 40) UserProgramNames[i] = name;
        if (CurrentStyleSlot != 0) continue;
        if (i < UserSoundCount && group < SoundGroupStarts.size()) {
            const std::size_t line = static_cast<std::size_t>(SoundGroupStarts[group]) + i;
            if (line < SoundList.size()) SoundList[line] = SoundList[line].substr(0, 9) + name;
        } else if (i == 40) {
            const std::size_t line = d == kKn3000 ? 255 : 327;
            if (line < SoundList.size()) SoundList[line] = SoundList[line].substr(0, 8) + name;
        }
    }
    UserSoundsLoaded = kTrue;
    return kTrue;
}

}  // namespace qv
