/*
 * Answers questions about single tracks by walking the events a track's header points at, and
 * rescales one track in place. The walks first get their header from ReadableTrack, so the loops
 * index the event array without further bounds checks. The program and event lookups read the
 * style buffer alone, while the note test and the scaling take an event list and find the buffer,
 * and with it the headers, from that list. The imported track names stand apart in a global array
 * that TakeMidiTrackName fills entry by entry.
 */
#include "model/track_queries.h"

#include <cmath>
#include <limits>

#include "state/program_state.h"
#include "model/track_clean.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kProgramChange = 12;
constexpr std::uint8_t kLastControllerKind = 128;
constexpr unsigned char kFirstTag = 129;
constexpr unsigned char kLastTag = 254;
// 32767 * 16384 + 16383 = 536870911, so a length within this bound survives the cast to 32 bits in
// ScaleTrackTiming.
constexpr std::int64_t kMaxNoteLength = static_cast<std::int64_t>(std::numeric_limits<std::int16_t>::max()) * 16384 + 16383;

// The track's block when it lies inside the array, or nullptr.
const TrackHeader* ReadableTrack(const EventBuffer& buffer, int part, int slot) {
    if (!buffer.HasHeader(part, slot)) return nullptr;
    const TrackHeader& h = buffer.Header(part, slot);
    // The sum is taken in 64 bits because two large 32-bit fields could overflow and pass the
    // test. A count of 0 is accepted and makes the callers' loops run zero times.
    if (h.FirstEvent < 0 || h.EventCount < 0 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(buffer.events.size()))
        return nullptr;
    return &h;
}

// The style, import or work buffer whose array this is.
EventBuffer* StyleImpOrTmp(const EventList& events) {
    EventBuffer* buffer = BufferOf(events);
    return buffer == nullptr || buffer->kind == BufferKind::Song ? nullptr : buffer;
}

// value * factor rounded half to even, when it fits [low, high].
bool Scaled(std::int64_t value, double factor, std::int64_t low, std::int64_t high, std::int64_t& result) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double scaled = std::nearbyint(static_cast<double>(value) * factor);
    // Written as a negated range test so that a NaN fails too. It must come before the cast, which
    // is undefined for a double outside the integer's range.
    if (!(scaled >= static_cast<double>(low) && scaled <= static_cast<double>(high))) return false;
    result = static_cast<std::int64_t>(scaled);
    return true;
}

}  // namespace

std::array<std::string, kMidiTrackNameCount> MidiTrackNames;

void ResetTrackQueryState() { MidiTrackNames.fill(std::string()); }

std::int32_t GetTrackProgramChange(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t slot) {
    const TrackHeader* h = ReadableTrack(StyleData, part, StyleData.SlotOf(chordGroup, slot));
    if (h == nullptr) return -1;
    std::int32_t result = -1;
    for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        const std::uint8_t type = GetEventType(e.Status);
        // Later program changes no longer count once a note has sounded; until then each one
        // overwrites the result.
        if (type == kNoteOn) break;
        // Data1 5, Data2 1 and LengthLow 2 give 5 + 128 + 32768 = 32901.
        if (type == kProgramChange) result = e.Data1 + 128 * e.Data2 + 16384 * static_cast<std::int32_t>(e.LengthLow);
    }
    return result;
}

// Here track is the slot within the whole part, not a slot within a chord group as in
// GetTrackProgramChange.
std::int32_t FindTrackEvent(std::uint8_t part, std::uint8_t track, std::uint8_t kind) {
    const TrackHeader* h = ReadableTrack(StyleData, part, track);
    if (h == nullptr) return -1;
    for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        // The channel nibble is masked off on both sides: kind 7 finds controller 7 on whichever
        // channel, and kind 0xC3 finds the same events as 0xC0.
        const bool found = kind <= kLastControllerKind ? (e.Status & 0xF0) == 0xB0 && e.Data1 == kind
                                                       : (e.Status & 0xF0) == (kind & 0xF0);
        if (found) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool TrackHasNotes(const EventList& events, std::uint8_t part, std::uint8_t track) {
    const EventBuffer* buffer = StyleImpOrTmp(events);
    if (buffer == nullptr) return false;
    const TrackHeader* h = ReadableTrack(*buffer, part, track);
    if (h == nullptr) return false;
    for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(i)];
        // The end marker closes the track even when the header's count reaches further, so a note
        // behind it is not reported.
        if (IsEndMarker(e)) return false;
        if (GetEventType(e.Status) == kNoteOn) return true;
    }
    return false;
}

void TakeMidiTrackName(std::int32_t time, const std::string& text) {
    if (time != 0 || text.size() < 3) return;
    const auto tag = static_cast<unsigned char>(text[0]);
    if (tag < kFirstTag || tag > kLastTag) return;
    // Tag 193 gives index 65. Tag 128, the file's first track, was already turned away above.
    const std::size_t index = tag - 128u;
    if (index >= MidiTrackNames.size()) return;
    // Tag, meta-event type, then the length as a variable-length quantity.
    std::size_t pos = 2;
    std::uint32_t length = 0;
    // Seven bits come from each byte, high part first, until a byte has its top bit clear: 0x81
    // 0x05 gives 1 * 128 + 5 = 133. A fifth byte or the end of the text rejects the record.
    for (int n = 0;; ++n) {
        if (pos >= text.size() || n == 4) return;
        const auto byte = static_cast<unsigned char>(text[pos++]);
        length = (length << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0) break;
    }
    // pos is at most the text's size here, so the subtraction cannot wrap. A length of 0 passes
    // and stores an empty name.
    if (length > text.size() - pos) return;
    MidiTrackNames[index] = text.substr(pos, length);
}

void ScaleTrackTiming(EventList& events, std::uint8_t part, std::uint8_t track, float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    EventBuffer* buffer = StyleImpOrTmp(events);
    if (buffer == nullptr) return;
    const TrackHeader* readable = ReadableTrack(*buffer, part, track);
    if (readable == nullptr) return;
    // ReadableTrack hands out a const header, so the same one is fetched again for writing, after
    // its block has been checked.
    TrackHeader& h = buffer->Header(part, track);
    // A double holds every 32-bit tick value exactly; a float would lose low digits above 2^24.
    const double f = factor;
    std::int64_t value = 0;
    if (!Scaled(h.LengthTicks, f, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), value))
        return;
    h.LengthTicks = static_cast<std::int32_t>(value);
    if (!Scaled(h.LengthBars, f, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), value))
        return;
    h.LengthBars = static_cast<std::int16_t>(value);
    for (std::int64_t i = h.FirstEvent; i < static_cast<std::int64_t>(h.FirstEvent) + h.EventCount; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(i)];
        // The marker's own time must stay as it is, since the structure check compares it with
        // kEndMarkerTime.
        if (IsEndMarker(e)) break;
        // A time may not reach the end marker's.
        if (!Scaled(e.Time, f, std::numeric_limits<std::int32_t>::min(), kEndMarkerTime - 1, value)) return;
        e.Time = static_cast<std::int32_t>(value);
        if (GetEventType(e.Status) == kNoteOn) {
            // The event's time is already stored at this point, so a length that does not fit
            // leaves this note moved but not stretched.
            if (!Scaled(NoteLength(e), f, -kMaxNoteLength, kMaxNoteLength, value)) return;
            SetNoteLength(e, static_cast<std::int32_t>(value));
        }
    }
}

}  // namespace qv
