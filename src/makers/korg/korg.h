// Korg i1-i5/ix300 (model 11) and i30-i50 (model 12) user style banks: the style record,
// its pattern coding in both directions, the bank as a conversion source and as the
// destination (slots, slot files, the bank file), the drum and sound maps to and from GS,
// the ROM sound lists and the track sort. PA80/PA60 sets (model 13) share the slot, name and
// sound-list code here; their bank files are read and written through the unpacker (pa80_*.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "makers/korg/korg_tables.h"
#include "model/records.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

inline bool IsKorgIModel(std::uint8_t model) { return model == 11 || model == 12; }

// ---- State of the module (korg_state.cpp)

// Source side: where each listed style lies in the source bank image, and its stored size.
extern std::vector<std::uint8_t> KorgSourceImage;
extern std::array<std::int32_t, 65> KorgStyleOffsets;   // -1 = none
extern std::array<std::int32_t, 65> KorgStyleSizes;     // 0 = none
extern std::int16_t KorgImportedStyleIndex;              // -1 after a new listing
// The texts of the source bank box after a listing (entry i = listed style i).
extern std::vector<std::string> KorgSourceEntries;
// Destination side.
extern std::array<std::int32_t, kKorgBankSlots> KorgSlotSizes;   // 20 = empty i30 slot, 0 = none
extern std::int16_t BankStyleCount;                               // 48, or 4 for model 11
extern std::array<std::uint8_t, 224> KorgBankHeader;              // the loaded bank's first bytes
extern std::string KorgBankName;
extern bool KorgBankFromTemplate;                                 // the bank in memory is the empty template
extern std::string KorgWorkFolderPath;                            // folder of the slot files
// The folder of the slot files when none is set: a temporary folder of this run's own
// (every running program, and every test process, keeps its bank apart), the user's data
// folder only when none can be made.
std::string KorgDefaultWorkFolder();
// Removes the folder when it is the one KorgDefaultWorkFolder made and nothing is left in it
// (the program's files there go first, by their names); the next KorgDefaultWorkFolder then
// makes a new one, and KorgWorkFolderPath, when it named the folder, is emptied. A folder
// this run did not make, and one that still holds anything, stays. True when it was removed.
bool RemoveOwnKorgWorkFolder(const std::string& folder);
extern EventList SlotTrackEvents;
// The notes the last slot read could not keep (ReadKorgSlot): a repeat of a key within 2
// ticks joined to the note before it, a note that starts after its part's end.
extern std::int32_t KorgSlotNotesDropped;

// What the Korg destination asks of the style panel it does not own. An empty function
// does nothing.
struct KorgWindowHooks {
    // The device list: entries, the selected one, shown (models 11 and 12) or hidden.
    std::function<void(const std::vector<std::string>& devices, int selected, bool visible)> ShowDevices;
    // The slot list: one entry per slot, the selected slot, and the slot label's caption.
    std::function<void(const std::vector<std::string>& entries, int selected, const std::string& label)> ShowSlots;
    // The line of one slot changed (a slot emptied by the bank writer).
    std::function<void(int slot, const std::string& entry)> SetSlotEntry;
};
extern KorgWindowHooks KorgHooks;

// Clears the state above and the shared Korg state (ResetKorgState).
void ResetKorgModuleState();

// ---- The style record (korg_record.cpp)

// 0 for model 11, 8 for model 12.
inline std::int32_t KorgLayoutShift(std::uint8_t model) { return model == 12 ? 8 : 0; }
// Record offset of the track table entry of (part, chord slot, track), shift excluded.
std::int32_t KorgTrackEntryOffset(int part, int slot, int track);
// The bar length in ticks of a time-signature byte (bits 0-3 numerator - 1, bits 4-5 the
// denominator code); never 0.
std::int32_t KorgBarTicksOf(std::uint8_t signature);
// The signature of a time-signature byte, and the byte of a signature (denominators 2, 4,
// 8 and 16 keep their code; any other is stored as a quarter).
TimeSignature KorgSignatureOf(std::uint8_t signature);
std::uint8_t KorgSignatureByte(const TimeSignature& signature);
// 16-bit little-endian value of a byte span; 0 past its end.
std::uint16_t KorgWord(std::span<const std::uint8_t> bytes, std::int64_t at);
// Moves a record between the two layouts (bank loads across the variants); the name is
// written padded into the record.
std::vector<std::uint8_t> ConvertKorgRecordToI30(std::span<const std::uint8_t> record, const std::string& name);
std::vector<std::uint8_t> ConvertKorgRecordToI3(std::span<const std::uint8_t> record, const std::string& name);
// An empty style: every table entry and the size equal the header's length.
std::vector<std::uint8_t> EmptyKorgRecord(std::uint8_t model, const std::string& name, std::int16_t tempo = 120);

// A text of the language files with its places %1, %2, ... filled in.
std::string FillInKorgText(std::string text, std::initializer_list<std::string> values);
// The message that a style does not fit a record (`size` bytes), and the one that a group of
// four slots (first slot `first`, 0-based) does not fit the bank (`total` bytes).
std::string KorgRecordTooBigText(std::int32_t size);
// The refusal of a style whose bars are longer than the record's step count reaches.
std::string KorgBarTooLongText(const TimeSignature& signature, std::int32_t barTicks);
std::string KorgGroupTooBigText(int first, std::int32_t total);
// The message that the read of style `name` dropped `notes` notes.
std::string KorgNotesDroppedText(const std::string& name, std::int32_t notes);
// The message of an import that stops at a part the import buffer cannot take.
std::string KorgPartNotImportedText(const std::string& name, const std::string& part);

// Whether a style name is the one of an empty slot: blank, or "No Data" in any case (NUL
// bytes read as blanks).
bool IsKorgEmptySlotName(const std::string& name);

// ---- Decoding pattern tracks (korg_decode.cpp)

struct KorgDecodeResult {
    std::int32_t count = -1;           // events written, -1 on failure
    std::int32_t trackLength = 0;      // ticks of the decoded bars
    std::int32_t headerProgram = 0;    // import: the header program inserted before the first note
    bool specialProgram = false;       // import: a layered sound
    std::int32_t oddBarLength = 0;     // a bar whose length differs from BarTicks
};
// DecodeKorgTrack: the track block at trackPosition of the record that starts at
// recordStart in bytes, into events from index 0 (the list grows as needed). Import mode
// (DestinationModel not 11 or 12) also applies the GS adjustments and repeats the track to
// requiredLength.
KorgDecodeResult DecodeKorgTrack(std::span<const std::uint8_t> bytes, std::int64_t recordStart,
                                 std::int64_t trackPosition, EventList& events, std::int32_t requiredLength,
                                 std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                                 std::int32_t layoutShift, std::int32_t transposition);

// ---- Pattern memory (korg_patterns.cpp)

// Makes entries 0 .. entries - 1 (at most 2,001) empty tracks; the event store grows as cuts
// are put. A build asks for as many entries as its tracks can be cut into.
void InitKorgPatternMemory(std::int32_t entries = 2001);
bool PutKorgPattern(const EventList& list, std::int32_t n, std::int32_t entry);
bool ShiftKorgPatternEvents(std::int32_t position, std::int32_t delta);
std::int32_t GetKorgPatternEnd();
bool CheckKorgPatternStructure();

// ---- Encoding and writing (korg_encode.cpp)

// Builds the record of the style in memory (header from ComposerParaTable column 0) and
// returns it; empty when it cannot be coded (reason in `failure`). `size` receives the bytes
// the record takes, also when that is more than a record can hold.
std::vector<std::uint8_t> BuildKorgIRecord(bool noSharedPatterns, std::string& failure, std::int32_t* size = nullptr);
// WriteKorgIStyle: builds the record and writes it as the slot file; its size, 0 on failure
// (message shown, nothing written).
std::int32_t WriteKorgIStyle(std::int32_t slot, bool noSharedPatterns = false);
void InsertKorgTrackPrograms();
// After a conversion into an i-series model (DestinationPartCount parts from firstPart): the
// record keeps one volume and pan per track number and no other level, and the player plays
// none of a track's header levels, so every track starts with controllers of the levels its
// header holds (where it sets none itself on its first step). The converted style then plays
// its levels as the saved one does.
void StartKorgTracksWithTheirLevels(int firstPart);

// ---- Source listing and import (korg_import.cpp)

// ImportKorgStyle, listing mode on a file: lists the bank and imports entry 0.
bool ImportKorgStyleFile(std::uint8_t model, const std::string& path);
// Listing of a bank image (no disk); false on the wrong format.
bool ListKorgSourceImage(std::uint8_t model, std::span<const std::uint8_t> image);
// ImportKorgStyle, import mode: entry n of the listing into the import buffer.
bool ImportKorgStyleEntry(std::uint8_t model, std::int32_t entry);
// A style name of a bank without the mark an earlier conversion gave it ("8BEAT*SFF" is
// "8BEAT"), so that converting it again marks it once.
std::string WithoutConversionMark(const std::string& name);
// ImportKorgIStyle: one part of entry n.
bool ImportKorgIStyle(std::uint8_t part, std::int32_t entry);

// The source listing as it stands (the converter's source bank), to be put back after a
// listing of another bank (the reference-map builder lists banks of its own).
struct KorgSourceListing {
    std::vector<std::uint8_t> image;
    std::array<std::int32_t, 65> offsets{};
    std::array<std::int32_t, 65> sizes{};
    std::int16_t imported = -1;
    std::vector<std::string> entries;
    std::int16_t userSounds = 0;
    std::array<std::string, 3> kits;
    std::array<std::int32_t, kKorgUserKitTableSize> kitTable{};
};
KorgSourceListing SaveKorgSourceListing();
void RestoreKorgSourceListing(const KorgSourceListing& kept);

// ---- GS maps (korg_gs.cpp)

std::int32_t MapI3KitToGs(std::int32_t program);
std::int32_t MapI30KitToGs(std::int32_t program);
std::int32_t MapPa80KitToGs(std::int32_t program);
std::int32_t MapI3DrumNote(std::int32_t note, std::int32_t kit);
std::int32_t MapI30DrumNote(std::int32_t note, std::int32_t kit);
std::int32_t MapPa80DrumNote(std::int32_t note, std::int32_t kit);
std::int32_t MapI3SoundToGs(std::int32_t sound, std::int16_t& shift);
std::int32_t MapI30SoundToGs(std::int32_t& sound, std::int16_t& shift);
std::int32_t MapPa80SoundToGs(std::int32_t sound);
std::int32_t MapGsKitToI3(std::int32_t kit);
std::int32_t MapGsKitToI30(std::int32_t kit);
std::int32_t MapGsDrumNoteToKorg(std::int32_t note);
std::int32_t MapGsSoundToI3(std::int32_t sound);
std::int32_t MapGsSoundToI30(std::int32_t sound);
std::int32_t MapGsSoundToPa80(std::int32_t sound);
// Source tracks to GS: the track of `events` (import or style buffer) into the work
// buffer, or in place in the style buffer. playback: a muted kit change gets status 0xF9.
// `model` is the Korg model whose numbers the track holds: the source's in a conversion, the
// destination's when the player renders a style of the destination.
void MapI3DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                    bool playback = false);
void MapKorgDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::uint8_t model,
                      bool playback = false);
void MapKorgSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::uint8_t model);
// The keyboards play some keys and sounds at another strength than a GS module: a converted
// note's velocity is scaled by these factors (in tenths). A drum note by its GS key and the
// destination kit it plays (kit / 128 is the kit's bank), a note of another track by the Korg
// program (0 to 127) in force at it.
int KorgDrumVelocityFactor(std::uint8_t model, std::int32_t kit, std::int32_t note);
int KorgSoundVelocityFactor(std::int32_t program);
// Work-buffer tracks from GS to the Korg destination, in place.
void MapGmDrumTrackToKorg(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool keepVelocity = false);
void MapGmSoundTrackToKorg(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                           std::uint8_t destinationPart, bool keepVelocity = false);
// After a conversion into a Korg destination: a track that plays without a sound of its
// own (no program change before its first note, so its bank is unset) gets the sound the
// converters make of the GS default, the standard kit on a drum track and the first
// program elsewhere, so that it names a sound of the destination's list. midiFile: the
// source was a MIDI file (its program changes keep their own banks). The parts converted
// are DestinationPartCount parts from firstPart (the bank converted into).
void GiveKorgTracksTheirDefaultSound(std::uint8_t model, bool midiFile, int firstPart);
// SortKorgTracks: silent = inside a conversion (no question, no beep).
void SortKorgTracks(bool silent, std::uint8_t model);

// ---- ROM sound lists (korg_sounds.cpp)

std::string KorgRomSoundListName(const std::string& deviceName);
// Fills SoundList and the sound groups of the model from a list text.
void ParseKorgRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model, const std::string& deviceName);
bool LoadKorgRomSoundList(const std::string& folder);
std::int32_t FindKorgSoundIndex(std::int32_t sound);

// ---- The destination bank (korg_bank.cpp)

// The i-series device names of the style panel's device list.
std::vector<std::string> KorgDeviceNames(std::uint8_t model);
// A stored device name that does not fit the model becomes the model's default.
std::string KorgDeviceFor(std::uint8_t model, const std::string& stored);
// The slot file of a slot: KorgWorkFolderPath + "/STYLEnn.TMP".
std::string KorgSlotPath(std::int32_t slot);
// The title of File > Load's dialog: which bank it asks for and that it becomes the
// destination (or goes into it, across the variants).
std::string KorgLoadTitle();
// What is wrong with an i-series bank image, as the bank loader would spread it over the
// slots: nothing, a style that reaches past the end, a directory that does not match what
// follows it (also bytes other than padding behind the last style), or a style whose record
// does not read (too short for its header, a track that points outside it or does not decode).
enum class KorgBankFault { None, CutShort, NotABank, StyleUnreadable };
struct KorgBankCheck {
    KorgBankFault fault = KorgBankFault::None;
    int style = -1;          // the bank's style (0-based) concerned, -1 for the bank itself
    std::string name;        // that style's name as the bank lists it, blanks trimmed
    std::string detail;      // for the error log: what is wrong and where
};
// Reads the whole bank of model 11 or 12 without touching anything in memory.
KorgBankCheck CheckKorgBank(std::span<const std::uint8_t> bank, std::uint8_t fileModel);
// Whether the track block at trackPosition of an i-series record decodes (korg_decode.cpp);
// scratch receives the events. Nothing else is touched.
bool KorgTrackReads(std::span<const std::uint8_t> record, std::int64_t trackPosition, std::int32_t layoutShift,
                    EventList& scratch);

// LoadKorgStyleBank: template, File > Load, reference load; true when loaded.
bool LoadKorgStyleBank();
// The same for a bank given by its path (no dialog).
bool LoadKorgStyleBankFile(const std::string& path);
// ReadKorgSlot / StoreKorgSlot (slot list, bank loader, bank writer). ReadKorgSlot is true
// when the slot was read, an empty slot included; false for a missing file or a record the
// decoder could not read (message shown; the style in memory may hold part of it). Notes the
// read cannot keep are counted in KorgSlotNotesDropped, logged and, outside a template or
// reference load, told to the user.
bool ReadKorgSlot(std::int32_t slot, bool convert = false);
bool StoreKorgSlot(std::int32_t slot);
// The bank file of the slots in memory (models 11 and 12); empty when a slot file is missing
// and nothing could be assembled.
std::vector<std::uint8_t> AssembleKorgBank(std::uint8_t model);
// The bytes group `group` of four slots takes in the bank (model 11: with the bank's header).
std::int32_t KorgGroupBytes(std::uint8_t model, int group);
// FitKorgStyleGroups; false when the user refused to empty styles, or when a group cannot be
// brought within the bank's limit (the user is told by how much it is over).
bool FitKorgStyleGroups(std::uint8_t model);
// The name the save dialog proposes for the bank in memory (no folder, no extension).
std::string KorgProposedBankName();
// The styles of the bank in memory (the slots its device holds that are not empty).
int KorgBankStyleCount();
// What a save tells the user: the bank's path, its styles and the files written beside it.
std::string KorgSavedText(const std::string& path, const std::vector<std::string>& beside);
// SaveKorgStyleBank: asks for the place and writes the bank; true when written, and says so.
bool SaveKorgStyleBank();
// The text of a slot's line in the slot list ("05 NAME").
std::string KorgSlotListEntry(std::int32_t slot);
// RemoveKorgProgramChanges (Functions > remove_prog).
void RemoveKorgProgramChanges();
void StoreKorgTrackParameters();
// The empty bank of a model written by our own writer (the templates of data/initkorg).
std::vector<std::uint8_t> BuildEmptyKorgBank(std::uint8_t model, bool i40);

// ---- Sound numbers between the i-series variants (korg_variants.cpp); a number no rule
// names is returned unchanged.
std::int16_t MapI3MultisampleToI30(std::int16_t v);
std::int16_t MapI30MultisampleToI3(std::int16_t v);
std::int16_t MapI30DrumSampleToI40(std::int16_t v);
std::int16_t MapI3SoundToI30(std::int16_t v);
std::int16_t MapI30SoundToI3(std::int16_t v);
std::int16_t MapI30SoundToI40(std::int16_t v);
std::int16_t MapI40SoundToI30(std::int16_t v);
// The map a slot read across the variants uses (by SourceModel, DestinationModel and the
// user-bank flags).
std::int16_t MapKorgSlotSound(std::int16_t v);

// ---- User drum kits of a source bank (korg_userkits.cpp)

// i1-i5 kits 1 and 2 in elements 1 and 2: a 10-byte name, then 60 key records of 22 bytes.
extern std::array<std::string, 3> I3UserKitData;
// i1-i5: the note map of both kits in 0-255; i30-i50: kit k from k x 896 (16 name bytes, 88
// key records of 10 bytes), one byte per element.
extern std::array<std::int32_t, kKorgUserKitTableSize> KorgUserKitTable;
void BuildI3KitNoteMap();
// The GS note of a key; `proposal`, while 0, takes the GS kit the key's sound asks for.
std::uint8_t MapI3UserKitNote(std::int32_t kit, std::int32_t key, std::uint8_t& proposal);
std::uint8_t MapI30UserKitNote(std::int32_t key, std::int32_t kit, std::uint8_t& proposal);
// The kits of a source bank's program file; true when the file was of the model.
bool ReadKorgSourcePrograms(std::uint8_t model, std::span<const std::uint8_t> file);

// ---- Program file and companion files of a destination bank (korg_programs.cpp)

// The program files of the bank in memory: the current bank's from CurrentStyleSlot x 30,480.
extern std::vector<std::uint8_t> KorgProgramImage;
enum class KorgCompanion { Arr, Bsq, Sng, Ark, Arg, Kbs, Gbl };
inline constexpr std::size_t kKorgCompanionCount = 7;
struct KorgCompanionFile {
    std::vector<std::uint8_t> image;
    bool loaded = false;   // read with the bank in memory
};
extern std::array<KorgCompanionFile, kKorgCompanionCount> KorgCompanions;
// The file beside a bank with the same name and another extension, found without regard to
// case; empty when there is none.
std::string KorgCompanionPath(const std::string& bankPath, const std::string& extension);
void ResetKorgCompanions();
// LoadKorgPrograms: the program file of the bank CurrentFileName names; false when there is
// none and no template stands in for it.
bool LoadKorgPrograms(std::uint8_t destinationModel, std::uint8_t fileModel);
// A program file of the model's exact size into the program image, converted when it comes
// from the other i-series variant; a file of another size changes nothing.
void TakeKorgProgramFile(std::uint8_t destinationModel, std::uint8_t fileModel, std::span<const std::uint8_t> file);
// The names of the bank's slots from their slot files, then the user program names of the
// program image into the sound list.
void UpdateKorgUserNames();
// The first slots' names from their slot files: a missing or empty file is a blank name, a
// name shorter than StyleNameLength stays as it is.
void RefreshKorgSlotNames();
bool LoadKorgCompanion(KorgCompanion kind, const std::string& path);
void LoadKorgCompanions(const std::string& bankPath);
// The program file of a model (12 with i40: the i40/i50 header) from an image of its layout.
std::vector<std::uint8_t> KorgProgramFile(std::uint8_t model, bool i40, std::span<const std::uint8_t> image);
// The program files of data/initkorg: "init.pcg" and "I3_BANKC.PCG" (i1-i5 programs for an
// i30's user banks F and G when an i1-i5 bank brings none) and "INIT_I30.PRG" (the i30 bank G
// an i40/i50 bank does not carry). Named placeholders; every parameter byte is 0.
enum class KorgProgramTemplate { I3Init, I3BankC, I30Init };
std::vector<std::uint8_t> BuildKorgProgramTemplate(KorgProgramTemplate which);
// The writers take the path the bank was written to.
bool SaveKorgProgramFile(const std::string& bankPath);
bool SaveKorgCompanion(KorgCompanion kind, const std::string& bankPath);
void AddKorgUserArrangements();
// The companions after a bank save, as the options and the device ask; the names of the
// files written.
std::vector<std::string> SaveKorgCompanions(const std::string& bankPath);
// Functions > mem_info: the bytes each group of four slots takes, against its limit.
std::string KorgMemoryInfo();
void ShowKorgMemInfo();

// ---- Joining the program (korg_module.cpp)
void RegisterKorgModule();

}  // namespace qv
