// The SFF file writer: one format-0 MIDI track holding a setup bar and every part of the
// style behind its marker, followed by the CASM chunk with the channel rules of each group
// of parts and, for some devices, the block kept from the file read last.
#include <algorithm>
#include <cctype>

#include "common/file_io.h"

#include "common/strings.h"
#include "common/text_helpers.h"
#include "model/bar_ticks.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "midifile/track_writer.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

std::array<std::uint8_t, 10> VariationAssignTable = {1, 3, 5, 6, 7, 9, 11, 8, 13, 14};

void ResetVariationAssignment() { VariationAssignTable = {1, 3, 5, 6, 7, 9, 11, 8, 13, 14}; }

namespace {

constexpr std::size_t kSaveBufferStart = 0x20001;
constexpr int kChannels = 16;

// A value for a MIDI data byte. Unset values (-1) and values past 127 would otherwise
// become status bytes in the file and break every reader.
std::uint8_t DataByte(int value) { return value < 0 ? 0 : static_cast<std::uint8_t>(value & 0x7F); }

void PutBytes(std::int32_t& position, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) PutImageByte(SaveBuffer, position, b);
}
void PutText(std::int32_t& position, const std::string& text) {
    for (const char c : text) PutImageByte(SaveBuffer, position, static_cast<std::uint8_t>(c));
}
void PutU32(std::int32_t& position, std::uint32_t v) {
    PutBytes(position, {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                        static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}
void PatchU32(std::int32_t at, std::uint32_t v) {
    std::int32_t p = at;
    PutU32(p, v);
}

// The name a part carries in the file: its SFF part name, cut to 10 characters.
std::string SectionName(std::uint8_t part) {
    std::string name;
    if (DestHas4Variations) {
        if (part < kSffPartNames4.size()) name = std::string(kSffPartNames4[part]);
    } else if (part < kSffPartNames2.size()) {
        name = std::string(kSffPartNames2[part]);
    }
    return TrimBlanks(name.substr(0, std::min<std::size_t>(name.size(), 10)));
}

bool HoldsEvents(std::uint8_t part, int track) {
    return StyleHeaders.Contains(part, track) && StyleHeaders(part, track).EventCount > 1;
}

bool IsTyros() { return SffDeviceModel == "TYROS"; }

// The header values the setup stretch and the sections write as controllers, in the order
// of the sections: controller number and value.
struct ControllerValue {
    std::uint8_t number;
    std::int16_t TrackHeader::*field;
};
constexpr std::array<ControllerValue, 7> kSectionControllers = {{
    {7, &TrackHeader::Volume},
    {11, &TrackHeader::Expression},
    {10, &TrackHeader::Pan},
    {91, &TrackHeader::Reverb},
    {93, &TrackHeader::Chorus},
    {71, &TrackHeader::Resonance},
    {74, &TrackHeader::Brightness},
}};

// Stores the list as the scratch track of the work buffer; the part it went to, -1 when
// the store failed.
int StoreScratchTrack(const EventList& list, std::int32_t count) {
    if (TmpHeaders.LastPart() <= 0) {
        TmpHeaders.Dim(0, ChordGroups * 10);
        ClearTmpData();
    }
    const int last = TmpHeaders.LastPart();
    if (last < 0 || !PutTmpTrack(list, count, static_cast<std::uint8_t>(last), 0, 0)) return -1;
    return last;
}

void FillEmptyParts() {
    const PartRoleList* lists[4] = {&MainParts, &IntroParts, &FillParts, &EndingParts};
    constexpr int kSecondCopyAt[4] = {4, 3, 4, 3};
    bool copied = false;
    auto usable = [](std::uint8_t part) { return part < DestinationPartCount; };
    for (int r = 0; r < 4; ++r) {
        const PartRoleList& list = *lists[r];
        const int n = std::min<int>(PartRoleCounts[static_cast<std::size_t>(r)], static_cast<int>(list.size()) - 1);
        if (n < 1 || !usable(list[1])) continue;
        if (!StylePartHasData(list[1])) {
            for (int j = 1; j <= n; ++j) {
                if (usable(list[static_cast<std::size_t>(j)]) && StylePartHasData(list[static_cast<std::size_t>(j)])) {
                    CopySffPart(list[static_cast<std::size_t>(j)], list[1]);
                    copied = true;
                    break;
                }
            }
        }
        for (int i = 1; i <= n; ++i) {
            const std::uint8_t part = list[static_cast<std::size_t>(i)];
            if (!usable(part) || StylePartHasData(part)) continue;
            CopySffPart(list[1], part);
            if (n >= 2 && usable(list[2]) && StylePartHasData(list[2]) && i == kSecondCopyAt[r]) {
                CopySffPart(list[2], part);
                copied = true;
            }
        }
    }
    if (CurrentPage == 4 && copied && SffEditor.InitStyleEditor) SffEditor.InitStyleEditor();
}

// The Ctab chunk holds the rules of the first style format: NTR 0 (root transposition) or
// 1 (root fixed), NTT 0 to 5 (bypass, melody, chord, bass, melodic minor, harmonic minor).
// Newer rules (Ctb2 and Cntt: bit 7 the bass flag, tables up to 10; the guitar NTR 2) are
// written as the nearest of those; a Cntt chunk then keeps the table itself.
constexpr std::uint8_t kCtabMaxNtr = 1;
constexpr std::uint8_t kCtabMaxNtt = 5;

std::uint8_t CtabNtr(std::uint8_t ntr) { return ntr <= kCtabMaxNtr ? ntr : std::uint8_t{0}; }

std::uint8_t CtabNtt(std::uint8_t ntt) {
    if (ntt >= 128) return 3;   // bass on
    if (ntt <= kCtabMaxNtt) return ntt;
    // Harmonic minor fifth variation, natural minor and its variation: harmonic minor;
    // dorian and its variation: melodic minor; anything else: melody.
    if (ntt <= 8) return 5;
    if (ntt <= 10) return 4;
    return 1;
}

// The Ctab chunk cannot say what the record holds.
bool NeedsCntt(const CasmRecord& record) { return record.NTT > kCtabMaxNtt; }

// A transposition rule newer than the Ctab chunk's (the guitar rule) is written in a Ctb2
// chunk; it has no place for the last Ctab byte, so a record that carries one stays Ctab.
constexpr std::uint32_t kCtb2Length = 47;
bool NeedsCtb2(const CasmRecord& record) { return record.NTR > kCtabMaxNtr && record.CtabByte34 == 0; }

}  // namespace

std::uint8_t GetSffFilePart(std::uint8_t position, bool positionsArePartNumbers) {
    if (positionsArePartNumbers) return position;
    if (DestHas4Variations) return position < kSffFileOrder4.size() ? kSffFileOrder4[position] : position;
    return position < kSffFileOrder2.size() ? kSffFileOrder2[position] : position;
}

bool CasmRecordsEqual(const CasmRecord& a, const CasmRecord& b) {
    return a.SourceChord == b.SourceChord && a.DestChannel == b.DestChannel && a.SourceRoot == b.SourceRoot &&
           a.NoteLowLimit == b.NoteLowLimit && a.NoteHighLimit == b.NoteHighLimit && a.HighKey == b.HighKey &&
           a.NTT == b.NTT && a.NTR == b.NTR && a.RTR == b.RTR && a.KeyMute == b.KeyMute &&
           a.ChordMuteHigh == b.ChordMuteHigh && a.ChordMuteLow == b.ChordMuteLow && a.CtabByte18 == b.CtabByte18 &&
           a.Flag == b.Flag && a.CtabByte34 == b.CtabByte34;
}

std::int32_t WriteCtabChunk(std::vector<std::uint8_t>& buffer, std::int32_t position, std::uint8_t /*part*/,
                            std::uint8_t channel, CasmRecord& record) {
    // A record read from a file keeps its table: its 3 came from the block's own Cntt chunk
    // (without one the reader has made it 129 already).
    if (IsTyros() && record.NTT == 3 && record.CtabFound == 0) record.NTT = 129;
    std::string name = record.ChannelName.substr(0, std::min<std::size_t>(record.ChannelName.size(), 8));
    name.resize(8, ' ');
    const auto keyMute = static_cast<std::uint16_t>(record.KeyMute);
    const auto chordHigh = static_cast<std::uint16_t>(record.ChordMuteHigh);
    const auto chordLow = static_cast<std::uint32_t>(record.ChordMuteLow);
    std::int32_t p = position;
    auto put = [&](std::uint8_t b) { PutImageByte(buffer, p, b); };
    const bool ctb2 = NeedsCtb2(record);
    for (const char c : ctb2 ? kTagCtb2 : kTagCtab) put(static_cast<std::uint8_t>(c));
    for (const std::uint8_t b : {0, 0, 0, 0}) put(b);
    buffer[static_cast<std::size_t>(p) - 1] = static_cast<std::uint8_t>(ctb2 ? kCtb2Length : kCtabDataLength);
    put(channel);
    for (const char c : name) put(static_cast<std::uint8_t>(c));
    put(record.DestChannel);
    put(record.CtabByte18);
    put(static_cast<std::uint8_t>(keyMute >> 8));
    put(static_cast<std::uint8_t>(keyMute));
    put(static_cast<std::uint8_t>(chordHigh >> 8));
    put(static_cast<std::uint8_t>(chordHigh));
    put(static_cast<std::uint8_t>(chordLow >> 16));
    put(static_cast<std::uint8_t>(chordLow >> 8));
    put(static_cast<std::uint8_t>(chordLow));
    put(record.SourceRoot);
    put(record.SourceChord);
    if (ctb2) {
        // The note range of the middle rules spans every key, and the low and high ranges
        // repeat them: the channel plays by one set of rules, as the record says.
        put(0);
        put(127);
        for (int range = 0; range < 3; ++range) {
            put(record.NTR);
            put(record.NTT);
            put(record.HighKey);
            put(record.NoteLowLimit);
            put(record.NoteHighLimit);
            put(record.RTR);
        }
        for (int i = 0; i < 7; ++i) put(0);
        return p - position;
    }
    put(CtabNtr(record.NTR));
    put(CtabNtt(record.NTT));
    put(record.HighKey);
    put(record.NoteLowLimit);
    put(record.NoteHighLimit);
    put(record.RTR);
    put(record.CtabByte34);
    return p - position;
}

void CopySffPart(std::uint8_t fromPart, std::uint8_t toPart) {
    if (fromPart == toPart) return;
    for (std::uint8_t slot = 0; slot < 24; ++slot) {
        if (!StyleHeaders.Contains(fromPart, slot) || !StyleHeaders.Contains(toPart, slot)) continue;
        CopyStyleTrack(fromPart, 0, slot, toPart, 0, slot);
        const CasmRecord* from = CasmRecordAt(fromPart, slot);
        CasmRecord* to = CasmRecordAt(toPart, slot);
        if (from != nullptr && to != nullptr) *to = *from;
        if (CurrentPage == 4 && EditTrackTable.Contains(fromPart, slot) && EditTrackTable.Contains(toPart, slot))
            EditTrackTable(toPart, slot) = EditTrackTable(fromPart, slot);
    }
}

void ResetEmptySffTrackHeaders() {
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int track = 0; track < kChannels; ++track) {
            if (!StyleHeaders.Contains(part, track)) continue;
            TrackHeader& header = StyleHeaders(part, track);
            if (header.EventCount != 1) continue;
            const std::int16_t bars = header.LengthBars;
            InitTrackHeader(header);
            header.LengthBars = bars;
            header.LengthTicks = static_cast<std::int32_t>(bars) * BarTicks;
            header.SongChannel = static_cast<std::uint8_t>(track);
        }
    }
}

std::int32_t BuildSffSetupEvents(EventList& events, std::array<TrackHeader, 16>& setupValues,
                                 const std::array<bool, 16>& writeFlags) {
    const std::int32_t spacing = DestinationTimeSignature.BeatCount;
    std::int32_t n = 0;
    events.clear();
    auto add = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int16_t lengthLow) {
        SetEvent(events, n, 192 + spacing * n, status, data1, data2, 0, lengthLow);
        ++n;
    };
    auto writes = [&](int part) { return part >= 0 && part < 16 && writeFlags[static_cast<std::size_t>(part)]; };

    for (int c = 0; c < kChannels; ++c) {
        TrackHeader& setup = setupValues[static_cast<std::size_t>(c)];
        InitTrackHeader(setup);
        int donor = -1;
        for (int p = 0; p < DestinationPartCount; ++p) {
            if (writes(p) && HoldsEvents(static_cast<std::uint8_t>(p), c)) {
                donor = p;
                break;
            }
        }
        if (donor < 0) continue;
        const CasmRecord* record = CasmRecordAt(donor, c);
        if (record != nullptr && (record->DestChannel & 0xFE) == 8 && StyleHeaders(donor, c).Sound == 255) {
            TrackHeader& drums = StyleHeaders(donor, c);
            drums.Sound = 0;
            drums.BankSelectMsb = 127;
            drums.BankSelectLsb = 0;
            donor = 0;
        }
        if (!StyleHeaders.Contains(donor, c)) continue;
        const TrackHeader donorHeader = StyleHeaders(donor, c);
        if (donorHeader.Sound != -1) {
            add(static_cast<std::uint8_t>(0xC0 + c), DataByte(donorHeader.Sound), DataByte(donorHeader.BankSelectMsb),
                DataByte(donorHeader.BankSelectLsb));
            if (StyleHeaders.Contains(0, c)) {
                TrackHeader& first = StyleHeaders(0, c);
                first.Sound = donorHeader.Sound & 0xFF;
                first.BankSelectMsb = donorHeader.BankSelectMsb;
                first.BankSelectLsb = donorHeader.BankSelectLsb;
            }
        }
        setup.Sound = donorHeader.Sound;
        setup.BankSelectMsb = donorHeader.BankSelectMsb;
        setup.BankSelectLsb = donorHeader.BankSelectLsb;
    }

    const std::vector<std::vector<ControllerValue>> passes = {
        {{71, &TrackHeader::Resonance}, {74, &TrackHeader::Brightness}},
        {{7, &TrackHeader::Volume}, {11, &TrackHeader::Expression}},
        {{10, &TrackHeader::Pan}},
        {{91, &TrackHeader::Reverb}},
        {{93, &TrackHeader::Chorus}},
        {{94, &TrackHeader::ModelParam1}},
    };
    for (const auto& pass : passes) {
        for (int c = 0; c < kChannels; ++c) {
            for (const ControllerValue& controller : pass) {
                // Every part reads the set-up value: it is written only when every part
                // that plays the channel sets one, so a part without one stays without.
                std::int16_t value = -1;
                for (int p = 0; p < DestinationPartCount; ++p) {
                    if (!writes(p) || !HoldsEvents(static_cast<std::uint8_t>(p), c)) continue;
                    const std::int16_t own = StyleHeaders(p, c).*controller.field;
                    if (own == -1) {
                        value = -1;
                        break;
                    }
                    if (value == -1) value = own;
                }
                if (value == -1) continue;
                add(static_cast<std::uint8_t>(0xB0 + c), controller.number, DataByte(value), 0);
                setupValues[static_cast<std::size_t>(c)].*controller.field = value;
            }
        }
    }

    for (std::size_t i = 0; i < MidiMetaEvents.size() && i <= 32767; ++i) {
        const MidiMetaEvent& meta = MidiMetaEvents[i];
        if (meta.Text.empty()) break;
        if (meta.Time < BarTicks && static_cast<std::uint8_t>(meta.Text[0]) == 0xF0) {
            SetEvent(events, n, meta.Time, 0xF5, 0, 0, 0, static_cast<std::int16_t>(i));
            ++n;
        }
    }
    SetEndMarker(events, n, 0);
    ++n;
    SortEventsByTime(events, 0, n);
    return n;
}

std::int32_t WriteSffFile() {
    BarTicks = GetBarTicks(DestinationTimeSignature);
    SaveBuffer.assign(kSaveBufferStart, 0);
    const int partCount = DestinationPartCount;

    for (int part = 0; part < partCount; ++part)
        for (int track = 0; track < kChannels; ++track)
            if (HoldsEvents(static_cast<std::uint8_t>(part), track))
                CheckNoteOverlaps(StyleData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(track), true);

    if (SaveAllAlways != 0) FillEmptyParts();

    std::int32_t position = 0;
    // The file carries the style's own tempo, also while the converter shows another.
    position = WriteMidiHeader(position, 1, SaveBuffer, kPlayPart, kSffModel, std::string(), true);
    PutBytes(position, {0x00, 0xFF, 0x06, 0x04});
    PutText(position, "SFF1");
    const std::string name = TrimBlanks(ProperCaseName(StyleName)).substr(0, 255);
    PutBytes(position, {0x00, 0xFF, 0x03, static_cast<std::uint8_t>(name.size())});
    PutText(position, name);
    PutBytes(position, {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    PutBytes(position, {0x00, 0xFF, 0x06, 0x04});
    PutText(position, "SInt");

    ResetEmptySffTrackHeaders();

    const bool folded = DestHas4Variations && !DeviceHas4Variations;
    std::array<bool, 16> writeFlags{};
    std::array<bool, 16> duplicate{};
    std::array<bool, 16> grouped{};
    std::array<bool, 16> written{};
    std::array<bool, 16> rowWritten{};   // by file position
    if (folded) {
        for (const std::uint8_t part : VariationAssignTable)
            if (part < 16) writeFlags[part] = true;
    } else {
        for (int part = 0; part < partCount && part < 16; ++part) writeFlags[static_cast<std::size_t>(part)] = true;
    }
    const int positions = folded ? 10 : std::min(partCount, 16);
    auto sectionPart = [&](int i) -> std::uint8_t {
        return folded ? VariationAssignTable[static_cast<std::size_t>(i)]
                      : GetSffFilePart(static_cast<std::uint8_t>(i));
    };

    // The setup bar.
    std::array<TrackHeader, 16> setupValues{};
    EventList list;
    std::int32_t pending = 0;
    std::int32_t count = BuildSffSetupEvents(list, setupValues, writeFlags);
    if (const int scratch = StoreScratchTrack(list, count); scratch >= 0) {
        WriteMidiTrackEvents(SaveBuffer, static_cast<std::uint8_t>(scratch), BarTicks, position, pending, kPlayAllParts,
                             16, 0, -1, 0);
    }

    // The part sections. The track is never ended by the event writer (no part number is
    // the "last part" -1): it ends once, after the last section.
    for (int i = 0; i < positions; ++i) {
        const std::uint8_t part = sectionPart(i);
        if (part >= 16 || part >= partCount) continue;
        // A part equal to an earlier one is left out here. When it was written before (a
        // folded part chosen for two rows), it keeps its channel rules.
        bool duplicateHere = false;
        if (DeleteIdentical != 0) {
            for (int j = 0; j < i && !duplicateHere; ++j) {
                const std::uint8_t earlier = sectionPart(j);
                duplicateHere = earlier < partCount && PartsAreEqual(StyleData, part, earlier);
            }
        }
        if (duplicateHere) {
            if (!written[part]) duplicate[part] = true;
            continue;
        }
        if (duplicate[part] || !StylePartHasData(part) || !writeFlags[part]) continue;

        list.clear();
        std::int32_t n = 0;
        std::int32_t length = 0;
        for (int t = 0; t < kChannels; ++t) {
            if (!StyleHeaders.Contains(part, t)) continue;
            const TrackHeader h = StyleHeaders(part, t);
            const TrackHeader& setup = setupValues[static_cast<std::size_t>(t)];
            length = std::max(length, h.LengthTicks);
            if (h.Sound != -1 && (h.Sound != setup.Sound || h.BankSelectMsb != setup.BankSelectMsb ||
                                  h.BankSelectLsb != setup.BankSelectLsb)) {
                SetEvent(list, n++, 0, static_cast<std::uint8_t>(0xC0 + t), DataByte(h.Sound),
                         DataByte(h.BankSelectMsb), 0, DataByte(h.BankSelectLsb));
            }
            for (const ControllerValue& controller : kSectionControllers) {
                const std::int16_t value = h.*controller.field;
                if (value != -1 && value != setup.*controller.field)
                    SetEvent(list, n++, 0, static_cast<std::uint8_t>(0xB0 + t), controller.number, DataByte(value));
            }
            if (h.ModelParam1 != -1 && h.ModelParam1 != setup.ModelParam1)
                SetEvent(list, n++, 0, static_cast<std::uint8_t>(0xB0 + t), 94, DataByte(h.ModelParam1));
            const std::int64_t first = h.FirstEvent;
            const std::int64_t end = first + h.EventCount - 1;   // the end marker stays behind
            for (std::int64_t e = first; e >= 0 && e < end && e < static_cast<std::int64_t>(StyleEvents.size()); ++e) {
                MidiEvent event = StyleEvents[static_cast<std::size_t>(e)];
                if (event.Status < 0xF0) event.Status = static_cast<std::uint8_t>((event.Status & 0xF0) + t);
                if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1024);
                list[static_cast<std::size_t>(n++)] = event;
                if (GetEventType(event.Status) == 9) {
                    MidiEvent off = event;
                    off.Time = static_cast<std::int32_t>(
                        std::min<std::int64_t>(std::int64_t{event.Time} + NoteLength(event), kEndMarkerTime - 1));
                    off.Status = static_cast<std::uint8_t>(0x80 + t);
                    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1024);
                    list[static_cast<std::size_t>(n++)] = off;
                }
            }
        }
        SetEndMarker(list, n++, 0);
        SortEventsByTime(list, 0, n);
        const int scratch = StoreScratchTrack(list, n);
        if (scratch < 0) continue;

        const std::string sectionName = folded ? std::string(kSffPartNames2[static_cast<std::size_t>(i)])
                                               : SectionName(part);
        WriteDeltaTime(SaveBuffer, position, pending);
        PutBytes(position, {0xFF, 0x06, static_cast<std::uint8_t>(sectionName.size())});
        PutText(position, sectionName);
        PutBytes(position, {0x00, 0xFF, 0x01, static_cast<std::uint8_t>(sectionName.size() + 4)});
        PutText(position, "fn:" + sectionName);
        PutBytes(position, {0x00});
        pending = 0;
        WriteMidiTrackEvents(SaveBuffer, static_cast<std::uint8_t>(scratch), length, position, pending, kPlayAllParts,
                             16, static_cast<std::uint8_t>(folded ? part : i), -1, 0);
        written[part] = true;
        rowWritten[static_cast<std::size_t>(i)] = true;
    }
    WriteDeltaTime(SaveBuffer, position, pending);
    PutBytes(position, {0xFF, 0x2F, 0x00});
    PatchU32(18, static_cast<std::uint32_t>(position - 22));

    // The CASM chunk.
    const std::int32_t casmAt = position;
    PutText(position, std::string(kTagCasm));
    PutU32(position, 0);
    for (int i = 0; i < positions; ++i) {
        const std::uint8_t part = sectionPart(i);
        if (part >= 16 || part >= partCount) continue;
        if (!written[part] || grouped[part]) continue;
        std::array<bool, 16> group{};
        group[part] = true;
        grouped[part] = true;
        for (int j = 0; j < partCount && j < 16; ++j) {
            const std::uint8_t q = folded ? static_cast<std::uint8_t>(j) : GetSffFilePart(static_cast<std::uint8_t>(j));
            if (q >= 16 || q >= partCount || !writeFlags[q] || grouped[q] || !written[q]) continue;
            bool same = true;
            for (int c = 0; c < kChannels && same; ++c) {
                if (!HoldsEvents(q, c)) continue;
                const CasmRecord* a = CasmRecordAt(part, c);
                const CasmRecord* b = CasmRecordAt(q, c);
                // The Ctab chunk carries the channel's name as well: parts that name a
                // channel differently keep their own block.
                same = a != nullptr && b != nullptr && CasmRecordsEqual(*a, *b) && a->ChannelName == b->ChannelName;
            }
            if (same) {
                group[q] = true;
                grouped[q] = true;
            }
        }
        // Sdec: the group's names in rising part number. A folded part written under
        // several names is named under each of them.
        std::string sdec;
        for (int q = 0; q < 16; ++q) {
            if (!group[static_cast<std::size_t>(q)]) continue;
            if (folded) {
                for (int row = 0; row < 10; ++row) {
                    if (VariationAssignTable[static_cast<std::size_t>(row)] != q || !rowWritten[static_cast<std::size_t>(row)])
                        continue;
                    if (!sdec.empty()) sdec += ',';
                    sdec += std::string(kSffPartNames2[static_cast<std::size_t>(row)]);
                }
            } else {
                if (!sdec.empty()) sdec += ',';
                sdec += SectionName(static_cast<std::uint8_t>(q));
            }
        }
        const std::int32_t csegAt = position;
        PutText(position, std::string(kTagCseg));
        PutU32(position, 0);
        PutText(position, std::string(kTagSdec));
        PutU32(position, static_cast<std::uint32_t>(sdec.size()));
        PutText(position, sdec);
        std::array<bool, 16> used{};
        for (int c = 0; c < kChannels; ++c)
            for (int q = 0; q < 16; ++q)
                if (group[static_cast<std::size_t>(q)] && HoldsEvents(static_cast<std::uint8_t>(q), c))
                    used[static_cast<std::size_t>(c)] = true;
        for (int c = 0; c < kChannels; ++c) {
            CasmRecord* record = CasmRecordAt(part, c);
            if (!used[static_cast<std::size_t>(c)] || record == nullptr) continue;
            position += WriteCtabChunk(SaveBuffer, position, part, static_cast<std::uint8_t>(c), *record);
        }
        // Cntt chunks: for every channel with the TYROS device, else for the channels whose
        // table the Ctab chunk cannot hold.
        bool cntt = IsTyros();
        for (int c = 0; c < kChannels && !cntt; ++c) {
            const CasmRecord* record = CasmRecordAt(part, c);
            cntt = used[static_cast<std::size_t>(c)] && record != nullptr && NeedsCntt(*record);
        }
        if (cntt) {
            for (int c = 0; c < kChannels; ++c) {
                const CasmRecord* record = CasmRecordAt(part, c);
                if (!used[static_cast<std::size_t>(c)] || record == nullptr) continue;
                if (!IsTyros() && !NeedsCntt(*record)) continue;
                PutText(position, std::string(kTagCntt));
                PutU32(position, 2);
                PutBytes(position, {static_cast<std::uint8_t>(c), record->NTT});
            }
        }
        PatchU32(csegAt + 4, static_cast<std::uint32_t>(position - csegAt - 8));
    }
    PatchU32(casmAt + 4, static_cast<std::uint32_t>(position - casmAt - 8));

    // The chunks of the file read last that the program does not read (one-touch
    // settings, music database and any other) go back behind the CASM chunk as they were,
    // whatever the device: they are the user's. A converted style carries none.
    PutText(position, SffTrailer);
    return position;
}

}  // namespace qv
