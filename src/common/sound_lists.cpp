#include "common/sound_lists.h"

#include <string_view>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/utilities.h"
#include "state/program_state.h"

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
    ShowStatus(131);
}

void QuitForMissingList() {
    if (QuitOnMissingList) QuitOnMissingList();
}

std::span<const std::uint8_t> LoadedFile(std::int32_t length) {
    return std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(length));
}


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
        ParseNumberList(text, static_cast<std::int64_t>(at), *section.table);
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
