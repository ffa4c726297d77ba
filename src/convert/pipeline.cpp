#include "convert/pipeline.h"

#include "common/strings.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "convert/finishing.h"
#include "convert/maker_module.h"
#include "common/part_names.h"
#include "convert/regroup.h"
#include "convert/start_levels.h"
#include "convert/style_copy.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/korg_state.h"
#include "state/technics_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/note_removals.h"
#include "model/template_headers.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kMidiFileModel = 28;
constexpr std::uint8_t kSongToStyleModel = 39;
constexpr std::uint8_t kNoSource = 99;
// The message text that gives the notes a conversion leaves out in all.
constexpr int kNotesLeftOutInAll = 146;

bool running = false;

// Marks the pipeline as running for the life of one call.
class RunningGuard {
public:
    RunningGuard() { running = true; }
    ~RunningGuard() { running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

void Yield() { Host().feedback->YieldEvents(); }

std::string Text(int number) {
    return number >= 0 && static_cast<std::size_t>(number) < ProgramTexts.size() ? ProgramTexts[number] : std::string();
}

// The text of the source tempo box as a 16-bit number; no value for anything else.
bool ParseTempo(const std::string& text, std::int16_t& tempo) {
    const std::string trimmed = TrimBlanks(text);
    int value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || value < -32768 || value > 32767) return false;
    tempo = static_cast<std::int16_t>(value);
    return true;
}

// One conversion: the models and the working state of the call.
class Conversion {
public:
    Conversion(std::uint8_t source, std::uint8_t destination) : source_(source), dest_(destination) {}

    bool Run();

private:
    void Prepare();
    void SourceSide();
    void DestinationSide();
    void DestinationPart(std::uint8_t p);
    void Fail(const std::string& why) {
        if (ok_) firstFailure_ = why;
        ok_ = false;
        LogError("ConvertStyle: " + why);
    }

public:
    const std::string& FirstFailure() const { return firstFailure_; }
    // Whether a source part of the import that feeds the destination holds a note.
    bool FedByNotes() const;
    // The source parts that destination parts take.
    std::array<bool, 256> FedSourceParts() const;
    // The source part destination part p reads.
    std::uint8_t SourcePartOf(std::uint8_t p) const;

private:
    std::string firstFailure_;

    std::uint8_t source_;
    std::uint8_t dest_;
    bool ok_ = true;
    bool applyMap_ = false;
    std::int16_t midiFile_ = kFalse;
    std::array<bool, 256> converted_{};
    bool missingSourceConverter_ = false;
    bool missingDestinationConverter_ = false;
};

bool Conversion::Run() {
    Prepare();
    if (source_ != kMidiFileModel) SourceSide();
    DestinationSide();

    DestinationTimeSignature = SourceTimeSignature;
    StyleConverterWindow.mLastPlayIndex = -1;

    FinishContext context;
    context.destinationModel = dest_;
    context.sourceModel = source_;
    context.midiFile = midiFile_ != kFalse;
    context.toConvertBank = StyleConverterWindow.mToConvertBank;
    std::string why;
    if (!RunFinishingSteps(context, why)) Fail("finishing steps: " + why);

    if (source_ != 32 && source_ != kMidiFileModel && !(dest_ >= 23 && dest_ <= 27)) {
        std::int16_t conversionFlag = kTrue;
        std::uint8_t model = dest_;
        SortTracks(conversionFlag, model);
    }
    if (source_ != kMidiFileModel && applyMap_ && Engine.ApplyReferenceMap) Engine.ApplyReferenceMap("From Conversion");
    // A source track may set a level again before its first note, and a maker's finishing may
    // put the header's level in front of the track's own: a header that keeps the track's start
    // level takes the value that plays.
    SettleStartLevels(dest_);
    ShowStatus(-1);
    DestinationTempo = SourceTempo;
    const std::string destinationName = dest_ < ModelNames.size() ? ModelNames[dest_] : std::string();
    if (UpperAscii(destinationName).find("KORG") == std::string::npos) {
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = StyleName;
    }
    if (Engine.ShowStyleInfo) Engine.ShowStyleInfo();
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return ok_;
}

void Conversion::Prepare() {
    SetMousePointer(11);
    NotesWithoutTrack.Clear();
    NotesWithoutSound.Clear();
    NotesFolded.Clear();
    NotesPlayedAsOne.Clear();
    NotesThatCannotSound.Clear();
    LeftOutReasons.clear();
    StyleTracksReplaced.clear();
    if (source_ != kMidiFileModel) {
        const int lastSlot = ImpTrackStride * std::max<int>(ImpChordGroups, 3);
        TmpHeaders.Dim(ImpHeaders.LastPart(), lastSlot);
        ClearTmpData();
    }
    const bool mapLoaded = Engine.CurrentMapName && !Engine.CurrentMapName().empty();
    applyMap_ = mapLoaded && source_ != kMidiFileModel &&
                ((source_ != kSongToStyleModel && RefMapApplyFlags[0] != kFalse) ||
                 (source_ == kSongToStyleModel && RefMapApplyFlags[1] != kFalse));
    KorgKitWarningShown = false;
    ++ConversionsStarted;
    // A tempo box that holds no 16-bit number leaves the source tempo as it was.
    if (CurrentPage == 2) ParseTempo(StyleConverterWindow.CtlSrcTempo, SourceTempo);
    if (source_ < 2 || source_ > 5) StyleConverterWindow.mFromConvertBank = 0;
    if (source_ < 6) {
        const std::size_t index = (static_cast<std::size_t>(SourcePartCount) * StyleConverterWindow.mFromConvertBank) % 256;
        if (index < ComposerNames.size()) StyleName = TechnicsStyleName(ComposerNames[index]);
    }
}

void Conversion::SourceSide() {
    const bool song = source_ == kSongToStyleModel;
    const int parts = song ? DestinationPartCount : ImpHeaders.LastPart();
    const int tracks = song ? 9 : ImpTrackStride;
    const TrackConverterRoute route = SourceConverterRoute(source_);
    // Only the source parts a destination part takes are regrouped, and only their regrouping
    // is told in the log.
    const std::array<bool, 256> fed = FedSourceParts();
    for (int pi = 0; pi < parts; ++pi) {
        const auto p = static_cast<std::uint8_t>(pi);
        if (!song) ShowStatus(101, Text(142) + GetPartName(source_, p) + " ...");
        SourceNoiseKeys.Clear(source_, p);
        for (int c = 0; c < ImpChordGroups; ++c) {
            for (int t = 0; t < tracks; ++t) {
                Yield();
                if (song) {
                    if (ConversionNeighbours.MoveStsTrackToTemp && !ConversionNeighbours.MoveStsTrackToTemp(p, static_cast<std::uint8_t>(t)))
                        Fail("style track " + std::to_string(t) + " of song part " + std::to_string(pi) + " could not be moved");
                    continue;
                }
                if (route.maker == MakerId::None) continue;
                const TrackAddress at{p, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)};
                if (!ConvertSourceTrack(source_, ImpEvents, at, applyMap_) && !missingSourceConverter_) {
                    missingSourceConverter_ = true;
                    Fail("no source track converter for model " + std::to_string(source_));
                }
            }
        }
        if (!song && fed[p] && !RegroupTmpPartTracks(p)) Fail("regrouping of part " + std::to_string(pi) + " incomplete");
    }
}

void Conversion::DestinationSide() {
    if (DestinationPartCount > kPartAssignmentSize) Fail("more destination parts than the assignment holds");
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < parts; ++p) DestinationPart(static_cast<std::uint8_t>(p));
}

void Conversion::DestinationPart(std::uint8_t p) {
    const int styleIndex = p + DestinationPartCount * StyleConverterWindow.mToConvertBank;
    if (styleIndex > 255 || !StyleHeaders.Contains(styleIndex, 0)) {
        Fail("destination part " + std::to_string(styleIndex) + " outside the style buffer");
        return;
    }
    const auto stylePart = static_cast<std::uint8_t>(styleIndex);
    // A MIDI file import fills the parts it found and leaves every other part alone, also
    // one that an earlier assignment left without a source.
    if (source_ == kMidiFileModel) {
        if (p >= ImportPartFound.size() || !ImportPartFound[p]) return;
        PartAssignment[p] = p;
    }
    if (PartAssignment[p] == kNoSource) {
        if (source_ != kMidiFileModel) ResetPartHeadersToEmptyTemplate(stylePart);
        ClearStylePartTracks(stylePart);
        return;
    }
    midiFile_ = source_ == kMidiFileModel ? kTrue : kFalse;
    PartAssignment[p] = SourcePartOf(p);
    const std::uint8_t from = PartAssignment[p];

    if (source_ == kSongToStyleModel || source_ == kMidiFileModel)
        ShowStatus(101, Text(36) + GetPartName(dest_, p) + "' ...");
    else
        ShowStatus(101, Text(143) + "'" + GetPartName(source_, from) + "' " + Text(144) + " '" +
                            GetPartName(dest_, p) + "' ...");

    if (!TmpHeaders.Contains(from, 0)) {
        Fail("source part " + std::to_string(from) + " outside the work buffer");
        return;
    }
    if (!(source_ == kMidiFileModel && ExpLoadGm == kFalse)) {
        const TrackConverterRoute route = DestinationConverterRoute(dest_);
        const int groups = CopiedChordGroups(source_);
        for (int c = 0; c < groups; ++c) {
            for (int t = 0; t < TracksPerChord; ++t) {
                Yield();
                if (converted_[from] || route.maker == MakerId::None) continue;
                const TrackAddress at{from, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)};
                if (!ConvertDestinationTrack(dest_, TmpEvents, at, p, midiFile_ != kFalse, applyMap_) &&
                    !missingDestinationConverter_) {
                    missingDestinationConverter_ = true;
                    Fail("no destination track converter for model " + std::to_string(dest_));
                }
            }
        }
        converted_[from] = true;
    }
    if (!CopyTmpDataToStyleData(stylePart, midiFile_, source_))
        Fail("part " + std::to_string(stylePart) + " could not be copied into the style");
    if (dest_ >= 1 && dest_ <= 5 && !MakerFor(dest_).AfterPartCopied(dest_, stylePart, midiFile_ != kFalse))
        Fail("Technics composer parts not written for part " + std::to_string(stylePart));
}

std::uint8_t Conversion::SourcePartOf(std::uint8_t p) const {
    const std::uint8_t from = PartAssignment[p];
    // A KN source's bank moves the assignment to that bank's parts.
    if (from != kNoSource && source_ < 6 && StyleConverterWindow.mGraphicAssign && SourcePartCount > 0)
        return static_cast<std::uint8_t>(SourcePartCount * StyleConverterWindow.mFromConvertBank + from % SourcePartCount);
    return from;
}

std::array<bool, 256> Conversion::FedSourceParts() const {
    std::array<bool, 256> fed{};
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < parts; ++p) {
        const std::uint8_t from = SourcePartOf(static_cast<std::uint8_t>(p));
        if (from != kNoSource) fed[from] = true;
    }
    return fed;
}

bool Conversion::FedByNotes() const {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < parts; ++p) {
        const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        if (from == kNoSource || !ImpHeaders.Contains(from, 0)) continue;
        for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot) {
            const TrackHeader& h = ImpHeaders(from, slot);
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
                if (at >= ImpEvents.size()) break;
                if (GetEventType(ImpEvents[at].Status) == 9) return true;
            }
        }
    }
    return false;
}

}  // namespace

// The notes the note clean-up and the overlap repair took out during a conversion, as notes of
// the source part they came from (the regrouping's scratch part excepted: the fold counts what it
// leaves out), and a line in the error log for each track they left.
void TellNotesTakenOut(const std::vector<RemovedNote>& removed, const std::array<bool, 256>& fed) {
    std::map<std::tuple<BufferKind, int, int, NoteRemoval>, int> perTrack;
    for (const RemovedNote& r : removed) {
        LeftOutNotes& into = r.why == NoteRemoval::Repeat ? NotesPlayedAsOne : NotesThatCannotSound;
        const int stride = std::max<int>(ImpTrackStride, 1);
        if (r.buffer == BufferKind::Tmp || r.buffer == BufferKind::Imp) {
            if (r.buffer == BufferKind::Tmp && r.part >= TmpHeaders.LastPart()) continue;
            // A source part no destination part takes loses nothing the user would miss.
            if (!fed[r.part]) continue;
            into.Add(r.part, static_cast<std::uint8_t>(r.slot / stride), r.note);
        } else if (r.buffer == BufferKind::Style) {
            if (StyleTracksReplaced.count({r.part, r.slot})) continue;
            const int inBank = DestinationPartCount > 0 ? r.part % DestinationPartCount : r.part;
            if (inBank >= static_cast<int>(kPartAssignmentSize)) continue;
            const std::uint8_t from = PartAssignment[static_cast<std::size_t>(inBank)];
            if (from == kNoSource) continue;
            // A chord group the source lacks is the destination's own version of the source's
            // major group: a note it loses is lost there alone, while the major group still
            // plays it, so it is told as a note of that group.
            const int group = r.slot / std::max<int>(TracksPerChord, 1);
            into.Add(from, static_cast<std::uint8_t>(group), r.note, inBank);
        } else {
            continue;
        }
        ++perTrack[{r.buffer, r.part, r.slot, r.why}];
    }
    for (const auto& [where, count] : perTrack) {
        const auto& [buffer, part, slot, why] = where;
        const bool style = buffer == BufferKind::Style;
        const std::string place = style ? GetPartName(DestinationModel, static_cast<std::uint8_t>(part))
                                        : GetPartName(SourceModel, static_cast<std::uint8_t>(part));
        const int stride = style ? std::max<int>(TracksPerChord, 1) : std::max<int>(ImpTrackStride, 1);
        LogError(TrimBlanks(place) + ", track " + std::to_string(slot % stride + 1) + " of chord group " +
                 std::to_string(slot / stride) + ": " + NotesCount(count) + (count == 1 ? " starts" : " start") +
                 (why == NoteRemoval::Repeat ? " on a key a note of their track strikes at that moment"
                                             : " after the end of their part or have no length") +
                 (style ? " [taken out: destination part " : " [taken out: source part ") + std::to_string(part) + ", slot " +
                 std::to_string(slot) + "]");
    }
}

bool ConversionRunning() { return running; }

std::string TechnicsStyleName(const std::string& composerName) {
    std::string name = TrimBlanks(composerName);
    while (name.size() >= 5 && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

std::string ConversionLogPrefix(const std::string& styleName, const std::string& sourceFile, std::uint8_t destinationModel) {
    // A name read from a file may be padded with blanks or zero bytes.
    std::string name = styleName;
    for (char& c : name)
        if (c == '\0') c = ' ';
    name = TrimBlanks(name);
    const std::string file = sourceFile.empty() ? std::string() : OwnFileName(sourceFile);
    std::string what = name.empty() ? std::string() : "\"" + name + "\"";
    if (!file.empty()) what += what.empty() ? file : " (" + file + ")";
    const std::string destination = destinationModel < ModelNames.size() ? ModelNames[destinationModel] : std::string();
    return FilledProgramTextField(253, 0, "Converting %1 into %2: ", {what, destination});
}

bool ConvertStyle(std::uint8_t& sourceModel, std::uint8_t& destinationModel, const std::string& sourceFile) {
    if (running) {
        LogError("ConvertStyle: refused, a conversion is already running");
        return false;
    }
    // A destination whose module cannot take a converted style yet: say so and change nothing.
    if (TellNotAvailableYet(MakerStep::ConvertInto, destinationModel)) return false;
    // After several conversions the log tells whose each line is, as a load's lines name
    // their file.
    const LogLinePrefix naming(
        ConversionLogPrefix(StyleName, sourceFile.empty() ? CurrentFileName : sourceFile, destinationModel));
    RunningGuard guard;
    Conversion conversion(sourceModel, destinationModel);
    std::vector<RemovedNote> removed;
    bool ok = false;
    {
        const NoteRemovalRecording recording(removed);
        ok = conversion.Run();
    }
    // Each note of the source counts once, and only in a source part that a destination part
    // takes: a part the assignment leaves out loses nothing the user would miss.
    const std::array<bool, 256> fed = conversion.FedSourceParts();
    TellNotesTakenOut(removed, fed);
    // A style converted from a file of the destination's own format (Yamaha into Yamaha) is a
    // new style all the same: its first save does not go beside the source.
    if (ok) StyleConvertedSinceLoad = true;
    // A KN style plays its minor and seventh chord groups from its major one (the finishing
    // copies it there): what those groups of the source lose, the style does not, and only the
    // major group's notes count.
    const int groups = MakerOf(destinationModel) == MakerId::Technics ? 1 : LeftOutNotes::kEveryChordGroup;
    const std::int32_t withoutTrack = NotesWithoutTrack.Count(&fed, groups);
    const std::int32_t withoutSound = NotesWithoutSound.Count(&fed, groups);
    const std::int32_t folded = NotesFolded.Count(&fed, groups);
    const std::int32_t playedAsOne = NotesPlayedAsOne.Count(&fed, groups);
    const std::int32_t cannotSound = NotesThatCannotSound.Count(&fed, groups);
    const std::int32_t onImport = NotesRemovedOnImport.Count(&fed, groups);
    if (groups != LeftOutNotes::kEveryChordGroup) {
        std::int64_t inOtherGroups = 0;
        for (const LeftOutNotes* list : {&NotesWithoutTrack, &NotesWithoutSound, &NotesFolded, &NotesPlayedAsOne,
                                         &NotesThatCannotSound, &NotesRemovedOnImport})
            inOtherGroups += list->Count(&fed) - list->Count(&fed, groups);
        const std::string model = destinationModel < ModelNames.size() ? TrimBlanks(ModelNames[destinationModel]) : "";
        if (inOtherGroups > 0)
            LogError("The " + model + " plays its minor and seventh chord groups from its major one: " +
                     NotesCount(inOtherGroups) + " that the lines above name in the other chord groups are not counted in all");
    }
    // A conversion that could not be done whole says so; the error log keeps every step
    // that failed.
    if (!ok) {
        ShowMessage(48, MessageTexts[202] + "|" + conversion.FirstFailure() + "|" + MessageTexts[203] + "|" +
                            ErrorLogPath());
    } else if (withoutTrack > 0 || withoutSound > 0 || folded > 0 || playedAsOne > 0 || cannotSound > 0 || onImport > 0) {
        // The destination has fewer tracks than the source part's sounds need, or source notes
        // play keys of a sound that has no counterpart: they are left out, and the user learns
        // how many of each.
        std::string text;
        // The log's lines name the notes per part and chord group, and a note that several chord
        // groups play (or several parts take) in each of them: its last line gives the count the
        // user reads, and says how it is counted.
        const auto logTotal = [](std::int32_t notes, const char* what) {
            LogError("In all " + NotesCount(notes) + " of the source " + what +
                     ", each counted once, only in the source parts the destination takes");
        };
        if (withoutTrack > 0) logTotal(withoutTrack, "find no track of the destination");
        if (folded > 0) logTotal(folded, "play on a key that another sound of their folded track holds at once");
        if (playedAsOne > 0) logTotal(playedAsOne, "start on a key a note of their track strikes at that moment");
        if (cannotSound > 0) logTotal(cannotSound, "start after the end of their part or have no length");
        if (onImport > 0) logTotal(onImport, "were left out by the import of the source file");
        if (withoutSound > 0) logTotal(withoutSound, "play keys that have no sound");
        if (withoutTrack > 0) text += std::to_string(withoutTrack) + MessageTexts[204] + "|";
        if (folded > 0) text += FilledMessageText(224, {std::to_string(folded)}) + "|";
        if (playedAsOne > 0) text += FilledMessageText(225, {std::to_string(playedAsOne)}) + "|";
        if (cannotSound > 0) text += FilledMessageText(226, {std::to_string(cannotSound)}) + "|";
        if (onImport > 0) text += FilledMessageText(227, {std::to_string(onImport)}) + "|";
        if (withoutSound > 0) {
            const std::string model = destinationModel < ModelNames.size() ? TrimBlanks(ModelNames[destinationModel]) : "";
            text += FilledMessageText(199, {std::to_string(withoutSound), model}) + "|";
        }
        // Several kinds: the user also reads how many notes are gone in all (a note counts under
        // one kind only: each list holds what its own step took out).
        const int kinds = (withoutTrack > 0) + (withoutSound > 0) + (folded > 0) + (playedAsOne > 0) + (cannotSound > 0) +
                          (onImport > 0);
        if (kinds > 1) {
            const std::int64_t total = std::int64_t{withoutTrack} + withoutSound + folded + playedAsOne + cannotSound + onImport;
            text += FilledMessageText(kNotesLeftOutInAll, {std::to_string(total)}) + "|";
        }
        // Why whole source parts are left out comes first: the counts below it include them.
        std::string reasons;
        for (const std::string& reason : LeftOutReasons) reasons += reason + "|";
        ShowMessage(48, reasons + text + MessageTexts[205] + "|" + ErrorLogPath());
    } else if (sourceModel != kSongToStyleModel && sourceModel != kMidiFileModel && !conversion.FedByNotes()) {
        // A style of start settings alone (a test style, a style begun and not yet
        // recorded) converts to one; the user learns why the result plays nothing.
        ShowMessage(64, MessageTexts[218]);
    }
    if (sourceModel == kSongToStyleModel || sourceModel == kMidiFileModel) sourceModel = destinationModel;
    SetMousePointer(0);
    return ok;
}

}  // namespace qv
