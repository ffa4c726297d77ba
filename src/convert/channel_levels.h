// The levels a MIDI channel plays in a converted track. A converted track keeps the channel
// each event was recorded on; one track may be fed by several channels (a source track that
// several channels record, tracks of one sound gathered or folded together) and one channel may
// feed several tracks (a track cut at its sound changes). Each of these asks the one question
// answered here: which volume, expression, pan, reverb and chorus a
// channel plays at a moment of the track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/buffers.h"

namespace qv {

// The controllers of the levels, in the order of ChannelLevels: volume 7, expression 11, pan
// 10, reverb 91 and chorus 93. (A sound's resonance and brightness stay with the events that set
// them: they shape the sound, and a filter sweep would cost a controller at every cut.)
inline constexpr std::array<std::uint8_t, 5> kChannelLevelControllers = {7, 11, 10, 91, 93};

// Whether a control change sets one of the levels; a reset of all controllers (121) counts, as
// it puts the expression back to 127.
bool SetsChannelLevel(const MidiEvent& e);

// A control change at `tick` on `channel` that sets level `level` (an index of
// kChannelLevelControllers) to `value`.
MidiEvent LevelController(std::int32_t tick, int channel, std::size_t level, std::int16_t value);

struct ChannelLevels {
    std::array<std::int16_t, 5> value{-1, -1, -1, -1, -1};   // -1: not set
    bool Any() const;
};

// Whether a note on a channel below 8 is a guitar's or a bass's noise key that a source
// converter moved there from the channel eight above (it plays that channel's levels) or a note
// the source plays on that channel itself.
enum class NoteOrigin { Unknown, MovedNoiseKey, OwnChannel };

// What a source converter recorded of a source part's notes on channels 0 to 7: per channel, the
// ticks of the noise keys it moved there and of the source's own notes there. Without a record
// (`known` false) every such note may be a moved noise key.
struct NoiseKeyChannels {
    bool known = false;
    // Per channel, (tick, key) of each note, sorted by the caller of OriginOf.
    std::array<std::vector<std::pair<std::int32_t, int>>, 8> moved, own;

    // A note on `channel` at `tick` of `key`: on a channel that holds only moved keys, or only
    // the source's own notes, that; on one that holds both, the kind of the recorded note of
    // that tick and key, else of the one nearest in time (a later step may move a note by a few
    // ticks); Unknown where both kinds are as near.
    NoteOrigin OriginOf(int channel, std::int32_t tick, int key) const;
};

// The channel whose level controllers a note of `channel` follows in the events [0, end) of a
// track: its own where they set a level on it; else the channel eight above where they set one
// on that (a conversion gives the noise keys of a guitar or a bass the channel eight below
// their own); else -1.
int LevelChannelOf(const EventList& events, std::size_t end, int channel);

// The levels a note of `channel` plays once the events [0, end) of a track have sounded: the
// last controller of each level on its level channel (LevelChannelOf), in the list's order.
// Where it has none, the levels the track's events set on any channel.
ChannelLevels ChannelLevelsBefore(const EventList& events, std::size_t end, int channel);

// A track plays, at each note, the levels of the note's level channel (LevelChannelOf), as far
// as one track can: the level channel of the track's first note sets the levels the track
// starts with, and a note of another level channel brings the levels of its own where it begins
// a passage of its own: the notes of the channel playing before it have ended, and that channel
// struck none just before it (a strum or a flam is one gesture) and strikes none within a quarter
// note after it. Notes that sound together or alternate closely (the two drums of a pattern)
// share one level: that of the channel that was playing. The other channels' level controllers come in only so;
// those of a channel none of the track's notes play (the set-up of a source track whose notes
// went to other tracks) are left out. A track none of whose notes has a level channel is left
// as it is. A part loops: where the track (its events up to its end marker) ends on another
// channel's levels, its first note's channel's come back where that passage's notes have ended,
// when that is before `partEnd` (the part's length in ticks; 0 where it is not known). A note
// below channel 8 that `noise` knows for the source's own takes no level channel eight above.
void PlayEachChannelsLevels(EventList& events, std::int32_t partEnd = 0, const NoiseKeyChannels& noise = {});

// The level a listener hears of each note-on of a track, as the product volume x expression
// (0 to 16129), on its own level channel (LevelChannelOf over the whole track), in the order of
// the track's note-ons: the controllers of that channel in force once every event of the note's
// tick has sounded (a reset of all controllers puts the expression to 127, an expression never
// set plays 127). A note whose channel the track sets no level on plays the levels `elsewhere`
// (the other tracks of its part, in time order) sets on its channel (on the channel eight above
// for a channel below 8 that nothing sets: a moved noise key; by `noise`, a note known for a
// moved key takes that channel's also where another track sets its own, and one known for the
// source's own note never does), else the volume set on its channel within a strum after the
// note (its set-up, put at the next note of its passage), else the synthesizer's start volume
// 100 at full expression. Where the track resets its channel's expression to 127 at the tick
// another track sets it, the note plays that setting (the order of one tick's controllers split
// over two tracks is lost; a reset goes first). -1 for a note whose level channel sets no volume by then.
std::vector<int> OwnNoteLevels(const EventList& events, const EventList& elsewhere = {}, const NoiseKeyChannels& noise = {});

// Where one track plays the notes of several channels, one level serves them all: each note-on
// whose own level (`own`, OwnNoteLevels of the track before its channels' levels were merged,
// in the same order of note-ons) differs from the level the track plays at it has its velocity
// carry the difference: velocity x own / track level, rounded, 1 to 127 (the General MIDI
// curves put a velocity and a level on one scale, so their product is what is heard). The
// track's level at a note is the volume and expression in force once every event of the note's
// tick has sounded (a volume the track does not set counts as the start volume 100: the
// destination's own moves every note alike). Where a note cannot reach its loudness so (its
// velocity would pass 127) and the track sets a volume, the track's level rises from that tick to the loudest such note's own level (higher where a
// destination's scaling of its sound left the velocity above 127: as far as the note needs to fit), by a volume (and an
// expression where the volume cannot reach it) on that note's channel, and the other notes'
// velocities come down instead; never at the track's first note, whose levels are the track's
// start. A part loops: where the track ends on a risen level, the levels its own controllers set
// come back behind its last note or event (before `partEnd`, the part's length in ticks, where it
// is known). Where `startLevelOnly` (a format that keeps one level per track), the track plays
// the level in force at its first note all through, and nothing rises. Returns the number of
// notes whose velocity could not reach their level (held at 127 or 1).
int CarryOwnLevelsInVelocities(EventList& events, const std::vector<int>& own, bool startLevelOnly,
                                std::int32_t partEnd = 0);

// For a destination that keeps no level of a track's own (the keyboard plays every track at one
// fixed level): where the notes of `events` come from two or more channels, each note's velocity
// becomes velocity x own level / the loudest own level of the track, rounded, 1 to 127, so the
// channels keep their balance and none has to pass 127. A track of one channel is left as it is.
// Returns the number of notes held at 1.
int CarryOwnLevelsAgainstLoudest(EventList& events, const std::vector<int>& own);

}  // namespace qv
