// Songs built in code for the song-to-style tests: a program started for a destination
// model, song tracks put straight into the song buffer, and Standard MIDI File images of
// notes with known chords.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "converter/converter_window_state.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/model_names.h"
#include "frame/refmap_autoload.h"
#include "frame/sound_lists.h"
#include "frame/startup.h"
#include "makers/korg/korg.h"
#include "makers/makers.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "state/program_state.h"

namespace qv::sts_testing {

using Bytes = std::vector<std::uint8_t>;

// The program as it starts with this destination model stored, the converter's hooks in.
inline void StartProgram(std::uint8_t destination) {
    ResetFrameState();
    ResetFakePlatform();
    ResetFrameHooks();
    ResetModelState();
    ResetSoundListState();
    ResetLanguageFilesState();
    ResetLanguageSelectState();
    ResetRefmapAutoloadState();
    ResetMakerRegistry();
    ResetConvertState();
    ResetConversionNeighbourState();
    ResetConverterState();
    ResetStyleConverterWindowState();
    ResetKorgState();
    ResetYamahaState();
    ResetSmfReaderState();
    ResetStatusLineState();
    ResetFileIoState();
    ResetSongToStyleModule();
    RegisterMakerModules();
    InstallFrameCommands();
    InstallStartup();
    InitModelNames();
    Fake().settings.Save("Quintaverde 2000", "Common", "VersionId", ModelNames[destination]);
    Fake().settings.Save("Quintaverde 2000", "Common", "Language", "English");
    InitProgram();
    InstallSongToStyleHooks();
}

inline MidiEvent Event(std::int32_t time, std::uint8_t status, std::uint8_t d1 = 0, std::uint8_t d2 = 0, std::int32_t length = 0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = d1;
    e.Data2 = d2;
    SetNoteLength(e, length);
    return e;
}
inline MidiEvent Note(std::int32_t time, std::uint8_t key, std::int32_t length, std::uint8_t channel = 0, std::uint8_t velocity = 100) {
    return Event(time, static_cast<std::uint8_t>(0x90 | channel), key, velocity, length);
}

struct SongTrack {
    std::uint8_t type = kStsChord;
    std::uint8_t channel = 0;
    EventList events;   // in time order, without the end marker
};

// Puts the tracks into song tracks 0, 1, ... of an emptied song buffer; the song is `bars`
// bars of 4/4.
inline void PutSong(const std::vector<SongTrack>& tracks, std::int16_t bars) {
    ClearSongData();
    SourceTimeSignature = TimeSignature{};
    BarTicks = 768;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        EventList list = tracks[t].events;
        MidiEvent end{};
        end.Time = kEndMarkerTime;
        end.Status = kEndMarkerStatus;
        list.push_back(end);
        ASSERT_TRUE(PutSongTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(t)));
        SongHeaders(static_cast<int>(t)).TrackType = tracks[t].type;
        SongHeaders(static_cast<int>(t)).SongChannel = tracks[t].channel;
    }
    for (int t = 0; t < SongTrackCount; ++t) SongHeaders(t).LengthBars = bars;
    StsWindow.mMaxBar = bars;
}

// The events of a track of a buffer, without the end marker.
inline EventList TrackEvents(const EventBuffer& buffer, int part, int slot) {
    EventList out;
    if (!buffer.HasHeader(part, slot)) return out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) out.push_back(buffer.events[static_cast<std::size_t>(h.FirstEvent + i)]);
    return out;
}
inline std::vector<int> NoteKeys(const EventList& events) {
    std::vector<int> keys;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0x90) keys.push_back(e.Data1);
    return keys;
}

// ---- Standard MIDI File images (format 1 at 192 ticks per quarter).

struct SmfNote {
    std::int32_t time;
    std::uint8_t channel;
    std::uint8_t key;
    std::int32_t length;
    std::uint8_t velocity = 100;
};

inline void PutVlq(Bytes& out, std::uint32_t v) {
    Bytes tmp{static_cast<std::uint8_t>(v & 0x7F)};
    while ((v >>= 7) != 0) tmp.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    out.insert(out.end(), tmp.rbegin(), tmp.rend());
}
inline void PutU32BE(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// One track holding the tempo, the time signature, the name and every note (with a program
// change per channel at 0).
inline Bytes SmfImage(const std::vector<SmfNote>& notes, const std::string& name, std::uint8_t numerator = 4,
                      std::uint8_t denominatorPower = 2, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& programs = {}) {
    struct Raw {
        std::int32_t time;
        int order;
        Bytes bytes;
    };
    std::vector<Raw> raw;
    Bytes nameEvent{0xFF, 0x03, static_cast<std::uint8_t>(name.size())};
    nameEvent.insert(nameEvent.end(), name.begin(), name.end());
    if (!name.empty()) raw.push_back({0, 0, nameEvent});
    raw.push_back({0, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}});   // 120 beats per minute
    raw.push_back({0, 0, {0xFF, 0x58, 0x04, numerator, denominatorPower, 24, 8}});
    for (const auto& [channel, program] : programs) raw.push_back({0, 1, {static_cast<std::uint8_t>(0xC0 | channel), program}});
    for (const SmfNote& n : notes) {
        raw.push_back({n.time, 3, {static_cast<std::uint8_t>(0x90 | n.channel), n.key, n.velocity}});
        raw.push_back({n.time + n.length, 2, {static_cast<std::uint8_t>(0x80 | n.channel), n.key, 0}});
    }
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.time != b.time ? a.time < b.time : a.order < b.order; });
    Bytes track;
    std::int32_t now = 0;
    for (const Raw& r : raw) {
        PutVlq(track, static_cast<std::uint32_t>(r.time - now));
        now = r.time;
        track.insert(track.end(), r.bytes.begin(), r.bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 192};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutU32BE(file, static_cast<std::uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A 16-bar song in C with known chords, one per bar: C, Am, F, G repeated. Drums on
// channel 10 (every beat), a bass on channel 2 (the root, one note per beat), chords on
// channel 1 (three notes a beat, short) and a pad on channel 3 (three notes a bar, long).
inline constexpr int kChordRoots[4] = {0, 9, 5, 7};   // C, A, F, G
inline std::vector<SmfNote> KnownChordSong(int bars = 16) {
    static constexpr int kTriads[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    std::vector<SmfNote> notes;
    for (int bar = 0; bar < bars; ++bar) {
        const int c = bar % 4;
        const std::int32_t at = bar * 768;
        for (int beat = 0; beat < 4; ++beat) {
            const std::int32_t t = at + beat * 192;
            notes.push_back({t, 9, 36, 48});
            notes.push_back({t, 1, static_cast<std::uint8_t>(36 + kChordRoots[c]), 150});
            for (int k : kTriads[c]) notes.push_back({t, 0, static_cast<std::uint8_t>(k), 90});
        }
        for (int k : kTriads[c]) notes.push_back({at, 2, static_cast<std::uint8_t>(k - 12), 760});
    }
    return notes;
}

}  // namespace qv::sts_testing
