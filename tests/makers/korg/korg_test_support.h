// Korg i-series styles built in code: a clean i-series destination with the shipped ROM
// lists and a private work folder, tracks put into the style buffer, records made by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/popup.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "support/temp_folder.h"
#include "support/program_data.h"

namespace qv::korgtest {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every subsystem the Korg code touches, back to its start.
inline void ResetWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetConversionNeighbourState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetSoundListState();
    ResetStatusLineState();
    ResetKorgModuleState();
    // A popup closed by the test before would keep the next one shut for half a second.
    ResetPopupState();
    InitModelNames();
    ImpTrackStride = 10;
}

// The English message texts of the program's data, as a user's program has them.
inline void LoadEnglishMessages() { qv::testing::LoadMessageLanguage("English"); }

// An i-series destination with its empty template loaded, the slot files in `work`.
inline void SetUpDestination(std::uint8_t model, const std::string& work, const std::string& device = "") {
    ResetWorld();
    AppPath = DataFolder();
    ModelPaths.assign(ModelCount + 1, std::string());
    LoadEnglishMessages();
    KorgWorkFolderPath = work;
    KorgDeviceName = device.empty() ? (model == 11 ? "i1 - i3" : "i30") : device;
    DestinationModel = model;
    SourceModel = model;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadKorgStyleBank());
    TemplateLoad = kFalse;
}

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t length = 0;   // notes: the length; program changes: the bank in the low length word
};

inline bool operator==(const Ev& a, const Ev& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.length == b.length;
}

inline void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", "
        << int(e.data2) << ", " << e.length << "}";
}

inline MidiEvent ToEvent(const Ev& e) {
    MidiEvent m{};
    m.Time = e.time;
    m.Status = e.status;
    m.Data1 = e.data1;
    m.Data2 = e.data2;
    if ((e.status & 0xF0) == 0x90) SetNoteLength(m, e.length);
    else if ((e.status & 0xF0) == 0xC0) m.LengthLow = static_cast<std::int16_t>(e.length);
    return m;
}

inline std::vector<Ev> FromEvents(const EventList& list, std::size_t n) {
    std::vector<Ev> out;
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        const MidiEvent& m = list[i];
        if (IsEndMarker(m)) break;
        const bool note = (m.Status & 0xF0) == 0x90;
        const bool program = (m.Status & 0xF0) == 0xC0;
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, note ? NoteLength(m) : program ? m.LengthLow : 0});
    }
    return out;
}

// Puts the events (and an end marker) into style track (part, g, t), `bars` bars long.
inline void PutTrack(std::uint8_t part, std::uint8_t g, std::uint8_t t, const std::vector<Ev>& events, int bars = 1) {
    EventList list;
    for (const Ev& e : events) list.push_back(ToEvent(e));
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), t);
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, g, t));
    StyleHeaders(part, g * TracksPerChord + t).LengthTicks = bars * BarTicks;
    StyleHeaders(part, g * TracksPerChord + t).LengthBars = static_cast<std::int16_t>(bars);
}

inline std::vector<Ev> TrackEvents(const EventBuffer& buffer, int part, int slot) {
    const TrackHeader& h = buffer.Header(part, slot);
    EventList list(buffer.events.begin() + h.FirstEvent, buffer.events.begin() + h.FirstEvent + h.EventCount);
    return FromEvents(list, list.size());
}

inline std::uint16_t Word(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// A record of the model with one track block (part, chord slot, track) of the given 4-byte
// events, and shared patterns after it; every other track empty.
inline Bytes RecordWith(std::uint8_t model, int part, int slot, int track, const Bytes& block,
                        const std::vector<Bytes>& patterns = {}) {
    Bytes r = EmptyKorgRecord(model, "TEST");
    const std::size_t shift = static_cast<std::size_t>(KorgLayoutShift(model));
    const std::size_t entry = shift + static_cast<std::size_t>(KorgTrackEntryOffset(part, slot, track));
    const std::size_t start = r.size();
    r.insert(r.end(), block.begin(), block.end());
    std::vector<std::size_t> patternStarts;
    for (const Bytes& p : patterns) {
        patternStarts.push_back(r.size());
        r.insert(r.end(), p.begin(), p.end());
    }
    const std::size_t end = r.size();
    for (std::size_t at = shift + kKorgTrackTableAt; at <= shift + kKorgSizeAt; at += 2) {
        std::size_t value = end;
        if (at <= entry) value = start;
        if (at >= shift + kKorgPatternTableAt) {
            const std::size_t n = (at - shift - kKorgPatternTableAt) / 2;
            value = n < patternStarts.size() ? patternStarts[n] : end;
        } else if (at > entry) {
            value = patterns.empty() ? end : patternStarts[0];
        }
        r[at] = static_cast<std::uint8_t>(value & 0xFF);
        r[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return r;
}

}  // namespace qv::korgtest
