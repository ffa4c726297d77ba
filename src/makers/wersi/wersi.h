// Wersi styles: Pegasus/Performer/PhonX (.STY, model 20), Pegasus2 and the "+" models (.STE,
// model 21) and the Open Art System (.STO, model 22). The file layouts, the part readers,
// the destination load and the import, the writer and the save, the sound lists and sound
// numbers, the track converters in both directions, the track sorting and the Pegasus2
// chord-type patterns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv {

inline constexpr std::uint8_t kPegasusModel = 20;
inline constexpr std::uint8_t kPegasus2Model = 21;
inline constexpr std::uint8_t kOasModel = 22;

inline bool IsWersiModel(std::uint8_t model) { return model >= kPegasusModel && model <= kOasModel; }
inline bool IsPegasusFamily(std::uint8_t model) { return model == kPegasusModel || model == kPegasus2Model; }

// ---- State (wersi_state.cpp)

// Scratch list of the track being gathered from the decoded events.
extern EventList WersiTrackEvents;
void ResetWersiModuleState();

// ---- File layout (wersi_format.cpp)

inline constexpr std::int32_t kStyHeaderBytes = 224;
inline constexpr std::int32_t kSteHeaderBytes = 200;
inline constexpr std::int32_t kStoHeaderBytes = 2768;
inline constexpr std::int32_t kWersiParaRows = 3073;   // ComposerParaTable bytes 0 to 3072
inline constexpr std::int32_t kWersiFileLimit = 32767; // .STY and .STE images
inline constexpr std::int32_t kWersiMergeLimit = 32256;
inline constexpr std::int32_t kMaxSteNoteLength = 4095;  // 12 bits of a .STE note record

std::int32_t WersiHeaderBytes(std::uint8_t model);
// The track slot of internal track t (0 to 7) in the numbering of the model's files; 0
// for any other track.
std::uint8_t GetWersiTrackSlot(std::uint8_t track, std::uint8_t model);
// The internal track of a file slot (the inverse); 0 outside 0 to 7.
std::uint8_t GetTrackOfWersiSlot(std::uint8_t slot, std::uint8_t model);
// File offsets of the low (program) and high (bank) byte of a slot's sound.
std::int32_t GetWersiSoundLowOffset(std::uint8_t slot, std::uint8_t model);
std::int32_t GetWersiSoundHighOffset(std::uint8_t slot, std::uint8_t model);
// Number of file parts of a model's file: 3, 4 or 10.
int WersiFilePartCount(std::uint8_t model);
// Offset of the first record of file part k from the directory; -1 when the directory
// entry lies outside the image.
std::int64_t GetWersiPartStart(std::span<const std::uint8_t> image, std::uint8_t model, int k);
// The sound number (Pegasus) or OAS sound code of internal track t read from a header image.
std::int32_t ReadWersiTrackSound(std::span<const std::uint8_t> header, std::uint8_t track, std::uint8_t model);
// The header bytes below the first record offset, as the loader checks them: false when
// the image is shorter than its header.
bool WersiHeaderComplete(std::span<const std::uint8_t> image, std::uint8_t model);

// ---- Part readers (wersi_read.cpp)

// What one decode of a file needs: the image, the file's model and the model of the
// buffer being filled (DestinationModel of the loader, the import's own model otherwise),
// and the first part of each role (intro, fill, ending) that the file parts start at.
struct WersiReadContext {
    std::span<const std::uint8_t> image;
    std::uint8_t fileModel = kPegasusModel;
    std::uint8_t targetModel = 0;   // 21: the .STE chord types go through unchanged
    std::uint8_t introBase = 4;
    std::uint8_t fillBase = 2;
    std::uint8_t endingBase = 6;
    std::int16_t barTicks = 768;
};
// Decodes every file part into ParsedTrackEvents (counting per key in TrackKeyEventCounts);
// the event count, or -1 with the reason in why for a file that cannot be read (a record,
// a directory entry or a length outside the file, a .STO tick count of 0, a length that
// does not fit). A .STE file's part lengths in bars go into barsOut (4 entries).
std::int32_t DecodeWersiFile(const WersiReadContext& context, std::string& why, std::vector<std::uint8_t>* barsOut = nullptr);
// ScanWersiTrackSounds: the events of one key into WersiTrackEvents (from index 0, the
// length-high word cleared); returns their number. insertSound: the header sound (a Pegasus
// sound number, or an OAS program-change value bank MSB x 16384 + LSB x 128 + program) put
// before the first note as a program change when the track has none before it; -1: none.
std::int32_t ScanWersiTrackSounds(std::int32_t key, std::int32_t count, std::int32_t insertSound,
                                  bool headerFromProgram = false);
// FindOasTableEntry: the OasSoundNames entry of an OAS sound code for internal track t;
// half 0 searches the XG part, any other the Wersi part; 0 when none is found.
std::int32_t FindOasTableEntry(std::int32_t code, std::uint8_t track, int half = 0);

// ---- Sound lists and sound numbers (wersi_sounds.cpp)

inline constexpr std::size_t kWersiSoundListEntries = 882;
inline constexpr std::size_t kOasListEntries = 740;
// LoadWersiRomSoundList: rom_peg.snd or rom_oas.snd of the folder into SoundList and the
// group tables; false (logged, quit sent) when the list cannot be read.
bool LoadWersiRomSoundList(const std::string& folder);
// Fills SoundList and the group tables from a list's text for the model; the number of
// lines it took (lines past the list's last entry are left out and logged).
std::int32_t ParseWersiRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model);
// The number in characters first .. first + 2 (counted from 1) of a list entry; -1 when
// the entry is too short or the characters are no number.
std::int32_t WersiListColumn(const std::string& entry, std::size_t first);
// FindOasSoundIndex: key = MSB x 65536 + LSB x 256 + program; the list index, or the first
// index of the mode's set (0 for XG, 603 for Wersi) after the "not found" message. An XG kit key (MSB 127) not found falls back to 0x7F0000.
std::int32_t FindOasSoundIndex(std::int32_t& key, std::uint8_t mode);
std::int32_t MapOasSoundCodeToIndex(std::int32_t code, std::uint8_t track, std::uint8_t mode);
std::int32_t MapOasSoundIndexToCode(std::int32_t index, std::uint8_t track, std::uint8_t mode);
// After a conversion into the Open Art System: a track that plays without a sound of its own
// (no program change before its first note) gets the first kit (drum tracks) or the first
// sound of the set of the mode, the place its file keeps for it.
void GiveOasTracksTheirDefaultSound(std::uint8_t mode);
// FindWersiSoundIndex: the SoundList index of a Pegasus sound number, -1 when none.
std::int32_t FindWersiSoundIndex(std::int32_t sound);
// MapGmSoundToWersi: the Pegasus sound of a GS sound and the octave shift it needs.
std::int32_t MapGmSoundToWersi(std::int32_t sound, std::int16_t& transposition);
// MapGsSoundToOas: MSB x 16384 + LSB x 128 + program of a GS sound.
std::int32_t MapGsSoundToOas(std::int32_t sound);
// MapWersiSoundToGm: GM program + 128 x variation of a Pegasus sound (256-383 fold to
// 0-127, also in the caller's variable) and its octave shift.
std::int32_t MapWersiSoundToGm(std::int32_t& sound, std::int16_t& shift);
std::int32_t MapWersiKitToGs(std::int32_t kit);
std::uint8_t MapWersiDrumNote(std::int32_t kit, std::uint8_t note);
std::int32_t MapGsKitToWersi(std::int32_t kit);
std::uint8_t MapGsDrumNoteToWersi(std::uint8_t note, std::int32_t kit);

// ---- Track converters (wersi_convert.cpp)

// The Pegasus plays its sounds and kits at strengths of their own: a conversion into a Pegasus
// style gives a note of a GS sound (program + 128 x bank) the velocity the Pegasus sound plays
// it as loud at: the sound's level (in tenths: 6 for a piano, which the Pegasus plays louder,
// 14 for a GS 62 brass) and then the Pegasus velocity curve, on which a soft note plays softer
// than on the General MIDI curve (v x (1 + (127 - v) / 200)).
std::int32_t PegasusSoundLevel(std::int32_t gsSound);
std::uint8_t PegasusSoundVelocity(std::int32_t gsSound, std::uint8_t velocity);
// The GS velocity a Pegasus sound (its sound number; gsSound, its GS counterpart) plays a
// velocity as: a soft note plays louder, the sounds 16 and 18 at half their velocity, the GS
// guitars 24 and 26 at eight tenths. Without gsSound: MapWersiSoundToGm's.
std::int32_t PegasusVelocityAsGs(std::int32_t wersiSound, std::int32_t gsSound, std::int32_t velocity);
std::int32_t PegasusVelocityAsGs(std::int32_t wersiSound, std::int32_t velocity);
// The conversion gives each note of a Pegasus sound track its velocity before the copy and
// marks it in the note's spare byte (kPegasusVelocityMark | the velocity). The copy carries a
// channel's level into its notes' velocities as a factor; on the Pegasus curve a factor of a
// velocity is another loudness. Once part `part` is copied, each marked note takes the
// Pegasus velocity that plays as loud as its given velocity moved by that factor, and the
// marks are cleared. (The end of the conversion does so for every part.)
inline constexpr std::uint8_t kPegasusVelocityMark = 0x80;
void CarryPegasusLevelsThroughItsCurve(std::uint8_t part);
// A .STY file keeps a velocity's bits 2 to 6: the velocities it holds are the multiples of 4
// from 4 to 124, and the writer drops the lower bits. A conversion into a Pegasus (.STY) style
// gives every note of the style buffer the one of them that plays nearest to its velocity in
// loudness (a sound track's on the Pegasus curve of its sound in force, a kit key's on the
// kit's): the style converted plays as its file will play it, where the writer alone would
// take up to 3 off a velocity (a soft note's 7 played as 4, 10 dB softer).
inline constexpr std::int32_t kStyVelocityStep = 4;
void PutPegasusVelocitiesOnTheStyGrid();
// The velocity of a GS drum key of GS kit `gsKit` on the Pegasus kit: the keys its kits play
// louder (cymbals, latin percussion, the brush snares) come down.
std::uint8_t PegasusDrumVelocity(std::int32_t gsKit, std::uint8_t key, std::uint8_t velocity);

// The GS velocity a Pegasus kit key plays a velocity as: its toms, latin percussion and
// cymbals louder.
std::uint8_t PegasusDrumVelocityAsGs(std::uint8_t key, std::uint8_t velocity);

void MapWersiDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                       bool applyMap = false);
void MapWersiSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool applyMap = false);
void MapGmDrumTrackToWersi(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                           bool applyMap = false);
void MapGmSoundTrackToWersi(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                            bool applyMap = true);

// ---- Load and import (wersi_load.cpp)

void SetWersiPartLayout(std::uint8_t model);
void PrepareWersiDestination();
// LoadWersiStyle: template, reference or user load into the style buffer.
bool LoadWersiStyle();
bool LoadWersiStyleFile(const std::string& path);
bool LoadWersiImage(std::span<const std::uint8_t> image, const std::string& path);
// ImportWersiStyle: asks for a file and reads it into the import buffer.
bool ImportWersiStyle(std::uint8_t model);
bool ImportWersiStyleFile(std::uint8_t model, const std::string& path);
bool ImportWersiImage(std::uint8_t model, std::span<const std::uint8_t> image);
// The import's shapes of a source model (what the converter's source set-up gives).
void SetWersiSourceLayout(std::uint8_t model);

// ---- Writer and save (wersi_write.cpp, wersi_save.cpp)

// The header a file slot keeps for internal track t: main A's, with the sound of the last
// part that plays the track where main A hardly plays it (fewer than 2 events). On the Open
// Art System, which keeps no program change, the slot's sound is the one the track starts
// with (its last program change at tick 0, else its header's).
TrackHeader WersiSlotHeader(std::uint8_t track);
void FillWersiHeader(std::uint8_t model);
void InsertWersiProgramChanges();
// Puts a controller at the start of every track whose level, pan, effect or tone setting
// the file's slot settings would not give it back (the file keeps one of each per slot,
// main A's, and no expression, resonance or brightness at all).
void InsertWersiTrackSettings();
std::int32_t WritePegasusParts();
std::int32_t WritePegasus2Parts();
std::int32_t WriteOasParts();
// What the last .STY or .STE write could not put into the file: a style over the file's
// 32767 bytes is written with fewer chord types and shorter mains, or refused; a .STE note
// is at most 4095 ticks long.
struct WersiFileCut {
    bool cut = false;                   // written with fewer chord types or shorter mains
    bool refused = false;               // too big even so: no file
    std::int32_t needed = 0;            // bytes of the whole style
    std::int32_t written = 0;           // bytes of the last image built (the file's, when one is written)
    std::uint8_t keptChordTypes = 0xFF; // bit c: chord type c is in the file
    std::int32_t mainBars = 0;          // the mains cut to this many bars; 0: not cut
    bool fillsCut = false;              // .STY: main B and the fills end with main A too
    std::int64_t notesInStyle = 0;      // notes of the style, and how many of them the file lacks
    std::int64_t notesLeftOut = 0;
    std::int32_t longNotes = 0;         // .STE notes longer than kMaxSteNoteLength, and their parts
    std::vector<std::uint8_t> longNoteParts;
};
extern WersiFileCut WersiWriterCut;
// The message texts a save tells a cut or refused style with (in the user's language).
inline constexpr std::size_t kWersiShortenedText = 248;
inline constexpr std::size_t kWersiChordTypesText = 249;
inline constexpr std::size_t kWersiMainsCutText = 250;
inline constexpr std::size_t kWersiMainsAndFillsCutText = 251;
inline constexpr std::size_t kWersiRefusedText = 252;
inline constexpr std::size_t kSteLongNotesText = 253;
// Builds the whole file image of the style into SaveBuffer without changing the style in
// memory; its length, or 0 with the reason in why when the style does not fit the format.
std::int32_t BuildWersiImage(std::string& why);
bool SaveWersiStyle();
void ShowWersiMemInfo();
// The empty template of a model, written by the writer (one empty bar of 4/4 at 120).
std::vector<std::uint8_t> BuildEmptyWersiTemplate(std::uint8_t model);

// ---- Sorting and chord types (wersi_sort.cpp)

void SortWersiTracks(std::int16_t silent, std::uint8_t model);
bool MoveWersiTrackToFreeSlot(std::uint8_t part);
void FillWersiChordPatterns();
std::uint8_t AdaptNoteToChordType(std::uint8_t note, std::uint8_t chordType);

// ---- The end of a conversion into a Wersi style (wersi_finish.cpp)

// The header bytes of the slots, the level of loud and soft sounds, the sustain switches;
// for a Pegasus2 style the chord types and the fill loop; for both Pegasus models the
// shorter main (and Pegasus2 fill) played again up to the longer length.
void FinishWersiConversion(std::uint8_t model);
// The last step of a conversion into a Wersi style, after its track sort: the converted style
// plays what its file will play. The settings a track's slot does not give it back (and those
// the player leaves to the file: expression, effects, tone) go in front of the track as the
// save would write them.
void SettleWersiConversion(std::uint8_t model);

// ---- Joining the program (wersi_module.cpp)
void RegisterWersiModule();

}  // namespace qv
