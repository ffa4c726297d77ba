// The block converter: every track of a song gathered from its chain, rewritten for the
// destination model and, for the KN1000 and KN2000, written back as fresh chains. Also the
// preparations it runs first (the panel recalls of the control track, the KN1000 track
// assignment), Sequencer Expand Mode of long KN1000 songs, and the in-place conversion of
// songs between the newer models.
#include <algorithm>
#include <cmath>

#include "common/message_box.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Part-to-track-type table of a panel's 16 part entries.
constexpr std::uint8_t kPartTrackTypes[16] = {0, 2, 1, 11, 8, 9, 10, 3, 4, 5, 6, 7, 17, 18, 19, 12};

// The low byte comes first. A position without two bytes left reads as 0, which the code that
// counts blocks from 1 takes as no block.
std::uint16_t Word(const Bytes& a, std::size_t at) { return at + 1 < a.size() ? static_cast<std::uint16_t>(a[at] | (a[at + 1] << 8)) : 0; }

// Copies all n bytes or none: a range that leaves either vector is skipped without a message.
void Copy(const Bytes& from, std::size_t fromAt, Bytes& to, std::size_t toAt, std::size_t n) {
    if (fromAt + n > from.size() || toAt + n > to.size()) return;
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(fromAt), n, to.begin() + static_cast<std::ptrdiff_t>(toAt));
}

// The last record of a list is a blank end mark. The new record takes its place and a fresh blank
// follows, so n changes make n + 1 records.
void AddRecord(std::vector<KnSoundChange>& list, const KnSoundChange& record) {
    if (list.empty()) list.push_back({});
    list.back() = record;
    list.push_back({});   // the end record
}

// Shows the track and, in hex, the word behind its directory flag, which is the number of the
// chain's first block. The caller restores the header first, so the word is the one from before
// the conversion.
void SequenceError(int track) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(Word(SongHeaderMemory, KnDirectoryAt(0, track) + 1)));
    ShowMessage(48, std::to_string(track) + " " + hex + " Sequence Data Error! |The song of this file is not taken.");
}

// The part entry i of panel m in the panel memory image, by destination layout.
std::size_t PartEntry(std::uint8_t model, std::size_t m, std::size_t i) {
    // Each layout is a base, a panel size and an entry size. For the KN2000, panel 2, part 3, that
    // is 1088 + 672 + 36 = 1796.
    switch (model) {
    case kKn800: return 384 + 128 * m + 12 * i;
    case kKn1000: return 416 + 128 * m + 12 * i;
    case kKn2000: return 1088 + 336 * m + 12 * i;
    case kKn3000: return 1664 + 768 * m + 24 * i;
    default: return 3844 + 960 * m + 26 * i;
    }
}

std::uint8_t Image(std::size_t at) { return at < PanelMemoryImage.size() ? PanelMemoryImage[at] : 0; }

// Writes over the composers of the current style slot, which is why ConvertKnSequenceBlocks asks
// the user before it calls this.
void ClearKnComposersForExpand() {
    Bytes& h = SongHeaderMemory;
    h[258] = 17;
    h[281] = 41;
    h[282] = 144;
    h[283] = 11;
    PanelMemoryImage[2] = 17;
    PanelMemoryImage[23] = 24;
    PanelMemoryImage[25] = 41;
    KnFileHeader[30] = 224;
    KnFileHeader[31] = 22;
    for (int c = 0; c < 10; ++c) {
        const int column = CurrentStyleSlot * 30 + c;
        // Row 79 is the highest one written here, so this single test covers the name rows 64 to
        // 79 and rows 12 and 13.
        if (!ComposerParaTable.Contains(column, 79)) continue;
        // The first column of the slot keeps its name; the other nine get the 16-character one.
        if (c > 0) {
            const std::string name = "Clear           ";
            for (int i = 0; i < 16; ++i) ComposerParaTable.At(column, 64 + i) = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
        }
        ComposerParaTable.At(column, 12) = 7;
        ComposerParaTable.At(column, 13) = 0;
    }
    for (std::uint8_t t = 0; t < 15; ++t) ClearStyleTrack(0, t);
}

// Finds how many bars fit when tracks 0 to 6 and the fade track share the 185 blocks of Sequencer
// Expand Mode. Row `bar` of the work area gives, for each of the seven tracks, the blocks needed
// up to that bar, as the first pass left them.
std::int32_t GetExpandSongBars() {
    // The first pass changed the track directories in the header. The second pass gathers from the
    // source chains again, so the directories must point at them as before.
    Copy(SongHeaderCopy, 0, SongHeaderMemory, 0, 1024);
    const std::int32_t n = DestinationTimeSignature.Numerator;
    std::int32_t previous[7] = {};
    std::int32_t bar = 1;
    for (;; ++bar) {
        const std::size_t row = static_cast<std::size_t>(bar) * 8;
        if (row + 6 >= SequencerWorkArea.size()) break;
        std::int32_t sum = 0;
        for (std::size_t t = 0; t < 7; ++t) {
            std::int32_t v = SequencerWorkArea[row + t];
            // A zero means that nothing was noted for the track in this bar, so its last count
            // still holds.
            if (v == 0) v = previous[t];
            previous[t] = v;
            sum += v;
        }
        // The fade track takes (n * bar + 85) / 251 + 1 of the 185 blocks. With n = 4 and bar 100
        // that is 485 / 251 + 1 = 2, which leaves 183 for the other seven. A sum of 0 means no
        // track has a count yet, and ends the search too.
        if (sum == 0 || sum > 184 - (n * bar + 85) / 251) break;
    }
    // The loop stops at the first bar that does not fit, so the bar before it is the last one to
    // keep.
    return bar - 1;
}

// The generated track 7 of a shortened song: a fade of its last bars.
bool GenerateFadeTrack(Bytes& stream, std::int32_t& blocks) {
    const std::int32_t n = DestinationTimeSignature.Numerator;
    const std::int32_t body = n * SequenceState.SongBars;
    // The first fade step is written at body - 12, which must not be negative.
    if (body < 12) return false;
    // The twelve steps use 72 of the 86 extra bytes: each is seven bytes long, but its closing 129
    // is already counted in body.
    const std::size_t length = static_cast<std::size_t>(body + 86);
    // Whatever is not overwritten below stays 129, the code that moves time on by 96 units.
    stream.assign(length, 129);
    stream[0] = 211;
    stream[1] = 0;
    stream[2] = 125;
    for (std::int32_t i = 0; i < 12; ++i) {
        // The value falls from 120 to 5, since 120 - 10.49 * 11 = 4.61 is rounded; the second
        // value of each step, 5 lower, falls from 115 to 0.
        const std::int32_t v = static_cast<std::int32_t>(std::nearbyint(120 - 10.49 * i));
        const std::size_t at = static_cast<std::size_t>(body + 7 * i - 12);
        const std::uint8_t bytes[7] = {211, 10, static_cast<std::uint8_t>(v), 211, 58, static_cast<std::uint8_t>(std::max(v - 5, 0)), 129};
        std::copy_n(bytes, 7, stream.begin() + static_cast<std::ptrdiff_t>(at));
    }
    stream[length - 8] = 134;
    stream[length - 7] = 0;
    stream[length - 5] = 211;
    stream[length - 4] = 0;
    stream[length - 3] = 125;
    stream[length - 1] = 130;
    // Track 7 gets type 15, the control track's type, and bit 7 of the presence mask is the bit of
    // track 7.
    SongHeaderMemory[39] = 15;
    SongHeaderMemory[30] |= 0x80;
    // Rounds up to whole blocks, the unit the chain writer counts in: 486 bytes are 485 / 251 + 1
    // = 2 blocks. The rest of the last block is filled with zeros.
    blocks = static_cast<std::int32_t>((length - 1) / kKnSeqPayloadBytes + 1);
    stream.resize(static_cast<std::size_t>(blocks) * kKnSeqPayloadBytes, 0);
    return true;
}

}  // namespace

void DropKnSong() {
    // The same smallest size that ConvertKnSequenceBlocks gives a short song: 1024 bytes and one
    // more.
    SequenceDataBuffer.assign(1025, 0);
    SequenceDataLength = 1024;
    for (std::size_t s = 0; s < 10; ++s) {
        // The song headers lie 2048 bytes apart. The directory flags and the mask at bytes 30 and
        // 31 are cleared together, because AssignKn1000SongTracks takes a track as present when
        // both say so.
        for (int t = 0; t < 16; ++t) MarkKnTrackAbsent(SongHeaderMemory, s, t);
        SongHeaderMemory[2048 * s + 30] = SongHeaderMemory[2048 * s + 31] = 0;
        SongHeaderMemory[2048 * s + 200] = SongHeaderMemory[2048 * s + 201] = 0;
    }
}

// A recalled panel changes the sounds of its parts without sound change events of their own. Each
// part entry of the panel therefore becomes a record in KnSoundChangeList, next to the records of
// the real sound change events. The walk follows the stream, and `counter` holds the time at the
// start of the current 96-unit step.
void ConvertSongPanelRecalls(std::int32_t length) {
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    Bytes& in = SequenceWorkCopy;
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(length, 0)), in.size());
    // The control track is in the file model's form; a code without a length ends the walk.
    const KnStreamForm form = KnStreamFormOf(f);
    std::int32_t counter = 0;
    std::size_t p = 0;
    while (p < end) {
        const std::uint8_t code = in[p];
        const std::size_t n = static_cast<std::size_t>(KnEventLength(code, form));
        if (n == 0 || p + n > end) break;
        if (code == 129) {
            counter += 96;
        } else if (code >= 176 && code <= 191) {
            std::uint8_t* e = &in[p];
            if (d <= kKn2000 && code == 180 && e[2] == 24 && e[3] == 1 && (e[5] & 63) == 63) {
                // Panels are counted from 1. A KN5000 file uses the whole byte, the others its low
                // six bits; 0 gives m = -1, and no records are made.
                const std::int32_t a = f == kKn5000 ? e[4] : (e[4] & 63);
                const std::int32_t m = a - 1;
                const std::uint8_t flag = static_cast<std::uint8_t>(e[4] & 64);
                std::int32_t panel = m;
                if (m >= 0 && d == kKn2000 && a > 24 && f == kKn5000) {
                    // The KN2000 image has 24 panels, so higher ones of a KN5000 fold into the
                    // last eight: number 30 is m = 29, 29 & 7 = 5, panel 21, written back as 22.
                    panel = (m & 7) + 16;
                    e[4] = static_cast<std::uint8_t>(flag | (panel + 1));
                } else if (m > 7 && d == kKn1000) {
                    // The KN1000 has eight panels, so m = 10 becomes panel 2. The recall then
                    // names a new place, and both the converted panel and the file model's own
                    // copy of it have to go there. This comes before the records, which read the
                    // sounds from the new place.
                    panel = m & 7;
                    if (m <= 23) {
                        Copy(PanelMemoryImage, 416 + 128 * static_cast<std::size_t>(m), PanelMemoryImage, 416 + 128 * static_cast<std::size_t>(panel), 128);
                        const std::size_t size = f == kKn5000 ? 960 : f == kKn3000 ? 768 : 336;
                        const std::size_t base = kKnPanelCopyOffset + (f == kKn5000 ? 3648 : 0);
                        Copy(PanelMemoryImage, base + size * static_cast<std::size_t>(m), PanelMemoryImage, base + size * static_cast<std::size_t>(panel), size);
                    }
                    e[4] = static_cast<std::uint8_t>(flag | (panel + 1));
                }
                if (panel >= 0) {
                    // A file of the KN1000 or below has eight part entries in a panel, so entries
                    // past those are not read.
                    const std::size_t parts = f <= kKn1000 ? 8 : 16;
                    for (std::size_t i = 0; i < parts; ++i) {
                        const std::size_t at = PartEntry(d, static_cast<std::size_t>(panel), i);
                        // Times are doubled in this list but not in KnGroupSwitchList. The bank is
                        // the low three bits of byte 6 here, while the newer layouts below have it
                        // in byte 3.
                        AddRecord(KnSoundChangeList, {2 * (e[1] + counter), kPartTrackTypes[i], Image(at + 2), static_cast<std::uint8_t>(Image(at + 6) & 7)});
                    }
                }
            } else if (d >= kKn3000 && code == 176 && e[2] == 32 && e[3] == 1 && (e[5] & 31) == 31) {
                const std::int32_t m = (e[4] & 63) - 1;
                if (m >= 0)
                    for (std::size_t i = 0; i < 16; ++i) {
                        const std::size_t at = PartEntry(d == kKn5000 ? kKn5000 : kKn3000, static_cast<std::size_t>(m), i);
                        AddRecord(KnSoundChangeList, {2 * (e[1] + counter), kPartTrackTypes[i], Image(at + 2), Image(at + 3)});
                    }
            }
            if ((code >> 4) == 11 && e[2] == 18 && e[3] == 5) {
                // e[5] selects bits and e[4] holds their values: mask 6 with value 7 is on, with
                // value 4 it is off. An empty mask leaves the choice to bit 0 of the code.
                const bool on = (e[5] != 0 && (e[5] & e[4]) == e[5]) || (e[5] == 0 && (code & 1) != 0);
                AddRecord(KnGroupSwitchList, {e[1] + counter, 1, e[5], static_cast<std::uint8_t>(on ? 128 : 0)});
                ++SequenceState.GroupSwitchCount;
            }
        } else if (code >= 192 && code <= 207) {
            const std::uint8_t* e = &in[p];
            if (e[2] <= 14 || (e[2] >= 17 && e[2] <= 19)) {
                // Bit 0 of the code is the eighth bit of the program: code 193 with 112 is 128 +
                // 112 = 240.
                const std::int32_t program = (code & 1) * 128 + e[4];
                // The older form splits the bank between bit 2 of the code and the upper bits of
                // e[3]: code 196 with 64 gives 4 + 2 = 6.
                const std::int32_t bank = f <= kKn2000 ? (code & 4) + e[3] / 32 : e[5];
                AddRecord(KnSoundChangeList, {2 * (e[1] + counter), e[2], static_cast<std::uint8_t>(program & 255), static_cast<std::uint8_t>(bank)});
                KnTrackParameters.currentSound = program + bank;
            }
        }
        p += n;
    }
}

// Fits the song's tracks into the eight of the KN1000. First each slot of the destination header
// looks for a track that suits its type, then the tracks left over take the free slots. Reading
// from the copy matters: the directories in h are overwritten slot by slot while later slots still
// search.
void AssignKn1000SongTracks() {
    Bytes& h = SongHeaderMemory;
    const Bytes& src = SongHeaderCopy;
    const Bytes& pattern = DestinationSongHeader;
    bool has1314 = false;
    bool has16 = false;
    int counted = 0;
    for (int t = 0; t < 16; ++t) {
        if ((h[KnDirectoryAt(0, t)] & 0x80) == 0) continue;
        const std::uint8_t type = h[32 + static_cast<std::size_t>(t)];
        if (type == 13 || type == 14) has1314 = true;
        else if (type == 16) has16 = true;
        else if (type <= 11 || (type >= 17 && type <= 19)) ++counted;
    }
    // With fewer than five ordinary tracks, slot 8 is not lent to a track of type 13 or 14.
    bool type8Taken = counted < 5 && has1314;
    const std::uint16_t mask = Word(src, 30);
    bool used[16] = {};
    bool filled[8] = {};
    for (int m = 0; m < 8; ++m) {
        const std::uint8_t slot = pattern[32 + static_cast<std::size_t>(m)];
        for (int i = 0; i < 16; ++i) {
            // A track has to be flagged in its directory entry and in the mask, where bit i stands
            // for track i.
            if (used[i] || (src[KnDirectoryAt(0, i)] & 0x80) == 0 || (mask >> i & 1) == 0) continue;
            const std::uint8_t type = src[32 + static_cast<std::size_t>(i)];
            bool match = type == slot;
            // The tests that clear a match come before those that set one, so the later ones win:
            // a type 2 track still gets slot 1 when the song has a type 16 track. Changing the
            // order changes the assignment.
            if (slot == 8 && has1314) match = false;
            if (slot == 1 && has16) match = false;
            if (slot == 11 && has1314 && counted < 6) match = false;
            if (type == 12 && has16) match = false;
            if (slot == 1 && type == 2) match = true;
            if (slot == 8 && (type == 13 || type == 14) && !type8Taken) match = true;
            if ((slot == 13 || slot == 14) && (type == 13 || type == 14)) match = true;
            if (slot == 12 && type == 16) match = true;
            if (slot == 16 && type == 12 && !has16) match = true;
            if (!match) continue;
            // The three bytes are the presence flag and the number of the first block. The chain
            // itself stays where it is.
            Copy(src, KnDirectoryAt(0, i), h, KnDirectoryAt(0, m), 3);
            h[32 + static_cast<std::size_t>(m)] = type == 2 ? 1 : type;
            used[i] = true;
            filled[m] = true;
        }
        if (!filled[m]) {
            // An empty slot keeps the type of the destination header but is marked absent.
            h[32 + static_cast<std::size_t>(m)] = slot;
            MarkKnTrackAbsent(h, 0, m);
        }
    }
    std::uint8_t present = 0;
    for (int m = 0; m < 8; ++m)
        if ((h[KnDirectoryAt(0, m)] & 0x80) != 0) present = static_cast<std::uint8_t>(present | (1 << m));
    for (int t = 8; t < 16; ++t) MarkKnTrackAbsent(h, 0, t);
    // The order in which leftover tracks are given a type. A type 4 track becomes 11 when 0 and 1
    // are already in use; type 12 is kept as it is.
    static constexpr std::uint8_t kStandard[] = {0, 1, 11, 8, 9, 10};
    for (int i = 0; i < 16; ++i) {
        if (used[i] || (src[KnDirectoryAt(0, i)] & 0x80) == 0 || (mask >> i & 1) == 0) continue;
        int m = 0;
        while (m < 8 && filled[m]) ++m;
        // With all eight slots filled, the remaining tracks are left out of the song.
        if (m == 8) break;
        const std::uint8_t type = src[32 + static_cast<std::size_t>(i)];
        std::uint8_t chosen = 12;
        if (type != 12) {
            chosen = 255;
            for (std::uint8_t s : kStandard) {
                bool taken = false;
                for (int j = 0; j < 8; ++j) taken |= filled[j] && h[32 + static_cast<std::size_t>(j)] == s;
                if (!taken) {
                    chosen = s;
                    break;
                }
            }
            // Running out of types ends the whole loop, so a later track is not placed either,
            // even if a slot is free.
            if (chosen == 255) break;
        }
        Copy(src, KnDirectoryAt(0, i), h, KnDirectoryAt(0, m), 3);
        h[32 + static_cast<std::size_t>(m)] = chosen;
        used[i] = filled[m] = true;
        present = static_cast<std::uint8_t>(present | (1 << m));
    }
    // The low mask byte stands for tracks 0 to 7. The high one stands for tracks 8 to 15, which
    // are all absent now.
    h[30] = present;
    h[31] = 0;
    // The part entries of the track types the KN1000 song lacks now are not carried into its
    // header or panels: where they would belong is not known. CopyKnPartEntry builds such an
    // entry when that is settled.
}

// The entry number is the same on both sides, but the step differs: 12 bytes in the destination,
// sourceEntrySize in the source. If either range does not fit, the destination is left untouched.
void CopyKnPartEntry(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source, std::uint8_t trackType,
                     int entry, int sourceEntrySize) {
    if (entry < 0 || sourceEntrySize < 7) return;
    const std::size_t to = 12 * static_cast<std::size_t>(entry);
    const std::size_t from = static_cast<std::size_t>(sourceEntrySize) * static_cast<std::size_t>(entry);
    if (to + 12 > destination.size() || from + 7 > source.size()) return;
    const auto s = [&](std::size_t k) { return source[from + k]; };
    const auto d = [&](std::size_t k) -> std::uint8_t& { return destination[to + k]; };
    d(3) = s(3);
    d(5) = s(5) > 20 ? 128 : 0;
    // For track types above 11 just bytes 3 and 5 are set; the sound bytes keep what the
    // destination had.
    if (trackType > 11) return;
    std::int32_t program = s(2);
    // Programs from 160 on are counted lower by the file model.
    if (program >= 160) program -= (FileModel / 3) * 4 + 6;
    d(6) = s(6);
    d(4) = static_cast<std::uint8_t>(s(4) & ~0x40);
    if ((program & 128) != 0) {
        // Programs below 128 pass unchanged. From 128 on, program and bank are translated as one
        // number and split again: the low byte is the program, bits 8 to 10 the bank. The other
        // bits of byte 6 survive.
        std::int32_t sound = program + 256 * (s(6) & 7) + 32768;
        const std::int32_t moved = TranslateTechnicsSound(sound, FileModel, DestinationModel);
        program = moved & 255;
        d(6) = static_cast<std::uint8_t>((d(6) & ~7) | ((moved >> 8) & 7));
    }
    d(2) = static_cast<std::uint8_t>(program);
}

// Needs one pass, or two for a KN1000 song that is too long even for Sequencer Expand Mode; the
// second pass works with fewer bars and a fade. A failure puts header, panels and sequence data
// back, shows a message and returns false. Cancelling Expand Mode returns true with the song
// emptied.
bool ConvertKnSequenceBlocks(bool expand) {
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    // What a failed conversion puts back. The copies keep their room from one song to the next.
    static Bytes headerBefore;
    static Bytes panelsBefore;
    static Bytes dataBefore;
    headerBefore.assign(SongHeaderMemory.begin(), SongHeaderMemory.end());
    panelsBefore.assign(PanelMemoryImage.begin(), PanelMemoryImage.end());
    dataBefore.assign(SequenceDataBuffer.begin(), SequenceDataBuffer.end());
    const std::int32_t lengthBefore = SequenceDataLength;
    auto restore = [&]() {
        SongHeaderMemory = headerBefore;
        PanelMemoryImage = panelsBefore;
        SequenceDataBuffer = dataBefore;
        SequenceDataLength = lengthBefore;
    };
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(SequenceDataLength, 0)), SequenceDataBuffer.size());
    static Bytes source;
    // Both passes gather from this copy, which is cut to the stated length.
    source.assign(SequenceDataBuffer.begin(), SequenceDataBuffer.begin() + static_cast<std::ptrdiff_t>(length));
    // 185 is what the KN1000 holds in Sequencer Expand Mode; without it the limit is 136, tested
    // after the tracks are done.
    const std::int32_t maxBlocks = d == kKn1000 ? 185 : KnSequenceTotalBlocks(d);
    bool secondPass = false;
    bool asked = false;
    for (;;) {
        KnSoundChangeList.assign(1, {});
        KnGroupSwitchList.assign(1, {});
        // The bar count has to outlive the reset, because in the second pass it is the shortened
        // one.
        const std::int16_t bars = SequenceState.SongBars;
        ResetKnSequenceState(SequenceState);
        SequenceState.SongBars = bars;
        KnTrackParameters = {};
        Bytes stream;
        for (int n = 0; n < 16; ++n) {
            // The first present track of type 15 is the control track. It is read here because
            // AssignKn1000SongTracks rewrites the directories further down.
            if (SongHeaderMemory[32 + static_cast<std::size_t>(n)] != 15 || (SongHeaderMemory[KnDirectoryAt(0, n)] & 0x80) == 0) continue;
            const KnChainResult control = GatherKnTrackBlocks(n, source, SongHeaderMemory, stream);
            if (control.blocks > 0) {
                SequenceWorkCopy = stream;
                ConvertSongPanelRecalls(static_cast<std::int32_t>(stream.size()));
            }
            break;
        }
        if (f >= kKn2000 && d <= kKn1000) AssignKn1000SongTracks();
        // GetExpandSongBars reads this area after the pass, so no counts of an earlier one may
        // remain.
        std::fill(SequencerWorkArea.begin(), SequencerWorkArea.end(), 0);
        const int tracks = d >= kKn2000 ? 16 : 8;
        const bool writeChains = d <= kKn2000;
        // Every block the chain writer places is written whole, so the room is not cleared.
        static Bytes rebuilt;
        rebuilt.resize(writeChains ? static_cast<std::size_t>(maxBlocks) * kKnSeqBlockBytes : 0);
        std::int32_t used = 0;
        std::int32_t maxQuarters = 0;
        for (int t = 0; t < tracks; ++t) {
            std::int32_t blocks = 0;
            if (secondPass && t == 7 && d <= kKn1000) {
                // In the second pass the fade takes the place of track 7, whatever that track
                // held.
                if (!GenerateFadeTrack(SequenceWorkCopy, blocks)) {
                    restore();
                    ShowMessage(48, "The song is too long for the KN1000 even in Sequencer Expand Mode.");
                    return false;
                }
                SongHeaderMemory[KnDirectoryAt(0, 7)] = 128;
            } else {
                if ((SongHeaderMemory[KnDirectoryAt(0, t)] & 0x80) == 0) continue;
                const KnChainResult chain = GatherKnTrackBlocks(t, source, SongHeaderMemory, stream);
                if (!chain.ok) {
                    restore();
                    SequenceError(t);
                    return false;
                }
                if (chain.blocks == 0) continue;
                ComposerNoteData = stream;
                // The added end code gives the conversion a place to stop behind the gathered
                // events.
                ComposerNoteData.push_back(0x82);
                SequenceWorkCopy.assign(stream.size() + 2049, 0);
                blocks = ConvertKnTrackEvents(t, maxQuarters, secondPass);
                if (blocks < 0) {
                    restore();
                    ShowMessage(48, "Sequence Data Error! |The converted track " + std::to_string(t) + " does not fit.");
                    return false;
                }
            }
            // `used` runs on from track to track, so each chain starts behind the one before it.
            if (writeChains &&
                !WriteKnTrackChain(t, SequenceWorkCopy, blocks, used, rebuilt, SongHeaderMemory, maxBlocks)) {
                if (d == kKn1000 && !secondPass) {
                    used = maxBlocks + 1;   // more than even Sequencer Expand Mode holds: shorten the song
                    break;
                }
                restore();
                ShowMessage(48, "The song needs more sequence data blocks than the " + std::string(d == kKn1000 ? "KN1000" : "KN2000") + " holds.");
                return false;
            }
        }
        std::int32_t kit = 0;
        SequenceState.DrumKitOffset = static_cast<std::uint8_t>(MapTechnicsKit(kit, f, d) & 255);
        if (d == kKn2000) {
            auto fix = [](Bytes& a, std::size_t at) {
                // Bank 6 with program 240 is the first drum kit. With an offset of 3 it becomes
                // 243, and the mask 0x50 clears the bank bits.
                if (at + 6 < a.size() && (a[at + 6] & 7) == 6 && a[at + 2] == 240) {
                    a[at + 2] = static_cast<std::uint8_t>(240 + SequenceState.DrumKitOffset);
                    a[at + 6] &= 0x50;
                }
            };
            for (std::size_t n = 0; n < 16; ++n) {
                fix(SongHeaderMemory, 288 + 12 * n);
                fix(PanelMemoryImage, 32 + 12 * n);
                for (std::size_t p = 0; p < 24; ++p) fix(PanelMemoryImage, 1088 + 336 * p + 12 * n);
            }
        } else if (d == kKn1000) {
            SongHeaderMemory[505] = SequenceState.DrumKitOffset;
            PanelMemoryImage[249] = SequenceState.DrumKitOffset;
        }
        ExpandModeActive = kFalse;
        if (d >= kKn3000) return true;
        if (d == kKn1000 && used > 136) {
            // The question is put once, although the second pass can come here again.
            if (!asked) {
                asked = true;
                const std::int16_t answer = ShowMessage(0, "Sequencer Expand Mode on ! (Seq Data Blocks: " + std::to_string(used) + ")", 0, 1);
                if (answer == 2) {
                    // Cancelled: the composers stay; the song is not taken.
                    restore();
                    // Has to follow the restore, which would otherwise bring the song back.
                    DropKnSong();
                    return true;
                }
            }
            ClearKnComposersForExpand();
            ExpandModeActive = kTrue;
            SongHeaderMemory[64] = 39;
            SongHeaderMemory[65] = 209;
            if (used > 185) {
                if (secondPass) {
                    restore();
                    ShowMessage(48, "The song is too long for the KN1000 even in Sequencer Expand Mode.");
                    return false;
                }
                // Also puts the header back for the next pass. The new bar count sets the length
                // of the fade track.
                SequenceState.SongBars = static_cast<std::int16_t>(GetExpandSongBars());
                secondPass = true;
                continue;
            }
        }
        // Three blocks still give 1024 + 1 bytes, five give 1280 + 1.
        SequenceDataBuffer.assign(static_cast<std::size_t>(std::max<std::int32_t>(used * 256, 1024)) + 1, 0);
        std::copy_n(rebuilt.begin(), static_cast<std::size_t>(used) * kKnSeqBlockBytes, SequenceDataBuffer.begin());
        SetKnSequenceLength(0, used);
        (void)expand;
        return true;
    }
}

namespace {

// A sound change of a song whose panel takes GM sounds, rewritten where it lies: the code at
// `codeAt`, the program and bank bytes at `programAt` and `bankAt`.
void ConvertGmSoundChange(Bytes& data, std::size_t codeAt, std::size_t programAt, std::size_t bankAt) {
    const std::uint8_t d = DestinationModel;
    std::int32_t g = 128 * (data[codeAt] & 1) + data[programAt] + 256 * data[bankAt];
    // Bank 120 or a program from 240 on marks a drum kit, which is mapped by other tables than the
    // melodic sounds.
    if (g / 256 == 120 || g % 256 >= 240) {
        if (d == kKn5000) {
            // 120 * 256 = 30720 is a multiple of 240, so with bank 120 the remainder is the
            // program itself: program 25 gives 25.
            const std::int32_t k = MapTechnicsKit(g % 240, d, 16);
            data[programAt] = static_cast<std::uint8_t>(k & 255);
            data[bankAt] = 120;
            data[codeAt] = 0xC0;
        } else {
            const std::uint8_t k = MapGsKitToKn(static_cast<std::uint8_t>((g % 256) % 120));
            // Code 0xC1 supplies the eighth bit, so kit 3 is stored as 115 and reads as 128 + 115
            // = 243.
            data[programAt] = static_cast<std::uint8_t>(k + 112);
            data[bankAt] = 1;
            data[codeAt] = 0xC1;
        }
        return;
    }
    // Programs 128 to 239 are left as they are.
    if (g % 256 >= 128) return;
    if (d == kKn5000) {
        std::int32_t value = g;
        g = TranslateTechnicsSound(value, d, 16);
    } else {
        const std::int32_t v = MapSongGmSoundToKn(g);
        // The mapped sound has its bank from bit 12 up: 8197 is bank 2, program 5, and becomes 2 *
        // 256 + 5 = 517, the form that is split below.
        g = 256 * (v / 4096) + (v & 255);
    }
    data[programAt] = static_cast<std::uint8_t>(g & 127);
    data[bankAt] = static_cast<std::uint8_t>((g / 256) & 255);
}

}  // namespace

// Follows the chains block by block and changes panel numbers and sounds inside them. Events keep
// their length, so no block is moved or relinked.
bool ConvertKnSongsBetweenNewerModels() {
    const std::uint8_t f = FileModel;
    Bytes& data = SequenceDataBuffer;
    const std::int32_t blockCount = static_cast<std::int32_t>(std::min<std::size_t>(data.size() / kKnSeqBlockBytes, 1280));
    int converted = 0;
    for (std::size_t song = 0; song < 10; ++song) {
        bool recalls = false;
        for (int t = 0; t < 16; ++t) {
            const std::size_t dir = KnDirectoryAt(song, t);
            if (SongHeaderMemory[dir] != 128) continue;
            std::int32_t b = Word(SongHeaderMemory, dir + 1) - 1;
            // Marks the blocks this track has been through, so that a chain that links back to
            // itself comes to an end.
            std::vector<bool> passed(static_cast<std::size_t>(std::max(blockCount, 0)), false);
            if (b < 0 || b >= blockCount) continue;
            passed[static_cast<std::size_t>(b)] = true;
            std::size_t base = static_cast<std::size_t>(b) * 256;
            // Bytes 3 and 4 of a block hold the number of the next one, counted from 1; 0 becomes
            // -1 and ends the chain. Events start at byte 5.
            std::int32_t link = Word(data, base + 3) - 1;
            std::size_t p = base + 5;
            // The position of byte k of the event at p, in the next block when it crosses.
            auto at = [&](std::size_t k) -> std::size_t {
                const std::size_t off = p + k - base;
                if (off <= 255) return p + k;
                // Without a next block the result is data.size(), which the callers compare
                // against before they touch the byte.
                if (link < 0 || link >= blockCount) return data.size();
                // Offset 257 is byte 6 of the linked block, because its first five bytes are not
                // event data.
                return off - 256 + static_cast<std::size_t>(link) * 256 + 5;
            };
            for (;;) {
                const std::uint8_t code = data[p];
                if (IsKnEndCode(code)) break;
                std::size_t length = 1;
                if (code == 0x80) length = 4;
                else if (code == 0x85 || code == 0x86) length = 2;
                else if (code >= 0x90 && code <= 0xCF) length = 6;
                else if (code >= 0xD0 && code <= 0xDF) length = code == 0xD2 ? 4 : 3;
                if (code == 0xB4 && at(2) < data.size() && data[at(2)] == 24 && at(4) < data.size()) {
                    recalls = true;
                    std::uint8_t& panelByte = data[at(4)];
                    const std::int32_t b0 = panelByte - 1;
                    panelByte = static_cast<std::uint8_t>(b0 & 63);
                    if (f == kKn5000 && b0 >= 0) {
                        // Each song with recalls gets eight panels of its own: in the third such
                        // song b0 = 29 goes to 8 * 2 + 5 = 21, written as 22.
                        const std::size_t target = 8 * static_cast<std::size_t>(converted) + static_cast<std::size_t>(b0 & 7);
                        panelByte = static_cast<std::uint8_t>(target + 1);
                        // The first 24 panels are copied in the 768-byte layout; higher ones are
                        // converted from their 960-byte form.
                        if (b0 < 24) Copy(PanelMemoryImage, 1664 + 768 * static_cast<std::size_t>(b0), PanelMemoryImage, 1664 + 768 * target, 768);
                        else {
                            // The vector stays empty when the panel would reach past the image,
                            // and then nothing is converted.
                            Bytes local(3824 + 960 * static_cast<std::size_t>(b0) + 960 <= PanelMemoryImage.size() ? 980 : 0, 0);
                            if (!local.empty()) {
                                Copy(PanelMemoryImage, 3824 + 960 * static_cast<std::size_t>(b0), local, 0, 960);
                                std::uint8_t onePanel = 24;
                                ConvertKn5000PanelToKn3000(local, 20, PanelMemoryImage, 1664 + 768 * static_cast<std::int32_t>(target), onePanel);
                            }
                        }
                    }
                }
                if (code >= 0xC0 && code <= 0xCF && SongGmMode != 0 && at(5) < data.size()) ConvertGmSoundChange(data, p, at(4), at(5));
                // An event of 6 bytes at offset 254 gives 260: two bytes lie in this block and
                // four in the next, so the next event starts there at byte 5 + 4 = 9.
                const std::size_t off = p - base + length;
                if (off >= 256) {
                    // Sounds are rewritten in place, so going through a block twice would convert
                    // them twice.
                    if (link < 0 || link >= blockCount || passed[static_cast<std::size_t>(link)]) break;
                    passed[static_cast<std::size_t>(link)] = true;
                    // The base moves first, since both the new position and the next link are
                    // counted from it.
                    base = static_cast<std::size_t>(link) * 256;
                    p = base + 5 + (off - 256);
                    link = Word(data, base + 3) - 1;
                } else {
                    p += length;
                }
            }
        }
        // Songs without a recall use up no group of eight panels.
        if (recalls) ++converted;
    }
    return true;
}

}  // namespace qv
