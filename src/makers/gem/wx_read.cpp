// A WX2/WX400 style folder read as the source of a conversion: its files gathered end to end,
// each part's pattern files decoded into the import buffer in WX sound numbering.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/gem/gem.h"
#include "makers/gem/wx.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

// Turns a style folder into six imported parts. ImportWxStyleFile checks the chosen file's format,
// GatherWxFiles joins the folder's files in WorkBuffer and records where each lies, CheckWxFiles
// refuses a set that is incomplete or too short, and ImportWxGathered then calls ReadWxPart for
// one part after another. ParseWxTrack decodes a track into GemTrackEvents, from where PutImpTrack
// moves it to the import buffer. Offsets, sizes and WorkBuffer belong together and must come from
// the same gathering; BarTicks and WxTrackOrder are set anew for each part before its tracks are
// parsed.
std::array<std::int32_t, kWxFileCount> WxFileOffset = [] {
    std::array<std::int32_t, kWxFileCount> a{};
    a.fill(-1);
    return a;
}();
std::array<std::int32_t, kWxFileCount> WxFileSize{};
std::array<std::uint8_t, 6> WxTrackOrder{};
bool WxSampleWarningShown = false;

void ResetWxState() {
    WxFileOffset.fill(-1);
    WxFileSize.fill(0);
    WxTrackOrder.fill(0);
    WxSampleWarningShown = false;
}

namespace {

constexpr std::size_t kPerformance = 0;
constexpr std::size_t kInfo = 1;

std::size_t PatternIndex(std::uint8_t part, std::uint8_t chordGroup) { return 2 + 3 * std::size_t{part} + chordGroup; }

bool HasFile(std::size_t index) { return index < kWxFileCount && WxFileOffset[index] >= 0; }

// Byte i of gathered file `index`; 0 outside the file or the buffer.
std::uint8_t FileByte(std::size_t index, std::int64_t i) {
    if (!HasFile(index) || i < 0 || i >= WxFileSize[index]) return 0;
    const std::int64_t at = std::int64_t{WxFileOffset[index]} + i;
    return at < static_cast<std::int64_t>(WorkBuffer.size()) ? WorkBuffer[static_cast<std::size_t>(at)] : 0;
}

// Byte at an absolute offset of WorkBuffer, 0 past its end.
std::uint8_t At(std::int64_t at) {
    return at >= 0 && at < static_cast<std::int64_t>(WorkBuffer.size()) ? WorkBuffer[static_cast<std::size_t>(at)] : 0;
}

// The file a WorkBuffer offset falls in, kWxFileCount when none.
std::size_t FileAt(std::int32_t offset) {
    for (std::size_t i = 0; i < kWxFileCount; ++i)
        if (HasFile(i) && offset >= WxFileOffset[i] && offset < WxFileOffset[i] + WxFileSize[i]) return i;
    return kWxFileCount;
}

std::int32_t SignedByte(std::uint8_t b) { return b > 128 ? b - 256 : b; }

// Program and bank are stored counted from 1: bytes 113 and 2 give 1 x 256 + 112 = 368. A 0 is
// taken as 0 rather than -1.
std::int32_t TrackSound(std::uint8_t t) {
    const std::int64_t r = 430 + 76 * std::int64_t{t};
    const int program = std::max(0, FileByte(kPerformance, r + 12) - 1);
    const int bank = std::max(0, FileByte(kPerformance, r + 13) - 1);
    return bank * 256 + program;
}

std::string TrackName(std::uint8_t t) {
    std::string name;
    for (int i = 0; i < 8; ++i) name += static_cast<char>(FileByte(kPerformance, 430 + 76 * std::int64_t{t} + i));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

// Looks for the words anywhere in the name, which must already be in capitals, as TrackName makes
// it.
bool HasDrumWord(const std::string& name) {
    for (const char* word : {"DK", "DRUM", "KIT", "SET"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

std::uint8_t Fold(std::int32_t key) {
    while (key > 127) key -= 12;
    while (key < 0) key += 12;
    return static_cast<std::uint8_t>(key);
}

// The length is split in base 16384 between the event's two length fields: 20000 is stored as 1
// and 3616.
void PutEvent(std::int32_t n, std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
              std::int32_t length = 0) {
    SetEvent(GemTrackEvents, n, time, status, d1, d2, static_cast<std::int16_t>(length / 16384),
             static_cast<std::int16_t>(length % 16384));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The entries of a folder by their upper-case name (the first in name order wins).
std::map<std::string, std::filesystem::directory_entry> ListFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::directory_entry> byName;
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    // Sorted before the map is filled because emplace keeps the first of two names that differ
    // only in case, and the order in which a folder is listed is not fixed.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& e : entries) byName.emplace(Upper(e.path().filename().string()), e);
    return byName;
}

}  // namespace

// Parts 0 and 1, like 3 and 4, share a word and differ in the first letter of the extension; the
// second letter counts up with the chord group. Part 4, group 1 is FILLMIN.AEP. A part or group
// out of range gives an empty name.
std::string WxPatternFileName(std::uint8_t part, std::uint8_t chordGroup) {
    static constexpr const char* kWords[] = {"BASE", "BASE", "INTRO", "FILL", "FILL", "END"};
    static constexpr char kStart[] = {'A', 'A', 'G', 'D', 'D', 'J'};
    static constexpr const char* kChords[] = {"MAJ", "MIN", "7TH"};
    if (part > 5 || chordGroup > 2) return {};
    std::string name = std::string(kWords[part]) + kChords[chordGroup] + ".";
    name += (part == 1 || part == 4) ? 'A' : '@';
    name += static_cast<char>(kStart[part] + chordGroup);
    name += 'P';
    return name;
}

// ---- Gathering

WxFolderFiles ReadWxFolder(const std::string& folder) {
    WxFolderFiles files;
    const auto entries = ListFolder(folder);
    const auto perf = entries.find("PERF");
    if (perf != entries.end()) {
        std::error_code ec;
        if (perf->second.is_directory(ec))
            // The first ordinary file in name order, so every machine reads the same one.
            for (const auto& [name, entry] : ListFolder(perf->second.path()))
                if (entry.is_regular_file(ec)) {
                    files[kPerformance] = ReadBytes(entry.path());
                    break;
                }
    }
    const auto take = [&](std::size_t index, const std::string& name) {
        const auto found = entries.find(name);
        std::error_code ec;
        if (found != entries.end() && found->second.is_regular_file(ec)) files[index] = ReadBytes(found->second.path());
    };
    take(kInfo, "INFO.@@P");
    for (std::uint8_t p = 0; p < 6; ++p)
        for (std::uint8_t g = 0; g < 3; ++g) take(PatternIndex(p, g), WxPatternFileName(p, g));
    return files;
}

void GatherWxFiles(const WxFolderFiles& files) {
    WxFileOffset.fill(-1);
    WxFileSize.fill(0);
    std::size_t total = 0;
    for (const auto& f : files)
        if (f) total += f->size();
    // One zero byte more than the files need, so that the buffer is not empty even when no file
    // was found; FileSize leaves it out.
    WorkBuffer.assign(total + 1, 0);
    std::size_t running = 0;
    for (std::size_t i = 0; i < kWxFileCount; ++i) {
        if (!files[i]) continue;
        // Files follow each other in index order, which puts the performance file at offset 0,
        // where the mapping in wx_map.cpp expects it.
        WxFileOffset[i] = static_cast<std::int32_t>(running);
        WxFileSize[i] = static_cast<std::int32_t>(files[i]->size());
        std::copy(files[i]->begin(), files[i]->end(), WorkBuffer.begin() + static_cast<std::ptrdiff_t>(running));
        running += files[i]->size();
    }
    FileSize = static_cast<std::int32_t>(running);
}

std::string CheckWxFiles() {
    if (!HasFile(kPerformance)) return "no performance file in PERF";
    if (WxFileSize[kPerformance] < kWxMinPerformanceSize) return "the performance file is too short";
    if (!HasFile(kInfo)) return "no INFO.@@P";
    if (WxFileSize[kInfo] < kWxMinInfoSize) return "INFO.@@P is too short";
    bool any = false;
    for (std::uint8_t p = 0; p < 6; ++p)
        for (std::uint8_t g = 0; g < 3; ++g) {
            const std::size_t i = PatternIndex(p, g);
            if (!HasFile(i)) continue;
            any = true;
            if (WxFileSize[i] < kWxMinPatternSize) return WxPatternFileName(p, g) + " is too short";
        }
    if (!any) return "no pattern file";
    return {};
}

// ---- Reading

std::int32_t GetWxPartFileOffset(std::uint8_t part, std::uint8_t chordGroup) {
    if (part > 5 || chordGroup > 2) return -1;
    std::uint8_t g = chordGroup;
    // Only the major group borrows: without its own file it reads the minor one, then the 7th. The
    // other groups get -1 when their file is absent, and their tracks stay empty.
    if (g == 0 && !HasFile(PatternIndex(part, 0))) g = HasFile(PatternIndex(part, 1)) ? 1 : 2;
    return WxFileOffset[PatternIndex(part, g)];
}

// Takes the longest of the part's chord files in ticks and, on the way, leaves SourceTimeSignature
// and BarTicks as the last existing file sets them; ReadWxPart counts bars with that BarTicks.
std::int32_t GetWxPartLength(std::uint8_t part) {
    std::int32_t longest = 0;
    if (part > 5) return 0;
    for (std::uint8_t g = 0; g < 3; ++g) {
        const std::size_t i = PatternIndex(part, g);
        if (!HasFile(i)) continue;
        // The high half of the byte is the number of beats less one, and a low half of 8 means
        // eighths, anything else quarters: 0x58 is 6/8.
        const std::uint8_t time = FileByte(i, 19);
        const std::uint8_t numerator = static_cast<std::uint8_t>((time >> 4) + 1);
        SourceTimeSignature = TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1),
                                            static_cast<std::uint8_t>((time & 15) == 8 ? 8 : 4)};
        BarTicks = GetBarTicks(SourceTimeSignature);
        longest = std::max<std::int32_t>(longest, FileByte(i, 16) * BarTicks);
    }
    return longest;
}

// Walks the pattern file's shared record stream once per track and keeps the records whose track
// number matches. partLength is changed in place when certain patterns end early, which also
// limits the tracks parsed after it. No file at the offset, or a position above 4, gives 0 events.
std::int32_t ParseWxTrack(std::int32_t offset, std::int32_t& partLength, std::uint8_t filePart, std::uint8_t position,
                          bool& layered) {
    const std::size_t file = FileAt(offset);
    if (file == kWxFileCount || position > 4) return 0;
    const std::int64_t end = std::int64_t{WxFileOffset[file]} + WxFileSize[file];
    const std::uint8_t t = WxTrackOrder[position];
    const std::uint8_t timeByte = At(offset + 19);
    // Ticks per beat: four quarters of 192 make a bar of 768, six eighths of 96 one of 576.
    const std::int32_t beat = (timeByte & 15) == 8 ? 96 : 192;
    const std::int32_t bar = ((timeByte >> 4) + 1) * beat;
    const std::int32_t root = At(offset + 17);
    // Roots 1-4 are shifted down to 0 and higher ones up to 12: root 4 gives -4, root 7 gives +5.
    const std::int32_t partShift = root == 0 ? 0 : root <= 4 ? -root : 12 - root;
    const std::int32_t transposition = SignedByte(FileByte(kPerformance, 430 + 76 * std::int64_t{t} + 29));
    std::int32_t trackSound = TrackSound(t);
    const std::int32_t userKit = (FileByte(kPerformance, 200) - 32) * 256 + FileByte(kPerformance, 201);
    const std::int32_t userBank = (userKit >> 2) & 15;
    const std::int32_t userProgram = userKit / 64;

    std::int32_t n = 0;
    std::int32_t current = 0;
    std::int32_t previous = 0;
    std::int32_t noteShift = 0;
    bool programWritten = false;
    bool noteSeen = false;
    bool ended = false;
    std::int32_t time = 0;
    std::int32_t endTime = 0;
    std::int64_t pos = std::int64_t{offset} + 18;
    const auto room = [&](std::int32_t more) { return n + more <= kWxMaxTrackEvents; };
    const auto program = [&](std::int32_t sound) {
        PutEvent(n++, time, 0xC0, static_cast<std::uint8_t>(sound & 127), static_cast<std::uint8_t>((sound / 256) & 255));
        programWritten = true;
    };

    while (time <= partLength && pos + 6 <= end) {
        const std::uint8_t code = At(pos);
        const std::uint8_t b1 = At(pos + 1);
        const std::uint8_t b4 = At(pos + 4);
        // Times are stored counted from 1, so bytes 0 and 1 mean tick 0.
        time = At(pos + 2) * 256 + At(pos + 3) - 1;
        if (code == 40) {
            // An end mark off the bar line is taken as one tick short of it: with a bar of 768,
            // 767 becomes 768, while 768 stays.
            endTime = time + (bar > 0 && time % bar != 0 ? 1 : 0);
            ended = true;
            break;
        }
        if (code != 36 && (At(pos + 5) & 7) == t) {
            if (code == 4) {
                if (pos + 12 > end) break;   // a note cut short by the end of the file
                // A note adds at most one program change and two notes, so room for four is
                // enough.
                if (!room(4)) return -1;
                std::int32_t key = b1 & 127;
                const std::uint8_t velocity = std::max<std::uint8_t>(b4, 12);
                std::int32_t keyShift = 0;
                const bool userSound = trackSound / 256 == userBank && (trackSound & 127) == userProgram;
                if (!userSound) {
                    // A few sounds are split by key or velocity into others: sound 540 plays 376
                    // below key 36, otherwise 27 above velocity 110 and 28 up to it.
                    switch (trackSound) {
                    case 540:
                        current = key < 36 ? 376 : velocity > 110 ? 27 : 28;
                        keyShift = key < 36 ? 36 : 0;
                        break;
                    case 329: current = velocity > 115 ? 76 : 73; break;
                    case 619: case 620: case 621: {
                        // High keys an octave down, low keys up, each range on its own sound.
                        static constexpr std::int32_t kHigh[] = {71, 56, 61};
                        static constexpr std::int32_t kLow[] = {56, 66, 57};
                        static constexpr std::int32_t kLowShift[] = {24, 12, 12};
                        // Sound 620 is i = 1: key 64 chooses sound 56 with a shift of -12, key 50
                        // sound 66 with +12.
                        const std::size_t i = static_cast<std::size_t>(trackSound - 619);
                        current = key > 60 ? kHigh[i] : kLow[i];
                        keyShift = key > 60 ? -12 : kLowShift[i];
                        break;
                    }
                    default: break;
                    }
                }
                if (current != previous) program(current);
                // When no program change has been written before the note, the sound from the
                // performance file applies, and the transposition is set here instead of in the
                // code 16 branch.
                if (!programWritten) {
                    noteShift = partShift + transposition;
                    current = trackSound;
                    program(current);
                }
                noteSeen = true;
                if (key >= 12 && (current == 513 || current == 316)) key -= 12;
                // Position 0, where the drum track goes, gets no transposition, since a shift
                // would turn drums into other drums. The other positions build the key again from
                // b1, so the octave taken off above counts only for position 0.
                if (position > 0) key = Fold((b1 & 127) + noteShift + keyShift);
                // The length lies in the record after the note, which the extra step of 6 below
                // then skips.
                const std::int32_t length = At(pos + 8) * 256 + At(pos + 9);
                PutEvent(n++, time, 0x90, static_cast<std::uint8_t>(key), velocity, length);
                // With 12 added before the doubling, 513 and 316 sound two octaves apart instead
                // of one: a first note 50 is joined by 74, where sound 61 would add 62. The limit
                // of 82 is tested after this addition.
                if (current == 513 || current == 316) key += 12;
                static constexpr std::int32_t kDoubled[] = {61, 62, 316, 317, 318, 513, 572, 573, 574};
                if (std::find(std::begin(kDoubled), std::end(kDoubled), current) != std::end(kDoubled) && key < 82)
                    PutEvent(n++, time, 0x90, static_cast<std::uint8_t>(key + 12), velocity, length);
                pos += 6;
            } else if (code == 16) {
                if (!room(1)) return -1;
                std::uint8_t bank = b4;
                if (bank > 2 && b1 < 112) {
                    bank = 0;
                    // Also changes the gathered file itself, so after parsing, WorkBuffer may no
                    // longer be an exact copy of the folder.
                    WorkBuffer[static_cast<std::size_t>(pos + 4)] = 0;
                }
                // trackSound changes too, since the splits by key and velocity above go by it.
                current = trackSound = bank * 256 + b1;
                noteShift = partShift + transposition;
                PutEvent(n++, time, 0xC0, b1, bank);
                programWritten = true;
            } else if (code == 12 || code == 24 || code == 20 || code == 8) {
                if (!room(1)) return -1;
                // Codes 12, 24, 20 and 8 become control change, pitch bend, channel pressure and
                // key pressure, with the data bytes unchanged.
                const std::uint8_t status = code == 12 ? 0xB0 : code == 24 ? 0xE0 : code == 20 ? 0xD0 : 0xA0;
                PutEvent(n++, time, status, b1, b4);
            }
        }
        previous = current;
        pos += 6;
    }

    // An intro, fill or ending that stops early shortens the part; the BASE patterns are repeated
    // below instead.
    if (ended && filePart > 1 && endTime < partLength) partLength = endTime;
    if (filePart <= 1 && noteSeen) {
        const std::int32_t loopEnd = ended ? endTime : 0;
        // A pattern that ends at its start has nothing to repeat.
        if (loopEnd > 0 && loopEnd < partLength) {
            const std::int32_t m = n;
            std::int32_t r = 1;
            // Repeats the m events of the first pass until the part is full. A loop of 1536 in a
            // part of 3840 gets copies at 1536 and 3072; r ends at 3, and 4608 > 3840 calls for
            // the cut below.
            for (; std::int64_t{r} * loopEnd < partLength; ++r) {
                if (!room(m)) return -1;
                for (std::int32_t i = 0; i < m; ++i) {
                    MidiEvent e = GemTrackEvents[static_cast<std::size_t>(i)];
                    e.Time += r * loopEnd;
                    SetEvent(GemTrackEvents, n, e.Time, e.Status, e.Data1, e.Data2, e.LengthHigh, e.LengthLow);
                    ++n;
                }
            }
            if (r * loopEnd > partLength)
                for (std::int32_t i = 0; i < n; ++i)
                    if (GemTrackEvents[static_cast<std::size_t>(i)].Time >= partLength) {
                        n = i;
                        break;
                    }
        }
    }
    // ReadWxPart stores a layered track twice; the sound in force at the end of the track decides.
    layered = current == 304 || current == 560;
    return n;
}

// Turns the second copy of a layered track into a voice of its own, in place in ImpEvents: notes
// two octaves up, program 8, bank selects 0. It finds its events through the header, so
// PutImpTrack must have run for the slot.
void AdjustWxLayerCopy(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t slot) {
    const int s = chordGroup * ImpTrackStride + slot;
    if (!ImpHeaders.Contains(part, s)) return;
    const TrackHeader& h = ImpHeaders(part, s);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const std::int64_t at = std::int64_t{h.FirstEvent} + i;
        if (h.FirstEvent < 0 || at >= static_cast<std::int64_t>(ImpEvents.size())) return;
        MidiEvent& e = ImpEvents[static_cast<std::size_t>(at)];
        if (IsEndMarker(e)) return;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 11 && (e.Data1 == 0 || e.Data1 == 32)) e.Data2 = 0;
        else if (type == 8 || type == 9) e.Data1 = Fold(e.Data1 + 24);
        else if (type == 12) e.Data1 = 8;
    }
}

bool ReadWxPart(std::uint8_t part) {
    if (part > 5) return false;
    SourceTempo = FileByte(kInfo, 15);
    std::uint8_t filePart = part;
    const auto none = [](std::uint8_t p) {
        return !HasFile(PatternIndex(p, 0)) && !HasFile(PatternIndex(p, 1)) && !HasFile(PatternIndex(p, 2));
    };
    // Parts 0 and 1, like 3 and 4, form pairs, and one without any file reads its partner's. If
    // both of a pair are empty, each of their tracks holds only an end marker.
    if ((filePart == 1 || filePart == 4) && none(filePart)) --filePart;
    if ((filePart == 0 || filePart == 3) && none(filePart)) ++filePart;
    BarTicks = 768;
    for (std::uint8_t t = 0; t < 6; ++t) {
        const std::int32_t sound = TrackSound(t);
        const std::uint8_t volume = FileByte(kPerformance, 430 + 76 * std::int64_t{t} + 28);
        for (int g = 0; g < 3; ++g) {
            // These go to part 0 whichever part is being read, under the performance track number,
            // not the slot the track ends up in.
            if (!ImpHeaders.Contains(0, g * ImpTrackStride + t)) return false;
            TrackHeader& h = ImpHeaders(0, g * ImpTrackStride + t);
            h.Sound = sound;
            h.Volume = volume;
        }
    }
    std::int32_t partLength = GetWxPartLength(filePart);

    // The drum track: one candidate kit named without a drum word sends the last track to the
    // front; otherwise the last candidate named as drums does.
    int count = 0;
    std::uint8_t drum = 0;
    bool found = false;
    std::string drumName;
    const auto candidate = [](std::uint8_t t) {
        const std::int32_t s = TrackSound(t);
        return (s & 127) >= 112 && (s & 127) <= 119 && (s / 128 == 1 || s / 128 == 2);
    };
    for (std::uint8_t t = 0; t < 5; ++t) {
        WxTrackOrder[t] = t;
        if (candidate(t)) {
            ++count;
            drum = t;
            drumName = TrackName(t);
        }
    }
    if (count == 1) {
        if (!HasDrumWord(drumName)) found = true, drum = 4;
    } else {
        for (std::uint8_t t = 0; t < 5; ++t)
            if (candidate(t) && HasDrumWord(TrackName(t))) drum = t, found = true;
    }
    if (found && drum > 0) {
        // The drum track goes to position 0, which ParseWxTrack does not transpose, and the others
        // keep their order: drum 4 gives 4, 0, 1, 2, 3.
        WxTrackOrder[0] = drum;
        std::uint8_t k = 1;
        for (std::uint8_t t = 0; t < 5; ++t)
            if (t != drum) WxTrackOrder[k++] = t;
    }

    for (std::uint8_t g = 0; g < 3; ++g) {
        // k counts tracks, slot counts places filled: a layered track takes two, so the ones after
        // it move up by one.
        std::uint8_t slot = 0;
        for (std::uint8_t k = 0; k < 5; ++k) {
            if (slot >= ImpTrackStride || !ImpHeaders.Contains(part, g * ImpTrackStride + slot)) return false;
            const std::int32_t offset = GetWxPartFileOffset(filePart, g);
            ImpHeaders(part, g * ImpTrackStride + slot).LengthTicks = partLength;
            std::int32_t n = 0;
            bool layered = false;
            std::int16_t bars = 0;
            if (offset >= 0) {
                n = ParseWxTrack(offset, partLength, filePart, k, layered);
                if (n < 0) {
                    LogError("WX style " + CurrentFileName + ": a track of part " + std::to_string(part) + " is too long");
                    return false;
                }
                bars = static_cast<std::int16_t>(BarTicks > 0 ? partLength / BarTicks : 0);
            }
            ImpHeaders(part, g * ImpTrackStride + slot).LengthBars = bars;
            // n + 1 events are stored, the end marker among them, so a chord group without a file
            // still gets its empty tracks.
            SetEndMarker(GemTrackEvents, n, static_cast<std::uint8_t>(g * ImpTrackStride + slot));
            if (!PutImpTrack(GemTrackEvents, n + 1, part, g, slot)) return false;
            if (layered && slot + 1 < ImpTrackStride) {
                ++slot;
                SetEndMarker(GemTrackEvents, n, static_cast<std::uint8_t>(g * ImpTrackStride + slot));
                if (!PutImpTrack(GemTrackEvents, n + 1, part, g, slot)) return false;
                AdjustWxLayerCopy(part, g, slot);
                TrackHeader& h = ImpHeaders(part, g * ImpTrackStride + slot);
                h.LengthTicks = partLength;
                h.LengthBars = static_cast<std::int16_t>(BarTicks > 0 ? partLength / BarTicks : 0);
            }
            ++slot;
        }
    }
    // Without a major file, group 0 was read from another group's file, so its tracks go through
    // DeriveChordVariantTrack. Slot 0, the place of the drum track, is left out.
    if (!HasFile(PatternIndex(filePart, 0)))
        for (std::uint8_t t = 1; t < 8; ++t) DeriveChordVariantTrack(part, 0, t);
    for (int s = 0; s < ImpChordGroups * ImpTrackStride; ++s)
        CleanTrackNotes(ImpEvents, part, static_cast<std::uint8_t>(s), s % ImpTrackStride == 0 ? -1 : 0);
    return CheckImpStructure();
}

bool ImportWxGathered() {
    SourcePartCount = 6;
    ImpChordGroups = 3;
    ImpTracksPerChord = 5;
    // The headers are given a new shape only when the size differs; otherwise they are zeroed in
    // place, so nothing of the last import remains in them.
    if (ImpHeaders.LastPart() != SourcePartCount || ImpHeaders.LastSlot() != ImpChordGroups * ImpTrackStride)
        ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    else
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    ClearImpData();
    WxTrackOrder.fill(0);
    bool read = true;
    ImportInProgress = kTrue;
    for (std::uint8_t part = 0; part < SourcePartCount && read; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(kGemWxModel, part) + " ...");
        Host().feedback->YieldEvents();
        read = ReadWxPart(part);
    }
    ImportInProgress = kFalse;
    return read;
}

bool ImportWxStyleFile(const std::string& chosen) {
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    std::error_code ec;
    if (chosen.empty() || chosen.back() == '/' || !std::filesystem::is_regular_file(chosen, ec)) return finish(false);
    const std::string folder = GetFolder(chosen);
    // The chosen file only identifies the format; the style itself is read from the whole folder
    // around it.
    const std::vector<std::uint8_t> image = ReadBytes(chosen);
    CurrentFileName = chosen;
    FileModel = DetectFileFormat(image);
    if (FileModel != kGemWxModel) {
        SetMousePointer(0);
        TellNotOfTheChosenModel(chosen, FileModel < ModelNames.size() ? ModelNames[FileModel] : std::string());
        return false;
    }
    SetMousePointer(11);
    // Exactly 16 characters, cut or filled with blanks.
    StyleName = GetFileName(folder, true).substr(0, 16);
    StyleName.resize(16, ' ');
    GatherWxFiles(ReadWxFolder(folder));
    const std::string problem = CheckWxFiles();
    // A problem found by the check keeps ImportWxGathered from running, so the import buffer is
    // not cleared for a folder already refused.
    const bool read = problem.empty() && ImportWxGathered();
    if (!read) {
        if (!problem.empty()) LogError("WX style " + folder + ": " + problem);
        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(folder));
        return finish(false);
    }
    if (kGemWxModel < ModelPaths.size()) {
        // The folder is remembered only after a full import.
        ModelPaths[kGemWxModel] = folder;
        Host().settings->Save(AppSettingsName, "Path", ModelNames.size() > kGemWxModel ? ModelNames[kGemWxModel] : "",
                              folder);
    }
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return finish(true);
}

}  // namespace qv
