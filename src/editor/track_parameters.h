// The style editor's track parameters: the edit-track table filled from the style, the
// sound of a track as a position in the destination's sound list and back, the writer of
// one parameter into every selected track (and into the style, per maker), the chord and
// key mute map text, and the baking of the playback values into the notes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/start_levels.h"

namespace qv {

struct EditTrackRecord;

// The three numbers of a sound-list line: program (columns 1-3), bank (5-7) and second
// bank (9-11); a column that holds no number reads as 0.
struct SoundLineNumbers {
    int program = 0;
    int bank1 = 0;
    int bank2 = 0;
};
SoundLineNumbers ReadSoundLineNumbers(const std::string& line);
// The number field of a line (its text up to the first blank) and the name after it.
std::string SoundLineNumberField(const std::string& line);
std::string SoundLineName(const std::string& line);

// A track's sound as a position in SoundList through the destination maker's lookup; 0 when
// the list does not hold it or the model has none.
std::int32_t GetEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track);
// The same lookup, -1 when the list holds no such sound (or the track has none set).
std::int32_t FindEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track);
// Writes the sound chosen in the track's edit-track record into its header, per maker.
void WriteEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track);

// Makes the edit-track table anew for the style in memory and fills every record.
void GetTrackParameters();

// A text box of the maker's page of track parameters: its caption and the parameter name it
// writes under.
struct EditorLevelBox {
    const char* caption;
    const char* tag;
};
// The level boxes the maker's page offers for the destination model, in page order.
std::vector<EditorLevelBox> EditorLevelBoxes(std::uint8_t model);

// The level a parameter name of the maker's page sets (the KN800 to KN2000 "Release" is the
// pan field's), if it is one.
std::optional<TrackLevel> EditorParameterLevel(const std::string& name);

// The levels the maker's page shows (its boxes and its effect switches) that the track plays:
// the KN800 to KN2000 release box shows the release, which is no level the player sends.
std::vector<TrackLevel> EditorShownLevels(std::uint8_t model);

// What a level box of the maker's page takes: a level from 0 to `highest` (a larger number is
// taken as `highest`), and whether the box may be left without a level ("not set": empty,
// "--" as the page shows it, or -1).
struct LevelBoxRange {
    int highest = 127;
    bool notSetAllowed = true;
};
// The range of the maker page's box that writes `tag`; nothing for a box that takes no level
// (the Kawai low limit is a note).
std::optional<LevelBoxRange> EditorLevelBoxRange(std::uint8_t model, const std::string& tag);

// The value a text typed into a level box gives: the level, -1 for "not set" where the box
// allows it, nothing for a text the box cannot take (letters, a negative number, no level
// where the box has no "not set").
std::optional<std::int16_t> ReadLevelBoxText(const LevelBoxRange& range, const std::string& text);

// A track of the style in memory: its part and its slot.
using PartSlot = std::pair<std::uint8_t, std::uint8_t>;

// Writes one parameter into every selected record of parts 0 to DestinationPartCount - 1 of
// the bank shown, and into the style as the maker keeps it. The value is a number as text,
// or for "Maps" 16 hexadecimal digits. A name the table does not know changes nothing.
// Returns how many records it wrote. A level the destination's file keeps once for several
// tracks goes into all of them; `sharedWith`, where given, receives those of them that are not
// selected, hold events and took a new value by it, each once.
int WriteEditParameter(const std::string& paraName, const std::string& paraValue, int bank = 0,
                       std::vector<PartSlot>* sharedWith = nullptr);

// The message that tells the user which tracks a level typed for the selected tracks changed
// with them (the tracks WriteEditParameter gave back), in the user's language: the model, the
// caption of the level's box, the tracks typed for and, part by part, the tracks changed with
// their chord groups. The empty text when there are none.
std::string SharedLevelMessage(std::uint8_t model, TrackLevel level, const std::string& caption,
                               std::vector<PartSlot> tracks);

// The map text of ticked chord types (0 to 34) and keys (0 to 11): 16 upper-case hex digits.
std::string GetMapBits(const std::array<bool, 35>& chords, const std::array<bool, 12>& keys);
// The group masks of the chord map: major, minor and 7th bits of ChordMuteLow and ChordMuteHigh.
struct ChordGroupMask {
    std::int32_t low = 0;
    std::int16_t high = 0;
};
ChordGroupMask ChordGroupMaskOf(int group);   // 0 major, 1 minor, 2 seventh

// Bakes every record's velocity offset, octave, quantise and shift into the note events of
// its track and sets them to 0. Positions are 32-bit; each track stays sorted by time.
void FixPlaybackParameters();

// Bakes only when the edit-track table was made for the destination model now chosen: a
// model change that closes the editor leaves the new model's style alone. Returns whether
// it baked.
bool FixPlaybackParametersOfTable();

// A note number as the editor shows it: "C 3" for 60, "C -2" for 0.
std::string NoteText(int note);

// Whether a sound-list line may go on a track: an SFF rhythm track (channels 9 and 10) plays
// drum and effect kits only (bank MSB 127 or 126); its channel is a drum channel on the device.
bool SoundFitsTrack(std::uint8_t model, const EditTrackRecord& record, std::int32_t soundIndex);

// ---- The sound selection window's decisions.
// The group the sound selection window shows (kept from one opening to the next).
extern std::int16_t CurrentSoundGroup;
// The group (index into SoundGroupStarts) that holds a sound-list index, searched from
// firstGroup: one less than firstGroup when the sound lies before it.
int SoundGroupOf(int soundIndex, int firstGroup = 0);
// The group of the new bank (groups bankFirst on, bankGroupCount of them) that matches the
// group shown before (in its bank starting at shownBankFirst): the same position when the
// names are alike, else the first similar name or keyword pair, else the bank's first.
int MatchGroupInBank(int shownGroup, int shownBankFirst, int bankFirst, int bankGroupCount);

// The sound list of the window per destination model: sounds stand in columns, filled top to
// bottom, then left to right; width and height in twips, wider where the numbers show.
struct SoundListShape {
    int columns = 2;
    int width = 0;
    int height = 0;
};
SoundListShape SoundListGeometry(int model, bool showNumbers, const std::string& sffDevice, const std::string& kawaiDevice,
                                 int oasMode);
// The text of a sound entry: the name, or with the numbers on the number fields as well
// (Solton, Ketron, Kawai and the Roland GS list the short fields; "255" shows as "000").
std::string SoundEntryText(int model, const std::string& line, bool showNumbers, const std::string& kawaiDevice, int oasMode);
// The position in the group list of a Korg i30-i50 group: the list leaves out the placeholder
// group 5, and for the i40/i50 group 7 as well. Other devices and groups up to 5 keep their number.
int KorgGroupPosition(int group, const std::string& deviceName);

}  // namespace qv
