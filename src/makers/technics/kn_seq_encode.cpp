// The KN1000 sequence encoder: the song in the Song buffer (as the decoder left it) written
// back as KN1000 sequence data, seven tracks at most, with the track directory in
// SongHeaderCopy and the track settings in the panel memory image.
#include <algorithm>
#include <array>

#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

// Writes the Song buffer as KN1000 tracks: it picks a bass and a melody track, reduces the song to
// seven, then turns each destination's events into a byte stream, cuts it into chained blocks and
// enters it in the headers. State of the current track lives in P, which is reset for each
// destination and read by WriteTrackSettings before the next reset. EncodeSongLength and
// SongNoteEnd span the whole song. Destination 6, the drums, is written last, so its length can
// follow from the note ends of the other tracks. Sound changes are translated in place in
// SongEvents, so encoding the same events twice would translate them twice.
std::int32_t EncodeSongLength = 0;
std::array<std::int32_t, 33> SongTrackSounds{};
std::array<std::int32_t, 17> SongTrackNoteTotals{};

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kNoBass = 100;
constexpr int kNoMelody = 30;
constexpr int kDestTracks = 7;
constexpr int kBassDest = 2;
constexpr int kDrumDest = 6;

// What the encoder remembers of the track being written.
struct EncodeParas {
    // -1 means not met yet throughout. The first values go to the track settings, while the last
    // values suppress repeated events in the stream.
    std::int32_t firstBank = -1, firstBankWord = -1;
    std::int32_t expression = -1, volume = -1, pan = -1, chorus = -1, reverb = -1;
    std::int32_t firstProgram = -1, currentSound = -1, noteSum = -1;
    std::int32_t lastBend = -1, lastModulation = -1, lastExpression = -1, lastVolume = -1, lastPan = -1;
    std::int32_t lastChorus = -1, lastReverb = -1;
    std::int32_t firstVolume = -1, firstExpression = -1, firstPan = -1, firstChorus = -1, firstReverb = -1;
    bool tempoWritten = false;
    std::int32_t noteCount = 0;
    bool sustainOn = false, chorusOn = false;
    std::int32_t bendRange = 2;
    std::int32_t trackNoteEnd = 0;
    std::int32_t lastTempo = -1;
};

EncodeParas P;
std::int32_t SongNoteEnd = 0;

// A negative index reads event 0, and one past the end grows the buffer. That growth can
// invalidate a reference from an earlier call.
MidiEvent& Ev(std::int32_t i) {
    if (i < 0) i = 0;
    if (static_cast<std::size_t>(i) >= SongEvents.size()) SongEvents.resize(static_cast<std::size_t>(i) + 1);
    return SongEvents[static_cast<std::size_t>(i)];
}

// The index of the track's last event, its end marker, so loops over the events stop before it. A
// count of 0 is treated as 1.
std::int32_t TrackEnd(int t) { return SongHeaders(t).FirstEvent + std::max(SongHeaders(t).EventCount, 1) - 1; }

void Put(Bytes& out, std::initializer_list<std::int32_t> values) {
    for (std::int32_t v : values) out.push_back(static_cast<std::uint8_t>(v & 255));
}

// Grows the header when needed, unlike PutWord in the chain code, which drops the write.
void HeaderWord(std::size_t at, std::int32_t v) {
    if (at + 1 >= SongHeaderCopy.size()) SongHeaderCopy.resize(at + 2, 0);
    SongHeaderCopy[at] = static_cast<std::uint8_t>(v & 255);
    SongHeaderCopy[at + 1] = static_cast<std::uint8_t>((v >> 8) & 255);
}

// Clears the last block number, the present flag and the first block number. The flag is written
// without a size check, so the header must already have its full size, as EncodeSongToKn1000 sees
// to.
void MarkAbsent(int j) {
    const std::size_t uj = static_cast<std::size_t>(j);
    HeaderWord(120 + 2 * uj, 0xFFFF);
    SongHeaderCopy[208 + 3 * uj] = 0;
    HeaderWord(209 + 3 * uj, 0xFFFF);
}

void PanelByte(std::size_t at, std::int32_t v) {
    if (at >= PanelMemoryImage.size()) return;
    PanelMemoryImage[at] = static_cast<std::uint8_t>(v & 255);
}

// The sound number of a sound change as the decoder stores it.
std::int32_t SoundOf(const MidiEvent& e) {
    // An inserted sound change (length-low 1, the merge's mark) carries its bank in length-high.
    const std::int32_t bank = e.LengthLow == 1 ? e.LengthHigh : (e.LengthLow % 127) / 16;
    // The part of 127 that the decoder adds for sounds with bit 7 falls out in the remainder
    // above; that bit is taken from Data2 instead.
    return bank * 256 + e.Data1 + 128 * (e.Data2 & 1);
}

}  // namespace

// Compares channels by their low four bits, and the first match wins. Slot 16 is tested before the
// others, so it decides when roles share a channel. Selector 0 and a track without a match both
// give 0.
std::uint8_t GetKnPartCode(int track, int selector) {
    if (selector == 0) return 0;
    const std::uint8_t c = static_cast<std::uint8_t>(GetModelTrackChannel(static_cast<std::uint8_t>(std::clamp(track, 0, 255))) & 15);
    const auto& t = TrackRoleChannels;
    if ((t[16] & 15) == c) return 18;
    for (int i = 0; i <= 12; ++i)
        if ((t[static_cast<std::size_t>(i)] & 15) == c) return static_cast<std::uint8_t>(i);
    if ((t[13] & 15) == c) return 14;
    if ((t[14] & 15) == c) return 15;
    if ((t[26] & 15) == c) return 24;
    if ((t[15] & 15) == c) return 17;
    return 0;
}

// Measures note lengths and tells whether the track is nearly monophonic. A track without notes
// also returns true, with an average of 0, so callers have to look at the average as well.
bool GetKnTrackStats(int track, std::int32_t& average, std::int32_t& total) {
    total = 1;
    average = 0;
    std::int32_t count = 0, overlapping = 0, free = 0;
    const std::int32_t first = SongHeaders(track).FirstEvent;
    const std::int32_t end = TrackEnd(track);
    for (std::int32_t i = first; i < end; ++i) {
        const MidiEvent& e = Ev(i);
        if (KnEventKind(e.Status) != 0x90) continue;
        const std::int32_t length = NoteLength(e);
        total += length;
        ++count;
        std::int32_t next = i + 1;
        while (next < end && KnEventKind(Ev(next).Status) != 0x90) ++next;
        // An overlap of up to 16 ticks is tolerated. A note of 192 ticks at time 0 overlaps one at
        // 96, since 176 > 96, but not one at 192. The last note counts as free.
        if (next < end && e.Time + length - 16 > Ev(next).Time)
            ++overlapping;
        else
            ++free;
    }
    if (count > 0) average = total / count;
    if (track >= 0 && track < 17) SongTrackNoteTotals[static_cast<std::size_t>(track)] = total;
    // One overlapping note is allowed for every five free ones, rounded down: 14 free notes allow
    // 2.
    return overlapping <= free / 5;
}

// Writes the bytes of one Song event of the track at destination `dest`.
void EncodeKn1000Event(std::int32_t index, std::int32_t time, Bytes& out, int dest) {
    MidiEvent& e = Ev(index);
    // The position within the quarter, 0 to 95. The quarters themselves are the 0x81 codes, which
    // the caller has to write before the event.
    const std::int32_t step = (time % 192) / 2;
    const std::uint8_t type = KnEventKind(e.Status);
    const std::int32_t part = GetKnPartCode(dest, 1);
    const std::int32_t value = e.Data2;
    if (type >= 0xF0) {
        if (e.Status == 0xF3) {
            // The mask leaves even tempos up to 510, so 121 is written as 120. A tempo equal to
            // the last one, at first the song tempo, writes nothing and leaves tempoWritten false.
            const std::int32_t tempo = ((e.Data1 * 128 + e.Data2) / 32) & 0x1FE;
            if (tempo != P.lastTempo) {
                P.lastTempo = tempo;
                P.tempoWritten = true;
                Put(out, {0x80, step, tempo % 128, tempo / 128});
            }
        } else if (e.Status == 0xFA) {
            Put(out, {0x85, step});
        } else if (e.Status == 0xFC) {
            Put(out, {0x86, step});
        }
        return;
    }
    switch (type) {
    case 0xD0:
        Put(out, {0xD0, step, e.Data1});
        return;
    case 0xE0: {
        const std::int32_t v = e.Data2 * 128 + e.Data1;
        if (v != P.lastBend) {
            P.lastBend = v;
            Put(out, {0xD2, step, e.Data1, e.Data2});
        }
        return;
    }
    case 0xB0:
        switch (e.Data1) {
        case 1:
            if (value != P.lastModulation) {
                P.lastModulation = value;
                Put(out, {0xD1, step, value});
            }
            return;
        case 7:
            // The scaled level is meant for the track settings only; the stream event below
            // carries the value as it came.
            if (P.volume == -1) P.volume = P.firstVolume = ScaleKn1000Level(value);
            if (value != P.lastVolume) {
                P.volume = value;
                Put(out, {0xB0, step, part, 3, value, 127});
            }
            P.lastVolume = P.volume;
            return;
        case 10:
            if (P.pan == -1) {
                P.pan = P.firstPan = P.lastPan = value;
                return;
            }
            if (value != P.lastPan) {
                P.pan = value;
                Put(out, {0xB0, step, part, 8, value, 127});
            }
            P.lastPan = P.pan;
            return;
        case 11: {
            const std::int32_t v = ScaleKn1000Level(value);
            if (P.expression == -1) P.firstExpression = v;
            if (v != P.lastExpression) {
                P.expression = v;
                // In the last 4608 ticks of the song, 24 quarters, the level is sent as a kind 3
                // control, like the volume above, instead of as 0xD3.
                if (time >= EncodeSongLength - 4608)
                    Put(out, {0xB0, step, part, 3, v, 127});
                else
                    Put(out, {0xD3, step, v});
            }
            P.lastExpression = P.expression;
            return;
        }
        case 91:
            // The first reverb value goes to the track settings and gives no event. Later ones are
            // written when they differ.
            if (P.reverb == -1) {
                P.reverb = P.firstReverb = P.lastReverb = value;
                return;
            }
            P.reverb = value;
            // Kind 7 is the reverb level of the newer stream form the block converter reads.
            if (P.reverb != P.lastReverb) Put(out, {0xB0, step, part, 7, value, 127});
            P.lastReverb = P.reverb;
            return;
        case 101: {
            if (value == 0 && !IsEndMarker(Ev(index + 1)) && !IsEndMarker(Ev(index + 2)) && Ev(index + 2).Data1 == 6)
                P.bendRange = Ev(index + 2).Data2;
            return;
        }
        case 64:
        case 93:
        case 94: {
            if (e.Data1 == 64) P.sustainOn = value >= 64;
            if (e.Data1 == 93) P.chorusOn = value >= 64;
            // Chorus and sustain share one byte, so both states are sent and the mask names the
            // one that changed. Sustain pressed while chorus is on gives 72 with mask 8.
            const std::int32_t s = (P.chorusOn ? 64 : 0) + (P.sustainOn ? 8 : 0);
            Put(out, {0xB0, step, part, 4, s, e.Data1 == 93 ? 64 : 8});
            return;
        }
        case 121:
            Put(out, {0xB0, step, 45, part, 0, 127});
            return;
        default:
            return;
        }
    case 0xC0: {
        std::int32_t s = SoundOf(e);
        if (dest != kDrumDest) {
            std::int32_t sound = (s & 128) != 0 ? s + 32768 : s;
            const std::int32_t t = TranslateTechnicsSound(sound, FileModel, kKn1000);
            // The event is rewritten in the form SoundOf reads, so that the call below returns the
            // translated sound and not the source one.
            e.LengthLow = static_cast<std::int16_t>(((t / 256) * 16) % 127);
            e.Data1 = static_cast<std::uint8_t>(t & 127);
            e.Data2 = static_cast<std::uint8_t>((t >> 7) & 1);
        } else {
            // A kit k is stored as 112 + k with Data2 1, which SoundOf reads as 240 + k: kit 3
            // becomes 243.
            const std::int32_t k = MapTechnicsKit(s % 240, FileModel, kKn1000) % 40;
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(112 + k);
            e.Data2 = 1;
        }
        const std::int32_t v = SoundOf(e);
        if ((v & 255) == 9) {
            P.chorus = P.lastChorus = 50;
            P.reverb = P.lastReverb = 80;
        }
        // The first sound change is kept for the track settings and writes no event. Later ones go
        // into the stream only if the translated sound differs.
        if (P.firstProgram == -1) {
            P.firstProgram = e.Data1;
            P.firstBankWord = e.LengthLow;
            P.firstBank = e.Data2;
            if (P.firstProgram == 8) {
                P.firstChorus = 50;
                P.firstReverb = 80;
            }
            if (v == 378 && P.firstVolume != -1) P.firstVolume = ScaleKn1000Level(P.firstVolume);
        } else if (v != P.currentSound) {
            // Data2 makes the code odd for sounds with bit 7, just as the decoder adds 128 for an
            // odd code.
            Put(out, {0xC0 + e.Data2, step, part, 0, e.Data1, (e.LengthLow % 127) / 16});
        }
        P.currentSound = v;
        return;
    }
    case 0x90: {
        std::int32_t key = e.Data1 & 127;
        // Drum notes get this fixed length of 8 steps, 16 ticks. Other notes keep their own
        // length, and their keys from 120 up drop an octave, so 127 becomes 115.
        std::int32_t steps = 8;
        if (dest != kDrumDest) {
            while (key >= 120) key -= 12;
            steps = NoteLength(e) / 2;
        }
        if (steps < 0) steps = 48;
        // The ends are noted before the lengthening below, so a stretched note moves neither the
        // track's end nor the song's.
        P.trackNoteEnd = std::max(P.trackNoteEnd, time + 2 * steps);
        SongNoteEnd = std::max(SongNoteEnd, P.trackNoteEnd);
        // For this sound, notes shorter than a quarter are stretched to a full bar; BarTicks / 2
        // is the bar in steps.
        if (P.firstProgram == 123 && P.firstBank > 0 && dest != kDrumDest && steps < 96) {
            steps = SequenceState.BarTicks / 2;
            // The lengthened note ends within the song.
            if (time + 2 * steps > EncodeSongLength) steps = std::max(1, (EncodeSongLength - time - 1) / 2);
        }
        ++P.noteCount;
        // Summed for the average key that WriteTrackSettings needs; the starting -1 has to count
        // as 0.
        P.noteSum = (P.noteSum == -1 ? 0 : P.noteSum) + key;
        // The length is split into steps and quarters: 144 steps give 48 and 1.
        Put(out, {0x90, step, key, e.Data2 & 127, steps % 96, steps / 96});
        return;
    }
    default:
        return;
    }
}

namespace {

// Tracks outside 0 to 15 have no notes, so a cursor that has run to 16 is a valid argument.
bool HasNotes(int t) {
    if (t < 0 || t > 15) return false;
    for (std::int32_t i = SongHeaders(t).FirstEvent; i < TrackEnd(t); ++i)
        if (KnEventKind(Ev(i).Status) == 0x90) return true;
    return false;
}

// The track settings of a written track in the panel memory image.
void WriteTrackSettings(int j) {
    // Records are 12 bytes apart from 32 on, but the bass takes the sixth place: destinations 0,
    // 1, 3, 4, 5 lie at 32, 44, 56, 68, 80, the bass at 92 and the drums at 104.
    std::size_t r = 32 + 12 * static_cast<std::size_t>(j);
    if (j == kBassDest) r = 92;
    if (j >= 3 && j <= 5) r = 32 + 12 * static_cast<std::size_t>(j - 1);
    if (j == kDrumDest) r = 104;
    std::int32_t program = P.firstProgram;
    // The kit was stored as 112 + k, so this makes 240 + k, and the remainder by 40 below gives k
    // again.
    if (j == kDrumDest) program = 240 + (program == -1 ? 0 : program % 112);
    const std::int32_t low = program & 127;
    // These three programs move to bank 1 if the average key is below 50: the bank word 16 gives
    // 16 / 16 = 1. The note count is tested first to avoid a division by zero.
    if ((low == 76 || low == 77 || low == 78) && P.noteCount > 0 && (P.noteSum / P.noteCount) < 50) P.firstBankWord = 16;
    // firstBank holds Data2 of the first sound change, the 128 part of the sound and not a bank.
    if (P.firstBank > 0 && program < 128 && program >= 0) program += 128;
    const std::int32_t bank = std::abs(P.firstBankWord % 127) / 16;
    if (j == kDrumDest) {
        PanelByte(249, program % 40);
    } else {
        PanelByte(r + 2, program);
        PanelByte(r + 6, bank);
    }
    P.expression = P.firstExpression;
    P.pan = P.firstPan;
    P.chorus = P.firstChorus;
    P.volume = P.firstVolume;
    P.reverb = P.firstReverb;
    // Without a volume the expression level is used. If that is missing too, -1 & 127 gives the
    // full level 127.
    PanelByte(r + 3, P.volume != -1 ? P.volume : (P.expression & 127));
    PanelByte(r + 4, 64 * GetKnSoundFlag(program & 255, bank) + 5);
    if (P.reverb > 9 && r + 5 < PanelMemoryImage.size()) PanelMemoryImage[r + 5] |= 0x80;
}

}  // namespace

// The destination tracks go to SequenceDataBuffer, their directory to SongHeaderCopy and their
// settings to PanelMemoryImage. SequenceState must already hold the bar length and the number of
// bars.
void EncodeSongToKn1000() {
    if (SongHeaderCopy.size() < kKnSongBlockBytes + 1) SongHeaderCopy.resize(kKnSongBlockBytes + 1, 0);
    EncodeSongLength = SequenceState.BarTicks * SequenceState.SongBars;
    SongTrackSounds.fill(0);
    SongTrackNoteTotals.fill(0);
    std::array<std::int16_t, 33> noteFlags{};
    int bass = kNoBass;
    int trackCount = 0;
    // The second pass runs only if the first found no bass. It widens the choice, and the count
    // starts again at 0 so that tracks are not counted twice.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && bass != kNoBass) break;
        trackCount = 0;
        for (int t = 0; t < 16; ++t) {
            if (SongHeaders(t).EventCount <= 3) continue;
            bool notes = false;
            for (std::int32_t i = SongHeaders(t).FirstEvent; i < TrackEnd(t); ++i) {
                const MidiEvent& e = Ev(i);
                const std::uint8_t type = KnEventKind(e.Status);
                if (type == 0xC0) {
                    SongTrackSounds[static_cast<std::size_t>(t)] = SoundOf(e);
                    // The first pass accepts programs 40 to 47 and 55, the second also 20 to 29.
                    // Track 9 is left out as the drum track, and the first match is kept.
                    if (bass == kNoBass && t != 9 &&
                        (e.Data1 / 8 == 5 || e.Data1 == 55 || (pass == 1 && e.Data1 / 10 == 2)))
                        bass = t;
                } else if (type == 0x90) {
                    notes = true;
                }
            }
            noteFlags[static_cast<std::size_t>(t)] = notes ? kTrue : kFalse;
            if (notes) ++trackCount;
        }
    }
    int melody = kNoMelody;
    {
        std::int32_t best = 0, bestEvents = 0;
        for (int t = 0; t < 16; ++t) {
            if (t == 9 || t == bass) continue;
            std::int32_t average = 0, total = 0;
            const bool mono = GetKnTrackStats(t, average, total);
            const std::int32_t low = SongTrackSounds[static_cast<std::size_t>(t)] & 127;
            const bool soundOk = !(low >= 14 && low <= 17) && low != 113 && low < 120;
            // A later track replaces the choice only if it has both more events and a greater
            // total note length. The average above 50 ticks also rules out tracks without notes.
            if (mono && SongHeaders(t).EventCount > bestEvents && average > 50 && total > best && soundOk) {
                melody = t;
                best = total;
                bestEvents = SongHeaders(t).EventCount;
            }
        }
    }
    SortKnSongTracks(kDestTracks, melody, bass, trackCount, noteFlags);
    if (trackCount > kDestTracks) {
        MergeKnSongTracks(trackCount, kDestTracks, melody, bass);
        for (int j = 0; j < 6; ++j) PlaceInsertedParameters(j);
        if (melody < 16) PlaceInsertedParameters(melody);
        if (bass < 16) PlaceInsertedParameters(bass);
    }
    for (std::size_t at : {30, 31, 200, 201}) SongHeaderCopy[at] = 0;
    SongNoteEnd = 0;
    std::int32_t used = 0;
    int cursor = 0;
    // Blocks beyond the largest sequencer memory are not written: the track is left out.
    SequenceDataBuffer.assign(1024, 0);
    for (int j = 0; j < 16; ++j) {
        // Without a melody, the first destinations stay empty when there are few tracks: fewer
        // than five start at 2, five start at 1, six or more at 0.
        if (j == 0 && melody == kNoMelody) {
            if (trackCount < 5)
                j = 2;
            else if (trackCount <= 6)
                j = 6 - trackCount;
            // A skipped track keeps no entry of the song before: its blocks are rewritten.
            for (int skipped = 0; skipped < j; ++skipped) MarkAbsent(skipped);
        }
        while (cursor < 16 && !HasNotes(cursor)) ++cursor;
        P = EncodeParas{};
        // The song tempo counts as already sent, so only a different tempo enters the stream.
        P.lastTempo = SequenceState.SongTempo;
        // The cursor passes over the drum, bass and melody tracks unless their own destination is
        // being filled, so none of them is written a second time as an ordinary track.
        while (cursor < 16 && (!HasNotes(cursor) || (cursor == 9 && j != kDrumDest) || (cursor == bass && j != kBassDest) ||
                               (cursor == melody && j != 0)))
            ++cursor;
        int source = cursor;
        bool fromCursor = true;
        if (j == kDrumDest) {
            source = 9;
            fromCursor = false;
        } else if (j == kBassDest && bass != kNoBass) {
            source = bass;
            fromCursor = false;
        } else if (j == 0 && melody != kNoMelody) {
            source = melody;
            fromCursor = false;
        }
        if (!(HasNotes(source) && j < kDestTracks)) {
            MarkAbsent(j);
        } else {
            Bytes out;
            std::int32_t quarter = 0;
            std::int32_t lastTime = 0;
            for (std::int32_t i = SongHeaders(source).FirstEvent; i < TrackEnd(source); ++i) {
                // `quarter` is the tick position reached in the stream; events after the song
                // length are left out.
                if (quarter >= EncodeSongLength && EncodeSongLength > 0) break;
                const std::int32_t time = Ev(i).Time;
                if (IsEndMarker(Ev(i)) || Ev(i).Status == kEndMarkerStatus) break;
                // One 0x81 is written for each quarter crossed. From 0 to an event at 400 that
                // makes two, and the event gets step (400 % 192) / 2 = 8, which decodes to 2 *
                // (192 + 8) = 400.
                while (time / 192 != quarter / 192 && quarter < EncodeSongLength) {
                    out.push_back(0x81);
                    quarter += 192;
                }
                quarter = time;
                lastTime = time;
                EncodeKn1000Event(i, time, out, j);
            }
            // Earlier destinations have already raised SongNoteEnd, so the drum track, and the
            // song with it, ends 384 ticks after the last note of any written track.
            if (j == kDrumDest) EncodeSongLength = SongNoteEnd + 384;
            // Trailing empty quarters are taken off until the end lies within 768 ticks of the
            // last note. This stops at the first byte that is not 0x81, so no event is cut.
            while (lastTime > P.trackNoteEnd + 768 && !out.empty() && out.back() == 0x81) {
                out.pop_back();
                lastTime -= 192;
                quarter -= 192;
            }
            if (j == kDrumDest)
                while (quarter < EncodeSongLength) {
                    out.push_back(0x81);
                    quarter += 192;
                }
            // The stream must reach past the last note's end before it may be closed.
            while (quarter <= P.trackNoteEnd) {
                out.push_back(0x81);
                quarter += 192;
            }
            // The drum track closes with four more quarters and 0x86, the code also written for a
            // 0xFC event.
            if (j == kDrumDest) Put(out, {0x81, 0x81, 0x81, 0x81, 0x86, 0x00});
            out.push_back(0x82);
            const std::int32_t length = static_cast<std::int32_t>(out.size());
            // Rounds up to whole blocks. `length` keeps the unpadded size, which the header byte
            // below still needs.
            const std::int32_t blocks = (length + static_cast<std::int32_t>(kKnSeqPayloadBytes) - 1) /
                                        static_cast<std::int32_t>(kKnSeqPayloadBytes);
            out.resize(static_cast<std::size_t>(blocks) * kKnSeqPayloadBytes, 0);
            if ((P.noteCount == 0 && !P.tempoWritten) || used + blocks > kKnSeqMaxBlocks) {
                MarkAbsent(j);
            } else {
                WriteTrackSettings(j);
                const std::size_t uj = static_cast<std::size_t>(j);
                // Derived from how far the last block is filled: a length of 600 leaves 98 and
                // gives 102, while a full block gives 255.
                SongHeaderCopy[152 + uj] =
                    static_cast<std::uint8_t>(length % 251 == 0 ? 255 : length % 251 + 4);
                // WriteKnTrackChain refuses to write beyond the data it is given, so the buffer
                // has to grow first. It also advances `used` for the next track.
                SequenceDataBuffer.resize(std::max(SequenceDataBuffer.size(),
                                                   static_cast<std::size_t>(used + blocks) * kKnSeqBlockBytes),
                                          0);
                WriteKnTrackChain(j, out, blocks, used, SequenceDataBuffer, SongHeaderCopy, kKnSeqMaxBlocks);
                // The used bits are set in both places the decoder knows, 30 and 200, one of which
                // it picks by model.
                SongHeaderCopy[30 + uj / 8] |= static_cast<std::uint8_t>(1 << (j % 8));
                SongHeaderCopy[200 + uj / 8] |= static_cast<std::uint8_t>(1 << (j % 8));
            }
        }
        // The cursor moves on only if its own track was taken; a reserved track leaves it where it
        // is.
        if (fromCursor && source < 16) ++cursor;
    }
    // Copied after the loop, when the settings of the written tracks are in the panel image. Panel
    // bytes 32 to 1311 go to header bytes 288 to 1567.
    for (std::size_t i = 32; i < 1312 && i < PanelMemoryImage.size(); ++i) SongHeaderCopy[288 + i - 32] = PanelMemoryImage[i];
    SongHeaderCopy[200] = SongHeaderCopy[30];
    SongHeaderCopy[201] = SongHeaderCopy[31];
    // Has to precede the resize, because it sets the SequenceDataLength used there.
    SetKnSequenceLength(-1, used);
    SequenceDataBuffer.resize(static_cast<std::size_t>(std::max(SequenceDataLength, 1024)) + 1, 0);
}

}  // namespace qv
