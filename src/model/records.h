// The records of the event buffers. Both are also a file format (the song-to-style project
// file stores them byte for byte, little-endian), so their layouts are fixed here and
// checked; bytes on disk are always read and written field by field, never by memcpy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// One event: a note is stored once, as a note-on with its length
// (LengthHigh * 16384 + LengthLow); a program change carries its bank select
// (Data2 = MSB, LengthLow = LSB).
struct MidiEvent {
    std::int32_t Time = 0;          // ticks at 192 per quarter; 0x7FFFFFFF in the end marker
    std::int16_t LengthLow = 0;     // note length modulo 16384
    std::int16_t LengthHigh = 0;    // note length divided by 16384
    std::uint8_t Status = 0;        // status byte with channel; 0xF1 in the end marker
    std::uint8_t Data1 = 0;
    std::uint8_t Data2 = 0;
    std::uint8_t Spare = 0;
};
static_assert(sizeof(MidiEvent) == 12);
static_assert(offsetof(MidiEvent, Status) == 8);

// The time base of every buffer and of the MIDI files the program writes.
inline constexpr std::int32_t TicksPerQuarter = 192;

// A time signature: numerator, the format's beat count (numerator - 1), denominator.
struct TimeSignature {
    std::uint8_t Numerator = 4;
    std::uint8_t BeatCount = 3;
    std::uint8_t Denominator = 4;
};
static_assert(sizeof(TimeSignature) == 3);

inline constexpr std::int32_t kEndMarkerTime = 0x7FFFFFFF;
inline constexpr std::uint8_t kEndMarkerStatus = 0xF1;

inline bool IsEndMarker(const MidiEvent& e) { return e.Time == kEndMarkerTime && e.Status == kEndMarkerStatus; }

// The whole note length of an event, from both length words.
inline std::int32_t NoteLength(const MidiEvent& e) {
    return static_cast<std::int32_t>(e.LengthHigh) * 16384 + e.LengthLow;
}
// Splits a length over both words (high = length / 16384, low = length % 16384).
inline void SetNoteLength(MidiEvent& e, std::int32_t length) {
    e.LengthHigh = static_cast<std::int16_t>(length / 16384);
    e.LengthLow = static_cast<std::int16_t>(length % 16384);
}

// One track's place in its buffer and its parameters. -1 = not set.
struct TrackHeader {
    std::int32_t FirstEvent = 0;
    std::int32_t EventCount = 0;
    std::uint8_t TrackType = 4;
    std::uint8_t SongChannel = 0;
    std::uint8_t Spare1[2] = {0, 0};
    std::int32_t Sound = -1;
    std::int16_t Volume = -1;
    std::int16_t Expression = -1;
    std::int16_t Pan = -1;
    std::int16_t Resonance = -1;
    std::int16_t Brightness = -1;
    std::int16_t Chorus = -1;
    std::int16_t Reverb = -1;
    std::uint8_t Spare2[2] = {0, 0};
    std::int32_t LengthTicks = 768;
    std::int16_t LengthBars = 1;
    std::uint8_t ModelParam = 6;
    std::uint8_t Spare3 = 0;
    std::int16_t BankSelectMsb = -1;
    std::int16_t BankSelectLsb = -1;
    std::int16_t ModelParam1 = -1;
    std::int16_t ModelParam2 = -1;
    std::int16_t ModelParam3 = -1;
    std::uint8_t Spare4[2] = {0, 0};
};
static_assert(sizeof(TrackHeader) == 52);
static_assert(offsetof(TrackHeader, Sound) == 12);
static_assert(offsetof(TrackHeader, LengthTicks) == 32);
static_assert(offsetof(TrackHeader, BankSelectMsb) == 40);

}  // namespace qv
