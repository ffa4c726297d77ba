// Pattern files built in code: a clean Solton or Ketron destination with an empty style,
// tracks put into the style buffer, and the events of a track read back for comparison.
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
#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/solton/solton.h"
#include "model/bar_ticks.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "support/program_data.h"

namespace qv::soltontest {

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
    ResetYamahaState();
    ResetSoundListState();
    ResetSoltonState();
    InitModelNames();
    ImpTrackStride = 10;
    AutoVari = 0;
    // What the user is told comes from the language files, as in the program.
    LoadMessageTexts(DataFolder() + "/help_eng/alert.Eri");
}

// A destination of the model with an empty style (our template in memory).
inline void SetUpDestination(std::uint8_t model) {
    ResetWorld();
    BuildEmptySoltonTemplate(model);
    DestinationModel = model;
    SourceModel = model;
    SetSoltonPartLayout(model);
    CurrentFileName = "/test/STYLE.PAT";
}

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t length = 0;   // notes only
};

inline bool operator==(const Ev& a, const Ev& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.length == b.length;
}

inline void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", "
        << int(e.data2) << ", " << e.length << "}";
}

// The events as MIDI events of a track list, without an end marker.
inline EventList EventListOf(const std::vector<Ev>& events) {
    EventList list;
    for (const Ev& e : events) {
        MidiEvent m{};
        m.Time = e.time;
        m.Status = e.status;
        m.Data1 = e.data1;
        m.Data2 = e.data2;
        if ((e.status & 0xF0) == 0x90) SetNoteLength(m, e.length);
        list.push_back(m);
    }
    return list;
}

// Puts the events (and an end marker) into style track slot (part, chord group g, track t).
inline void PutTrack(std::uint8_t part, std::uint8_t g, std::uint8_t t, const std::vector<Ev>& events) {
    EventList list = EventListOf(events);
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(g * TracksPerChord + t));
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, g, t));
}

// The events of a track of a buffer without its end marker and removed events.
inline std::vector<Ev> TrackEvents(const EventBuffer& buffer, int part, int slot) {
    std::vector<Ev> out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& m = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(m)) break;
        if (m.Status == 0xF8) continue;
        const bool note = (m.Status & 0xF0) == 0x90;
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, note ? NoteLength(m) : 0});
    }
    return out;
}

// The file image of the style in memory, by our writer.
inline Bytes SaveImage() {
    const std::int32_t n = BuildSoltonImage();
    return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

// Loads an image as the user's file of its model into the current destination.
inline bool LoadImage(const Bytes& image, std::uint8_t fileModel) {
    SourceModel = fileModel;
    TemplateLoad = 0;
    return LoadSoltonImage(image, "/test/STYLE.PAT") != 0;
}

}  // namespace qv::soltontest
