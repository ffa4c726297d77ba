// Cutting the parts out of the song: every song track's window of a part goes into the
// import buffer (part p, slot = song track), transposed to C by the chord map and shaped
// by the part's and the track's settings; the conversion engine then takes the style
// tracks of each part in the destination's track layout.
#pragma once

#include <cstdint>
#include <utility>

namespace qv {

// Rebuilds the 16 import tracks of part p (0 to 15) from the song, then transposes them.
void ExtractPart(int part);
// Transposes and shapes the import tracks of part p in place.
void TransposeToC(int part);
// Re-extracts part p after a change of its settings; with updateConfiguration the song
// tracks are assigned to its style tracks again. Does nothing while no song is loaded.
void UpdatePart(int part, bool updateConfiguration = false);

// The work slot that style track t of a part fills for the destination model.
int StsTargetSlot(std::uint8_t destinationModel, int styleTrack);
// Hands style track t (0 to 8) of part p to the conversion: the import track of the song
// track assigned to it, or an empty track, into the work buffer. False when a put failed
// (written to the error log).
bool MoveStsTrackToTemp(std::uint8_t part, std::uint8_t styleTrack);

// Whether any style track the conversion takes (the parts of the destination, each style
// track's assigned song track) holds a note: without one the style built is empty.
bool StsStyleTracksHoldNotes();

// A fingerprint of what a conversion of the song is made from (the parts cut out of the song,
// the track assignment, the part table, the name, tempo and time signature handed over, the
// destination): equal fingerprints make equal styles.
std::uint64_t StsWorkFingerprint();

// A key window of at least an octave: an inverted window is turned round, a narrower one
// widened upwards (downwards at the top of the keyboard), so that folding always lands.
std::pair<std::uint8_t, std::uint8_t> StsKeyWindow(std::uint8_t low, std::uint8_t high);

}  // namespace qv
