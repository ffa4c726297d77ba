// Roland arranger styles: the .STL files of the E-96/86/66, E-600/500/300 and G-800/600
// (models 6 to 8) and the .STH files of the G-1000/EM-2000 and VA-7/76/5 (models 9 and 10).
// The file format and its table accessors, the native load and save, the import as a
// conversion source, the sound and drum mapping to GS, the ROM sound lists, the fixes of a
// converted style, the track sorting and the style database of the G-1000 and VA disks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv {

inline constexpr std::uint8_t kRolandE86Model = 6;
inline constexpr std::uint8_t kRolandE500Model = 7;
inline constexpr std::uint8_t kRolandG800Model = 8;
inline constexpr std::uint8_t kRolandG1000Model = 9;
inline constexpr std::uint8_t kRolandVaModel = 10;

inline bool IsRolandModel(std::uint8_t model) { return model >= kRolandE86Model && model <= kRolandVaModel; }

// ---- State (roland_state.cpp)

// Country and genre of the style in each style slot as the style database gives them: empty
// when no lookup was made, "undefine" when the database has no record of the style.
extern std::array<std::string, 3> StyleSlotCountries;
extern std::array<std::string, 3> StyleSlotGenres;
// The intro warning of the import has been shown in this run.
extern bool RolandIntroWarningShown;
// Set to WkOrientalKit whenever a program change is mapped for a GEM WK destination.
extern std::int16_t OrientalKitActive;
// Clears the state above.
void ResetRolandState();

// ---- File format (roland_format.cpp)

inline constexpr std::size_t kRolandHeaderBytes = 4096;     // the kept header
inline constexpr std::int32_t kRolandSthDataStart = 3242;
inline constexpr std::int32_t kRolandMaxPointer = 131072;
inline constexpr std::int32_t kRolandEmptyLength = 15;

// Table slot of a part type (0-5): 0, 1, 2, 4, 5, 7.
std::uint8_t RolandTableSlot(std::uint8_t partType);
// Table index 48 x track + 24 x level + 3 x slot + chord of a part type's track.
std::int32_t RolandTableIndex(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord);
// Start of the data area of a model: 3130, 3194 (G-800) or 3242 (.STH).
std::int32_t RolandDataStart(std::uint8_t model);

// The four table accessors on an image in the .STL layout; reads beyond the image give 0.
// GetRolandTrackPointer: -1 for an empty entry, a pointer below the lower bound (3130 while
// the destination model is below 8) or one above 131072.
std::int32_t GetRolandTrackPointer(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                   std::uint8_t track, std::uint8_t chord, std::int32_t* at = nullptr);
std::int32_t GetRolandTrackLength(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                  std::uint8_t track, std::uint8_t chord, std::int32_t* at = nullptr);
std::int32_t GetRolandTrackSize(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                std::uint8_t track, std::uint8_t chord, std::int32_t* at = nullptr);
std::int32_t GetRolandPartMeasure(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                  std::int32_t* at = nullptr);
// Rewrites an .STH header in place into the .STL layout (the image must hold 3242 bytes).
void MapRolandSthToStl(std::vector<std::uint8_t>& image);
// True when the file image, read as the given model's kind (.STL or .STH, not yet mapped),
// stops before its tables end or holds a track whose pointer and size reach past its last byte.
bool RolandImageIsCutShort(std::span<const std::uint8_t> image, std::uint8_t model);
// The first entry of an .STL-layout pointer table (an .STH file once mapped to it) whose
// track lies before the data area or has no end event within its data block (a block that
// ends with the file may end without one); -1 when every track the readers take ends where
// its block says.
std::int64_t RolandTrackWithoutEnd(std::span<const std::uint8_t> image, std::uint8_t model);
// Rearranges an .STL-layout header in place into the .STH layout.
void MapRolandStlToSth(std::vector<std::uint8_t>& image);
// The tied notes of a track whose events start at the pointer: for each event (counted from
// the pointer) the distance in Roland ticks from it to the last piece of its chain plus that
// piece's duration, as a note head with duration 255 reads it: the next event of the same key
// with bit 7 of its velocity set and a duration other than 255. -1 where the end event or the
// end of the image comes first. One pass from the back, so a track of any length costs one
// look at each event.
std::vector<std::int32_t> ResolveRolandTiedNotes(std::span<const std::uint8_t> image, std::size_t pointer);
// 120-tick Roland time <-> 192-tick style time, rounded half to even.
std::int32_t RolandToStyleTicks(double rolandTicks);
std::int32_t StyleToRolandTicks(double styleTicks);
// Little- and big-endian stores used by the writer and the track copies.
void PutU16LE(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value);
void PutU16BE(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value);
void PutU32LE(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value);

// ---- ROM sound list (roland_sounds.cpp)

std::string RolandRomSoundListName(std::uint8_t model);
// Reads the list of DestinationModel from the folder; false (logged, "quit" sent) when it
// cannot be read.
bool LoadRolandRomSoundList(const std::string& folder);
// Fills SoundList, SoundGroupStarts and the group names from a list text.
void ParseRolandRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model);
// The SoundList line of a sound key (program + 128 x variation + 32768 x selector): the
// first line that names it, -1 when none does.
std::int32_t FindRolandSoundIndex(std::int32_t key);
// While one lives, the lookups take SoundList as unchanged: a caller that asks for many keys
// in a row and changes no list line holds it.
class RolandSoundListHeld {
public:
    RolandSoundListHeld();
    ~RolandSoundListHeld();
    RolandSoundListHeld(const RolandSoundListHeld&) = delete;
    RolandSoundListHeld& operator=(const RolandSoundListHeld&) = delete;
};
std::int32_t GetRolandSoundKey(std::int32_t index);
// The number in columns first .. first + 2 (counted from 1) of a list line; 0 when blank.
std::int32_t RolandColumn(const std::string& line, std::size_t first);

// ---- Destination load (roland_load.cpp)

// The kept header of the current style slot (4096 bytes) and its store.
std::vector<std::uint8_t> RolandKeptHeader();
void StoreRolandKeptHeader(const std::vector<std::uint8_t>& header);
// Sets the Roland shape of the style model (parts, roles, name place).
void SetRolandPartLayout(std::uint8_t model);
// The template load's first-use items: sound list, kept header, buffer shape, channels.
void PrepareRolandDestination();
std::int16_t LoadRolandStyle();
std::int16_t LoadRolandStyleFile(const std::string& path);
// Steps 8 to 15 of the load on a file image (already in FileBuffer or given by a test).
std::int16_t LoadRolandImage(std::span<const std::uint8_t> image, const std::string& path);
std::int32_t GetRolandPartLength(std::uint8_t& part, std::span<const std::uint8_t> image);
// Reads the track at the pointer into the list; the event count (no end marker), 0 when the
// track holds no note.
std::int32_t LoadRolandTrack(std::span<const std::uint8_t> image, std::int32_t pointer, EventList& list,
                             std::int32_t length, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void CopyRolandTrack(std::uint8_t sourcePart, std::uint8_t sourceSlot, std::uint8_t destinationPart,
                     std::uint8_t destinationSlot, bool clear = false, bool swap = false);
void CopyRolandPartMeasure(std::uint8_t sourcePart, std::uint8_t destinationPart);
// Country and genre of a style from a record-file image (steps 16.1-16.2 of the load).
bool LookUpRolandStyleRecord(std::span<const std::uint8_t> database, const std::string& styleName,
                             std::string& country, std::string& genre);

// ---- Import (roland_read.cpp)

std::int16_t ImportRolandStyle(std::uint8_t& sourceModel);
std::int16_t ImportRolandStyleFile(std::uint8_t& sourceModel, const std::string& path);
// The import of a file image (no disk, no dialog but the wrong-format message).
std::int16_t ImportRolandImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image, bool stlName);
std::int16_t ImportRolandPart(std::span<const std::uint8_t> image, std::uint8_t part);
std::int32_t DecodeRolandTrack(std::span<const std::uint8_t> image, std::int32_t pointer, EventList& list,
                               std::int32_t partLength, std::int32_t size, std::uint8_t partType);

// ---- Mapping to GS and track defaults (roland_convert.cpp)

void MapRolandDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool soundMode = false);
void MapRolandSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
std::uint8_t MapRolandDrumNote(std::uint8_t kit, std::uint8_t selector, std::uint8_t& note);
std::uint8_t GetRolandDefaultPan(std::uint8_t track);
std::uint8_t GetRolandDefaultReverb(std::uint8_t track);
std::uint8_t GetRolandDefaultChorus(std::uint8_t track, std::int32_t program);

// ---- Fixes of a converted style and sorting (roland_fixes.cpp)

// Gives a track's first expression the level it should start at: in a main part, which loops,
// the one its walk ends with (the last expression, raised to 127 by a later program 61, lowered
// to three quarters once by a later program 27); in an intro, a fill or an ending, which play
// once, the one in force at its first note (the walk stops there). No useful result (False).
bool SetRolandTrackExpression(std::uint8_t part, std::uint8_t slot);
bool FixRolandBassPrograms(std::uint8_t part, std::uint8_t slot);
std::uint8_t GetRolandBassReplacement(std::uint8_t program);
void AdjustRolandProgramBanks(std::uint8_t part, std::uint8_t slot);
// A track that plays notes but sets no sound at tick 0 before its first one starts, in its
// file, with a program change of its header's sound (program 0 where it has none): the track
// gets that program change at its front, so that it plays the sound its file will give it.
// True when it was put.
bool PutRolandStartProgram(std::uint8_t part, std::uint8_t slot);
// Fits a sound (program, variation, selector; a drum kit on the drum track) to the
// destination's ROM list as the load fits a program change of the model's own file; the
// E-600/500/300 keeps it.
void FitRolandSoundToList(bool drum, int& program, int& variation, int& selector);
// With the low-bass option on, folds the notes of a bass track (the second track of each
// chord group) into 24 to 35; true when the track was a bass track and the option was on.
bool FoldRolandLowBass(std::uint8_t part, std::uint8_t slot);
void CopyRolandPart(std::uint8_t sourcePart, std::uint8_t destinationPart, bool pairFlag);
// The E-600/500/300 plays a Basic part from the tracks of its Advanced part: copies Advanced
// part `advanced` into the Basic part before it, and tells the notes of the Basic part's own
// source part that are gone.
void TakeBasicFromAdvanced(std::uint8_t advanced);
void SortRolandTracks(bool quiet, std::uint8_t model);
std::int32_t GetRolandEditorSound(std::uint8_t part, std::uint8_t slot);
// The program change a track plays its first note with, as an index into its events: the
// last one up to the first note's tick, one of that tick counting also where it stands
// behind the note. A track whose first note comes before any program change (or that has no
// note) is set to the sound of its first program change. -1 when it has none. The sound and
// bank a track's header holds are those of this one event.
std::ptrdiff_t RolandProgramAtFirstNote(std::span<const MidiEvent> events);

// ---- Writing (roland_write.cpp, roland_encode.cpp)

// What a build that fails tells: the limit of the format the style passes (for the log)
// and, for a file beyond the 131073 bytes a Roland style file holds, the bytes it would
// take and the first track that lies beyond them (style part, chord group, track).
struct RolandBuildFailure {
    std::string why;
    std::int32_t bytesNeeded = 0;
    std::uint8_t part = 0, chord = 0, track = 0;
};
// Builds the file image in SaveBuffer for DestinationModel; the file size, 0 when the style
// does not fit the format (failure says what did not fit).
std::int32_t BuildRolandStyleFile(RolandBuildFailure* failure = nullptr);
// The message of a failed build in the user's language: what does not fit and by how much
// (message text kRolandTooBigText with its fills), or another limit of the format after the
// heading kRolandLimitText.
std::string RolandBuildFailureText(const RolandBuildFailure& failure);
inline constexpr int kRolandLimitText = 219;
inline constexpr int kRolandTooBigText = 220;
bool SaveRolandStyle(std::string& extension);
void ShowRolandMemInfo();
void FillRolandSpareSlots(std::vector<std::uint8_t>& image);
// Places a track's data block at the data position of SaveBuffer and advances the position
// past it; a block that does not end within the 131073 bytes of a Roland style file is
// counted but not stored (false).
bool PlaceRolandBlock(std::int32_t& position, std::span<const std::uint8_t> block);
// Encodes one track at the data position of SaveBuffer; the data size, or -1 when the
// track does not fit the format's limits (why says which). A track that lies beyond the
// file's 131073 bytes is counted, not stored (see PlaceRolandBlock).
// With OptimizeSize a repeated main track may be written as its loop; mayShorten false keeps
// its whole length (the track that keeps its part's length).
std::int32_t EncodeRolandTrack(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord,
                               std::int32_t& position, std::string& why, bool mayShorten = true);
// The length in Roland ticks a track is written with before any loop shortening (its length
// entry, or longer where its events reach beyond it); -1 when it cannot be written.
std::int32_t PlannedRolandTrackLength(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord);
// The empty template of a model written by our own writer.
std::vector<std::uint8_t> BuildEmptyRolandTemplate(std::uint8_t model);

// ---- Style database (roland_database.cpp)

std::string MakeRolandDatabaseRecord(const std::string& fileName, const std::string& styleName,
                                     const std::string& country, const std::string& genre);
void UpdateRolandStyleDatabase(std::string folder, std::string fileName, std::string styleName, std::string country,
                               std::string genre);

// ---- Joining the program (roland_module.cpp)
void RegisterRolandModule();

}  // namespace qv
