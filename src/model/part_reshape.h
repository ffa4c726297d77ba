// Reshaping whole style parts: shorter from the start or the end, longer by repeating, all
// events moved in time, note lengths clipped for formats that hold 14 bits, a part copied
// onto another. Unless an operation takes an event list, it works on the style buffer,
// where a track is addressed by part and combined track index (chord group *
// TracksPerChord + track). Every note keeps its whole length (both length words).
// Without a bar length (BarTicks 0 or below) the trims and repeats change nothing and
// report false (RepeatTrackToLength: 0).
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// Pass as track for "every track of the part".
inline constexpr int kWholePart = -1;

// Keeps the last newBars of a part of oldBars: the events before the cut go, the program
// and the state controllers (7, 10, 11, 71, 74, 91, 93) in force at the first kept event
// are written at time 0 (channel 0), the kept events move to the front. Every track of
// the part (or only track) gets the new length, empty ones too. Asked to trim to a longer
// length, the events stay and only the header lengths change. Returns true, or false when
// the memory manager refused a track (that track then keeps its events and its length).
bool TrimPartStart(std::uint8_t part, std::uint8_t oldBars, std::uint8_t newBars, int track = kWholePart);

// Keeps the first newBars: events at or after the new end go, notes that run past it are
// cut to end there, overlapping notes of one key are repaired. oldBars is not used.
// Returns true, or false when the memory manager refused a track.
bool TrimPartEnd(std::uint8_t part, std::uint8_t oldBars, std::uint8_t newBars, int track = kWholePart);

// Lengthens a part by repeating each track's events up to its last note as often as the
// new length needs and cutting at the new end. Empty tracks keep their events and header
// lengths; a track with events but no note comes out empty. Nothing happens when either
// length is 0. Returns true, or false when the memory manager refused a track.
bool RepeatPartToLength(std::uint8_t part, std::uint8_t oldBars, std::uint8_t newBars, int track = kWholePart);

// Repeats a track of the buffer whose array this is (in the song buffer track is the song
// track and part is not consulted) as often as targetBars needs, every copy whole. The
// header gets targetBars and targetBars * BarTicks. Returns the length of the copies in
// ticks; 0 when a length is 0 or the list belongs to no buffer; targetBars * BarTicks for
// an empty track, which stays as it is; one period when the memory manager refused the
// track, which then stays as it is.
std::int32_t RepeatTrackToLength(EventList& events, std::uint8_t part, std::uint8_t track, std::uint8_t partBars,
                                 std::uint8_t targetBars);

// Adds offset to the time of every event but the end markers in chord groups 0 to 2 of a
// part; a time that would fall below 0 becomes 0. Header lengths stay.
void OffsetStylePartTimes(std::uint8_t part, std::int32_t offset);

// Leaves every note length of the style's parts within the low length word: a note of
// 16384 ticks or more gets 16383, and every event's high length word becomes 0.
void ClipNoteLengths();

// Copies every track of a part with its header onto the same tracks of another part.
void CopyStylePart(std::uint8_t sourcePart, std::uint8_t destinationPart);

}  // namespace qv
