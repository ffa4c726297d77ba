// The records of the event buffers. Both are also a file format (the song-to-style project
// file stores them byte for byte, little-endian), so their layouts are fixed here and
// checked; bytes on disk are always read and written field by field, never by memcpy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <span>
#include <string>

namespace qv {

// One event: a note is stored once, as a note-on with its length
// (LengthHigh * 16384 + LengthLow); a program change carries its bank select
// (Data2 = MSB, LengthLow = LSB).
// The record is trivial, so that arrays of events grow, fill and copy as blocks of bytes
// (an instrumented build would otherwise initialise element after element): an event is
// zero when it is value-initialised (MidiEvent e{}, MidiEvent{}, a vector's new elements),
// and holds no set value when it is merely declared.
struct MidiEvent {
    std::int32_t Time;          // ticks at 192 per quarter; 0x7FFFFFFF in the end marker
    std::int16_t LengthLow;     // note length modulo 16384
    std::int16_t LengthHigh;    // note length divided by 16384
    std::uint8_t Status;        // status byte with channel; 0xF1 in the end marker
    std::uint8_t Data1;
    std::uint8_t Data2;
    std::uint8_t Spare;
};
static_assert(std::is_trivial_v<MidiEvent>);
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

// ---- Record defaults and byte images (records.cpp)

inline constexpr std::size_t kMidiEventBytes = 12;
inline constexpr std::size_t kTrackHeaderBytes = 52;
inline constexpr std::size_t kCasmRecordBytes = 40;

// Sets the defaults of a fresh track: type 4, song channel 0, length 768 ticks and 1 bar,
// model parameter 6, every sound, level, bank and model parameter -1. FirstEvent,
// EventCount and the spare bytes keep their values.
void InitTrackHeader(TrackHeader& header);

// The 12-byte image of an event, little-endian, spare byte included.
std::array<std::uint8_t, kMidiEventBytes> MidiEventToBytes(const MidiEvent& event);
// Reads an event from the first 12 bytes; false (and the event untouched) when fewer are given.
bool MidiEventFromBytes(std::span<const std::uint8_t> bytes, MidiEvent& event);
// The 52-byte image of a track header, little-endian, spare bytes included.
std::array<std::uint8_t, kTrackHeaderBytes> TrackHeaderToBytes(const TrackHeader& header);
// Reads a header from the first 52 bytes; false (and the header untouched) when fewer are given.
bool TrackHeaderFromBytes(std::span<const std::uint8_t> bytes, TrackHeader& header);

// The last value sent or seen of one channel's parameters while a track is rendered or a
// sequence read. Fields in their fixed order, numbered from 1: a 32-bit value (1), a 16-bit
// value (2), two 32-bit values (3, 4), then 17 16-bit values (5 to 21). -1 = not set.
struct ParameterState {
    std::int32_t Value1 = -1;
    std::int16_t Value2 = -1;
    std::int32_t Value3 = -1;
    std::int32_t Value4 = -1;
    std::array<std::int16_t, 17> Words = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // A 16-bit field by its number (5 to 21).
    std::int16_t& Field16(int field) { return Words[static_cast<std::size_t>(field - 5)]; }
    // The running values of the track renderer: fields 6 to 13 and 17.
    std::int16_t& Volume() { return Field16(6); }
    std::int16_t& Pan() { return Field16(7); }
    std::int16_t& Reverb() { return Field16(8); }
    std::int16_t& Chorus() { return Field16(9); }
    std::int16_t& Resonance() { return Field16(10); }
    std::int16_t& Brightness() { return Field16(11); }
    std::int16_t& PitchBend() { return Field16(12); }
    std::int16_t& Modulation() { return Field16(13); }
    std::int16_t& Expression() { return Field16(17); }
};

// Sets all 21 fields to -1.
void ResetParameterState(ParameterState& state);

// The channel data of one track of one part of an SFF style. In memory the name is a byte
// string; the 40-byte image (CasmRecordToBytes) keeps the fields at their fixed offsets,
// bytes 4 to 7 (the name's place) being zero there.
struct CasmRecord {
    std::uint8_t SourceChord = 0;          // image offset 0
    std::uint8_t SourceChannel = 0;        // 1
    std::uint8_t DestChannel = 0;          // 2
    std::uint8_t Spare3 = 0;               // 3
    std::string ChannelName;               // 4 (up to 8 characters, not in the image)
    std::uint8_t SourceRoot = 0;           // 8
    std::uint8_t NoteLowLimit = 0;         // 9
    std::uint8_t NoteHighLimit = 0;        // 10
    std::uint8_t HighKey = 0;              // 11
    std::uint8_t NTT = 0;                  // 12 note transposition table
    std::uint8_t NTR = 0;                  // 13 note transposition rule
    std::uint8_t RTR = 0;                  // 14 retrigger rule
    std::uint8_t Spare15 = 0;              // 15
    std::int16_t PlaysMajor = 0;           // 16 chord flag 1
    std::int16_t PlaysMinor = 0;           // 18 chord flag 2
    std::int16_t PlaysSeventh = 0;         // 20 chord flag 3
    std::int16_t HasNotes = 0;             // 22
    std::int16_t KeyMute = 0;              // 24 one bit per key of the octave
    std::int16_t ChordMuteHigh = 0;        // 26
    std::int32_t ChordMuteLow = 0;         // 28
    std::uint8_t CtabByte18 = 0;           // 32 editable
    std::uint8_t Flag = 0;                 // 33
    std::uint8_t CtabByte34 = 0;           // 34 special feature
    std::uint8_t Spare35 = 0;              // 35
    std::int16_t CtabFound = 0;            // 36 value
    std::uint8_t Spare38[2] = {0, 0};      // 38
};

// The defaults of track number t; offsets 3, 15, 22 and the spare bytes keep their values.
void InitCasmRecord(CasmRecord& record, std::uint8_t t);
// Copies the channel data fields; the destination keeps its source channel, name, the
// values at offsets 16 to 22 and 36, and its spare bytes.
void CopyCasmRecord(const CasmRecord& source, CasmRecord& destination);
// The 40-byte image (name bytes zero); reading one leaves the record's name as it was.
std::array<std::uint8_t, kCasmRecordBytes> CasmRecordToBytes(const CasmRecord& record);
bool CasmRecordFromBytes(std::span<const std::uint8_t> bytes, CasmRecord& record);

}  // namespace qv
