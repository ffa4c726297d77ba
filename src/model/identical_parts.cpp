#include "model/identical_parts.h"

#include <algorithm>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "state/program_state.h"
#include "state/module_calls.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kSuppressed = 0xF8;
constexpr std::uint8_t kClosedHiHat = 42;
constexpr std::int32_t kQuarter = 192;
// Eight bars of 4/4: the latest start a count-in can reach.
constexpr std::int32_t kCountInLimit = 6144;
// An intro whose music starts at or before this tick gets no count-in.
constexpr std::int32_t kCountInThreshold = 560;
constexpr std::uint8_t kFirstAccompanimentType = 3;   // types above this are accompaniment
constexpr std::uint8_t kSecondDrumType = 1;
constexpr std::int32_t kFretNoise = 120;
constexpr int kPartsModulo = 16;

enum : std::uint8_t {
    kSoltonMs345 = 23,
    kSoltonMs50 = 24,
    kKetronX1 = 25,
    kKetronSd1 = 26,
    kKetronXd9 = 27,
    kKawaiZ1000 = 37,
    kKawaiCp = 38,
};

std::vector<VariedPart> variedParts;
std::vector<ReplacedChordGroup> replacedGroups;

std::uint8_t M1() { return MainParts[1]; }
std::uint8_t I1() { return IntroParts[1]; }
std::uint8_t F1() { return FillParts[1]; }
std::uint8_t E1() { return EndingParts[1]; }

std::uint8_t Minus1(std::uint8_t part) { return static_cast<std::uint8_t>(part - 1); }

// The track's block when it lies inside the array, or nullptr.
const TrackHeader* StyleTrack(int part, int slot) {
    if (!StyleData.HasHeader(part, slot)) return nullptr;
    const TrackHeader& h = StyleData.Header(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 1 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return nullptr;
    return &h;
}

bool HoldsEvents(int part, int slot) {
    const TrackHeader* h = StyleTrack(part, slot);
    return h != nullptr && h->EventCount >= 2;
}

// Same events in both tracks: time, status, data1 and low length word of every event but
// the end marker (velocities and values do not count).
bool StyleTracksEqual(int partA, int partB, int slot) {
    const TrackHeader* a = StyleTrack(partA, slot);
    const TrackHeader* b = StyleTrack(partB, slot);
    if (a == nullptr || b == nullptr) return false;
    if (a->EventCount != b->EventCount) return false;
    for (std::int64_t k = 0; k + 1 < a->EventCount; ++k) {
        const MidiEvent& x = StyleEvents[static_cast<std::size_t>(a->FirstEvent + k)];
        const MidiEvent& y = StyleEvents[static_cast<std::size_t>(b->FirstEvent + k)];
        if (x.Time != y.Time || x.Status != y.Status || x.Data1 != y.Data1 || x.LengthLow != y.LengthLow)
            return false;
    }
    return true;
}

bool StylePartsEqual(int partA, int partB) {
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot)
        if (!StyleTracksEqual(partA, partB, slot)) return false;
    return true;
}

bool IsFillPart(int part) { return part >= F1() && part <= E1() - 1; }

// The rank of a track's sound for removal; -1 for a sound that is never removed.
int SoundRank(std::int32_t sound) {
    std::int32_t c = 0;
    if (DestinationModel == kSoltonMs50 && ((sound / 128) & 1) == 1) {
        std::int16_t number = static_cast<std::int16_t>(sound & 0xFFF);
        std::int16_t octave = 0;
        std::int16_t replacement = -1;
        c = MapSoltonSoundToGm(number, octave, replacement);
    } else {
        c = sound & 0x7F;
    }
    if (c == 61 || c == 55)
        c = 127;                 // brass section, orchestra hit
    else if (c < 2)
        c = 2;                   // acoustic pianos
    else if (c / 8 == 4)
        c = 0;                   // basses
    if (c == kFretNoise) return -1;
    return c & 0x7F;
}

// The event index of the first note-on of a track, -1 when it has none.
std::int64_t FirstNoteIndex(const TrackHeader& h) {
    for (std::int64_t i = h.FirstEvent; i < static_cast<std::int64_t>(h.FirstEvent) + h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (IsEndMarker(e)) break;
        if (GetEventType(e.Status) == kNoteOn) return i;
    }
    return -1;
}

// Puts count notes of a closed hi-hat on the quarters from 0 into the drum track, each
// behind the track's events of the same time, so the track stays in time order.
void InsertCountIn(int part, int drumSlot, std::int32_t count) {
    const TrackHeader* h = StyleTrack(part, drumSlot);
    if (h == nullptr) return;
    EventList list;
    list.reserve(static_cast<std::size_t>(h->EventCount + count));
    std::int32_t next = 0;
    auto addNotesBefore = [&](std::int64_t time) {
        for (; next < count && static_cast<std::int64_t>(next) * kQuarter < time; ++next) {
            MidiEvent note{};
            note.Time = next * kQuarter;
            note.Status = 0x90;
            note.Data1 = kClosedHiHat;
            note.Data2 = next == 0 ? 70 : 50;
            list.push_back(note);
        }
    };
    for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        // Events of the same time go first: the notes land behind a program change at 0.
        addNotesBefore(IsEndMarker(e) ? static_cast<std::int64_t>(kEndMarkerTime) + 1 : static_cast<std::int64_t>(e.Time));
        list.push_back(e);
        if (IsEndMarker(e)) break;
    }
    PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, drumSlot);
}

void VaryPart(std::uint8_t part, std::vector<int>& emptied, std::vector<int>& marked);
bool MutePercussion(std::uint8_t part);
VariedPart& RecordFor(int part, int twin);

}  // namespace

void FindIdenticalParts() {
    switch (DestinationModel) {
        case kSoltonMs345:
            FindIdenticalPartsInRange(M1(), MainParts[2]);
            FindIdenticalPartsInRange(F1(), Minus1(E1()));
            break;
        case kSoltonMs50:
        case kKetronX1:
        case kKetronSd1:
        case kKetronXd9:
            FindIdenticalPartsInRange(M1(), MainParts[4]);
            FindIdenticalPartsInRange(I1(), Minus1(F1()));
            FindIdenticalPartsInRange(F1(), Minus1(E1()));
            FindIdenticalPartsInRange(DestinationModel == kKetronSd1 ? Minus1(E1()) : E1(),
                                      Minus1(DestinationPartCount));
            break;
        case kKawaiZ1000:
            FindIdenticalPartsInRange(M1(), Minus1(I1()));
            FindIdenticalPartsInRange(F1(), Minus1(E1()));
            break;
        case kKawaiCp:
            FindIdenticalPartsInRange(M1(), Minus1(I1()));
            FindIdenticalPartsInRange(I1(), IntroParts[2]);
            FindIdenticalPartsInRange(F1(), Minus1(E1()));
            FindIdenticalPartsInRange(E1(), EndingParts[2]);
            break;
        default:
            break;
    }
}

void FindIdenticalPartsInRange(std::uint8_t firstPart, std::uint8_t lastPart) {
    const int first = firstPart % kPartsModulo;
    const int last = lastPart % kPartsModulo;
    auto handle = [](int kept, int duplicate) {
        if (!StylePartsEqual(kept, duplicate)) return;
        std::vector<int> emptied;
        std::vector<int> marked;
        bool muted = false;
        VaryPart(static_cast<std::uint8_t>(duplicate), emptied, marked);
        if (StylePartsEqual(kept, duplicate)) {
            if (TrackTypeDefaults.size() > 1 && TrackTypeDefaults[1] == kSecondDrumType)
                for (int g = 0; g < ChordGroups; ++g) {
                    const int slot = StyleData.SlotOf(g, 1);
                    if (!StyleData.HasHeader(duplicate, slot)) continue;
                    const bool held = HoldsEvents(duplicate, slot);
                    ClearStyleTrack(static_cast<std::uint8_t>(duplicate), static_cast<std::uint8_t>(slot));
                    if (held) emptied.push_back(slot);
                }
            muted = MutePercussion(static_cast<std::uint8_t>(duplicate));
        }
        if (emptied.empty() && marked.empty() && !muted) return;
        VariedPart& record = RecordFor(duplicate, kept);
        record.emptiedTracks.insert(record.emptiedTracks.end(), emptied.begin(), emptied.end());
        record.markedTracks.insert(record.markedTracks.end(), marked.begin(), marked.end());
        record.percussionMuted = record.percussionMuted || muted;
    };
    if (firstPart == F1()) {
        for (int i = first; i <= last; ++i)
            for (int j = i + 1; j <= last; ++j) handle(i, j);
    } else {
        for (int i = last; i >= first; --i)
            for (int j = i - 1; j >= first; --j) handle(i, j);
    }
}

namespace {

// VaryDuplicatePart, giving the tracks it emptied and those it switched off in the composer
// table.
void VaryPart(std::uint8_t part, std::vector<int>& emptied, std::vector<int>& marked) {
    // The first accompaniment slot; the drum track in slot 0 is never a candidate.
    std::size_t k = 0;
    while (k < TrackTypeDefaults.size() && TrackTypeDefaults[k] <= kFirstAccompanimentType) ++k;
    if (k == 0) k = 1;
    const bool fill = IsFillPart(part);
    for (int g = 0; g < ChordGroups; ++g) {
        int best = -1;
        int bestRank = 0;
        int used = 0;
        for (int s = static_cast<int>(k); s < TracksPerChord; ++s) {
            const int slot = StyleData.SlotOf(g, s);
            if (!HoldsEvents(part, slot)) continue;
            const std::int32_t sound = StyleData.Header(part, slot).Sound;
            if (sound != -1) {
                const int rank = SoundRank(sound);
                if (rank > bestRank) {
                    best = s;
                    bestRank = rank;
                }
            }
            ++used;
        }
        if (best < 0) continue;
        if (used < 3 && !fill) continue;
        if (DestinationModel != kSoltonMs345) {
            ClearStyleTrack(part, static_cast<std::uint8_t>(StyleData.SlotOf(g, best)));
            emptied.push_back(StyleData.SlotOf(g, best));
        } else if (g == 0) {
            const long offset = static_cast<long>(part) * 8 + 55;
            if (ComposerParaTable.Contains(0, offset + 1)) {
                ComposerParaTable.At(0, offset) = static_cast<std::uint8_t>(best + 195);
                ComposerParaTable.At(0, offset + 1) = 255;
                marked.push_back(best);
            }
        }
    }
}

// MuteDuplicatePercussion; true when it suppressed a note.
bool MutePercussion(std::uint8_t part) {
    bool muted = false;
    for (int g = 0; g < ChordGroups; ++g) {
        const TrackHeader* h = StyleTrack(part, StyleData.SlotOf(g, 0));
        if (h == nullptr) continue;
        const auto kit = static_cast<std::uint8_t>(h->Sound & 0xFF);
        for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
            MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
            if (IsEndMarker(e)) break;
            if (GetEventType(e.Status) == kNoteOn && IsPercussionNote(e.Data1, kit)) {
                e.Status = kSuppressed;
                muted = true;
            }
        }
    }
    return muted;
}

VariedPart& RecordFor(int part, int twin) {
    for (VariedPart& v : variedParts)
        if (v.part == part) return v;
    VariedPart v;
    v.part = static_cast<std::uint8_t>(part);
    v.twin = static_cast<std::uint8_t>(twin);
    variedParts.push_back(std::move(v));
    return variedParts.back();
}

}  // namespace

void VaryDuplicatePart(std::uint8_t part) {
    std::vector<int> emptied;
    std::vector<int> marked;
    VaryPart(part, emptied, marked);
}

void MuteDuplicatePercussion(std::uint8_t part) { MutePercussion(part); }

void AddIntroCountIn() {
    const int firstIntro = I1();
    const bool ketron = DestinationModel == kKetronX1 || DestinationModel == kKetronSd1 || DestinationModel == kKetronXd9;
    const int tracks = TracksPerChord - (ketron ? 1 : 0);
    for (int p = firstIntro; p <= F1() - 1 && p <= StyleHeaders.LastPart(); ++p) {
        for (int g = 0; g < 3; ++g) {
            std::int32_t earliest = kCountInLimit;
            bool any = false;
            for (int t = 0; t < tracks; ++t) {
                const TrackHeader* h = StyleTrack(p, StyleData.SlotOf(g, t));
                if (h == nullptr || h->EventCount < 2) continue;
                // A track without notes says nothing about where the music starts.
                const std::int64_t note = FirstNoteIndex(*h);
                if (note < 0) continue;
                any = true;
                earliest = std::min(earliest, StyleEvents[static_cast<std::size_t>(note)].Time);
            }
            if (any && earliest > kCountInThreshold) InsertCountIn(p, StyleData.SlotOf(g, 0), earliest / kQuarter);
        }
        const std::size_t entry = static_cast<std::size_t>(p - firstIntro + 1);
        if (entry >= IntroParts.size() || IntroParts[entry] == kUnusedPart) break;
    }
}

const std::vector<VariedPart>& VariedParts() { return variedParts; }

void ForgetVariedParts() {
    variedParts.clear();
    replacedGroups.clear();
}

void NoteReplacedChordGroup(ReplacedChordGroup replaced) {
    if (!replaced.changedTracks.empty()) replacedGroups.push_back(std::move(replaced));
}

void NoteVariedTrack(std::uint8_t part, std::uint8_t twin, int emptiedTrack) {
    RecordFor(part, twin).emptiedTracks.push_back(emptiedTrack);
}

namespace {

std::string PartLabel(int part) {
    const std::string name = GetPartName(DestinationModel, static_cast<std::uint8_t>(part));
    return name.empty() ? "part " + std::to_string(part + 1) : name;
}

// "ACC2 (Maj, Minor), PERC (Maj)": the tracks by slot, each with its chord groups.
// The words of the report: the fields of program text record 229 (the option as the menu
// names it), English where the language file gives none.
// The error log is written in English whatever the language.
bool englishWords = false;
std::string Word(int field, const char* english) { return englishWords ? std::string(english) : ProgramTextField(229, field, english); }
std::string Filled(int field, const char* english, const std::vector<std::string>& values) {
    return englishWords ? FillPlaceHolders(english, values) : FilledProgramTextField(229, field, english, values);
}

// A track slot within its chord group and a chord group by the model's labels, else by number.
std::string TrackLabel(int slot, SlotLabel trackName) {
    std::string name = trackName != nullptr ? trackName(DestinationModel, static_cast<std::uint8_t>(slot)) : std::string();
    return name.empty() ? Word(5, "track") + " " + std::to_string(slot + 1) : name;
}
std::string GroupLabel(int group, SlotLabel chordName) {
    std::string name = chordName != nullptr ? chordName(DestinationModel, static_cast<std::uint8_t>(group)) : std::string();
    return name.empty() ? Word(6, "chord group") + " " + std::to_string(group + 1) : name;
}

// The lines behind a heading on one line: "heading: first; second".
void AppendLines(std::string& text, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? " " : "; ") + lines[i];
}

std::string TrackList(const std::vector<int>& tracks, SlotLabel trackName, SlotLabel chordName) {
    const int perChord = std::max<int>(TracksPerChord, 1);
    std::vector<int> slots;
    for (int t : tracks)
        if (std::find(slots.begin(), slots.end(), t % perChord) == slots.end()) slots.push_back(t % perChord);
    std::string text;
    for (int slot : slots) {
        const std::string name = TrackLabel(slot, trackName);
        std::string groups;
        std::vector<int> seen;
        for (int t : tracks) {
            const int g = t / perChord;
            if (t % perChord != slot || ChordGroups < 2 || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
            seen.push_back(g);
            groups += (groups.empty() ? "" : ", ") + GroupLabel(g, chordName);
        }
        text += (text.empty() ? "" : ", ") + name + (groups.empty() ? "" : " (" + groups + ")");
    }
    return text;
}

}  // namespace

namespace {

// One entry per changed part: "Fill 2 (same as Fill 1): emptied ACC1 (Minor)".
std::vector<std::string> PartLines(const std::vector<VariedPart>& varied, SlotLabel trackName, SlotLabel chordName) {
    std::vector<std::string> lines;
    for (const VariedPart& v : varied) {
        std::string line = PartLabel(v.part) + " (" + Word(1, "same as") + " " + PartLabel(v.twin) + ")";
        std::vector<std::string> what;
        if (!v.emptiedTracks.empty()) what.push_back(Word(2, "emptied") + " " + TrackList(v.emptiedTracks, trackName, chordName));
        if (!v.markedTracks.empty()) what.push_back(Word(3, "switched off") + " " + TrackList(v.markedTracks, trackName, chordName));
        if (v.percussionMuted) what.push_back(Word(4, "muted the percussion notes of its drum track"));
        for (std::size_t i = 0; i < what.size(); ++i) line += (i == 0 ? ": " : ", ") + what[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

// The option that replaces chord groups, as the Options menu names it.
std::string ReplacingOption() { return Word(9, "Intro/Ending 7th as Major"); }

// One entry per part whose chord group was replaced: "Intro Basic: the 7th group replaced
// by the Maj group, which changes DRUMS, BASS, ACC1".
std::vector<std::string> ReplacedLines(const std::vector<ReplacedChordGroup>& replaced, SlotLabel trackName,
                                       SlotLabel chordName) {
    const int perChord = std::max<int>(TracksPerChord, 1);
    std::vector<std::string> lines;
    for (const ReplacedChordGroup& r : replaced) {
        std::string tracks;
        for (int t : r.changedTracks) tracks += (tracks.empty() ? "" : ", ") + TrackLabel(t % perChord, trackName);
        lines.push_back(Filled(10, "%1: the %2 group replaced by the %3 group, which changes %4",
                               {PartLabel(r.part), GroupLabel(r.group, chordName), GroupLabel(r.by, chordName), tracks}));
    }
    return lines;
}

}  // namespace

std::string DescribeVariedParts(const std::vector<VariedPart>& varied, SlotLabel trackName, SlotLabel chordName,
                                const std::vector<ReplacedChordGroup>& replaced) {
    std::string text;
    if (!varied.empty()) {
        text = Word(0, "Automatic Variations made equal parts different:");
        AppendLines(text, PartLines(varied, trackName, chordName));
    }
    if (!replaced.empty()) {
        text += (text.empty() ? "" : "; ") + ReplacingOption() + ":";
        AppendLines(text, ReplacedLines(replaced, trackName, chordName));
    }
    return text;
}

std::string VariedPartsMessage(const std::vector<VariedPart>& varied, const std::string& fileName, SlotLabel trackName,
                               SlotLabel chordName, const std::vector<ReplacedChordGroup>& replaced) {
    if (varied.empty() && replaced.empty()) return {};
    std::string text;
    if (replaced.empty()) {
        text = FilledProgramTextField(229, 7, "Saving %1, Automatic Variations (Options menu) made equal parts different:",
                                      {fileName});
        for (const std::string& line : PartLines(varied, trackName, chordName)) text += "|" + line;
    } else {
        // Two options may have changed parts: each line names the one that changed it.
        text = FilledProgramTextField(229, 11, "Saving %1, options of the Options menu changed these parts:", {fileName});
        const std::string automatic = Word(12, "Automatic Variations");
        for (const std::string& line : PartLines(varied, trackName, chordName)) text += "|" + automatic + ": " + line;
        const std::string option = ReplacingOption();
        for (const std::string& line : ReplacedLines(replaced, trackName, chordName)) text += "|" + option + ": " + line;
    }
    return text + "||" + FilledProgramTextField(229, 8, "The error log lists these changes: %1", {ErrorLogPath()});
}

bool ReportVariedParts(const std::string& fileName, SlotLabel trackName, SlotLabel chordName) {
    const std::string text = DescribeVariedParts(variedParts, trackName, chordName, replacedGroups);
    if (text.empty()) return false;
    ShowStatus(101, text);
    // The log keeps the automatic variations on one line, as the status line tells them, and
    // each replaced chord group on a line of its own.
    englishWords = true;
    if (!variedParts.empty()) LogError("Save " + fileName + ": " + DescribeVariedParts(variedParts, trackName, chordName));
    const std::string option = ReplacingOption();
    for (const std::string& line : ReplacedLines(replacedGroups, trackName, chordName))
        LogError("Save " + fileName + ": " + option + ": " + line);
    englishWords = false;
    // The status line holds what fits; the box holds every part, and the log is named.
    const std::string message = VariedPartsMessage(variedParts, fileName, trackName, chordName, replacedGroups);
    variedParts.clear();
    replacedGroups.clear();
    ShowMessage(64, message);
    return true;
}

}  // namespace qv
