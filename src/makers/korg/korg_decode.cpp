// Decoding the 4-byte events of an i-series track block, with the calls of shared patterns
// it makes, into a list of events at 192 ticks per quarter note.
#include <algorithm>

#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/buffers.h"
#include "state/program_state.h"

namespace qv {

namespace {

// A decoded track may repeat itself up to the part's length; past this many events the
// block is taken for damaged.
constexpr std::size_t kMaxDecodedEvents = 1u << 20;

struct RawEvent {
    std::uint8_t b0, b1, b2, b3;
    std::int32_t Step() const { return b0 + 256 * (b1 & 1); }
    std::int32_t LengthField() const { return b2 + 256 * (b3 & 1); }
    std::uint8_t Kind() const { return b1 >= 0x80 ? 0x80 : static_cast<std::uint8_t>(b1 & 0xF0); }
};

int PitchClass(int note) { return ((note % 12) + 12) % 12; }

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> bytes, std::int64_t recordStart, EventList& out, std::uint8_t part,
            std::uint8_t chordGroup, std::uint8_t track, std::int32_t shift, std::int32_t transposition, bool checkOnly = false)
        : bytes_(bytes), recordStart_(recordStart), out_(out), part_(part), group_(chordGroup), track_(track),
          shift_(shift), transposition_(transposition), import_(!checkOnly && !IsKorgIModel(DestinationModel)),
          checkOnly_(checkOnly) {}

    KorgDecodeResult Run(std::int64_t position, std::int32_t requiredLength) {
        KorgDecodeResult result;
        out_.clear();
        if (import_ && ImpHeaders.Contains(part_, track_) && ImpHeaders(part_, track_).Pan != -1)
            Push(0, 0xB0, 10, static_cast<std::uint8_t>(std::clamp<int>(ImpHeaders(part_, track_).Pan, 0, 127)));
        std::int32_t barStart = 0;
        std::int32_t barLength = 0;
        bool firstMeasure = true;
        for (std::int64_t pos = position;; pos += 4) {
            RawEvent e{};
            if (!Read(pos, e)) return Failed();
            const std::uint8_t kind = e.Kind();
            if (kind == 0x70) break;
            if (kind == 0x60) {
                if (firstMeasure) firstMeasure = false;
                else barStart += barLength;
                barLength = KorgBarTicksOf(static_cast<std::uint8_t>(e.b3 & 0x3F));
                if (barLength != BarTicks) result.oddBarLength = barLength;
                if ((e.b3 & 0xC0) == 0xC0 && !PatternCall(pos, e, barStart, barLength)) return Failed();
                continue;
            }
            if (!Handle(pos, e, barStart)) return Failed();
        }
        barStart += barLength;
        result.trackLength = barStart;
        if (import_) {
            static constexpr std::int32_t k11[] = {131, 164, 165, 176};
            static constexpr std::int32_t k12[] = {174, 225, 229, 256, 257, 263, 277, 279, 282, 289, 291};
            if (SourceModel == 11) result.specialProgram = std::find(std::begin(k11), std::end(k11), headerProgram_) != std::end(k11);
            if (SourceModel == 12) result.specialProgram = std::find(std::begin(k12), std::end(k12), headerProgram_) != std::end(k12);
            if (barLength == BarTicks && result.trackLength > 0 && result.trackLength < requiredLength && noteWritten_ &&
                part_ < SourceIntroParts[1] && !Repeat(result.trackLength, requiredLength))
                return Failed();
        }
        result.headerProgram = headerProgram_;
        result.count = static_cast<std::int32_t>(out_.size());
        return result;
    }

private:
    KorgDecodeResult Failed() {
        KorgDecodeResult r;
        r.count = -1;
        return r;
    }

    bool Read(std::int64_t pos, RawEvent& e) const {
        if (pos < 0 || static_cast<std::uint64_t>(pos) + 4 > bytes_.size()) return false;
        const auto i = static_cast<std::size_t>(pos);
        e = RawEvent{bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]};
        return true;
    }
    std::uint8_t ByteAt(std::int64_t pos) const {
        return pos >= 0 && static_cast<std::uint64_t>(pos) < bytes_.size() ? bytes_[static_cast<std::size_t>(pos)] : 0;
    }

    bool Push(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t length = 0,
              std::int16_t lengthLow = -1) {
        if (out_.size() >= kMaxDecodedEvents) return false;
        MidiEvent e{};
        e.Time = time;
        e.Status = status;
        e.Data1 = data1;
        e.Data2 = data2;
        if (lengthLow >= 0) e.LengthLow = lengthLow;
        else SetNoteLength(e, length);
        out_.push_back(e);
        return true;
    }

    // The header's program of the track, as a program change in front of the first note.
    bool InsertHeaderProgram(std::int32_t time) {
        const std::int64_t at = recordStart_ + shift_ + kKorgProgramAt + 4 * track_;
        const std::int32_t value = ByteAt(at + 1) * 128 + ByteAt(at);
        std::int32_t written = value;
        if (SourceModel == 11) {
            if (value == 131) written = 0;
            else if (value == 164 || value == 165) written = 33;
        }
        headerProgram_ = value;
        currentProgram_ = written;
        return Push(time, 0xC0, static_cast<std::uint8_t>(written % 128), 0, 0, static_cast<std::int16_t>(written / 128));
    }

    // The length of a tied note: the first later note event with the same note byte and a
    // length of its own ends it; every bar passed on the way counts a whole bar. (A
    // controller or program change whose last byte happens to look like the note byte is
    // no end of it.)
    std::int32_t TieLength(std::int64_t pos, const RawEvent& tied, std::int32_t barStart) const {
        std::int32_t end = barStart;
        for (std::int64_t at = pos;; at += 4) {
            RawEvent e{};
            if (!Read(at, e)) return kKorgTieLength;
            if (e.Kind() == 0x80 && (e.b3 >> 1) == (tied.b3 >> 1) && e.LengthField() != kKorgTieLength)
                return std::max(0, end + 2 * e.LengthField() - (barStart + 2 * tied.Step()));
            if (e.Kind() == 0x60) end += BarTicks;
            else if (e.Kind() == 0x70) return kKorgTieLength;
        }
    }

    // The chord-tone adjustments of a source's note; false drops the note.
    bool AdjustChordTone(int& n) const {
        const int g = group_;
        const int t = track_;
        if ((g == 0 || g == 1) && t >= 3 && PitchClass(n) == 11 && I3Logic != 0) n += 1;
        else if (g == 2 && t >= 3 && PitchClass(n) == 7 && I3Logic != 0 && DestinationModel < 6) return false;
        if (t >= 2 && PitchClass(n) == 11) n -= 1;
        if (g == 1 && t >= 2 && PitchClass(n) == 4) n -= 1;
        if (g == 0 && t == 2 && PitchClass(n) == 10) n += 2;
        return true;
    }

    static std::uint8_t NoteByte(int n) {
        while (n < 0) n += 12;
        while (n > 127) n -= 12;
        return static_cast<std::uint8_t>(n);
    }

    // Notes, program changes, controllers and pitch bends, in a track block and in a pattern.
    bool Handle(std::int64_t pos, const RawEvent& e, std::int32_t barStart) {
        const std::uint8_t kind = e.Kind();
        const std::int32_t time = barStart + 2 * e.Step();
        if (kind == 0x80) {
            if (e.Step() == 510) return true;
            if (import_ && !programPlaced_) {
                if (!InsertHeaderProgram(time)) return false;
                programPlaced_ = true;
            }
            int note = (e.b3 >> 1) + transposition_;
            if (import_ && currentProgram_ == 159 && note > 65) return true;
            const std::int32_t length = e.LengthField() == kKorgTieLength ? TieLength(pos, e, barStart) : 2 * e.LengthField();
            if (import_ && part_ != SourceIntroParts[1] && part_ != SourceEndingParts[1] && !AdjustChordTone(note))
                return true;
            int written = note;
            if (import_ && SourceModel == 12) {
                if (currentProgram_ == 271) written = note + 3;
                else if (currentProgram_ == 318) written = note + 7;
            }
            // The record keeps the velocity without its lowest bit: its loudest, 126, stands for
            // 126 and 127 alike and plays at full velocity, the top of the range as a velocity of
            // 127 saved there was.
            std::uint8_t velocity = static_cast<std::uint8_t>(e.b1 & 0x7E);
            if (velocity == 126) velocity = 127;
            if (!Push(time, 0x90, NoteByte(written), velocity, length)) return false;
            noteWritten_ = true;
            if (import_) {
                if (currentProgram_ == 159 && !Push(time, 0x90, NoteByte(note - 5), velocity, length)) return false;
                const bool octave = currentProgram_ == 198 || currentProgram_ == 271 || currentProgram_ == 285 || currentProgram_ == 318;
                if (SourceModel == 12 && octave && !Push(time, 0x90, NoteByte(note - 12), velocity, length)) return false;
            }
            return true;
        }
        if (kind == 0x10) return Push(time, 0xE0, e.b2, e.b3);
        if (kind == 0x40) return Push(time, 0xB0, e.b2, e.b3);
        if (kind == 0x30) {
            currentProgram_ = e.b3 * 128 + e.b2;
            programPlaced_ = true;
            // Only a program change at the track's very start is the track's sound: a later
            // one, even before the first note, keeps its time.
            if (!import_ && !noteWritten_ && time == 0) {
                const int slot = group_ * TracksPerChord + track_;
                if (!checkOnly_ && StyleHeaders.Contains(part_, slot)) {
                    StyleHeaders(part_, slot).Sound = e.b2;
                    StyleHeaders(part_, slot).BankSelectLsb = e.b3;
                }
                return true;
            }
            return Push(time, 0xC0, e.b2, 0, 0, e.b3);
        }
        return true;   // pressure and unknown kinds are not taken
    }

    bool PatternCall(std::int64_t pos, const RawEvent& measure, std::int32_t barStart, std::int32_t barLength) {
        const int n = measure.b2;
        // Pattern numbers beyond the table call nothing; their bars still count.
        if (n >= kKorgMaxPatterns) return true;
        const std::int64_t entry = recordStart_ + shift_ + kKorgPatternTableAt + 2 * n;
        const std::uint16_t start = KorgWord(bytes_, entry);
        const std::uint16_t next = KorgWord(bytes_, entry + 2);
        if (start == next) return true;
        std::int32_t callLength = barLength;
        for (std::int64_t at = pos + 4;; at += 4) {
            RawEvent e{};
            if (!Read(at, e) || e.Kind() == 0x70) break;
            if (e.Kind() != 0x60) continue;
            if (e.b2 != n || (e.b3 & 0xC0) == 0) break;
            callLength += KorgBarTicksOf(static_cast<std::uint8_t>(e.b3 & 0x3F));
        }
        std::int32_t ownStart = barStart;
        std::int32_t ownLength = 0;
        bool firstMeasure = true;
        for (std::int64_t at = recordStart_ + start;; at += 4) {
            if (ownStart >= barStart + callLength) return true;
            RawEvent e{};
            if (!Read(at, e)) return false;
            if (e.Kind() == 0x70) return true;
            if (e.Kind() == 0x60) {
                if (firstMeasure) firstMeasure = false;
                else ownStart += ownLength;
                ownLength = KorgBarTicksOf(static_cast<std::uint8_t>(e.b3 & 0x3F));
                continue;
            }
            if (!Handle(at, e, ownStart)) return false;
        }
    }

    bool Repeat(std::int32_t& trackLength, std::int32_t required) {
        const std::size_t count = out_.size();
        const std::int32_t d = trackLength;
        for (std::int32_t r = 1; trackLength < required; ++r) {
            if (out_.size() + count > kMaxDecodedEvents) return false;
            for (std::size_t i = 0; i < count; ++i) {
                MidiEvent copy = out_[i];
                copy.Time += r * d;
                out_.push_back(copy);
            }
            trackLength += d;
        }
        if (trackLength > required) {
            const auto cut = std::find_if(out_.begin(), out_.end(), [&](const MidiEvent& e) { return e.Time >= required; });
            out_.erase(cut, out_.end());
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::int64_t recordStart_;
    EventList& out_;
    std::uint8_t part_, group_, track_;
    std::int32_t shift_;
    std::int32_t transposition_;
    bool import_;
    // A check of a bank before it is loaded: the track is read as the destination reads it,
    // and nothing of the style in memory is touched.
    bool checkOnly_;
    bool programPlaced_ = false;
    bool noteWritten_ = false;
    std::int32_t currentProgram_ = 0;
    std::int32_t headerProgram_ = 0;
};

}  // namespace

KorgDecodeResult DecodeKorgTrack(std::span<const std::uint8_t> bytes, std::int64_t recordStart,
                                 std::int64_t trackPosition, EventList& events, std::int32_t requiredLength,
                                 std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                                 std::int32_t layoutShift, std::int32_t transposition) {
    Decoder decoder(bytes, recordStart, events, part, chordGroup, track, layoutShift, transposition);
    return decoder.Run(trackPosition, requiredLength);
}

bool KorgTrackReads(std::span<const std::uint8_t> record, std::int64_t trackPosition, std::int32_t layoutShift,
                    EventList& scratch) {
    Decoder decoder(record, 0, scratch, 0, 0, 0, layoutShift, 0, true);
    return decoder.Run(trackPosition, 0).count >= 0;
}

}  // namespace qv
