// Loading a WK2/3 file or a WK4, WK6/8 or Genesys bank as the style in memory, with what the
// GEM writer needs to write it back (the file head, the kept bank blocks, the directory).
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/common/save_flow.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_file_helpers.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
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

// Entry 0 stays kUnusedPart, because the four parts of a role go into entries 1 to 4. With first =
// 4 those entries become 4, 5, 6 and 7.
void FillRoles(PartRoleList& list, std::uint8_t first) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    for (std::uint8_t k = 1; k <= 4; ++k) list[k] = static_cast<std::uint8_t>(first + k - 1);
}

// A bank's folder from the path the user chose: the folder itself, or its BANK.BNK or
// HEADER.HDR.
std::string BankFolder(const std::string& path) {
    if (IsFolder(path)) {
        // Trailing slashes are dropped so that "a/b//" becomes "a/b". The size test keeps a lone
        // "/" from being emptied.
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return GetFolder(path);
}

// Makes three chord groups of 5 tracks (last slot 14) or 8 tracks (last slot 23), following
// DestinationModel, so that model must be set first. The header table is dimensioned anew when its
// bounds differ, but its headers are reset and the style data cleared on every call.
void ShapeStyleBuffer() {
    ChordGroups = 3;
    TracksPerChord = DestinationModel == kGemWk2Model ? 5 : 8;
    const int lastSlot = TracksPerChord * ChordGroups - 1;
    if (StyleHeaders.LastPart() != 31 || StyleHeaders.LastSlot() != lastSlot) StyleHeaders.Dim(31, lastSlot);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
}

// Copies blocks out of the bank image in WorkBuffer into GemStyleNames. WorkBuffer, GemBlockOffset
// and GemBlockSize must already describe the same bank.
void LoadKeptBlocks() {
    // A slot above 1 falls back to slot 0. The highest index is then 1 * 16 + 16 = 32, the last of
    // the 33 strings.
    const int s = CurrentStyleSlot < 2 ? CurrentStyleSlot : 0;
    for (int i = 0; i <= 64; ++i) {
        // The 48 blocks from 5 to 52 are not kept here. Blocks 0 to 4 keep their number as the
        // entry and the later ones close the gap, so block 53 goes to entry 5 of the slot.
        if (i >= 5 && i <= 52) continue;
        const std::size_t e = static_cast<std::size_t>(s * 16 + (i < 5 ? i : i - 48));
        const std::int32_t o = GemBlockOffset[static_cast<std::size_t>(i)];
        const std::int32_t n = GemBlockSize[static_cast<std::size_t>(i)];
        // Cleared before the range test, so a block that is absent or reaches past the image
        // leaves an empty string and not the bytes of an earlier bank.
        GemStyleNames[e].clear();
        if (o < 0 || n <= 0 || static_cast<std::size_t>(o) + static_cast<std::size_t>(n) > WorkBuffer.size()) continue;
        GemStyleNames[e].assign(WorkBuffer.begin() + o, WorkBuffer.begin() + o + n);
    }
}

// Reads past the end of a kept block give 0, so a short or empty block needs no test at the call.
// The cast keeps bytes above 127 from turning negative.
std::uint8_t KeptByte(std::size_t entry, std::size_t at) {
    const std::string& block = GemStyleNames[entry];
    return at < block.size() ? static_cast<std::uint8_t>(block[at]) : 0;
}

// A later model's bank loaded into an earlier model: its sounds as the earlier one holds them.
void RenumberForEarlierModel() {
    // Works on two copies of the sounds: the kept blocks, which hold them as bytes, and the
    // headers and events in memory. Both must change together, or the style in memory and the kept
    // blocks would name different sounds.
    for (std::size_t b = 0; b < 16; ++b) {
        std::string& entry = GemStyleNames[b];
        // For a WK4 destination, entries above 4 whose byte 3 is 2 are emptied instead of
        // renumbered. The test on the next line then skips them, as it skips blocks with another
        // value there.
        if (DestinationModel == kGemWk4Model && b > 4 && entry.size() > 3 && entry[3] == 2) entry.clear();
        if (entry.size() <= 3 || entry[3] != 2) continue;
        for (int r = -8; r <= 7; ++r) {
            // Sixteen records of 86 bytes, at 406 for r = -8 up to 1696 for r = 7. The offsets
            // rise, so the first record that does not fit in the block ends the loop.
            const std::size_t s = static_cast<std::size_t>(1094 + 86 * r);
            if (entry.size() < s + 2) break;
            if ((static_cast<std::uint8_t>(entry[s - 2]) & 0xF0) != 0xC0) continue;
            // The block stores program and bank counted from 1. Bytes 5 and 3 give (3 - 1) * 128 +
            // 5 - 1 = 260, and the lines below add the 1 back to both when they write the new
            // number.
            const std::int32_t old = (static_cast<std::uint8_t>(entry[s + 1]) - 1) * 128 + static_cast<std::uint8_t>(entry[s]) - 1;
            const std::int32_t now = MapGemSoundNumber(old);
            entry[s] = static_cast<char>(now % 128 + 1);
            entry[s + 1] = static_cast<char>(now / 128 + 1);
            // In block 0 the records from r = 0 on are the ones LoadGemImages read the track
            // headers from, so those headers need the new number too. They hold it for all parts
            // and the three chord groups, eight slots apart.
            if (r >= 0 && b == 0)
                for (int p = 0; p < DestinationPartCount; ++p)
                    for (int c = 0; c < 3; ++c)
                        if (StyleHeaders.Contains(p, r + 8 * c)) {
                            StyleHeaders(p, r + 8 * c).Sound = now;
                            StyleHeaders(p, r + 8 * c).BankSelectMsb = static_cast<std::int16_t>(now / 128);
                        }
        }
        // The events belong to the whole style and not to one block, so they are handled once, in
        // the pass for entry 0. A second pass would map numbers that are already mapped.
        if (b != 0) continue;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int slot = 0; slot < 24; ++slot) {
                if (!StyleHeaders.Contains(p, slot)) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                for (std::int32_t i = 0; i < h.EventCount; ++i) {
                    const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                    if (at >= StyleEvents.size()) break;
                    MidiEvent& e = StyleEvents[at];
                    if (GetEventType(e.Status) != 12) continue;
                    // In the events, bank and program count from 0, unlike the bytes in the kept
                    // blocks, so nothing is subtracted here.
                    std::int32_t number = e.Data2 * 128 + e.Data1;
                    if (DestinationModel == kGemWk4Model) number = MapGemSoundNumber(number);
                    e.Data1 = static_cast<std::uint8_t>(number % 128);
                    e.Data2 = static_cast<std::uint8_t>((number / 128) & 255);
                }
            }
    }
}

// A model number outside ModelPaths is ignored. Otherwise the folder is changed in memory and
// saved to the settings at once.
void RememberFolder(std::uint8_t model, const std::string& path) {
    if (model >= ModelPaths.size()) return;
    ModelPaths[model] = GetFolder(path);
    Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
}

}  // namespace

// The 16 parts fall into four runs of four: main 0 to 3, intro 4 to 7, fill 8 to 11 and ending 12
// to 15.
void SetGemPartLayout(std::uint8_t model) {
    DestinationPartCount = 16;
    PartRoleCounts = {4, 4, 4, 4};
    FillRoles(MainParts, 0);
    FillRoles(IntroParts, 4);
    FillRoles(FillParts, 8);
    FillRoles(EndingParts, 12);
    StyleNameLength = model == kGemWk2Model ? 8 : 15;
    StyleNameRow = 6;
}

// Makes the source model equal to the destination. LoadGemStyle relies on this afterwards, because
// it picks the template path by SourceModel.
void PrepareGemDestination() {
    SourceModel = DestinationModel;
    LoadGemRomSoundList(AppPath + "/initgem");
    constexpr std::array<std::uint8_t, 8> kChannels = {9, 8, 10, 11, 12, 13, 14, 15};
    // Entries 16 to 23 receive the channels of the eight tracks: the first track gets 9, the
    // second 8, and the others 10 to 15 in order.
    for (std::size_t i = 0; i < kChannels.size(); ++i) TrackRoleChannels[16 + i] = kChannels[i];
    ComposerParaTable.Resize(3, 3073);
    ShapeStyleBuffer();
    LongFileNames = kFalse;
}

// Finds the path in one of three ways (template, reference file or a choice by the user) and hands
// it to LoadGemStyleFile, which reads it according to SourceModel.
bool LoadGemStyle() {
    SetGemPartLayout(DestinationModel);
    if (TemplateLoad != 0) PrepareGemDestination();
    LoadedModel = SourceModel;
    if (PreviousLoadedModel != SourceModel) {
        // Parts go back to their own numbers when the source model differs from that of the
        // previous load. Loading another style of the same model keeps the assignment in place.
        for (std::size_t i = 0; i < DestinationPartCount && i < PartAssignment.size(); ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string path;
    if (TemplateLoad != 0) {
        const std::string base = AppPath + "/initgem";
        // The WK2/3 template is a single file, while the bank template is a folder in which
        // LoadGemStyleFile looks up the two bank files. The test below therefore accepts either
        // kind.
        path = SourceModel == kGemWk2Model ? base + "/init.u01" : base + "/INIT.ALL/PSTYLES.002/BANK.000";
        if (!IsFile(path) && !IsFolder(path)) {
            LogError("GEM template " + path + " not found");
            ShapeStyleBuffer();
            return false;
        }
    } else if (ReferenceLoad) {
        path = ReferenceFileToLoad;
        SourceModel = DestinationModel;
    } else {
        if (DestinationModel == SourceModel) ShowStatus(190);
        std::string title = GetStatusText(CurrentPage);
        const std::string start = LoadDialogStart("*.U0*");
        if (SourceModel < kGemWk4Model) {
            std::string startPath = start;
            std::string pattern = ".U0*";
            path = SelectFile(startPath, pattern, title);
        } else if (GemHooks.SelectWkStyle) {
            WkSelectorSaveMode = false;
            // The remembered block folder, or the program folder at first.
            const bool remembered = start.find('*') == std::string::npos;
            path = GemHooks.SelectWkStyle(remembered ? start : GetFolder(start), false);
        } else {
            std::string startPath = start;
            std::string pattern = ".BNK";
            path = SelectFile(startPath, pattern, title);
        }
    }
    // An empty path, or one ending in a slash, names no style, so the load stops before a file is
    // opened.
    if (path.empty() || path.back() == '/') {
        ShowStatus(-1);
        return false;
    }
    return LoadGemStyleFile(path);
}

// Turns the chosen path into the bytes of the file, or of the bank and its header, and passes them
// to LoadGemImages. Failures up to that call leave the style data untouched.
bool LoadGemStyleFile(const std::string& chosen) {
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    const bool bank = SourceModel >= kGemWk4Model;
    // A bank may be chosen as a folder or as a file inside it, but a WK2/3 style must be a file.
    if (chosen.empty() || (!bank && !IsFile(chosen)) || (bank && !IsFile(chosen) && !IsFolder(chosen))) return false;
    if (!ReferenceLoad) LastLoadedFile = chosen;
    std::string filePath = chosen;
    std::string headerPath;
    if (bank) {
        const std::string folder = BankFolder(chosen);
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
    // Besides the source model itself, a bank of a lower model number is accepted, down to WK4. A
    // WK2/3 file does not pass for a bank model, nor a bank for WK2/3.
    if (!(FileModel == SourceModel || (FileModel >= kGemWk4Model && FileModel < SourceModel))) {
        TellNotOfTheChosenModel(filePath, ModelName(FileModel));
        return finish(false);
    }
    SetMousePointer(11);
    if (SourceModel == kGemWk2Model) ShowStatus(132);
    else if (TemplateLoad == 0) ShowStatus(101, ProgramTexts[38] + SelectedStyleName);
    std::vector<std::uint8_t> header;
    if (bank && !ReadWhole(headerPath, header)) return finish(false);
    // A WK2/3 file has no separate header, so its own bytes serve as one and the name can be read
    // the same way in both cases.
    if (!bank) header = image;
    return LoadGemImages(image, header, chosen);
}

bool LoadGemImages(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& header, const std::string& chosen) {
    // A file that turns out damaged part way leaves the style in memory as it was: its tracks,
    // its header bytes and kept bank blocks (which a save writes back), its name, tempo and meter.
    struct Kept {
        EventBuffer style = StyleData;
        ByteTable2D composer = ComposerParaTable;
        std::string name = StyleName;
        std::int16_t tempo = DestinationTempo;
        TimeSignature signature = DestinationTimeSignature;
        std::int16_t barTicks = BarTicks;
        std::array<std::string, 33> blocks = GemStyleNames;
        std::array<std::int32_t, 65> offsets = GemBlockOffset;
        std::array<std::int32_t, 65> sizes = GemBlockSize;
        std::vector<std::uint8_t> work = WorkBuffer;
        std::int32_t fileSize = FileSize;
        void Restore() const {
            StyleData = style;
            ComposerParaTable = composer;
            StyleName = name;
            DestinationTempo = tempo;
            DestinationTimeSignature = signature;
            BarTicks = barTicks;
            GemStyleNames = blocks;
            GemBlockOffset = offsets;
            GemBlockSize = sizes;
            WorkBuffer = work;
            FileSize = fileSize;
        }
    };
    // The copy must be taken before the first assignment below, since finish(false) puts these
    // values back from it.
    const Kept kept;
    const auto finish = [&kept](bool result) {
        if (!result) kept.Restore();
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    const bool bank = SourceModel >= kGemWk4Model;
    const std::string& filePath = chosen;
    const std::string& headerPath = chosen;
    FileModel = DetectFileFormat(image);
    if (!(FileModel == SourceModel || (FileModel >= kGemWk4Model && FileModel < SourceModel))) return finish(false);
    WorkBuffer = image;
    FileSize = static_cast<std::int32_t>(image.size());
    // FileBuffer keeps the header (bank) or the file (WK2/3) as after the second read.
    FileBuffer = header;
    FileBuffer.resize(header.size() + 17, 0);

    const std::uint8_t fileModel = FileModel;
    SetGemPartLayout(DestinationModel);
    ShapeStyleBuffer();
    StyleName = NameField(header, bank ? 16 : 8);
    if (ComposerParaTable.Slots() < 1 || ComposerParaTable.Offsets() < 3073) ComposerParaTable.Resize(3, 3073);
    if (fileModel == kGemWk2Model) {
        // The head up to the first section's block number; an empty style ends at 237.
        // A file cut short, or one whose block chain does not reach its end, is damaged.
        if (image.size() < 206 || !ScanWk2Blocks(true)) {
            ShowMessage(48, MessageTexts[201] + "|" + GetFileName(filePath));
            return finish(false);
        }
        // A file shorter than 256 bytes fills the rest of the row with zeros, so no bytes of an
        // earlier style remain there.
        for (long i = 0; i < 256; ++i) ComposerParaTable.At(0, i) = i < static_cast<long>(image.size()) ? image[static_cast<std::size_t>(i)] : 0;
    } else {
        // The directory's blocks follow each other through the whole bank: bytes behind the
        // last block it lists (other than zero padding) belong to blocks a damaged or cut
        // directory has lost.
        const auto blocksCover = [&image] {
            // The sum is 64-bit and is cut to the image size before it becomes the start index. If
            // the blocks add up to 9000 in a bank of 9100 bytes, bytes 9000 to 9099 must all be
            // zero.
            std::int64_t covered = 0;
            for (const std::int32_t n : GemBlockSize) covered += n;
            for (std::size_t i = static_cast<std::size_t>(std::min<std::int64_t>(covered, static_cast<std::int64_t>(image.size()))); i < image.size(); ++i)
                if (image[i] != 0) return false;
            return true;
        };
        // Block 0 must start at 0 because the sound records are read at fixed places in the image
        // as well as in the kept block. Block 4 must exist because the meter is read from it.
        if (!ReadGemBankHeader(header, FileSize) || GemBlockOffset[0] != 0 || GemBlockOffset[4] < 0 || !blocksCover()) {
            LogError("GEM bank " + headerPath + ": the block directory does not match the bank");
            ShowMessage(48, MessageTexts[201] + "|" + GetFileName(headerPath));
            return finish(false);
        }
        const std::size_t headerRows = header.size() % 4096;
        for (std::size_t i = 0; i < headerRows && i < 3073; ++i) ComposerParaTable.At(0, static_cast<long>(i)) = header[i];
        for (int i = 0; i < 16; ++i) GemStyleNames[static_cast<std::size_t>(CurrentStyleSlot * 16 + i)].clear();
        LoadKeptBlocks();
        // The numerator is stored less one and the denominator as a power of two, also less one.
        // Bytes 3 and 1 give 4 and 1 << 2 = 4, so 4/4. The limits keep the meter between 1/2 and
        // 16/32.
        const std::uint8_t numerator = static_cast<std::uint8_t>(std::clamp(KeptByte(4, 22) + 1, 1, 16));
        const int exponent = std::min<int>(KeptByte(4, 23) + 1, 5);
        DestinationTimeSignature = TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1),
                                                 static_cast<std::uint8_t>(1 << exponent)};
        // The tempo is spread over one byte and the upper half of the next. Bytes 7 and 0x80 give
        // 7 * 16 + 8 = 120.
        DestinationTempo = static_cast<std::int16_t>(KeptByte(0, 210) * 16 + KeptByte(0, 211) / 16);
        // Must follow the new meter, because the block readers and the bar counts below use
        // BarTicks.
        BarTicks = GetBarTicks(DestinationTimeSignature);
    }

    for (std::uint8_t p = 0; p < 16; ++p) {
        const std::int32_t L = fileModel == kGemWk2Model ? GetWk2PartLength(p) : GetWkPartLength(p);
        for (std::uint8_t v = 0; v < 3; ++v) {
            for (std::uint8_t t = 0; t < TracksPerChord; ++t) {
                // The slot counts through the chord groups: group 2, track 3 is slot 13 with five
                // tracks and slot 19 with eight.
                const int column = TracksPerChord * v + t;
                TrackHeader& h = StyleHeaders(p, column);
                h.TrackType = t <= 1 ? 0 : t == 2 ? 3 : 4;
                if (fileModel == kGemWk2Model) {
                    // Even with eight tracks the highest byte read is 42 + 16 * 7 + 4 = 158,
                    // inside the 206 bytes checked above, so these reads need no test of their
                    // own.
                    const std::size_t s = 42 + 16 * static_cast<std::size_t>(t);
                    // The low three bits of the first byte are the bank: bytes 2 and 10 give 2 *
                    // 128 + 10 = 266.
                    h.Sound = 128 * (image[s + 3] & 7) + image[s + 4];
                    h.Volume = image[s + 1];
                    h.Pan = static_cast<std::int16_t>(2 * image[s + 2]);
                } else {
                    const std::int32_t s = 1094 + 86 * t;
                    // A read past the image gives 1, which as a number counted from 1 means sound
                    // 0.
                    const auto at = [&](std::int32_t i) {
                        return i < static_cast<std::int32_t>(image.size()) ? image[static_cast<std::size_t>(i)] : std::uint8_t{1};
                    };
                    // Stored zeros would give -129, so the result is held at 0 or above.
                    h.Sound = std::max(0, 128 * (at(s + 1) - 1) + (at(s) - 1));
                    h.Volume = at(s + 16);
                    h.Pan = PanOfByte(at(s + 29));
                }
                h.BankSelectMsb = static_cast<std::int16_t>(h.Sound / 128);
                h.BankSelectLsb = 0;   // a GEM sound is its bank and program
                // A negative offset means that this part has no block for the chord group. The
                // event count then stays 0 and the track is cleared.
                const std::int32_t o = fileModel == kGemWk2Model ? GetWk2BlockOffset(p, v) : GetWkBlockOffset(p, v);
                std::int32_t n = 0;
                if (o >= 0) {
                    n = fileModel == kGemWk2Model ? ReadWk2BlockEvents(o, t, p, v, L, BarTicks, true)
                                                  : ReadWkBlockEvents(o, t, p, v, L, BarTicks, true);
                    // The meter is turned into ticks again after each WK2/3 block, so that the
                    // next block and the bar counts work with the meter as it stands.
                    if (fileModel == kGemWk2Model) BarTicks = GetBarTicks(DestinationTimeSignature);
                    // A negative count is an unreadable block, unlike 0, which is an empty track.
                    // One such block gives up the whole load, and finish restores the previous
                    // style.
                    if (n < 0) {
                        LogError("GEM file " + filePath + ": part " + std::to_string(p) + " cannot be read");
                        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(filePath));
                        return finish(false);
                    }
                }
                if (n <= 0) {
                    ClearStyleTrack(p, static_cast<std::uint8_t>(column));
                } else {
                    // The end marker goes behind the last event, at index n, so n + 1 events are
                    // stored.
                    SetEndMarker(GemTrackEvents, n, static_cast<std::uint8_t>(column));
                    if (!PutStyleTrack(GemTrackEvents, n + 1, p, v, t)) return finish(false);
                }
            }
            // Lengths are set after the tracks of the group have been read, when BarTicks has its
            // value for them. Empty tracks get the part's length too, and the division rounds down
            // to whole bars.
            for (std::uint8_t t = 0; t < TracksPerChord; ++t) {
                TrackHeader& h = StyleHeaders(p, TracksPerChord * v + t);
                h.LengthTicks = L;
                h.LengthBars = static_cast<std::int16_t>(BarTicks > 0 ? L / BarTicks : 0);
            }
        }
    }
    // Must come after the loop above, which fills the headers and events that are renumbered here.
    if (DestinationModel > kGemWk2Model && fileModel > DestinationModel) RenumberForEarlierModel();
    CurrentFileName = bank ? GetFolder(BankFolder(chosen)) : chosen;
    if (!ReferenceLoad) Host().feedback->Beep();
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = StyleName;
    DestinationStyleName = TrimBlanks(StyleName);
    // Template and reference loads leave the remembered folder alone, so the next file dialog
    // still starts where the user last loaded a style.
    if (TemplateLoad == 0 && !ReferenceLoad) RememberFolder(SourceModel, bank ? CurrentFileName : chosen);
    LoadedFileType = ".U0*";
    ShowStyleInfo();
    return finish(true);
}

}  // namespace qv
