#include "convert/parameter_texts.h"

#include "common/strings.h"

#include <array>
#include <charconv>
#include <string_view>

#include "state/program_state.h"

namespace qv {

namespace {

struct DrumName {
    std::string_view name;
    std::uint8_t note;
};

// Drum names of the Solton and Ketron drum mapping with their General MIDI drum notes;
// several names share a note.
constexpr std::array<DrumName, 61> kDrumNames = {{
    {"hiq", 27},        {"slap", 28},       {"scratch", 29},    {"sticks", 31},
    {"sqclick", 32},    {"metroclick", 33}, {"kick", 36},       {"rim", 37},
    {"snare", 38},      {"brushswish", 38}, {"claps", 39},      {"brushslap", 39},
    {"snare2", 40},     {"brushswirl", 40}, {"tomlo", 41},      {"hhcl", 42},
    {"tommidlo", 43},   {"hhft", 44},       {"tommid", 45},     {"hhop", 46},
    {"tommidhi", 47},   {"tomhi", 48},      {"crash", 49},      {"ride", 51},
    {"china", 52},      {"ridecup", 53},    {"tamb", 54},       {"splash", 55},
    {"cowbell", 56},    {"crash2", 57},     {"vibra", 58},      {"ride2", 59},
    {"bonhi", 60},      {"bonlo", 61},      {"conmthi", 62},    {"bonmt", 62},
    {"conop", 63},      {"conhi", 63},      {"conlo", 64},      {"timbalehi", 65},
    {"timbalelo", 66},  {"agogohi", 67},    {"agogolo", 68},    {"cabasa", 69},
    {"maracas", 70},    {"whistlehi", 71},  {"whistlelo", 72},  {"guirosh", 73},
    {"guirolg", 74},    {"claves", 75},     {"woodblhi", 76},   {"woodbllo", 77},
    {"cuicahi", 78},    {"cuicaop", 79},    {"trimute", 80},    {"triop", 81},
    {"shaker", 82},     {"jingle", 83},     {"casta", 85},      {"surdomute", 86},
    {"surdoop", 87},
}};

constexpr int kMaxDrumNames = 4;   // one byte each in a 32-bit result

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a text that is a decimal number as a whole: blanks around it, an optional
// sign, digits with at most one decimal point, an optional exponent. Nothing otherwise.
std::optional<double> WholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return std::nullopt;
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end) return std::nullopt;
    return negative ? -value : value;
}

double ClampValue(double value, double lower, double upper) {
    if (value < lower) return lower;
    if (value > upper) return upper;
    return value;
}

// The index of the note name the text starts with: its first two characters, else its
// first character alone; 0 when neither names a note.
int SemitoneOf(const std::string& text) {
    const std::string firstTwo = UpperAscii(std::string_view(text).substr(0, 2));
    for (int i = 0; i < 12; ++i)
        if (NoteNames[static_cast<std::size_t>(i)] == firstTwo) return i;
    const std::string firstOne = UpperAscii(std::string_view(text).substr(0, 1));
    for (int i = 0; i < 12; ++i)
        if (NoteNames[static_cast<std::size_t>(i)] == firstOne) return i;
    return 0;
}

// A note written as name and octave: semitone + 12 x octave + 24, or the semitone alone
// when no octave is written.
double NoteNumberOf(const std::string& text) {
    int value = SemitoneOf(text);
    const std::size_t at = text.find_first_of("0123456789-");
    if (at == std::string::npos) return value;
    std::size_t pos = at;
    const bool negative = text[pos] == '-';
    if (negative) ++pos;
    int octave = 0;
    for (std::size_t i = pos; i < text.size() && i < pos + 3 && IsDigit(text[i]); ++i)
        octave = octave * 10 + (text[i] - '0');
    if (negative) octave = -octave;
    value += 12 * octave + 24;
    return value;
}

}  // namespace

std::optional<double> ParseValueText(const std::string& kind, const std::string& text, double minimum,
                                     double maximum) {
    const std::string upperKind = UpperAscii(kind);
    if (upperKind == "SEMITONE") return SemitoneOf(text);
    if (upperKind == "NOTENR") {
        const std::optional<double> number = WholeNumber(text);
        return ClampValue(number ? *number : NoteNumberOf(text), 0, 127);
    }
    if (upperKind == "NUMERIC") {
        const std::optional<double> number = WholeNumber(text);
        return number ? ClampValue(*number, minimum, maximum) : -1.0;
    }
    return std::nullopt;
}

std::int32_t ParseDrumNames(const std::string& text) {
    const std::string lower = LowerAscii(text);
    std::string_view rest = lower;
    std::uint32_t result = 0;
    int k = 0;
    do {
        const std::size_t plus = rest.find('+');
        const std::string_view name = rest.substr(0, plus);
        rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
        std::uint32_t note = 0;
        for (const DrumName& drum : kDrumNames)
            if (drum.name == name) {
                note = drum.note;
                break;
            }
        if (k < kMaxDrumNames) result |= note << (8 * k);
        ++k;
    } while (!rest.empty() && k < kMaxDrumNames);
    return static_cast<std::int32_t>(result);
}

bool IsExtendedSffModel(const std::string& modelName) {
    return UpperAscii(modelName).find("TYROS") != std::string::npos ||
           modelName.find("9000") != std::string::npos || modelName.find("100") != std::string::npos ||
           modelName.find("2000") != std::string::npos;
}

}  // namespace qv
