// Yamaha SFF styles, the writing side: the file writer and the save command, the
// conversion of GS tracks into the device's sounds, the repairs and the track order of a
// converted style, and the four-to-two variation assignment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv {

// ---- The style editor's side, reached through hooks (an empty hook does nothing).
struct SffEditorHooks {
    std::function<void(std::uint8_t part, std::uint8_t track)> TransferCasmToEditTrack;
    std::function<void(std::uint8_t model, std::uint8_t part, std::uint8_t track)> WriteEditorSound;
    std::function<void()> InitStyleEditor;
    // Shows the four-to-two assignment dialog modally (the save asks it first).
    std::function<void()> ShowVariationAssignDialog;
};
extern SffEditorHooks SffEditor;

// ---- File writer.

// The ten four-variation parts that feed the ten parts of a two-variation file.
extern std::array<std::uint8_t, 10> VariationAssignTable;
void ResetVariationAssignment();

// Builds the SFF file image of the style buffer in SaveBuffer; returns its length.
std::int32_t WriteSffFile();
// The setup stretch's events (end marker included) and each channel's setup values.
std::int32_t BuildSffSetupEvents(EventList& events, std::array<TrackHeader, 16>& setupValues,
                                 const std::array<bool, 16>& writeFlags);
void ResetEmptySffTrackHeaders();
std::uint8_t GetSffFilePart(std::uint8_t position, bool positionsArePartNumbers = false);
bool CasmRecordsEqual(const CasmRecord& a, const CasmRecord& b);
// Writes the channel's Ctab chunk (35 bytes), or its Ctb2 chunk (55 bytes) when only that
// holds the rules, at position (the image grows as needed); returns the bytes written.
std::int32_t WriteCtabChunk(std::vector<std::uint8_t>& buffer, std::int32_t position, std::uint8_t part,
                            std::uint8_t channel, CasmRecord& record);
void CopySffPart(std::uint8_t fromPart, std::uint8_t toPart);

// The empty SFF template (data/init_ya/INIT.STY): an empty two-variation style in 4/4 at
// 120 beats per minute, as WriteSffFile writes it. Leaves the style buffer in that state.
// The style buffer and CASM table in the SFF shape (30 parts of 25 slots, three chord groups
// of eight tracks), every header and record at its defaults; two or four variations.
void ShapeEmptySffStyle(bool fourVariations);
std::vector<std::uint8_t> BuildEmptySffTemplate();

// ---- Save and memory info.
bool SaveYamahaStyle();
void ShowYamahaMemInfo();
// The size question above this many bytes.
inline constexpr std::int32_t kSffSizeWarningBytes = 65500;

// ---- GS to SFF track conversion (work buffer only).
std::int32_t MapGsKitToYamaha(std::uint8_t kit);   // MSB x 16384 + LSB x 128 + program
std::uint8_t MapGsDrumNoteToYamaha(std::uint8_t note, std::uint8_t kit);
void MapGmDrumTrackToYamaha(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void MapGmSoundTrackToYamaha(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                             std::uint8_t destinationPart, bool notesAsIs = false);

// ---- Track order and swapping.
void SwapSffTracks(std::uint8_t part1, std::uint8_t track1, std::uint8_t part2, std::uint8_t track2);
void ArrangeSffPartTracks(std::uint8_t part);
bool MarkSffChannelTracks(std::uint8_t channel);
void SwapSffParts(std::uint8_t partA, std::uint8_t partB);
void ReorderSffPartsFor2Variations();

// ---- Post-conversion fixes.
// What a load makes of the tracks it reads, done to a converted style as well, so that it
// saves and loads back as it is: a program change or track controller at a track's first
// tick goes into the header; a sound takes the device's own bank numbers from its sound list.
void FoldStartSettings();
void SettleSffSounds();
// The note repairs of a load for one track (overlaps cut, zero-length notes lengthened,
// repeated strikes of a key within 6 ticks dropped; returns the number of notes they left
// out), and for every track of a converted style, logging the notes that drops; there the
// note a dropped repeat repeats takes the later of the two ends.
std::int32_t RepairSffTrackNotes(std::uint8_t part, std::uint8_t slot);
void RepairConvertedSffNotes();
void AdaptCasmAfterConversion();
// Tells, once the part's channels have their final rules, what the chords of each version
// AdaptCasmAfterConversion folded for want of channels lose: counted among the notes left
// out and named in the log.
void TellVersionsFoldedForRoom();
// Whether the track of `part` that sends to `destChannel` plays for chord family `family` (1
// minor, 2 seventh) only because that family's version of the source was folded into it for
// want of channels: TellVersionsFoldedForRoom tells what those chords lose by the notes the
// track then plays, so what a repair takes out of it is no other loss of theirs.
bool PlaysFamilyForAFoldedVersion(int part, std::uint8_t destChannel, int family);
// Writes the log lines of TellVersionsFoldedForRoom once a conversion's track sort is done,
// each naming the MIDI channel whose track plays the major version's notes for the folded
// version's chords.
void NameVersionsFoldedForRoom();
std::uint8_t CheckSffActiveTracks();
void CheckSffChannels();
bool HasNonChordNotes(std::uint8_t part, std::uint8_t slot, std::int16_t& hasFlatSeventh);

// ---- Track sorting, channel sound grouping, common slot layout.
void SortYamahaTracks(std::int16_t silent);
void SortSffPartTracks(std::uint8_t part);
void CopySffPartToScratch(std::uint8_t part);
void PlaceSffChannelTracks(std::uint8_t part, std::uint8_t startTrack, std::uint8_t channel, std::uint8_t count);
void SeparateSffChannelSounds();
void AlignSffChannelSounds();
void JoinSffChordVariants(std::uint8_t part);
void AlignSffPartLayouts(std::int16_t silent);
// The packing of AlignSffPartLayouts when no common layout fits.
void PackSffParts();

// Installs the writing side's procedures into the reader's hooks.
void InstallSffWriterHooks();
void ResetSffWriterState();

}  // namespace qv
