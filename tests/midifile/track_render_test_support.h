// Helpers shared by the track renderer's tests: a clean start of every state the renderer
// reads, a small style buffer, one call of the renderer and the work track it leaves.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "convert/maker_module.h"
#include "editor/edit_track_table.h"
#include "midifile/track_render.h"
#include "midifile_test_support.h"
#include "model/track_channels.h"
#include "model/track_ops.h"

// The calls name only the arguments they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::testing_render {

using namespace testing_midifile;

inline constexpr std::uint8_t kWorkPart = 1;

// Every state the renderer reads, reset; the work and import tables get a work part.
inline void ResetRender() {
    ResetAll();
    ResetEditTrackTable();
    ResetStyleEditorWindowState();
    ResetTrackRoleChannels();
    ResetMakerRegistry();
    DestinationTimeSignature = {4, 3, 4};
    SourceTimeSignature = {4, 3, 4};
    BarTicks = 768;
    CurrentPage = 1;
    TmpHeaders.Dim(kWorkPart, 30);
    ClearTmpData();
    ImpHeaders.Dim(kWorkPart, 29);
    ClearImpData();
}

// A style track with its length in bars (the header's tick length follows).
inline void PutStyleTrackBars(std::uint8_t part, int slot, EventList events, std::int16_t bars) {
    const EventList list = WithMarker(std::move(events));
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, 0, static_cast<std::uint8_t>(slot)));
    StyleHeaders(part, slot).LengthBars = bars;
    StyleHeaders(part, slot).LengthTicks = bars * 768;
}

// An import-buffer track of the source and its length in bars.
inline void PutSourceTrack(std::uint8_t part, int slot, EventList events, std::int16_t bars) {
    const EventList list = WithMarker(std::move(events));
    ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), part, 0, static_cast<std::uint8_t>(slot)));
    ImpHeaders(part, slot).LengthBars = bars;
}

// The events of a work-buffer track without its end marker.
inline EventList WorkTrack(int slot = 0) {
    EventList events;
    if (!TmpHeaders.Contains(kWorkPart, slot)) return events;
    const TrackHeader& h = TmpHeaders(kWorkPart, slot);
    for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
        const MidiEvent& e = TmpEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e)) events.push_back(e);
    }
    return events;
}

struct RenderCall {
    std::uint8_t part = 0;
    std::uint8_t track = 0;
    std::uint8_t kind = 0;
    std::string mode;
    std::optional<std::int16_t> chordGroup;
    std::optional<std::uint8_t> model;   // DestinationModel when not given
    std::uint8_t channel = 0;
};

struct Rendered {
    std::int32_t result = 0;
    std::uint8_t channel = 0;
    std::int16_t bars = 0;
    EventList events;                     // work track slot 0, end marker left out
    std::vector<TrackHeader> parameters;  // PartParameters after the call
};

inline Rendered Render(const RenderCall& call, std::array<std::int16_t, 16>* channelsUsed = nullptr) {
    Rendered r;
    r.parameters.assign(65, ZeroTrackHeader());
    std::array<std::int16_t, 16> ownChannels{};
    r.channel = call.channel;
    r.result = RenderMidiTrack(call.part, call.track, call.model.value_or(DestinationModel), r.parameters, r.bars,
                               kWorkPart, r.channel, call.kind, call.mode,
                               channelsUsed != nullptr ? *channelsUsed : ownChannels, call.chordGroup);
    r.events = WorkTrack(0);
    return r;
}

// (time, status, data1, data2) of the events with the given status high nibble.
using Ev4 = std::tuple<std::int32_t, int, int, int>;
inline std::vector<Ev4> OfKind(const EventList& events, int highNibble) {
    std::vector<Ev4> out;
    for (const MidiEvent& e : events)
        if ((e.Status >> 4) == highNibble) out.emplace_back(e.Time, e.Status, e.Data1, e.Data2);
    return out;
}
inline std::vector<Ev4> All(const EventList& events) {
    std::vector<Ev4> out;
    for (const MidiEvent& e : events) out.emplace_back(e.Time, e.Status, e.Data1, e.Data2);
    return out;
}
// Note-ons and note-offs, in list order.
inline std::vector<Ev4> Notes(const EventList& events) {
    std::vector<Ev4> out;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xE0) == 0x80) out.emplace_back(e.Time, e.Status, e.Data1, e.Data2);
    return out;
}

}  // namespace qv::testing_render
