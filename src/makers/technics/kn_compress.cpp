// Fitting an oversized composer set into the keyboard's memory: identical tracks stored once,
// then long tracks cut to half their length (or one bar) until the set fits; and the memory
// info of a KN destination.
#include <algorithm>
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

// The notes the treated composers play, every chord group.
std::int64_t TreatedNotes() {
    std::int64_t notes = 0;
    for (int p = 0; p < TreatedComposers(); ++p) {
        const int s = KnComposerSlot(p);
        for (int k = 0; k < ChordGroups * TracksPerChord; ++k) {
            if (!StyleHeaders.Contains(s, k)) continue;
            const TrackHeader& h = StyleHeaders(s, k);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
                if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) ++notes;
            }
        }
    }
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
            ComposerParaTable.At(s, kKnRowBars) = static_cast<std::uint8_t>(std::min(bars, 256) - 1);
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
    const std::int64_t notesBefore = TreatedNotes();
    // Decoding the cut tracks back into the style memory and encoding them again can take a
    // few blocks more than the cut strings did: then the tracks are cut again, a few rounds
    // at most, and a style that still does not fit is refused.
    for (int round = 0; round < 8; ++round) {
        ShortenKnComposers(limit);
        if (Count(limit) > limit) break;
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
        if (Count(limit) <= limit) {
            // Cutting drops notes: the user is told how many.
            const std::int64_t notesAfter = TreatedNotes();
            std::string cut;
            if (notesAfter < notesBefore) {
                cut = "|" + std::to_string(notesBefore - notesAfter) + " of " + std::to_string(notesBefore) +
                      " notes were cut to fit the memory.";
                LogError("SetTechnicsCompression: compression level " + std::to_string(CompressionLevel) + " cut " +
                         std::to_string(notesBefore - notesAfter) + " of " + std::to_string(notesBefore) +
                         " notes of the first composers");
            }
            ShowMessage(64, MessageTexts[58] + "|(Compression Level " + std::to_string(CompressionLevel) + ")" + cut);
            return true;
        }
    }
    ShowMessage(48, MessageTexts[57]);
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
