// The part readers of the three Wersi files: every event record becomes one decoded event
// per part and chord type it stands for, tagged with its track key.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/sound_lists.h"
#include "makers/wersi/wersi.h"
#include "state/program_state.h"
#include "state/wersi_state.h"

namespace qv {

namespace {

// A file that cannot be read ends the decode with this reason.
struct ReadFailure {
    std::string why;
};

// Indexes the decoded events by track key (below).
void BuildKeyIndex(std::int32_t count);

// Bank bytes run from 0 to 255, so -1 keeps "no bank select pending" apart from a real bank 0.
constexpr std::int32_t kUnsetBank = -1;
constexpr std::int32_t kMaxTrackEvents = 16384;
// Times are summed in 64 bits and checked against this limit, so the narrowing to 32 bits in Store
// loses nothing.
constexpr std::int64_t kMaxTime = 0x3FFFFFFF;

// One instance serves one decode. The constructor resets the per-key counts, then the part readers
// append to ParsedTrackEvents in file part order through Store. The context is held by reference
// and must outlive the decoder.
class Decoder {
public:
    explicit Decoder(const WersiReadContext& c) : c_(c) {
        TrackKeyEventCounts.fill(0);
        banks_.fill(kUnsetBank);
        // The buffer only grows here and is not cleared, so entries at or past Count() may be
        // leftovers of an earlier decode. Readers have to stop at the count.
        if (ParsedTrackEvents.size() < 1025) ParsedTrackEvents.resize(1025);
    }

    std::int32_t Count() const { return count_; }

    // Decodes one file part, which covers up to four consecutive style parts from base on. Time
    // records carry deltas, so the running time applies to the events that follow them.
    void Pegasus(int k) {
        const std::uint8_t base = k == 0 ? 0 : (k == 1 ? c_.introBase : c_.endingBase);
        std::int64_t pos = Start(k);
        std::int64_t time = 0;
        std::uint8_t control = 0;
        banks_.fill(kUnsetBank);
        while (pos < Size()) {
            const auto b = Record(pos, 4);
            if (b[3] == 0x50) break;
            if (b[3] == 0x80) {
                time = Advance(time, b[0] + 256 * b[1]);
            } else if (b[3] != 0x60 && b[3] != 0x70) {
                // The channel byte packs part, chord group and slot. With base 0, 0x4A gives part
                // 1 (bits 6-7), group 1 (bits 3-5) and slot 2 (bits 0-2).
                const int part = base + (b[0] >> 6);
                int group = (b[0] >> 3) & 7;
                // A Pegasus2 target numbers these chord groups differently: 1 becomes 4 and 2
                // becomes 1, the reverse of what Pegasus2() does for other targets.
                if (c_.targetModel == kPegasus2Model) group = group == 1 ? 4 : (group == 2 ? 1 : group);
                const int track = GetTrackOfWersiSlot(b[0] & 7, c_.fileModel);
                const int key = part * 64 + group * 8 + track;
                // The end, time, 0x60 and 0x70 records are already sorted out above, so what lies
                // outside 0x10 to 0x40 here is a note.
                if (b[3] < 0x10 || b[3] > 0x40) {
                    // Length and velocity share bytes. With b[3] = 0x02, b[2] = 0x5C and the top
                    // bit of b[1] set, the length is 2 * 16 + 5 = 37 and the velocity 12 * 8 + 4 =
                    // 100. Velocities therefore come in steps of 4, up to 124.
                    std::int32_t length = (b[3] & 0x0F) * 16 + (b[2] >> 4);
                    const std::uint8_t velocity = static_cast<std::uint8_t>((b[2] & 0x0F) * 8 + ((b[1] & 0x80) ? 4 : 0));
                    // 255 is an escape value: the real length stands in the first two bytes of the
                    // next record, low byte first. Values above 32767 turn negative in the 16-bit
                    // cast and end the decode.
                    if (length == 255) {
                        const auto next = Record(pos + 4, 4);
                        length = static_cast<std::int16_t>(next[0] | (next[1] << 8));
                        if (length < 0) throw ReadFailure{"a note of negative length"};
                        // The length record is no event of its own. This step passes over it, and
                        // the common step at the end of the loop then reaches the next event.
                        if (b[2] >= 0xF0 && b[3] == 0x0F) pos += 4;
                    }
                    Store(time, 0x90, b[1] & 0x7F, velocity, key, length);
                } else {
                    // Values between these four leave control as the last control record set it,
                    // because the variable outlives the loop pass. Until a first one has come it
                    // is 0 and the record is dropped.
                    if (b[3] == 0x10) control = 0xB0;
                    else if (b[3] == 0x20) control = 0xC0;
                    else if (b[3] == 0x30) control = 0xE0;
                    else if (b[3] == 0x40) control = 0xD0;
                    // Bank selects are not stored as events. The bank waits under its key until a
                    // program change picks it up.
                    if (control == 0xB0 && (b[1] == 0 || b[1] == 32)) {
                        SetBank(key, b[2]);
                    } else if (control == 0xC0) {
                        if (Bank(key) == kUnsetBank) SetBank(key, LaterBank(pos, b[0], b[2]));
                        const std::uint8_t bank = static_cast<std::uint8_t>(Bank(key) & 0x7F);
                        Store(time, 0xC0, b[1] & 0x7F, bank, key, 0);   // the file gives no bank LSB
                        // A bank select serves the program change after it: the next one
                        // without its own takes the bank its record carries.
                        SetBank(key, kUnsetBank);
                    } else if (control != 0) {
                        Store(time, control, b[1] & 0x7F, b[2] & 0x7F, key, 0);
                    }
                }
            }
            pos += 4;
        }
    }

    // Decodes one file part and returns its length in bars. A single record can stand for several
    // parts and chord types, so it may be stored up to twelve times, once under each key.
    std::uint8_t Pegasus2(int k) {
        std::uint8_t base = 0;
        if (k == 1) base = c_.fillBase;
        else if (k == 2) base = c_.introBase;
        else if (k == 3) base = c_.endingBase;
        std::int64_t pos = Start(k);
        std::int64_t time = 0;
        banks_.fill(kUnsetBank);
        while (pos < Size()) {
            const auto b = Record(pos, 4);
            // The end mark also has 15 in its low nibble, so it must be tested before the type is
            // looked at.
            if (b[0] == 0xEF) break;
            const int type = b[0] & 0x0F;
            int step = 4;
            if (type == 0) {
                // The delta has 20 bits, lowest nibble first: b[0] = 0x80, b[1] = 1 and b[2] = 0
                // give 8 + 16 = 24 ticks.
                time = Advance(time, (b[0] >> 4) + 16 * b[1] + 4096 * b[2]);
            } else if (type == 15) {
                // Only the first such mark counts, because the flag it sets blocks later ones. The
                // flag and its two values are program state that the decoder does not reset, so
                // CountNotesLeftOut keeps and restores them around its own decode.
                if (b[0] == 0x8F && !FillLengthsDiffer) {
                    FillLengthsDiffer = true;
                    ShortFillTicks = static_cast<std::int32_t>(time);
                    ShortFillPart = static_cast<std::uint8_t>(b[1] + 2);
                }
            } else {
                const int track = GetTrackOfWersiSlot((b[0] >> 4) & 7, c_.fileModel);
                const bool note = type == 1 || type >= 6;
                std::int32_t length = 0;
                if (note) {
                    const auto more = Record(pos + 4, 2);
                    // Twelve bits, so at most 4095 ticks: 0x50 followed by 0x02 gives 5 + 32 = 37.
                    length = (more[0] >> 4) + 16 * more[1];
                }
                // A type 1 note fills eight bytes. Without the longer step its length bytes would
                // be decoded as a record.
                if (type == 1) step = 8;
                for (int sub = 0; sub < 2; ++sub) {
                    // Bits 6 and 7 of b[3] choose the style parts, bits 0 to 5 the chord types:
                    // 0x51 means the first part with chord types 0 and 4.
                    if (!(b[3] & (0x40 << sub))) continue;
                    for (int chord = 0; chord < 6; ++chord) {
                        if (!(b[3] & (1 << chord))) continue;
                        int group = chord;
                        if (c_.targetModel != kPegasus2Model) {
                            // Other targets receive just three of the six chord types: 0 stays 0,
                            // 1 becomes 2 and 4 becomes 1. Events of types 2, 3 and 5 are dropped.
                            if (chord == 0 || chord == 1) group = chord == 0 ? 0 : 2;
                            else if (chord == 4) group = 1;
                            else continue;
                        }
                        const int key = (base + sub) * 64 + group * 8 + track;
                        if (note) {
                            int n = b[1] & 0x7F;
                            // For other targets, a B in the first two chord types of file parts 0
                            // and 1 goes up a semitone to C, for example 71 to 72. Tracks 0 and 1
                            // are exempt. The highest B is 119, so the result stays within 7 bits.
                            if (n % 12 == 11 && track > 1 && chord <= 1 && c_.targetModel != kPegasus2Model && k <= 1)
                                n += 1;
                            Store(time, 0x90, static_cast<std::uint8_t>(n), b[2] & 0x7F, key, length);
                        } else {
                            static constexpr std::array<std::uint8_t, 6> kStatus = {0, 0, 0xB0, 0xC0, 0xE0, 0xD0};
                            // Only types 2 to 5 get here, so the index stays inside the table and
                            // its zero entries are not used.
                            const std::uint8_t status = kStatus[static_cast<std::size_t>(type)];
                            if (status == 0xB0 && (b[1] == 0 || b[1] == 32)) {
                                SetBank(key, b[2]);
                            } else if (status == 0xC0) {
                                // Without a pending bank select, the program record's own third
                                // byte is the bank. Each key uses up its own pending bank, so the
                                // copies for other parts and chord types are not affected.
                                if (Bank(key) == kUnsetBank) SetBank(key, b[2]);
                                const std::uint8_t bank = static_cast<std::uint8_t>(Bank(key) & 0x7F);
                                Store(time, 0xC0, b[1] & 0x7F, bank, key, 0);   // the file gives no bank LSB
                                SetBank(key, kUnsetBank);
                            } else {
                                Store(time, status, b[1] & 0x7F, b[2] & 0x7F, key, 0);
                            }
                        }
                    }
                }
            }
            pos += step;
        }
        // Rounds up to whole bars: with 768 ticks to the bar, time 768 gives 1 and 769 gives 2. A
        // time of 0 also gives 1, since the division truncates toward zero.
        const std::int64_t bars = (time - 1) / (c_.barTicks > 0 ? c_.barTicks : 768) + 1;
        // The result is returned in one byte, so a larger count would wrap.
        if (bars > 255) throw ReadFailure{"a file part longer than 255 bars"};
        return static_cast<std::uint8_t>(bars);
    }

    // Decodes one file part into the style part of the same number. The data bytes stand in
    // reverse order here: b[1] holds the first data byte and b[0] the second.
    void Oas(int k) {
        if (Size() < 70) throw ReadFailure{"the header is cut short"};
        const int ticks = c_.image[68] | (c_.image[69] << 8);
        if (ticks == 0) throw ReadFailure{"a tick count of 0"};
        // Scales file ticks to the 192 per quarter note used here. A file with 480 has the factor
        // 0.4, so its time 1920 becomes 768, one 4/4 bar.
        const float factor = 192.0f / static_cast<float>(ticks);
        std::int64_t pos = Start(k);
        std::int64_t time = 0;
        banks_.fill(kUnsetBank);
        while (pos < Size()) {
            const auto b = Record(pos, 4);
            if (b[3] == 0xFE) break;
            const int type = b[3] >> 4;
            int step = 4;
            if (type == 0) {
                // Times are absolute in this format: they replace the running time, so rounding
                // does not add up from record to record.
                const std::int64_t t = std::llrint(static_cast<float>(b[0] + 256 * b[1] + 65536 * b[2]) * factor);
                if (t > kMaxTime) throw ReadFailure{"a time past the style's reach"};
                time = t;
            } else if (type != 15) {
                const int track = GetTrackOfWersiSlot(b[2] & 0x0F, c_.fileModel);
                const bool note = type == 1 || type >= 7;
                std::int32_t length = 0;
                if (note) {
                    const auto more = Record(pos + 4, 3);
                    const std::int64_t l = std::llrint(static_cast<float>(more[0] + 256 * more[1] + 65536 * more[2]) * factor);
                    // Store keeps lengths in a signed 16-bit field, so anything longer cannot be
                    // represented.
                    if (l > 32767) throw ReadFailure{"a note longer than 32767 ticks"};
                    // Scaling can round a very short note down to nothing (1 tick * 0.4), so it is
                    // held at one tick.
                    length = l == 0 ? 1 : static_cast<std::int32_t>(l);
                }
                if (type == 1) step = 8;
                // The low three bits of b[3] choose the chord groups: 0x15 is a type 1 note for
                // groups 0 and 2.
                for (int group = 0; group < 3; ++group) {
                    if (!(b[3] & (1 << group))) continue;
                    const int key = k * 64 + group * 8 + track;
                    if (note) {
                        Store(time, 0x90, b[1] & 0x7F, b[0] & 0x7F, key, length);
                        continue;
                    }
                    static constexpr std::array<std::uint8_t, 7> kStatus = {0, 0, 0xB0, 0xC0, 0xE0, 0xD0, 0xA0};
                    const std::uint8_t status = kStatus[static_cast<std::size_t>(type)];
                    if (status == 0xB0 && (b[1] == 0 || b[1] == 32)) {
                        SetBank(key, b[0]);
                    } else if (status == 0xC0) {
                        // The pending bank is not cleared afterwards as in the other two readers:
                        // it serves later program changes of this key until a new bank select or
                        // the next file part. It travels in the length field, with the second data
                        // byte left at 0.
                        const std::int32_t bank = Bank(key) == kUnsetBank ? 0 : Bank(key);
                        Store(time, 0xC0, b[1] & 0x7F, 0, key, bank);
                    } else {
                        Store(time, status, b[1] & 0x7F, b[0] & 0x7F, key, 0);
                    }
                }
            }
            pos += step;
        }
    }

private:
    std::int64_t Size() const { return static_cast<std::int64_t>(c_.image.size()); }

    std::int64_t Start(int k) const {
        const std::int64_t start = GetWersiPartStart(c_.image, c_.fileModel, k);
        if (start < 0 || start >= Size()) throw ReadFailure{"the part directory points outside the file"};
        return start;
    }

    // n bytes from pos, all inside the file: a record is never read into the next record's
    // place past the end.
    std::array<std::uint8_t, 4> Record(std::int64_t pos, int n) const {
        if (pos < 0 || pos + n > Size()) throw ReadFailure{"a record reaches past the end of the file"};
        // Bytes beyond the n requested stay 0.
        std::array<std::uint8_t, 4> b{};
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = c_.image[static_cast<std::size_t>(pos + i)];
        return b;
    }

    static std::int64_t Advance(std::int64_t time, std::int64_t delta) {
        time += delta;
        if (time > kMaxTime) throw ReadFailure{"a time past the style's reach"};
        return time;
    }

    std::int32_t Bank(int key) const {
        // Keys outside the table read as unset, and SetBank ignores them. That is enough, as Store
        // drops their events too.
        return key >= 0 && key < static_cast<int>(kWersiTrackKeys) ? banks_[static_cast<std::size_t>(key)] : kUnsetBank;
    }
    void SetBank(int key, std::int32_t bank) {
        if (key >= 0 && key < static_cast<int>(kWersiTrackKeys)) banks_[static_cast<std::size_t>(key)] = bank;
    }

    // A .STY program change before any bank select of its key: the bank of a later
    // controller 32 record of the same channel byte in this file part, when the program
    // change's own b2 is 0.
    std::int32_t LaterBank(std::int64_t pos, std::uint8_t channel, std::uint8_t ownB2) const {
        // The loop condition keeps all four bytes inside the image, so a cut-short tail ends the
        // search with bank 0 instead of failing the decode as Record would.
        for (std::int64_t p = pos + 4; p + 4 <= Size(); p += 4) {
            const std::uint8_t* r = &c_.image[static_cast<std::size_t>(p)];
            if (r[3] == 0x50) break;
            if (r[1] == 32 && r[3] == 0x10 && r[0] == channel) return ownB2 == 0 ? r[2] : 0;
        }
        return 0;
    }

    void Store(std::int64_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int key,
               std::int32_t length) {
        // Keys of parts past the style's 10 have no place: such events are passed over.
        if (key < 0 || key >= static_cast<int>(kWersiTrackKeys)) return;
        auto& counted = TrackKeyEventCounts[static_cast<std::size_t>(key)];
        if (counted >= kMaxTrackEvents) throw ReadFailure{"more than 16384 events in one track"};
        // Growing can move the events in memory, so no pointer into the buffer may be kept across
        // calls.
        if (static_cast<std::size_t>(count_) + 4 >= ParsedTrackEvents.size()) ParsedTrackEvents.resize(ParsedTrackEvents.size() + 1024);
        MidiEvent& e = ParsedTrackEvents[static_cast<std::size_t>(count_)];
        e = MidiEvent{};
        e.Time = static_cast<std::int32_t>(time);
        e.Status = status;
        e.Data1 = data1;
        e.Data2 = data2;
        // LengthHigh carries the track key while the event sits in this buffer. BuildKeyIndex and
        // ScanWersiTrackSounds find a track's events by it.
        e.LengthHigh = static_cast<std::int16_t>(key);
        e.LengthLow = static_cast<std::int16_t>(length);
        ++count_;
        ++counted;
    }

    const WersiReadContext& c_;
    std::int32_t count_ = 0;
    std::array<std::int32_t, kWersiTrackKeys> banks_{};
};

}  // namespace

// Returns the number of decoded events, or -1 with the reason in why. After a failure midway, the
// buffer and the per-key counts hold a partial decode. The entries of barsOut stay 0 except for
// Pegasus2 files.
std::int32_t DecodeWersiFile(const WersiReadContext& context, std::string& why, std::vector<std::uint8_t>* barsOut) {
    try {
        // Checked before the decoder exists, so a file with a cut header leaves the events and
        // counts of the previous decode untouched.
        if (!WersiHeaderComplete(context.image, context.fileModel)) throw ReadFailure{"the header is cut short"};
        Decoder d(context);
        const int parts = WersiFilePartCount(context.fileModel);
        if (barsOut) barsOut->assign(static_cast<std::size_t>(parts), 0);
        for (int k = 0; k < parts; ++k) {
            if (context.fileModel == kPegasusModel) d.Pegasus(k);
            else if (context.fileModel == kPegasus2Model) {
                const std::uint8_t bars = d.Pegasus2(k);
                if (barsOut) (*barsOut)[static_cast<std::size_t>(k)] = bars;
            } else d.Oas(k);
        }
        // Must come after the last Store: the index records the buffer's address, which growth can
        // change.
        BuildKeyIndex(d.Count());
        return d.Count();
    } catch (const ReadFailure& failure) {
        why = failure.why;
        return -1;
    }
}

namespace {

// The decoded events of each track key in their order: the events of key k are
// keyOrder[keyStart[k]] .. keyOrder[keyStart[k + 1] - 1]. Built once per decode, so that
// gathering a track reads its own events only.
struct KeyIndex {
    const MidiEvent* data = nullptr;
    // -1 matches no real event count, so the index does not pass for a valid one before its first
    // build.
    std::int32_t count = -1;
    std::vector<std::int32_t> keyStart;
    std::vector<std::int32_t> keyOrder;
};
// One index is shared by the whole program and describes the latest decode that succeeded.
KeyIndex& Index() {
    static KeyIndex index;
    return index;
}

// A counting sort: count the events of each key, sum the counts into start positions, then place
// each event number. Events with keys 5, 2, 5 give keyOrder 1, 0, 2, with key 2 at position 0 and
// key 5 at 1 and 2. Events of one key keep their file order.
void BuildKeyIndex(std::int32_t count) {
    KeyIndex& x = Index();
    const std::int32_t last = std::min<std::int32_t>(count, static_cast<std::int32_t>(ParsedTrackEvents.size()));
    x.keyStart.assign(kWersiTrackKeys + 1, 0);
    for (std::int32_t i = 0; i < last; ++i) {
        const std::int32_t key = ParsedTrackEvents[static_cast<std::size_t>(i)].LengthHigh;
        if (key >= 0 && key < static_cast<std::int32_t>(kWersiTrackKeys)) ++x.keyStart[static_cast<std::size_t>(key) + 1];
    }
    for (std::size_t k = 1; k < x.keyStart.size(); ++k) x.keyStart[k] += x.keyStart[k - 1];
    x.keyOrder.assign(static_cast<std::size_t>(x.keyStart.back()), 0);
    // The write positions are a copy, because keyStart itself must keep the starts for later
    // lookups.
    std::vector<std::int32_t> next(x.keyStart.begin(), x.keyStart.end() - 1);
    for (std::int32_t i = 0; i < last; ++i) {
        const std::int32_t key = ParsedTrackEvents[static_cast<std::size_t>(i)].LengthHigh;
        if (key >= 0 && key < static_cast<std::int32_t>(kWersiTrackKeys))
            x.keyOrder[static_cast<std::size_t>(next[static_cast<std::size_t>(key)]++)] = i;
    }
    x.data = ParsedTrackEvents.data();
    x.count = count;
}

}  // namespace

// Copies the events of one key to the front of WersiTrackEvents and returns how many there are;
// entries beyond that may be old. If no program change precedes the first note, insertSound is put
// in ahead of it, unless it is negative.
std::int32_t ScanWersiTrackSounds(std::int32_t key, std::int32_t count, std::int32_t insertSound, bool headerFromProgram) {
    (void)headerFromProgram;
    std::int32_t n = 0;
    bool noteSeen = false;
    bool soundSeen = false;
    const auto put = [&](const MidiEvent& e) {
        if (WersiTrackEvents.size() <= static_cast<std::size_t>(n) + 2) WersiTrackEvents.resize(static_cast<std::size_t>(n) * 2 + 64);
        WersiTrackEvents[static_cast<std::size_t>(n++)] = e;
    };
    const std::int32_t last = std::min<std::int32_t>(count, static_cast<std::int32_t>(ParsedTrackEvents.size()));
    const KeyIndex& index = Index();
    // The index is used only if it was built for this buffer and count. Otherwise all events are
    // walked and the key test in the loop picks the same ones in the same order, only more slowly.
    const bool indexed = index.data == ParsedTrackEvents.data() && index.count == count && key >= 0 &&
                         key < static_cast<std::int32_t>(kWersiTrackKeys);
    const std::int32_t from = indexed ? index.keyStart[static_cast<std::size_t>(key)] : 0;
    const std::int32_t to = indexed ? index.keyStart[static_cast<std::size_t>(key) + 1] : last;
    for (std::int32_t j = from; j < to; ++j) {
        const std::int32_t i = indexed ? index.keyOrder[static_cast<std::size_t>(j)] : j;
        MidiEvent e = ParsedTrackEvents[static_cast<std::size_t>(i)];
        if (e.LengthHigh != key) continue;
        if (!noteSeen && e.Status >= 0x90 && e.Status <= 0x9F) {
            if (!soundSeen && insertSound >= 0) {
                MidiEvent pc{};
                pc.Time = e.Time;
                pc.Status = 0xC0;
                // The sound number is split in base 128: 554 gives program 42 and 4 in Data2, with
                // 0 left for LengthLow.
                pc.Data1 = static_cast<std::uint8_t>(insertSound % 128);
                pc.Data2 = static_cast<std::uint8_t>((insertSound / 128) % 128);
                pc.LengthLow = static_cast<std::int16_t>(insertSound / 16384);
                put(pc);
            }
            soundSeen = true;
            noteSeen = true;
        }
        if (!soundSeen && e.Status >= 0xC0 && e.Status <= 0xCF) soundSeen = true;
        // Only the copy loses its key tag. The decoded event keeps it, so the same key can be
        // scanned again.
        e.LengthHigh = 0;
        put(e);
    }
    return n;
}

// Returns the number of a 12-character entry in OasSoundNames. High codes on tracks above 1 are
// converted by arithmetic, everything else is searched for in one half of the list. Entry 0 also
// stands for "not found", so callers cannot tell the two apart.
std::int32_t FindOasTableEntry(std::int32_t code, std::uint8_t track, int half) {
    const std::int32_t entries = std::min<std::int32_t>(static_cast<std::int32_t>(OasSoundNames.size() / 12),
                                                        static_cast<std::int32_t>(kOasListEntries));
    // The higher range must be tested first, since its codes also pass the test for 2000 below.
    // Code 3513 gives 603, the first entry of the second half.
    if (code > 3512 && track > 1) {
        const std::int32_t e = code - 2910;
        return e < entries ? e : 0;
    }
    if (code > 2000 && track > 1) {
        // Code 2001 gives entry 0. From 2600 on another 28 are taken off, so 2629 gives 600.
        const std::int32_t e = code - 2001 - (code >= 2600 ? 28 : 0);
        return e < entries ? e : 0;
    }
    const auto column = [&](std::int32_t entry, std::size_t first) {
        return WersiListColumn(OasSoundNames.substr(static_cast<std::size_t>(entry) * 12, 12), first);
    };
    const std::int32_t from = half == 0 ? 0 : 603;
    const std::int32_t to = std::min<std::int32_t>(half == 0 ? 602 : 739, entries - 1);
    // Tracks 0 and 1 accept only entries with at least 125 in the column at 9; other tracks accept
    // any value that is not negative.
    const std::int32_t minMsb = track <= 1 ? 125 : 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (std::int32_t e = from; e <= to; ++e)
            if (column(e, 9) >= minMsb && column(e, 1) == code) return e;
        if (track > 1) break;
        // Tracks 0 and 1 get a second try with the low three bits cleared, so 45 is searched again
        // as 40. Other tracks have left the loop by then.
        code &= 0xF8;
    }
    return 0;
}

}  // namespace qv
