// The tracks of a WX style in GS form: WX drum kits become GS drum sets with GM keys (the two
// special kits and the user kit by their own tables), WX sounds become GS sounds through the
// sound file's table, with octave corrections and reshaped velocities.
#include <algorithm>
#include <cmath>
#include <random>

#include "common/message_box.h"
#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "makers/gem/ws.h"
#include "makers/gem/wx.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

// Rewrites one track at a time from WX numbering to GS programs and GM keys. ReadSource copies the
// track, a mapper builds a new list from the copy, and Store puts it back into the style buffer
// or, for an import track, hands it to PutTmpTrack. MapWxDrumsToGs passes a track on to the
// special-kit, user-kit or WS mapping when its program change calls for that; the drum mappers
// defined here share RewriteKitTrack. User kit data comes from the performance file still in
// WorkBuffer, so gathering and the part reading that fills WxTrackOrder must come first.
struct Source {
    std::vector<MidiEvent> events;   // up to and with the end marker
    bool style = false;
    bool valid = false;
};

// Stays invalid, with no events, when the track has no buffer or lies in one that is neither style
// nor import; Store then writes nothing and the track is left as it was. The copy stops at the end
// marker or at the end of the event list, whichever comes first.
Source ReadSource(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    Source s;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return s;
    s.style = span.buffer->kind == BufferKind::Style;
    if (!s.style && span.buffer->kind != BufferKind::Imp) return s;
    s.valid = true;
    for (std::int64_t i = 0; i < span.count; ++i) {
        const std::int64_t at = span.first + i;
        if (at < 0 || at >= static_cast<std::int64_t>(events.size())) break;
        s.events.push_back(events[static_cast<std::size_t>(at)]);
        if (IsEndMarker(s.events.back())) break;
    }
    return s;
}

void Store(const Source& s, const EventList& list, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    if (!s.valid || list.empty()) return;
    const auto n = static_cast<std::int32_t>(list.size());
    if (s.style) {
        PutStyleTrack(list, n, part, chordGroup, track);
    } else {
        if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(list, n, part, chordGroup, track);
    }
}

bool IsNote(const MidiEvent& e) {
    const std::uint8_t type = GetEventType(e.Status);
    return type == 8 || type == 9;
}
bool IsProgram(const MidiEvent& e) { return GetEventType(e.Status) == 12; }

// Reads the performance file straight from the start of WorkBuffer: GatherWxFiles lays it down
// first, so its offset is 0 when present and -1 when absent. A missing file or an index past its
// end reads as 0.
std::uint8_t Perf(std::int64_t i) {
    if (WxFileOffset[0] != 0 || i < 0 || i >= WxFileSize[0] || i >= static_cast<std::int64_t>(WorkBuffer.size())) return 0;
    return WorkBuffer[static_cast<std::size_t>(i)];
}

// The two bytes pack program x 64 + bank x 4, the first byte stored 32 too high: 60 and 4 give 28
// x 256 + 4 = 7172, which IsWxUserKitSound splits into bank 1 and program 112, sound 368.
std::int32_t UserKitValue() { return (Perf(200) - 32) * 256 + Perf(201); }

// The performance track record behind a slot of a chord group.
std::int64_t TrackRecord(std::uint8_t slot) {
    const std::size_t i = std::min<std::size_t>(slot % std::max(1, int{ImpTrackStride}), WxTrackOrder.size() - 1);
    return 430 + 76 * std::int64_t{WxTrackOrder[i]};
}

std::int32_t RecordSound(std::int64_t record) {
    return std::max(0, Perf(record + 13) - 1) * 256 + std::max(0, Perf(record + 12) - 1);
}

// The sample word of a user kit key (big-endian, taken as a signed 16-bit value).
std::int32_t SampleWord(std::int64_t record) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Perf(record) << 8 | Perf(record + 1)));
}

MidiEvent ProgramTo(std::int32_t time, std::int32_t kit) {
    MidiEvent e{};
    e.Time = time;
    e.Status = 0xC0;
    e.Data1 = static_cast<std::uint8_t>(kit % 128);
    e.Data2 = static_cast<std::uint8_t>(kit / 128);
    return e;
}

// Puts a program change to a kit before a note: into the program change just before it, or
// a new one at the given time.
void ProgramBefore(EventList& list, std::int32_t time, std::int32_t kit) {
    if (!list.empty() && IsProgram(list.back())) {
        list.back().Data1 = static_cast<std::uint8_t>(kit % 128);
        list.back().Data2 = static_cast<std::uint8_t>(kit / 128);
    } else {
        list.push_back(ProgramTo(time, kit));
    }
}

// Moves by whole octaves, so the note name survives: 130 becomes 118 and -3 becomes 9.
std::uint8_t Fold(std::int32_t key) {
    while (key > 127) key -= 12;
    while (key < 0) key += 12;
    return static_cast<std::uint8_t>(key);
}

std::int32_t RoundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

std::uint8_t RandomKey() {
    // The generator is static with a fixed seed, so a fresh run repeats the same keys as long as
    // the notes are mapped in the same order; one extra call shifts the keys that follow.
    static std::minstd_rand generator(20011);
    const double r = std::generate_canonical<double, 32>(generator);
    return static_cast<std::uint8_t>(std::clamp(RoundEven(r * 26 + 60), 60, 86));
}

bool HighKit56(std::uint8_t key) {
    return key == 21 || key == 88 || key == 89 || key == 91 || key == 93 || key == 94 || key == 95;
}

// Rewrites a drum track in GS form: a program change sets the kit programKit gives it, each note
// gets the kit noteKit gives it (a program change is put before it when that kit differs from
// the one sounding) and the key keyMap gives it in that kit. Before the first program change the
// notes sound from the kit "current" names.
template <typename ProgramKit, typename NoteKit, typename KeyMap>
void RewriteKitTrack(const Source& s, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels,
                     std::int32_t current, ProgramKit programKit, NoteKit noteKit, KeyMap keyMap) {
    // "previous" is the kit of the last note or program change, "current" the kit the track itself
    // has chosen, to which notes return after an excursion to kit 56.
    std::int32_t previous = current, previousTime = 0;
    EventList list;
    for (MidiEvent e : s.events) {
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        if (IsProgram(e)) {
            const std::int32_t kit = programKit(e);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(kit & 127);
            e.Data2 = 0;
            e.LengthLow = 0;
            current = previous = kit;
        } else if (IsNote(e)) {
            const std::int32_t sounding = noteKit(e, current);
            // A kit switch is written when time has moved on since the last note, or when the note
            // returns to the chosen kit. With kit 0 chosen, a kit 56 note at 96 after a note at 48
            // gets a change to 56, and an ordinary note also at 96 gets one back to 0.
            if (sounding != previous && (e.Time > previousTime || sounding == current)) ProgramBefore(list, e.Time, sounding);
            previous = sounding;
            previousTime = e.Time;
            // Kept because Data1 is replaced next, while the velocity factor is looked up by the
            // WX key.
            const std::uint8_t key = e.Data1;
            // Runs before the velocity is touched: the user kit's key map picks its sample word by
            // source key and velocity, and a scaled velocity could select the other half of the
            // key's record.
            e.Data1 = keyMap(e, sounding);
            // The factor is in tenths, so 12 turns 100 into 120 before AudibleVelocity. Tracks
            // read from the style buffer keep their velocities even when keepLevels is false.
            if (!keepLevels && !s.style) e.Data2 = AudibleVelocity(e, e.Data2 * GetWxDrumVelocityFactor(sounding, key) / 10);
        }
        list.push_back(e);
    }
    Store(s, list, part, chordGroup, track);
}

// A program change to the kit the first decisive note chose, or to kit 0 when none did.
auto DecidedKit(std::int32_t& kit) {
    // Holds the caller's kit by reference, so that variable has to outlive the rewriting, as the
    // locals of both callers do.
    return [&kit](const MidiEvent&) {
        if (kit == -1) kit = 0;
        return kit;
    };
}

// The kit-629 and kit-630 forms: the first decisive note chooses the drum set, and every note
// sounds from it.
template <typename Decide, typename KeyMap>
void MapFixedKit(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels,
                 Decide decide, KeyMap keyMap) {
    const Source s = ReadSource(events, part, chordGroup, track);
    std::int32_t kit = -1;
    for (const MidiEvent& e : s.events)
        if (kit == -1 && IsNote(e)) kit = decide(e.Data1);
    RewriteKitTrack(s, part, chordGroup, track, keepLevels, kit, DecidedKit(kit),
                    [](const MidiEvent&, std::int32_t current) { return current; },
                    [keyMap](const MidiEvent& e, std::int32_t) { return keyMap(e.Data1); });
}

}  // namespace

bool IsWxUserKitSound(std::int32_t sound) {
    const std::int32_t v = UserKitValue();
    return sound / 256 == ((v >> 2) & 15) && (sound & 127) == v / 64;
}

// Takes WX sounds as bank x 256 + program: 625 is bank 2, program 113, and gives kit 16. The flags
// are set but not cleared here, so callers must pass them in as false. Special kits and unknown
// sounds both return 0; the flags tell them apart.
std::int32_t GetWxDrumKit(std::int32_t sound, bool& kit629, bool& kit630, bool& kit631) {
    switch (sound) {
    case 368: case 624: return 0;
    case 369: return 8;
    case 370: case 625: case 626: return 16;
    case 371: case 627: return 24;
    case 372: case 628: return 25;
    case 373: return 32;
    case 374: return 40;
    case 375: return 48;
    case 629: kit629 = true; return 0;
    case 630: kit630 = true; return 0;
    case 631: kit631 = true; return 0;
    default: return 0;
    }
}

std::uint8_t MapWxKit629NoteToGm(std::uint8_t key) {
    static constexpr std::array<std::uint8_t, 48> kKeys = {
        36, 36, 36, 36, 36, 38, 38, 40, 38, 38, 37, 38, 43, 43, 45, 45, 48, 42, 44, 44, 49, 46, 54, 44,
        49, 52, 51, 53, 69, 70, 39, 61, 60, 85, 86, 64, 63, 66, 80, 65, 81, 83, 83, 41, 74, 40, 58, 40};
    return key >= 36 && key <= 83 ? kKeys[static_cast<std::size_t>(key - 36)] : 12;
}

std::uint8_t MapWxKit630NoteToGm(std::uint8_t key) {
    static constexpr std::array<std::uint8_t, 38> kKeys = {36, 36, 36, 36, 41, 43, 45, 47, 36, 36, 38, 41, 43,
                                                           40, 45, 37, 38, 47, 39, 56, 69, 42, 54, 46, 49, 58,
                                                           51, 53, 34, 34, 80, 66, 65, 87, 86, 69, 82, 58};
    if (key >= 36 && key <= 73) return kKeys[static_cast<std::size_t>(key - 36)];
    if (key >= 74 && key <= 83) return 79;
    if (key >= 84 && key <= 95) return 78;
    return 12;
}

std::uint8_t MapWxUserKitNoteToGm(std::int32_t u, std::uint8_t key, std::int32_t kit) {
    static constexpr std::array<std::uint8_t, 113> kTable = {
        84, 0,  0,  79, 83, 78, 66, 45, 42, 60, 62, 67, 60, 58, 78, 79, 68, 0,  0,  66, 86, 74, 64,
        63, 62, 56, 61, 86, 87, 74, 78, 79, 64, 0,  0,  58, 85, 54, 65, 69, 36, 36, 36, 36, 36, 36,
        36, 62, 76, 0,  0,  39, 38, 38, 40, 40, 38, 37, 38, 38, 39, 39, 40, 38, 87, 0,  0,  58, 38,
        38, 43, 43, 12, 36, 38, 42, 51, 39, 42, 46, 50, 0,  0,  42, 46, 44, 51, 53, 49, 52, 55, 81,
        80, 31, 75, 41, 47, 0,  0,  79, 78, 73, 73, 29, 30, 41, 49, 0,  0,  0,  0,  0,  52};
    // The tuning is a signed byte in the key's record, 254 meaning -2, and comes from the first
    // half of the record whichever half gave the sample word. The resulting pitch only chooses
    // between keys; it is not returned itself.
    const std::int32_t tuning = [&] {
        const std::uint8_t b = Perf(554 + 16 * std::int64_t{key} + 2);
        return b > 128 ? b - 256 : b;
    }();
    const std::int32_t pitch = key + tuning;
    if (u < 7168) {
        if (u == 4992) return pitch > 66 ? 71 : 72;
        return RandomKey();
    }
    if (u < 7680) {
        if (kit == 40) {
            const bool brush = (u >= 7384 && u <= 7400) || u == 7404 || u == 7408 || u == 7440 || u == 7444 || u == 7464;
            return brush ? 39 : key;
        }
        if (u == 7548 && kit == 48) return key;
        // Words advance in steps of 4, so 7384 is entry (7384 - 7168) / 4 = 54; the last of the
        // 113 entries begins at 7616.
        const std::int32_t index = (u - 7168) / 4;
        // Words past the table (7620-7679) name no sample the table knows: the key stays.
        if (index >= static_cast<std::int32_t>(kTable.size())) return key;
        const std::uint8_t c = kTable[static_cast<std::size_t>(index)];
        if (kit >= 56) return c;
        // These toms are spread over the six GM toms by pitch, after an offset that depends on the
        // table's key. With c = 47 and pitch 60, p is 64 and the key 45; with c = 50, p is 71 and
        // the key 48.
        if (c == 43 || c == 47 || c == 50) {
            const std::int32_t p = pitch + (c == 50 ? 11 : c == 47 ? 4 : 0);
            if (p < 0 || p > 127) return c;
            return p <= 59 ? 41 : p <= 63 ? 43 : p <= 67 ? 45 : p <= 70 ? 47 : p <= 74 ? 48 : 50;
        }
        if (c == 41) {
            if (pitch < 0 || pitch > 127) return 41;
            return pitch <= 66 ? 41 : pitch <= 69 ? 43 : pitch <= 73 ? 45 : pitch <= 76 ? 47 : pitch <= 80 ? 48 : 50;
        }
        // Each of these lines turns one drum of a GM pair into its partner when the tuning carries
        // it past a limit, so a 63 at pitch 57 becomes 64.
        if (c == 63 && pitch < 58) return 64;
        if (c == 64 && pitch > 67) return 63;
        if (c == 65 && pitch < 61) return 66;
        if (c == 68 && pitch > 62) return 67;
        if (c == 74 && pitch > 66) return 73;
        if (c == 76 && pitch < 54) return 77;
        return c;
    }
    // From 7680 on, only the first eight words of each block of 64 are looked up: 8196 leaves 4
    // and has a case, 7700 leaves 20 and falls to the warning. Unlisted words within those eight
    // keep the key.
    if (u % 64 < 8) {
        switch (u) {
        case 7680: return 47;
        case 7684: return 51;
        case 7744: return 58;
        case 7748: return kit < 56 ? 27 : 39;
        case 7808: return 82;
        case 7812: return 56;
        case 7872: return 78;
        case 7876: return 61;
        case 7936: return 74;
        case 7940: return 76;
        case 8000: return 70;
        case 8004: return 63;
        case 8064: return 58;
        case 8068: return kit < 56 ? 77 : 40;
        case 8192: return 72;
        case 8196: return kit < 56 ? 79 : 74;
        default: return key;
        }
    }
    if (!WxSampleWarningShown) {
        ShowMessage(48, MessageTexts[97], 0, 0);
        WxSampleWarningShown = true;
    }
    return RandomKey();
}

// Looks the sound up in Wx2ToGsPrgs by program and bank, both counted from 1; a sound without a
// row becomes 0. The shift is worked out apart from the table, so it can be set even then. Sound
// 270 is program 14 of bank 1, hence a = 15, b = 2 and a shift of 8 semitones.
std::int32_t MapWxSoundToGs(std::int32_t sound, bool user, std::int32_t& shift) {
    const std::int32_t a = (sound & 127) + 1;
    const std::int32_t b = sound / 256 + 1;
    // The caller reuses one variable for all sounds of a track, so it is cleared before the early
    // return below; otherwise the last sound's shift would stay in force.
    shift = 0;
    if (a >= 120 && (user || b >= 3)) return 0;
    std::int32_t result = 0;
    const std::vector<std::uint8_t>& rows = Wx2ToGsPrgs;
    // Rows are four bytes: program, bank, GS program, GS bank. The first match wins, a leading 255
    // ends the table, and the at + 3 test keeps a cut-off last row from being read.
    for (std::size_t at = 0; at + 3 < rows.size() && rows[at] != 255; at += 4)
        if (rows[at] == a && rows[at + 1] == b) {
            result = rows[at + 3] * 256 + rows[at + 2];
            break;
        }
    switch (a) {
    case 10: if (b == 3) shift = 24; break;
    case 11: case 21: if (b > 1) shift = 12; break;
    case 13: case 14: case 51: case 76: if (b == 3) shift = -12; break;
    case 15: shift = b == 1 ? -12 : b == 2 ? 8 : 0; break;
    case 17: case 18: case 19: case 20: case 44: case 71: shift = 12; break;
    case 36: if (b == 3) shift = 12; break;
    case 40: case 59: shift = -12; break;
    case 48: shift = b == 1 ? 13 : b == 2 ? 12 : 0; break;
    case 56: if (b == 2) shift = -12; break;
    case 101: if (b == 2) shift = 12; break;
    case 113: shift = b == 1 ? 12 : b == 6 ? -17 : 0; break;
    case 114: if (b == 1) shift = 12; break;
    case 115: if (b == 7) shift = 24; break;
    default: break;
    }
    return result;
}

void MapWxKit629ToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels) {
    MapFixedKit(events, part, chordGroup, track, keepLevels,
                [](std::uint8_t key) -> std::int32_t {
                    if (key == 47 || key == 49 || key == 51) return 16;
                    if (key == 44) return 25;
                    if (key == 45) return 24;
                    if (key == 42) return 32;
                    return -1;
                },
                MapWxKit629NoteToGm);
}

void MapWxKit630ToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels) {
    MapFixedKit(events, part, chordGroup, track, keepLevels,
                [](std::uint8_t key) -> std::int32_t {
                    if (key == 39 || key == 47 || key == 48 || key == 50) return 16;
                    if (key == 44) return 25;
                    if (key == 52) return 24;
                    return -1;
                },
                MapWxKit630NoteToGm);
}

void MapWxUserKitToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                      bool keepLevels) {
    const Source s = ReadSource(events, part, chordGroup, track);
    const std::uint8_t threshold = Perf(889);
    // A user kit key has a 16-byte record in two halves; velocities above the threshold use the
    // second. Key 60 at velocity 100 with a threshold of 80 reads at 554 + 960 + 8 = 1522.
    const auto word = [threshold](const MidiEvent& e) {
        return SampleWord(554 + 16 * std::int64_t{e.Data1 & 127} + (e.Data2 > threshold ? 8 : 0));
    };
    std::int32_t kit = -1;
    for (const MidiEvent& e : s.events) {
        if (kit != -1) break;
        if (!IsNote(e)) continue;
        const std::int32_t u = word(e);
        if (u == 7444 || u == 7452) kit = 16;
        else if (u >= 7408 && u <= 7420) kit = 40;
        else if (u == 7440 || (u >= 7464 && u <= 7472)) kit = 25;
        else if (u == 7400 || u == 7404 || u == 7552) kit = 24;
        else if (u == 7392) kit = 48;
    }
    RewriteKitTrack(
        s, part, chordGroup, track, keepLevels, 0, DecidedKit(kit),
        [&word](const MidiEvent& e, std::int32_t current) {
            const std::int32_t u = word(e);
            const bool sfx = u == 7180 || u == 7184 || u == 7212 || u == 7216 || (u >= 7680 && u <= 7872) ||
                             (u >= 7936 && u <= 8000) || u == 8064 || u == 8128;
            return sfx ? 56 : current;
        },
        [&word](const MidiEvent& e, std::int32_t sounding) { return MapWxUserKitNoteToGm(word(e), e.Data1, sounding); });
}

void MapWxDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                    std::uint8_t slot, bool keepLevels) {
    const Source s = ReadSource(events, part, chordGroup, track);
    // A program change to the user kit or to one of the special kits hands the whole track to
    // that kit's mapping.
    for (const MidiEvent& e : s.events) {
        if (IsEndMarker(e)) break;
        if (!IsProgram(e)) continue;
        // Decided by the sound in the slot's performance record, not by the number in the program
        // change itself.
        if (IsWxUserKitSound(RecordSound(TrackRecord(slot)))) return MapWxUserKitToGs(events, part, chordGroup, track, keepLevels);
        bool k629 = false, k630 = false, k631 = false;
        GetWxDrumKit(e.Data2 * 256 + e.Data1, k629, k630, k631);
        if (k629) return MapWxKit629ToGs(events, part, chordGroup, track, keepLevels);
        if (k630) return MapWxKit630ToGs(events, part, chordGroup, track, keepLevels);
        // Kit 631 is the WS drum kit: the WS mapping takes the whole track.
        if (k631) return MapWsDrumsToGs(events, part, chordGroup, track, keepLevels);
    }
    RewriteKitTrack(
        s, part, chordGroup, track, keepLevels, 0,
        [](const MidiEvent& e) {
            // Placeholders here: a track with a special kit has been handed over above, so the
            // flags stay false.
            bool k629 = false, k630 = false, k631 = false;
            return GetWxDrumKit(e.Data2 * 256 + e.Data1, k629, k630, k631);
        },
        [](const MidiEvent& e, std::int32_t current) { return HighKit56(e.Data1) ? 56 : current; },
        [](const MidiEvent& e, std::int32_t) { return MapWxDrumNoteToGm(e.Data1); });
}

void MapWxSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                     std::uint8_t slot, bool keepLevels) {
    const Source s = ReadSource(events, part, chordGroup, track);
    const std::int64_t record = TrackRecord(slot);
    bool user = false;
    std::uint8_t threshold = 0;
    std::int32_t currentGs = 0, lastWritten = 0, wxSound = 0, shift = 0, timeOffset = 0, previousTime = 0;
    bool programWritten = false;
    EventList list;
    for (MidiEvent e : s.events) {
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        if (IsProgram(e)) {
            // In user mode each note brings its own sound through its sample word, so the track's
            // program changes are dropped from here on and replaced by those made per note.
            if (Perf(record + 10) == 192 && IsWxUserKitSound(RecordSound(record))) {
                user = true;
                threshold = Perf(889);
            }
            if (user) continue;
            wxSound = e.Data2 * 256 + e.Data1;
            currentGs = lastWritten = MapWxSoundToGs(wxSound, user, shift);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(currentGs & 127);
            e.Data2 = static_cast<std::uint8_t>((currentGs / 128) & 255);
            e.LengthLow = 0;
            programWritten = true;
        } else if (IsNote(e)) {
            const std::int32_t sourceTime = e.Time;
            if (sourceTime > previousTime + timeOffset) timeOffset = 0;
            if (user) {
                // Keys above 108 share the record of key 108, at 554 + 16 x 108 = 2282.
                const std::int64_t at = (e.Data1 > 108 ? 2282 : 554 + 16 * std::int64_t{e.Data1}) + (e.Data2 > threshold ? 8 : 0);
                const std::int32_t u = Perf(at) << 8 | Perf(at + 1);
                const std::int32_t tuning = Perf(at + 2) > 128 ? Perf(at + 2) - 256 : Perf(at + 2);
                if (tuning != 0) e.Data1 = Fold(e.Data1 + tuning);
                // The word holds program x 64 + bank x 4: 7172 is program 112 of bank 1. Below
                // program 112 the bank is folded into 1-4, so 5 becomes 1 and 0 becomes 4.
                const std::int32_t program = u / 64;
                std::int32_t bank = (u >> 2) & 15;
                if (program < 112) bank = ((bank - 1) & 3) + 1;
                currentGs = MapWxSoundToGs(bank * 256 + program, user, shift);
                if (currentGs != lastWritten) {
                    // Notes at one time that need different sounds are spread by a tick each, so
                    // that a program change fits between them: three such notes at 96 go out at
                    // 96, 97 and 98.
                    if (sourceTime == previousTime && programWritten) {
                        ++timeOffset;
                        e.Time = sourceTime + timeOffset;
                    }
                    ProgramBefore(list, e.Time, currentGs);
                    lastWritten = currentGs;
                    programWritten = true;
                }
            }
            previousTime = sourceTime;
            // User mode has already applied the sample's own tuning; the shift MapWxSoundToGs
            // returns there is not used.
            if (!user && shift != 0) e.Data1 = Fold(e.Data1 + shift);
            if (!keepLevels && !s.style) {
                std::int32_t v = e.Data2;
                // Bends quiet notes onto a logarithmic curve: 40 becomes 61, since ln 40 x 16.5 is
                // 60.9. Values from 70 to 127 stay, and 0 is kept out because its logarithm is
                // infinite.
                if (GetEventType(e.Status) == 9 && v > 0 && (v > 127 || v < 70)) v = RoundEven(std::log(v) * 16.5);
                // Both rules below start from this value, so they do not add up: the one by GS
                // program replaces the one by WX sound. At 100, WX sound 34 gives 60, but 80 if
                // its GS program is 0-3.
                const std::int32_t heard = v;
                if (wxSound == 34) v = std::clamp(heard * 6 / 10, 5, 127);
                else if (wxSound == 295) v = std::clamp(heard * 8 / 10, 5, 127);
                const std::int32_t p = currentGs & 127;
                if (p <= 3 || (p >= 7 && p <= 9) || (p >= 24 && p <= 26) || p == 99) v = std::clamp(heard * 8 / 10, 5, 127);
                else if (p == 13) v = std::clamp(heard * 12 / 10, 5, 127);
                else if (p == 61 || p == 120) v = std::clamp(heard * 13 / 10, 5, 127);
                e.Data2 = AudibleVelocity(e, v);
            }
        }
        list.push_back(e);
    }
    Store(s, list, part, chordGroup, track);
}

}  // namespace qv
