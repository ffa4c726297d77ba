// The default user sound: the template set's one KN2000 record, in the destination's form.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

std::vector<std::uint8_t> DefaultSoundRecord;

void LoadDefaultSoundRecord(const std::string& path) {
    // A template set without the file keeps the record it had; that is not an error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) return;
    FileSize = size;
    DefaultSoundRecord.assign(471, 0);
    std::copy_n(FileBuffer.begin(), std::min<std::size_t>(471, static_cast<std::size_t>(size)), DefaultSoundRecord.begin());
    const std::uint8_t d = DestinationModel;
    if (d == kKn3000 || d == kKn1500 || d == kKn5000) {
        const std::vector<std::uint8_t> scratch(DefaultSoundRecord.begin(), DefaultSoundRecord.begin() + 144);
        ConvertKn2000SoundToKn3000(scratch, 0, DefaultSoundRecord, 0);
    } else if (d == kKn1000) {
        std::vector<std::uint8_t> scratch(DefaultSoundRecord.begin(), DefaultSoundRecord.begin() + 144);
        ConvertKn2000SoundToKn1000(scratch, 0, DefaultSoundRecord, 0);
    }
}

std::vector<std::uint8_t> BuildDefaultKnSoundFile() {
    // One layer of the first preset sound at full level; every other byte zero.
    std::vector<std::uint8_t> record(144, 0);
    const std::string name = "Left Sound";
    std::fill_n(record.begin(), 16, ' ');
    std::copy(name.begin(), name.end(), record.begin());
    record[40] = 0x80;    // layer 0 on
    record[40 + 5] = 100; // its level
    return record;
}

}  // namespace qv
