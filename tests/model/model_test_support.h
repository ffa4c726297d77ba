// Helpers shared by the tests of the event buffers: a clean start, track builders and a
// full layout check that is stricter than the program's own structure check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv::testing_model {

// Frame, platform and buffers as after the first start; the error log goes to a temp folder.
inline void ResetAll() {
    ResetFrameState();
    ResetFakePlatform();
    AppPath = ::testing::TempDir();
    if (!AppPath.empty() && AppPath.back() == '/') AppPath.pop_back();
    ResetModelState();
}

inline MidiEvent Note(std::int32_t time, std::uint8_t key, std::int32_t length = 96, std::uint8_t status = 0x90) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = key;
    e.Data2 = 100;
    SetNoteLength(e, length);
    return e;
}

inline MidiEvent Event(std::int32_t time, std::uint8_t status, std::uint8_t data1 = 0, std::uint8_t data2 = 0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    return e;
}

inline MidiEvent Marker(std::uint8_t data1 = 0, std::uint8_t data2 = 0) {
    return Event(kEndMarkerTime, kEndMarkerStatus, data1, data2);
}

// A list of the given events closed by a marker.
inline EventList Track(std::vector<MidiEvent> events) {
    events.push_back(Marker());
    return events;
}

// The events of a track as they stand in the buffer.
inline EventList TrackEvents(const EventBuffer& buffer, int part, int slot) {
    const TrackHeader& h = buffer.Header(part, slot);
    return EventList(buffer.events.begin() + h.FirstEvent, buffer.events.begin() + h.FirstEvent + h.EventCount);
}

// The whole layout rule: blocks in header order from 0 without gaps, every block at least
// its marker, exactly one marker per block and at its end, event end within the array.
inline ::testing::AssertionResult LayoutHolds(const EventBuffer& buffer) {
    std::int64_t expected = 0;
    int index = 0;
    for (const TrackHeader& h : buffer.headers.InOrder()) {
        if (h.FirstEvent != expected)
            return ::testing::AssertionFailure() << "header " << index << " starts at " << h.FirstEvent
                                                 << ", expected " << expected;
        if (h.EventCount < 1)
            return ::testing::AssertionFailure() << "header " << index << " counts " << h.EventCount;
        expected += h.EventCount;
        if (expected > static_cast<std::int64_t>(buffer.events.size()))
            return ::testing::AssertionFailure() << "header " << index << " ends beyond the array";
        for (std::int64_t i = h.FirstEvent; i < expected; ++i) {
            const bool marker = IsEndMarker(buffer.events[static_cast<std::size_t>(i)]);
            if (marker != (i == expected - 1))
                return ::testing::AssertionFailure() << "header " << index << ": marker misplaced at " << i;
        }
        ++index;
    }
    if (GetEventEnd(buffer) != expected) return ::testing::AssertionFailure() << "event end differs";
    return ::testing::AssertionSuccess();
}

inline std::size_t MessageCount() { return Fake().dialogs.messages.size(); }
inline std::string LastMessage() {
    return Fake().dialogs.messages.empty() ? std::string() : Fake().dialogs.messages.back().text;
}
inline std::string LastTitle() {
    return Fake().dialogs.messages.empty() ? std::string() : Fake().dialogs.messages.back().title;
}

}  // namespace qv::testing_model
