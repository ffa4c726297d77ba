// Song track reduction for the KN1000: the Song tracks ordered so that the busiest land in
// the seven destination tracks, and the notes of surplus tracks folded into kept tracks
// where they do not collide, with the surplus track's settings carried across.
#include <algorithm>
#include <array>

#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Fits a song to fewer tracks by working directly on SongEvents and the song headers.
// SortKnSongTracks moves the busiest tracks to the front, MergeKnSongTracks then works through
// those left behind the kept ones, and PlaceInsertedParameters moves the settings that the merge
// inserted. Time is compared in cells of 48 ticks, and 16000 cells cover 768000 ticks; notes
// beyond that are neither counted nor seen as collisions. Sort and merge need the same melody and
// bass numbers, since the merge relies on those tracks having kept their places.
constexpr std::int32_t kCells = 16000;
constexpr std::int32_t kCellTicks = 48;

// An index out of range gives an empty event instead of a read past the end.
const MidiEvent& At(std::int32_t i) {
    static const MidiEvent kNone{};
    return i >= 0 && static_cast<std::size_t>(i) < SongEvents.size() ? SongEvents[static_cast<std::size_t>(i)] : kNone;
}

// Index of the track's last event, its end marker, which the loops leave out by testing with
// less-than. A count of 0 is treated as 1, so an empty track gives an empty loop.
std::int32_t Last(int t) { return SongHeaders(t).FirstEvent + std::max(SongHeaders(t).EventCount, 1) - 1; }

// The drum track 9, the melody and the bass keep their places when tracks are sorted or passed
// over as surplus.
bool Excluded(int t, int melody, int bass) { return t == 9 || t == melody || t == bass; }

// The flags, sounds and note totals are indexed by track, so they have to move with it; otherwise
// the sort would go on comparing the wrong tracks.
void SwapTracks(int a, int b, std::array<std::int16_t, 33>& flags) {
    SwapSongTracks(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
    std::swap(flags[static_cast<std::size_t>(a)], flags[static_cast<std::size_t>(b)]);
    std::swap(SongTrackSounds[static_cast<std::size_t>(a)], SongTrackSounds[static_cast<std::size_t>(b)]);
    std::swap(SongTrackNoteTotals[static_cast<std::size_t>(a)], SongTrackNoteTotals[static_cast<std::size_t>(b)]);
}

using Map = std::vector<std::uint8_t>;

std::int32_t BuildMap(int t, Map& map) {
    map.assign(kCells, 0);
    std::int32_t count = 0;
    for (std::int32_t i = SongHeaders(t).FirstEvent; i < Last(t); ++i) {
        const MidiEvent& e = At(i);
        if (KnEventKind(e.Status) != 0x90) continue;
        const std::int32_t from = std::max(e.Time / kCellTicks, 0);
        // A note at 96 with length 48 ends in cell 142 / 48 = 2 and fills one cell; with length 50
        // it reaches 144 / 48 = 3 and fills two.
        const std::int32_t to = std::min((e.Time + NoteLength(e) - 2) / kCellTicks, kCells - 1);
        for (std::int32_t c = from; c <= to; ++c) {
            // Counts a cell only the first time, so the result is the number of cells with sound,
            // not the number of notes.
            if (map[static_cast<std::size_t>(c)] == 0) ++count;
            map[static_cast<std::size_t>(c)] = 1;
        }
    }
    return count;
}

// Uses the same cell arithmetic as BuildMap and has to stay in step with it; one shared cell is
// enough for a collision.
bool Sounds(const MidiEvent& e, const Map& map) {
    const std::int32_t from = std::max(e.Time / kCellTicks, 0);
    const std::int32_t to = std::min((e.Time + NoteLength(e) - 2) / kCellTicks, kCells - 1);
    for (std::int32_t c = from; c <= to; ++c)
        if (map[static_cast<std::size_t>(c)] != 0) return true;
    return false;
}

// Records a setting event of a track into its state.
void Track(const MidiEvent& e, KnMergeState& s) {
    switch (KnEventKind(e.Status)) {
    // The two seven-bit halves make one 14-bit value: 64 and 0 give 8192, the centre position.
    case 0xE0: s.bend = e.Data2 * 128 + e.Data1; break;
    case 0xD0: s.pressure = e.Data1; break;
    // The bank comes from the length-low byte and the 128 step from the second data byte:
    // length-low 32, data 5 and 1 give 512 + 5 + 128 = 645.
    case 0xC0: s.sound = ((e.LengthLow % 127) / 16) * 256 + e.Data1 + 128 * (e.Data2 & 1); break;
    case 0xB0:
        for (std::size_t k = 0; k < kKnMergeControllers.size(); ++k)
            if (kKnMergeControllers[k] == e.Data1) s.controllers[k] = e.Data2;
        break;
    default: break;
    }
}

bool IsSetting(std::uint8_t type) { return type == 0xE0 || type == 0xD0 || type == 0xC0 || type == 0xB0; }

}  // namespace

void EmitParameterChanges(int mode, std::int32_t timeA, std::int32_t timeB, std::int32_t& position, KnMergeState& a,
                          KnMergeState& b, std::vector<MidiEvent>& list) {
    // Mode 1 writes the settings of the surplus track, any other mode those of the receiving
    // track.
    KnMergeState& w = mode == 1 ? b : a;
    const std::int32_t time = mode == 1 ? timeB : timeA;
    auto emit = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        SetEvent(list, position++, time, status, d1, d2, 0, 1);
    };
    // A setting is written if either track has used it, even when the track being written has not.
    // Without that, the other track's value would go on sounding; the default is stored in the
    // state as well.
    if (a.bend != -1 || b.bend != -1) {
        if (w.bend == -1) w.bend = 8192;
        emit(0xE0, static_cast<std::uint8_t>(w.bend & 127), static_cast<std::uint8_t>((w.bend / 128) & 127));
    }
    if (a.pressure != -1 || b.pressure != -1) {
        if (w.pressure == -1) w.pressure = 0;
        emit(0xD0, static_cast<std::uint8_t>(w.pressure & 127), 0);
    }
    if (a.sound != -1 || b.sound != -1) {
        if (w.sound == -1) w.sound = 0;
        // The bank goes where the encoder reads it (length-low would hold the insertion mark,
        // so the sound's bank is carried in length-high and the mark stays readable).
        const std::int32_t at = position;
        emit(0xC0, static_cast<std::uint8_t>(w.sound & 127), static_cast<std::uint8_t>((w.sound >> 7) & 1));
        list[static_cast<std::size_t>(at)].LengthHigh = static_cast<std::int16_t>(w.sound / 256);
    }
    // The values stand in the order of kKnMergeControllers, so both tables have to change
    // together.
    static constexpr std::array<std::int16_t, 7> kDefaults = {0, 113, 64, 125, 0, 64, 0};
    for (std::size_t k = 0; k < kKnMergeControllers.size(); ++k) {
        if (a.controllers[k] == -1 && b.controllers[k] == -1) continue;
        if (w.controllers[k] == -1) w.controllers[k] = kDefaults[k];
        emit(0xB0, kKnMergeControllers[k], static_cast<std::uint8_t>(w.controllers[k] & 127));
    }
}

bool SortKnSongTracks(int limit, int melody, int bass, int trackCount, std::array<std::int16_t, 33>& noteFlags) {
    // The other models keep their tracks as they are, which counts as success.
    if (DestinationModel != kKn800 && DestinationModel != kKn1000) return true;
    // The busiest tracks first.
    for (int b = 0; b < 16; ++b)
        for (int i = b + 1; i < 16; ++i) {
            if (Excluded(b, melody, bass) || Excluded(i, melody, bass)) continue;
            // Only a strictly larger total swaps, so tracks with equal totals are not exchanged
            // for each other.
            if (SongTrackNoteTotals[static_cast<std::size_t>(i)] > SongTrackNoteTotals[static_cast<std::size_t>(b)])
                SwapTracks(b, i, noteFlags);
        }
    // If all tracks fit, nothing will be merged and grouping by sound is pointless.
    if (limit >= trackCount) return true;
    // Tracks of one sound next to each other, so that a merge finds its partner.
    for (int b = 0; b + 1 < std::min(limit, 16); ++b) {
        if (Excluded(b, melody, bass) || noteFlags[static_cast<std::size_t>(b)] == 0) continue;
        int place = b + 1;
        for (int i = place; i < 16; ++i) {
            if (Excluded(i, melody, bass) || noteFlags[static_cast<std::size_t>(i)] == 0) continue;
            if (SongTrackSounds[static_cast<std::size_t>(i)] != SongTrackSounds[static_cast<std::size_t>(b)]) continue;
            while (place < i && Excluded(place, melody, bass)) ++place;
            if (place >= limit - 1 && i >= limit - 1) break;
            // Only a partner from behind the kept tracks is brought forward. With a limit of 8, a
            // match at 10 moves up to the next free place, while one at 5 stays.
            if (place < i && i >= limit - 1) SwapTracks(place, i, noteFlags);
            ++place;
        }
    }
    return true;
}

void MergeKnSongTracks(int trackCount, int limit, int melody, int bass) {
    // Melody and bass tracks lying behind the kept range still need destination tracks, so each
    // lowers the number of ordinary tracks kept: with a limit of 8 and the melody at 12, keep is
    // 6.
    int keep = limit - 1;
    if (melody >= limit - 1 && melody < 16) --keep;
    if (bass >= limit - 1 && bass < 16) --keep;
    std::array<bool, 33> receiver{};
    int s = keep;
    int r = 0;
    Map mapS, mapR;
    // One surplus track is handled in each pass, starting with the first behind the kept ones.
    for (int n = 0; n < trackCount - limit; ++n) {
        while (s < 16 && (s == melody || s == bass || s == 9)) ++s;
        if (s >= 16) return;
        const std::int32_t cellsS = BuildMap(s, mapS);
        std::int32_t best = 0;
        for (int t = 14; t >= 0; --t) {
            // Candidates are the kept tracks, the melody and the bass, without the surplus track
            // itself and without tracks that have already received one.
            if (!(t < keep || t == melody || t == bass) || t == s || receiver[static_cast<std::size_t>(t)]) continue;
            BuildMap(t, mapR);
            std::int32_t both = 0;
            for (std::size_t c = 0; c < mapS.size(); ++c) both += (mapS[c] & mapR[c]);
            if (both > best) {
                best = both;
                r = t;
            }
        }
        const bool wasReceiver = receiver[static_cast<std::size_t>(r)];
        // Needed again, because the search has left the map of the last track it looked at in
        // mapR.
        BuildMap(r, mapR);
        // The new list of R from R and S in time order.
        EventList list;
        list.reserve(static_cast<std::size_t>(SongHeaders(r).EventCount + SongHeaders(s).EventCount + 64));
        KnMergeState a, b;
        std::int32_t pos = 0;
        std::int32_t i = SongHeaders(r).FirstEvent, k = SongHeaders(s).FirstEvent;
        const std::int32_t endR = Last(r), endS = Last(s);
        std::int32_t rNotesUntil = -1;
        bool sTaken = false;   // notes of S taken since R's last note
        while (i < endR || k < endS) {
            // At equal times the receiving track goes first, and when one track has ended the
            // other supplies the rest.
            const bool takeR = k >= endS || (i < endR && At(i).Time <= At(k).Time);
            if (takeR) {
                const MidiEvent e = At(i++);
                const std::uint8_t type = KnEventKind(e.Status);
                if (type == 0x90) {
                    // Notes of the other sound came in between, so the receiving track's own
                    // settings are written again before its next note.
                    if (sTaken) {
                        EmitParameterChanges(0, e.Time, e.Time, pos, a, b, list);
                        sTaken = false;
                    }
                    // The latest end counts, since an earlier long note may outlast the ones that
                    // follow it.
                    rNotesUntil = std::max(rNotesUntil, e.Time + NoteLength(e));
                    list.resize(std::max(list.size(), static_cast<std::size_t>(pos) + 1));
                    list[static_cast<std::size_t>(pos++)] = e;
                } else if (IsSetting(type)) {
                    Track(e, a);
                    if (e.Time < rNotesUntil) {
                        list.resize(std::max(list.size(), static_cast<std::size_t>(pos) + 1));
                        list[static_cast<std::size_t>(pos++)] = e;
                    }
                } else {
                    list.resize(std::max(list.size(), static_cast<std::size_t>(pos) + 1));
                    list[static_cast<std::size_t>(pos++)] = e;
                }
                continue;
            }
            MidiEvent& e = SongEvents[static_cast<std::size_t>(k++)];
            const std::uint8_t type = KnEventKind(e.Status);
            if (IsSetting(type)) {
                // The surplus track's settings are not copied as events; they are only remembered,
                // and EmitParameterChanges writes them where a note needs them.
                Track(e, b);
                continue;
            }
            if (type != 0x90) continue;
            const bool sameSound = b.sound == a.sound;
            // A note is taken if its cells are free in the receiving track; with the same sound it
            // may also overlap, as no settings have to change.
            if (!Sounds(e, mapR) || sameSound) {
                if (!sTaken && e.Time < rNotesUntil && !sameSound) EmitParameterChanges(1, e.Time, e.Time, pos, a, b, list);
                if (!sameSound) sTaken = true;
                list.resize(std::max(list.size(), static_cast<std::size_t>(pos) + 1));
                list[static_cast<std::size_t>(pos++)] = e;
            }
            // Taken or not, the note leaves S: the encoder ignores it.
            e.Status = 0xA0;
            e.Data2 = 0;
        }
        // The marker goes behind the last event, hence the count of pos + 1: ten events put it at
        // index 10 and make eleven.
        SetEndMarker(list, pos, static_cast<std::uint8_t>(r));
        PutSongTrack(list, pos + 1, static_cast<std::uint8_t>(r));
        if (wasReceiver || best < 1 || best >= cellsS) return;
        // Each track receives only once, so the next surplus track has to look for another.
        receiver[static_cast<std::size_t>(r)] = true;
        ++s;
    }
}

// Moves each inserted setting back to halfway between the end of what came before and its own
// time, so that it arrives ahead of the note it is meant for. With the mark at 100, a setting at
// 200 moves to 150.
void PlaceInsertedParameters(int track) {
    if (track < 0 || track > 15) return;
    std::int32_t mark = 0;
    for (std::int32_t i = SongHeaders(track).FirstEvent; i < Last(track); ++i) {
        MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
        if (KnEventKind(e.Status) == 0x90) {
            mark = std::max(mark, e.Time + NoteLength(e));
        } else if (e.LengthLow == 1 && KnEventKind(e.Status) != 0x90) {
            if (e.Time > mark) e.Time = mark + (e.Time - mark) / 2;
        } else {
            // Events that were there before also hold the mark, so an inserted setting is never
            // moved ahead of them.
            mark = std::max(mark, e.Time);
        }
    }
}

}  // namespace qv
