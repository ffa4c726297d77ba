// Yamaha Style File Format styles: the state other subsystems read.
#pragma once

#include <cstdint>
#include <vector>

#include "model/records.h"

namespace qv {

// The source style read last uses four main variations (a section named "Main C").
extern bool SourceHas4Variations;
// The SFF style in memory (or the selected device) uses four main variations.
extern bool DestHas4Variations;

// The channel data of the SFF style in memory: CasmTable[part][track], one record per
// part and track (tracks 0 to 15).
extern std::vector<std::vector<CasmRecord>> CasmTable;
// The record of (part, track), or nullptr when the table holds none.
CasmRecord* CasmRecordAt(int part, int track);

// True when that track (0 to 7) of the SFF part sounds for the chord type (0 major,
// 1 minor, 2 seventh) and key (0 to 11): it holds notes, and its CASM record lets the key
// and the chord type through.
bool IsSffTrackAudible(std::uint8_t part, std::uint8_t chordType, std::uint8_t track, std::uint8_t key);

void ResetYamahaState();

}  // namespace qv
