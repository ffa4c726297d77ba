// Kawai tracks to and from the GS form: drum kits, sounds and their banks, the GM2 bank
// table, and the note shifts of the Kawai chord recognition.
#include <algorithm>
#include <set>
#include <utility>

#include "common/error_log.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "convert/channel_levels.h"
#include "convert/convert_state.h"
#include "convert/track_names.h"
#include "state/program_state.h"
#include "common/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {

namespace {

bool Of205() { return KawaiDeviceName.find("205") != std::string::npos; }

bool IsIntroOrEnding(std::uint8_t part) {
    return part == IntroParts[1] || part == IntroParts[2] || part == EndingParts[1] || part == EndingParts[2];
}

// Applies f to every event of a work-buffer track up to its end marker.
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

// The source-side converters: copy the track, change its program changes, store it in the
// work buffer (import buffer source) or back into the style buffer.
template <typename F>
void ConvertSourceTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F program) {
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool style = span.buffer->kind == BufferKind::Style;
    if (!style && span.buffer->kind != BufferKind::Imp) return;
    EventList list;
    list.reserve(static_cast<std::size_t>(span.count));
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent e = events[static_cast<std::size_t>(span.first + i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xC0) program(e);
        list.push_back(e);
        if (IsEndMarker(e)) break;
    }
    if (list.empty()) return;
    const auto n = static_cast<std::int32_t>(list.size());
    if (style) {
        PutStyleTrack(list, n, part, chordGroup, track);
    } else {
        if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(list, n, part, chordGroup, track);
    }
}

// The events of a style track up to its end marker (which is left out).
EventList StyleTrackEvents(std::uint8_t part, int slot) {
    EventList list;
    if (!StyleHeaders.Contains(part, slot)) return list;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int64_t i = 0; i < h.EventCount; ++i) {
        const std::int64_t at = std::int64_t{h.FirstEvent} + i;
        if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
        if (IsEndMarker(e)) break;
        list.push_back(e);
    }
    return list;
}

bool IsSoundingNote(const MidiEvent& e) { return (e.Status & 0xF0) == 0x90 && e.Data2 > 0; }

// The minor chord group of a part the file keeps in the major group only. For a minor chord
// the keyboard plays the major group's tracks, moved to the chord's tones: a note of the minor
// group is lost only where its track plays no note of the major group at its tick.
void LeaveOutMinorGroup(std::uint8_t part, std::uint8_t filePart) {
    const std::uint8_t source = filePart < PartAssignment.size() ? PartAssignment[filePart] : kUnusedPart;
    std::set<std::pair<std::int32_t, int>> major;   // tick, track
    for (int t = 0; t < TracksPerChord; ++t)
        for (const MidiEvent& e : StyleTrackEvents(part, t))
            if (IsSoundingNote(e)) major.emplace(e.Time, t);
    for (int t = 0; t < TracksPerChord; ++t) {
        const int slot = TracksPerChord + t;
        if (!StyleHeaders.Contains(part, slot)) continue;
        std::int32_t notes = 0;
        std::int32_t lost = 0;
        for (const MidiEvent& e : StyleTrackEvents(part, slot)) {
            if (!IsSoundingNote(e)) continue;
            ++notes;
            if (major.count({e.Time, t}) != 0) continue;
            ++lost;
            if (source != kUnusedPart) NotesWithoutTrack.Add(source, 1, e, part);
        }
        if (lost > 0)
            LogError("Kawai conversion: " + TrimBlanks(GetPartName(DestinationModel, filePart)) + ", " +
                     TrimBlanks(GetTrackName(DestinationModel, static_cast<std::uint8_t>(t))) +
                     ": the file keeps no minor chord group for the part; " + std::to_string(lost) + " of its " +
                     std::to_string(notes) +
                     " notes have no note of the track's major group at their tick and are left out [part " +
                     std::to_string(part) + ", chord group 1, track " + std::to_string(t) + "]");
        ClearStyleTrack(part, static_cast<std::uint8_t>(slot));
        // The settings of a track the file does not hold are those a load gives it.
        TrackHeader& h = StyleHeaders(part, slot);
        TrackHeader empty{};
        InitTrackHeader(empty);
        empty.FirstEvent = h.FirstEvent;
        empty.EventCount = h.EventCount;
        h = empty;
    }
}

// The start levels the track header has no byte for go into the track as controllers at its
// start, in the order and on the terms the save writes them there; the header keeps none.
void MoveStartLevelsIntoTrack(std::uint8_t part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return;
    TrackHeader& h = StyleHeaders(part, slot);
    const bool holdsEvents = h.EventCount >= 2;
    EventList events = StyleTrackEvents(part, slot);
    const auto startsWith = [&events](std::uint8_t number) {
        for (const MidiEvent& e : events) {
            if (e.Time != 0) break;
            if ((e.Status & 0xF0) == 0xB0 && e.Data1 == number) return true;
        }
        return false;
    };
    EventList start;
    for (const auto& [number, field] : {std::pair<std::uint8_t, std::int16_t TrackHeader::*>{11, &TrackHeader::Expression},
                                        {71, &TrackHeader::Resonance},
                                        {74, &TrackHeader::Brightness}}) {
        const std::int16_t value = h.*field;
        if (value < 0) continue;
        h.*field = -1;
        if (value > 127 || !holdsEvents || startsWith(number)) continue;
        MidiEvent e{};
        e.Status = 0xB0;
        e.Data1 = number;
        e.Data2 = static_cast<std::uint8_t>(value);
        start.push_back(e);
    }
    if (start.empty()) return;
    events.insert(events.begin(), start.begin(), start.end());
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(slot));
    PutStyleTrack(events, static_cast<std::int32_t>(events.size()), part, static_cast<std::uint8_t>(slot / TracksPerChord),
                  static_cast<std::uint8_t>(slot % TracksPerChord));
}

// The controllers of the levels a track plays at: volume, pan, expression, reverb, chorus,
// resonance, brightness, and the reset of all controllers that puts the expression back.
bool IsLevelController(const MidiEvent& e) {
    return SetsChannelLevel(e) || ((e.Status & 0xF0) == 0xB0 && (e.Data1 == 71 || e.Data1 == 74));
}

// The file counts item offsets in steps of 2 ticks, so a level set on an odd tick comes back
// on the tick before it. Behind a note of that tick (a pan or volume sweep whose first step
// follows the note by one tick) it would sound with the note from its start: the level goes
// one tick later instead, where the file keeps it behind the note, and the note starts with
// the level it had. A level at the track's last tick stays: the file has no step behind it.
void KeepLevelsBehindTheirNotes(std::uint8_t part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return;
    const std::int32_t length = StyleHeaders(part, slot).LengthTicks;
    EventList events = StyleTrackEvents(part, slot);
    const auto behindNote = [&events](std::size_t at) {
        const std::int32_t t = events[at].Time;
        for (std::size_t j = at; j > 0 && events[j - 1].Time >= t - 1; --j)
            if (events[j - 1].Time == t - 1 && IsSoundingNote(events[j - 1])) return true;
        return false;
    };
    std::vector<std::size_t> later;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::int32_t t = events[i].Time;
        if (t % 2 != 0 && t + 1 < length && IsLevelController(events[i]) && behindNote(i)) later.push_back(i);
    }
    if (later.empty()) return;
    for (const std::size_t i : later) ++events[i].Time;
    // Behind the events left on its tick, in front of those of the next tick (it came before
    // them), in the order the levels had.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(slot));
    PutStyleTrack(events, static_cast<std::int32_t>(events.size()), part, static_cast<std::uint8_t>(slot / TracksPerChord),
                  static_cast<std::uint8_t>(slot % TracksPerChord));
}

}  // namespace

void FinishKawaiConversion(std::uint8_t toConvertBank) {
    if (TracksPerChord <= 0) return;
    const int bank = DestinationPartCount * toConvertBank;
    for (int p = 0; p < DestinationPartCount; ++p) {
        const int index = p + bank;
        if (index > 255 || !StyleHeaders.Contains(index, 0)) continue;
        const auto part = static_cast<std::uint8_t>(index);
        const auto filePart = static_cast<std::uint8_t>(p);
        const bool converted = filePart < PartAssignment.size() && PartAssignment[filePart] != kUnusedPart;
        if (!converted) continue;
        if (KawaiPointerPosition(DestinationModel, filePart, 0, 1) < 0) LeaveOutMinorGroup(part, filePart);
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            MoveStartLevelsIntoTrack(part, slot);
            KeepLevelsBehindTheirNotes(part, slot);
        }
    }
}

std::int32_t MapKawaiGm2ToGs(std::int32_t program, std::int32_t bank, bool toGs) {
    if (bank == 0) return 0;
    const std::vector<std::uint8_t>& rows = ReplaceKawaiGm2Gs;
    // The scan ends at the row whose program byte is 255, or at the table's end.
    for (std::size_t at = 0; at + 2 < rows.size() && rows[at] != 255; at += 3) {
        if (rows[at] != program) continue;
        if (toGs && rows[at + 1] == bank) return rows[at + 2];
        if (!toGs && rows[at + 2] == bank) return rows[at + 1];
    }
    return 0;
}

std::int32_t FindKawaiSoundForGs(std::int32_t& key) {
    const std::int32_t program = key & 127;
    if (program == 28) key = 28;
    const bool msbColumn = Of205() && DestinationModel == kKawaiCpModel;
    std::int32_t index = FindKawaiSoundIndex(key, msbColumn);
    // Each retry drops bank bits, so the search ends after two steps at the latest (bank 9,
    // bank 8, bank 0). A program the list lacks even in bank 0 takes the list's first sound.
    for (int step = 0; index < 0 && step < 2; ++step) {
        const std::int32_t bank = (key / 128) & 255;
        key = bank % 8 != 0 ? (bank & 120) * 128 + program : program;
        index = FindKawaiSoundIndex(key, msbColumn);
    }
    if (index < 0) {
        for (std::size_t i = 0; i < SoundList.size(); ++i) {
            if (SoundList[i].find_first_not_of(' ') != std::string::npos) {
                index = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (index < 0) return program;   // no list at all: the GS program as it is
    }
    const std::string& line = SoundList[static_cast<std::size_t>(index)];
    return KawaiColumn(line, 1) + 128 * KawaiColumn(line, msbColumn ? 9 : 5);
}

void MapGmDrumTrackToKawai(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    ForTmpTrack(events, part, chordGroup, track, [](MidiEvent& e) {
        if ((e.Status & 0xF0) != 0xC0) return;
        // A kit the destination lacks would load back as the kit it plays.
        e.Data1 = static_cast<std::uint8_t>(KawaiKitOf(DestinationModel, MapGmKitToKawai(e.Data1 & 127)));
        e.Data2 = 0;
        e.LengthLow = 127;
    });
}

void MapGmSoundTrackToKawai(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                            std::uint8_t destinationPart, bool noShift) {
    const bool shift = !noShift && !IsIntroOrEnding(destinationPart);
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t kind = e.Status & 0xF0;
        if (kind == 0xC0) {
            std::int32_t key = e.Data2 * 128 + e.Data1;
            const std::int32_t k = FindKawaiSoundForGs(key);
            e.Data1 = static_cast<std::uint8_t>(k & 127);
            e.Data2 = static_cast<std::uint8_t>((k / 128) & 255);
            e.LengthLow = 0;
        } else if ((kind == 0x90 || kind == 0x80) && shift) {
            if (e.Data1 % 12 == 0 && e.Data1 > 48 && chordGroup == 0) --e.Data1;
            if (e.Data1 % 12 == 10) ++e.Data1;
        }
    });
}

void MapKawaiDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                       bool keepPrograms) {
    ConvertSourceTrack(events, part, chordGroup, track, [keepPrograms](MidiEvent& e) {
        if (keepPrograms) return;
        e.Status = 0xC0;
        e.Data1 = static_cast<std::uint8_t>(MapKawaiKitToGs(e.Data1) & 127);
        e.Data2 = 0;
        e.LengthLow = 0;
    });
}

void MapKawaiSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool keepPrograms) {
    ConvertSourceTrack(events, part, chordGroup, track, [keepPrograms](MidiEvent& e) {
        if (keepPrograms) return;
        const std::int32_t k = FoldKawaiBankToGs(e.Data2 * 128 + e.Data1);
        e.Status = 0xC0;
        e.Data1 = static_cast<std::uint8_t>(k & 127);
        e.Data2 = static_cast<std::uint8_t>((k / 128) & 127);
        e.LengthLow = 0;
    });
}

}  // namespace qv
