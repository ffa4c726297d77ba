/*
 * Labels part numbers and rewrites names for the destination model. Technics labels come from
 * fixed tables joined with a bank letter or a running number; model 39 numbers its parts after the
 * global StyleName. Cleaning reads the globals DestinationModel and ModelNames, so these must be
 * set before the call. It works byte by byte on a copy and swaps characters one for one, so the
 * length stays the same.
 */
#include "convert/names_minimal.h"

#include <array>
#include <string_view>

#include "frame/frame_state.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 10> kKn1000Long = {
    "Composer 1", "Composer 2", "Composer 3", "Composer 4", "Composer 5", "Composer 6",
    "Comp. 7 (?Intro)", "Comp. 8 (?Fill1)", "Comp. 9 (?Fill2)", "Comp. 10 (?Ending)"};
// The first six entries end in a blank because a number is appended to them; the last four are
// used as they stand.
constexpr std::array<std::string_view, 10> kKn2000RoleLong = {
    "Memory ", "Memory ", "Memory ", "Memory ", "Memory ", "Memory ", "Intro", "Fill 1", "Fill 2", "Ending"};
constexpr std::array<std::string_view, 10> kKn2000RoleShort = {
    "M ", "M ", "M ", "M ", "M ", "M ", "IN ", "F1 ", "F2 ", "EN "};
constexpr std::array<std::string_view, 10> kKn3000RoleLong = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1",
    "Intro 2", "Fill 1", "Fill 2", "Ending 1", "Ending 2"};
constexpr std::array<std::string_view, 10> kKn3000RoleShort = {
    "Vr1", "Vr2", "Vr3", "Vr4", "In1", "In2", "Fi1", "Fi2", "En1", "En2"};

std::string TechnicsPartName(int model, int part, bool abbreviated) {
    switch (model) {
        case 0:
            if (part >= 8) return {};
            return (abbreviated ? "Comp." : "Composer ") + std::to_string(part + 1);
        case 1:
            if (part >= 10) return {};
            return abbreviated ? "Comp." + std::to_string(part + 1) : std::string(kKn1000Long[part]);
        case 2: {
            if (part >= 20) return {};
            // The six memories of a bank count on into the next bank. Part 13 is bank 1, role 3,
            // so its number is 1 * 6 + 3 + 1 = 10: "M B10" when abbreviated.
            const int bank = part / 10;
            const int role = part % 10;
            const char letter = static_cast<char>('A' + bank);
            if (abbreviated) {
                std::string name(kKn2000RoleShort[role]);
                if (role < 6) return name + letter + std::to_string(bank * 6 + role + 1);
                return name + letter;
            }
            std::string name = std::string("Bank ") + letter + "  " + std::string(kKn2000RoleLong[role]);
            if (role < 6) name += std::to_string(bank * 6 + role + 1);
            return name;
        }
        default: {   // 3, 4, 5
            if (part >= 30) return {};
            // Part 24 gives letter C and table entry 4: "C In1" or "Bank C  Intro 1".
            const char letter = static_cast<char>('A' + part / 10);
            if (abbreviated) return std::string(1, letter) + " " + std::string(kKn3000RoleShort[part % 10]);
            return std::string("Bank ") + letter + "  " + std::string(kKn3000RoleLong[part % 10]);
        }
    }
}

// Upper case in the Windows-1252 code page.
char UpperCase1252(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the range tests below.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    // 0xF7 is the division sign in the middle of the letters and has no capital.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
    if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 16);
    if (b == 0xFF) return static_cast<char>(0x9F);
    return c;
}

}  // namespace

std::string GetPartName(std::uint8_t model, std::uint8_t part, bool abbreviated) {
    if (model <= 5) return TechnicsPartName(model, part, abbreviated);
    if (model == 39) return StyleName + " " + std::to_string(part + 1);
    return {};
}

std::string CleanNameForModel(const std::string& name, bool keepCase) {
    if (name.empty()) return {};
    const bool soltonKetron = DestinationModel >= 23 && DestinationModel <= 27;
    // The size test must come first, as it guards the index into ModelNames.
    const bool korg = DestinationModel < ModelNames.size() &&
                      ModelNames[DestinationModel].find("Korg") != std::string::npos;
    std::string out = name;
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (!keepCase) c = UpperCase1252(c);
        bool replace = false;
        switch (c) {
            case '*': case '/': case '>': case '<': case '`': replace = true; break;
            case '#': replace = soltonKetron; break;
            case '&': case '+': case '-': case '\'': replace = !keepCase; break;
            case '.': replace = !keepCase || korg; break;
            // A blank is replaced only if a visible character follows, so trailing blanks stay:
            // "My Song " becomes "MY_SONG ".
            case ' ': {
                if (keepCase) break;
                for (std::size_t j = i + 1; j < out.size(); ++j)
                    if (static_cast<unsigned char>(out[j]) > 32) {
                        replace = true;
                        break;
                    }
                break;
            }
            default: break;
        }
        if (replace) c = '_';
    }
    return out;
}

}  // namespace qv
