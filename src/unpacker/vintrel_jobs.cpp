// The unpack, pack and remove jobs and the command line of the console unpacker.
#include "unpacker/vintrel_jobs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "unpacker/style_set.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Moves styles between a set file and folders of loose files, one folder per style, and reports
// the outcome as a file named after the result. RunVintrel reads the text arguments, starts
// UnpackStyles or PackStyle and writes that report. Both jobs work on a set in memory, use
// VisitFields to carry fields between an 1800-byte record and a style object, and write a set back
// only as their last step, so an earlier failure leaves the set file as it was. Result numbers
// depend on the job: 4 is an uncreatable MIDI file when unpacking, but an unopenable performance
// file when packing.
constexpr std::uint8_t kAllStyles = 99;
// Selectors 48 to 63 ask PackStyle to remove styles 0 to 15, so 50 means style 2.
constexpr std::uint8_t kRemoveBase = 48;
constexpr std::size_t kPathBufferLength = 255;

// The deleters tie each library handle to its own Free function, so the many early returns in the
// jobs release what they hold. unique_ptr does not call a deleter for a null pointer.
struct SetDeleter {
    void operator()(StyleSet* set) const { FreeStyleSet(set); }
};
struct DataDeleter {
    void operator()(StyleEntryData* data) const { FreeEntryData(data); }
};
struct StyleDeleter {
    void operator()(StyleObject* style) const { FreeStyleObject(style); }
};
using SetHandle = std::unique_ptr<StyleSet, SetDeleter>;
using DataHandle = std::unique_ptr<StyleEntryData, DataDeleter>;
using StyleHandle = std::unique_ptr<StyleObject, StyleDeleter>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The name needs 20 bytes because GetEntryInfo writes that many.
struct StyleSetEntry {
    std::array<char, 20> name{};
    std::int32_t type = 0;
    std::int32_t bankCode = 0;
    std::int32_t number = 0;
};

using Record = std::array<std::uint8_t, kPa80StyleInfoSize>;

enum class ReadStatus { Ok, CannotOpen, Short, TooLarge };

// Reads a whole file; a file longer than limit is not read.
ReadStatus ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
    // A directory or other special file counts as one that cannot be opened. The size is compared
    // with limit before memory is taken for it, and a file of exactly limit bytes is read. After a
    // short read out may end in zeros that were not in the file, so callers use it only on Ok.
    out.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return ReadStatus::CannotOpen;
    FileHandle f(std::fopen(path.c_str(), "rb"));
    if (!f) return ReadStatus::CannotOpen;
    const auto size = fs::file_size(path, ec);
    if (ec) return ReadStatus::Short;
    if (size > limit) return ReadStatus::TooLarge;
    out.resize(static_cast<std::size_t>(size));
    const std::size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f.get());
    return got == out.size() ? ReadStatus::Ok : ReadStatus::Short;
}

enum class WriteStatus { Ok, CannotCreate, Short };

// Creates or empties the file and writes the bytes whole.
WriteStatus WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A plain pointer instead of a FileHandle, because the result of fclose matters here: buffered
    // bytes may fail to be written only at that point.
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw) return WriteStatus::CannotCreate;
    const std::size_t put = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), raw);
    const bool closed = std::fclose(raw) == 0;
    return put == bytes.size() && closed ? WriteStatus::Ok : WriteStatus::Short;
}

// The set file is written beside itself and renamed over the old one, so a failed write
// leaves the old set as it was.
WriteStatus ReplaceSetFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The temporary file stands in the same folder, so the rename does not have to cross file
    // systems.
    const std::string temporary = path + ".tmp~";
    const WriteStatus status = WriteWholeFile(temporary, bytes);
    std::error_code ec;
    if (status != WriteStatus::Ok) {
        fs::remove(temporary, ec);
        return status;
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return WriteStatus::CannotCreate;
    }
    return WriteStatus::Ok;
}

std::string StyleFile(const std::string& folder, std::uint8_t bank, int style, const std::string& name) {
    // The lookup ignores case, so PackStyle can ask for perf.dat and find the Perf.dat that
    // UnpackStyles wrote. No folder is created, so a missing style folder shows up as a file that
    // cannot be opened or created.
    return FindPathNoCase(folder, Pa80StyleFolderName(bank, style) + "/" + name);
}

std::string MidiFileName(int element, int variation) {
    return "SE" + std::to_string(element) + "CV" + std::to_string(variation) + ".mid";
}

// Lists the entries of the set into the table (at most 32).
std::vector<StyleSetEntry> ListEntries(const StyleSet* set) {
    // No entry is skipped, so a position in the table is also the entry's index in the set.
    // UnpackStyles relies on that when it fetches data by table position.
    std::vector<StyleSetEntry> table;
    for (std::int32_t i = 0; table.size() < static_cast<std::size_t>(kStyleSetMaxEntries); ++i) {
        StyleSetEntry entry;
        if (!GetEntryInfo(set, i, entry.name.data(), &entry.type, &entry.bankCode, &entry.number)) break;
        table.push_back(entry);
    }
    return table;
}

std::int32_t RecordLong(const Record& r, std::size_t at) {
    const std::uint32_t v = r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<std::uint32_t>(r[at + 3]) << 24);
    return static_cast<std::int32_t>(v);
}
void PutRecordLong(Record& r, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Visits the fields of one style in their fixed order: with getters (unpack) or setters
// (pack). midi is called right after the bytes of each element and chord variation; a
// non-zero answer ends the walk with that result.
template <typename MidiStep>
int VisitFields(StyleObject* style, Record& r, bool unpack, MidiStep midi) {
    // Runs the getter into the record or the setter out of it, at the same byte offset the style
    // object uses. The results are ignored because the loops below stay within the ranges the
    // accessors accept. Name and tempo, bytes 0 to 23, are not visited; the jobs carry those
    // themselves.
    const auto field = [&](auto get, auto set, std::size_t at, auto... numbers) {
        std::uint8_t* at8 = r.data() + at;
        if (unpack)
            get(style, numbers..., at8);
        else
            set(style, numbers..., at8);
    };
    for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
        field(GetStyleTrackValueA, SetStyleTrackValueA, 24 + t, t);
        field(GetStyleTrackValueB, SetStyleTrackValueB, 32 + t, t);
    }
    for (std::uint8_t e = 0; e < kPa80Elements; ++e) {
        const std::size_t base = kPa80ElementInfoStart + kPa80ElementInfoSize * e;
        field(GetElementValueA, SetElementValueA, base + 0, e);
        field(GetElementValueB, SetElementValueB, base + 1, e);
        for (std::uint8_t i = 0; i < kPa80ChordTableSize; ++i)
            field(GetElementByte, SetElementByte, base + 2 + i, e, i);
        for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
            field(GetElementTrackValueA, SetElementTrackValueA, base + 24 + t, e, t);
            std::int32_t value = RecordLong(r, base + 32 + 4 * t);
            if (unpack) {
                GetElementTrackLong(style, e, t, &value);
                PutRecordLong(r, base + 32 + 4 * t, value);
            } else {
                SetElementTrackLong(style, e, t, &value);
            }
            field(GetElementTrackValueB, SetElementTrackValueB, base + 64 + t, e, t);
            field(GetElementTrackValueC, SetElementTrackValueC, base + 72 + t, e, t);
        }
        // Elements 4-9 have two variations, so bytes 112 to 175 of their records are passed over:
        // unpacking leaves them zero, and packing keeps what the opened style had. A full walk
        // calls midi 4 * 6 + 6 * 2 = 36 times.
        for (std::uint8_t v = 0; v < Pa80VariationCount(e); ++v) {
            for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
                field(GetVariationTrackValueA, SetVariationTrackValueA, base + 80 + 16 * v + 2 * t, e, v, t);
                field(GetVariationTrackValueB, SetVariationTrackValueB, base + 81 + 16 * v + 2 * t, e, v, t);
            }
            if (const int result = midi(e, v); result != 0) return result;
        }
    }
    return 0;
}

enum class SetRead { Ok, CannotOpen, Short, Unreadable };

SetRead ReadSet(const std::string& path, SetHandle& set) {
    std::vector<std::uint8_t> bytes;
    switch (ReadWholeFile(path, kStyleSetMaxFileSize, bytes)) {
        case ReadStatus::CannotOpen: return SetRead::CannotOpen;
        case ReadStatus::Short: return SetRead::Short;
        case ReadStatus::TooLarge: return SetRead::Unreadable;
        case ReadStatus::Ok: break;
    }
    // The size fits a 32-bit length because ReadWholeFile stops at 256 MiB. An empty file is
    // refused by the parser and so ends as Unreadable.
    set.reset(ParseStyleSet(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    return set ? SetRead::Ok : SetRead::Unreadable;
}

int SetReadResult(SetRead status) {
    switch (status) {
        case SetRead::CannotOpen: return 1;
        case SetRead::Short: return 2;
        case SetRead::Unreadable: return 3;
        case SetRead::Ok: break;
    }
    return 0;
}

// Stores plain bytes as an entry's data; -1 (set unchanged) when they cannot be taken.
std::int32_t WriteEntryBytes(StyleSet* set, std::int32_t index, const std::vector<std::uint8_t>& bytes) {
    // MakeEntryData gives the data the performance kind, so this call also turns an entry appended
    // empty into one that can be saved.
    DataHandle data(MakeEntryData(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    if (!data) return -1;
    return PutEntryData(set, index, data.get());
}

std::optional<std::vector<std::uint8_t>> SerializedSet(const StyleSet* set) {
    const std::int32_t size = GetStyleSetSize(set);
    // Size 0 covers a set that has outgrown the file limit; the serializer's own failure covers an
    // entry still without a kind.
    if (size <= 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!SerializeStyleSet(set, bytes.data(), size)) return std::nullopt;
    return bytes;
}

}  // namespace

std::string Pa80StyleFolderName(int bank, int style) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = "Style  ";
    // Bank 2 and style 11 give Style2B. Masking and the remainder keep each number to one
    // character.
    name[5] = static_cast<char>('0' + (bank & 0x0F) % 10);
    name[6] = kHex[style & 0x0F];
    return name;
}

std::string FindPathNoCase(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    std::size_t start = 0;
    // Resolves one part of the path at a time and skips empty parts. A name that exists exactly as
    // written wins at each level, so the folder is listed only when there is none.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const std::string exact = path + "/" + part;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(exact, ec)) || part == "." || part == "..") {
            path = exact;
            continue;
        }
        // Names that differ only in case: the first in byte order, whatever the folder's order.
        std::string best;
        fs::directory_iterator it(path, ec);
        for (int guard = 0; !ec && it != fs::directory_iterator() && guard < 100000; ++guard) {
            const std::string name = it->path().filename().string();
            // The sizes are compared first because this form of std::equal reads as many
            // characters from part as name has.
            if (name.size() == part.size() &&
                std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }) &&
                (best.empty() || name < best))
                best = name;
            it.increment(ec);
        }
        // Without a match the part is used as given, which is how a file about to be created gets
        // its path.
        path += "/" + (best.empty() ? part : best);
    }
    return path;
}

int UnpackStyles(const std::string& folder, const std::string& setPath, std::uint8_t bank, std::uint8_t selector) {
    if (bank > 2 || (selector > 15 && selector != kAllStyles)) return kVintrelBadCommandLine;
    const bool all = selector == kAllStyles;

    // 1. Every record starts as the empty one.
    std::array<Record, 16> records{};
    // Unpacking all styles writes 16 records, so a number the set lacks comes out as an Info.dat
    // with this name and tempo -1. The eight bytes copied include the terminating NUL.
    for (Record& r : records) {
        std::memcpy(r.data(), "No Data", 8);
        PutRecordLong(r, 20, -1);
    }

    // 2-3. The set.
    const std::string setFile = FindPathNoCase(folder, setPath);
    SetHandle set;
    if (const int result = SetReadResult(ReadSet(setFile, set)); result != 0) return result;

    // 4-5. The listing; a style asked for that the set lacks is added empty.
    std::vector<StyleSetEntry> table = ListEntries(set.get());
    bool changed = false;
    const auto holds = [&](std::int32_t type, std::int32_t number) {
        return std::any_of(table.begin(), table.end(),
                           [&](const StyleSetEntry& e) { return e.type == type && e.number == number; });
    };
    if (!all && !holds(kSetEntryStyle, selector)) {
        // An encoded empty style is stored rather than a null pointer, so that the entry gets the
        // style kind and the set can be serialized.
        StyleHandle empty(OpenStyleObject(nullptr));
        DataHandle data(StyleObjectToData(empty.get()));
        empty.reset();
        const std::int32_t index = PutEntryData(set.get(), -1, data.get());
        if (index < 0) return 3;  // the set has no room for another entry
        SetEntryInfo(set.get(), index, "New Style", bank + 17, selector);
        // The first performance listed serves as the pattern for the new one; a set without any
        // gets only the style. The table predates the appended style, but appending does not shift
        // earlier indices, so the position found still fits.
        const auto perf = std::find_if(table.begin(), table.end(),
                                       [](const StyleSetEntry& e) { return e.type == kSetEntryPerformance; });
        if (perf != table.end()) {
            DataHandle perfData(GetEntryData(set.get(), static_cast<std::int32_t>(perf - table.begin())));
            const std::int32_t copy = PutEntryData(set.get(), -1, perfData.get());
            // With 31 entries, for example, the style still fits but its performance does not. The
            // changed set is dropped and no file has been written yet.
            if (copy < 0) return 3;
            SetEntryInfo(set.get(), copy, "New Style", bank + 17, selector);
        }
        changed = true;
        // Listed again so that step 6 also unpacks the entries just added.
        table = ListEntries(set.get());
    }

    // 6. The selected entries in set order.
    for (std::size_t index = 0; index < table.size(); ++index) {
        const StyleSetEntry& entry = table[index];
        if (entry.number < 0 || entry.number > 15) continue;
        if (!all && entry.number != selector) continue;
        const auto n = static_cast<std::uint8_t>(entry.number);
        if (entry.type == kSetEntryStyle) {
            DataHandle data(GetEntryData(set.get(), static_cast<std::int32_t>(index)));
            StyleHandle style(OpenStyleObject(data.get()));
            data.reset();
            if (!style) return 3;
            Record& r = records[n];
            // The whole name field is cleared so that nothing of the No Data text remains behind a
            // shorter name.
            std::fill(r.begin(), r.begin() + 20, 0);
            for (std::size_t i = 0; i < kStyleSetNameLength && entry.name[i] != '\0'; ++i)
                r[i] = static_cast<std::uint8_t>(entry.name[i]);
            const int result = VisitFields(style.get(), r, true, [&](std::uint8_t e, std::uint8_t v) {
                // Sizing comes first, both for the buffer and because it chooses the image that
                // ExportElementMidi copies.
                const std::int32_t size = GetElementMidiSize(style.get(), e, v);
                std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(size, 0)));
                std::int32_t tempo = 0;
                GetStyleTempo(style.get(), &tempo);
                PutRecordLong(r, 20, tempo);
                ExportElementMidi(style.get(), buffer.data(), size);
                switch (WriteWholeFile(StyleFile(folder, bank, n, MidiFileName(e, v)), buffer)) {
                    case WriteStatus::CannotCreate: return 4;
                    case WriteStatus::Short: return 5;
                    case WriteStatus::Ok: break;
                }
                return 0;
            });
            if (result != 0) return result;
        } else if (entry.type == kSetEntryPerformance) {
            DataHandle data(GetEntryData(set.get(), static_cast<std::int32_t>(index)));
            const std::int32_t size = GetPerfDataSize(data.get());
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(size, 0)));
            CopyPerfData(data.get(), buffer.data(), size);
            switch (WriteWholeFile(StyleFile(folder, bank, n, "Perf.dat"), buffer)) {
                case WriteStatus::CannotCreate: return 6;
                case WriteStatus::Short: return 7;
                case WriteStatus::Ok: break;
            }
        }
    }

    // 7. The records of the selected styles.
    for (int i = 0; i < 16; ++i) {
        if (!all && i != selector) continue;
        switch (WriteWholeFile(StyleFile(folder, bank, i, "Info.dat"), records[static_cast<std::size_t>(i)])) {
            case WriteStatus::CannotCreate: return 8;
            case WriteStatus::Short: return 9;
            case WriteStatus::Ok: break;
        }
    }

    // 8. The set, when a style was added.
    if (changed) {
        const auto bytes = SerializedSet(set.get());
        if (!bytes) return 12;
        switch (ReplaceSetFile(setFile, *bytes)) {
            case WriteStatus::CannotCreate: return 10;
            case WriteStatus::Short: return 11;
            case WriteStatus::Ok: break;
        }
    }
    return 0;
}

int PackStyle(const std::string& folder, const std::string& setPath, std::uint8_t bank, std::uint8_t selector) {
    const bool remove = selector >= kRemoveBase && selector < kRemoveBase + 16;
    if (bank > 2 || (selector > 15 && !remove)) return kVintrelBadCommandLine;
    const std::uint8_t number = remove ? static_cast<std::uint8_t>(selector - kRemoveBase) : selector;

    // 1. The set.
    const std::string setFile = FindPathNoCase(folder, setPath);
    SetHandle set;
    if (const int result = SetReadResult(ReadSet(setFile, set)); result != 0) return result;

    // 2. The listing; the remove job takes the style's entries out as it finds them.
    std::int32_t styleIndex = -1;
    std::int32_t perfIndex = -1;
    for (std::int32_t i = 0;; ++i) {
        StyleSetEntry entry;
        if (!GetEntryInfo(set.get(), i, entry.name.data(), &entry.type, &entry.bankCode, &entry.number)) break;
        if (entry.number != number) continue;
        if (entry.type != kSetEntryStyle && entry.type != kSetEntryPerformance) continue;
        if (remove) {
            RemoveEntry(set.get(), i);
            // Removal moves later entries down, so the scan starts over: the loop's increment
            // turns -1 into 0. Each restart has one entry fewer, so it ends, and duplicates of the
            // number are removed as well. When packing, the last match of each kind is the one
            // used.
            i = -1;
            continue;
        }
        (entry.type == kSetEntryStyle ? styleIndex : perfIndex) = i;
    }

    if (!remove) {
        // 4. Missing entries are appended: the performance entry first.
        if (perfIndex < 0 && (perfIndex = PutEntryData(set.get(), -1, nullptr)) < 0) return 3;
        // A new entry has kind 0 for now, and the set cannot be saved until WriteEntryBytes and
        // the final PutEntryData have filled both. Appending the style leaves perfIndex valid.
        if (styleIndex < 0 && (styleIndex = PutEntryData(set.get(), -1, nullptr)) < 0) return 3;

        // 5-6. The present style and the performance data.
        DataHandle present(GetEntryData(set.get(), styleIndex));
        std::vector<std::uint8_t> perf;
        switch (ReadWholeFile(StyleFile(folder, bank, number, "perf.dat"), kStyleSetMaxPerfData, perf)) {
            case ReadStatus::CannotOpen: return 4;
            case ReadStatus::Short:
            case ReadStatus::TooLarge: return 5;
            case ReadStatus::Ok: break;
        }
        // The present style is opened and then changed, so bytes that VisitFields passes over are
        // kept. An entry just appended has no data and opens as an empty style.
        StyleHandle style(OpenStyleObject(present.get()));
        present.reset();
        if (!style) return 3;
        // The result needs no test: perf was read under the limit MakeEntryData applies, and
        // perfIndex is a valid index.
        WriteEntryBytes(set.get(), perfIndex, perf);

        // 7. The record; it must be exactly one record long.
        std::vector<std::uint8_t> info;
        switch (ReadWholeFile(StyleFile(folder, bank, number, "info.dat"), kPa80StyleInfoSize, info)) {
            case ReadStatus::CannotOpen: return 6;
            case ReadStatus::Short:
            case ReadStatus::TooLarge: return 7;
            case ReadStatus::Ok: break;
        }
        // A longer file was already stopped by the read limit and a shorter one is caught here;
        // both give 7.
        if (info.size() != kPa80StyleInfoSize) return 7;
        Record r{};
        std::copy(info.begin(), info.end(), r.begin());

        // 8. Names, fields and element files.
        std::array<char, 20> name{};
        // At most 18 characters go into a zeroed array of 20, so the name is terminated even at
        // full length.
        for (std::size_t i = 0; i < kStyleSetNameLength && r[i] != 0; ++i) name[i] = static_cast<char>(r[i]);
        SetEntryInfo(set.get(), styleIndex, name.data(), bank + 17, number);
        SetEntryInfo(set.get(), perfIndex, name.data(), bank + 17, number);
        SetStyleName(style.get(), name.data());
        std::int32_t tempo = RecordLong(r, 20);
        SetStyleTempo(style.get(), &tempo);
        const int result = VisitFields(style.get(), r, false, [&](std::uint8_t e, std::uint8_t v) {
            std::vector<std::uint8_t> image;
            switch (ReadWholeFile(StyleFile(folder, bank, number, MidiFileName(e, v)), kStyleSetMaxMidiImage, image)) {
                case ReadStatus::CannotOpen: return 8;
                case ReadStatus::Short:
                case ReadStatus::TooLarge: return 9;
                case ReadStatus::Ok: break;
            }
            SetStyleTempo(style.get(), &tempo);
            // Import does not refuse here, since the file was read under the same 4 MiB limit and
            // VisitFields passes only valid element and variation pairs.
            ImportElementMidi(style.get(), image.data(), static_cast<std::int32_t>(image.size()), e, v);
            return 0;
        });
        if (result != 0) return result;
        DataHandle data(StyleObjectToData(style.get()));
        style.reset();
        // Stores the edited copy and gives the entry the style kind; until now the set still held
        // the old style data.
        PutEntryData(set.get(), styleIndex, data.get());
    }

    // 9-10. The whole set anew.
    const auto bytes = SerializedSet(set.get());
    set.reset();
    if (!bytes) return 12;
    switch (ReplaceSetFile(setFile, *bytes)) {
        case WriteStatus::CannotCreate: return 13;
        case WriteStatus::Short: return 14;
        case WriteStatus::Ok: break;
    }
    return 0;
}

std::string VintrelResultFileName(int result) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (result == 0) return "Okay.txt";
    // Only the low four bits are shown, as one hex digit: 12 gives ErrC.txt. This form and
    // Okay.txt are both eight characters long, which RunVintrel relies on when it writes the name.
    return std::string("Err") + kHex[result & 0x0F] + ".txt";
}

// Reads white space, an optional sign and digits, and stops at the first other character; text
// without digits gives 0. Values wrap at 256, so 259 becomes 3 and -1 becomes 255, and range
// checks in the jobs see only the wrapped value.
std::uint8_t VintrelArgumentByte(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned value = 0;  // kept modulo 256: only the low eight bits are used
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFF;
    return static_cast<std::uint8_t>(negative ? (256 - value) & 0xFF : value);
}

int RunVintrel(const std::string& folder, const std::vector<std::string>& args) {
    // Remains the result when there are fewer than four arguments, the set path is longer than 255
    // characters or the job is neither 1 nor 2.
    int result = kVintrelBadCommandLine;
    if (args.size() >= 4 && args[0].size() <= kPathBufferLength) {
        const std::uint8_t bank = VintrelArgumentByte(args[1]);
        const std::uint8_t selector = VintrelArgumentByte(args[2]);
        const std::uint8_t job = VintrelArgumentByte(args[3]);
        if (job == 1)
            result = UnpackStyles(folder, args[0], bank, selector);
        else if (job == 2)
            result = PackStyle(folder, args[0], bank, selector);
    }
    const std::string name = VintrelResultFileName(result);
    std::FILE* f = std::fopen(FindPathNoCase(folder, name).c_str(), "wb");
    if (!f) return 8;
    // The file's content is its own name. The return value describes this report and not the job:
    // 1 when it was written, even for a failed job, 8 when it could not be created and 9 when it
    // is short.
    const std::size_t put = std::fwrite(name.data(), 1, 8, f);
    std::fclose(f);
    return put < 8 ? 9 : 1;
}

}  // namespace qv
