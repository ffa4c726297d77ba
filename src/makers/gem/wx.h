// Generalmusic WX2/WX400 styles as the source of a conversion: a style is a folder (a
// performance file in PERF, the style information file INFO.@@P and up to eighteen pattern
// files), gathered end to end into WorkBuffer and read part by part into the import buffer;
// then the WX sounds and drum kits of the imported tracks are turned into GS.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/buffers.h"

namespace qv {

inline constexpr std::uint8_t kGemWxModel = 15;

// The gathered files in WorkBuffer: 0 the performance file, 1 INFO.@@P, 2 + 3 x part + chord
// group the pattern files; offset -1 for a file the folder does not hold.
inline constexpr std::size_t kWxFileCount = 21;
extern std::array<std::int32_t, kWxFileCount> WxFileOffset;
extern std::array<std::int32_t, kWxFileCount> WxFileSize;
// Entry n: the performance track whose events fill slot n of every chord group.
extern std::array<std::uint8_t, 6> WxTrackOrder;
// The warning about an unknown sample word of a user kit is shown once per run.
extern bool WxSampleWarningShown;
void ResetWxState();

// The smallest files the reader takes: the six track records of the performance file, the
// tempo of INFO.@@P, a pattern head with one record.
inline constexpr std::int32_t kWxMinPerformanceSize = 430 + 6 * 76;
inline constexpr std::int32_t kWxMinInfoSize = 16;
inline constexpr std::int32_t kWxMinPatternSize = 24;
// Events of one track without its end marker.
inline constexpr std::int32_t kWxMaxTrackEvents = 16384;

// "BASEMAJ.@AP" ... "END7TH.@LP": the pattern file of a part (0-5) and chord group (0-2).
std::string WxPatternFileName(std::uint8_t part, std::uint8_t chordGroup);

// ---- Gathering (wx_read.cpp)

// The files of a folder by their index (see WxFileOffset), absent ones empty.
using WxFolderFiles = std::array<std::optional<std::vector<std::uint8_t>>, kWxFileCount>;
// Reads the style folder: the first file of PERF (in name order), INFO.@@P and the pattern
// files, names compared without case.
WxFolderFiles ReadWxFolder(const std::string& folder);
// Lays the files end to end into WorkBuffer and fills WxFileOffset and WxFileSize.
void GatherWxFiles(const WxFolderFiles& files);
// Checks the gathered files; "" when the reader can take them, else what is wrong.
std::string CheckWxFiles();

// ---- Reading (wx_read.cpp)

std::int32_t GetWxPartFileOffset(std::uint8_t part, std::uint8_t chordGroup);
std::int32_t GetWxPartLength(std::uint8_t part);
// Decodes performance track WxTrackOrder[position] of the pattern file at offset into
// GemTrackEvents; the number of events (no end marker), -1 when the track does not fit.
std::int32_t ParseWxTrack(std::int32_t offset, std::int32_t& partLength, std::uint8_t filePart, std::uint8_t position,
                          bool& layered);
void AdjustWxLayerCopy(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t slot);
// One part into the import buffer; false when a track does not fit or the buffer is unsound.
bool ReadWxPart(std::uint8_t part);
// The import from gathered files: the import buffer prepared, every part read; false (and
// nothing more read) at the first part that fails.
bool ImportWxGathered();
// The import of the style folder of one of its files; messages for a wrong or damaged
// folder; true when every part was read.
bool ImportWxStyleFile(const std::string& path);

// ---- Mapping to GS (wx_map.cpp)

std::int32_t GetWxDrumKit(std::int32_t sound, bool& kit629, bool& kit630, bool& kit631);
std::uint8_t MapWxKit629NoteToGm(std::uint8_t key);
std::uint8_t MapWxKit630NoteToGm(std::uint8_t key);
std::uint8_t MapWxUserKitNoteToGm(std::int32_t sampleWord, std::uint8_t key, std::int32_t kit);
std::int32_t MapWxSoundToGs(std::int32_t sound, bool user, std::int32_t& octaveShift);
// The user kit's sound as the performance file names it: bank x 256 + program.
bool IsWxUserKitSound(std::int32_t sound);
void MapWxDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                    std::uint8_t slot, bool keepLevels);
void MapWxSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                     std::uint8_t slot, bool keepLevels);
void MapWxKit629ToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels);
void MapWxKit630ToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels);
void MapWxUserKitToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                      bool keepLevels);

// The WK sounds of banks 8-15, programs 96-127 (wk_high_banks.cpp); -1 outside that range.
std::int32_t MapWkHighBankSoundToGs(std::int32_t sound);

}  // namespace qv
