// The event lengths of a KN track stream, the chains of sequence data blocks and the small
// coding routines of the sequencer.
#include <algorithm>
#include <cmath>

#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Turns chained blocks of KN sequence data into one flat byte stream per track and back, and
// supplies the event lengths by which such a stream is walked. A track's directory entry in the
// song header holds a present flag and the one-based number of its first block; blocks link to
// their neighbours the same way, with 0xFFFF after the last. Words are little-endian; out of range
// they read as 0 and are not written. The writer carries a count of used blocks from track to
// track, and that count then goes to SetKnSequenceLength.
std::uint16_t Word(std::span<const std::uint8_t> a, std::size_t at) {
    return at + 1 < a.size() ? static_cast<std::uint16_t>(a[at] | (a[at + 1] << 8)) : 0;
}

void PutWord(std::vector<std::uint8_t>& a, std::size_t at, std::int32_t v) {
    if (at + 1 >= a.size()) return;
    a[at] = static_cast<std::uint8_t>(v & 255);
    a[at + 1] = static_cast<std::uint8_t>((v >> 8) & 255);
}

}  // namespace

// The length counts the code byte itself. A result of 0 tells the caller to stop: it covers end
// codes as well as codes without a length in the given form, such as 0xD0 in the older one.
std::int32_t KnEventLength(std::uint8_t code, KnStreamForm form) {
    const bool newer = form == KnStreamForm::Newer;
    if (IsKnEndCode(code)) return 0;
    if (code == 0x80) return 4;
    if (code == 0x85 || code == 0x86) return 2;
    if (code < 0x80 || code == 0x81 || code == 0x84 || (code >= 0x87 && code <= 0x8F) || code >= 0xE0) return 1;
    if (code == 0x90 || code == 0x91 || code == 0x92 || code == 0x98) return 6;
    if (code >= 0xB0 && code <= 0xBF) return 6;
    if (code >= 0xC0 && code <= 0xCF) return newer ? 6 : 5;
    if (code == 0xD0) return newer ? 3 : 0;
    if (code == 0xD1 || code == 0xD3) return 3;
    if (code == 0xD2) return newer ? 4 : 3;
    // 0x93-0x97, 0x99-0xAF, 0xD4-0xDF: no length, the track ends here.
    return 0;
}

// An absent track gives an empty stream and leaves ok as it was. A broken chain clears ok but
// keeps the blocks gathered up to the break.
KnChainResult GatherKnTrackBlocks(int track, std::span<const std::uint8_t> data, std::span<const std::uint8_t> header,
                                  std::vector<std::uint8_t>& stream) {
    KnChainResult result;
    stream.clear();
    const std::size_t dir = KnDirectoryAt(0, track);
    if (track < 0 || track > 15 || dir + 2 >= header.size() || (header[dir] & 0x80) == 0) return result;
    const std::int32_t blockCount = static_cast<std::int32_t>(std::min<std::size_t>(data.size() / kKnSeqBlockBytes, kKnSeqMaxBlocks));
    std::vector<bool> passed(static_cast<std::size_t>(blockCount), false);
    std::int32_t b = static_cast<std::int32_t>(Word(header, dir + 1)) - 1;
    while (b >= 0) {
        // A link back to a block already passed would otherwise loop for ever.
        if (b >= blockCount || passed[static_cast<std::size_t>(b)]) {
            result.ok = false;
            break;
        }
        passed[static_cast<std::size_t>(b)] = true;
        const std::size_t at = static_cast<std::size_t>(b) * kKnSeqBlockBytes;
        stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(at + kKnSeqPayloadAt),
                      data.begin() + static_cast<std::ptrdiff_t>(at + kKnSeqBlockBytes));
        ++result.blocks;
        const std::uint16_t next = Word(data, at + 3);
        // Links are one-based, so a next word of 0 also becomes -1 and ends the chain.
        b = next == 0xFFFF ? -1 : static_cast<std::int32_t>(next) - 1;
    }
    if (b == -1 && result.blocks == 0 && Word(header, dir + 1) == 0) result.ok = false;   // present without a block
    return result;
}

// The checks come before the first write, so false leaves data, header and used untouched.
bool WriteKnTrackChain(int track, std::span<const std::uint8_t> stream, std::int32_t blockCount, std::int32_t& used,
                       std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& header, std::int32_t maxBlocks) {
    if (blockCount <= 0 || track < 0 || track > 15 || header.size() < kKnSongBlockBytes) return false;
    // The cap at 0xFFFE keeps block numbers apart from the 0xFFFF end mark.
    const std::int64_t last = static_cast<std::int64_t>(used) + blockCount;   // blocks after the write
    if (last > maxBlocks || last > 0xFFFE || static_cast<std::size_t>(last) * kKnSeqBlockBytes > data.size() ||
        static_cast<std::size_t>(blockCount) * kKnSeqPayloadBytes > stream.size())
        return false;
    const std::size_t dir = KnDirectoryAt(0, track);
    header[dir] = 128;
    PutWord(header, dir + 1, used + 1);
    // With used 4 and three blocks, blocks 4 to 6 are filled: the directory says 5, the back links
    // are 0, 5, 6, the forward links 6, 7, 0xFFFF, and used becomes 7.
    for (std::int32_t i = 0; i < blockCount; ++i) {
        const std::int32_t k = used + i;
        const std::size_t at = static_cast<std::size_t>(k) * kKnSeqBlockBytes;
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(i) * kKnSeqPayloadBytes, kKnSeqPayloadBytes,
                    data.begin() + static_cast<std::ptrdiff_t>(at + kKnSeqPayloadAt));
        data[at] = 128;
        PutWord(data, at + 1, i == 0 ? 0 : k);
        PutWord(data, at + 3, i == blockCount - 1 ? 0xFFFF : k + 2);
    }
    PutWord(header, 120 + 2 * static_cast<std::size_t>(track), used + blockCount);
    used += blockCount;
    return true;
}

void MarkKnTrackAbsent(std::vector<std::uint8_t>& header, std::size_t block, int track) {
    const std::size_t dir = KnDirectoryAt(block, track);
    if (dir + 2 >= header.size()) return;
    header[dir] = 0;
    header[dir + 1] = 255;
    header[dir + 2] = 255;
}

// The list ends early at a value whose low 16 bits are all set, such as -1. Either the whole list
// fits and pos moves past it, or nothing is written.
bool PutByteList(std::vector<std::uint8_t>& bytes, std::int32_t& pos, std::initializer_list<std::int32_t> values) {
    std::size_t n = 0;
    for (std::int32_t v : values) {
        if (static_cast<std::int16_t>(v) == -1) break;
        ++n;
    }
    if (pos < 0 || static_cast<std::size_t>(pos) + n > bytes.size()) return false;
    std::size_t i = 0;
    for (std::int32_t v : values) {
        if (i == n) break;
        bytes[static_cast<std::size_t>(pos) + i++] = static_cast<std::uint8_t>(v & 255);
    }
    pos += static_cast<std::int32_t>(n);
    return true;
}

std::int32_t KnSequenceTotalBlocks(std::uint8_t model) {
    switch (model) {
    case kKn3000:
    case kKn5000: return 1240;
    case kKn2000: return 512;
    case kKn1000: return ExpandModeActive != 0 ? 185 : 136;
    default: return 0;
    }
}

// q is the number of blocks in use. Mode -1 addresses SongHeaderCopy, other modes
// SongHeaderMemory.
void SetKnSequenceLength(int mode, std::int32_t q) {
    std::vector<std::uint8_t>& target = mode == -1 ? SongHeaderCopy : SongHeaderMemory;
    const std::int32_t total = KnSequenceTotalBlocks(DestinationModel);
    const std::int32_t w = q * 16;
    if (target.size() < kKnSongBlockBytes) target.resize(kKnSongBlockBytes + 1, 0);
    if (DestinationModel <= kKn1000) {
        PutWord(PanelMemoryImage, 26, w);
        PutWord(target, 78, 0);
    } else {
        PutWord(target, 78, w);
    }
    PutWord(target, 175, q + 1);
    const std::int32_t free = total - q;
    auto putFree = [free](std::vector<std::uint8_t>& a, std::size_t at) {
        if (at + 1 >= a.size()) return;
        a[at] = static_cast<std::uint8_t>(free & 255);
        a[at + 1] = static_cast<std::uint8_t>((free / 256) & 255);
    };
    // Ten song blocks, 2048 bytes apart, each repeat the free count.
    if (mode == 0 && IsNewestKn(DestinationModel)) {
        for (std::size_t i = 0; i < 10; ++i) putFree(SongHeaderMemory, 2048 * i + 177);
    } else {
        putFree(target, 177);
    }
    // Three blocks would be 768 bytes, but the length is never below 1024.
    SequenceDataLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(q) * 256, 1024, 16777215));
}

// The pieces meet without falling back: 49 gives 72, 50 gives 74, 79 gives 103, 80 gives 104.
// Values below 10 pass unchanged.
std::uint8_t ScaleKn1000Level(std::int32_t v) {
    if (v >= 10 && v <= 49) return static_cast<std::uint8_t>(std::nearbyint((v - 10) * 1.6 + 10));
    if (v >= 50 && v <= 79) return static_cast<std::uint8_t>(v + 24);
    if (v >= 80 && v <= 127) return static_cast<std::uint8_t>(127 - (127 - v) / 2);
    return static_cast<std::uint8_t>(v);
}

// The result counts 96 to a quarter, half the Song tick rate, so the decoder doubles it. Without a
// table entry it is 0.
std::int32_t GetKnComposerBarTicks(std::int32_t composer) {
    const int column = CurrentStyleSlot * 30 + composer;
    if (!ComposerParaTable.Contains(column, 12)) return 0;
    const int code = ComposerParaTable.At(column, 12);
    if (code <= 3) return 192 * (code + 1);
    if (code <= 11) return 96 * (code - 3);
    if (code <= 19) return 96 * (code - 11);
    return 0;
}

}  // namespace qv
