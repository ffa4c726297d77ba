// Reading a GEM WS2/WS400 memory image: the style area's pointer table and names, the part
// data (a chain of 128-byte memory blocks of 4-byte event slots) into import-buffer tracks,
// and the WS sound lookup.
#include <algorithm>
#include <array>
#include <cctype>

#include "common/sound_lists.h"
#include "common/file_io.h"
#include "makers/gem/gem.h"
#include "makers/gem/ws.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

// Indexed by WS sound number. Values above 127 carry a variation as well: 1104 is 8 * 128 + 80,
// program 80 with variation 8.
constexpr std::array<std::int16_t, 128> kWsSoundToGs = {
    0,   1,   3076, 1029, 11,   12,  7,   6,   25,   26,   30,  28,  32,   33,  35,  36,  185, 66,  64,  57,  56,  188,
    73,  68,  17,   16,   19,   96,  52,  48,  34,   0,    0,   0,   3076, 1029, 1029, 27, 61,  46,  22,  48,  67,  57,
    89,  70,  17,   50,   21,   105, 14,  1104, 71,  16,   22,  62,  59,  80,  81,  1104, 40,  1050, 103, 17,  42,  3,
    28,  103, 92,   31,   7,    112, 4120, 26, 122,  26,   42,  1104, 53, 31,  82,  1064, 66,  61,  56,  60,  74,  53,
    101, 20,  85,   96,   53,   48,  115, 208, 15,   102,  102, 5,   67,  91,  1072, 101, 90,  93,  114, 23,  23,  104,
    19,  87,  90,   105,  112,  81,  71,  16,  94,   89,   1149, 89, 81,  59,  1065, 35,  52,  0};
static_assert(kWsSoundToGs.size() == 128);

// Turns a wave number into an index of kWsSoundToGs: wave 0 gives sound 48, whose GS code is 21.
constexpr std::array<std::uint8_t, 64> kWsWaveToSound = {
    48, 49, 12, 13, 14, 30, 15, 50, 38, 57, 104, 105, 106, 52, 6,  115, 28, 21, 22, 36, 35, 3,
    34, 32, 0,  8,  37, 9,  10, 11, 107, 108, 54, 55, 39, 7,  5,   85, 56, 23, 24, 25, 26, 53,
    63, 1,  27, 110, 57, 34, 2, 111, 58, 18, 17, 125, 126, 95, 59, 29, 19, 20, 4,  60};
static_assert(kWsWaveToSound.size() == 64);

// Checked bytes of the image in WorkBuffer: a read outside it gives 0 and marks a fault.
struct Image {
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    // Stays set once a read has failed, so callers can read several bytes and test it once
    // afterwards.
    bool fault = false;

    Image() {
        data = WorkBuffer.data();
        // The smaller of buffer and file size counts, as WorkBuffer may be longer than the file.
        // The object only points into WorkBuffer, which must not be resized while it is in use.
        size = std::min<std::int64_t>(static_cast<std::int64_t>(WorkBuffer.size()), std::max<std::int32_t>(FileSize, 0));
    }
    std::uint8_t operator[](std::int64_t i) {
        if (i < 0 || i >= size) {
            fault = true;
            return 0;
        }
        return data[i];
    }
};

// The pointer-table entry of a part: empty, or an offset from the style base (which may
// still lead outside the image); fault when the table itself lies outside it.
struct PartPointer {
    bool empty = true;
    bool fault = false;
    std::int32_t offset = -1;
};

// The table keeps the high bytes in rows of 8 parts per style and the matching low bytes 256 bytes
// further on. For style 2, part 3 the high byte lies 19 bytes into the table.
PartPointer FindPartPointer(std::uint8_t part, std::uint8_t style) {
    Image img;
    PartPointer r;
    if (style >= kWsStyles || part > 7) {
        r.fault = true;
        return r;
    }
    const std::int64_t row = static_cast<std::int64_t>(WsStyleBase) + kWsPointerHigh + 8 * style;
    std::int64_t a = row + part;
    // A part above 2 with no entry of its own borrows the first of parts 3 to 5 whose high byte is
    // set, so the offset returned may be another part's.
    if (part > 2 && img[a] == 0 && img[a + 256] == 0)
        for (int q = 3; q <= 5; ++q)
            if (img[row + q] != 0) {
                a = row + q;
                break;
            }
    const std::uint8_t high = img[a];
    const std::uint8_t low = img[a + 256];
    r.fault = img.fault;
    // Both 0/0 and 255/255 mark an unused entry. On a fault the entry is also left as empty, so
    // callers have to test fault first.
    if (r.fault || (high == 0 && low == 0) || (high == 255 && low == 255)) return r;
    r.empty = false;
    r.offset = ReadWsPointer(high, low);
    return r;
}

// Drum tracks are not transposed, and a first track with one of these sounds keeps the tracks in
// their normal slots.
bool IsDrumSound(std::int32_t sound) { return sound == 31 || sound == 127; }

// Bytes 129 to 255 stand for -127 to -1, so 250 is six semitones down.
std::int32_t SignedTransposition(std::uint8_t b) { return b > 128 ? b - 256 : b; }

std::uint8_t Data(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 127)); }

// A key moved by octaves into 0..127.
std::uint8_t FoldKey(std::int32_t key) {
    while (key < 0) key += 12;
    while (key > 127) key -= 12;
    return static_cast<std::uint8_t>(key);
}

// Bit 7 is dropped before the upper-casing, so names that differ only in that bit or in case
// compare equal.
std::string UpperName(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c) & 0x7F));
    return s;
}

}  // namespace

// A dot ahead of the last slash belongs to a folder name and counts as no extension. The
// extension's case does not matter, and everything but .ALL gets the sequencer base.
std::int32_t WsStyleBaseOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kWsSeqStyleBase;
    return UpperName(path.substr(dot)) == ".ALL" ? kWsAllStyleBase : kWsSeqStyleBase;
}

// Gives an offset from WsStyleBase, not from the start of the image, or -1 for an entry that is
// empty or whose header does not fit in the image.
std::int32_t GetWsTrackPointer(std::uint8_t part, std::uint8_t style) {
    const PartPointer p = FindPartPointer(part, style);
    if (p.fault || p.empty || p.offset < 0) return -1;
    const std::int64_t at = static_cast<std::int64_t>(WsStyleBase) + p.offset;
    Image img;
    img[at + 7];   // the whole part header lies in the image
    return img.fault ? -1 : p.offset;
}

// The length in ticks, 0 when the part has no data. Four bars with a bar byte of 96 and quarter
// beats give 4 * 96 * 8 = 3072.
std::int32_t GetWsPartLength(std::uint8_t part, std::uint8_t style) {
    const std::int32_t p = GetWsTrackPointer(part, style);
    if (p < 0) return 0;
    Image img;
    const std::int64_t o = static_cast<std::int64_t>(WsStyleBase) + p;
    const std::int32_t bars = img[o + 4];
    const std::int32_t bar = img[o + 2];
    // The beat byte counts in twelfths: 12 gives 1, an odd number, and means eighths; 24 gives 2
    // and means quarters.
    const bool eighths = (img[o + 3] / 12) % 2 == 1;
    return bars * bar * (eighths ? 4 : 8);
}

std::string CleanGemName(std::string name) {
    for (char& c : name) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    return name;
}

// The name comes from the 96-byte settings record when global is set, otherwise from the 9-byte
// record of the style area. A missing global area or a place outside the image gives an empty
// name.
std::string WsStyleName(std::uint8_t style, bool global) {
    if (style >= kWsStyles || (global && !WsHasGlobalArea())) return {};
    Image img;
    const std::int64_t at = global ? static_cast<std::int64_t>(kWsStyleSettings) + 96 * style + 89
                                   : static_cast<std::int64_t>(WsStyleBase) + kWsStyleName + 9 * style;
    std::string name;
    for (int i = 0; i < 7; ++i) name += static_cast<char>(img[at + i]);
    if (img.fault) return {};
    // A name that ends early is padded with blanks, as the keyboard shows it.
    for (char& c : name)
        if (c == 0) c = ' ';
    return CleanGemName(name);
}

// Part 3 decides whether a style exists. As its entry may be borrowed, a style recorded only in
// part 4 or 5 is listed too.
std::vector<std::uint8_t> ListWsStyles() {
    std::vector<std::uint8_t> styles;
    for (int s = 0; s < kWsStyles; ++s)
        if (GetWsTrackPointer(3, static_cast<std::uint8_t>(s)) >= 0) styles.push_back(static_cast<std::uint8_t>(s));
    return styles;
}

// The name is padded to 10 characters, so each entry is 13 long; style 1 is shown as A.
std::string WsStyleEntry(std::uint8_t style, bool global) {
    std::string name = WsStyleName(style, global);
    name.resize(10, ' ');
    return std::string(" ") + static_cast<char>(style + 64) + " " + name;
}

// ---- WS sounds

std::uint8_t MapWsWaveToSound(std::uint8_t wave) { return kWsWaveToSound[wave & 63]; }

std::int32_t WsSoundToGsCode(std::uint8_t sound) { return kWsSoundToGs[sound & 127]; }

// Without a global area the sound number indexes the GS table directly. With one, the name in the
// sound's record is searched in the list of known sounds, and a sound found there by name alone
// uses that number. The rest are resolved through their wave, and only those fill splits, layered
// and levels, so the caller has to preset layered.
std::int32_t MapWsSoundToGs(std::int32_t sound, std::uint8_t velocity, WsSoundLayers& layers) {
    const std::int32_t s = sound & 127;
    std::int32_t ws = s;
    if (WsHasGlobalArea()) {
        Image img;
        const std::int64_t record = kWsSoundRecords + 32 * s;
        std::string name;
        for (int i = 0; i < 7; ++i) name += static_cast<char>(img[record + i]);
        name = UpperName(name);
        // 128 is outside the sound numbers and means that no name matched.
        ws = 128;
        for (int i = 0; i < 128; ++i) {
            // Entries of the name list are 10 characters wide with the name from the fourth on, so
            // the name of sound 5 starts at 53.
            const std::size_t at = static_cast<std::size_t>(10 * i + 3);
            if (at + 7 > Ws2SoundNames.size()) break;
            if (UpperName(Ws2SoundNames.substr(at, 7)) == name) {
                ws = i;
                break;
            }
        }
        // These five numbers go through the record even though their names were recognised.
        if (ws == 128 || ws == 11 || ws == 16 || ws == 42 || ws == 75 || ws == 108) {
            // A user sound (or one the name does not tell): its velocity layers and waves.
            const std::uint8_t upper = img[record + 11];
            const std::uint8_t upperSound = img[record + 12] & 127;
            const std::uint8_t lower = img[record + 13];
            const std::uint8_t lowerSound = img[record + 14] & 127;
            layers.splits = {0, lower, upper};
            // Splits of 128 and above cannot be reached by a velocity; with both there, one layer
            // plays everything.
            layers.layered = !(lower >= 128 && upper >= 128);
            // The upper split is tested last and so wins when both are reached: with splits 80 and
            // 110, velocity 120 takes the upper sound's wave and 90 the lower's.
            std::uint8_t wave = img[record + 15];
            if (lower < 127 && velocity >= lower) wave = img[kWsSoundRecords + 32 * lowerSound + 15];
            if (upper < 127 && velocity >= upper) wave = img[kWsSoundRecords + 32 * upperSound + 15];
            layers.levels[0] = 100.0f;
            // A split of 0 would divide by zero: such a layer keeps its level.
            if (upper < 128) {
                const std::uint8_t m = lower < 128 && lower < upper ? lower : upper;
                // The level in percent grows as the layer's range shrinks: a bottom layer ending
                // at 64 gets 127 / 64 * 100, about 198.
                layers.levels[0] = m == 0 ? 100.0f : 127.0f / m * 100.0f;
                layers.levels[2] = 100.0f;
            }
            if (lower < upper && lower < 128)
                layers.levels[1] = upper >= 128 || upper == 0 ? 100.0f : 127.0f / upper * 100.0f;
            ws = MapWsWaveToSound(wave & 63);
        }
    }
    // Depends on the number the track asked for, not on the sound it was resolved to, and is set
    // on every call that gets here.
    layers.octaveShift = (s == 6 || s == 11 || s == 15 || s == 16 || s == 19 || s == 38 || s == 70) ? -12 : 0;
    return kWsSoundToGs[static_cast<std::size_t>(ws & 127)];
}

// ---- The reader

std::int32_t ParseWsTrack(std::int32_t start, std::int32_t L, std::uint8_t style, std::uint8_t part,
                          std::uint8_t track, std::int32_t trackSound) {
    // Leaves the track's events in GemTrackEvents and returns their number, without an end marker,
    // or -1 on damaged data or too many events. start is a place in the image, whereas the links
    // and jumps inside the data count from WsStyleBase.
    Image img;
    const std::int64_t base = WsStyleBase;
    const bool global = WsHasGlobalArea();
    // A pass reads each place of the image at most once: coming back to one means the chain
    // of blocks or jumps runs in a circle. Each pass marks with a number of its own.
    static std::vector<std::uint32_t> visited;
    static std::uint32_t pass = 0;
    // Fresh marks are 0, a number no pass uses, so a larger image starts with every place
    // unvisited.
    if (visited.size() < static_cast<std::size_t>(img.size)) visited.assign(static_cast<std::size_t>(img.size), 0);
    const auto firstVisit = [&](std::int64_t at) {
        if (at < 0 || at >= img.size) return true;   // the read itself reports it
        std::uint32_t& mark = visited[static_cast<std::size_t>(at)];
        if (mark == pass) return false;
        mark = pass;
        return true;
    };
    // X is added to note keys, E is the tick of the end mark, Q the last program read and C the GS
    // code of the current sound. They are declared outside the loop because Q has to survive into
    // a second pass.
    std::int32_t X = 0, E = 0, Q = 0, C = 0;
    // N tells whether a note has followed the latest program change; second marks the repeated
    // pass.
    bool N = false, second = false;
    std::int32_t n = 0;
    std::int32_t T = 0;
    bool S = false;
    EventList& out = GemTrackEvents;
    bool overflow = false;
    // Returns the index of the new event, so a note's length can be filled in once its end is
    // read, or -1 when the limit is reached.
    const auto put = [&](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                         std::int32_t length) -> std::int32_t {
        if (n >= kWsTrackEvents) {
            overflow = true;
            return -1;
        }
        if (static_cast<std::size_t>(n) >= out.size()) out.resize(static_cast<std::size_t>(n) + 64);
        MidiEvent& e = out[static_cast<std::size_t>(n)];
        e = MidiEvent{};
        e.Time = time;
        e.Status = status;
        e.Data1 = d1;
        e.Data2 = d2;
        SetNoteLength(e, length);
        return n++;
    };
    for (;;) {
        T = 0;
        n = 0;
        // For each key, the index of the note still waiting for its end, and in openCopy that of
        // its octave double; -1 means none.
        std::array<std::int32_t, 128> open;
        std::array<std::int32_t, 128> openCopy;
        open.fill(-1);
        openCopy.fill(-1);
        // P: a program has been set in this pass. F: the first bar mark is still to come.
        bool P = false, F = true;
        S = false;
        // When the counter wraps to 0 old marks could equal new pass numbers, so all are cleared
        // and counting restarts at 1.
        if (++pass == 0) {
            std::fill(visited.begin(), visited.end(), 0);
            pass = 1;
        }
        std::int64_t o = start;
        const std::uint8_t bar = img[o + 2];
        const std::uint8_t beat = img[o + 3];
        const bool eighths = (beat / 12) % 2 == 1;
        // BarTicks and SourceTimeSignature are shared state set from the part header; ReadWsPart
        // divides by BarTicks after this call.
        BarTicks = static_cast<std::int16_t>(bar * (eighths ? 4 : 8));
        // A bar byte of 96 with quarter beats gives 96 / 24 = 4, that is 4/4.
        const int numerator = std::max(1, eighths ? bar / 12 : bar / 24);
        SourceTimeSignature = TimeSignature{static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(numerator - 1),
                                            static_cast<std::uint8_t>(eighths ? 8 : 4)};
        const std::int32_t key = img[o + 5] % 12;
        // Transposes the shorter way to key 0: key 2 moves down 2, key 9 moves up 3.
        const std::int32_t K = key <= 6 ? -key : 12 - key;
        const std::int32_t Y =
            global ? SignedTransposition(img[static_cast<std::int64_t>(kWsStyleSettings) + 96 * style + 13 + 13 * track]) : 0;
        // The first two header bytes link to the next memory block.
        std::int32_t B = ReadWsPointer(img[o], img[o + 1]);
        if (img.fault || BarTicks <= 0 || o < base) return -1;
        o += 8;
        bool stop = false;
        bool marked = false;   // a jump has marked the slot it landed on
        // T may equal L so that an end mark right after the last bar is still found; events at
        // that point are ignored further down.
        while (T <= L && !stop) {
            if (!marked && !firstVisit(o)) return -1;
            marked = false;
            // Blocks begin 7 bytes before each multiple of 128 counted from the style base, so
            // offsets 121 and 249 are block starts and not event slots.
            if ((o - base + 7) % 128 == 0 && B > 0) {
                // The end of a memory block: on to the next one, past its 4-byte head.
                o = base + B;
                // A link with a high byte of 0 is not taken over; B then keeps its value.
                if (img[o] != 0) B = ReadWsPointer(img[o], img[o + 1]);
                if (img.fault) return -1;
                o += 4;
                // Goes back to the loop's tests without the 4-byte step, since o already stands on
                // the first slot of the new block.
                continue;
            }
            std::uint8_t b0 = img[o], b1 = img[o + 1], b2 = img[o + 2], b3 = img[o + 3];
            if (img.fault) return -1;
            switch (b0) {
            case 0xF0:
                break;
            case 0xF1:
                E = T;
                stop = true;
                continue;
            case 0xF2:
                // The first bar mark opens bar 0, so only the later ones advance the time.
                if (!F) T += BarTicks;
                F = false;
                break;
            case 0xF3: {
                // A jump, maybe to another jump: the block of the target gives the next link.
                do {
                    const std::int32_t target = ReadWsPointer(b1, b2);
                    if (target < 0) return -1;
                    // The first slot of a block lies 4 bytes after its start, 3 short of a
                    // multiple of 128, hence the + 3. Target 300 gives 303 / 128 = 2, so its block
                    // starts at 2 * 128 - 7 = 249.
                    const std::int64_t block = base + static_cast<std::int64_t>((target + 3) / 128) * 128 - 7;
                    B = ReadWsPointer(img[block], img[block + 1]);
                    o = base + target;
                    b0 = img[o], b1 = img[o + 1], b2 = img[o + 2];
                    if (img.fault || !firstVisit(o)) return -1;
                } while (b0 == 0xF3);
                marked = true;
                continue;
            }
            default: {
                // All tracks of the part share one event chain; the low three bits of the second
                // byte tell whose event it is.
                if ((b1 & 7) != track || T >= L) break;
                // The first byte counts steps of 8 ticks within the bar: 12 in a bar starting at
                // 1536 gives 1632.
                const std::int32_t time = T + 8 * b0;
                const std::uint8_t type = static_cast<std::uint8_t>(b1 >> 4);
                // With the top bit of b2 set, the upper five bits of b1 are a velocity and not a
                // type, so this has to be tested before any type.
                const bool note = (b2 & 0x80) != 0;
                if (note || type == 9) {
                    // Five bits times 4: 25 gives 100, and 124 is the maximum.
                    const std::uint8_t velocity = note ? static_cast<std::uint8_t>(((b1 >> 3) & 31) * 4) : 0;
                    // A note before any program change gets one first: the track's own sound, or
                    // in the second pass the last program of the first.
                    if (!P && trackSound != -1) {
                        const std::int32_t sound = trackSound;
                        X = IsDrumSound(sound) ? 0 : K + Y;
                        const std::uint8_t program = static_cast<std::uint8_t>((second ? Q : sound) & 0x7F);
                        if (put(time, 0xC0, program, 0, 0) < 0) return -1;
                        WsSoundLayers layers;
                        C = MapWsSoundToGs(program, velocity, layers);
                        P = true;
                    }
                    N = true;
                    S = true;
                    // Notes of these two GS sounds are doubled an octave higher, as long as the
                    // key is low enough.
                    const bool octaveSound = C == 61 || C == 185;
                    if (note) {
                        const std::uint8_t k = FoldKey((b2 & 0x7F) + X);
                        if (put(time, 0x90, k, velocity, 8 * b3) < 0) return -1;
                        if (P && k < 76 && octaveSound && put(time, 0x90, static_cast<std::uint8_t>(k + 12), velocity, 8 * b3) < 0)
                            return -1;
                    } else {
                        const std::int32_t sum = (b2 & 0x7F) + X;
                        // Unlike a note with its own length, a key pushed below 0 here keeps its
                        // untransposed value. Start and end go through the same rule and so meet
                        // on the same key.
                        const std::uint8_t k = sum < 0 ? static_cast<std::uint8_t>(b2 & 0x7F) : FoldKey(sum);
                        // A value of 0 ends the note, and an end without an open start is ignored.
                        if (b3 == 0) {
                            if (open[k] >= 0) {
                                // An end earlier in the bar than its start gives no length.
                                const std::int32_t length = std::max(0, time - out[static_cast<std::size_t>(open[k])].Time);
                                SetNoteLength(out[static_cast<std::size_t>(open[k])], length);
                                if (openCopy[k] >= 0) SetNoteLength(out[static_cast<std::size_t>(openCopy[k])], length);
                                open[k] = openCopy[k] = -1;
                            }
                        } else {
                            // The length is 0 until the matching end arrives.
                            open[k] = put(time, 0x90, k, Data(b3), 0);
                            if (open[k] < 0) return -1;
                            openCopy[k] = -1;
                            if (P && k < 82 && octaveSound) {
                                openCopy[k] = put(time, 0x90, static_cast<std::uint8_t>(k + 12), Data(b3), 0);
                                if (openCopy[k] < 0) return -1;
                            }
                        }
                    }
                } else if (type == 10 || type == 11 || type == 14) {
                    // The value of controller 7 is stored inverted: 27 becomes 100, and 0 becomes
                    // 127.
                    const std::uint8_t d2 = type == 11 && b2 == 7 ? Data(127 - std::min<int>(b3, 127)) : Data(b3);
                    if (put(time, static_cast<std::uint8_t>(type * 16), b2, d2, 0) < 0) return -1;
                } else if (type == 12) {
                    // A program change that comes before any note also becomes the track's header
                    // sound, which ReadWsPart reads back afterwards.
                    if (!P && ImpHeaders.Contains(part, track)) ImpHeaders(part, track).Sound = b2;
                    P = true;
                    N = false;
                    Q = b2;
                    X = IsDrumSound(b2) ? 0 : K + Y;
                    WsSoundLayers layers;
                    // Velocity 127 stands in because no note is known yet; only the octave
                    // doubling depends on the result.
                    C = MapWsSoundToGs(b2, 127, layers);
                    if (put(time, 0xC0, b2, 0, 0) < 0) return -1;
                } else if (type == 13) {
                    if (put(time, 0xD0, b2, 0, 0) < 0) return -1;
                }
                break;
            }
            }
            o += 4;
        }
        // Limited to part 3 and to one repeat, as second is then set. A track without any note
        // also gets here.
        if (part == 3 && !N && !second) {
            // The last program came after the last note: read again, starting with it.
            second = true;
            continue;
        }
        break;
    }
    if (overflow) return -1;
    // A main pattern shorter than its part is repeated to fill it.
    if (part > 2 && S && E < L && E > 0) {
        // The count is fixed before copying, because put raises n with each event added.
        const std::int32_t once = n;
        T = E;
        // With E = 768 and L = 3072 the copies start at 768, 1536 and 2304.
        for (std::int32_t k = 1; T < L; ++k, T += E)
            for (std::int32_t i = 0; i < once; ++i) {
                // Copied by value, since put may enlarge the list and a reference into it would
                // dangle.
                const MidiEvent e = out[static_cast<std::size_t>(i)];
                const std::int32_t at = put(e.Time + k * E, e.Status, e.Data1, e.Data2, NoteLength(e));
                if (at < 0) return -1;
            }
    }
    // A repeat may run past the end: with E = 2304 and L = 3072 the copy reaches 4608, and the
    // list is cut at the first event at or after 3072.
    if (T > L)
        for (std::int32_t i = 0; i < n; ++i)
            if (out[static_cast<std::size_t>(i)].Time >= L) {
                n = i;
                break;
            }
    return n;
}

// Reads one part into the import buffer for all three chord groups. The intro, part 0, has to be
// read before the others, since their tracks take their starting sound from its headers.
bool ReadWsPart(std::uint8_t part, std::int16_t style16) {
    const std::uint8_t style = static_cast<std::uint8_t>(style16 < 0 ? 0 : style16);
    if (style >= kWsStyles || part >= kWsParts) return false;
    Image img;
    const std::int64_t base = WsStyleBase;
    const bool global = WsHasGlobalArea();
    // The tempo is stored halved: 60 means 120.
    SourceTempo = static_cast<std::int16_t>(2 * img[base + kWsStyleTempo + 9 * style]);
    struct Values {
        std::int32_t sound;
        std::int16_t volume;
    };
    std::array<Values, kWsTracks> values{};
    const std::int64_t settings = static_cast<std::int64_t>(kWsStyleSettings) + 96 * style;
    for (int t = 0; t < kWsTracks; ++t) {
        // Each track has 13 bytes of settings. The volume byte is an attenuation in quarter steps:
        // 40 gives 118 - 10 = 108, or 98 for track 0. Without a global area fixed sounds and a
        // volume of 113 are used.
        if (global)
            values[t] = {img[settings + 3 + 13 * t], static_cast<std::int16_t>((t == 0 ? 108 : 118) - (img[settings + 5 + 13 * t] >> 2))};
        else
            values[t] = {t == 0 ? 31 : t == 1 ? 30 : 0, 113};
    }
    if (img.fault) return false;
    // Set before any track is read, because the loop below takes sounds from these headers and
    // ParseWsTrack may replace them.
    for (int t = 0; t < kWsTracks; ++t) {
        if (!ImpHeaders.Contains(part, t)) return false;
        ImpHeaders(part, t).Sound = values[t].sound;
        ImpHeaders(part, t).Volume = values[t].volume;
    }
    const PartPointer pointer = FindPartPointer(part, style);
    if (pointer.fault) return false;
    std::int32_t L = 0;
    if (!pointer.empty) {
        // The data must lie in the image; its header gives the part's length.
        if (pointer.offset < 0 || GetWsTrackPointer(part, style) < 0) return false;
        // An empty part keeps a length of 0 and still gets its tracks, each with only an end
        // marker.
        L = GetWsPartLength(part, style);
        if (L > kWsMaxPartTicks) return false;
    }
    // A track 0 that plays no drum kit moves the tracks one slot up: slot 0 stays empty.
    const bool shifted = !IsDrumSound(values[0].sound);
    for (std::uint8_t g = 0; g < 3; ++g) {
        // k is the slot written to and t the track read; shifted, k runs one ahead of t.
        std::uint8_t k = 0;
        for (std::uint8_t t = 0; t < kWsTracks; ++t) {
            if (t == 0 && shifted) {
                const int slot = g * ImpTrackStride;
                if (!ImpHeaders.Contains(part, slot)) return false;
                TrackHeader& h = ImpHeaders(part, slot);
                InitTrackHeader(h);
                h.Sound = values[0].sound;
                h.Volume = values[0].volume;
                h.TrackType = 0;
                h.LengthTicks = L;
                h.LengthBars = 0;
                // The empty slot still gets an end marker, so it is a valid track of one event.
                SetEndMarker(GemTrackEvents, 0, 0);
                if (!PutImpTrack(GemTrackEvents, 1, part, g, 0)) return false;
                k = 1;
            }
            const int slot = g * ImpTrackStride + k;
            if (!ImpHeaders.Contains(part, slot)) return false;
            // Unshifted, the first group's header carries the program the track set first.
            const Values v = shifted || slot == t ? values[t] : Values{ImpHeaders(part, t).Sound, ImpHeaders(part, t).Volume};
            std::int32_t n = 0;
            std::int16_t bars = 0;
            // Parts 0 to 2 have data for the first chord group only; their other two groups are
            // derived at the end.
            if (!((g > 0 && part <= 2) || pointer.empty)) {
                // Shifted, the slot the reader keeps the first program in belongs to another
                // track: that track keeps its own.
                const std::int32_t kept = ImpHeaders(part, t).Sound;
                // The track's sound as the intro holds it (with the first program its data set).
                const std::int32_t sound = part == 0 && shifted ? values[t].sound
                                           : ImpHeaders.Contains(0, shifted ? t + 1 : t) ? ImpHeaders(0, shifted ? t + 1 : t).Sound
                                                                                        : -1;
                n = ParseWsTrack(static_cast<std::int32_t>(base + pointer.offset), L, style, part, t, sound);
                if (n < 0) return false;
                if (shifted) ImpHeaders(part, t).Sound = kept;
                // Not a division by zero: ParseWsTrack has set BarTicks and returns -1 unless it
                // is positive.
                bars = static_cast<std::int16_t>(L / BarTicks);
            }
            TrackHeader& h = ImpHeaders(part, slot);
            // Read before InitTrackHeader resets the header, as ParseWsTrack may have put the
            // track's first program there.
            const std::int32_t sound = slot == t ? h.Sound : v.sound;
            InitTrackHeader(h);
            h.Sound = sound;
            h.Volume = v.volume;
            h.TrackType = k == 0 ? 0 : k == 1 ? 3 : 4;
            h.LengthTicks = L;
            h.LengthBars = bars;
            // The marker goes behind the n events, hence the n + 1 stored below.
            SetEndMarker(GemTrackEvents, n, k);
            if (!PutImpTrack(GemTrackEvents, n + 1, part, g, static_cast<std::uint8_t>(k % ImpTrackStride))) return false;
            ++k;
        }
    }
    // The chord variations the style does not hold, from the one it does.
    const std::uint8_t reference = part >= 3 ? part : 3;
    // The part's own entry, not the one it borrowed: a high byte of 0 means no recording.
    const std::uint8_t referenceHigh = img[base + kWsPointerHigh + 8 * style + reference];
    // Shifted, the tracks reach one slot further.
    const std::uint8_t lastTrack = shifted ? 5 : 4;
    for (std::uint8_t g = 0; g < 3; ++g) {
        // A recorded part 3 keeps group 0, part 4 group 1 and part 5 group 2, and the others are
        // derived. With no recording at the reference, all three groups are.
        const bool derive = referenceHigh == 0 || (part == 3 && g > 0) || (part == 4 && g != 1) || (part == 5 && g < 2) ||
                            (part < 3 && g > 0);
        if (derive)
            for (std::uint8_t t = 1; t <= lastTrack; ++t) DeriveChordVariantTrack(part, g, t);
    }
    // Done after the derivation so that the derived tracks are cleaned as well.
    for (int slot = 0; slot < ImpChordGroups * ImpTrackStride; ++slot)
        CleanTrackNotes(ImpData, part, static_cast<std::uint8_t>(slot), kTrue);
    return CheckImpStructure();
}

}  // namespace qv
