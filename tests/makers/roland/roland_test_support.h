// Roland styles built in code: a clean Roland destination with the shipped ROM list and our
// empty template in memory, tracks put into the style buffer, and the events of a track read
// back for comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "support/program_data.h"

namespace qv::rolandtest {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void ResetWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetConversionNeighbourState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetSoundListState();
    ResetRolandState();
    InitModelNames();
    ImpTrackStride = 10;
}

inline void LoadShippedList(std::uint8_t model) {
    const Bytes text = ReadFile(DataFolder() + "/init_rol/" + RolandRomSoundListName(model));
    ParseRolandRomSoundList(text, model);
}

// A Roland destination of the model with an empty style (our template in memory) and the
// shipped list; the channels as the template load sets them.
inline void SetUpDestination(std::uint8_t model) {
    ResetWorld();
    AppPath = DataFolder();
    BuildEmptyRolandTemplate(model);
    constexpr std::uint8_t kChannels[8] = {9, 1, 0, 2, 4, 6, 7, 8};
    for (std::size_t i = 0; i < 8; ++i) TrackRoleChannels[16 + i] = kChannels[i];
    DestinationModel = model;
    SourceModel = model;
    CurrentFileName = "/test/STYLE";
    StyleSlotNames.assign(3, std::string());
    StyleSlotNames[0] = "INIT    ";
    LoadShippedList(model);
}

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t length = 0;   // notes: the length; program changes: the selector (first word)
};

inline bool operator==(const Ev& a, const Ev& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.length == b.length;
}

inline void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", "
        << int(e.data2) << ", " << e.length << "}";
}

// Sets a track's length entry (Roland ticks) in the kept header.
inline void SetKeptLength(std::uint8_t part, std::uint8_t slot, std::int32_t rolandTicks) {
    std::vector<std::uint8_t> header = RolandKeptHeader();
    std::int32_t at = 0;
    GetRolandTrackLength(header, part / 2, part % 2, slot % 8, slot / 8, &at);
    PutU16BE(header, static_cast<std::size_t>(at), rolandTicks);
    StoreRolandKeptHeader(header);
}

// Puts the events (and an end marker) into style track (part, slot); the kept header gets the
// length in Roland ticks.
inline void PutTrack(std::uint8_t part, std::uint8_t slot, const std::vector<Ev>& events, std::int32_t rolandTicks = 480) {
    EventList list;
    for (const Ev& e : events) {
        MidiEvent m{};
        m.Time = e.time;
        m.Status = e.status;
        m.Data1 = e.data1;
        m.Data2 = e.data2;
        if ((e.status & 0xF0) == 0x90) SetNoteLength(m, e.length);
        else if ((e.status & 0xF0) == 0xC0) m.LengthLow = static_cast<std::int16_t>(e.length);
        list.push_back(m);
    }
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), slot);
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, slot / 8, slot % 8));
    SetKeptLength(part, slot, rolandTicks);
}

// The events of a track of a buffer without its end marker.
inline std::vector<Ev> TrackEvents(const EventBuffer& buffer, int part, int slot) {
    std::vector<Ev> out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& m = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(m)) break;
        const bool note = (m.Status & 0xF0) == 0x90;
        const bool program = (m.Status & 0xF0) == 0xC0;
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, note ? NoteLength(m) : program ? m.LengthLow : 0});
    }
    return out;
}

// The file image of the style in memory, by our writer.
inline Bytes SaveImage() {
    RolandBuildFailure failure;
    const std::int32_t n = BuildRolandStyleFile(&failure);
    EXPECT_GT(n, 0) << failure.why;
    return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

// Loads an image as the user's file of the model into the current Roland destination.
inline bool LoadImage(const Bytes& image, std::uint8_t fileModel, const std::string& path = "/test/FILE") {
    SourceModel = fileModel;
    TemplateLoad = 0;
    return LoadRolandImage(image, path + (fileModel >= kRolandG1000Model ? ".STH" : ".STL")) != 0;
}

}  // namespace qv::rolandtest
