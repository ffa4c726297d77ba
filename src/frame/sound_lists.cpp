#include "frame/sound_lists.h"

#include <string_view>

#include "common/error_log.h"
#include "common/file_io.h"
#include "frame/frame_state.h"

// The number-list reader and the status line are shared services; until they are part of
// the build, this file carries a private number-list reader and shows no status text.
#if __has_include("common/utilities.h")
#include "common/utilities.h"
#define QV_HAVE_NUMBER_LIST_READER 1
#else
#include <cmath>
#include <cstdlib>
#include <optional>
#include "common/message_box.h"
#endif
#if __has_include("common/status_line.h")
#include "common/status_line.h"
#define QV_HAVE_STATUS_LINE 1
#endif

namespace qv {

std::vector<std::string> GsSoundNames;
std::array<std::int16_t, 18> GsGroupStarts{};
std::vector<std::string> GsDrumNames;
std::string OasSoundNames;
std::array<std::array<std::string, kSd1LiveLines>, kSd1LiveFields> Sd1LiveSounds;
std::string Ws2SoundNames;
std::vector<std::uint8_t> WkToGsPrgs;
std::vector<std::uint8_t> Wx2ToGsPrgs;
std::vector<std::uint8_t> ReplaceKawaiGm2Gs;
std::vector<std::uint8_t> GsToKn3000Prgs;
std::function<void()> QuitOnMissingList;

void ResetSoundListState() {
    GsSoundNames.clear();
    GsGroupStarts.fill(0);
    GsDrumNames.clear();
    OasSoundNames.clear();
    for (auto& field : Sd1LiveSounds) field.fill(std::string());
    Ws2SoundNames.clear();
    WkToGsPrgs.clear();
    Wx2ToGsPrgs.clear();
    ReplaceKawaiGm2Gs.clear();
    GsToKn3000Prgs.clear();
    QuitOnMissingList = nullptr;
}

namespace {

constexpr std::uint8_t kCr = 13;

// The file's bytes with the zero bytes that follow a file read into FileBuffer: index
// size .. size + 16 reads 0, anything further is outside the buffer.
class PaddedFile {
public:
    explicit PaddedFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Size() const { return bytes_.size(); }
    std::uint8_t At(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
    // The highest index of FileBuffer.
    std::size_t UpperBound() const { return bytes_.size() + kFileGuardBytes - 1; }
    std::string Text(std::size_t from, std::size_t to) const {
        std::string text;
        if (from < to) text.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) text.push_back(static_cast<char>(At(i)));
        return text;
    }
    // The first CR at or after from, or the file's size when there is none.
    std::size_t NextCr(std::size_t from) const {
        for (std::size_t i = from; i < bytes_.size(); ++i)
            if (bytes_[i] == kCr) return i;
        return bytes_.size();
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// A character of a line counted from 1; 0 past its end.
std::uint8_t CharAt(const std::string& line, std::size_t position) {
    return position >= 1 && position <= line.size() ? static_cast<std::uint8_t>(line[position - 1]) : 0;
}

// A digit character's value; any other character reads as 0.
int DigitValue(std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// The program code of a GS sound-list line: the letter names the half (A 0-63, B 64-127),
// characters 4 and 5 the group within it and the program within the group, each 1 to 8.
int ProgramCode(const std::string& line) {
    return (static_cast<int>(CharAt(line, 3)) - 65) * 64 + (DigitValue(CharAt(line, 4)) - 1) * 8 +
           (DigitValue(CharAt(line, 5)) - 1);
}

void ShowLoadingText(const std::string& path) {
    TextFilePath = path;
#ifdef QV_HAVE_STATUS_LINE
    ShowStatus(131);
#endif
}

void QuitForMissingList() {
    if (QuitOnMissingList) QuitOnMissingList();
}

std::span<const std::uint8_t> LoadedFile(std::int32_t length) {
    return std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(length));
}

#ifdef QV_HAVE_NUMBER_LIST_READER
bool ReadNumberList(std::string_view text, std::int64_t startPos, std::vector<std::uint8_t>& values) {
    return ParseNumberList(text, startPos, values);
}
#else
// Stand-in for the shared number-list reader, with the same contract: from startPos on,
// skip to the first CR LF, then read items separated by ";" or CR LF until the first item
// that is not a decimal number; each value, rounded half to even, is stored as a byte from
// index 0 on, the array growing by 256 whenever fewer than 11 entries are left. A value
// outside 0 to 255 shows "Overflow" and gives false.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

std::optional<double> ReadNumber(std::string_view item) {
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    std::size_t i = 0;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < item.size() && IsDigitChar(item[i])) ++i, ++digits;
    if (i < item.size() && item[i] == '.') {
        ++i;
        while (i < item.size() && IsDigitChar(item[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < item.size() && (item[i] == 'e' || item[i] == 'E')) {
        ++i;
        if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < item.size() && IsDigitChar(item[i])) ++i;
        if (i == exponentStart) return std::nullopt;
    }
    if (i != item.size()) return std::nullopt;
    return std::strtod(std::string(item).c_str(), nullptr);
}

double RoundHalfEven(double value) {
    if (std::fabs(value - std::trunc(value)) == 0.5) return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

bool StartsLineBreak(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n';
}

bool ReadNumberList(std::string_view text, std::int64_t startPos, std::vector<std::uint8_t>& values) {
    std::size_t pos = startPos < 0 ? 0 : static_cast<std::size_t>(startPos);
    while (pos < text.size() && !StartsLineBreak(text, pos)) ++pos;
    if (pos >= text.size()) return true;
    pos += 2;
    std::size_t stored = 0;
    // Each pass consumes an item and its separator or ends the list.
    while (true) {
        const std::size_t itemStart = pos;
        std::size_t separator = 0;
        while (pos < text.size()) {
            if (text[pos] == ';') {
                separator = 1;
                break;
            }
            if (StartsLineBreak(text, pos)) {
                separator = 2;
                break;
            }
            ++pos;
        }
        const std::optional<double> value = ReadNumber(text.substr(itemStart, pos - itemStart));
        if (!value) return true;
        const double rounded = RoundHalfEven(*value);
        if (!(rounded >= 0.0 && rounded <= 255.0)) {
            ShowMessage(MessageArg(), "Overflow", 0, MessageArg(0));
            return false;
        }
        if (static_cast<std::int64_t>(stored) > static_cast<std::int64_t>(values.size()) - 1 - 10)
            values.resize(values.size() + 256);
        values[stored++] = static_cast<std::uint8_t>(rounded);
        pos += separator;
        if (separator == 0) return true;
    }
}
#endif

}  // namespace

const std::string& Sd1LiveSound(int field, int line) {
    static const std::string kNone;
    if (field < 0 || field >= kSd1LiveFields || line < 0 || line >= kSd1LiveLines) return kNone;
    return Sd1LiveSounds[static_cast<std::size_t>(field)][static_cast<std::size_t>(line)];
}

void ParseGsSoundNames(std::span<const std::uint8_t> bytes) {
    const PaddedFile file(bytes);
    GsSoundNames.assign(kGsSoundNameSlots, std::string());
    GsGroupStarts.fill(0);
    int n = 0;        // lines counted
    int g = -1;       // groups opened
    bool drums = false;
    // A group entry beyond the table (a list whose groups are out of order) is not stored.
    const auto setGroupStart = [](int group, int line) {
        if (group >= 0 && group < static_cast<int>(GsGroupStarts.size()))
            GsGroupStarts[static_cast<std::size_t>(group)] = static_cast<std::int16_t>(line);
    };
    std::size_t a = 0;
    // Each pass moves a past one line end; a list longer than the table ends at its last slot.
    while (n < kGsSoundNameSlots) {
        const std::size_t cr = file.NextCr(a);
        if (cr >= file.Size()) break;
        const std::string line = file.Text(a, cr);
        GsSoundNames[static_cast<std::size_t>(n)] = line;
        if (line.size() >= 2) {
            // Integer division truncating toward zero, as the letters below "A" give.
            const int group = ProgramCode(line) / 8;
            if (group != g && !drums) {
                ++g;
                setGroupStart(g, n);
                if (CharAt(line, 3) == 'D') drums = true;
            }
            ++n;
        }
        a = cr + 2;
    }
    ++g;
    setGroupStart(g, n);
}

void ParseGsDrumNames(std::span<const std::uint8_t> bytes) {
    const PaddedFile file(bytes);
    GsDrumNames.assign(kGsDrumNameSlots, std::string());
    std::size_t c = 0;
    std::size_t a = 0;
    std::size_t p = 0;
    while (p < file.Size()) {
        if (file.At(p) == kCr) {
            if (c + 2 >= GsDrumNames.size()) GsDrumNames.resize(c + 129);   // upper bound c + 128
            GsDrumNames[c] = file.Text(a, p);
            ++c;
            p += 2;
            a = p;
        } else {
            ++p;
        }
    }
}

void ParseOasSoundNames(std::span<const std::uint8_t> bytes) {
    const PaddedFile file(bytes);
    OasSoundNames.clear();
    // Each record takes 11 bytes from the line start; a short line lends its line end and
    // the start of the next line, and the last one the zero bytes behind the file.
    for (std::size_t a = 0; a < file.Size();) {
        const std::size_t cr = file.NextCr(a);
        std::string record = file.Text(a, a + 11);
        record.push_back(' ');
        OasSoundNames += record;
        a = cr + 2;
    }
}

void ParseSd1LiveSounds(std::span<const std::uint8_t> bytes) {
    const PaddedFile file(bytes);
    std::size_t r = 0;
    std::size_t f = 0;
    std::size_t p = 0;
    // Each pass consumes at least one byte.
    while (p < file.Size()) {
        const std::size_t c = p;
        while (p < file.Size() && file.At(p) != kCr && file.At(p) != ';') ++p;
        // Cells outside the table's 52 fields and 83 lines are dropped.
        if (f < static_cast<std::size_t>(kSd1LiveFields) && r < static_cast<std::size_t>(kSd1LiveLines))
            Sd1LiveSounds[f][r] = file.Text(c, p);
        if (file.At(p) == kCr) {
            ++p;
            ++r;
            f = 0;
        } else {
            ++f;
        }
        ++p;
    }
}

void ParseWs2SoundTables(std::span<const std::uint8_t> bytes) {
    const PaddedFile file(bytes);
    Ws2SoundNames.assign(kWs2SoundNameChars, ' ');
    // The names are taken only when FileBuffer reaches index 1280, its guard bytes included.
    if (file.UpperBound() >= static_cast<std::size_t>(kWs2SoundNameChars))
        Ws2SoundNames = file.Text(0, kWs2SoundNameChars);
    const std::string text = file.Text(0, file.Size());
    struct Section {
        const char* header;
        std::vector<std::uint8_t>* table;
        const char* missing;
    };
    const Section sections[] = {
        {"***WkToGsPrgs***", &WkToGsPrgs, "LoadWkToGsPrgs, Section not found!"},
        {"***Wx2ToGsPrgs***", &Wx2ToGsPrgs, "LoadWx2ToGsPrgs, Section not found!"},
        {"***ReplaceKawaiGm2Gs***", &ReplaceKawaiGm2Gs, "LoadKawaiGm2ToGs, Section not found!"},
        {"***GsToKn3000Prgs***", &GsToKn3000Prgs, "LoadGsToKn3000Prgs, Section not found!"},
    };
    for (const Section& section : sections) {
        const std::size_t at = text.find(section.header);
        if (at == std::string::npos) {
            LogError(section.missing);
            continue;
        }
        // A value out of range has been shown by the reader; the next section still counts.
        ReadNumberList(text, static_cast<std::int64_t>(at), *section.table);
    }
}

void LoadGsSoundNames(const std::string& path) {
    const std::int32_t length = LoadFileToMemory(path);
    if (length <= 0) {
        LogError("LoadGSSounds, Datei " + path + "konnte nicht geladen werden!");
        QuitForMissingList();
        return;
    }
    ShowLoadingText(path);
    ParseGsSoundNames(LoadedFile(length));
}

bool LoadGsDrumNames(const std::string& path) {
    const std::int32_t length = LoadFileToMemory(path);
    if (length <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        QuitForMissingList();
        return false;
    }
    ShowLoadingText(path);
    ParseGsDrumNames(LoadedFile(length));
    return true;
}

void LoadOasSoundNames(const std::string& path) {
    const std::int32_t length = LoadFileToMemory(path);
    if (length <= 0) return;
    ShowLoadingText(path);
    ParseOasSoundNames(LoadedFile(length));
}

void LoadSd1LiveSounds(const std::string& path) {
    const std::int32_t length = LoadFileToMemory(path);
    if (length <= 0) return;
    ShowLoadingText(path);
    ParseSd1LiveSounds(LoadedFile(length));
}

void LoadWs2SoundTables(const std::string& path) {
    const std::int32_t length = LoadFileToMemory(path);
    if (length <= 0) {
        LogError("LoadWs2Sounds, File konnte nicht geladen werden!");
        return;
    }
    ParseWs2SoundTables(LoadedFile(length));
}

}  // namespace qv
