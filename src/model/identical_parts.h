// Makes parts of one family that hold the same music different before a style is written
// (while the "auto_vari" option is on), and gives late-starting intros a hi-hat count-in.
// All work on the style buffer; slot 0 of every chord group is the drum track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Runs the pair search over the part ranges of the destination model (Solton, Ketron and
// Kawai models; nothing for the others).
void FindIdenticalParts();

// Compares every pair of parts first..last (part numbers modulo 16). In the fill range the
// later part of an equal pair is changed, in every other range the earlier one: first its
// best-ranked accompaniment track goes, and when the parts are still equal its second
// drum track and its percussion notes are silenced.
void FindIdenticalPartsInRange(std::uint8_t firstPart, std::uint8_t lastPart);

// Empties, in each chord group of a part, the accompaniment track whose sound ranks
// highest (orchestra hit and brass first, pianos low, basses and fret noise never), when
// the group uses three or more tracks or the part is a fill. The drum track never goes.
// For the Solton MS 3/4/5 the choice is noted in the composer table instead.
void VaryDuplicatePart(std::uint8_t part);

// Turns the percussion notes (for the kit of the track's sound) of each chord group's drum
// track into suppressed events (status 0xF8).
void MuteDuplicatePercussion(std::uint8_t part);

// Gives each intro part whose earliest note starts after tick 560 a closed hi-hat on every
// quarter before the quarter of that note, in the drum track of chord groups 0 to 2.
void AddIntroCountIn();

// One part the pair search changed, and how. Tracks are combined indices (chord group x
// TracksPerChord + slot).
struct VariedPart {
    std::uint8_t part = 0;
    std::uint8_t twin = 0;                 // the part it equalled, which the pair left as it was
    std::vector<int> emptiedTracks;        // in the order they were emptied
    std::vector<int> markedTracks;         // Solton MS 3/4/5: switched off in the composer table
    bool percussionMuted = false;          // percussion notes of its drum tracks suppressed
};

// What the pair search changed since the last ForgetVariedParts or ReportVariedParts. A save
// forgets it before its own search, so a search outside a save is never told by it.
const std::vector<VariedPart>& VariedParts();
void ForgetVariedParts();
// Notes a track a maker's own automatic variation emptied in a part equal to its twin (the
// Roland save), to be told with the pair search's changes.
void NoteVariedTrack(std::uint8_t part, std::uint8_t twin, int emptiedTrack);

// One part whose chord group a save replaced by another group of the part (the Roland save's
// "Intro/Ending 7th as Major" option: the seventh group by the major one), with the tracks
// of the replaced group that changed by it, each once (combined indices). A replacement
// that changed no track is no change and is not noted.
struct ReplacedChordGroup {
    std::uint8_t part = 0;
    std::uint8_t group = 0;   // the group replaced
    std::uint8_t by = 0;      // the group whose tracks it now holds
    std::vector<int> changedTracks;
};
// Notes a replacement for the report of the save under way (ReportVariedParts tells it with
// the automatic variations; ForgetVariedParts drops it).
void NoteReplacedChordGroup(ReplacedChordGroup replaced);

// The user's labels of a track slot and a chord group of a model (empty when it has none).
using SlotLabel = std::string (*)(std::uint8_t model, std::uint8_t index);

// One line that tells the user which parts the "auto_vari" option changed and which tracks
// it emptied, and which chord groups a save replaced by others and which tracks that
// changed; the empty text when nothing changed.
std::string DescribeVariedParts(const std::vector<VariedPart>& varied, SlotLabel trackName, SlotLabel chordName,
                                const std::vector<ReplacedChordGroup>& replaced = {});

// The text of the box that tells a save's changes, in the user's language: the file, each
// changed part on a line of its own ("|" breaks a line) that says what was done, and the
// path of the error log that keeps them; the empty text when nothing changed.
std::string VariedPartsMessage(const std::vector<VariedPart>& varied, const std::string& fileName, SlotLabel trackName,
                               SlotLabel chordName, const std::vector<ReplacedChordGroup>& replaced = {});

// Tells what the pair search changed during a save, and the chord groups the save replaced,
// once: the status line shows the line (as much of it as fits), the error log keeps it in
// English with the file's name, a line for each changed part, and a message box shows
// every changed part and where the log is. The records are emptied. False when nothing
// changed. The save flow calls it for every maker once a file is written.
bool ReportVariedParts(const std::string& fileName, SlotLabel trackName, SlotLabel chordName);

}  // namespace qv
