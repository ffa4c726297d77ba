// GEM WS memory images built in code: the style area's tables, parts written slot by slot into
// chains of 128-byte memory blocks, and (for a file of the whole memory) the global area's
// sound records, user drum map and style settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "makers/gem/ws.h"

namespace qv::wstest {

using Bytes = std::vector<std::uint8_t>;

// An event slot.
struct Slot {
    std::uint8_t b0, b1, b2, b3;
};
// A note of a track at a clock of the bar: velocity class 0-31 (x 4), length in clocks.
inline Slot Note(std::uint8_t track, std::uint8_t clock, std::uint8_t key, std::uint8_t velocityClass, std::uint8_t clocks) {
    return {clock, static_cast<std::uint8_t>(velocityClass << 3 | track), static_cast<std::uint8_t>(0x80 | key), clocks};
}
// A MIDI message of a type (9 note-on, 11 controller, 12 program, ...).
inline Slot Midi(std::uint8_t track, std::uint8_t clock, std::uint8_t type, std::uint8_t d1, std::uint8_t d2 = 0) {
    return {clock, static_cast<std::uint8_t>(type << 4 | track), d1, d2};
}
inline Slot Bar() { return {0xF2, 0, 0, 0}; }
inline Slot End() { return {0xF1, 0, 0, 0}; }
inline Slot Empty() { return {0xF0, 0, 0, 0}; }

class WsImage {
public:
    // A ".ALL" image (with its global area) or a style area alone.
    explicit WsImage(bool wholeMemory) : base_(wholeMemory ? kWsAllStyleBase : kWsSeqStyleBase) {
        bytes_.assign(static_cast<std::size_t>(base_ + kFirstBlock), 0);
        bytes_[0] = 3;
        bytes_[1] = 1;
        bytes_[2] = 1;
        // Every part of every style starts empty (both bytes 255).
        for (int s = 0; s < kWsStyles; ++s)
            for (int p = 0; p < 8; ++p) {
                At(kWsPointerHigh + 8 * s + p) = 255;
                At(kWsPointerHigh + 256 + 8 * s + p) = 255;
            }
    }

    std::int32_t Base() const { return base_; }
    const Bytes& Image() const { return bytes_; }
    Bytes& Image() { return bytes_; }
    // A byte of the style area.
    std::uint8_t& At(std::int32_t offset) { return Grow(base_ + offset); }
    // A byte of the file.
    std::uint8_t& Abs(std::int32_t offset) { return Grow(offset); }

    // A fresh 128-byte block (offset from the style base), after the last one.
    std::int32_t NewBlock() {
        const std::int32_t block = next_;
        next_ += 128;
        Grow(base_ + next_ - 1);
        return block;
    }
    static std::uint16_t Address(std::int32_t offset) { return static_cast<std::uint16_t>(offset + kWsAddressBase); }
    void SetAddress(std::int32_t at, std::int32_t offset) {
        At(at) = static_cast<std::uint8_t>(Address(offset) >> 8);
        At(at + 1) = static_cast<std::uint8_t>(Address(offset) & 0xFF);
    }
    void SetPointer(int style, int part, std::int32_t offset) {
        At(kWsPointerHigh + 8 * style + part) = static_cast<std::uint8_t>(Address(offset) >> 8);
        At(kWsPointerHigh + 256 + 8 * style + part) = static_cast<std::uint8_t>(Address(offset) & 0xFF);
    }
    void SetRawPointer(int style, int part, std::uint8_t high, std::uint8_t low) {
        At(kWsPointerHigh + 8 * style + part) = high;
        At(kWsPointerHigh + 256 + 8 * style + part) = low;
    }
    void SetStyle(int style, const std::string& name, int tempo) {
        At(kWsStyleTempo + 9 * style) = static_cast<std::uint8_t>(tempo / 2);
        for (std::size_t i = 0; i < 7; ++i) At(kWsStyleName + 9 * style + static_cast<std::int32_t>(i)) = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
    }
    // Global area: a track's sound, level byte and transposition; the settings' name.
    void SetTrack(int style, int track, std::uint8_t sound, std::uint8_t level, std::uint8_t transposition = 0) {
        const std::int32_t r = kWsStyleSettings + 96 * style;
        Abs(r + 3 + 13 * track) = sound;
        Abs(r + 5 + 13 * track) = level;
        Abs(r + 13 + 13 * track) = transposition;
    }
    void SetGlobalName(int style, const std::string& name) {
        for (std::size_t i = 0; i < 7; ++i)
            Abs(kWsStyleSettings + 96 * style + 89 + static_cast<std::int32_t>(i)) = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
    }
    void SetSoundRecord(int sound, const std::string& name, std::uint8_t upperSplit = 127, std::uint8_t upperSound = 0,
                        std::uint8_t lowerSplit = 127, std::uint8_t lowerSound = 0, std::uint8_t wave = 0) {
        const std::int32_t r = kWsSoundRecords + 32 * sound;
        for (std::size_t i = 0; i < 7; ++i) Abs(r + static_cast<std::int32_t>(i)) = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
        Abs(r + 11) = upperSplit;
        Abs(r + 12) = upperSound;
        Abs(r + 13) = lowerSplit;
        Abs(r + 14) = lowerSound;
        Abs(r + 15) = wave;
    }

    // Writes a part: its 8-byte header at the start of a new block, then the slots, moving
    // to a new block (linked from the one before) whenever one is full. Returns the offset of
    // the part header; the part's pointer is set.
    std::int32_t WritePart(int style, int part, std::uint8_t barClocks, std::uint8_t beatCode, std::uint8_t bars,
                           std::uint8_t key, const std::vector<Slot>& data) {
        const std::int32_t start = NewBlock();
        At(start + 2) = barClocks;
        At(start + 3) = beatCode;
        At(start + 4) = bars;
        At(start + 5) = key;
        std::int32_t link = start;   // where the current block's next-block address goes
        std::int32_t pos = start + 8;
        for (const Slot& s : data) {
            if ((pos + 7) % 128 == 0) {
                const std::int32_t block = NewBlock();
                SetAddress(link, block);
                link = block;
                pos = block + 4;
            }
            At(pos) = s.b0;
            At(pos + 1) = s.b1;
            At(pos + 2) = s.b2;
            At(pos + 3) = s.b3;
            pos += 4;
        }
        SetPointer(style, part, start);
        lastSlot_ = pos - 4;
        return start;
    }
    // The style-area offset of the last slot WritePart wrote.
    std::int32_t LastSlot() const { return lastSlot_; }

private:
    // The pointer tables end at 1785 + 256; blocks start where (offset + 7) is a multiple of 128.
    static constexpr std::int32_t kFirstBlock = 17 * 128 - 7;

    std::uint8_t& Grow(std::int32_t i) {
        if (static_cast<std::size_t>(i) >= bytes_.size()) bytes_.resize(static_cast<std::size_t>(i) + 1, 0);
        return bytes_[static_cast<std::size_t>(i)];
    }

    std::int32_t base_;
    std::int32_t next_ = kFirstBlock;
    std::int32_t lastSlot_ = 0;
    Bytes bytes_;
};

}  // namespace qv::wstest
