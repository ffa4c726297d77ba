// One style track as a Roland track data block: 6-byte events in 120 ticks per quarter, the
// end event and the bar section, with the track's pointer, length and size entries.
#include <algorithm>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/rounding.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "state/program_state.h"

namespace qv {

namespace {

struct EncodeFailure {
    std::string what;
};   // never leaves this file

void Require(bool ok, const std::string& what) {
    if (!ok) throw EncodeFailure{what};
}

// One Roland-coded entry before it is written.
struct Entry {
    std::int32_t time = 0;
    std::uint8_t code = 0;       // 0-127 note key, 229, 230, 235, 160-175 key pressure, 143 end
    std::uint8_t duration = 0;   // notes
    std::uint8_t data2 = 0;      // velocity, program, controller, bend LSB or key
    std::int32_t word1 = 0;      // program changes: the bank low byte
    std::int32_t word2 = 0;      // variation, controller value, bend MSB or pressure
};

struct TrackState {
    std::int32_t pan = -1, volume = -1, expression = -1, reverb = -1, chorus = -1;
    std::int32_t program = -1, programData2 = -1, programBank = -1;
    std::int32_t bend = 8192, modulation = 0;
};

struct Crossing {
    std::int32_t startBar;
    std::uint8_t key;
    std::uint8_t velocity;
    std::int32_t end;
};

std::int32_t R(double styleTicks) { return static_cast<std::int32_t>(RoundHalfEven(styleTicks * 0.625)); }

// The event type by the status's high four bits; 15 only for the end marker, so that a
// walk over the track stops there and at no other event of the system range (a note the
// overlap repair disabled is one): those have type 0 and are not written.
int TypeOf(const MidiEvent& e) {
    if (IsEndMarker(e)) return 15;
    return e.Status >= 0xF0 ? 0 : e.Status >> 4;
}

TimeSignature SignatureOf(std::int32_t measure) {
    TimeSignature s;
    const int numerator = measure & 0xFF;
    const int exponent = measure >> 8 & 0xFF;
    Require(numerator > 0 && exponent <= 6, "a part measure word " + std::to_string(measure) + " names no time signature");
    s.Numerator = static_cast<std::uint8_t>(numerator);
    s.BeatCount = static_cast<std::uint8_t>(numerator - 1);
    s.Denominator = static_cast<std::uint8_t>(1 << exponent);
    return s;
}

std::int32_t RolandBar(const TimeSignature& s) {
    const std::int32_t bar = static_cast<std::int32_t>(RoundHalfEven(GetBarTicks(s) * 0.625));
    Require(bar > 0, "a bar of 0 ticks");
    return bar;
}

class Encoder {
public:
    Encoder(std::uint8_t type, std::uint8_t level, std::uint8_t track, std::uint8_t chord)
        : type_(type), level_(level), track_(track), chord_(chord), part_(static_cast<std::uint8_t>(2 * type + level)) {}

    std::int32_t Run(std::int32_t& position, bool mayShorten);
    // The length the track is written with before any loop shortening.
    std::int32_t PlannedLength(std::int32_t bar) const;

private:
    std::span<const MidiEvent> Events() const {
        const TrackHeader& h = StyleHeaders(part_, 8 * chord_ + track_);
        Require(h.FirstEvent >= 0 && h.EventCount >= 1 &&
                    static_cast<std::int64_t>(h.FirstEvent) + h.EventCount <= static_cast<std::int64_t>(StyleEvents.size()),
                "a track outside the style buffer");
        return {StyleEvents.data() + h.FirstEvent, static_cast<std::size_t>(h.EventCount)};
    }
    std::int32_t ShortenLoop(std::span<const MidiEvent> events, std::int32_t length, std::int32_t bar) const;
    std::int32_t StartState(std::span<const MidiEvent> events, bool& noteFound);
    void Convert(std::int32_t T, const MidiEvent& e, std::int32_t length);
    void Add(const Entry& entry) {
        Require(list_.size() < kRolandMaxListEntries, "more than " + std::to_string(kRolandMaxListEntries) + " events");
        list_.push_back(entry);
    }
    // The track's data block is built apart and placed into the file by the caller; pos
    // counts from the block's start. A block beyond the 65535 bytes its size entry holds
    // stops the encoding.
    void Write(std::int32_t& pos, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
               std::uint8_t b5) {
        const std::uint8_t bytes[6] = {b0, b1, b2, b3, b4, b5};
        for (const std::uint8_t b : bytes) Byte(pos, b);
    }
    void Byte(std::int32_t& pos, std::int32_t value) {
        Require(pos >= 0 && pos < kRolandMaxTrackBytes, "a track of more than 65535 bytes");
        if (block_.size() <= static_cast<std::size_t>(pos)) block_.resize(static_cast<std::size_t>(pos) + 1, 0);
        block_[static_cast<std::size_t>(pos++)] = static_cast<std::uint8_t>(value & 0xFF);
    }
    void NoOps(std::int32_t& pos, std::int32_t ticks, std::uint8_t c) {
        while (ticks > 254) {
            Write(pos, 255, 128, c, 0, 0, 0);
            ticks -= 255;
        }
        if (ticks > 0) Write(pos, static_cast<std::uint8_t>(ticks), 128, c, 0, 0, 0);
    }
    std::int32_t WriteEvents(std::int32_t& pos, std::int32_t bar, const TimeSignature& signature,
                             std::int32_t length, std::int32_t& eventPart);

    std::uint8_t type_, level_, track_, chord_, part_;
    std::vector<Entry> list_;
    TrackState state_;
    std::vector<std::uint8_t> block_;
};

std::int32_t Encoder::ShortenLoop(std::span<const MidiEvent> track, std::int32_t length, std::int32_t bar) const {
    // Only the events the file holds take part, and of them only those the load repeats: the
    // program change and the controllers of tick 0 before the first note (modulation aside)
    // are written as the track's set-up, and the load plays them once. A bar that starts with
    // the same setting again is no repetition of the first; one behind the notes of tick 0
    // is part of the loop.
    std::vector<MidiEvent> events;
    bool noteMet = false;
    for (const MidiEvent& e : track) {
        if (IsEndMarker(e)) break;
        const int type = TypeOf(e);
        if (type == 0) continue;
        noteMet = noteMet || type == 9;
        if (!noteMet && R(e.Time) == 0 && (type == 12 || (type == 11 && e.Data1 != 1))) continue;
        events.push_back(e);
    }
    // The bend and the modulation in force before a tick, as the writer follows them: where
    // they are not at rest at the end of what it writes, it puts them back to rest one tick
    // before. A loop that ends so would play that reset in every copy, and a track that ends
    // so gets it once, at its own end, which no copy of a loop gives.
    const auto atRest = [&track](std::int32_t before) {
        std::int32_t bend = 8192, modulation = 0;
        for (const MidiEvent& e : track) {
            if (IsEndMarker(e) || R(e.Time) >= before) break;
            const int type = TypeOf(e);
            if (type == 14) bend = e.Data1 + 128 * e.Data2;
            if (type == 11 && e.Data1 == 1) modulation = e.Data2;
        }
        return bend == 8192 && modulation == 0;
    };
    if (!atRest(length)) return length;
    std::size_t anchor = events.size();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MidiEvent& e = events[i];
        const int type = TypeOf(e);
        if (type == 9 || type == 14 || (type == 11 && e.Data1 == 1)) {
            anchor = i;
            break;
        }
    }
    if (anchor == events.size()) return length;   // nothing to anchor a loop to
    std::int32_t L = bar * (R(events[anchor].Time) / bar + 1);
    for (std::size_t i = 0; i < events.size() && R(events[i].Time) < L; ++i) {
        const MidiEvent& e = events[i];
        if (TypeOf(e) != 9) continue;
        const double end = static_cast<double>(e.Time) + NoteLength(e);
        if (R(end) > L) L = bar * (static_cast<std::int32_t>(RoundHalfEven(end * 0.625 - 1)) / bar + 1);
    }
    // The load repeats the events from the anchor on every L ticks up to the track's length:
    // L is taken only when that gives back every event of the track, at its own time, and
    // nothing more (an empty bar inside the loop or at its end counts).
    std::size_t end = anchor;
    while (end < events.size() && R(events[end].Time) < length) ++end;
    while (L < length - bar) {
        std::size_t stop = anchor;
        while (stop < end && R(events[stop].Time) < L) ++stop;
        const std::size_t n = stop - anchor;
        bool all = n > 0;
        std::size_t at = stop;
        for (std::int64_t k = 1; all; ++k) {
            bool any = false;
            for (std::size_t j = 0; j < n && all; ++j) {
                const MidiEvent& a = events[anchor + j];
                if (R(a.Time) + k * L >= length) continue;   // beyond the track: the load cuts it
                any = true;
                if (at >= end) {
                    all = false;
                    break;
                }
                const MidiEvent& b = events[at++];
                all = R(b.Time) == R(a.Time) + k * L && a.Status == b.Status && a.Data1 == b.Data1 &&
                      a.Data2 == b.Data2 && a.LengthLow == b.LengthLow && a.LengthHigh == b.LengthHigh;
            }
            if (!any) break;
        }
        if (all && at == end && atRest(L)) return L;
        L += bar;
    }
    return length;
}

std::int32_t Encoder::StartState(std::span<const MidiEvent> events, bool& noteFound) {
    std::int32_t first = 0;
    noteFound = false;
    // The last value of each setting at tick 0 before the first note is the one the track
    // starts with; a value given later, also one behind the notes of tick 0, is written where
    // it stands, so that those notes start with the value before it.
    for (const MidiEvent& e : events) {
        const int type = TypeOf(e);
        if (type == 15) break;
        const auto take = [&](std::int32_t& state, std::int32_t value) {
            if (R(e.Time) == 0 && !noteFound) state = value;
        };
        if (type == 9 && !noteFound) {
            noteFound = true;
            first = e.Time;
        } else if (type == 11) {
            if (e.Data1 == 10) take(state_.pan, e.Data2);
            if (e.Data1 == 7) take(state_.volume, e.Data2);
            if (e.Data1 == 11) take(state_.expression, e.Data2);
            if (e.Data1 == 91) take(state_.reverb, e.Data2);
            if (e.Data1 == 93) take(state_.chorus, e.Data2);
        } else if (type == 12 && R(e.Time) == 0 && !noteFound) {
            state_.program = e.Data1;
            state_.programData2 = e.Data2;
            state_.programBank = e.LengthLow;
        }
    }
    return first;
}

void Encoder::Convert(std::int32_t T, const MidiEvent& e, std::int32_t length) {
    switch (TypeOf(e)) {
        case 9: {
            std::int32_t d = R(NoteLength(e));
            if (d < 0) d = 48;
            if (track_ == 0) d = 1;
            if (T + d > length) d = length - T - 1;
            d = std::max(d, 0);
            const std::uint8_t velocity = e.Data2 & 0x7F;
            if (d < 256) {
                Add({T, e.Data1, static_cast<std::uint8_t>(d == 255 ? 254 : d), velocity, 0, 0});
                break;
            }
            Add({T, e.Data1, 255, velocity, 0, 0});
            std::int32_t at = T + 255;
            std::int32_t rest = d - 255;
            while (rest >= 256) {
                Add({at, e.Data1, 255, static_cast<std::uint8_t>(velocity + 128), 0, 0});
                at += 255;
                rest -= 255;
            }
            if (rest == 255) rest = 254;
            Add({at, e.Data1, static_cast<std::uint8_t>(rest), static_cast<std::uint8_t>(velocity + 128), 0, 0});
            break;
        }
        case 11:
            if (e.Data1 == 1) state_.modulation = e.Data2;
            Add({T, 230, 0, e.Data1, 0, e.Data2});
            break;
        case 12: Add({T, 229, 0, e.Data1, e.LengthLow & 0xFF, e.Data2}); break;
        case 14:
            state_.bend = e.Data1 + 128 * e.Data2;
            Add({T, 235, 0, e.Data1, 0, e.Data2});
            break;
        case 10: Add({T, e.Status, 0, e.Data1, 0, e.Data2}); break;
        default: break;
    }
}

std::int32_t Encoder::WriteEvents(std::int32_t& pos, std::int32_t bar, const TimeSignature& signature,
                                  std::int32_t length, std::int32_t& eventPart) {
    const std::uint8_t c = static_cast<std::uint8_t>(GetModelTrackChannel(track_) + 16);
    const std::int32_t start = pos;
    std::vector<Crossing> crossings;
    std::vector<std::uint8_t> aftertouch;
    // 1. The track starts at tick 0 with its settings: a style's events before its first note
    // keep their own ticks.
    if (DestinationModel == kRolandE500Model && track_ >= 1) Write(pos, 0, 128, c, 0, 0, 0);
    else Write(pos, 0, 128, c, signature.Numerator, signature.Denominator == 4 ? 2 : 3, 24);
    // 2. Initial settings.
    const std::int32_t program = state_.program < 0 ? 0 : state_.program;
    const std::int32_t pan = state_.pan < 0 ? GetRolandDefaultPan(track_) : state_.pan;
    const std::int32_t volume = state_.volume < 0 ? 110 : state_.volume;
    const std::int32_t reverb = state_.reverb < 0 ? GetRolandDefaultReverb(track_) : state_.reverb;
    const std::int32_t chorus = state_.chorus < 0 ? GetRolandDefaultChorus(track_, program) : state_.chorus;
    const std::int32_t data2 = state_.programData2 < 0 ? 0 : state_.programData2;
    const std::int32_t bank = state_.programBank < 0 ? 0 : state_.programBank & 0xFF;
    Write(pos, 0, 230, c, 255, 10, static_cast<std::uint8_t>(pan));
    // The initial block's controller 11 is the volume; expression is a controller 11 of the
    // track (written after the program change), volume changes in the track controller 7.
    Write(pos, 0, 230, c, 255, 11, static_cast<std::uint8_t>(volume));
    Write(pos, 0, 230, c, 255, 91, static_cast<std::uint8_t>(reverb));
    Write(pos, 0, 230, c, 255, 93, static_cast<std::uint8_t>(chorus));
    // 3. The program change, then the other controllers of tick 0 (sound controllers,
    // effects) in the track's order, and the header's resonance and brightness where tick 0
    // gives none. Program changes and the start settings' controllers at tick 0 are the
    // initial block.
    const auto startSetting = [](const Entry& e) {
        if (e.time != 0) return false;
        if (e.code == 229) return true;
        if (e.code != 230) return false;
        const std::uint8_t n = e.data2;
        return n == 0 || n == 32 || n == 7 || n == 10 || n == 11 || n == 91 || n == 93;
    };
    std::vector<Entry> stream;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> early;
    if (state_.expression >= 0) early.emplace_back(11, static_cast<std::uint8_t>(state_.expression));
    // Only what comes before the first note is the track's start; the list keeps the track's
    // order within a tick.
    bool noteMet = false;
    for (const Entry& e : list_) {
        noteMet = noteMet || e.code <= 127;
        if (noteMet) {
            stream.push_back(e);
            continue;
        }
        if (startSetting(e)) continue;
        if (e.time == 0 && e.code == 230 && e.data2 <= 127 && e.data2 != 1) {
            early.emplace_back(e.data2, static_cast<std::uint8_t>(e.word2 & 0x7F));
            continue;
        }
        stream.push_back(e);
    }
    const TrackHeader& header = StyleHeaders(part_, 8 * chord_ + track_);
    for (const auto& [number, value] : {std::pair<std::uint8_t, std::int16_t>{71, header.Resonance}, {74, header.Brightness}}) {
        const bool given = std::any_of(early.begin(), early.end(), [n = number](const auto& p) { return p.first == n; });
        if (!given && value >= 0 && value <= 127) early.emplace_back(number, static_cast<std::uint8_t>(value));
    }
    std::int32_t toFirst = stream.empty() ? 0 : stream.front().time;
    const std::int32_t step = std::min(toFirst, 255);
    Write(pos, static_cast<std::uint8_t>(early.empty() ? step : 0), 229, c, static_cast<std::uint8_t>(bank),
          static_cast<std::uint8_t>(program), static_cast<std::uint8_t>(data2));
    for (std::size_t k = 0; k < early.size(); ++k)
        Write(pos, static_cast<std::uint8_t>(k + 1 == early.size() ? step : 0), 230, c, 0, early[k].first, early[k].second);
    toFirst -= step;
    NoOps(pos, toFirst, c);
    // 4. From the first note (or the end) on.
    std::size_t i = 0;
    std::int32_t bend = 8192;
    std::int32_t modulation = 0;
    bool noteWritten = false;
    for (; i < stream.size(); ++i) {
        const Entry& e = stream[i];
        const std::int32_t gap = i + 1 < stream.size() ? stream[i + 1].time - e.time : 0;
        Require(gap <= 32767, "a gap of more than 32767 ticks between two events");
        const std::uint8_t delta = static_cast<std::uint8_t>(gap < 255 ? gap : 255);
        if (e.code <= 127) {
            std::int32_t duration = std::min<std::int32_t>(e.duration, length - e.time);
            duration = std::max(duration, 0);
            const std::uint8_t byte4 = e.duration == 255 ? 192 : 64;
            Write(pos, delta, e.code, c, e.data2, byte4, static_cast<std::uint8_t>(duration));
            noteWritten = true;
            const std::int32_t end = e.time + duration;
            if (e.time / bar != end / bar && end % bar != 0) {
                Require(crossings.size() < kRolandMaxCrossings, "more than 256 notes across bar lines");
                crossings.push_back({e.time / bar, e.code,
                                     static_cast<std::uint8_t>((byte4 & 0x80) | (e.data2 & 0x7F)), end % bar});
            }
        } else if (e.code == 229) {
            // A program change is written even where it repeats the sound in force: the
            // style holds it there.
            Write(pos, delta, 229, c, static_cast<std::uint8_t>(e.word1), e.data2, static_cast<std::uint8_t>(e.word2));
        } else if (e.code == 230) {
            const std::uint8_t number = e.data2;
            if (number == 1) modulation = e.word2;
            if (number == 0 || number == 32) {
                if (delta > 0) Write(pos, delta, 128, c, 0, 0, 0);
            } else {
                Write(pos, delta, 230, c, 0, number, static_cast<std::uint8_t>(e.word2));
            }
        } else if (e.code == 235) {
            bend = e.data2 + 128 * e.word2;
            Write(pos, delta, 235, c, 0, e.data2, static_cast<std::uint8_t>(e.word2));
        } else if (e.code >= 160 && e.code <= 175) {
            Write(pos, delta, static_cast<std::uint8_t>(224 + (e.code & 15)), c, 0, e.data2, static_cast<std::uint8_t>(e.word2));
            Require(aftertouch.size() / 3 < kRolandMaxAftertouch, "more than 256 key pressure events");
            aftertouch.insert(aftertouch.end(), {251, static_cast<std::uint8_t>(e.word2), 0});
        } else if (e.code == 143) {
            if (bend != 8192) Write(pos, 0, 235, c, 0, 0, 64);
            if (modulation != 0) Write(pos, 0, 230, c, 0, 1, 0);
            Write(pos, 0, 143, 0, 0, 0, 0);
            break;
        }
        if (gap > 255) NoOps(pos, gap - 255, c);
    }
    // 6. The bar section.
    eventPart = pos - start;
    if (!noteWritten) {
        pos = start;
        eventPart = 0;
        return 0;
    }
    const std::int32_t bars = (length - 1) / bar + 1;
    Require(bars <= kRolandMaxBars, "more than 145 bars");
    std::vector<std::int32_t> tickOffset(static_cast<std::size_t>(bars), 0);
    std::vector<std::int32_t> byteOffset(static_cast<std::size_t>(bars), 0);
    std::vector<bool> seen(static_cast<std::size_t>(bars), false);
    std::int64_t time = 0;
    for (std::int32_t at = start; at < start + eventPart; at += 6) {
        const std::int64_t b = time / bar;
        if (b >= 0 && b < bars && !seen[static_cast<std::size_t>(b)]) {
            seen[static_cast<std::size_t>(b)] = true;
            tickOffset[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(time % bar);
            byteOffset[static_cast<std::size_t>(b)] = at - start;
        }
        time += block_[static_cast<std::size_t>(at)];
    }
    const bool sth = DestinationModel >= kRolandG1000Model;
    std::size_t nextCrossing = 0;
    for (std::int32_t b = 0; b < bars; ++b) {
        const std::int32_t record = pos;
        if (sth) {
            const std::int32_t back = start + byteOffset[static_cast<std::size_t>(b)] - record;
            Require(back >= -32768 && back <= 32767, "a bar record farther than 32767 bytes from its bar");
            const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(back));
            Byte(pos, static_cast<std::int32_t>(v >> 24));
            Byte(pos, static_cast<std::int32_t>(v >> 16));
            Byte(pos, static_cast<std::int32_t>(v >> 8));
            Byte(pos, static_cast<std::int32_t>(v));
        } else {
            for (int k = 0; k < 4; ++k) Byte(pos, 0);
        }
        Byte(pos, tickOffset[static_cast<std::size_t>(b)]);
        while (nextCrossing < crossings.size() && crossings[nextCrossing].startBar < b) {
            Byte(pos, crossings[nextCrossing].end);
            Byte(pos, crossings[nextCrossing].key);
            Byte(pos, crossings[nextCrossing].velocity);
            ++nextCrossing;
        }
        if (b == 1) {
            Byte(pos, DestinationModel <= kRolandE500Model ? 134 : 136);
            Byte(pos, program);
            Byte(pos, data2);
            if (DestinationModel >= kRolandG800Model) Byte(pos, bank);
            for (const std::int32_t v : {130, volume, 129, pan, 132, reverb, 133, chorus}) Byte(pos, v);
        }
        if (b >= 1)
            for (const std::uint8_t v : aftertouch) Byte(pos, v);
        Byte(pos, 255);
    }
    return pos - start;
}

std::int32_t Encoder::PlannedLength(std::int32_t bar) const {
    const std::span<const std::uint8_t> image(SaveBuffer);
    std::int32_t length = GetRolandTrackLength(image, type_, level_, track_, chord_);
    if (DestinationModel == kRolandE500Model) length = StyleHeaders(part_, 0).LengthBars * bar;
    // A length entry shorter than the track's events (a part the conversion made longer than
    // its source) would cut them off, or let the load repeat a part of them: the track is
    // written as long as its part, or in whole bars up to its last event.
    std::int32_t last = -1;
    for (const MidiEvent& e : Events())
        if (TypeOf(e) != 15 && TypeOf(e) != 0) last = std::max(last, R(e.Time));
    if (last >= length) {
        length = std::max(length, R(StyleHeaders(part_, 8 * chord_ + track_).LengthTicks));
        if (last >= length) length = (last / bar + 1) * bar;
    }
    return length;
}

std::int32_t Encoder::Run(std::int32_t& position, bool mayShorten) {
    const std::span<const std::uint8_t> image(SaveBuffer);
    std::int32_t measureAt = 0;
    TimeSignature signature = SignatureOf(GetRolandPartMeasure(image, type_, level_, &measureAt));
    std::int32_t bar = RolandBar(signature);
    std::int32_t lengthAt = 0, sizeAt = 0, pointerAt = 0;
    GetRolandTrackLength(image, type_, level_, track_, chord_, &lengthAt);
    GetRolandTrackSize(image, type_, level_, track_, chord_, &sizeAt);
    GetRolandTrackPointer(image, type_, level_, track_, chord_, &pointerAt);
    std::int32_t length = PlannedLength(bar);
    const std::span<const MidiEvent> events = Events();
    Require(length > 0 && length <= 32767, "a track length of " + std::to_string(length) + " ticks");
    const std::int32_t bars = (length - 1) / bar + 1;
    if (mayShorten && OptimizeSize != 0 && (type_ == 1 || type_ == 2) && bars >= 2 && DestinationModel != kRolandE500Model)
        length = ShortenLoop(events, length, bar);
    if (length % bar != 0 && length % 60 == 0) {
        TimeSignature odd;
        if ((length / 60) % 2 == 0) {
            odd.Numerator = static_cast<std::uint8_t>(std::min(length / 120, 255));
            odd.Denominator = 4;
            Require(length / 120 <= 255, "a numerator above 255");
        } else {
            Require(length / 60 <= 255, "a numerator above 255");
            odd.Numerator = static_cast<std::uint8_t>(length / 60);
            odd.Denominator = 8;
        }
        odd.BeatCount = static_cast<std::uint8_t>(odd.Numerator - 1);
        const std::int32_t newBar = RolandBar(odd);
        bool all = true;
        // Empty tracks carry no length of their own and do not count.
        for (std::uint8_t c = 0; c < 3 && all; ++c)
            for (std::uint8_t t = 0; t < 8 && all; ++t)
                if (StyleHeaders(part_, 8 * c + t).EventCount >= 2)
                    all = GetRolandTrackLength(image, type_, level_, t, c) % newBar == 0;
        if (all) {
            SaveBuffer[static_cast<std::size_t>(measureAt)] = odd.Numerator;
            SaveBuffer[static_cast<std::size_t>(measureAt) + 1] = odd.Denominator == 4 ? 2 : 3;
        }
        signature = odd;
        bar = newBar;
    }
    state_ = TrackState{};
    bool noteFound = false;
    StartState(events, noteFound);
    // A setting the track's events leave open is the one its header holds, before the
    // model's default: the header is what the style plays the track with.
    const TrackHeader& header = StyleHeaders(part_, 8 * chord_ + track_);
    const auto value = [](std::int32_t v) { return v >= 0 && v <= 127; };
    if (state_.pan < 0 && value(header.Pan)) state_.pan = header.Pan;
    if (state_.volume < 0 && value(header.Volume)) state_.volume = header.Volume;
    if (state_.expression < 0 && value(header.Expression)) state_.expression = header.Expression;
    if (state_.reverb < 0 && value(header.Reverb)) state_.reverb = header.Reverb;
    if (state_.chorus < 0 && value(header.Chorus)) state_.chorus = header.Chorus;
    if (state_.program < 0 && header.Sound >= 0) {
        state_.program = header.Sound % 128;
        state_.programData2 = value(header.BankSelectMsb) ? header.BankSelectMsb : 0;
        state_.programBank = header.BankSelectLsb >= 0 ? header.BankSelectLsb & 0xFF : 0;
    }
    for (const MidiEvent& e : events) {
        std::int32_t T = IsEndMarker(e) ? length : R(e.Time);
        if (T >= length) {
            if (state_.modulation != 0) Add({length - 1, 230, 0, 1, 0, 0});
            if (state_.bend != 8192) Add({length - 1, 235, 0, 0, 0, 64});
            Add({length, 143, 0, 0, 0, 0});
            break;
        }
        Convert(T, e, length);
    }
    if (list_.empty() || list_.back().code != 143) Add({length, 143, 0, 0, 0, 0});
    std::stable_sort(list_.begin(), list_.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    const std::int32_t start = position;
    std::int32_t eventPart = 0;
    std::int32_t end = 0;
    const std::int32_t size = WriteEvents(end, bar, signature, length, eventPart);
    PlaceRolandBlock(position, std::span<const std::uint8_t>(block_).first(static_cast<std::size_t>(size)));
    if (size == 0) {
        // A track without notes is an empty entry, so no reader takes the next track's data for it.
        PutU32LE(SaveBuffer, static_cast<std::size_t>(pointerAt), 0xFFFFFFFFu);
        PutU16BE(SaveBuffer, static_cast<std::size_t>(lengthAt), kRolandEmptyLength);
        PutU16LE(SaveBuffer, static_cast<std::size_t>(sizeAt), 0);
        return 0;
    }
    const std::int32_t pointer = DestinationModel >= kRolandG1000Model ? start - kRolandSthDataStart + eventPart : start;
    PutU32LE(SaveBuffer, static_cast<std::size_t>(pointerAt), static_cast<std::uint32_t>(pointer) & 0x00FFFFFFu);
    PutU16BE(SaveBuffer, static_cast<std::size_t>(lengthAt), length);
    PutU16LE(SaveBuffer, static_cast<std::size_t>(sizeAt), size);
    return size;
}

}  // namespace

bool PlaceRolandBlock(std::int32_t& position, std::span<const std::uint8_t> block) {
    const bool fits = position >= 0 && position + static_cast<std::int64_t>(block.size()) <= kRolandSaveBufferBytes;
    if (fits) {
        if (SaveBuffer.size() < static_cast<std::size_t>(kRolandSaveBufferBytes)) SaveBuffer.resize(kRolandSaveBufferBytes, 0);
        std::copy(block.begin(), block.end(), SaveBuffer.begin() + position);
    }
    position += static_cast<std::int32_t>(block.size());
    return fits;
}

std::int32_t PlannedRolandTrackLength(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord) {
    try {
        const Encoder encoder(partType, level, track, chord);
        return encoder.PlannedLength(RolandBar(SignatureOf(GetRolandPartMeasure(SaveBuffer, partType, level))));
    } catch (const EncodeFailure&) {
        return -1;
    }
}

std::int32_t EncodeRolandTrack(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord,
                               std::int32_t& position, std::string& why, bool mayShorten) {
    const std::int32_t start = position;
    try {
        Encoder encoder(partType, level, track, chord);
        return encoder.Run(position, mayShorten);
    } catch (const EncodeFailure& failure) {
        why = "part " + std::to_string(2 * partType + level) + ", chord " + std::to_string(chord) + ", track " +
              std::to_string(track) + ": " + failure.what;
        position = start;
        return -1;
    }
}

}  // namespace qv
