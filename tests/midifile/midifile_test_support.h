// Helpers shared by the tests of the MIDI file writers: a clean start of every state the
// writers read, track builders, byte-string literals and a small reader of the written
// chunks and deltas.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "converter/converter.h"
#include "convert/convert_state.h"
#include "frame/model_names.h"
#include "makers/technics/technics.h"
#include "frame/frame_state.h"
#include "state/import_export_state.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "playback/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv::testing_midifile {

using Bytes = std::vector<std::uint8_t>;

inline void ResetAll() {
    ResetFrameState();
    ResetFakePlatform();
    AppPath = ::testing::TempDir();
    if (!AppPath.empty() && AppPath.back() == '/') AppPath.pop_back();
    ResetModelState();
    ResetPlaybackState();
    ResetImportExportState();
    ResetConverterState();
    ResetSongToStyleState();
    ResetYamahaState();
    ResetKorgState();
    ResetFileIoState();
    ResetConvertState();
    ResetTrackRoleChannels();
    ResetTechnicsState();
    InitModelNames();
}

inline MidiEvent Ev(std::int32_t time, std::uint8_t status, std::uint8_t data1 = 0, std::uint8_t data2 = 0,
                    std::int16_t lengthLow = 0, std::int16_t lengthHigh = 0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    e.LengthLow = lengthLow;
    e.LengthHigh = lengthHigh;
    return e;
}

inline MidiEvent NoteOn(std::int32_t time, std::uint8_t status, std::uint8_t key, std::int32_t length,
                        std::uint8_t velocity = 100) {
    MidiEvent e = Ev(time, status, key, velocity);
    SetNoteLength(e, length);
    return e;
}

inline MidiEvent EndMarker() { return Ev(kEndMarkerTime, kEndMarkerStatus); }

inline EventList WithMarker(EventList events) {
    events.push_back(EndMarker());
    return events;
}

// Puts the events (a marker is added) into work slot 0 of the part.
inline void PutWorkTrack(std::uint8_t part, EventList events) {
    const EventList list = WithMarker(std::move(events));
    ASSERT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), part, 0, 0));
}

inline void PutStyle(std::uint8_t part, std::uint8_t group, std::uint8_t track, EventList events,
                     std::int16_t bars) {
    const EventList list = WithMarker(std::move(events));
    ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, group, track));
    TrackHeader& h = StyleHeaders(part, group * TracksPerChord + track);
    h.LengthBars = bars;
    h.LengthTicks = bars * 768;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// 0xFF type length text.
inline Bytes Meta(std::uint8_t type, const std::string& text) {
    Bytes b = {0xFF, type, static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

inline std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t U32BE(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// A variable-length quantity at the position (advanced past it); -1 when malformed.
inline std::int64_t ReadVlq(const Bytes& b, std::size_t& at) {
    std::int64_t v = 0;
    for (int i = 0; i < 5 && at < b.size(); ++i) {
        const std::uint8_t c = b[at++];
        v = (v << 7) | (c & 0x7F);
        if ((c & 0x80) == 0) return v;
    }
    return -1;
}

// The chunks of a file: type and body. Fails the test when a chunk length runs past the
// end or the file does not end at a chunk boundary.
struct Chunk {
    std::string type;
    Bytes body;
};
inline std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        Chunk c;
        c.type.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t length = U32BE(file, at + 4);
        EXPECT_LE(at + 8 + length, file.size()) << "chunk at " << at;
        if (at + 8 + length > file.size()) break;
        c.body.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        chunks.push_back(std::move(c));
        at += 8 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
    return chunks;
}

// One event of a track body with its absolute time: the status byte and the bytes after it
// (for meta events the type and the data; for system exclusive the data).
struct TrackEvent {
    std::int64_t time = 0;
    std::uint8_t status = 0;
    Bytes data;
};
// Decodes a track body written without running status; fails the test on a malformed body.
inline std::vector<TrackEvent> DecodeTrack(const Bytes& body) {
    std::vector<TrackEvent> events;
    std::size_t at = 0;
    std::int64_t time = 0;
    while (at < body.size()) {
        const std::int64_t delta = ReadVlq(body, at);
        EXPECT_GE(delta, 0);
        if (delta < 0 || at >= body.size()) break;
        time += delta;
        TrackEvent e;
        e.time = time;
        e.status = body[at++];
        std::size_t n = 0;
        if (e.status == 0xFF) {
            if (at + 2 > body.size()) break;
            n = 2 + body[at + 1];
        } else if (e.status == 0xF0) {
            const std::size_t start = at;
            const std::int64_t len = ReadVlq(body, at);
            n = static_cast<std::size_t>(len < 0 ? 0 : len);
            e.data.assign(body.begin() + static_cast<std::ptrdiff_t>(start), body.begin() + static_cast<std::ptrdiff_t>(start));
        } else {
            EXPECT_GE(e.status, 0x80) << "running status at " << at;
            const int type = e.status >> 4;
            n = (type == 0xC || type == 0xD) ? 1 : 2;
        }
        EXPECT_LE(at + n, body.size());
        if (at + n > body.size()) break;
        e.data.insert(e.data.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                      body.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace qv::testing_midifile
