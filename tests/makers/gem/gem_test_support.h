// GEM styles built in code: a clean GEM destination with the shipped ROM list, tracks put
// into the style buffer, and the events of a track read back for comparison.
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
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/gem/gem.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/technics_state.h"
#include "support/program_data.h"

namespace qv::gemtest {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    ResetGemModuleState();
    InitModelNames();
    ImpTrackStride = 10;
    CurrentStyleSlot = 0;
    AppPath = DataFolder();
}

inline void LoadShippedList(std::uint8_t model) {
    ParseGemRomSoundList(ReadFile(DataFolder() + "/initgem/" + GemRomSoundListName(model)));
}

// A GEM destination with an empty style (our template in memory) and the shipped list.
inline void SetUpDestination(std::uint8_t model) {
    ResetWorld();
    BuildEmptyGemTemplate(model);
    DestinationModel = model;
    SourceModel = model;
    LoadShippedList(model);
}

// The message texts of a language, as the program reads them at its start.
inline void LoadLanguage(const std::string& name) { qv::testing::LoadMessageLanguage(name); }

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t length = 0;   // notes: the length
};

inline bool operator==(const Ev& a, const Ev& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.length == b.length;
}

inline void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", "
        << int(e.data2) << ", " << e.length << "}";
}

// The events as a track's event list (without an end marker).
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

// Puts the events (and an end marker) into style track (part, g, t) and gives the part its
// length in bars.
inline void PutTrack(std::uint8_t part, std::uint8_t g, std::uint8_t t, const std::vector<Ev>& events, std::int16_t bars = 1) {
    EventList list = EventListOf(events);
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(g * TracksPerChord + t));
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, g, t));
    // A part has one length in all its chord groups.
    for (int s = 0; s < TracksPerChord * ChordGroups; ++s) {
        StyleHeaders(part, s).LengthBars = bars;
        StyleHeaders(part, s).LengthTicks = bars * BarTicks;
    }
}

// The events of a track of a buffer without its end marker.
inline std::vector<Ev> TrackEvents(const EventBuffer& buffer, int part, int slot) {
    std::vector<Ev> out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& m = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(m)) break;
        const bool note = (m.Status & 0xF0) == 0x90;
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, note ? NoteLength(m) : 0});
    }
    return out;
}

}  // namespace qv::gemtest
