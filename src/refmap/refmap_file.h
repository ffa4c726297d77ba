// Reference map elements and the map file (.RMP): the 80-byte element image, the two
// header lines, the order of a map and the merge of one map into another.
//
// File: "VersionId = " + model name + CR LF, "Device = " + device name + CR LF, then the
// elements, 80 bytes each, with no count and no terminator.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/refmap_state.h"

namespace qv {

inline constexpr const char* kAllDevices = "All Devices";

// The 80-byte little-endian image of an element, spare bytes included.
std::array<std::uint8_t, kRefMapElementBytes> RefMapElementToBytes(const RefMapElement& element);
// Reads an element from the first 80 bytes. Values a map could not hold are made harmless:
// a negative count counts as no data, an average that is no number or lies outside 0..127
// is put into that range.
RefMapElement RefMapElementFromBytes(std::span<const std::uint8_t, kRefMapElementBytes> bytes);

// The device name a map of the model is written for: the chosen Korg, Yamaha or Kawai device
// for models 11 and 12, 33 and 38, "All Devices" for every other model.
std::string RefMapDeviceName(std::uint8_t model);

// The whole file: both header lines and the first `count` elements of the table.
std::vector<std::uint8_t> BuildRefMapImage(const std::string& modelName, const std::string& deviceName,
                                           const std::vector<RefMapElement>& table, std::int32_t count);

// What the header of a map file says about the destination.
enum class RefMapFit {
    Fits,          // model and device match
    OtherModel,    // the model name is not in the header: ask first
    OtherDevice,   // the device name is not behind the first line: ask first
    NotAMap,       // no "VersionId = " line and "Device = " line, or no line end behind them
};
struct RefMapHeader {
    RefMapFit fit = RefMapFit::NotAMap;
    std::string questionLine;       // the header line the question repeats in brackets
    std::size_t elementsStart = 0;  // first byte of the elements
    std::int32_t elementCount = 0;  // whole elements behind the header; left-over bytes are ignored
    std::size_t leftOverBytes = 0;  // bytes behind the last whole element: the file was cut short
};
// Examines the first 256 bytes of a file. The merge searches the device name in the whole
// examined text (deviceAnywhere), the loaders only behind the first line.
RefMapHeader ReadRefMapHeader(std::span<const std::uint8_t> file, const std::string& modelName,
                              const std::string& deviceName, bool deviceAnywhere);

// The elements of a file whose header was read.
std::vector<RefMapElement> ReadRefMapElements(std::span<const std::uint8_t> file, const RefMapHeader& header);

// Brings the first n elements into map order: melodic sounds by program (banks are not
// compared), then kits, then drum notes; every exchange numbers the element it moves to
// the front after its place.
void SortAnalysisRecords(std::vector<RefMapElement>& table, std::int32_t n);

// Merges `incoming` into the first `count` elements of `table`: an element with a known
// SoundKey adds its counts and sums (kept within 32 bits) and widens the range; an unknown
// one is appended. count grows by the appended elements, then the map is sorted. Returns
// how many were appended.
std::int32_t MergeRefMapElements(std::vector<RefMapElement>& table, std::int32_t& count,
                                 const std::vector<RefMapElement>& incoming);

}  // namespace qv
