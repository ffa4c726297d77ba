// The Roland steps after a conversion into a Roland destination (expression, bass programs,
// variation and selector numbers, the E-600/500/300 part pairs), the track sorting and the
// sound-list entry of a track.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/part_names.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/track_lookup.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "state/converter_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kMidiFileModel = 28;
// The message text that tells why the notes of a Basic part's own source part are left out.
constexpr int kBasicFromAdvancedText = 147;

// The events of a style track without its end marker; empty when the header does not fit
// the buffer.
std::span<MidiEvent> StyleTrackEvents(std::uint8_t part, std::uint8_t slot) {
    if (!StyleHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = StyleHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 1 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return {};
    return std::span<MidiEvent>(StyleEvents.data() + h.FirstEvent, static_cast<std::size_t>(h.EventCount));
}

bool IsProgram(const MidiEvent& e) { return (e.Status & 0xF0) == 0xC0 && !IsEndMarker(e); }

// Whether a role list names the part among its `count` entries (the list counts from 1).
bool IsListed(const PartRoleList& list, std::uint8_t count, std::uint8_t part) {
    const auto end = list.begin() + std::min<std::size_t>(std::size_t{count} + 1, list.size());
    return std::find(list.begin() + 1, end, part) != end;
}

// Whether a part of the destination plays once when it is called (an intro, a fill or an
// ending) rather than in a loop (a main part).
bool PlaysOnce(std::uint8_t part) {
    return IsListed(IntroParts, PartRoleCounts[1], part) || IsListed(FillParts, PartRoleCounts[2], part) ||
           IsListed(EndingParts, PartRoleCounts[3], part);
}

}  // namespace

bool SetRolandTrackExpression(std::uint8_t part, std::uint8_t slot) {
    int E = -1;
    MidiEvent* first = nullptr;
    // A program 27 lowers the expression before it once: a track that states its sound again
    // before each note (tracks of one sound gathered together) keeps three quarters of its level,
    // not a level that dwindles with every note.
    bool lowered = false;
    // A main part loops: the level its track ends with is the one the next round starts from.
    // An intro, a fill or an ending plays once: its track starts at the level in force at its
    // first note, so a part that fades does not start at its faded level.
    const bool once = PlaysOnce(part);
    for (MidiEvent& e : StyleTrackEvents(part, slot)) {
        if (IsEndMarker(e)) break;
        if (once && (e.Status & 0xF0) == 0x90 && e.Data2 > 0) break;
        if (IsProgram(e)) {
            const int program = e.Data1 % 128;
            if (program == 61) E = 127;
            if (program == 27 && !lowered) {
                E = static_cast<int>(RoundHalfEven(E * 0.75));
                lowered = true;
            }
        } else if ((e.Status & 0xF0) == 0xB0 && e.Data1 == 11) {
            E = e.Data2;
            lowered = false;
            if (first == nullptr) first = &e;
        }
    }
    if (E != -1 && first != nullptr) first->Data2 = static_cast<std::uint8_t>(std::clamp(E, 0, 127));
    return false;
}

std::uint8_t GetRolandBassReplacement(std::uint8_t program) {
    return program >= 32 && program <= 39 ? kRolandBassReplacements[program - 32u] : program;
}

bool FixRolandBassPrograms(std::uint8_t part, std::uint8_t slot) {
    int last = 0;
    MidiEvent* lastEvent = nullptr;
    bool changed = false;
    for (MidiEvent& e : StyleTrackEvents(part, slot)) {
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) {
            last = e.Data1;
            lastEvent = &e;
        } else if ((e.Status & 0xF0) == 0x90 && e.Data1 >= 60 && last >= 32 && last <= 39 && lastEvent != nullptr) {
            lastEvent->Data1 = GetRolandBassReplacement(static_cast<std::uint8_t>(last));
            lastEvent = nullptr;
            changed = true;
        }
    }
    return changed;
}

bool FoldRolandLowBass(std::uint8_t part, std::uint8_t slot) {
    if (LowBassRoland == kFalse || slot % std::max<int>(TracksPerChord, 1) != 1) return false;
    if (!StyleHeaders.Contains(part, slot)) return false;
    FoldTrackNotesIntoRange(StyleData, part, slot, 24, 35);
    return true;
}

namespace {

// The model's variation and selector numbers of a program (before the fitting to its list).
// keepSelector: a selector the source gave stays.
void SetRolandBankNumbers(std::uint8_t track, int program, int& variation, int& selector, bool keepSelector) {
    const int g = program;
    int L = 0;
    if (DestinationModel == kRolandE500Model) {
        if (track >= 1) {
            if (g == 3 || g == 12) variation = 8;
            else if (g == 11 || g == 15 || g == 19 || g == 20 || g == 57 || g == 106) {
                variation = 0;
                L = 64;
            } else if (g == 24 && variation == 24) variation = 31;
            else if (g == 52) variation = 32;
            else if (g == 104) variation = 1;
        } else if (g == 0 || g == 8 || g == 26 || g == 40) {
            L = 64;
        }
    }
    int b = 0;
    switch (DestinationModel) {
        case kRolandE500Model: b = L; break;
        case kRolandG800Model: b = 2; break;
        case kRolandG1000Model: b = track == 0 && g == 51 ? 2 : 3; break;
        case kRolandVaModel: b = track == 0 && g == 51 ? 2 : 4; break;
        default: b = 0; break;
    }
    if (!keepSelector) selector = b;
}

// Maps the drum notes of a track from a kit the keyboard lacks to the kit that replaced it,
// as the load maps them; from the event `from` on.
void MapNotesFromKit(std::span<MidiEvent> events, std::size_t from, int kit, int selector) {
    for (std::size_t i = from; i < events.size() && !IsEndMarker(events[i]); ++i)
        if ((events[i].Status & 0xF0) == 0x90)
            events[i].Data1 = MapRolandDrumNote(static_cast<std::uint8_t>(kit), static_cast<std::uint8_t>(selector), events[i].Data1);
}

}  // namespace

void AdjustRolandProgramBanks(std::uint8_t part, std::uint8_t slot) {
    const RolandSoundListHeld soundList;
    const std::uint8_t track = slot % 8;
    const std::span<MidiEvent> events = StyleTrackEvents(part, slot);
    // Fits one sound: the model's numbers, then the nearest sound of its list (its load fits
    // a sound it lacks to the list: the style holds the one the keyboard plays). A drum kit
    // the keyboard lacks is replaced, and the notes after it (from `next`) are those the
    // load maps them to from the kit they were written for; up to the next program change.
    const auto fit = [&](int& program, int& variation, int& selector, bool keepSelector, std::size_t next) {
        SetRolandBankNumbers(track, program, variation, selector, keepSelector);
        const int kit = program, kitSelector = selector;
        FitRolandSoundToList(track == 0, program, variation, selector);
        if (track != 0 || (program == kit && selector == kitSelector)) return;
        std::size_t end = next;
        while (end < events.size() && !IsEndMarker(events[end]) && !IsProgram(events[end])) ++end;
        MapNotesFromKit(events.first(end), next, kit, kitSelector);
    };
    bool first = true;
    for (std::size_t i = 0; i < events.size(); ++i) {
        MidiEvent& e = events[i];
        if (IsEndMarker(e)) break;
        if (!IsProgram(e)) continue;
        first = false;
        int program = e.Data1, variation = e.Data2, selector = e.LengthLow;
        fit(program, variation, selector, SourceModel == kMidiFileModel && e.LengthLow != 0, i + 1);
        e.Data1 = static_cast<std::uint8_t>(program);
        e.Data2 = static_cast<std::uint8_t>(variation);
        e.LengthLow = static_cast<std::int16_t>(selector);
    }
    // The header names the sound the track plays at its first note: program, variation and
    // selector of that one program change, as they now stand (the fitting may have moved the
    // program as well as its numbers).
    if (const std::ptrdiff_t at = RolandProgramAtFirstNote(events); at >= 0) {
        const MidiEvent& e = events[static_cast<std::size_t>(at)];
        TrackHeader& h = StyleHeaders(part, slot);
        h.Sound = e.Data1;
        h.BankSelectMsb = e.Data2;
        h.BankSelectLsb = e.LengthLow;
    }
    // A track without a program change plays the header's sound: the save writes it as the
    // track's program change, so it takes the keyboard's numbers as a program change would.
    if (!first || events.size() < 2) return;
    TrackHeader& h = StyleHeaders(part, slot);
    if (h.Sound < 0) return;
    int program = h.Sound % 128;
    int variation = h.BankSelectMsb >= 0 && h.BankSelectMsb <= 127 ? h.BankSelectMsb : 0;
    int selector = h.BankSelectLsb >= 0 ? h.BankSelectLsb & 0xFF : 0;
    fit(program, variation, selector, false, 0);
    h.Sound = h.Sound - h.Sound % 128 + program;
    h.BankSelectMsb = static_cast<std::int16_t>(variation);
    h.BankSelectLsb = static_cast<std::int16_t>(selector);
}

bool PutRolandStartProgram(std::uint8_t part, std::uint8_t slot) {
    const std::span<MidiEvent> events = StyleTrackEvents(part, slot);
    bool note = false;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if ((e.Status & 0xF0) == 0x90) {
            note = true;
            break;
        }
        if (IsProgram(e) && e.Time == 0) return false;
    }
    if (!note) return false;
    // The sound the save writes into the track's start when tick 0 gives none: the header's.
    const TrackHeader& h = StyleHeaders(part, slot);
    MidiEvent program{};
    program.Status = 0xC0;
    program.Data1 = static_cast<std::uint8_t>(h.Sound < 0 ? 0 : h.Sound % 128);
    program.Data2 = static_cast<std::uint8_t>(h.Sound >= 0 && h.BankSelectMsb >= 0 && h.BankSelectMsb <= 127 ? h.BankSelectMsb : 0);
    program.LengthLow = static_cast<std::int16_t>(h.Sound >= 0 && h.BankSelectLsb >= 0 ? h.BankSelectLsb & 0xFF : 0);
    EventList list;
    list.reserve(events.size() + 1);
    list.push_back(program);
    list.insert(list.end(), events.begin(), events.end());
    return PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, static_cast<std::uint8_t>(slot / 8),
                         static_cast<std::uint8_t>(slot % 8));
}

void TakeBasicFromAdvanced(std::uint8_t advanced) {
    const auto basic = static_cast<std::uint8_t>(advanced - 1);
    // The Basic part's own notes are gone where they came from another source part than the
    // Advanced part's: they are counted among the notes that find no track, and the log
    // names the part. From one source part, the Advanced part plays them.
    const std::uint8_t own = basic < kPartAssignmentSize ? PartAssignment[basic] : kUnusedPart;
    const std::uint8_t shared = advanced < kPartAssignmentSize ? PartAssignment[advanced] : kUnusedPart;
    if (own != kUnusedPart && own != shared) {
        // The log counts the notes of the source part as the message does, each once however
        // many chord groups play it.
        std::array<bool, 256> ofOwn{};
        ofOwn[own] = true;
        const std::int32_t before = NotesWithoutTrack.Count(&ofOwn);
        const int groups = std::clamp<int>(ImpChordGroups, 1, 3);
        for (int slot = 0; slot < 8 * groups; ++slot)
            for (const MidiEvent& e : StyleTrackEvents(basic, static_cast<std::uint8_t>(slot)))
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) NotesWithoutTrack.Add(own, static_cast<std::uint8_t>(slot / 8), e, basic);
        const std::int32_t notes = NotesWithoutTrack.Count(&ofOwn) - before;
        if (notes > 0) {
            LogError(TrimBlanks(GetPartName(DestinationModel, basic)) + ": " + NotesCount(notes) +
                     " of its source part " + TrimBlanks(GetPartName(SourceModel, own)) +
                     " are left out, since the keyboard plays a Basic part from the tracks of its Advanced part");
            const std::string reason = FilledMessageText(kBasicFromAdvancedText, {TrimBlanks(ModelNames[DestinationModel])});
            if (std::find(LeftOutReasons.begin(), LeftOutReasons.end(), reason) == LeftOutReasons.end())
                LeftOutReasons.push_back(reason);
        }
    }
    CopyRolandPart(advanced, basic, true);
}

void CopyRolandPart(std::uint8_t sourcePart, std::uint8_t destinationPart, bool pairFlag) {
    const bool sourceMain = sourcePart >= 2 && sourcePart <= 5;
    for (std::uint8_t c = 0; c < 3; ++c) {
        for (std::uint8_t t = 0; t < 8; ++t) {
            if (pairFlag && SeparateTracks != 0 && sourceMain && t == 2) break;
            CopyRolandTrack(sourcePart, static_cast<std::uint8_t>(8 * c + t), destinationPart,
                            static_cast<std::uint8_t>(8 * c + t));
        }
    }
    if (pairFlag && destinationPart % 2 == 0 && destinationPart >= 2 && destinationPart <= 5) {
        for (std::uint8_t c = 0; c < 3; ++c)
            for (std::uint8_t t = 4; t <= 7; ++t) {
                const auto s = static_cast<std::uint8_t>(8 * c + t);
                CopyRolandTrack(destinationPart, s, destinationPart, s, true);
            }
    }
    CopyRolandPartMeasure(sourcePart, destinationPart);
}

std::ptrdiff_t RolandProgramAtFirstNote(std::span<const MidiEvent> events) {
    std::ptrdiff_t last = -1;   // the last program change up to the first note's tick
    std::optional<std::int32_t> noteTick;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MidiEvent& e = events[i];
        if (IsEndMarker(e)) break;
        if (noteTick && e.Time > *noteTick) break;
        if (IsProgram(e)) {
            last = static_cast<std::ptrdiff_t>(i);
        } else if ((e.Status & 0xF0) == 0x90 && !noteTick) {
            // A note before any program change plays no sound of the track's own.
            if (last < 0) break;
            noteTick = e.Time;
        }
    }
    if (noteTick && last >= 0) return last;
    // No note, or a note before any program change: the track's first program change.
    for (std::size_t i = 0; i < events.size() && !IsEndMarker(events[i]); ++i)
        if (IsProgram(events[i])) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::int32_t GetRolandEditorSound(std::uint8_t part, std::uint8_t slot) {
    if (!StyleHeaders.Contains(part, slot)) return -1;
    // A track whose sound comes without a bank select (no variation, no selector: a track
    // without a program change of its own) plays the program's capital tone, variation 0 of
    // the first selector, as the keyboard does; its name is that tone's.
    TrackHeader h = StyleHeaders(part, slot);
    h.BankSelectMsb = std::max<std::int16_t>(h.BankSelectMsb, 0);
    h.BankSelectLsb = std::max<std::int16_t>(h.BankSelectLsb, 0);
    std::int32_t key = h.BankSelectLsb * 32768 + h.BankSelectMsb * 128 + (h.Sound & 127);
    if (slot % 8 == 0) key += 32640;
    return FindRolandSoundIndex(key);
}

void SortRolandTracks(bool quiet, std::uint8_t) {
    const RolandSoundListHeld soundList;
    const auto done = [quiet] {
        if (!quiet) Host().feedback->Beep();
        SetMousePointer(0);
        ShowStatus(-1);
    };
    if (!quiet && ShowMessage(32, MessageTexts[157], 1, 4) != 6) return done();
    const std::size_t listSize = SoundList.size();
    std::vector<std::int32_t> counts(listSize, 0);
    std::vector<std::int32_t> sounds(12 * 24, -1);
    const auto at = [&](int p, int c, int t) -> std::int32_t& { return sounds[static_cast<std::size_t>(p * 24 + c * 8 + t)]; };
    SetMousePointer(11);
    const int parts = std::min<int>(DestinationPartCount, 12);
    const int groups = std::min<int>(ChordGroups, 3);
    for (int p = 0; p < parts; ++p)
        for (int c = 0; c < groups; ++c)
            for (int t = 2; t <= 7; ++t) {
                const auto s = static_cast<std::uint8_t>(8 * c + t);
                if (TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), s)) continue;
                const std::int32_t index = GetRolandEditorSound(static_cast<std::uint8_t>(p), s);
                at(p, c, t) = index;
                if (index >= 0 && static_cast<std::size_t>(index) < listSize) counts[static_cast<std::size_t>(index)] += p >= 2 && p <= 5 ? 2 : 1;
            }
    std::array<std::int32_t, 8> top;
    top.fill(-1);
    for (int i = 2; i <= 7; ++i) {
        std::size_t best = 0;
        for (std::size_t k = 0; k + 1 < listSize; ++k)
            if (counts[k] > counts[best]) best = k;
        if (listSize > 0 && counts[best] > 0) {
            top[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(best);
            counts[best] = 0;
        }
    }
    const auto sortKey = [](std::int32_t index) { return GetRolandSoundKey(index) % 32768; };
    for (int i = 2; i <= 7 && top[static_cast<std::size_t>(i)] != -1; ++i) top[static_cast<std::size_t>(i)] = sortKey(top[static_cast<std::size_t>(i)]);
    for (std::int32_t& s : sounds)
        if (s != -1) s = sortKey(s);
    for (int i = 2; i <= 7 && top[static_cast<std::size_t>(i)] != -1; ++i)
        for (int j = 2; j <= 7; ++j)
            for (int c = 0; c < groups; ++c)
                for (int p = 0; p < parts; ++p)
                    if (at(p, c, j) == top[static_cast<std::size_t>(i)] && j != i) {
                        CopyRolandTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(8 * c + j),
                                        static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(8 * c + i), false, true);
                        std::swap(at(p, c, j), at(p, c, i));
                    }
    for (int l = 0; l < parts; ++l)
        for (int c = 0; c < groups; ++c)
            for (int i = 2; i <= 7; ++i) {
                const std::int32_t here = at(l, c, i);
                const std::int32_t topI = top[static_cast<std::size_t>(i)];
                if (here == -1 || here % 128 == (topI == -1 ? 127 : topI % 128)) continue;
                for (int j = 2; j <= 7; ++j) {
                    if (j == i) continue;
                    const std::int32_t there = at(l, c, j);
                    const std::int32_t topJ = top[static_cast<std::size_t>(j)];
                    if (!(there == -1 || there == here)) continue;
                    if (!(there != topJ || topJ == -1)) continue;
                    bool free = true;
                    for (int p = 1; p < parts && free; ++p) free = at(p, c, j) == -1 || at(p, c, j) == here;
                    if (!free) continue;
                    CopyRolandTrack(static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(8 * c + i),
                                    static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(8 * c + j), false, true);
                    std::swap(at(l, c, i), at(l, c, j));
                    break;
                }
            }
    done();
}

}  // namespace qv
