// The i-series style record: the place of its tables, its time-signature byte, the two
// layouts and the empty record.
#include <algorithm>

#include "common/strings.h"
#include "state/program_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"

namespace qv {

namespace {

// Stores the low byte first, the order KorgWord reads. A word whose second byte would lie past the
// end is skipped whole, so a short record is never half written.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    if (at + 1 >= bytes.size()) return;
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Adds delta to every 16-bit table value from `first` to `last` (both included) that lies
// inside the record; the values wrap as 16-bit numbers.
void MoveTableValues(std::vector<std::uint8_t>& record, std::size_t first, std::size_t last, int delta) {
    for (std::size_t at = first; at <= last && at + 1 < record.size(); at += 2) {
        const std::uint32_t value = record[at] | (static_cast<std::uint32_t>(record[at + 1]) << 8);
        // The sum is taken as a signed number so that a negative delta works, then cut to 16 bits:
        // 3 with a delta of -8 is stored as 65531.
        PutWord(record, at, static_cast<std::uint32_t>(static_cast<int>(value) + delta) & 0xFFFF);
    }
}

// A longer name is cut at the width and a shorter one filled up with blanks; no closing zero is
// written.
void PutName(std::vector<std::uint8_t>& record, const std::string& name, std::size_t width) {
    for (std::size_t i = 0; i < width && i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
}

}  // namespace

// The first value replaces the first "%1" in the text, the second the first "%2", and so on. A
// mark the text lacks is passed over, yet its number is used up, so later values keep their
// places.
std::string FillInKorgText(std::string text, std::initializer_list<std::string> values) {
    int n = 1;
    for (const std::string& value : values) {
        const std::string mark = "%" + std::to_string(n++);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
}

std::string KorgRecordTooBigText(std::int32_t size) {
    return FillInKorgText(MessageTexts[230], {std::to_string(size), std::to_string(size - kKorgRecordMaxBytes),
                                              std::to_string(kKorgRecordMaxBytes)});
}

std::string KorgBarTooLongText(const TimeSignature& signature, std::int32_t barTicks) {
    // Not a size: the bar's length against what the step count of a bar reaches.
    return FillInKorgText(MessageTexts[238], {std::to_string(signature.Numerator) + "/" + std::to_string(signature.Denominator),
                                              std::to_string(barTicks), std::to_string(barTicks - kKorgLongestBar),
                                              std::to_string(kKorgLongestBar)});
}

// The group number arrives counted from 0 but is shown from 1: first = 4 reads as slots 5 to 8.
std::string KorgGroupTooBigText(int first, std::int32_t total) {
    return FillInKorgText(MessageTexts[231], {std::to_string(first + 1), std::to_string(first + 4), std::to_string(total),
                                              std::to_string(total - kKorgGroupLimit), std::to_string(kKorgGroupLimit)});
}

std::string KorgPartNotImportedText(const std::string& name, const std::string& part) {
    return FillInKorgText(MessageTexts[223], {TrimBlanks(name), TrimBlanks(part)});
}

std::string KorgNotesDroppedText(const std::string& name, std::int32_t notes) {
    return FillInKorgText(MessageTexts[232], {TrimBlanks(name), std::to_string(notes)});
}

bool IsKorgEmptySlotName(const std::string& name) {
    std::string text = name;
    // Zero bytes become blanks before trimming, so a name field of zeros counts as empty just like
    // one of blanks.
    std::replace(text.begin(), text.end(), '\0', ' ');
    const std::string trimmed = UpperAscii(TrimBlanks(text));
    return trimmed.empty() || trimmed == "NO DATA";
}

// Each entry is one word and a slot has six tracks, 12 bytes. Parts 0 to 3 have six slots (72
// bytes), later parts two (24 bytes), which start after the first 4 x 72 = 288. Part 5, slot 1,
// track 2 gives 534 + 288 + 24 + 12 + 4 = 862. The arguments are not checked.
std::int32_t KorgTrackEntryOffset(int part, int slot, int track) {
    if (part < 4) return kKorgTrackTableAt + 72 * part + 12 * slot + 2 * track;
    return kKorgTrackTableAt + 288 + 24 * (part - 4) + 12 * slot + 2 * track;
}

std::int32_t KorgBarTicksOf(std::uint8_t signature) {
    const std::int32_t numerator = (signature & 0x0F) + 1;
    const std::int32_t code = (signature & 0x30) >> 4;
    // A whole note is 768 ticks. Byte 0x13 has numerator 4 and code 1, so 4 x 768 / 4 = 768; byte
    // 0x25 is 6/8 and gives 576.
    return numerator * 768 / (2 << code);
}

TimeSignature KorgSignatureOf(std::uint8_t signature) {
    TimeSignature s;
    s.Numerator = static_cast<std::uint8_t>((signature & 0x0F) + 1);
    s.BeatCount = static_cast<std::uint8_t>(s.Numerator - 1);
    // Only bits 4 and 5 carry the denominator: a damaged byte cannot give a bar of 0 ticks.
    s.Denominator = static_cast<std::uint8_t>(2 << ((signature & 0x30) >> 4));
    return s;
}

// The reverse of KorgSignatureOf: 6/8 becomes 2 x 16 + 5 = 0x25. A denominator other than 2, 8 or
// 16 is stored as 4, and the numerator is held to 1 to 16 because it has only four bits.
std::uint8_t KorgSignatureByte(const TimeSignature& signature) {
    std::uint8_t code = 1;
    switch (signature.Denominator) {
    case 2: code = 0; break;
    case 8: code = 2; break;
    case 16: code = 3; break;
    default: break;
    }
    const int numerator = std::clamp<int>(signature.Numerator, 1, 16);
    return static_cast<std::uint8_t>(code * 16 + numerator - 1);
}

// A position before the start or without two bytes left reads as 0, so callers can't tell a
// missing word from a stored zero.
std::uint16_t KorgWord(std::span<const std::uint8_t> bytes, std::int64_t at) {
    if (at < 0 || static_cast<std::uint64_t>(at) + 1 >= bytes.size()) return 0;
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
}

std::vector<std::uint8_t> ConvertKorgRecordToI30(std::span<const std::uint8_t> record, const std::string& name) {
    std::vector<std::uint8_t> out(record.size() + 8, 0);
    // The old bytes 0 to 9, where the short layout has its name, land at 8 to 17. The 16-byte name
    // and the two bytes after it then cover them completely, so the copy has to come first.
    std::copy(record.begin(), record.end(), out.begin() + 8);
    std::string padded = name;
    padded.resize(16, ' ');
    PutName(out, padded, 16);
    out[16] = 12;
    out[17] = 0;
    // The table values count from the start of the record, so they grow with the 8 inserted bytes.
    // The range is 534 to 1166, itself moved by 8, and includes the size word at its end.
    MoveTableValues(out, 542, 1174, 8);
    return out;
}

// Drops the first 8 bytes, so the old bytes 8 to 17 become the 10-byte name field. A record of 8
// bytes or fewer gives an empty result.
std::vector<std::uint8_t> ConvertKorgRecordToI3(std::span<const std::uint8_t> record, const std::string& name) {
    if (record.size() <= 8) return {};
    std::vector<std::uint8_t> out(record.begin() + 8, record.end());
    PutName(out, name, 10);
    // The bytes are already removed here, so the tables are addressed at their unshifted places.
    MoveTableValues(out, 534, 1166, -8);
    return out;
}

std::vector<std::uint8_t> EmptyKorgRecord(std::uint8_t model, const std::string& name, std::int16_t tempo) {
    const std::int32_t shift = KorgLayoutShift(model);
    const std::int32_t size = kKorgRecordHeaderBytes + shift;
    std::vector<std::uint8_t> r(static_cast<std::size_t>(size), 0);
    PutName(r, name, model == 12 ? 16 : 10);
    if (model == 12) r[16] = 12;
    // The byte holds the tempo less 30: 120 is stored as 90. Tempos under 30 become 0 and those
    // over 285 become 255.
    r[static_cast<std::size_t>(shift + kKorgTempoAt)] = static_cast<std::uint8_t>(std::clamp<int>(tempo - 30, 0, 255));
    r[static_cast<std::size_t>(shift + kKorgSignatureAt)] = 0x13;
    const std::uint8_t kitBank = model == 12 ? 4 : 2;
    for (int t = 0; t < kKorgTracks; ++t) {
        const std::size_t at = static_cast<std::size_t>(shift + kKorgProgramAt + 4 * t);
        r[at] = 0;
        // Tracks 0 and 1 start on a drum kit. The kit bank x 128 is where "Drumkits" begins in the
        // ROM list: 2 gives 256 for the i3, 4 gives 512 for the i30.
        r[at + 1] = t < 2 ? kitBank : 0;
        r[at + 2] = 100;
        r[at + 3] = 15;
    }
    for (int p = 0; p < kKorgParts; ++p) {
        const int slots = p < 4 ? 6 : 2;
        // One bar in every chord slot; major, minor and seventh chords play slots 0, 1, 2.
        for (int s = 0; s < slots; ++s) {
            // Two bytes per slot: parts 0 to 3 take 12 bytes each, the later ones 4 each after
            // those 48. Part 5, slot 1 is at 62 + 48 + 4 + 2 = 116 plus the shift; only the second
            // byte, the length, is set.
            const int at = shift + kKorgSlotTableAt + (p < 4 ? 12 * p : 48 + 4 * (p - 4)) + 2 * s;
            r[static_cast<std::size_t>(at + 1)] = 1;
        }
        const std::size_t chord = static_cast<std::size_t>(shift + kKorgChordTableAt + 20 * p);
        r[chord + 7] = 1;
        // Parts from 4 on have no slot 2, so their seventh chords fall back to slot 0.
        r[chord + 12] = p < 4 ? 2 : 0;
    }
    // Every track and pattern entry points at the end of the record, so no entry leads to event
    // data. The last word written is the size itself.
    for (std::int32_t at = kKorgTrackTableAt; at <= kKorgSizeAt; at += 2) PutWord(r, static_cast<std::size_t>(shift + at), static_cast<std::uint32_t>(size));
    return r;
}

}  // namespace qv
