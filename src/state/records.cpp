/*
 * Sets start values for the track, parameter and CASM records and converts events, track headers
 * and CASM records to and from fixed little-endian byte images. Each image is written and read
 * field by field at constant offsets, so it depends neither on the compiler's padding nor on the
 * machine's byte order. The ToBytes and FromBytes functions form pairs that must use the same
 * offset and width for a field. Readers check the length once at the start, because ImageReader
 * itself checks nothing.
 */
#include "state/records.h"

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

// Little-endian field writers and readers over a fixed image; offsets are constants of the
// record layouts, so every access lies inside the image.
template <std::size_t N>
class ImageWriter {
public:
    void U8(std::size_t at, std::uint8_t v) { bytes[at] = v; }
    // The cast to unsigned keeps the bit pattern of negative values, so -1 is stored as FF FF.
    void I16(std::size_t at, std::int16_t v) { Put(at, static_cast<std::uint16_t>(v), 2); }
    void I32(std::size_t at, std::int32_t v) { Put(at, static_cast<std::uint32_t>(v), 4); }
    // Starts as zeros, so a byte that no field writes has a fixed value in the image.
    std::array<std::uint8_t, N> bytes{};

private:
    // Lowest byte first: 768 is 0x0300 and is stored as 00 03.
    void Put(std::size_t at, std::uint32_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// Holds a view, not a copy, so the bytes must outlive the reader. The caller has to make sure the
// image is long enough.
class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
    // The narrowing brings the sign back: bytes FF FF give 0xFFFF, which becomes -1.
    std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(Get(at, 2)); }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(Get(at, 4)); }

private:
    std::uint32_t Get(std::size_t at, std::size_t n) const {
        std::uint32_t v = 0;
        // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
        // 0x80 or more would be shifted into the sign bit.
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes_[at + i]) << (8 * i);
        return v;
    }
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

// Sets the sound and controller fields to -1, a value outside the MIDI range 0 to 127, so that a
// real 0 remains distinct. FirstEvent, EventCount and the spare bytes keep what they held; a
// caller that reuses a header has to set these itself.
void InitTrackHeader(TrackHeader& header) {
    header.TrackType = 4;
    header.SongChannel = 0;
    header.Sound = -1;
    header.Volume = -1;
    header.Expression = -1;
    header.Pan = -1;
    header.Resonance = -1;
    header.Brightness = -1;
    header.Chorus = -1;
    header.Reverb = -1;
    // One bar of 4/4: 4 quarters of 192 ticks. LengthTicks and LengthBars describe the same length
    // and have to change together.
    header.LengthTicks = 768;
    header.LengthBars = 1;
    header.ModelParam = 6;
    header.BankSelectMsb = -1;
    header.BankSelectLsb = -1;
    header.ModelParam1 = -1;
    header.ModelParam2 = -1;
    header.ModelParam3 = -1;
}

// The fields fill bytes 0 to 11 without a gap. The length travels as two separate 16-bit halves,
// and Spare is kept so that an event survives the round trip unchanged.
std::array<std::uint8_t, kMidiEventBytes> MidiEventToBytes(const MidiEvent& event) {
    ImageWriter<kMidiEventBytes> out;
    out.I32(0, event.Time);
    out.I16(4, event.LengthLow);
    out.I16(6, event.LengthHigh);
    out.U8(8, event.Status);
    out.U8(9, event.Data1);
    out.U8(10, event.Data2);
    out.U8(11, event.Spare);
    return out.bytes;
}

// Returns false on a short input before anything is written, so event keeps its old contents.
// Bytes past the image are ignored, which lets a caller pass the rest of a longer buffer.
bool MidiEventFromBytes(std::span<const std::uint8_t> bytes, MidiEvent& event) {
    if (bytes.size() < kMidiEventBytes) return false;
    const ImageReader in(bytes);
    event.Time = in.I32(0);
    event.LengthLow = in.I16(4);
    event.LengthHigh = in.I16(6);
    event.Status = in.U8(8);
    event.Data1 = in.U8(9);
    event.Data2 = in.U8(10);
    event.Spare = in.U8(11);
    return true;
}

// Bytes 0 to 51 are all covered, the spare ones too, so reading the image back gives an equal
// header. Moving a field means changing TrackHeaderFromBytes in the same way.
std::array<std::uint8_t, kTrackHeaderBytes> TrackHeaderToBytes(const TrackHeader& h) {
    ImageWriter<kTrackHeaderBytes> out;
    out.I32(0, h.FirstEvent);
    out.I32(4, h.EventCount);
    out.U8(8, h.TrackType);
    out.U8(9, h.SongChannel);
    out.U8(10, h.Spare1[0]);
    out.U8(11, h.Spare1[1]);
    out.I32(12, h.Sound);
    out.I16(16, h.Volume);
    out.I16(18, h.Expression);
    out.I16(20, h.Pan);
    out.I16(22, h.Resonance);
    out.I16(24, h.Brightness);
    out.I16(26, h.Chorus);
    out.I16(28, h.Reverb);
    out.U8(30, h.Spare2[0]);
    out.U8(31, h.Spare2[1]);
    out.I32(32, h.LengthTicks);
    out.I16(36, h.LengthBars);
    out.U8(38, h.ModelParam);
    out.U8(39, h.Spare3);
    out.I16(40, h.BankSelectMsb);
    out.I16(42, h.BankSelectLsb);
    out.I16(44, h.ModelParam1);
    out.I16(46, h.ModelParam2);
    out.I16(48, h.ModelParam3);
    out.U8(50, h.Spare4[0]);
    out.U8(51, h.Spare4[1]);
    return out.bytes;
}

bool TrackHeaderFromBytes(std::span<const std::uint8_t> bytes, TrackHeader& h) {
    // Checked before the first field, so a failed read never leaves a half-filled header.
    if (bytes.size() < kTrackHeaderBytes) return false;
    const ImageReader in(bytes);
    h.FirstEvent = in.I32(0);
    h.EventCount = in.I32(4);
    h.TrackType = in.U8(8);
    h.SongChannel = in.U8(9);
    h.Spare1[0] = in.U8(10);
    h.Spare1[1] = in.U8(11);
    h.Sound = in.I32(12);
    h.Volume = in.I16(16);
    h.Expression = in.I16(18);
    h.Pan = in.I16(20);
    h.Resonance = in.I16(22);
    h.Brightness = in.I16(24);
    h.Chorus = in.I16(26);
    h.Reverb = in.I16(28);
    h.Spare2[0] = in.U8(30);
    h.Spare2[1] = in.U8(31);
    h.LengthTicks = in.I32(32);
    h.LengthBars = in.I16(36);
    h.ModelParam = in.U8(38);
    h.Spare3 = in.U8(39);
    h.BankSelectMsb = in.I16(40);
    h.BankSelectLsb = in.I16(42);
    h.ModelParam1 = in.I16(44);
    h.ModelParam2 = in.I16(46);
    h.ModelParam3 = in.I16(48);
    h.Spare4[0] = in.U8(50);
    h.Spare4[1] = in.U8(51);
    return true;
}

void ResetParameterState(ParameterState& state) {
    state.Value1 = -1;
    state.Value2 = -1;
    state.Value3 = -1;
    state.Value4 = -1;
    state.Words.fill(-1);
}

// Builds the default rules for track t. HasNotes and the spare bytes are not set here and keep
// their former values.
void InitCasmRecord(CasmRecord& record, std::uint8_t t) {
    record.SourceChord = 2;
    record.SourceChannel = t;
    // Folds any track number into channels 8 to 15: t = 3 gives 11, t = 10 gives 10 and t = 16
    // gives 8.
    record.DestChannel = static_cast<std::uint8_t>((t % 8) + 8);
    // "Track " and the number, filled with blanks to eight characters.
    char name[12] = {'T', 'r', 'a', 'c', 'k', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // The three places hold the largest byte value, 255, so the conversion cannot fail. It writes
    // no terminator; the blanks behind the digits stay and t = 5 gives "Track 5 ".
    std::to_chars(name + 6, name + 9, static_cast<unsigned>(t));
    record.ChannelName.assign(name, 8);
    record.SourceRoot = 0;
    // Track 10 differs from the others in two places: its lowest note is 28, not 0, and its
    // HighKey below is 3, not 6. The test is on t itself, not on the folded channel, so t = 18
    // gets the common values.
    record.NoteLowLimit = t == 10 ? 28 : 0;
    record.NoteHighLimit = 127;
    record.HighKey = t == 10 ? 3 : 6;
    record.NTT = 0;
    record.NTR = 0;
    record.RTR = 1;
    record.PlaysMajor = -1;
    record.PlaysMinor = -1;
    record.PlaysSeventh = -1;
    record.KeyMute = 0x0FFF;
    // Depends on DestChannel, so it has to follow the folding above. Channels 8 and 9 get one more
    // bit, 0x0400: t = 17 folds to 9 and gets 0x07FF, t = 10 gets 0x03FF.
    record.ChordMuteHigh = (record.DestChannel == 8 || record.DestChannel == 9) ? 0x07FF : 0x03FF;
    record.ChordMuteLow = 0x00FFFFFF;
    record.CtabByte18 = 1;
    record.Flag = 1;
    record.CtabByte34 = 0;
    record.CtabFound = 0;
}

// Copies the playing rules but not the identity of the track: SourceChannel, ChannelName, the
// three Plays flags, HasNotes, CtabFound and the spare bytes of the destination stay as they are.
// A whole-record assignment would overwrite them.
void CopyCasmRecord(const CasmRecord& source, CasmRecord& destination) {
    destination.SourceChord = source.SourceChord;
    destination.DestChannel = source.DestChannel;
    destination.SourceRoot = source.SourceRoot;
    destination.NoteLowLimit = source.NoteLowLimit;
    destination.NoteHighLimit = source.NoteHighLimit;
    destination.HighKey = source.HighKey;
    destination.NTT = source.NTT;
    destination.NTR = source.NTR;
    destination.RTR = source.RTR;
    destination.CtabByte18 = source.CtabByte18;
    destination.Flag = source.Flag;
    destination.CtabByte34 = source.CtabByte34;
    destination.ChordMuteLow = source.ChordMuteLow;
    destination.ChordMuteHigh = source.ChordMuteHigh;
    destination.KeyMute = source.KeyMute;
}

// ChannelName is not part of the image, so a caller that needs the name has to store it
// separately.
std::array<std::uint8_t, kCasmRecordBytes> CasmRecordToBytes(const CasmRecord& r) {
    ImageWriter<kCasmRecordBytes> out;
    out.U8(0, r.SourceChord);
    out.U8(1, r.SourceChannel);
    out.U8(2, r.DestChannel);
    out.U8(3, r.Spare3);
    // Bytes 4 to 7 held the name's reference in memory: no meaning in an image.
    out.U8(8, r.SourceRoot);
    out.U8(9, r.NoteLowLimit);
    out.U8(10, r.NoteHighLimit);
    out.U8(11, r.HighKey);
    out.U8(12, r.NTT);
    out.U8(13, r.NTR);
    out.U8(14, r.RTR);
    out.U8(15, r.Spare15);
    out.I16(16, r.PlaysMajor);
    out.I16(18, r.PlaysMinor);
    out.I16(20, r.PlaysSeventh);
    out.I16(22, r.HasNotes);
    out.I16(24, r.KeyMute);
    out.I16(26, r.ChordMuteHigh);
    out.I32(28, r.ChordMuteLow);
    out.U8(32, r.CtabByte18);
    out.U8(33, r.Flag);
    out.U8(34, r.CtabByte34);
    out.U8(35, r.Spare35);
    out.I16(36, r.CtabFound);
    out.U8(38, r.Spare38[0]);
    out.U8(39, r.Spare38[1]);
    return out.bytes;
}

// Skips bytes 4 to 7 and leaves ChannelName as it was in r. A short input returns false with r
// unchanged.
bool CasmRecordFromBytes(std::span<const std::uint8_t> bytes, CasmRecord& r) {
    if (bytes.size() < kCasmRecordBytes) return false;
    const ImageReader in(bytes);
    r.SourceChord = in.U8(0);
    r.SourceChannel = in.U8(1);
    r.DestChannel = in.U8(2);
    r.Spare3 = in.U8(3);
    r.SourceRoot = in.U8(8);
    r.NoteLowLimit = in.U8(9);
    r.NoteHighLimit = in.U8(10);
    r.HighKey = in.U8(11);
    r.NTT = in.U8(12);
    r.NTR = in.U8(13);
    r.RTR = in.U8(14);
    r.Spare15 = in.U8(15);
    r.PlaysMajor = in.I16(16);
    r.PlaysMinor = in.I16(18);
    r.PlaysSeventh = in.I16(20);
    r.HasNotes = in.I16(22);
    r.KeyMute = in.I16(24);
    r.ChordMuteHigh = in.I16(26);
    r.ChordMuteLow = in.I32(28);
    r.CtabByte18 = in.U8(32);
    r.Flag = in.U8(33);
    r.CtabByte34 = in.U8(34);
    r.Spare35 = in.U8(35);
    r.CtabFound = in.I16(36);
    r.Spare38[0] = in.U8(38);
    r.Spare38[1] = in.U8(39);
    return true;
}

}  // namespace qv
