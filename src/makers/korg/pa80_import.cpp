// A PA80/PA60 set as a conversion source: each bank file is unpacked whole into the source
// folder, its styles are listed, and one listed style is read into the import buffer.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/chord_variants.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "makers/korg/pa80_exchange.h"
#include "midifile/smf_reader.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// 256 << 20 is 268435456 bytes. ReadBytes gives nothing for a larger file, just as for one that is
// missing.
constexpr std::uintmax_t kLargestFile = 256u << 20;

// The slot (0 to 47) of each entry of the source bank box.
std::vector<int> SourceSlots;

// An empty result stands for any failure as well as for an empty file, so callers test the size
// alone. An empty path is accepted, which lets the result of FindInFolder be passed straight in.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return {};
    const auto size = fs::file_size(path, ec);
    if (ec || size > kLargestFile) return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FindInFolder(const std::string& folder, const std::string& name) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    return FindFileNoCase(folder, name);
}

// The bank file that follows `path` in its set ("01.STY" -> "02.STY" -> "03.STY"), "" at the end.
std::string NextBankFile(const std::string& path, int bank) {
    // The upper-case name serves the comparison, while the stem is cut from the name as written.
    // For bank 0, "Live01.sty" gives the stem "Live" and a search for "Live02.STY" without regard
    // to case.
    const std::string name = UpperAscii(GetFileName(path));
    const std::string want = bank == 0 ? "01.STY" : bank == 1 ? "02.STY" : "";
    // The number in the name must fit the place in the set. A "02.STY" read as bank 0, because no
    // 01 file lies beside it, therefore ends the set and is imported alone.
    if (want.empty() || !name.ends_with(want)) return {};
    const std::string stem = GetFileName(path).substr(0, name.size() - 6);
    return FindInFolder(GetFolder(path), stem + (bank == 0 ? "02.STY" : "03.STY"));
}

}  // namespace

// The subfolder keeps the source's PaTemp copies and Style folders apart from the destination's,
// which bear the same names in the work folder itself.
std::string Pa80SourceFolder() {
    return (KorgWorkFolderPath.empty() ? UserDataFolder() + "/korg" : KorgWorkFolderPath) + "/source";
}

// The steps depend on each other: the folder is emptied, up to three banks are unpacked into it,
// the list is built from the unpacked info.dat files, and entry 0 is then imported from those same
// folders. Later calls of ImportPa80Style read them again, so they stay after the return.
bool ImportPa80StyleFile(const std::string& chosen) {
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    std::error_code ec;
    if (chosen.empty() || chosen.back() == '/' || !fs::is_regular_file(chosen, ec)) return finish(false);
    SetMousePointer(11);
    // The source's copies go into the run's own work folder too, which the quit removes.
    if (KorgWorkFolderPath.empty()) KorgWorkFolderPath = KorgDefaultWorkFolder();
    const std::string folder = Pa80SourceFolder();
    EnsureFolder(folder);
    // The listing below goes by the info.dat files it finds, so style folders of an earlier set
    // would show up as styles of this one.
    RemovePa80WorkFiles(folder);
    // All 48 folders (3 banks of 16) must exist before the unpacker runs, whatever number of banks
    // the set turns out to have.
    for (int d = 0; d < 48; ++d) fs::create_directories(folder + "/" + Pa80SlotFolderName(d), ec);

    // The set is read from its first bank file when the chosen file is its second or third.
    std::string path = chosen;
    const std::string upper = UpperAscii(GetFileName(chosen));
    if (upper.size() >= 6 && (upper.ends_with("01.STY") || upper.ends_with("02.STY") || upper.ends_with("03.STY"))) {
        // "Live03.STY" leads to "Live01.STY". Where that is not found, path keeps the chosen file.
        const std::string first = FindInFolder(GetFolder(chosen), GetFileName(chosen).substr(0, upper.size() - 6) + "01.STY");
        if (!first.empty()) path = first;
    }
    const std::string firstFile = path;
    int banks = 0;
    for (int b = 0; b < 3 && !path.empty(); ++b) {
        CurrentFileName = path;
        const std::vector<std::uint8_t> image = ReadBytes(path);
        // An unreadable first bank ends the import with a message. An unreadable later one just
        // ends the set, and the banks unpacked so far are kept.
        if (image.empty()) {
            if (b == 0) ShowMessage(48, MessageTexts[0] + path + MessageTexts[1], 1, 0);
            if (b == 0) return finish(false);
            break;
        }
        FileModel = DetectFileFormat(image);
        // A later bank of another format refuses the whole import, unlike a later bank that cannot
        // be read.
        if (FileModel != 13) {
            TellNotOfTheChosenModel(path, ModelName(FileModel));
            return finish(false);
        }
        // The file number is one above the bank index: bank 0 is PaTemp01.sty, the name
        // RunPa80Unpacker looks for when given b.
        const std::string copy = folder + "/PaTemp0" + std::to_string(b + 1) + ".sty";
        {
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            // Closing before the test flushes the buffer, so a write that fails late, as on a full
            // disk, is still caught before the unpacker reads the copy.
            out.close();
            if (!out) {
                ShowMessage(64, "Error while saving temp file!", 1, 0);
                return finish(false);
            }
        }
        ShowStatus(101, "Unpacking " + GetFileName(path) + " ... ");
        const Pa80ExchangeResult r = RunPa80Unpacker(folder, b, 99, 1);
        if (r.result != 0) {
            FileSize = 0;
            ShowMessage(64, Pa80ExchangeFailureText(r, false), 1, 0);
            return finish(false);
        }
        banks = b + 1;
        path = NextBankFile(path, b);
    }
    CurrentFileName = firstFile;
    KorgSourceEntries.clear();
    SourceSlots.clear();
    // ImportPa80Style returns at once for the entry already recorded. Without this reset, entry 0
    // of the new set could be taken for entry 0 of the previous one and never be read.
    KorgImportedStyleIndex = -1;
    for (int d = 0; d < 16 * banks; ++d) {
        const std::vector<std::uint8_t> info = ReadBytes(FindInFolder(folder + "/" + Pa80SlotFolderName(d), "info.dat"));
        // A slot without a usable record is left out of the list, so entry numbers and slots can
        // drift apart. If slot 0 is missing, entry 0 is slot 1, which is why SourceSlots is filled
        // in step with KorgSourceEntries.
        if (info.size() < 16) {
            ShowMessage(16, "Style Info File not found!", 1, 0);
            LogError("Style Info missing , File: " + CurrentFileName + " Style Nr " + std::to_string(d));
            continue;
        }
        std::string name(info.begin(), info.begin() + 16);
        std::replace(name.begin(), name.end(), '\0', ' ');
        // Adding 101 and dropping the first digit pads the number to two places: slot 17 gives
        // bank 2 and 1 + 101 = 102, so the entry starts with "U2-02".
        KorgSourceEntries.push_back("U" + std::to_string(d / 16 + 1) + "-" + std::to_string(d % 16 + 101).substr(1) + " " + name);
        SourceSlots.push_back(d);
    }
    UserSoundsLoaded = kFalse;
    const bool imported = !KorgSourceEntries.empty() && ImportPa80Style(0);
    if (imported && ModelPaths.size() > 13) {
        ModelPaths[13] = GetFolder(firstFile);
        Host().settings->Save(AppSettingsName, "Path", ModelName(13), ModelPaths[13]);
    }
    return finish(imported);
}

// True means the buffer holds the entry, which includes an entry already loaded and a style
// without notes. The slot comes from SourceSlots, so ImportPa80StyleFile must have filled the list
// first.
bool ImportPa80Style(std::int32_t entry) {
    if (entry == KorgImportedStyleIndex) return true;
    if (entry < 0 || static_cast<std::size_t>(entry) >= SourceSlots.size()) return false;
    const int slot = SourceSlots[static_cast<std::size_t>(entry)];
    const std::string folder = Pa80SourceFolder() + "/" + Pa80SlotFolderName(slot);
    SetMousePointer(11);
    ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    ClearImpData();
    StyleName = std::string(16, ' ');
    ImportInProgress = kTrue;

    std::vector<std::uint8_t> info = ReadBytes(FindInFolder(folder, "info.dat"));
    if (info.size() >= kKorgStyleInfoBytes) {
        std::string name(info.begin(), info.begin() + 18);
        std::replace(name.begin(), name.end(), '\0', ' ');
        StyleName = name;
        // The low four bits hold the numerator less one, the high four the power of two of the
        // denominator. 0x23 gives 4 over 4, and the cap at 6 limits the denominator to 64, which
        // fits its byte.
        const std::uint8_t x = info[41];
        SourceTimeSignature.Numerator = static_cast<std::uint8_t>((x & 15) + 1);
        SourceTimeSignature.BeatCount = static_cast<std::uint8_t>(SourceTimeSignature.Numerator - 1);
        SourceTimeSignature.Denominator = static_cast<std::uint8_t>(1u << std::min(x >> 4, 6));
    } else {
        ShowMessage(16, "Style Info File not found!", 1, 0);
        LogError("Style Info missing , File: " + CurrentFileName + " Style Nr " + std::to_string(slot));
        // The loops below index the record without checking its size. With zeros, each chord group
        // reads variation 0 and no element counts as kind 2.
        info.assign(kKorgStyleInfoBytes, 0);
    }
    // Taken after the record's signature is set and before a MIDI file is read. The tempo is still
    // the one from before this import, and it stands if perf.dat is too short.
    const TimeSignature signature = SourceTimeSignature;
    const std::int16_t tempo = SourceTempo;
    // The length each element's files give (their end of track), kept when the last note
    // ends just behind a bar line.
    std::array<std::int32_t, 10> fileEnds{};
    bool noData = true;
    bool failed = false;
    std::vector<MidiEvent> parsed;
    std::vector<MidiMetaEvent> meta;
    // Offsets into the element of its chord table, which starts at byte 2: chord types 0, 7 and 12
    // stand for the major, minor and seventh groups, matching the types CompletePa80ChordGroup
    // assigns.
    static constexpr std::size_t kVariationAt[3] = {2, 9, 14};
    for (int e = 0; e < 10 && e < SourcePartCount; ++e)
        for (int g = 0; g < 3; ++g) {
            // For element 1 and the minor group the index is 40 + 176 + 9 = 225. A value of 1
            // there selects SE1CV1.mid, and values above 5 are read as 5.
            const int v = std::min<int>(info[40 + 176 * static_cast<std::size_t>(e) + kVariationAt[g]], 5);
            const std::vector<std::uint8_t> image =
                ReadBytes(FindInFolder(folder, "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid"));
            if (image.empty()) continue;
            parsed.clear();
            meta.clear();
            if (LoadMidifile(image, parsed, meta, false) < 0) continue;
            // The end-of-track event is FF 2F. The latest one over the element's tracks and chord
            // groups is kept. The cast is needed because a signed char would never equal 0xFF.
            for (const MidiMetaEvent& m : meta)
                if (m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF && m.Text[1] == 0x2F)
                    fileEnds[static_cast<std::size_t>(e)] = std::max(fileEnds[static_cast<std::size_t>(e)], m.Time);
            // An element of kind 2 was recorded for one chord type: its chord tracks are
            // rewritten for the chord group they were read into.
            const bool derived = info[40 + 176 * static_cast<std::size_t>(e)] == 2;
            for (int t = 0; t < 8 && t < ImpTracksPerChord; ++t) {
                // A negative count marks a failure but the remaining tracks are still read. Zero
                // is a track without data.
                const std::int32_t n = ReadPa80Track(parsed, e, g, Pa80TrackChannel(t), t, info, v, false);
                if (n < 0) failed = true;
                if (n > 0) noData = false;
                if (derived && t >= 2)
                    DeriveChordVariantTrack(static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
            }
        }
    // The MIDI reader's tempo and signature are the file's; the style's come from its records.
    SourceTimeSignature = signature;
    SourceTempo = tempo;
    ShowStatus(-1);
    SetMousePointer(0);
    if (noData) {
        StyleName = " No Data";
        KorgImportedStyleIndex = static_cast<std::int16_t>(entry);
        return !failed;
    }
    const std::vector<std::uint8_t> perf = ReadBytes(FindInFolder(folder, "perf.dat"));
    if (perf.size() > 41) {
        SourceTempo = perf[41];
    } else {
        ShowMessage(16, "Style Info File not found!", 1, 0);
        LogError("Style Info missing , File: " + CurrentFileName + " Style Nr " + std::to_string(slot));
    }
    // This needs the restored signature, since the one left by the last MIDI file could give
    // another bar length.
    const std::int16_t barTicks = GetBarTicks(SourceTimeSignature);
    for (int p = 0; p < SourcePartCount; ++p) {
        const std::int32_t end = GetTrackEndTime(ImpData, static_cast<std::uint8_t>(p));
        // The 16 ticks let a last note run slightly over a bar line without opening a new bar.
        // With bars of 1920 ticks, an end of 3850 gives 3834 / 1920 + 1 = 2 bars, while 3856 gives
        // 3.
        std::int32_t length = std::max<std::int32_t>(((end - 16) / barTicks + 1) * barTicks, barTicks);
        const std::int32_t fileEnd = p < 10 ? fileEnds[static_cast<std::size_t>(p)] : 0;
        // A longer file end wins and is rounded up to whole bars: 3841 becomes 5760 with bars of
        // 1920.
        if (fileEnd > length) length = (fileEnd + barTicks - 1) / barTicks * barTicks;
        for (int g = 0; g < 6; ++g)
            for (int t = 0; t < 8; ++t) {
                if (!ImpHeaders.Contains(p, g * ImpTrackStride + t)) continue;
                TrackHeader& h = ImpHeaders(p, g * ImpTrackStride + t);
                h.LengthTicks = length;
                h.LengthBars = static_cast<std::int16_t>(length / barTicks);
                // Each track's block is 37 bytes long. Track 1 has its volume at 185, pan at 186,
                // chorus at 200 and reverb at 201. A block beyond the end of perf.dat leaves the
                // header as it was.
                const std::size_t at = 148 + 37 * static_cast<std::size_t>(t);
                if (at + 16 < perf.size()) {
                    h.Volume = perf[at];
                    h.Pan = perf[at + 1];
                    h.Chorus = perf[at + 15];
                    h.Reverb = perf[at + 16];
                }
            }
    }
    // The failure is reported this late so that the tracks that did read still get their lengths
    // and mixer values.
    if (failed) return false;
    KorgImportedStyleIndex = static_cast<std::int16_t>(entry);
    return true;
}

}  // namespace qv
