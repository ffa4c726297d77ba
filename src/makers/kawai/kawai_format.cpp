// The Kawai style file: the track directory, and the writer of the track blocks and the
// whole image. All numbers in the file are big-endian.
#include <algorithm>

#include "common/bytes.h"
#include "common/file_io.h"
#include "convert/bar_ticks.h"
#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"

namespace qv {

namespace {

bool Of205() { return KawaiDeviceName.find("205") != std::string::npos; }

std::uint8_t ClampByte(std::int64_t value, std::int64_t high = 255) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, high));
}

// Writes bytes into SaveBuffer, growing it in steps so a large style never overflows it.
class SaveWriter {
public:
    explicit SaveWriter(std::int32_t position) : pos_(position) {}
    void Put(std::uint8_t byte) {
        const std::size_t at = static_cast<std::size_t>(pos_);
        if (at >= SaveBuffer.size()) SaveBuffer.resize(std::max<std::size_t>(at + 1, SaveBuffer.size() * 2), 0);
        SaveBuffer[at] = byte;
        ++pos_;
    }
    std::int32_t Pos() const { return pos_; }

private:
    std::int32_t pos_;
};

void EnsureSaveBuffer(std::size_t bytes) {
    if (SaveBuffer.size() < bytes) SaveBuffer.resize(bytes, 0);
}

}  // namespace

std::int32_t KawaiTrackAreaStart(std::uint8_t model) {
    return model == kKawaiCpModel ? kKawaiCpAreaStart : kKawaiZ1000AreaStart;
}

std::int32_t KawaiPointerPosition(std::uint8_t model, std::uint8_t part, std::uint8_t track, std::uint8_t chordGroup) {
    if (track > 7 || chordGroup > 1) return -1;
    const int t = track;
    const int g = chordGroup;
    if (model == kKawaiZ1000Model) {
        if (part == 6) return 4 * t + 32 * g;
        if (part == 13) return 64 + 4 * t + 32 * g;
        if (g != 0) return -1;
        if (part <= 5) return 128 + 24 * t + 4 * part;
        if (part >= 7 && part <= 12) return 320 + 24 * t + 4 * (part - 7);
        return -1;
    }
    if (model == kKawaiCpModel) {
        if (part == 4) return 24 + 4 * t + 32 * g;
        if (part == 10) return 88 + 4 * t + 32 * g;
        if (part == 5) return 408 + 4 * t + 32 * g;
        if (part == 11) return 472 + 4 * t + 32 * g;
        if (g != 0) return -1;
        if (part <= 3) return 152 + 16 * t + 4 * part;
        if (part >= 6 && part <= 9) return 280 + 16 * t + 4 * (part - 6);
        return -1;
    }
    return -1;
}

std::int32_t GetKawaiTrackPointer(std::span<const std::uint8_t> image, std::uint8_t part, std::uint8_t track,
                                  std::uint8_t chordGroup, std::uint8_t model, bool positionOnly) {
    const std::int32_t at = KawaiPointerPosition(model, part, track, chordGroup);
    if (positionOnly || at < 0) return at;
    if (static_cast<std::size_t>(at) + 4 > image.size()) return -1;
    const std::int32_t value = ReadLongBE(image, at) & 0x7FFFFFFF;
    return value > kKawaiMaxPointer ? -1 : value;
}

KawaiMeter KawaiMeterOf(const TimeSignature& signature) {
    const int d = signature.Denominator;
    const int n = signature.Numerator;
    if ((d == 4 || d == 8 || d == 16) && n >= 1 && n <= 32)
        return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(d == 4 ? 0 : d == 8 ? 1 : 2), 768 / d};
    // A meter the format cannot name keeps its bar length in the nearest beat unit: 2/2 is
    // written as 4/4, 3/32 as ... one beat of a sixteenth at the least.
    const std::int32_t bar = GetBarTicks(signature);
    for (std::uint8_t code = 0; code <= 2; ++code) {
        const std::int32_t beat = 192 >> code;
        if (bar > 0 && bar % beat == 0 && bar / beat >= 1 && bar / beat <= 32)
            return {static_cast<std::uint8_t>(bar / beat), code, beat};
    }
    return {4, 0, 192};
}

void WriteKawaiNameAndTempo() {
    const bool cp = DestinationModel == kKawaiCpModel;
    const std::size_t width = cp ? 18 : 12;
    std::string name = StyleName;
    name.resize(width, ' ');
    EnsureSaveBuffer(kKawaiSaveBufferBytes);
    WriteWordBE(SaveBuffer, cp ? kKawaiCpTempoAt : kKawaiZ1000TempoAt, std::clamp<std::int32_t>(DestinationTempo, 0, 65535));
    const std::int32_t nameAt = cp ? kKawaiCpNameAt : kKawaiZ1000NameAt;
    for (std::size_t i = 0; i < width; ++i) {
        SaveBuffer[static_cast<std::size_t>(nameAt) + i] = static_cast<std::uint8_t>(name[i]);
        SaveBuffer[kKawaiNameCopyAt + i] = static_cast<std::uint8_t>(name[i]);
    }
}

std::int32_t EncodeKawaiTrack(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::int32_t position) {
    SaveWriter out(position);
    const int slot = chordGroup * TracksPerChord + track;
    if (!StyleHeaders.Contains(part, slot)) {
        // No such track in memory: an empty block of one beat.
        for (int i = 0; i < kKawaiTrackHeaderBytes; ++i) out.Put(0);
        const KawaiMeter meter = KawaiMeterOf(DestinationTimeSignature);
        out.Put(kKawaiBar);
        out.Put(static_cast<std::uint8_t>(meter.code * 32 + meter.numerator - 1));
        out.Put(kKawaiEnd);
        return out.Pos();
    }
    const TrackHeader& h = StyleHeaders(part, slot);
    const bool cp = DestinationModel == kKawaiCpModel;

    // 1. The 7 header bytes.
    out.Put(cp && track <= 1 && Of205() ? 129 : ClampByte(h.BankSelectMsb));
    out.Put(ClampByte(h.Sound));
    out.Put(h.Volume < 0 ? 100 : ClampByte(h.Volume));   // a level never set plays at the keyboard's default
    out.Put(h.Pan < 0 ? 64 : ClampByte(h.Pan));
    if (cp) {
        out.Put(static_cast<std::uint8_t>(ClampByte(h.Reverb, 15) * 16 + ClampByte(h.Chorus, 15)));
    } else {
        // The Z1000 keeps two switches: bit 1 chorus on, bit 0 reverb on (as the reader takes them).
        out.Put(static_cast<std::uint8_t>((h.Chorus > 0 ? 2 : 0) + (h.Reverb > 0 ? 1 : 0)));
    }
    out.Put(static_cast<std::uint8_t>(ClampByte(h.ModelParam, 15) * 16 + ClampByte(h.ModelParam1, 3) * 4 +
                                      ClampByte(h.ModelParam2, 3)));
    out.Put(ClampByte(h.ModelParam3));

    // 2. Beats. All arithmetic in 64 bits: a long track never wraps.
    const KawaiMeter meter = KawaiMeterOf(DestinationTimeSignature);
    const std::int64_t u = meter.beatTicks;
    const std::int64_t n = meter.numerator;
    // A block always ends one beat after its last marker: a track shorter than a beat is
    // written as one beat, which is what reading it back gives.
    const std::int64_t length = std::max<std::int64_t>(u, h.LengthTicks);
    std::int64_t beat = -1;
    const auto markersUpTo = [&](std::int64_t time) {
        while (beat * u < length && beat != time / u) {
            ++beat;
            if (beat * u == length) break;
            if (beat % n == 0) {
                out.Put(kKawaiBar);
                out.Put(static_cast<std::uint8_t>(meter.code * 32 + meter.numerator - 1));
            } else {
                out.Put(kKawaiBeat);
            }
        }
    };

    const std::int64_t first = h.FirstEvent;
    const std::int64_t count = h.EventCount;
    // The start settings the track header has no byte for go into the track as controllers
    // at its start, unless the track starts with its own.
    const auto startsWith = [&](std::uint8_t number) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t index = first + i;
            if (index < 0 || index >= static_cast<std::int64_t>(StyleEvents.size())) break;
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
            if (e.Time != 0) break;
            if ((e.Status & 0xF0) == 0xB0 && e.Data1 == number) return true;
        }
        return false;
    };
    bool startWritten = false;
    for (const auto& [number, value] :
         {std::pair<std::uint8_t, std::int16_t>{11, h.Expression}, {71, h.Resonance}, {74, h.Brightness}}) {
        if (value < 0 || value > 127 || count < 2 || startsWith(number)) continue;
        if (!startWritten) markersUpTo(0);
        startWritten = true;
        out.Put(0xB0);
        out.Put(0);
        out.Put(number);
        out.Put(static_cast<std::uint8_t>(value));
    }
    // The items follow the beats, so they are written in the order of their ticks. A track
    // need not list its events so: a level set where a passage's notes end can stand behind a
    // later event of the track. Written in the list's order it would land beats late and make
    // the track, and with it the part, longer. Events of one tick keep their order.
    std::vector<std::size_t> order;
    order.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t index = first + i;
        if (index < 0 || index >= static_cast<std::int64_t>(StyleEvents.size())) break;
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
        if (IsEndMarker(e) || e.Status == kEndMarkerStatus) break;
        order.push_back(static_cast<std::size_t>(index));
    }
    const auto tickOf = [](std::size_t index) { return std::max<std::int64_t>(0, StyleEvents[index].Time); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return tickOf(a) < tickOf(b); });
    for (const std::size_t index : order) {
        const MidiEvent& e = StyleEvents[index];
        const std::int64_t time = tickOf(index);
        const std::uint8_t offset = static_cast<std::uint8_t>(std::min<std::int64_t>((time % u) / 2, 255));
        markersUpTo(time);
        const std::uint8_t kind = e.Status & 0xF0;
        if (e.Status == 0xF3) {
            out.Put(kKawaiSpecial);
            out.Put(offset);
            out.Put(e.Data1);
            out.Put(e.Data2);
        } else if (kind == 0x90) {
            // A negative length is a damaged note: it is kept as a note of no length.
            const std::int64_t ticks = std::max<std::int64_t>(0, NoteLength(e));
            const std::int64_t d = std::min<std::int64_t>(ticks / 2, 127 + 128 * 255);
            out.Put(e.Data1 & 0x7F);
            out.Put(offset);
            out.Put(d > 127 ? kKawaiLongLength : static_cast<std::uint8_t>(d));
            out.Put(e.Data2);
            if (d > 127) {
                out.Put(static_cast<std::uint8_t>(d % 128));
                out.Put(static_cast<std::uint8_t>(d / 128));
            }
        } else if (kind == 0xB0) {
            out.Put(0xB0);
            out.Put(offset);
            out.Put(e.Data1);
            out.Put(e.Data2);
        } else if (kind == 0xC0) {
            out.Put(0xB0);
            out.Put(offset);
            out.Put(0);
            out.Put(e.Data2);
            out.Put(0xB0);
            out.Put(offset);
            out.Put(32);
            out.Put(ClampByte(e.LengthLow));
            out.Put(0xC0);
            out.Put(offset);
            out.Put(e.Data1);
        } else if (kind == 0xE0) {
            out.Put(0xE0);
            out.Put(offset);
            out.Put(e.Data1);
            out.Put(e.Data2);
        } else {
            continue;
        }
        beat = time / u;
    }
    // A track without its end marker still gets its remaining beats and the end byte.
    markersUpTo(std::int64_t{kEndMarkerTime});
    out.Put(kKawaiEnd);
    return out.Pos();
}

std::int32_t BuildKawaiFile() {
    const bool cp = DestinationModel == kKawaiCpModel;
    const std::uint8_t model = cp ? kKawaiCpModel : kKawaiZ1000Model;
    const std::int32_t area = KawaiTrackAreaStart(model);
    EnsureSaveBuffer(kKawaiSaveBufferBytes);
    std::int32_t position = area;
    bool fits = true;

    const auto slot = [&](std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
        const std::int32_t at = KawaiPointerPosition(model, part, track, chordGroup);
        if (at < 0 || part == kUnusedPart) return;
        const int s = chordGroup * TracksPerChord + track;
        const bool hasEvents = StyleHeaders.Contains(part, s) && StyleHeaders(part, s).EventCount > 0;
        if (cp && !hasEvents) {
            WriteLongBE(SaveBuffer, at, static_cast<std::int32_t>(kKawaiAbsentPointer));
            return;
        }
        if (position - area > kKawaiMaxPointer) fits = false;
        WriteLongBE(SaveBuffer, at, position - area);
        position = EncodeKawaiTrack(part, chordGroup, track, position);
    };
    const auto introEnding = [&](std::uint8_t intro, std::uint8_t ending) {
        for (std::uint8_t part : {intro, ending})
            for (std::uint8_t g = 0; g < 2; ++g)
                for (std::uint8_t t = 0; t < 8; ++t) slot(part, g, t);
    };

    introEnding(IntroParts[1], EndingParts[1]);
    const int mains = PartRoleCounts[0];
    for (std::uint8_t t = 0; t < 8; ++t)
        for (int j = 1; j <= mains && j < static_cast<int>(MainParts.size()); ++j) slot(MainParts[static_cast<std::size_t>(j)], 0, t);
    for (std::uint8_t t = 0; t < 8; ++t)
        for (int j = 1; j <= mains && j < static_cast<int>(FillParts.size()); ++j) slot(FillParts[static_cast<std::size_t>(j)], 0, t);
    if (cp) introEnding(IntroParts[2], EndingParts[2]);
    return fits ? position : 0;
}

}  // namespace qv
