/*
 * Fits notes to a chord by table lookup and sums up the notes of a track. The mapping works on
 * single note numbers and keeps no state. The statistics read a buffer through its track header,
 * and the overload taking an event list first finds the buffer that owns it.
 */
#include "model/chord_tones.h"

#include <algorithm>
#include <array>
#include <limits>

#include "model/track_clean.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kBassTrack = 3;

// Chord tone per pitch class; the seventh row's G is decided apart.
constexpr std::array<std::array<std::uint8_t, 12>, 3> kChordTones = {{
    {0, 0, 2, 4, 4, 5, 7, 7, 7, 9, 10, 10},
    {0, 0, 2, 3, 3, 5, 7, 7, 7, 9, 10, 10},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10},
}};

}  // namespace

std::uint8_t MapNoteToChordTone(std::uint8_t /*part*/, std::uint8_t chordType, std::uint8_t note,
                                std::uint8_t trackType, bool octaveUp) {
    const int pitchClass = note % 12;
    const int base = note / 12 * 12;
    int tone = pitchClass;
    if (chordType <= 2) {
        // In minor, note 64 splits into base 60 and pitch class 4; the table gives 3, so the
        // result is 63.
        tone = kChordTones[chordType][static_cast<std::size_t>(pitchClass)];
        if (chordType == 2) {
            // Note 55 becomes 48 + 10 = 58.
            if (pitchClass == 7 && note > 48 && trackType != kBassTrack) tone = 10;
        } else if (octaveUp && pitchClass >= 10) {
            // Tone 12 is the root an octave up: note 70 becomes 60 + 12 = 72.
            tone = 12;
        }
    }
    // The top octave can overshoot: in a seventh pattern off the bass track, note 127 gives 120 +
    // 10 = 130, lowered to 118.
    int result = base + tone;
    while (result > 127) result -= 12;
    return static_cast<std::uint8_t>(result);
}

void ExtractTrackEvents(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track, NoteStatistics& statistics) {
    // Cleared first, so the early return below leaves zeros and not old values.
    statistics = NoteStatistics{};
    if (!buffer.HasHeader(part, track)) return;
    const TrackHeader& h = buffer.Header(part, track);
    const std::int64_t first = std::max<std::int64_t>(h.FirstEvent, 0);
    // The end is counted from the header's own first event and cut to the list, so a header
    // reaching too far cannot cause a read outside it.
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(h.FirstEvent) + h.EventCount,
                                                    static_cast<std::int64_t>(buffer.events.size()));
    std::int64_t count = 0;
    std::int64_t lengths = 0;
    std::int64_t pitches = 0;
    for (std::int64_t i = first; i < end; ++i) {
        const MidiEvent& e = buffer.events[static_cast<std::size_t>(i)];
        if (GetEventType(e.Status) != kNoteOn) continue;
        ++count;
        lengths += e.LengthLow;
        pitches += e.Data1;
    }
    // The sums run in 64 bits and stop at the 32-bit limits when stored, where a plain cast would
    // wrap.
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
    };
    statistics.NoteCount = clamp32(count);
    statistics.LengthSum = clamp32(lengths);
    statistics.PitchSum = clamp32(pitches);
}

void ExtractTrackEvents(const EventList& events, std::uint8_t part, std::uint8_t track, NoteStatistics& statistics) {
    const EventBuffer* buffer = BufferOf(events);
    if (buffer == nullptr) {
        statistics = NoteStatistics{};
        return;
    }
    ExtractTrackEvents(*buffer, part, track, statistics);
}

}  // namespace qv
