#include "common/name_cleaning.h"

#include <string_view>

#include "state/program_state.h"

namespace qv {

namespace {

// Characters that may go when a name is too long: blank, '"', '#', '%', the codes 39
// to 47 ("'()*+,-./"), '_' and '`'.
bool IsRemovable(unsigned char c) {
    return c == 32 || c == 34 || c == 35 || c == 37 || (c >= 39 && c <= 47) || c == 95 || c == 96;
}

// A character that ends a name for the purpose of finding its trailing number.
bool IsSignificant(unsigned char c) { return c > 32 && c != '_'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Upper case of one Windows-1252 character, as the system's upper-casing does it.
unsigned char UpperCase1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;   // s caron
    case 0x9C: return 0x8C;   // oe
    case 0x9E: return 0x8E;   // z caron
    case 0xFF: return 0x9F;   // y diaeresis
    default: return c;
    }
}

}  // namespace

std::string ShortenName(const std::string& name, std::uint8_t scanLength, std::uint8_t maxLength) {
    if (name.empty()) return {};
    std::string text = name;
    const std::size_t maximum = maxLength;
    std::size_t scan = scanLength < text.size() ? scanLength : text.size();

    // Backward scan over positions scan down to 2 (1-based; position 1 is never examined).
    int trailingNumber = -1;         // -1: none
    std::size_t unitsPosition = 0;
    std::size_t significantEnd = 0;  // 0: no significant character met yet
    for (std::size_t p = scan; p >= 2; --p) {
        const auto c = static_cast<unsigned char>(text[p - 1]);
        if (IsDigit(c)) {
            if (trailingNumber < 0 && significantEnd == 0) {
                trailingNumber = c - '0';
                unitsPosition = p;
            } else if (trailingNumber >= 0 && p + 1 == unitsPosition) {
                trailingNumber = (c - '0') * 10 + trailingNumber;
            }
        }
        if (IsSignificant(c) && significantEnd == 0) significantEnd = p;
    }

    if (significantEnd <= maximum) return text.substr(0, maximum);

    // Drop removable characters from the front while the name is still too long. Each
    // deletion moves the rest one place left, so the scanned range ends one place earlier.
    for (std::size_t p = 1; p < scan && significantEnd > maximum; ++p) {
        while (p < scan && significantEnd > maximum && IsRemovable(static_cast<unsigned char>(text[p - 1]))) {
            text.erase(p - 1, 1);
            --scan;
            --significantEnd;
        }
    }

    // The name still reaches at least maximum characters here (significantEnd >= maximum).
    if (trailingNumber >= 0 && maximum >= 1 && text.size() >= maximum) {
        text[maximum - 1] = static_cast<char>('0' + trailingNumber % 10);
        if (trailingNumber >= 10 && maximum >= 2) text[maximum - 2] = static_cast<char>('0' + trailingNumber / 10);
    }
    return text.substr(0, maximum);
}

std::string CleanNameForModel(std::string& name, bool longNames) {
    if (name.empty()) return {};

    const std::string_view destinationName =
        DestinationModel < ModelNames.size() ? std::string_view(ModelNames[DestinationModel]) : std::string_view();
    const bool soltonOrKetron = DestinationModel >= 23 && DestinationModel <= 27;
    const bool korg = destinationName.find("Korg") != std::string_view::npos;

    if (!longNames)
        for (char& c : name) c = static_cast<char>(UpperCase1252(static_cast<unsigned char>(c)));

    // Blanks before the last character above code 32 are inner blanks.
    std::size_t lastVisible = std::string::npos;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (static_cast<unsigned char>(name[i]) > 32) lastVisible = i;

    for (std::size_t i = 0; i < name.size(); ++i) {
        bool replace = false;
        switch (name[i]) {
        case '*': case '/': case '>': case '<': case '`':
            replace = true;
            break;
        case '#':
            replace = soltonOrKetron;
            break;
        case '&': case '+': case '-': case '\'':
            replace = !longNames;
            break;
        case '.':
            replace = !longNames || korg;
            break;
        case ' ':
            replace = !longNames && lastVisible != std::string::npos && i < lastVisible;
            break;
        default:
            break;
        }
        if (replace) name[i] = '_';
    }
    return name;
}

}  // namespace qv
