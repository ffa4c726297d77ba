// The style editor's working copy of every style track's parameters, indexed like the
// style headers by part and combined track index. Records move whole with their tracks.
// The renderer reads the four playback values (velocity offset, octave, quantise, shift)
// while the editor is open; the editor bakes them into the notes when it closes or saves.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct EditTrackRecord {
    std::uint8_t TrackType = 0;
    std::uint8_t SongTrackType = 0;
    std::int32_t SoundIndex = 0;      // position in the sound list; 0 when the lookup finds none
    bool SoundFound = true;           // false: the track's sound is in no list, SoundIndex is only a stand-in
    std::int16_t Volume = 0;          // header copies, -1 = not set
    std::int16_t Expression = 0;
    std::int16_t Pan = 0;
    std::int16_t Resonance = 0;
    std::int16_t Brightness = 0;
    std::int16_t Chorus = 0;
    std::int16_t Reverb = 0;
    std::int16_t DigEffect = 0;
    std::uint8_t WrapKey = 0;
    std::int16_t VelocityOffset = 0;  // playback values still to be baked into the notes
    std::int16_t Octave = 0;
    std::int16_t Quantise = 0;        // grid in ticks, 0 = none
    std::int16_t Shift = 0;           // ticks
    std::uint8_t SourceChord = 0;     // SFF channel data (CASM) copies
    std::uint8_t DestChannel = 0;     // SFF destination channel; other models the track within its chord group
    std::uint8_t RootKey = 0;
    std::uint8_t LoLimit = 0;
    std::uint8_t HiLimit = 0;
    std::uint8_t Ntt = 0;
    std::uint8_t Ntr = 0;
    std::uint8_t Rtr = 0;
    std::int16_t KeyMute = 0;
    std::int16_t ChordMuteHigh = 0;
    std::int32_t ChordMuteLow = 0;
    std::uint8_t CasmExtra1 = 0;
    std::uint8_t Turn = 0;            // Kawai model parameters (SFF: CASM extra bytes 2 and 3)
    std::uint8_t AccMode = 0;
    std::uint8_t LoLimitKey = 0;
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
    int PartCount() const { return parts_; }
    int SlotCount() const { return slots_; }
    // The caller keeps within the table (Contains tells).
    EditTrackRecord& operator()(int part, int slot) {
        return records_[static_cast<std::size_t>(part) * static_cast<std::size_t>(slots_) +
                        static_cast<std::size_t>(slot)];
    }
    const EditTrackRecord& operator()(int part, int slot) const {
        return records_[static_cast<std::size_t>(part) * static_cast<std::size_t>(slots_) +
                        static_cast<std::size_t>(slot)];
    }

private:
    int parts_ = 0;
    int slots_ = 0;
    std::vector<EditTrackRecord> records_;
};

extern EditTrackRecordTable EditTrackTable;

// ---- The style editor window's state that outlives the window and that lower code reads.
struct StyleEditorWindowState {
    std::int16_t mLastPlayIndex = 99;   // play button last used; 99 and above: none since a key or part change
    std::uint8_t mPartOffset = 0;       // first part shown at track level (within the bank)
    std::uint8_t mCurrPart = 0;         // current part of the part list
    std::int16_t mTableModel = -1;      // the model the edit-track table was made for, -1 none
};
extern StyleEditorWindowState StyleEditorWindow;
void ResetStyleEditorWindowState();
// ---- end of the style editor window's state

// Empties the table.
void ResetEditTrackTable();

}  // namespace qv
