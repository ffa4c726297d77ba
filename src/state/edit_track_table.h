// The style editor's working copy of every style track's parameters, indexed like the
// style headers by part and combined track index. Records move whole with their tracks.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct EditTrackRecord {
    std::int32_t SoundIndex = -1;     // position in the sound list, -1 = not in it
    std::int16_t VelocityOffset = 0;
    std::int16_t Octave = 0;
    std::int16_t Quantise = 0;
    std::int16_t Shift = 0;           // ticks
    std::uint8_t DestChannel = 0;     // Yamaha SFF destination channel, 0 for other models
    bool Selected = false;
};

// A table of records with parts 0..LastPart() and slots 0..LastSlot().
class EditTrackRecordTable {
public:
    void Dim(int lastPart, int lastSlot) {
        parts_ = lastPart < 0 || lastSlot < 0 ? 0 : lastPart + 1;
        slots_ = lastPart < 0 || lastSlot < 0 ? 0 : lastSlot + 1;
        records_.assign(static_cast<std::size_t>(parts_) * static_cast<std::size_t>(slots_), EditTrackRecord{});
    }
    bool Contains(int part, int slot) const { return part >= 0 && part < parts_ && slot >= 0 && slot < slots_; }
    // The caller keeps within the table (Contains tells).
    EditTrackRecord& operator()(int part, int slot) {
        return records_[static_cast<std::size_t>(part) * static_cast<std::size_t>(slots_) +
                        static_cast<std::size_t>(slot)];
    }

private:
    int parts_ = 0;
    int slots_ = 0;
    std::vector<EditTrackRecord> records_;
};

extern EditTrackRecordTable EditTrackTable;

// ---- The style editor window's state that the track renderer reads.
struct StyleEditorWindowState {
    std::int16_t mLastPlayIndex = 99;   // play button last used; 99 and above: none since a key or part change
};
extern StyleEditorWindowState StyleEditorWindow;
void ResetStyleEditorWindowState();
// ---- end of the style editor window's state

// Empties the table.
void ResetEditTrackTable();

}  // namespace qv
