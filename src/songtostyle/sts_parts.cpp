/*
 * Keeps the settings of the parts as raw byte records and decides which song track feeds which
 * style track. The record accessors check their indices, so a bad one reads as 0 and a bad write
 * does nothing. InitStsParts fills in defaults and has FitStsPartsIntoSong move them into a short
 * song. Once the import tracks are extracted, CheckPossibleConfigurations finds those that play,
 * lets StsAssignStyleTracks choose among them and writes the result to StsTrackSlots and to the
 * records. Run before the extraction, it would judge by outdated import tracks.
 */
#include "songtostyle/sts_parts.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "common/strings.h"
#include "model/buffers.h"
#include "songtostyle/songtostyle.h"
#include "state/program_state.h"

namespace qv {

// The index is the configuration number that PartPreference returns and StsAssignStyleTracks
// switches on, so the order of the names must follow the cases there.
const std::array<const char*, kStsConfigurationCount> kStsConfigurationNames{
    "Drums Only", "Drums + Bass", "Chord", "Chord + Pad", "Pad", "Chord + Melody", "Pad + Melody",
    "Chord + Pad + Melody", "Melody + Pad + Chord"};

namespace {

bool PartInTable(int part) { return part >= 0 && part < kStsPartCount; }
bool FieldInRecord(int offset, int width) { return offset >= 0 && offset + width <= kStsPartRecordBytes; }

// The width is part of the check, so a two-byte value cannot run past the end of its record.
std::uint8_t* Field(int part, int offset, int width) {
    if (!PartInTable(part) || !FieldInRecord(offset, width)) return nullptr;
    return StsPartTable[static_cast<std::size_t>(part)].data() + offset;
}

// Track 16 is accepted too, one slot beyond the sixteen song tracks. A bad track or offset gives
// -1, which the callers turn into 0 or no write.
int TrackOffset(int track, int offset) {
    return track >= 0 && track <= 16 && offset >= 0 && offset < kStsTrackSlotBytes ? track * kStsTrackSlotBytes + offset : -1;
}

bool Listed(const PartRoleList& list, int from, int to, int part) {
    for (int i = from; i <= to; ++i)
        if (list[static_cast<std::size_t>(i)] == part) return true;
    return false;
}

}  // namespace

// Words lie low byte first whatever the machine, and the cast restores the sign: bytes 0xFF 0xFF
// read as -1, and 0x2C 0x01 as 300.
std::int16_t PartWord(int part, int offset) {
    const std::uint8_t* f = Field(part, offset, 2);
    return f ? static_cast<std::int16_t>(f[0] | (f[1] << 8)) : std::int16_t{0};
}
std::uint8_t PartByte(int part, int offset) {
    const std::uint8_t* f = Field(part, offset, 1);
    return f ? *f : std::uint8_t{0};
}
void SetPartWord(int part, int offset, std::int16_t value) {
    if (std::uint8_t* f = Field(part, offset, 2)) {
        f[0] = static_cast<std::uint8_t>(value & 0xFF);
        f[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
}
void SetPartByte(int part, int offset, std::uint8_t value) {
    if (std::uint8_t* f = Field(part, offset, 1)) *f = value;
}
std::int16_t TrackWord(int part, int track, int offset) {
    const int at = TrackOffset(track, offset);
    return at < 0 ? std::int16_t{0} : PartWord(part, at);
}
std::uint8_t TrackByte(int part, int track, int offset) {
    const int at = TrackOffset(track, offset);
    return at < 0 ? std::uint8_t{0} : PartByte(part, at);
}
void SetTrackWord(int part, int track, int offset, std::int16_t value) {
    const int at = TrackOffset(track, offset);
    if (at >= 0) SetPartWord(part, at, value);
}
void SetTrackByte(int part, int track, int offset, std::uint8_t value) {
    const int at = TrackOffset(track, offset);
    if (at >= 0) SetPartByte(part, at, value);
}

int PartStyleTrackCount(int part) { return std::min<int>(PartByte(part, kStsStyleTrackCount), kStsTrackSlotCount); }
int PartPreference(int part) { return std::min<int>(PartByte(part, kStsPreference), kStsConfigurationCount - 1); }

// Each window spans at least twelve keys, so StsKeyWindow passes these defaults on unchanged.
std::pair<std::uint8_t, std::uint8_t> DefaultKeyWindow(std::uint8_t type) {
    switch (type) {
    case kStsDrums: return {0, 127};
    case kStsBass: return {31, 48};
    case kStsMelody:
    case kStsDuplicate: return {24, 96};
    default: return {43, 60};
    }
}

// A missing song track is set up like a chord track. Quantizing at -1 is off, since extraction
// rounds only for values above 0, and a style track of -1 means unassigned.
void InitStsTrackParas(int part, int track) {
    const std::uint8_t type = SongHeaders.Contains(0, track) ? SongHeaders(track).TrackType : kStsChord;
    SetTrackByte(part, track, kStsTrackHarmLevel, 4);
    SetTrackWord(part, track, kStsTrackTranspose, 0);
    SetTrackWord(part, track, kStsTrackShift, 0);
    SetTrackWord(part, track, kStsTrackEndCut, 0);
    SetTrackWord(part, track, kStsTrackRootOnOne, type == kStsBass || type == kStsDuplicate ? kTrue : kFalse);
    SetTrackWord(part, track, kStsTrackEarlierNotes, type == kStsPad ? kTrue : kFalse);
    SetTrackWord(part, track, 16, 0);
    SetTrackWord(part, track, kStsTrackOctave, 0);
    SetTrackWord(part, track, kStsTrackQuantize, -1);
    SetTrackWord(part, track, kStsTrackStyleTrack, -1);
    const auto [low, high] = DefaultKeyWindow(type);
    SetTrackByte(part, track, kStsTrackKeyLow, low);
    SetTrackByte(part, track, kStsTrackKeyHigh, high);
}

void InitStsParts() {
    const int mains = PartRoleCounts[0];
    const std::uint8_t maxTracks = StsWindow.mMaxStsTracks;
    for (int b = 0; b < kStsStylePartCount; ++b) {
        int start = 64;
        // The integer divisions run from the left: with four mains the step is 16 / 2 = 8, so
        // parts 0 to 3 would start at bars 8, 16, 24 and 32; with two mains the step is 16.
        if (Listed(MainParts, 1, 4, b))
            start = 16 / (mains / 4 + 1) * b + 8;
        else if (Listed(IntroParts, 1, 4, b))
            start = 1;
        else if (b == FillParts[1])
            start = 46;
        else if (b == FillParts[2])
            start = 60;
        else if (b == FillParts[3])
            start = 32;
        else if (b == FillParts[4])
            start = 24;
        SetPartWord(b, kStsStartBar, static_cast<std::int16_t>(start));
        SetPartByte(b, kStsPartType, 1);
        SetPartWord(b, kStsIntroOrEnding, 0);
        SetPartByte(b, kStsPreference, 8);
        if (Listed(MainParts, 1, 6, b)) {
            SetPartByte(b, kStsLengthBars, 4);
            SetPartByte(b, kStsStyleTrackCount, MainParts[1] < b ? 5 : 4);
            // Type 1, set above, gives a part one reference chord for its transposition; mains
            // take 0 and are transposed by the chord map along their length.
            SetPartByte(b, kStsPartType, 0);
            SetPartByte(b, kStsPreference, b < MainParts[3] ? 2 : 3);
        } else if (Listed(IntroParts, 1, 4, b) || Listed(EndingParts, 1, 4, b)) {
            SetPartByte(b, kStsLengthBars, 8);
            SetPartByte(b, kStsStyleTrackCount, maxTracks);
            // The part just before the second intro or ending was filled in the previous round. It
            // is now reduced to its last four bars, so both finish together: the intros start at
            // bars 1 and 5 and both run up to bar 9.
            if (b > 0 && (b == IntroParts[2] || b == EndingParts[2])) {
                SetPartByte(b - 1, kStsLengthBars, 4);
                SetPartWord(b - 1, kStsStartBar, static_cast<std::int16_t>(PartWord(b - 1, kStsStartBar) + 4));
            }
            SetPartWord(b, kStsIntroOrEnding, kTrue);
        } else {
            SetPartByte(b, kStsStyleTrackCount, maxTracks);
            SetPartByte(b, kStsLengthBars, 1);
        }
        SetPartWord(b, kStsPartShift, 0);
        SetPartWord(b, kStsPartTranspose, 0);
        SetPartByte(b, kStsPartHarmLevel, 4);
        SetPartWord(b, kStsPartEndCut, 0);
        SetPartWord(b, kStsPartQuantize, 0);
        SetPartWord(b, kStsFadeIn, kFalse);
        SetPartWord(b, kStsFadeOut, kFalse);
        for (int k = 0; k < kStsUsedSongTracks; ++k) {
            InitStsTrackParas(b, k);
            StsTrackSlots[static_cast<std::size_t>(b)][static_cast<std::size_t>(k % 8)] = -1;
        }
    }
    // With no song length to fit to, the flag becomes false and the default places stand.
    StsPartsFittedToSong = StsWindow.mMaxBar > 0 && FitStsPartsIntoSong(StsSongBars());
}

int StsSongBars() {
    // The song's length counts one bar beyond the bars its notes reach.
    return StsWindow.mMaxBar <= 0 ? 0 : std::max(StsWindow.mMaxBar - 1, 1);
}

// Finds parts in which the song plays but no style track is fed, as when only duplicate tracks
// play there. An event count of 1 is a lone end marker and counts as silence.
std::vector<int> StsPartsWithoutTracks() {
    std::vector<int> parts;
    const int count = std::min<int>(DestinationPartCount, kStsStylePartCount);
    for (int p = 0; p < count; ++p) {
        bool songPlays = false;
        for (int i = 0; i < kStsUsedSongTracks && !songPlays; ++i)
            songPlays = ImpHeaders.Contains(p, i) && ImpHeaders(p, i).EventCount > 1;
        const auto& slots = StsTrackSlots[static_cast<std::size_t>(p)];
        const bool fed = std::any_of(slots.begin(), slots.end(), [](std::int16_t t) { return t >= 0; });
        if (songPlays && !fed) parts.push_back(p);
    }
    return parts;
}

bool StsPartsFittedToSong = false;

bool FitStsPartsIntoSong(int maxBar) {
    if (maxBar <= 0) return false;
    bool moved = false;
    // The places above are made for a song of this many bars (the last ending's end).
    constexpr int kLongSongBars = 72;
    // Start plus length is the first bar after the part, so a part that ends exactly with the song
    // still fits.
    const auto reachesPast = [maxBar](int b) { return PartWord(b, kStsStartBar) + PartByte(b, kStsLengthBars) > maxBar; };
    const auto place = [&moved](int b, int start, int length) {
        moved = true;
        SetPartWord(b, kStsStartBar, static_cast<std::int16_t>(start));
        SetPartByte(b, kStsLengthBars, static_cast<std::uint8_t>(length));
    };
    // The mains share the song side by side, each in its own stretch, as long as any of them
    // would reach past its end: moved one by one they would pile up on its last bars.
    std::vector<int> mains;
    for (int i = 1; i <= 6; ++i)
        if (PartInTable(MainParts[static_cast<std::size_t>(i)]) && MainParts[static_cast<std::size_t>(i)] < kStsStylePartCount)
            mains.push_back(MainParts[static_cast<std::size_t>(i)]);
    if (std::any_of(mains.begin(), mains.end(), reachesPast)) {
        const int count = static_cast<int>(mains.size());
        // In 30 bars, four mains of four bars get a share of 7 and start at 0, 7, 15 and 22. With
        // fewer bars than mains the share is 1 and some starts coincide.
        const int share = std::max(maxBar / count, 1);
        for (int i = 0; i < count; ++i) {
            const int length = std::clamp<int>(PartByte(mains[static_cast<std::size_t>(i)], kStsLengthBars), 1, share);
            place(mains[static_cast<std::size_t>(i)], std::min(i * maxBar / count, maxBar - length), length);
        }
    }
    for (int b = 0; b < kStsStylePartCount; ++b) {
        if (!reachesPast(b) || Listed(MainParts, 1, 6, b)) continue;
        // Limiting the length to maxBar also keeps the upper bound of the clamp below from going
        // under 0. As an example of the scaling there, a one-bar part at bar 46 moves to 46 * 30 /
        // 72 = 19 in a song of 30 bars.
        int length = std::min<int>(PartByte(b, kStsLengthBars), maxBar);
        if (Listed(IntroParts, 1, 4, b) || Listed(EndingParts, 1, 4, b)) {
            // An intro opens the song and an ending closes it, each in at most a quarter of it.
            length = std::clamp(length, 1, std::max(maxBar / 4, 1));
            // In 30 bars an ending of eight bars is cut to 7 and starts at 23, while one of four
            // keeps its length and starts at 26.
            place(b, Listed(IntroParts, 1, 4, b) ? 0 : maxBar - length, length);
            continue;
        }
        // Scaled to the song, so that the parts keep their order, and inside it.
        place(b, std::clamp(PartWord(b, kStsStartBar) * maxBar / kLongSongBars, 0, maxBar - length), length);
    }
    return moved;
}

// Gives the type of each song track, or -1 where the import track holds no more than its end
// marker. It reads the import headers, so the part must have been extracted before.
StsPlayingTracks StsTracksPlayingInPart(int part) {
    StsPlayingTracks playing;
    playing.fill(-1);
    if (!PartInTable(part)) return playing;
    for (int i = 0; i < kStsUsedSongTracks; ++i)
        if (ImpHeaders.Contains(part, i) && ImpHeaders(part, i).EventCount > 1 && SongHeaders.Contains(0, i))
            playing[static_cast<std::size_t>(i)] = SongHeaders(i).TrackType;
    return playing;
}

// Style tracks 0 and 1 are kept for drums and bass; the others are filled from 2 up, or from the
// top down for configuration 8. The result holds -1 for a style track that nothing feeds.
StsStyleTrackFeeds StsAssignStyleTracks(const StsPlayingTracks& playing, int configuration, int styleTrackCount) {
    StsStyleTrackFeeds feeds;
    feeds.fill(-1);
    // Stands for a run of song tracks: fill walks count tracks on from first, which needs the
    // tracks of one type to lie side by side.
    struct Group {
        int count = 0;
        int first = -1;
    };
    Group drums, bass, chord, pad, melody;
    for (int i = 0; i < kStsUsedSongTracks; ++i) {
        Group* g = nullptr;
        switch (playing[static_cast<std::size_t>(i)]) {
        case kStsDrums: g = &drums; break;
        case kStsBass: g = &bass; break;
        case kStsChord: g = &chord; break;
        case kStsPad: g = &pad; break;
        case kStsMelody: g = &melody; break;
        default: break;   // silent tracks and duplicates feed no style track
        }
        if (g == nullptr) continue;
        if (g->count++ == 0) g->first = i;
    }
    auto assign = [&](int styleTrack, int songTrack) {
        if (styleTrack < 0 || styleTrack >= kStsTrackSlotCount) return;
        feeds[static_cast<std::size_t>(styleTrack)] = static_cast<std::int16_t>(songTrack);
    };
    // The song tracks are sorted by type, drums first: the drum track is song track 0.
    if (drums.count > 0) assign(0, 0);
    if (configuration != 0 && bass.count > 0) assign(1, bass.first);
    if (chord.count + pad.count + melody.count == 0) return feeds;

    const int c = std::min(styleTrackCount, kStsTrackSlotCount);
    int n = 2;
    bool fromTop = configuration == 8;
    // Fills the types in order; each leaves one style track for every later type with tracks.
    auto fill = [&](std::initializer_list<const Group*> order) {
        std::vector<const Group*> types(order);
        // With five style tracks, three chords and one pad, two chords take 2 and 3. Then one
        // place is left and one later type has tracks, so the chords stop and the pad gets 4.
        for (std::size_t g = 0; g < types.size(); ++g) {
            int later = 0;
            for (std::size_t h = g + 1; h < types.size(); ++h)
                if (types[h]->count > 0) ++later;
            for (int s = types[g]->first; types[g]->count > 0 && s < types[g]->first + types[g]->count; ++s) {
                if (n >= c || c - n <= later) break;
                // Counted from the top, n = 2 means style track c - 1: with eight style tracks the
                // first song track goes to 7 and the next to 6.
                assign(fromTop ? c - n + 1 : n, s);
                ++n;
            }
        }
    };
    // Configurations 2, 3, 5 and 6 fall back on another type when the ones they name do not play;
    // 4, 7 and 8 have no such fallback.
    switch (configuration) {
    case 2: fill({chord.count > 0 ? &chord : &pad}); break;
    case 3:
        if (chord.count + pad.count > 0) {
            fill({&chord, &pad});
        } else {
            fromTop = true;   // neither chord nor pad: as configuration 8
            fill({&melody, &pad, &chord});
        }
        break;
    case 4: fill({&pad}); break;
    case 5:
        if (chord.count + melody.count > 0)
            fill({&chord, &melody});
        else
            fill({&pad});
        break;
    case 6:
        if (pad.count + melody.count > 0)
            fill({&pad, &melody});
        else
            fill({&chord});
        break;
    case 7: fill({&chord, &pad, &melody}); break;
    case 8: fill({&melody, &pad, &chord}); break;
    default: break;   // 0 and 1: drums and bass only
    }
    return feeds;
}

void CheckPossibleConfigurations(int p) {
    if (!PartInTable(p)) return;
    const StsStyleTrackFeeds feeds = StsAssignStyleTracks(StsTracksPlayingInPart(p), PartPreference(p), PartStyleTrackCount(p));
    auto& slots = StsTrackSlots[static_cast<std::size_t>(p)];
    // The pairing is kept twice, from style track to song track in the slots and the other way
    // round in the track record. Clearing comes first, because a song track that has dropped out
    // is not visited by the loop below.
    for (int k = 0; k < kStsUsedSongTracks; ++k) {
        SetTrackWord(p, k, kStsTrackStyleTrack, -1);
        slots[static_cast<std::size_t>(k % 8)] = -1;
    }
    // Style track 8 keeps what it held unless the assignment reaches it.
    for (int t = 0; t < kStsTrackSlotCount; ++t) {
        const std::int16_t song = feeds[static_cast<std::size_t>(t)];
        if (song < 0) continue;
        slots[static_cast<std::size_t>(t)] = song;
        SetTrackWord(p, song, kStsTrackStyleTrack, static_cast<std::int16_t>(t));
    }
}

// The first match wins, so the order decides names with several marks: "Intro Fill" gives 1 and
// "Break Fill" gives 3. Marks are also found inside words, and a name without one counts as 0.
std::uint8_t PartKindOfName(const std::string& longName) {
    const std::string name = UpperAscii(longName);
    auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
    if (has("ARRA") || has("MAIN")) return 0;
    if (has("END")) return 4;
    if (has("INT")) return 1;
    if (has("EAK") || has("BRK")) return 3;
    if (has("FI") || has("F1") || has("F2")) return 2;
    return 0;
}

}  // namespace qv
