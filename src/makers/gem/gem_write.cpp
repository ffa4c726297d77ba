// The GEM style writer: the WK2/3 style file and the BANK.BNK and HEADER.HDR of a bank, built
// from the style buffer and the data kept from the file the style was loaded from.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <string>

#include "common/file_io.h"
#include "common/sound_lists.h"
#include "common/error_log.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "state/yamaha_state.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Turns the style in StyleHeaders and StyleEvents into file bytes in SaveBuffer, either as one
// WK2/3 file or as a bank with a separate header. For each part and chord group the tracks are
// gathered into the Tmp data, merged in time order and encoded record by record through a Writer.
// StoreGemStyleSettings has to run first, because the gathering step compares each track with the
// settings it leaves in part 0. The bank must be written before its header, which reads the block
// sizes from GemBlockSize. Both writers can reduce the style in memory itself, not a copy.
constexpr std::size_t kMargin = 2048;
constexpr std::size_t kGrowth = 16384;

struct Writer {
    std::int32_t pos = 0;
    void Ensure() {
        while (static_cast<std::size_t>(pos) + kMargin > SaveBuffer.size()) SaveBuffer.resize(SaveBuffer.size() + kGrowth, 0);
    }
    // Room is checked once per call, before the loop, so one call must stay below kMargin bytes.
    // Zero has the same limit; its callers here ask for at most 255.
    void Put(std::initializer_list<std::uint8_t> bytes) {
        Ensure();
        for (std::uint8_t b : bytes) SaveBuffer[static_cast<std::size_t>(pos++)] = b;
    }
    void Zero(std::int32_t count) {
        Ensure();
        for (std::int32_t i = 0; i < count; ++i) SaveBuffer[static_cast<std::size_t>(pos++)] = 0;
    }
};

std::uint8_t B(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The length is split in base 16384: 20000 ticks are held as high 1 and low 3616.
std::int32_t LengthOf(const MidiEvent& e) { return e.LengthLow + e.LengthHigh * 16384; }

std::uint8_t ModelByte1(std::uint8_t model) { return model == kGemWk4Model ? 6 : model == kGemWk8Model ? 9 : 12; }
std::uint8_t ModelByte4(std::uint8_t model) { return model == kGemWk4Model ? 4 : model == kGemWk8Model ? 6 : 8; }

std::uint8_t DenominatorCode(std::uint8_t denominator) {
    switch (denominator) {
    case 2: return 0;
    case 8: return 8;
    case 16: return 12;
    default: return 4;
    }
}

// Grows a short block with zeros up to the byte that is set. An empty block thereby becomes one
// with content, and WriteGemBankFile then writes it to the bank.
void SetByte(std::string& block, std::size_t at, std::int32_t value) {
    if (block.size() <= at) block.resize(at + 1, '\0');
    block[at] = static_cast<char>(B(value));
}

// Reduces parts first..last to their first chord group that holds events.
void KeepFirstChordGroup(std::uint8_t first, std::uint8_t last) {
    for (int p = first; p <= last; ++p) {
        int keep = -1;
        for (int c = 0; c < 3 && keep < 0; ++c)
            if (ChordGroupHasData(StyleData, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(p))) keep = c;
        // A part with nothing in its first three chord groups is left alone; without this test
        // every group would differ from keep and be cleared.
        if (keep < 0) continue;
        for (int c = 0; c < ChordGroups; ++c)
            if (c != keep)
                for (int t = 0; t < TracksPerChord; ++t)
                    ClearStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(c * TracksPerChord + t));
    }
}

// The six ranges cover parts 0 to 15 without overlap, and each is searched on its own.
void MakeAutomaticVariations() {
    FindIdenticalPartsInRange(0, 3);
    FindIdenticalPartsInRange(4, 5);
    FindIdenticalPartsInRange(6, 7);
    FindIdenticalPartsInRange(8, 11);
    FindIdenticalPartsInRange(12, 13);
    FindIdenticalPartsInRange(14, 15);
}

// Sizes and note count of the latest WK2/3 write, kept for the getters below. Each write resets
// them at its start.
Wk2WriteSizes lastWk2Write;

// The notes of the chord groups that KeepFirstChordGroup(0, 15) is about to empty.
std::int32_t NotesOutsideFirstChordGroups() {
    std::int32_t n = 0;
    for (int p = 0; p <= 15; ++p) {
        int keep = -1;
        for (int c = 0; c < 3 && keep < 0; ++c)
            if (ChordGroupHasData(StyleData, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(p))) keep = c;
        if (keep < 0) continue;
        for (int c = 0; c < ChordGroups; ++c) {
            if (c == keep) continue;
            for (int t = 0; t < TracksPerChord; ++t) {
                const int slot = c * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot)) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                for (std::int32_t i = 0; i < h.EventCount; ++i) {
                    const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                    if (at >= StyleEvents.size()) break;
                    // Only note-ons with a velocity count; those with velocity 0 are not notes
                    // that get lost.
                    n += GetEventType(StyleEvents[at].Status) == 9 && StyleEvents[at].Data2 > 0;
                }
            }
        }
    }
    return n;
}

// The end marker is one of the counted events, so a track needs at least two to have content.
bool Holds(int p, int slot) { return StyleHeaders.Contains(p, slot) && StyleHeaders(p, slot).EventCount >= 2; }

// Writes one six-byte WK2/3 record. Time is the position inside the bar in steps of 8 ticks, so
// the bar itself is known only from the 0xA0 records ahead of it.
void EncodeWk2Event(const MidiEvent& e, std::uint8_t t, Writer& w) {
    const std::uint8_t type = GetEventType(e.Status);
    const std::uint8_t pos = B((e.Time % BarTicks) / 8);
    if (type == 9) {
        const std::int32_t l = LengthOf(e) / 8;
        // A length of 256 steps does not fit the length byte. Such a note is written as a plain
        // note-on, and its end comes from the note-off that CollectGemBlockTracks adds from 2048
        // ticks on, which is the same limit (256 * 8). A shorter one carries its length: 960 ticks
        // give 120, and 5 ticks give 1.
        if (l >= 256) w.Put({0x00, pos, B(0x90 + t), t, e.Data1, e.Data2});
        else w.Put({0x10, pos, B(std::max(l, 1)), t, e.Data1, e.Data2});   // at least one file tick
    } else if (type == 8) {
        // A note-off is stored as a note-on with velocity 0, which ReadWk2BlockEvents takes as the
        // end of the key.
        w.Put({0x00, pos, B(0x90 + t), t, e.Data1, 0});
    } else if (type >= 10 && type <= 14) {
        w.Put({0x00, pos, B(type * 16 + t), t, e.Data1, e.Data2});
    }
}

void EncodeWkEvent(const MidiEvent& e, std::uint8_t t, Writer& w) {
    const std::uint8_t type = GetEventType(e.Status);
    const std::uint8_t c = B(t + 8);
    // Times in these records count from 1 and are stored high byte first: tick 479 becomes 480,
    // bytes 1 and 224.
    const std::int32_t tf = e.Time + 1;
    const std::uint8_t hi = B(tf / 256);
    const std::uint8_t lo = B(tf % 256);
    const bool compressed = Compressed != 0;
    if (type == 8 || type == 9) {
        const std::int32_t length = std::max(LengthOf(e), 1);
        const std::uint8_t velocity = type == 8 ? 0 : e.Data2;
        // The short note record holds the length in steps of 4 ticks, so 1023 ticks give 255, the
        // most a byte takes, and anything under 4 ticks gives 1. Longer notes, and every note when
        // Compressed is 0, use the twelve-byte record with the length in full ticks.
        if (length < 1024 && compressed) w.Put({B(2 * c + 1), e.Data1, hi, lo, velocity, B(std::max(length, 4) / 4)});
        else w.Put({0x04, e.Data1, hi, lo, velocity, c, 0x80, velocity, B(length / 256), B(length % 256), 0, 0});
    } else if (type == 12 && !compressed) {
        // LengthHigh is not a length here: in a program change it carries the bank LSB, as
        // ReadWk2BlockEvents stores it. With Compressed set, the program change takes the six-byte
        // form below, which has no place for it.
        w.Put({0x48, e.Data1, hi, lo, B(e.LengthHigh), c, 0x80, 0, 0x10, e.Data1, e.Data2, c});
    } else if (type >= 10 && type <= 14) {
        static constexpr std::array<std::uint8_t, 5> kCodes = {0x08, 0x0C, 0x10, 0x14, 0x18};
        w.Put({kCodes[type - 10], e.Data1, hi, lo, e.Data2, c});
    }
}

// The records of the gathered block: one merge of the tracks in time order. The bar-start
// records follow the bars; events at or behind the part length are not written.
void WriteBlockRecords(bool wk2, std::int32_t bars, Writer& w) {
    const int tracks = wk2 ? 5 : 8;
    const std::int32_t L = bars * BarTicks;
    std::array<std::int32_t, 8> cnt{};
    std::array<std::int32_t, 8> cursor{};
    std::array<std::int32_t, 8> first{};
    for (int t = 0; t < tracks; ++t) {
        if (!TmpHeaders.Contains(0, t)) continue;
        // The count includes the end marker, which is why a count of 1 or less is treated as an
        // empty track in the loops below.
        cnt[static_cast<std::size_t>(t)] = TmpHeaders(0, t).EventCount;
        first[static_cast<std::size_t>(t)] = TmpHeaders(0, t).FirstEvent;
    }
    const auto barStart = [&](std::int32_t bar) {
        if (wk2) {
            w.Put({0xA0, 0, 0, 0, 0, 0});
        } else {
            const std::int32_t tf = bar * BarTicks + 1;
            // The second byte joins numerator - 1 in the upper half with the denominator code in
            // the lower: 4/4 gives 3 * 16 + 4 = 52.
            w.Put({0x24, B((DestinationTimeSignature.Numerator - 1) * 16 + DenominatorCode(DestinationTimeSignature.Denominator)),
                   B(tf / 256), B(tf % 256), B(bar + 1), 0x40});
        }
    };
    std::int32_t T = 0;
    std::int32_t next = 0;
    std::int32_t bar = 0;
    barStart(0);
    // Each round writes what lies at tick T and then moves T to the earliest event behind it. T
    // therefore rises in every round, provided that each track is sorted by time. Bar records are
    // caught up before the events, including those of empty bars, because a WK2/3 event does not
    // name its bar.
    while (next < L) {
        while (T / BarTicks != bar) barStart(++bar);
        for (int t = 0; t < tracks; ++t) {
            const std::size_t k = static_cast<std::size_t>(t);
            if (cnt[k] <= 1) continue;
            for (std::int32_t i = cursor[k]; i < cnt[k]; ++i) {
                const MidiEvent& e = TmpEvents[static_cast<std::size_t>(first[k] + i)];
                if (e.Time != T) break;
                if (wk2) EncodeWk2Event(e, static_cast<std::uint8_t>(t), w);
                else EncodeWkEvent(e, static_cast<std::uint8_t>(t), w);
            }
        }
        // No event left before the part end: the loop ends whatever the part's length.
        next = L;
        for (int t = 0; t < tracks; ++t) {
            const std::size_t k = static_cast<std::size_t>(t);
            if (cnt[k] <= 1) continue;
            while (cursor[k] < cnt[k] && TmpEvents[static_cast<std::size_t>(first[k] + cursor[k])].Time <= T) ++cursor[k];
            // A track that has run out is marked empty, so later rounds skip it. Events at or
            // behind L cannot lower next, which lets the loop end with them unwritten.
            if (cursor[k] >= cnt[k]) {
                cnt[k] = 0;
                continue;
            }
            next = std::min(next, TmpEvents[static_cast<std::size_t>(first[k] + cursor[k])].Time);
        }
        T = next;
    }
    // WK2/3 blocks get one bar record more than they have bars. ReadWk2BlockEvents does not count
    // the first one, so two bars need three 0xA0 records for the end record to be read at bar 2,
    // the full length. The other format writes exactly one per bar and puts the length into its
    // end record.
    if (wk2) {
        while (bar < bars) barStart(++bar);
        w.Put({0x90, 0, 0, 0, 0, 0});
    } else {
        while (bar + 1 < bars) barStart(++bar);
        w.Put({0x28, 0, B(L / 256), B(L % 256), 0, 0x40});
    }
}

std::int32_t BarsOf(int p, int slot) {
    if (!StyleHeaders.Contains(p, slot)) return 1;
    return std::clamp<std::int32_t>(StyleHeaders(p, slot).LengthBars, 1, 255);
}

std::vector<GemPartCut> lastCuts;

// A GEM file's times are read as a signed 16-bit word: a part longer than the writers take
// is written up to its last whole bar that ends by then (and the cut is kept for the user).
std::int32_t FittingBars(std::uint8_t part, std::int32_t bars) {
    const std::int32_t barTicks = std::max<std::int32_t>(BarTicks, 1);
    const std::int32_t fitting = std::clamp<std::int32_t>(bars, 1, std::max<std::int32_t>(1, kGemMaxPartTicks / barTicks));
    // The chord groups of a part come here one after another; the test keeps a single entry per
    // part, the first one. A part of 20 bars of which 17 fit is kept as {part, 20, 17}.
    if (fitting < bars && std::none_of(lastCuts.begin(), lastCuts.end(), [part](const GemPartCut& c) { return c.part == part; }))
        lastCuts.push_back({part, bars, fitting});
    return fitting;
}

// The track whose sound, volume and pan the file's track record of position k keeps: the
// first of the parts 0 to 15, and in each the chord groups major, minor and seventh, whose
// track k holds events. None: part 0 keeps its own.
std::optional<std::pair<int, int>> PositionTrack(int k) {
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 3; ++c)
            if (Holds(p, c * TracksPerChord + k)) return std::make_pair(p, c * TracksPerChord + k);
    return std::nullopt;
}

}  // namespace

// Changes the style as well as the file data: the headers of part 0 take over the sound, volume
// and pan of each position's track. For WK2/3 the values then go into ComposerParaTable, whose
// first 196 bytes WriteWk2StyleFile copies to the file head; for the other models they go into the
// kept blocks that WriteGemBankFile puts out.
void StoreGemStyleSettings(std::uint8_t model) {
    for (int k = 0; k < TracksPerChord; ++k) {
        const std::optional<std::pair<int, int>> from = PositionTrack(k);
        if (!from || !StyleHeaders.Contains(0, k)) continue;
        TrackHeader& h = StyleHeaders(0, k);
        const TrackHeader& s = StyleHeaders(from->first, from->second);
        h.Sound = s.Sound;
        h.BankSelectMsb = s.BankSelectMsb;
        h.Volume = s.Volume;
        h.Pan = s.Pan;
    }
    // Works on a copy, so the defaults for unset values (sound 0, volume 100, pan 64) reach the
    // file but not the style.
    const auto header = [](int k) {
        TrackHeader h = StyleHeaders.Contains(0, k) ? StyleHeaders(0, k) : TrackHeader{};
        if (h.Sound < 0) h.Sound = 0;
        h.Volume = static_cast<std::int16_t>(std::clamp<int>(h.Volume < 0 ? 100 : h.Volume, 0, 127));
        h.Pan = static_cast<std::int16_t>(std::clamp<int>(h.Pan < 0 ? 64 : h.Pan, 0, 127));
        return h;
    };
    if (model >= kGemWk4Model) {
        std::string& info = GemStyleNames[4];
        SetByte(info, 22, DestinationTimeSignature.Numerator - 1);
        SetByte(info, 23, DestinationTimeSignature.Denominator / 4);
        SetByte(info, 25, Compressed != 0 ? 1 : 0);
        SetByte(info, 30, DestinationTempo / 256);
        SetByte(info, 31, DestinationTempo % 256);
        std::string& perf = GemStyleNames[0];
        // The tempo is split at 4 bits, the rest moved to the upper half of the next byte: 120
        // gives 7 and 128. The info block above holds it as a plain 16-bit number, 0 and 120.
        SetByte(perf, 210, DestinationTempo / 16);
        SetByte(perf, 211, (DestinationTempo % 16) * 16);
        for (int k = 0; k < 8; ++k) {
            const TrackHeader h = header(k);
            const std::size_t r = 1082 + 86 * static_cast<std::size_t>(k);
            const std::int32_t sound = h.Sound & 0x7FFF;
            SetByte(perf, r + 12, sound % 128 + 1);
            SetByte(perf, r + 13, sound / 128 + 1);
            SetByte(perf, r + 28, h.Volume);
            // The pan is stored as a signed distance from the centre in steps of 2: pan 0 gives
            // -32, byte 224, and pan 127 gives 31.
            SetByte(perf, r + 41, (h.Pan - 64) / 2);
            const std::size_t line = static_cast<std::size_t>(FindGemSoundLine(sound));
            // The name begins at the ninth character of the list line. It is cut or padded to ten
            // characters, so an old longer name in the record is fully overwritten; without a
            // loaded list the field is blank.
            std::string name = line < SoundList.size() && SoundList[line].size() > 8 ? SoundList[line].substr(8) : std::string();
            name.resize(10, ' ');
            for (std::size_t i = 0; i < 10; ++i) SetByte(perf, r + i, static_cast<std::uint8_t>(name[i]));
        }
    } else if (ComposerParaTable.Contains(0, 255)) {
        for (int k = 0; k < 5; ++k) {
            const TrackHeader h = header(k);
            const long s = 42 + 16 * k;
            ComposerParaTable.At(0, s + 1) = B(h.Volume);
            ComposerParaTable.At(0, s + 2) = B(h.Pan / 2);
            // Only three bits of the bank fit this record, so banks above 7 lose their upper bits
            // here.
            ComposerParaTable.At(0, s + 3) = B((h.Sound / 128) & 7);
            ComposerParaTable.At(0, s + 4) = B(h.Sound % 128);
        }
    }
}

namespace {

// The pan the load reads back from the track record of a position.
std::int32_t PanAsLoaded(std::int32_t pan) {
    const std::int32_t p = std::clamp<std::int32_t>(pan < 0 ? 64 : pan, 0, 127);
    if (DestinationModel == kGemWk2Model) return 2 * (p / 2);
    return std::clamp(64 + 2 * ((p - 64) / 2), 0, 127);
}

// The start settings of a track that the file's track records do not carry: the records
// hold one volume and pan per track position (those of part 0 after StoreGemStyleSettings)
// and no reverb, chorus, expression, resonance or brightness. These go into the track as
// controllers at tick 0, where the track does not start with its own, behind the sound it
// starts with (as a load and a second save see the track). position: the header whose
// volume and pan the track record of the track's position keeps. The number of controllers
// put in.
int AddStartControllers(const TrackHeader& h, const TrackHeader& position, int t, EventList& list) {
    const std::int32_t positionVolume = std::clamp<std::int32_t>(position.Volume < 0 ? 100 : position.Volume, 0, 127);
    const std::int32_t volume = h.Volume < 0 ? -1 : std::clamp<std::int32_t>(h.Volume, 0, 127);
    // The track's pan is compared with the value as loaded. A track at 65 whose position also has
    // 65 still gets controller 10, because the record alone would bring back 64.
    const std::int32_t pan = h.Pan < 0 ? -1 : std::clamp<std::int32_t>(h.Pan, 0, 127);
    const std::array<std::pair<std::uint8_t, std::int32_t>, 7> settings = {{
        {7, volume != positionVolume ? volume : -1},
        {10, pan >= 0 && pan != PanAsLoaded(position.Pan) ? pan : -1},
        {11, h.Expression},
        {91, h.Reverb},
        {93, h.Chorus},
        {71, h.Resonance},
        {74, h.Brightness},
    }};
    // Finds the place behind the program changes and bank selects at tick 0. Put in front of them,
    // the settings would come before the sound they belong to.
    std::size_t at = 0;
    while (at < list.size() && list[at].Time == 0 &&
           (GetEventType(list[at].Status) == 12 || (GetEventType(list[at].Status) == 11 && (list[at].Data1 == 0 || list[at].Data1 == 32))))
        ++at;
    int added = 0;
    for (const auto& [number, value] : settings) {
        // Unset settings are -1 and drop out here; so do a volume or pan that the track record
        // already gives.
        if (value < 0 || value > 127) continue;
        const bool own = std::any_of(list.begin(), list.end(), [n = number](const MidiEvent& e) {
            return e.Time == 0 && GetEventType(e.Status) == 11 && e.Data1 == n;
        });
        if (own) continue;
        MidiEvent e{};
        e.Time = 0;
        e.Status = static_cast<std::uint8_t>(0xB0 | (t & 0x0F));
        e.Data1 = number;
        e.Data2 = static_cast<std::uint8_t>(value);
        // Each insertion moves the place on by one, so the controllers keep the order of the
        // table.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at++), e);
        ++added;
    }
    return added;
}

}  // namespace

// Puts the missing start controllers into the style itself. A later CollectGemBlockTracks finds
// them at tick 0 and does not add them again.
void PutGemStartControllers() {
    // Copies of the headers, taken before the first track is rewritten, so that all tracks are
    // compared with the same values.
    std::vector<TrackHeader> positions;
    for (int k = 0; k < TracksPerChord; ++k) {
        const std::optional<std::pair<int, int>> from = PositionTrack(k);
        positions.push_back(from ? StyleHeaders(from->first, from->second)
                                 : StyleHeaders.Contains(0, k) ? StyleHeaders(0, k) : TrackHeader{});
    }
    EventList list;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int c = 0; c < ChordGroups; ++c)
            for (int t = 0; t < TracksPerChord; ++t) {
                const int slot = c * TracksPerChord + t;
                if (!Holds(p, slot)) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
                const std::size_t count = static_cast<std::size_t>(h.EventCount);
                if (first + count > StyleEvents.size()) continue;
                list.assign(StyleEvents.begin() + static_cast<std::ptrdiff_t>(first),
                            StyleEvents.begin() + static_cast<std::ptrdiff_t>(first + count));
                // Tracks that need nothing are not stored again.
                if (AddStartControllers(h, positions[static_cast<std::size_t>(t)], t, list) == 0) continue;
                PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(p),
                              static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t));
            }
}

// Gathers one chord group of a part as row 0 of the Tmp data, converted to what the destination
// can hold, and sets a flag for each track with content. The result counts the events including
// one end marker per track; 0 means that there is no block to write.
std::int32_t CollectGemBlockTracks(std::uint8_t p, std::uint8_t c, std::vector<bool>& flags) {
    ClearTmpData();
    if (!TmpHeaders.Contains(0, 7)) TmpHeaders.Dim(0, 24);
    flags.assign(TracksPerChord, false);
    std::int32_t total = 0;
    EventList list;
    for (int t = 0; t < TracksPerChord; ++t) {
        const int slot = c * TracksPerChord + t;
        if (!Holds(p, slot)) continue;
        flags[static_cast<std::size_t>(t)] = true;
        list.clear();
        const TrackHeader& h = StyleHeaders(p, slot);
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at >= StyleEvents.size()) break;
            MidiEvent e = StyleEvents[at];
            // The old end marker is dropped, as events may still be added; a new one is set after
            // the sorting.
            if (e.Status == kEndMarkerStatus) break;
            const std::uint8_t type = GetEventType(e.Status);
            // A WK2/3 note of 256 steps or more starts with a note-on record, which with
            // velocity 0 is a note end: a silent note that long is not written, lest it end
            // a sounding note of its key.
            if (DestinationModel == kGemWk2Model && type == 9 && e.Data2 == 0 && LengthOf(e) >= 2048) continue;
            // A WK2/3 program record is written without its bank, so the bank goes ahead as
            // controller 0. Program 5 in bank 3 becomes controller 0 with value 3 and then program
            // 5, which ReadWk2BlockEvents joins again to 3 * 128 + 5.
            if (DestinationModel == kGemWk2Model && type == 12) {
                MidiEvent bank = e;
                bank.Status = static_cast<std::uint8_t>(0xB0 | (e.Status & 0x0F));
                bank.Data1 = 0;
                bank.LengthLow = bank.LengthHigh = 0;
                list.push_back(bank);
                e.Data2 = 0;
            }
            list.push_back(e);
            // The partner of the note-on that EncodeWk2Event writes without a length. If this end
            // lies at or behind the part length it is not written, and the reader lets the note
            // last to the end of the part.
            if (DestinationModel == kGemWk2Model && type == 9 && LengthOf(e) >= 2048) {
                MidiEvent off = e;
                off.Status = static_cast<std::uint8_t>(0x80 | (e.Status & 0x0F));
                off.Time = e.Time + LengthOf(e);
                off.LengthLow = off.LengthHigh = 0;
                list.push_back(off);
            }
        }
        AddStartControllers(h, StyleHeaders.Contains(0, t) ? StyleHeaders(0, t) : TrackHeader{}, t, list);
        // The sort must be stable: a bank select has to stay ahead of its program change, and the
        // end of a long note ahead of a new note on the same key at the same tick.
        std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
        const std::int32_t n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, static_cast<std::uint8_t>(t));
        PutTmpTrack(list, n + 1, 0, 0, static_cast<std::uint8_t>(t));
        total += n + 1;
    }
    return total;
}

// Returns the file length, or 0 if the style exceeds kWk2FileLimit in both passes. BarTicks is
// used as it stands, so it must already fit the destination's time signature. After a second pass
// the style in memory stays reduced to one chord group per part.
std::int32_t WriteWk2StyleFile() {
    // Four parts per section, in block order. Part 9 stands at k = 7, so it goes into section 1 as
    // blocks 9 to 11, which is where GetWk2BlockOffset looks for it.
    static constexpr std::array<std::uint8_t, 16> kOrder = {0, 4, 12, 8, 1, 5, 13, 9, 2, 6, 14, 10, 3, 7, 15, 11};
    std::vector<bool> flags;
    // The record of varied parts covers both passes: the second one keeps what the first changed.
    ForgetVariedParts();
    lastWk2Write = Wk2WriteSizes{};
    // Each pass writes the whole style, so that what it needs is known: a style over the
    // keyboard's memory is written again with one chord group per part, and one over it even
    // so is not written.
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2) lastWk2Write.notesLeftOut = NotesOutsideFirstChordGroups();
        lastCuts.clear();
        if (pass == 2 || MajOnlyAll != 0) KeepFirstChordGroup(0, 15);
        else if (MajOnlyVari != 0) KeepFirstChordGroup(0, 3);
        if (AutoVari != 0) MakeAutomaticVariations();
        // Clears what the first pass or an earlier file left behind.
        std::fill(SaveBuffer.begin(), SaveBuffer.end(), 0);
        Writer w;
        w.pos = 0;
        w.Ensure();
        for (long i = 0; i < 256; ++i)
            SaveBuffer[static_cast<std::size_t>(i)] = ComposerParaTable.Contains(0, i) ? ComposerParaTable.At(0, i) : 0;
        w.pos = 196;
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t p = kOrder[static_cast<std::size_t>(k)];
            // The tempo is stored halved and rounded up: 121 gives 61, which loads as 122. These
            // nine bytes end at offset 205 in the first section, where the reader expects the
            // first block number.
            if (k % 4 == 0) w.Put({B(k / 4), 0, 0, 31, B((DestinationTempo + 1) / 2), 0, 0, 0, 0});
            // The second pass left each part one chord group: the one that plays, which is
            // not always the major one.
            for (int c = 0; c < 3; ++c) {
                if (CollectGemBlockTracks(p, static_cast<std::uint8_t>(c), flags) <= 0) continue;
                w.Put({B((k % 4) * 3 + c)});
                // Blocks start at a multiple of 256, and the reader rounds up in the same way.
                // With the number at 205 the block starts at 256.
                w.Zero((256 - w.pos % 256) % 256);
                const std::int32_t start = w.pos;
                std::uint8_t mask = 0;
                for (int t = 0; t < 5 && t < static_cast<int>(flags.size()); ++t)
                    if (flags[static_cast<std::size_t>(t)]) mask = static_cast<std::uint8_t>(mask | (1 << t));
                // The bar count of the part's first track holds for all of its chord groups.
                const std::int32_t bars = FittingBars(p, BarsOf(p, 0));
                w.Put({0, 0, 0, 0, mask, 0, 0, 0, B(BarTicks / 8), 24, B(bars), 0, 0, 0, 0, 0});
                WriteBlockRecords(true, bars, w);
                // Filled in afterwards, because the block size is known only once the records are
                // written.
                if (w.pos - start <= 256)
                    for (int i = 0; i < 4; ++i) SaveBuffer[static_cast<std::size_t>(start + i)] = 0xFF;
            }
            // Ends the section. Behind the last one this byte and the one after the loop form the
            // double 0xFF that ScanWk2Blocks takes as the clean end.
            if (k % 4 == 3) w.Put({0xFF});
        }
        w.Put({0xFF});
        (pass == 1 ? lastWk2Write.allGroups : lastWk2Write.oneGroup) = w.pos;
        if (w.pos <= kWk2FileLimit) return w.pos;
    }
    return 0;
}

// The count applies only if a second pass was written; a style that fits at once reports 0.
std::int32_t Wk2NotesLeftOut() { return lastWk2Write.oneGroup > 0 ? lastWk2Write.notesLeftOut : 0; }
const Wk2WriteSizes& LastWk2Write() { return lastWk2Write; }
const std::vector<GemPartCut>& LastGemPartCuts() { return lastCuts; }

// Writes the blocks in rising number: 0 to 4 as kept, 5 to 52 from the style, 53 to 64 as kept.
// The result is the bank length; SaveBuffer may be larger. Each size goes into GemBlockSize, with
// 0 or -1 for a block that is not there.
std::int32_t WriteGemBankFile() {
    static constexpr std::array<std::uint8_t, 16> kOrder = {0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15};
    const std::uint8_t model = DestinationModel;
    if (MajOnlyAll != 0) KeepFirstChordGroup(0, 15);
    else if (MajOnlyVari != 0) KeepFirstChordGroup(0, 3);
    ForgetVariedParts();
    if (AutoVari != 0) MakeAutomaticVariations();
    // Has to be set before the first FittingBars, which divides by it.
    BarTicks = GetBarTicks(DestinationTimeSignature);
    lastCuts.clear();
    Writer w;
    const auto kept = [&](int number, std::string& block) {
        const std::int32_t size = static_cast<std::int32_t>(block.size());
        GemBlockSize[static_cast<std::size_t>(number)] = size;
        if (size <= 0) return;
        if (size > 4) {
            block[1] = static_cast<char>(ModelByte1(model));
            block[4] = static_cast<char>(ModelByte4(model));
        }
        for (char ch : block) w.Put({static_cast<std::uint8_t>(ch)});
    };
    for (int b = 0; b <= 4; ++b) kept(b, GemStyleNames[static_cast<std::size_t>(b)]);
    std::vector<bool> flags;
    for (int k = 0; k < 16; ++k) {
        const std::uint8_t p = kOrder[static_cast<std::size_t>(k)];
        for (int c = 0; c < 3; ++c) {
            // Three numbers per position: part 1 stands at k = 4, so its second chord group is
            // block 5 + 12 + 1 = 18.
            const std::size_t number = static_cast<std::size_t>(5 + 3 * k + c);
            GemBlockSize[number] = -1;
            if (CollectGemBlockTracks(p, static_cast<std::uint8_t>(c), flags) < 2) continue;
            const std::int32_t start = w.pos;
            std::uint8_t mask = 0;
            for (int t = 0; t < 8 && t < static_cast<int>(flags.size()); ++t)
                if (flags[static_cast<std::size_t>(t)]) mask = static_cast<std::uint8_t>(mask | (1 << t));
            const std::int32_t bars = FittingBars(p, BarsOf(p, c * TracksPerChord));
            w.Put({3, ModelByte1(model), 1, 0x0D, ModelByte4(model), 1, 0, 0x0E, 0, 0, 0, 0, 0, 0, mask, 0, B(bars), 0,
                   B(c > 0 ? 4 : 0), B(c > 0 ? 1 : 0)});
            WriteBlockRecords(false, bars, w);
            // The length field leaves out the 20 head bytes and the padding below, while
            // GemBlockSize includes both. A block ending at offset 150 is padded to 152.
            const std::int32_t area = w.pos - start - 20;
            SaveBuffer[static_cast<std::size_t>(start + 10)] = B(area / 256);
            SaveBuffer[static_cast<std::size_t>(start + 11)] = B(area % 256);
            w.Zero((4 - w.pos % 4) % 4);
            GemBlockSize[number] = w.pos - start;
        }
    }
    for (int b = 53; b <= 64; ++b) kept(b, GemStyleNames[static_cast<std::size_t>(b - 48)]);
    return w.pos;
}

// Builds the header from GemBlockSize as WriteGemBankFile left it: 30 head bytes, 40 bytes for
// each block present and 2 closing bytes. Twenty blocks give 832, which is the returned length;
// the buffer itself is larger.
std::int32_t WriteGemBankHeader(std::vector<std::uint8_t>& buffer, std::int32_t bankLength) {
    const std::size_t need = 30 + 40 * 65 + 2;
    if (buffer.size() < need) buffer.resize(need, 0);
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(need), 0);
    for (int i = 0; i < 4; ++i) buffer[static_cast<std::size_t>(i)] = '0';
    buffer[4] = '0';
    buffer[5] = '2';
    const std::string& info = GemStyleNames[4];
    for (std::size_t i = 6; i <= 21; ++i) buffer[i] = i < info.size() ? static_cast<std::uint8_t>(info[i]) : 0;
    // Cuts the name to 15 characters so that a zero ends it.
    buffer[21] = 0;
    buffer[27] = B(bankLength >> 16);
    buffer[28] = B(bankLength >> 8);
    buffer[29] = B(bankLength);
    std::uint32_t address = 0x0142D96C;
    std::size_t p = 30;
    int count = 0;
    static const char* kKinds[] = {"BASE", "FILL", "INTRO", "END"};
    static const char* kChords[] = {"MAJ", "MIN", "7TH"};
    static const char* kHex = "0123456789ABCDEF";
    for (int b = 0; b <= 64; ++b) {
        const std::int32_t size = GemBlockSize[static_cast<std::size_t>(b)];
        // Missing blocks take no entry, so the entries follow each other without gaps.
        if (size < 1) continue;
        ++count;
        std::string name;
        if (b <= 3) name = "PERF    00" + std::to_string(b);
        else if (b == 4) name = "INFO    004";
        else if (b >= 53) name = std::string("PERF    0") + kHex[b / 16] + kHex[b % 16];
        else {
            // Every name must come to 11 characters, as the copy below reads that many. Block 18
            // gives kind (13 % 12) / 3 = 0 and chord 13 % 3 = 1, so "BASEMIN 012", with the number
            // in hexadecimal.
            name = std::string(kKinds[((b - 5) % 12) / 3]) + kChords[(b - 5) % 3];
            name.resize(8, ' ');
            name += std::string("0") + kHex[b / 16] + kHex[b % 16];
        }
        for (std::size_t i = 0; i < 11; ++i) buffer[p + i] = static_cast<std::uint8_t>(name[i]);
        buffer[p + 12] = 0x4D;
        buffer[p + 13] = 0xE6;
        buffer[p + 14] = 0x26;
        buffer[p + 15] = 0x35;
        buffer[p + 18] = B(size >> 8);
        buffer[p + 19] = B(size);
        if (b <= 4 || b >= 53) {
            const std::string& block = GemStyleNames[static_cast<std::size_t>(b <= 4 ? b : b - 48)];
            for (std::size_t i = 0; i < 16; ++i) buffer[p + 20 + i] = 6 + i < block.size() ? static_cast<std::uint8_t>(block[6 + i]) : 0;
        }
        buffer[p + 36] = B(address >> 24);
        buffer[p + 37] = B(address >> 16);
        buffer[p + 38] = B(address >> 8);
        buffer[p + 39] = B(address);
        // Each address lies 24 bytes further on than the size of the block before it asks for.
        address += static_cast<std::uint32_t>(size) + 24;
        p += 40;
    }
    buffer[25] = B(count);
    buffer[p] = 0xA0;
    buffer[p + 1] = 0x01;
    return static_cast<std::int32_t>(p + 2);
}

}  // namespace qv
