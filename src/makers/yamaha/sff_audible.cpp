// Whether a track of the SFF style in memory sounds for a chord type and a key.
#include "common/bytes.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"

namespace qv {

namespace {
// The chord-mute bit that stands for each chord group: major, minor, seventh.
constexpr int kChordMuteBits[3] = {0, 8, 19};
}  // namespace

bool IsSffTrackAudible(std::uint8_t part, std::uint8_t chordType, std::uint8_t track, std::uint8_t key) {
    // The play window's first two boxes stand for the rhythm channels 9 and 8.
    const int destChannel = track == 0 ? 9 : track == 1 ? 8 : track + 8;
    const int bit = kChordMuteBits[chordType == 0 ? 0 : chordType == 1 ? 1 : 2];
    if (key > 11) return false;
    for (int slot = 0; slot < 16; ++slot) {
        if (!StyleHeaders.Contains(part, slot) || StyleHeaders(part, slot).EventCount <= 1) continue;
        const CasmRecord* record = CasmRecordAt(part, slot);
        if (record == nullptr || record->DestChannel != destChannel) continue;
        if (TestBit(record->KeyMute, key) && TestBit(record->ChordMuteLow, bit)) return true;
    }
    return false;
}

}  // namespace qv
