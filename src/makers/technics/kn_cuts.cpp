// What a KN style loses to fit the keyboard: a part longer than a composer holds keeps its
// first bars, and the compression of an oversized set cuts long tracks. Every cut is recorded
// (composer, track, lengths, notes), and the user is told from that record.
#include <algorithm>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/strings.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace qv {

// Keeps one shared list of cuts, of two kinds, and words it for the user. FitKnComposerLength
// drops the events past the kept bars through CutKnComposerTrack, lowers the stored lengths and
// appends a ComposerBars record; the compression reports its cuts through RecordKnTrackCut as
// Memory records. KnCutsText words one kind at a time from the message texts, and
// TellKnComposerBarsCuts shows the ComposerBars kind and then forgets it. KnTooBigText does not
// use the list: it names the largest composers from the encoded track strings and their share map.
std::vector<KnCut> KnCuts;

namespace {

// An index past the loaded texts gives an empty string instead of a read out of range.
std::string Text(std::size_t n) { return n < MessageTexts.size() ? MessageTexts[n] : std::string(); }

// The text with %1, %2 … replaced by the values, in order.
std::string Filled(std::string text, const std::vector<std::string>& values) {
    // The highest number goes first, because a search for %1 would also hit the start of %10. The
    // search resumes behind the inserted value, so a value that holds its own mark cannot loop
    // forever.
    for (std::size_t i = values.size(); i-- > 0;) {
        const std::string mark = "%" + std::to_string(i + 1);
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size()))
            text.replace(at, mark.size(), values[i]);
    }
    return text;
}

// Falls back to the global BarTicks when the column has no time signature row or its entry gives
// no positive length.
std::int32_t BarTicksOf(int column) {
    const std::int32_t bar = ComposerParaTable.Contains(column, kKnRowTimeSignature)
                                 ? KnBarTicks(ComposerParaTable.At(column, kKnRowTimeSignature))
                                 : 0;
    return bar > 0 ? bar : BarTicks;
}

// Whole bars, rounded down: 1000 ticks at 384 a bar tell 2.
std::string Bars(std::int32_t ticks, std::int32_t bar) { return std::to_string(bar > 0 ? ticks / bar : 0); }

}  // namespace

// Rebuilds the track in up to three chord groups from the events before keptTicks; an event
// exactly at keptTicks goes. The result sums the dropped notes of these groups, so a note dropped
// in three groups counts three times.
std::int64_t CutKnComposerTrack(int column, int track, std::int32_t keptTicks) {
    std::int64_t notes = 0;
    for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g) {
        const int slot = g * TracksPerChord + track;
        if (track < 0 || track >= TracksPerChord || !StyleHeaders.Contains(column, slot)) continue;
        const TrackHeader& h = StyleHeaders(column, slot);
        if (h.EventCount < 2 || h.FirstEvent < 0) continue;
        EventList kept;
        std::int64_t dropped = 0;
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
            if (at >= StyleEvents.size()) break;
            const MidiEvent& e = StyleEvents[at];
            // End markers stay whatever their time, so the shortened track keeps its end. A
            // note-on with velocity 0 is a note-off in MIDI and does not count as a lost note.
            if (!IsEndMarker(e) && e.Time >= keptTicks) {
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) ++notes;
                ++dropped;
                continue;
            }
            kept.push_back(e);
        }
        // A track that lost nothing is not written again.
        if (dropped == 0) continue;
        PutStyleTrack(kept, static_cast<std::int32_t>(kept.size()), static_cast<std::uint8_t>(column),
                      static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(track));
    }
    return notes;
}

// The row stores the bars less one, hence the + 1 here and the - 1 when it is written back. A part
// that fits returns early, so a second call changes nothing and adds no record.
void FitKnComposerLength(int column) {
    if (!ComposerParaTable.Contains(column, kKnRowBars)) return;
    const int bars = ComposerParaTable.At(column, kKnRowBars) + 1;
    if (bars <= kKnMaxComposerBars) return;
    // A pattern of 2n bars mostly plays two phrases of n: the part keeps its first half, as
    // often as it needs to fit.
    int keptBars = bars;
    while (keptBars > kKnMaxComposerBars) keptBars /= 2;
    // Halving rounds down: if a composer held 16 bars, 50 would go to 25 and then 12, and at 384
    // ticks a bar 4608 ticks would be kept.
    const std::int32_t bar = BarTicksOf(column);
    const std::int32_t kept = keptBars * bar;
    std::int64_t notes = 0;
    for (int t = 0; t < std::min<int>(TracksPerChord, 5); ++t) notes += CutKnComposerTrack(column, t, kept);
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
        if (!StyleHeaders.Contains(column, slot)) continue;
        StyleHeaders(column, slot).LengthBars = static_cast<std::int16_t>(keptBars);
        StyleHeaders(column, slot).LengthTicks = kept;
    }
    ComposerParaTable.At(column, kKnRowBars) = static_cast<std::uint8_t>(keptBars - 1);
    // Track -1 marks a record for the whole part rather than one track.
    KnCuts.push_back({KnCut::Why::ComposerBars, column, -1, bars * bar, kept, notes});
    LogError("FitKnComposerLength: part " + std::to_string(column) + " of " + std::to_string(bars) +
             " bars keeps its first " + std::to_string(keptBars) + " bars (" + std::to_string(kept) +
             " ticks; a composer holds " + std::to_string(kKnMaxComposerBars) + "); " + std::to_string(notes) +
             " notes left out");
}

// Keeps one Memory record per column and track, since a track can be cut in several rounds. The
// first fromTicks stays and the shortest keptTicks wins: 3072 to 1536, then 1536 to 768, reads as
// 3072 to 768.
void RecordKnTrackCut(int column, int track, std::int32_t fromTicks, std::int32_t keptTicks, std::int64_t notes) {
    for (KnCut& cut : KnCuts)
        if (cut.why == KnCut::Why::Memory && cut.column == column && cut.track == track) {
            cut.keptTicks = std::min(cut.keptTicks, keptTicks);
            cut.notes += notes;
            return;
        }
    KnCuts.push_back({KnCut::Why::Memory, column, track, fromTicks, keptTicks, notes});
}

// Memory records with track -1 get no line of their own, though their notes enter the total.
// Tracks are told counting from 1.
std::string KnCutsText(KnCut::Why why) {
    std::string text;
    std::int64_t notes = 0;
    for (const KnCut& cut : KnCuts) {
        if (cut.why != why) continue;
        const std::int32_t bar = BarTicksOf(cut.column);
        const std::string name = TrimBlanks(ComposerColumnName(cut.column));
        notes += cut.notes;
        if (why == KnCut::Why::ComposerBars) {
            text += "|" + Filled(Text(kKnTextComposerBarsCut),
                                 {name, Bars(cut.keptTicks, bar), Bars(cut.fromTicks, bar), std::to_string(cut.notes)});
        } else if (cut.track >= 0) {
            text += "|" + Filled(Text(kKnTextTrackCut), {name, std::to_string(cut.track + 1), Bars(cut.keptTicks, bar),
                                                          Bars(cut.fromTicks, bar), std::to_string(cut.notes)});
        }
    }
    // Without a single line there is no heading either; callers can take an empty text as nothing
    // to tell.
    if (text.empty()) return text;
    if (why == KnCut::Why::ComposerBars)
        return Filled(Text(kKnTextComposerBars), {std::to_string(kKnMaxComposerBars)}) + text;
    return "|" + Filled(Text(kKnTextMemoryCuts), {std::to_string(notes)}) + text;
}

std::string KnTooBigText(std::int32_t blocks, std::int32_t limit) {
    const KnWriterModel m = KnWriterModelOf(DestinationModel);
    // The payload divides the string sizes below, so zero must not get past here.
    if (m.payload <= 0) return {};
    // The count only settles which tracks share another's blocks: the blocks told are those
    // the refusing count found.
    CountKnComposerBlocks(0, m.payload, limit);
    // The composers by the blocks of their own tracks (a track that shares another's blocks
    // takes none), the most first; the first three are named.
    std::vector<std::pair<std::int32_t, int>> byComposer;
    for (int p = 0; p < m.composers; ++p) {
        std::int32_t own = 0;
        for (int t = 0; t < 5; ++t) {
            const auto i = static_cast<std::size_t>(p + 30 * t);
            // The two tables are laid out differently: composer 2, track 3 is entry 13 in the
            // share map but string 92. A negative entry means the track shares no other's blocks.
            if (KnTrackShareMap[static_cast<std::size_t>(p * 5 + t)] < 0)
                own += static_cast<std::int32_t>(KnTrackStrings[i].size()) / m.payload;
        }
        byComposer.emplace_back(own, p);
    }
    // The stable sort leaves composers with equal block counts in their original order.
    std::stable_sort(byComposer.begin(), byComposer.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string most;
    for (std::size_t i = 0; i < byComposer.size() && i < 3; ++i) {
        if (!most.empty()) most += ", ";
        most += TrimBlanks(ComposerColumnName(KnComposerSlot(byComposer[i].second))) + " (" +
                std::to_string(byComposer[i].first) + ")";
    }
    return "|" + Filled(Text(kKnTextTooBig), {std::to_string(blocks), std::to_string(limit), std::to_string(blocks - limit), most});
}

void TellKnComposerBarsCuts() {
    const std::string text = KnCutsText(KnCut::Why::ComposerBars);
    // The text is built before the records go; erasing them keeps a later call from telling the
    // same cuts again. Memory records stay.
    std::erase_if(KnCuts, [](const KnCut& cut) { return cut.why == KnCut::Why::ComposerBars; });
    if (!text.empty()) ShowMessage(48, text);
}

}  // namespace qv
