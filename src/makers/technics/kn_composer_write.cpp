// Writing the composer file of a KN set: the composer records, every track encoded and laid
// into chained note-data blocks within the model's block limit, the bar pointers of the
// newer models, and the blocks of the style programs.
#include <algorithm>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "state/converter_state.h"
#include "state/program_state.h"

namespace qv {

// Turns the composer columns and style tracks into the bytes of a composer file and saves it.
// SaveComposer leads: PrepareKnComposerRecords evens out time signatures, lets
// BuildKnComposerBlocks encode the tracks and chain them into blocks, then finishes the 96-byte
// records; header, records, trailer and blocks are joined in SaveBuffer. Encoding comes before
// layout, since the layout only cuts up the strings in KnTrackStrings. When too many blocks are
// needed, the user is asked once and the layout runs again with equal tracks sharing a chain. A
// result of -1 means that the set was refused.
std::vector<std::uint8_t> KnRecordBuffer;
// Blocks of the style programs, kept apart from ComposerNoteData because they are numbered from 0
// on their own.
std::vector<std::uint8_t> ComposerNoteData2;
// The encoded bytes of each track, indexed by p + 30 * t for file position p and track t, whatever
// the model's number of composers.
std::array<std::vector<std::uint8_t>, kKnTrackStringCount> KnTrackStrings;
// Names the earlier track whose blocks a track shares, or holds -1 when it has its own. Both index
// and value count as p * 5 + t, unlike KnTrackStrings. It must be filled with -1 before use,
// because 0 would mean sharing with the first track of the first composer.
std::array<std::int16_t, kKnTrackStringCount> KnTrackShareMap{};
// A value other than 0 makes equal tracks share their blocks even while Compressed is off; the
// fixed places of the first blocks then remain.
std::uint8_t CompressionLevel = 0;
// Has to be set before SaveComposer runs: at 0, the value after a reset, every set is too large.
std::int64_t KnTargetFreeBytes = 0;
// Becomes -1 when the user turns down a style program area that is too large.
std::int16_t StyleProgramBlockCount = 0;
// For each composer and track, four bytes for each of eight bars: block number low and high,
// offset in the block, and 0. Only the first 12 composers and 32 bytes of a track are used.
std::array<std::array<std::array<std::uint8_t, 33>, 6>, 13> KnBarPointers{};

namespace {

constexpr std::uint8_t kInUse = 128;
constexpr std::uint8_t kFence = 135;

std::uint8_t& Row(int column, int row) { return ComposerParaTable.At(column, row); }

// Testing the last row is enough to know that the whole column can be read.
bool HasColumn(int column) { return column >= 0 && ComposerParaTable.Contains(column, kKnComposerRows - 1); }

// Counts at least one composer per slot, so the product stays usable while KnComposersPerSlot is
// 0.
int FirstColumn() { return static_cast<int>(CurrentStyleSlot) * std::max<int>(KnComposersPerSlot, 1); }

int SlotOf(int p) { return FirstColumn() + MapKnComposerToSlot(p, DestinationModel); }

// Several KN2000 types fall together into one KN1000 type, so the way back is not unique; a type
// not listed becomes 0.
std::uint8_t MapKn2000TypeToKn1000(std::uint8_t v) {
    switch (v) {
    case 1: case 5: case 6: case 12: case 15: return 1;
    case 2: case 11: return 2;
    case 3: case 7: case 10: return 3;
    case 4: case 13: return 4;
    default: return 0;
    }
}

// Only grows a buffer, with zeros, and never cuts it. Growing can move the data, so a pointer into
// the buffer must be taken after the call, as the block writers do.
void EnsureBytes(std::vector<std::uint8_t>& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.resize(size, 0);
}

// One block of a chain: in use, its links and its payload.
void WriteChainBlock(std::vector<std::uint8_t>& data, const KnWriterModel& m, std::int32_t b, std::int32_t previous,
                     std::int32_t next, const std::uint8_t* payload) {
    const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(m.blockBytes);
    EnsureBytes(data, at + static_cast<std::size_t>(m.blockBytes));
    std::uint8_t* block = &data[at];
    block[0] = kInUse;
    // A KN1000 block has one byte for each link, the others two with the low byte first; 255 in
    // each byte means no link. The parts fill the block exactly: 4 + 91 + 1 = 96 here, 6 + 249 + 1
    // = 256 for the others.
    if (m.model == kKn1000) {
        block[1] = static_cast<std::uint8_t>(previous < 0 ? 255 : previous & 255);
        block[2] = static_cast<std::uint8_t>(next < 0 ? 255 : next & 255);
        block[3] = kFence;
        std::copy_n(payload, m.payload, block + 4);
    } else {
        block[1] = static_cast<std::uint8_t>(previous < 0 ? 255 : previous & 255);
        block[2] = static_cast<std::uint8_t>(previous < 0 ? 255 : (previous >> 8) & 255);
        block[3] = static_cast<std::uint8_t>(next < 0 ? 255 : next & 255);
        block[4] = static_cast<std::uint8_t>(next < 0 ? 255 : (next >> 8) & 255);
        block[5] = kFence;
        std::copy_n(payload, m.payload, block + 6);
    }
    block[m.blockBytes - 1] = kFence;
}

// Writes only the first byte, empty links and the two fences. The payload is not touched, so the
// buffer has to be zeroed beforehand for a free block to be empty.
void WriteFreeBlock(std::vector<std::uint8_t>& data, const KnWriterModel& m, std::int32_t b, std::uint8_t first) {
    const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(m.blockBytes);
    EnsureBytes(data, at + static_cast<std::size_t>(m.blockBytes));
    std::uint8_t* block = &data[at];
    block[0] = first;
    const int links = m.model == kKn1000 ? 2 : 4;
    std::fill_n(block + 1, links, std::uint8_t{255});
    block[1 + links] = kFence;
    block[m.blockBytes - 1] = kFence;
}

// Whether rows 0-95 of a column, read as text, hold 32 blanks in a row.
bool HoldsBlankRun(int s) {
    // The count starts again at every other byte, so only an unbroken run counts. A blank name by
    // itself is 16 rows and does not reach 32.
    int run = 0;
    for (int r = 0; r < kKnComposerRows; ++r) {
        run = Row(s, r) == ' ' ? run + 1 : 0;
        if (run >= 32) return true;
    }
    return false;
}

// Block 300 with offset 6 is stored as 44, 1, 6, 0.
void SetBarPointer(int p, int t, int m, std::int32_t b, std::uint8_t offset) {
    auto& entry = KnBarPointers[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)];
    entry[static_cast<std::size_t>(4 * m)] = static_cast<std::uint8_t>(b & 255);
    entry[static_cast<std::size_t>(4 * m + 1)] = static_cast<std::uint8_t>((b >> 8) & 255);
    entry[static_cast<std::size_t>(4 * m + 2)] = offset;
    entry[static_cast<std::size_t>(4 * m + 3)] = 0;
}

// Encodes every track of every composer into KnTrackStrings.
void EncodeComposersOf(const KnWriterModel& m) {
    for (int p = 0; p < m.composers; ++p) {
        const int s = SlotOf(p);
        // A composer without a column is passed over, and its strings keep what they held before.
        if (!HasColumn(s)) continue;
        // Such a column holds no usable parameters. It takes those of the bank's first composer
        // and the name "(Clear)", so that a valid record can be written for it.
        if (HoldsBlankRun(s)) {
            CopyComposerParas(FirstColumn(), s);
            const std::string clear = "(Clear)      ";
            for (std::size_t i = 0; i < clear.size(); ++i) Row(s, kKnRowName + static_cast<int>(i)) = static_cast<std::uint8_t>(clear[i]);
        }
        // A composer longer than the keyboard holds keeps its first bars (the style too).
        FitKnComposerLength(s);
        // Read only after the fitting above, which may have changed the bar row.
        const int bars = Row(s, kKnRowBars) + 1;
        const std::int32_t quarters = KnColumnBarTicks(s) / 96;
        // The end is counted at 192 ticks a quarter, twice the 96 of KnColumnBarTicks. Two bars of
        // four quarters end at 2 * 4 * 192 = 1536. It is set before this composer's tracks are
        // encoded.
        KnTrackEndTicks = bars * quarters * 192;
        for (int t = 0; t < 5; ++t) {
            std::vector<std::uint8_t>& string = KnTrackStrings[static_cast<std::size_t>(p + 30 * t)];
            string.assign(static_cast<std::size_t>(m.payload), 0);
            // A track with a single event counts as empty, just as in the length calculation of
            // WriteKnComposerParts.
            const bool empty = !StyleHeaders.Contains(s, t) || StyleHeaders(s, t).EventCount <= 1;
            // A track that writes no note reads back empty: it gets the empty track's filler
            // so that the next save writes the same bytes.
            if (empty || EncodeKnComposerTrack(s, t, string, false, m.payload) == 0)
                string = KnEmptyTrackFiller(bars * quarters, m.payload);
        }
    }
}

}  // namespace

// Brings the writer back to its starting state, so that nothing of one style's save reaches the
// next.
void ResetKnWriterState() {
    KnRecordBuffer.clear();
    ComposerNoteData2.clear();
    for (auto& string : KnTrackStrings) string.clear();
    KnTrackShareMap.fill(-1);
    CompressionLevel = 0;
    KnCuts.clear();
    KnTargetFreeBytes = 0;
    StyleProgramBlockCount = 0;
    for (auto& composer : KnBarPointers)
        for (auto& track : composer) track.fill(0);
    KnTrackEndTicks = 0;
    ResetTrackParaRecord(KnEncodeParas);
    // Until a template is loaded again, WriteKnStyleName fills the memory sound record with zeros
    // around the name.
    MemorySoundTemplate.clear();
    LastKnSetSaved = false;
}

// Gives the measures of a model's composer file; any model not listed is treated as a KN5000. The
// values depend on each other: fixed is header + 96 * composers + afterRecords, for the KN1000 80
// + 960 + 16 = 1056, and payload is what a block has left after its links and fences. A change to
// one needs the others checked.
KnWriterModel KnWriterModelOf(std::uint8_t model) {
    switch (model) {
    case kKn1000: return {kKn1000, 10, 80, 16, 96, 91, 181, 1056, 5120};
    case kKn2000: return {kKn2000, 20, 96, 32, 256, 249, 232, 2048, 16384};
    case kKn3000: return {kKn3000, 30, 96, 2144, 256, 249, 340, 5120, 73728};
    default: return {kKn5000, 30, 96, 2144, 256, 249, 340, 5120, 130800};
    }
}

void EncodeKnComposers() { EncodeComposersOf(KnWriterModelOf(DestinationModel)); }

int KnComposerSlot(int filePosition) { return SlotOf(filePosition); }

// Halves the model's bar length, which gives 96 ticks a quarter; callers divide by 96 to get the
// quarters in a bar. A missing column gives 0.
std::int32_t KnColumnBarTicks(int column) {
    if (!HasColumn(column)) return 0;
    return KnBarTicks(Row(column, kKnRowTimeSignature)) / 2;
}

// Turns a position in the file into the place of its column within the bank. On a KN2000 file
// position 6 reads column 10 and position 12 column 6. Each table holds every number once, so no
// composer is written twice or left out. The KN1000, and positions beyond a table, keep their
// number.
std::uint8_t MapKnComposerToSlot(int p, std::uint8_t model) {
    static constexpr std::array<std::uint8_t, 20> kKn2000Order = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 6, 7, 8, 9, 16, 17, 18, 19};
    static constexpr std::array<std::uint8_t, 30> kNewest = {0,  1,  2,  3,  10, 11, 12, 13, 20, 21, 22, 23, 4,  5,  6,
                                                             7,  8,  9,  14, 15, 16, 17, 18, 19, 24, 25, 26, 27, 28, 29};
    if (p < 0) return 0;
    if (model == kKn2000 && p < 20) return kKn2000Order[static_cast<std::size_t>(p)];
    if ((model == kKn3000 || model == kKn5000) && p < 30) return kNewest[static_cast<std::size_t>(p)];
    return static_cast<std::uint8_t>(p);
}

// Rewrites longer bars as more bars of the shortest time signature in the set, keeping the total
// length. It does nothing at all when one of the columns is missing or has a code outside 4 to 11.
void UnifyKnTimeSignatures() {
    const int first = FirstColumn();
    const int count = std::min<int>(DestinationPartCount, 10);
    std::uint8_t a = 255;
    for (int i = 0; i < count; ++i) {
        if (!HasColumn(first + i)) return;
        const std::uint8_t code = Row(first + i, kKnRowTimeSignature);
        if (code < 4 || code > 11) return;
        a = std::min(a, code);
    }
    // Still 255 when there were no parts to look at.
    if (a == 255) return;
    for (int i = 0; i < count; ++i) {
        const int s = first + i;
        const std::uint8_t code = Row(s, kKnRowTimeSignature);
        // A code equal to the smallest, or just one above it, stays as it is.
        if (code - a <= 1) continue;
        // The code less 3 is the bar length in this count. With a = 5, a column with code 7 and 2
        // bars has q = 4 * 2 = 8, and 8 / 2 gives 4 bars, stored as 3. A total that does not
        // divide evenly, or would need more than 8 bars, leaves the column unchanged.
        const int q = (code - 3) * (Row(s, kKnRowBars) + 1);
        if (q % (a - 3) != 0) continue;
        const int bars = q / (a - 3);
        if (bars > 8) continue;
        Row(s, kKnRowTimeSignature) = a;
        Row(s, kKnRowBars) = static_cast<std::uint8_t>(bars - 1);
    }
}

// Counts the blocks the encoded tracks take and, when compression is on, first works out which of
// them can share. It fills KnTrackShareMap as a side effect, and BuildKnComposerBlocks relies on
// that.
std::int32_t CountKnComposerBlocks(int /*bank*/, std::int32_t payload, std::int32_t /*limit*/) {
    const int composers = KnWriterModelOf(DestinationModel).composers;
    const int tracks = 5 * composers;
    std::fill_n(KnTrackShareMap.begin(), std::min<std::size_t>(static_cast<std::size_t>(tracks), KnTrackShareMap.size()),
                std::int16_t{-1});
    const auto string = [](int p, int t) -> const std::vector<std::uint8_t>& {
        return KnTrackStrings[static_cast<std::size_t>(p + 30 * t)];
    };
    if (CompressionLevel != 0 || Compressed != 0) {
        for (int i = 0; i < composers; ++i) {
            for (int j = 0; j < 5; ++j) {
                // A track that already shares is never taken as a source. Each share therefore
                // points straight at a track with its own blocks, and always at an earlier one,
                // whose record rows are already written when the layout needs them.
                if (KnTrackShareMap[static_cast<std::size_t>(i * 5 + j)] >= 0) continue;
                for (int d = i; d < composers; ++d) {
                    for (int l = 0; l < 5; ++l) {
                        // Within the same composer only the tracks behind j are compared, which
                        // keeps a track from sharing with itself.
                        if (d == i && l <= j) continue;
                        if (KnTrackShareMap[static_cast<std::size_t>(d * 5 + l)] >= 0) continue;
                        if (string(d, l) == string(i, j)) KnTrackShareMap[static_cast<std::size_t>(d * 5 + l)] = static_cast<std::int16_t>(i * 5 + j);
                    }
                }
            }
        }
    }
    std::int32_t sum = 0;
    if (payload <= 0) return 0;
    // Only tracks with their own data count. Strings are whole payloads long, so one of 498 bytes
    // takes 498 / 249 = 2 blocks.
    for (int i = 0; i < composers; ++i)
        for (int j = 0; j < 5; ++j)
            if (KnTrackShareMap[static_cast<std::size_t>(i * 5 + j)] < 0)
                sum += static_cast<std::int32_t>(string(i, j).size()) / payload;
    return sum;
}

// Encodes once, then lays out the blocks, a second time with compression if the first does not
// fit. Returns the number of blocks used, or -1 when the set is refused. It also fills the
// first-block rows of the columns, KnRecordBuffer and, for the newest models, the bar pointers.
std::int16_t BuildKnComposerBlocks() {
    const KnWriterModel m = KnWriterModelOf(DestinationModel);
    const bool newest = m.model == kKn3000 || m.model == kKn5000;
    // 2881 is 96 bytes for each of 30 composers and one more.
    EnsureBytes(KnRecordBuffer, 2881);
    EncodeComposersOf(m);
    while (true) {
        // Every layout starts from empty blocks: a free block keeps nothing of a layout that
        // did not fit, so that the set saved after the compression question is the set a
        // second save of it writes.
        ComposerNoteData.assign(static_cast<std::size_t>(std::max(ComposerNoteDataSize, 131072)) + 1, 0);
        KnTrackShareMap.fill(-1);
        // A style that does not fit even compressed is refused (the compression said so).
        if (Compressed != 0 && CountKnComposerBlocks(0, m.payload, m.limit) > m.limit &&
            !SetTechnicsCompression(-1, m.limit))
            return -1;
        // Counted again for the share map, because the compression step above may have run after
        // the earlier count.
        if (Compressed != 0 || CompressionLevel != 0) CountKnComposerBlocks(0, m.payload, m.limit);
        // f is the next free block. Without compression each track's first block has a fixed
        // place, p * 5 + t, so continuation blocks start behind them, at 50 for the KN1000. With
        // compression all blocks simply follow each other from 0.
        std::int32_t f = Compressed != 0 ? 0 : m.composers * 5;
        for (auto& composer : KnBarPointers)
            for (auto& track : composer) track.fill(0);
        for (int p = 0; p < m.composers; ++p) {
            const int s = SlotOf(p);
            if (!HasColumn(s)) continue;
            // Rows 2 and 3 belong to none of the tracks: track 0 uses rows 0 and 1, track 1 starts
            // at row 4.
            Row(s, 2) = 0;
            Row(s, 3) = 0;
            const std::int32_t quarters = KnColumnBarTicks(s) / 96;
            for (int t = 0; t < 5; ++t) {
                const int r = t == 0 ? 0 : 2 * (t + 1);
                const std::int16_t share = KnTrackShareMap[static_cast<std::size_t>(p * 5 + t)];
                // A sharing track writes no blocks. It takes over the first block number and, for
                // the first 12 composers, the bar pointers of its source.
                if (share >= 0) {
                    const int q = share / 5;
                    const int u = share % 5;
                    const int ru = u == 0 ? 0 : 2 * (u + 1);
                    const int qs = SlotOf(q);
                    if (HasColumn(qs)) {
                        Row(s, r) = Row(qs, ru);
                        Row(s, r + 1) = Row(qs, ru + 1);
                    }
                    if (p < 12 && q < 12)
                        KnBarPointers[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)] =
                            KnBarPointers[static_cast<std::size_t>(q)][static_cast<std::size_t>(u)];
                    continue;
                }
                const std::vector<std::uint8_t>& string = KnTrackStrings[static_cast<std::size_t>(p + 30 * t)];
                const bool compressed = Compressed != 0;
                std::int32_t b = compressed ? f : p * 5 + t;
                const bool pointers = newest && p < 12;
                // Starts with all eight bars pointing at the first payload byte of the track, so
                // bars the data never reaches still hold a valid place.
                if (pointers)
                    for (int bar = 0; bar < 8; ++bar) SetBarPointer(p, t, bar, b, 6);
                std::int32_t steps = 0;
                int barIndex = 0;
                bool pending = false;
                // At least one block, so that each track has a start to point to; the padded copy
                // covers a string shorter than that.
                const std::int32_t n = std::max<std::int32_t>(1, static_cast<std::int32_t>(string.size()) / m.payload);
                std::vector<std::uint8_t> padded(static_cast<std::size_t>(n * m.payload), 0);
                std::copy_n(string.begin(), std::min(string.size(), padded.size()), padded.begin());
                for (std::int32_t k = 1; k <= n; ++k) {
                    const std::uint8_t* payload = &padded[static_cast<std::size_t>((k - 1) * m.payload)];
                    std::int32_t previous = -1;
                    if (k == 1) {
                        Row(s, r) = static_cast<std::uint8_t>(b & 255);
                        Row(s, r + 1) = static_cast<std::uint8_t>((b >> 8) & 255);
                    } else {
                        // The second block of an uncompressed track follows the fixed first block,
                        // not its neighbour by number.
                        previous = k == 2 && !compressed ? p * 5 + t : b - 1;
                    }
                    std::int32_t next = -1;
                    std::int32_t after = b;
                    if (k == n) {
                        // A track of one block sits in its fixed place and takes nothing from the
                        // free blocks. With f = 50, an uncompressed track 1 of three blocks goes
                        // to 1, 50 and 51, and f ends at 52.
                        if (!(n == 1 && !compressed)) ++f;
                    } else if (k == 1 && !compressed) {
                        next = f;
                        after = f;
                    } else {
                        next = b + 1;
                        after = b + 1;
                        ++f;
                    }
                    WriteChainBlock(ComposerNoteData, m, b, previous, next, payload);
                    if (pointers) {
                        // Byte 129 ends a step, and as many steps as the bar has quarters end a
                        // bar. The next bar starts at the byte behind it. When the 129 is the last
                        // byte of a payload, pending carries over, so the pointer lands in the
                        // next block at offset 6.
                        for (int i = 0; i < m.payload && barIndex < 8; ++i) {
                            if (pending) {
                                SetBarPointer(p, t, barIndex, b, static_cast<std::uint8_t>(6 + i));
                                pending = false;
                            }
                            if (payload[i] == 129) {
                                ++steps;
                                if (quarters > 0 && steps % quarters == 0) {
                                    ++barIndex;
                                    pending = true;
                                }
                            }
                        }
                    }
                    b = after;
                }
            }
            // Copied after the tracks, when the rows with the first block numbers are final.
            for (int row = 0; row < kKnComposerRows; ++row) KnRecordBuffer[static_cast<std::size_t>(96 * p + row)] = Row(s, row);
        }
        // Tested only after the whole layout, since f is not known sooner. Nothing is lost,
        // because each round starts from cleared blocks.
        if (f > m.limit) {
            // Asked once: a compressed set that still takes too many blocks is refused
            // rather than asked about again and again.
            if (Compressed != 0) {
                ShowMessage(48, MessageTexts[57] + KnTooBigText(f, m.limit));
                return -1;
            }
            const std::int16_t answer = ShowMessage(64,
                                                    MessageTexts[20] + std::to_string(f) + " (max. " + std::to_string(m.limit) +
                                                        ")" + MessageTexts[21],
                                                    2, MessageTexts[104]);
            // Answer 2 gives up the save. With any other the layout runs again with compression,
            // and as Compressed is then set, there is no third round.
            if (answer == 2) return -1;
            Compressed = kTrue;
            if (TechnicsHooks.UpdateMenuChecks) TechnicsHooks.UpdateMenuChecks();
            continue;
        }
        // The blocks left up to the model's limit are marked free, so the area holds valid blocks
        // throughout.
        for (std::int32_t b = f; b < m.limit; ++b) WriteFreeBlock(ComposerNoteData, m, b, 0);
        if (newest) {
            EnsureBytes(KnComposerTrailer, kKnTrailerBytes);
            // Each composer takes 160 bytes of the trailer from byte 160 on, 32 for each of its
            // five tracks.
            for (int p = 0; p < 12; ++p)
                for (int t = 0; t < 5; ++t)
                    for (int i = 0; i < 32; ++i)
                        KnComposerTrailer[static_cast<std::size_t>(160 + 160 * p + 32 * t + i)] =
                            KnBarPointers[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
        }
        return static_cast<std::int16_t>(f);
    }
}

// Rewrites one 96-byte record in place. It reads from a copy, because the shorter KN1000 layout
// overlaps the bytes still to be read.
void ConvertKnComposerRecordToKn1000(std::size_t at) {
    EnsureBytes(KnRecordBuffer, at + 96);
    std::array<std::uint8_t, 96> old{};
    std::copy_n(KnRecordBuffer.begin() + static_cast<std::ptrdiff_t>(at), 96, old.begin());
    std::array<std::uint8_t, 96> rec{};
    // Keeps only the low byte of each first block number. That is enough here, as a KN1000 set has
    // at most 181 blocks.
    for (int i = 0; i < 6; ++i) rec[static_cast<std::size_t>(i)] = old[static_cast<std::size_t>(2 * i)];
    rec[6] = old[12];
    rec[7] = old[13];
    rec[8] = old[14];
    rec[9] = old[16];
    rec[10] = old[17];
    rec[11] = MapKn2000TypeToKn1000(old[24]);
    rec[12] = rec[13] = rec[14] = rec[15] = 255;
    for (int k = 0; k < 4; ++k) {
        // Tracks shrink from eight bytes to six, and the last two are dropped: track k = 1 moves
        // from byte 40 to byte 22.
        for (int j = 0; j < 6; ++j) rec[static_cast<std::size_t>(16 + 6 * k + j)] = old[static_cast<std::size_t>(32 + 8 * k + j)];
        // The KN1000 keeps its track level on a scale of 80 where the newer models count 100;
        // reading a KN1000 record raises it by 1.25, so writing one lowers it again.
        std::uint8_t& level = rec[static_cast<std::size_t>(16 + 6 * k + 4)];
        level = static_cast<std::uint8_t>(RoundHalfEven(level * 0.8));
    }
    std::string name;
    for (int i = 0; i < 16; ++i) name += static_cast<char>(old[static_cast<std::size_t>(64 + i)]);
    // The name arrives centred, so its leading blanks must go before it is cut to 7 characters, or
    // they would use up the room. A name of blanks only becomes empty and is written as 7 blanks.
    name = name.substr(std::min(name.find_first_not_of(' '), name.size()));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (int i = 0; i < 7; ++i) rec[static_cast<std::size_t>(40 + i)] = i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]) : ' ';
    std::copy(rec.begin(), rec.end(), KnRecordBuffer.begin() + static_cast<std::ptrdiff_t>(at));
}

// Makes the records ready for the file and returns the number of blocks, or -1. The changes after
// the block layout are made in KnRecordBuffer only; the composer columns keep their own names and
// sounds.
std::int16_t PrepareKnComposerRecords() {
    const KnWriterModel m = KnWriterModelOf(DestinationModel);
    // Has to come before the blocks are built, because encoding goes by the time signature and bar
    // rows.
    if (m.model == kKn5000 || KnComposerLayout[0] == 1) UnifyKnTimeSignatures();
    const std::int16_t n = BuildKnComposerBlocks();
    if (n < 0) return -1;
    const int width = std::clamp<int>(StyleNameLength, 0, 16);
    for (int p = 0; p < m.composers; ++p) {
        const std::size_t at = static_cast<std::size_t>(96 * p);
        std::uint8_t* rec = &KnRecordBuffer[at];
        std::string name;
        for (int i = 0; i < width; ++i) name += static_cast<char>(rec[64 + i]);
        // Centres the name within the width the model shows; the rest of the 16 bytes is filled
        // with blanks.
        std::string centred = CenterText(name, width);
        centred.resize(16, ' ');
        std::copy(centred.begin(), centred.end(), rec + 64);
        for (int t = 1; t <= 4; ++t) {
            std::uint8_t* track = rec + 24 + 8 * t;
            // For a memory sound, number 128 and up, the second byte is replaced by 128: number
            // 130 becomes 130 + 256 * 128 = 32898. The mask with 127 on the way back removes that
            // mark again.
            std::int32_t sound = track[0] + 256 * (track[0] >= 128 ? 128 : track[1]);
            const std::int32_t result = TranslateTechnicsSound(sound, DestinationModel, DestinationModel);
            track[0] = static_cast<std::uint8_t>(result & 255);
            track[1] = static_cast<std::uint8_t>((result >> 8) & 127);
            if (CompParasToStandard != 0 && !ConvertedFromOtherMaker) {
                // Read after the translation, because the flag belongs to the new sound number and
                // bank.
                track[3] = GetKnSoundFlag(track[0], track[1]);
                track[4] = m.model == kKn1000 ? 64 : 80;
                track[5] = 7;
            }
            if (m.model == kKn1000 || m.model == kKn2000) track[2] = 64;
            else if (m.model == kKn3000) track[2] = 0;
            else if (SourceModel <= kKn1500) track[2] = t == 2 ? 12 : t == 3 ? 116 : 64;
        }
        // Comes last, since the steps above expect the name at byte 64 and the tracks at byte 32
        // on.
        if (m.model == kKn1000) ConvertKnComposerRecordToKn1000(at);
    }
    return n;
}

// Saves the composer file of a set and returns true only when the whole length was written.
// Everything that can refuse the save, from the block limit to the free space, is settled before
// the old files are removed.
bool SaveComposer(const std::string& /*extension*/) {
    CurrentFileName = ChooseKnSetNumber();
    if (CurrentFileName == "NOFILE" || CurrentFileName.empty()) return false;
    ShowStatus(161);
    Host().feedback->SetMousePointer(11);
    const KnWriterModel m = KnWriterModelOf(DestinationModel);
    const std::int64_t others = static_cast<std::int64_t>(std::max(SequenceDataLength, 0)) + m.others;
    // The cuts the compression makes in this save are recorded afresh.
    std::erase_if(KnCuts, [](const KnCut& cut) { return cut.why == KnCut::Why::Memory; });
    const std::int16_t n = PrepareKnComposerRecords();
    // Called before the result is tested, so the user hears about shortened composers even when
    // the set is refused.
    TellKnComposerBarsCuts();
    if (n < 0) return false;
    // Rounds up to whole kilobytes. 60 blocks on a KN1000 need 1056 + 60 * 96 = 6816 bytes, which
    // makes 7168.
    const std::int32_t length = (m.fixed + n * m.blockBytes + 1023) / 1024 * 1024;
    if (m.model != kKn1000) {
        // The header holds the length twice, low byte first: in units of 256 less 20, and in units
        // of 16. A length of 44032 gives 152 for bytes 42 and 43, and 2752, stored as 192 and 10,
        // for bytes 46 and 47.
        const std::int32_t v = length / 256 - 20;
        KnFileHeader[42] = static_cast<std::uint8_t>(v & 255);
        KnFileHeader[43] = static_cast<std::uint8_t>((v / 256) & 255);
        KnFileHeader[46] = static_cast<std::uint8_t>((length / 16) & 255);
        KnFileHeader[47] = static_cast<std::uint8_t>((length / 16 / 256) & 255);
    }
    std::int64_t total = others + length;
    if (m.model == kKn3000 || m.model == kKn5000) {
        const std::int16_t k = BuildStyleProgramBlocks();
        StyleProgramBlockCount = k;
        // Adds the size of the style program file. With 39 blocks on a KN3000 that is 256 + 9984 =
        // 10240, plus 1024. A refused area gives -1 and adds nothing, and the save goes on.
        if (k >= 0) total += ((m.model == kKn5000 ? 768 : 256) + 256 * k) / 1024 * 1024 + 1024;
    }
    // Tested before the old set is removed, so a lack of space leaves it in place.
    if (KnTargetFreeBytes < total) {
        ShowMessage(48, MessageTexts[66] + " (" + std::to_string(KnTargetFreeBytes - total) + " Bytes)");
        Host().feedback->SetMousePointer(0);
        return false;
    }
    if (!RemoveKnSetFiles(CurrentFileName)) {
        ShowMessage(16, MessageTexts[34], 0, MessageArg(), "Remove Files");
        Host().feedback->SetMousePointer(0);
        return false;
    }
    SaveBuffer.assign(static_cast<std::size_t>(length) + 1025, 0);
    std::size_t at = 0;
    std::copy_n(KnFileHeader.begin(), m.header, SaveBuffer.begin());
    at += static_cast<std::size_t>(m.header);
    std::copy_n(KnRecordBuffer.begin(), 96 * m.composers, SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at));
    at += static_cast<std::size_t>(96 * m.composers);
    if (m.model == kKn1000 || m.model == kKn2000) {
        // The empty pattern behind the records: in use, no links, one bar of steps, the end.
        const std::size_t a = m.model == kKn1000 ? 2 : 4;
        const std::size_t b = m.model == kKn1000 ? 4 : 8;
        const std::size_t c = m.model == kKn1000 ? 6 : 16;
        std::vector<std::uint8_t> empty{kInUse};
        empty.insert(empty.end(), a, 255);
        empty.push_back(kFence);
        empty.insert(empty.end(), b, 129);
        empty.push_back(131);
        empty.insert(empty.end(), c, 0);
        empty.push_back(kFence);
        std::copy(empty.begin(), empty.end(), SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        EnsureBytes(KnComposerTrailer, kKnTrailerBytes);
        std::copy_n(KnComposerTrailer.begin(), kKnTrailerBytes, SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
    at += static_cast<std::size_t>(m.afterRecords);
    // The note area includes the bytes added by the rounding, so it can be longer than the used
    // blocks. The buffer is grown first, so that the copy does not read past its end.
    const std::size_t noteArea = static_cast<std::size_t>(length - m.fixed);
    EnsureBytes(ComposerNoteData, noteArea);
    std::copy_n(ComposerNoteData.begin(), noteArea, SaveBuffer.begin() + static_cast<std::ptrdiff_t>(at));
    return SaveMemoryToFile(KnSaveTarget(CurrentFileName), length) == length;
}

// Encodes the style programs of the current slot into chained blocks in ComposerNoteData2. Returns
// their number, or -1 when the user declines an area over the limit. The KN5000 block measures
// serve the KN3000 too, as both use blocks of 256 bytes with a payload of 249.
std::int16_t BuildStyleProgramBlocks() {
    const KnWriterModel m = KnWriterModelOf(kKn5000);
    ComposerNoteData2.assign(32001, 0);
    std::int32_t b = 0;
    const int count = KnStyleProgramCount;
    for (int c = 0; c < count; ++c) {
        std::vector<std::uint8_t> string(249, 0);
        // Each style slot owns 12 rows of StyleProgramTable, so program 3 of slot 1 is row 15.
        const int program = 12 * static_cast<int>(CurrentStyleSlot) + c;
        EncodeKnComposerTrack(program, 0, string, true, 249);
        const std::int32_t n = std::max<std::int32_t>(1, static_cast<std::int32_t>(string.size()) / 249);
        const std::size_t row = static_cast<std::size_t>(program);
        if (StyleProgramTable.size() <= row) StyleProgramTable.resize(row + 1);
        // Cells 11 and 12 record the program's first block, low byte first; this must happen
        // before b moves on through the chain.
        StyleProgramTable[row][11] = static_cast<std::uint8_t>(b & 255);
        StyleProgramTable[row][12] = static_cast<std::uint8_t>((b >> 8) & 255);
        for (std::int32_t k = 1; k <= n; ++k) {
            // The blocks of a program follow each other directly, so the links are simply the
            // neighbouring numbers.
            const std::int32_t previous = k == 1 ? -1 : b - 1;
            const std::int32_t next = k == n ? -1 : b + 1;
            WriteChainBlock(ComposerNoteData2, m, b, previous, next, &string[static_cast<std::size_t>((k - 1) * 249)]);
            ++b;
        }
    }
    const std::int32_t limit = DestinationModel == kKn5000 ? 57 : 39;
    if (b > limit) {
        const std::int16_t answer = ShowMessage(64,
                                                MessageTexts[22] + std::to_string(b) + " (max. " + std::to_string(limit) + ")" +
                                                    MessageTexts[21],
                                                2, 1);
        if (answer == 2) return -1;
    }
    // The unused blocks here carry the in-use mark, unlike the free blocks of the composer area,
    // which start with 0. When b is already at or over the limit, none are added.
    for (std::int32_t k = b; k < limit; ++k) WriteFreeBlock(ComposerNoteData2, m, k, kInUse);
    return static_cast<std::int16_t>(b);
}

}  // namespace qv
