// The table accessors of a Roland style image and the mapping between the .STL and the .STH
// header layouts.
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "makers/roland/roland.h"
#include "state/program_state.h"

namespace qv {

namespace {

// An offset outside the image, negative ones included, reads as 0, so the table readers below can
// run on a short image without checks of their own.
std::uint32_t Byte(std::span<const std::uint8_t> image, std::int64_t at) {
    return at >= 0 && static_cast<std::size_t>(at) < image.size() ? image[static_cast<std::size_t>(at)] : 0u;
}

std::uint32_t U16LE(std::span<const std::uint8_t> image, std::int64_t at) {
    return Byte(image, at) | Byte(image, at + 1) << 8;
}

}  // namespace

// Spreads the part types over eight slots and leaves slots 3 and 6 unused: 0, 1, 2 stay, 3 and 4
// become 4 and 5, and 5 becomes 7.
std::uint8_t RolandTableSlot(std::uint8_t partType) {
    return static_cast<std::uint8_t>(partType + (partType > 2 ? 1 : 0) + (partType > 4 ? 1 : 0));
}

// One index serves the pointer, length and size tables, which have 384 entries each. Track 7,
// level 1, part type 5, chord 2 gives 336 + 24 + 21 + 2 = 383, the last entry; a part type above 5
// would run into the entries of the next level.
std::int32_t RolandTableIndex(std::uint8_t partType, std::uint8_t level, std::uint8_t track, std::uint8_t chord) {
    return 48 * track + 24 * level + 3 * RolandTableSlot(partType) + chord;
}

// 3130 is where the header tables end: the size table starts at 2362 and takes 384 entries of 2
// bytes.
std::int32_t RolandDataStart(std::uint8_t model) {
    if (model == kRolandG800Model) return 3194;
    if (model >= kRolandG1000Model) return kRolandSthDataStart;
    return 3130;
}

// Gives the image offset of a track's events, or -1 when the entry names none. The entry's own
// position goes to `at` in both cases, so a caller can get at an entry that is still empty.
std::int32_t GetRolandTrackPointer(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                   std::uint8_t track, std::uint8_t chord, std::int32_t* at) {
    const std::int32_t pos = 58 + 4 * RolandTableIndex(partType, level, track, chord);
    if (at != nullptr) *at = pos;
    // Offsets use three bytes; a fourth byte that is not 0 marks an entry without a track, such as
    // the 0xFFFFFFFF that MapRolandSthToStl writes.
    if (Byte(image, pos + 3) != 0) return -1;
    const std::int32_t pointer = static_cast<std::int32_t>(Byte(image, pos) | Byte(image, pos + 1) << 8 |
                                                           Byte(image, pos + 2) << 16);
    // The lower limit depends on the global destination model, not on the image. With the limit at
    // 0, an all-zero entry comes back as pointer 0 and not as -1.
    const std::int32_t lowest = DestinationModel < kRolandG800Model ? 3130 : 0;
    if (pointer < lowest || pointer > kRolandMaxPointer) return -1;
    return pointer;
}

// The length is stored high byte first, unlike the size that GetRolandTrackSize reads from the
// next table.
std::int32_t GetRolandTrackLength(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                  std::uint8_t track, std::uint8_t chord, std::int32_t* at) {
    const std::int32_t pos = 1594 + 2 * RolandTableIndex(partType, level, track, chord);
    if (at != nullptr) *at = pos;
    return static_cast<std::int32_t>(Byte(image, pos) << 8 | Byte(image, pos + 1));
}

std::int32_t GetRolandTrackSize(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                std::uint8_t track, std::uint8_t chord, std::int32_t* at) {
    const std::int32_t pos = 2362 + 2 * RolandTableIndex(partType, level, track, chord);
    if (at != nullptr) *at = pos;
    return static_cast<std::int32_t>(U16LE(image, pos));
}

// Eight slots of two 16-bit values fill bytes 24 to 55, the same 32 bytes that the two header
// mappings move as a block.
std::int32_t GetRolandPartMeasure(std::span<const std::uint8_t> image, std::uint8_t partType, std::uint8_t level,
                                  std::int32_t* at) {
    const std::int32_t pos = 24 + 4 * RolandTableSlot(partType) + 2 * level;
    if (at != nullptr) *at = pos;
    return static_cast<std::int32_t>(U16LE(image, pos));
}

// Rewrites the header in place so that the .STL accessors can read an .STH image. Source and
// target tables overlap, so the order of the copies matters. The data area stays where it is.
void MapRolandSthToStl(std::vector<std::uint8_t>& image) {
    if (image.size() < static_cast<std::size_t>(kRolandSthDataStart)) image.resize(kRolandSthDataStart, 0);
    std::copy(image.begin() + 1666, image.begin() + 1672, image.begin() + 18);
    std::copy(image.begin() + 1672, image.begin() + 1704, image.begin() + 24);
    std::array<std::uint8_t, 1536> work{};
    // The lengths are saved first, because the pointers written from byte 58 up to 1593 run over
    // them.
    std::copy(image.begin() + 898, image.begin() + 1666, work.begin());
    // An .STH entry leads to a bar section relative to the data start, and the section's bytes 2
    // and 3 hold a negative 16-bit distance back to the events. With 0xFFF4 there, d is 12: the
    // events start 12 bytes before the section, and the size is 12 + 6 = 18.
    for (std::size_t i = 0; i < 384; ++i) {
        const std::size_t entry = 1706 + 4 * i;
        const std::uint32_t v = static_cast<std::uint32_t>(image[entry + 1]) << 16 |
                                static_cast<std::uint32_t>(image[entry + 2]) << 8 | image[entry + 3];
        std::uint32_t pointer = 0xFFFFFFFFu;
        std::int32_t size = 0;
        if (v < 0x20000u) {
            const std::int64_t p = static_cast<std::int64_t>(v) + kRolandSthDataStart;
            const std::int64_t w = static_cast<std::int64_t>(Byte(image, p + 2) << 8 | Byte(image, p + 3));
            const std::int64_t d = 65536 - w;
            // A back-distance that leads before the data area names no track.
            if (p - d >= kRolandSthDataStart) {
                pointer = static_cast<std::uint32_t>(p - d);
                size = static_cast<std::int32_t>(d + 6);
            }
        }
        PutU32LE(image, 58 + 4 * i, pointer);
        work[768 + 2 * i] = static_cast<std::uint8_t>(size & 0xFF);
        work[769 + 2 * i] = static_cast<std::uint8_t>(size >> 8 & 0xFF);
    }
    // Lengths and sizes go in last: they cover bytes 1594 to 3129, and the entries read in the
    // loop start at 1706.
    std::copy(work.begin(), work.end(), image.begin() + 1594);
}

// For an .STH model this reads the .STH header, so it has to run before MapRolandSthToStl, which
// overwrites both the size field and the entries.
bool RolandImageIsCutShort(std::span<const std::uint8_t> image, std::uint8_t model) {
    const std::int64_t length = static_cast<std::int64_t>(image.size());
    if (length < RolandDataStart(model)) return true;
    const bool sth = model >= kRolandG1000Model;
    // An .STH header records the size of its data area in 16 bits (so a data area of 64 KB or
    // more shows only its remainder, which still is no more than the real size).
    if (sth && length - kRolandSthDataStart < static_cast<std::int64_t>(Byte(image, 128) << 8 | Byte(image, 129))) return true;
    for (std::int64_t i = 0; i < 384; ++i) {
        if (sth) {
            // The entry names the track's bar section; its first four bytes lead back to the events.
            const std::int64_t entry = 1706 + 4 * i;
            const std::uint32_t v = Byte(image, entry + 1) << 16 | Byte(image, entry + 2) << 8 | Byte(image, entry + 3);
            if (v >= 0x20000u) continue;
            // The four bytes at the start of the bar section must be present, since the distance
            // back to the events is read from them.
            if (static_cast<std::int64_t>(v) + kRolandSthDataStart + 4 > length) return true;
        } else {
            // Entries the readers skip (empty, or out of the pointer range) are no concern here.
            const std::int64_t entry = 58 + 4 * i;
            if (Byte(image, entry + 3) != 0) continue;
            const std::int64_t pointer = Byte(image, entry) | Byte(image, entry + 1) << 8 | Byte(image, entry + 2) << 16;
            if (pointer == 0 || pointer > kRolandMaxPointer) continue;
            const std::int64_t size = U16LE(image, 2362 + 2 * i);
            if (pointer >= length || pointer + size > length) return true;
        }
    }
    return false;
}

// Returns the table index of the first track whose block has no end event, or -1. It reads the
// .STL tables for each model, so an .STH image must have been mapped first. Index 100, for
// example, is track 2, level 0, slot 1, chord 1 (96 + 0 + 3 + 1).
std::int64_t RolandTrackWithoutEnd(std::span<const std::uint8_t> image, std::uint8_t model) {
    constexpr std::uint8_t kEndCode = 143;
    const std::int64_t length = static_cast<std::int64_t>(image.size());
    for (std::int64_t i = 0; i < 384; ++i) {
        const std::int64_t entry = 58 + 4 * i;
        if (entry + 4 > length || Byte(image, entry + 3) != 0) continue;
        const std::int64_t pointer = Byte(image, entry) | Byte(image, entry + 1) << 8 | Byte(image, entry + 2) << 16;
        if (pointer == 0 || pointer > kRolandMaxPointer) continue;
        const std::int64_t size = U16LE(image, 2362 + 2 * i);
        // A pointer into the header cannot lead to events, so it is reported like a block without
        // an end.
        if (pointer < RolandDataStart(model)) return i;
        bool ended = false;
        // Events take 6 bytes with the code in the second. Only events that lie wholly inside both
        // the block and the image are looked at.
        for (std::int64_t at = pointer; at + 6 <= pointer + size && at + 6 <= length && !ended; at += 6) ended = Byte(image, at + 1) == kEndCode;
        // The last block of a file may end with the file itself.
        if (!ended && pointer + size != length) return i;
    }
    return -1;
}

// Lengths and pointers are copied out before anything is written, because the new tables lie over
// the old ones. The pointer values are carried over unchanged, with only their byte order
// reversed.
void MapRolandStlToSth(std::vector<std::uint8_t>& image) {
    if (image.size() < static_cast<std::size_t>(kRolandSthDataStart)) image.resize(kRolandSthDataStart, 0);
    const std::vector<std::uint8_t> lengths(image.begin() + 1594, image.begin() + 2362);
    std::array<std::uint32_t, 384> pointers{};
    for (std::size_t i = 0; i < 384; ++i) {
        const std::size_t at = 58 + 4 * i;
        pointers[i] = static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
                      static_cast<std::uint32_t>(image[at + 2]) << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24;
    }
    std::copy(image.begin() + 18, image.begin() + 24, image.begin() + 1666);
    std::copy(image.begin() + 24, image.begin() + 56, image.begin() + 1672);
    for (std::size_t i = 0; i < 384; ++i) {
        const std::size_t at = 1706 + 4 * i;
        image[at] = static_cast<std::uint8_t>(pointers[i] >> 24);
        image[at + 1] = static_cast<std::uint8_t>(pointers[i] >> 16);
        image[at + 2] = static_cast<std::uint8_t>(pointers[i] >> 8);
        image[at + 3] = static_cast<std::uint8_t>(pointers[i]);
    }
    std::copy(lengths.begin(), lengths.end(), image.begin() + 898);
    // This table tells which entries share a track. The first entry with a given pointer stores
    // its own index with the top bit set; later ones store the index of that first entry. Entry
    // 300 gives 129, 44 when it is the first, and 0, 5 when entry 5 has the same pointer. Empty
    // entries with equal values are joined in the same way.
    for (std::size_t i = 0; i < 384; ++i) {
        std::size_t owner = i;
        for (std::size_t n = 0; n < i; ++n) {
            if (pointers[n] == pointers[i]) {
                owner = n;
                break;
            }
        }
        const std::size_t at = 130 + 2 * i;
        if (owner == i) {
            image[at] = static_cast<std::uint8_t>(128 + i / 256);
            image[at + 1] = static_cast<std::uint8_t>(i % 256);
        } else {
            image[at] = static_cast<std::uint8_t>(owner / 256);
            image[at + 1] = static_cast<std::uint8_t>(owner % 256);
        }
    }
    // Clearing has to wait until bytes 18 to 55 have been copied to 1666 and 1672 above.
    std::fill(image.begin() + 18, image.begin() + 128, 0);
    std::copy(image.begin() + 2, image.begin() + 10, image.begin() + 22);
}

// Gives each event the full length of its note up to the next closing piece of the same pitch, or
// -1 where no such piece follows. The result has one element per event, the end event included, so
// its indexes match the event numbers. A length is also given to notes that may not need it; the
// caller has to choose.
std::vector<std::int32_t> ResolveRolandTiedNotes(std::span<const std::uint8_t> image, std::size_t pointer) {
    // Without this test the unsigned subtraction below would wrap to a huge event count.
    if (pointer >= image.size()) return {};
    // The events up to the first end event (no search looks past it) or the image's end, and
    // the ticks before each of them.
    const std::size_t events = (image.size() - pointer) / 6;
    std::size_t count = 0;
    while (count < events && image[pointer + 6 * count + 1] != 143) ++count;
    const std::size_t last = count;
    if (count < events) ++count;   // the end event itself
    std::vector<std::int64_t> before(count + 1, 0);
    for (std::size_t j = 0; j < count; ++j) before[j + 1] = before[j] + image[pointer + 6 * j];
    std::vector<std::int32_t> lengths(count, -1);
    std::array<std::int64_t, 128> nextPiece;
    nextPiece.fill(-1);
    // Going backwards keeps the nearest later piece of each pitch at hand, so one pass is enough.
    // Take three events of one pitch, each with 120 in byte 0, the last two with the flag in byte
    // 3, and byte 5 at 255, 255 and 30. The first gets 240 - 0 + 30 = 270, the second 240 - 120 +
    // 30 = 150, the third -1.
    for (std::size_t j = last; j-- > 0;) {
        const std::uint8_t* e = image.data() + pointer + 6 * j;
        if (e[1] <= 127) {
            const std::int64_t target = nextPiece[e[1]];
            if (target >= 0) {
                const std::uint8_t* t = image.data() + pointer + 6 * static_cast<std::size_t>(target);
                const std::int64_t length = before[static_cast<std::size_t>(target)] - before[j] + t[5];
                lengths[j] = static_cast<std::int32_t>(std::min<std::int64_t>(length, 1 << 24));
            }
            // An event is recorded only after its own length is worked out, so it cannot find
            // itself. A flagged piece with 255 in byte 5 does not close the note, and the search
            // passes over it.
            if ((e[3] & 0x80) != 0 && e[5] != 255) nextPiece[e[1]] = static_cast<std::int64_t>(j);
        }
    }
    return lengths;
}

// 120 Roland ticks are 192 style ticks. A whole Roland tick survives the way there and back, but a
// style tick may not: 1 becomes 1 and returns as 2.
std::int32_t RolandToStyleTicks(double rolandTicks) { return static_cast<std::int32_t>(RoundHalfEven(rolandTicks * 1.6)); }

std::int32_t StyleToRolandTicks(double styleTicks) { return static_cast<std::int32_t>(RoundHalfEven(styleTicks * 0.625)); }

// A value that does not fit wholly inside the image is dropped without a sign; the image does not
// grow. Only the low 16 bits are kept, so 65542 is stored as 6.
void PutU16LE(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value) {
    if (at + 1 >= image.size()) return;
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

void PutU16BE(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value) {
    if (at + 1 >= image.size()) return;
    image[at] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void PutU32LE(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    if (at + 3 >= image.size()) return;
    for (std::size_t k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace qv
