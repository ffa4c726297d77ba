// An i-series user style bank as the destination: the set-up of the style model, the bank
// loader that spreads the bank over one slot file per slot, the slot read and store, the
// bank file and its save, and the track programs of the style header.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/popup.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "convert/format_detection.h"
#include "makers/common/save_flow.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "makers/korg/pa80_bank.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Exactly 16 characters wide, blanks included: the slot filler and the group emptying copy it by
// index from 0 to 15 into the name field of an i30-i50 record, so a shorter text would be read
// past its end.
const std::string kNoData16 = "No Data         ";

// The search goes on behind the inserted text, not at its start. The save dialog replaces "Style"
// with "User Style Bank", which contains "Style" itself, so a search from the same place would
// find it again forever. An empty search text returns the text unchanged.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
// The same mark in the 10-character width of an i1-i5 name.
const std::string kNoData10 = "No Data   ";


// Matches the device name "i40, i50" but not "i4, i5, ix300", as the text "i40" occurs only in the
// first. Much of the code takes this one test as the difference between a 16-slot and a 48-slot
// bank.
bool IsI40Device() { return KorgDeviceName.find("i40") != std::string::npos; }

// Works in both directions: a shorter text is filled with blanks and a longer one is cut to n
// characters, so that fixed-width name fields can be written by index.
std::string Padded(std::string text, std::size_t n) {
    text.resize(n, ' ');
    return text;
}

// Only the part behind the last slash changes, because folder names may be case-sensitive:
// "/data/user/bank.sty" becomes "/data/user/BANK.STY".
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

// The error code overload keeps an unreadable path from throwing; it simply counts as no file. An
// empty path, such as a dialog may leave behind, is answered without asking the file system.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// The file passes through the shared FileBuffer, so each call overwrites what an earlier load left
// there. The caller gets its own copy, and an empty vector for a missing, unreadable or empty file
// alike.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    if (!IsFile(path)) return {};
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) return {};
    return std::vector<std::uint8_t>(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size)));
}

// Goes through the shared SaveBuffer and counts as done only when the number of bytes written
// equals the number asked for. An empty span is reported as a failure, without a file being
// written.
bool WriteWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    SaveBuffer.assign(bytes.begin(), bytes.end());
    const auto n = static_cast<std::int32_t>(bytes.size());
    return n > 0 && SaveMemoryToFile(path, n) == n;
}

// A slot record of the work folder: the folder is rebuilt from the user's bank at each load.
bool WriteSlot(std::int32_t slot, std::span<const std::uint8_t> bytes) {
    SaveBuffer.assign(bytes.begin(), bytes.end());
    const auto n = static_cast<std::int32_t>(bytes.size());
    // Zero bytes or a partial write is a failure. Callers update KorgSlotSizes themselves, so the
    // size and the file must be kept in step there.
    return n > 0 && SaveWorkFile(KorgSlotPath(slot), n) == n;
}

// Three digits keep the backups apart from the slot files in the same folder: slot 5 is
// STYLE05.TMP and its backup STYLE205.TMP.
std::string BackupPath(std::int32_t slot) { return KorgWorkFolderPath + "/STYLE" + std::to_string(slot + 200) + ".TMP"; }

// Row 0 of ComposerParaTable holds the record header of the style in memory. A position outside
// the table reads as 0, and SetHeaderByte drops a write there, so callers need no bounds check of
// their own.
std::uint8_t HeaderByte(long at) { return ComposerParaTable.Contains(0, at) ? ComposerParaTable.At(0, at) : 0; }
void SetHeaderByte(long at, int value) {
    if (ComposerParaTable.Contains(0, at)) ComposerParaTable.At(0, at) = static_cast<std::uint8_t>(value & 0xFF);
}

// Entry 0 stays unused and the parts start at index 1, which is why the slot reader asks for
// EndingParts[1] and EndingParts[2]. The number of parts is not checked against the list's size,
// so the caller must keep it small enough.
void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

// Slots count from 0 and labels from 1 with two digits: slot 0 gives 101, which loses its first
// digit and leaves "01"; slot 47 gives "48".
std::string SlotLabel(std::int32_t slot) { return "User Style " + std::to_string(slot + 101).substr(1); }

void ShowSlotList() {
    if (!KorgHooks.ShowSlots) return;
    std::vector<std::string> entries;
    // BankStyleCount stays 48 for an i40/i50 destination too, so the list is cut to the 16 slots
    // that device has.
    const int last = IsI40Device() && DestinationModel == 12 ? std::min<int>(BankStyleCount, 16) : BankStyleCount;
    for (int s = 0; s < last; ++s) entries.push_back(KorgSlotListEntry(s));
    KorgHooks.ShowSlots(entries, SelectedStyleIndex, SlotLabel(SelectedStyleIndex));
}

void EnsureWorkFolder() {
    if (KorgWorkFolderPath.empty()) KorgWorkFolderPath = KorgDefaultWorkFolder();
    EnsureFolder(KorgWorkFolderPath);
}

// The part layout and style shape of an i-series destination (every load).
void SetKorgPartLayout(std::uint8_t model) {
    DestinationPartCount = kKorgParts;
    PartRoleCounts = {4, 2, 2, 2};
    FillRoles(MainParts, {0, 1, 2, 3});
    FillRoles(IntroParts, {4, 5});
    FillRoles(FillParts, {8, 9});
    FillRoles(EndingParts, {6, 7});
    StyleNameLength = model == 11 ? 10 : 16;
    StyleNameRow = 0;
}

// The tables sized on a template load and the empty style model.
void PrepareKorgDestination(std::uint8_t model) {
    SourceModel = DestinationModel;
    KorgDeviceName = KorgDeviceFor(model, KorgDeviceName);
    LoadKorgRomSoundList(AppPath + "/initkorg");
    constexpr std::array<std::pair<int, int>, 8> kChannels = {{{16, 9}, {25, 10}, {17, 11}, {18, 12}, {19, 13}, {20, 14}, {21, 6}, {22, 7}}};
    for (const auto& [entry, channel] : kChannels) TrackRoleChannels[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(channel);
    ComposerParaTable.Resize(3, 1537);
    KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    // The header of an empty style stands until a slot brings its own.
    const std::vector<std::uint8_t> empty = EmptyKorgRecord(model, "No Data");
    for (std::size_t i = 0; i < empty.size(); ++i) ComposerParaTable.At(0, static_cast<long>(i)) = empty[i];
    ChordGroups = 6;
    TracksPerChord = 6;
    // The first dimension has room for two sets of parts, since ClearSlotTracks addresses a second
    // half from part 10 on. The second numbers the tracks as 6 times the chord group plus the
    // track: group 2, track 3 is 15, and the last is 35.
    StyleHeaders.Dim(2 * kKorgParts - 1, ChordGroups * TracksPerChord - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    LongFileNames = kFalse;
    BankStyleNames.fill(std::string());
    BankStyleCount = 48;
    SelectedStyleIndex = 0;
    EnsureWorkFolder();
    if (KorgHooks.ShowDevices) {
        const std::vector<std::string> devices = KorgDeviceNames(model);
        KorgHooks.ShowDevices(devices, KorgDeviceName == devices[0] ? 0 : 1, true);
    }
}

// Half 0 clears parts 0 to 9 and half 1 the parts from 10 on. The reader picks half 1 for a slot
// at or beyond BankStyleCount. Combinations that the header table does not contain are passed
// over.
void ClearSlotTracks(int half) {
    for (int e = 0; e < kKorgParts; ++e)
        for (int g = 0; g < 6; ++g)
            for (int t = 0; t < kKorgTracks; ++t) {
                const int part = half * 10 + e;
                const int slot = TracksPerChord * g + t;
                if (StyleHeaders.Contains(part, slot)) ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
            }
}

// A popup answer 1..last, or 0 for a cancelled choice.
int ChooseGroup(const std::string& caption, int last, std::span<const std::uint8_t> bank) {
    SetMousePointer(0);
    const KorgBankImages images{bank.subspan(0, std::min<std::size_t>(bank.size(), kKorgI30BankHeader)), bank};
    const int answer = ShowPopup(caption, 0, 0, -1, images);
    SetMousePointer(11);
    return answer >= 1 && answer <= last ? answer : 0;
}

// Puts slot files back after a cancelled load. Renaming uses the backup up, copying leaves it in
// place. A slot without a backup is skipped, and a failure is shown but does not stop the
// remaining slots.
void RestoreBackups(int first, int last, bool rename) {
    for (int k = first; k <= last; ++k) {
        const std::string backup = BackupPath(k);
        if (!IsFile(backup)) continue;
        std::error_code ec;
        if (rename) fs::rename(backup, KorgSlotPath(k), ec);
        else fs::copy_file(backup, KorgSlotPath(k), fs::copy_options::overwrite_existing, ec);
        if (ec) ShowMessage(48, "Error when trying to backup file " + backup);
    }
}

// The answer of the group choice, counted from 0, and whether the slots just written still hold
// sounds of another variant, in which case the loader reads each of them again with conversion.
struct Placement {
    int group = 0;
    bool convertRead = false;
};

// Spreads the bank in `bank` over the slot files (the filling stops at a slot file that
// cannot be written).
void FillSlots(std::span<const std::uint8_t> bank, Placement& place) {
    // Taken before BankStyleCount is changed below; the positions of this load are all built on
    // the count that was valid when it began.
    const int base = CurrentStyleSlot * BankStyleCount;
    const auto word = [&](std::int64_t at) { return static_cast<std::int32_t>(KorgWord(bank, at)); };
    // Hands out a record only if it lies wholly inside the bank. The sum is made in 64 bits, so a
    // large offset and size cannot wrap round and appear to fit.
    const auto slice = [&](std::int64_t from, std::int32_t n, std::vector<std::uint8_t>& out) {
        if (from < 0 || n < 0 || static_cast<std::uint64_t>(from) + static_cast<std::uint64_t>(n) > bank.size()) return false;
        out.assign(bank.begin() + from, bank.begin() + from + n);
        return true;
    };
    // Clamping keeps the name and size arrays from being indexed out of range. It guards the
    // arrays only; the slot file name is built from the number as it is.
    const auto slotIndex = [](int s) { return static_cast<std::size_t>(std::clamp(s, 0, kKorgBankSlots - 1)); };
    const int g = place.group;
    if (SourceModel == 11) {
        BankStyleCount = DestinationModel == 11 ? 4 : 48;
        std::int64_t p = kKorgI3BankHeader;
        for (int i = 0; i < kKorgI3Slots; ++i) {
            // An i1-i5 bank has four styles. For an i30-i50 destination they land in the chosen
            // group of four: group 2, style 1 goes to slot base + 9. For an i1-i5 destination they
            // always fill slots 0 to 3.
            const int n = (DestinationModel == 11 ? 0 : base) + 4 * g + i;
            std::string name(16, ' ');
            for (int c = 0; c < 10; ++c) {
                const std::size_t at = static_cast<std::size_t>(kKorgI3NamesAt + 10 * i + c);
                if (at < bank.size()) name[static_cast<std::size_t>(c)] = bank[at] == 0 ? ' ' : static_cast<char>(bank[at]);
            }
            const std::int32_t size = word(kKorgI3DirectoryAt + 6 * i + 4);
            // A record that consists of its header alone has no tracks, so the slot is shown as
            // empty whatever name the bank lists for it.
            if (size == kKorgRecordHeaderBytes) name = kNoData10;
            std::vector<std::uint8_t> record;
            if (!slice(p, size, record)) break;
            BankStyleNames[slotIndex(n)] = name;
            // An empty style becomes a short record, which the i30-i50 code recognises by its
            // size. The 90 is tempo 120 in stored form, since the slot reader adds 30.
            if (DestinationModel == 12 && size == kKorgRecordHeaderBytes) {
                record.assign(kKorgEmptyI30Record, 0);
                for (std::size_t c = 0; c < 16; ++c) record[c] = static_cast<std::uint8_t>(kNoData16[c]);
                record[11] = 90;
                BankStyleNames[slotIndex(n)] = kNoData16;
            }
            // The step is the size in the source bank. It must not be the size of the record,
            // which the empty-slot replacement above or the conversion below may have changed;
            // otherwise the next style would be cut from the wrong place.
            p += size;
            if (DestinationModel == 12) {
                record = ConvertKorgRecordToI30(record, BankStyleNames[slotIndex(n)]);
                place.convertRead = true;
            }
            KorgSlotSizes[slotIndex(n)] = static_cast<std::int32_t>(record.size());
            if (!WriteSlot(n, record)) break;
        }
        return;
    }
    BankStyleCount = 48;
    std::int64_t p = kKorgI30BankHeader;
    // With an i40/i50 bank going into an i30 bank, names move to the chosen group of 16: for group
    // 2 the first style's name goes to slot 32. In the other cases the offset is 0.
    const int o = DestinationModel == 12 && KorgI40UserBank != 0 ? 16 * g : 0;
    for (int i = 0; i < kKorgI30Slots; ++i) {
        const std::size_t si = slotIndex(base + i);
        BankStyleNames[slotIndex(base + i + o)] = std::string(16, ' ');
        std::int32_t size = word(kKorgDirectoryAt + 4 * i + 1);
        std::vector<std::uint8_t> record;
        // A slot counts as used only with the mark 1 and a size of at least 1. Both are needed,
        // because a bank written for the i40/i50 marks every entry with 1, empty ones included.
        const bool used = static_cast<std::size_t>(kKorgDirectoryAt + 4 * i) < bank.size() && bank[static_cast<std::size_t>(kKorgDirectoryAt + 4 * i)] == 1 && size >= 1;
        // An unused slot, or one whose record does not fit in the bank, is replaced by a short
        // empty record. The position p then stays where it is, as nothing was taken from the bank.
        if (!used || !slice(p, size, record)) {
            size = kKorgEmptyI30Record;
            BankStyleNames[slotIndex(base + i + o)] = kNoData16;
            record.assign(kKorgEmptyI30Record, 0);
            for (std::size_t c = 0; c < 16; ++c) record[c] = static_cast<std::uint8_t>(kNoData16[c]);
            // Tempo 120 in stored form again, in the place the i30-i50 layout has for it.
            record[19] = 90;
        } else {
            std::string name(16, ' ');
            for (std::size_t c = 0; c < 16 && c < record.size(); ++c) name[c] = record[c] == 0 ? ' ' : static_cast<char>(record[c]);
            BankStyleNames[slotIndex(base + i + o)] = name;
            p += size;
        }
        // An i40/i50 bank placed into a later group of an i30 bank leaves the first group's
        // slots as they are: their sizes say what their files hold, and the bank writer
        // takes a slot only by its size.
        if (o == 0) KorgSlotSizes[si] = size;
        if (DestinationModel == 11) {
            // Slots outside the chosen group are dropped only here, after p has moved past their
            // records, since a record's place is known only by adding up the sizes before it.
            // Group 2 takes slots 8 to 11 and stores them as 0 to 3.
            if (i / 4 != g) continue;
            const std::string shortName = Padded(ShortenName(BankStyleNames[si], 16, 10), 10);
            record = ConvertKorgRecordToI3(record, shortName);
            const int target = base + i % 4;
            // From here the slot has the size of the converted record, which replaces the source
            // size noted above.
            KorgSlotSizes[slotIndex(target)] = static_cast<std::int32_t>(record.size());
            BankStyleNames[slotIndex(target)] = shortName + "    ";
            place.convertRead = true;
            if (!WriteSlot(target, record)) break;
            continue;
        }
        if (KorgDeviceName == "i30") {
            // An i40/i50 bank fills 16 slots of the i30 bank from 16 times the group on; group 1
            // covers slots 16 to 31. The loop ends at the last of them, so the source's later
            // entries cannot spill into the next group.
            const int k = KorgI40UserBank != 0 ? 16 * g + i : i;
            KorgSlotSizes[slotIndex(base + k)] = size;
            if (!WriteSlot(base + k, record)) break;
            if (KorgI40UserBank != 0 && k % 16 == 15) break;
        } else if (IsI40Device()) {
            // From an i30 bank one group of 16 is taken and always stored in slots 0 to 15: group
            // 1, style 20 goes to slot 4.
            if (KorgI30UserBank != 0 && i / 16 != g) continue;
            const int k = i % 16;
            // The name is shortened to 12 characters and filled up to 16 with blanks, then written
            // into the record as well, so that the list and the slot file agree.
            const std::string name = Padded(ShortenName(BankStyleNames[si], 16, 12), 12) + "    ";
            for (std::size_t c = 0; c < 16 && c < record.size(); ++c) record[c] = static_cast<std::uint8_t>(name[c]);
            BankStyleNames[slotIndex(base + k)] = name;
            KorgSlotSizes[slotIndex(base + k)] = size;
            if (!WriteSlot(base + k, record)) break;
            if (k == 15) break;
        }
    }
    // An i1-i5 bank has four slots. The entries left over from walking the 48-entry source get
    // size 0 and a blank name, because the counting and saving code judges a slot by its size; the
    // selection goes back to 0 if it pointed past the fourth.
    if (DestinationModel == 11) {
        BankStyleCount = 4;
        if (SelectedStyleIndex > 3) SelectedStyleIndex = 0;
        for (int s = 4; s < kKorgI30Slots; ++s) {
            KorgSlotSizes[slotIndex(base + s)] = 0;
            BankStyleNames[slotIndex(base + s)] = std::string(16, ' ');
        }
    }
    // The same clearing for an i40/i50 bank, whose slots end at 16.
    if (DestinationModel == 12 && IsI40Device())
        for (int s = 16; s < kKorgI30Slots; ++s) {
            KorgSlotSizes[slotIndex(base + s)] = 0;
            BankStyleNames[slotIndex(base + s)] = std::string(16, ' ');
        }
}

// The 96 or 224 header bytes of a bank written from its records; `sizes` 0 marks an
// empty slot of an i30-i50 bank.
std::vector<std::uint8_t> BankHeader(std::uint8_t model, const std::vector<std::int32_t>& sizes,
                                     const std::vector<std::string>& names) {
    if (model == 11) {
        std::vector<std::uint8_t> h(KorgBankHeader.begin(), KorgBankHeader.begin() + kKorgI3BankHeader);
        std::int32_t p = kKorgI3BankHeader;
        for (int c = 0; c < kKorgI3Slots; ++c) {
            const std::int32_t s = sizes[static_cast<std::size_t>(c)];
            const std::size_t d = static_cast<std::size_t>(kKorgI3DirectoryAt + 6 * c);
            h[d] = static_cast<std::uint8_t>((p - 64) & 0xFF);
            h[d + 2] = static_cast<std::uint8_t>(((p - 64) >> 8) & 0xFF);
            p += s;
            p += 16 - s % 16;
            // The size is stored low byte first: 5000 bytes become 136 and 19. CheckKorgBank and
            // FillSlots read this pair to find where the next record begins.
            h[d + 4] = static_cast<std::uint8_t>(s & 0xFF);
            h[d + 5] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
            const std::string name = Padded(names[static_cast<std::size_t>(c)], 10);
            for (std::size_t i = 0; i < 10; ++i) h[static_cast<std::size_t>(kKorgI3NamesAt + 10 * c) + i] = static_cast<std::uint8_t>(name[i]);
        }
        for (std::size_t i = 0; i < 5; ++i) h[i] = static_cast<std::uint8_t>("KORG9"[i]);
        h[7] = 0;
        return h;
    }
    std::vector<std::uint8_t> h(KorgBankHeader.begin(), KorgBankHeader.end());
    const bool i40 = IsI40Device();
    for (int c = 0; c < kKorgI30Slots; ++c) {
        const std::int32_t s = sizes[static_cast<std::size_t>(c)];
        const std::size_t d = static_cast<std::size_t>(kKorgDirectoryAt + 4 * c);
        // For the i40/i50 every slot is marked used, even an empty one, whose size is then 0. The
        // readers therefore test the size as well as the mark.
        h[d] = s > 0 || i40 ? 1 : 0;
        h[d + 1] = static_cast<std::uint8_t>(s & 0xFF);
        h[d + 2] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
    }
    for (std::size_t i = 0; i < 5; ++i) h[i] = static_cast<std::uint8_t>((i40 ? "KORGM" : "KORGI")[i]);
    h[5] = i40 ? 0 : 5;
    h[7] = i40 ? 1 : 0;
    return h;
}

// The style name of a slot as the style in memory holds it: the model's name length (an
// i1-i5 slot's list entry is wider than its 10 characters; only blanks are cut).
std::string SlotStyleName(int slot) {
    std::string name = BankStyleNames[static_cast<std::size_t>(std::clamp(slot, 0, kKorgBankSlots - 1))];
    const std::size_t n = static_cast<std::size_t>(std::max<int>(StyleNameLength, 1));
    // Cut only when everything behind the limit is blank. A name with real characters there is
    // returned at its full length, so the caller cannot count on the limit.
    if (name.size() > n && name.find_first_not_of(' ', n) == std::string::npos) name.resize(n);
    return name;
}

// File > Load of a program file (.PCG, .PRG): the programs and the companions its name finds
// replace the bank's; the slots, their files and the style in memory stay as they were.
bool LoadKorgProgramFileOnly(const std::string& path) {
    const std::string kept = CurrentFileName;
    UserSoundsLoaded = LoadKorgPrograms(DestinationModel, SourceModel) ? kTrue : kFalse;
    // Put back to the value on entry, whatever reading the programs left in it, because the
    // companions and the bank name belong to the file the user chose.
    CurrentFileName = kept;
    // The companion files are taken only when the source and the destination are the same model;
    // across models the earlier ones stay in use.
    if (DestinationModel == SourceModel) {
        ResetKorgCompanions();
        LoadKorgCompanions(path);
    }
    KorgBankName = GetFileName(path, true);
    if (SourceModel < ModelPaths.size()) {
        ModelPaths[SourceModel] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(SourceModel), ModelPaths[SourceModel]);
    }
    if (!ReferenceLoad) Host().feedback->Beep();
    ShowStyleInfo();
    return true;
}

// The notes of a track that the overlap repair took out (they stay as disabled events).
std::int32_t NotesDroppedByRepair(int part, int slot) {
    const TrackHeader& h = StyleHeaders(part, slot);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const std::int64_t at = std::int64_t{h.FirstEvent} + i;
        if (at < 0 || static_cast<std::size_t>(at) >= StyleEvents.size()) break;
        if (StyleEvents[static_cast<std::size_t>(at)].Status == kDisabledNoteStatus) ++n;
    }
    return n;
}

}  // namespace

// Callers rely on the order: entry 0 is the first device of the model, entry 1 the second, and the
// device list selects by that index.
std::vector<std::string> KorgDeviceNames(std::uint8_t model) {
    if (model == 11) return {"i1 - i3", "i4, i5, ix300"};
    return {"i30", "i40, i50"};
}

// An exact name of the model is kept. Otherwise the nearest relative is chosen by a fragment of
// the old name: "i40, i50" contains "i4" and becomes "i4, i5, ix300" for model 11, while "i30"
// becomes "i1 - i3".
std::string KorgDeviceFor(std::uint8_t model, const std::string& stored) {
    const std::vector<std::string> names = KorgDeviceNames(model);
    if (std::find(names.begin(), names.end(), stored) != names.end()) return stored;
    if (model == 11) return stored.find("ix300") != std::string::npos || stored.find("i4") != std::string::npos ? names[1] : names[0];
    return stored.find("i40") != std::string::npos || stored.find("i50") != std::string::npos ? names[1] : names[0];
}

// The last two digits of slot + 100 give the number a leading zero: slot 5 becomes 105, then "05".
// Two digits tell 100 slots apart. The file number counts from 0, while the list shown to the user
// counts from 1.
std::string KorgSlotPath(std::int32_t slot) {
    return KorgWorkFolderPath + "/STYLE" + std::to_string(slot + 100).substr(std::to_string(slot + 100).size() - 2) + ".TMP";
}

std::string KorgSlotListEntry(std::int32_t slot) {
    const std::size_t s = static_cast<std::size_t>(std::clamp(slot, 0, kKorgBankSlots - 1));
    return std::to_string(slot + 101).substr(1) + " " + BankStyleNames[s];
}

// Names the bank to be chosen and, when it differs from the destination, where it goes. For an
// i40/i50 destination with KorgI30UserBank set the title is "Load a Korg i30 user style bank into
// the i40/i50 destination".
std::string KorgLoadTitle() {
    const auto device = [](const std::string& name) {
        if (name.find("i40") != std::string::npos) return std::string("i40/i50");
        if (name.find("ix300") != std::string::npos) return std::string("i4/i5/ix300");
        if (name.find("i1") != std::string::npos) return std::string("i1-i3");
        return name.empty() ? std::string("i30") : name;
    };
    std::string bank = SourceModel == 11 ? "i1-i5" : DestinationModel == 11 ? "i30-i50" : device(KorgDeviceName);
    if (DestinationModel == 12 && KorgI40UserBank != 0) bank = "i40/i50";
    if (DestinationModel == 12 && KorgI30UserBank != 0) bank = "i30";
    const bool same = SourceModel == DestinationModel && KorgI40UserBank == 0 && KorgI30UserBank == 0;
    return "Load a Korg " + bank + " user style bank " +
           (same ? std::string("as the destination") : "into the " + device(KorgDeviceName) + " destination");
}

namespace {

// Whether every track of an i-series record decodes: each track block lies behind the
// record's header, inside the record, and reads to its end.
bool KorgRecordReads(std::span<const std::uint8_t> record, std::int32_t shift, std::string& why) {
    const std::int32_t headerSize = kKorgRecordHeaderBytes + shift;
    if (static_cast<std::int64_t>(record.size()) < headerSize) {
        why = std::to_string(record.size()) + " bytes, shorter than its header of " + std::to_string(headerSize);
        return false;
    }
    EventList scratch;
    for (int p = 0; p < kKorgParts; ++p)
        for (int g = 0; g < 6 && (g < 2 || p < 4); ++g)
            for (int t = 0; t < kKorgTracks; ++t) {
                const std::int32_t entry = shift + KorgTrackEntryOffset(p, g, t);
                const std::int32_t start = KorgWord(record, entry);
                const std::int32_t next = KorgWord(record, entry + 2);
                // A track's length is the distance to the next entry's start, so two equal starts
                // mean an empty track, which has nothing to decode and may point anywhere.
                if (start == next) continue;
                if (start < headerSize || start >= static_cast<std::int64_t>(record.size())) {
                    why = "part " + std::to_string(p) + ", chord group " + std::to_string(g) + ", track " + std::to_string(t) +
                          " starts at " + std::to_string(start) + ", outside the record's " + std::to_string(record.size()) + " bytes";
                    return false;
                }
                if (!KorgTrackReads(record, start, shift, scratch)) {
                    why = "part " + std::to_string(p) + ", chord group " + std::to_string(g) + ", track " + std::to_string(t) +
                          " at " + std::to_string(start) + " does not decode";
                    return false;
                }
            }
    return true;
}

// Stops at the end of the bytes, so the checker can ask for a name even when the file is cut off
// in the middle of it. Zero bytes count as blanks.
std::string BankStyleName(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
    std::string name;
    for (std::size_t c = 0; c < length && at + c < bytes.size(); ++c) name += bytes[at + c] == 0 ? ' ' : static_cast<char>(bytes[at + c]);
    return TrimBlanks(name);
}

// Bytes behind the last style are only padding when they are all zero.
bool OnlyPaddingFrom(std::span<const std::uint8_t> bank, std::int64_t at) {
    for (std::size_t i = static_cast<std::size_t>(std::max<std::int64_t>(at, 0)); i < bank.size(); ++i)
        if (bank[i] != 0) return false;
    return true;
}

}  // namespace

// Walks the bank as FillSlots does, adding up the directory's sizes from the end of the header,
// but changes nothing. The first fault found ends the check. Style -1 means the bank as a whole;
// other numbers count from 0. The two walks must keep agreeing on which entries take room.
KorgBankCheck CheckKorgBank(std::span<const std::uint8_t> bank, std::uint8_t fileModel) {
    KorgBankCheck check;
    const auto fail = [&check](KorgBankFault fault, int style, std::string name, std::string detail) {
        check.fault = fault;
        check.style = style;
        check.name = std::move(name);
        check.detail = std::move(detail);
        return check;
    };
    const bool i3 = fileModel == kKorgI3Model;
    if (!i3 && fileModel != kKorgI30Model) return fail(KorgBankFault::NotABank, -1, {}, "not an i-series bank");
    const std::int32_t header = i3 ? kKorgI3BankHeader : kKorgI30BankHeader;
    // This comes first because the directory bytes are then read by index without a further test.
    if (static_cast<std::int64_t>(bank.size()) < header)
        return fail(KorgBankFault::CutShort, -1, {}, std::to_string(bank.size()) + " bytes, shorter than the bank's header of " + std::to_string(header));
    const std::int32_t shift = KorgLayoutShift(fileModel);
    std::int64_t p = header;
    const int slots = i3 ? kKorgI3Slots : kKorgI30Slots;
    for (int i = 0; i < slots; ++i) {
        std::int64_t size = 0;
        if (i3) {
            size = KorgWord(bank, kKorgI3DirectoryAt + 6 * i + 4);
            // Every style of an i1-i5 bank has a record, an empty one its header alone.
            if (size < kKorgRecordHeaderBytes)
                return fail(KorgBankFault::NotABank, i, BankStyleName(bank, static_cast<std::size_t>(kKorgI3NamesAt + 10 * i), 10),
                            "style " + std::to_string(i + 1) + " is listed with " + std::to_string(size) + " bytes, less than a record's header");
        } else {
            // Only 0 and 1 are valid marks. Another value shows that the file is something else,
            // so it is refused rather than taken as a used or empty slot.
            const std::uint8_t used = bank[static_cast<std::size_t>(kKorgDirectoryAt + 4 * i)];
            if (used > 1)
                return fail(KorgBankFault::NotABank, i, {}, "the directory entry of style " + std::to_string(i + 1) + " is marked " + std::to_string(used));
            size = KorgWord(bank, kKorgDirectoryAt + 4 * i + 1);
            if (used == 0 || size < 1) continue;
        }
        // The i1-i5 names stand in the bank header, 10 characters each; an i30-i50 name is the
        // first 16 bytes of its record.
        const std::string name = i3 ? BankStyleName(bank, static_cast<std::size_t>(kKorgI3NamesAt + 10 * i), 10)
                                    : BankStyleName(bank, static_cast<std::size_t>(p), 16);
        if (p + size > static_cast<std::int64_t>(bank.size()))
            return fail(KorgBankFault::CutShort, i, name,
                        "style " + std::to_string(i + 1) + " at " + std::to_string(p) + " claims " + std::to_string(size) + " bytes, " +
                            std::to_string(static_cast<std::int64_t>(bank.size()) - p) + " left");
        const auto record = bank.subspan(static_cast<std::size_t>(p), static_cast<std::size_t>(size));
        // A short record of an i30-i50 bank is an empty slot.
        std::string why;
        if ((i3 || size >= kKorgShortRecord) && !KorgRecordReads(record, shift, why))
            return fail(KorgBankFault::StyleUnreadable, i, name, "style " + std::to_string(i + 1) + " at " + std::to_string(p) + ": " + why);
        p += size;
    }
    // Checked last, when p stands behind the last record. Other data there means that the sizes do
    // not describe the file, so a walk by sizes could have read the styles from wrong places.
    if (!OnlyPaddingFrom(bank, p))
        return fail(KorgBankFault::NotABank, -1, {},
                    std::to_string(static_cast<std::int64_t>(bank.size()) - p) + " bytes follow the last style at " + std::to_string(p));
    return check;
}

// Sets up the destination, finds the bank file and hands it to LoadKorgStyleBankFile. The path
// comes from one of three places: the empty bank of the chosen device for a template load, the
// given reference file, or the dialog. LoadedFileType changes only when the load worked.
bool LoadKorgStyleBank() {
    if (DestinationModel == kKorgPa80Model) return LoadPa80Destination();
    if (!IsKorgIModel(DestinationModel)) {
        ShowMessage(48, ModelName(DestinationModel) + ": this format is not available.", 1, 0);
        return false;
    }
    SetKorgPartLayout(DestinationModel);
    if (TemplateLoad != 0) PrepareKorgDestination(DestinationModel);
    EnsureWorkFolder();
    LoadedModel = SourceModel;
    // A change of source model makes the part assignment one to one again, as the assignment made
    // for another model need not fit. Loading the same model again keeps what the user has set.
    if (PreviousLoadedModel != SourceModel) {
        for (std::size_t i = 0; i < 10 && i < PartAssignment.size(); ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string path;
    std::string fileType = ".STY";
    if (TemplateLoad != 0) {
        std::string name = DestinationModel == 11 ? "INIT_i3.STY" : KorgDeviceName == "i30" ? "INIT_i30.STY" : "init_i40.STY";
        path = FindFileNoCase(AppPath + "/initkorg", name);
        SourceModel = DestinationModel;
    } else if (ReferenceLoad) {
        path = ReferenceFileToLoad;
        SourceModel = DestinationModel;
    } else {
        // The bank becomes the destination: the dialog says so rather than asking for a source.
        std::string title = KorgLoadTitle();
        SetStatusText(title);
        std::string start = LoadDialogStart("*.STY");
        std::string pattern = ".STY";
        path = SelectFile(start, pattern, title);
        // Always four characters, so a missing or short extension is filled with blanks.
        fileType = Padded(UpperAscii(GetExtension(path)), 4).substr(0, 4);
    }
    // This also covers a dialog that was left without a choice; the status line and the pointer
    // are reset and nothing has been loaded.
    if (!IsFile(path)) {
        ShowStatus(-1);
        SetMousePointer(0);
        return false;
    }
    const bool loaded = LoadKorgStyleBankFile(path);
    if (loaded) LoadedFileType = fileType;
    return loaded;
}

// The steps run in this order: read and check the file, back up the slot files, choose a group
// where the variants differ, spread the bank over the slots, convert where needed, then read the
// selected slot into memory. Refusals and cancelled choices come before FillSlots, so the slots in
// use survive them.
bool LoadKorgStyleBankFile(const std::string& path) {
    const auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    if (!IsFile(path)) return finish(false);
    EnsureWorkFolder();
    // A refused file leaves the bank in memory as it was, its name included (a save then
    // still proposes that bank's name).
    const std::string fileBefore = CurrentFileName;
    const auto refuse = [&finish, &fileBefore] {
        CurrentFileName = fileBefore;
        return finish(false);
    };
    CurrentFileName = UpperFileName(path);
    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    SetMousePointer(11);
    if (SourceModel == 13 || !IsKorgIModel(SourceModel)) {
        ShowMessage(48, ModelName(SourceModel) + ": this format is not available.", 1, 0);
        return finish(false);
    }
    // A program file carries the mark of a bank: it brings the bank's programs and the files
    // beside it, never styles. A .PCG is not read as a bank at all; a .PRG is checked as one.
    const std::string extension = UpperAscii(GetExtension(path));
    // A .PCG leaves before its content is looked at as a bank, while a .PRG runs on through the
    // format and variant tests below. Both end in the same function.
    if (TemplateLoad == 0 && extension == ".PCG") return finish(LoadKorgProgramFileOnly(path));
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    // A failed read has shown its own message; an empty file is told as such.
    if (size < 0 || (size == 0 && TellIfFileIsEmpty(path))) return refuse();
    // A copy is needed because FileBuffer is shared: reading the slots later in this load goes
    // through it and would replace the bank.
    const std::vector<std::uint8_t> bank(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size)));
    FileModel = DetectFileFormat(bank);
    const bool mFile = KorgMFile != 0;
    // A template may turn out to be the other i-series model, but a file chosen by the user must
    // be of the source model.
    if ((FileModel != SourceModel && TemplateLoad == 0) || !IsKorgIModel(FileModel)) {
        TellNotOfTheChosenModel(path, ModelName(FileModel));
        return refuse();
    }
    // A template of the other variant is read as what it is.
    if (TemplateLoad != 0) SourceModel = FileModel;
    ShowStatus(132);
    // The whole bank is read before anything of the bank in memory changes: a bank of which
    // a style cannot be read is refused whole.
    if (TemplateLoad == 0 && extension != ".PRG") {
        const KorgBankCheck check = CheckKorgBank(bank, FileModel);
        if (check.fault != KorgBankFault::None) {
            LogError("Korg bank " + path + " refused: " + check.detail);
            const std::string style =
                check.style < 0 ? std::string() : std::to_string(check.style + 101).substr(1) + (check.name.empty() ? std::string() : " (" + check.name + ")");
            const FileFault fault = check.fault == KorgBankFault::CutShort   ? FileFault::CutShort
                                    : check.fault == KorgBankFault::NotABank ? FileFault::NotThisModel
                                                                             : FileFault::StyleUnreadable;
            TellFileRefused(path, std::string(), fault, fault == FileFault::NotThisModel ? ModelName(FileModel) : style);
            return refuse();
        }
    }
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = GetFileName(CurrentFileName, true);
    KorgBankFromTemplate = TemplateLoad != 0;
    const int base = CurrentStyleSlot * BankStyleCount;
    // The backups are made before any group is asked for, so that a cancelled choice has something
    // to return to. An old backup is removed first; slots without a file have nothing to save.
    for (int s = base; s < base + BankStyleCount && s < kKorgBankSlots; ++s) {
        if (!IsFile(KorgSlotPath(s))) continue;
        std::error_code ec;
        fs::remove(BackupPath(s), ec);
        fs::copy_file(KorgSlotPath(s), BackupPath(s), fs::copy_options::overwrite_existing, ec);
        if (ec) ShowMessage(48, "Error when trying to backup file " + KorgSlotPath(s));
    }

    // The group of the bank that goes into the destination, across the variants.
    Placement place;
    const auto mismatch = [&] {
        ShowMessage(48, MessageTexts[42] + "|" + (mFile ? "Korg i40, i50" : "Korg i30"), 1, 0);
        return refuse();
    };
    const auto cancelled = [&](int first, int last, bool rename) {
        CurrentFileName = fileBefore;
        ShowStatus(-1);
        SetMousePointer(0);
        RestoreBackups(first, last, rename);
        return false;
    };
    const bool i40 = IsI40Device();
    // The destination's groups are listed as the load keeps them: with the names their slot
    // files hold. The style shown may hold changes that are in no slot file (the question
    // before the load dropped them); the names of memory come back when the choice is
    // cancelled, as the style in memory stays.
    const auto chooseDestinationGroup = [&](int last) {
        const auto namesBefore = BankStyleNames;
        RefreshKorgSlotNames();
        const int answer = ChooseGroup("Select destination group in user style bank", last, bank);
        if (answer == 0) BankStyleNames = namesBefore;
        return answer;
    };
    if (SourceModel == 11 && DestinationModel == 12) {
        const int answer = chooseDestinationGroup(mFile ? 4 : 12);
        if (answer == 0) return cancelled(0, 3, false);
        // Answers count from 1 and groups from 0: answer 3 becomes group 2, and FillSlots then
        // writes slots 8 to 11.
        place.group = answer - 1;
    } else if (DestinationModel == 12 && TemplateLoad == 0 &&
               ((KorgDeviceName == "i30" && mFile && KorgI40UserBank == 0) ||
                (i40 && !mFile && KorgI30UserBank == 0) || (i40 && mFile && KorgI30UserBank != 0))) {
        return mismatch();
    } else if (KorgDeviceName == "i30" && KorgI40UserBank != 0) {
        const int answer = chooseDestinationGroup(3);
        if (answer == 0) return cancelled(0, 15, false);
        place.group = answer - 1;
        place.convertRead = true;
    } else if (i40 && KorgI30UserBank != 0) {
        const int answer = ChooseGroup("Select style group for conversion", 3, bank);
        if (answer == 0) return cancelled(0, 47, true);
        place.group = answer - 1;
        place.convertRead = true;
    } else if (DestinationModel == 11 && SourceModel == 12) {
        if ((KorgI40UserBank != 0 && !mFile) || (KorgI30UserBank != 0 && mFile)) return mismatch();
        const int answer = ChooseGroup("Select style group for conversion", mFile ? 4 : 12, bank);
        if (answer == 0) return cancelled(0, 3, false);
        place.group = answer - 1;
    }
    // Placed after the variant tests, so a .PRG of the wrong kind is still refused, and before
    // FillSlots, so that the slot files stay untouched.
    if (TemplateLoad == 0 && extension == ".PRG") return finish(LoadKorgProgramFileOnly(path));
    FillSlots(bank, place);

    if (TemplateLoad == 0 && SourceModel < ModelPaths.size()) {
        ModelPaths[SourceModel] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(SourceModel), ModelPaths[SourceModel]);
    }
    if (CurrentStyleSlot == 0 && SourceModel == DestinationModel)
        std::copy(bank.begin(), bank.begin() + std::min<std::size_t>(bank.size(), KorgBankHeader.size()), KorgBankHeader.begin());
    if (place.convertRead) {
        // Works out where FillSlots put the styles. An i1-i5 destination and an i40/i50 one fed
        // from an i30 bank were filled from slot 0, so the group falls back to 0; an i30 bank that
        // received an i40/i50 bank in group 2 is read from slot 32 to 47.
        int g = place.group;
        if (SourceModel == 11 && g != 0) SelectedStyleIndex = static_cast<std::int16_t>(4 * g);
        if (DestinationModel == 11) g = 0;
        if (g != 0) {
            if (KorgI40UserBank != 0) SelectedStyleIndex = static_cast<std::int16_t>(16 * g);
            else if (KorgI30UserBank != 0) g = 0;
        }
        const int s = SourceModel == 11 ? 4 : 16;
        const int last = SourceModel == 11 || DestinationModel == 11 ? 3 : 15;
        // Each call reads a slot into memory, maps its sounds and stores it again, so afterwards
        // the last slot of the group is the style in memory. The selected slot therefore has to be
        // read again below.
        for (int k = 0; k <= last; ++k) ReadKorgSlot(g * s + k, true);
    }
    // Compares against the count FillSlots has just set: with 4 slots, index 2 belongs to bank 0.
    // The first test also keeps the division from meeting a zero.
    if (BankStyleCount > 0 && SelectedStyleIndex / BankStyleCount == CurrentStyleSlot) ReadKorgSlot(SelectedStyleIndex);
    StyleName = SlotStyleName(std::clamp<int>(SelectedStyleIndex, 0, kKorgBankSlots - 1));
    DestinationStyleName = TrimBlanks(StyleName);
    // The bank's programs and the files beside it; what an earlier bank brought is dropped.
    ResetKorgCompanions();
    if (TemplateLoad != 0) {
        // The program files beside the empty banks stand in for what a loaded bank lacks;
        // they are no user programs of the empty bank, and a save writes none of them.
        UserSoundsLoaded = kFalse;
        UpdateKorgUserNames();
    } else {
        UserSoundsLoaded = LoadKorgPrograms(DestinationModel, SourceModel) ? kTrue : kFalse;
    }
    if (DestinationModel == FileModel) LoadKorgCompanions(CurrentFileName);
    ShowSlotList();
    KorgBankName = GetFileName(CurrentFileName, true);
    if (!ReferenceLoad) Host().feedback->Beep();
    ShowStyleInfo();
    return finish(true);
}

// Copies the record's header into row 0 of ComposerParaTable, decodes the tracks into the style in
// memory, then sets lengths and repairs overlaps. With `convert` it also maps the sounds and
// stores the slot back. An empty slot returns before that step, so it is not rewritten. After a
// failure part of the style in memory may already have been replaced.
bool ReadKorgSlot(std::int32_t slot, bool convert) {
    if (slot < 0 || slot >= kKorgBankSlots) return false;
    const std::string path = KorgSlotPath(slot);
    const int half = slot >= BankStyleCount ? 1 : 0;
    const std::int32_t hb = KorgLayoutShift(DestinationModel);
    if (!IsFile(path)) {
        ShowMessage(48, MessageTexts[0] + path + MessageTexts[1]);
        return false;
    }
    const std::vector<std::uint8_t> record = ReadWhole(path);
    StyleName = SlotStyleName(slot);
    const std::int32_t headerSize = kKorgRecordHeaderBytes + hb;
    if (static_cast<std::int32_t>(record.size()) < kKorgShortRecord) {
        // An empty slot: read as empty, which is a read that worked. It shows the tempo its
        // short record holds (the empty record's is 120), or 120 where the record is too short
        // to hold one, never the tempo of the style read before.
        ClearSlotTracks(half);
        for (std::size_t i = 0; i < record.size(); ++i) SetHeaderByte(static_cast<long>(i), record[i]);
        const auto tempoAt = static_cast<std::size_t>(hb + kKorgTempoAt);
        DestinationTempo = static_cast<std::int16_t>(tempoAt < record.size() ? record[tempoAt] + 30 : 120);
        return true;
    }
    // The whole header range is written, with zeros where the record ends early, so that no byte
    // of the style read before remains.
    for (std::int32_t i = 0; i < headerSize; ++i)
        SetHeaderByte(i, static_cast<std::size_t>(i) < record.size() ? record[static_cast<std::size_t>(i)] : 0);
    KorgSlotSizes[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(record.size());
    if (static_cast<std::int32_t>(record.size()) < headerSize) {
        // Shorter than its own header: no track can be found in it.
        LogError("Korg slot file " + path + ": " + std::to_string(record.size()) + " bytes, shorter than its header");
        ClearSlotTracks(half);
        return false;
    }
    DestinationTempo = static_cast<std::int16_t>(HeaderByte(hb + kKorgTempoAt) + 30);
    DestinationTimeSignature = KorgSignatureOf(HeaderByte(hb + kKorgSignatureAt));
    BarTicks = GetBarTicks(DestinationTimeSignature);
    KorgSlotNotesDropped = 0;
    for (int p = 0; p < DestinationPartCount && p < kKorgParts; ++p) {
        for (int g = 0; g < ChordGroups && (g < 2 || p < 4); ++g) {
            std::int32_t decodedLength = 0;
            for (int t = 0; t < kKorgTracks; ++t) {
                Host().feedback->YieldEvents();
                const int trackSlot = TracksPerChord * g + t;
                if (!StyleHeaders.Contains(p, trackSlot)) continue;
                {
                    TrackHeader& h = StyleHeaders(p, trackSlot);
                    h.Volume = HeaderByte(hb + kKorgProgramAt + 2 + 4 * t);
                    // Scales the stored pan to the 0 to 127 range: 10 becomes 42 and 30 becomes
                    // 126. A pan that is not set is kept apart as -1, so that storing the slot can
                    // write the unset mark again.
                    const std::uint8_t pan = HeaderByte(hb + kKorgProgramAt + 3 + 4 * t);
                    h.Pan = pan == kKorgUnsetPan ? -1 : static_cast<std::int16_t>(std::min(127.0, RoundHalfEven(pan * 4.2)));
                    // The header has four bytes for each track: program, bank, volume and pan.
                    // There is none for reverb or chorus, so both get the -1 that the pan uses for
                    // unset.
                    h.Reverb = -1;
                    h.Chorus = -1;
                    // The header's program; a program change in front of the first note overrides it.
                    h.Sound = HeaderByte(hb + kKorgProgramAt + 4 * t);
                    h.BankSelectLsb = HeaderByte(hb + kKorgProgramAt + 1 + 4 * t);
                }
                const std::int32_t entry = hb + KorgTrackEntryOffset(p, g, t);
                // Each entry is two bytes, low byte first, counted from the start of the record;
                // the following entry marks where this track ends. Bytes 52 and 18 give 4660.
                const std::int32_t start = HeaderByte(entry) | (HeaderByte(entry + 1) << 8);
                const std::int32_t next = HeaderByte(entry + 2) | (HeaderByte(entry + 3) << 8);
                std::int32_t n = 0;
                SlotTrackEvents.clear();
                if (start != next) {
                    const KorgDecodeResult r = DecodeKorgTrack(record, 0, start, SlotTrackEvents, 24576, static_cast<std::uint8_t>(p),
                                                               static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t), hb, 0);
                    n = r.count;
                    decodedLength = std::max(decodedLength, r.trackLength);
                }
                if (n < 0) {
                    ShowMessage(48, "Error, please load again");
                    return false;
                }
                SlotTrackEvents.resize(static_cast<std::size_t>(n));
                // Every track gets an end marker, an empty one too, so the stored count is n + 1.
                // This is why StoreKorgTrackParameters looks for at least 2 events to find a track
                // with content.
                MidiEvent marker{};
                marker.Time = kEndMarkerTime;
                marker.Status = kEndMarkerStatus;
                marker.Data2 = static_cast<std::uint8_t>(t);
                SlotTrackEvents.push_back(marker);
                PutStyleTrack(SlotTrackEvents, n + 1, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
            }
            const bool ending = p == EndingParts[1] || p == EndingParts[2];
            const std::int32_t end = GetTrackEndTime(StyleData, static_cast<std::uint8_t>(p), TracksPerChord * g,
                                                     TracksPerChord * g + TracksPerChord - 1, !ending);
            // Rounds the last event up to whole bars, with at least one. With 384 ticks to a bar,
            // an end at 391 gives one bar and an end at 392 gives two, so up to 7 ticks past a bar
            // line open no new bar.
            std::int32_t length = ((end - 8) / BarTicks + 1) * BarTicks;
            // The bars the record itself gives the tracks are kept: a note on the last bar
            // line stays in the part.
            if (decodedLength > length) length = (decodedLength + BarTicks - 1) / BarTicks * BarTicks;
            for (int t = 0; t < TracksPerChord; ++t) {
                const int trackSlot = TracksPerChord * g + t;
                if (!StyleHeaders.Contains(p, trackSlot)) continue;
                // All tracks of a chord group get the same length, taken from the latest of them,
                // so that a short track does not end before the others.
                StyleHeaders(p, trackSlot).LengthTicks = length;
                StyleHeaders(p, trackSlot).LengthBars = static_cast<std::int16_t>(length / BarTicks);
                CheckNoteOverlaps(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(trackSlot), true);
                KorgSlotNotesDropped += NotesDroppedByRepair(p, trackSlot);
            }
        }
    }
    if (KorgSlotNotesDropped > 0) {
        LogError("Korg slot " + std::to_string(slot + 1) + " '" + TrimBlanks(StyleName) + "': " +
                 std::to_string(KorgSlotNotesDropped) + " notes repeat their key within 2 ticks or start after their part");
        if (TemplateLoad == 0 && !ReferenceLoad) ShowMessage(64, KorgNotesDroppedText(StyleName, KorgSlotNotesDropped), 0, 0);
    }
    if (convert) {
        // The sounds of the slot's variant become the destination's: the header's six track
        // sounds, the sounds the track headers took from it, and every program change (its
        // bank in the low length word). Then the slot is stored in the destination's layout.
        const auto convertSound = [](int bank, int program) {
            const std::int16_t n = MapKorgSlotSound(static_cast<std::int16_t>(128 * (bank & 0xFF) + (program & 0x7F)));
            return std::pair<int, int>{(n / 128) & 0xFF, n & 127};
        };
        for (int t = 0; t < kKorgTracks; ++t) {
            const auto [bank, program] = convertSound(HeaderByte(hb + kKorgProgramAt + 1 + 4 * t), HeaderByte(hb + kKorgProgramAt + 4 * t));
            SetHeaderByte(hb + kKorgProgramAt + 4 * t, program);
            SetHeaderByte(hb + kKorgProgramAt + 1 + 4 * t, bank);
        }
        for (int p = 0; p < DestinationPartCount && p < kKorgParts; ++p)
            for (int g = 0; g < ChordGroups && (g < 2 || p < 4); ++g)
                for (int t = 0; t < kKorgTracks; ++t) {
                    if (!StyleHeaders.Contains(p, TracksPerChord * g + t)) continue;
                    TrackHeader& h = StyleHeaders(p, TracksPerChord * g + t);
                    // Copied from the header that was mapped just above. Running the track's own
                    // value through the mapping would be a second path to the same sound, and
                    // mapping the new header value would convert it twice.
                    h.Sound = HeaderByte(hb + kKorgProgramAt + 4 * t);
                    h.BankSelectLsb = HeaderByte(hb + kKorgProgramAt + 1 + 4 * t);
                    for (std::int32_t i = 0; i < h.EventCount; ++i) {
                        const std::int64_t at = std::int64_t{h.FirstEvent} + i;
                        if (at < 0 || static_cast<std::size_t>(at) >= StyleEvents.size()) break;
                        MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
                        if (IsEndMarker(e) || GetEventType(e.Status) != 12) continue;
                        const auto [bank, program] = convertSound(e.LengthLow, e.Data1);
                        e.Data1 = static_cast<std::uint8_t>(program);
                        e.LengthLow = static_cast<std::int16_t>(bank);
                    }
                }
        // Must be set before the store, as StoreKorgSlot returns without writing a slot that is
        // not marked modified.
        KorgSlotModified = true;
        StoreKorgSlot(slot);
    }
    SettleStartLevels(DestinationModel);
    return true;
}

// The header has one set of program, bank, volume and pan for each track, while the model keeps
// them for every part and chord group. The values come from the first track with content,
// searching all parts of group 0, then group 1, then group 2. If there is none, part 0 of group 3
// supplies them.
void StoreKorgTrackParameters() {
    const std::int32_t s = KorgLayoutShift(DestinationModel);
    for (int t = 0; t < TracksPerChord && t < kKorgTracks; ++t) {
        int sourcePart = 0;
        int sourceSlot = 3 * TracksPerChord + t;
        bool found = false;
        for (int g = 0; g < 3 && !found; ++g)
            for (int p = 0; p < DestinationPartCount && !found; ++p)
                if (StyleHeaders.Contains(p, g * TracksPerChord + t) && StyleHeaders(p, g * TracksPerChord + t).EventCount >= 2) {
                    sourcePart = p;
                    sourceSlot = g * TracksPerChord + t;
                    found = true;
                }
        if (!StyleHeaders.Contains(sourcePart, sourceSlot)) continue;
        const TrackHeader& h = StyleHeaders(sourcePart, sourceSlot);
        SetHeaderByte(s + kKorgProgramAt + 4 * t, std::max(h.Sound, 0) & 127);
        SetHeaderByte(s + kKorgProgramAt + 1 + 4 * t, std::clamp<int>(h.BankSelectLsb, 0, 255));
        SetHeaderByte(s + kKorgProgramAt + 2 + 4 * t, std::clamp<int>(h.Volume, 0, 255));
        // The inverse of the slot reader's scale, so that a slot read and stored keeps its pan.
        SetHeaderByte(s + kKorgProgramAt + 3 + 4 * t,
                      h.Pan == -1 ? kKorgUnsetPan : static_cast<int>(std::clamp(RoundHalfEven(std::clamp<int>(h.Pan, 0, 127) / 4.2), 0.0, 30.0)));
    }
}

// Brings the header row up to date, then builds and writes the record. It returns false also when
// there was nothing to store, so a caller that treats false as an error must test KorgSlotModified
// first, as the save does. The tempo, signature and name bytes are set even then.
bool StoreKorgSlot(std::int32_t slot) {
    if (DestinationModel == kKorgPa80Model) return slot >= 0 && slot < 48 && StorePa80Slot(slot);
    if (!IsKorgIModel(DestinationModel) || slot < 0 || slot >= kKorgBankSlots) return false;
    const std::int32_t hb = KorgLayoutShift(DestinationModel);
    SetHeaderByte(hb + kKorgTempoAt, DestinationTempo < 30 ? 30 : std::min(DestinationTempo - 30, 255));
    SetHeaderByte(hb + kKorgSignatureAt, KorgSignatureByte(DestinationTimeSignature));
    WriteParaTableText(Padded(BankStyleNames[static_cast<std::size_t>(slot)], StyleNameLength), 0, 0, StyleNameLength);
    if (!KorgSlotModified) return false;
    StoreKorgTrackParameters();
    // The length of each chord slot's patterns, which a source import of the bank reads.
    for (int p = 0; p < kKorgParts; ++p)
        for (int g = 0; g < (p < 4 ? 6 : 2); ++g) {
            int bars = 1;
            for (int t = 0; t < kKorgTracks; ++t)
                if (StyleHeaders.Contains(p, g * TracksPerChord + t)) bars = std::max<int>(bars, StyleHeaders(p, g * TracksPerChord + t).LengthBars);
            // The table has two bytes for each chord group: 12 bytes for each of parts 0 to 3,
            // then 4 for each later part. Part 5, group 1 is at 48 + 4 + 2, and its length is the
            // second byte, 55. The value is the longest track, kept between 1 and 255.
            SetHeaderByte(hb + kKorgSlotTableAt + (p < 4 ? 12 * p : 48 + 4 * (p - 4)) + 2 * g + 1, std::min(bars, 255));
        }
    InsertKorgTrackPrograms();
    // A slot that could not be written stays modified: the next store tries again.
    if (WriteKorgIStyle(slot) == 0) return false;
    KorgSlotModified = false;
    return true;
}

// Joins the header and the slot records into the bank in memory, or returns an empty vector if a
// group is too large. The records are read first because the header needs their real sizes, which
// come from the files and not from KorgSlotSizes.
std::vector<std::uint8_t> AssembleKorgBank(std::uint8_t model) {
    std::vector<std::int32_t> sizes;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> records;
    const int slots = model == 11 ? kKorgI3Slots : kKorgI30Slots;
    const bool i40 = IsI40Device();
    // The bytes of the group being read: an i1-i5 bank counts its header with its one group.
    std::int32_t groupSum = 0;
    for (int c = 0; c < slots; ++c) {
        if (c % 4 == 0) groupSum = model == 11 ? kKorgI3BankHeader : 0;
        std::vector<std::uint8_t> record;
        const std::int32_t s = KorgSlotSizes[static_cast<std::size_t>(c)];
        // An i1-i5 bank always has four records. In the other model a slot counts only if it is
        // larger than an empty record, and for an i40/i50 only if it is among the first 16.
        const bool wanted = model == 11 || (!(c >= 16 && KorgDeviceName != "i30") && s > kKorgShortRecord);
        if (wanted) {
            const std::string path = KorgSlotPath(c);
            if (!IsFile(path)) {
                ShowMessage(48, MessageTexts[0] + path + MessageTexts[1], 1, 0);
            } else {
                record = ReadWhole(path);
            }
            // A missing slot of an i1-i5 bank is written as an empty style, so that the
            // directory always describes the records that follow it.
            if (model == 11 && record.size() < static_cast<std::size_t>(kKorgRecordHeaderBytes))
                record = EmptyKorgRecord(11, "No Data");
            // A file that proves to be no more than an empty record gets no room in the bank; its
            // size 0 then tells the header that the slot is empty.
            if (model == 12 && static_cast<std::int32_t>(record.size()) <= kKorgShortRecord) record.clear();
        }
        const auto size = static_cast<std::int32_t>(record.size());
        groupSum += size;
        sizes.push_back(size);
        names.push_back(BankStyleNames[static_cast<std::size_t>(c)]);
        records.push_back(std::move(record));
        // A group over the bank's limit is refused whole, once its last record is read: no
        // style of it is left out silently, and the user learns the bytes of the whole group
        // as they were counted against the limit.
        if ((c % 4 == 3 || c == slots - 1) && groupSum > kKorgGroupLimit) {
            ShowMessage(48, KorgGroupTooBigText(c / 4 * 4, groupSum), 1, 0);
            return {};
        }
    }
    (void)i40;
    std::vector<std::uint8_t> out = BankHeader(model, sizes, names);
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Makes the same sum as AssembleKorgBank, but from the noted sizes instead of the files. The rules
// for what counts must stay equal in both, or a bank that passes here would be refused while it is
// built.
std::int32_t KorgGroupBytes(std::uint8_t model, int group) {
    std::int32_t total = model == 11 ? kKorgI3BankHeader : 0;
    for (int c = 4 * group; c < 4 * group + 4 && c < kKorgBankSlots; ++c) {
        const std::int32_t s = KorgSlotSizes[static_cast<std::size_t>(c)];
        // An empty i30-i50 slot takes no room in the bank.
        if (model == 12 && (s <= kKorgShortRecord || (c >= 16 && KorgDeviceName != "i30"))) continue;
        total += s;
    }
    return total;
}

// Empties slots until each group is within the limit, after asking the user once. It works from
// the last slot of a group towards the second and empties one at a time. False means that the user
// declined or that no slot could be freed.
bool FitKorgStyleGroups(std::uint8_t model) {
    const int groups = model == 11 ? 1 : IsI40Device() ? 4 : 12;
    const std::int32_t n = model == 11 ? kKorgRecordHeaderBytes : kKorgEmptyI30Record;
    bool asked = false;
    for (int g = 0; g < groups; ++g) {
        const std::int32_t total = KorgGroupBytes(model, g);
        if (total <= kKorgGroupLimit) continue;
        // Only the group's other styles can make room (never its first slot nor the style
        // being edited); where none can, the bank cannot be saved and the user learns by how much.
        bool roomPossible = false;
        for (int e = 3; e >= 1; --e) {
            // A slot no larger than an empty record has nothing to give back. This also ends the
            // repetition: a slot emptied once is not picked again.
            const int slot = 4 * g + e;
            if (slot != SelectedStyleIndex && KorgSlotSizes[static_cast<std::size_t>(slot)] > n) roomPossible = true;
        }
        if (!roomPossible) {
            ShowMessage(48, KorgGroupTooBigText(4 * g, total), 1, 0);
            return false;
        }
        if (!asked) {
            if (ShowMessage(48, MessageTexts[model == 11 ? 178 : 179], 1, 4) != 6) return false;
            asked = true;
        }
        bool emptied = false;
        for (int e = 3; e >= 1 && !emptied; --e) {
            const int slot = 4 * g + e;
            if (slot == SelectedStyleIndex || KorgSlotSizes[static_cast<std::size_t>(slot)] <= n) continue;
            std::vector<std::uint8_t> empty = model == 11 ? EmptyKorgRecord(11, "No Data") : std::vector<std::uint8_t>(static_cast<std::size_t>(n), 0);
            for (std::size_t i = 0; i < 16 && model == 12; ++i) empty[i] = static_cast<std::uint8_t>(kNoData16[i]);
            // If the empty record cannot be written, the size and name stay as they are and the
            // next lower slot is tried.
            if (!WriteSlot(slot, empty)) continue;
            KorgSlotSizes[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(empty.size());
            BankStyleNames[static_cast<std::size_t>(slot)] = "No Data";
            if (KorgHooks.SetSlotEntry) KorgHooks.SetSlotEntry(slot, std::to_string(slot + 101).substr(1) + " No Data");
            emptied = true;
        }
        // The loop's increment turns -1 into 0, so the check starts over. A group that needs more
        // than one slot emptied is reached again this way, without a second question.
        if (emptied) g = -1;   // check every group again
    }
    return true;
}

std::string KorgProposedBankName() {
    // A bank loaded from a file keeps its name; the empty bank is named after the style in
    // the selected slot, or the first slot that holds one.
    std::string name = KorgBankFromTemplate || StyleSlotNames.empty() ? std::string() : TrimBlanks(StyleSlotNames[0]);
    const auto styleName = [](std::size_t slot) {
        const std::string n = TrimBlanks(WithoutConversionMark(BankStyleNames[slot]));
        // An empty slot's mark is no name for a bank, whichever case it is written in, so it
        // counts as nothing and the search goes on.
        return UpperAscii(n) == "NO DATA" ? std::string() : n;
    };
    if (name.empty()) name = styleName(static_cast<std::size_t>(std::clamp<int>(SelectedStyleIndex, 0, kKorgBankSlots - 1)));
    for (int s = 0; name.empty() && s < BankStyleCount && s < kKorgBankSlots; ++s) name = styleName(static_cast<std::size_t>(s));
    name = CleanNameForModel(name, LongFileNames != 0);
    name = TrimBlanks(name);
    // Tested after the cleaning, which may take every character out of a name.
    if (name.empty()) name = "USERBANK";
    return name;
}

// Counts the styles that hold more than an empty record does, within the slots the device has. The
// result depends on KorgSlotSizes, so it is right only once the edited slot has been stored.
int KorgBankStyleCount() {
    const std::uint8_t model = DestinationModel;
    const int slots = model == 11 ? kKorgI3Slots : IsI40Device() ? 16 : kKorgI30Slots;
    const int base = std::max<int>(CurrentStyleSlot, 0) * BankStyleCount;
    int styles = 0;
    for (int s = base; s < base + slots && s < kKorgBankSlots; ++s)
        if (KorgSlotSizes[static_cast<std::size_t>(s)] > (model == 11 ? kKorgRecordHeaderBytes : kKorgShortRecord)) ++styles;
    return styles;
}

std::string KorgSavedText(const std::string& path, const std::vector<std::string>& beside) {
    const int styles = KorgBankStyleCount();
    std::string text = "The Korg " + KorgDeviceName + " user style bank was saved as|" + path + "|" + std::to_string(styles) +
                       (styles == 1 ? " style" : " styles");
    if (!beside.empty()) {
        text += ", with ";
        // Joins the names as in a sentence: three files read "A, B and C", two read "A and B".
        for (std::size_t i = 0; i < beside.size(); ++i) text += (i == 0 ? "" : i + 1 == beside.size() ? " and " : ", ") + beside[i];
    }
    return text + ".";
}

bool SaveKorgStyleBank() {
    const std::uint8_t model = DestinationModel;
    if (model == kKorgPa80Model) return SavePa80Destination();
    if (!IsKorgIModel(model)) {
        ShowMessage(48, ModelName(model) + ": this format is not available.", 1, 0);
        return false;
    }
    // Filled by the build step and used by the write step, both of which hold a reference to it.
    // It has to outlive the steps, which it does because RunMakerSave is called before this
    // function returns.
    std::vector<std::uint8_t> bank;
    MakerSaveSteps steps;
    steps.dialogStatus = 101;
    steps.dialogStatusText = ReplaceAll(ProgramTexts[13], "Style", "User Style Bank");
    steps.pattern = ".STY";
    steps.proposedName = KorgProposedBankName();
    steps.longNamesInDialog = false;
    steps.settingsKey = ModelName(model) + "Save ";
    steps.settleName = [model](std::string& chosen) {
        // The order matters: the edited style is stored first, since only then does its noted size
        // say what it takes, and the groups are fitted to those sizes next. Both can still stop
        // the save before a name is settled.
        if (KorgSlotModified && !StoreKorgSlot(SelectedStyleIndex)) return false;
        if (!FitKorgStyleGroups(model)) return false;
        if (LongFileNames == 0 && GetFileName(chosen, true).size() > 8) chosen = MakeShortFileName(chosen);
        chosen = UpperFileName(chosen);
        if (KorgDeviceName.find("i30") != std::string::npos) {
            // An i30 bank is saved inside a set folder of the same name: DISK/BANK.STY becomes
            // DISK/BANK.SET/BANK.STY. If the chosen place is already inside a set folder, that
            // folder is left first, so that saving again does not nest one set in another.
            std::string parent = GetFolder(chosen);
            if (UpperAscii(parent).find(".SET") != std::string::npos) parent = GetFolder(parent);
            const std::string name = GetFileName(chosen, true);
            const std::string setFolder = (parent.empty() ? std::string() : parent + "/") + name + ".SET";
            // The user's own folder, made with the rights the user's other files get (the
            // umask decides), not as a private work folder.
            std::error_code ec;
            fs::create_directories(setFolder, ec);
            chosen = setFolder + "/" + name + ".STY";
        }
        return true;
    };
    steps.build = [&bank, model](const std::string& chosen) {
        bank = AssembleKorgBank(model);
        if (bank.empty()) return 0;
        // A bank that its own load would refuse is never written as saved.
        const KorgBankCheck check = CheckKorgBank(bank, model);
        if (check.fault != KorgBankFault::None) {
            LogError("Korg bank " + chosen + " not written, it would not load back: " + check.detail);
            constexpr int kBankNotWrittenText = 92;
            ShowMessage(48, FilledMessageText(kBankNotWrittenText, {check.style < 0 ? std::string("-") : std::to_string(check.style + 101).substr(1)}), 1, 0);
            bank.clear();
            return 0;
        }
        return static_cast<std::int32_t>(bank.size());
    };
    steps.write = [&bank](const std::string& chosen, std::int32_t) { return WriteWhole(chosen, bank); };
    steps.saved = [model](const std::string& chosen) {
        ShowStyleInfo();
        // File > Load opens where the bank was just written (an i30 bank: inside its set folder).
        if (model < ModelPaths.size()) {
            ModelPaths[model] = GetFolder(chosen);
            Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
        }
        KorgBankName = GetFileName(chosen, true);
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = KorgBankName;
        // From now on the bank has a name of its own, which KorgProposedBankName offers at the
        // next save instead of a style's name.
        KorgBankFromTemplate = false;
        const std::vector<std::string> beside = SaveKorgCompanions(chosen);
        CurrentFileName = chosen;
        ShowMessage(64, KorgSavedText(chosen, beside), 0, MessageArg(), "Save");
    };
    return RunMakerSave(steps);
}

// Deletes the program changes from all tracks once the user has confirmed, then gives each track
// the program and bank of the style header, as a change read with the track may have replaced
// them.
void RemoveKorgProgramChanges() {
    if (ShowMessage(32, MessageTexts[161], 1, 4) != 6) return;
    const std::int32_t s = KorgLayoutShift(DestinationModel);
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int g = 0; g < ChordGroups; ++g)
            for (int t = 0; t < TracksPerChord; ++t) {
                const int slot = g * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot)) continue;
                // The index does not advance after a removal, because the next event has moved
                // into its place. The header is asked again in each round, since the removal
                // changes the event count it holds.
                for (std::int32_t i = 0; i < StyleHeaders(p, slot).EventCount;) {
                    const std::int32_t at = StyleHeaders(p, slot).FirstEvent + i;
                    if (at < 0 || static_cast<std::size_t>(at) >= StyleEvents.size()) break;
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
                    if (!IsEndMarker(e) && GetEventType(e.Status) == 12 && ShiftStyleEvents(at, -1)) {
                        CheckStyleStructure();
                        KorgSlotModified = true;
                        continue;
                    }
                    ++i;
                }
                if (t < kKorgTracks) {
                    StyleHeaders(p, slot).Sound = HeaderByte(s + kKorgProgramAt + 4 * t);
                    StyleHeaders(p, slot).BankSelectLsb = HeaderByte(s + kKorgProgramAt + 1 + 4 * t);
                }
            }
}

// The header writer asks the global device name which variant to write, so the name is exchanged
// for the duration and put back at the end. KorgBankHeader is cleared as well and stays cleared,
// so nothing of a loaded bank enters the empty one.
std::vector<std::uint8_t> BuildEmptyKorgBank(std::uint8_t model, bool i40) {
    const std::string device = KorgDeviceName;
    KorgDeviceName = model == 11 ? "i1 - i3" : i40 ? "i40, i50" : "i30";
    KorgBankHeader.fill(0);
    std::vector<std::uint8_t> out;
    if (model == 11) {
        const std::vector<std::uint8_t> empty = EmptyKorgRecord(11, "No Data");
        const std::vector<std::int32_t> sizes(kKorgI3Slots, static_cast<std::int32_t>(empty.size()));
        out = BankHeader(11, sizes, std::vector<std::string>(kKorgI3Slots, kNoData10));
        for (int c = 0; c < kKorgI3Slots; ++c) out.insert(out.end(), empty.begin(), empty.end());
    } else {
        // An empty i30-i50 bank is its header alone, with 48 entries of size 0.
        out = BankHeader(12, std::vector<std::int32_t>(kKorgI30Slots, 0), std::vector<std::string>(kKorgI30Slots));
    }
    KorgDeviceName = device;
    return out;
}

}  // namespace qv

namespace qv {

std::string KorgMemoryInfo() {
    const std::uint8_t model = DestinationModel;
    if (!IsKorgIModel(model)) return {};
    std::array<std::int32_t, kKorgBankSlots> sizes = KorgSlotSizes;
    // The slot being edited counts as it would be stored now; the style in memory stays as it is.
    if (KorgSlotModified && SelectedStyleIndex >= 0 && SelectedStyleIndex < kKorgBankSlots) {
        // Building the record works on the events, headers and header table in memory. All three
        // are copied before and put back after, so that asking for the memory use does not alter
        // the style being edited.
        const EventList events = StyleEvents;
        const std::vector<TrackHeader> headers = StyleHeaders.InOrder();
        const ByteTable2D table = ComposerParaTable;
        std::string failure;
        std::int32_t needed = 0;
        // A style too big for its record counts with all it needs.
        BuildKorgIRecord(false, failure, &needed);
        // Only the local copy of the sizes changes. If no need was reported, the size of the
        // stored slot stands.
        if (needed > 0) sizes[static_cast<std::size_t>(SelectedStyleIndex)] = needed;
        StyleEvents = events;
        StyleHeaders.InOrder() = headers;
        ComposerParaTable = table;
    }
    const int groups = model == 11 ? 1 : IsI40Device() ? 4 : 12;
    std::string text;
    for (int g = 0; g < groups; ++g) {
        std::int32_t used = model == 11 ? kKorgI3BankHeader : 0;
        int styles = 0;
        for (int c = 4 * g; c < 4 * g + 4; ++c) {
            const std::int32_t s = sizes[static_cast<std::size_t>(c)];
            // Empty slots take no room in an i30-i50 bank.
            if (model == 12 && s <= kKorgShortRecord) continue;
            used += s;
            // An empty i1-i5 style adds its header to the bytes used but is not counted as a
            // style.
            if (s > (model == 11 ? kKorgRecordHeaderBytes : kKorgShortRecord)) ++styles;
        }
        const auto word = [](MemoryInfoWord w) { return MemoryInfoText(w); };
        // Each group starts with the separator, so the whole text can follow the bank name
        // directly. The slots are given counting from 1: group 0 is 1-4 and group 1 is 5-8.
        text += "|" + word(MemoryInfoWord::Group) + " " + std::to_string(4 * g + 1) + "-" + std::to_string(4 * g + 4) + ": " +
                std::to_string(styles) + " " + word(styles == 1 ? MemoryInfoWord::Style : MemoryInfoWord::Styles) + ", " +
                std::to_string(used) + " " + word(MemoryInfoWord::Of) + " " + std::to_string(kKorgGroupLimit) + " " +
                word(MemoryInfoWord::Bytes) + (used > kKorgGroupLimit ? " - " + word(MemoryInfoWord::TooLarge) : "");
    }
    return text;
}

void ShowKorgMemInfo() {
    SetMousePointer(11);
    const std::string info = KorgMemoryInfo();
    SetMousePointer(0);
    // The text is empty for a destination that is not an i-series model; then no message appears,
    // and the pointer has already been reset.
    if (info.empty()) return;
    // The groups of a whole bank, not one style's memory.
    ShowMessage(64, MemoryInfoText(MemoryInfoWord::BankMemory) + " < " + TrimBlanks(KorgBankName) + " >" + info, 0, MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

}  // namespace qv
