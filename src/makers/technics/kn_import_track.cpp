// One composer of an imported KN file as one part of the import buffer: the block chain of
// each track gathered, its codes read into events for the three chord groups (the minor and
// seventh notes from the alteration bytes), the part's length from its last event.
#include <algorithm>

#include "common/bytes.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

// Where a model's note data lies and how its blocks chain.
struct ChainLayout {
    std::size_t dataAt;
    std::size_t blockBytes;
    std::size_t nextAt;
    bool wideNext;
    std::size_t payloadAt;
    std::size_t payloadBytes;
    std::int32_t last;
};

ChainLayout ChainOf(std::uint8_t model) {
    const std::size_t dataAt = static_cast<std::size_t>(KnComposerLayoutOf(model).NoteDataAt());
    if (IsOlderKn(model))
        return {dataAt, kKnOlderBlockBytes, kKnOlderNextAt, false, kKnOlderPayloadAt, kKnOlderPayloadBytes, kKnOlderLastBlock};
    return {dataAt, kKnNewerBlockBytes, kKnNewerNextAt, true, kKnNewerPayloadAt, kKnNewerPayloadBytes, kKnNewerLastBlock};
}

// Operand bytes of a code, the code included; 0 for a code that takes the length of the one
// before it.
int CodeLength(std::uint8_t x) {
    if (x == 0x80) return 4;
    if (x == 0x85 || x == 0x86) return 2;
    if (x < 0x90 || x >= 0xE0) return 1;
    if (x == 0x90 || x == 0x98) return 6;
    if (x == 0x91) return 8;
    if (x <= 0xAF) return 0;
    if (x <= 0xBF) return 6;
    if (x <= 0xCF) return 5;
    return 3;
}

std::uint8_t RecordByte(std::uint8_t part, std::size_t offset) {
    const std::size_t at = kKnImportRecordBytes * part + offset;
    return at < WorkBuffer.size() ? WorkBuffer[at] : 0;
}

// Reused between parts, so that reading part after part does not allocate anew.
EventList& TrackEvents() {
    static EventList list;
    return list;
}

std::vector<std::uint8_t>& GatheredData() {
    static std::vector<std::uint8_t> data;
    return data;
}

}  // namespace

bool GatherKnComposerTrack(std::uint8_t part, std::uint8_t track, std::vector<std::uint8_t>& data) {
    data.clear();
    const ChainLayout c = ChainOf(FileModel);
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize > 0 ? static_cast<std::size_t>(FileSize) : 0);
    const std::size_t word = track == 0 ? 0 : 2 * (static_cast<std::size_t>(track) + 1);
    std::int32_t block = RecordByte(part, word) + 256 * RecordByte(part, word + 1);
    // The blocks met so far; kept between calls, so that gathering track after track does
    // not allocate anew.
    static std::vector<std::int32_t> visited;
    visited.clear();
    while (true) {
        const std::size_t start = c.dataAt + c.blockBytes * static_cast<std::size_t>(block);
        // A block outside the file, a block met before or too long a chain: damaged data.
        if (start + c.blockBytes > size || visited.size() >= static_cast<std::size_t>(kKnImportChainBlocks) ||
            std::find(visited.begin(), visited.end(), block) != visited.end())
            return false;
        visited.push_back(block);
        const std::int32_t next = c.wideNext ? FileBuffer[start + c.nextAt] + 256 * FileBuffer[start + c.nextAt + 1]
                                             : FileBuffer[start + c.nextAt];
        const auto from = FileBuffer.begin() + static_cast<std::ptrdiff_t>(start + c.payloadAt);
        data.insert(data.end(), from, from + static_cast<std::ptrdiff_t>(c.payloadBytes));
        if (next >= c.last) return true;
        block = next;
    }
}

std::int32_t DecodeKnImportTrack(std::vector<std::uint8_t>& data, EventList& events, std::uint8_t part,
                                 std::uint8_t chordGroup, std::uint8_t track) {
    const std::uint8_t model = FileModel;
    const std::uint8_t b = RecordByte(part, 24 + 8 * static_cast<std::size_t>(track));
    const std::uint8_t c = RecordByte(part, 25 + 8 * static_cast<std::size_t>(track));
    const std::uint8_t program = b & 127;
    std::uint8_t bank = static_cast<std::uint8_t>(16 * (model == kKn800 ? (c & 1) : (c & 7)));
    if (b > 127) bank = 127;
    const bool drums = track == 0;
    const bool userKit = drums && IsNewestKn(model) && bank == 96;
    if (drums) bank = 127;
    // Notes 120 and above of programs 20-31 are not played.
    const bool dropHigh = bank < 127 && program >= 20 && program <= 31;

    std::int32_t n = 0;
    SetEvent(events, n++, 0, 0xC0, static_cast<std::uint8_t>(drums ? program + 112 : program),
             static_cast<std::uint8_t>(drums || bank == 127 ? 1 : 0), 0, bank);
    SetEvent(events, n++, 0, 0xB0, 7, KnPanelVolumes[track < 5 ? track : 0]);

    bool notes = false;
    int lastBend = -1;
    int lastLength = 0;
    std::int32_t beat = 0;
    std::size_t p = 0;
    const std::int32_t room = kKnImportTrackEvents - 1;
    while (p < data.size() && n < room) {
        const std::uint8_t x = data[p];
        int length = CodeLength(x);
        if (length == 0) length = lastLength;
        // A repeat of the code before as the first code has no length: the track ends there.
        if (length == 0) break;
        lastLength = length;
        // A code whose operands run past the gathered data ends the track.
        if (p + static_cast<std::size_t>(length) > data.size()) break;
        const std::uint8_t* d = &data[p];
        // Codes 0x90-0xDF carry their offset from the beat in 2-tick steps.
        const std::int32_t time = length > 1 ? beat + 2 * d[1] : beat;
        if (x == 0x81) {
            beat += 192;
        } else if (x == 0x90 || x == 0x91 || x == 0x98) {
            if (userKit && UserSoundsLoaded != 0) MapTechnicsMemorySound(data[p + 2], 0, true);
            int note = d[2];
            const std::uint8_t velocity = d[3];
            if (x == 0x91 && chordGroup > 0) {
                const std::uint8_t alteration = chordGroup == 1 ? d[7] : d[6];
                note += (alteration & 0x10 ? -1 : 1) * (alteration & 15);
            }
            note = std::clamp(note, 0, 127);
            const std::int32_t ticks = std::min<std::int32_t>(192 * d[5] + 2 * d[4], 32767);
            if (!(dropHigh && note >= 120)) {
                SetEvent(events, n++, time, 0x90, static_cast<std::uint8_t>(note), velocity, 0,
                         static_cast<std::int16_t>(ticks));
                notes = true;
            }
        } else if (x == 0xD1 || x == 0xD3) {
            SetEvent(events, n++, time, 0xB0, x == 0xD1 ? 1 : 64, d[2]);
        } else if (x == 0xD2) {
            const int range = KnPitchBendRange == 0 ? 2 : KnPitchBendRange;
            const int value = Clamp((d[2] - 64) * range * 3 + 64);
            if (value != lastBend) {
                SetEvent(events, n++, time, 0xE0, 0, static_cast<std::uint8_t>(value));
                lastBend = value;
            }
        }
        p += static_cast<std::size_t>(length);
        if (p < data.size() && (data[p] == 0x82 || data[p] == 0x83)) break;
    }
    if (userKit) events[0].Data1 = 112;
    return notes ? n : 0;
}

void TakeKnPartTimeSignature(std::uint8_t part) {
    SetTechnicsSourceTimeSignature(part);
    SourceTimeSignature.BeatCount = static_cast<std::uint8_t>(SourceTimeSignature.Numerator - 1);
    BarTicks = GetBarTicks(SourceTimeSignature);
}

bool ReadKnImportPart(std::uint8_t part) {
    TakeKnPartTimeSignature(part);
    // A bar length the signature cannot give is taken as 4/4.
    const std::int32_t barTicks = BarTicks > 0 ? BarTicks : 768;

    EventList& events = TrackEvents();
    std::vector<std::uint8_t>& data = GatheredData();
    for (std::uint8_t g = 0; g < ImpChordGroups; ++g) {
        for (int t = 0; t < ImpTrackStride; ++t) {
            const int slot = g * ImpTrackStride + t;
            if (!ImpHeaders.Contains(part, slot)) return false;
            TrackHeader& h = ImpHeaders(part, slot);
            h.LengthTicks = 0;
            h.LengthBars = 0;
            std::int32_t count = 0;
            if (t < ImpTracksPerChord && t < 5) {
                const auto track = static_cast<std::uint8_t>(t);
                // Gathered afresh for every chord group: a user kit rewrites the note bytes.
                if (!GatherKnComposerTrack(part, track, data)) {
                    ShowMessage(48, MessageTexts[201] + "|" + GetFileName(CurrentFileName) + "|(note data of a track)");
                    return false;
                }
                count = DecodeKnImportTrack(data, events, part, g, track);
                h.ModelParam = static_cast<std::uint8_t>((RecordByte(part, 29 + 8 * static_cast<std::size_t>(t)) + 11) % 12);
                h.Volume = KnPanelVolumes[track];
            }
            // An empty track over one that the emptied buffer left empty changes nothing.
            if (count == 0 && h.EventCount == 1 && h.FirstEvent >= 0 &&
                static_cast<std::size_t>(h.FirstEvent) < ImpEvents.size() && IsEndMarker(ImpEvents[static_cast<std::size_t>(h.FirstEvent)]))
                continue;
            SetEndMarker(events, count, static_cast<std::uint8_t>(slot));
            if (!PutImpTrack(events, count + 1, part, g, static_cast<std::uint8_t>(t))) return false;
        }
    }
    const std::int32_t end = GetTrackEndTime(ImpData, part, 0, kAllTracks, true);
    const std::int32_t bars = std::max<std::int32_t>((end - 16) / barTicks + 1, (RecordByte(part, 13) & 127) + 1);
    for (std::uint8_t g = 0; g < ImpChordGroups; ++g) {
        for (int t = 0; t < ImpTrackStride; ++t) {
            TrackHeader& h = ImpHeaders(part, g * ImpTrackStride + t);
            h.LengthBars = static_cast<std::int16_t>(std::clamp<std::int32_t>(bars, 0, 32767));
            h.LengthTicks = bars * barTicks;
        }
    }
    for (int r = 0; r < 3 * ImpTrackStride; ++r)
        CleanTrackNotes(ImpData, part, static_cast<std::uint8_t>(r), r % ImpTrackStride == 0 ? kTrue : kFalse);
    return CheckImpStructure();
}

}  // namespace qv
