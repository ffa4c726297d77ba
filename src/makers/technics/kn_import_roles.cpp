// Intros, fills and endings of a KN composer file that does not say where they are, found
// by keywords in the composer names: for the import, and for the loader when a file of
// another KN model comes in.
#include <algorithm>
#include <array>
#include <string>

#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

std::string ImportComposerName(int h) {
    const std::size_t at = kKnImportRecordBytes * static_cast<std::size_t>(h) + 64;
    if (at + 16 > WorkBuffer.size()) return std::string();
    return std::string(WorkBuffer.begin() + static_cast<std::ptrdiff_t>(at), WorkBuffer.begin() + static_cast<std::ptrdiff_t>(at + 16));
}

enum class Role : std::uint8_t { FirstIntro, Intro, Fill, Ending };

struct Pass {
    const char* keyword;
    Role role;
};

// In this order: a name is taken by the first pass that matches it, so "BREAK" is a fill
// before "BR" is looked at, and "INTRO FILL" is an intro.
constexpr std::array<Pass, 10> kPasses = {{{"INT", Role::FirstIntro},
                                           {"FI", Role::Fill},
                                           {"FI", Role::Fill},
                                           {"BREAK", Role::Fill},
                                           {"BREAK", Role::Fill},
                                           {"BR", Role::Fill},
                                           {"BR", Role::Fill},
                                           {"END", Role::Ending},
                                           {"INT", Role::Intro},
                                           {"END", Role::Ending}}};

// The first and second entry of a role list, and whether each was found.
struct Pair {
    PartRoleList& list;
    bool first = false;
    bool second = false;
    bool Take(std::uint8_t part, bool secondToo) {
        if (!first) {
            list[1] = part;
            return first = true;
        }
        if (secondToo && !second) {
            list[2] = part;
            return second = true;
        }
        return false;
    }
    // Only one of the two found: the other becomes its copy.
    void Complete() {
        if (first && !second) list[2] = list[1];
        if (second && !first) list[1] = list[2];
    }
};

}  // namespace

std::uint8_t AssignTechnicsPartsByName(int count, KnRoleNames from) {
    count = std::clamp(count, 0, 31);
    const bool loader = from == KnRoleNames::ComposerTable;
    // A composer that is no candidate has no name to search: no keyword is found in it. The
    // loader takes only composers that land on a main part of the destination.
    std::array<std::string, 31> names;
    for (int h = 0; h < count; ++h) {
        const bool candidate = !loader || ((FileModel != kKn800 || h <= 19) && (FileModel != kKn1000 || h <= 21) &&
                                           DestinationPartCount > 0 && h % DestinationPartCount < PartRoleCounts[0]);
        if (candidate) names[static_cast<std::size_t>(h)] = UpperAscii(loader ? ComposerColumnName(h) : ImportComposerName(h));
    }
    std::array<bool, 31> taken{};
    Pair intros{SourceIntroParts};
    Pair fills{SourceFillParts};
    Pair endings{SourceEndingParts};
    for (const Pass& pass : kPasses) {
        for (int h = 0; h < count; ++h) {
            const auto at = static_cast<std::size_t>(h);
            if (taken[at] || names[at].find(pass.keyword) == std::string::npos) continue;
            const auto part = static_cast<std::uint8_t>(h);
            bool assigned = false;
            switch (pass.role) {
            case Role::FirstIntro: assigned = intros.Take(part, false); break;
            case Role::Intro: assigned = intros.Take(part, true); break;
            case Role::Fill: assigned = fills.Take(part, true); break;
            case Role::Ending: assigned = endings.Take(part, true); break;
            }
            if (assigned) taken[at] = true;
        }
    }
    const bool found = intros.first && endings.first && (fills.first || fills.second);
    intros.Complete();
    fills.Complete();
    endings.Complete();
    if (!loader) {
        KnImportLayout[1] = SourceIntroParts[1];
        KnImportLayout[2] = SourceFillParts[1];
        KnImportLayout[3] = SourceFillParts[2];
        KnImportLayout[4] = SourceEndingParts[1];
    }
    return found ? 1 : 0;
}

}  // namespace qv
