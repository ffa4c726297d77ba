// A KN composer file as the source of a conversion into another maker: the composer
// records rebuilt into one 80-byte layout in WorkBuffer, the panel volumes, tempo and user
// sound names from the companions beside it, and every composer read into one part of the
// import buffer with its Technics sounds and drum notes as they are.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"

namespace qv {

// The composer record of a source part in WorkBuffer: part p at 80 p.
inline constexpr std::size_t kKnImportRecordBytes = 80;
// Events one imported track may hold, the end marker included (indexes 0 to 16384).
inline constexpr std::int32_t kKnImportTrackEvents = 16385;
// Blocks a track's chain may have; a longer chain (or one that comes back to a block) is
// damaged data.
inline constexpr std::int32_t kKnImportChainBlocks = 256;

// 0: the layout flag of the file (non-zero: intros, fills and endings at the model's own
// places); 1-4: intro 1, fill 1, fill 2 and ending 1 as found by name.
extern std::array<std::uint8_t, 9> KnImportLayout;
// The panel volume of tracks 0-4; 100 unless a panel memory gives another.
extern std::array<std::uint8_t, 5> KnPanelVolumes;

// The converter's Load: asks for the ".CMP" file and imports it. Non-zero when the file was
// read and the converter updated.
std::int16_t ImportTechnicsStyle(std::uint8_t model);
// The same for a file already chosen: the composer file and its ".LSW" and ".TM" beside it.
std::int16_t ImportTechnicsStyleFile(std::uint8_t model, const std::string& path);
// The composer file in FileBuffer (FileSize bytes) without companions: identification,
// records, part roles and parts. Non-zero when every part was read.
std::int16_t ImportKnComposerImage(std::uint8_t model);

// One 80-byte record from a KN800 or KN1000 record: block numbers widened to words, the
// time signature and track parameters moved, levels scaled by 1.25, the 7-character name,
// sounds translated. Positions outside either side write nothing.
void ConvertOldKnComposerRecord(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& destination,
                                std::size_t sourceAt, std::size_t destinationAt);
// The source part of composer i of a KN2000-or-newer file (FileModel): each bank's ten
// composers together.
std::uint8_t GetKnComposerSlot(std::uint8_t index);

// The time signature of composer `part` of WorkBuffer (its code, a code without a signature
// keeping the one before) into SourceTimeSignature, with numerator - 1 as beat count, and
// its bar length into BarTicks.
void TakeKnPartTimeSignature(std::uint8_t part);

// Composer `part` of WorkBuffer and FileBuffer into import part `part`; false when a track
// cannot be stored, its note data is damaged (with a message) or the structure check fails.
bool ReadKnImportPart(std::uint8_t part);
// The payloads of the track's block chain, one after the other, into data (replaced). False
// for a chain that leaves the file, comes back to a block or has more than 256 blocks.
bool GatherKnComposerTrack(std::uint8_t part, std::uint8_t track, std::vector<std::uint8_t>& data);
// The gathered data of track `track` of composer `part` as events for one chord group, from
// index 0 of events; the count written (end marker not included), 0 when the track holds no
// note. User drum-kit notes are rewritten in data.
std::int32_t DecodeKnImportTrack(std::vector<std::uint8_t>& data, EventList& events, std::uint8_t part,
                                 std::uint8_t chordGroup, std::uint8_t track);

// Back to the state before the first import.
void ResetKnImportState();

}  // namespace qv
