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
    if (!StyleHeaders.Contains(part, track) || StyleHeaders(part, track).EventCount < 2) return false;
    const CasmRecord* record = CasmRecordAt(part, track);
    if (record == nullptr) return true;   // no channel data: the track plays as it stands
    if (key < 12 && !TestBit(record->KeyMute, key)) return false;
    if (chordType < 3 && !TestBit(record->ChordMuteLow, kChordMuteBits[chordType])) return false;
    return true;
}

}  // namespace qv
