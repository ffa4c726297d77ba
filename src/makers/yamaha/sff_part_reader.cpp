// One part of an SFF style, already parsed into ParsedTrackEvents and MidiMetaEvents, into
// the import buffer (chord groups of eight tracks, notes brought to C through the CASM
// rules) or into the style buffer (one track per MIDI channel, the records in CasmTable).
#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"

#include "common/strings.h"
#include "common/error_log.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "convert/track_names.h"
#include "convert/convert_state.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/chord_tones.h"
#include "model/memory_manager.h"
#include "model/note_removals.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// The log's lines on notes a load leaves out, where the language file has none.
constexpr const char* kMegaVoiceLacking =
    "%1: %2 of %3 notes are left out: they play a MegaVoice sound that the %4 lacks, and no other sound plays them";
constexpr const char* kChannelLeftOut = "; the channel is left out too";
constexpr const char* kRepeatedStrikes =
    "%1: %2 of %3 notes are left out: each strikes its key again at most 6 ticks after the last strike, or lies "
    "behind the part's end";
constexpr const char* kKeysJoined = "; the sounds that replace the MegaVoice put several keys of the file onto one";

// "Main A, channel 11 (BASS)": the part by its name, the channel and the track it plays as
// (its CASM destination).
std::string SffChannelCaption(std::int32_t part, std::int32_t slot) {
    const CasmRecord* record = CasmRecordAt(part, slot);
    const int role = record != nullptr ? record->DestChannel : slot;
    return TrimBlanks(GetPartName(DestinationModel, static_cast<std::uint8_t>(part))) + ", " +
           ProgramTextField(251, 4, "channel") + " " + std::to_string(slot + 1) + " (" +
           GetTrackName(kSffModel, static_cast<std::uint8_t>(role & 7)) + ")";
}



// A track holds at most this many events besides its end marker.
constexpr std::int32_t kMaxTrackEvents = 16384;
// Sections longer than this take each track's length from its own content.
constexpr std::int32_t kLongSection = 15360;
constexpr std::int32_t kNoEnd = kEndMarkerTime - 1;

EventList& TrackEvents() {
    static EventList events;
    return events;
}

bool Contains(const std::string& text, const std::string& name) {
    return !name.empty() && text.find(name) != std::string::npos;
}

bool IsMarker(const MidiMetaEvent& m) {
    return m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF && static_cast<std::uint8_t>(m.Text[1]) == 0x06;
}
bool IsEndOfTrack(const MidiMetaEvent& m) {
    return m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF && static_cast<std::uint8_t>(m.Text[1]) == 0x2F;
}

struct Section {
    std::int32_t initEnd = 1;
    std::int32_t start = -1;
    std::int32_t end = 0;
    bool found() const { return start >= 0; }
};

std::int32_t InitAreaEnd() {
    const std::size_t count = MidiMetaEvents.size();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const MidiMetaEvent& m = MidiMetaEvents[i];
        if (!IsMarker(m)) continue;
        const std::string upper = UpperAscii(m.Text);
        if (upper.find("SFF") != std::string::npos || upper.find("SINT") != std::string::npos) continue;
        return m.Time == 0 ? 1 : m.Time;
    }
    return 1;
}

// The section whose marker names the part; the last matching marker counts.
void FindSection(const std::string& name, Section& section) {
    const std::size_t count = MidiMetaEvents.size();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const MidiMetaEvent& m = MidiMetaEvents[i];
        if (!IsMarker(m) || !Contains(UpperAscii(m.Text), name)) continue;
        section.start = m.Time;
        section.end = kNoEnd;
        for (std::size_t j = i + 1; j < count; ++j) {
            if (IsMarker(MidiMetaEvents[j]) || IsEndOfTrack(MidiMetaEvents[j])) {
                section.end = MidiMetaEvents[j].Time;
                break;
            }
        }
    }
}

// The unsigned big-endian 32-bit number at a position of a block's text; 0 past its end.
std::int64_t StrU32BE(const std::string& text, std::size_t at) {
    if (at > text.size() || text.size() - at < 4) return 0;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(text[at + i]);
    return v;
}

// The Sdec text of a block: its part names, separated by commas.
std::string SdecText(const std::string& block) {
    const std::int64_t length = StrU32BE(block, 4);
    const std::int64_t available = static_cast<std::int64_t>(block.size()) - 8;
    if (available <= 0 || length <= 0) return {};
    return block.substr(8, static_cast<std::size_t>(std::min(length, available)));
}

// The last CSEG block whose Sdec names the part; -1 when none does.
int FindBlock(const std::string& name) {
    int found = -1;
    const std::size_t count = std::min<std::size_t>(CasmBlockCount, CasmBlocks.size());
    for (std::size_t k = 0; k < count; ++k)
        if (Contains(UpperAscii(SdecText(CasmBlocks[k])), name)) found = static_cast<int>(k);
    return found;
}

bool ChordFlag(const CasmRecord& record, std::uint8_t chordGroup) {
    switch (chordGroup) {
        case 0: return record.PlaysMajor != 0;
        case 1: return record.PlaysMinor != 0;
        case 2: return record.PlaysSeventh != 0;
        default: return false;
    }
}

std::uint8_t ByteAt(const std::string& text, std::size_t at) {
    return at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0;
}

// Controllers whose first value in the set-up area describes the track.
constexpr std::array<std::uint8_t, 10> kHeaderControllers = {0, 7, 11, 10, 71, 74, 91, 93, 94, 32};

int ControllerIndex(std::uint8_t controller) {
    for (std::size_t i = 0; i < kHeaderControllers.size(); ++i)
        if (kHeaderControllers[i] == controller) return static_cast<int>(i);
    return -1;
}

void SetHeaderController(TrackHeader& header, std::uint8_t controller, std::uint8_t value) {
    switch (controller) {
        case 0: header.BankSelectMsb = value; break;
        case 7: header.Volume = value; break;
        case 11: header.Expression = value; break;
        case 10: header.Pan = value; break;
        case 71: header.Resonance = value; break;
        case 74: header.Brightness = value; break;
        case 91: header.Reverb = value; break;
        case 93: header.Chorus = value; break;
        case 94: header.ModelParam1 = value; break;
        case 32: header.BankSelectLsb = value; break;
        default: break;
    }
}

// Whether a program change of a rhythm channel selects the drum kit its bank MSB 0 stands
// for. A kit's bank LSB is 0: bank MSB 0 with another LSB selects a voice of the normal
// banks (a piano or harp some styles play on a rhythm channel), and stays so.
bool ReadsAsDrumKit(const MidiEvent& e, bool rhythm) { return rhythm && e.Data2 == 0 && (e.LengthLow & 127) == 0; }

void SetHeaderSound(TrackHeader& header, const MidiEvent& e, bool rhythm) {
    header.Sound = e.Data1;
    header.BankSelectMsb = ReadsAsDrumKit(e, rhythm) ? 127 : e.Data2;
    header.BankSelectLsb = static_cast<std::int16_t>(e.LengthLow & 127);
    const std::int32_t code = header.BankSelectMsb * 16384 + header.BankSelectLsb * 128 + header.Sound;
    const std::int16_t index = FindYamahaSoundIndex(code);
    if (index >= 0 && static_cast<std::size_t>(index) < SoundList.size()) {
        const std::string& line = SoundList[static_cast<std::size_t>(index)];
        header.Sound = SoundListField(line, 1);
        header.BankSelectLsb = static_cast<std::int16_t>(SoundListField(line, 5));
        header.BankSelectMsb = static_cast<std::int16_t>(SoundListField(line, 9));
    }
}

// A bank select that a program change of its channel at the same tick carries (the MIDI
// reader gives every program change the bank selected before it).
bool CarriedByProgramChange(std::size_t index) {
    const MidiEvent& bank = ParsedTrackEvents[index];
    for (std::size_t i = index + 1; i < ParsedTrackEvents.size(); ++i) {
        const MidiEvent& e = ParsedTrackEvents[i];
        if (e.Time != bank.Time || IsEndMarker(e) || e.Status == kEndMarkerStatus) return false;
        if ((e.Status & 15) != (bank.Status & 15)) continue;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 0xB && e.Data1 == bank.Data1) return false;
        if (type == 0xC) return bank.Data1 == 0 ? e.Data2 == bank.Data2 : (e.LengthLow & 127) == bank.Data2;
    }
    return false;
}

std::int32_t CountTrackNotes(std::uint8_t part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return 0;
    const TrackHeader& h = StyleHeaders(part, slot);
    std::int32_t notes = 0;
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (h.FirstEvent < 0 || at >= StyleEvents.size()) break;
        if (GetEventType(StyleEvents[at].Status) == 9) ++notes;
    }
    return notes;
}

// Whether a track of the style buffer plays a MegaVoice (bank MSB 8): its header's sound or
// a program change of its own.
bool SelectsMegaVoice(std::uint8_t part, int slot) {
    const TrackHeader& h = StyleHeaders(part, slot);
    if (h.BankSelectMsb == 8) return true;
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (h.FirstEvent < 0 || at >= StyleEvents.size()) break;
        if (GetEventType(StyleEvents[at].Status) == 0xC && StyleEvents[at].Data2 == 8) return true;
    }
    return false;
}

bool IsDrumNoteForTrack0(std::uint8_t note) {
    return (note >= 33 && note <= 36) || note == 38 || (note >= 40 && note <= 49);
}

std::int32_t RepairTrackNotes(std::uint8_t part, std::uint8_t slot, bool holdRepeats) {
    const std::int32_t before = CountTrackNotes(part, slot);
    const std::vector<std::int64_t> heldUntil =
        holdRepeats ? TrackEventEnds(StyleData, part, slot) : std::vector<std::int64_t>{};
    CheckNoteOverlaps(StyleData, part, slot, true);
    // The overlap cut has ended a note where its repeat starts: the note that stays takes
    // the later of the two ends as they were before the repeat goes.
    if (holdRepeats) HoldNotesThroughRepeats(StyleData, part, slot, kTrue, heldUntil);
    CleanTrackNotes(StyleData, part, slot, kTrue);
    // A zero-length note the cleaning gave 8 ticks may now reach past the part's end or
    // into the next note of its key: it is cut here as every save cuts it, so that the
    // style in memory is the one a save writes.
    CheckNoteOverlaps(StyleData, part, slot, true);
    return std::max(0, before - CountTrackNotes(part, slot));
}

}  // namespace

std::int32_t RepairSffTrackNotes(std::uint8_t part, std::uint8_t slot) { return RepairTrackNotes(part, slot, false); }

std::int32_t SffLoadNotesLeftOut = 0;
std::int32_t SffLoadNotesStruckAgain = 0;

std::string SffNotesLeftOutText(std::int32_t part, std::int32_t slot, std::int32_t lost, std::int32_t before) {
    return ": part " + std::to_string(part) + ", channel " + std::to_string(slot + 1) + ": " + std::to_string(lost) +
           " of " + std::to_string(before) +
           " notes start at most 6 ticks after a note of the same key (or behind the track's end) and are left out";
}

namespace {

// The notes the repair of a converted track takes out are notes of the source part that
// feeds the part, missing from each chord group the track's channel plays for: the
// conversion counts them with the other notes its clean-ups take out. A chord group the
// source lacks (the conversion's copy of its major group) loses them there alone, while the
// major group still plays them: they are told as notes of that group. A chord group the
// channel plays for a version of the source folded into it for want of channels loses what
// the fold tells, measured against the repaired notes: the removal is not told there again.
void CountRepairedNotes(std::uint8_t part, std::uint8_t slot, const std::vector<RemovedNote>& removed) {
    const CasmRecord* channel = CasmRecordAt(part, slot);
    const std::uint8_t source = part < kPartAssignmentSize ? PartAssignment[part] : part;
    if (source == kUnusedPart) return;
    const auto playsOwn = [&](int family) {
        return !PlaysFamilyForAFoldedVersion(part, channel->DestChannel, family);
    };
    const bool plays[3] = {channel == nullptr || channel->PlaysMajor != 0,
                           channel != nullptr && channel->PlaysMinor != 0 && playsOwn(1),
                           channel != nullptr && channel->PlaysSeventh != 0 && playsOwn(2)};
    for (const RemovedNote& r : removed) {
        LeftOutNotes& into = r.why == NoteRemoval::Repeat ? NotesPlayedAsOne : NotesThatCannotSound;
        for (int group = 0; group < 3; ++group)
            if (plays[group]) into.Add(source, static_cast<std::uint8_t>(group), r.note, part);
    }
}

}  // namespace

void RepairConvertedSffNotes() {
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < 16; ++slot) {
            if (!StyleHeaders.Contains(part, slot) || StyleHeaders(part, slot).EventCount < 2) continue;
            const auto p = static_cast<std::uint8_t>(part);
            const auto o = static_cast<std::uint8_t>(slot);
            const std::int32_t before = CountTrackNotes(p, o);
            // A converted note is the source's: where its key repeats within 6 ticks, the key
            // sounds on as long as the source holds it (the file's own repeats stay as the
            // load reads them).
            std::vector<RemovedNote> removed;
            std::int32_t lost = 0;
            {
                const NoteRemovalRecording recording(removed);
                lost = RepairTrackNotes(p, o, true);
            }
            if (lost > 0)
                LogError("SFF conversion" + SffNotesLeftOutText(part, slot, lost, before) +
                         ", as a load of the saved file leaves them out");
            CountRepairedNotes(p, o, removed);
        }
    }
}

void SettleSffSounds() {
    const YamahaSoundListHeld soundList;
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < 16; ++slot) {
            if (!StyleHeaders.Contains(part, slot)) continue;
            TrackHeader& header = StyleHeaders(part, slot);
            if (header.EventCount <= 1 || header.Sound < 0) continue;
            const CasmRecord* record = CasmRecordAt(part, slot);
            const bool rhythm = record != nullptr && IsRhythmChannel(record->DestChannel);
            MidiEvent program{};
            program.Status = static_cast<std::uint8_t>(0xC0 | slot);
            program.Data1 = static_cast<std::uint8_t>(header.Sound & 127);
            program.Data2 = static_cast<std::uint8_t>(std::max<int>(header.BankSelectMsb, 0) & 127);
            program.LengthLow = static_cast<std::int16_t>(std::max<int>(header.BankSelectLsb, 0) & 127);
            SetHeaderSound(header, program, rhythm);
            if (header.BankSelectLsb == 127) header.BankSelectLsb = 0;
            header.Sound = static_cast<std::int16_t>(header.Sound & 127);
        }
    }
}

std::string SffPartSearchName(std::uint8_t part, bool fourVariations) {
    std::string name;
    if (fourVariations && part < kSffPartNames4.size()) name = kSffPartNames4[part];
    else if (!fourVariations && part < kSffPartNames2.size()) name = kSffPartNames2[part];
    name = UpperAscii(name.substr(0, 10));
    if (name == "FILL IN CC" && !SourceHas4Variations && SffSourceNaming && DestHas4Variations) name = "FILL IN AB";
    return name;
}

namespace {

bool IntoStyleBuffer(SffPartTarget target) {
    if (target == SffPartTarget::ByModels) return SourceModel == DestinationModel;
    return target == SffPartTarget::StyleBuffer;
}

// The fallback by the destination's role lists (a load into the destination) or by the
// source's (an import).
std::int16_t FallbackByLists(std::uint8_t part, bool same) {
    const bool four = same ? DestHas4Variations : SourceHas4Variations;
    const PartRoleList& m = same ? MainParts : SourceMainParts;
    const PartRoleList& in = same ? IntroParts : SourceIntroParts;
    const PartRoleList& f = same ? FillParts : SourceFillParts;
    const PartRoleList& e = same ? EndingParts : SourceEndingParts;
    std::int16_t answer = -1;
    auto test = [&](const PartRoleList& list, int from, int to) {
        if (list[static_cast<std::size_t>(from)] != kUnusedPart && part == list[static_cast<std::size_t>(from)])
            answer = list[static_cast<std::size_t>(to)] == kUnusedPart ? -1 : list[static_cast<std::size_t>(to)];
    };
    test(m, 2, 1);
    if (four) { test(m, 3, 2); test(m, 4, 3); }
    test(in, 2, 1);
    if (four) test(in, 3, 2);
    test(f, 2, 1);
    test(f, 3, 2);
    test(f, 4, 3);
    if (four) test(f, 5, 4);
    test(e, 2, 1);
    if (four) test(e, 3, 2);
    return answer;
}

}  // namespace

std::int16_t FallbackPart(std::uint8_t part, std::uint8_t sourceModel, std::uint8_t destinationModel) {
    return FallbackByLists(part, sourceModel == destinationModel);
}

namespace {
// A chunk tag as the big-endian word its four bytes read as.
constexpr std::int64_t TagWord(std::string_view tag) {
    return (std::int64_t{static_cast<std::uint8_t>(tag[0])} << 24) | (static_cast<std::uint8_t>(tag[1]) << 16) |
           (static_cast<std::uint8_t>(tag[2]) << 8) | static_cast<std::uint8_t>(tag[3]);
}
}  // namespace

namespace {

// Walks the chunks of a CSEG block once: a Ctab or Ctb2 chunk fills the record recordOf
// gives for its source channel (none: the chunk is passed over), a Cntt chunk sets its
// channel's note transposition table. Tells whether the block holds a Cntt chunk.
template <typename RecordOf>
bool WalkCasmChunks(const std::string& block, std::uint8_t root, RecordOf recordOf) {
    bool hasCntt = false;
    const std::int64_t size = static_cast<std::int64_t>(block.size());
    std::int64_t pos = StrU32BE(block, 4) + 8;
    // Each chunk eats at least its 8-byte head, so the walk ends.
    while (pos >= 0 && pos < size - 4) {
        if (size - pos < 8) break;
        const std::int64_t tag = StrU32BE(block, static_cast<std::size_t>(pos));
        const std::int64_t length = StrU32BE(block, static_cast<std::size_t>(pos) + 4);
        const std::size_t at = static_cast<std::size_t>(pos);
        const bool ctab = tag == TagWord(kTagCtab) && length >= kCtabDataLength && size - pos >= 35;
        const bool ctb2 = tag == TagWord(kTagCtb2) && length >= kCtb2MinLength && size - pos >= 42;
        const std::uint8_t channel = ByteAt(block, at + kCtabSourceChannel);
        if ((ctab || ctb2) && recordOf(channel) != nullptr) {
            CasmRecord& record = *recordOf(channel);
            record.SourceChannel = channel;
            record.ChannelName = block.substr(at + kCtabName, 8);
            std::uint8_t dest = ByteAt(block, at + kCtabDestChannel);
            // Only channels 9 to 16 (8 to 15) can carry an accompaniment part.
            if (dest < kFirstDestChannel || dest > kLastDestChannel) {
                LogError("SFF file " + CurrentFileName + ": channel " + std::to_string(channel + 1) +
                         " names destination channel " + std::to_string(dest) + ", taken as " +
                         std::to_string((channel & 7) | 8));
                dest = static_cast<std::uint8_t>((channel & 7) | 8);
            }
            record.DestChannel = dest;
            record.CtabByte18 = ByteAt(block, at + kCtabByte18);
            record.KeyMute = static_cast<std::int16_t>(ByteAt(block, at + kCtabKeyMute) * 256 +
                                                       ByteAt(block, at + kCtabKeyMute + 1));
            record.ChordMuteHigh = static_cast<std::int16_t>(ByteAt(block, at + kCtabChordMuteHigh) * 256 +
                                                             ByteAt(block, at + kCtabChordMuteHigh + 1));
            record.ChordMuteLow = (ByteAt(block, at + kCtabChordMuteLow) << 16) |
                                  (ByteAt(block, at + kCtabChordMuteLow + 1) << 8) |
                                  ByteAt(block, at + kCtabChordMuteLow + 2);
            record.SourceRoot = static_cast<std::uint8_t>(ByteAt(block, at + kCtabSourceRoot) % 12);
            record.SourceChord = ByteAt(block, at + kCtabSourceChord);
            const std::size_t rules = ctb2 ? at + kCtb2MiddleRules : at + kCtabNtr;
            record.NTR = ByteAt(block, rules);
            record.NTT = ByteAt(block, rules + 1);
            record.HighKey = ByteAt(block, rules + 2);
            record.NoteLowLimit = std::min<std::uint8_t>(ByteAt(block, rules + 3), 127);
            record.NoteHighLimit = std::min<std::uint8_t>(ByteAt(block, rules + 4), 127);
            record.RTR = ByteAt(block, rules + 5);
            record.CtabByte34 = ctb2 ? 0 : ByteAt(block, at + kCtabByte34);
            record.CtabFound = kTrue;
            record.PlaysMajor = kFalse;
            record.PlaysMinor = kFalse;
            record.PlaysSeventh = kFalse;
            if (TestBit(record.KeyMute, root % 12)) {
                record.PlaysMajor = TestBit(record.ChordMuteLow, 0) ? kTrue : kFalse;
                record.PlaysMinor = TestBit(record.ChordMuteLow, 8) ? kTrue : kFalse;
                record.PlaysSeventh = TestBit(record.ChordMuteLow, 19) ? kTrue : kFalse;
            }
        } else if (tag == TagWord(kTagCntt) && DestinationModel == kSffModel) {
            // The destination keeps the table the Cntt chunk gives (a save writes it back).
            hasCntt = true;
            if (size - pos >= 10)
                if (CasmRecord* record = recordOf(ByteAt(block, at + kCnttSourceChannel)))
                    record->NTT = ByteAt(block, at + kCnttNtt);
        }
        pos += length + 8;
    }
    return hasCntt;
}

// A TYROS destination reads table 3 of a block without Cntt chunk as 129.
void SettleTyrosNtt(CasmRecord& record, bool hasCntt) {
    if (!hasCntt && record.NTT == 3 && DestinationModel == kSffModel && SffDeviceModel == "TYROS") record.NTT = 129;
}

}  // namespace

void ReadSffChannelCasm(const std::string& block, std::uint8_t channel, std::uint8_t root, CasmRecord& record) {
    record.ChannelName = "No CASM ";
    const bool hasCntt = WalkCasmChunks(block, root, [&](std::uint8_t c) { return c == channel ? &record : nullptr; });
    SettleTyrosNtt(record, hasCntt);
}

void ReadSffBlockCasm(const std::string& block, std::uint8_t root, std::vector<CasmRecord>& records) {
    for (CasmRecord& record : records) record.ChannelName = "No CASM ";
    const bool hasCntt = WalkCasmChunks(
        block, root, [&](std::uint8_t c) { return c < records.size() ? &records[c] : nullptr; });
    for (CasmRecord& record : records) SettleTyrosNtt(record, hasCntt);
}

void OpenFallbackMutes(std::vector<CasmRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].HasNotes == 0) continue;
        bool shared = false;
        for (std::size_t j = 0; j < records.size(); ++j)
            if (j != i && records[j].HasNotes != 0 && records[j].DestChannel == records[i].DestChannel) shared = true;
        if (shared) continue;
        records[i].ChordMuteLow = 0xFFFFFF;
        records[i].ChordMuteHigh = IsRhythmChannel(records[i].DestChannel) ? 2047 : 1023;
        records[i].KeyMute = 4095;
    }
}

namespace {

// Where one part's walk over ParsedTrackEvents goes: it stops at the first event at or after
// the part end (or the end marker), and each channel's events before that stop are listed,
// so that a track looks at its own channel's events only.
struct PartWalk {
    std::size_t stop = 0;
    std::size_t firstBeyondInit = 0;   // the first event at or after the initialisation area
    std::array<std::vector<std::uint32_t>, 16> channelEvents;
};

void PreparePartWalk(PartWalk& walk, std::int32_t initEnd, std::int32_t partStart, std::int32_t partEnd) {
    for (auto& list : walk.channelEvents) list.clear();
    const std::size_t count = ParsedTrackEvents.size();
    walk.stop = count;
    walk.firstBeyondInit = count;
    auto stops = [&](const MidiEvent& e) { return e.Status == kEndMarkerStatus || e.Time >= partEnd; };
    // The initialisation area at the list's start.
    std::size_t index = 0;
    for (; index < count; ++index) {
        const MidiEvent& e = ParsedTrackEvents[index];
        if (stops(e)) {
            walk.stop = index;
            return;
        }
        if (e.Time >= initEnd) break;
        // The area sets the channels up; a note in it belongs to the section it lies in (a
        // part that starts at the first tick), never to every part.
        const bool note = GetEventType(e.Status) == 9 || GetEventType(e.Status) == 8;
        if (e.Status >= 0x80 && (!note || e.Time >= partStart))
            walk.channelEvents[e.Status & 15].push_back(static_cast<std::uint32_t>(index));
    }
    walk.firstBeyondInit = index;
    // The list is in time order (the reader leaves it so): the events between the area and
    // the part are passed over in one search, up to the first that starts the part or
    // stops the walk.
    const std::int32_t from = std::min(partStart, partEnd);
    const auto first = ParsedTrackEvents.begin() + static_cast<std::ptrdiff_t>(index);
    index = static_cast<std::size_t>(
        std::lower_bound(first, ParsedTrackEvents.end(), from,
                         [](const MidiEvent& e, std::int32_t time) { return e.Time < time; }) -
        ParsedTrackEvents.begin());
    for (; index < count; ++index) {
        const MidiEvent& e = ParsedTrackEvents[index];
        if (stops(e)) {
            walk.stop = index;
            return;
        }
        if (e.Time >= partStart && e.Status >= 0x80)
            walk.channelEvents[e.Status & 15].push_back(static_cast<std::uint32_t>(index));
    }
}

// The events a track takes, in file order: one channel's on the destination load, those of
// every channel recorded for the track and chord group on import.
const std::vector<std::uint32_t>& TrackWalk(const PartWalk& walk, bool destination, int slot, std::uint8_t track,
                                            std::uint8_t chordGroup, const std::vector<CasmRecord>& records) {
    static std::vector<std::uint32_t> merged;
    static std::vector<std::uint32_t> scratch;
    static const std::vector<std::uint32_t> none;
    if (destination) return slot >= 0 && slot < 16 ? walk.channelEvents[static_cast<std::size_t>(slot)] : none;
    merged.clear();
    for (std::size_t c = 0; c < 16; ++c) {
        if (!(records[c].DestChannel == track + 8 && ChordFlag(records[c], chordGroup))) continue;
        scratch.clear();
        std::merge(merged.begin(), merged.end(), walk.channelEvents[c].begin(), walk.channelEvents[c].end(),
                   std::back_inserter(scratch));
        merged.swap(scratch);
    }
    return merged;
}

std::int32_t ReadChannelEvents(const PartWalk& walk, std::uint8_t chordGroup, std::uint8_t track,
                               std::int32_t partStart, std::vector<CasmRecord>& records,
                               TrackHeader& header, std::uint8_t part, bool scanOnly, SffPartTarget target);

}  // namespace

std::int32_t ReadSffChannelEvents(std::uint8_t chordGroup, std::uint8_t track, std::int32_t& initEnd,
                                  std::int32_t partStart, std::int32_t partEnd, std::vector<CasmRecord>& records,
                                  TrackHeader& header, std::uint8_t part, bool scanOnly, SffPartTarget target) {
    if (initEnd == 0) initEnd = 1;
    PartWalk walk;
    PreparePartWalk(walk, initEnd, partStart, partEnd);
    return ReadChannelEvents(walk, chordGroup, track, partStart, records, header, part, scanOnly, target);
}

namespace {

std::int32_t ReadChannelEvents(const PartWalk& walk, std::uint8_t chordGroup, std::uint8_t track,
                               std::int32_t partStart, std::vector<CasmRecord>& records,
                               TrackHeader& header, std::uint8_t part, bool scanOnly, SffPartTarget target) {
    if (records.size() < 16) records.resize(16);
    const bool destination = IntoStyleBuffer(target);
    EventList& out = TrackEvents();
    out.clear();
    InitTrackHeader(header);
    const int slot = destination ? chordGroup * 8 + track : chordGroup * ImpTrackStride + track;
    std::int32_t programAt = -1;      // the remembered set-up program change (output index; import)
    std::array<std::int32_t, kHeaderControllers.size()> controllerAt;
    controllerAt.fill(-1);
    bool hasNotes = false;
    bool setupSound = false;
    bool beyondInit = false;
    int firstNoteChannel = -1;
    bool full = false;

    if (scanOnly) {
        for (std::size_t c = 0; c < 16; ++c)
            for (const std::uint32_t index : walk.channelEvents[c])
                if (GetEventType(ParsedTrackEvents[index].Status) == 9) {
                    records[c].HasNotes = kTrue;
                    break;
                }
        return 0;
    }
    // The walk went past the initialisation area when an event before its stop lies there.
    std::size_t walkEnd = walk.stop;
    const std::vector<std::uint32_t>& events = TrackWalk(walk, destination, slot, track, chordGroup, records);
    // The channels of the track that play notes. The set-up block gives a sound and levels to
    // every channel, also to one that plays nothing in this part: that sound is not the
    // track's (the conversion leaves it out), a note channel without one of its own starts
    // with sound zero, and the import leaves out that channel's set-up controllers.
    std::uint16_t noteChannels = 0;
    for (const std::uint32_t index : events) {
        const MidiEvent& e = ParsedTrackEvents[index];
        if (GetEventType(e.Status) == 9 && e.Data2 > 0) noteChannels |= static_cast<std::uint16_t>(1u << (e.Status & 15));
    }
    for (const std::uint32_t index : events) {
        const MidiEvent& source = ParsedTrackEvents[index];
        const std::uint8_t channel = source.Status & 15;
        CasmRecord& record = records[channel];
        const std::uint8_t type = GetEventType(source.Status);
        if (out.size() >= static_cast<std::size_t>(kMaxTrackEvents)) {
            full = true;
            walkEnd = index + 1;
            break;
        }
        const bool inSection = source.Time >= partStart;
        const bool inInit = !inSection;
        const bool rhythm = IsRhythmChannel(record.DestChannel);
        const bool noteChannel = (noteChannels & (1u << channel)) != 0;
        MidiEvent e = source;
        e.Time = inSection ? source.Time - partStart : 0;
        if (type == 9) {
            if (!destination) {
                NormalizeSffNote(e.Data1, record);
                if (!rhythm && chordGroup != 0) {
                    // The type belongs to the track, the same in every chord group.
                    const std::size_t typeIndex = static_cast<std::size_t>(track);
                    const std::uint8_t trackType =
                        typeIndex < SourceTrackTypes.size() ? SourceTrackTypes[typeIndex] : 4;
                    e.Data1 = MapNoteToChordTone(part, chordGroup, e.Data1, trackType);
                }
            }
            if (firstNoteChannel < 0) firstNoteChannel = channel;
            hasNotes = true;
            out.push_back(e);
        } else if (type == 0xC) {
            if (destination && (inInit || e.Time == 0)) {
                // The sound the part starts with: the set-up's, or the one at the section
                // start. A change later in the section stays where it stands.
                SetHeaderSound(header, e, rhythm);
                setupSound = true;
            } else if (inInit && programAt == -1 && !setupSound && noteChannel) {
                setupSound = true;
                programAt = static_cast<std::int32_t>(out.size());
                out.push_back(e);
            } else if (inSection && e.Time == 0 && programAt >= 0 &&
                       (out[static_cast<std::size_t>(programAt)].Status & 15) == channel) {
                // The section's sound replaces the set-up's of its own channel. A change on
                // another channel of the track stays an event: the sound belongs to the channel
                // that plays with it, and which of them plays the track's notes is told later.
                MidiEvent& remembered = out[static_cast<std::size_t>(programAt)];
                remembered.Data1 = e.Data1;
                remembered.Data2 = ReadsAsDrumKit(e, rhythm) ? 127 : e.Data2;
                remembered.LengthLow = e.LengthLow;
                programAt = -1;
            } else {
                // A note channel's own sound at the section's start is the track's too.
                if (noteChannel && e.Time == 0) setupSound = true;
                out.push_back(e);
            }
        } else if (type == 0xB && !destination && !noteChannel && (inInit || e.Time == 0)) {
            // A channel that plays nothing in the part sets nothing up for the track: its
            // pan, effects and levels at the part's start belong to another part (a channel
            // the part's rules leave on their default track lands there with all of them).
        } else if (type == 0xB && ControllerIndex(e.Data1) >= 0) {
            std::int32_t& at = controllerAt[static_cast<std::size_t>(ControllerIndex(e.Data1))];
            const bool bankSelect = e.Data1 == 0 || e.Data1 == 32;
            if (destination && (inInit || e.Time == 0) && bankSelect && !CarriedByProgramChange(index)) {
                // A bank select that no program change takes selects no sound: the track
                // starts with the sound it had, and a later program change carries the bank.
            } else if (destination && (inInit || e.Time == 0)) {
                SetHeaderController(header, e.Data1, e.Data2);
            } else if (destination && bankSelect && CarriedByProgramChange(index)) {
                // Written back with the program change that carries it.
            } else if (inInit && at == -1) {
                at = static_cast<std::int32_t>(out.size());
                out.push_back(e);
            } else if (inSection && e.Time == 0 && at >= 0) {
                out[static_cast<std::size_t>(at)].Data2 = e.Data2;
                if (programAt >= 0) {
                    if (e.Data1 == 0) out[static_cast<std::size_t>(programAt)].Data2 = e.Data2;
                    if (e.Data1 == 32) out[static_cast<std::size_t>(programAt)].LengthLow = e.Data2;
                }
                at = -1;
            } else {
                out.push_back(e);
            }
        } else {
            out.push_back(e);
        }
    }
    beyondInit = walk.firstBeyondInit < walkEnd;
    if (full)
        LogError("SFF file " + CurrentFileName + ": part " + std::to_string(part) + ", track " +
                 std::to_string(slot) + " holds more than " + std::to_string(kMaxTrackEvents) +
                 " events; the rest is left out");
    if (!hasNotes) return 0;
    if (!setupSound && beyondInit) {
        if (destination) {
            const bool rhythm = slot < 16 && IsRhythmChannel(records[static_cast<std::size_t>(slot)].DestChannel);
            header.Sound = 0;
            header.BankSelectLsb = 0;
            header.BankSelectMsb = rhythm ? 127 : 0;
        } else {
            MidiEvent program{};
            program.Status = static_cast<std::uint8_t>(0xC0 | (firstNoteChannel & 15));
            out.insert(out.begin(), program);
            SortEventsByTime(out, 0, static_cast<std::int32_t>(out.size()));
        }
    }
    if (destination && slot < 16 && records[static_cast<std::size_t>(slot)].ChannelName == "No CASM ") {
        LogError("SFF file " + CurrentFileName + ": part " + std::to_string(part) + ", channel " +
                 std::to_string(slot + 1) + " plays notes, but the part's CASM block has no Ctab for it; " +
                 "the channel is left out");
        return 0;
    }
    return static_cast<std::int32_t>(out.size());
}

}  // namespace

std::int16_t FindSameSoundTrack(std::uint8_t part, std::uint8_t slot, std::int32_t soundKey) {
    std::array<bool, 8> used{};
    for (int t = 0; t < 16; ++t) {
        if (!StyleHeaders.Contains(part, t)) continue;
        const TrackHeader& h = StyleHeaders(part, t);
        const CasmRecord* record = CasmRecordAt(part, t);
        if (record == nullptr) continue;
        if (t != slot && h.BankSelectMsb * 128 + h.Sound == soundKey) return record->DestChannel;
        if (h.EventCount > 1 && record->DestChannel >= 8 && record->DestChannel <= 15)
            used[static_cast<std::size_t>(record->DestChannel - 8)] = true;
    }
    for (int t = 2; t < 8; ++t)
        if (!used[static_cast<std::size_t>(t)]) return static_cast<std::int16_t>(8 + t);
    return -1;
}

namespace {
// A stored header takes the settings of another (sound, levels, length, ...) and keeps
// its place in the buffer.
void TakeSettings(TrackHeader& stored, const TrackHeader& settings) {
    const std::int32_t firstEvent = stored.FirstEvent;
    const std::int32_t eventCount = stored.EventCount;
    stored = settings;
    stored.FirstEvent = firstEvent;
    stored.EventCount = eventCount;
}
}  // namespace

bool PutSffStyleTrack(const EventList& events, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                      std::uint8_t track, const TrackHeader& header) {
    if (!PutStyleTrack(events, n, part, chordGroup, track)) return false;
    TakeSettings(StyleHeaders(part, StyleData.SlotOf(chordGroup, track)), header);
    return true;
}

std::int16_t ReadSffPart(std::uint8_t part, SffPartTarget target) {
    const YamahaSoundListHeld soundList;   // the part's sounds are looked up in one unchanged list
    const bool destination = IntoStyleBuffer(target);
    target = destination ? SffPartTarget::StyleBuffer : SffPartTarget::ImportBuffer;
    const bool four = destination ? DestHas4Variations : SourceHas4Variations;
    const std::int32_t barTicks = BarTicks > 0 ? BarTicks : 768;

    // 1. The section.
    Section section;
    section.initEnd = InitAreaEnd();
    std::uint8_t sectionPart = part;
    FindSection(SffPartSearchName(part, four), section);
    if (!section.found() && !destination) {
        const std::int16_t fallback = FallbackByLists(part, destination);
        if (fallback >= 0) {
            sectionPart = static_cast<std::uint8_t>(fallback);
            FindSection(SffPartSearchName(sectionPart, four), section);
        }
    }
    if (!section.found()) {
        section.start = -1;
        section.end = 0;
    }

    // 2. The CSEG block.
    int block = -1;
    bool byFallback = false;
    if (CasmBlockCount != 0 && section.found()) {
        block = FindBlock(SffPartSearchName(sectionPart, four));
        if (block < 0) {
            const std::int16_t fallback = FallbackByLists(sectionPart, destination);
            if (fallback >= 0) {
                block = FindBlock(SffPartSearchName(static_cast<std::uint8_t>(fallback), four));
                byFallback = block >= 0;
            }
        }
    }

    // 3. The channel records.
    std::vector<CasmRecord> records(16);
    TrackHeader header;
    std::int32_t initEnd = section.initEnd;
    if (initEnd == 0) initEnd = 1;
    static PartWalk walk;
    PreparePartWalk(walk, initEnd, section.start, section.end);
    ReadChannelEvents(walk, 0, 0, section.start, records, header, part, true, target);
    for (std::uint8_t c = 0; c < 16; ++c) {
        const std::int16_t hasNotes = records[c].HasNotes;
        InitCasmRecord(records[c], c);
        records[c].HasNotes = hasNotes;
    }
    if (block >= 0) ReadSffBlockCasm(CasmBlocks[static_cast<std::size_t>(block)], 0, records);
    if (byFallback) OpenFallbackMutes(records);
    if (destination)
        for (int c = 0; c < 16; ++c)
            if (CasmRecord* row = CasmRecordAt(part, c)) *row = records[static_cast<std::size_t>(c)];

    // 6. The tracks: a chord group's eight are read, then put into the buffer together.
    const int groups = destination ? std::min<int>(ChordGroups, 2) : ImpChordGroups;
    if (!destination) {
        // Each chord group a channel's record serves gets the same notes of the channel (moved
        // to the group's chord tones): a conversion that leaves out a note in several groups
        // leaves out one note of the file.
        std::uint16_t channels = 0;
        for (std::uint8_t c = 0; c < 16; ++c)
            for (int g = 0; g < groups; ++g)
                if (records[c].DestChannel >= 8 && records[c].DestChannel <= 15 &&
                    ChordFlag(records[c], static_cast<std::uint8_t>(g)))
                    channels = static_cast<std::uint16_t>(channels | 1u << c);
        ImportChannelRecordings.Record(SourceModel, part, channels);
    }
    const std::int32_t sectionLength = section.end - section.start;
    static std::array<EventList, 8> groupEvents;
    std::array<TrackHeader, 8> groupHeaders;
    std::array<std::int32_t, 8> groupCounts{};
    std::array<std::int32_t, 8> groupLengths{};
    std::array<TrackPut, 8> puts;
    for (int g = 0; g < groups; ++g) {
        const int firstSlot = destination ? g * TracksPerChord : g * ImpTrackStride;
        for (int t = 0; t < 8; ++t) {
            const int slot = firstSlot + t;
            std::int32_t n = ReadChannelEvents(walk, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t),
                                               section.start, records, header, part, false, target);
            EventList& events = TrackEvents();
            events.resize(static_cast<std::size_t>(n));
            SetEndMarker(events, n, static_cast<std::uint8_t>(slot));
            std::int32_t length = sectionLength;
            if (sectionLength > kLongSection) {
                // Whole bars up to the end of the track's content: a note's end, any other
                // event's own tick. An event on a bar line thus opens that bar; taking only
                // its time would end the track where the event starts and lose it.
                std::int64_t end = 0;
                for (std::int32_t i = 0; i < n; ++i) {
                    const MidiEvent& e = events[static_cast<std::size_t>(i)];
                    const std::int64_t span = GetEventType(e.Status) == 9 ? std::max<std::int64_t>(NoteLength(e), 1) : 1;
                    end = std::max(end, std::int64_t{e.Time} + span);
                }
                const std::int64_t bars = end <= 0 ? 1 : (end - 1) / barTicks + 1;
                length = static_cast<std::int32_t>(std::min<std::int64_t>(bars * barTicks, sectionLength));
            }
            // The track's events stay in the group's list; the next read takes the other list's room.
            const std::size_t k = static_cast<std::size_t>(t);
            events.swap(groupEvents[k]);
            groupHeaders[k] = header;
            groupCounts[k] = n;
            groupLengths[k] = length;
            puts[k] = TrackPut{&groupEvents[k], n + 1};
        }
        if (!destination) {
            for (int t = 0; t < 8; ++t) {
                const int slot = firstSlot + t;
                if (!ImpHeaders.Contains(part, slot)) return 0;
                ImpHeaders(part, slot).LengthTicks = groupLengths[static_cast<std::size_t>(t)];
                ImpHeaders(part, slot).LengthBars = static_cast<std::int16_t>(groupLengths[static_cast<std::size_t>(t)] / barTicks);
            }
            if (!PutTracks(ImpData, part, firstSlot, puts)) return 0;
            continue;
        }
        for (int t = 0; t < 8; ++t)
            if (!StyleHeaders.Contains(part, firstSlot + t)) return 0;
        if (!PutTracks(StyleData, part, firstSlot, puts)) return 0;
        for (int t = 0; t < 8; ++t) {
            const int slot = firstSlot + t;
            const std::size_t k = static_cast<std::size_t>(t);
            const std::int32_t n = groupCounts[k];
            TrackHeader& stored = StyleHeaders(part, slot);
            TakeSettings(stored, groupHeaders[k]);
            const bool rhythm = slot < 16 && IsRhythmChannel(records[static_cast<std::size_t>(slot)].DestChannel);
            if (stored.Sound == -1 && n > 0) {
                LogError("SFF Part to Internal, File: " + CurrentFileName + "Kein Sound-Eintrag f\xfcr Part " +
                         std::to_string(part) + ", Track " + std::to_string(slot) + " gefunden");
                stored.Sound = 0;
                stored.BankSelectLsb = 0;
                if (rhythm) stored.BankSelectMsb = 127;
            }
            if (stored.BankSelectLsb == 127) stored.BankSelectLsb = 0;
            if (stored.Sound >= 0) stored.Sound &= 127;
            if (n == 0) stored.Sound = -1;
            stored.LengthTicks = groupLengths[k];
            stored.LengthBars = static_cast<std::int16_t>(groupLengths[k] / barTicks);
        }
    }
    // The tracks of a section play together for its one length: where each track's events
    // set its length, the part takes the longest of them, so that a track whose events end
    // early is not a shorter loop of its own.
    if (sectionLength > kLongSection) {
        HeaderTable& headers = destination ? StyleHeaders : ImpHeaders;
        const int stride = destination ? TracksPerChord : ImpTrackStride;
        std::int32_t longest = 0;
        for (int g = 0; g < groups; ++g)
            for (int t = 0; t < 8; ++t) longest = std::max(longest, headers(part, g * stride + t).LengthTicks);
        for (int g = 0; g < groups; ++g)
            for (int t = 0; t < 8; ++t) {
                TrackHeader& h = headers(part, g * stride + t);
                h.LengthTicks = longest;
                h.LengthBars = static_cast<std::int16_t>(longest / barTicks);
            }
    }

    if (!destination) {
        // 8. A second rhythm track with kick, snare or tom notes becomes the first.
        if (ImpHeaders.Contains(part, 1) && ImpHeaders.Contains(part, 2 * ImpTrackStride + 1)) {
            const TrackHeader& h = ImpHeaders(part, 1);
            bool drums = false;
            for (std::int32_t i = 0; i < h.EventCount - 1; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (h.FirstEvent < 0 || at >= ImpEvents.size()) break;
                const MidiEvent& e = ImpEvents[at];
                if (GetEventType(e.Status) == 9 && IsDrumNoteForTrack0(e.Data1)) drums = true;
            }
            if (drums)
                for (int g = 0; g < 3; ++g)
                    SwapImpTracks(part, static_cast<std::uint8_t>(g * ImpTrackStride),
                                  part, static_cast<std::uint8_t>(g * ImpTrackStride + 1));
        }
        const bool sound = CheckImpStructure();
        // Zero-length notes get 8 ticks on every track: a note doubled at the same time,
        // which the overlap repair cuts to nothing, is then kept once instead of lost.
        for (int slot = 0; slot < 3 * ImpTrackStride; ++slot) {
            // A track of its end marker alone has no note to repair.
            if (!ImpHeaders.Contains(part, slot) || ImpHeaders(part, slot).EventCount < 2) continue;
            CheckNoteOverlaps(ImpData, part, static_cast<std::uint8_t>(slot), true);
            CleanTrackNotes(ImpData, part, static_cast<std::uint8_t>(slot), kTrue);
        }
        return sound ? kTrue : kFalse;
    }

    // 9. Finishing the part in the style buffer.
    const bool sound = CheckStyleStructure();
    for (int o = 0; o < 3 * TracksPerChord; ++o) {
        bool megaVoice = false;   // the device plays the track's MegaVoice with other sounds
        if (!StyleHeaders.Contains(part, o)) continue;
        if (SffDeviceModel != "TYROS" && TracksPerChord > 0) {
            const std::int32_t notesBefore = CountTrackNotes(part, o);
            megaVoice = SelectsMegaVoice(part, o);
            const std::uint8_t replaced =
                MapYamahaSoundsToGs(StyleEvents, part, static_cast<std::uint8_t>(o / TracksPerChord),
                                    static_cast<std::uint8_t>(o % TracksPerChord), true);
            if (replaced == 1) {
                const TrackHeader& h = StyleHeaders(part, o);
                const std::int16_t channel = FindSameSoundTrack(part, static_cast<std::uint8_t>(o), h.Sound + h.BankSelectMsb * 128);
                // With no channel to move to, the track stays on its own with the replacement
                // sound: emptying it would lose notes the player hears.
                if (channel >= 0)
                    if (CasmRecord* record = CasmRecordAt(part, o)) record->DestChannel = static_cast<std::uint8_t>(channel);
            }
            const std::int32_t notesAfter = CountTrackNotes(part, o);
            // A track whose every note is gone is no track: what it still holds (a
            // controller, the MegaVoice sound) plays nothing, and a load of the saved file
            // would not read it.
            if (notesAfter == 0 && notesBefore > 0) {
                ClearStyleTrack(part, static_cast<std::uint8_t>(o));
                StyleHeaders(part, o).Sound = -1;
            }
            // The player should know why notes of the file are gone.
            if (notesAfter < notesBefore) {
                SffLoadNotesLeftOut += notesBefore - notesAfter;
                LogError(GetFileName(CurrentFileName) + ": " +
                         FilledProgramTextField(251, 0, kMegaVoiceLacking,
                                                {SffChannelCaption(part, o), std::to_string(notesBefore - notesAfter),
                                                 std::to_string(notesBefore), SffDeviceModel}) +
                         (notesAfter == 0 ? ProgramTextField(251, 3, kChannelLeftOut) : std::string()));
            }
        }
        if (StyleHeaders(part, o).EventCount < 2) continue;   // no note to repair
        const std::int32_t before = CountTrackNotes(part, o);
        const std::int32_t lost = RepairSffTrackNotes(part, static_cast<std::uint8_t>(o));
        // The player should know why notes of the file are gone (a MegaVoice replacement
        // can bring two keys of the file onto one).
        if (lost > 0) {
            SffLoadNotesLeftOut += lost;
            SffLoadNotesStruckAgain += lost;
            LogError(GetFileName(CurrentFileName) + ": " +
                     FilledProgramTextField(251, 1, kRepeatedStrikes,
                                            {SffChannelCaption(part, o), std::to_string(lost), std::to_string(before)}) +
                     (megaVoice ? ProgramTextField(251, 2, kKeysJoined) : std::string()));
        }
    }
    return sound ? kTrue : kFalse;
}

}  // namespace qv
