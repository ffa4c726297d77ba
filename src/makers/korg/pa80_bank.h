// The PA80/PA60 (model 13) as destination and source: a set loaded as the destination bank,
// one slot read into the style model and written back through the unpacker, the set saved,
// and a set listed and imported as a conversion source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "makers/korg/korg.h"
#include "model/buffers.h"
#include "model/records.h"

namespace qv {

// The slot in memory must be packed twice at its next store.
extern bool KorgSlotRepack;
// The destination set came from one bank file: its slot list shows 16 slots.
extern bool Pa80SingleFileSet;

// The MIDI channel (counted from 0) of track t (0 to 7) in a PA80 style folder.
std::uint8_t Pa80TrackChannel(int track);

// The loader's PA80 branch: `path` is the chosen bank file (or the template's first file
// on a template load). Reads the set, the selected slot, fills the slot list.
bool LoadPa80StyleBank(const std::string& path);
// The slot list's line of a slot: "U1-01 " and the name.
std::string Pa80SlotListEntry(int slot);
// LoadKorgStyleBank for the PA80: the template, a reference-map file or the file dialog.
bool LoadPa80Destination();
// SaveKorgStyleBank for the PA80: the file dialog, then SavePa80StyleBank.
bool SavePa80Destination();
// The template load of model 13: the style shape of a PA80 style and the empty banks.
bool LoadPa80Template();

// Takes one channel of a parsed list into track t of element e, chord group g: into the
// style buffer (destination) or the import buffer (import, transposed from the key of
// chord variation v and folded into the track's range). The number of events stored with
// the end marker, or 0 when the channel holds no note (the track is then stored empty).
// -1 for an import whose transposition takes a note below 0.
std::int32_t ReadPa80Track(const EventList& list, int element, int chordGroup, std::uint8_t channel, int track,
                           std::span<const std::uint8_t> info, int variation, bool destination);

// Unpacks the slot and reads it into the style model (SelectedStyleIndex set before). False
// when the unpacker could not unpack it (message shown; the style model is untouched).
bool ReadPa80Slot(int slot);
// Rewrites the slot's style folder from the style model and packs it into the bank copy
// (or removes an empty style). True when the unpacker took it.
bool WritePa80Style(int slot);
// The Standard MIDI File image (format 0, 192 per quarter) of element e, chord variation v
// of the style model, as the style writer puts it into the style folder.
std::vector<std::uint8_t> BuildPa80ElementMidi(int element, int variation);
// StoreKorgSlot for the PA80: packs the modified slot (twice when KorgSlotRepack).
bool StorePa80Slot(int slot);
// SaveKorgStyleBank for the PA80 after the file dialog: `chosen` is the path the user gave.
bool SavePa80StyleBank(const std::string& chosen);
// The name the save dialog proposes.
std::string Pa80ProposedBankName();

// The PA80 branch of LoadKorgPrograms: the user program files USER01.PCG, USER02.PCG and
// USERDK.PCG of the bank (in the PROGRAM folder of a .SET tree, or beside a bank file that
// has a program file of its own name) into KorgProgramImage behind a directory of their
// start indexes (kPa80NoUserFile when absent) and lengths. True when one was read.
inline constexpr std::uint32_t kPa80NoUserFile = 65535;
bool LoadPa80Programs(const std::string& bankPath);
// The PA80 branch of UpdateKorgUserNames: default names for the user groups 17 to 19 of
// the sound list, then the names the user program files carry.
void UpdatePa80UserNames();

// The performance files (kind Arr: PERFORM/BANK*.PRF) or the global files (kind Gbl:
// GLOBAL/BANK*.GBL) of a set folder into the kind's directory image: 16 entries of 16
// bytes (position, length, the name's first 8 characters; position 65535 = unused), the
// files behind them. True, and the kind marked loaded, when a file was kept.
bool LoadPa80DirectoryFiles(KorgCompanion kind, const std::string& setFolder);
// Writes the files of the kind's directory image into the set folder's PERFORM or GLOBAL
// folder, each under the name it was read with. True when a file was written whole.
bool SavePa80DirectoryFiles(KorgCompanion kind, const std::string& setFolder);
// Writes the user program files the program memory holds into the set folder's PROGRAM
// folder. True when a file was written whole.
bool SavePa80Programs(const std::string& setFolder);

// ---- Source side

// Lists a PA80 set (the chosen bank file and the bank files beside it) in KorgSourceEntries
// and imports entry 0.
bool ImportPa80StyleFile(const std::string& path);
// Imports one listed entry (0 to 47) from its unpacked style folder into the import buffer.
bool ImportPa80Style(std::int32_t entry);
// The folder the source import unpacks into.
std::string Pa80SourceFolder();

}  // namespace qv
