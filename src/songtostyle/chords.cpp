/*
 * Derives one chord for each 96-tick step of the song and turns chord codes into text.
 * InitChordTypes must fill the masks and names first. MakeTransposeMap then gathers tones and the
 * lowest note of each step into StsChordMap, and GetChord compares one such entry with the masks
 * in every rotation. ChordAtTime joins the two by song time, and ChordCaption reads the resulting
 * code. StSHarmonicCorrection uses none of this shared state and works on a single note.
 */
#include "songtostyle/chords.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "common/status_line.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "songtostyle/songtostyle.h"
#include "state/program_state.h"

namespace qv {

std::array<std::string, kStsChordTypeCount + 1> StsChordTypeNames;
std::array<std::int32_t, kStsChordTypeCount + 1> StsChordTypeMasks{};
std::vector<std::int32_t> StsChordMap;

namespace {

struct ChordRow {
    const char* pattern;   // the last character is the root
    const char* name;
};

// Matching goes in this order, so the order is part of the result.
constexpr std::array<ChordRow, kStsChordTypeCount> kChordTable{{
    {"000000000001", "maj"},   {"000000010001", "maj"},   {"000010000001", "maj"},   {"000000001001", "min"},
    {"010000000001", "7th"},   {"100000000001", "j7"},    {"000001000001", "b5"},    {"000010010001", "Major"},
    {"000010001001", "Minor"}, {"010000010001", "7th"},   {"010010000001", "7th"},   {"100000010001", "j7"},
    {"100010000001", "6"},     {"000001001001", "dim"},   {"000100010001", "aug"},   {"010000001001", "min7"},
    {"100000001001", "minj7"}, {"010000100001", "7/4"},   {"000010100001", "sus4"},  {"000010000101", "add9"},
    {"000000010101", "add9"},  {"100001000001", "j7b5"},  {"010010010001", "7th"},   {"100010010001", "j7"},
    {"001010010001", "6"},     {"010010100001", "7sus4"}, {"010010001001", "min7"},  {"100010001001", "minj7"},
    {"001001001001", "0"},     {"000010010101", "add9"},  {"010001001001", "dim7"},  {"010001010001", "7b5"},
    {"001010001001", "min6"},  {"100001010001", "j7b5"},
}};

// Types whose match counts only with the bass as root.
bool NeedsBassRoot(int type) { return type == 14 || type == 17 || type == 24 || type == 28 || type == 30; }

// The song length in ticks, the extent the chord map covers.
std::int64_t SongTicks() { return std::int64_t{StsWindow.mMaxBar} * std::max<std::int16_t>(BarTicks, 0); }

// The events of song track t, or an empty span when its header does not fit the buffer.
std::span<const MidiEvent> SongTrackEvents(int t) {
    if (!SongHeaders.Contains(0, t)) return {};
    const TrackHeader& h = SongHeaders(t);
    if (h.FirstEvent < 0 || h.EventCount < 0 ||
        std::int64_t{h.FirstEvent} + h.EventCount > static_cast<std::int64_t>(SongEvents.size()))
        return {};
    return std::span<const MidiEvent>(SongEvents).subspan(static_cast<std::size_t>(h.FirstEvent),
                                                           static_cast<std::size_t>(h.EventCount));
}

}  // namespace

void InitChordTypes() {
    for (int t = 0; t < kStsChordTypeCount; ++t) {
        const std::string pattern = kChordTable[static_cast<std::size_t>(t)].pattern;
        std::int32_t mask = 0;
        // Read from the right, character k becomes bit k above the root: "000010010001" sets bits
        // 0, 4 and 7, mask 145.
        for (int k = 0; k < 12; ++k)
            if (pattern[pattern.size() - 1 - static_cast<std::size_t>(k)] == '1') mask |= 1 << k;
        StsChordTypeNames[static_cast<std::size_t>(t)] = kChordTable[static_cast<std::size_t>(t)].name;
        // The second copy, 12 bits higher, lets GetChord rotate a set by a plain shift without
        // wrapping it: 145 becomes 594065.
        StsChordTypeMasks[static_cast<std::size_t>(t)] = mask + mask * 4096;
    }
    StsChordTypeNames[kStsChordTypeCount].clear();
    StsChordTypeMasks[kStsChordTypeCount] = 0;
}

// The first type whose mask contains all tones after a shift of r wins, so an incomplete chord
// fits too. A, C and E (bits 9, 0 and 4) shifted by 3 give bits 12, 3 and 7, which lie in the mask
// of type 8: code 64 * 3 + 8 = 200. An empty entry matches type 0 at once and gives 0.
std::int16_t GetChord(std::int32_t entry) {
    const std::int32_t bass = (entry >> 16) & 0x7FFF;
    const std::int32_t set = entry & 0xFFFF;
    for (int t = 0; t < kStsChordTypeCount; ++t) {
        const std::int32_t mask = StsChordTypeMasks[static_cast<std::size_t>(t)];
        for (int r = 0; r < 12; ++r) {
            const std::int32_t v = set << r;
            if ((v & mask) != v) continue;
            // These tone sets also read as a chord on another root, so the lowest note decides. C
            // E G A over C is type 24; over A that type is passed over and type 26 matches at r =
            // 3.
            if (NeedsBassRoot(t) && r != (12 - bass % 12) % 12) continue;
            return static_cast<std::int16_t>(64 * r + t);
        }
    }
    return kStsNoChord;
}

std::int16_t ChordAtTime(std::int64_t ticks) {
    // Code 0 has type 0, so ChordCaption gives no text for a time outside the song.
    if (ticks < 0 || ticks >= SongTicks()) return 0;
    const std::int64_t step = ticks / kStsChordStepTicks;
    if (step >= static_cast<std::int64_t>(StsChordMap.size())) return 0;
    return GetChord(StsChordMap[static_cast<std::size_t>(step)]);
}

std::string ChordCaption(std::int16_t code) {
    static constexpr std::array<const char*, 12> kRoots{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const int type = code & 63;
    const int r = code / 64;
    if (type == 0 || type >= kStsChordTypeCount || r < 0 || r >= 12) return {};
    const std::string& name = StsChordTypeNames[static_cast<std::size_t>(type)];
    std::string suffix = name == "Major" || name == "maj" ? "" : name == "Minor" || name == "min" ? "m" : name;
    // r is the shift that brought the root to C, so the root is 12 - r: code 200 has r = 3, which
    // gives index 9 and "Am".
    return std::string(kRoots[static_cast<std::size_t>((12 - r) % 12)]) + suffix;
}

// Pass 0 gathers counts and lengths and, unless dontChangeTrackType is set, rewrites TrackType.
// Pass 1 reads the types again and enters the tones, so a track just typed as melody stays out of
// the map.
void MakeTransposeMap(bool dontChangeTrackType) {
    ShowStatus(101, ProgramTexts[76]);
    const std::int64_t songTicks = SongTicks();
    // Rounded up, so that a bar that is no whole number of steps is covered too.
    const std::int64_t steps = (songTicks + kStsChordStepTicks - 1) / kStsChordStepTicks + 17;
    StsChordMap.assign(static_cast<std::size_t>(std::max<std::int64_t>(steps, 17)), 0);

    std::array<std::int64_t, kStsUsedSongTracks> noteCount{};
    std::array<std::int64_t, kStsUsedSongTracks> noteSum{};
    std::array<std::int64_t, kStsUsedSongTracks> lengthSum{};
    std::array<std::int64_t, kStsUsedSongTracks> windowCount{};
    for (int pass = 0; pass < 2; ++pass) {
        for (int t = 0; t < kStsUsedSongTracks; ++t) {
            if (!SongHeaders.Contains(0, t)) continue;
            const std::uint8_t type = SongHeaders(t).TrackType;
            const auto events = SongTrackEvents(t);
            if (type == kStsDrums || events.size() <= 1) continue;
            const auto ti = static_cast<std::size_t>(t);
            noteSum[ti] = lengthSum[ti] = windowCount[ti] = 0;
            if (pass == 0) noteCount[ti] = 0;
            for (std::size_t j = 0; j < events.size(); ++j) {
                const std::int64_t t0 = events[j].Time;
                const std::int64_t step = t0 / kStsChordStepTicks;
                int lowest = 128;
                bool first = true;
                // A window opens at every event j and runs to the end of j's step, so the events
                // must be in time order. A note is counted once for each window that reaches it:
                // two notes alone in a step give 2 windows and 3 counted notes.
                for (std::size_t k = j; k < events.size() && events[k].Time / kStsChordStepTicks == step; ++k) {
                    const MidiEvent& e = events[k];
                    if (GetEventType(e.Status) != 9) continue;
                    const std::int64_t len = std::clamp<std::int64_t>(NoteLength(e), 0, std::max<std::int64_t>(songTicks - t0, 0));
                    ++noteCount[ti];
                    noteSum[ti] += e.Data1;
                    lengthSum[ti] += len;
                    if (first) {
                        ++windowCount[ti];
                        first = false;
                    }
                    lowest = std::min<int>(lowest, e.Data1);
                    if (pass != 1 || type == kStsMelody) continue;
                    // Only 80 percent of the length counts, from the start of the window: 384
                    // ticks from tick 0 end at 307 and fill steps 0 to 3, where the full length
                    // would touch step 4.
                    const auto end = static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(len) * 0.8 + static_cast<double>(t0)));
                    // Steps outside the map are not entered; the map keeps its size.
                    const std::int64_t last = std::min<std::int64_t>(end / kStsChordStepTicks, static_cast<std::int64_t>(StsChordMap.size()) - 1);
                    for (std::int64_t s = std::max<std::int64_t>(step, 0); s <= last; ++s) {
                        std::int32_t& entry = StsChordMap[static_cast<std::size_t>(s)];
                        entry |= 1 << (e.Data1 % 12);
                        const std::int32_t bass = entry >> 16;
                        if (bass == 0 || lowest < bass) entry = lowest * 65536 + (entry & 0xFFF);
                    }
                }
            }
        }
        if (pass != 0 || dontChangeTrackType) continue;
        for (int t = 0; t < kStsUsedSongTracks; ++t) {
            const auto ti = static_cast<std::size_t>(t);
            if (!SongHeaders.Contains(0, t)) continue;
            TrackHeader& h = SongHeaders(t);
            if (noteCount[ti] == 0 || h.SongChannel == 9 || windowCount[ti] == 0) continue;
            const std::int64_t meanNote = noteSum[ti] / noteCount[ti];
            const std::int64_t meanLength = lengthSum[ti] / noteCount[ti];
            // Two notes alone in each step give 3 / 2 = 1.5 and so count as chordal; single notes
            // give 1. The test above keeps both divisors from being 0.
            const double density = static_cast<double>(noteCount[ti]) / static_cast<double>(windowCount[ti]);
            if (density >= 1.5)
                h.TrackType = meanLength > 192 ? kStsPad : kStsChord;
            else
                h.TrackType = meanNote > 48 ? kStsMelody : kStsBass;
        }
    }
    ShowStatus(-1);
}

// Adds an offset chosen by pitch class and level; level 0 changes nothing. At level 2, D (62)
// falls to C (60) and F (65) to E (64), while A and B stay; level 4 leaves just C, E and G. Levels
// above 4 give what level 3 gives.
std::uint8_t StSHarmonicCorrection(std::uint8_t note, std::uint8_t harmLevel) {
    const int level = harmLevel;
    int d = 0;
    switch (note % 12) {
    case 1: d = level == 0 ? 0 : level == 1 ? 1 : -1; break;
    case 2: d = level >= 2 ? -2 : 0; break;
    case 3: d = level >= 1 ? 1 : 0; break;
    case 5: d = level >= 2 ? -1 : 0; break;
    case 6: d = level >= 1 ? 1 : 0; break;
    case 8: d = level == 0 ? 0 : level == 4 ? -1 : 1; break;
    case 9: d = level == 4 ? -2 : 0; break;
    case 10: d = level >= 3 ? 2 : 0; break;
    case 11: d = level >= 3 ? 1 : 0; break;
    default: break;
    }
    // Only classes 10 and 11 move up, and no note of those classes lies above 119.
    return static_cast<std::uint8_t>(std::clamp(note + d, 0, 127));
}

// Afterwards GetChord fits nothing but an empty entry, so InitChordTypes has to run again before
// chords are read.
void ResetChordState() {
    StsChordTypeNames.fill(std::string());
    StsChordTypeMasks.fill(0);
    StsChordMap.clear();
}

}  // namespace qv
