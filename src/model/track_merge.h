// Track operations that rearrange a buffer without leaving a gap or an overlap between
// track blocks: the swap of two tracks, the merge of one track into another, and the
// collection of several work tracks into one list.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// Exchanges the events of two tracks of one buffer (tracks by part and combined index, in
// the song buffer by song track). What else moves:
//   style:  every header field but the place (the counts follow the events), and the two
//           style editor records while the style editor is open (CurrentPage 4);
//   import: every header field but the first event index;
//   song:   nothing: the song track type, sound and levels stay with their slots.
// False, with nothing changed, for a track outside the table or a buffer whose layout
// does not hold; true otherwise.
bool SwapStyleTracks(std::uint8_t partA, std::uint8_t trackA, std::uint8_t partB, std::uint8_t trackB);
bool SwapImpTracks(std::uint8_t partA, std::uint8_t trackA, std::uint8_t partB, std::uint8_t trackB);
bool SwapSongTracks(std::uint8_t songTrackA, std::uint8_t songTrackB);

// Folds the events of the source track into the destination track of the same part, in
// time order (at equal times the destination's events first, each track in its stored
// order), and empties the source unless keepSource. The style and song merges take the
// source's note-ons, the work merge its note-ons and note-offs, or every event with
// allEvents. The result's end marker carries the destination's index as data2. A track
// merged into itself stays as it is. False when a track lies outside the table or the put
// failed.
bool MergeStyleTracks(std::uint8_t part, std::uint8_t sourceTrack, std::uint8_t destinationTrack,
                      bool keepSource = false);
bool MergeTmpTracks(std::uint8_t part, std::uint8_t sourceTrack, std::uint8_t destinationTrack,
                    bool keepSource = false, bool allEvents = false);
bool MergeSongTracks(std::uint8_t sourceTrack, std::uint8_t destinationTrack, bool keepSource = false);

// Writes the events of work tracks first..last of one part into list from position 0 (the
// list grows as needed) in time order: at equal times the lower track first, each track in
// its stored order. Tracks that are not sorted by time lose no event: each is taken in
// time order. With addEndMarker an end marker (data2 0) closes the list. Returns the
// number of events written, the marker included. The work buffer's own array is refused
// (0).
std::int32_t CollectTmpPartTracks(std::uint8_t part, std::uint8_t firstTrack, std::uint8_t lastTrack, EventList& list,
                                  bool addEndMarker = false);

}  // namespace qv
