// The PA80/PA60 style-set library: our own set file format (docs/pa80-style-set.md), its
// entries, the style objects inside them and their fields. The unpacker's jobs use it
// through opaque handles; whoever receives a handle releases it with its Free... function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

inline constexpr std::int32_t kSetEntryStyle = 2;
inline constexpr std::int32_t kSetEntryPerformance = 7;
// The entry table of a set file has room for this many entries (16 styles and their
// 16 performance entries).
inline constexpr int kStyleSetMaxEntries = 32;
inline constexpr std::size_t kStyleSetNameLength = 18;
inline constexpr int kPa80Elements = 10;
inline constexpr int kPa80Tracks = 8;
inline constexpr int kPa80ChordTableSize = 22;
inline constexpr std::size_t kPa80StyleInfoSize = 1800;
inline constexpr std::size_t kPa80ElementInfoSize = 176;
inline constexpr std::size_t kPa80ElementInfoStart = 40;
// Our performance record: tempo at 41, one 37-byte record per track from 148.
inline constexpr std::size_t kPa80PerfSize = 444;
// Largest element MIDI image, performance block and set file the library takes.
inline constexpr std::size_t kStyleSetMaxMidiImage = 4u << 20;
inline constexpr std::size_t kStyleSetMaxPerfData = 1u << 20;
inline constexpr std::size_t kStyleSetMaxFileSize = 256u << 20;

// Elements 0-3 hold chord variations 0-5, elements 4-9 only 0 and 1.
constexpr int Pa80VariationCount(int element) { return element < 4 ? 6 : 2; }

struct StyleSet;
struct StyleEntryData;
struct StyleObject;

// --- sets
// A set parsed from a file image (the library keeps its own copy), or nullptr when the
// image is not a set file this library can read.
StyleSet* ParseStyleSet(const std::uint8_t* bytes, std::int32_t length);
// An empty set (no entries), as the templates start.
StyleSet* NewStyleSet();
void FreeStyleSet(StyleSet* set);
std::int32_t GetStyleSetSize(const StyleSet* set);
bool SerializeStyleSet(const StyleSet* set, std::uint8_t* buffer, std::int32_t length);
// name receives 20 bytes: the entry's 18 name bytes and two NULs. False past the last entry.
bool GetEntryInfo(const StyleSet* set, std::int32_t index, char* name, std::int32_t* type,
                  std::int32_t* bankCode, std::int32_t* number);
bool SetEntryInfo(StyleSet* set, std::int32_t index, const char* name, std::int32_t bankCode,
                  std::int32_t number);
bool RemoveEntry(StyleSet* set, std::int32_t index);
StyleEntryData* GetEntryData(const StyleSet* set, std::int32_t index);
// Stores a copy of data (nullptr: an empty entry) at index, or appends it for -1; the entry
// takes the data's kind. Returns the entry index, -1 when the set is full or index is wrong.
std::int32_t PutEntryData(StyleSet* set, std::int32_t index, const StyleEntryData* data);

// --- entry data
void FreeEntryData(StyleEntryData* data);
// Plain bytes as the data of a performance entry; nullptr when too long.
StyleEntryData* MakeEntryData(const std::uint8_t* bytes, std::int32_t length);
std::int32_t GetPerfDataSize(const StyleEntryData* data);
bool CopyPerfData(const StyleEntryData* data, std::uint8_t* buffer, std::int32_t length);

// --- style objects
// An independent style object of a style entry's data; nullptr data gives a new empty
// style. nullptr when the data is not a style.
StyleObject* OpenStyleObject(const StyleEntryData* data);
void FreeStyleObject(StyleObject* style);
StyleEntryData* StyleObjectToData(const StyleObject* style);
bool ImportElementMidi(StyleObject* style, const std::uint8_t* bytes, std::int32_t length,
                       std::uint8_t element, std::uint8_t variation);
// The length of an element's image; ExportElementMidi copies the image sized last.
std::int32_t GetElementMidiSize(StyleObject* style, std::uint8_t element, std::uint8_t variation);
bool ExportElementMidi(StyleObject* style, std::uint8_t* buffer, std::int32_t length);
bool SetStyleName(StyleObject* style, const char* name);

// The fields of a style (the layout of Info.dat). Each getter stores into *value, each
// setter takes *value; false for a field number out of range.
bool GetStyleTempo(const StyleObject* s, std::int32_t* value);
bool SetStyleTempo(StyleObject* s, const std::int32_t* value);
bool GetStyleTrackValueA(const StyleObject* s, std::uint8_t track, std::uint8_t* value);
bool SetStyleTrackValueA(StyleObject* s, std::uint8_t track, const std::uint8_t* value);
bool GetStyleTrackValueB(const StyleObject* s, std::uint8_t track, std::uint8_t* value);
bool SetStyleTrackValueB(StyleObject* s, std::uint8_t track, const std::uint8_t* value);
bool GetElementValueA(const StyleObject* s, std::uint8_t element, std::uint8_t* value);
bool SetElementValueA(StyleObject* s, std::uint8_t element, const std::uint8_t* value);
bool GetElementValueB(const StyleObject* s, std::uint8_t element, std::uint8_t* value);
bool SetElementValueB(StyleObject* s, std::uint8_t element, const std::uint8_t* value);
bool GetElementByte(const StyleObject* s, std::uint8_t element, std::uint8_t index, std::uint8_t* value);
bool SetElementByte(StyleObject* s, std::uint8_t element, std::uint8_t index, const std::uint8_t* value);
bool GetElementTrackValueA(const StyleObject* s, std::uint8_t element, std::uint8_t track, std::uint8_t* value);
bool SetElementTrackValueA(StyleObject* s, std::uint8_t element, std::uint8_t track, const std::uint8_t* value);
bool GetElementTrackLong(const StyleObject* s, std::uint8_t element, std::uint8_t track, std::int32_t* value);
bool SetElementTrackLong(StyleObject* s, std::uint8_t element, std::uint8_t track, const std::int32_t* value);
bool GetElementTrackValueB(const StyleObject* s, std::uint8_t element, std::uint8_t track, std::uint8_t* value);
bool SetElementTrackValueB(StyleObject* s, std::uint8_t element, std::uint8_t track, const std::uint8_t* value);
bool GetElementTrackValueC(const StyleObject* s, std::uint8_t element, std::uint8_t track, std::uint8_t* value);
bool SetElementTrackValueC(StyleObject* s, std::uint8_t element, std::uint8_t track, const std::uint8_t* value);
bool GetVariationTrackValueA(const StyleObject* s, std::uint8_t element, std::uint8_t variation,
                             std::uint8_t track, std::uint8_t* value);
bool SetVariationTrackValueA(StyleObject* s, std::uint8_t element, std::uint8_t variation,
                             std::uint8_t track, const std::uint8_t* value);
bool GetVariationTrackValueB(const StyleObject* s, std::uint8_t element, std::uint8_t variation,
                             std::uint8_t track, std::uint8_t* value);
bool SetVariationTrackValueB(StyleObject* s, std::uint8_t element, std::uint8_t variation,
                             std::uint8_t track, const std::uint8_t* value);

// The performance data a new bank gets: tempo 120, every track at volume 100, pan 64.
std::vector<std::uint8_t> DefaultPa80Performance();
// The image of an empty element: a format-0 file at 192 ticks per quarter, no events.
std::vector<std::uint8_t> EmptyElementMidi();
// The set file of an empty bank b (0-2): one performance entry numbered 0, so that the
// first style made in it gets a performance copied from it.
std::vector<std::uint8_t> EmptyPa80Bank(int bank);

}  // namespace qv
