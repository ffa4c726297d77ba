#include "convert/style_copy.h"

#include "state/yamaha_state.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "common/error_log.h"
#include "common/rounding.h"
#include "common/text_helpers.h"
#include "model/bar_ticks.h"
#include "convert/channel_levels.h"
#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "convert/maker_module.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "model/chord_tones.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/template_headers.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// Carries the first failure of a copy to its entry; never leaves this file.
struct CopyFailure {
    std::string why;
};
void Require(bool ok, const std::string& why) {
    if (!ok) throw CopyFailure{why};
}

constexpr std::size_t kMaxTrackEvents = 4097;
constexpr std::size_t kRolandHeaderBytes = 4097;
constexpr std::uint8_t kMidiFileModel = 28;
constexpr std::uint8_t kSongToStyleModel = 39;
constexpr std::uint8_t kSffModel = 33;

bool IsRoland(std::uint8_t model) { return model >= 6 && model <= 10; }
bool IsKorg(std::uint8_t model) { return model >= 11 && model <= 13; }
bool IsKawaiDestination() {
    if (DestinationModel >= ModelNames.size()) return false;
    std::string name = ModelNames[DestinationModel];
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name.find("KAWAI") != std::string::npos;
}
bool IsOn(std::int16_t flag) { return flag != kFalse; }

// Whether a track of the Yamaha destination plays a MegaVoice (bank MSB 8), whose velocity
// chooses the articulation.
bool PlaysMegaVoice(const EventList& events) {
    if (DestinationModel != kSffModel) return false;
    return std::any_of(events.begin(), events.end(),
                       [](const MidiEvent& e) { return !IsEndMarker(e) && (e.Status & 0xF0) == 0xC0 && e.Data2 == 8; });
}

// The model's event filter refuses data1 6, 100 and 101 whatever the event, which is meant
// for the data-entry and parameter-number controllers; for a program change, a key or a
// pressure value those numbers are ordinary values, so they are judged as 0.
bool AllowedForDestination(std::uint8_t type, std::uint8_t data1, std::uint8_t model, std::uint8_t part) {
    const bool parameterNumber = data1 == 6 || data1 == 100 || data1 == 101;
    return IsEventAllowedForModel(type, type != 11 && parameterNumber ? 0 : data1, model, part);
}

std::uint8_t TypeDefault(int track) {
    Require(track >= 0 && static_cast<std::size_t>(track) < TrackTypeDefaults.size(),
            "no track type default for track " + std::to_string(track));
    return TrackTypeDefaults[static_cast<std::size_t>(track)];
}

std::int16_t Narrow16(std::int64_t value, const char* what) {
    Require(value >= -32768 && value <= 32767, std::string(what) + " " + std::to_string(value) + " exceeds 16 bits");
    return static_cast<std::int16_t>(value);
}

std::uint8_t ToByte(std::int64_t value, const char* what) {
    Require(value >= 0 && value <= 255, std::string(what) + " " + std::to_string(value) + " exceeds a byte");
    return static_cast<std::uint8_t>(value);
}

void SetParaByte(long position, std::int64_t value, const char* what) {
    Require(ComposerParaTable.Contains(0, position),
            std::string(what) + ": position " + std::to_string(position) + " outside the parameter table");
    ComposerParaTable.At(0, position) = ToByte(value, what);
}

int RoundToInt(double value) { return static_cast<int>(RoundHalfEven(value)); }

// The length in bars of a source part: that of its longest track. Most sources give every
// track the part's length; a long Yamaha section gives each track the bars its own events
// take, so its first track (often an empty one) may be far shorter than the part.
std::int16_t SourcePartBars(std::uint8_t sourcePart) {
    Require(ImpHeaders.Contains(sourcePart, 0), "source part " + std::to_string(sourcePart) + " outside the import headers");
    std::int16_t bars = ImpHeaders(sourcePart, 0).LengthBars;
    for (int slot = 1; slot <= ImpHeaders.LastSlot(); ++slot) bars = std::max(bars, ImpHeaders(sourcePart, slot).LengthBars);
    return bars;
}

TrackHeader& StyleHeader(std::uint8_t part, int slot) {
    Require(StyleHeaders.Contains(part, slot),
            "style track " + std::to_string(part) + "/" + std::to_string(slot) + " outside the header table");
    return StyleHeaders(part, slot);
}

CasmRecord& CasmOf(std::size_t part, std::size_t slot) {
    Require(slot < kCasmSlots, "CASM slot " + std::to_string(slot) + " outside the table");
    if (CasmTable.size() <= part) CasmTable.resize(part + 1);
    std::vector<CasmRecord>& row = CasmTable[part];
    if (row.size() < kCasmSlots) row.resize(kCasmSlots);
    return row[slot];
}

// The work of one call, shared by its steps.
class PartCopy {
public:
    explicit PartCopy(StyleCopyState& state) : s_(state) {}

    void Run();

private:
    void Prepare();
    void CopyChordGroup(std::uint8_t k, bool& endLoop);
    void CopyTrack(std::uint8_t k, std::uint8_t t);
    void ChooseSourceChordGroup(std::uint8_t k);
    bool ControlChange(MidiEvent& ev, TrackHeader& header);
    bool ProgramChange(const MidiEvent& ev, TrackHeader& header);
    bool Note(MidiEvent& ev, TrackHeader& header, EventList& list);
    void LengthsFromNotes(std::uint8_t k);
    bool SourcePlaysWithoutNextPartsNotes() const;

    StyleCopyState& s_;
    std::uint8_t dest_ = DestinationModel;
    std::uint8_t mainCount_ = PartRoleCounts[0];
    bool nextSharesSource_ = false;
    bool drumSplit_ = false;
    std::int32_t lastProgramKey_ = -1;
    std::int32_t firstNoteTick_ = 0;   // the tick of the track's first note, once it is seen
    // A Roland track keeps one level, which the keyboard plays as the track's expression: the
    // volume and expression the track has set, and the level it last played (-1: none yet).
    int rolandVolume_ = -1;
    int rolandExpression_ = -1;
    int rolandLevel_ = -1;
    int RolandLevel() const {
        if (rolandVolume_ < 0 && rolandExpression_ < 0) return 110;
        return RoundToInt((rolandVolume_ < 0 ? 127 : rolandVolume_) * (rolandExpression_ < 0 ? 127 : rolandExpression_) / 127.0);
    }
    bool RolandLevelChange(MidiEvent& ev, TrackHeader& header);
    EventList LevelsElsewhere(const EventList& source, int tmpSlot) const;
    // Whether the destination keeps one volume and expression for the track of this part: its
    // events set no other behind the first note.
    bool KeepsOneLevelPerTrack() const {
        return !IsEventAllowedForModel(11, 7, dest_, s_.partIndex) || !IsEventAllowedForModel(11, 11, dest_, s_.partIndex);
    }
};

void PartCopy::Run() {
    Prepare();
    const int groups = CopiedChordGroups(s_.sourceModel);
    for (int k = 0; k < groups; ++k) {
        bool endLoop = false;
        CopyChordGroup(static_cast<std::uint8_t>(k), endLoop);
        if (endLoop) break;
    }
    std::string why;
    Require(CompleteCopiedPart(s_, why), why);
    CheckStyleStructure();
}

// Whether the source part in the work buffer holds a note that stays in a part which leaves
// its second drum track and its second-channel notes to the next part.
bool PartCopy::SourcePlaysWithoutNextPartsNotes() const {
    const bool secondDrumLeft = TypeDefault(1) < 3;
    for (int g = 0; g < std::max<int>(ImpChordGroups, 1); ++g) {
        for (int t = 0; t < TracksPerChord && t < ImpTrackStride; ++t) {
            if (t == 1 && secondDrumLeft) continue;
            const int slot = g * ImpTrackStride + t;
            if (!TmpHeaders.Contains(s_.sourcePart, slot)) continue;
            const TrackHeader& h = TmpHeaders(s_.sourcePart, slot);
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
                if (at >= TmpEvents.size()) break;
                const MidiEvent& e = TmpEvents[at];
                if ((e.Status & 0xF0) == 0x90 && e.Status != 0x91) return true;
            }
        }
    }
    return false;
}

void PartCopy::Prepare() {
    Require(DestinationPartCount > 0, "no destination parts");
    const int partInBank = s_.partIndex % DestinationPartCount;
    Require(partInBank < static_cast<int>(kPartAssignmentSize), "part " + std::to_string(partInBank) + " outside the assignment");
    s_.sourcePart = PartAssignment[static_cast<std::size_t>(partInBank)];
    Require(TmpHeaders.Contains(s_.sourcePart, 0), "source part " + std::to_string(s_.sourcePart) + " outside the work buffer");
    Require(TracksPerChord > 0, "no tracks per chord group");
    // The part starts from the empty template's track settings: a setting a track leaves open
    // is the template's, never that of the style in memory before.
    if (s_.sourceModel != kMidiFileModel) ResetPartHeadersToEmptyTemplate(s_.partIndex);

    // A Wersi source part that also feeds the next destination part keeps its second
    // chord-channel notes for that part.
    if ((s_.sourceModel == 20 || s_.sourceModel == 21) && partInBank + 1 < static_cast<int>(kPartAssignmentSize) &&
        PartAssignment[static_cast<std::size_t>(partInBank + 1)] == PartAssignment[static_cast<std::size_t>(partInBank)]) {
        const std::uint8_t p = s_.partIndex;
        nextSharesSource_ = ((p == MainParts[1] || p == MainParts[3]) && mainCount_ > 3) ||
                            (p == IntroParts[1] && PartRoleCounts[1] > 1) ||
                            (p == EndingParts[1] && PartRoleCounts[3] > 1) ||
                            ((p == FillParts[1] || p == FillParts[3]) && PartRoleCounts[2] > 2);
        // A source part that plays only on those (a Pegasus intro of second-drum notes alone)
        // would leave this part silent: it plays the whole source part here too.
        if (nextSharesSource_ && !SourcePlaysWithoutNextPartsNotes()) nextSharesSource_ = false;
    }

    // A source with one drum track into a destination with a second rhythm track.
    if (s_.sourceModel != kMidiFileModel) {
        static constexpr std::uint8_t kSecondRhythm[] = {11, 12, 13, 20, 21, 22, 26, 27, 33, 37, 38};
        if (SourceTrackTypes[1] == 3 && std::find(std::begin(kSecondRhythm), std::end(kSecondRhythm), dest_) !=
                                            std::end(kSecondRhythm))
            drumSplit_ = IsOn(SplitDrums);
        if (s_.sourceModel == kSongToStyleModel) drumSplit_ = true;
        if ((dest_ == 20 || dest_ == 21) && s_.partIndex > MainParts[2] && IsOn(InFiEndAdvOnOff)) drumSplit_ = false;
    }

    // A Technics part carries its own time signature in the import's work image.
    if (s_.sourceModel < 6 && (SourceTimeSignature.Numerator < 2 || s_.partIndex == 0)) {
        SetTechnicsSourceTimeSignature(static_cast<std::size_t>(s_.sourcePart));
    }

    // The Roland style header as it stands; the track completion writes at positions in it.
    if (IsRoland(dest_)) {
        s_.rolandHeader.assign(kRolandHeaderBytes, 0);
        const std::int64_t n = std::max(ComposerParaTable.Offsets() - 1, 0);
        Require(n <= static_cast<std::int64_t>(kRolandHeaderBytes), "Roland header longer than its copy");
        CopyParaTableToBytes(ComposerParaTable, 0, 0, std::span<std::uint8_t>(s_.rolandHeader), 0, n);
    }

    // Destinations whose unreached chord groups must end up empty.
    if (dest_ == kSffModel) {
        for (std::uint8_t slot = 0; slot < kCasmSlots; ++slot) {
            TrackHeader& header = StyleHeader(s_.partIndex, slot);
            ClearStyleTrack(s_.partIndex, slot);
            InitTrackHeader(header);
            CasmRecord& record = CasmOf(s_.partIndex, slot);
            InitCasmRecord(record, slot);
            record.HasNotes = 0;
            header.TrackType = slot <= 1 ? 0 : 4;
        }
    }
    if ((dest_ == 11 || dest_ == 12 || dest_ == 20 || dest_ == 21 || dest_ == 22) && s_.sourceModel != kMidiFileModel) {
        const int slots = TracksPerChord * ChordGroups;
        for (int slot = 0; slot < slots; ++slot) {
            TrackHeader& header = StyleHeader(s_.partIndex, slot);
            ClearStyleTrack(s_.partIndex, static_cast<std::uint8_t>(slot));
            header.TrackType = TypeDefault(slot % TracksPerChord);
        }
    }
}

void PartCopy::CopyChordGroup(std::uint8_t k, bool& endLoop) {
    if (s_.sourceModel == kMidiFileModel && dest_ != kSffModel) {
        const bool checked = ConversionNeighbours.ImportPatternChecked ? ConversionNeighbours.ImportPatternChecked(k) : true;
        if (!checked) return;
        // A chord group past the three every maker has comes from the file only where the
        // file holds it: a file of a style with fewer groups leaves the others as they were.
        if (k >= 3 && !TmpChordGroupHasData(k, s_.sourcePart)) return;
    }
    if (IsKorg(dest_)) {
        if (k == 2 && s_.partIndex >= mainCount_) {
            endLoop = true;
            return;
        }
        if (k == 1 && s_.partIndex < mainCount_ && (KorgVarMajOnly == kTrue || s_.sourceModel == kSongToStyleModel)) {
            endLoop = true;
            return;
        }
    }
    s_.chordGroup = k;
    for (std::uint8_t t = 0; t < TracksPerChord; ++t) CopyTrack(k, t);
    if (s_.sourceModel == kMidiFileModel) LengthsFromNotes(k);
    s_.track = 0;
    std::string why;
    Require(CompleteCopiedChordGroup(s_, why), why);
    if (dest_ == kSffModel) {
        if (k == 0 && (s_.sourceModel == kSongToStyleModel || IsOn(EasyStyle))) endLoop = true;
        if (k == 1 && IsOn(Get7thFromMajor)) endLoop = true;
    }
}

void PartCopy::ChooseSourceChordGroup(std::uint8_t k) {
    s_.sourceChordGroup = k;
    const std::uint8_t sp = s_.sourcePart;
    if (s_.sourceModel != kMidiFileModel) {
        std::uint8_t& g = s_.sourceChordGroup;
        if (g == 0 && !TmpChordGroupHasData(0, sp)) g = TmpChordGroupHasData(2, sp) ? 2 : 1;
        if (g == 1 && !TmpChordGroupHasData(1, sp)) g = TmpChordGroupHasData(0, sp) ? 0 : 2;
        if (g == 2 && !TmpChordGroupHasData(2, sp)) g = TmpChordGroupHasData(0, sp) ? 0 : 1;
    }
    // A GEM source with two mains feeding the second main from its other chord groups.
    const std::uint8_t p = s_.partIndex;
    if (SourcePartRoleCounts[0] == 2 && mainCount_ > 2 && MainParts[1] < p && p < MainParts[1] + mainCount_ &&
        (s_.sourceModel == 14 || s_.sourceModel == 15) && p >= 1 && p < kPartAssignmentSize &&
        PartAssignment[p] == PartAssignment[p - 1]) {
        if (TmpChordGroupHasData(2, sp))
            s_.sourceChordGroup = 2;
        else if (TmpChordGroupHasData(1, sp))
            s_.sourceChordGroup = 1;
    }
    if (IsKorg(dest_) && !s_.midiFile && k == 0 && p >= mainCount_ && IsOn(Prefer7) && TmpChordGroupHasData(2, sp))
        s_.sourceChordGroup = 2;
}

void PartCopy::CopyTrack(std::uint8_t k, std::uint8_t t) {
    s_.track = t;
    s_.volumePending = s_.panPending = s_.expressionPending = s_.chorusPending = true;
    s_.reverbPending = s_.resonancePending = s_.brightnessPending = true;
    s_.noteSeen = false;
    s_.storedEvents = 0;
    ResetTrackParaRecord(s_.paras);
    lastProgramKey_ = -1;
    rolandVolume_ = rolandExpression_ = rolandLevel_ = -1;
    ChooseSourceChordGroup(k);

    const int slot = TracksPerChord * k + t;
    TrackHeader& header = StyleHeader(s_.partIndex, slot);
    header.Sound = 0;

    const int tmpSlot = ImpTrackStride * s_.sourceChordGroup + t;
    Require(TmpHeaders.Contains(s_.sourcePart, tmpSlot),
            "work track " + std::to_string(s_.sourcePart) + "/" + std::to_string(tmpSlot) + " outside the header table");
    const TrackHeader& from = TmpHeaders(s_.sourcePart, tmpSlot);
    Require(from.FirstEvent >= 0 && from.EventCount >= 0 &&
                static_cast<std::int64_t>(from.FirstEvent) + from.EventCount <= static_cast<std::int64_t>(TmpEvents.size()),
            "work track " + std::to_string(tmpSlot) + " outside the event array");
    EventList source(TmpEvents.begin() + from.FirstEvent, TmpEvents.begin() + from.FirstEvent + from.EventCount);
    // A track that several source channels feed starts with the levels of the channel whose
    // note sounds first; the others bring theirs with their notes.
    // (A part of a MIDI file takes its length from its notes later.)
    const std::int32_t partEnd = ImpHeaders.Contains(s_.sourcePart, 0)
                                     ? static_cast<std::int32_t>(SourcePartBars(s_.sourcePart)) * GetBarTicks(SourceTimeSignature)
                                     : 0;
    const NoiseKeyChannels noise = SourceNoiseKeys.Of(s_.sourcePart);
    const std::vector<int> ownLevels = OwnNoteLevels(source, LevelsElsewhere(source, tmpSlot), noise);
    PlayEachChannelsLevels(source, partEnd, noise);
    // The notes of the other channels keep their own loudness in their velocities. (A Yamaha
    // MegaVoice plays its articulations by velocity: its notes keep theirs. A part imported from
    // a MIDI file comes back as the file's track plays it: an exported style's parts come home
    // note for note.)
    if (!PlaysMegaVoice(source) && s_.sourceModel != kMidiFileModel) {
        // A Technics keyboard keeps no level of a track's own: it plays each at one fixed level,
        // whatever level the track's first note had, so the channels it joins are balanced
        // against the loudest of them.
        if (MakerOf(dest_) == MakerId::Technics)
            CarryOwnLevelsAgainstLoudest(source, ownLevels);
        else
            CarryOwnLevelsInVelocities(source, ownLevels, KeepsOneLevelPerTrack(), partEnd);
    }

    EventList list;
    list.reserve(64);
    auto append = [&list](const MidiEvent& ev) {
        Require(list.size() < kMaxTrackEvents, "track holds more than 4097 events");
        list.push_back(ev);
    };
    for (MidiEvent ev : source) {
        const std::uint8_t type = GetEventType(ev.Status);
        // A destination's own scaling of the work buffer may leave a velocity above 127 for the
        // levels above to carry: what is still above comes down to the loudest.
        if ((type == 8 || type == 9) && ev.Data2 > 127) ev.Data2 = 127;
        bool keep = false;
        switch (type) {
            case 11:
                keep = ControlChange(ev, header);
                break;
            case 12:
                keep = ProgramChange(ev, header);
                break;
            case 8:
            case 9: {
                EventList inserted;
                keep = Note(ev, header, inserted);
                for (const MidiEvent& before : inserted) append(before);
                break;
            }
            case 10:
            case 13:
                keep = AllowedForDestination(type, ev.Data1, dest_, s_.partIndex);
                break;
            case 14:
            case kEndMarkerStatus:
                keep = true;
                break;
            default:
                keep = false;
        }
        if (keep) append(ev);
        // A reset of all controllers puts a Roland track's expression to 127: its level follows.
        if (keep && type == 11 && ev.Data1 == 121 && IsRoland(dest_) && rolandLevel_ != 127) {
            MidiEvent level = ev;
            level.Data1 = 11;
            level.Data2 = static_cast<std::uint8_t>(std::clamp(rolandLevel_, 0, 127));
            append(level);
        }
    }

    // The second drum track of a part whose source also feeds the next part plays in that
    // next part only; where the destination's track 1 is no drum track (type 3 and up: the
    // bass of a Roland, GEM or Solton style), it plays in both.
    if (t == 1 && nextSharesSource_ && TypeDefault(1) < 3) s_.noteSeen = false;
    if (!s_.noteSeen) list.clear();
    if (list.empty() || !IsEndMarker(list.back())) {
        if (list.size() >= kMaxTrackEvents) Require(false, "track holds more than 4097 events");
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), t);
    }
    s_.storedEvents = static_cast<std::int32_t>(list.size());
    PutStyleTrack(list, s_.storedEvents, s_.partIndex, k, t);

    if (ImpHeaders.Contains(s_.sourcePart, 0)) {
        const std::int16_t bars = SourcePartBars(s_.sourcePart);
        header.LengthBars = bars;
        header.LengthTicks = static_cast<std::int32_t>(bars) * GetBarTicks(SourceTimeSignature);
    } else {
        // MIDI-file parts get their lengths from their notes (LengthsFromNotes).
        Require(s_.sourceModel == kMidiFileModel, "source part " + std::to_string(s_.sourcePart) + " outside the import headers");
    }
    CheckNoteOverlaps(StyleData, s_.partIndex, static_cast<std::uint8_t>(slot), s_.sourceModel != kMidiFileModel);
    std::string why;
    Require(CompleteCopiedTrack(s_, why), why);
}

// The level controllers that the other tracks of the source part's chord group set on the
// channels of the track's notes: a channel whose notes came into this track may have left its
// set-up in the track it came from. In time order.
EventList PartCopy::LevelsElsewhere(const EventList& source, int tmpSlot) const {
    std::array<bool, 16> notes{};
    for (const MidiEvent& e : source)
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0x90) {
            notes[e.Status & 15] = true;
            // A noise key moved eight below its guitar's or bass's channel plays that channel's levels.
            if ((e.Status & 15) < 8) notes[(e.Status & 15) + 8] = true;
        }
    EventList found;
    const int first = tmpSlot - tmpSlot % ImpTrackStride;
    for (int slot = first; slot < first + ImpTrackStride; ++slot) {
        if (slot == tmpSlot || !TmpHeaders.Contains(s_.sourcePart, slot)) continue;
        const TrackHeader& h = TmpHeaders(s_.sourcePart, slot);
        if (h.FirstEvent < 0 || h.EventCount <= 0 ||
            static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(TmpEvents.size()))
            continue;
        for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
            const MidiEvent& e = TmpEvents[static_cast<std::size_t>(i)];
            if (IsEndMarker(e)) break;
            if (SetsChannelLevel(e) && notes[e.Status & 15]) found.push_back(e);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    return found;
}

// A Roland track's volume and expression (and a reset of all controllers, which puts the
// expression to 127) become the one level they give (volume x expression / 127), as the
// track's expression: before the first note it goes in front of that note (Note), afterwards
// it takes the event's place where it changes.
bool PartCopy::RolandLevelChange(MidiEvent& ev, TrackHeader& header) {
    if (ev.Data1 == 7) rolandVolume_ = ev.Data2;
    else rolandExpression_ = ev.Data1 == 121 ? 127 : ev.Data2;
    if (!s_.noteSeen) {
        if (ev.Data1 == 7 && s_.volumePending) header.Volume = ev.Data2;
        return false;
    }
    const int level = RolandLevel();
    // A reset stays, and the level follows it (CopyTrack).
    if (ev.Data1 == 121) {
        rolandLevel_ = level;
        return IsEventAllowedForModel(11, 121, dest_, s_.partIndex);
    }
    if (level == rolandLevel_) return false;
    rolandLevel_ = level;
    ev.Data1 = 11;
    ev.Data2 = static_cast<std::uint8_t>(std::clamp(level, 0, 127));
    return IsEventAllowedForModel(11, 11, dest_, s_.partIndex);
}

bool PartCopy::ControlChange(MidiEvent& ev, TrackHeader& header) {
    const bool roland = IsRoland(dest_);
    if (roland && (ev.Data1 == 7 || ev.Data1 == 11 || ev.Data1 == 121)) return RolandLevelChange(ev, header);
    const bool rolandTo13 = IsRoland(s_.sourceModel) && dest_ == 13;
    const std::int16_t value = ev.Data2;
    bool keep = true;
    auto scaled = [&](std::int16_t v) -> std::int16_t {
        return rolandTo13 ? static_cast<std::int16_t>(RoundToInt(v * 0.8)) : v;
    };
    // A controller behind the track's first note's tick is no start setting: a swell in the
    // middle of a part or a fade at its end stays where it is. Taken into the header, it would
    // sound from the part's start, or (where an export writes no such start setting, as for the
    // Wersi models) be lost. One on that tick sounds with the note.
    const bool start = !s_.noteSeen || ev.Time <= firstNoteTick_;
    // Other destinations than Roland take the level in force at the first note into the header:
    // the last controller of its kind up to that note's tick.
    if (!roland && start && ev.Data1 != 121) {
        const bool kawai = IsKawaiDestination();
        std::int16_t* field = nullptr;
        std::int16_t* last = nullptr;
        bool* pending = nullptr;
        switch (ev.Data1) {
            case 10: field = &header.Pan, last = &s_.paras.LastPan(), pending = &s_.panPending; break;
            case 11: field = &header.Expression, last = &s_.paras.LastExpression(), pending = &s_.expressionPending; break;
            case 7: field = &header.Volume, last = &s_.paras.LastVolume(), pending = &s_.volumePending; break;
            case 91: field = &header.Reverb, last = &s_.paras.LastReverb(), pending = &s_.reverbPending; break;
            case 93: field = &header.Chorus, last = &s_.paras.LastChorus(), pending = &s_.chorusPending; break;
            case 71:
                if (!kawai) field = &header.Resonance, pending = &s_.resonancePending;
                break;
            case 74:
                if (!kawai) field = &header.Brightness, pending = &s_.brightnessPending;
                break;
            default: break;
        }
        if (field != nullptr) {
            *field = ev.Data1 == 91 ? scaled(value) : value;
            *pending = false;
            if (last != nullptr) *last = *field;
            return false;
        }
    }
    // A reset of all controllers in front of the track's first note (the source's set-up
    // puts one there) would only undo the start levels the track's header and its first
    // controllers give it, where the destination sends them ahead of the track's events: the
    // expression would sound at 127. The player and the keyboards start a pattern with the
    // modulation and pitch bend at rest, so the reset is left out.
    if (ev.Data1 == 121 && !s_.noteSeen) return false;
    if (start && ev.Data1 == 10 && s_.panPending) {
        header.Pan = value;
        s_.panPending = false;
        if (!roland) {
            keep = false;
            s_.paras.LastPan() = value;
        }
    }
    if (ev.Data1 == 11) {
        if (start && s_.expressionPending) {
            header.Expression = value;
            s_.expressionPending = false;
            if (roland) {
                keep = s_.volumePending;
            } else {
                keep = false;
                s_.paras.LastExpression() = value;
            }
        } else if (roland && !s_.noteSeen) {
            keep = false;
        }
    }
    if (keep && ev.Data1 == 7) {
        if (start && s_.volumePending) {
            header.Volume = value;
            s_.volumePending = false;
            keep = false;
            if (!roland) s_.paras.LastVolume() = value;
            if (roland && s_.expressionPending) {
                header.Expression = value;
                ev.Data1 = 11;
                s_.expressionPending = false;
                keep = true;
            }
        } else if (roland && !s_.noteSeen && !s_.expressionPending) {
            keep = false;
        }
    }
    if (start && keep && ev.Data1 == 91 && s_.reverbPending) {
        header.Reverb = scaled(value);
        s_.reverbPending = false;
        if (!roland) {
            keep = false;
            s_.paras.LastReverb() = scaled(value);
        }
    }
    if (start && keep && ev.Data1 == 93 && s_.chorusPending) {
        header.Chorus = value;
        s_.chorusPending = false;
        if (!roland) {
            keep = false;
            s_.paras.LastChorus() = value;
        }
    }
    const bool kawai = IsKawaiDestination();
    if (start && keep && ev.Data1 == 71 && s_.resonancePending && !kawai) {
        header.Resonance = value;
        s_.resonancePending = false;
        keep = false;
    }
    if (start && keep && ev.Data1 == 74 && s_.brightnessPending && !kawai) {
        header.Brightness = value;
        s_.brightnessPending = false;
        keep = false;
    }
    if (keep && (ev.Data1 == 0 || ev.Data1 == 32)) keep = false;
    if (keep) {
        std::int16_t* last = nullptr;
        switch (ev.Data1) {
            case 7: last = &s_.paras.LastVolume(); break;
            case 10: last = &s_.paras.LastPan(); break;
            case 11: last = &s_.paras.LastExpression(); break;
            case 91: last = &s_.paras.LastReverb(); break;
            case 93: last = &s_.paras.LastChorus(); break;
            default: break;
        }
        if (last != nullptr) {
            if (ev.Data1 == 91 && rolandTo13) ev.Data2 = static_cast<std::uint8_t>(std::clamp(RoundToInt(ev.Data2 * 0.8), 0, 127));
            if (*last == ev.Data2) keep = false;
            *last = ev.Data2;
        }
    }
    return keep && IsEventAllowedForModel(11, ev.Data1, dest_, s_.partIndex);
}

bool PartCopy::ProgramChange(const MidiEvent& ev, TrackHeader& header) {
    const std::int32_t lsb = ev.LengthLow;
    bool dropped = false;
    if (!s_.noteSeen) {
        std::int64_t sound = ev.Data1 + 256 * static_cast<std::int64_t>(ev.Data2) + 65536 * static_cast<std::int64_t>(lsb % 127);
        if (dest_ == 11 || dest_ == 12 || dest_ == 13 || dest_ == 20 || dest_ == 21 || dest_ == 33 || dest_ == 37 || dest_ == 38)
            sound = ev.Data1;
        else if (dest_ >= 16 && dest_ <= 19)
            sound = 128 * ev.Data2 + ev.Data1;
        header.Sound = static_cast<std::int32_t>(sound);
        header.BankSelectMsb = ev.Data2;
        header.BankSelectLsb = static_cast<std::int16_t>(lsb);
        // A Wersi Pegasus selects its bank by the LSB message alone, and our export writes a
        // Pegasus style so: from such a file the LSB is the Wersi bank. In a file of another
        // program an LSB picks a variation of the MSB's bank, and the MSB stays.
        if ((dest_ == 20 || dest_ == 21) && s_.sourceModel == kMidiFileModel && lsb > 0 &&
            s_.sourcePart < ImportPartFromPegasusExport.size() && ImportPartFromPegasusExport[s_.sourcePart])
            header.BankSelectMsb = static_cast<std::int16_t>(lsb);
        if (dest_ < 6 && s_.track == 0) {
            header.Sound = ev.Data1 + 128;
            header.BankSelectMsb = 0;
            header.BankSelectLsb = 0;
        }
        if (dest_ == 22) {
            SoundIndexOptions options;
            options.mode = OasMode;
            const std::int32_t key = ev.Data1 + 256 * ev.Data2 + 65536 * lsb;
            const std::int32_t index = MakerFor(22).FindSoundIndex(22, key, options).value_or(0);
            header.BankSelectMsb = static_cast<std::int16_t>(index / 128);
            header.Sound = index & 127;
        }
        if (s_.sourceModel == kMidiFileModel && !IsOn(ExpLoadGm) && TypeDefault(s_.track) <= 1 &&
            ((dest_ >= 14 && dest_ <= 19) || (dest_ >= 23 && dest_ <= 27) || dest_ == 37 || dest_ == 38))
            header.BankSelectLsb = 127;
        dropped = true;
    }
    Require(ev.Data2 < 128, "program change with bank " + std::to_string(ev.Data2) + " exceeds 16 bits");
    const std::int32_t key = 256 * ev.Data2 + ev.Data1 + 32768 * lsb;
    if (key == lastProgramKey_) dropped = true;
    lastProgramKey_ = key;
    const bool keep = IsRoland(dest_) || !dropped;
    return keep && AllowedForDestination(12, ev.Data1, dest_, s_.partIndex);
}

bool PartCopy::Note(MidiEvent& ev, TrackHeader& header, EventList& inserted) {
    const std::uint8_t t = s_.track;
    if (s_.sourceModel != kMidiFileModel) {
        if (drumSplit_ && t <= 1) {
            const bool percussion = IsPercussionNote(ev.Data1, static_cast<std::uint8_t>(header.Sound & 127));
            if (t == 0 && percussion) return false;
            if (t == 1 && !percussion) return false;
        }
        if (SourceTrackTypes[1] == 3 && t == 1 && TypeDefault(1) < 3 && !drumSplit_) return false;
        if (ev.Status == 0x91 && nextSharesSource_) return false;
    }
    if (!s_.noteSeen) firstNoteTick_ = ev.Time;
    s_.noteSeen = true;
    if (IsRoland(dest_)) {
        const int program = header.Sound & 127;
        auto insert = [&](std::uint8_t controller, int value) {
            MidiEvent cc{};
            cc.Time = ev.Time;
            cc.Status = 0xB0;
            cc.Data1 = controller;
            cc.Data2 = static_cast<std::uint8_t>(std::clamp(value, 0, 127));
            inserted.push_back(cc);
        };
        // The maker's own levels of a new track.
        const std::optional<TrackDefaultLevels> levels = MakerFor(dest_).DefaultTrackLevels(dest_, t, program);
        if (s_.panPending) {
            if (levels) insert(10, levels->pan);
            s_.panPending = false;
        }
        // The one level the track starts with: its start block's and its first expression.
        if (rolandLevel_ < 0) {
            rolandLevel_ = RolandLevel();
            insert(11, rolandLevel_);
            // A track that sets a level of its own keeps it in its start block too; one that
            // sets none keeps the default volume there (its start expression plays).
            if (rolandVolume_ >= 0 || rolandExpression_ >= 0) {
                header.Volume = header.Expression = static_cast<std::int16_t>(rolandLevel_);
                s_.volumePending = s_.expressionPending = false;
            }
        }
        if (s_.chorusPending) {
            if (levels) insert(93, levels->chorus);
            s_.chorusPending = false;
        }
        if (s_.reverbPending) {
            if (levels) insert(91, levels->reverb);
            s_.reverbPending = false;
        }
    }
    const std::uint8_t typeHere = TypeDefault(t);
    if (s_.sourceModel == kMidiFileModel && typeHere > 1 &&
        (((dest_ == 33 || dest_ == 37 || dest_ == 38) && !IsOn(ImportHasCasm)) ||
         ((dest_ == 11 || dest_ == 12) && s_.partIndex != IntroParts[1] && s_.partIndex != EndingParts[1] &&
          IsOn(ExpLoadGm))) &&
        ev.Data1 % 12 == 0 && ev.Data1 >= 48)
        ev.Data1 = static_cast<std::uint8_t>(ev.Data1 - 1);
    if (s_.chordGroup != s_.sourceChordGroup && typeHere > 1 &&
        !((dest_ == 11 || dest_ == 12) && s_.partIndex >= mainCount_ && IsOn(Prefer7) && s_.sourceChordGroup == 2)) {
        const std::uint8_t trackType = StyleHeader(s_.partIndex, TracksPerChord * s_.sourceChordGroup + t).TrackType;
        ev.Data1 = MapNoteToChordTone(s_.partIndex, s_.chordGroup, ev.Data1, trackType, true);
    }
    return true;
}

void PartCopy::LengthsFromNotes(std::uint8_t k) {
    Require(BarTicks > 0, "no bar length for the MIDI-file part");
    const int first = TracksPerChord * k;
    const std::int32_t end = GetTrackEndTime(StyleData, s_.partIndex, first, first + TracksPerChord - 1);
    const std::int64_t bars = (static_cast<std::int64_t>(end) - 16) / BarTicks + 1;
    for (int t = 0; t < TracksPerChord; ++t) {
        TrackHeader& header = StyleHeader(s_.partIndex, first + t);
        header.LengthBars = Narrow16(bars, "length in bars");
        header.LengthTicks = static_cast<std::int32_t>(bars * BarTicks);
    }
}

// ---- Completion steps

void CompleteRolandTrack(StyleCopyState& s) {
    const std::int32_t ticks = GetBarTicks(SourceTimeSignature) * std::int32_t{SourcePartBars(s.sourcePart)};
    const int length = RoundToInt(ticks * 0.625);
    MakerModule& maker = MakerFor(DestinationModel);
    const std::optional<std::int32_t> lengthPosition =
        maker.KeptHeaderPosition(DestinationModel, KeptHeaderEntry::TrackLength, s.partIndex, s.track, s.chordGroup);
    const std::optional<std::int32_t> sizePosition =
        maker.KeptHeaderPosition(DestinationModel, KeptHeaderEntry::TrackSize, s.partIndex, s.track, s.chordGroup);
    if (!lengthPosition || !sizePosition) return;   // no kept header to keep up to date
    const std::int32_t lengthAt = *lengthPosition;
    Require(lengthAt + 1 < static_cast<std::int32_t>(s.rolandHeader.size()), "position outside the Roland header copy");
    SetParaByte(lengthAt, length / 256, "Roland length word");
    SetParaByte(lengthAt + 1, length % 256, "Roland length word");
    const std::int32_t size = 6 * s.storedEvents;
    const std::int32_t sizeAt = *sizePosition;
    Require(sizeAt + 1 < static_cast<std::int32_t>(s.rolandHeader.size()), "position outside the Roland header copy");
    SetParaByte(sizeAt, size % 256, "Roland size word");
    SetParaByte(sizeAt + 1, size / 256, "Roland size word");
}

void CompleteSffTrack(StyleCopyState& s, TrackHeader& header) {
    const std::size_t slot = static_cast<std::size_t>(TracksPerChord * s.chordGroup + s.track);
    if (s.sourceModel == kMidiFileModel && IsOn(ImportHasCasm)) {
        const std::size_t from = static_cast<std::size_t>(s.partIndex) + DestinationPartCount;
        Require(from < CasmTable.size() && slot < CasmTable[from].size(), "no CASM record of the MIDI import for the part");
        const CasmRecord copy = CasmTable[from][slot];
        CasmOf(s.partIndex, slot) = copy;
        return;
    }
    CasmRecord& r = CasmOf(s.partIndex, slot);
    r.HasNotes = s.noteSeen ? kTrue : kFalse;
    r.SourceChannel = static_cast<std::uint8_t>(slot & 15);
    r.DestChannel = static_cast<std::uint8_t>((s.track == 0 ? 9 : s.track == 1 ? 8 : s.track + 8) & 15);
    if (!s.noteSeen) return;
    if (header.Sound == -1) header.Sound = 0;
    if (header.BankSelectMsb == -1) header.BankSelectMsb = 0;
    if (header.BankSelectLsb == -1) header.BankSelectLsb = 0;
    const std::int32_t code = 16384 * header.BankSelectMsb + 128 * header.BankSelectLsb + header.Sound;
    const std::int32_t index = MakerFor(kSffModel).FindSoundIndex(kSffModel, code, {}).value_or(-1);
    if (index < 0 || static_cast<std::size_t>(index) >= SoundList.size()) {
        r.ChannelName = "Unknown ";
    } else {
        const std::string& line = SoundList[static_cast<std::size_t>(index)];
        std::string name = line.size() > 12 ? line.substr(12, 8) : std::string();
        name.resize(8, ' ');
        r.ChannelName = name;
    }
    r.KeyMute = 4095;
    const int h = s.track <= 1 ? 7 : 3;
    switch (s.chordGroup) {
        case 0:
            r.ChordMuteLow = 0xFF;
            r.ChordMuteHigh = static_cast<std::int16_t>(256 * h + 192);
            r.PlaysMajor = kTrue;
            r.PlaysMinor = kFalse;
            r.PlaysSeventh = kFalse;
            break;
        case 1:
            r.ChordMuteLow = 0x7FF00;
            r.ChordMuteHigh = 0;
            r.PlaysMajor = kFalse;
            r.PlaysMinor = kTrue;
            r.PlaysSeventh = kFalse;
            break;
        default:
            r.ChordMuteLow = 0xF80000;
            r.ChordMuteHigh = 63;
            r.PlaysMajor = kFalse;
            r.PlaysMinor = kFalse;
            r.PlaysSeventh = kTrue;
            break;
    }
    if (s.sourceModel == kSongToStyleModel || IsOn(EasyStyle)) {
        r.ChordMuteLow = 0xFFFFFF;
        r.ChordMuteHigh = static_cast<std::int16_t>(256 * h + 255);
        r.PlaysMajor = r.PlaysMinor = r.PlaysSeventh = kTrue;
    } else if (s.chordGroup == 0 && IsOn(Get7thFromMajor)) {
        r.ChordMuteLow = 0xF800FF;
        r.ChordMuteHigh = static_cast<std::int16_t>(256 * h + 255);
        r.PlaysMajor = kTrue;
        r.PlaysMinor = kFalse;
        r.PlaysSeventh = kTrue;
    }
}

int ColumnNumber(const std::string& line, std::size_t from) {
    if (line.size() < from + 3) return 0;
    int value = 0;
    for (std::size_t i = from; i < from + 3; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    }
    return value;
}

void CompleteKawaiTrack(StyleCopyState& s, TrackHeader& header) {
    const std::uint8_t dest = DestinationModel;
    const std::uint8_t t = s.track;
    if (s.reverbPending) header.Reverb = t == 2 ? 0 : 50;
    if (s.chorusPending) header.Chorus = t == 2 ? 20 : 0;
    if (s.volumePending) {
        if (!IsRoland(s.sourceModel) && s.expressionPending)
            header.Volume = 80;
        else
            header.Volume = header.Expression > 20 ? header.Expression : 80;
    }
    auto scale15 = [](int v) { return v > 95 ? 15 : v > 50 ? v / 6 : v > 35 ? v / 5 : v / 4; };
    if (dest == 37) {
        header.Chorus = header.Chorus > 20 ? 1 : 0;
        header.Reverb = header.Reverb > 50 ? 1 : 0;
    } else {
        header.Chorus = static_cast<std::int16_t>(scale15(header.Chorus));
        header.Reverb = static_cast<std::int16_t>(scale15(header.Reverb));
    }
    const bool copied = s.sourceModel == kMidiFileModel && IsOn(ImportHasCasm);
    if (copied) {
        const int fromPart = s.sourcePart + DestinationPartCount;
        const TrackHeader& from = StyleHeader(ToByte(fromPart, "part row"), TracksPerChord * s.sourceChordGroup + t);
        header.ModelParam = from.ModelParam;
        header.ModelParam1 = from.ModelParam1;
        header.ModelParam2 = from.ModelParam2;
        header.ModelParam3 = from.ModelParam3;
    } else {
        header.ModelParam = t % TracksPerChord == 2 ? 4 : 7;
        header.ModelParam1 = 2;
        const std::uint8_t p = s.partIndex;
        header.ModelParam2 =
            (p == IntroParts[1] || p == IntroParts[2] || p == EndingParts[1] || p == EndingParts[2]) ? 3 : 0;
        if (t % 8 == 2) header.ModelParam3 = 28;
    }
    if (dest == 38 && KawaiDeviceName.find("205") != std::string::npos) {
        if (t <= 1) {
            header.BankSelectMsb = 120;
        } else if (header.BankSelectMsb > 120 || header.BankSelectMsb == 95 || copied) {
            const std::int32_t lsb = header.BankSelectMsb == 95 ? header.BankSelectLsb + 128 : header.BankSelectLsb;
            const std::int64_t key = 32768LL * lsb + header.Sound;
            SoundIndexOptions options;
            options.flagB = true;
            const std::int32_t index =
                MakerFor(dest).FindSoundIndex(dest, static_cast<std::int32_t>(std::clamp<std::int64_t>(key, INT32_MIN, INT32_MAX)), options)
                    .value_or(-1);
            if (index >= 0 && static_cast<std::size_t>(index) < SoundList.size()) {
                const std::string& line = SoundList[static_cast<std::size_t>(index)];
                header.BankSelectMsb = static_cast<std::int16_t>(ColumnNumber(line, 4));
                header.BankSelectLsb = static_cast<std::int16_t>(ColumnNumber(line, 8));
            }
        } else {
            const std::int32_t bank =
                MakerFor(dest).TranslateBank(dest, header.Sound & 127, header.BankSelectMsb, false).value_or(0);
            header.BankSelectMsb = static_cast<std::int16_t>(bank & 255);
        }
    }
}

// A PA-80/60 track plays its level once: its expression stays its own (127 where it sets none
// but sets a volume; 110 where it sets neither). The conversion's finishing then folds the
// volume of the parts that play at volume 110 into their expression.
void CompletePa80Level(const StyleCopyState& s, TrackHeader& header) {
    if (s.expressionPending) header.Expression = s.volumePending ? kPa80PartVolume : std::int16_t{127};
}

void CompleteOtherTrack(StyleCopyState& s, TrackHeader& header) {
    const std::uint8_t dest = DestinationModel;
    const std::uint8_t t = s.track;
    // An SFF track without a reverb or chorus of its own sets none where the default is 0; a
    // 0 the source sets is kept: without it the keyboard would play the channel's default send.
    if (s.reverbPending) header.Reverb = t == 2 ? (dest == kSffModel ? -1 : 0) : 50;
    if (s.chorusPending)
        header.Chorus = t == 2 ? 20 : (dest == kSffModel ? -1 : 0);
    else if (header.Chorus < 0)
        ;   // a Roland track's inserted start chorus clears the flag and sets no header value
    else if (dest < 6 && s.sourceModel == kMidiFileModel)
        header.Chorus = header.Chorus > 20 ? 1 : 0;
    else
        header.Chorus = static_cast<std::int16_t>(header.Chorus / 2);
    const std::int16_t defaultVolume = t <= 1 ? DefaultDrumVolume : DefaultVolume;
    if (s.volumePending) header.Volume = defaultVolume;
    if (s.expressionPending) {
        if (dest == kSffModel) header.Expression = -1;
    } else if (s.volumePending && header.Expression >= 0) {
        // Only an expression the track gave: a Roland track's inserted start expression
        // clears the flag without setting the header, and would scale the volume to 0.
        header.Volume = static_cast<std::int16_t>(
            std::clamp(RoundToInt(static_cast<double>(defaultVolume) * header.Expression / 100.0), 0, 127));
        if (dest == kSffModel) header.Expression = -1;
    }
}

}  // namespace

bool CompleteCopiedTrack(StyleCopyState& s, std::string& why) {
    try {
        const std::uint8_t dest = DestinationModel;
        TrackHeader& header = StyleHeader(s.partIndex, TracksPerChord * s.chordGroup + s.track);
        if (IsRoland(dest)) CompleteRolandTrack(s);
        if (dest == kSffModel) CompleteSffTrack(s, header);
        // A sound track whose notes come before any program change of its own channel plays
        // the header's sound from the normal bank: the header holds that bank, as the file
        // writes it, instead of leaving it unset.
        if (!IsRoland(dest) && s.noteSeen && s.track >= 2) {
            if (header.BankSelectMsb == -1) header.BankSelectMsb = 0;
            if (header.BankSelectLsb == -1) header.BankSelectLsb = 0;
        }
        if (!(dest == 37 || dest == 38 || s.sourceModel != kMidiFileModel || dest < 6)) return true;
        if (s.sourceModel != kMidiFileModel && s.panPending && s.track < 8) {
            static constexpr std::int16_t kBassSecond[] = {64, 64, 64, 40, 84, 100, 25, 75};
            static constexpr std::int16_t kOther[] = {64, 64, 64, 64, 40, 84, 100, 25};
            header.Pan = TypeDefault(1) == 3 ? kBassSecond[s.track] : kOther[s.track];
        }
        const bool kawai = IsKawaiDestination();
        if (!kawai) {
            if (s.resonancePending) header.Resonance = -1;
            if (s.brightnessPending) header.Brightness = -1;
        }
        if (dest == 13) {
            if (s.reverbPending) header.Reverb = s.track == 2 ? 0 : 50;
            if (s.chorusPending) header.Chorus = s.track == 2 ? 20 : 0;
            CompletePa80Level(s, header);
        } else if (dest == 37 || dest == 38) {
            CompleteKawaiTrack(s, header);
        } else {
            CompleteOtherTrack(s, header);
        }
        return true;
    } catch (const CopyFailure& failure) {
        why = failure.why;
        return false;
    }
}

bool CompleteCopiedChordGroup(StyleCopyState& s, std::string& why) {
    try {
        const std::uint8_t dest = DestinationModel;
        const int k = s.chordGroup;
        const int p = s.partIndex;
        if (dest == 11 || dest == 12) {
            const int o = dest == 12 ? 8 : 0;
            const int row = (p < PartRoleCounts[0] ? 12 * p + 62 : 4 * p + 94) + 2 * k + 1 + o;
            SetParaByte(row, StyleHeader(s.partIndex, TracksPerChord * k).LengthBars, "Korg bar count");
            SetParaByte(row - 1, k == 1 ? 1 : 0, "Korg chord variation flag");
            for (int j = 0; j < 20; ++j) {
                const long at = 20L * p + 134 + j + o;
                if (k == 0) {
                    SetParaByte(at, 0, "Korg chord table");
                } else if (k == 1) {
                    if (j == 7 || j == 8 || j == 15) SetParaByte(at, 1, "Korg chord table");
                } else {
                    const bool seventh = (j >= 1 && j <= 4) || j == 6 || (j >= 9 && j <= 14) || j == 16 || j == 18 || j == 19;
                    if (seventh) SetParaByte(at, 2, "Korg chord table");
                }
            }
        } else if (dest == 13) {
            Require(p < 10, "PA80 element " + std::to_string(p) + " outside the style information");
            MakerFor(dest).CompleteCopiedChordGroup(dest, s.partIndex, s.chordGroup);
        }
        return true;
    } catch (const CopyFailure& failure) {
        why = failure.why;
        return false;
    }
}

bool CompleteCopiedPart(StyleCopyState& s, std::string& why) {
    try {
        const std::uint8_t dest = DestinationModel;
        if (IsRoland(dest)) {
            const std::optional<std::int32_t> at =
                MakerFor(dest).KeptHeaderPosition(dest, KeptHeaderEntry::PartMeasure, s.partIndex, 0, 0);
            if (at) {
                SetParaByte(*at, SourceTimeSignature.Numerator, "Roland measure word");
                SetParaByte(*at + 1, SourceTimeSignature.Denominator == 4 ? 2 : 3, "Roland measure word");
            }
        }
        if (dest == kSffModel && s.sourceModel != kMidiFileModel) MakerFor(dest).CompleteCopiedPart(dest, s.partIndex, s.sourceModel);
        // A MIDI file is imported track by track into the tracks and chord types the window
        // names (file track t feeds style track t): its tracks stay where the file has them.
        if ((dest == 20 || dest == 21) && s.sourceModel != kMidiFileModel) {
            if (IsOn(SolAdv)) MakerFor(dest).CompleteCopiedPart(dest, s.partIndex, s.sourceModel);
            // The major, minor and seventh groups of a converted style become the Pegasus2's
            // Mj7, mi7 and Ma7.
            if (dest == 21) {
                for (std::uint8_t t = 0; t < 8; ++t) {
                    Require(SwapStyleTracks(s.partIndex, t + 8, s.partIndex, t + 32) &&
                                SwapStyleTracks(s.partIndex, t + 8, s.partIndex, t + 16),
                            "Wersi track rotation outside the part");
                }
            }
        }
        return true;
    } catch (const CopyFailure& failure) {
        why = failure.why;
        return false;
    }
}

int CopiedChordGroups(std::uint8_t sourceModel) {
    // The import window offers at most nine chord-group boxes.
    constexpr int kImportChordGroupBoxes = 9;
    return sourceModel == kMidiFileModel ? std::clamp<int>(ChordGroups, 0, kImportChordGroupBoxes)
                                         : std::clamp<int>(ChordGroups, 0, 3);
}

bool CopyTmpDataToStyleData(std::uint8_t partIndex, std::int16_t& midiFile, std::uint8_t& sourceModel) {
    StyleCopyState state;
    state.partIndex = partIndex;
    state.sourceModel = sourceModel;
    state.midiFile = midiFile != kFalse;
    try {
        PartCopy copy(state);
        copy.Run();
        return true;
    } catch (const CopyFailure& failure) {
        LogError("CopyTmpDataToStyleData, File: " + CurrentFileName + " " + failure.why + " (part " +
                 std::to_string(partIndex) + ")");
        return false;
    }
}

}  // namespace qv
