// The PA80/PA60 style information in memory (KorgStyleInfo, laid out as Info.dat): what a
// conversion into a PA80 style writes into its element records.
#pragma once

#include <cstdint>

namespace qv {

// After the tracks of chord group k (0 major, 1 minor, 2 seventh) of a converted part were
// stored: the element's chord-variation table takes group k for its chord types (0 all,
// 1 the minor types 7, 8, 15, 2 the seventh types), the element kind becomes 0 for a main
// part or a fill and 3 otherwise, and its variation track table is reset (first byte 7 for
// variation 1, else 0; second byte 0). KorgStyleInfo grows to its full size when shorter.
// False for a part outside the ten elements.
bool CompletePa80ChordGroup(int stylePart, int chordGroup);

// The expression and sound of each track of every element, from the track headers of its
// first chord variation (expression 100 where a header sets none, a value beyond a byte
// leaves its byte): what the style writer puts into Info.dat and what the player plays as a
// track's expression. A conversion sets them once its tracks are in place, and the track sort
// after it moves them with the tracks, so that a converted style plays the expression its
// save keeps. KorgStyleInfo grows to its full size when shorter.
void SetPa80ElementTracks();

}  // namespace qv
