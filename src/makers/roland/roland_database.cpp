// The style database of the G-1000/EM-2000 and VA disks: the record file "stldatab.dat",
// its copy "stldatab.bak" and the four index files, updated after a save.
#include <algorithm>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/utilities.h"
#include "makers/roland/roland.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Keeps a style's record and its four index entries in step after the style file has been written.
// UpdateRolandStyleDatabase loads the record file, looks for the file name, then replaces that
// record or appends a new one, saves the old bytes as the backup and writes the file. The
// resulting record number links the indexes to the record: each index entry holds a key and that
// number. All these files share a 57-byte header with a count, and are read and written whole
// through the global FileBuffer and SaveBuffer.
constexpr std::size_t kRecordBytes = 108;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kTableStart = 57;

// Cuts or pads to the exact width, which keeps the offsets of all later fields fixed.
std::string Field(const std::string& text, std::size_t width, char pad) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, pad);
    return out;
}

std::int32_t CountOf(const std::vector<std::uint8_t>& file) {
    // The count is a signed 16-bit number, high byte first, so FF FF reads as -1; callers raise
    // negative counts to 0.
    return static_cast<std::int16_t>(file[6] << 8 | file[7]);
}

void PutCount(std::vector<std::uint8_t>& file, std::int32_t count) {
    file[6] = static_cast<std::uint8_t>(count >> 8 & 0xFF);
    file[7] = static_cast<std::uint8_t>(count & 0xFF);
}

// Reads a database file; empty when it cannot be read or is too short to hold its header.
std::vector<std::uint8_t> ReadDatabaseFile(const std::string& path) {
    const std::int32_t size = LoadFileToMemory(path);
    if (size < static_cast<std::int32_t>(kTableStart)) {
        // A result of 0 or less returns empty without a log entry; only a file that is present but
        // too short is logged here.
        if (size > 0) LogError("Roland database file " + path + ": " + std::to_string(size) + " bytes, shorter than its header");
        return {};
    }
    // The bytes are copied out because FileBuffer is shared and the next load uses it again.
    return std::vector<std::uint8_t>(FileBuffer.begin(), FileBuffer.begin() + size);
}

bool WriteDatabaseFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Replaces whatever SaveBuffer held, so its earlier contents must no longer be needed.
    SaveBuffer = bytes;
    return SaveMemoryToFile(path, static_cast<std::int32_t>(bytes.size())) == static_cast<std::int32_t>(bytes.size());
}

std::string PathIn(const std::string& folder, const std::string& name) {
    // An existing file is reused under its own upper or lower case spelling, so no second file
    // appears beside it.
    const std::string found = FindFileNoCase(folder, name);
    return found.empty() ? folder + "/" + name : found;
}

}  // namespace

std::string MakeRolandDatabaseRecord(const std::string& fileName, const std::string& styleName,
                                     const std::string& country, const std::string& genre) {
    // The fields add up to 104 bytes, and the checksum brings the record to kRecordBytes. The file
    // name starts at 8 + 17 + 8 + 17 + 8 + 30 = 88, the offset the search in
    // UpdateRolandStyleDatabase relies on.
    std::string record = Field(styleName, 8, ' ') + std::string(17, ' ') + Field(country, 8, ' ') + std::string(17, ' ') +
                         Field(genre, 8, ' ') + std::string(30, ' ') + Field(fileName, 12, '\0') + std::string(4, ' ');
    std::uint32_t sum = 0;
    // The cast keeps characters above 127 from being added as negative numbers.
    for (const char ch : record) sum += static_cast<std::uint8_t>(ch);
    for (int k = 3; k >= 0; --k) record += static_cast<char>(sum >> (8 * k) & 0xFF);
    return record;
}

void UpdateRolandStyleDatabase(std::string folder, std::string fileName, std::string styleName, std::string country,
                               std::string genre) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    fileName = TrimBlanks(UnescapeAmpersands(fileName));
    styleName = UnescapeAmpersands(styleName);
    country = UnescapeAmpersands(country);
    genre = UnescapeAmpersands(genre);
    // The style file is already written when the database is updated: the messages say so,
    // and name what is missing or unreadable.
    const std::string saved = "The style is saved as " + fileName + "; the style list of the disk is not updated.";
    const std::string recordPath = FindFileNoCase(folder, "stldatab.dat");
    // A folder name of one character, such as the root, is treated like a missing database.
    if (recordPath.empty() || folder.size() + 1 <= 2) {
        LogError("Roland database: no stldatab.dat in " + folder + "; " + fileName + " is saved without a record");
        ShowMessage(48, "Style database not found!|There is no stldatab.dat in " + folder + ".|" + saved);
        return;
    }
    ShowStatus(101, "Database Update ...");
    std::vector<std::uint8_t> records = ReadDatabaseFile(recordPath);
    if (records.empty()) {
        LogError("Roland database: " + recordPath + " cannot be read; " + fileName + " is saved without a record");
        ShowMessage(48, "The style database " + recordPath + " cannot be read.|" + saved);
        ShowStatus(-1);
        return;
    }
    // Only the records the file really holds are searched and counted.
    const std::int32_t claimed = std::max(CountOf(records), 0);
    // ReadDatabaseFile guarantees at least 57 bytes, so the subtraction cannot wrap. A file of 273
    // bytes holds (273 - 57) / 108 = 2 records.
    const std::int32_t held = static_cast<std::int32_t>((records.size() - kTableStart) / kRecordBytes);
    const std::int32_t count = std::min(claimed, held);
    if (count != claimed)
        LogError("Roland database " + recordPath + " claims " + std::to_string(claimed) + " records and holds " + std::to_string(held));
    const std::string wanted = UpperAscii(fileName);
    // A value equal to count means the name was not found, and is also the number a new record
    // gets.
    std::int32_t r = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = kTableStart + kRecordBytes * static_cast<std::size_t>(i) + 88;
        if (at + wanted.size() > records.size()) break;
        std::string field(records.begin() + static_cast<std::ptrdiff_t>(at), records.begin() + static_cast<std::ptrdiff_t>(at + wanted.size()));
        if (UpperAscii(field) == wanted) {
            r = i;
            break;
        }
    }
    const std::string record = MakeRolandDatabaseRecord(fileName, styleName, country, genre);
    const std::size_t recordAt = kTableStart + kRecordBytes * static_cast<std::size_t>(r);
    if (r == count) {
        PutCount(records, count + 1);
        // Drops any bytes behind the counted records, so that the new record lands exactly at
        // recordAt; with two records that is 57 + 2 * 108 = 273.
        records.resize(recordAt);
        records.insert(records.end(), record.begin(), record.end());
    } else {
        // The new record has the same length as the old one, so neither the file size nor the
        // other records move.
        std::copy(record.begin(), record.end(), records.begin() + static_cast<std::ptrdiff_t>(recordAt));
    }
    // The backup gets the old record file's bytes before the record file is rewritten.
    const std::vector<std::uint8_t> old = ReadDatabaseFile(recordPath);
    // The old bytes are read again from disk because records already holds the change. If that
    // read fails, the backup is left as it is.
    if (!old.empty()) WriteDatabaseFile(PathIn(folder, "stldatab.bak"), old);
    WriteDatabaseFile(recordPath, records);

    // Each key is 8 upper-case characters. The file name key is filled with zero bytes, the others
    // with blanks, and it takes the first 8 characters including any dot: ab.stl gives AB.STL and
    // two zeros.
    const std::array<std::pair<const char*, std::string>, 4> indexes = {{
        {"stlnames.ndx", Field(UpperAscii(styleName), 8, ' ')},
        {"stlflnam.ndx", Field(UpperAscii(fileName).substr(0, std::min<std::size_t>(8, fileName.size())), 8, '\0')},
        {"stlcount.ndx", Field(UpperAscii(country), 8, ' ')},
        {"stlgenre.ndx", Field(UpperAscii(genre), 8, ' ')},
    }};
    for (const auto& [name, key] : indexes) {
        const std::string path = FindFileNoCase(folder, name);
        if (path.empty()) {
            ShowMessage(48, MessageTexts[0] + folder + "/" + name + MessageTexts[1]);
            // A missing index is reported, and the remaining ones are still updated.
            continue;
        }
        std::vector<std::uint8_t> index = ReadDatabaseFile(path);
        if (index.empty()) continue;
        const std::int32_t entries = std::min<std::int32_t>(std::max(CountOf(index), 0),
                                                            static_cast<std::int32_t>((index.size() - kTableStart) / kEntryBytes));
        bool found = false;
        for (std::int32_t e = 0; e < entries; ++e) {
            const std::size_t at = kTableStart + kEntryBytes * static_cast<std::size_t>(e);
            // The last two bytes of an entry hold its record number, high byte first. Entries are
            // matched by this number and not by key, so a changed style name still finds its old
            // entry.
            if ((index[at + 30] << 8 | index[at + 31]) != r) continue;
            // Only the 8 key bytes change; the rest of the entry and its place in the index stay.
            std::copy(key.begin(), key.end(), index.begin() + static_cast<std::ptrdiff_t>(at));
            found = true;
            break;
        }
        if (!found) {
            PutCount(index, entries + 1);
            index.resize(kTableStart + kEntryBytes * static_cast<std::size_t>(entries));
            std::vector<std::uint8_t> entry(kEntryBytes, 0);
            std::copy(key.begin(), key.end(), entry.begin());
            // Record 300 is stored as 1 and 44, since 1 * 256 + 44 = 300.
            entry[30] = static_cast<std::uint8_t>(r >> 8 & 0xFF);
            entry[31] = static_cast<std::uint8_t>(r & 0xFF);
            index.insert(index.end(), entry.begin(), entry.end());
        }
        std::uint32_t sum = 0;
        // The checksum covers everything behind the header, so it must be computed after the entry
        // is changed or added.
        for (std::size_t i = kTableStart; i < index.size(); ++i) sum += index[i];
        // Stored in header bytes 8 to 11, high byte first, right behind the count.
        for (int k = 0; k < 4; ++k) index[8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sum >> (8 * (3 - k)));
        WriteDatabaseFile(path, index);
    }
    Host().feedback->Beep();
    ShowStatus(-1);
}

}  // namespace qv
