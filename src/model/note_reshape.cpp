/*
 * Changes the notes of one track in place: folds them into a key range, lengthens them under the
 * sustain pedal, cuts or disables overlapping ones and limits how many sound at once. Each
 * function first gets the track's range from TrackBlock and then walks it in index order, relying
 * on events sorted by time. No event is inserted or erased; a note taken out only gets another
 * status, so headers and indices stay valid throughout. The overloads without a buffer argument
 * find it from the event list or use StyleData.
 */
#include "model/note_reshape.h"

#include "model/note_removals.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "model/note_range.h"
#include "state/program_state.h"
#include "model/track_clean.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kController = 11;
constexpr std::uint8_t kSustain = 64;
// The longest length the two length words hold.
constexpr std::int64_t kMaxNoteLength = 32767LL * 16384 + 16383;
// Notes that start within this many ticks of each other form a chord.
constexpr std::int64_t kChordWindow = 6;

bool IsNoteOn(const MidiEvent& e) { return GetEventType(e.Status) == kNoteOn; }

// The used part of a track's block: events [first, end) before its closing marker, cut
// where the array ends. False for a track outside the table.
struct Block {
    std::int64_t first = 0;
    std::int64_t end = 0;       // index of the closing marker, or the array's end
    std::int64_t declared = 0;  // index of the closing marker as the header states it
};

bool TrackBlock(const EventBuffer& buffer, int part, int track, Block& block) {
    if (!buffer.HasHeader(part, track)) return false;
    const TrackHeader& h = buffer.Header(part, track);
    block.first = std::max<std::int64_t>(h.FirstEvent, 0);
    // Start 10 with 5 events gives 14, so the walk covers 10 to 13 and leaves the marker out. An
    // empty block gives an end before its start, and the loops do nothing.
    block.declared = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount - 1;
    block.end = std::min<std::int64_t>(block.declared, static_cast<std::int64_t>(buffer.events.size()));
    return true;
}

void SetClampedLength(MidiEvent& e, std::int64_t length) {
    // Clamping happens in 64 bits before the cast; the upper bound, 536870911, fits 32 bits.
    SetNoteLength(e, static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, kMaxNoteLength)));
}

}  // namespace

void FoldTrackNotesIntoRange(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::uint8_t lowerLimit,
                             std::uint8_t upperLimit) {
    Block block;
    if (!TrackBlock(buffer, part, track, block)) return;
    for (std::int64_t i = block.first; i < block.end; ++i) {
        MidiEvent& e = buffer.events[static_cast<std::size_t>(i)];
        // With limits 48 and 72, note 40 becomes 52. In a range narrower than an octave the upper
        // limit has the last word: with 60 and 65, note 58 goes up to 70 and back to 58.
        if (IsNoteOn(e)) FoldNoteIntoRange(lowerLimit, upperLimit, e.Data1);
    }
}

void FoldTrackNotesIntoRange(EventList& events, std::uint8_t part, std::uint8_t track, std::uint8_t lowerLimit,
                             std::uint8_t upperLimit) {
    EventBuffer* buffer = BufferOf(events);
    if (buffer != nullptr) FoldTrackNotesIntoRange(*buffer, part, track, lowerLimit, upperLimit);
}

void ApplySustainPedal(EventBuffer& buffer, std::uint8_t part, std::uint8_t track) {
    Block block;
    if (!TrackBlock(buffer, part, track, block)) return;
    auto& ev = buffer.events;

    // Span i is held from down[i] to up[i]; down ends with -1 after the last span.
    std::vector<std::int64_t> down(1, 0);
    std::vector<std::int64_t> up;
    down.reserve(129);
    up.reserve(129);
    bool pressed = false;
    for (std::int64_t i = block.first; i < block.end; ++i) {
        MidiEvent& e = ev[static_cast<std::size_t>(i)];
        // Pedal events that an earlier call has already marked are accepted too, so a repeated
        // call still finds the spans.
        const bool pedal = (GetEventType(e.Status) == kController || e.Status == 0xFF) &&
                           (e.Data1 == kSustain || e.Data1 == kResolvedPedal);
        if (!pedal) continue;
        if (e.Data2 <= 63) {
            up.push_back(e.Time);
            down.push_back(0);   // a release with no press before it holds from tick 0
        } else {
            down.back() = e.Time;
            pressed = true;
        }
        e.Data1 = kResolvedPedal;
    }
    // Overwrites the open entry, so a press that is never released holds no note.
    down.back() = -1;
    // Releases alone lengthen nothing, though their events have been marked by now.
    if (up.empty() || !pressed) return;

    std::size_t k = 0;
    for (std::int64_t i = block.first; i < block.end; ++i) {
        MidiEvent& e = ev[static_cast<std::size_t>(i)];
        // Every release the track has passed closes its span, however many lie between
        // two events and wherever the first one lies (a release at tick 0 included).
        while (down[k] != -1 && e.Time >= up[k]) ++k;
        // Behind the last release no span is left, so later notes keep their lengths.
        if (down[k] == -1) break;
        if (!IsNoteOn(e)) continue;
        const std::int64_t start = e.Time;
        const std::int64_t length = NoteLength(e);
        // The note must overlap the span: one at 90 with length 20 reaches into a span from 100 to
        // 200 and is lengthened to 110, so it ends at the release.
        if (!(down[k] < start + length && start < up[k])) continue;
        // A long note may reach later presses; the last one before its original end decides. With
        // spans 100 to 200 and 300 to 400, a note at 150 of length 200 ends at 400.
        std::size_t j = k;
        while (down[j + 1] != -1 && down[j + 1] < start + length) ++j;
        // The second test makes sure the pedal only lengthens a note and never cuts it.
        if (down[j] < start + length && length < up[j] - start) SetClampedLength(e, up[j] - start);
    }
}

void ApplySustainPedal(std::uint8_t part, std::uint8_t track) { ApplySustainPedal(StyleData, part, track); }

bool CheckNoteOverlaps(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, bool fix) {
    // Counts events from the start of the block, for the position in the error log.
    std::int64_t p = 0;
    const auto fail = [&] {
        LogError("Error in Overlap: " + CurrentFileName + " Part: " + std::to_string(part) +
                 ", Track: " + std::to_string(track) + ", Position: " + std::to_string(p));
        return false;
    };
    Block block;
    if (!TrackBlock(buffer, part, track, block)) return fail();
    const std::int64_t trackLength = buffer.Header(part, track).LengthTicks;
    auto& ev = buffer.events;
    std::array<std::int64_t, 128> last;
    last.fill(-1);
    // Runs to the end the header states, not to the cut one, so a block reaching past the array is
    // reported as an error.
    for (std::int64_t i = block.first; i < block.declared; ++i, ++p) {
        if (i >= static_cast<std::int64_t>(ev.size())) return fail();
        MidiEvent& c = ev[static_cast<std::size_t>(i)];
        if (!IsNoteOn(c)) continue;
        if (c.Data1 > 127) return fail();
        const std::int64_t cTime = c.Time;
        // Index of the latest kept note of this key, or -1 before the first.
        std::int64_t& lastOfKey = last[c.Data1];
        bool keptPrevious = false;
        if (lastOfKey >= 0) {
            MidiEvent& prev = ev[static_cast<std::size_t>(lastOfKey)];
            const std::int64_t pTime = prev.Time;
            // A repeat that starts before the note (an unsorted track) is no overlap: the
            // cut would make the length negative.
            if (cTime >= pTime && pTime + NoteLength(prev) >= cTime) {
                // The earlier note is cut to end at the repeat, with 2 ticks of gap if it is long
                // enough: a note at 100 repeated at 120 gets length 18, repeated at 105 it gets 5.
                std::int64_t length = cTime - pTime;
                if (length > 10) length -= 2;
                if (length < 3) {
                    // Too close to stay two notes: the earlier one takes over the repeat's end.
                    // Notes at 100 and 102, the second of length 30, become one of length 32.
                    length = std::max<std::int64_t>(cTime + NoteLength(c) - pTime, 0);
                    RecordNoteRemoval(buffer, part, track, c, NoteRemoval::Repeat);
                    c.Status = kDisabledNoteStatus;
                    keptPrevious = true;
                }
                if (length > kMaxNoteLength) return fail();
                SetNoteLength(prev, static_cast<std::int32_t>(length));
            }
        }
        // In a track of 1920 ticks, a note at 1900 of length 50 is cut to 20. A track length of 0
        // sets no bound.
        if (fix && trackLength > 0 && cTime + NoteLength(c) > trackLength) {
            if (cTime >= trackLength) {
                // Starts outside the track: no length can make it end at the track's end.
                if (c.Status != kDisabledNoteStatus) RecordNoteRemoval(buffer, part, track, c, NoteRemoval::PastEnd);
                c.Status = kDisabledNoteStatus;
                SetNoteLength(c, 0);
            } else {
                SetNoteLength(c, static_cast<std::int32_t>(trackLength - cTime));
            }
        }
        // After a merge the surviving note stays the reference, since the next repeat must be
        // measured against it.
        if (!keptPrevious) lastOfKey = i;
    }
    return true;
}

bool CheckNoteOverlaps(EventList& events, std::uint8_t part, std::uint8_t track, bool fix) {
    EventBuffer* buffer = BufferOf(events);
    // A list that belongs to no buffer counts as a failed check.
    return buffer != nullptr && CheckNoteOverlaps(*buffer, part, track, fix);
}

void LimitTrackPolyphony(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::uint8_t voiceLimit) {
    Block block;
    if (!TrackBlock(buffer, part, track, block)) return;
    // A limit of 0 is treated as 1.
    const int limit = std::max<int>(voiceLimit, 1);
    auto& ev = buffer.events;
    // For each key, the index of its latest note that may still sound, or -1.
    std::array<std::int64_t, 128> sounding;
    sounding.fill(-1);
    for (std::int64_t i = block.first; i < block.end; ++i) {
        const MidiEvent& n = ev[static_cast<std::size_t>(i)];
        if (!IsNoteOn(n) || n.Data1 > 127) continue;
        const std::int64_t t = n.Time;
        int count = 0;
        std::int64_t oldest = -1;
        for (std::int64_t& entry : sounding) {
            if (entry < 0) continue;
            const MidiEvent& s = ev[static_cast<std::size_t>(entry)];
            // A note that ends exactly at t still counts as sounding.
            if (s.Time + static_cast<std::int64_t>(NoteLength(s)) < t) {
                entry = -1;
                continue;
            }
            ++count;
            // Among notes that start together the lowest key is chosen, because keys are scanned
            // upwards and only an earlier start replaces the choice.
            if (oldest < 0 || s.Time < ev[static_cast<std::size_t>(oldest)].Time) oldest = entry;
        }
        if (count >= limit && oldest >= 0) {
            MidiEvent& o = ev[static_cast<std::size_t>(oldest)];
            // Notes of the same chord are spared, so a chord larger than the limit stays whole.
            // With limit 2 and notes from 0 and 10 still sounding, a third at 50 cuts the first to
            // length 48.
            if (o.Time < t - kChordWindow) {
                std::int64_t length = t - o.Time;
                if (length > 2) length -= 2;
                SetClampedLength(o, length);
            }
        }
        // Entered after the count, so a note is never weighed against itself; it replaces an
        // earlier note of its key.
        sounding[n.Data1] = i;
    }
}

void LimitTrackPolyphony(std::uint8_t part, std::uint8_t track, std::uint8_t voiceLimit) {
    LimitTrackPolyphony(StyleData, part, track, voiceLimit);
}

}  // namespace qv
