// Fitting the tracks of one converted source part in the work buffer onto the
// destination's track layout: drum tracks merged or duplicated, pitched tracks cut at
// their program changes into one-sound segments, segments of one sound gathered on common
// tracks, surplus tracks folded into compatible ones, and the pitched tracks copied back
// closed up from the destination's bass position on. The highest part of the work
// buffer's header table serves as scratch space.
#pragma once

#include <cstdint>

namespace qv {

// Regroups every chord group of the work-buffer part. False when the part is no
// regroupable part of the work buffer (the scratch part itself, or a table too small),
// when a bass position cannot be found in the track type lists, or when the memory
// manager refused a track; every dropped segment or track is written to the error log, and
// its notes go to NotesWithoutTrack (the conversion tells the user how many).
bool RegroupTmpPartTracks(std::uint8_t part);

// Folds surplus pitched tracks of chord group `chordGroup` of the scratch part (positions
// above `bassPosition`) into compatible tracks, decreasing `surplus` by one per merge.
// Two tracks of one recorded sound fold together first; then a track of a family that two
// tracks play, else the one of fewest events, folds into a partner of its family or a fitting
// one. Every pass marks one position as tried, so the fold ends after at most nine passes;
// it stops early when no untried track is left to dissolve, and after the pass that
// dissolved position TracksPerChord (TracksPerChord - 1 for the Ketron destinations
// 25 to 27) into a track of another sound. A merge leaves out the notes the two tracks play
// on one key at once (and a partner's notes before its first program change): they go to
// NotesFolded as notes of source part `sourcePart`, and each merge is written to the error
// log with both sounds and that count; where the destination's track plays one sound for the
// whole part, the sound folded into is the one the track then plays. False when the memory
// manager refused a track.
bool FoldSurplusTracks(std::uint8_t scratchPart, std::uint8_t chordGroup, std::uint8_t bassPosition,
                       std::uint8_t& surplus, std::uint8_t sourcePart);

// The General MIDI family partners a dissolved track of the family accepts in the fold's
// second tier.
bool IsFoldPartnerFamily(int dissolvedFamily, int partnerFamily);

}  // namespace qv
