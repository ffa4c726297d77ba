#include "importexport/importexport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <span>
#include <system_error>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/pipeline.h"
#include "frame/settings_store.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "model/track_queries.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

std::vector<std::uint8_t> ImportTrackMap;
ImportExportHooks ImportExportCalls;

namespace {

constexpr std::uint8_t kSffModel = 33;
constexpr std::uint8_t kControllerType = 11;
constexpr std::uint8_t kNoteType = 9;
constexpr std::size_t kMaxPartStarts = 48;   // PartStartTicks holds the starts and the end

struct PartWindow {
    bool used = false;
    std::int32_t from = 0;
    std::int32_t to = 0;
    bool Holds(std::int32_t time) const { return !used || (time >= from && time < to); }
};

std::string ProgramText(std::size_t n) { return n < ProgramTexts.size() ? ProgramTexts[n] : std::string(); }
std::string MessageText(std::size_t n) { return n < MessageTexts.size() ? MessageTexts[n] : std::string(); }

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A file in the folder named without regard to case (the exact name when it exists).
std::string FindFile(const std::string& folder, const std::string& name) {
    const std::string exact = folder + "/" + name;
    if (FileExists(exact)) return exact;
    const std::string found = FindFileNoCase(folder, name);
    return found.empty() ? exact : found;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return tail.size() <= text.size() && UpperAscii(text.substr(text.size() - tail.size())) == UpperAscii(tail);
}

void EndSteps() {
    SetMousePointer(0);
    ShowStatus(-1);
}

std::span<const std::uint8_t> FileBytes() {
    const std::size_t n = std::min<std::size_t>(FileSize > 0 ? static_cast<std::size_t>(FileSize) : 0, FileBuffer.size());
    return std::span<const std::uint8_t>(FileBuffer.data(), n);
}

// The format word of the file in FileBuffer is 0 (its low byte, as the header holds it).
bool IsFormat0() { return FileBytes().size() <= 9 || FileBuffer[9] == 0; }

void FormatZeroMessage() {
    ShowMessage(48, "This midifile has format 0; only format 1 can be used when importing midifiles as style parts!", 0,
                "Okay", "Midifile Format Error");
}

// The tagged track code of a CASM or AccMode text (the file track), -1 for another text.
int TrackCodeOf(const std::string& text) {
    if (text.empty()) return -1;
    const int code = static_cast<unsigned char>(text[0]);
    return code >= 48 && code <= 64 ? code - 48 : -1;
}

// The events of file track `slot` of the import buffer, or an empty range.
std::span<const MidiEvent> FileTrack(int slot) {
    if (!ImpHeaders.Contains(0, slot)) return {};
    const TrackHeader& h = ImpHeaders(0, slot);
    if (h.FirstEvent < 0 || h.EventCount <= 0) return {};
    const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
    if (first >= ImpEvents.size()) return {};
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(h.EventCount), ImpEvents.size() - first);
    return std::span<const MidiEvent>(ImpEvents.data() + first, count);
}

// Whether the file in FileBuffer, read into the import buffer, is one that our export wrote
// for a Wersi Pegasus. Our export begins every file with the same first track (the time
// signature, the tempo and its end 262143 ticks on), and for a Pegasus it selects a bank by
// the LSB message alone, where every other export of ours and other programs' files send
// the MSB message (a GM2, GS or XG variation is an LSB beside an MSB of 0).
bool IsPegasusExport() {
    const std::span<const std::uint8_t> bytes = FileBytes();
    static constexpr std::uint8_t kTrackStart[] = {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x15, 0x00, 0xFF, 0x58, 0x04};
    static constexpr std::uint8_t kTempoStart[] = {0x00, 0xFF, 0x51, 0x03};
    static constexpr std::uint8_t kTrackEnd[] = {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00};
    const auto holds = [&bytes](std::size_t at, std::span<const std::uint8_t> expected) {
        return at + expected.size() <= bytes.size() && std::equal(expected.begin(), expected.end(), bytes.begin() + at);
    };
    if (!holds(14, kTrackStart) || !holds(30, kTempoStart) || !holds(37, kTrackEnd)) return false;
    bool lsb = false;
    for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot) {
        for (const MidiEvent& e : FileTrack(slot)) {
            if ((e.Status & 0xF0) != 0xB0) continue;
            if (e.Data1 == 0) return false;
            if (e.Data1 == 32) lsb = true;
        }
    }
    return lsb;
}

std::size_t TrackSlotOf(int t) {
    const int tpc = std::max<int>(TracksPerChord, 1);
    return static_cast<std::size_t>((t / tpc) * ImpTrackStride + t % tpc);
}

// Whether a file track's name marks the part-information track of an all-parts file.
bool IsPartInfoTrack(std::size_t fileTrack) {
    if (fileTrack >= MidiTrackNames.size()) return false;
    std::string name;
    for (char c : MidiTrackNames[fileTrack])
        if (c != ' ') name.push_back(c);
    return UpperAscii(name).find("PARTINFO") != std::string::npos;
}

// The map of a freshly read file: destination track t fed by file track t + offset when its
// chord group is imported (a Yamaha SFF destination imports all 16 tracks). The
// part-information track holds the part markers, no style track: it feeds none (a file of
// fewer chord groups than the destination has ends with it where the next group would be).
void DefaultTrackMap(int offset) {
    SizeImportTrackMap();
    const int u = ImportTrackCount();
    const int tpc = std::max<int>(TracksPerChord, 1);
    for (int t = 0; t < u; ++t) {
        const int group = t / tpc;
        const bool ticked = DestinationModel == kSffModel ||
                            (group < ImportExportWindow.PatternBoxes && group < 9 &&
                             ImportExportWindow.PatternTicked[static_cast<std::size_t>(group)]);
        const int track = t + offset;
        ImportTrackMap[static_cast<std::size_t>(t)] =
            ticked && track < kNoImport && !IsPartInfoTrack(static_cast<std::size_t>(track)) ? static_cast<std::uint8_t>(track)
                                                                                             : kNoImport;
    }
}

// Shows the track preview when it is asked for; false when the user cancelled.
bool Preview() {
    if (ExpPreviewTracks == kFalse || !ImportExportCalls.PreviewTracks) return true;
    ImportExportCalls.PreviewTracks();
    return PopupResult != -1;
}

// A CASM text (SFF destination) or AccMode text (Kawai destination) of the file read,
// decoded once: its time, its CASM group (0 to 3; 0 for AccMode) and its bytes.
struct MakerText {
    std::int32_t time = 0;
    std::size_t group = 0;
    std::vector<std::uint8_t> bytes;
};
// The texts by the file track they are tagged with (0 to 16), in file order.
using MakerTexts = std::array<std::vector<MakerText>, 17>;

// One pass over the file's texts: those the destination's maker data is read from.
MakerTexts CollectMakerTexts() {
    MakerTexts texts;
    const bool sff = DestinationModel == kSffModel;
    const bool kawai = DestinationModel == 37 || DestinationModel == 38;
    if (!sff && !kawai) return texts;
    for (const MidiMetaEvent& meta : MidiMetaEvents) {
        const std::string& text = meta.Text;
        const int code = TrackCodeOf(text);
        if (code < 0) continue;
        auto& track = texts[static_cast<std::size_t>(code)];
        if (sff && text.find("CASM") != std::string::npos && text.size() > 9 && text[7] >= '0' && text[7] <= '3') {
            track.push_back({meta.Time, static_cast<std::size_t>(text[7] - '0'), DecodeCharacterPairs(text, 10)});
        } else if (kawai && text.find("AccMode") != std::string::npos) {
            track.push_back({meta.Time, 0, DecodeCharacterPairs(text, 12)});
        }
    }
    return texts;
}

// The SFF channel data (CASM texts) or Kawai track parameters (AccMode texts) of the
// tracks of imported part p, into the staging rows at DestinationPartCount + p.
void TakeMakerData(int p, const PartWindow& window, const MakerTexts& texts) {
    const bool sff = DestinationModel == kSffModel;
    const bool kawai = DestinationModel == 37 || DestinationModel == 38;
    if (!sff && !kawai) return;
    const int row = DestinationPartCount + p;
    const int u = std::min<int>(ImportTrackCount(), static_cast<int>(ImportTrackMap.size()));
    for (int l = 0; l < 16 && l < u; ++l) {
        // Each track starts from nothing: a track without texts takes none of another's.
        std::array<std::uint8_t, 80> scratch{};
        bool found = false;
        const std::size_t fileTrack = ImportTrackMap[static_cast<std::size_t>(l)];
        if (fileTrack < texts.size()) {
            for (const MakerText& text : texts[fileTrack]) {
                if (!window.Holds(text.time)) continue;
                const std::size_t limit = sff ? 10 : 4;
                for (std::size_t i = 0; i < text.bytes.size() && i < limit; ++i) scratch[text.group * 10 + i] = text.bytes[i];
                found = true;
            }
        }
        if (found) ImportHasCasm = kTrue;
        if (sff) {
            if (CasmTable.size() <= static_cast<std::size_t>(row))
                CasmTable.resize(static_cast<std::size_t>(row) + 1, std::vector<CasmRecord>(kCasmSlots));
            auto& records = CasmTable[static_cast<std::size_t>(row)];
            if (records.size() <= static_cast<std::size_t>(l)) records.resize(kCasmSlots);
            CasmRecord& target = records[static_cast<std::size_t>(l)];
            if (!found) {
                InitCasmRecord(target, static_cast<std::uint8_t>(l));
                continue;
            }
            // The name bytes of the image never reach the table: the record keeps the name
            // of the defaults, and the row keeps its own source channel.
            CasmRecord record;
            InitCasmRecord(record, 0);
            auto image = CasmRecordToBytes(record);
            for (std::size_t i = 0; i < image.size(); ++i)
                if (i < 4 || i >= 8) image[i] = scratch[i];
            CasmRecordFromBytes(image, record);
            CopyCasmRecord(record, target);
            // The fields the channel-data copy leaves alone travel in the texts too: a part
            // imported back is the part that was exported (chord families, note flag, the
            // table mark and the spare bytes).
            target.PlaysMajor = record.PlaysMajor;
            target.PlaysMinor = record.PlaysMinor;
            target.PlaysSeventh = record.PlaysSeventh;
            target.HasNotes = record.HasNotes;
            target.CtabFound = record.CtabFound;
            target.Spare3 = record.Spare3;
            target.Spare15 = record.Spare15;
            target.Spare35 = record.Spare35;
            target.Spare38[0] = record.Spare38[0];
            target.Spare38[1] = record.Spare38[1];
        } else {
            if (!StyleHeaders.Contains(row, l) && !GrowHeaderTable(StyleData, row, std::max(l, StyleHeaders.LastSlot())))
                continue;
            TrackHeader& header = StyleHeaders(row, l);
            // A parameter the export found not set (-1) travels as the byte 255.
            auto word = [](std::uint8_t b) { return static_cast<std::int16_t>(b == 255 ? -1 : b); };
            header.ModelParam = found ? scratch[0] : 6;
            header.ModelParam1 = found ? word(scratch[1]) : -1;
            header.ModelParam2 = found ? word(scratch[2]) : -1;
            header.ModelParam3 = found ? word(scratch[3]) : -1;
        }
    }
}

// The tracks of an imported part that stayed empty have no notes to be measured by: they
// take the length of their chord group (its longest track), or the part's when the whole
// group is empty, as the tracks of a loaded part have it, so that the part is exported again
// as it was exported (a part's chord groups may differ in length).
void GiveEmptyTracksThePartLength() {
    const int bankStart = DestinationPartCount * StyleConverterWindow.mToConvertBank;
    const int tpc = std::max<int>(TracksPerChord, 1);
    for (int p = 0; p < DestinationPartCount && static_cast<std::size_t>(p) < ImportPartFound.size(); ++p) {
        if (!ImportPartFound[static_cast<std::size_t>(p)]) continue;
        const int part = bankStart + p;
        if (!StyleHeaders.Contains(part, 0)) continue;
        struct Length {
            std::int16_t bars = 0;
            std::int32_t ticks = 0;
            void Take(const TrackHeader& h) {
                bars = std::max(bars, h.LengthBars);
                ticks = std::max(ticks, h.LengthTicks);
            }
        };
        Length whole;
        std::vector<Length> groups(static_cast<std::size_t>(StyleHeaders.LastSlot() / tpc + 1));
        for (int s = 0; s <= StyleHeaders.LastSlot(); ++s) {
            if (!StyleHeaders.Contains(part, s)) continue;
            const TrackHeader& h = StyleHeaders(part, s);
            if (h.EventCount < 2) continue;
            whole.Take(h);
            groups[static_cast<std::size_t>(s / tpc)].Take(h);
        }
        if (whole.bars <= 0) continue;
        for (int s = 0; s <= StyleHeaders.LastSlot(); ++s) {
            if (!StyleHeaders.Contains(part, s)) continue;
            TrackHeader& h = StyleHeaders(part, s);
            if (h.EventCount >= 2) continue;
            const Length& own = groups[static_cast<std::size_t>(s / tpc)];
            const Length& taken = own.bars > 0 ? own : whole;
            h.LengthBars = taken.bars;
            h.LengthTicks = taken.ticks;
        }
    }
}

// Part starts of modes 0 to 2: the times of the marker events of track `infoTrack`, then
// the time of its end. The count found, which may exceed what is stored.
std::size_t MarkerPartStarts(int infoTrack, std::uint8_t mode) {
    std::size_t n = 0;
    for (const MidiEvent& e : FileTrack(infoTrack)) {
        if (e.Status == kEndMarkerStatus) {
            if (n <= kMaxPartStarts) PartStartTicks[n] = e.Time;
            break;
        }
        const std::uint8_t type = GetEventType(e.Status);
        const bool marker = (mode == 0 && type == kControllerType && e.Data1 == 31) ||
                            (mode == 1 && type == kControllerType && e.Data1 == 0) ||
                            (mode == 2 && type == kNoteType && e.Data1 == 0);
        if (!marker) continue;
        if (n < kMaxPartStarts) PartStartTicks[n] = e.Time;
        ++n;
    }
    return n;
}

// The parts of the destination that a file of all parts holds: every part, or for a style
// whose all-parts file leaves hidden parts out, those the export writes.
std::vector<bool> PartsInFile(std::size_t markers) {
    const int n = DestinationPartCount;
    std::vector<bool> held(static_cast<std::size_t>(std::max(n, 0)), true);
    if (markers == static_cast<std::size_t>(n)) return held;
    std::size_t count = 0;
    for (int k = 0; k < n; ++k) {
        held[static_cast<std::size_t>(k)] = AllPartsFileHolds(DestinationModel, k);
        if (held[static_cast<std::size_t>(k)]) ++count;
    }
    if (count != markers) held.clear();
    return held;
}

// Spreads the part starts read from the markers (one per held part, then the end) over all
// parts: a part the file does not hold starts and ends where the next held part starts.
void SpreadPartStarts(const std::vector<bool>& held, std::size_t markers) {
    const std::size_t n = held.size();
    if (markers > n || n > kMaxPartStarts) return;
    std::int32_t next = PartStartTicks[markers];
    PartStartTicks[n] = next;
    std::size_t marker = markers;
    for (std::size_t k = n; k-- > 0;) {
        if (held[k] && marker > 0) next = PartStartTicks[--marker];
        PartStartTicks[k] = next;
    }
}

// Cuts part k out of the file: for each mapped destination track the events of its file
// track from the part's start to the next part's, moved to start at tick 0.
void CutPart(int k) {
    const int u = std::min<int>(ImportTrackCount(), static_cast<int>(ImportTrackMap.size()));
    const std::int32_t from = PartStartTicks[static_cast<std::size_t>(k)];
    const std::int32_t to = PartStartTicks[static_cast<std::size_t>(k) + 1];
    const int tpc = std::max<int>(TracksPerChord, 1);
    for (int t = 0; t < u; ++t) {
        const std::uint8_t m = ImportTrackMap[static_cast<std::size_t>(t)];
        if (m >= kNoImport) continue;
        // One list for every track of every part: it keeps the room the longest cut took.
        static EventList list;
        list.clear();
        const std::span<const MidiEvent> track = FileTrack(m);
        std::size_t i = 0;
        while (i < track.size() && track[i].Status != kEndMarkerStatus && track[i].Time < from) ++i;
        for (; i < track.size() && track[i].Status != kEndMarkerStatus && track[i].Time < to; ++i) {
            MidiEvent copy = track[i];
            copy.Time -= from;
            list.push_back(copy);
        }
        const auto n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, static_cast<std::uint8_t>(t));
        PutTmpTrack(list, n + 1, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(t / tpc),
                    static_cast<std::uint8_t>(t % tpc));
    }
}

// Loads the file into FileBuffer and the import buffer; the message of a refused file.
enum class FileRead { Ok, Unreadable, Refused };
FileRead ReadImportImage(const std::string& refusalPrefix);

FileRead ReadImportFile(const std::string& file, const std::string& refusalPrefix) {
    FileSize = LoadFileToMemory(file);
    if (FileSize <= 0) {
        // An unreadable file has had its message; an empty one reads without complaint.
        std::error_code error;
        if (FileExists(file) && std::filesystem::file_size(file, error) == 0 && !error)
            ShowMessage(48, "The file " + GetFileName(file) + " is empty!|Nothing to import ...", 0, "Okay");
        return FileRead::Unreadable;
    }
    ShowStatus(101, ProgramText(38) + " " + GetFileName(file) + " ...");
    CurrentFileName = file;
    return ReadImportImage(refusalPrefix);
}

// The file in FileBuffer (FileSize bytes) into the import buffer and MidiMetaEvents.
FileRead ReadImportImage(const std::string& refusalPrefix) {
    FileModel = DetectFileFormat(FileBytes());
    if (FileModel != kMidiFileModel) {
        ShowMessage(48, refusalPrefix + MessageText(42) + "|" + ModelName(FileModel), 0, MessageText(100));
        return FileRead::Refused;
    }
    if (IsFormat0()) {
        FormatZeroMessage();
        return FileRead::Refused;
    }
    MidiMetaEvents.assign(17, MidiMetaEvent{});
    // The reader sets the block of every track the file holds and leaves the other slots
    // as they were; those pointed at events the file has just overwritten, so a file of
    // fewer tracks than the destination has fed its other tracks with stray events. A slot
    // past the file's tracks holds no events.
    for (int slot = 0; slot <= ImpHeaders.LastSlot() && ImpHeaders.Contains(0, slot); ++slot) {
        ImpHeaders(0, slot).FirstEvent = 0;
        ImpHeaders(0, slot).EventCount = 0;
    }
    if (LoadMidifile(FileBytes(), ImpEvents, MidiMetaEvents, true) < 1) return FileRead::Unreadable;
    ReadMidiTrackNames(MidiMetaEvents);
    return FileRead::Ok;
}

int TrackOffset() { return MidiTrackNames[0].empty() ? 1 : 0; }

bool CutAllParts();

// All parts from one file. False when the import ended early.
bool ImportAllParts(const std::string& file) {
    const std::string keptName = StyleName;
    StyleName = GetFileName(file, true);
    // An unreadable file imports nothing: nothing of an earlier file is cut again, and the
    // style keeps its name.
    if (ReadImportFile(file, "") == FileRead::Ok && CutAllParts()) return true;
    StyleName = keptName;
    return false;
}

// The file read into the import buffer, cut into parts by the recognition mode.
bool CutAllParts() {

    // One pass over the texts: the style name, the composer names and the maker data.
    std::vector<const MidiMetaEvent*> composerTexts;
    for (const MidiMetaEvent& meta : MidiMetaEvents) {
        const std::size_t at = meta.Text.find("SN:");
        if (at != std::string::npos) StyleName = TextAfterKey(meta.Text, "SN:");
        if (meta.Text.find("CN:") != std::string::npos) composerTexts.push_back(&meta);
    }
    const MakerTexts makerTexts = CollectMakerTexts();
    const int offset = TrackOffset();
    const std::uint8_t mode = ExpPartRecognizeMode;
    int infoTrack = -1;
    for (std::size_t i = 0; i < MidiTrackNames.size() && infoTrack < 0; ++i)
        if (IsPartInfoTrack(i)) infoTrack = static_cast<int>(i);
    const int n = DestinationPartCount;
    if (n <= 0 || static_cast<std::size_t>(n) > kMaxPartStarts) return false;
    std::vector<bool> held(static_cast<std::size_t>(n), true);
    if (mode == 3) {
        GetPartStartsFromEmptyBars(std::max(ImportTrackCount(), ImpHeaders.LastSlot()));
    } else {
        if (infoTrack < 0) {
            ShowMessage(48, "Track \"PartInfo\" not found! |Part recognition not possible ...", 0, "Okay");
            return false;
        }
        // A Pegasus2 file of all parts marks only the parts its style shows.
        const std::size_t markers = MarkerPartStarts(infoTrack, mode);
        held = PartsInFile(markers);
        if (held.empty()) {
            ShowMessage(48, "Wrong number of markers in Track \"PartInfo\"!|Part assignment not possible ...", 0, "Okay");
            return false;
        }
        SpreadPartStarts(held, markers);
    }
    DefaultTrackMap(offset);
    PopupResult = 0;
    if (!Preview()) return false;

    const bool pegasusExport = IsPegasusExport();
    for (int k = 0; k < n; ++k) {
        if (!held[static_cast<std::size_t>(k)]) continue;
        CutPart(k);
        ImportPartFound[static_cast<std::size_t>(k)] = true;
        ImportPartFromPegasusExport[static_cast<std::size_t>(k)] = pegasusExport;
        const PartWindow window{true, PartStartTicks[static_cast<std::size_t>(k)],
                                PartStartTicks[static_cast<std::size_t>(k) + 1]};
        for (const MidiMetaEvent* meta : composerTexts) {
            if (!window.Holds(meta->Time)) continue;
            if (static_cast<std::size_t>(k) < ComposerNames.size())
                ComposerNames[static_cast<std::size_t>(k)] = TextAfterKey(meta->Text, "CN:");
        }
        TakeMakerData(k, window, makerTexts);
    }
    return true;
}

// One file per ticked part. False when the user cancelled a preview; factor receives the
// tempo factor of the last part imported.
bool ImportSingleParts(const std::string& chosen, const std::string& firstCode, std::int16_t savedTempo, float& factor) {
    const std::string folder = GetFolder(chosen);
    std::string base = GetFileName(chosen, true);
    if (!firstCode.empty() && EndsWithNoCase(base, firstCode)) base.resize(base.size() - firstCode.size());
    bool firstFile = true;
    std::set<std::string> refused;
    const int n = std::min<int>(DestinationPartCount, static_cast<int>(ImportExportWindow.PartBoxValues.size()));
    for (int k = 0; k < n; ++k) {
        if (ImportExportWindow.PartBoxValues[static_cast<std::size_t>(k)] != 1) continue;
        const std::string code = static_cast<std::size_t>(k) < ImportExportWindow.PartCodes.size()
                                     ? ImportExportWindow.PartCodes[static_cast<std::size_t>(k)]
                                     : std::string();
        const std::string byPattern = FindFile(folder, base + code + ".mid");
        std::string file = byPattern;
        if (firstFile && FileExists(chosen)) file = chosen;
        firstFile = false;
        FileRead read = FileRead::Unreadable;
        // A refused file is tried once more under the name the pattern gives; no file is
        // read twice.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!FileExists(file) || refused.count(file)) {
                read = FileRead::Unreadable;
                break;
            }
            read = ReadImportFile(file, "File " + base + ": |");
            if (read != FileRead::Refused) break;
            refused.insert(file);
            file = byPattern;
        }
        if (read != FileRead::Ok) continue;

        PopupResult = static_cast<std::int16_t>(k);
        DefaultTrackMap(TrackOffset());
        if (!Preview()) return false;
        const int d = PopupResult;
        if (d < 0 || d >= DestinationPartCount) continue;

        factor = 1.0f;
        if (savedTempo * 0.66 > SourceTempo) factor = 2.0f;
        else if (savedTempo * 1.5 < SourceTempo) factor = 0.5f;

        const int u = std::min<int>(ImportTrackCount(), static_cast<int>(ImportTrackMap.size()));
        const int tpc = std::max<int>(TracksPerChord, 1);
        for (int t = 0; t < u; ++t) {
            const std::uint8_t m = ImportTrackMap[static_cast<std::size_t>(t)];
            if (m < kNoImport) {
                EventList list;
                for (const MidiEvent& e : FileTrack(m)) {
                    if (e.Status == kEndMarkerStatus) break;
                    list.push_back(e);
                }
                const auto count = static_cast<std::int32_t>(list.size());
                SetEndMarker(list, count, static_cast<std::uint8_t>(t));
                PutTmpTrack(list, count + 1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(t / tpc),
                            static_cast<std::uint8_t>(t % tpc));
            }
            if (factor != 1.0f)
                ScaleTrackTiming(TmpEvents, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(TrackSlotOf(t)), factor);
        }
        ImportPartFound[static_cast<std::size_t>(d)] = true;
        ImportPartFromPegasusExport[static_cast<std::size_t>(d)] = IsPegasusExport();
        TakeMakerData(d, PartWindow{}, CollectMakerTexts());
    }
    return true;
}

}  // namespace

int ImportTrackCount() {
    if (DestinationModel == kSffModel) return 16;
    return static_cast<std::uint8_t>(TracksPerChord * ChordGroups);
}

void SizeImportTrackMap() { ImportTrackMap.assign(static_cast<std::size_t>(ImportTrackCount()) + 1, kNoImport); }

std::string TextAfterKey(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return from < text.size() ? text.substr(from) : std::string();
}

std::vector<std::uint8_t> DecodeCharacterPairs(const std::string& text, std::size_t from) {
    std::vector<std::uint8_t> bytes;
    if (from == 0 || text.size() < from + 1) return bytes;
    bytes.reserve((text.size() - from + 1) / 2);
    for (std::size_t i = from - 1; i + 1 < text.size(); i += 2) {
        const int value = (static_cast<unsigned char>(text[i]) - 64) * 64 + (static_cast<unsigned char>(text[i + 1]) - 64);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return bytes;
}

void GetPartStartsFromEmptyBars(int lastSlot) {
    std::int64_t barTicks = BarTicks;
    if (barTicks <= 0) {
        LogError("Import of style parts: bar length " + std::to_string(BarTicks) + ", taken as 768 ticks");
        barTicks = 768;
    }
    // The bars that hold a channel message, in order: however long the file, the walk
    // below takes each of them once and stops after the parts it needs.
    std::vector<std::int64_t> used;
    for (int s = 0; s <= lastSlot && s <= ImpHeaders.LastSlot(); ++s)
        for (const MidiEvent& e : FileTrack(s))
            if (e.Status != kEndMarkerStatus && GetEventType(e.Status) < 240 && e.Time >= 0) used.push_back(e.Time / barTicks);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    const std::size_t n = std::min<std::size_t>(DestinationPartCount, kMaxPartStarts);
    PartStartTicks[0] = 0;
    std::size_t j = 1;
    std::size_t next = 0;
    for (std::int64_t bar = 0; j <= n; ++bar) {
        if (next < used.size() && used[next] == bar) {
            ++next;
            continue;
        }
        PartStartTicks[j++] = static_cast<std::int32_t>(std::min<std::int64_t>((bar + 1) * barTicks, kEndMarkerTime - 1));
    }
}

bool ImportStyleParts() {
    SizeImportTrackMap();
    ImportHasCasm = kFalse;
    const std::int16_t savedTempo = DestinationTempo;
    SetMousePointer(0);
    ShowStatus(101, "Import Midifile/s as Style Part/s");
    std::string title = GetStatusText(CurrentPage);
    SourceModel = kMidiFileModel;
    std::string folder = GetModelPath(kMidiFileModel, AppPath + "/");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    std::string firstCode;
    if (ExpAllParts == kFalse) {
        const auto& values = ImportExportWindow.PartBoxValues;
        for (std::size_t k = 0; k < values.size() && k < DestinationPartCount; ++k)
            if (values[k] == 1) {
                firstCode = k < ImportExportWindow.PartCodes.size() ? ImportExportWindow.PartCodes[k] : std::string();
                break;
            }
    }
    std::string initial = folder + "/*" + firstCode + ".mid";
    std::string pattern = ".mid";
    const std::string chosen = SelectFile(initial, pattern, title, true);
    if (chosen.empty() || chosen.back() == '/') {
        EndSteps();
        return false;
    }
    ImportPartFound.fill(false);
    ImportPartFromPegasusExport.fill(false);
    SetMousePointer(11);
    ShowStatus(161);
    MidiTrackNames.fill(std::string());
    const int lastSlot = ImpTrackStride * std::max<int>(3, ChordGroups);
    TmpHeaders.Dim(DestinationPartCount, lastSlot);
    ImpHeaders.Dim(DestinationPartCount, lastSlot);
    ClearTmpData();
    ClearImpData();

    float factor = 1.0f;
    const bool completed = ExpAllParts != kFalse ? ImportAllParts(chosen)
                                                 : ImportSingleParts(chosen, firstCode, savedTempo, factor);
    const bool any = std::any_of(ImportPartFound.begin(), ImportPartFound.end(), [](bool b) { return b; });
    if (!completed || !any) {
        // The import buffer holds the file's tracks as the reader left them, not tracks of
        // a style: it goes empty as after a completed import, or every later put into it
        // (each track a play renders) would find its structure broken.
        ImpHeaders.Dim(0, 24);
        ClearImpData();
        EndSteps();
        return false;
    }
    const std::string chosenFolder = GetFolder(chosen);
    if (ModelPaths.size() <= kMidiFileModel) ModelPaths.resize(kMidiFileModel + 1);
    ModelPaths[kMidiFileModel] = chosenFolder;
    SaveSetting("Path", ModelName(kMidiFileModel), chosenFolder);

    const double scaled = std::nearbyint(static_cast<double>(SourceTempo) * factor);
    SourceTempo = static_cast<std::int16_t>(std::clamp<double>(scaled, -32768, 32767));
    if (ExpGetTempo == kFalse && ExpAllParts == kFalse) SourceTempo = savedTempo;
    // The file is cut: the import buffer goes empty before the conversion, and its parts
    // carry no length, so every imported part is measured by its notes (a length taken from
    // a header there, such as the file's first track's, would cut the notes behind it).
    ImpHeaders.Dim(DestinationPartCount, 0);
    ClearImpData();
    for (TrackHeader& header : ImpHeaders.InOrder()) {
        header.LengthBars = 0;
        header.LengthTicks = 0;
    }
    std::uint8_t source = kMidiFileModel;
    std::uint8_t destination = DestinationModel;
    // The source is the MIDI files read here, not an imported style.
    NotesRemovedOnImport.Clear();
    const bool converted = ConvertStyle(source, destination);
    if (converted) GiveEmptyTracksThePartLength();
    ImpHeaders.Dim(0, 24);
    ClearImpData();
    CurrentFileName = chosen;
    EndSteps();
    return converted;
}

bool CutAllPartsFromFileBuffer() {
    const int lastSlot = ImpTrackStride * std::max<int>(3, ChordGroups);
    TmpHeaders.Dim(DestinationPartCount, lastSlot);
    ImpHeaders.Dim(DestinationPartCount, lastSlot);
    ClearTmpData();
    ClearImpData();
    ImportPartFound.fill(false);
    ImportPartFromPegasusExport.fill(false);
    MidiTrackNames.fill(std::string());
    if (ReadImportImage("") != FileRead::Ok) return false;
    return CutAllParts();
}

void ResetImportExportModuleState() {
    ImportTrackMap.clear();
    ImportExportCalls = ImportExportHooks{};
}

}  // namespace qv
