// The MIDI data and CASM chunk of an SFF file, and the CASM note rules: normalising a
// recorded note to C major and transposing a rendered track for playback.
#include <algorithm>
#include <cctype>
#include <string>

#include "common/error_log.h"

#include "common/strings.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "model/note_range.h"
#include "state/program_state.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

std::uint32_t U32BEAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return 0;
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

bool TagAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    if (at > bytes.size() || bytes.size() - at < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

std::string Bytes(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

std::string Number(std::uint64_t n) { return std::to_string(n); }

std::string Hex(std::uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(n));
    return text;
}

bool IsMeta(const MidiMetaEvent& m, std::uint8_t type) {
    return m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF && static_cast<std::uint8_t>(m.Text[1]) == type;
}

// The end of the track ends the last section after whole bars. The MIDI reader rounds it
// up to a whole bar counted from the file's start; a style whose sections are not all whole
// bars long would then grow its last section at every load, so the bars count from the
// last section's marker.
void SettleLastSectionEnd() {
    if (BarTicks <= 0) return;
    std::int64_t end = -1;
    for (const MidiEvent& e : ParsedTrackEvents)
        if (e.Status == kEndMarkerStatus && !IsEndMarker(e)) end = std::max<std::int64_t>(end, e.Time);
    if (end < 0) return;
    std::int64_t marker = -1;
    MidiMetaEvent* endOfTrack = nullptr;
    for (MidiMetaEvent& m : MidiMetaEvents) {
        if (IsMeta(m, 0x06) && m.Time <= end) marker = std::max<std::int64_t>(marker, m.Time);
        if (IsMeta(m, 0x2F)) endOfTrack = &m;
    }
    if (marker < 0 || endOfTrack == nullptr || end <= marker) return;
    const std::int64_t settled = marker + ((end - marker - 1) / BarTicks + 1) * BarTicks;
    if (settled < endOfTrack->Time) endOfTrack->Time = static_cast<std::int32_t>(settled);
}

// Scaling a file's ticks to 192 a quarter can put an event that stands just before a marker
// onto the marker's tick, and the section that starts there would take it. Such an event
// goes one tick before the marker (a note keeps its end).
void KeepEventsBeforeTheirMarker(const std::vector<std::size_t>& counts, EventList& events) {
    std::size_t marker = 0;
    for (const MidiMetaEvent& m : MidiMetaEvents) {
        if (!IsMeta(m, 0x06)) continue;
        if (marker >= counts.size()) break;
        const std::size_t before = std::min(counts[marker++], events.size());
        if (m.Time <= 0) continue;
        for (std::size_t i = before; i-- > 0 && events[i].Time >= m.Time;) {
            MidiEvent& e = events[i];
            if (GetEventType(e.Status) == 9) SetNoteLength(e, NoteLength(e) + (e.Time - (m.Time - 1)));
            e.Time = m.Time - 1;
        }
    }
}

// The same at the end of the track: every event of the track stands before its End of
// Track, but one on the End of Track's own tick, or scaled onto it, would lie where the last
// section ends and so in no section. It goes one tick before that end (a note keeps its
// end), unless the last section is shorter than a tick.
void KeepEventsBeforeTheEnd(EventList& events) {
    std::int64_t end = -1;
    std::int64_t lastMarker = -1;
    for (const MidiMetaEvent& m : MidiMetaEvents) {
        if (IsMeta(m, 0x2F)) end = m.Time;
        if (IsMeta(m, 0x06)) lastMarker = std::max<std::int64_t>(lastMarker, m.Time);
    }
    if (end <= 0 || end - 1 < lastMarker) return;
    for (std::size_t i = events.size(); i-- > 0 && events[i].Time >= end;) {
        MidiEvent& e = events[i];
        if (GetEventType(e.Status) == 9) SetNoteLength(e, NoteLength(e) + static_cast<std::int32_t>(e.Time - (end - 1)));
        e.Time = static_cast<std::int32_t>(end - 1);
    }
}

}  // namespace

std::int32_t ReadSffMidiData(std::span<const std::uint8_t> file) {
    ParsedTrackEvents.assign(11, MidiEvent{});
    MidiMetaEvents.assign(11, MidiMetaEvent{});
    MidifileFailure failure;
    MidiTrackLayout layout;
    const std::int32_t position =
        ParseMidifile(file, ParsedTrackEvents, MidiMetaEvents, false, failure, ListGrowth::Growable, &layout);
    if (layout.clampedValues > 0) LogError(MidifileClampLogText(CurrentFileName, layout));
    // The lists keep spare elements behind the last one written; a real record is never
    // empty, so the spare ones are dropped.
    while (!MidiMetaEvents.empty() && MidiMetaEvents.back().Text.empty()) MidiMetaEvents.pop_back();
    if (position < 0) {
        // Cut short or damaged inside its MIDI data: the user learns which file and why.
        ShowMessage(16, MessageTexts[201] + "|" + OwnFileName(CurrentFileName) + "|(" + MidifileDataErrorWords() + ")");
        LogError(MidifileErrorLogText(CurrentFileName, failure));
        ParsedTrackEvents.clear();
        SetEndMarker(ParsedTrackEvents, 0, 0);
        return -1;
    }
    // Styles saved by keyboards hold one track; files edited elsewhere may hold several.
    // The part reader walks one time-ordered list, so the tracks are merged.
    // The merged list takes the room the last read's list left behind.
    static EventList merged;
    merged.clear();
    merged.reserve(ParsedTrackEvents.size());
    for (const MidiTrackBlock& block : layout.blocks) {
        if (block.EventCount <= 0 || block.FirstEvent < 0) continue;
        const std::size_t first = static_cast<std::size_t>(block.FirstEvent);
        const std::size_t end = std::min(ParsedTrackEvents.size(), first + static_cast<std::size_t>(block.EventCount));
        for (std::size_t i = first; i < end; ++i)
            if (!IsEndMarker(ParsedTrackEvents[i]) && ParsedTrackEvents[i].Status != kEndMarkerStatus)
                merged.push_back(ParsedTrackEvents[i]);
    }
    if (layout.blocks.size() > 1) {
        std::stable_sort(merged.begin(), merged.end(),
                         [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
        std::stable_sort(MidiMetaEvents.begin(), MidiMetaEvents.end(),
                         [](const MidiMetaEvent& a, const MidiMetaEvent& b) { return a.Time < b.Time; });
    }
    if (layout.blocks.size() == 1) {
        SettleLastSectionEnd();
        const std::uint32_t division = file.size() >= 14 ? (std::uint32_t{file[12]} << 8) | file[13] : 192;
        if (division != static_cast<std::uint32_t>(TicksPerQuarter)) KeepEventsBeforeTheirMarker(layout.eventsBeforeMarkers, merged);
        KeepEventsBeforeTheEnd(merged);
    }
    SetEndMarker(merged, static_cast<std::int32_t>(merged.size()), 0);
    ParsedTrackEvents.swap(merged);
    return position;
}

bool SffHasFourVariations(const std::vector<MidiMetaEvent>& metaEvents) {
    return std::any_of(metaEvents.begin(), metaEvents.end(),
                       [](const MidiMetaEvent& m) { return UpperAscii(m.Text).find("MAIN C") != std::string::npos; });
}

bool ParseSffCasm(std::span<const std::uint8_t> file, std::int32_t position, SffCasmData& data) {
    data = SffCasmData{};
    if (position < 0 || static_cast<std::size_t>(position) > file.size() || file.size() - position < 8) {
        data.failure = "no CASM chunk head at " + Hex(position < 0 ? 0 : static_cast<std::uint64_t>(position));
        return false;
    }
    const std::size_t start = static_cast<std::size_t>(position);
    // Styles without channel rules may carry other sections (one-touch settings, a music
    // database) right behind the MIDI data: no CASM blocks then, and the sections are kept.
    if (!TagAt(file, start, kTagCasm)) {
        data.trailerFound = true;
        data.trailer = Bytes(file, start, file.size());
        return true;
    }
    const std::uint64_t length = U32BEAt(file, start + 4);
    if (length > file.size() - start - 8) {
        data.failure = "CASM chunk at " + Hex(start) + " claims " + Number(length) + " bytes, " +
                       Number(file.size() - start - 8) + " left";
        return false;
    }
    data.casmLength = static_cast<std::int32_t>(length & 0x7FFFFFFF);
    const std::size_t casmEnd = start + 8 + static_cast<std::size_t>(length);
    // Each block eats at least its 8-byte head, so the walk ends.
    std::size_t at = start + 8;
    while (at < casmEnd) {
        if (casmEnd - at < 8) {
            data.failure = "CSEG head at " + Hex(at) + " cut by the end of the CASM chunk";
            return false;
        }
        const std::uint64_t n = U32BEAt(file, at + 4);
        if (n > kMaxCasmBlockBytes) {
            data.failure = "CSEG at " + Hex(at) + " claims " + Number(n) + " bytes, more than " +
                           Number(kMaxCasmBlockBytes);
            return false;
        }
        if (n > casmEnd - at - 8) {
            data.failure = "CSEG at " + Hex(at) + " claims " + Number(n) + " bytes, " + Number(casmEnd - at - 8) +
                           " left in the CASM chunk";
            return false;
        }
        if (data.blocks.size() >= kMaxCasmBlocks) {
            data.failure = "more than " + Number(kMaxCasmBlocks) + " CSEG blocks";
            return false;
        }
        data.blocks.push_back(Bytes(file, at + 8, at + 8 + static_cast<std::size_t>(n)));
        at += 8 + static_cast<std::size_t>(n);
    }
    // What follows the CASM chunk (one-touch settings, a music database, chunks of newer
    // keyboards) is kept as it stands, to the end of the file, and written back behind the
    // CASM chunk of a save.
    if (at < file.size()) {
        data.trailerFound = true;
        data.trailer = Bytes(file, at, file.size());
    }
    return true;
}

std::int32_t ReadSffCasm(std::int32_t& position) {
    SffCasmData data;
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize < 0 ? 0 : static_cast<std::size_t>(FileSize));
    if (!ParseSffCasm(std::span<const std::uint8_t>(FileBuffer.data(), size), position, data)) {
        LogError("SFF file " + CurrentFileName + ": " + data.failure);
        return -1;
    }
    CasmBlocks = std::move(data.blocks);
    CasmBlockCount = static_cast<std::uint8_t>(CasmBlocks.size());
    CasmLength = data.casmLength;
    if (data.trailerFound) SffTrailer = std::move(data.trailer);
    return CasmBlockCount;
}

std::uint8_t NormalizeChordTypeNote(const CasmRecord& record, std::uint8_t note) {
    if (record.SourceChord >= kChordTypeNoteMoves.size()) return note;
    const int moved = note + kChordTypeNoteMoves[record.SourceChord][note % 12];
    // A move past either end of the MIDI range goes an octave the other way.
    if (moved < 0) return static_cast<std::uint8_t>(moved + 12);
    if (moved > 127) return static_cast<std::uint8_t>(moved - 12);
    return static_cast<std::uint8_t>(moved);
}

std::uint8_t NormalizeSffNote(std::uint8_t& note, const CasmRecord& record) {
    int n = note;
    const int root = record.SourceRoot;
    // Roots above 11 are not keys; they are taken modulo 12.
    const int r = root % 12;
    if (r != 0) n = r <= 6 ? n - r : n + (12 - r);
    while (n < 0) n += 12;
    while (n > 127) n -= 12;
    note = static_cast<std::uint8_t>(n);
    if (record.NTT >= 1 && record.NTT <= 3) note = NormalizeChordTypeNote(record, note);
    // Limits beyond 127 are taken as 127, and a low limit above the high one is ignored.
    const std::uint8_t high = std::min<std::uint8_t>(record.NoteHighLimit, 127);
    const std::uint8_t low = record.NoteLowLimit > high ? 0 : record.NoteLowLimit;
    FoldNoteIntoRange(low, high, note);
    return note;
}

int PlayedSffNote(std::uint8_t stored, const CasmRecord& record, std::uint8_t chordType) {
    std::uint8_t note = stored;
    NormalizeSffNote(note, record);
    int n = note;
    if (IsRhythmChannel(record.DestChannel)) return n;
    if (chordType == 1 && n % 12 == 4 && !(record.NTR != 0 && record.NTT == 0)) n -= 1;
    if (chordType == 2 && n % 12 == 0 && n > 48 && record.NTT != 0) n -= 2;
    return n;
}

void ApplyCasmToPlayPart(std::uint8_t workPart, std::uint8_t stylePart, std::uint8_t chordType, std::uint8_t trackRow,
                         std::uint8_t key) {
    const CasmRecord* record = CasmRecordAt(stylePart, trackRow);
    if (record == nullptr || !TmpHeaders.Contains(workPart, 0)) return;
    const TrackHeader& header = TmpHeaders(workPart, 0);
    if (header.FirstEvent < 0 || header.EventCount <= 0) return;
    const std::size_t first = static_cast<std::size_t>(header.FirstEvent);
    const std::size_t end = std::min(TmpEvents.size(), first + static_cast<std::size_t>(header.EventCount));
    const bool rhythm = IsRhythmChannel(record->DestChannel);
    for (std::size_t i = first; i < end; ++i) {
        MidiEvent& e = TmpEvents[i];
        if (IsEndMarker(e)) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type != 8 && type != 9) continue;
        int n = PlayedSffNote(e.Data1, *record, chordType);
        if (key != 0 && key < 12 && !rhythm) n += key > record->HighKey ? key - 12 : key;
        // A move past the MIDI range takes the note an octave back.
        while (n > 127) n -= 12;
        while (n < 0) n += 12;
        e.Data1 = static_cast<std::uint8_t>(n);
    }
}

}  // namespace qv
