// Korg tracks to and from the GS form: drum kits and drum notes, program numbers of the
// three Korg families, and the note and velocity adjustments of a Korg destination.
#include <algorithm>

#include "common/message_box.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "state/program_state.h"
#include "state/refmap_state.h"

namespace qv {

namespace {

// The unmappable-program warning comes once per run.
bool KorgMappingWarningShown = false;

// Copies a source track through `change` into the work buffer (import buffer source) or
// back into the style buffer; the list grows with the track.
template <typename F>
void ConvertTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F change) {
    // The span is found again on each call. A track without a buffer, or one in a buffer that is
    // neither style nor import, is left as it is and nothing is stored.
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool style = span.buffer->kind == BufferKind::Style;
    if (!style && span.buffer->kind != BufferKind::Imp) return;
    // The change works on copies, so the source events stay as read until the finished list is
    // stored. The end marker is copied without passing through the change, and whatever the span
    // holds behind it is dropped. A track that yields no event at all returns before either store
    // call.
    EventList list;
    list.reserve(static_cast<std::size_t>(span.count));
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        change(e);
        list.push_back(e);
    }
    if (list.empty()) return;
    const auto n = static_cast<std::int32_t>(list.size());
    if (style) {
        PutStyleTrack(list, n, part, chordGroup, track);
    } else {
        // The part count is only ever raised here, up to the destination's, and this happens
        // before the track is stored in the work buffer.
        if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(list, n, part, chordGroup, track);
    }
}

// Edits events in place, unlike ConvertTrack, so the callback may change an event but cannot add
// or remove one. The list is recognised by its address: a copy of the work buffer is refused just
// like another buffer. The walk stops at the end marker, which the callback does not see.
template <typename F>
void ForTmpTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F f) {
    if (&events != &TmpEvents) return;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) break;
        f(e);
    }
}

// A velocity scaled by factor / 10: a note-on that sounded keeps sounding (a soft ghost note
// or cymbal of velocity 1 would otherwise come out as velocity 0, a note end). A louder one may
// pass 127 in the work buffer: the copy carries each channel's level in the velocities from
// there (a note of a softer channel comes down by its level) and holds them to 127 after.
std::uint8_t ScaledVelocity(const MidiEvent& e, int factor) {
    // The division truncates: velocity 1 at factor 9 gives 9 / 10 = 0 and is lifted to 1, while
    // 127 at factor 12 gives 1524 / 10 = 152. A note-on that came in with velocity 0 stays 0,
    // because it is a note end and must not start to sound. The clamp at 255 keeps the result
    // within the byte.
    const int scaled = std::clamp(factor * e.Data2 / 10, 0, 255);
    return static_cast<std::uint8_t>(GetEventType(e.Status) == 9 && e.Data2 > 0 ? std::max(scaled, 1) : scaled);
}

// A reference-map build measures the bank's styles without a word: the program change it
// puts in front of each track carries no kit bank, and the track's own kit follows it.
void KitWarning() {
    if (!KorgKitWarningShown && !ReferenceLoad) ShowMessage(1, MessageTexts[50], 0, 0);
    KorgKitWarningShown = true;
}

// With the user sounds loaded no message appears and the flag stays unset, so a later bank without
// them can still raise the warning.
void UserProgramWarning() {
    if (!UserSoundsLoaded && !KorgMappingWarningShown) {
        ShowMessage(1, MessageTexts[51], 0, 0);
        KorgMappingWarningShown = true;
    }
}

// The order of the tests matters: the notes of the 40 list all lie between 54 and 93 and would
// come out as 38 if that range were tested first. So 55 gives 40, 56 gives 38 and 95 gives 69,
// while 20 and 102 pass unchanged.
std::int32_t RangeRule(std::int32_t note) {
    if (note >= 21 && note <= 53) return 36;
    static constexpr std::int32_t k40[] = {55, 57, 62, 63, 67, 68, 71, 72, 83, 87, 88};
    if (std::find(std::begin(k40), std::end(k40), note) != std::end(k40)) return 40;
    if (note >= 54 && note <= 93) return 38;
    if (note >= 94 && note <= 97) return 69;
    if (note >= 98 && note <= 101) return 37;
    return note;
}

// A table lookup that keeps the note when it lies outside the table.
template <std::size_t N>
std::int32_t FromTable(const std::array<std::uint8_t, N>& table, std::int32_t note, std::int32_t first) {
    // The parameter first is the note that entry 0 of the table stands for. With first 21, note 20
    // gives index -1 and is returned as it came.
    const std::int32_t i = note - first;
    return i >= 0 && i < static_cast<std::int32_t>(N) ? table[static_cast<std::size_t>(i)] : note;
}

// Three pieces joined into one map: the short head for 21 to 27, the i3 kit 5 table for 28 to 97,
// and 98 on its own. The middle piece reads indexes 0 to 69, so that table must keep at least 70
// entries. Note 23 gives 63, and note 30 reads entry 2.
std::int32_t TableT1(std::int32_t note) {
    static constexpr std::uint8_t kHead[] = {54, 54, 63, 34, 81, 60, 61};
    if (note >= 21 && note <= 27) return kHead[note - 21];
    if (note >= 28 && note <= 97) return kI3Kit5Notes[static_cast<std::size_t>(note - 28)];
    if (note == 98) return 41;
    return note;
}

// A track that starts by choosing one of the bank's own drum kits is mapped key by key
// through that kit; -1 when the track plays the keyboard's kits.
std::int32_t UserKitOf(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, int family) {
    if (UserSoundsLoaded == 0 || (family != 11 && family != 12)) return -1;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr || span.count <= 0) return -1;
    // The very first event decides. A program change further into the track does not make it a
    // user kit track, and neither does a first event whose status is anything but 0xC0.
    const MidiEvent& first = events[static_cast<std::size_t>(span.first)];
    if (first.Status != 0xC0) return -1;
    // The i30 family numbers its user kits from program 32 of bank 4, so program 35 there is user
    // kit 3. Lower programs of that bank belong to the keyboard and give -1.
    if (family == 12) return first.LengthLow == 4 && first.Data1 >= 32 ? first.Data1 - 32 : -1;
    if (first.LengthLow != 2 || (first.Data1 != 6 && first.Data1 != 7)) return -1;
    // In the i3 family, programs 6 and 7 of bank 2 are the two candidates. Their data sits in
    // entries 1 and 2, while the kit number returned is 0 or 1.
    const std::string& data = I3UserKitData[first.Data1 == 6 ? 1 : 2];
    const std::string name = UpperAscii(TrimBlanks(data.substr(0, std::min<std::size_t>(data.size(), 10))));
    // A slot that still carries the keyboard's own kit name counts as the keyboard's kit. Trimming
    // and upper case make the comparison indifferent to padding and letter case.
    if (name == (first.Data1 == 6 ? "DANCE KIT" : "ORCH KIT")) return -1;
    return first.Data1 - 6;
}

// Turns a Korg drum track into GS in one of two ways. On a user kit track a first pass over the
// note-ons settles one kit proposal, and the second pass writes it. Otherwise each program change
// selects the kit by which the notes after it are mapped. A family other than 11, 12 or 13 gets
// program 0 and keeps its notes.
void MapDrums(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool playback,
              int family) {
    // Holds the Korg program number, not the GS one, because the note maps are chosen by Korg kit.
    // Notes before the first program change are mapped as kit 0.
    std::int32_t kit = 0;
    const std::int32_t userKit = UserKitOf(events, part, chordGroup, track, family);
    std::uint8_t proposal = 0;
    const auto userNote = [&](std::int32_t note) {
        return family == 11 ? MapI3UserKitNote(userKit, note, proposal) : MapI30UserKitNote(note, userKit, proposal);
    };
    if (userKit >= 0) {
        // The whole track settles the kit proposal before any event changes.
        const TrackSpan span = TrackOf(events, part, chordGroup, track);
        for (std::int64_t i = 0; i < span.count; ++i) {
            const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
            if (IsEndMarker(e)) break;
            // The returned note is dropped here: this pass is run for what the call does to the
            // proposal. Note-offs add nothing to that and are skipped.
            if (GetEventType(e.Status) == 9) userNote(e.Data1);
        }
    }
    ConvertTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12 && userKit >= 0) {
            const bool muted = family == 11 ? e.Data1 == 5 : e.Data1 >= 64 && e.Data1 <= 67;
            e.Status = playback && muted ? 0xF9 : 0xC0;
            // Each program change of a user kit track receives the same settled proposal, whatever
            // program it carried before.
            e.Data1 = static_cast<std::uint8_t>(proposal % 128);
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if ((type == 8 || type == 9) && userKit >= 0) {
            // The second pass hands in a copy, so mapping a note cannot move the proposal that
            // program changes are being given.
            std::uint8_t unused = proposal;
            e.Data1 = family == 11 ? MapI3UserKitNote(userKit, e.Data1, unused) : MapI30UserKitNote(e.Data1, userKit, unused);
        } else if (type == 12) {
            // This must be read before Data1 is overwritten with the GS program below, or the
            // notes that follow would be mapped by the wrong kit number.
            kit = e.Data1;
            const std::int32_t w = e.LengthLow;
            std::int32_t program = 0;
            bool muted = false;
            if (family == 11) {
                // Bank 2 is the i3 drum bank: program 4 there becomes GS kit 40. Outside it,
                // programs from 115 up pass unchanged unless the bank is 1. The rest raise the
                // warning and play as kit 0, though their notes are still mapped by the number the
                // track asked for.
                if (w == 2) program = MapI3KitToGs(e.Data1);
                else if (e.Data1 >= 115 && w != 1) program = e.Data1;
                else KitWarning();
                muted = e.Data1 == 5;
            } else if (family == 12) {
                // The same three cases as for the i3, but here the drum bank is 4.
                if (w == 4) program = MapI30KitToGs(e.Data1);
                else if (e.Data1 >= 115 && w != 1) program = e.Data1;
                else KitWarning();
                muted = e.Data1 >= 64 && e.Data1 <= 67;
            } else if (family == 13) {
                program = MapPa80KitToGs(e.Data1);
                muted = e.Data1 >= 64 && e.Data1 <= 67;
            }
            // The muted kits are replaced by status 0xF9 during playback only. A conversion that
            // is kept writes an ordinary program change for them.
            e.Status = playback && muted ? 0xF9 : 0xC0;
            e.Data1 = static_cast<std::uint8_t>(program % 128);
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (type == 8 || type == 9) {
            if (family == 11) e.Data1 = static_cast<std::uint8_t>(MapI3DrumNote(e.Data1, kit) & 0x7F);
            else if (family == 12) e.Data1 = static_cast<std::uint8_t>(MapI30DrumNote(e.Data1, kit) & 0x7F);
            else if (family == 13) e.Data1 = static_cast<std::uint8_t>(MapPa80DrumNote(e.Data1, kit) & 0x7F);
        }
    });
}

}  // namespace

// Not reversible for every kit: 2 and 6 both become 25, and MapGsKitToI3 turns 25 back into 2. Kit
// 5, which MapDrums mutes on playback, falls to 0 with the other unlisted numbers.
std::int32_t MapI3KitToGs(std::int32_t program) {
    switch (program) {
    case 1: return 16;
    case 2: case 6: return 25;
    case 3: return 32;
    case 4: return 40;
    case 7: return 48;
    default: return 0;
    }
}

std::int32_t MapI30KitToGs(std::int32_t program) {
    switch (program) {
    case 2: return 8;
    case 3: return 16;
    case 4: case 6: case 29: return 24;
    case 5: return 25;
    case 7: return 32;
    case 8: return 40;
    case 9: return 48;
    case 13: return 56;
    default: return 0;
    }
}

// Dividing by 8 and multiplying again rounds down to the first kit of a group of eight: 13 gives 8
// and 45 gives 40. The group from 24 is split, with 24 standing alone and 25 to 31 sharing 25.
// Programs 50 and 51 and those above 63 give 0.
std::int32_t MapPa80KitToGs(std::int32_t program) {
    if (program >= 0 && program <= 23) return program / 8 * 8;
    if (program == 24) return 24;
    if (program >= 25 && program <= 31) return 25;
    if (program >= 32 && program <= 47) return program / 8 * 8;
    if (program == 48 || program == 49 || (program >= 52 && program <= 55)) return 48;
    if (program >= 56 && program <= 63) return 56;
    return 0;
}

// Kit 5 has a table of its own that begins at note 28. The other kits share one rule that moves
// the low notes to GS drum notes: note 10 becomes 36 and note 30 becomes 44, while notes from 35
// up stay.
std::int32_t MapI3DrumNote(std::int32_t note, std::int32_t kit) {
    if (kit == 5) return note < 28 ? note : FromTable(kI3Kit5Notes, note, 28);
    if ((note >= 0 && note <= 28) || note == 31) return 36;
    if (note == 29 || note == 33) return 38;
    if (note == 30) return 44;
    if (note == 32) return 33;
    if (note == 34) return 40;
    return note;
}

// The special kits are settled first, each by its own table or rule. The switch at the end serves
// the remaining kits, where for example note 22 becomes 38 and note 30 becomes 42.
std::int32_t MapI30DrumNote(std::int32_t note, std::int32_t kit) {
    if (kit == 10 || kit == 16) return TableT1(note);
    if (kit == 11 || kit == 17) return FromTable(kKorgDrumTableT2, note, 21);
    if (kit == 12) return FromTable(kKorgDrumTableT3, note, 21);
    if (kit == 31) return FromTable(kKorgDrumTableT4, note, 36);
    if (kit == 30) return RangeRule(note);
    switch (note) {
    case 21: case 23: case 27: case 28: case 31: return 36;
    case 22: case 24: case 25: case 26: case 29: case 33: case 34: return 38;
    case 30: return 42;
    case 32: return 37;
    default: return note;
    }
}

// Of the kits 64 to 67, which MapDrums mutes on playback, 65 alone has its notes moved. The
// low-note rule at the end applies to kits not named above it.
std::int32_t MapPa80DrumNote(std::int32_t note, std::int32_t kit) {
    if (kit == 64 || kit == 66 || kit == 67) return note;
    if (kit == 65) return FromTable(kKorgDrumTableT2, note, 21);
    if (kit == 116 || kit == 117) return FromTable(kKorgDrumTableT3, note, 21);
    if (kit == 50) return RangeRule(note);
    if ((note >= 9 && note <= 17) || note == 19) return 36;
    if (note == 21 || note == 22 || note == 24 || note == 25) return 38;
    if (note == 18) return 42;
    if (note == 23) return 37;
    return note;
}

// A sound number is bank * 128 + program, here and in the other sound maps. Bank 0 passes
// unchanged and the first 64 programs of bank 1 go through the table. Sound 136 is bank 1, program
// 8: it reads entry 8 and asks for its notes to be raised by an octave through shift.
std::int32_t MapI3SoundToGs(std::int32_t sound, std::int16_t& shift) {
    const std::int32_t b = sound / 128;
    const std::int32_t p = sound % 128;
    if (b == 0) return sound;
    if (b == 1 && p <= 63) {
        shift = (p == 8 || p == 9 || p == 10 || p == 19 || p == 52 || p == 57 || p == 58) ? 12 : 0;
        return kI3Bank1ToGs[static_cast<std::size_t>(p)];
    }
    // The upper half of bank 1 holds programs this table cannot map, so it raises the user program
    // warning. Higher banks fall back to sound 0 without a message.
    if (b == 1) UserProgramWarning();
    return 0;
}

std::int32_t MapI30SoundToGs(std::int32_t& sound, std::int16_t& shift) {
    // Moves the upper half of bank 2 to the start of bank 3: 320 becomes 384, which is bank 3,
    // program 0. Such a sound then takes the user program branch below instead of reading past the
    // 64 programs handled for bank 2. The caller's variable changes too.
    if (sound >= 320 && sound <= 383) sound += 64;
    const std::int32_t b = sound / 128;
    const std::int32_t p = sound % 128;
    if (b == 0 && sound >= 0) return sound;
    if (b == 1) {
        if (p == 10) shift = 12;
        std::int32_t gs = kI30Bank1ToGs[static_cast<std::size_t>(p)];
        // With KorgMFile set, the change list overrides single entries of the table, and programs
        // it does not name keep the value just read.
        if (KorgMFile != 0)
            for (const KorgTableChange& c : kI40Bank1Changes)
                if (c.program == p) gs = c.gs;
        return gs;
    }
    if (b == 2 && p <= 63) {
        std::int32_t gs = kI30Bank2ToGs[static_cast<std::size_t>(p)];
        if (KorgMFile != 0)
            for (const KorgTableChange& c : kI40Bank2Changes)
                if (c.program == p) gs = c.gs;
        return gs;
    }
    if (b == 3) UserProgramWarning();
    return 0;
}

std::int32_t MapPa80SoundToGs(std::int32_t sound) {
    const std::int32_t lsb = sound / 128;
    const std::int32_t p = sound % 128;
    struct Row {
        std::initializer_list<int> programs;
        std::initializer_list<std::pair<int, int>> banks;
    };
    // Each row names programs that share the same variations, and its pairs run from the Korg bank
    // LSB to the GS bank. Program 25 with LSB 3 finds the pair 3, 9 and returns 9 * 128 + 25 =
    // 1177. An LSB missing from the row gives the plain program. MapGsSoundToPa80 holds the
    // reverse assignment, so a change here needs its counterpart there.
    static const Row kRows[] = {
        {{0, 19, 28, 62, 63}, {{1, 8}, {2, 16}}},
        {{24}, {{1, 8}, {2, 16}, {3, 32}}},
        {{25}, {{1, 8}, {2, 16}, {3, 9}, {4, 32}, {11, 18}}},
        {{1, 2, 3, 5, 11, 12, 21, 26, 27, 30, 31, 40, 48, 50, 56, 57, 61, 65, 66, 107, 115, 116, 117}, {{1, 8}}},
        {{4, 6}, {{1, 8}, {2, 16}, {3, 24}}},
        {{14, 118}, {{1, 8}, {2, 9}}},
        {{16}, {{1, 1}, {2, 8}, {3, 9}}},
        {{17, 38, 81}, {{1, 1}, {2, 8}}},
        {{39}, {{1, 1}, {2, 8}, {3, 16}}},
        {{52}, {{1, 32}}},
        {{60, 98, 104}, {{1, 1}}},
        {{80}, {{1, 1}, {6, 8}}},
        {{102}, {{1, 1}, {2, 2}}},
    };
    // The programs from 120 up bypass the rows. Two combinations lose their bank, such as 4 * 128
    // + 120 = 632, which becomes 120. The others are returned with the bank still in the number.
    if (p >= 120) return (p == 120 && lsb == 4) || (p == 126 && lsb == 6) ? p : sound;
    for (const Row& row : kRows) {
        if (std::find(row.programs.begin(), row.programs.end(), p) == row.programs.end()) continue;
        for (const auto& [from, to] : row.banks)
            if (from == lsb) return to * 128 + p;
        return p;
    }
    return p;
}

// Each test relies on the ones before it: 24 must be caught before the range up to 31, or it would
// come out as 2 instead of 6.
std::int32_t MapGsKitToI3(std::int32_t kit) {
    if (kit >= 0 && kit <= 15) return 0;
    if (kit <= 23) return 1;
    if (kit == 24) return 6;
    if (kit <= 31) return 2;
    if (kit <= 39) return 3;
    if (kit <= 47) return 4;
    if (kit <= 55) return 7;
    // The i1-i5 has kits 0 to 7 only: a kit it does not have (the GS effect kits and the
    // kits above) plays as the standard kit rather than as no kit of the keyboard.
    return 0;
}

// Kits 2 to 7 keep their numbers, and above them the groups of eight collapse to one i30 kit each,
// apart from 24. Kit 20 gives 3, 24 gives 4 and 30 gives 5.
std::int32_t MapGsKitToI30(std::int32_t kit) {
    if (kit == 0 || kit == 1) return 0;
    if (kit >= 2 && kit <= 7) return kit;
    if (kit >= 8 && kit <= 15) return 2;
    if (kit >= 16 && kit <= 23) return 3;
    if (kit == 24) return 4;
    if (kit >= 25 && kit <= 31) return 5;
    if (kit >= 32 && kit <= 39) return 7;
    if (kit >= 40 && kit <= 47) return 8;
    if (kit >= 48 && kit <= 55) return 9;
    if (kit >= 56 && kit <= 63) return 13;
    // Beyond its forty kits the i30-i50 has none: the standard kit plays instead.
    if (kit >= 40 || kit < 0) return 0;
    return kit;
}

std::int32_t MapGsDrumNoteToKorg(std::int32_t note) {
    switch (note) {
    case 27: return 75;
    case 28: return 62;
    case 29: return 74;
    case 30: return 73;
    case 31: return 37;
    case 32: return 76;
    case 33: return 85;
    case 34: return 67;
    case 127: return 34;
    default: return note;
    }
}

// The first pair that matches wins. Without a match the GS bank is dropped, so an unlisted
// variation 8 * 128 + 5 = 1029 plays as program 5.
std::int32_t MapGsSoundToI3(std::int32_t sound) {
    for (const KorgSoundPair& pair : kGsToI3)
        if (pair.gs == sound) return pair.korg;
    return sound & 127;
}

std::int32_t MapGsSoundToI30(std::int32_t sound) {
    for (const KorgSoundPair& pair : kGsToI30)
        if (pair.gs == sound) return pair.korg;
    return sound & 127;
}

// Reverse of MapPa80SoundToGs, but more tolerant: where that one names a single GS bank, this one
// often accepts a whole range. Sound 12 * 128 = 1536 is bank 12 of program 0 and gives LSB 1,
// which the other direction turns into bank 8. Banks without an assignment give LSB 0, the plain
// program.
std::int32_t MapGsSoundToPa80(std::int32_t sound) {
    const std::int32_t g = sound / 128;
    const std::int32_t p = sound % 128;
    const auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (p >= 120) return sound;
    std::int32_t lsb = 0;
    static constexpr int kCommon1[] = {1, 2, 3, 5, 11, 12, 21, 26, 27, 30, 31, 40, 48, 50, 56, 57, 61, 65, 66, 107, 115, 116, 117};
    const auto isOneOf = [p](std::initializer_list<int> list) { return std::find(list.begin(), list.end(), p) != list.end(); };
    if (isOneOf({0, 19, 28, 62, 63})) lsb = in(g, 8, 15) ? 1 : in(g, 16, 23) ? 2 : 0;
    else if (std::find(std::begin(kCommon1), std::end(kCommon1), p) != std::end(kCommon1)) lsb = in(g, 8, 15) ? 1 : 0;
    else if (isOneOf({4, 6})) lsb = in(g, 8, 15) ? 1 : in(g, 16, 23) ? 2 : in(g, 24, 31) ? 3 : 0;
    else if (isOneOf({14, 118})) lsb = g == 8 ? 1 : g == 9 ? 2 : 0;
    else if (p == 16) lsb = g == 1 ? 1 : g == 8 ? 2 : g == 9 ? 3 : 0;
    else if (isOneOf({17, 38, 81})) lsb = g == 1 ? 1 : g == 8 ? 2 : 0;
    else if (p == 24) lsb = in(g, 8, 15) ? 1 : in(g, 16, 23) ? 2 : g == 32 ? 3 : 0;
    else if (p == 25) lsb = g == 9 ? 3 : (g == 8 || in(g, 10, 15)) ? 1 : g == 18 ? 11 : (in(g, 16, 17) || in(g, 19, 23)) ? 2 : g == 32 ? 4 : 0;
    else if (p == 39) lsb = g == 1 ? 1 : g == 8 ? 2 : g == 16 ? 3 : 0;
    else if (p == 52) lsb = g == 32 ? 1 : 0;
    else if (isOneOf({60, 98, 104})) lsb = g == 1 ? 1 : 0;
    else if (p == 80) lsb = g == 1 ? 1 : g == 8 ? 6 : 0;
    else if (p == 102) lsb = g == 1 ? 1 : g == 2 ? 2 : 0;
    return lsb * 128 + p;
}

void MapI3DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool playback) {
    MapDrums(events, part, chordGroup, track, playback, 11);
}

void MapKorgDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::uint8_t model,
                      bool playback) {
    // A model other than 12 or 13 is passed on as family 0, which resets the kits to 0 and leaves
    // the notes alone.
    MapDrums(events, part, chordGroup, track, playback, model == 12 || model == 13 ? model : 0);
}

// Shift and last live outside the callback, so a program change governs the notes that come after
// it in the track.
void MapKorgSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::uint8_t model) {
    std::int16_t shift = 0;
    std::int32_t last = 0;
    ConvertTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            std::int32_t sound = e.LengthLow * 128 + e.Data1;
            if (model == 12) last = MapI30SoundToGs(sound, shift);
            else if (model == 11) last = MapI3SoundToGs(sound, shift);
            else if (model == 13) last = MapPa80SoundToGs(sound);
            // The bank changes its place in the event: a Korg program change carries it in
            // LengthLow, the GS form in Data2. A result of 1024 is written as program 0 in Data1
            // and bank 8 in Data2.
            e.LengthLow = 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(last % 128);
            e.Data2 = static_cast<std::uint8_t>((last / 128) & 0x7F);
        } else if ((type == 8 || type == 9) && shift != 0) {
            // Note-ons and note-offs are raised alike so that they still pair up. A note pushed
            // above 127 comes down by octaves and keeps its pitch class: 120 + 12 = 132 returns to
            // 120.
            int n = e.Data1 + shift;
            while (n > 127) n -= 12;
            e.Data1 = static_cast<std::uint8_t>(n);
        }
    });
}

// The factor is in tenths, as ScaledVelocity expects, and the note is the GS number. The bank 4
// tests hold for an i30 kit, which is stored as 512 plus its number; there velocity 100 on note 40
// becomes 60. They come first because the general rules below would give these notes 11 on that
// model.
int KorgDrumVelocityFactor(std::uint8_t model, std::int32_t kit, std::int32_t note) {
    if (kit / 128 == 4 && note == 40) return 6;
    if (kit / 128 == 4 && note == 38) return 8;
    if (kit / 128 == 4 && note == 39) return 10;
    if (note == 49 || note == 51 || note == 52 || note == 55 || note == 57 || note == 59) return 9;
    if (note == 56) return 7;
    return model == 13 ? 10 : 11;
}

// Also in tenths. Programs in neither group are raised by a fifth, so velocity 100 becomes 120.
int KorgSoundVelocityFactor(std::int32_t program) {
    static constexpr int kSofter[] = {8, 9, 10, 11, 12, 13, 16, 17, 26, 27, 29, 30, 107, 114};
    if (std::find(std::begin(kSofter), std::end(kSofter), program) != std::end(kSofter)) return 9;
    if (program == 24 || program == 25 || (program >= 32 && program <= 39) || program == 48) return 11;
    return 12;
}

void MapGmDrumTrackToKorg(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool keepVelocity) {
    std::int32_t kit = 0;
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            // The added 256 and 512 place the kit in bank 2 of the i3 family or bank 4 of the i30
            // family. Dividing by 128 below separates bank and program again, and
            // KorgDrumVelocityFactor reads the bank from the same number.
            if (DestinationModel == 11) kit = MapGsKitToI3(e.Data1) + 256;
            else if (DestinationModel == 12) kit = MapGsKitToI30(e.Data1) + 512;
            else if (DestinationModel == 13) kit = e.Data1;
            e.LengthLow = static_cast<std::int16_t>(kit / 128);
            e.Data1 = static_cast<std::uint8_t>(kit % 128);
            e.Data2 = DestinationModel >= 13 ? 120 : 0;
        } else if (type == 8 || type == 9) {
            // The GS note is kept because the velocity factor is chosen by it, and Data1 is
            // replaced on the next line.
            const std::int32_t note = e.Data1;
            e.Data1 = static_cast<std::uint8_t>(MapGsDrumNoteToKorg(note) & 0x7F);
            if (!keepVelocity) e.Data2 = ScaledVelocity(e, KorgDrumVelocityFactor(DestinationModel, kit, note));
        }
    });
}

void MapGmSoundTrackToKorg(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                           std::uint8_t destinationPart, bool keepVelocity) {
    std::int32_t sound = -1;
    // With RolandBassUp set, track 2 gets a floor of note 31: note 28 is raised an octave to 40.
    const std::uint8_t low = track == 2 && RolandBassUp != 0 ? 31 : 0;
    const std::uint8_t dp = destinationPart;
    // The pitch changes below are skipped for the intro and ending parts at index 1, and for the
    // PA80 altogether.
    const bool adapt = dp != EndingParts[1] && dp != IntroParts[1] && DestinationModel < 13;
    const bool second = dp == EndingParts[2] || dp == IntroParts[2];
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            const std::int32_t gs = e.Data2 * 128 + e.Data1;
            if (DestinationModel == 11) sound = MapGsSoundToI3(gs);
            else if (DestinationModel == 12) sound = MapGsSoundToI30(gs);
            else if (DestinationModel == 13) sound = MapGsSoundToPa80(gs);
            // For a destination outside the three families sound stays at -1, and this keeps the
            // bank and program written to the event from going negative.
            const std::int32_t s = std::max(sound, 0);
            e.LengthLow = static_cast<std::int16_t>(s / 128);
            e.Data1 = static_cast<std::uint8_t>(s % 128);
            e.Data2 = DestinationModel >= 13 ? 121 : 0;
            return;
        }
        if (type != 8 && type != 9) return;
        int n = e.Data1;
        if (adapt) {
            // In chord group 0 a C above note 48 is lowered to B, so 60 becomes 59. The tracks at
            // positions 0 and 1 of a stride and the intro and ending parts at index 2 are spared.
            if (n % 12 == 0 && n > 48 && track % ImpTrackStride >= 2 && chordGroup == 0 && !second) n -= 1;
            if (n % 12 == 10) {
                // A note ten semitones above C stays only in an intro or ending at index 2, and
                // only if the seventh settings allow it. Elsewhere it is raised to B, so 70
                // becomes 71.
                const bool keep = (second && IntroEnding7J7 == 0) && (dp < PartRoleCounts[0] || Prefer7 == 0);
                if (!keep) n += 1;
            }
            // Runs after the two steps above and works on their result: 70 has become 71 and now
            // goes on to 72, and a 60 lowered to 59 returns to 60.
            if (chordGroup == 0 && NoMaMi7 != 0 && (n % 12 == 10 || n % 12 == 11) && part < PartRoleCounts[0])
                n = (n / 12 + 1) * 12;
        }
        while (n < low) n += 12;
        while (n > 108) n -= 12;
        // The two loops before this move by whole octaves, so the pitch class survives. Their
        // limits lie more than an octave apart, so a note lifted to the floor cannot then exceed
        // 108.
        e.Data1 = static_cast<std::uint8_t>(n);
        if (keepVelocity) return;
        // Before the first program change no sound is known, and 127 stands in for it, which gives
        // the general factor 12.
        e.Data2 = ScaledVelocity(e, KorgSoundVelocityFactor(sound < 0 ? 127 : sound % 128));
    });
}

void GiveKorgTracksTheirDefaultSound(std::uint8_t model, bool midiFile, int firstPart) {
    // The track layout divides by TracksPerChord below, so a zero must be turned away here.
    if (model < 11 || model > 13 || TracksPerChord <= 0) return;
    const bool pa80 = model == 13;
    // Kit and program are built in the same bank * 128 + program form the converters use, starting
    // from GS kit 0 and GS sound 0.
    const std::int32_t kit = model == 11 ? MapGsKitToI3(0) + 256 : model == 12 ? MapGsKitToI30(0) + 512 : 0;
    const std::int32_t program = model == 11 ? MapGsSoundToI3(0) : model == 12 ? MapGsSoundToI30(0) : MapGsSoundToPa80(0);
    // A negative firstPart starts the loop at part 0, but the end is still counted from firstPart,
    // so fewer parts are visited.
    for (int p = std::max(firstPart, 0); p < firstPart + DestinationPartCount && p <= StyleHeaders.LastPart(); ++p)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            if (!StyleHeaders.Contains(p, slot)) continue;
            TrackHeader& h = StyleHeaders(p, slot);
            if (h.EventCount < 2) continue;
            // The first two slots of each chord's tracks are the drum tracks: with 8 tracks per
            // chord, slots 0, 1, 8 and 9 qualify.
            const bool drums = slot % TracksPerChord < 2;
            // A negative header field means the value is unset. The MSB is asked for on the PA80
            // alone.
            bool own = h.Sound >= 0 && h.BankSelectLsb >= 0 && (!pa80 || h.BankSelectMsb >= 0);
            // The converters give every program change the bank of its kind: a kit bank on a
            // drum track (i-series LSB 2 or 4, PA80 MSB 120), PA80 programs MSB 121. A track
            // without one keeps the conversion's sound 0 in the bank its header held before
            // (unset, the copy's bank 0, or the previous style's), which names no sound of
            // that kind. A MIDI file's program changes keep their own banks.
            if (own && !midiFile) {
                if (drums) own = pa80 ? h.BankSelectMsb == 120 : h.BankSelectLsb == kit / 128;
                else if (pa80) own = h.BankSelectMsb == 121;
            }
            if (own) continue;
            const std::int32_t sound = drums ? kit : program;
            // Splits the number into its header fields: the i30 kit 512 becomes sound 0 with LSB 4
            // and MSB 0, and a PA80 drum track gets sound 0, LSB 0 and MSB 120.
            h.Sound = sound % 128;
            h.BankSelectLsb = static_cast<std::int16_t>(sound / 128);
            h.BankSelectMsb = static_cast<std::int16_t>(pa80 ? (drums ? 120 : 121) : 0);
        }
}

}  // namespace qv
