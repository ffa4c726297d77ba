// State of the conversion engine: the part assignment and the source's part-role lists,
// the running track parameters of the Technics coders, the destination's ROM sound list,
// and the services of other subsystems that the engine calls back.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "convert/channel_levels.h"
#include "convert/track_params.h"
#include "state/program_state.h"
#include "state/refmap_state.h"
#include "common/sound_lists.h"
#include "model/records.h"

namespace qv {

// Destination part (0 to 32) -> source part that feeds it, 99 = none.
inline constexpr std::size_t kPartAssignmentSize = 33;
extern std::array<std::uint8_t, kPartAssignmentSize> PartAssignment;

// The source's part-role lists (entries counted from 1, 99 = none) and counts (mains,
// intros, fills, endings), set when the user chooses the source model.
extern PartRoleList SourceMainParts;
extern PartRoleList SourceIntroParts;
extern PartRoleList SourceFillParts;
extern PartRoleList SourceEndingParts;
extern std::array<std::uint8_t, 4> SourcePartRoleCounts;

// The running parameter values of the Technics composer decoder, coder and writer.
extern TrackParaRecord CurrentTrackParas;

// The destination's ROM sound list, one line per sound: program in columns 1-3, bank or
// bank LSB in 5-7, bank MSB in 9-11, then the name. Filled by the destination's module.
extern std::vector<std::string> SoundList;

// ---- State of neighbouring subsystems that the engine reads. Each belongs to the
// subsystem named beside it and is defined here only until that subsystem carries it.
extern bool IsPlaying;                                   // playback
// ---- end of the neighbouring state

// ---- State of neighbours that the conversion pipeline and the copy into the style buffer
// read or write; defined here until the subsystem named beside each carries it.
extern std::int16_t LowBassRoland;         // options: Roland bass notes into 24 to 35
extern std::int16_t StyleNameRow;          // destination loader: first byte of the style name in slot 0
extern std::int16_t ImportHasCasm;         // MIDI file import: the file carried CASM data
extern std::array<bool, 17> ImportPartFound;      // MIDI file import: parts found
// MIDI file import: the part came from a file that this program's export wrote for a Wersi
// Pegasus (its bank LSB is the Wersi bank).
extern std::array<bool, 17> ImportPartFromPegasusExport;
// Conversions the pipeline has started: a maker's question that comes once per conversion
// is asked again when this has moved on since it was asked.
extern std::uint32_t ConversionsStarted;
// The channels of the source file whose notes an import copied into the chord groups of each
// source part, one bit per channel: each such channel is one recording, and every chord group
// it serves holds the same notes of it (an SFF channel plays the major, minor and seventh
// chords from one set of notes, moved to each chord's tones). The import of `sourceModel`
// filled it; for another source model it holds nothing, and a source part without an entry
// keeps a recording of its own in each chord group. Each import of the model writes every
// part it reads: a row it leaves belongs to a part its import buffer does not hold.
struct ChannelRecordings {
    std::uint8_t sourceModel = 0xFF;
    std::vector<std::uint16_t> parts;   // [source part]

    void Record(std::uint8_t model, std::uint8_t part, std::uint16_t channels);
    // The recorded channel of the part (import of SourceModel) whose notes a note on `channel`
    // (0 to 15) belongs to, or -1. The SFF source converter moves the notes of effects sounds
    // eight channels down: a note on a channel the part's import did not read, eight below one
    // it read, belongs to that one.
    int RecordingOf(std::uint8_t part, int channel) const;
};
extern ChannelRecordings ImportChannelRecordings;

// Per source part, what the source converter recorded of its notes on channels 0 to 7 (the
// noise keys it moved there and the source's own notes, NoiseKeyChannels). A conversion clears
// each part's entry before its source tracks are converted.
struct NoiseKeyRecord {
    std::uint8_t sourceModel = 0xFF;
    std::vector<NoiseKeyChannels> parts;   // [source part]

    void Clear(std::uint8_t model, std::uint8_t part);
    // A note of `key` the converter leaves on `channel` (0 to 7) at `tick`: moved there, or the
    // source's own.
    void Note(std::uint8_t part, int channel, std::int32_t tick, int key, bool moved);
    // The part's entry for a conversion of SourceModel (ticks sorted); one that knows nothing
    // where another model wrote it.
    NoiseKeyChannels Of(std::uint8_t part) const;
};
extern NoiseKeyRecord SourceNoiseKeys;

// The notes of the source that a conversion leaves out, each note counted once however many
// copies of it are left out.
//
// No event carries the note of the source it was read from (the import, the converters and the
// regrouping copy, move and merge events), so a note left out is known by its source part, its
// recording and its tick. A note on a channel that the import shared among the chord groups
// (ImportChannelRecordings) is a note of that channel: its major, minor and seventh versions
// are one note. Any other note is a note of its chord group alone, as in a source that records
// its minor and seventh versions apart. Per part, recording and tick, the count takes the most
// notes one chord group left out: those the source side left out plus the most that one
// destination part left out, since the destination parts a source part feeds hold copies of
// the same notes. Two notes of one chord group at one tick are two notes; the versions of one
// note that different chord groups leave out are one.
class LeftOutNotes {
public:
    static constexpr int kSourceSide = -1;

    // A note of chord group `chordGroup` of source part `sourcePart`, left out on the source
    // side of the conversion or, after the copy into the style, in destination part
    // `destinationPart`.
    void Add(std::uint8_t sourcePart, std::uint8_t chordGroup, const MidiEvent& note,
             int destinationPart = kSourceSide);
    static constexpr int kEveryChordGroup = 256;

    // The notes left out, each note of the source once; with `counted`, only those of the
    // source parts it marks; only those the chord groups below `chordGroups` left out (a
    // destination that plays its other chord groups from its major one loses nothing there).
    std::int32_t Count(const std::array<bool, 256>* counted = nullptr, int chordGroups = kEveryChordGroup) const;
    // The notes of chord group `chordGroup` of source part `sourcePart` left out on the source
    // side or in destination part `destinationPart`: what that part lacks of its source.
    std::int32_t CountIn(std::uint8_t sourcePart, std::uint8_t chordGroup, int destinationPart) const;
    // Whether a note of chord group `chordGroup` of source part `sourcePart`, of channel
    // `channel`, at tick `time` on the pitch class of `key` (a converter may move a note by
    // octaves) was left out, on the source side or in any part.
    bool Holds(std::uint8_t sourcePart, std::uint8_t chordGroup, std::uint8_t channel, std::int32_t time,
               std::uint8_t key) const;
    // The recording a note of chord group `chordGroup` of source part `sourcePart`, on MIDI
    // channel `channel`, is known by: the channel the import shared among the chord groups, or
    // 16 + the chord group.
    static std::int16_t RecordingOf(std::uint8_t sourcePart, std::uint8_t chordGroup, std::uint8_t channel);
    // What CountIn counts, by the recording and tick each note is known by: how many notes
    // left out there.
    std::map<std::pair<std::int16_t, std::int32_t>, std::int32_t> CountsIn(std::uint8_t sourcePart, std::uint8_t chordGroup,
                                                                            int destinationPart) const;
    void Clear() {
        notes_.clear();
        keys_.clear();
    }

private:
    struct NoteKey {
        std::uint8_t part;
        std::int16_t recording;   // the shared channel, or 16 + the chord group
        std::int32_t time;
        auto operator<=>(const NoteKey&) const = default;
    };
    // How many notes of a key each chord group left out on the source side (kSourceSide) and
    // in each destination part.
    using Places = std::map<std::pair<std::uint8_t, int>, std::int32_t>;
    std::map<NoteKey, Places> notes_;
    // The notes by their pitch class too: (note, pitch class, chord group).
    std::set<std::tuple<NoteKey, std::uint8_t, std::uint8_t>> keys_;
};
// Notes that find no track of the destination (the regrouping, a destination without room
// for a track or a version): each place names the part, chord group and track in the error log.
extern LeftOutNotes NotesWithoutTrack;
// Notes that the fold of a surplus track into another leaves out: a note on a key the other
// track holds at that moment (the two would play it as one), or a note of the track folded
// into before its first program change; the error log names each fold.
extern LeftOutNotes NotesFolded;
// Notes that the note clean-up or the overlap repair of the conversion takes out: a note that
// starts on a key a note of its track strikes at that moment (two tracks brought together
// playing one drum at once, a note repeated within 6 ticks), and a note that cannot sound (no
// length, or a start after its part's end). The error log names the tracks.
extern LeftOutNotes NotesPlayedAsOne;
extern LeftOutNotes NotesThatCannotSound;
// Notes that the import of the source took out of its file (a note that repeats the key of a
// note of its track struck at that moment, a note of no length); kept from the import to the
// conversion, whose message counts those of the parts it takes.
extern LeftOutNotes NotesRemovedOnImport;
// Why a destination's own rules left notes out, in the user's words (a message text each, once):
// the message after the conversion gives them before its counts.
extern std::vector<std::string> LeftOutReasons;
// Style tracks (destination part, slot as the note clean-up names it) whose notes a maker's
// finishing replaced by those of the track they were copied from: what the clean-up took out
// of them is no loss, since the chords they served play the other track's notes.
extern std::set<std::pair<int, int>> StyleTracksReplaced;
// Notes that a source maker's track converter left out because the GS form has no sound for
// them (the noise keys of some MegaVoice guitars and basses); the converter names each track
// in the error log.
extern LeftOutNotes NotesWithoutSound;
// SFF channel records, one row of 24 per style part (rows above the style's parts hold
// what the MIDI file import read). Rows are added as the copy needs them.
inline constexpr std::size_t kCasmSlots = 24;
// What the pipeline asks of windows it does not own. An empty function: the import
// window's pattern box counts as checked; the song-to-style move does nothing. A move that
// answers false fails the conversion.
struct ConversionHooks {
    std::function<bool(std::uint8_t chordGroup)> ImportPatternChecked;   // F_ImportExport.ChkPattern(k)
    std::function<bool(std::uint8_t part, std::uint8_t track)> MoveStsTrackToTemp;
};
extern ConversionHooks ConversionNeighbours;
void ResetConversionNeighbourState();
// ---- end of the pipeline's neighbouring state

// What the engine asks of windows and subsystems it does not own. An empty function
// does nothing (a question then answers as noted).
struct EngineCallbacks {
    // The reference-map window's current map name; empty (no map) when not set.
    std::function<std::string()> CurrentMapName;
    std::function<void(const std::string& mode)> ApplyReferenceMap;
    // The style converter forgets its loaded source and its last play button.
    std::function<void()> ForgetConverterSource;
    // The play window rebuilds its temporary MIDI file.
    std::function<void()> NewMidifile;
    std::function<void()> ShowStyleInfo;
    std::function<void()> InitStyleEditor;
    // The low byte of a song-to-style part's length in bars; 0 when not set.
    std::function<int(std::uint8_t part)> StsPartLengthBars;
};
extern EngineCallbacks Engine;

// Clears every value above to its state before start-up and drops the callbacks.
void ResetConvertState();

}  // namespace qv
