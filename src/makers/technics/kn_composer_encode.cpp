// One composer track (or one style program) of the style memory as the byte stream of a KN
// note-data chain: quarter steps, notes with their minor and seventh alterations,
// controllers and pitch bends narrowed to the set's bend range, the end code and padding.
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

// Merges three parallel tracks, major, minor and seventh, into one byte stream that follows the
// major track. EncodeKnComposerTrack takes views of the tracks, emits a step for each 192 ticks
// passed and hands each major event to TrackEncoder, which looks up the matching variant notes and
// stores them as distances. The stream is then filled with steps to KnTrackEndTicks, closed and
// padded to whole payloads. For a composer track KnTrackEndTicks must be set before the call,
// while a style program sets its own. Both globals are working state, so tracks must be encoded
// one at a time.
std::int32_t KnTrackEndTicks = 0;
// Holds the running state of the track being encoded: the last modulation and bend written, the
// first program change and the two variant search positions. It is reset at the start of an
// encoding and keeps that track's values afterwards.
KnTrackParaRecord KnEncodeParas;

namespace {

constexpr std::uint8_t kStep = 129;
constexpr std::uint8_t kEnd = 131;
constexpr std::uint8_t kNoteCode = 144;
constexpr std::uint8_t kAlteredNote = 145;
constexpr std::uint8_t kProgramCode = 192;
constexpr std::uint8_t kPressureCode = 208;
constexpr std::uint8_t kModulationCode = 209;
constexpr std::uint8_t kBendCode = 210;
constexpr std::uint8_t kSustainCode = 211;
// The length bytes hold h mod 96 and h div 96 in one byte each.
constexpr std::int32_t kLongestNote = 255 * 96 + 95;

// The events of one track: a view into a list, empty when the header points outside it.
struct TrackView {
    const EventList* list = nullptr;
    std::int32_t first = 0;
    std::int32_t count = 0;
    const MidiEvent* At(std::int32_t i) const {
        if (list == nullptr || i < 0 || i >= count) return nullptr;
        // The sum is made in 64 bits so that a large first event cannot overflow before the range
        // test.
        const std::int64_t at = static_cast<std::int64_t>(first) + i;
        if (at < 0 || at >= static_cast<std::int64_t>(list->size())) return nullptr;
        return &(*list)[static_cast<std::size_t>(at)];
    }
};

TrackView StyleTrack(int part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = StyleHeaders(part, slot);
    return {&StyleEvents, h.FirstEvent, std::max(h.EventCount, 0)};
}

TrackView ProgramTrackView(int program, int chordGroup) {
    if (program < 0 || program >= static_cast<int>(ProgramHeaders.size()) || chordGroup < 0 || chordGroup > 2) return {};
    const ProgramTrack& t = ProgramHeaders[static_cast<std::size_t>(program)][static_cast<std::size_t>(chordGroup)];
    return {&ProgramEvents, t.first, std::max(t.count, 0)};
}

bool IsNoteOn(const MidiEvent& e) { return GetEventType(e.Status) == 9; }

// Read as unsigned, so tags above 32767 still sort after the smaller ones: a stored -1 counts as
// 65535.
std::uint16_t Tag(const MidiEvent& e) { return static_cast<std::uint16_t>(e.LengthHigh); }

// The byte of a chord alteration: the distance in bits 0-3, bit 4 set when the variant lies below.
std::uint8_t AlterationByte(int major, int variant) {
    // From major 64, a variant of 63 gives 1 + 16 = 17 and one of 67 gives 3. Distances above 15
    // are held at 15, the most that four bits can carry.
    const int d = variant - major;
    const int size = std::min(std::abs(d), 15);
    return static_cast<std::uint8_t>(size + (d < 0 ? 16 : 0));
}

class TrackEncoder {
public:
    TrackEncoder(TrackView major, TrackView minor, TrackView seventh, bool program, bool drums)
        : major_(major), minor_(minor), seventh_(seventh), program_(program), drums_(drums) {
        // Ten bytes per event is above the longest record, an altered note of eight; the rest
        // leaves room for steps and padding.
        out_.reserve(static_cast<std::size_t>(10 * std::max(major.count, 0) + 1024));
    }

    void Step() { out_.push_back(kStep); }
    std::vector<std::uint8_t>& Bytes() { return out_; }
    bool NoteWritten() const { return noteWritten_; }

    void Event(const MidiEvent& e) {
        // The offset counts pairs of ticks within the current step, 0 to 95: time 500 is 116 ticks
        // into its step and gives 58. The steps before it must already be in the stream, as the
        // offset alone does not tell which one is meant.
        const std::uint8_t o = static_cast<std::uint8_t>((std::max(e.Time, 0) % 192) / 2);
        switch (GetEventType(e.Status)) {
        case 13: Put({kPressureCode, o, e.Data2}); break;
        case 14: Bend(e, o); break;
        case 11:
            if (e.Data1 == 1) {
                if (e.Data2 != KnEncodeParas.lastModulation) {
                    Put({kModulationCode, o, e.Data2});
                    KnEncodeParas.lastModulation = e.Data2;
                }
            } else if (e.Data1 == 64) {
                // Sustain is reduced to on or off, with values from 64 up as on.
                Put({kSustainCode, o, static_cast<std::uint8_t>((e.Data2 & 0x40) != 0 ? 127 : 0)});
            }
            break;
        case 12:
            // The first program change is kept in KnEncodeParas and not put in the stream. Later
            // ones are written for a style program and dropped for a composer track.
            if (KnEncodeParas.firstProgram < 0) {
                KnEncodeParas.firstProgram = e.Data1;
                KnEncodeParas.firstProgramData2 = e.Data2;
                KnEncodeParas.firstProgramLengthLow = e.LengthLow;
            } else if (program_) {
                // The readers take the program from the fifth byte, the bank byte from the sixth
                // and bit 0 of the code; the program and data2 also stand in bytes 3 and 4.
                Put({static_cast<std::uint8_t>(kProgramCode + (e.Data2 & 1)), o, e.Data1, e.Data2, e.Data1,
                     static_cast<std::uint8_t>(e.LengthLow & 255)});
            }
            break;
        case 9: Note(e, o); break;
        default: break;
        }
    }

private:
    void Put(std::initializer_list<std::uint8_t> bytes) { out_.insert(out_.end(), bytes); }

    void Bend(const MidiEvent& e, std::uint8_t o) {
        const int f = KnPitchBendRange == 0 ? 2 : KnPitchBendRange;
        // The division drops the fraction towards the centre. With a range of 2, a bend of 127
        // becomes 63 / 6 + 64 = 74, inside the limits 52 and 76.
        int v = (static_cast<int>(e.Data2) - 64) / (3 * f) + 64;
        const int low = static_cast<int>(RoundHalfEven(64.0 - 24.0 / f));
        const int high = static_cast<int>(RoundHalfEven(64.0 + 24.0 / f));
        v = std::clamp(v, low, high);
        // Narrowing sends many neighbouring bends to the same value, so only changes are written.
        if (v != KnEncodeParas.lastBend) {
            Put({kBendCode, o, static_cast<std::uint8_t>(v)});
            KnEncodeParas.lastBend = v;
        }
    }

    // The variant of a note in a chord-group track: the next note-on from the search position
    // whose tag reaches the note's tag; the note itself when the variant track has none.
    int Variant(const TrackView& track, std::int32_t& position, const MidiEvent& note) {
        // The search resumes where the last match was found, which relies on the tags rising along
        // both tracks.
        for (std::int32_t i = position; i < track.count; ++i) {
            const MidiEvent* v = track.At(i);
            if (v == nullptr || IsEndMarker(*v)) break;
            if (IsNoteOn(*v) && Tag(*v) >= Tag(note)) {
                // The position stays on the match and does not pass it: if the variant track has
                // tags 0 and 2, a note with tag 1 takes the second one, and the note with tag 2
                // can still find it.
                position = i;
                return v->Data1;
            }
        }
        return note.Data1;
    }

    void Note(const MidiEvent& e, std::uint8_t o) {
        // Lengths are stored in pairs of ticks: 1000 ticks become 500, written as 20 and 5, which
        // the decoder reads back as 192 * 5 + 2 * 20 = 1000.
        std::int32_t h = std::clamp<std::int32_t>(e.LengthLow / 2, 0, 32767);
        const int p = KnEncodeParas.firstProgram;
        const int d2 = KnEncodeParas.firstProgramData2;
        if (((p == 125 && d2 == 3) || (p == 123 && d2 == 1) || (p == 124 && d2 == 3)) && h < 96)
            h = e.Time + 384 <= KnTrackEndTicks ? 384 : KnTrackEndTicks - e.Time - 1;
        // Keeps the length from going negative and its high part within one byte.
        h = std::clamp(h, 0, kLongestNote);
        // An index is kept because adding bytes may move the buffer and leave a pointer dangling.
        const std::size_t at = out_.size();
        Put({kNoteCode, o, e.Data1, e.Data2, static_cast<std::uint8_t>(h % 96), static_cast<std::uint8_t>(h / 96)});
        noteWritten_ = true;
        const int minor = Variant(minor_, KnEncodeParas.minorSearch, e);
        const int seventh = Variant(seventh_, KnEncodeParas.seventhSearch, e);
        if (!drums_ && (minor != e.Data1 || seventh != e.Data1)) {
            // The note was written as a plain one first; changing its code tells the reader that
            // two more bytes follow.
            out_[at] = kAlteredNote;
            // The order is fixed: the decoder takes the seventh from byte 6 of the record and the
            // minor from byte 7.
            Put({AlterationByte(e.Data1, seventh), AlterationByte(e.Data1, minor)});
        }
    }

    TrackView major_, minor_, seventh_;
    bool program_;
    bool drums_;
    bool noteWritten_ = false;
    std::vector<std::uint8_t> out_;
};

}  // namespace

void ResetTrackParaRecord(KnTrackParaRecord& record) { record = KnTrackParaRecord{}; }

std::vector<std::uint8_t> KnEmptyTrackFiller(std::int32_t steps, std::int32_t payload) {
    std::vector<std::uint8_t> filler(static_cast<std::size_t>(std::max(steps, 0)), kStep);
    filler.push_back(kEnd);
    // With 4 steps and a payload of 10 this gives four steps, the end code and five zeros. The
    // resize also cuts, so steps must be below payload for the end code to remain.
    filler.resize(static_cast<std::size_t>(std::max(payload, 1)), 0);
    return filler;
}

// Returns -1 when trackString has been replaced by the new stream, and 0 when there is nothing to
// encode, with trackString left as it was.
std::int16_t EncodeKnComposerTrack(int partOrProgram, int track, std::vector<std::uint8_t>& trackString,
                                   bool styleProgram, std::int32_t payload) {
    TrackView major, minor, seventh;
    if (styleProgram) {
        major = ProgramTrackView(partOrProgram, 0);
        minor = ProgramTrackView(partOrProgram, 1);
        seventh = ProgramTrackView(partOrProgram, 2);
    } else {
        major = StyleTrack(partOrProgram, track);
        minor = StyleTrack(partOrProgram, track + TracksPerChord);
        seventh = StyleTrack(partOrProgram, track + 2 * TracksPerChord);
    }
    // A single event is at most an end marker or a lone event without one, so it is not encoded.
    if (major.count < 2 || payload <= 0) return 0;
    // A provisional limit of 128 steps while the events are walked; the real end is set once the
    // last step is known.
    if (styleProgram) KnTrackEndTicks = 24576;
    ResetTrackParaRecord(KnEncodeParas);
    TrackEncoder encoder(major, minor, seventh, styleProgram, !styleProgram && track == 0);
    std::int64_t c = 0;
    for (std::int32_t i = 0; i < major.count; ++i) {
        const MidiEvent* e = major.At(i);
        if (e == nullptr || GetEventType(e->Status) == kEndMarkerStatus) break;
        const std::int64_t time = std::max(e->Time, 0);
        // Steps are added until c lies in the event's own step: for time 500, two steps bring c
        // from 0 to 384.
        while (time / 192 > c / 192 && c < KnTrackEndTicks) {
            encoder.Step();
            c += 192;
        }
        encoder.Event(*e);
    }
    // A track with controllers or bends but no notes counts as empty.
    if (!encoder.NoteWritten()) return 0;
    // The program ends two steps after the start of its last event's step: with c at 384 the end
    // is 768.
    if (styleProgram) KnTrackEndTicks = static_cast<std::int32_t>(std::min<std::int64_t>(c + 384, INT32_MAX));
    while (c < KnTrackEndTicks) {
        encoder.Step();
        c += 192;
    }
    std::vector<std::uint8_t>& out = encoder.Bytes();
    out.push_back(kEnd);
    const std::size_t d = static_cast<std::size_t>(payload);
    // Rounds up to whole payloads: 45 bytes with a payload of 10 become 50, and an exact multiple
    // stays as it is.
    out.resize((out.size() + d - 1) / d * d, 0);
    trackString = std::move(out);
    return -1;
}

}  // namespace qv
