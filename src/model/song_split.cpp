/*
 * Sorts a flat list of song events into sixteen song tracks by MIDI channel, and answers questions
 * about drum kits and a track's channel. The split reads the whole list once per channel, fills a
 * work list, sets type and sound in the header as it goes, then stores the list. Only when all
 * sixteen tracks are stored is the song's end measured, rounded to bars and written to every
 * header.
 */
#include "model/song_split.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/error_log.h"
#include "model/bar_ticks.h"
#include "state/program_state.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kController = 11;
constexpr std::uint8_t kProgramChange = 12;
constexpr std::uint8_t kDrumType = 0;
constexpr std::uint8_t kChordType = 5;
// Channels count from 0 here, so this is MIDI channel 10.
constexpr std::uint8_t kDrumChannel = 9;
// Non-registered parameter number MSB 24 marks a channel as drums (GS/XG drum part).
constexpr std::uint8_t kNrpnMsb = 99;
constexpr std::uint8_t kNrpnDrumPart = 24;
constexpr std::int32_t kShortestDrumNote = 2;
// An end that runs at most this many ticks into a bar does not reach the bar.
constexpr std::int64_t kBarTolerance = 14;
constexpr std::int16_t kFallbackBarTicks = 768;

// Types 8 to 14 carry a channel in the low four status bits. In type 15, the system messages,
// those bits mean something else and would be misread as a channel.
bool IsChannelMessage(std::uint8_t type) { return type >= 8 && type <= 14; }

}  // namespace

void SplitSongByChannel(const EventList& songEvents) {
    EventList work;
    work.reserve(1025);
    for (int channel = 0; channel < 16; ++channel) {
        TrackHeader& header = SongHeaders(channel);
        header.TrackType = channel == kDrumChannel ? kDrumType : kChordType;
        bool programPending = true;
        bool noteSeen = false;
        work.clear();
        for (const MidiEvent& e : songEvents) {
            const std::uint8_t type = GetEventType(e.Status);
            if (!IsChannelMessage(type) || (e.Status & 0x0F) != channel) continue;
            work.push_back(e);
            if (type == kNoteOn) {
                // Drum hits arrive as very short notes; the rule follows the track type as
                // it stands when the note is met.
                if (NoteLength(e) < kShortestDrumNote && header.TrackType == kDrumType) {
                    // Both length words are set, so lengths of 0 and 1 become exactly 2.
                    work.back().LengthLow = kShortestDrumNote;
                    work.back().LengthHigh = 0;
                }
                noteSeen = true;
            } else if (type == kProgramChange && programPending) {
                header.Sound = e.Data1;
                programPending = false;
            } else if (type == kController && e.Data1 == kNrpnMsb && e.Data2 == kNrpnDrumPart) {
                header.TrackType = kDrumType;
            }
        }
        // Drops the events of a channel without notes, but the type and sound already put in its
        // header stay.
        if (!noteSeen) work.clear();
        const auto n = static_cast<std::int32_t>(work.size());
        SetEndMarker(work, n, static_cast<std::uint8_t>(channel));
        // The marker is sorted along with the rest and stays last because its time is the latest.
        SortEventsByTime(work, 0, n + 1);
        PutSongTrack(work, n + 1, static_cast<std::uint8_t>(channel));
    }

    const std::int64_t end = GetTrackEndTime(SongData, 0);
    std::int64_t bar = GetBarTicks(SourceTimeSignature);
    if (bar <= 0) {
        LogError("Song split: no bar length for time signature " + std::to_string(SourceTimeSignature.Numerator) +
                 "/" + std::to_string(SourceTimeSignature.Denominator) + ", 768 ticks taken");
        bar = kFallbackBarTicks;
    }
    // Rounds up with the tolerance and adds one bar. At 768 ticks a bar, ends from 3072 to 3086
    // give 3840 ticks (5 bars) and 3087 gives 4608; an end of 0 gives one bar.
    const std::int64_t ticks = (end + 2 * bar - 1 - kBarTolerance) / bar * bar;
    // The largest whole number of bars that fits 32 bits, so that the capped length still ends on
    // a bar line.
    const std::int64_t maxTicks = std::numeric_limits<std::int32_t>::max() / bar * bar;
    const std::int64_t lengthTicks = std::min(ticks, maxTicks);
    const std::int64_t lengthBars = std::min<std::int64_t>(lengthTicks / bar, std::numeric_limits<std::int16_t>::max());
    for (int channel = 0; channel < 16; ++channel) {
        TrackHeader& header = SongHeaders(channel);
        header.LengthTicks = static_cast<std::int32_t>(lengthTicks);
        header.LengthBars = static_cast<std::int16_t>(lengthBars);
        header.SongChannel = static_cast<std::uint8_t>(channel);
    }
}

std::uint8_t GetDrumKitGroup(std::uint8_t program) {
    // Without this test the mask below would turn 72 into a group of its own.
    if (program >= 65) return 0;
    if (program == 25) return 25;
    // Clears the low three bits, so 27 and 30 both give 24.
    return static_cast<std::uint8_t>(program & 0x78);
}

int GetFirstNoteChannel(const EventList& events, std::uint8_t part, std::uint8_t track) {
    const EventBuffer* buffer = BufferOf(events);
    if (buffer == nullptr || !buffer->HasHeader(part, track)) return -1;
    const TrackHeader& h = buffer->Header(part, track);
    if (h.EventCount <= 1 || h.FirstEvent < 0) return -1;
    // A block that runs past the array is read up to the array's end.
    const std::int64_t stop =
        std::min<std::int64_t>(static_cast<std::int64_t>(h.FirstEvent) + h.EventCount, static_cast<std::int64_t>(events.size()));
    for (std::int64_t i = h.FirstEvent; i < stop; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(i)];
        if (GetEventType(e.Status) == kNoteOn) return e.Status & 0x0F;
    }
    return -1;
}

}  // namespace qv
