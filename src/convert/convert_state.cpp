/*
 * Holds the state that import and conversion share, and puts much of it back to its start values
 * between runs. An import records which channels each source part was recorded on and which notes
 * are moved noise keys; both records belong to one source model and answer as empty once
 * SourceModel differs. The left-out note tallies use the channel record to recognise one recorded
 * note in several chord groups, so channels must be recorded before notes are added or looked up.
 */
#include "convert/convert_state.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {
// Serves both the initial values and the reset, so the four role lists start every run filled with
// kUnusedPart, not with zeros.
PartRoleList UnusedRoleList() {
    PartRoleList list;
    list.fill(kUnusedPart);
    return list;
}
}  // namespace

std::array<std::uint8_t, kPartAssignmentSize> PartAssignment{};
PartRoleList SourceMainParts = UnusedRoleList();
PartRoleList SourceIntroParts = UnusedRoleList();
PartRoleList SourceFillParts = UnusedRoleList();
PartRoleList SourceEndingParts = UnusedRoleList();
std::array<std::uint8_t, 4> SourcePartRoleCounts{};
TrackParaRecord CurrentTrackParas;
std::vector<std::string> SoundList;

bool IsPlaying = false;

EngineCallbacks Engine;

std::int16_t LowBassRoland = kFalse;
// Starts with one empty name, and the reset brings back that single entry, not an empty list.
std::vector<std::string> StyleSlotNames(1);
std::int16_t StyleNameRow = 0;
std::int16_t ImportHasCasm = kFalse;
std::array<bool, 17> ImportPartFound{};
std::array<bool, 17> ImportPartFromPegasusExport{};
std::uint32_t ConversionsStarted = 0;
ChannelRecordings ImportChannelRecordings;
NoiseKeyRecord SourceNoiseKeys;
LeftOutNotes NotesWithoutTrack;
LeftOutNotes NotesFolded;
LeftOutNotes NotesPlayedAsOne;
LeftOutNotes NotesThatCannotSound;
LeftOutNotes NotesRemovedOnImport;
std::vector<std::string> LeftOutReasons;
std::set<std::pair<int, int>> StyleTracksReplaced;
LeftOutNotes NotesWithoutSound;

ConversionHooks ConversionNeighbours;

void ResetConversionNeighbourState() {
    StyleSlotNames.assign(1, std::string());
    StyleNameRow = 0;
    ImportHasCasm = kFalse;
    ImportPartFound.fill(false);
    ImportPartFromPegasusExport.fill(false);
    ConversionsStarted = 0;
    ConversionNeighbours = ConversionHooks{};
}

// Ends by calling ResetConversionNeighbourState, which can also be called alone to keep the role
// lists, sounds and note tallies.
void ResetConvertState() {
    PartAssignment.fill(0);
    SourceMainParts = UnusedRoleList();
    SourceIntroParts = UnusedRoleList();
    SourceFillParts = UnusedRoleList();
    SourceEndingParts = UnusedRoleList();
    SourcePartRoleCounts.fill(0);
    CurrentTrackParas = TrackParaRecord{};
    CurrentTrackParas.Group9 = 0;
    SoundList.clear();
    IsPlaying = false;
    Engine = EngineCallbacks{};
    ImportChannelRecordings = ChannelRecordings{};
    SourceNoiseKeys = NoiseKeyRecord{};
    NotesWithoutTrack.Clear();
    NotesFolded.Clear();
    NotesPlayedAsOne.Clear();
    NotesThatCannotSound.Clear();
    StyleTracksReplaced.clear();
    NotesRemovedOnImport.Clear();
    NotesWithoutSound.Clear();
    ResetConversionNeighbourState();
}

void ChannelRecordings::Record(std::uint8_t model, std::uint8_t part, std::uint16_t channels) {
    // Another model's import has filled the parts for its own notes.
    if (model != sourceModel) parts.clear();
    sourceModel = model;
    // Parts skipped over get an empty mask, which reads as no channel recorded.
    if (parts.size() <= part) parts.resize(static_cast<std::size_t>(part) + 1, 0);
    parts[part] = channels;
}

// Has to run for a part before its notes are recorded: it makes the entry that Note fills and
// drops what an earlier import left there.
void NoiseKeyRecord::Clear(std::uint8_t model, std::uint8_t part) {
    if (model != sourceModel) parts.clear();
    sourceModel = model;
    if (parts.size() <= part) parts.resize(static_cast<std::size_t>(part) + 1);
    parts[part] = NoiseKeyChannels{};
}

void NoiseKeyRecord::Note(std::uint8_t part, int channel, std::int32_t tick, int key, bool moved) {
    if (part >= parts.size()) return;
    NoiseKeyChannels& entry = parts[part];
    // Set before the channel test, so a part whose notes all lie above channel 7 still counts as
    // known, with empty lists.
    entry.known = true;
    if (channel < 0 || channel > 7) return;
    (moved ? entry.moved : entry.own)[static_cast<std::size_t>(channel)].emplace_back(tick, key);
}

// Returns a copy and sorts only that, because OriginOf needs sorted lists while Note appends in
// the order of arrival.
NoiseKeyChannels NoiseKeyRecord::Of(std::uint8_t part) const {
    if (sourceModel != SourceModel || part >= parts.size()) return {};
    NoiseKeyChannels entry = parts[part];
    for (auto* ticks : {&entry.moved, &entry.own})
        for (auto& t : *ticks) std::sort(t.begin(), t.end());
    return entry;
}

// The channel itself wins over the one eight above. With mask 0x0400, channels 10 and 2 both give
// 10, and channel 5 gives -1.
int ChannelRecordings::RecordingOf(std::uint8_t part, int channel) const {
    if (sourceModel != SourceModel || part >= parts.size() || channel < 0 || channel > 15) return -1;
    const auto read = [this, part](int c) { return (parts[part] >> c & 1) != 0; };
    if (read(channel)) return channel;
    if (channel < 8 && read(channel + 8)) return channel + 8;
    return -1;
}

std::int16_t LeftOutNotes::RecordingOf(std::uint8_t sourcePart, std::uint8_t chordGroup, std::uint8_t channel) {
    const int recorded = ImportChannelRecordings.RecordingOf(sourcePart, channel & 0x0F);
    // Real recordings are 0 to 15, so 16 and up cannot collide with them. A note with no known
    // recording is thus kept apart per chord group, while groups filled from one recording share a
    // key.
    return static_cast<std::int16_t>(recorded >= 0 ? recorded : 16 + chordGroup);
}

void LeftOutNotes::Add(std::uint8_t sourcePart, std::uint8_t chordGroup, const MidiEvent& note, int destinationPart) {
    const NoteKey key{sourcePart, RecordingOf(sourcePart, chordGroup, note.Status), note.Time};
    // Counts per chord group and place under one key, so Count can later tell copies of a note
    // from separate notes.
    ++notes_[key][{chordGroup, destinationPart}];
    // Only the pitch class is kept, so Holds still finds a note moved by octaves: keys 54 and 66
    // both give 6.
    keys_.insert({key, static_cast<std::uint8_t>((note.Data1 & 127) % 12), chordGroup});
}

bool LeftOutNotes::Holds(std::uint8_t sourcePart, std::uint8_t chordGroup, std::uint8_t channel, std::int32_t time,
                         std::uint8_t key) const {
    return keys_.count({NoteKey{sourcePart, RecordingOf(sourcePart, chordGroup, channel), time},
                        static_cast<std::uint8_t>((key & 127) % 12), chordGroup}) > 0;
}

std::map<std::pair<std::int16_t, std::int32_t>, std::int32_t> LeftOutNotes::CountsIn(std::uint8_t sourcePart,
                                                                                      std::uint8_t chordGroup,
                                                                                      int destinationPart) const {
    std::map<std::pair<std::int16_t, std::int32_t>, std::int32_t> counts;
    for (const auto& [key, places] : notes_) {
        if (key.part != sourcePart) continue;
        // Notes lost on the source side are missing from every destination, so they are added to
        // those lost at the one asked for.
        for (const int place : {kSourceSide, destinationPart})
            if (const auto found = places.find({chordGroup, place}); found != places.end())
                counts[{key.recording, key.time}] += found->second;
    }
    return counts;
}

std::int32_t LeftOutNotes::CountIn(std::uint8_t sourcePart, std::uint8_t chordGroup, int destinationPart) const {
    std::int64_t total = 0;
    for (const auto& [at, count] : CountsIn(sourcePart, chordGroup, destinationPart)) total += count;
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t LeftOutNotes::Count(const std::array<bool, 256>* counted, int chordGroups) const {
    // Summed in 64 bits and capped at the largest 32-bit value on return, so a huge total cannot
    // wrap to a negative count.
    std::int64_t total = 0;
    for (const auto& [key, places] : notes_) {
        if (counted != nullptr && !(*counted)[key.part]) continue;
        // The places come by chord group, each group's source side first.
        std::int32_t most = 0;
        // Each group gives its source side plus its worst destination, and the largest group
        // stands for the key, so copies are not added up. Group 0 with 1 on the source side and
        // destinations of 2 and 1 gives 3; group 1 with 2 gives 2; the key counts 3.
        for (auto at = places.begin(); at != places.end();) {
            const std::uint8_t group = at->first.first;
            // Groups come in rising order, so the first one past the limit ends the search.
            if (group >= chordGroups) break;
            std::int32_t sourceSide = 0;
            std::int32_t destination = 0;
            for (; at != places.end() && at->first.first == group; ++at) {
                if (at->first.second == kSourceSide) sourceSide = at->second;
                else destination = std::max(destination, at->second);
            }
            most = std::max(most, sourceSide + destination);
        }
        total += most;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace qv
