// The files beside an i-series bank: its program file (user programs and drum kits), read
// into the program image and converted between the variants, and the companion files the
// program keeps without reading them (arrangements, sequences, globals and the rest), written
// back with the bank under the header of the destination's variant. The arrangement file can
// take one entry per user style first.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "model/memory_manager.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

// Keeps an i-series bank's user programs in one byte image and its other files as raw copies, and
// turns both into files for the destination. LoadKorgPrograms finds and checks the program file,
// TakeKorgProgramFile copies or converts it into the image, and UpdateKorgUserNames carries the
// names into SoundList. LoadKorgCompanions fills KorgCompanions, which SaveKorgCompanions later
// stamps with the destination's header and writes. DestinationModel, KorgDeviceName and
// CurrentStyleSlot steer layouts and offsets, so they have to be set before these calls.
std::vector<std::uint8_t> KorgProgramImage(kKorgProgramImageBytes, 0);
std::array<KorgCompanionFile, kKorgCompanionCount> KorgCompanions;

namespace {

namespace fs = std::filesystem;

// This is a substring test, so a device name that mentions i40 among other text counts as well.
bool IsI40Device() { return KorgDeviceName.find("i40") != std::string::npos; }

struct CompanionKind {
    const char* extension;
    std::size_t capacity;   // the largest file kept
};
// In the order the loader reads them: ARR, BSQ, SNG, ARK, ARG, KBS, GBL.
constexpr std::array<CompanionKind, kKorgCompanionCount> kKinds = {{
    {"ARR", 92160}, {"BSQ", 131072}, {"SNG", 131072}, {"ARK", 5516}, {"ARG", 80}, {"KBS", 1202}, {"GBL", 8192}}};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return {};
    const std::int32_t n = LoadFileToMemory(path);
    if (n <= 0) return {};
    // The bytes are copied out because FileBuffer is shared and the next load reuses it. An empty
    // result stands for a missing, unreadable or empty file alike.
    return std::vector<std::uint8_t>(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(n)));
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    SaveBuffer.assign(bytes.begin(), bytes.end());
    const auto n = static_cast<std::int32_t>(bytes.size());
    ShowStatus(161);
    // An empty span writes no file and counts as a failure, and so does a write that stores fewer
    // bytes than asked.
    return n > 0 && SaveMemoryToFile(path, n) == n;
}

void Put(std::vector<std::uint8_t>& image, std::size_t at, std::span<const std::uint8_t> bytes) {
    // The image grows with zeros when needed: 4 bytes put at 10 into an image of 8 make it 14
    // long, with bytes 8 and 9 zero.
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reading past the end gives 0, so short records can be read at fixed offsets without a test at
// every call.
std::uint8_t At(std::span<const std::uint8_t> bytes, std::size_t at) { return at < bytes.size() ? bytes[at] : 0; }
std::int16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The low byte comes first and the result is signed: bytes 34 12 in hex give 1234 hex, and FF
    // FF gives -1.
    return static_cast<std::int16_t>(At(bytes, at) | (At(bytes, at + 1) << 8));
}
void SetWord(std::vector<std::uint8_t>& image, std::size_t at, std::int16_t value) {
    // Unlike Put, this does not enlarge the image: a word that would not fit whole is dropped,
    // never written by half.
    if (image.size() < at + 2) return;
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void SetText(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text, std::size_t n) {
    // A short text is filled up with blanks and a long one cut at n, so nothing of an older name
    // remains in the field.
    for (std::size_t i = 0; i < n && at + i < image.size(); ++i) image[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}
std::string Text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
    std::string out(n, ' ');
    // Bytes past the end come out as NUL, not as blanks; callers that show the name have to deal
    // with both.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(At(bytes, at + i));
    return out;
}

// i1-i5 program records 0-63 of `file` into i30 records first .. first + 63 of the first image.
void ConvertI3Programs(std::span<const std::uint8_t> file, std::size_t first) {
    // Only the 64 programs are taken over; the two kit records behind them in the i3 file are left
    // out.
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t from = kKorgI3ProgramsAt + kKorgI3ProgramBytes * i;
        const std::size_t d = kKorgI30ProgramsAt + kKorgI30ProgramBytes * (first + i);
        const std::string name = Text(file, from, 10);
        // The record moves up by 8 bytes behind the longer name.
        for (std::size_t k = 0; k < kKorgI3ProgramBytes; ++k) KorgProgramImage[d + 8 + k] = At(file, from + k);
        // The name has to be written after the shift, because the copy has just put the first
        // eight letters of the old name at bytes 8 to 15.
        SetText(KorgProgramImage, d, name, 16);
        // After the shift, bytes 16 and 17 still hold letters nine and ten of the old name, so
        // they are replaced with fixed values.
        KorgProgramImage[d + 16] = 15;
        KorgProgramImage[d + 17] = 0;
        SetWord(KorgProgramImage, d + 20, MapI3MultisampleToI30(Word(KorgProgramImage, d + 20)));
        // The second sample number arrives at byte 23, since i3 byte 15 moved up by 8, but belongs
        // at 22. It is read before the write that overlaps it, and its old high byte at 24 is
        // cleared afterwards.
        SetWord(KorgProgramImage, d + 22, MapI3MultisampleToI30(Word(KorgProgramImage, d + 23)));
        KorgProgramImage[d + 24] = 0;
        KorgProgramImage[d + 171] = 0;
    }
}

void ConvertI30Programs(std::span<const std::uint8_t> file) {
    // Only the first 64 of the 128 i30 programs are converted; the second half is not carried
    // over.
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t s = kKorgI30ProgramsAt + kKorgI30ProgramBytes * i;
        const std::size_t d = kKorgI3ProgramsAt + kKorgI3ProgramBytes * i;
        const std::string name = ShortenName(Text(file, s, 16), 16, 10).substr(0, 10);
        SetText(KorgProgramImage, kKorgI3ProgramNamesAt + 10 * i, name, 10);
        // The reverse of the shift above: record byte 16 lands at 8, so the sample numbers of i30
        // bytes 20 and 22 are found at 12 and 14.
        for (std::size_t k = 0; k < 156; ++k) KorgProgramImage[d + 8 + k] = At(file, s + 16 + k);
        SetWord(KorgProgramImage, d + 12, MapI30MultisampleToI3(Word(KorgProgramImage, d + 12)));
        // The second number is read from 14 before it is stored one byte higher at 15; clearing
        // byte 14 then removes its old low byte.
        const std::int16_t second = MapI30MultisampleToI3(Word(KorgProgramImage, d + 14));
        SetWord(KorgProgramImage, d + 15, second);
        KorgProgramImage[d + 14] = 0;
        // Written last because the copy loop overwrote bytes 8 and 9, which belong to the
        // ten-letter name. The same name also stands in the separate name table filled above.
        SetText(KorgProgramImage, d, name, 10);
    }
}

std::string TemplatePath(const std::string& name) { return FindFileNoCase(AppPath + "/initkorg", name); }

void Stamp(std::vector<std::uint8_t>& image, const char* magic, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    // With at least 32 bytes in place, the positions given by the callers, at most 31, can be
    // written without a test. The magic text must have five characters or more.
    if (image.size() < 32) image.resize(32, 0);
    for (std::size_t i = 0; i < 5; ++i) image[i] = static_cast<std::uint8_t>(magic[i]);
    for (const auto& [at, value] : bytes) image[at] = value;
}

// The header of the destination's variant: 11, 12 ("KORGI") or 12 with an i40/i50 device.
enum class Variant { I3, I30, I40 };
Variant DestinationVariant() {
    // Only model 11 is decided by its number; for any other destination the device name chooses
    // between the other two.
    if (DestinationModel == 11) return Variant::I3;
    return IsI40Device() ? Variant::I40 : Variant::I30;
}

// ARK and KBS have no case here, so they are written back with the header they were read with.
void StampCompanion(KorgCompanion kind, std::vector<std::uint8_t>& image, std::size_t length) {
    const Variant v = DestinationVariant();
    switch (kind) {
    // Byte 25 takes the upper byte of the length in the two later layouts: 21024 gives 82 and
    // 10528 gives 41.
    case KorgCompanion::Arr:
        if (v == Variant::I3) Stamp(image, "KORG9", {{7, 0}});
        else if (v == Variant::I30)
            Stamp(image, "KORGI", {{5, 5}, {7, 0}, {23, 128}, {25, static_cast<std::uint8_t>(length >> 8)}, {26, 0}, {27, 0}, {28, 0}, {29, 0}, {30, 0}, {31, 0}});
        else
            Stamp(image, "KORGM", {{5, 0}, {7, 1}, {23, 64}, {25, static_cast<std::uint8_t>(length >> 8)}, {26, 1}, {27, 1}, {28, 96}, {29, 42}, {30, 2}, {31, 1}});
        break;
    case KorgCompanion::Bsq:
        if (v == Variant::I3) Stamp(image, "KORG9", {{6, 1}, {7, 1}});
        else if (v == Variant::I30) Stamp(image, "KORGI", {{5, 5}, {6, 5}, {7, 0}});
        else Stamp(image, "KORGM", {{5, 0}, {6, 5}, {7, 0}});
        break;
    case KorgCompanion::Sng:
        Stamp(image, "KORGI", {{5, 5}, {6, 1}, {7, 0}});
        break;
    case KorgCompanion::Arg:
    case KorgCompanion::Gbl:
        if (v == Variant::I40) Stamp(image, "KORGM", {{5, 0}, {7, 1}});
        else Stamp(image, "KORGI", {{5, 5}, {7, 0}});
        break;
    default:
        break;
    }
}

std::size_t ArrangementLength() {
    if (DestinationModel == 11) return kKorgI3ArrangementBytes;
    // The name has to be exactly i30 for the longer file; any other device of this model gets the
    // shorter one.
    return KorgDeviceName == "i30" ? 21024 : 10528;
}

}  // namespace

std::string KorgCompanionPath(const std::string& bankPath, const std::string& extension) {
    const std::size_t dot = bankPath.rfind('.');
    const std::size_t slash = bankPath.rfind('/');
    // A dot in front of the last slash belongs to a folder, so a/b.c/BANK has no extension and
    // gives an empty path. For songs/BANK.SET and PRG the search is for BANK.PRG in songs,
    // whatever its case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    const std::string wanted = bankPath.substr(0, dot + 1) + extension;
    const std::string folder = slash == std::string::npos ? std::string(".") : bankPath.substr(0, slash);
    return FindFileNoCase(folder, GetFileName(wanted));
}

void ResetKorgCompanions() {
    for (KorgCompanionFile& c : KorgCompanions) c = KorgCompanionFile{};
}

void TakeKorgProgramFile(std::uint8_t destinationModel, std::uint8_t fileModel, std::span<const std::uint8_t> file) {
    if (KorgProgramImage.size() != kKorgProgramImageBytes) KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    // A file of the wrong length is ignored without a message and the image stays as it was;
    // LoadKorgPrograms reports such files before it comes here.
    if (file.size() != (fileModel == 11 ? kKorgI3ProgramFileBytes : kKorgI30ProgramFileBytes)) return;
    if (fileModel == destinationModel) {
        // Two banks can be held one behind the other: slot 0 fills the image from 0, slot 1 from
        // one full i30 file length on.
        const std::size_t b = static_cast<std::size_t>(std::clamp<int>(CurrentStyleSlot, 0, 1)) * kKorgI30ProgramFileBytes;
        if (KorgI40UserBank != 0 && destinationModel == 12) {
            // The file is spread over the larger i30 layout. Its first 11056 bytes stay in place,
            // and the next piece goes to 22064, which leaves a gap of exactly 11008 bytes.
            Put(KorgProgramImage, b, std::span<const std::uint8_t>(file).subspan(0, 11056));
            Put(KorgProgramImage, b + 22064, std::span<const std::uint8_t>(file).subspan(11008, 344));
            Put(KorgProgramImage, b + 23440, std::span<const std::uint8_t>(file).subspan(12040, 1760));
            const std::vector<std::uint8_t> init = ReadFile(TemplatePath("INIT_I30.PRG"));
            // The template fills that gap. If it is missing or too short, the gap keeps whatever
            // the image held before.
            if (init.size() >= 11056 + 11008) Put(KorgProgramImage, b + 11056, std::span<const std::uint8_t>(init).subspan(11056, 11008));
        } else {
            Put(KorgProgramImage, b, file);
        }
        if (IsI40Device() && KorgI30UserBank != 0) {
            // Names are shortened to ten letters but stay padded to 16, so the record layout does
            // not change.
            for (std::size_t i = 0; i < 136; ++i) {
                const std::size_t at = kKorgI30ProgramsAt + kKorgI30ProgramBytes * i;
                const std::string name = ShortenName(Text(KorgProgramImage, at, 16), 16, 10).substr(0, 10);
                SetText(KorgProgramImage, at, name + std::string(6, ' '), 16);
            }
            for (std::size_t k = 0; k < 8; ++k)
                for (std::size_t j = 0; j < 88; ++j) {
                    const std::size_t at = kKorgI30KitsAt + 880 * k + 10 * j;
                    SetWord(KorgProgramImage, at, MapI30DrumSampleToI40(Word(KorgProgramImage, at)));
                }
        }
    } else if (fileModel == 11) {
        ConvertI3Programs(file, 0);
        const std::vector<std::uint8_t> bankC = ReadFile(TemplatePath("I3_BANKC.PCG"));
        // The source has only 64 programs, so records 64 to 127 come from a template; without it
        // they keep their former content.
        if (bankC.size() == static_cast<std::size_t>(kKorgI3ProgramFileBytes)) ConvertI3Programs(bankC, 64);
    } else if (fileModel == 12) {
        ConvertI30Programs(file);
    }
}

// Every way out calls UpdateKorgUserNames, so the sound list is brought up to date even when no
// programs were read.
bool LoadKorgPrograms(std::uint8_t destinationModel, std::uint8_t fileModel) {
    if (KorgProgramImage.size() != static_cast<std::size_t>(kKorgProgramImageBytes)) KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    if (destinationModel == kKorgPa80Model) {
        // Programs are read for the PA80 only from a PA80 source; no i-series program is converted
        // for it.
        const bool read = fileModel == kKorgPa80Model && LoadPa80Programs(CurrentFileName);
        UpdateKorgUserNames();
        return read;
    }
    const std::string path = KorgCompanionPath(CurrentFileName, fileModel == 12 ? "PRG" : "PCG");
    bool result = true;
    if (path.empty()) {
        result = false;
        if (fileModel == 11 && destinationModel == 12) {
            // Without the bank's own programs the i30 takes the i1-i5 template's, converted.
            // Missing templates convert nothing: no user sounds are loaded then.
            const std::vector<std::uint8_t> init = ReadFile(TemplatePath("init.pcg"));
            if (init.size() == static_cast<std::size_t>(kKorgI3ProgramFileBytes)) {
                ConvertI3Programs(init, 0);
                const std::vector<std::uint8_t> bankC = ReadFile(TemplatePath("I3_BANKC.PCG"));
                if (bankC.size() == static_cast<std::size_t>(kKorgI3ProgramFileBytes)) ConvertI3Programs(bankC, 64);
                result = true;
            }
        }
        UpdateKorgUserNames();
        return result;
    }
    SetMousePointer(11);
    const std::vector<std::uint8_t> file = ReadFile(path);
    const std::size_t wanted = fileModel == 11 ? kKorgI3ProgramFileBytes : kKorgI30ProgramFileBytes;
    // The length is the only test of the file's kind. A mismatch is reported and leaves the image
    // unchanged.
    if (file.size() != wanted) {
        ShowMessage(48, GetFileName(path) + " - This is not a valid User Program File !!", 1, 0);
        UpdateKorgUserNames();
        return true;
    }
    TakeKorgProgramFile(destinationModel, fileModel, file);
    UpdateKorgUserNames();
    return true;
}

void UpdateKorgUserNames() {
    if (IsKorgIModel(DestinationModel)) RefreshKorgSlotNames();
    if (DestinationModel == kKorgPa80Model) {
        UpdatePa80UserNames();
        return;
    }
    const auto setName = [](std::size_t entry, std::size_t column, const std::string& name) {
        if (entry >= SoundList.size()) return;
        std::string& line = SoundList[entry];
        // The line is lengthened first so that the name fits. With column 8 the first eight
        // characters of the entry stay as they are.
        if (line.size() < column + name.size()) line.resize(column + name.size(), ' ');
        line.replace(column, name.size(), name);
    };
    if (DestinationModel == 11) {
        // The 64 programs fill list entries 192 to 255, and the two kits, which follow as records
        // 64 and 65, fill entries 262 and 263.
        for (std::size_t k = 0; k < 64; ++k) setName(192 + k, 8, Text(KorgProgramImage, kKorgI3ProgramsAt + kKorgI3ProgramBytes * k, 10));
        for (std::size_t k = 0; k < 2; ++k) setName(262 + k, 8, Text(KorgProgramImage, kKorgI3ProgramsAt + kKorgI3ProgramBytes * (64 + k), 10));
    } else if (DestinationModel == 12) {
        // Programs go to entries 384 to 511 and the eight kit programs to 544 to 551, here with
        // 16-letter names.
        for (std::size_t k = 0; k < 128; ++k) setName(384 + k, 8, Text(KorgProgramImage, kKorgI30ProgramsAt + kKorgI30ProgramBytes * k, 16));
        for (std::size_t k = 0; k < 8; ++k) setName(544 + k, 8, Text(KorgProgramImage, kKorgI30KitProgramsAt + kKorgI30ProgramBytes * k, 16));
        // The pass covers entries 0 to 575, not only the ranges filled above, and stores the lines
        // back with blanks in place of NUL bytes.
        for (std::size_t i = 0; i < 576 && i < SoundList.size(); ++i) {
            // A user entry without a name (NUL bytes or blanks) is no sound.
            std::string line = SoundList[i];
            std::replace(line.begin(), line.end(), '\0', ' ');
            if (TrimBlanks(line).size() < 8) SoundList[i].clear();
            else SoundList[i] = line;
        }
    }
}

void RefreshKorgSlotNames() {
    const std::size_t length = StyleNameLength;
    // An i40/i50 bank holds 16 styles: the slots behind them keep the blank names the loader
    // gave them, whatever an earlier bank left in their files.
    const int slots = std::min<int>({BankStyleCount, DestinationModel == 12 && IsI40Device() ? 16 : kKorgBankSlots,
                                     static_cast<int>(BankStyleNames.size())});
    for (int s = 0; s < slots; ++s) {
        std::string& entry = BankStyleNames[static_cast<std::size_t>(s)];
        std::string head(length, '\0');
        std::ifstream in(KorgSlotPath(s), std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(length));
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        // A slot file that cannot be opened also ends here with nothing read, and its entry
        // becomes blank.
        if (got == 0) {
            entry.assign(length, ' ');
            continue;
        }
        if (entry.size() < length) continue;
        // After a short read only the letters that arrived are replaced; the rest of the entry
        // stays.
        head.resize(got);
        std::replace(head.begin(), head.end(), '\0', ' ');
        entry.replace(0, got, head);
    }
}

bool LoadKorgCompanion(KorgCompanion kind, const std::string& path) {
    KorgCompanionFile& c = KorgCompanions[static_cast<std::size_t>(kind)];
    // Each exit of this method sets the loaded flag and returns the same value. On a failure the
    // flag is cleared but the image is not.
    if (path.empty()) return c.loaded = false;
    // Only arrangements are kept for two banks side by side; the other kinds are accepted for slot
    // 0 alone.
    if (kind != KorgCompanion::Arr && CurrentStyleSlot != 0) return c.loaded = false;
    std::vector<std::uint8_t> file = ReadFile(path);
    if (file.empty()) return c.loaded = false;
    if (kind == KorgCompanion::Arr) {
        const std::size_t n = file.size();
        const bool fits = SourceModel == 11 ? n == kKorgI3ArrangementBytes : (n == 10528 || n == 21024 || n == 24864);
        if (!fits) {
            ShowMessage(48, "Wrong Arrangement File Format!", 1, 0);
            return c.loaded = false;
        }
        // The longest accepted form is cut to 21024 bytes, so that it cannot run into the place of
        // the second bank.
        if (n == 24864) file.resize(21024);
        // The second bank starts at 21024 even if the first is shorter: in a fresh image, a first
        // file of 10528 bytes is followed by 10496 zeros.
        const std::size_t at = 21024 * static_cast<std::size_t>(std::clamp<int>(CurrentStyleSlot, 0, 1));
        Put(c.image, at, file);
        return c.loaded = true;
    }
    // A file longer than the keyboard's own is not one of its files: it is not kept.
    if (file.size() > kKinds[static_cast<std::size_t>(kind)].capacity) return c.loaded = false;
    c.image = std::move(file);
    return c.loaded = true;
}

void LoadKorgCompanions(const std::string& bankPath) {
    // Each kind is tried on its own, so one missing file does not stop the others; its loaded flag
    // is simply cleared.
    for (std::size_t k = 0; k < kKorgCompanionCount; ++k)
        LoadKorgCompanion(static_cast<KorgCompanion>(k), KorgCompanionPath(bankPath, kKinds[k].extension));
}

std::vector<std::uint8_t> KorgProgramFile(std::uint8_t model, bool i40, std::span<const std::uint8_t> image) {
    const std::size_t n = model == 11 ? kKorgI3ProgramFileBytes : kKorgI30ProgramFileBytes;
    std::vector<std::uint8_t> file(n, 0);
    // Only the first file length of the image is taken, so a second bank behind it is not written.
    // A shorter image leaves zeros at the end.
    std::copy_n(image.begin(), std::min(n, image.size()), file.begin());
    if (model == 11) Stamp(file, "KORG9", {{7, 0}});
    else if (!i40) Stamp(file, "KORGI", {{5, 5}, {7, 0}});
    else Stamp(file, "KORGM", {{5, 0}, {7, 1}});
    return file;
}

std::vector<std::uint8_t> BuildKorgProgramTemplate(KorgProgramTemplate which) {
    // Two digits of a program or kit number.
    const auto number = [](std::size_t k) { return std::to_string(k + 101).substr(1); };
    std::vector<std::uint8_t> image(kKorgI30ProgramFileBytes, 0);
    if (which == KorgProgramTemplate::I3Init || which == KorgProgramTemplate::I3BankC) {
        // On an i30 these become user bank F (programs 0-63) and G (64-127).
        const std::string bank = which == KorgProgramTemplate::I3Init ? "Init F" : "Init G";
        // Records 64 and 65 are the kits, named Init Kit 1 and Init Kit 2. Each name goes into
        // both the name table and the record itself.
        for (std::size_t k = 0; k < 66; ++k) {
            const std::string name = k < 64 ? bank + number(k) : "Init Kit " + std::to_string(k - 63);
            SetText(image, k < 64 ? kKorgI3ProgramNamesAt + 10 * k : kKorgI3KitNamesAt + 10 * (k - 64), name, 10);
            SetText(image, kKorgI3ProgramsAt + kKorgI3ProgramBytes * k, name, 10);
        }
        return KorgProgramFile(11, false, image);
    }
    // The numbers start again in the second bank: record 63 is Init F64 and record 64 is Init G01.
    for (std::size_t k = 0; k < 128; ++k)
        SetText(image, kKorgI30ProgramsAt + kKorgI30ProgramBytes * k, (k < 64 ? "Init F" : "Init G") + number(k % 64), 16);
    for (std::size_t k = 0; k < 8; ++k)
        SetText(image, kKorgI30KitProgramsAt + kKorgI30ProgramBytes * k, "Init Kit " + std::to_string(k + 1), 16);
    return KorgProgramFile(12, false, image);
}

bool SaveKorgProgramFile(const std::string& bankPath) {
    const std::vector<std::uint8_t> file = KorgProgramFile(DestinationModel, DestinationVariant() == Variant::I40, KorgProgramImage);
    // The last four characters are replaced, so the bank path has to end in a dot and three
    // letters.
    return WriteFile(bankPath.substr(0, bankPath.size() - 4) + (DestinationModel == 11 ? ".PCG" : ".PRG"), file);
}

bool SaveKorgCompanion(KorgCompanion kind, const std::string& bankPath) {
    KorgCompanionFile& c = KorgCompanions[static_cast<std::size_t>(kind)];
    const std::string path = bankPath.substr(0, bankPath.size() - 4) + "." + kKinds[static_cast<std::size_t>(kind)].extension;
    std::error_code ec;
    // A file that was not read is written only where nothing stands yet: an image of zeros
    // never replaces a bank's own file.
    if (!c.loaded && fs::exists(path, ec)) return false;
    std::size_t n = c.image.size();
    // The arrangement's length follows the destination, not the file that was loaded: a longer
    // image is cut on writing and a shorter one filled with zeros. Other kinds keep their own
    // length, and an empty one writes nothing.
    if (kind == KorgCompanion::Arr) n = ArrangementLength();
    if (n == 0) return false;
    if (c.image.size() < n) c.image.resize(n, 0);
    // The header is stamped into the kept image itself, so it stays changed after the save; the
    // next save stamps it again for the destination of that moment.
    StampCompanion(kind, c.image, n);
    return WriteFile(path, std::span<const std::uint8_t>(c.image).subspan(0, n));
}

void AddKorgUserArrangements() {
    KorgCompanionFile& arr = KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)];
    const bool i3 = DestinationModel == 11;
    // The entries below are written by index without a range test, so the image must have its full
    // length first.
    if (arr.image.size() < ArrangementLength()) arr.image.resize(ArrangementLength(), 0);
    const int slots = i3 ? 4 : IsI40Device() ? 16 : std::min<int>(BankStyleCount, 48);
    for (int i = 0; i < slots; ++i) {
        const std::string path = KorgSlotPath(i);
        std::error_code ec;
        // A missing slot file is reported and skipped; its arrangement entry keeps its former
        // content and the other slots are still done.
        if (!fs::is_regular_file(path, ec)) {
            ShowMessage(48, MessageTexts[0] + path + MessageTexts[1], 1, 0);
            continue;
        }
        const std::vector<std::uint8_t> r = ReadFile(path);
        std::vector<std::uint8_t>& a = arr.image;
        std::size_t e = 0;
        std::size_t track = 0;
        std::size_t tail = 0;
        if (i3) {
            e = 8532 + 131 * static_cast<std::size_t>(i);
            // The name is stored twice, in a list of ten-letter names and at the head of the
            // entry: slot 2 writes to 652 and to 8794.
            for (std::size_t k = 0; k < 10; ++k) a[632 + 10 * static_cast<std::size_t>(i) + k] = a[e + k] = At(r, k);
            a[e + 10] = static_cast<std::uint8_t>(48 + i);
            a[e + 11] = 0;
            a[e + 32] = 11;
            track = e + 34;
            tail = e + 90;
        } else {
            // A record that is too short is left out, since At would supply zeros and an empty
            // entry would replace the old one.
            if (r.size() < static_cast<std::size_t>(kKorgShortRecord)) continue;
            e = 164 * static_cast<std::size_t>(i) + 10;
            // The name starts seven bytes before e: slot 0 has e at 10 and its name at 3 to 18,
            // slot 1 has e at 174 and its name at 167.
            for (std::size_t k = 0; k < 16; ++k) a[e - 7 + k] = At(r, k);
            a[e + 10] = static_cast<std::uint8_t>(i);
            a[e + 11] = 1;
            a[e + 31] = 11;
            track = e + 32;
            tail = e + 88;
        }
        // In the longer-named records the fields lie 8 bytes further on, so the byte read from 11
        // on model 11 is read from 19 otherwise.
        const std::size_t shift = i3 ? 0 : 8;
        a[e + 12] = 1;
        a[e + 13] = 0;
        a[e + 14] = At(r, 11 + shift);
        a[e + 15] = 2;
        a[e + 16] = 60;
        a[e + 17] = a[e + 18] = a[e + 19] = 0;
        a[e + 21] = 9;
        for (std::size_t k = 0; k < 4; ++k) a[e + 22 + k] = 4;
        for (std::size_t k = 0; k < 4; ++k) a[e + 26 + k] = 0;
        a[e + 30] = 12;
        // Each of six tracks takes four bytes from the style record into an 8-byte place. Track 1
        // reads from 42, or 50 with the shift, and writes at track + 8; bytes 4 and 5 of each
        // place are left alone.
        for (std::size_t j = 0; j < 6; ++j) {
            for (std::size_t k = 0; k < 4; ++k) a[track + 8 * j + k] = At(r, 38 + shift + 4 * j + k);
            a[track + 8 * j + 6] = 3;
            a[track + 8 * j + 7] = 255;
        }
        a[tail + 6] = 7;
        a[tail] = 48;
        a[tail + 1] = 0;
    }
}

std::vector<std::string> SaveKorgCompanions(const std::string& bankPath) {
    std::vector<std::string> written;
    const std::string base = GetFileName(bankPath.substr(0, bankPath.size() - 4));
    const auto loaded = [](KorgCompanion k) { return KorgCompanions[static_cast<std::size_t>(k)].loaded; };
    const auto save = [&](KorgCompanion k) {
        if (SaveKorgCompanion(k, bankPath)) written.push_back(base + "." + kKinds[static_cast<std::size_t>(k)].extension);
    };
    // With the full save on, a companion is written only if it was loaded, and the result lists
    // just the files that were really written.
    if (SaveAllDataKorg != 0) {
        if (UserSoundsLoaded != 0 && SaveKorgProgramFile(bankPath)) written.push_back(base + (DestinationModel == 11 ? ".PCG" : ".PRG"));
        if (loaded(KorgCompanion::Arr)) {
            // The user entries have to be added before the save, because the save writes the image
            // as it stands.
            if (Arr8588 != 0) AddKorgUserArrangements();
            save(KorgCompanion::Arr);
        }
        if (loaded(KorgCompanion::Bsq)) save(KorgCompanion::Bsq);
        // Sequences in SNG and the ARK file go only to devices with i30 in their name, just as KBS
        // below goes only to the i40 group.
        if (KorgDeviceName.find("i30") != std::string::npos) {
            if (loaded(KorgCompanion::Sng)) save(KorgCompanion::Sng);
            if (loaded(KorgCompanion::Ark)) save(KorgCompanion::Ark);
        }
        if (loaded(KorgCompanion::Arg)) save(KorgCompanion::Arg);
        if (loaded(KorgCompanion::Gbl)) save(KorgCompanion::Gbl);
        if (IsI40Device() && loaded(KorgCompanion::Kbs)) save(KorgCompanion::Kbs);
    } else if (KorgDeviceName.find("ix300") != std::string::npos || IsI40Device()) {
        // These keyboards want the arrangement file beside every bank.
        if (Arr8588 != 0) AddKorgUserArrangements();
        // No loaded test stands here; SaveKorgCompanion itself declines when nothing was loaded
        // and a file already exists.
        save(KorgCompanion::Arr);
    }
    return written;
}

}  // namespace qv
