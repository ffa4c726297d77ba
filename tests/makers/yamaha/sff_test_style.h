// An SFF style built in the style buffer, for the writer, the sort and the repairs.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "sff_test_support.h"

namespace qv::sfftest {


// The resets come first and the empty style is shaped last, so a test can put notes right after
// this call. With four set the tests fill parts 0 to 14, otherwise 0 to 9.
inline void ResetSffWriterWorld(bool four = false) {
    ResetSffReaderWorld();
    ResetSffWriterState();
    InitModelNames();
    SffDeviceModel = "PSR-9000";
    SourceModel = DestinationModel = kSffModel;
    ShapeEmptySffStyle(four);
}

// time and length are in ticks, 192 to a quarter.
struct NoteSpec {
    int time;
    int note;
    int velocity;
    int length;
};

// Replaces style track (part, slot) by these notes (and optional other events first).
inline void PutNotes(int part, int slot, const std::vector<NoteSpec>& notes, std::vector<MidiEvent> others = {}) {
    EventList list = std::move(others);
    for (const NoteSpec& n : notes) {
        MidiEvent e{};
        e.Time = n.time;
        e.Status = static_cast<std::uint8_t>(0x90 + (slot & 15));
        e.Data1 = static_cast<std::uint8_t>(n.note);
        e.Data2 = static_cast<std::uint8_t>(n.velocity);
        SetNoteLength(e, n.length);
        list.push_back(e);
    }
    // The sort is stable, so an event from others stays ahead of a note at the same tick.
    std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    // n is taken before the end marker goes in; n + 1 then counts the marker as an event of the
    // track.
    const auto n = static_cast<std::int32_t>(list.size());
    SetEndMarker(list, n, static_cast<std::uint8_t>(slot));
    PutStyleTrack(list, n + 1, static_cast<std::uint8_t>(part), 0, static_cast<std::uint8_t>(slot));
    // One 4/4 bar is 4 * 192 = 768 ticks; a test that needs another length sets it after this
    // call.
    StyleHeaders(part, slot).LengthTicks = 768;
    StyleHeaders(part, slot).LengthBars = 1;
}

// The note-ons of a style track as (time, note, velocity, length).
inline std::vector<std::array<int, 4>> StyleTrackNotes(int part, int slot) {
    std::vector<std::array<int, 4>> notes;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if ((e.Status & 0xF0) == 0x90) notes.push_back({e.Time, e.Data1, e.Data2, NoteLength(e)});
    }
    return notes;
}

// The end marker counts as an event, so a track put without events has a count of 1 and is empty.
inline bool HasData(int part, int slot) { return StyleHeaders(part, slot).EventCount > 1; }

}  // namespace qv::sfftest
