// Composer note data into style tracks: the chains of note-data blocks, the record code of
// the stream, drum notes and sound levels between KN models.
#include <algorithm>
#include <vector>

#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Record length of a lead byte; 0 for the end bytes, -1 for "the length of the record before".
int RecordLength(std::uint8_t x) {
    if (x == 0 || x == 130 || x == 131 || x == 255) return 0;
    if (x == 128) return 4;
    if (x == 129) return 1;
    if (x == 133 || x == 134) return 2;
    if (x == 144 || (x >= 146 && x <= 152)) return 6;
    if (x == 145) return 8;
    if (x >= 153 && x <= 175) return -1;
    if (x >= 176 && x <= 191) return 6;
    // A program change is followed by its bank byte, which may be 0: six bytes in all.
    if (x == 192 || x == 193) return 6;
    if (x >= 194 && x <= 207) return 5;
    if (x >= 208 && x <= 223) return 3;
    return 1;
}

bool IsEnd(std::uint8_t x) { return x == 0 || x == 130 || x == 131 || x == 255; }

MidiEvent At(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    return e;
}

}  // namespace

std::int32_t KnBarTicks(std::uint8_t code) {
    if (code <= 3) return (code + 1) * 384;
    if (code <= 11) return (code - 3) * 192;
    if (code <= 19) return (code - 11) * 192;
    return 0;
}

bool GatherKnTrackStream(std::span<const std::uint8_t> noteData, std::uint8_t fileModel, std::int32_t first,
                         std::vector<std::uint8_t>& stream) {
    const bool older = IsOlderKn(fileModel);
    const std::int32_t blockBytes = older ? kKnOlderBlockBytes : kKnNewerBlockBytes;
    const std::int32_t payload = older ? kKnOlderPayloadBytes : kKnNewerPayloadBytes;
    const std::int32_t payloadAt = older ? kKnOlderPayloadAt : kKnNewerPayloadAt;
    const std::int32_t last = older ? kKnOlderLastBlock : kKnNewerLastBlock;
    stream.assign(kKnStreamBytes, 0);
    const std::int32_t blocks = static_cast<std::int32_t>(noteData.size() / static_cast<std::size_t>(blockBytes));
    std::vector<bool> visited(static_cast<std::size_t>(std::max(blocks, 0)), false);
    std::size_t n = 0;
    std::int32_t b = first;
    while (true) {
        // A chain must stay inside the note data and may not come back to a block.
        if (b < 0 || b >= blocks || visited[static_cast<std::size_t>(b)]) return false;
        visited[static_cast<std::size_t>(b)] = true;
        const std::size_t start = static_cast<std::size_t>(b) * static_cast<std::size_t>(blockBytes);
        const std::size_t to = n * static_cast<std::size_t>(payload);
        if (to + static_cast<std::size_t>(payload) <= stream.size())
            std::copy_n(noteData.begin() + static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(payloadAt)), payload,
                        stream.begin() + static_cast<std::ptrdiff_t>(to));
        const std::int32_t next = older ? noteData[start + kKnOlderNextAt]
                                        : noteData[start + kKnNewerNextAt] + 256 * noteData[start + kKnNewerNextAt + 1];
        ++n;
        if (next >= last) break;
        b = next;
    }
    const std::size_t end = n * static_cast<std::size_t>(payload);
    if (end + 4 <= stream.size()) std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(end), 4, std::uint8_t{255});
    return true;
}

std::uint8_t MapKnProgramForKn1000(std::uint8_t& note) {
    switch (note) {
    case 22: case 24: case 25: case 30: note = 51; break;
    case 23: note = 31; break;
    case 26: case 28: note = 52; break;
    case 27: note = 18; break;
    case 29: note = 15; break;
    case 105: case 106: note = 58; break;
    case 107: note = 74; break;
    case 108: note = 75; break;
    case 109: note = 53; break;
    case 110: note = 41; break;
    case 111: note = 76; break;
    case 112: note = 66; break;
    case 113: note = 65; break;
    case 114: note = 48; break;
    case 115: note = 54; break;
    case 116: case 117: note = 56; break;
    case 118: case 119: note = 39; break;
    case 120: note = 68; break;
    case 121: note = 41; break;
    case 122: note = 43; break;
    default: break;
    }
    return note;
}

std::uint8_t GetKnSoundLevelPercent(std::uint8_t sound, std::uint8_t bank, bool& firstFlag, bool& secondFlag) {
    const std::uint8_t d = DestinationModel;
    const bool newer = IsNewestKn(d);
    const bool older = d == kKn1000 || d == kKn2000;
    if (!newer && !older) return 100;
    switch (sound) {
    case 26: return newer ? 95 : 106;
    case 28: return bank == 0 ? (newer ? 105 : 95) : 100;
    case 37:
        (newer ? secondFlag : firstFlag) = true;
        return newer ? 90 : 112;
    case 56: case 64: return newer ? 85 : 118;
    case 61:
        (newer ? firstFlag : secondFlag) = true;
        return newer ? 85 : 118;
    case 118: return newer ? 100 : 160;
    default:
        if (sound >= 48 && sound <= 54) return newer ? 90 : 112;
        return 100;
    }
}

EventList DecodeKnComposerStream(std::vector<std::uint8_t>& s, std::uint8_t part, std::uint8_t g,
                                 std::uint8_t t, std::int16_t& memorySoundFlag) {
    (void)memorySoundFlag;
    EventList list;
    list.reserve(64);
    if (s.size() < kKnStreamBytes) s.resize(kKnStreamBytes, 0);
    const std::size_t limit = s.size() - 1 - 16;
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    const int column = part;
    const int drumRow24 = ComposerParaTable.Contains(column, 24) ? ComposerParaTable.At(column, 24) : 0;
    std::int32_t time = 0;
    std::size_t position = 0;
    int lastLength = 0;
    int lastBend = -1;
    std::int32_t notes = 0;
    while (position < limit) {
        const std::uint8_t x = s[position];
        if (IsEnd(x)) break;
        int length = RecordLength(x);
        if (length < 0) length = lastLength;
        // A repeat of "the record before" as the first record has no length: the track ends.
        if (length <= 0) break;
        lastLength = length;
        const bool note = x == kKnNote || (x >= 145 && x <= 152);
        if (note && t == 0) {
            std::uint8_t& key = s[position + 2];
            if (IsOlderKn(f)) {
                if (key == 31) key = KnOlderDrumKey31(drumRow24);
            } else if (IsOlderKn(d)) {
                // A newer model's key that the older model lacks goes to the key it plays there;
                // the older model's key 31 (a newer model's own 31, or a key mapped onto it) is
                // held as what it plays, as a set of the older model reads it back.
                MapKnProgramForKn1000(key);
                if (key == 31) key = KnOlderDrumKey31(drumRow24);
            }
        }
        const std::int32_t at = time + 2 * s[position + 1];
        if (x == kKnBeatStep) {
            time += kKnBeatTicks;
        } else if (note) {
            int key = s[position + 2];
            if (x == kKnTransposedNote && g > 0) {
                const std::uint8_t shift = g == 1 ? s[position + 7] : s[position + 6];
                key += (shift & 0x10 ? -1 : 1) * (shift & 15);
                key = std::clamp(key, 0, 127);
            }
            MidiEvent e = At(at, 0x90, static_cast<std::uint8_t>(key), s[position + 3]);
            e.LengthLow = static_cast<std::int16_t>((192 * s[position + 5] + 2 * s[position + 4]) & 32767);
            // The tag pairs the chord groups' copies of a note: the note's place among the
            // track's notes, as a conversion numbers them, so a saved style loads back with its
            // own tags.
            e.LengthHigh = static_cast<std::int16_t>(notes++ & 32767);
            list.push_back(e);
        } else if (x == 192 || x == 193) {
            MidiEvent e = At(at, 0xC0, s[position + 4], static_cast<std::uint8_t>(x & 1));
            e.LengthLow = s[position + 5];
            list.push_back(e);
        } else if (x == 209 || x == 211) {
            list.push_back(At(at, 0xB0, x == 209 ? 1 : 64, s[position + 2]));
        } else if (x == 210) {
            if (s[position + 2] != lastBend) {
                list.push_back(At(at, 0xE0, 0, s[position + 2]));
                lastBend = s[position + 2];
            }
        }
        position += static_cast<std::size_t>(length);
        if (position >= s.size() || s[position] == 130 || s[position] == 131) break;
    }
    MidiEvent end = At(kEndMarkerTime, kEndMarkerStatus, part, static_cast<std::uint8_t>(g * TracksPerChord + t));
    list.push_back(end);
    return list;
}

void DecodeKnComposerTrack(std::vector<std::uint8_t>& stream, std::uint8_t part, std::uint8_t g, std::uint8_t t,
                           std::int16_t& memorySoundFlag) {
    const EventList list = DecodeKnComposerStream(stream, part, g, t, memorySoundFlag);
    PutStyleTrack(list, static_cast<std::int32_t>(list.size()), part, g, t);
}

void SetKnTrackHeaderFromRecord(int column, int g, int t) {
    const int slot = g * TracksPerChord + t;
    if (!ComposerParaTable.Contains(column, kKnComposerRows - 1) || !StyleHeaders.Contains(column, slot) || t < 0 || t > 4)
        return;
    const auto row = [column](int r) { return ComposerParaTable.At(column, r); };
    const int lo = KnSoundRow(t);
    TrackHeader& h = StyleHeaders(column, slot);
    h.Sound = row(lo) + (t == 0 ? 240 : 0);
    h.BankSelectMsb = static_cast<std::int16_t>(row(lo + 1) * 16);
    h.Pan = row(lo + 2);
    h.Reverb = row(lo + 3);
    // The same byte is the track's digital effect, which the style editor shows and writes as
    // the track's chorus (on when above 0): a set loaded afresh plays it as the style that was
    // saved did. The drum track has none.
    h.Chorus = t > 0 ? row(lo + 3) : std::int16_t{-1};
    h.Volume = row(lo + 4);
    h.ModelParam = row(lo + 5);
    if (DestinationModel < kKn5000) h.Pan = t == 2 ? 32 : t == 3 ? 96 : 64;
    if (t == 1 && StyleHeaders.Contains(column, g * TracksPerChord)) {
        TrackHeader& drums = StyleHeaders(column, g * TracksPerChord);
        drums.Volume = row(36);
        if (DestinationModel == kKn5000) drums.Pan = row(34);
    }
}

void DecodeKnComposers(std::uint8_t slot) {
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    const KnComposerFileLayout layout = KnComposerLayoutOf(f);
    std::vector<std::uint8_t> stream;
    std::int32_t barTicks = 0;
    for (int k = 0; k < layout.recordCount; ++k) {
        const int c = MapKnComposerColumn(static_cast<std::uint8_t>(k)) + slot * KnComposersPerSlot;
        if (!ComposerParaTable.Contains(c, kKnComposerRows - 1) || !StyleHeaders.Contains(c, ChordGroups * TracksPerChord - 1))
            continue;
        const auto row = [c](int r) -> std::uint8_t& { return ComposerParaTable.At(c, r); };
        for (int t = 0; t < 5; ++t) {
            const int r = KnFirstBlockRow(t);
            const std::int32_t first = row(r) + (f > kKn1000 ? 256 * row(r + 1) : 0);
            if (!GatherKnTrackStream(ComposerNoteData, f, first, stream)) stream.assign(kKnStreamBytes, 0);
            if (const std::int32_t ticks = KnBarTicks(row(kKnRowTimeSignature)); ticks != 0) barTicks = ticks;
            const int bars = (row(kKnRowBars) & 127) + 1;
            StyleHeaders(c, t).LengthBars = static_cast<std::int16_t>(bars);
            StyleHeaders(c, t).LengthTicks = bars * barTicks;

            KnMemorySoundFlag = kFalse;
            const int lo = KnSoundRow(t);
            std::int32_t value = 0;
            if (t == 0) {
                value = MapTechnicsKit(row(25) * 256 + row(24) % 240, d, d);
            } else if (row(lo) > 127) {
                value = row(lo);
            } else {
                std::int32_t sound = row(lo + 1) * 256 + row(lo);
                value = TranslateTechnicsSound(sound, d, d);
            }
            row(lo) = static_cast<std::uint8_t>((value & 255) % 240);
            row(lo + 1) = static_cast<std::uint8_t>(std::clamp(value / 256, 0, 255));

            for (std::uint8_t g = 0; g < 3 && g < ChordGroups; ++g) {
                DecodeKnComposerTrack(stream, static_cast<std::uint8_t>(c), g, static_cast<std::uint8_t>(t), KnMemorySoundFlag);
                SetKnTrackHeaderFromRecord(c, g, t);
                // The composer's one length serves its minor and seventh tracks as well, so
                // that nothing of a style in memory before the load is left in their headers.
                if (g > 0 && StyleHeaders.Contains(c, g * TracksPerChord + t)) {
                    StyleHeaders(c, g * TracksPerChord + t).LengthBars = StyleHeaders(c, t).LengthBars;
                    StyleHeaders(c, g * TracksPerChord + t).LengthTicks = StyleHeaders(c, t).LengthTicks;
                }
            }
        }
    }
}

}  // namespace qv
