// A WK2/3 file or a WK4, WK6/8 or Genesys bank read as the source of a conversion: the parts
// into the import buffer, the chord variations a style does not hold derived from the one it
// does, and the WK sounds and drum kits of the imported tracks turned into GS.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/bytes.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "common/part_names.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_file_helpers.h"
#include "makers/gem/ws.h"
#include "makers/gem/wx.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

using gemfiles::IsFile;
using gemfiles::IsFolder;
using gemfiles::NameField;
using gemfiles::PanOfByte;
using gemfiles::ReadWhole;

// Loads a style image into shared buffers, cuts it into import-buffer tracks, and later rewrites
// the stored tracks for GS. ImportGemStyleFile settles the paths and hands the bytes to
// ImportGemImages, which fills WorkBuffer, FileSize, FileModel and GemBlockOffset, sizes
// ImpHeaders, and then calls ReadWkPart for each part. That order matters, because ReadWkPart
// takes its input from those globals. The GS mappers run separately on tracks already stored,
// mostly through RewriteSourceTrack. Image reads beyond the loaded bytes give 0, so a short image
// yields zero fields instead of an out-of-range access.
std::uint8_t ImageAt(std::size_t i) { return i < WorkBuffer.size() && i < static_cast<std::size_t>(std::max(FileSize, 0)) ? WorkBuffer[i] : 0; }

// A negative offset stands for a block the part does not have; ReadWkPart relies on this to choose
// a substitute.
std::int32_t BlockOffsetOf(bool wk2, std::uint8_t p, std::uint8_t v) {
    return wk2 ? GetWk2BlockOffset(p, v) : GetWkBlockOffset(p, v);
}

// Copies an import-buffer track (or a style track) and stores the changed copy in the work
// buffer (or back in the style buffer).
template <typename F>
void RewriteSourceTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F change) {
    // Changes are collected in a separate list and stored after the loop, so the span stays valid
    // while it is read. The callback receives the list built so far and may append nothing, one
    // event or several, or alter the last one appended.
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool style = span.buffer->kind == BufferKind::Style;
    if (!style && span.buffer->kind != BufferKind::Imp) return;
    EventList list;
    list.reserve(static_cast<std::size_t>(span.count) + 16);
    for (std::int64_t i = 0; i < span.count; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        // The end marker is copied without passing through the callback, and whatever follows it
        // is dropped.
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        change(list, e, style);
    }
    // A span of no events, or a callback that appended nothing, leaves the stored track as it was.
    if (list.empty()) return;
    const auto n = static_cast<std::int32_t>(list.size());
    if (style) {
        PutStyleTrack(list, n, part, chordGroup, track);
    } else {
        // A lasting side effect: SourcePartCount can grow to the destination's count here, and it
        // is not put back afterwards.
        if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(list, n, part, chordGroup, track);
    }
}

}  // namespace

// ---- Reading a WK part

bool ReadWkPart(std::uint8_t p) {
    // BarTicks is shared with the block readers and starts from the same value for every part, so
    // nothing carries over from the part before.
    BarTicks = 768;
    const bool wk2 = FileModel == kGemWk2Model;
    const std::uint8_t tracks = wk2 ? 5 : 8;
    for (std::uint8_t v = 0; v < 3; ++v)
        for (std::uint8_t t = 0; t < tracks; ++t) {
            // One row of ImpHeaders holds the three chord groups one after another, ImpTrackStride
            // slots apart. The image addresses below depend on the track alone, so the three
            // groups start with equal sound, volume and pan.
            const int slot = v * ImpTrackStride + t;
            if (!ImpHeaders.Contains(p, slot)) return false;
            TrackHeader& h = ImpHeaders(p, slot);
            if (wk2) {
                const std::size_t s = 42 + 16 * static_cast<std::size_t>(t);
                // Bank in the low three bits of one byte, program in the next: 2 and 39 give 2 *
                // 128 + 39 = 295.
                h.Sound = 128 * (ImageAt(s + 3) & 7) + ImageAt(s + 4);
                h.Volume = ImageAt(s + 1);
                // Doubling takes the stored pan to the MIDI range; 64 would give 128, hence the
                // cap at 127.
                h.Pan = static_cast<std::int16_t>(std::min(127, 2 * ImageAt(s + 2)));
            } else {
                const std::size_t s = 1094 + 86 * static_cast<std::size_t>(t);
                // Bank and program are both stored one higher than their value: bytes 3 and 40
                // give 2 * 128 + 39 = 295. The floor at 0 catches zero bytes, which would
                // otherwise give a negative sound such as -129.
                h.Sound = std::max(0, 128 * (ImageAt(s + 1) - 1) + (ImageAt(s) - 1));
                h.Volume = ImageAt(s + 16);
                h.Pan = PanOfByte(ImageAt(s + 29));
            }
            h.BankSelectMsb = static_cast<std::int16_t>(h.Sound / 128);
            h.TrackType = t <= 1 ? 0 : t == 2 ? 3 : 4;
        }
    // Taken once per part and handed to every block read, so the three chord groups share one
    // length even when a block is borrowed from another part.
    const std::int32_t L = wk2 ? GetWk2PartLength(p) : GetWkPartLength(p);
    // q is the part the blocks are taken from, p the part they are stored in. Once the search for
    // a major block has moved q, the minor and seventh are looked up in that same part.
    std::uint8_t q = p;
    for (std::uint8_t v = 0; v < 3; ++v) {
        std::int32_t o = BlockOffsetOf(wk2, q, v);
        if (v == 0 && o < 0) {
            // A missing major block: the minor, then the seventh of the part, then the blocks
            // of the parts of its group from the first one on.
            std::uint8_t w = 0;
            bool firstPass = true;
            // For part 6 the order is 6 minor, 6 seventh, then major, minor and seventh of 4, 5, 6
            // and 7. A block found this way fills the major group whatever its own chord type is.
            while (o < 0) {
                ++w;
                if (w == 3) {
                    w = 0;
                    if (firstPass && q == p) {
                        q = static_cast<std::uint8_t>(p - p % 4);
                        firstPass = false;
                    } else {
                        ++q;
                        // Reaching a multiple of four means the group of four is used up; o is
                        // still negative here, which the test after the loop relies on.
                        if (q % 4 == 0) break;
                    }
                }
                o = BlockOffsetOf(wk2, q, w);
            }
            // With nothing found, q returns to the part itself so that the next lookups do not run
            // in the following group.
            if (o < 0) q = p;
        } else if (v > 0) {
            o = BlockOffsetOf(wk2, q, v);
        }
        for (std::uint8_t t = 0; t < tracks; ++t) {
            std::int32_t n = 0;
            // A missing block leaves n at 0, so the track is stored with just its end marker. A
            // negative count from the reader is different: it fails the part and with it the whole
            // import.
            if (o >= 0) {
                n = wk2 ? ReadWk2BlockEvents(o, t, p, v, L, BarTicks) : ReadWkBlockEvents(o, t, p, v, L, BarTicks);
                if (n < 0) {
                    LogError("GEM file " + CurrentFileName + ": part " + std::to_string(p) + " cannot be read");
                    return false;
                }
            }
            // GemTrackEvents is reused for each track, so it has to be closed and stored before
            // the next read. The marker sits at index n, which is why n + 1 events are stored.
            SetEndMarker(GemTrackEvents, n, static_cast<std::uint8_t>(v * ImpTrackStride + t));
            if (!PutImpTrack(GemTrackEvents, n + 1, p, v, t)) return false;
        }
        for (std::uint8_t t = 0; t < tracks; ++t) {
            TrackHeader& h = ImpHeaders(p, v * ImpTrackStride + t);
            h.LengthTicks = L;
            // Whole bars, rounded down: 3072 ticks at 768 a bar give 4. A BarTicks of 0 gives 0
            // bars instead of a division by zero.
            h.LengthBars = static_cast<std::int16_t>(BarTicks > 0 ? L / BarTicks : 0);
        }
    }
    // The test looks at the part's own major block, not at the borrowed one, so a substitute is
    // still turned into the major variation. Track 0 is left as read.
    if (BlockOffsetOf(wk2, p, 0) < 0)
        for (std::uint8_t t = 1; t < tracks; ++t) DeriveChordVariantTrack(p, 0, t);
    return CheckImpStructure();
}

// ---- The import entry

bool ImportGemStyleFile(std::uint8_t model, const std::string& chosen) {
    // Puts the pointer and status line back on the way out; exits after the model check go through
    // it, except the wrong-model one, which resets the pointer before its message.
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    if (!IsGemDestinationModel(model)) return false;
    const bool bank = model >= kGemWk4Model;
    if (chosen.empty() || chosen.back() == '/') return finish(false);
    if (!bank && !IsFile(chosen)) return finish(false);
    if (bank && !IsFile(chosen) && !IsFolder(chosen)) return finish(false);
    // For a bank the choice may be the folder or a file inside it; either way the two fixed names
    // are then looked up in that folder.
    const std::string folder = bank ? (IsFolder(chosen) ? chosen : GetFolder(chosen)) : std::string();
    std::string filePath = chosen;
    std::string headerPath;
    if (bank) {
        filePath = FindFileNoCase(folder, "BANK.BNK");
        headerPath = FindFileNoCase(folder, "HEADER.HDR");
        if (filePath.empty() || headerPath.empty()) {
            ShowMessage(48, MessageTexts[201] + "|" + folder);
            return finish(false);
        }
    }
    std::vector<std::uint8_t> image;
    if (!ReadWhole(filePath, image)) return finish(false);
    FileModel = DetectFileFormat(image);
    if (FileModel != model) {
        SetMousePointer(0);
        TellNotOfTheChosenModel(filePath, ModelName(FileModel));
        return false;
    }
    // A WK2/3 file carries its own name field, so the image doubles as the header; a bank replaces
    // it with HEADER.HDR.
    std::vector<std::uint8_t> header = image;
    if (bank && !ReadWhole(headerPath, header)) return finish(false);
    SetMousePointer(11);
    CurrentFileName = filePath;
    if (!ImportGemImages(model, image, header)) {
        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(filePath));
        return finish(false);
    }
    // While the parts are read, CurrentFileName is the file itself, so that a logged error names
    // it. Afterwards a bank is known by its folder's parent.
    CurrentFileName = bank ? GetFolder(folder) : filePath;
    if (model < ModelPaths.size()) {
        // A bank is remembered by its block folder, where the WK file selector opens.
        ModelPaths[model] = bank ? GetFolder(GetFolder(folder)) : GetFolder(filePath);
        Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
    }
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return finish(true);
}

bool ImportGemImages(std::uint8_t model, const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& header) {
    const bool bank = model >= kGemWk4Model;
    FileModel = DetectFileFormat(image);
    if (FileModel != model) return false;
    // WorkBuffer and FileSize come first, since ImageAt and the scans below work on them.
    WorkBuffer = image;
    FileSize = static_cast<std::int32_t>(image.size());
    StyleName = NameField(header, bank ? 16 : 8);
    if (bank) {
        // Block 4 holds the time signature bytes, so its offset must not be negative: the cast to
        // an unsigned index would turn it into a huge one.
        if (!ReadGemBankHeader(header, FileSize) || GemBlockOffset[0] != 0 || GemBlockOffset[4] < 0) return false;
        const std::size_t info = static_cast<std::size_t>(GemBlockOffset[4]);
        // The numerator is stored less one and the denominator as a power of two less one: bytes 3
        // and 1 give 4 and 1 << 2, so 4/4. The limits keep the numerator within 1 to 16 and the
        // denominator at 32 or below.
        const std::uint8_t numerator = static_cast<std::uint8_t>(std::clamp(ImageAt(info + 22) + 1, 1, 16));
        const int exponent = std::min<int>(ImageAt(info + 23) + 1, 5);
        SourceTimeSignature = TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1),
                                            static_cast<std::uint8_t>(1 << exponent)};
        // The tempo straddles two bytes, low half of the first and high half of the second: 0x07
        // and 0x80 give 7 * 16 + 8 = 120.
        SourceTempo = static_cast<std::int16_t>((ImageAt(210) & 0x0F) * 16 + (ImageAt(211) >> 4));
    } else {
        // The WK2/3 readers fill the destination's tempo and time when a WK2/3 model is the
        // destination: the style in memory keeps its own, the source gets the file's.
        const std::int16_t tempo = DestinationTempo;
        const TimeSignature time = DestinationTimeSignature;
        const bool scanned = image.size() >= 206 && ScanWk2Blocks();
        DestinationTempo = tempo;
        if (!scanned) return false;
        // The file stores half the tempo, so a byte of 60 means 120.
        SourceTempo = static_cast<std::int16_t>(2 * ImageAt(200));
        // The first block present decides the time signature for the whole source.
        for (const std::int32_t o : GemBlockOffset)
            if (o >= 0) {
                SourceTimeSignature = Wk2TimeSignature(ImageAt(static_cast<std::size_t>(o) + 8));
                break;
            }
        DestinationTimeSignature = time;
    }
    // Sixteen parts of three chord groups; eight tracks (a bank) or five (a WK2/3 file).
    SourcePartCount = 16;
    ImpChordGroups = 3;
    ImpTracksPerChord = bank ? 8 : 5;
    // ReadWkPart refuses slots outside ImpHeaders, so the table must have its shape before the
    // loop. One that already fits is zeroed in place, which clears the headers of an earlier
    // import.
    if (ImpHeaders.LastPart() != SourcePartCount || ImpHeaders.LastSlot() != ImpChordGroups * ImpTrackStride)
        ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    else
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    ClearImpData();
    const TimeSignature destinationTime = DestinationTimeSignature;
    bool read = true;
    ImportInProgress = kTrue;
    // The loop stops at the first part that fails. The flag and the destination's time signature
    // are restored either way, but the parts already read stay in the import buffer.
    for (std::uint8_t part = 0; part < SourcePartCount && read; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(model, part) + " ...");
        Host().feedback->YieldEvents();
        read = ReadWkPart(part);
    }
    ImportInProgress = kFalse;
    DestinationTimeSignature = destinationTime;
    return read;
}

// ---- WK sounds and drum kits to GS

std::uint8_t MapWxDrumNoteToGm(std::uint8_t key) {
    // Indexed by key - 88, one entry for each key from 88 to 96: key 90 becomes 79. Keys without
    // an entry here or in the switch pass unchanged.
    static constexpr std::array<std::uint8_t, 9> kHigh = {84, 83, 79, 84, 62, 67, 60, 47, 78};
    switch (key) {
    case 21: return 58;
    case 22: return 52;
    case 23: return 49;
    case 25: case 26: return 27;
    case 82: return 85;
    default: break;
    }
    if (key >= 88 && key <= 96) return kHigh[static_cast<std::size_t>(key - 88)];
    return key;
}

// The factor is in tenths, so 12 raises a velocity of 100 to 120 and 10 leaves it alone. The tests
// run in order and the first match wins; kits from 56 up get 10 for every key.
std::int32_t GetWxDrumVelocityFactor(std::int32_t kit, std::uint8_t key) {
    if (key == 38 && kit == 40) return 14;
    if ((key == 39 || key == 46) && kit < 40) return 12;
    if (kit < 56) {
        if (key == 69) return 6;
        if (key == 72 || key == 73) return 25;
        if (key == 52 || key == 78 || key == 79) return 13;
        if (key == 80 || key == 81) return 8;
    }
    return 10;
}

// The flags are only ever set, so the caller clears them first. A result of 0 can mean a flagged
// kit, or a sound with no row in the table. Sound 371 is bank 2, program 115, and gives kit 25.
std::int32_t GetWkDrumKit(std::int32_t sound, bool& kit629, bool& kit630, bool& wsKit) {
    const std::int32_t bank = sound / 128;
    const std::int32_t program = sound % 128;
    if (bank == 2 && (program == 113 || program == 118 || program == 119)) {
        (program == 113 ? kit629 : program == 118 ? kit630 : wsKit) = true;
        return 0;
    }
    struct Row {
        std::uint8_t bank, program, kit;
    };
    static constexpr Row kRows[] = {
        {1, 113, 8},  {1, 114, 16}, {1, 115, 24}, {1, 116, 25}, {1, 117, 32}, {1, 118, 40}, {1, 119, 48},
        {2, 115, 25}, {2, 116, 25}, {2, 117, 32},
        {3, 113, 8},  {3, 114, 16}, {3, 115, 24}, {3, 116, 25}, {3, 117, 32}, {3, 118, 40}, {3, 119, 48},
        {4, 113, 8},  {4, 114, 16}, {4, 115, 24}, {4, 116, 25}, {4, 118, 40}, {4, 119, 51},
        {5, 119, 32},
        {6, 112, 25}, {6, 113, 25}, {6, 114, 25}, {6, 115, 25}, {6, 116, 40}, {6, 117, 24}, {6, 118, 25},
        {7, 116, 25},
    };
    for (const Row& r : kRows)
        if (r.bank == bank && r.program == program) return r.kit;
    return 0;
}

// The 72 entries cover keys 25 to 96, so the range test and the table size must change together.
// Key 27 reads entry 2 and becomes 76.
std::uint8_t MapWkKit51NoteToRoland(std::uint8_t key) {
    static constexpr std::array<std::uint8_t, 72> kKeys = {
        77, 86, 76, 39, 85, 84, 37, 71, 72, 85, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
        49, 50, 51, 49, 51, 54, 49, 56, 49, 87, 51, 74, 62, 75, 74, 62, 59, 30, 29, 73, 62, 67, 59, 64,
        62, 84, 85, 86, 59, 63, 70, 69, 71, 68, 76, 59, 70, 71, 63, 83, 85, 81, 75, 81, 75, 83, 83, 72};
    if (key < 25 || key > 96) return key;
    return kKeys[static_cast<std::size_t>(key - 25)];
}

// The table starts at key 65, which becomes 87, and ends at 96; lower and higher keys are kept.
std::uint8_t MapWkKit51NoteToGm(std::uint8_t key) {
    static constexpr std::array<std::uint8_t, 32> kKeys = {87, 79, 78, 61, 60, 60, 66, 65, 86, 73, 73, 73, 48, 61, 60, 60,
                                                           62, 62, 76, 66, 65, 65, 86, 58, 61, 73, 61, 73, 61, 61, 62, 61};
    if (key <= 64 || key > 96) return key;
    return kKeys[static_cast<std::size_t>(key - 65)];
}

std::int32_t MapWkSoundToGs(std::int32_t s) {
    const std::int32_t p = s % 128;
    const std::int32_t b = s / 128;
    if (p <= 95 || b <= 7) {
        const std::vector<std::uint8_t>& rows = WkToGsPrgs;
        // Rows are four bytes: program and bank to match, both one higher than their value, then
        // GS program and GS bank. Sound 295 looks for 40 and 3. A 255 ends the list, the first
        // match wins, and without one the program is kept in bank 0.
        for (std::size_t at = 0; at + 3 < rows.size() && rows[at] != 255; at += 4)
            if (rows[at] == p + 1 && rows[at + 1] == b + 1) return rows[at + 3] * 128 + rows[at + 2];
        return p;
    }
    // Reached for programs above 95 in banks above 7: banks 8 to 15 have their own mapping, and
    // higher ones are returned unchanged.
    return b > 15 ? s : MapWkHighBankSoundToGs(s);
}

void MapWkDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool kit51Flag,
                    bool keepLevels) {
    // Three kits of bank 2 are the WX kits 629 and 630 and the WS kit: the first of them on the
    // track hands the whole track, notes before it too, to that kit's own mapping.
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    for (std::int64_t i = 0; span.buffer != nullptr && i < span.count; ++i) {
        const std::int64_t at = span.first + i;
        if (at < 0 || at >= static_cast<std::int64_t>(events.size()) || IsEndMarker(events[static_cast<std::size_t>(at)])) break;
        const MidiEvent& e = events[static_cast<std::size_t>(at)];
        if (GetEventType(e.Status) != 12) continue;
        bool kit629 = false, kit630 = false, wsKit = false;
        GetWkDrumKit(e.Data2 * 128 + e.Data1, kit629, kit630, wsKit);
        if (kit629) return MapWxKit629ToGs(events, part, chordGroup, track, keepLevels);
        if (kit630) return MapWxKit630ToGs(events, part, chordGroup, track, keepLevels);
        if (wsKit) return MapWsDrumsToGs(events, part, chordGroup, track, keepLevels);
    }
    // State carried from event to event: current is the kit of the last program change, previous
    // the kit chosen for the last note, previousTime that note's time.
    std::int32_t current = 0;
    std::int32_t previous = 0;
    std::int32_t previousTime = 0;
    const bool roland = DestinationModel >= 8 && DestinationModel <= 10;
    RewriteSourceTrack(events, part, chordGroup, track, [&](EventList& list, MidiEvent e, bool style) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            bool a = false, b = false, c = false;
            std::int32_t kit = GetWkDrumKit(e.Data2 * 128 + e.Data1, a, b, c);
            // Without kit51Flag, kit 51 survives for destination models 8 to 10 and becomes kit 0
            // elsewhere. With the flag it stays 51 and its notes take the GM key table.
            if (kit == 51 && !kit51Flag) kit = roland ? 51 : 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(kit % 128);
            e.Data2 = 0;
            e.LengthLow = 0;
            current = previous = kit;
            list.push_back(e);
            return;
        }
        if (type == 8 || type == 9) {
            // Kit 51 notes get their key from a table of their own and skip both the switch to kit
            // 56 and the velocity factors.
            if (previous == 51) {
                e.Data1 = roland && !kit51Flag ? MapWkKit51NoteToRoland(e.Data1) : MapWkKit51NoteToGm(e.Data1);
                list.push_back(e);
                return;
            }
            const std::uint8_t source = e.Data1;
            // These keys are played from kit 56, the others from the track's own kit. With kit 8,
            // key 38 at 0, key 21 at 96 and key 38 at 192, a change to 56 goes in at 96 and one
            // back to 8 at 192.
            const bool high = source == 21 || source == 88 || source == 89 || source == 91 || source == 93 ||
                              source == 94 || source == 95;
            const std::int32_t kit = high ? 56 : current;
            if (kit != previous && (e.Time > previousTime || kit == current)) {
                // A program change directly before the note is overwritten, so two never stand in
                // a row; it keeps its own time.
                if (!list.empty() && GetEventType(list.back().Status) == 12) {
                    list.back().Data1 = static_cast<std::uint8_t>(kit % 128);
                    list.back().Data2 = static_cast<std::uint8_t>(kit / 128);
                } else {
                    MidiEvent pc{};
                    pc.Time = e.Time;
                    pc.Status = 0xC0;
                    pc.Data1 = static_cast<std::uint8_t>(kit % 128);
                    pc.Data2 = static_cast<std::uint8_t>(kit / 128);
                    list.push_back(pc);
                }
            }
            previous = kit;
            previousTime = e.Time;
            // The factor below is looked up by the source key, not the mapped one, so source has
            // to be kept.
            e.Data1 = MapWxDrumNoteToGm(source);
            if (!keepLevels && !style)
                e.Data2 = AudibleVelocity(e, e.Data2 * GetWxDrumVelocityFactor(kit, source) / 10);
        }
        list.push_back(e);
    });
}

std::uint8_t WkPlayedVelocity(const MidiEvent& e, std::int32_t sound, std::int32_t gs) {
    const std::uint8_t type = GetEventType(e.Status);
    int w = e.Data2;
    // Quiet notes are lifted along a logarithm: 40 becomes 61. The curve meets the unchanged
    // values at 70, so there is no jump there. Zero is left out because it has no logarithm.
    if (type == 9 && w != 0 && (w < 70 || w > 127)) w = static_cast<int>(std::lround(16.5 * std::log(w)));
    int value = w;
    bool changed = false;
    if (sound == 34) value = w * 6 / 10, changed = true;
    else if (sound == 295) value = w * 8 / 10, changed = true;
    // The GS program rules start again from w, so they replace a factor set by the source sound
    // and do not add to it. Sound 34 at 100 gives 60, but 130 before the limit if it maps to
    // program 61.
    const int program = gs % 128;
    if (program == 13) value = w * 12 / 10, changed = true;
    else if (program <= 3 || (program >= 7 && program <= 9) || (program >= 24 && program <= 26) || program == 99)
        value = w * 8 / 10, changed = true;
    else if (program == 61 || program == 120) value = w * 13 / 10, changed = true;
    return changed ? static_cast<std::uint8_t>(std::clamp(value, 5, 127)) : AudibleVelocity(e, w);
}

void MapWkSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepLevels) {
    // The sound and its GS counterpart last until the next program change. Notes ahead of the
    // first one count as sound 0 and GS program 0, so a velocity of 100 becomes 80.
    std::int32_t s = 0;
    std::int32_t g = 0;
    RewriteSourceTrack(events, part, chordGroup, track, [&](EventList& list, MidiEvent e, bool style) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            s = e.Data2 * 128 + e.Data1;
            g = MapWkSoundToGs(s);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(g % 128);
            // The mask keeps the bank within the seven bits of a MIDI data byte; g itself stays
            // whole for the velocity rules.
            e.Data2 = static_cast<std::uint8_t>((g / 128) & 127);
            e.LengthLow = 0;
        } else if ((type == 8 || type == 9) && !keepLevels && !style) {
            e.Data2 = WkPlayedVelocity(e, s, g);
        }
        list.push_back(e);
    });
}

}  // namespace qv
