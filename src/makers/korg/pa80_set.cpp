// The PA80/PA60 set reading of the Korg destination loader: bank copies for the unpacker
// and the style names of the slot list.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/error_log.h"
#include "convert/format_detection.h"
#include "midifile/smf_reader.h"
#include "model/bar_ticks.h"
#include "state/program_state.h"
#include "makers/korg/pa80_exchange.h"
#include "state/korg_state.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// ReadWhole refuses a larger file before any of it is read into memory.
constexpr std::uintmax_t kLargestBankFile = 256u << 20;

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for the negative values a
    // signed char takes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The file of folder named like name without regard to case; "" when there is none.
std::string FindNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The exact name is tried first, which saves the walk through the folder and prefers that file
    // where several differ in case alone.
    if (fs::is_regular_file(folder / name, ec)) return (folder / name).string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (Upper(it->path().filename().string()) == Upper(name) && it->is_regular_file(ec))
            return it->path().string();
    return {};
}

// An empty file counts as a failure. Comparing the bytes read with the size asked for beforehand
// catches a read that stopped early.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0 || size > kLargestBankFile) return false;
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? out.size() == size : false;
}

// Lowest byte first: 10 27 00 00 in hexadecimal gives 10000. A field that runs past the end reads
// as 0.
std::uint32_t U32LE(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The set's first bank file where a set folder or a numbered bank file was chosen.
fs::path FirstBankFile(const std::string& chosenPath, bool templateLoad) {
    fs::path path(chosenPath);
    // The whole path is searched, so a file inside a .SET folder qualifies. Elsewhere, unless a
    // template is loaded, a chosen "02.STY" stays the first file, and NextBankFile then finds
    // nothing after it.
    if (Upper(chosenPath).find(".SET") != std::string::npos || templateLoad) {
        const std::string name = Upper(path.filename().string());
        if (name.size() >= 6 && (name.ends_with("01.STY") || name.ends_with("02.STY") || name.ends_with("03.STY"))) {
            const std::string stem = path.filename().string().substr(0, name.size() - 6);
            const std::string first = FindNoCase(path.parent_path(), stem + "01.STY");
            if (!first.empty()) path = first;
        }
    }
    return path;
}

// The bank file after `path` in a set (01 -> 02 -> 03), or "" where the set ends.
std::string NextBankFile(const fs::path& path, int b) {
    const std::string name = Upper(path.filename().string());
    const std::string want = b == 0 ? "01.STY" : b == 1 ? "02.STY" : "";
    if (want.empty() || !name.ends_with(want)) return {};
    const std::string stem = path.filename().string().substr(0, name.size() - 6);
    return FindNoCase(path.parent_path(), stem + (b == 0 ? "02.STY" : "03.STY"));
}

// The marks, version, entry count and length of a set file (docs/pa80-style-set.md).
Pa80SetFault SetFileFault(std::span<const std::uint8_t> image, std::string& why) {
    constexpr std::size_t kEntryDataAt = 804;
    // The size test comes first so that the comparisons cannot run past the end of a short image.
    const bool marked = image.size() >= 27 && std::equal(image.begin(), image.begin() + 4, "QSET") &&
                        std::equal(image.begin() + 23, image.begin() + 27, "KORF");
    if (!marked) {
        why = image.size() < 27 ? std::to_string(image.size()) + " bytes, too short for a set's marks" : "the set's marks are not there";
        return image.size() < 27 ? Pa80SetFault::CutShort : Pa80SetFault::NotABank;
    }
    const std::uint32_t declared = U32LE(image, 8);
    // A short image is reported before version and count are judged. 5000 bytes that declare 6000
    // are CutShort, while 6000 that declare 5000 reach the next test and are NotABank.
    if (image.size() < kEntryDataAt || image.size() < declared) {
        why = std::to_string(image.size()) + " bytes, the set gives its length as " + std::to_string(declared);
        return Pa80SetFault::CutShort;
    }
    const unsigned version = image[4] | (image[5] << 8);
    const unsigned count = image[6] | (image[7] << 8);
    if (version != 1 || count > 32 || image.size() != declared) {
        why = "version " + std::to_string(version) + ", " + std::to_string(count) + " entries, length " + std::to_string(declared) +
              " for " + std::to_string(image.size()) + " bytes";
        return Pa80SetFault::NotABank;
    }
    return Pa80SetFault::None;
}

// Whether a style folder the unpacker wrote reads: its style record and every element file.
bool StyleFolderReads(const std::string& folder, std::string& why) {
    std::vector<std::uint8_t> bytes;
    const std::string info = FindNoCase(folder, "info.dat");
    // The size must match exactly here, whereas the importer also takes a longer record.
    if (info.empty() || !ReadWhole(info, bytes) || bytes.size() != kKorgStyleInfoBytes) {
        why = "its style record is missing or not " + std::to_string(kKorgStyleInfoBytes) + " bytes";
        return false;
    }
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    for (int e = 0; e < 10; ++e)
        for (int v = 0; v < (e < 4 ? 6 : 2); ++v) {
            const std::string name = "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid";
            const std::string file = FindNoCase(folder, name);
            // A variation without a file is no fault. Those that exist must parse.
            if (file.empty()) continue;
            MidifileFailure failure;
            if (!ReadWhole(file, bytes) || ParseMidifile(bytes, events, meta, false, failure) < 0) {
                why = name + " does not read";
                return false;
            }
        }
    return true;
}

}  // namespace

// No file is opened here, and the first path is listed even if nothing is there, so the caller has
// to deal with a file that does not read.
std::vector<std::string> Pa80SetBankFiles(const std::string& chosenPath) {
    std::vector<std::string> files;
    fs::path path = FirstBankFile(chosenPath, false);
    for (int b = 0; b < 3; ++b) {
        files.push_back(path.string());
        const std::string next = NextBankFile(path, b);
        if (next.empty()) break;
        path = next;
    }
    return files;
}

// The banks are checked in order and the first fault ends the check. Faults leave the loops by
// break rather than return, so the clean-up and the restoring of the saved values at the end run
// in each case.
Pa80SetCheck CheckPa80Set(const std::vector<Pa80BankImage>& banks, const std::string& workFolder) {
    Pa80SetCheck check;
    // Reading the element files sets the tempo, the time signature and the bar of the file
    // read; the style in memory keeps its own.
    const std::int16_t tempo = SourceTempo;
    const TimeSignature signature = SourceTimeSignature;
    const std::int16_t barTicks = BarTicks;
    const std::string folder = workFolder + "/SetCheck";
    std::error_code ec;
    for (std::size_t b = 0; b < banks.size() && b < 3 && check.fault == Pa80SetFault::None; ++b) {
        const Pa80BankImage& bank = banks[b];
        check.file = bank.file;
        // The header test needs no disk access and spares starting the unpacker for a file that
        // cannot be a set.
        check.fault = SetFileFault(bank.bytes, check.detail);
        if (check.fault != Pa80SetFault::None) break;
        // Each bank starts with an empty folder, so nothing left by the bank before it, or by an
        // interrupted check, can be read as its result.
        fs::remove_all(folder, ec);
        fs::create_directories(folder, ec);
        {
            // The braces close the stream, which flushes the copy before the unpacker opens it.
            std::ofstream out(folder + "/PaTemp0" + std::to_string(b + 1) + ".sty", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bank.bytes.data()), static_cast<std::streamsize>(bank.bytes.size()));
        }
        // The unpacker fills only the style folders that are there.
        for (int s = 0; s < 16; ++s) fs::create_directories(folder + "/" + Pa80SlotFolderName(16 * static_cast<int>(b) + s), ec);
        const Pa80ExchangeResult r = RunPa80Unpacker(folder, static_cast<int>(b), 99, 1);
        if (r.result != 0) {
            check.exchange = r;
            check.code = r.resultFile.substr(0, std::min<std::size_t>(r.resultFile.size(), 4));
            // Result 1 is a verdict on the file. Results 2 and 3 say nothing about it and must not
            // be reported as a bad bank.
            check.fault = r.result == 1 ? Pa80SetFault::NotABank : Pa80SetFault::UnpackerFailed;
            check.detail = r.result == 1 ? "the unpacker refused it with " + r.resultFile : "the unpacker did not run";
            break;
        }
        const std::array<std::string, 16> names = ReadPa80EntryNames(bank.bytes);
        for (int s = 0; s < 16; ++s) {
            // Slots without a listed name are passed over, so an empty folder there is not taken
            // for an unreadable style.
            if (names[static_cast<std::size_t>(s)].empty()) continue;
            std::string why;
            if (!StyleFolderReads(folder + "/" + Pa80SlotFolderName(16 * static_cast<int>(b) + s), why)) {
                check.fault = Pa80SetFault::StyleUnreadable;
                check.slot = 16 * static_cast<int>(b) + s;
                check.name = CleanPa80SlotName(names[static_cast<std::size_t>(s)]);
                // The text counts styles from 1 within the bank, while check.slot counts from 0
                // across the set: slot 19 is style 4 of its bank.
                check.detail = "style " + std::to_string(s + 1) + ": " + why;
                // This leaves the inner loop alone. The outer loop then stops because its
                // condition tests check.fault.
                break;
            }
        }
    }
    fs::remove_all(folder, ec);
    SourceTempo = tempo;
    SourceTimeSignature = signature;
    BarTicks = barTicks;
    // After a clean run, file still names the last bank, so it is cleared to keep a name there
    // tied to a fault.
    if (check.fault == Pa80SetFault::None) check.file.clear();
    else LogError("PA80 bank file " + check.file + ": " + check.detail);
    return check;
}

void RemovePa80WorkFiles(const std::string& workFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Upper(it->path().filename().string());
        const bool bankCopy = name == "PATEMP01.STY" || name == "PATEMP02.STY" || name == "PATEMP03.STY";
        bool styleFolder = false;
        // Both names are compared in upper case, because the hexadecimal digit and the word
        // "Style" may differ in case on disk.
        for (int slot = 0; slot < 48 && !styleFolder; ++slot) styleFolder = name == Upper(Pa80SlotFolderName(slot));
        // Removal has its own error code. The loop ends when ec is set, so sharing it would let
        // one file that cannot be removed keep the rest from being cleared.
        std::error_code removeError;
        if (bankCopy && it->is_regular_file(removeError)) fs::remove(it->path(), removeError);
        if (styleFolder && it->is_directory(removeError)) fs::remove_all(it->path(), removeError);
    }
}

// The three banks are tried in order, and what was read before a stop is kept. A caller has to
// look at copyFailed and detectedModel as well as ok, since both can be set after the first bank
// was accepted.
Pa80SetReading ReadPa80Set(const std::string& chosenPath, const std::string& workFolder, bool templateLoad) {
    Pa80SetReading reading;
    RemovePa80WorkFiles(workFolder);
    // Slots of banks that are not there keep this text. The padding is trimmed by the last loop.
    for (int slot = 0; slot < 48; ++slot) BankStyleNames[static_cast<std::size_t>(slot)] = "No Data          ";

    if (Upper(chosenPath).find(".SET") != std::string::npos || templateLoad) reading.saveSet = !templateLoad;
    fs::path path = FirstBankFile(chosenPath, templateLoad);

    for (int b = 0; b < 3; ++b) {
        std::vector<std::uint8_t> image;
        // For the first bank this leaves ok false and firstFile empty. For a later one the reading
        // stands with the banks before it.
        if (!ReadWhole(path.string(), image)) break;
        if (b == 0) reading.firstFile = path.string();
        const std::uint8_t model = DetectFileFormat(image);
        if (model != 13) {
            reading.detectedModel = model;
            // ok is still false at this point for the first bank. A later bank of another format
            // leaves ok and firstFile as the first one set them.
            if (b == 0) reading.firstFile.clear();
            return reading;
        }
        if (b == 0) reading.ok = true;
        reading.banks = b + 1;
        const std::string copy = workFolder + "/PaTemp0" + std::to_string(b + 1) + ".sty";
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            // A failed copy does not stop the reading: the bank is still counted, its slots stay
            // at "No Data", and the next bank is tried.
            reading.copyFailed = true;
        } else {
            const auto names = ReadPa80EntryNames(image);
            for (int s = 0; s < 16; ++s)
                if (!names[static_cast<std::size_t>(s)].empty())
                    BankStyleNames[static_cast<std::size_t>(16 * b + s)] = names[static_cast<std::size_t>(s)];
        }
        // The next bank file of a set: 01 -> 02 -> 03.
        const std::string next = NextBankFile(path, b);
        if (next.empty()) break;
        // Set as soon as a following file is found, before it is known whether that file reads.
        reading.singleFile = false;
        path = next;
    }
    for (int slot = 0; slot < 48; ++slot)
        BankStyleNames[static_cast<std::size_t>(slot)] = CleanPa80SlotName(BankStyleNames[static_cast<std::size_t>(slot)]);
    return reading;
}

}  // namespace qv
