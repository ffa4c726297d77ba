// GEM and Generalmusic styles: the WK2/3 style file (model 16) and the WK4, WK6/8 and Genesys
// banks (models 17-19) as destination (load, write, save), the ROM sound lists, the
// conversion from and to the GS form, the track sorting and the program changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/chord_variants.h"
#include "model/buffers.h"
#include "model/records.h"
#include "state/gem_state.h"

namespace qv {

inline constexpr std::uint8_t kGemWk2Model = 16;
inline constexpr std::uint8_t kGemWk4Model = 17;
inline constexpr std::uint8_t kGemWk8Model = 18;
inline constexpr std::uint8_t kGemGenesysModel = 19;

inline bool IsGemDestinationModel(std::uint8_t model) { return model >= 16 && model <= 19; }
inline bool IsGemModel(std::uint8_t model) { return model >= 14 && model <= 19; }

// A velocity scaled for a note as it was read, kept within 0 to 127: a note-on that sounded
// keeps sounding (a soft note of velocity 1 scaled down would come out as velocity 0, a
// note end).
inline std::uint8_t AudibleVelocity(const MidiEvent& read, std::int64_t scaled) {
    const auto v = static_cast<std::uint8_t>(scaled < 0 ? 0 : scaled > 127 ? 127 : scaled);
    return (read.Status & 0xF0) == 0x90 && read.Data2 > 0 && v == 0 ? 1 : v;
}

// ---- State (gem_state.cpp of the module)

// Scratch list of the track being decoded (events and the end marker).
extern EventList GemTrackEvents;
void ResetGemModuleState();

// ---- ROM sound lists and sound numbers (gem_sounds.cpp)

// "wk2_rom.snd", "wk4_rom.snd", "wk8_rom.snd" or "genesys.snd".
std::string GemRomSoundListName(std::uint8_t model);
// Reads the list of DestinationModel from the folder; false (logged) when it cannot be read.
bool LoadGemRomSoundList(const std::string& folder);
// Fills SoundList, SoundGroupStarts and SoundGroupNames from the text of a list.
void ParseGemRomSoundList(std::span<const std::uint8_t> text);
// The number at the start of the three-character field first .. first + 2 (from 1); 0 blank.
std::int32_t GemColumn(const std::string& line, std::size_t first);
// The first SoundList line of the sound (bank x 128 + program), -1 when none.
std::int32_t FindGemSoundIndex(std::int32_t sound);
// The same among the first 1047 lines, 0 when none (the writer's name lookup).
std::int32_t FindGemSoundLine(std::int32_t sound);
// A sound of a later GEM model as the earlier models hold it; unlisted sounds stay.
std::int32_t MapGemSoundNumber(std::int32_t sound);

// ---- WK2/3 files (gem_wk2.cpp); the image is WorkBuffer

// Fills the block directory; false when the walk stops before the file's clean end (the
// blocks found so far stay). The tempo goes to the destination's field for the native load
// (intoStyle), else to the source's.
bool ScanWk2Blocks(bool intoStyle = false);
std::int32_t GetWk2BlockOffset(std::uint8_t part, std::uint8_t chordGroup);
std::int32_t GetWk2PartLength(std::uint8_t part);
// Decodes track t of the block at offset into GemTrackEvents; the number of events (no end
// marker), 0 without a note, -1 for a damaged block. barTicks receives the block's bar.
// intoStyle: the native load, which fills the style buffer (a program change before the first
// note names the track's sound in its header, the time signature is the destination's); an
// import (of any destination) gives the first note a program change of its own instead.
std::int32_t ReadWk2BlockEvents(std::int32_t offset, std::uint8_t track, std::uint8_t part, std::uint8_t chordGroup,
                                std::int32_t partLength, std::int16_t& barTicks, bool intoStyle = false);
// The time signature of a block's bar-length byte.
TimeSignature Wk2TimeSignature(std::uint8_t barByte);

// ---- Banks (gem_bank.cpp); HEADER.HDR image given, BANK.BNK in WorkBuffer

// Fills the block directory from the header; false (directory partly filled) for a damaged
// header: a bad block number, a size below 0, a block past the end of the bank.
bool ReadGemBankHeader(std::span<const std::uint8_t> header, std::int32_t bankSize);
std::int32_t GetWkBlockOffset(std::uint8_t part, std::uint8_t chordGroup);
std::int32_t GetWkPartLength(std::uint8_t part);
// intoStyle as for ReadWk2BlockEvents: the native load keeps lengths and velocities as the
// file holds them and names a track's sound in its header; an import does not.
std::int32_t ReadWkBlockEvents(std::int32_t offset, std::uint8_t track, std::uint8_t part, std::uint8_t chordGroup,
                               std::int32_t partLength, std::int16_t& barTicks, bool intoStyle = false);

// ---- Destination load (gem_load.cpp)

// LoadGemStyle: template, reference or user load; true when a style was loaded.
bool LoadGemStyle();
// The load of a given path (a WK2/3 file, or a bank folder or its BANK.BNK); no dialog.
bool LoadGemStyleFile(const std::string& path);
// The load of the file images: the WK2/3 file (header the same image), or BANK.BNK and
// HEADER.HDR of a bank; path names them in messages and is remembered.
bool LoadGemImages(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& header, const std::string& path);
// The destination shape of the model (parts, roles, name length).
void SetGemPartLayout(std::uint8_t model);
// The destination tables of a template load (sound list, tracks per chord, style buffer).
void PrepareGemDestination();

// ---- Writer (gem_write.cpp)

void StoreGemStyleSettings(std::uint8_t model);
// The start settings a save writes into a track as controllers of tick 0 (the levels the
// file's track records do not hold), put into the tracks of the style in memory, so that the
// style plays before its save as it does after its load: the player plays no header level of
// a GEM track but the track's own controllers.
void PutGemStartControllers();
std::int32_t CollectGemBlockTracks(std::uint8_t part, std::uint8_t chordGroup, std::vector<bool>& flags);
std::int32_t WriteWk2StyleFile();
// The notes the last WK2/3 write left out: a style over the keyboard's memory is written
// again with one chord group per part, and the notes of the others are not in the file.
std::int32_t Wk2NotesLeftOut();
// The bytes a WK2/3 file holds at most (the keyboard's memory for a style).
inline constexpr std::int32_t kWk2FileLimit = 65000;
// What the last WK2/3 write needed: the bytes of the style with all its chord groups, and
// with one chord group per part where it was written so (0: not tried), and the notes that
// one chord group per part leaves out. A style over kWk2FileLimit even with one chord group
// per part is not written.
struct Wk2WriteSizes {
    std::int32_t allGroups = 0;
    std::int32_t oneGroup = 0;
    std::int32_t notesLeftOut = 0;
};
const Wk2WriteSizes& LastWk2Write();
// The message texts a WK2/3 save tells a cut or refused style with (in the user's language).
inline constexpr std::size_t kWk2RefusedText = 254;
inline constexpr std::size_t kWk2ShortenedText = 255;
std::int32_t WriteGemBankFile();
std::int32_t WriteGemBankHeader(std::vector<std::uint8_t>& buffer, std::int32_t bankLength);
// The parts the last write cut to kGemMaxPartTicks: part, bars it has, bars written.
struct GemPartCut {
    std::uint8_t part = 0;
    std::int32_t bars = 0;
    std::int32_t written = 0;
};
const std::vector<GemPartCut>& LastGemPartCuts();
// The message text that tells the parts a save cut (in the user's language).
inline constexpr std::size_t kGemPartsCutText = 221;
// The longest part the writers take, in ticks: the readers take times up to 32767 ticks, and
// this many are whole bars of 4/4 and of 3/4.
inline constexpr std::int32_t kGemMaxPartTicks = 32256;

// ---- Saving (gem_save.cpp)

bool SaveGemStyle();
// Writes the style in memory to a WK2/3 file (model 16) or into a bank folder (17-19), with no
// dialog; true when every file was written whole. The replaced file (another WK2/3 file of the
// same number the user agreed to replace) goes to the trash only after that.
bool SaveGemStyleTo(const std::string& path, const std::string& replaced = std::string());
// The WK2/3 file-name rules: the path to write, "" to stop; replaced receives the file of the
// same number that the user agreed to replace.
std::string MakeWk2FileName(std::string path, std::string* replaced = nullptr);
std::string MakeFolderPath(const std::string& path);
// The empty template of a model, built by our own writer: the WK2/3 file, or BANK.BNK and
// HEADER.HDR of a bank.
struct GemTemplate {
    std::vector<std::uint8_t> file;     // WK2/3 file or BANK.BNK
    std::vector<std::uint8_t> header;   // HEADER.HDR (banks)
};
GemTemplate BuildEmptyGemTemplate(std::uint8_t model);
void ShowGemMemInfo();

// ---- The WK file selector's lists (gem_selector.cpp). A "WK folder" stands for the WK root
// of a drive: the folder that holds the block folders (*.ALL).

// The block folders of a WK folder, in name order.
std::vector<std::string> ListWkBlocks(const std::string& root);
// One line per style position of a block (32, 64 for the Genesys): "NN  name", "NN  --" for
// an empty position; paths: the style folder, or the PSTYLES.002 folder and "--".
struct WkStyleList {
    std::vector<std::string> lines;
    std::vector<std::string> paths;
};
WkStyleList ListWkStyles(const std::string& block, std::uint8_t sourceModel);
// What Okay hands back for a line: the style folder; in save mode a new BANK.0xx folder for an
// empty position and "" for a folder not named BANK.0xx; in load mode "" for an empty one.
std::string WkSelectorResult(const WkStyleList& list, int line, bool saveMode, std::string& selectedName);
// The folder name of a new block: the name shortened to 8 characters and ".ALL".
std::string NewWkBlockName(const std::string& name);
// Where a path typed or remembered lies in the WK storage: the WK folder to list, the block
// folder in it to choose ("" for none) and the style position in that block (-1 for none).
// The path may be the WK folder, a block folder, its PSTYLES.002 folder, a style folder or a
// file in one; "~" stands for the home folder; a file elsewhere stands for its folder.
struct WkLocation {
    std::string root;
    std::string block;
    int position = -1;
};
WkLocation LocateWkPath(const std::string& path, const std::string& home);

// ---- GS to GEM, program changes (gem_convert.cpp)

std::int32_t MapGmKitToGem(std::int32_t kit);
std::uint8_t MapGemOrientalKitNote(std::uint8_t note);
std::int32_t MapGsSoundToGem(std::int32_t sound, std::int32_t& transpose);
void MapGmDrumTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void MapGmSoundTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool referenceMap = false);
void InsertGemProgramChanges();
// Whether a GEM sound is one the keyboard plays louder (those of GS 22, 44, 48, 49, 16/31 and
// 24/24): a conversion writes their notes at 7/10 of their velocity.
bool IsLouderGemSound(std::int32_t sound);
// The velocities of the sound tracks of a converted style as the keyboard's touch needs them:
// each note-on is written at the velocity whose played velocity (WkPlayedVelocity) comes
// nearest to the one the conversion gave it, so that the notes of one track keep the loudness
// they carry against each other.
void WriteGemVelocitiesForTouch();
// A WK2/3 file counts times in steps of 8 ticks: its save puts every event on the start of its
// step. Before the touch step, the tracks of a converted style are put so that they play after
// the save as converted: a volume or expression set within a step goes to the step's start (but
// in the step of the track's first note), and of two strikes of one key within one step, which
// would load back as one tick's two notes of the key, the later moves on to the next step
// (keeping its end) where no strike of its key lands there and the part goes on; a note that so
// plays other levels carries the difference in its velocity.
void PutWk2LevelsOnSteps();

// ---- Sorting (gem_sort.cpp)

void SortGemTracks(std::int16_t silent);

// ---- Reading a WK style as the source of a conversion (gem_import.cpp)

// DeriveChordVariantTrack (convert/chord_variants.h) moves a track recorded for one chord
// type into another chord group.
// One part of the WK2/3 file or bank in WorkBuffer into the import buffer (FileModel tells
// which); false for a damaged block or a track that cannot be stored.
bool ReadWkPart(std::uint8_t part);
// The import of a WK2/3 file (model 16) or a bank (17-19: its folder, BANK.BNK or
// HEADER.HDR); messages for a wrong or damaged file; true when every part was read.
bool ImportGemStyleFile(std::uint8_t model, const std::string& path);
// The same from file images (the header image is the file itself for a WK2/3 file); no
// message.
bool ImportGemImages(std::uint8_t model, const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& header);
std::uint8_t MapWxDrumNoteToGm(std::uint8_t key);
std::int32_t GetWxDrumVelocityFactor(std::int32_t kit, std::uint8_t key);
// The GS drum set of a WK sound; three kits of bank 2 set their flag and give 0.
std::int32_t GetWkDrumKit(std::int32_t sound, bool& kit629, bool& kit630, bool& wsKit);
std::uint8_t MapWkKit51NoteToRoland(std::uint8_t key);
std::uint8_t MapWkKit51NoteToGm(std::uint8_t key);
std::int32_t MapWkSoundToGs(std::int32_t sound);
// The velocity a WK keyboard plays a note of a sound track at: its touch plays a soft note
// (under 70) as 16.5 ln v, and some sounds (the GEM `sound`, its GS counterpart `gs`) softer
// or louder.
std::uint8_t WkPlayedVelocity(const MidiEvent& note, std::int32_t sound, std::int32_t gs);
void MapWkDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool kit51Flag,
                    bool keepLevels);
void MapWkSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels);

// ---- Joining the program (gem_module.cpp)
void RegisterGemModule();

}  // namespace qv
