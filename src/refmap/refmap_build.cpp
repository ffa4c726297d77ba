/*
 * Measures styles and condenses the result into a reference map. CreateReferenceMap loads the
 * reference files one after another into the global style buffer; after each load GetRefEvents
 * translates the tracks to GS in place and appends their notes and levels to RefEvents, with
 * mRefCounter carrying the running total. AnalyzeStyleData then runs once over the collected
 * events and fills the element table. Loading and measuring both overwrite the style in memory, so
 * a StyleMemoryKeeper has to be made before the first load and its Restore called after the last
 * measurement. Korg i-series banks take their own way through MeasureKorgBank, which measures as
 * it imports.
 */
#include "refmap/refmap_build.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <unordered_map>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "convert/convert_state.h"
#include "convert/track_lookup.h"
#include "makers/korg/korg.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "refmap/refmap_file.h"
#include "state/gem_state.h"
#include "state/korg_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kSffModel = 33;

// A level of -1 would come out as 0 here, so callers must sort out unset levels before the
// conversion.
std::uint8_t ToLevel(std::int16_t v) { return static_cast<std::uint8_t>(std::clamp<int>(v, 0, 127)); }

// The progress of the condensing in the status line, shown only when its value changes.
class AnalysisProgress {
public:
    void Show(std::int64_t step, std::int64_t total, int offset) {
        // Step runs from 0 to total - 1, so this yields 1 to 50 and the second loop's offset of 50
        // continues with 51 to 100. Step 30 of 120 gives 30 * 50 / 120 + 1 = 13, shown with 13 / 4
        // = 3 dots. The total must not be 0; the loops that call this do not run when it is.
        const int value = static_cast<int>(step * 50 / total + 1) + offset;
        if (value == last_) return;
        last_ = value;
        // The status line repaints itself. No window events run here: the style buffer is
        // in its measured (GS) form, and no command may see it so.
        ShowStatus(101, "Analyzing data    " + std::to_string(value) + " % " + std::string(static_cast<std::size_t>(value / 4), '.'));
    }
private:
    // No computed value is -1, so the first call is sure to paint.
    int last_ = -1;
};

// Kind holds a note number below 128 for a note and 128 or more for a level. A level of a drum kit
// therefore fails this test and stays with the kit itself.
bool IsDrumInstrumentEvent(const RefEvent& e) { return e.SoundKey / 256 == 127 && e.Kind < 128; }

std::int32_t KeyOf(const RefEvent& e) {
    // Drum notes get keys above the 16-bit range of SoundKey, so they can't collide with a sound
    // or a kit. The low byte of SoundKey is the kit: kit 40, note 36 becomes the base + 40 * 256 +
    // 36 = base + 10276.
    if (IsDrumInstrumentEvent(e)) return kRefDrumKeyBase + (e.SoundKey & 0xFF) * 256 + e.Kind;
    return e.SoundKey;
}

// The kind a level event counts as (128 + controller number); -1 for none.
int LevelKind(std::uint8_t kind) {
    // Masking drops the 128 that marks a level: 135 becomes 7 (volume), 139 becomes 11
    // (expression). Other controllers yield -1 and are not counted.
    switch (kind & 0x7F) {
    case 1: return RefValueKind::Reverb;
    case 3: return RefValueKind::Chorus;
    case 7: return RefValueKind::Volume;
    case 11: return RefValueKind::Expression;
    default: return -1;
    }
}

void Count(RefMapElement& e, std::size_t k, std::uint8_t v) {
    // Counts and sums stop at the largest 32-bit value instead of wrapping.
    if (e.EventCount[k] == 0x7FFFFFFF || e.ValueSum[k] > 0x7FFFFFFF - v) return;
    // An event refused by the test above changes none of the four fields, so count and sum keep
    // belonging together and the average stays right.
    e.EventCount[k] += 1;
    e.ValueSum[k] += v;
    e.MinValue[k] = std::min(e.MinValue[k], v);
    e.MaxValue[k] = std::max(e.MaxValue[k], v);
}

std::string UpperAsciiText(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsGemWkModel(std::uint8_t model) { return model >= 17 && model <= 19; }

// Reads a number from a fixed-width field of at most n characters. The whole trimmed field has to
// be a number: "36 " gives 36, while "3a", a blank field or a start behind the end of the text
// gives -1, which matches no kit or note.
int ReadNumber(const std::string& s, std::size_t from, std::size_t n) {
    if (from >= s.size()) return -1;
    const std::string field = TrimBlanks(s.substr(from, n));
    int v = -1;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
    return r.ec == std::errc() && r.ptr == field.data() + field.size() ? v : -1;
}

}  // namespace

int RefPartSpan() {
    int span = DestinationPartCount;
    if (DestinationModel == 2) span *= 2;
    if (DestinationModel == 3 || DestinationModel == 5) span *= 3;
    // The product can exceed what the header table holds; the limit keeps every StyleHeaders(p, t)
    // of the measuring loops inside it.
    return std::min(span, StyleHeaders.PartCount());
}

bool IsRefDrumTrack(int part, int slot) {
    if (DestinationModel == kSffModel) {
        const CasmRecord* record = CasmRecordAt(part, slot);
        // The channel is stored counting from 0. Clearing the lowest bit lets 8 and 9 through,
        // which are MIDI channels 9 and 10. A track without a record counts as not drums.
        return record != nullptr && (record->DestChannel & 0xFE) == 8;
    }
    // With no tracks per chord the remainder below would divide by zero.
    if (TracksPerChord == 0) return false;
    // Slots run chord by chord, so the remainder is the track's place within its chord: with 8
    // tracks per chord, slot 19 is place 3 of chord group 2.
    const std::size_t type = static_cast<std::size_t>(slot % TracksPerChord);
    return type < TrackTypeDefaults.size() && TrackTypeDefaults[type] < 3;
}

void MapToGs(int part, int slot) {
    if (TracksPerChord == 0) return;
    const TrackAddress at{static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot / TracksPerChord),
                          static_cast<std::uint8_t>(slot % TracksPerChord)};
    MakerModule& maker = ModuleOf(SourceConverterMakerOf(DestinationModel));
    // Drums and sounds go through different converters. GetRefEvents asks IsRefDrumTrack again
    // after the translation to form its keys, so both places must decide by the same test.
    if (IsRefDrumTrack(part, slot)) maker.MapSourceDrumsToGs(DestinationModel, StyleEvents, at, false);
    else maker.MapSourceSoundsToGs(DestinationModel, StyleEvents, at, false);
}

// The channel of a track's first struck note (0 for a track without one).
static std::uint8_t NoteChannel(const TrackHeader& h) {
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
        if (h.FirstEvent < 0 || at >= StyleEvents.size()) break;
        const MidiEvent& e = StyleEvents[at];
        if (IsEndMarker(e)) break;
        // A note-on with velocity 0 is a note-off in MIDI, so it does not count as struck.
        if (GetEventType(e.Status) == 9 && e.Data2 > 0) return static_cast<std::uint8_t>(e.Status & 0x0F);
    }
    return 0;
}

void GetRefEvents() {
    const int parts = RefPartSpan();
    const int slots = std::min<int>(ChordGroups * TracksPerChord, StyleHeaders.SlotCount());
    std::int32_t& counter = ReferenceMapWindow.mRefCounter;
    // The counter says how many events earlier styles left. Cutting the vector to it makes the new
    // events follow directly behind them, which is how several files add up to one map.
    RefEvents.resize(static_cast<std::size_t>(std::max(0, counter)));
    for (int p = 0; p < parts; ++p) {
        for (int t = 0; t < slots; ++t) {
            // Sound, bank, start and channel are taken from the track before the shift below,
            // while its first event is still its own.
            const TrackHeader& before = StyleHeaders(p, t);
            if (before.EventCount < 2) continue;
            const std::int32_t sound = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t));
            const std::uint8_t program = static_cast<std::uint8_t>(sound & 0x7F);
            const std::uint8_t bank = static_cast<std::uint8_t>(before.BankSelectMsb & 0x7F);
            // A KN converter reads the bank of a program change from its length-low word, as the
            // track's own program changes carry it (bank x 16; 127: a memory sound): the
            // composer's sound gives it, else every sound would be measured as the bank-0 sound
            // of its program.
            std::int16_t knBankWord = 0;
            if (DestinationModel <= 5 && sound >= 0)
                knBankWord = KnBankWordOf(sound);
            const std::int32_t first = before.FirstEvent;
            // The measured sound goes on the channel the track's notes play on: a conversion
            // into GS takes only the program changes of that channel as the notes' sound.
            const std::uint8_t channel = NoteChannel(before);
            // This opens a gap of one event at the front of the track. When that fails the track
            // is passed over, because SetEvent would otherwise overwrite its first real event.
            if (!ShiftStyleEvents(first, 1)) continue;
            // 0xC0 is the status of a program change and the low four bits are the channel, so a
            // track on stored channel 9 gets 0xC9. It has to be in place before MapToGs, which
            // translates it together with the track.
            SetEvent(StyleEvents, first, 0, static_cast<std::uint8_t>(0xC0 | channel), program, bank, 0, knBankWord);
            MapToGs(p, t);

            // Start, count and levels are read after the insertion and the translation, so the
            // loop below covers the track in its GS form.
            const TrackHeader& h = StyleHeaders(p, t);
            const bool drums = IsRefDrumTrack(p, t);
            const std::size_t end = std::min(StyleEvents.size(), static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(std::max(0, h.EventCount)));
            // This untranslated key serves only until the first program change is met. Bank 8 with
            // program 24 gives 8 * 256 + 24 = 2072.
            std::int32_t soundKey = bank * 256 + program;
            bool firstProgram = true;
            for (std::size_t i = static_cast<std::size_t>(h.FirstEvent); i < end; ++i) {
                const MidiEvent& e = StyleEvents[i];
                if (IsEndMarker(e)) break;
                const std::uint8_t type = GetEventType(e.Status);
                if (type == 9) {
                    // Storing the note number as Kind keeps it below 128, which later tells a note
                    // from a level.
                    RefEvents.push_back({static_cast<std::int16_t>(soundKey), e.Data1, e.Data2});
                } else if (type == 12) {
                    // Drum tracks use 127 in place of the bank, so kit 16 becomes 127 * 256 + 16 =
                    // 32528. That is the mark IsDrumInstrumentEvent looks for, and it still fits
                    // into 16 bits.
                    soundKey = (drums ? 127 : (e.Data2 & 0x7F)) * 256 + (e.Data1 & 0x7F);
                    // The header holds one set of levels for the whole track. They are credited
                    // once, to the first sound, and not again when the track changes its program.
                    if (firstProgram) {
                        firstProgram = false;
                        const std::int16_t levels[4] = {h.Volume, h.Expression, h.Reverb, h.Chorus};
                        // Both arrays run in step: kinds[k] is 128 plus the controller number of
                        // levels[k]. A header level of -1 means none is set and leaves no event,
                        // so it can't pull an average down.
                        const std::uint8_t kinds[4] = {135, 139, 129, 131};
                        for (int k = 0; k < 4; ++k)
                            if (levels[k] != -1)
                                RefEvents.push_back({static_cast<std::int16_t>(soundKey), kinds[k], ToLevel(levels[k])});
                    }
                }
            }
        }
    }
    counter = static_cast<std::int32_t>(std::min<std::size_t>(RefEvents.size(), 0x7FFFFFFF));
}

// Works in two passes: the first finds the distinct keys and so the number of elements, the second
// adds each event to its element. The result is built aside and replaces the caller's table only
// when it is complete.
std::int32_t AnalyzeStyleData(std::vector<RefMapElement>& elements, std::int32_t m) {
    const std::size_t count = std::min(RefEvents.size(), static_cast<std::size_t>(std::max(0, m)));
    AnalysisProgress progress;
    // Keys in the order of their first appearance.
    std::vector<std::int32_t> keys;
    std::unordered_map<std::int32_t, std::size_t> index;
    for (std::size_t i = 0; i < count; ++i) {
        progress.Show(static_cast<std::int64_t>(i), static_cast<std::int64_t>(count), 0);
        const std::int32_t key = KeyOf(RefEvents[i]);
        // The index value is the key's place in keys and so the number of its element. An
        // insertion succeeds for a new key only: the keys 5, 9, 5 give keys = {5, 9} with the
        // places 0 and 1.
        if (index.emplace(key, keys.size()).second) keys.push_back(key);
    }
    // Without events the caller's table is left untouched, so a return of 0 does not mean that it
    // is empty.
    if (keys.empty()) return 0;

    const std::size_t n = keys.size();
    std::vector<RefMapElement> result(n);
    for (std::size_t j = 0; j < n; ++j) {
        progress.Show(static_cast<std::int64_t>(j), static_cast<std::int64_t>(n), 50);
        result[j].Number = static_cast<std::int32_t>(j);
        result[j].SoundKey = keys[j];
    }
    // One pass over the events: each counts for its own key, and a drum note also as a
    // velocity of its kit when the kit has an element of its own.
    for (std::size_t i = 0; i < count; ++i) {
        const RefEvent& e = RefEvents[i];
        if (IsDrumInstrumentEvent(e)) {
            // The first pass has entered every key of the same range, so this lookup finds an
            // existing entry and never inserts one.
            Count(result[index[KeyOf(e)]], RefValueKind::Velocity, e.Value);
            // A kit has an element only if one of its level events was collected, because drum
            // notes themselves are keyed by note. The lookup must be find: operator[] would add a
            // missing kit with place 0 and credit its notes to the first element.
            if (const auto kit = index.find(e.SoundKey); kit != index.end()) Count(result[kit->second], RefValueKind::Velocity, e.Value);
            continue;
        }
        RefMapElement& element = result[index[e.SoundKey]];
        if (e.Kind < 128) Count(element, RefValueKind::Velocity, e.Value);
        else if (const int k = LevelKind(e.Kind); k >= 0) Count(element, static_cast<std::size_t>(k), e.Value);
    }
    // Kinds without events are left out, which avoids a division by zero. Velocities 90, 100 and
    // 110 give 300 / 3 = 100.
    for (RefMapElement& element : result)
        for (std::size_t k = 0; k < kRefValueKinds; ++k)
            if (element.EventCount[k] > 0)
                element.Average[k] = static_cast<float>(static_cast<double>(element.ValueSum[k]) / element.EventCount[k]);
    elements = std::move(result);
    SortAnalysisRecords(elements, static_cast<std::int32_t>(n));
    // mRefCounter is not reset here, since CreateReferenceMap still reads it to learn whether
    // there were events. A new round of measuring must set it to 0 first, else GetRefEvents would
    // resize the emptied vector back to the old count with blank events.
    RefEvents.clear();
    return static_cast<std::int32_t>(n);
}

std::string GetGsDrumName(std::int32_t key) {
    // The mask also removes the base of the drum keys. Kit 40, note 36 has the key 65536 + 10240 +
    // 36 = 75812; divided by 256 that is 296, and 296 & 127 is 40.
    const int kit = (key / 256) & 0x7F;
    const int note = key & 0x7F;
    // The kit itself is searched first, then kit 0 as the fallback. When the wanted kit is 0
    // already, the break at the end of the loop saves a second search.
    for (int wanted : {kit, 0}) {
        for (const std::string& entry : GsDrumNames) {
            // The first empty entry ends the list; names behind it would not be found.
            if (entry.empty()) break;
            if (ReadNumber(entry, 4, 3) == note && ReadNumber(entry, 0, 3) == wanted)
                return entry.size() > 5 ? entry.substr(5) : std::string();
        }
        if (wanted == 0) break;
    }
    return std::string();
}

// ---- Keeping the style in memory while reference styles pass through the buffer.

struct StyleMemorySnapshot {
    // Each field is filled in the keeper's constructor and written back in Restore. A further
    // style global that loading changes needs a line in all three places, or it keeps the value of
    // the last reference file.
    EventBuffer style{BufferKind::Style};
    std::uint8_t chordGroups = 0, tracksPerChord = 0, partCount = 0, sourceModel = 0;
    std::array<std::uint8_t, 4> roleCounts{};
    PartRoleList mains{}, intros{}, fills{}, endings{};
    std::string currentFileName, styleName, destinationStyleName, lastLoadedFile, loadedFileType;
    std::vector<std::string> slotNames;
    std::int16_t tempo = 0;
    TimeSignature timeSignature;
    std::vector<std::vector<CasmRecord>> casm;
    std::vector<std::string> casmBlocks;
    std::uint8_t casmBlockCount = 0;
    std::int32_t casmLength = 0;
    std::string trailer;
    std::vector<std::uint8_t> fileHead;
    bool destHas4 = false, sourceHas4 = false;
};

// Takes copies, so the loads that follow can overwrite the globals freely. Of the style buffer
// itself only events and headers are kept.
StyleMemoryKeeper::StyleMemoryKeeper() : kept_(new StyleMemorySnapshot) {
    StyleMemorySnapshot& s = *kept_;
    s.style.events = StyleData.events;
    s.style.headers = StyleData.headers;
    s.chordGroups = ChordGroups;
    s.tracksPerChord = TracksPerChord;
    s.partCount = DestinationPartCount;
    s.sourceModel = SourceModel;
    s.roleCounts = PartRoleCounts;
    s.mains = MainParts;
    s.intros = IntroParts;
    s.fills = FillParts;
    s.endings = EndingParts;
    s.currentFileName = CurrentFileName;
    s.styleName = StyleName;
    s.destinationStyleName = DestinationStyleName;
    s.lastLoadedFile = LastLoadedFile;
    s.loadedFileType = LoadedFileType;
    s.slotNames = StyleSlotNames;
    s.tempo = DestinationTempo;
    s.timeSignature = DestinationTimeSignature;
    s.casm = CasmTable;
    s.casmBlocks = CasmBlocks;
    s.casmBlockCount = CasmBlockCount;
    s.casmLength = CasmLength;
    s.trailer = SffTrailer;
    s.fileHead = SffFileHead;
    s.destHas4 = DestHas4Variations;
    s.sourceHas4 = SourceHas4Variations;
}

// Frees the copy without putting anything back. Whoever makes a keeper has to call Restore on
// every way out; the deleted copy operations make sure that the snapshot is freed once.
StyleMemoryKeeper::~StyleMemoryKeeper() { delete kept_; }

// Copies instead of moving, so the snapshot stays intact after the call.
void StyleMemoryKeeper::Restore() {
    const StyleMemorySnapshot& s = *kept_;
    StyleData.events = s.style.events;
    StyleData.headers = s.style.headers;
    ChordGroups = s.chordGroups;
    TracksPerChord = s.tracksPerChord;
    DestinationPartCount = s.partCount;
    SourceModel = s.sourceModel;
    PartRoleCounts = s.roleCounts;
    MainParts = s.mains;
    IntroParts = s.intros;
    FillParts = s.fills;
    EndingParts = s.endings;
    CurrentFileName = s.currentFileName;
    StyleName = s.styleName;
    DestinationStyleName = s.destinationStyleName;
    LastLoadedFile = s.lastLoadedFile;
    LoadedFileType = s.loadedFileType;
    StyleSlotNames = s.slotNames;
    DestinationTempo = s.tempo;
    DestinationTimeSignature = s.timeSignature;
    CasmTable = s.casm;
    CasmBlocks = s.casmBlocks;
    CasmBlockCount = s.casmBlockCount;
    CasmLength = s.casmLength;
    SffTrailer = s.trailer;
    SffFileHead = s.fileHead;
    DestHas4Variations = s.destHas4;
    SourceHas4Variations = s.sourceHas4;
}

namespace {

// A Korg i-series reference file is a whole bank: every style of it is listed and imported
// as a source, copied into the style buffer and measured. The destination's own bank, its
// slot files and the converter's source stay as they were.
bool MeasureKorgBank(const std::string& path) {
    const std::uint8_t d = DestinationModel;
    // The import below works on the same globals as the converter's source side. They are all
    // copied here and written back behind the loop.
    const KorgSourceListing listing = SaveKorgSourceListing();
    const EventBuffer imported = ImpData;
    const std::uint8_t parts = SourcePartCount, groups = ImpChordGroups, tracks = ImpTracksPerChord;
    const PartRoleList intros = SourceIntroParts, endings = SourceEndingParts;
    const std::int16_t tempo = SourceTempo;
    const TimeSignature signature = SourceTimeSignature;
    // This one is not put back at the end of the function; the StyleMemoryKeeper of
    // CreateReferenceMap holds it.
    SourceModel = d;
    SourcePartCount = kKorgParts;
    ImpChordGroups = 6;
    ImpTracksPerChord = kKorgTracks;
    // Clears the roles left by the converter's source before the bank's own are set: parts 4 and 5
    // as intros, 6 and 7 as endings.
    std::fill(SourceIntroParts.begin(), SourceIntroParts.end(), kUnusedPart);
    std::fill(SourceEndingParts.begin(), SourceEndingParts.end(), kUnusedPart);
    SourceIntroParts[1] = 4;
    SourceIntroParts[2] = 5;
    SourceEndingParts[1] = 6;
    SourceEndingParts[2] = 7;
    MakerModule& maker = MakerFor(d);
    maker.ImportStyle(d, path);
    const std::vector<std::string> entries = maker.SourceStyleEntries(d);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A style that can't be imported is skipped, and the rest of the bank is still measured.
        if (!maker.ImportStyleNumber(d, static_cast<std::int32_t>(i))) continue;
        // Adding 101 and dropping the first digit gives a two-digit number counted from 1: index 0
        // is 101 and shows as 01, index 9 is 110 and shows as 10. The limit on the start keeps
        // substr from throwing on entries shorter than five characters.
        ShowStatus(101, "Processing " + std::to_string(i + 101).substr(1) + " " + TrimBlanks(entries[i].substr(std::min<std::size_t>(entries[i].size(), 5))) + " ... ");
        // Without this, tracks of the previous style that the next one lacks would be measured
        // again.
        ClearStyleData();
        for (int p = 0; p < kKorgParts; ++p)
            for (int g = 0; g < 3; ++g)
                for (int t = 0; t < kKorgTracks; ++t) {
                    // Source slots lie ImpTrackStride apart per chord group, those of the style
                    // buffer TracksPerChord, so both indices are worked out and checked
                    // separately.
                    const int slot = g * ImpTrackStride + t;
                    if (!ImpHeaders.Contains(p, slot) || !StyleHeaders.Contains(p, g * TracksPerChord + t)) continue;
                    const TrackHeader& h = ImpHeaders(p, slot);
                    // The whole event range must lie inside ImpEvents, as the copy below forms
                    // iterators from it.
                    if (h.EventCount < 2 || h.FirstEvent < 0 || static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(h.EventCount) > ImpEvents.size()) continue;
                    const EventList list(ImpEvents.begin() + h.FirstEvent, ImpEvents.begin() + h.FirstEvent + h.EventCount);
                    PutStyleTrack(list, h.EventCount, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
                    TrackHeader& to = StyleHeaders(p, g * TracksPerChord + t);
                    // The event list carries no header settings. GetRefEvents needs the sound and
                    // the levels, so they are copied over one by one.
                    to.Sound = h.Sound;
                    to.BankSelectLsb = h.BankSelectLsb;
                    to.BankSelectMsb = h.BankSelectMsb;
                    to.Volume = h.Volume;
                    to.Expression = h.Expression;
                    to.Pan = h.Pan;
                    to.Reverb = h.Reverb;
                    to.Chorus = h.Chorus;
                }
        // Has to run before the next style is copied in, since that clears the buffer. The events
        // of all styles add up in RefEvents.
        GetRefEvents();
    }
    RestoreKorgSourceListing(listing);
    ImpData = imported;
    SourcePartCount = parts;
    ImpChordGroups = groups;
    ImpTracksPerChord = tracks;
    SourceIntroParts = intros;
    SourceEndingParts = endings;
    SourceTempo = tempo;
    SourceTimeSignature = signature;
    // False means that the bank listed no styles, and the caller then treats the file as refused.
    // Styles that failed one by one do not count against it.
    return !entries.empty();
}

}  // namespace

namespace {

// Where the path of a WK entry ends: at the first " - " behind which an existing folder
// stands (folder and style names may hold dashes of their own), else at the first " - ".
std::size_t GemEntrySplit(const std::string& entry) {
    // Remembers the first separator as the fallback. For "Pop - Rock - Waltz" with an existing
    // folder "Pop - Rock" the loop returns the second separator; with neither folder present the
    // first one is used.
    std::size_t first = std::string::npos;
    for (std::size_t at = entry.find(" - "); at != std::string::npos; at = entry.find(" - ", at + 1)) {
        if (first == std::string::npos) first = at;
        std::error_code ec;
        if (std::filesystem::is_directory(entry.substr(0, at), ec)) return at;
    }
    return first;
}

}  // namespace

std::string RefEntryPath(const std::string& entry, std::uint8_t model) {
    if (!IsGemWkModel(model)) return entry;
    const std::size_t split = GemEntrySplit(entry);
    return TrimBlanks(split == std::string::npos ? entry : entry.substr(0, split));
}

std::string RefEntryStyleName(const std::string& entry) {
    const std::size_t split = GemEntrySplit(entry);
    // The 3 skips the separator " - ": in "pop - Waltz" it stands at 3, so the name starts at 6.
    // An entry without a separator is its own name.
    return TrimBlanks(split == std::string::npos ? entry : entry.substr(split + 3));
}

CreateMapResult CreateReferenceMap(std::array<std::string, kRefFileSlots>& refFiles) {
    CreateMapResult result;
    // Must stand before the first load, while the user's style is still in memory.
    StyleMemoryKeeper keeper;
    const std::int16_t selectedSlot = SelectedStyleIndex;
    ReferenceLoad = true;
    ReferenceMapWindow.mRefCounter = 0;
    RefEvents.clear();
    const std::string modelName =
        DestinationModel < ModelNames.size() ? UpperAsciiText(ModelNames[DestinationModel]) : std::string();
    const bool generalmusic = modelName.find("GENERALMUSIC") != std::string::npos;
    std::string refused;
    std::string firstName;
    for (std::string& entry : refFiles) {
        if (entry.empty()) continue;
        const std::string path = RefEntryPath(entry, DestinationModel);
        std::string entryName;
        if (generalmusic) {
            entryName = RefEntryStyleName(entry);
            SelectedStyleName = entryName;
        } else {
            entryName = GetFileName(path, true);
        }
        // Noted before the file is even looked for, so the map has a name to fall back on when
        // nothing loads.
        if (firstName.empty()) firstName = entryName;
        std::error_code ec;
        // A missing file keeps its entry in the list, unlike a refused one, which is emptied
        // below.
        if (!std::filesystem::exists(path, ec)) continue;
        SelectedStyleIndex = 0;
        // LoadStyle takes no argument; the path reaches it through this global and has to be set
        // before the call.
        ReferenceFileToLoad = path;
        const bool korgBank = IsKorgIModel(DestinationModel);
        if (korgBank ? !MeasureKorgBank(path) : !LoadStyle()) {
            // The loader's own message does not say which of the files it was.
            refused += "|" + GetFileName(path);
            entry.clear();
            result.listChanged = true;
            continue;
        }
        // The map is named after the first file it is made of, not one that was left out.
        if (result.name.empty()) result.name = entryName;
        // MeasureKorgBank has measured its styles already. Measuring again here would count the
        // last one twice.
        if (!korgBank) GetRefEvents();
    }
    SetMousePointer(11);
    ShowStatus(101, "Analyzing data ...");
    ReferenceMapWindow.mElementCounter = AnalyzeStyleData(RefMapElements, ReferenceMapWindow.mRefCounter);
    result.anyEvents = ReferenceMapWindow.mRefCounter > 0;
    // The style the user had in memory comes back as it was, saved or not.
    keeper.Restore();
    // The selected slot is not part of the snapshot and is put back separately, before the style's
    // information is shown again.
    SelectedStyleIndex = selectedSlot;
    ShowStyleInfo();
    if (!refused.empty()) ShowMessage(48, "These files were left out of the map:" + refused, 0, "Okay");
    if (!result.anyEvents) ShowMessage(48, "No Reference Files!", 0, "Okay");
    SetMousePointer(0);
    if (Host().feedback != nullptr) Host().feedback->Beep();
    ShowStatus(-1);
    ReferenceLoad = false;
    if (result.name.empty()) result.name = firstName;
    ReferenceMapWindow.mCurrentMapName = result.name;
    return result;
}

}  // namespace qv
