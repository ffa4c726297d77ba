// Kawai tracks to and from the GS form: drum kits, sounds and their banks, the GM2 bank
// table, and the note shifts of the Kawai chord recognition.
#include <algorithm>

#include "convert/convert_state.h"
#include "state/program_state.h"
#include "common/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "model/memory_manager.h"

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

}  // namespace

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
