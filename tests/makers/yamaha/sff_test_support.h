// Small SFF files built in code: a format-0 MIDI track of markers, set-up events and notes,
// followed by a CASM chunk of CSEG blocks with Sdec, Ctab, Ctb2 and Cntt chunks.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_channels.h"
#include "common/error_log.h"
#include "support/temp_folder.h"

namespace qv::sfftest {

using Bytes = std::vector<std::uint8_t>;

// The real styles of the shared test data (the folder may be missing: tests then skip).
inline std::filesystem::path YamahaFolder() {
    const char* env = std::getenv("QV_TESTDATA_DIR");
    return std::filesystem::path(env != nullptr && *env ? env : QV_TESTDATA_DIR) / "yamaha";
}

inline Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
inline void U32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void U16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline Bytes Chunk(const std::string& tag, const Bytes& body) {
    Bytes out;
    Append(out, tag);
    U32(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    return out;
}

// The events of the one track, at absolute ticks (192 per quarter).
class SffTrack {
public:
    void Raw(int time, Bytes bytes) { events_.push_back({time, std::move(bytes)}); }
    void Meta(int time, std::uint8_t type, const std::string& text) {
        Bytes b = {0xFF, type, static_cast<std::uint8_t>(text.size())};
        Append(b, text);
        Raw(time, b);
    }
    void Marker(int time, const std::string& name) { Meta(time, 0x06, name); }
    void Note(int time, int channel, int note, int velocity, int length) {
        Raw(time, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
        Raw(time + length, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 64});
    }
    void Controller(int time, int channel, int controller, int value) {
        Raw(time, {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller), static_cast<std::uint8_t>(value)});
    }
    void Program(int time, int channel, int program, int msb, int lsb) {
        Controller(time, channel, 0, msb);
        Controller(time, channel, 32, lsb);
        Raw(time, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
    }
    // The standard head of a style: time signature, tempo, "SFF1", name, "SInt".
    void Head(const std::string& name, int numerator = 4) {
        Raw(0, {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator), 2, 24, 8});
        Raw(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        Marker(0, "SFF1");
        Meta(0, 0x03, name);
        Marker(0, "SInt");
    }
    // The track chunk: events in time order (stable), ending at endTime.
    Bytes Chunk(int endTime) const {
        auto sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Note-offs before note-ons at the same time.
        Bytes body;
        int last = 0;
        for (const auto& [time, bytes] : sorted) {
            Delta(body, time - last);
            last = time;
            Append(body, bytes);
        }
        Delta(body, std::max(0, endTime - last));
        Append(body, Bytes{0xFF, 0x2F, 0x00});
        return sfftest::Chunk("MTrk", body);
    }

private:
    static void Delta(Bytes& out, int value) {
        Bytes reversed;
        std::uint32_t v = static_cast<std::uint32_t>(value);
        reversed.push_back(static_cast<std::uint8_t>(v & 0x7F));
        while ((v >>= 7) != 0) reversed.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
        out.insert(out.end(), reversed.rbegin(), reversed.rend());
    }
    std::vector<std::pair<int, Bytes>> events_;
};

inline Bytes MidiHead(int tracks = 1, int division = 192) {
    Bytes body;
    U16(body, tracks == 1 ? 0 : 1);
    U16(body, static_cast<std::uint16_t>(tracks));
    U16(body, static_cast<std::uint16_t>(division));
    return Chunk("MThd", body);
}

// One channel's CASM settings.
struct CtabFields {
    int sourceChannel = 0;
    std::string name = "Chan    ";
    int destChannel = 10;
    int byte18 = 0;
    int keyMute = 0x0FFF;
    int chordMuteHigh = 0x03FF;
    int chordMuteLow = 0xFFFFFF;
    int sourceRoot = 0;
    int sourceChord = 2;
    int ntr = 0;
    int ntt = 1;
    int highKey = 6;
    int noteLow = 0;
    int noteHigh = 127;
    int rtr = 1;
    int byte34 = 0;
};

inline Bytes CtabFirstPart(const CtabFields& f) {
    Bytes b;
    b.push_back(static_cast<std::uint8_t>(f.sourceChannel));
    std::string name = f.name;
    name.resize(8, ' ');
    Append(b, name);
    b.push_back(static_cast<std::uint8_t>(f.destChannel));
    b.push_back(static_cast<std::uint8_t>(f.byte18));
    U16(b, static_cast<std::uint16_t>(f.keyMute));
    U16(b, static_cast<std::uint16_t>(f.chordMuteHigh));
    b.push_back(static_cast<std::uint8_t>(f.chordMuteLow >> 16));
    b.push_back(static_cast<std::uint8_t>(f.chordMuteLow >> 8));
    b.push_back(static_cast<std::uint8_t>(f.chordMuteLow));
    b.push_back(static_cast<std::uint8_t>(f.sourceRoot));
    b.push_back(static_cast<std::uint8_t>(f.sourceChord));
    return b;
}

inline Bytes Ctab(const CtabFields& f) {
    Bytes b = CtabFirstPart(f);
    for (int v : {f.ntr, f.ntt, f.highKey, f.noteLow, f.noteHigh, f.rtr, f.byte34}) b.push_back(static_cast<std::uint8_t>(v));
    return Chunk("Ctab", b);
}

// A Ctb2 chunk whose middle note range carries the fields' rules; the low and high ranges
// carry other values, so a reader that takes them shows.
inline Bytes Ctb2(const CtabFields& f) {
    Bytes b = CtabFirstPart(f);
    b.push_back(0);     // lowest middle note
    b.push_back(127);   // highest middle note
    for (int v : {1, 2, 11, 0, 0, 0}) b.push_back(static_cast<std::uint8_t>(v));   // low range
    for (int v : {f.ntr, f.ntt, f.highKey, f.noteLow, f.noteHigh, f.rtr}) b.push_back(static_cast<std::uint8_t>(v));
    for (int v : {1, 2, 11, 0, 0, 0}) b.push_back(static_cast<std::uint8_t>(v));   // high range
    for (int i = 0; i < 7; ++i) b.push_back(0);
    return Chunk("Ctb2", b);
}

inline Bytes Cntt(int channel, int ntt) {
    return Chunk("Cntt", Bytes{static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(ntt)});
}

inline Bytes Cseg(const std::string& sdec, const std::vector<Bytes>& records) {
    Bytes body = Chunk("Sdec", Bytes(sdec.begin(), sdec.end()));
    for (const Bytes& r : records) Append(body, r);
    return Chunk("CSEG", body);
}

inline Bytes Casm(const std::vector<Bytes>& csegs) {
    Bytes body;
    for (const Bytes& c : csegs) Append(body, c);
    return Chunk("CASM", body);
}

// The content of a CSEG block as CasmBlocks holds it (without the CSEG head).
inline std::string BlockText(const Bytes& cseg) { return std::string(cseg.begin() + 8, cseg.end()); }

inline Bytes SffFile(const SffTrack& track, int endTime, const Bytes& casm = {}, const Bytes& trailer = {}) {
    Bytes file = MidiHead();
    Append(file, track.Chunk(endTime));
    Append(file, casm);
    Append(file, trailer);
    return file;
}

// The error log lives in the user's data folder, which tests running side by side share: a
// test that reads the log gives itself a folder of its own while this lives.
class PrivateErrorLog {
public:
    PrivateErrorLog() {
        if (const char* value = std::getenv("XDG_DATA_HOME")) old_ = value;
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    }
    ~PrivateErrorLog() {
        if (old_) setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    PrivateErrorLog(const PrivateErrorLog&) = delete;
    PrivateErrorLog& operator=(const PrivateErrorLog&) = delete;
    // The log as written so far; Clear starts it afresh.
    std::string Read() const {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Clear() const { std::filesystem::remove(ErrorLogPath()); }

private:
    qv::testing::TempFolder home_;
    std::optional<std::string> old_;
};

// Every subsystem the SFF reader touches, back to its start state.
inline void ResetSffReaderWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetSmfReaderState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetYamahaState();
    ImpTrackStride = 10;
}

// Puts the image into FileBuffer as LoadFileToMemory would.
inline void LoadImage(const Bytes& image) {
    FileBuffer = image;
    FileBuffer.resize(image.size() + kFileGuardBytes, 0);
    FileSize = static_cast<std::int32_t>(image.size());
}

}  // namespace qv::sfftest
