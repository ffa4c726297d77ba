// The style-set library. The file format is written down in docs/pa80-style-set.md.
#include "unpacker/style_set.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "common/byte_cursor.h"

namespace qv {

namespace {

// Turns set files into editable entries and back, and gives access to single fields of the styles
// inside them. ParseStyleSet checks the whole image, style bodies included, and copies it into a
// StyleSet that SerializeStyleSet can write again. Data moves between the layers by copy:
// GetEntryData hands out an entry's data, OpenStyleObject decodes it, the setters and
// ImportElementMidi change the object, and StyleObjectToData with PutEntryData carries it back.
// Until that last step the set does not see the edits. Exporting an image takes two calls in
// order, because GetElementMidiSize records which image ExportElementMidi copies.
constexpr char kSetMagic[4] = {'Q', 'S', 'E', 'T'};
constexpr char kSetMark[4] = {'K', 'O', 'R', 'F'};
constexpr std::size_t kSetMarkAt = 23;
constexpr std::uint16_t kSetVersion = 1;
constexpr std::size_t kSetHeaderSize = 36;
constexpr std::size_t kEntrySize = 24;
// The table keeps its full 32 places whatever the entry count, 36 + 24 * 32, so the entry data
// starts at the same offset in each set file.
constexpr std::size_t kEntryTableEnd = kSetHeaderSize + kEntrySize * kStyleSetMaxEntries;  // 804
constexpr char kStyleMagic[4] = {'Q', 'S', 'T', 'Y'};
constexpr std::size_t kStyleHeaderSize = 8;
constexpr int kElementImages = 4 * 6 + 6 * 2;  // 36

// Where the image of (element, variation) stands among the 36.
int ImageIndex(int element, int variation) {
    // Elements 0-3 take six places each and the others two, so (3, 5) is 23, (5, 1) is 24 + 2 + 1
    // = 27 and (9, 1) is 35. Nothing is range-checked here; callers do that first. Encoded style
    // bodies store the images in this order, so a change would reassign the images of saved
    // styles.
    return element < 4 ? element * 6 + variation : 24 + (element - 4) * 2 + variation;
}

void PutU16LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16LE(out, v & 0xFFFF);
    PutU16LE(out, v >> 16);
}
void PutU32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

struct StyleEntryData {
    std::int32_t kind = 0;  // 0 empty, 2 style, 7 performance
    std::vector<std::uint8_t> bytes;
};

// The name has no terminator of its own when all 18 bytes are taken, so readers must add one, as
// GetEntryInfo does. Kind 0 marks an entry appended without data, which SerializeStyleSet refuses.
struct SetEntry {
    std::array<std::uint8_t, kStyleSetNameLength> name{};
    std::uint8_t kind = 0;
    std::uint8_t bankCode = 0;
    std::uint8_t number = 0;
    std::vector<std::uint8_t> data;
};

struct StyleSet {
    std::vector<SetEntry> entries;
};

struct StyleObject {
    std::array<std::uint8_t, kPa80StyleInfoSize> info{};
    std::array<std::vector<std::uint8_t>, kElementImages> images;
    std::int32_t lastExport = -1;  // image index sized by the last GetElementMidiSize
};

namespace {

// A style entry's data decoded; false when the bytes are not a style body.
bool DecodeStyle(std::span<const std::uint8_t> bytes, StyleObject& style) {
    ByteCursor in(bytes);
    const auto magic = in.Bytes(4);
    if (!in.Ok() || std::memcmp(magic.data(), kStyleMagic, 4) != 0) return false;
    if (in.U16LE() != kSetVersion) return false;
    in.Skip(2);
    const auto info = in.Bytes(kPa80StyleInfoSize);
    if (!in.Ok()) return false;
    std::copy(info.begin(), info.end(), style.info.begin());
    for (auto& image : style.images) {
        const std::uint32_t length = in.U32LE();
        // The length comes from the data itself, so it is held against the 4 MiB limit and the
        // bytes left before anything is copied.
        if (!in.Ok() || length > kStyleSetMaxMidiImage || length > in.Left()) return false;
        const auto body = in.Bytes(length);
        image.assign(body.begin(), body.end());
    }
    return in.Ok() && in.Left() == 0;
}

// An empty image is still written, as a zero length, because DecodeStyle expects 36 of them. The
// object made by InitEmptyStyle gives 8 + 1800 + 36 * (4 + 26) = 2888 bytes.
std::vector<std::uint8_t> EncodeStyle(const StyleObject& style) {
    std::vector<std::uint8_t> out(kStyleMagic, kStyleMagic + 4);
    PutU16LE(out, kSetVersion);
    PutU16LE(out, 0);
    out.insert(out.end(), style.info.begin(), style.info.end());
    for (const auto& image : style.images) {
        PutU32LE(out, static_cast<std::uint32_t>(image.size()));
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

// Fields not set below stay zero. Each image gets a complete MIDI file without notes rather than
// no bytes, so exporting an untouched element still yields a header and a track.
void InitEmptyStyle(StyleObject& style) {
    style.info.fill(0);
    const std::int32_t tempo = 120;
    SetStyleTempo(&style, &tempo);
    for (int e = 0; e < kPa80Elements; ++e) {
        std::uint8_t* rec = style.info.data() + kPa80ElementInfoStart + kPa80ElementInfoSize * e;
        rec[1] = 0x23;  // 4/4
        for (int t = 0; t < kPa80Tracks; ++t) {
            rec[24 + t] = 100;  // expression
            rec[64 + t] = 0;    // lowest note
            rec[72 + t] = 127;  // highest note
        }
    }
    const auto empty = EmptyElementMidi();
    for (auto& image : style.images) image = empty;
}

std::uint8_t* ElementRecord(StyleObject* s, int e) {
    return s->info.data() + kPa80ElementInfoStart + kPa80ElementInfoSize * e;
}

// Byte fields: nullptr when a number is out of range.
std::uint8_t* StyleTrackByte(StyleObject* s, int base, std::uint8_t track) {
    // base is the offset of a row with one byte per track: base 24 and track 3 give info[27].
    // GetByte and SetByte turn the null result into false.
    return s && track < kPa80Tracks ? s->info.data() + base + track : nullptr;
}
std::uint8_t* ElementByteAt(StyleObject* s, std::uint8_t e, int offset) {
    return s && e < kPa80Elements ? ElementRecord(s, e) + offset : nullptr;
}
std::uint8_t* ElementTrackByte(StyleObject* s, std::uint8_t e, int base, std::uint8_t t) {
    return t < kPa80Tracks ? ElementByteAt(s, e, base + t) : nullptr;
}
// Variation data starts at byte 80 of the element record, 16 bytes per variation and two adjacent
// bytes per track: variation 2, track 3, which 1 is 80 + 32 + 6 + 1 = 119. Six variations are
// allowed for any element because each record has room for six, although elements 4-9 have images
// for only two.
std::uint8_t* VariationByte(StyleObject* s, std::uint8_t e, std::uint8_t v, std::uint8_t t, int which) {
    if (v >= 6 || t >= kPa80Tracks) return nullptr;
    return ElementByteAt(s, e, 80 + 16 * v + 2 * t + which);
}
// Accepts the null address of a failed lookup, so the public getters can pass that result straight
// in. On false *value is left as it was.
bool GetByte(const std::uint8_t* at, std::uint8_t* value) {
    if (!at || !value) return false;
    *value = *at;
    return true;
}
bool SetByte(std::uint8_t* at, const std::uint8_t* value) {
    if (!at || !value) return false;
    *at = *value;
    return true;
}
bool GetLong(const std::uint8_t* at, std::int32_t* value) {
    if (!at || !value) return false;
    // The top byte is widened to unsigned before the shift, so that no bit is shifted into the
    // sign of an int. Four FF bytes come out as -1.
    const std::uint32_t v = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    *value = static_cast<std::int32_t>(v);
    return true;
}
bool SetLong(std::uint8_t* at, const std::int32_t* value) {
    if (!at || !value) return false;
    const auto v = static_cast<std::uint32_t>(*value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
}
// Lets the getters share the address helpers with the setters. Only getters call it, and they only
// read through the result.
StyleObject* Mutable(const StyleObject* s) { return const_cast<StyleObject*>(s); }

bool ValidIndex(const StyleSet* set, std::int32_t index) {
    return set && index >= 0 && static_cast<std::size_t>(index) < set->entries.size();
}

}  // namespace

// --------------------------------------------------------------------------- sets

StyleSet* ParseStyleSet(const std::uint8_t* bytes, std::int32_t length) {
    // The whole image is checked before a set is handed out; a failure returns nullptr and the
    // unique_ptr frees what was built so far. This first test also turns away negative lengths and
    // makes the fixed-offset reads up to byte 803 valid.
    if (!bytes || length < static_cast<std::int32_t>(kEntryTableEnd)) return nullptr;
    const std::span<const std::uint8_t> image(bytes, static_cast<std::size_t>(length));
    if (image.size() > kStyleSetMaxFileSize) return nullptr;
    if (std::memcmp(image.data(), kSetMagic, 4) != 0 || std::memcmp(image.data() + kSetMarkAt, kSetMark, 4) != 0)
        return nullptr;
    ByteCursor in(image);
    in.Skip(4);
    if (in.U16LE() != kSetVersion) return nullptr;
    const std::uint16_t count = in.U16LE();
    const std::uint32_t total = in.U32LE();
    if (count > kStyleSetMaxEntries || total != image.size()) return nullptr;

    auto set = std::make_unique<StyleSet>();
    set->entries.resize(count);
    for (std::size_t i = 0; i < kStyleSetMaxEntries; ++i) {
        const std::uint8_t* slot = image.data() + kSetHeaderSize + kEntrySize * i;
        if (i >= count) {
            // Unused places are zero, so the table ends at the first of them.
            if (std::any_of(slot, slot + kEntrySize, [](std::uint8_t b) { return b != 0; })) return nullptr;
            continue;
        }
        SetEntry& entry = set->entries[i];
        std::copy(slot, slot + kStyleSetNameLength, entry.name.begin());
        entry.kind = slot[18];
        entry.bankCode = slot[19];
        entry.number = slot[20];
        if (entry.kind != kSetEntryStyle && entry.kind != kSetEntryPerformance) return nullptr;
        if (entry.number > 15) return nullptr;
    }
    // The data blocks follow the table in entry order, each behind its own 32-bit length, so
    // places and blocks are matched by position alone.
    in.Seek(kEntryTableEnd);
    for (SetEntry& entry : set->entries) {
        const std::uint32_t size = in.U32LE();
        if (!in.Ok() || size > in.Left()) return nullptr;
        if (size > (entry.kind == kSetEntryStyle ? kStyleSetMaxFileSize : kStyleSetMaxPerfData)) return nullptr;
        const auto body = in.Bytes(size);
        entry.data.assign(body.begin(), body.end());
        // A style entry may have no data; OpenStyleObject then yields an empty style. Any other
        // body is decoded once just to test it and the probe is dropped, so a single bad style
        // makes the whole set unreadable.
        if (entry.kind == kSetEntryStyle && !entry.data.empty()) {
            StyleObject probe;
            if (!DecodeStyle(entry.data, probe)) return nullptr;
        }
    }
    if (!in.Ok() || in.Left() != 0) return nullptr;
    return set.release();
}

StyleSet* NewStyleSet() { return new StyleSet(); }

void FreeStyleSet(StyleSet* set) { delete set; }

// The exact size SerializeStyleSet needs: 804 bytes for header and table, plus 4 and the data
// length per entry. Even an empty set is 804, which leaves 0 free to mean a null set or one over
// the file limit.
std::int32_t GetStyleSetSize(const StyleSet* set) {
    if (!set) return 0;
    std::size_t size = kEntryTableEnd;
    for (const SetEntry& entry : set->entries) size += 4 + entry.data.size();
    return size > kStyleSetMaxFileSize ? 0 : static_cast<std::int32_t>(size);
}

bool SerializeStyleSet(const StyleSet* set, std::uint8_t* buffer, std::int32_t length) {
    const std::int32_t size = GetStyleSetSize(set);
    // A null set has size 0 and leaves here before set is dereferenced.
    if (size == 0 || !buffer || length < size || set->entries.size() > kStyleSetMaxEntries) return false;
    // An entry without a kind (appended empty, never filled) cannot stand in the table.
    for (const SetEntry& entry : set->entries)
        if (entry.kind != kSetEntryStyle && entry.kind != kSetEntryPerformance) return false;
    std::vector<std::uint8_t> out(kSetMagic, kSetMagic + 4);
    PutU16LE(out, kSetVersion);
    PutU16LE(out, static_cast<std::uint32_t>(set->entries.size()));
    PutU32LE(out, static_cast<std::uint32_t>(size));
    // Zero-fills the rest of the header and all 32 places, since ParseStyleSet demands zeros in
    // the places past the last entry. The mark can only go in after this, because out held just 12
    // bytes before.
    out.resize(kEntryTableEnd, 0);
    std::memcpy(out.data() + kSetMarkAt, kSetMark, 4);
    for (std::size_t i = 0; i < set->entries.size(); ++i) {
        const SetEntry& entry = set->entries[i];
        std::uint8_t* slot = out.data() + kSetHeaderSize + kEntrySize * i;
        std::copy(entry.name.begin(), entry.name.end(), slot);
        slot[18] = entry.kind;
        slot[19] = entry.bankCode;
        slot[20] = entry.number;
    }
    for (const SetEntry& entry : set->entries) {
        PutU32LE(out, static_cast<std::uint32_t>(entry.data.size()));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    std::memcpy(buffer, out.data(), out.size());
    return true;
}

bool GetEntryInfo(const StyleSet* set, std::int32_t index, char* name, std::int32_t* type,
                  std::int32_t* bankCode, std::int32_t* number) {
    // Each output pointer may be null when the value is not wanted. Callers list a set by counting
    // index up from 0 until this returns false.
    if (!ValidIndex(set, index)) return false;
    const SetEntry& entry = set->entries[static_cast<std::size_t>(index)];
    if (name) {
        std::memset(name, 0, 20);
        std::memcpy(name, entry.name.data(), kStyleSetNameLength);
    }
    if (type) *type = entry.kind;
    if (bankCode) *bankCode = entry.bankCode;
    if (number) *number = entry.number;
    return true;
}

bool SetEntryInfo(StyleSet* set, std::int32_t index, const char* name, std::int32_t bankCode,
                  std::int32_t number) {
    if (!ValidIndex(set, index) || number < 0 || number > 15 || bankCode < 0 || bankCode > 255) return false;
    SetEntry& entry = set->entries[static_cast<std::size_t>(index)];
    // Cleared first so that a shorter name leaves no tail of the old one; a null name leaves it
    // all zero. The kind is not set here but by PutEntryData.
    entry.name.fill(0);
    for (std::size_t i = 0; name && i < kStyleSetNameLength && name[i] != '\0'; ++i)
        entry.name[i] = static_cast<std::uint8_t>(name[i]);
    entry.bankCode = static_cast<std::uint8_t>(bankCode);
    entry.number = static_cast<std::uint8_t>(number);
    return true;
}

bool RemoveEntry(StyleSet* set, std::int32_t index) {
    if (!ValidIndex(set, index)) return false;
    // Later entries move down one place, so indices taken before this call no longer fit.
    set->entries.erase(set->entries.begin() + index);
    return true;
}

StyleEntryData* GetEntryData(const StyleSet* set, std::int32_t index) {
    if (!ValidIndex(set, index)) return nullptr;
    const SetEntry& entry = set->entries[static_cast<std::size_t>(index)];
    return new StyleEntryData{entry.kind, entry.data};
}

std::int32_t PutEntryData(StyleSet* set, std::int32_t index, const StyleEntryData* data) {
    if (!set) return -1;
    if (index == -1) {
        if (set->entries.size() >= kStyleSetMaxEntries) return -1;
        // The entry is appended before the reference below is taken, since growing the vector may
        // move its elements.
        set->entries.emplace_back();
        index = static_cast<std::int32_t>(set->entries.size() - 1);
    } else if (!ValidIndex(set, index)) {
        return -1;
    }
    SetEntry& entry = set->entries[static_cast<std::size_t>(index)];
    if (data) {
        entry.kind = static_cast<std::uint8_t>(data->kind);
        entry.data = data->bytes;
    } else {
        // Without data only the bytes are cleared and the kind stays. For a new entry that kind is
        // 0, so real data must be stored before the set can be serialized.
        entry.data.clear();
    }
    return index;
}

// --------------------------------------------------------------------------- entry data

void FreeEntryData(StyleEntryData* data) { delete data; }

StyleEntryData* MakeEntryData(const std::uint8_t* bytes, std::int32_t length) {
    if (length < 0 || static_cast<std::size_t>(length) > kStyleSetMaxPerfData || (!bytes && length > 0))
        return nullptr;
    auto* data = new StyleEntryData{kSetEntryPerformance, {}};
    if (length > 0) data->bytes.assign(bytes, bytes + length);
    return data;
}

std::int32_t GetPerfDataSize(const StyleEntryData* data) {
    // A null handle, a style's data and an empty performance all give 0.
    return data && data->kind == kSetEntryPerformance ? static_cast<std::int32_t>(data->bytes.size()) : 0;
}

bool CopyPerfData(const StyleEntryData* data, std::uint8_t* buffer, std::int32_t length) {
    if (!data || data->kind != kSetEntryPerformance || length < 0 ||
        static_cast<std::size_t>(length) < data->bytes.size() || (!buffer && !data->bytes.empty()))
        return false;
    std::copy(data->bytes.begin(), data->bytes.end(), buffer);
    return true;
}

// --------------------------------------------------------------------------- style objects

StyleObject* OpenStyleObject(const StyleEntryData* data) {
    auto style = std::make_unique<StyleObject>();
    // Empty data is handled before the kind is looked at, so an entry just appended with kind 0
    // also opens as a new style. PackStyle depends on this.
    if (!data || data->bytes.empty()) {
        InitEmptyStyle(*style);
        return style.release();
    }
    if (data->kind != kSetEntryStyle || !DecodeStyle(data->bytes, *style)) return nullptr;
    return style.release();
}

void FreeStyleObject(StyleObject* style) { delete style; }

StyleEntryData* StyleObjectToData(const StyleObject* style) {
    if (!style) return nullptr;
    return new StyleEntryData{kSetEntryStyle, EncodeStyle(*style)};
}

bool ImportElementMidi(StyleObject* style, const std::uint8_t* bytes, std::int32_t length,
                       std::uint8_t element, std::uint8_t variation) {
    // The bytes are stored as they are, without testing that they form a MIDI file. The size limit
    // equals the one in DecodeStyle, so an image taken here is also accepted when the body is read
    // back.
    if (!style || element >= kPa80Elements || variation >= Pa80VariationCount(element) || length < 0 ||
        static_cast<std::size_t>(length) > kStyleSetMaxMidiImage || (!bytes && length > 0))
        return false;
    auto& image = style->images[static_cast<std::size_t>(ImageIndex(element, variation))];
    image.assign(bytes, bytes + length);
    return true;
}

std::int32_t GetElementMidiSize(StyleObject* style, std::uint8_t element, std::uint8_t variation) {
    if (!style || element >= kPa80Elements || variation >= Pa80VariationCount(element)) {
        // Forgets the earlier choice, so an export after a failed size call fails too instead of
        // copying some other image.
        if (style) style->lastExport = -1;
        return 0;
    }
    style->lastExport = ImageIndex(element, variation);
    return static_cast<std::int32_t>(style->images[static_cast<std::size_t>(style->lastExport)].size());
}

bool ExportElementMidi(StyleObject* style, std::uint8_t* buffer, std::int32_t length) {
    if (!style || style->lastExport < 0) return false;
    const auto& image = style->images[static_cast<std::size_t>(style->lastExport)];
    if (length < 0 || static_cast<std::size_t>(length) < image.size() || (!buffer && !image.empty())) return false;
    std::copy(image.begin(), image.end(), buffer);
    return true;
}

bool SetStyleName(StyleObject* style, const char* name) {
    if (!style) return false;
    // Clears 20 bytes but fills at most 18, so the last two stay zero and the tempo field at 20 is
    // not touched.
    std::fill(style->info.begin(), style->info.begin() + 20, 0);
    for (std::size_t i = 0; name && i < kStyleSetNameLength && name[i] != '\0'; ++i)
        style->info[i] = static_cast<std::uint8_t>(name[i]);
    return true;
}

bool GetStyleTempo(const StyleObject* s, std::int32_t* value) {
    return s && GetLong(s->info.data() + 20, value);
}
bool SetStyleTempo(StyleObject* s, const std::int32_t* value) { return s && SetLong(s->info.data() + 20, value); }
bool GetStyleTrackValueA(const StyleObject* s, std::uint8_t t, std::uint8_t* v) {
    return GetByte(StyleTrackByte(Mutable(s), 24, t), v);
}
bool SetStyleTrackValueA(StyleObject* s, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(StyleTrackByte(s, 24, t), v);
}
bool GetStyleTrackValueB(const StyleObject* s, std::uint8_t t, std::uint8_t* v) {
    return GetByte(StyleTrackByte(Mutable(s), 32, t), v);
}
bool SetStyleTrackValueB(StyleObject* s, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(StyleTrackByte(s, 32, t), v);
}
bool GetElementValueA(const StyleObject* s, std::uint8_t e, std::uint8_t* v) {
    return GetByte(ElementByteAt(Mutable(s), e, 0), v);
}
bool SetElementValueA(StyleObject* s, std::uint8_t e, const std::uint8_t* v) { return SetByte(ElementByteAt(s, e, 0), v); }
bool GetElementValueB(const StyleObject* s, std::uint8_t e, std::uint8_t* v) {
    return GetByte(ElementByteAt(Mutable(s), e, 1), v);
}
bool SetElementValueB(StyleObject* s, std::uint8_t e, const std::uint8_t* v) { return SetByte(ElementByteAt(s, e, 1), v); }
bool GetElementByte(const StyleObject* s, std::uint8_t e, std::uint8_t i, std::uint8_t* v) {
    // The index check keeps 2 + i at 23 or below; a larger one would run into the track row at 24.
    return i < kPa80ChordTableSize && GetByte(ElementByteAt(Mutable(s), e, 2 + i), v);
}
bool SetElementByte(StyleObject* s, std::uint8_t e, std::uint8_t i, const std::uint8_t* v) {
    return i < kPa80ChordTableSize && SetByte(ElementByteAt(s, e, 2 + i), v);
}
bool GetElementTrackValueA(const StyleObject* s, std::uint8_t e, std::uint8_t t, std::uint8_t* v) {
    return GetByte(ElementTrackByte(Mutable(s), e, 24, t), v);
}
bool SetElementTrackValueA(StyleObject* s, std::uint8_t e, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(ElementTrackByte(s, e, 24, t), v);
}
bool GetElementTrackLong(const StyleObject* s, std::uint8_t e, std::uint8_t t, std::int32_t* v) {
    // ElementByteAt checks only the element, so the track is tested here. Track 7 starts at 32 +
    // 28 = 60 and ends at 63, just ahead of the row at 64.
    return t < kPa80Tracks && GetLong(ElementByteAt(Mutable(s), e, 32 + 4 * t), v);
}
bool SetElementTrackLong(StyleObject* s, std::uint8_t e, std::uint8_t t, const std::int32_t* v) {
    return t < kPa80Tracks && SetLong(ElementByteAt(s, e, 32 + 4 * t), v);
}
bool GetElementTrackValueB(const StyleObject* s, std::uint8_t e, std::uint8_t t, std::uint8_t* v) {
    return GetByte(ElementTrackByte(Mutable(s), e, 64, t), v);
}
bool SetElementTrackValueB(StyleObject* s, std::uint8_t e, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(ElementTrackByte(s, e, 64, t), v);
}
bool GetElementTrackValueC(const StyleObject* s, std::uint8_t e, std::uint8_t t, std::uint8_t* v) {
    return GetByte(ElementTrackByte(Mutable(s), e, 72, t), v);
}
bool SetElementTrackValueC(StyleObject* s, std::uint8_t e, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(ElementTrackByte(s, e, 72, t), v);
}
bool GetVariationTrackValueA(const StyleObject* s, std::uint8_t e, std::uint8_t var, std::uint8_t t, std::uint8_t* v) {
    return GetByte(VariationByte(Mutable(s), e, var, t, 0), v);
}
bool SetVariationTrackValueA(StyleObject* s, std::uint8_t e, std::uint8_t var, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(VariationByte(s, e, var, t, 0), v);
}
bool GetVariationTrackValueB(const StyleObject* s, std::uint8_t e, std::uint8_t var, std::uint8_t t, std::uint8_t* v) {
    return GetByte(VariationByte(Mutable(s), e, var, t, 1), v);
}
bool SetVariationTrackValueB(StyleObject* s, std::uint8_t e, std::uint8_t var, std::uint8_t t, const std::uint8_t* v) {
    return SetByte(VariationByte(s, e, var, t, 1), v);
}

// --------------------------------------------------------------------------- defaults

std::vector<std::uint8_t> DefaultPa80Performance() {
    // The eight track records fill the block to its end: 148 + 37 * 8 = 444.
    std::vector<std::uint8_t> perf(kPa80PerfSize, 0);
    perf[41] = 120;
    for (int t = 0; t < kPa80Tracks; ++t) {
        std::uint8_t* rec = perf.data() + 148 + 37 * t;
        rec[0] = 100;  // volume
        rec[1] = 64;   // pan
        rec[15] = 0;   // chorus
        rec[16] = 40;  // reverb
    }
    return perf;
}

std::vector<std::uint8_t> EmptyElementMidi() {
    // Builds 26 bytes: a 14-byte header chunk, then a track chunk whose four data bytes are a zero
    // delta time and the end-of-track event.
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
    PutU32BE(out, 6);
    out.insert(out.end(), {0, 0, 0, 1, 0, 192});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutU32BE(out, 4);
    out.insert(out.end(), {0, 0xFF, 0x2F, 0});
    return out;
}

// bank is clamped to 0-2, which gives bank codes 17 to 19. The file comes to 804 + 4 + 444 = 1252
// bytes.
std::vector<std::uint8_t> EmptyPa80Bank(int bank) {
    StyleSet set;
    const auto perf = DefaultPa80Performance();
    StyleEntryData data{kSetEntryPerformance, perf};
    // The entry must exist before SetEntryInfo can name it, and storing the data is what gives it
    // the performance kind.
    const std::int32_t index = PutEntryData(&set, -1, &data);
    SetEntryInfo(&set, index, "Performance", 17 + std::clamp(bank, 0, 2), 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(GetStyleSetSize(&set)));
    SerializeStyleSet(&set, out.data(), static_cast<std::int32_t>(out.size()));
    return out;
}

}  // namespace qv
