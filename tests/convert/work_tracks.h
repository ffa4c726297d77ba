// Small builders for tracks of the event buffers in the conversion tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/records.h"
#include "model/track_ops.h"

namespace qv::testing {

inline MidiEvent Ev(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0,
                    std::int32_t length = 0) {
    MidiEvent ev{};
    ev.Time = time;
    ev.Status = status;
    ev.Data1 = data1;
    ev.Data2 = data2;
    SetNoteLength(ev, length);
    return ev;
}
inline MidiEvent NoteOn(std::int32_t time, std::uint8_t key, std::int32_t length = 96, std::uint8_t velocity = 100) {
    return Ev(time, 0x90, key, velocity, length);
}
inline MidiEvent Program(std::int32_t time, std::uint8_t program, std::uint8_t msb = 0, std::int16_t lsb = 0) {
    MidiEvent ev = Ev(time, 0xC0, program, msb);
    ev.LengthLow = lsb;
    return ev;
}
inline MidiEvent Control(std::int32_t time, std::uint8_t controller, std::uint8_t value) {
    return Ev(time, 0xB0, controller, value);
}

// Replaces the track (part, slot) of the buffer by the events and an end marker.
inline bool PutEvents(EventBuffer& buffer, int part, int slot, EventList events) {
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(slot));
    return PutTrack(buffer, events, static_cast<std::int32_t>(events.size()), part, slot);
}

// The events of the track (part, slot), end marker left out.
inline EventList EventsOf(const EventBuffer& buffer, int part, int slot) {
    EventList out;
    if (!buffer.headers.Contains(part, slot)) return out;
    const TrackHeader& h = buffer.headers(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& ev = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (!IsEndMarker(ev)) out.push_back(ev);
    }
    return out;
}

// The keys of the note-ons of a track in order.
inline std::vector<int> KeysOf(const EventBuffer& buffer, int part, int slot) {
    std::vector<int> keys;
    for (const MidiEvent& ev : EventsOf(buffer, part, slot))
        if ((ev.Status & 0xF0) == 0x90) keys.push_back(ev.Data1);
    return keys;
}

// The programs of the program changes of a track in order.
inline std::vector<int> ProgramsOf(const EventBuffer& buffer, int part, int slot) {
    std::vector<int> programs;
    for (const MidiEvent& ev : EventsOf(buffer, part, slot))
        if ((ev.Status & 0xF0) == 0xC0) programs.push_back(ev.Data1);
    return programs;
}

// The whole error log as it stands.
inline std::string ErrorLogText() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qv::testing
