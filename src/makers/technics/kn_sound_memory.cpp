// Sound memory files (.TM): the user sounds of a set into the sound memory image, their names
// into the sound lists.
#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

std::vector<std::string> UserProgramNames;
std::int16_t MemorySoundFix = 0;

namespace {

// The scratch record of the loaders: the largest record and room for a converter's reads.
constexpr std::size_t KnScratchBytes = 2881;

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
    return IsKnModel(fileModel) && IsKnDestination(destination);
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

void MapKnStyleMemorySounds(std::uint8_t slot) {
    for (int g = 0; g < 3 && g < ChordGroups; ++g) {
        const int track = g * TracksPerChord;
        if (!StyleHeaders.Contains(slot, track)) continue;
        const TrackHeader& h = StyleHeaders(slot, track);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
            if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
            MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
            if (IsEndMarker(e)) break;
            // Only a sound choice names a memory sound; note keys stay.
            if (GetEventType(e.Status) != 12) continue;
            std::uint8_t sound = e.Data1;
            MapTechnicsMemorySound(sound, static_cast<std::uint16_t>(MemorySoundFix));
            e.Data1 = sound;
        }
    }
}

void MapKnMemorySoundKits() {
    for (std::uint8_t slot = 0; slot < 30; ++slot) {
        if (!ComposerParaTable.Contains(slot, 25)) continue;
        MemorySoundFix = kFalse;
        if (ComposerParaTable.At(slot, 25) != 6 || ComposerParaTable.At(slot, 24) != 0) continue;
        MemorySoundKitHint = 0;
        MemorySoundFix = kTrue;
        MapKnStyleMemorySounds(slot);
        ComposerParaTable.At(slot, 24) = static_cast<std::uint8_t>(MapTechnicsKit(MemorySoundKitHint, kKn3000, DestinationModel) & 255);
        ComposerParaTable.At(slot, 25) = 0;
    }
    MemorySoundFix = kFalse;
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
        LogError("Sound memory " + CurrentFileName + ": the sounds of " + ModelNames[f] + " are not converted for " + ModelNames[d]);
        return kFalse;
    }
    // One record of the file, a few bytes to spare: the converters change their source.
    const auto record = [&file](std::size_t at, std::size_t length) {
        std::vector<std::uint8_t> r(KnScratchBytes, 0);
        if (at + length <= file.size()) std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), length, r.begin());
        return r;
    };
    // A KN2000 record into the destination's form at sound i (KN1000, KN2000 or 470 bytes).
    const auto storeKn2000 = [d](std::vector<std::uint8_t>& kn2000, std::size_t i) {
        if (d == kKn2000) {
            std::copy_n(kn2000.begin(), 144, SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(80 + 144 * i));
        } else if (d == kKn1000) {
            ConvertKn2000SoundToKn1000(kn2000, 0, SoundMemoryBuffer, 80 + 64 * i);
        } else if (IsKn3000Pair(d)) {
            ConvertKn2000SoundToKn3000(kn2000, 0, SoundMemoryBuffer, 16 + 470 * i);
        }
    };
    if (f <= kKn1000 && d > f) {
        // The older records raised model by model: to the KN1000, the KN2000, the 470 bytes.
        std::vector<std::uint8_t> kn1000(64, 0);
        std::vector<std::uint8_t> kn2000(KnScratchBytes, 0);
        const std::size_t count = f == kKn800 ? 40 : 30;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = f == kKn800 ? 48 * i : 80 + 64 * i;
            if (at + (f == kKn800 ? 48 : 64) > file.size()) break;
            const std::vector<std::uint8_t> source = record(at, f == kKn800 ? 48 : 64);
            if (f == kKn800) ConvertKn800SoundToKn1000(source, 0, kn1000, 0);
            else std::copy_n(source.begin(), 64, kn1000.begin());
            if (d == kKn1000) {
                std::copy(kn1000.begin(), kn1000.end(), SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(80 + 64 * i));
                continue;
            }
            ConvertKn1000SoundToKn2000(kn1000, 0, kn2000, 0);
            storeKn2000(kn2000, i);
        }
    } else if (f == kKn2000 && d != kKn2000) {
        for (std::size_t i = 0; i < 36 && 80 + 144 * (i + 1) <= file.size(); ++i) {
            std::vector<std::uint8_t> kn2000 = record(80 + 144 * i, 144);
            if (KnMkbFile) FixMkbKn2000Sound(std::span<std::uint8_t>(kn2000.data(), 144));
            storeKn2000(kn2000, i);
        }
    } else if (f == d) {
        CopyToImage(file, 0, 0, std::min(size, SoundMemoryBuffer.size()));
        if (f == kKn2000 && KnMkbFile)
            for (std::size_t i = 0; i < 36 && 80 + 144 * (i + 1) <= SoundMemoryBuffer.size(); ++i)
                FixMkbKn2000Sound(std::span<std::uint8_t>(SoundMemoryBuffer.data() + 80 + 144 * i, 144));
    } else if (IsKn3000Pair(f) && IsKn3000Pair(d)) {
        // KN3000 and KN5000: the records and the 41st name as they are, the memory-sound table
        // from the file's place to the destination's; the destination's own block stays.
        CopyToImage(file, 16, 16, 18800);
        CopyToImage(file, 18816, 18816, 16);
        CopyToImage(file, 18832 + (f == kKn3000 ? 278 : 279), 18832 + (d == kKn3000 ? 278 : 279), 10240);
    } else if (IsKn3000Pair(f)) {
        // Down to the KN2000 record, and on to the KN1000 one.
        std::vector<std::uint8_t> kn2000(KnScratchBytes, 0);
        for (std::size_t i = 0; i < 40 && 16 + 470 * (i + 1) <= file.size(); ++i) {
            std::vector<std::uint8_t> source = record(16 + 470 * i, 470);
            std::fill(kn2000.begin(), kn2000.end(), 0);
            if (d == kKn2000) std::copy_n(SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(80 + 144 * i), 144, kn2000.begin());
            ConvertKn3000SoundToKn2000(source, 0, kn2000, 0);
            storeKn2000(kn2000, i);
        }
        // The tail (the 41st name, the model block, the memory-sound table) beside the records.
        if (size > 18816) CopyToImage(file, 18816, 5840, std::min<std::size_t>(size - 18816, SoundMemoryBuffer.size() - 5840));
        MapKnMemorySoundKits();
    } else if (f == kKn1500) {
        // Each record laid on the default sound in the 470-byte form; for the older destinations
        // then brought down.
        std::vector<std::uint8_t> work(KnScratchBytes, 0);
        std::vector<std::uint8_t> kn2000(KnScratchBytes, 0);
        for (std::size_t i = 0; i < 40 && 16 + 289 * (i + 1) <= file.size(); ++i) {
            const std::vector<std::uint8_t> source = record(16 + 289 * i, 289);
            std::fill(work.begin(), work.end(), 0);
            const std::size_t own = std::min<std::size_t>({DefaultSoundRecord.size(), static_cast<std::size_t>(std::max<int>(KnSoundRecordSize, 0)), 470});
            std::copy_n(DefaultSoundRecord.begin(), own, work.begin());
            ConvertKn1500SoundToKn3000(source, 0, work, 0);
            if (IsKn3000Pair(d)) {
                std::copy_n(work.begin(), 470, SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(16 + 470 * i));
                continue;
            }
            std::fill(kn2000.begin(), kn2000.end(), 0);
            ConvertKn3000SoundToKn2000(work, 0, kn2000, 0);
            storeKn2000(kn2000, i);
        }
    }

    // The sounds past the destination's count, kept in the overflow area.
    if (d == kKn2000 && (f == kKn800 || IsKn3000Pair(f) || f == kKn1500))
        std::copy_n(SoundMemoryBuffer.begin() + 5264, 576, SoundMemoryBuffer.begin() + 29776);
    if (d == kKn1000 && (f == kKn800 || IsKn3000Pair(f) || f == kKn1500))
        std::copy_n(SoundMemoryBuffer.begin() + 2000, 640, SoundMemoryBuffer.begin() + 29776);
    if (d == kKn1000 && f == kKn2000) std::copy_n(SoundMemoryBuffer.begin() + 2000, 384, SoundMemoryBuffer.begin() + 29776);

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
