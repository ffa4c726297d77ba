// Technics KN keyboards (models 0 KN800, 1 KN1000, 2 KN2000, 3 KN3000, 4 KN1500, 5 KN5000):
// the KN memory image of the destination model, the loader of a KN file set into it, the
// ROM sound lists, the composer file reader and its track decoder.
//
// What other subsystems read of the Technics state lives in state/technics_state.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

inline constexpr std::uint8_t kKn800 = 0;
inline constexpr std::uint8_t kKn1000 = 1;
inline constexpr std::uint8_t kKn2000 = 2;
inline constexpr std::uint8_t kKn3000 = 3;
inline constexpr std::uint8_t kKn1500 = 4;
inline constexpr std::uint8_t kKn5000 = 5;

inline bool IsKnModel(std::uint8_t model) { return model <= kKn5000; }
// The models the program can serve as destination: KN1000, KN2000, KN3000, KN5000.
inline bool IsKnDestination(std::uint8_t model) { return model >= kKn1000 && model <= kKn5000 && model != kKn1500; }
// KN800 and KN1000 write the older composer format.
inline bool IsOlderKn(std::uint8_t model) { return model <= kKn1000; }
// The key an older KN (KN1000 and before) plays for its drum key 31, by the composer's
// kit: the instrument of key 42, in kit 1 that of key 83. A drum track of an older model
// holds that key, never 31.
inline std::uint8_t KnOlderDrumKey31(int kit) { return kit == 1 ? 83 : 42; }
// KN3000, KN1500 and KN5000 share the newest composer layout (30 composers).
inline bool IsNewestKn(std::uint8_t model) { return model == kKn3000 || model == kKn1500 || model == kKn5000; }

// ---- The KN memory image of the destination model (technics_image.cpp)

extern std::vector<std::uint8_t> PanelMemoryImage;     // 0-180224
extern std::vector<std::uint8_t> SongHeaderMemory;     // 0-20480, ten song blocks of 2048
extern std::vector<std::uint8_t> SequenceDataBuffer;
extern std::int32_t SequenceDataLength;
extern std::vector<std::uint8_t> SoundMemoryBuffer;    // 0-65536
extern std::vector<std::uint8_t> ComposerNoteData;     // note data of the composer file read last
extern std::array<std::uint8_t, 96> KnFileHeader;      // header and global block of the destination's file
extern std::array<std::uint8_t, 17> KnComposerLayout;  // 0 layout kind, 1-4 intro/fill/fill/ending, 5-8, 16
extern std::vector<std::uint8_t> KnComposerTrailer;    // the 2144 bytes behind the records of a newer template
extern std::array<std::uint8_t, 2048> EmptySongHeader;
extern std::array<std::int16_t, 16> KnSongTrackCodes;
extern std::array<std::int16_t, 8> KnSongTrackCodesKn1000;

// Per-model values of the destination, set by every set load.
extern std::uint8_t UserSoundCount;
extern std::uint8_t KnComposersPerSlot;
extern std::uint8_t KnStyleProgramCount;
extern std::uint8_t KnPanelCount;
extern std::int16_t KnSoundRecordSize;
extern std::uint8_t KnPitchBendRange;

// Flags of a set load (true = -1).
extern std::int16_t KnPartResortPending;
extern std::int16_t KnClearEmptyPartsPending;
extern std::int16_t KnMemorySoundFlag;
extern std::int16_t KnPmtLoaded;
extern std::int16_t KnPanelMode4;
extern std::int16_t KnEarlySequencerLoad;
extern std::int16_t KnStyleProgramsLoaded;
extern std::int16_t KnExpandFixupPending;
// The two digits in front of the loaded set's file names; -1 when the name has none.
extern std::int16_t KnFileSetNumber;

// Clears the image, the flags, the per-model values, the style program memory and the
// user-sound names.
void ResetTechnicsImage();

// ---- ROM sound lists (kn_rom_list.cpp)

// "Rom_5000.SND" for KN5000 and so on: "Rom_" + model number + "000.SND".
std::string TechnicsRomSoundListName(std::uint8_t model);
// Fills SoundList (369 entries) from the list text, and the sound groups of the model.
// Lines end at a CR; the byte after a CR is skipped unseen. Lines past entry 368 are not kept.
void ParseTechnicsRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model);
// LoadTechnicsRomSoundList: reads the destination's list from the folder; false (logged,
// quit requested) when it cannot be read.
bool LoadTechnicsRomSoundList(const std::string& folder);
// FindTechnicsSoundIndex: the first SoundList line whose program (columns 1-3) and bank
// (columns 5-7) are those of the sound (bank x 256 + program); -1 when none.
std::int32_t FindTechnicsSoundIndex(std::int32_t sound);
// Drum kits are the sounds 240 + kit number (any bank); the ROM list names kit k on line k
// of its "Drumkits" group. The line of a kit, -1 when the list has no such kit; the kit of a
// line, -1 when the line is no kit.
inline constexpr std::int32_t kTechnicsFirstKitCode = 240;
std::int32_t TechnicsDrumKitLine(int kit);
int TechnicsDrumKitOfLine(std::int32_t line);

// ---- Sound numbers between KN models (kn_sounds.cpp)

// The destination model's number of a sound (bank x 256 + program; 32768 and above: a
// memory sound), through the sound table (kn_sound_table.h); 16 as toModel gives the GS form.
std::int32_t TranslateTechnicsSound(std::int32_t& sound, std::uint8_t fromModel, std::uint8_t toModel);
// The destination model's drum kit (bank x 256 + kit), or the GS kit program for toModel 16
// (kn_drums.cpp).
std::int32_t MapTechnicsKit(std::int32_t kit, std::uint8_t fromModel, std::uint8_t toModel);

// ---- Composer files (kn_composer_load.cpp)

// The fixed layout of a composer file of a model.
struct KnComposerFileLayout {
    std::int32_t headerBytes;     // 16 or 32
    std::int32_t globalBytes;     // 0, 48 or 64
    std::int32_t recordCount;     // 8, 10, 20 or 30
    std::int32_t recordBytes;     // 48 or 96
    std::int32_t gapBytes;        // bytes between the records and the note data
    std::int32_t blockBytes;      // note-data block: 96 or 256
    std::int32_t RecordsAt() const { return headerBytes + globalBytes; }
    std::int32_t NoteDataAt() const { return RecordsAt() + recordCount * recordBytes + gapBytes; }
};
KnComposerFileLayout KnComposerLayoutOf(std::uint8_t fileModel);

// LoadComposer: the composer file in FileBuffer/FileSize into the composer columns, the note
// data and the style buffer. False (with a message) when the file's model is not SourceModel
// or the file is shorter than its model's fixed part.
bool LoadComposer();
std::uint8_t MapKnComposerColumn(std::uint8_t k);
void ConvertOldKnComposerRecord(std::span<const std::uint8_t> record, int column);
void CopyComposerParas(int from, int to);
void CopyKnComposer(int from, int to);
// ClearKnComposer: column 0's parameters, the name "--clr--" and empty tracks.
void ClearKnComposer(int column);
// AssignTechnicsPartsByName (kn_import_roles.cpp): the source intro, fill and ending lists
// from the names of composers 0 to count - 1; 1 when an intro, an ending and a fill were
// found. The loader reads the names from the composer table and takes only composers on a
// main part of the destination; the import reads them from its records in WorkBuffer and
// also writes KnImportLayout 1-4.
enum class KnRoleNames : std::uint8_t { ComposerTable, ImportRecords };
std::uint8_t AssignTechnicsPartsByName(int count, KnRoleNames from);
// Rows 64-79 of a composer column as text.
std::string ComposerColumnName(int column, int width = 16);
void WriteComposerColumnName(int column, const std::string& name, int width);

// ---- Composer track decoding (kn_composer_decode.cpp)

// Events one decoded stream may hold before the list grows.
inline constexpr std::int32_t kKnTrackEventLimit = 2001;
// The composer stream buffer: indexes 0-16384.
inline constexpr std::size_t kKnStreamBytes = 16385;
// Decoding stops at the first end byte or at this position.
inline constexpr std::size_t kKnStreamLimit = kKnStreamBytes - 1 - 16;

// The bar length in ticks of a time signature code; 0 for a code outside 0-19.
std::int32_t KnBarTicks(std::uint8_t code);
// Gathers the chain of note-data blocks from `first` into the stream (payloads in chain
// order, then four end bytes). A chain that leaves the note data or comes back to a block
// it passed ends there; false then.
bool GatherKnTrackStream(std::span<const std::uint8_t> noteData, std::uint8_t fileModel, std::int32_t first,
                         std::vector<std::uint8_t>& stream);
void DecodeKnComposers(std::uint8_t slot);
// Decodes one stream for one chord group into a list of events, end marker included. The
// drum-note rules rewrite the stream's note bytes in place (they give the same notes when
// run again), so the three chord groups of a track share one stream. A shorter stream is
// padded to the stream size.
EventList DecodeKnComposerStream(std::vector<std::uint8_t>& stream, std::uint8_t part, std::uint8_t chordGroup,
                                 std::uint8_t track, std::int16_t& memorySoundFlag);
void DecodeKnComposerTrack(std::vector<std::uint8_t>& stream, std::uint8_t part, std::uint8_t chordGroup,
                           std::uint8_t track, std::int16_t& memorySoundFlag);
std::uint8_t MapKnProgramForKn1000(std::uint8_t& note);
std::uint8_t GetKnSoundLevelPercent(std::uint8_t sound, std::uint8_t bank, bool& firstFlag, bool& secondFlag);

// ---- Style programs (kn_style_programs.cpp)

inline constexpr std::size_t kKnProgramSlotBytes = 768;
inline constexpr std::size_t kKnProgramEventsLast = 8192;
// A track of the style program memory: its first event and its event count.
struct ProgramTrack {
    std::int32_t first = 0;
    std::int32_t count = 0;
};
// 768 bytes per style slot: the file's header (slot 0, template only) and directory.
extern std::vector<std::uint8_t> StyleProgramDirectory;
// Row 12 s + i: the 8-character name of program i of slot s and its 16-byte directory entry.
extern std::vector<std::array<std::uint8_t, 24>> StyleProgramTable;
// The program count of the style program file read last.
extern std::uint8_t StyleProgramCount;
extern EventList ProgramEvents;
extern std::array<std::array<ProgramTrack, 3>, 24> ProgramHeaders;   // program 0-23, chord group 0-2

// LoadStylePrograms: the .MSP or .PAD in FileBuffer; false (with a message) for a file
// shorter than its directory, a damaged chain of blocks (nothing changed then) or a store
// that left the memory inconsistent.
bool LoadStylePrograms();
// False when a store left the memory inconsistent.
bool DecodeStylePrograms(std::uint8_t slot);
// Gathers a program's chain of 256-byte blocks (byte 0 is 128 when another follows, bytes
// 3-4 the next block) into the stream; false for a chain that leaves the data or comes back
// to a block.
bool GatherProgramStream(std::span<const std::uint8_t> noteData, std::int32_t first, std::vector<std::uint8_t>& buffer);
// Stores a decoded track; the result of the memory's structure check.
bool StoreProgramTrack(const EventList& list, std::int32_t n, std::uint8_t program, std::uint8_t chordGroup);
void ResizeProgramTrack(std::int32_t pos, std::int32_t delta);
std::int32_t GetProgramMemoryEnd();
bool CheckProgramMemory();
// 72 empty tracks in events 0-71.
void InitProgramMemory();
// The empty style program file of a model (KN3000: 9 programs, KN5000: 12, .PAD of the KN2000: 6).
std::vector<std::uint8_t> BuildEmptyKnStyleProgramFile(std::uint8_t model);

// ---- Sound memory (kn_sound_memory.cpp)

// The names of the user sounds read last (0-40) and whether a sound memory was read.
extern std::vector<std::string> UserProgramNames;
// The width of a sound name of the model: 9 KN1000, 16 KN2000/KN3000/KN5000, 12 KN1500.
std::uint8_t KnSoundNameLength(std::uint8_t model);
// Whether the sound records of a file model reach the destination: any KN file into any KN
// destination.
bool KnSoundMemoryReadable(std::uint8_t fileModel, std::uint8_t destination);
// LoadSoundMemory: the .TM in FileBuffer into SoundMemoryBuffer, the names into
// UserProgramNames and the memory groups of SoundList; true when the user sounds were read.
std::int16_t LoadSoundMemory();
// The repair of a KN2000 record of a file that begins with "MKB", in place (144 bytes).
void FixMkbKn2000Sound(std::span<std::uint8_t> record);
// Set while the memory sounds of a style are replaced (presets 29 and 30 then leave no kit).
extern std::int16_t MemorySoundFix;
// The program changes in the first track of each chord group of a style slot: a memory sound
// number becomes the preset it is built on (MapTechnicsMemorySound); notes and the end marker
// stay as they are.
void MapKnStyleMemorySounds(std::uint8_t slot);
// For every style slot whose drum kit is a memory sound (rows 25 = 6, 24 = 0): its memory
// sounds replaced and the kit they hint at (in the KN3000 numbering) made the slot's kit.
void MapKnMemorySoundKits();

// ---- Panel memory (kn_panel_load.cpp, kn_panel_save.cpp; the converters in kn_panel.h)

// LoadPanelMemory: the .LSW or .PMT in FileBuffer into PanelMemoryImage in the destination's
// layout; false (with a message, the image untouched) for a file shorter than its model's
// global block or longer than its model's panel memory. Any other extension: true.
bool LoadPanelMemory(const std::string& extension);
// SavePanelMemory: writes the .LSW (every KN destination) or the .PMT (KN5000) of the image to
// CurrentFileName; true when every byte was written.
bool SavePanelMemory(const std::string& extension);

// ---- Part resort (kn_resort.cpp)

// Moves the intro, fill and ending composers of a KN800 or KN1000 set to the places of a
// KN2000-or-newer destination.
void ResortKnParts();
// Empties the intro, fill and ending places the source has no part for.
void ClearMissingKnParts();
// Exchanges two composer columns and their style tracks (with their parameters).
bool SwapKnStyleSlots(std::uint8_t a, std::uint8_t b);

// ---- The KN file set (kn_set_load.cpp)

// LoadTechnicsFiles: the composer file (chosen, the template, or the reference file) and
// its companions into the image; true when the composer file was loaded.
bool LoadTechnicsFiles();
// LoadTechnicsFile: reads one file kind; 0 when not read.
std::int16_t LoadTechnicsFile(std::string& extension, bool companion = false);
// Whether a reader of the kind is built into the program (the sound memory: where its records
// reach the destination, KnSoundMemoryReadable).
bool KnReaderBuilt(const std::string& extension);
// Sets the per-model values and part roles of the destination.
void SetKnDestinationLimits(std::uint8_t model);
// Tells the user, in the language in use, that the file being loaded (CurrentFileName) is
// damaged or cut short, and logs what exactly is wrong with it.
void RefuseDamagedKnFile(const std::string& what);
// The expand fix-up on the KN2000 panel records of the image.
void RunKnExpandFixup();
// The expand fix-up of part entries 16-20 of one KN2000 panel record at `at`.
void FixKnExpandEntries(std::vector<std::uint8_t>& image, std::size_t at);

// ---- Sequencer files (kn_seq_save.cpp): the song headers (".SQF", or ".SQT" with the
// sequence data behind them) and the sequence data (".SEQ") of the image, to CurrentFileName.
bool SaveSequencerHeaders(const std::string& extension);
bool SaveSequenceData(const std::string& extension);

// ---- Templates (kn_template.cpp)

// The empty composer file of a destination model, written by our own code: every composer
// one bar of 4/4 and every track pointing at one empty note-data block.
std::vector<std::uint8_t> BuildEmptyKnComposerFile(std::uint8_t model);
// "0" + model number + "INIT__"
std::string KnTemplateStem(std::uint8_t model);

// ---- Writing a KN file set (kn_set_save.cpp)

// SaveTechnicsFiles: the whole set of the style in memory, asked for once (File > Save).
// The new set is written beside the old one and replaces it only when the composer file
// and the others were written; LastKnSetSaved tells whether the set was saved.
void SaveTechnicsFiles();
extern bool LastKnSetSaved;
// SaveTechnicsFile: one file of the set; followOn false asks for the folder and name.
bool SaveTechnicsFile(const std::string& extension, bool followOn);
// The name the save dialog proposes for a style of that name: the eight characters with the
// set number that the set will be written under in the save folder.
std::string ProposedKnSetName(const std::string& name);
// The final path of the composer file with its set number settled, "NOFILE" to stop, ""
// for an unknown answer. A name other than the one chosen in the dialog is shown with the
// files of the set before anything is written. Sets KnTargetFreeBytes.
std::string ChooseKnSetNumber();
// True when the old set's files may be replaced (during a set save they go to the trash
// once the new set is written).
bool RemoveKnSetFiles(const std::string& path);
// Where a writer puts the file of that path while a set save is in progress.
std::string KnSaveTarget(const std::string& path);
extern std::int64_t KnTargetFreeBytes;

// ---- The composer file writer (kn_composer_write.cpp)

struct KnWriterModel {
    std::uint8_t model;
    int composers;
    int header;          // 80 or 96
    int afterRecords;    // 16, 32 or 2144
    int blockBytes;      // 96 or 256
    int payload;         // 91 or 249
    int limit;           // note blocks of the keyboard's memory
    std::int32_t fixed;  // the bytes before the note blocks
    std::int32_t others; // the other files of the set beside the sequence data
};
KnWriterModel KnWriterModelOf(std::uint8_t model);

inline constexpr std::size_t kKnTrackStringCount = 151;
extern std::vector<std::uint8_t> KnRecordBuffer;                 // 0-2880
extern std::vector<std::uint8_t> ComposerNoteData2;              // the style programs' blocks
// The encoded tracks: composer p (file order), track t at p + 30 t.
extern std::array<std::vector<std::uint8_t>, kKnTrackStringCount> KnTrackStrings;
// p x 5 + t: -1 for a track with blocks of its own, else the track whose blocks it shares.
extern std::array<std::int16_t, kKnTrackStringCount> KnTrackShareMap;
extern std::uint8_t CompressionLevel;
extern std::int16_t StyleProgramBlockCount;
// Bar pointers 0-7 (4 bytes each) of track t of file composer p (0-11).
extern std::array<std::array<std::array<std::uint8_t, 33>, 6>, 13> KnBarPointers;

// Clears the writers' buffers, the compression level and its cuts, and the last set save's
// result.
void ResetKnWriterState();
bool SaveComposer(const std::string& extension);
std::int16_t PrepareKnComposerRecords();
std::int16_t BuildKnComposerBlocks();
// Encodes every composer track into KnTrackStrings (the first step of the block builder).
void EncodeKnComposers();
// The composer column of a file position in the style slot in memory.
int KnComposerSlot(int filePosition);
std::int32_t CountKnComposerBlocks(int bank, std::int32_t payload, std::int32_t limit);
std::uint8_t MapKnComposerToSlot(int filePosition, std::uint8_t model);
void UnifyKnTimeSignatures();
void ConvertKnComposerRecordToKn1000(std::size_t recordStart);
std::int16_t BuildStyleProgramBlocks();
// The bar length of a composer column counted at 96 per quarter; 0 for an unknown code.
std::int32_t KnColumnBarTicks(int column);

// ---- Composer track encoding (kn_composer_encode.cpp)

struct KnTrackParaRecord {
    int firstProgram = -1;
    int firstProgramData2 = -1;
    int firstProgramLengthLow = -1;
    int lastBend = -1;
    int lastModulation = -1;
    std::int32_t minorSearch = 0;
    std::int32_t seventhSearch = 0;
};
extern KnTrackParaRecord KnEncodeParas;
void ResetTrackParaRecord(KnTrackParaRecord& record);
// The tick up to which a track is padded with steps.
extern std::int32_t KnTrackEndTicks;
// -1 when the track was encoded into trackString (whole payloads), 0 when it has fewer than
// two events or no note (trackString untouched). Composer mode: style column partOrProgram,
// track 0-4; style-program mode: program partOrProgram.
std::int16_t EncodeKnComposerTrack(int partOrProgram, int track, std::vector<std::uint8_t>& trackString,
                                   bool styleProgram, std::int32_t payload);
// The string of an empty track: the steps, the end code, zero bytes; exactly one payload.
std::vector<std::uint8_t> KnEmptyTrackFiller(std::int32_t steps, std::int32_t payload);

// ---- Writers of the other files of a set (kn_memory_write.cpp; the panel memory and the
// sequencer files have writers of their own)

bool SaveSoundMemory(const std::string& extension);
bool SaveStylePrograms(const std::string& extension);

// ---- Pitch bends of a loaded set (kn_pitch_bend.cpp)

// Widens the stored bends of the loaded composers (StyleEvents) or style programs
// (ProgramEvents) to 14 bits by the set's bend range.
void ScaleKnPitchBends(EventList& events, std::uint8_t factor);
// The same for one style track.
void ScaleKnTrackPitchBends(int part, int slot);

// ---- Compression and memory info (kn_compress.cpp)

// mode 0 from the menu, -1 automatic; limit in blocks. True when the set fits or the option
// was switched off.
bool SetTechnicsCompression(int mode, std::int32_t limit);
void ShortenKnComposers(std::int32_t limit);
std::int32_t ShortenKnTrack(int p, int t, bool countOnly);
void SetKnPartLengths(int level);
void ShowTechnicsMemInfo();

// ---- What a style loses to fit the keyboard (kn_cuts.cpp)

// The most bars a composer holds.
inline constexpr int kKnMaxComposerBars = 31;
// The message texts that tell the cuts and a set too big for the memory.
inline constexpr std::size_t kKnTextComposerBars = 233;
inline constexpr std::size_t kKnTextComposerBarsCut = 234;
inline constexpr std::size_t kKnTextMemoryCuts = 235;
inline constexpr std::size_t kKnTextTrackCut = 236;
inline constexpr std::size_t kKnTextTooBig = 237;

// One cut: a composer column whose track (0-4; -1 the composer's own length) keeps its first
// keptTicks of fromTicks, and the notes it lost over its chord groups.
struct KnCut {
    enum class Why : std::uint8_t { ComposerBars, Memory };
    Why why;
    int column;
    int track;
    std::int32_t fromTicks;
    std::int32_t keptTicks;
    std::int64_t notes;
};
// The cuts of the last conversion not yet told, and of the last save's compression.
extern std::vector<KnCut> KnCuts;
// Drops the events of a composer track from keptTicks on, in every chord group; returns the
// notes dropped.
std::int64_t CutKnComposerTrack(int column, int track, std::int32_t keptTicks);
// A composer longer than kKnMaxComposerBars keeps its first half, halved again until it fits;
// the events behind go and the cut is recorded.
void FitKnComposerLength(int column);
// Records a cut of the compression; a track cut again keeps its first length and the shorter
// kept length.
void RecordKnTrackCut(int column, int track, std::int32_t fromTicks, std::int32_t keptTicks, std::int64_t notes);
// The lines that tell the recorded cuts of one kind ("" when there are none).
std::string KnCutsText(KnCut::Why why);
// What does not fit the memory and by how much: the blocks the count that refused the style
// found against the limit, and the composers that take the most.
std::string KnTooBigText(std::int32_t blocks, std::int32_t limit);
// Tells the composers cut to their most bars, once, and forgets them.
void TellKnComposerBarsCuts();

// ---- A converted style in the KN image (kn_composer_params.cpp)

// The record of a memory sound as the template of the style-name sound (empty: zero bytes).
extern std::vector<std::uint8_t> MemorySoundTemplate;
void WriteKnComposerParts(int slot, bool midiFileSource);
// A source part's name as a composer name of the destination (fixed names, then the rules).
std::string KnComposerPartName(const std::string& source, int slot);
void AdaptKnPartNotes(int slot);
// The header of track t of chord group g of a composer column as the keyboard plays it from
// the column's record: sound, bank, pan, sound flag, level (the drums take track 1's level).
void SetKnTrackHeaderFromRecord(int column, int g, int t);
void WriteKnStyleName();
void RefreshKnMemorySoundNames();
// 1 or 0: the sound flag of a KN sound (program and bank byte; 128-167 memory sounds).
std::uint8_t GetKnSoundFlag(int program, int bank);

// ---- Joining the program (technics_module.cpp)
void RegisterTechnicsModule();

}  // namespace qv
