// Fitting an oversized composer set into the keyboard's memory: identical tracks stored once,
// then long tracks cut to half their length (or one bar) until the set fits; and the memory
// info of a KN destination.
#include <algorithm>
#include <array>
#include <cstdio>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::int16_t kOk = 1;

int TreatedComposers() { return DestinationModel == kKn1000 || DestinationModel == kKn2000 ? 6 : 4; }

std::int32_t Payload() { return KnWriterModelOf(DestinationModel).payload; }

std::vector<std::uint8_t>& StringOf(int p, int t) { return KnTrackStrings[static_cast<std::size_t>(p + 30 * t)]; }

std::int32_t Count(std::int32_t limit) { return CountKnComposerBlocks(0, Payload(), limit); }

// The notes a composer track plays, every chord group.
std::int64_t TrackNotes(int column, int track) {
    std::int64_t notes = 0;
    for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g) {
        const int k = g * TracksPerChord + track;
        if (track >= TracksPerChord || !StyleHeaders.Contains(column, k)) continue;
        const TrackHeader& h = StyleHeaders(column, k);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
            if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) ++notes;
        }
    }
    return notes;
}

// The notes of every track of the treated composers, composer by composer.
std::vector<std::array<std::int64_t, 5>> TreatedNotes() {
    std::vector<std::array<std::int64_t, 5>> notes(static_cast<std::size_t>(TreatedComposers()));
    for (int p = 0; p < TreatedComposers(); ++p)
        for (int t = 0; t < 5; ++t) notes[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)] = TrackNotes(KnComposerSlot(p), t);
    return notes;
}

void MenuChecks() {
    if (TechnicsHooks.UpdateMenuChecks) TechnicsHooks.UpdateMenuChecks();
}

// Bytes of a code in the walk; 0 at the end of the track, -1 for "as the code before".
int WalkLength(std::uint8_t x) {
    if (x == 130 || x == 131) return 0;
    if (x == 128) return 4;
    if (x == 133 || x == 134) return 2;
    if (x == 144 || x == 152) return 6;
    if (x == 145) return 8;
    if (x >= 146 && x <= 175) return -1;
    if (x >= 176 && x <= 191) return 6;
    if (x == 192 || x == 193) return 6;  // a program change and its bank byte
    if (x >= 194 && x <= 207) return 5;
    if (x >= 208 && x <= 223) return 3;
    return 1;
}

// Walks a track string; stops after the step that brings the count to `stopAt` (never when
// negative) or at the end code. Returns the bytes walked; steps receives the steps counted.
std::size_t Walk(const std::vector<std::uint8_t>& s, std::int32_t stopAt, std::int32_t& steps) {
    steps = 0;
    std::size_t i = 0;
    int last = 1;
    while (i < s.size()) {
        int length = WalkLength(s[i]);
        if (length == 0) break;
        if (length < 0) length = last;
        last = length;
        if (s[i] == 129) ++steps;
        i += static_cast<std::size_t>(length);
        if (stopAt >= 0 && steps == stopAt) break;
    }
    return std::min(i, s.size());
}

}  // namespace

std::int32_t ShortenKnTrack(int p, int t, bool countOnly) {
    const int s = KnComposerSlot(p);
    if (!ComposerParaTable.Contains(s, kKnRowBars) || ComposerParaTable.At(s, kKnRowBars) == 0) return 0;
    const std::int32_t e = KnColumnBarTicks(s) / 96;
    std::vector<std::uint8_t>& string = StringOf(p, t);
    std::int32_t steps = 0;
    Walk(string, -1, steps);
    if (e <= 0 || steps == e || countOnly) return steps;
    const std::int32_t target = (steps / e) % 2 == 0 ? steps / 2 : e;
    std::int32_t counted = 0;
    const std::size_t k = Walk(string, target, counted);
    // A step is a quarter of 192 ticks; the notes are counted once the cut track is back in
    // the style.
    RecordKnTrackCut(s, t, steps * 192, counted * 192, 0);
    const std::size_t d = static_cast<std::size_t>(Payload());
    std::vector<std::uint8_t> cut(string.begin(), string.begin() + static_cast<std::ptrdiff_t>(k));
    cut.push_back(131);
    cut.resize((cut.size() + d - 1) / d * d, 0);
    string = std::move(cut);
    return counted;
}

void ShortenKnComposers(std::int32_t limit) {
    const std::int32_t d = Payload();
    for (int r = 0; r <= 6; ++r) {
        for (int p = 0; p < TreatedComposers(); ++p) {
            for (int t = 0; t < (r == 0 ? 1 : 5); ++t) {
                if (static_cast<std::int32_t>(StringOf(p, t).size()) <= d) continue;
                ShortenKnTrack(p, t, false);
                if (Count(limit) <= limit) return;
                ++CompressionLevel;
            }
        }
    }
}

namespace {

// The part of a cut composer takes the length its record now gives, as a load reads it: the
// style keeps what the set keeps.
void SetCutPartLength(int s) {
    if (!ComposerParaTable.Contains(s, kKnRowBars)) return;
    const std::int32_t barTicks = KnBarTicks(ComposerParaTable.At(s, kKnRowTimeSignature));
    if (barTicks <= 0) return;
    const int bars = (ComposerParaTable.At(s, kKnRowBars) & 127) + 1;
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
        if (!StyleHeaders.Contains(s, slot)) continue;
        StyleHeaders(s, slot).LengthBars = static_cast<std::int16_t>(bars);
        StyleHeaders(s, slot).LengthTicks = bars * barTicks;
    }
}

}  // namespace

void SetKnPartLengths(int level) {
    if (level > 1) {
        for (int p = 0; p < TreatedComposers(); ++p) {
            const int s = KnComposerSlot(p);
            const std::int32_t quarters = KnColumnBarTicks(s) / 96;
            if (quarters <= 0 || !ComposerParaTable.Contains(s, kKnRowBars)) continue;
            std::int32_t longest = 0;
            for (int t = 0; t < 5; ++t) longest = std::max(longest, ShortenKnTrack(p, t, true));
            const std::int32_t bars = std::max<std::int32_t>(1, longest / quarters);
            const int before = ComposerParaTable.At(s, kKnRowBars) + 1;
            ComposerParaTable.At(s, kKnRowBars) = static_cast<std::uint8_t>(std::min(bars, 256) - 1);
            const std::int32_t bar = quarters * 192;
            if (std::min(bars, 256) < before) RecordKnTrackCut(s, -1, before * bar, std::min(bars, 256) * bar, 0);
        }
    }
    Compressed = kTrue;
    MenuChecks();
}

bool SetTechnicsCompression(int mode, std::int32_t limit) {
    if (mode == 0 && Compressed != 0) {
        Compressed = kFalse;
        CompressionLevel = 0;
        MenuChecks();
        return true;
    }
    CompressionLevel = 0;
    if (mode == 0) {
        std::erase_if(KnCuts, [](const KnCut& cut) { return cut.why == KnCut::Why::Memory; });
        if (ShowMessage(32, MessageTexts[98], 0, 1) != kOk) {
            MenuChecks();
            Host().feedback->SetMousePointer(0);
            return false;
        }
        Host().feedback->SetMousePointer(11);
        Host().feedback->RepaintBackground();
        EncodeKnComposers();
        if (Count(limit) <= limit) {
            if (ShowMessage(32, MessageTexts[56], 0, 1) != kOk) {
                Compressed = kFalse;
                return true;
            }
        }
    }
    Host().feedback->SetMousePointer(11);
    CompressionLevel = 1;
    if (Count(limit) <= limit) {
        SetKnPartLengths(1);
        ShowMessage(64, MessageTexts[58] + "|(Compression Level 1)");
        return true;
    }
    CompressionLevel = 2;
    const std::vector<std::array<std::int64_t, 5>> notesBefore = TreatedNotes();
    // A style that does not fit even cut is refused whole: it stays as it was.
    const EventList eventsBefore = StyleEvents;
    const HeaderTable headersBefore = StyleHeaders;
    const ByteTable2D parasBefore = ComposerParaTable;
    const std::vector<KnCut> cutsBefore = KnCuts;
    // Decoding the cut tracks back into the style memory and encoding them again can take a
    // few blocks more than the cut strings did: then the tracks are cut again, a few rounds
    // at most, and a style that still does not fit is refused with the count that refused it.
    std::int32_t blocks = 0;
    for (int round = 0; round < 8; ++round) {
        ShortenKnComposers(limit);
        blocks = Count(limit);
        if (blocks > limit) break;
        SetKnPartLengths(CompressionLevel);
        // The cut tracks go back into the style memory, so that what is saved is what is kept.
        const std::uint8_t fileModel = FileModel;
        FileModel = DestinationModel;
        for (int p = 0; p < TreatedComposers(); ++p) {
            const int s = KnComposerSlot(p);
            for (int t = 0; t < 5; ++t) {
                std::vector<std::uint8_t> stream = StringOf(p, t);
                std::int16_t flag = kFalse;
                for (std::uint8_t g = 0; g < 3 && g < ChordGroups; ++g) {
                    DecodeKnComposerTrack(stream, static_cast<std::uint8_t>(s), g, static_cast<std::uint8_t>(t), flag);
                    ScaleKnTrackPitchBends(s, g * TracksPerChord + t);
                }
            }
            SetCutPartLength(s);
        }
        FileModel = fileModel;
        EncodeKnComposers();
        blocks = Count(limit);
        if (blocks <= limit) {
            // Cutting drops notes: the record of the cuts takes them, and the user is told
            // from it which tracks lost how many.
            const std::vector<std::array<std::int64_t, 5>> notesAfter = TreatedNotes();
            for (KnCut& cut : KnCuts) {
                if (cut.why != KnCut::Why::Memory || cut.track < 0) continue;
                for (int p = 0; p < TreatedComposers(); ++p)
                    if (KnComposerSlot(p) == cut.column) {
                        const auto at = static_cast<std::size_t>(p);
                        const auto t = static_cast<std::size_t>(cut.track);
                        cut.notes += std::max<std::int64_t>(0, notesBefore[at][t] - notesAfter[at][t]);
                    }
                LogError("SetTechnicsCompression: compression level " + std::to_string(CompressionLevel) + " cut track " +
                         std::to_string(cut.track) + " of composer " + std::to_string(cut.column) + " from " +
                         std::to_string(cut.fromTicks) + " to " + std::to_string(cut.keptTicks) + " ticks, " +
                         std::to_string(cut.notes) + " notes left out");
            }
            ShowMessage(64, MessageTexts[58] + "|(Compression Level " + std::to_string(CompressionLevel) + ")" +
                                KnCutsText(KnCut::Why::Memory));
            return true;
        }
    }
    StyleEvents = eventsBefore;
    StyleHeaders = headersBefore;
    ComposerParaTable = parasBefore;
    KnCuts = cutsBefore;
    ShowMessage(48, MessageTexts[57] + KnTooBigText(blocks, limit));
    Host().feedback->SetMousePointer(0);
    return false;
}

void ShowTechnicsMemInfo() {
    const KnWriterModel m = KnWriterModelOf(DestinationModel);
    Host().feedback->SetMousePointer(11);
    EncodeKnComposers();
    if (Compressed != 0 && Count(m.limit) > m.limit) SetTechnicsCompression(-1, m.limit);
    std::string& text = MessageTexts[24];
    if (const std::size_t at = text.find("340"); at != std::string::npos) text.replace(at, 3, std::to_string(m.limit));
    const std::int32_t blocks = Count(m.limit);
    char share[32];
    std::snprintf(share, sizeof share, "%.10g", blocks * 100.0 / m.limit);
    const std::string percent = std::string(share).substr(0, 4);
    Host().feedback->SetMousePointer(0);
    ShowMessage(64, MessageTexts[23] + (StyleSlotNames.empty() ? std::string() : StyleSlotNames[0]) + MessageTexts[24] +
                        std::to_string(blocks) + " (" + percent + " %)");
}

}  // namespace qv
