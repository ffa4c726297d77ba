// The .PAT pattern file: header fields, the checksum, the pattern data readers of the
// MS 40/50 and Ketron codings, and the section writers with their event encoders. Reading and
// writing share the tables here, so that a written file reads back to the same events.
#include <algorithm>
#include <climits>
#include <string>

#include "common/error_log.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "model/track_clean.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "common/file_io.h"

namespace qv {

namespace {

// Reads behind the end give 0, so header and directory lookups on a short image need no bounds
// checks of their own.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t at) { return at < image.size() ? image[at] : 0; }

// High byte first: 0x12 0x34 gives 0x1234. At the very end of the image a missing low byte counts
// as 0.
std::int32_t WordAt(std::span<const std::uint8_t> image, std::size_t at) {
    return ByteAt(image, at) * 256 + ByteAt(image, at + 1);
}

// Upper bound of parsed events, so that a hostile file cannot make the list grow without end.
constexpr std::size_t kMaxParsedEvents = 1u << 20;

// A group word's family: the part of bit 0 and the number of bits of its map.
struct GroupFamily {
    // Three map bits go to each part, so bit n belongs to part base + n / 3 and to chord variant n
    // % 3.
    int base = 0;
    int bits = 0;
};

// An unknown word gives no map bits. Its events are then still decoded, which keeps the read
// position right, but Store finds no part to put them in.
GroupFamily FamilyOf(std::uint8_t model, std::int32_t word) {
    if (model == kSoltonMs50Model) {
        if (word >= 0xA000 && word <= 0xAFFF) return {0, 12};
        if (word >= 0x9200 && word <= 0x93FF) return {6, 9};
        if (word >= 0x9400 && word <= 0x94FF) return {4, 6};
        if (word >= 0x9800 && word <= 0x98FF) return {9, 6};
        return {};
    }
    switch (word >> 12) {
    case 0x9: return {0, 12};
    case 0xA: return {7, 12};
    case 0xB: return {4, 9};
    // On the SD1 part 11 is taken by the fifth fill, so this family starts one part later there.
    case 0xC: return {model == kKetronSd1Model ? 12 : 11, 9};
    default: return {};
    }
}

// One decoded event record.
struct Decoded {
    bool valid = false;    // false: the record yields no event
    bool note = false;
    std::uint8_t fileTrack = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::int32_t length = 0;
};

// Walks the event stream once from start to end. The last time word, the last group word and the
// running tempo stay in force until they are replaced, so a record can be understood only after
// all those before it.
class PatternParser {
public:
    PatternParser(std::span<const std::uint8_t> image, std::uint8_t model) : image_(image), model_(model) {
        ketron_ = IsKetronModel(model);
        headerTempo_ = ByteAt(image, ketron_ ? kKetronTempoAt : kMs50TempoAt);
    }

    // Returns the number of stored events, not of records: one record counts once for every part
    // and variant that its group word names, at most 12.
    std::int32_t Run() {
        std::size_t p = ketron_ ? SoltonLayout(model_).dataStart : kMs50DataAt;
        if (model_ == kKetronSd1Model) {
            p = kKetronSd1BlockAt + Sd1BlockLength(image_);
            // The fifth fill has no bits of its own: fill-3 events behind the eight regular
            // sections belong to it. The sections start behind the SD1 block.
            fifthFillFrom_ = p;
            // Adds up the lengths in bytes 3 and 4 of each 5-byte directory entry. An entry that
            // starts with 0xFF 0x80 ends the directory early.
            for (int k = 0; k < 8; ++k) {
                const std::size_t entry = kKetronDirectoryAt + 5u * static_cast<std::size_t>(k);
                if (ByteAt(image_, entry) == 0xFF && ByteAt(image_, entry + 1) == 0x80) break;
                fifthFillFrom_ += static_cast<std::size_t>(WordAt(image_, entry + 3));
            }
        }
        running_ = headerTempo_;
        const std::uint8_t timeHigh = ketron_ ? 0xE0 : 0xC0;
        // At a time word.
        while (p + 2 <= image_.size()) {
            // 0xFF 0xFF closes a section. The tempo returns to the header's value because MS 50
            // tempo records are steps from the previous tempo, and steps of one section must not
            // carry into the next.
            if (image_[p] == 0xFF && image_[p + 1] == 0xFF) {
                p += 2;
                running_ = headerTempo_;
                continue;
            }
            // The low 12 bits count units of four ticks: 0xE1 0x20 is 0x120 = 288 units, so 1152
            // ticks. The highest time is 4095 * 4 = 16380.
            time_ = ((image_[p] & 0x0F) * 256 + image_[p + 1]) * 4;
            p += 2;
            // A group word, then events, until the next time word or section end.
            bool atGroup = true;
            while (p + 2 <= image_.size() && events_ < kMaxParsedEvents) {
                if (atGroup) {
                    const GroupFamily f = FamilyOf(model_, WordAt(image_, p));
                    base_ = f.base;
                    // Keeps the map bits alone. On the MS 50 the word 0xA00F leaves 0x00F: part 0
                    // in all three variants and part 1 in the major one.
                    map_ = WordAt(image_, p) & ((1 << f.bits) - 1);
                    p += 2;
                    atGroup = false;
                } else {
                    // Decode moves p, so the record's own offset is kept for the fifth-fill test
                    // in Store.
                    const std::size_t at = p;
                    const Decoded d = Decode(p);
                    if (d.valid) Store(d, at);
                }
                if (p + 2 > image_.size()) break;
                const std::uint8_t next = image_[p];
                // A further group word at the same time changes the map but keeps time_. A time
                // word or 0xFF goes back to the outer loop, which must see it unread.
                if (IsGroupByte(next)) {
                    atGroup = true;
                } else if ((next & 0xF0) == timeHigh || next == 0xFF) {
                    break;
                }
            }
            if (events_ >= kMaxParsedEvents) break;
        }
        return static_cast<std::int32_t>(events_);
    }

private:
    // Event records have to stay outside these ranges, since this test on the first byte alone
    // separates a group word from an event.
    bool IsGroupByte(std::uint8_t b) const { return ketron_ ? (b >= 0x90 && b <= 0xCF) : (b >= 0x92 && b <= 0xAF); }

    // Decodes the record at p and steps over it.
    Decoded Decode(std::size_t& p) {
        // An event that is left invalid here is skipped by Run, but p has already moved past its
        // bytes, so the stream stays in step.
        Decoded d;
        const std::uint8_t b0 = image_[p];
        const std::uint8_t b1 = image_[p + 1];
        if (!ketron_) {
            if (b0 <= 0x7E) {
                if (p + 4 > image_.size()) {
                    // A note cut off by the end of the image moves p to the end, which stops both
                    // loops in Run.
                    p = image_.size();
                    return d;
                }
                const std::uint8_t b2 = image_[p + 2];
                const std::uint8_t b3 = image_[p + 3];
                p += 4;
                d.fileTrack = static_cast<std::uint8_t>(b0 >> 4);
                if (d.fileTrack > 4) return d;
                // Note, velocity and end time are packed across the bytes. 0x07 0x99 0x00 0x30 is
                // file track 0, note 7 * 8 + 4 = 60, velocity 25 * 4 + 0 = 100 and end tick 48 * 4
                // = 192.
                NoteOf(d, static_cast<std::uint8_t>((b0 & 0x0F) * 8 + (b1 >> 5)),
                       static_cast<std::uint8_t>((b1 & 0x1F) * 4 + (b2 >> 6)), ((b2 & 0x0F) * 256 + b3) * 4);
                return d;
            }
            p += 2;
            if (b0 <= 0x8F) {
                // The second byte is a signed step on the running tempo: from 120, 0xFB (-5) gives
                // 115, and the next step starts from 115. The clamp keeps the result within the
                // one data byte.
                running_ = std::clamp(running_ + static_cast<std::int8_t>(b1), 0, 255);
                d.valid = true;
                d.fileTrack = 4;   // the drum track
                d.status = 0xF3;
                d.data1 = static_cast<std::uint8_t>(running_);
                return d;
            }
            d.fileTrack = static_cast<std::uint8_t>((b0 >> 2) & 3);
            int s = (b0 & 3) * 2 + (b1 >> 7);
            // Selectors 0 to 3 need only six value bits, so bit 6 doubles their number: when it is
            // clear they become 8 to 11. Example: 0xB0 0x25 has s = 0 and bit 6 clear, so s = 8
            // and controller 64 gets sw = 64. Selectors 4 to 7 use all seven bits and must not be
            // changed here.
            if (s < 4 && (b1 & 0x40) == 0) s += 8;
            // Six stored bits are doubled to the MIDI range, so the values are even and end at
            // 126.
            const std::uint8_t v = static_cast<std::uint8_t>((b1 & 0x3F) * 2);
            const std::uint8_t sw = (b1 & 0x20) != 0 ? 64 : 0;
            switch (s) {
            case 0: Controller(d, 1, v); break;
            case 1: Controller(d, 10, v); break;
            case 2: Controller(d, 66, sw); break;
            case 3: Controller(d, 93, v); break;
            case 4:
            case 5:
            // The three selectors are the banks 0 to 2, carried in the second data byte of the
            // program change.
            case 6: Event(d, 0xC0, b1 & 0x7F, static_cast<std::uint8_t>(s - 4)); break;
            // Only the high seven bits of the bend are stored, so the low data byte is 0.
            case 7: Event(d, 0xE0, 0, b1 & 0x7F); break;
            case 8: Controller(d, 64, sw); break;
            case 9: Controller(d, 91, v); break;
            case 10: Controller(d, 11, v); break;
            default: Controller(d, 7, v); break;
            }
            return d;
        }
        if (b0 <= 0x3E) {
            if (p + 4 > image_.size()) {
                p = image_.size();
                return d;
            }
            const std::uint8_t b2 = image_[p + 2];
            const std::uint8_t b3 = image_[p + 3];
            p += 4;
            d.fileTrack = static_cast<std::uint8_t>(b0 >> 3);
            // The Ketron split differs by one bit from the MS 50's, as three bits go to the track.
            // 0x0B 0xCC 0x80 0x30 is file track 1, note 3 * 16 + 12 = 60, velocity 12 * 8 + 4 =
            // 100 and end tick 192.
            NoteOf(d, static_cast<std::uint8_t>((b0 & 7) * 16 + (b1 >> 4)), static_cast<std::uint8_t>((b1 & 0x0F) * 8 + (b2 >> 5)),
                   ((b2 & 0x0F) * 256 + b3) * 4);
            return d;
        }
        p += 2;
        if (b0 >= 0x80 && b0 <= 0x8F) {
            d.fileTrack = static_cast<std::uint8_t>((b0 & 0x0F) >> 1);
            // The bank has two bits, one from each byte: 0x83 0x85 is file track 1, program 5,
            // bank 1 * 2 + 1 = 3.
            Event(d, 0xC0, b1 & 0x7F, static_cast<std::uint8_t>((b0 & 1) * 2 + (b1 >> 7)));
            return d;
        }
        d.fileTrack = static_cast<std::uint8_t>((b0 & 0x3F) >> 3);
        if (b0 >= 0xF0) {
            // A data-entry marker: its second byte rides in the length word.
            Controller(d, 6, b0 & 0x0F);
            // Store copies the length into LengthLow, and a value up to 255 is below its cap, so
            // the byte arrives unchanged.
            d.length = b1;
            return d;
        }
        const int s = (b0 & 7) * 2 + (b1 >> 7);
        const std::uint8_t v = b1 & 0x7F;
        const std::uint8_t sw = (b1 & 0x40) != 0 ? 64 : 0;
        switch (s) {
        case 0: Controller(d, 1, v); break;
        case 1: Controller(d, 84, v); break;
        case 3: Controller(d, 91, v); break;
        case 4: Controller(d, 11, v); break;
        case 5: Controller(d, 64, sw); break;
        case 6: Controller(d, 65, sw); break;
        case 7: Controller(d, 66, sw); break;
        case 9: Controller(d, 10, v); break;
        case 10: Controller(d, 7, v); break;
        case 11: Controller(d, 9, v); break;
        case 12: Controller(d, 5, v); break;
        case 13: Event(d, 0xE0, 0, v); break;
        case 14: Controller(d, 85, v); break;
        case 15: {
            // Sign and magnitude with 64 as the largest step up: 10 is +10, 70 is -6. The step
            // counts from the header tempo and not from the previous change, so with 120 in the
            // header 70 gives 114 wherever it stands.
            const int step = v <= 64 ? v : -(v - 64);
            d.fileTrack = 1;   // the drum track
            Event(d, 0xF3, static_cast<std::uint8_t>(std::clamp(headerTempo_ + step, 0, 255)), 0);
            break;
        }
        default:
            // The selectors without a case, 2 and 8, are logged and yield no event. Reading goes
            // on with the next record.
            LogError("Unknown Controller: " + std::to_string(s) + " in " + CurrentFileName);
            break;
        }
        return d;
    }

    // The file holds the end of a note as an absolute time, so time_ must already be that of the
    // current time word.
    void NoteOf(Decoded& d, std::uint8_t note, std::uint8_t velocity, std::int32_t end) {
        d.valid = true;
        d.note = true;
        d.status = 0x90;
        d.data1 = note;
        d.data2 = velocity;
        // An end before the start (a wrapped 12-bit time) gives no length.
        d.length = std::max(end - time_, 0);
    }
    static void Controller(Decoded& d, std::uint8_t number, std::uint8_t value) { Event(d, 0xB0, number, value); }
    static void Event(Decoded& d, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        d.valid = true;
        d.status = status;
        d.data1 = data1;
        d.data2 = data2;
    }

    // Stores the event for every part and chord variant of the group word's map.
    void Store(const Decoded& d, std::size_t at) {
        const std::uint8_t keyTrack = KeyTrackOfFileTrack(model_, d.fileTrack);
        const std::uint8_t firstAccompaniment = 1;
        // Only the tracks from 1 up to this one are adapted to the chord. The drum track 0 and
        // Ketron track 7 keep their notes as stored.
        const std::uint8_t lastAccompaniment = ketron_ ? 6 : 4;
        const std::uint8_t seventhFrom = ketron_ ? 3 : 2;
        const bool accompaniment = keyTrack >= firstAccompaniment && keyTrack <= lastAccompaniment;
        for (int partBits = 0; partBits < 12; partBits += 3) {
            const int variants = (map_ >> partBits) & 7;
            if (variants == 0) continue;
            int part = base_ + partBits / 3;
            // Fill-3 bits arrive as base 7 plus 2, part 9. From the offset worked out in Run
            // onwards the same bits mean part 11.
            if (model_ == kKetronSd1Model && part == 9 && base_ == 7 && at >= fifthFillFrom_) part = 11;
            for (int v = 0; v < 3; ++v) {
                if ((variants & (1 << v)) == 0) continue;
                // Starts from the stored note for each variant, so that a change made for minor
                // does not reach the seventh.
                std::uint8_t note = d.data1;
                if (d.note && accompaniment) note = SoltonReadNote(note, v, (variants & 1) != 0, (variants & 2) != 0, keyTrack >= seventhFrom);
                // Each part has 24 keys, three variants of eight tracks. Part 2, minor, track 3 is
                // 2 * 24 + 8 + 3 = 59.
                const std::int32_t key = part * 24 + v * 8 + keyTrack;
                if (key > 640) continue;
                MidiEvent e{};
                e.Time = time_;
                e.Status = d.status;
                e.Data1 = note;
                e.Data2 = d.data2;
                e.LengthLow = static_cast<std::int16_t>(std::min(d.length, 16383));
                // LengthHigh carries the key and not a part of the length. IndexParsedEvents
                // groups the events by it.
                e.LengthHigh = static_cast<std::int16_t>(key);
                ParsedTrackEvents.push_back(e);
                ++PatternTrackEventCounts[static_cast<std::size_t>(key)];
                ++events_;
            }
        }
    }

    std::span<const std::uint8_t> image_;
    std::uint8_t model_;
    bool ketron_ = false;
    int headerTempo_ = 120;
    int running_ = 120;
    std::int32_t time_ = 0;
    int base_ = 0;
    int map_ = 0;
    // The largest offset stands for no fifth fill, as no record can lie that far.
    std::size_t fifthFillFrom_ = SIZE_MAX;
    std::size_t events_ = 0;
};

}  // namespace

// The note a reader gives a stored accompaniment note in one chord variant: one stored note
// serves the major, minor and seventh variants of a part, adapted to each.
std::uint8_t SoltonReadNote(std::uint8_t note, int variant, bool servesMajor, bool servesMinor, bool seventhRule) {
    const int pc = note % 12;
    if (variant == 1 && pc == 4 && servesMajor) return static_cast<std::uint8_t>(note - 1);
    if (variant == 2 && pc == 3 && servesMinor && !servesMajor) return static_cast<std::uint8_t>(note + 1);
    if (variant == 2 && pc == 0 && note > 48 && seventhRule) return static_cast<std::uint8_t>(note - 2);
    return note;
}

// For the SD1 the data start is that of its extra block. The sections begin only Sd1BlockLength
// bytes later, which callers have to add. An unknown model gets an empty layout.
PatternLayout SoltonLayout(std::uint8_t model) {
    switch (model) {
    case kSoltonMs5Model: return {model, 10, kMs5TempoAt, kMs5SignatureAt, kMs5DataAt, 9, 5};
    case kSoltonMs50Model: return {model, 8, kMs50TempoAt, kMs50SignatureAt, kMs50DataAt, 11, 5};
    case kKetronX1Model: return {model, 10, kKetronTempoAt, kKetronSignatureAt, kKetronX1DataAt, 14, 8};
    case kKetronSd1Model: return {model, 10, kKetronTempoAt, kKetronSignatureAt, kKetronSd1BlockAt, 15, 8};
    case kKetronXd9Model: return {model, 10, kKetronTempoAt, kKetronSignatureAt, kKetronXd9DataAt, 14, 8};
    default: return {};
    }
}

std::uint16_t SoltonChecksum(std::span<const std::uint8_t> image) {
    std::uint32_t sum = 0;
    // Starts at 7 because bytes 5 and 6 hold the sum itself. Bytes 0 to 4 are not covered either.
    for (std::size_t i = 7; i < image.size(); ++i) sum += image[i];
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Has to run after the last change to any byte from 7 on, or the stored sum no longer matches. The
// high byte goes first, and an image too short for the field is left alone.
void StoreSoltonChecksum(std::span<std::uint8_t> image) {
    if (image.size() < 7) return;
    const std::uint16_t sum = SoltonChecksum(image);
    image[5] = static_cast<std::uint8_t>(sum >> 8);
    image[6] = static_cast<std::uint8_t>(sum & 0xFF);
}

// The low four bits are the beats and bit 7 selects eighths: 0x86 is 6/8 and 0x04 is 4/4. The
// middle field is the numerator less one.
TimeSignature SoltonSignatureOf(std::uint8_t code) {
    const std::uint8_t numerator = code & 0x0F;
    return TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1), static_cast<std::uint8_t>((code & 0x80) != 0 ? 8 : 4)};
}

// The reverse of SoltonSignatureOf: 12/8 gives 128 + 12 = 0x8C. The code has room for four
// numerator bits and for a choice between quarters and eighths.
std::uint8_t SoltonSignatureCode(const TimeSignature& signature) {
    return static_cast<std::uint8_t>((signature.Denominator > 7 ? 128 : 0) + (signature.Numerator & 0x0F));
}

// Key tracks put the drums at 0 for every model. Ketron files have them on track 1, so 0 and 1
// change places; the others have them on track 4, so 0 to 3 move up to 1 to 4.
std::uint8_t KeyTrackOfFileTrack(std::uint8_t model, std::uint8_t fileTrack) {
    if (IsKetronModel(model)) {
        if (fileTrack == 1) return 0;
        if (fileTrack == 0) return 1;
        return fileTrack & 7;
    }
    return fileTrack == 4 ? 0 : static_cast<std::uint8_t>((fileTrack + 1) & 7);
}

// On Ketron models key track 7 takes slot 1 and key tracks 1 to 6 move up to slots 2 to 7.
// KeyTrackOfSlot undoes this, so the two have to change together.
std::uint8_t SlotOfKeyTrack(std::uint8_t destinationModel, std::uint8_t keyTrack) {
    if (!IsKetronModel(destinationModel)) return keyTrack;
    if (keyTrack == 0) return 0;
    if (keyTrack == 7) return 1;
    return static_cast<std::uint8_t>(keyTrack + 1);
}

std::uint8_t KeyTrackOfSlot(std::uint8_t model, std::uint8_t slot) {
    if (!IsKetronModel(model)) return slot;
    if (slot == 0) return 0;
    if (slot == 1) return 7;
    return static_cast<std::uint8_t>(slot - 1);
}

namespace {

// Whether the Ketron sections of the directory, started at the offset, close where their
// lengths say (each on 0xFF 0xFF), and what follows them up to the end of the file is one
// more section (the SD1's fifth fill) or nothing.
bool KetronSectionsChainFrom(std::span<const std::uint8_t> image, std::size_t start) {
    // Gives -1 behind the end, which matches neither a time word nor 0xFF, so a start outside the
    // image fails the next test.
    const auto at = [&](std::size_t k) { return k < image.size() ? image[k] : -1; };
    // A first section starts with a time word, or with its closing 0xFF 0xFF when it is empty.
    if (!((at(start) & 0xF0) == 0xE0 || (at(start) == 0xFF && at(start + 1) == 0xFF))) return false;
    std::size_t end = start;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t entry = kKetronDirectoryAt + 5 * k;
        if (ByteAt(image, entry) == 0xFF && ByteAt(image, entry + 1) == 0x80) break;
        const std::size_t length = static_cast<std::size_t>(WordAt(image, entry + 3));
        // Even an empty section holds the two closing bytes. The test also keeps end - 2 below
        // from reaching back before the section.
        if (length < 2) return false;
        end += length;
        if (end > image.size() || image[end - 2] != 0xFF || image[end - 1] != 0xFF) return false;
    }
    return end == image.size() || (image.size() - end >= 2 && image[image.size() - 2] == 0xFF && image.back() == 0xFF);
}

}  // namespace

std::size_t Sd1BlockLength(std::span<const std::uint8_t> image) {
    // The block is 4-byte records up to the first one that starts with a time word. That
    // alone misreads an empty first section, or a record that happens to begin with 0xE0:
    // the first length whose sections close where the directory says is taken first.
    for (std::size_t p = kKetronSd1BlockAt; p + 2 <= image.size(); p += 4)
        if (KetronSectionsChainFrom(image, p)) return p - kKetronSd1BlockAt;
    // Fallback when no start fits the directory: the first record beginning with 0xE0, a time
    // below 256 units, ends the block. If there is none, the block takes the rest of the file, or
    // 0 bytes when the file ends before it.
    std::size_t p = kKetronSd1BlockAt;
    while (p < image.size() && image[p] != 0xE0) p += 4;
    return p >= image.size() ? (image.size() > kKetronSd1BlockAt ? image.size() - kKetronSd1BlockAt : 0)
                             : p - kKetronSd1BlockAt;
}

// Compares the size with the section lengths that the directory declares. Bytes behind the last
// section are accepted, since the SD1's fifth fill is not in the directory. Models without such a
// check here count as complete.
bool SoltonFileComplete(std::span<const std::uint8_t> image, std::uint8_t model) {
    std::size_t end = 0;
    if (model == kSoltonMs50Model) {
        end = kMs50DataAt;
        for (std::size_t k = 0; k < 6; ++k) end += static_cast<std::size_t>(WordAt(image, kMs50DirectoryAt + 2 * k));
    } else if (IsKetronModel(model)) {
        end = SoltonLayout(model).dataStart;
        if (model == kKetronSd1Model) end += Sd1BlockLength(image);
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t entry = kKetronDirectoryAt + 5 * k;
            if (ByteAt(image, entry) == 0xFF && ByteAt(image, entry + 1) == 0x80) break;
            end += static_cast<std::size_t>(WordAt(image, entry + 3));
        }
    } else {
        return true;
    }
    return image.size() >= end;
}

std::int32_t ParseMs5Pattern(std::span<const std::uint8_t> image);

namespace {

// The parsed events of each pattern key: the loaders read the list key by key.
struct ParsedKeyIndex {
    const MidiEvent* data = nullptr;
    std::size_t size = 0;
    std::array<std::int32_t, 642> start{};
    std::vector<std::int32_t> order;
};
ParsedKeyIndex KeyIndex;

// A counting sort: count each key one place up, add up to get the starts, then hand out the
// places. Events with keys 5, 3, 5 give start[3] = 0, start[5] = 1, start[6] = 3 and the order 1,
// 0, 2. Events of one key keep their file order.
void IndexParsedEvents() {
    ParsedKeyIndex& x = KeyIndex;
    x.start.fill(0);
    for (const MidiEvent& e : ParsedTrackEvents)
        if (e.LengthHigh >= 0 && e.LengthHigh <= 640) ++x.start[static_cast<std::size_t>(e.LengthHigh) + 1];
    for (std::size_t k = 1; k < x.start.size(); ++k) x.start[k] += x.start[k - 1];
    x.order.assign(static_cast<std::size_t>(x.start.back()), 0);
    // A copy serves as the write positions, because start itself must still hold the ranges
    // afterwards.
    std::array<std::int32_t, 642> next = x.start;
    for (std::size_t i = 0; i < ParsedTrackEvents.size(); ++i) {
        const std::int16_t key = ParsedTrackEvents[i].LengthHigh;
        if (key >= 0 && key <= 640) x.order[static_cast<std::size_t>(next[static_cast<std::size_t>(key)]++)] = static_cast<std::int32_t>(i);
    }
    x.data = ParsedTrackEvents.data();
    x.size = ParsedTrackEvents.size();
}

}  // namespace

// Returns false, with indexes untouched, for a key out of range or when the list has moved or
// changed its size since it was indexed. An empty span with true means that the key has no events.
// The span points into the index and holds only until the next parse.
bool ParsedEventsOfKey(std::int32_t key, std::span<const std::int32_t>& indexes) {
    const ParsedKeyIndex& x = KeyIndex;
    if (key < 0 || key > 640 || x.data != ParsedTrackEvents.data() || x.size != ParsedTrackEvents.size()) return false;
    const auto from = static_cast<std::size_t>(x.start[static_cast<std::size_t>(key)]);
    const auto to = static_cast<std::size_t>(x.start[static_cast<std::size_t>(key) + 1]);
    indexes = std::span<const std::int32_t>(x.order.data() + from, to - from);
    return true;
}

// Replaces the shared event list and counts with those of this image, so results of an earlier
// parse must be used before. An unknown model returns 0 and leaves the list empty.
std::int32_t ParseSoltonPattern(std::span<const std::uint8_t> image, std::uint8_t model) {
    PatternTrackEventCounts.fill(0);
    ParsedTrackEvents.clear();
    // Drops the old index first, as clearing and refilling the list may well reuse the same
    // memory.
    KeyIndex.data = nullptr;
    std::int32_t n = 0;
    if (model == kSoltonMs5Model) {
        n = ParseMs5Pattern(image);
    } else if (model >= kSoltonMs50Model && model <= kKetronXd9Model) {
        PatternParser parser(image, model);
        n = parser.Run();
    }
    // Must come after the parser, since the index keeps the address and size of the finished list.
    IndexParsedEvents();
    return n;
}

// Packs bank and program into one number, bank * 128 + program. The key track has to be turned
// back into the file's own track order for the Ketron records.
std::int32_t SoundWordOfTrack(std::span<const std::uint8_t> header, std::uint8_t model, std::uint8_t part,
                              std::uint8_t keyTrack) {
    if (model == kSoltonMs5Model) return keyTrack == 0 || keyTrack > 4 ? 0 : ByteAt(header, kMs5ProgramsAt - 1 + keyTrack);
    if (model == kSoltonMs50Model) {
        if (keyTrack == 0) return ByteAt(header, kMs50KitAt);
        if (keyTrack > 4) return 0;
        std::size_t r = 0;
        // Each record is a bank byte and four programs. Parts 6 to 8 have none of their own and
        // use those of parts 0 to 2.
        if (part <= 3) r = kMs50MainSoundsAt + 5u * part;
        else if (part <= 5) r = kMs50IntroSoundsAt + 5u * (part - 4u);
        else if (part <= 8) r = kMs50MainSoundsAt + 5u * (part - 6u);
        else if (part <= 10) r = kMs50EndingSoundsAt + 5u * (part - 9u);
        // Two bank bits per track, the lowest for track 1. With a bank byte of 0xE4, track 3
        // shifts by 4 and gets bank 2; with program 10 the word is 266.
        const int bank = (ByteAt(header, r) >> (2 * keyTrack - 2)) & 3;
        return bank * 128 + ByteAt(header, r + keyTrack);
    }
    if (!IsKetronModel(model)) return 0;
    std::size_t r = 0;
    const bool sd1 = model == kKetronSd1Model;
    // Records of 12 bytes: four bytes with eight bank nibbles, then eight programs.
    if (part <= 6) r = kKetronSoundsAt + 12u * part;
    else if (part <= (sd1 ? 11 : 10)) r = sd1 ? kKetronSoundsAt + 12u * (part - 7u) : kKetronSoundsAt;
    else if (part <= (sd1 ? 14 : 13)) r = 162 + 12u * (part - (sd1 ? 12u : 11u));
    // The reverse of KeyTrackOfFileTrack for Ketron: drums and track 1 change places again.
    const std::uint8_t f = keyTrack == 0 ? 1 : keyTrack == 1 ? 0 : (keyTrack & 7);
    const std::int32_t program = ByteAt(header, r + 4 + f);
    // Outside the SD1 the drum track has a program without a bank, so its nibble is not read.
    if (keyTrack == 0 && !sd1) return program;
    const std::uint8_t banks = ByteAt(header, r + f / 2u);
    // Even file tracks have the low nibble and odd ones the high. File track 3 takes the high
    // nibble of byte r + 1 and its program from r + 7.
    const int bank = (f & 1) != 0 ? banks >> 4 : banks & 0x0F;
    return bank * 128 + program;
}

std::int32_t SoundWordOfTrack(std::uint8_t model, std::uint8_t part, std::uint8_t keyTrack) {
    // Builds the header from row 0 of ComposerParaTable. Cells that the table does not contain
    // stay 0, as if the file had a zero byte there.
    std::vector<std::uint8_t> header(kSoltonHeaderBytes, 0);
    for (std::size_t i = 0; i < header.size(); ++i)
        if (ComposerParaTable.Contains(0, static_cast<long>(i))) header[i] = ComposerParaTable.At(0, static_cast<long>(i));
    return SoundWordOfTrack(header, model, part, keyTrack);
}

}  // namespace qv
