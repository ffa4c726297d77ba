// Moving the notes of a pattern recorded for one chord type so that it fits another: the
// importers of keyboards that record some parts for one chord type only fill every chord
// group with that recording and then rewrite each group.
#pragma once

#include <cstdint>

namespace qv {

// Rewrites the notes of import track (part, chordGroup x ImpTrackStride + track) for chord
// group chordGroup (0 major, 1 minor, 2 seventh) by pitch class; for a PA80/PA60 source
// (SourceModel 13) the bass tracks below 3 keep more of their notes. Notes stay in 0-127.
// Track 0 (drums) is never passed.
void DeriveChordVariantTrack(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);

}  // namespace qv
