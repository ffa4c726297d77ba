// The working state of one call of RenderMidiTrack, shared by its three stages: the entry
// (slot, channel, source copy, start parameters), the event pass over style and song
// tracks, and the finish (muting, fillers, mapping, playback banks, slot copy).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv::render_detail {

struct RenderJob {
    // Arguments.
    std::uint8_t part = 0;
    std::uint8_t track = 0;
    std::uint8_t model = 0;
    std::uint8_t workPart = 0;
    std::uint8_t kind = 0;
    std::int16_t chordGroup = 0;   // the requested chord group
    bool song = false;             // Mode "For Song"
    std::uint8_t* channel = nullptr;
    std::vector<TrackHeader>* partParameters = nullptr;

    // Decided by the entry.
    int slot = 0;
    bool sourceTrack = false;      // import-buffer track of a model other than 39
    std::int32_t end = 0;          // the part's length in ticks
    std::int32_t storedCount = 0;  // events of the rendered row, end marker included
    // A KN style track's start program change carries the composer's bank in its bank-select
    // byte, as the keyboard takes it; the KN-to-GS converter reads a KN program change as the
    // track's own events hold it, the bank x 16 in the length-low word (127: a memory sound).
    // The word the start program change takes when the track is mapped to GM/GS; -1: none.
    std::int16_t knStartBankWord = -1;

    // The local event list: events 0 .. count - 1.
    EventList list;
    std::int32_t count = 0;

    // Running controller values of a style or song track.
    ParameterState running;
    // The slot's row of PartParameters; a scratch row when the caller's array has none.
    TrackHeader scratchRow = ZeroTrackHeader();

    std::uint8_t Channel() const { return static_cast<std::uint8_t>(*channel & 15); }
    TrackHeader& Row() {
        if (slot >= 0 && partParameters != nullptr && static_cast<std::size_t>(slot) < partParameters->size())
            return (*partParameters)[static_cast<std::size_t>(slot)];
        return scratchRow;
    }
    // Writes an event at the end of the list (which grows as needed).
    void Put(const MidiEvent& e) {
        if (count < 0) count = 0;
        if (static_cast<std::size_t>(count) >= list.size()) list.resize(static_cast<std::size_t>(count) + 1024);
        list[static_cast<std::size_t>(count)] = e;
        ++count;
    }
    void PutEvent(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        MidiEvent e{};
        e.Time = time;
        e.Status = status;
        e.Data1 = data1;
        e.Data2 = data2;
        Put(e);
    }
    void PutEndMarker(std::uint8_t data2 = 0) { PutEvent(kEndMarkerTime, kEndMarkerStatus, 0, data2); }
    // Drops a closing end marker, if the list ends with one.
    void DropEndMarker() {
        if (count > 0 && IsEndMarker(list[static_cast<std::size_t>(count - 1)])) --count;
    }
};

// A MIDI data byte from a level: not above 127, not below 0.
inline std::uint8_t DataByte(std::int64_t value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 127 ? 127 : value);
}

inline bool Between(int value, int low, int high) { return value >= low && value <= high; }

// The CASM destination channel of an SFF track with channels 8 and 9 exchanged; a track
// without a record plays on 8 + its number.
std::uint8_t SffTrackChannel(int part, int track);

// The event pass over a destination style track or a song track (stage 2).
void RunEventPass(RenderJob& job);
// Muting, fillers, sorting, mapping, playback banks and the slot copy (stage 3); returns
// the renderer's result.
std::int32_t FinishRender(RenderJob& job);

}  // namespace qv::render_detail
