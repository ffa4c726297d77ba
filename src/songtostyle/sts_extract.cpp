/*
 * Cuts each part's window out of the sixteen song tracks, shapes its notes and hands the result to
 * the conversion. ExtractPart builds one import track per song track and then lets TransposeToC
 * rewrite those tracks in place. StsTrackSlots says which import track feeds which style track;
 * MoveStsTrackToTemp, StsStyleTracksHoldNotes and StsWorkFingerprint read both, so extraction and
 * assignment have to come first. UpdatePart runs the steps in that order after a setting has
 * changed, with the assignment only on request.
 */
#include "songtostyle/sts_extract.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/error_log.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "model/style_fingerprint.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Called at the top of a track's turn, before a reference into the song or import buffers is
// taken, so events handled here do not run between such a reference and its use.
void YieldToWindows() { Host().feedback->YieldEvents(); }

bool PartInRange(int part) { return part >= 0 && part < kStsStylePartCount; }

// A note number kept on the keyboard by whole octaves.
std::uint8_t OntoKeyboard(int note) {
    while (note < 0) note += 12;
    while (note > 127) note -= 12;
    return static_cast<std::uint8_t>(note);
}

// The events of import track (part, slot), or an empty range when its header does not fit.
std::pair<std::int64_t, std::int64_t> ImpTrackRange(int part, int slot) {
    if (!ImpHeaders.Contains(part, slot)) return {0, 0};
    const TrackHeader& h = ImpHeaders(part, slot);
    // The sum is made in 64 bits, so that two large header values cannot wrap round and pass the
    // test.
    if (h.FirstEvent < 0 || h.EventCount < 0 || std::int64_t{h.FirstEvent} + h.EventCount > static_cast<std::int64_t>(ImpEvents.size()))
        return {0, 0};
    return {h.FirstEvent, h.EventCount};
}

struct Window {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// With a bar of 1920 ticks, start bar 8, four bars, a shift of -20 and an end cut of 40, the
// window runs from 15340 up to, not including, 22980. The shift moves both ends; the cut shortens
// the window at its end only.
Window TrackWindow(int part, int track) {
    const std::int64_t bar = BarTicks;
    Window w;
    w.start = std::int64_t{PartWord(part, kStsStartBar)} * bar + TrackWord(part, track, kStsTrackShift);
    w.end = w.start + std::int64_t{PartByte(part, kStsLengthBars)} * bar - TrackWord(part, track, kStsTrackEndCut);
    return w;
}

// The extracted list of one song track, with its remembered start state.
struct TrackState {
    // -1 stands for a value the song did not set before the window; 0 is a real setting and cannot
    // mark that.
    std::int32_t sound = -1;
    std::int16_t volume = -1, expression = -1, pan = -1, reverb = -1, chorus = -1;
};

}  // namespace

// Bounds are sorted and limited to 127 first, then a span under 11 is stretched to twelve keys: 60
// to 64 becomes 60 to 71, and 120 to 125 becomes 116 to 127.
std::pair<std::uint8_t, std::uint8_t> StsKeyWindow(std::uint8_t low, std::uint8_t high) {
    int lo = std::min(low, high);
    int hi = std::max(low, high);
    lo = std::min(lo, 127);
    hi = std::min(hi, 127);
    if (hi - lo < 11) {
        hi = std::min(127, lo + 11);
        lo = hi - 11;
    }
    return {static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi)};
}

void ExtractPart(int p) {
    if (!PartInRange(p)) return;
    Window last;
    for (int t = 0; t < kStsUsedSongTracks; ++t) {
        YieldToWindows();
        const Window w = TrackWindow(p, t);
        if (t == 15) last = w;
        EventList list;
        list.reserve(1025);
        TrackState state;
        // Set by events of types 9, 13 and 14 in the window and by notes held into it. A track
        // that brings only controllers or sound changes stays false and is emptied below.
        bool keep = false;
        const std::int16_t q = TrackWord(p, t, kStsTrackQuantize);
        const bool earlier = TrackWord(p, t, kStsTrackEarlierNotes) != 0;
        const bool rootOnOne = TrackWord(p, t, kStsTrackRootOnOne) != 0;
        const std::uint8_t channel = SongHeaders.Contains(0, t) ? SongHeaders(t).SongChannel & 15 : 0;
        const TrackHeader song = SongHeaders.Contains(0, t) ? SongHeaders(t) : ZeroTrackHeader();
        const bool fits = song.FirstEvent >= 0 && song.EventCount >= 0 &&
                          std::int64_t{song.FirstEvent} + song.EventCount <= static_cast<std::int64_t>(SongEvents.size());
        // A missing or ill-fitting song track counts as zero events but still goes on to the put,
        // so its import slot receives an empty track.
        const std::int64_t count = fits ? song.EventCount : 0;
        auto put = [&](MidiEvent e, std::int64_t time) {
            e.Time = static_cast<std::int32_t>(std::clamp<std::int64_t>(time, 0, kEndMarkerTime - 1));
            list.push_back(e);
        };
        for (std::int64_t i = 0; i < count; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(song.FirstEvent + i)];
            std::int64_t time = e.Time;
            // Rounds to the nearest multiple of q before the window test, so a note belongs where
            // it is rounded to: with q 480 and a window from 1920, a note at 1900 becomes 1920 and
            // is inside. A q of 0 or less leaves times alone.
            if (!IsEndMarker(e) && q > 0) time = ((time + q / 2) / q) * q;
            const std::uint8_t type = GetEventType(e.Status);
            // A note on the window's first tick thus lands at tick 1 of the part, behind the
            // set-up events written at tick 0 below.
            if (!(time == 0 && type != 9)) time += 1;
            // Leaving the loop here relies on the song track being in time order, which the
            // rounding and the one-tick shift preserve.
            if (time >= w.end) break;
            const bool inside = time >= w.start;
            switch (type) {
            case 9:
            case 13:
                if (inside) {
                    put(e, time - w.start);
                    keep = true;
                } else if (earlier && time + (e.LengthLow % 16384) > w.start + 48) {
                    // A note begun before the window that sounds more than 48 ticks into it is cut
                    // to its rest and put at tick 1: with a window from 1920, a note at 1801 of
                    // length 300 keeps 181 ticks.
                    MidiEvent held = e;
                    held.LengthLow = static_cast<std::int16_t>(std::clamp<std::int64_t>(time + e.LengthLow % 16384 - w.start, 0, 16383));
                    if (!keep && rootOnOne && type == 9) held.Data1 = 36;
                    put(held, 1);
                    keep = true;
                }
                break;
            case 10:
                if (inside) put(e, time - w.start);
                break;
            case 14:
                if (inside) {
                    put(e, time - w.start);
                    keep = true;
                }
                break;
            case 11:
                if (inside) put(e, time - w.start);
                // Controllers before the window are not copied. The last value of each of these
                // five is remembered instead, because the part must start with the settings the
                // song had reached there.
                if (!inside) {
                    switch (e.Data1) {
                    case 7: state.volume = e.Data2; break;
                    case 10: state.pan = e.Data2; break;
                    case 11: state.expression = e.Data2; break;
                    case 91: state.reverb = e.Data2; break;
                    case 93: state.chorus = e.Data2; break;
                    default: break;
                    }
                }
                break;
            // Before the window the sound is packed into one number: data bytes 5 and 2 with a low
            // length of 1 give 5 + 256 + 16384 = 16645. The set-up event below takes it apart
            // again.
            case 12:
                if (inside)
                    put(e, time - w.start);
                else
                    state.sound = e.Data1 + 128 * e.Data2 + 16384 * (e.LengthLow & 0x7F);
                break;
            default: break;
            }
        }
        auto setup = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int16_t lengthLow = 0) {
            MidiEvent e{};
            e.Status = static_cast<std::uint8_t>(status | channel);
            e.Data1 = d1;
            e.Data2 = d2;
            e.LengthLow = lengthLow;
            put(e, 0);
        };
        if (state.sound >= 0)
            setup(0xC0, static_cast<std::uint8_t>(state.sound & 127), static_cast<std::uint8_t>((state.sound / 128) & 127),
                  static_cast<std::int16_t>(state.sound / 16384));
        const std::pair<std::uint8_t, std::int16_t> controllers[] = {
            {7, state.volume}, {11, state.expression}, {10, state.pan}, {91, state.reverb}, {93, state.chorus}};
        for (const auto& [number, value] : controllers)
            if (value >= 0) setup(0xB0, number, static_cast<std::uint8_t>(value));
        // Four ticks before the window's end, modulation goes back to 0 and the pitch bend to its
        // centre, 64 in the high byte, so that neither hangs over into what plays next.
        const std::int64_t tail = std::max<std::int64_t>(w.end - w.start - 4, 0);
        MidiEvent modulation{};
        modulation.Status = static_cast<std::uint8_t>(0xB0 | channel);
        modulation.Data1 = 1;
        put(modulation, tail);
        MidiEvent bend{};
        bend.Status = static_cast<std::uint8_t>(0xE0 | channel);
        bend.Data2 = 64;
        put(bend, tail);
        // Has to follow the set-up and tail events: without a kept event these go too, leaving a
        // lone end marker, which other code recognises as silence by an event count of 1.
        if (!keep) list.clear();
        const auto n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, 0);
        // Set-up events were appended behind the song's events though they belong at tick 0, so
        // the list is sorted before it is stored.
        SortEventsByTime(list, 0, n + 1);
        if (!PutImpTrack(list, n + 1, static_cast<std::uint8_t>(p), 0, static_cast<std::uint8_t>(t))) {
            LogError("ExtractPart, part " + std::to_string(p) + ", track " + std::to_string(t) + ": the import track could not be stored");
            continue;
        }
        TrackHeader& h = ImpHeaders(p, t);
        h.Sound = state.sound;
        h.Volume = state.volume;
        h.Expression = state.expression;
        h.Pan = state.pan;
        h.Reverb = state.reverb;
        h.Chorus = state.chorus;
    }
    // Waits until the tracks are stored, since it works on the import buffer. The overlap check
    // comes later still, because shifting and folding can bring two notes onto the same key.
    TransposeToC(p);
    const std::int64_t length = std::clamp<std::int64_t>(last.end - last.start, 0, kEndMarkerTime - 1);
    for (int t = 0; t < kStsUsedSongTracks; ++t) {
        YieldToWindows();
        if (!ImpHeaders.Contains(p, t)) continue;
        ImpHeaders(p, t).LengthTicks = static_cast<std::int32_t>(length);
        CheckNoteOverlaps(ImpData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), true);
    }
}

// First, tracks other than drums are shifted by the chord map: a playback part takes one shift
// from a reference position, other parts look up the chord note by note. Then fade, octave and key
// window are applied to drums as well. Shifts are added to the stored notes, so a second call
// without a new extraction would shift them twice.
void TransposeToC(int p) {
    if (!PartInRange(p)) return;
    const bool playback = PartByte(p, kStsPartType) == 1;
    const std::int64_t bar = BarTicks;
    const std::int64_t songTicks = std::int64_t{StsWindow.mMaxBar} * bar;
    const std::int64_t partStart = std::int64_t{PartWord(p, kStsStartBar)} * bar;
    // Code 0 splits into 0 and 0, a shift of nothing, so places past the song's end or the map do
    // not move notes. The position must not be negative; the loop below leaves before that.
    const auto chordAt = [&](std::int64_t position) -> std::int16_t {
        if (position >= songTicks) return 0;
        const std::size_t step = static_cast<std::size_t>(position / kStsChordStepTicks);
        return step < StsChordMap.size() ? GetChord(StsChordMap[step]) : std::int16_t{0};
    };
    for (int i = 0; i < kStsUsedSongTracks; ++i) {
        YieldToWindows();
        if (!SongHeaders.Contains(0, i)) continue;
        const std::uint8_t songType = SongHeaders(i).TrackType;
        const auto [first, count] = ImpTrackRange(p, i);
        if (songType == kStsDrums || count <= 1) continue;
        const bool rootOnOne = TrackWord(p, i, kStsTrackRootOnOne) != 0;
        // Pass 0 works out shifts and, while a song loads, stores that of a playback part; pass 1
        // walks the same notes again and changes them. The local state starts afresh in each pass,
        // so both meet the same first note.
        for (int pass = 0; pass < 2; ++pass) {
            bool firstNote = true;
            int t = 0;
            bool firstDone = false;
            std::int64_t reference = -1;
            if (playback) {
                int refPart = p;
                if (IntroParts[1] <= p && p <= IntroParts[4] && MainParts[1] < kStsPartCount) refPart = MainParts[1];
                reference = std::int64_t{PartWord(refPart, kStsStartBar)} * bar;
            }
            for (std::int64_t k = 0; k < count; ++k) {
                MidiEvent& e = ImpEvents[static_cast<std::size_t>(first + k)];
                if (GetEventType(e.Status) != 9 || IsEndMarker(e)) continue;
                std::int64_t position = playback ? reference : partStart + e.Time;
                if (position < 0) break;
                std::int16_t code = chordAt(position);
                // The first note takes the first chord found after it; the walk ends at the
                // song's end, where every step reads as code 0.
                while (firstNote && code / 64 == 12 && position < songTicks) {
                    position += kStsChordStepTicks;
                    code = chordAt(position);
                }
                const int type = code & 63;
                const int r = code / 64;
                if (type < kStsChordTypeCount && r < 12 && (!playback || firstNote)) {
                    // A value above 6 goes down instead of up: 5 raises by 5 and 7 lowers by 5, so
                    // the chord moves a note by six semitones at most.
                    t = r <= 6 ? r : r - 12;
                    if (playback) {
                        // After loading, the stored value is read and not worked out again, so a
                        // changed part transpose takes effect, added to the track's own.
                        if (pass == 0 && StsWindow.mSongLoading)
                            SetPartWord(p, kStsPartTranspose, static_cast<std::int16_t>(t));
                        else
                            t = TrackWord(p, i, kStsTrackTranspose) + PartWord(p, kStsPartTranspose);
                    }
                    firstNote = false;
                }
                // Melody tracks ignore the chord under each note here and move by the part's
                // single shift, which keeps the intervals of the line.
                if (!playback && songType == kStsMelody) t = PartWord(p, kStsPartTranspose);
                if (pass == 1) {
                    e.Data1 = OntoKeyboard(e.Data1 + t);
                    if (!firstDone && rootOnOne) {
                        e.Data1 = 36;
                        firstDone = true;
                    }
                }
            }
        }
    }

    const bool fadeIn = PartWord(p, kStsFadeIn) != 0;
    const bool fadeOut = PartWord(p, kStsFadeOut) != 0;
    const auto partTicks = static_cast<float>(std::int64_t{PartByte(p, kStsLengthBars)} * bar);
    for (int i = 0; i < kStsUsedSongTracks; ++i) {
        const auto [first, count] = ImpTrackRange(p, i);
        const std::uint8_t songType = SongHeaders.Contains(0, i) ? SongHeaders(i).TrackType : kStsDrums;
        const auto [low, high] = StsKeyWindow(TrackByte(p, i, kStsTrackKeyLow), TrackByte(p, i, kStsTrackKeyHigh));
        const int octave = std::clamp<int>(TrackWord(p, i, kStsTrackOctave), -10, 10);
        const std::uint8_t harm = TrackByte(p, i, kStsTrackHarmLevel);
        for (std::int64_t k = 0; k < count; ++k) {
            MidiEvent& e = ImpEvents[static_cast<std::size_t>(first + k)];
            if (GetEventType(e.Status) != 9 || IsEndMarker(e)) continue;
            // With fade-in, a note of velocity 100 a quarter of the way through the part gets 25,
            // with fade-out 75. Fade-in wins when both are set.
            float f = 1.0F;
            // A part of no length has nothing to fade.
            if (partTicks > 0 && fadeIn)
                f = static_cast<float>(e.Time) / partTicks;
            else if (partTicks > 0 && fadeOut)
                f = 1.0F - static_cast<float>(e.Time) / partTicks;
            if (f != 1.0F)
                e.Data2 = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(static_cast<double>(e.Data2) * f), 0.0, 127.0));
            if (!playback && songType != kStsDrums) e.Data1 = StSHarmonicCorrection(e.Data1, harm);
            // The sum is brought back onto the keyboard before the folding, which works on a byte
            // and could not take a negative note.
            std::uint8_t note = OntoKeyboard(octave * 12 + e.Data1);
            FoldNoteIntoRange(low, high, note);
            e.Data1 = note;
        }
    }
}

void UpdatePart(int part, bool updateConfiguration) {
    if (!StsSongLoaded || !PartInRange(part)) return;
    SetMousePointer(11);
    // Extraction comes first, because the assignment looks at which import tracks hold events.
    ExtractPart(part);
    if (updateConfiguration) CheckPossibleConfigurations(part);
    // The window replays a playing part; otherwise the part's play file is rewritten here.
    if (!StsWindow.mPartPlay) CreateMidifile(kStsModel, "Dummy", static_cast<std::int16_t>(part), kPlayPart);
    SetMousePointer(0);
}

int StsTargetSlot(std::uint8_t model, int t) {
    // Models 37 and 38 skip slot 4 as well as slot 0: style tracks 0 to 4 go to 1, 2, 3, 5 and 6.
    if ((model == 37 || model == 38) && t >= 3) return t + 2;
    switch (model) {
    case 11: case 12: case 13: case 20: case 21: case 22: case 25: case 26: case 27: case 33: case 37: case 38:
        return t + 1;
    default: return t;
    }
}

bool MoveStsTrackToTemp(std::uint8_t p, std::uint8_t t) {
    const auto fail = [&](const std::string& why) {
        LogError("MoveStsTrackToTemp, " + CurrentFileName + ", " + why);
        return false;
    };
    if (t >= kStsTrackSlotCount) return fail("style track " + std::to_string(t) + " outside the part");
    // Parts beyond the converter's table stay empty.
    const std::int16_t s = p < kStsPartCount ? StsTrackSlots[p][t] : std::int16_t{-1};
    EventList list;
    std::int32_t n = 1;
    // A style track without a song track is handed over as a single end marker and is no failure;
    // an assigned track whose import data is missing is one.
    if (s < 0 || s >= kStsUsedSongTracks) {
        SetEndMarker(list, 0, 0);
    } else {
        const auto [first, count] = ImpTrackRange(p, s);
        if (count < 1) return fail("import track " + std::to_string(s) + " of part " + std::to_string(p) + " is missing");
        n = CopyEvents(ImpEvents, static_cast<std::int32_t>(first), list, 0, static_cast<std::int32_t>(count));
    }
    // Style track 0 also goes to work slot 0, which the models with shifted slots would not fill
    // otherwise.
    if (t == 0 && !PutTmpTrack(list, n, p, 0, 0)) return fail("work track 0 of part " + std::to_string(p));
    const int target = StsTargetSlot(DestinationModel, t);
    if (!PutTmpTrack(list, n, p, 0, static_cast<std::uint8_t>(target)))
        return fail("work track " + std::to_string(target) + " of part " + std::to_string(p));
    if (ImpHeaders.Contains(p, t)) ImpHeaders(p, t).LengthBars = PartByte(p, kStsLengthBars);
    return true;
}

bool StsStyleTracksHoldNotes() {
    const int parts = std::min<int>(DestinationPartCount, kStsPartCount);
    for (int p = 0; p < parts; ++p)
        for (int t = 0; t < kStsTrackSlotCount; ++t) {
            const std::int16_t s = StsTrackSlots[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)];
            if (s < 0 || s >= kStsUsedSongTracks) continue;
            const auto [first, count] = ImpTrackRange(p, s);
            for (std::int64_t i = first; i < first + count; ++i) {
                const MidiEvent& e = ImpEvents[static_cast<std::size_t>(i)];
                // In MIDI a note-on with velocity 0 ends a note, so it does not count as one.
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e)) return true;
            }
        }
    return false;
}

std::uint64_t StsWorkFingerprint() {
    std::uint64_t hash = kFingerprintStart;
    // Hashes the bytes of the value itself, so it suits plain numbers and flat arrays, not strings
    // or vectors, whose own bytes hold pointers.
    const auto mix = [&hash](const auto& value) { MixIntoFingerprint(hash, &value, sizeof value); };
    for (const std::string* text : {&SongToStyleWindow.CtlDestStyleName, &SongToStyleWindow.CtlSrcTempo}) {
        MixIntoFingerprint(hash, text->data(), text->size());
        // The length keeps neighbouring texts apart: "AB" then "C" would otherwise hash like "A"
        // then "BC".
        mix(text->size());
    }
    mix(SourceTimeSignature);
    mix(DestinationModel);
    mix(StsTrackSlots);
    mix(StsPartTable);
    for (int p = 0; p < kStsPartCount; ++p)
        for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot) {
            const auto [first, count] = ImpTrackRange(p, slot);
            mix(count);
            for (std::int64_t i = first; i < first + count; ++i) {
                const MidiEvent& e = ImpEvents[static_cast<std::size_t>(i)];
                // Taken field by field, so that padding or other bytes of the event cannot change
                // the result.
                for (const std::int32_t v : {e.Time, static_cast<std::int32_t>(e.LengthLow), static_cast<std::int32_t>(e.LengthHigh),
                                             static_cast<std::int32_t>(e.Status), static_cast<std::int32_t>(e.Data1),
                                             static_cast<std::int32_t>(e.Data2)})
                    mix(v);
            }
        }
    return hash;
}

}  // namespace qv
