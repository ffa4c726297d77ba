// Solton MS 3/4/5 (model 23, read only), MS 40/50/60/100 (24), Ketron X1/X4 (25), SD1 (26)
// and XD9/XD3 (27) pattern files (.PAT): the file format in both directions, the native load
// and save, the import as a conversion source, the sound maps in both directions, the ROM
// sound lists, the finishing of a conversion and the track sorting.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv {

inline constexpr std::uint8_t kSoltonMs5Model = 23;
inline constexpr std::uint8_t kSoltonMs50Model = 24;
inline constexpr std::uint8_t kKetronX1Model = 25;
inline constexpr std::uint8_t kKetronSd1Model = 26;
inline constexpr std::uint8_t kKetronXd9Model = 27;

inline bool IsSoltonFamilyModel(std::uint8_t model) { return model >= kSoltonMs5Model && model <= kKetronXd9Model; }
inline bool IsKetronModel(std::uint8_t model) { return model >= kKetronX1Model && model <= kKetronXd9Model; }
inline bool IsSoltonModel(std::uint8_t model) { return model == kSoltonMs5Model || model == kSoltonMs50Model; }

// ---- State (solton_state.cpp)

// Events per pattern key (part x 24 + chord variant x 8 + key track) of the last parse.
extern std::array<std::int32_t, 641> PatternTrackEventCounts;
// The first 1024 bytes of the pattern file being read (zeros past a shorter file).
extern std::vector<std::uint8_t> PatternHeaderCopy;
// The destination style's end-of-fill crash (header option and velocity).
extern bool FillEndCrashFlag;
extern std::uint8_t FillEndCrashVelocity;
// The same option of the file being imported.
extern bool FillCrashFlag;
extern std::uint8_t FillCrashVelocity;
// The GS kit remembered by the MS 3/4/5 drum converter.
extern std::uint8_t LastMs5DrumKit;
// The 4-byte records an SD1 file holds in front of its pattern data.
extern std::vector<std::uint8_t> Sd1ExtraBlock;
// ConversionsStarted when the block was loaded: it belongs to that style only, so a style
// converted since is saved without it.
extern std::uint32_t Sd1BlockConversion;
// The X1 bank-2 warning has been shown in this run.
extern bool SoltonBankWarningShown;
// The MS 40/50 user-bank warning has been shown in this run.
extern bool Ms50UserBankWarningShown;
// The Ketron drum converter's question about a kit it does not know: whether it was asked
// and whether the user chose to drop such tracks. It is asked once per import, conversion
// and destination load: the import and the loader clear it, and a conversion the engine
// started since the last question clears it too (KetronKitConversion keeps which one).
extern bool KetronKitWarningShown;
extern bool KetronKitRejected;
extern std::uint32_t KetronKitConversion;
void ClearKetronKitQuestion();
// The MS 40/50 plays every part's drums on one kit, the style's (that of the first drum track
// that plays, at its first note): the GS kit the conversion numbered `conversion`
// (ConversionsStarted) mapped it from, -1 before that track was mapped.
struct Ms50StyleDrumKit {
    std::uint32_t conversion = 0;
    std::int32_t gsKit = -1;
};
extern Ms50StyleDrumKit Ms50StyleGsKit;

void ResetSoltonState();

// ---- Pattern file format (solton_format.cpp)

struct PatternLayout {
    std::uint8_t model = 0;
    std::size_t nameLength = 0;
    std::size_t tempoAt = 0;
    std::size_t signatureAt = 0;
    std::size_t dataStart = 0;   // SD1: before the SD1 block
    std::uint8_t parts = 0;
    std::uint8_t tracksPerChord = 0;
};
PatternLayout SoltonLayout(std::uint8_t model);

// The 16-bit sum of the bytes from offset 7 to the end.
std::uint16_t SoltonChecksum(std::span<const std::uint8_t> image);
// Stores the checksum of the image at offsets 5 and 6.
void StoreSoltonChecksum(std::span<std::uint8_t> image);

// Time signature byte: numerator in the low nibble, bit 7 for eighth-note beats.
TimeSignature SoltonSignatureOf(std::uint8_t code);
std::uint8_t SoltonSignatureCode(const TimeSignature& signature);

// The key track of a file track and the other way round (MS 40/50 and Ketron numbering).
std::uint8_t KeyTrackOfFileTrack(std::uint8_t model, std::uint8_t fileTrack);
// The style track slot of a key track for a destination model.
std::uint8_t SlotOfKeyTrack(std::uint8_t destinationModel, std::uint8_t keyTrack);
// The key track a style track slot holds (inverse of SlotOfKeyTrack).
std::uint8_t KeyTrackOfSlot(std::uint8_t model, std::uint8_t slot);

// Length of the SD1 block in an SD1 image (4-byte records from 327 up to the first 0xE0).
std::size_t Sd1BlockLength(std::span<const std::uint8_t> image);
// Whether the file holds its whole pattern data: the data start and the section lengths of
// its directory fit inside it. A file cut short fails; MS 3/4/5 files have no directory.
bool SoltonFileComplete(std::span<const std::uint8_t> image, std::uint8_t model);

// The note a reader gives a stored accompaniment note in one chord variant of a part, given
// which of the part's variants the record serves; seventhRule: the track takes the seventh
// variant's lowering of a C (MS 40/50 key tracks 2-4, Ketron key tracks 3-6).
std::uint8_t SoltonReadNote(std::uint8_t note, int variant, bool servesMajor, bool servesMinor, bool seventhRule);

// Decodes the pattern data of the image (model 23 to 27) into ParsedTrackEvents (the key in
// LengthHigh, the note length in LengthLow) and PatternTrackEventCounts; returns the number
// of events. Times are ticks from the start of each part. Any bytes are taken.
std::int32_t ParseSoltonPattern(std::span<const std::uint8_t> image, std::uint8_t model);
// The indexes of the parsed events of a pattern key, in list order, from the index the last
// parse built; false when ParsedTrackEvents is no longer the list that parse made.
bool ParsedEventsOfKey(std::int32_t key, std::span<const std::int32_t>& indexes);

// The sound word (bank x 128 + program) of a part and key track from a header image laid
// out for the model; part roles of the current destination decide the MS 40/50 record.
std::int32_t SoundWordOfTrack(std::span<const std::uint8_t> header, std::uint8_t model, std::uint8_t part,
                              std::uint8_t keyTrack);
// The same from ComposerParaTable slot 0 (the kept header).
std::int32_t SoundWordOfTrack(std::uint8_t model, std::uint8_t part, std::uint8_t keyTrack);

// The section writers: the pattern data of the style buffer into SaveBuffer behind the
// header; return the file length, 0 when the style does not fit the file (logged).
std::int32_t WriteMs50Sections();
std::int32_t WriteKetronSections();

// Events the last run of a section writer left out because the pattern coding cannot hold
// them (times, tempo steps, banks, notes of the second drum track).
extern std::int32_t SoltonEventsLeftOut;
// The first section the last run of a section writer could not write because its data
// outgrow the 16-bit length of its directory entry (parts 0 when none), and its bytes.
struct SoltonOversizeSection {
    std::uint8_t firstPart = 0;
    std::uint8_t parts = 0;
    std::size_t bytes = 0;
};
extern SoltonOversizeSection SoltonSectionTooBig;
// The most bytes a section's directory entry can give.
inline constexpr std::size_t kSoltonMaxSectionBytes = 0xFFFF;

// The largest file image a save makes.
inline constexpr std::size_t kSoltonMaxFileBytes = 98305;

// ---- Load and import (solton_load.cpp)

// The part-role lists, part count and name length of a destination model 24 to 27.
void SetSoltonPartLayout(std::uint8_t model);
// The template-mode set-up of a destination model (sound list, buffer shape, header table).
void PrepareSoltonDestination();
// LoadSoltonStyle: template, reference or user load; -1 loaded, 0 not.
std::int16_t LoadSoltonStyle();
std::int16_t LoadSoltonStyleFile(const std::string& path);
// Steps 7 to 14 of the load on a file image; -1 loaded, 0 not.
std::int16_t LoadSoltonImage(std::span<const std::uint8_t> image, const std::string& path);
// ImportSoltonStyle: asks for a file and reads it into the import buffer.
std::int16_t ImportSoltonStyle(std::uint8_t sourceModel);
std::int16_t ImportSoltonStyleFile(std::uint8_t sourceModel, const std::string& path);
std::int16_t ImportSoltonImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image);
// Copies the parsed events of one key into the list; destinationSlot >= 0 for the native
// load (the destination branch). Returns their number, 0 when the key holds no note.
std::int32_t ScanSoltonTrackSounds(std::int32_t key, std::int32_t count, EventList& out, int destinationSlot,
                                   std::span<const std::uint8_t> header, std::uint8_t fileModel);

// ---- Save (solton_save.cpp)

bool SaveSoltonStyle();
// What a save says of parts whose events reach past the last time a pattern file holds:
// which parts and by how many bars (language texts 240 and 241); empty when the style fits.
std::string SoltonPartsTooLong();
// What a save says of a style whose pattern data outgrow a section (language text 242).
std::string SoltonSectionTooBigText();
// A language text with %1, %2, ... replaced by the values in their order.
std::string FillInSoltonText(std::string text, std::initializer_list<std::string> values);
// Header, program changes and pattern data of the style into SaveBuffer; the file length,
// 0 when nothing can be written (model 23, or a style too big for the file).
std::int32_t BuildSoltonImage();
void BuildSoltonHeader(std::uint8_t model);
void InsertSoltonProgramChanges();
std::int16_t AverageTrackChorus(std::uint8_t track);
std::int16_t AverageTrackReverb(std::uint8_t track);
// The levels the pattern header keeps for a track of the style in memory, as a load gives
// them back to every part-track: the volume and pan the first part-track that plays it
// starts with, the mean reverb and chorus of those that play it (MS 40/50: in steps of 8,
// the drum track centred and dry). A volume or pan no part-track sets is -1: the header
// keeps the template's byte (an MS 40/50 pan: 0).
struct SoltonTrackMix {
    std::int16_t volume = 0;
    std::int16_t pan = 0;
    std::int16_t reverb = 0;
    std::int16_t chorus = 0;
};
SoltonTrackMix SoltonHeaderMix(std::uint8_t track);
// The MS 40/50 drum kit, one for the style: the one the first drum track that plays starts
// its first note with.
std::int32_t Ms50StyleKit();
void ShowSoltonMemInfo();
// The empty template of a model 23 to 27 written by our own writer.
std::vector<std::uint8_t> BuildEmptySoltonTemplate(std::uint8_t model);

// ---- Sound lists (solton_sounds.cpp)

std::string SoltonRomSoundListName(std::uint8_t model);
bool LoadSoltonRomSoundList(const std::string& folder);
void ParseSoltonRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model);
std::int32_t FindSoltonSoundIndex(std::int32_t key);

// ---- Sound tables (solton_sound_map.cpp)

std::int32_t MapKetronSoundToGm(std::int32_t sound, std::int16_t& octaveShift);
std::int32_t MapKetronKitToGs(std::int32_t sound);
std::int32_t MapKetronDrumNoteToGs(std::int32_t note, std::int32_t kit);
std::int32_t MapMs50SoundToGm(std::int32_t sound, std::int16_t& octaveShift);
std::uint8_t MapMs50KitToGs(std::int32_t kit);
std::uint8_t MapMs50DrumNoteToGs(std::uint8_t note);
std::int32_t MapGsKitToMs50(std::int32_t kit);
std::int32_t MapGsKitToKetron(std::int32_t kit, std::uint8_t model);
std::uint8_t MapGsDrumNoteToSolton(std::uint8_t note, std::int32_t kit);
std::int32_t MapGsSoundToSolton(std::int32_t key, std::uint8_t track, bool ketron, std::int16_t& octaveShift,
                                std::int16_t& fixedNote);

// ---- Track converters (solton_convert.cpp)

void MapMs5DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void MapMs5SoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                      bool keepNotes);
void MapMs50DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void MapMs50SoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                       bool keepNotes);
void MapKetronDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        std::int32_t initialKit = 0);
void MapKetronSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                         bool keepNotes);
// A Solton or Ketron keyboard plays some drum instruments louder than a GS kit: the factor the
// conversion gives the velocity of GS drum key `key` on GS kit `kit` (cymbals below the
// orchestra kit, the brush kit's kicks and snares, the triangles below the SFX kit).
double SoltonDrumVelocityFactor(std::uint8_t key, std::int32_t kit);
// It plays some sounds at another strength too: the velocity, in tenths, the conversion gives a
// note of GS sound `gsSound` (program + 128 x bank) saved at key `savedKey` (pianos and synth
// basses softer, guitars, reeds and pipes louder, the high keys of GS 16/28 softer).
int SoltonSoundVelocityTenths(std::int32_t gsSound, std::uint8_t savedKey);
void MapGmDrumTrackToSolton(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                            bool keepVelocity);
void MapGmSoundTrackToSolton(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                             bool keepVelocity);

// ---- Finishing a conversion and sorting (solton_finish.cpp, solton_sort.cpp)

void FitTracksToMs50();
void MapSoltonTrackSounds();
// The velocity a Ketron keyboard plays a note of a sound track at (a soft note louder): what the
// import of its styles gives the notes.
std::uint8_t RaiseVelocity(std::uint8_t v);
void FinishSoltonConversion(std::uint8_t sourceModel);
bool ExtractFillEndCrashes();
void SortSoltonTracks(bool quiet, std::uint8_t model, std::uint8_t firstPart, std::uint8_t lastPart);
// A track's program changes move to the start of their 4-tick step, ahead of the step's other
// events, and the last of a step's is kept (the others become removed events): what the
// pattern data plays.
void MoveProgramChangesToStepStarts();
// A track's controllers and pitch bends move to the start of their step, ahead of the step's
// notes, in their own order; on the MS 40/50 a controller coded in 6 bits takes an even value.
void MoveControllersToStepStarts();

// ---- Joining the program (solton_module.cpp)
void RegisterSoltonModule();

}  // namespace qv
