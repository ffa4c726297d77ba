/*
 * Fills PartAssignment, which holds for each destination part the number of the source part that
 * feeds it. AssignParts either maps parts straight across or presets the table with the first
 * source main and then runs the rules for mains, fills, intros, endings and special model pairs.
 * The rules look up parts through the role lists, whose entries count from 1, and choose by the
 * role counts and model numbers. Later rules overwrite earlier ones, so their order decides the
 * result.
 */
#include "convert/part_assignment.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "convert/convert_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/yamaha_state.h"
#include "model/buffers.h"

namespace qv {

namespace {

// Tells whether a role exists at all, which is a wider test than InTable: it accepts every number
// below the unused mark.
bool IsSet(std::uint8_t entry) { return entry < kUnusedPart; }

// A destination role entry names a part of the table only below 33; 99 marks "no such
// part", and anything else in between is a damaged list. Both are skipped.
bool InTable(std::uint8_t entry) { return entry < kPartAssignmentSize; }

// dst n <- src m: the destination part named by entry n receives the source part named by
// entry m (99 included: the destination part is then unfed).
void Feed(const PartRoleList& dst, int n, const PartRoleList& src, int m) {
    const std::uint8_t part = dst[static_cast<std::size_t>(n)];
    if (InTable(part)) PartAssignment[part] = src[static_cast<std::size_t>(m)];
}

// Exchanges what earlier rules have stored, so it must run after them. If either part is outside
// the table, both stay as they are.
void SwapFeeds(const PartRoleList& dst, int a, int b) {
    const std::uint8_t first = dst[static_cast<std::size_t>(a)];
    const std::uint8_t second = dst[static_cast<std::size_t>(b)];
    if (InTable(first) && InTable(second)) std::swap(PartAssignment[first], PartAssignment[second]);
}

void Unfeed(const PartRoleList& dst, int n) {
    const std::uint8_t part = dst[static_cast<std::size_t>(n)];
    if (InTable(part)) PartAssignment[part] = kUnusedPart;
}

bool NameHas(std::uint8_t model, const char* word) { return ModelName(model).find(word) != std::string::npos; }

bool UpperNameHas(std::uint8_t model, const char* word) {
    std::string name = ModelName(model);
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name.find(word) != std::string::npos;
}

// Destination main 1 has no general rule here: it keeps the first source main from the preset in
// AssignParts unless the two-from-four rule replaces it.
void AssignMains() {
    const PartRoleList& dm = MainParts;
    const PartRoleList& sm = SourceMainParts;
    const int sc = SourcePartRoleCounts[0];
    const int dc = PartRoleCounts[0];
    for (int n = 2; n <= 4; ++n)
        if (IsSet(dm[n]) && IsSet(sm[n])) Feed(dm, n, sm, n);
    // The last matching line wins: main 5 takes source main 5 if there are more than four, main 1
    // if there are exactly two, otherwise main 2.
    if (IsSet(dm[5])) {
        Feed(dm, 5, sm, 2);
        if (sc == 2) Feed(dm, 5, sm, 1);
        if (sc > 4) Feed(dm, 5, sm, 5);
    }
    if (IsSet(dm[6])) {
        if (IsSet(sm[3])) Feed(dm, 6, sm, 3);
        if (IsSet(sm[4])) Feed(dm, 6, sm, 4);
        if (sc > 5) Feed(dm, 6, sm, 6);
        if (sc == 2) Feed(dm, 6, sm, 2);
    }
    if (dc == 2 && sc == 4) {
        Feed(dm, 1, sm, 2);
        Feed(dm, 2, sm, 4);
    }
    // With source entries 3 and 4 unset, mains 1 to 3 hold sources 1, 2, 1 at this point. The swap
    // and the feed turn that into 1, 1, 2, 2.
    if (dc == 4 && sc == 2) {
        SwapFeeds(dm, 2, 3);
        Feed(dm, 4, sm, 2);
    }
    if (dc == 4 && sc == 6) {
        Feed(dm, 2, sm, 3);
        Feed(dm, 3, sm, 5);
        Feed(dm, 4, sm, 6);
    }
    if (dc == 6 && sc == 2) {
        Feed(dm, 2, sm, 1);
        Feed(dm, 3, sm, 1);
        Feed(dm, 4, sm, 2);
        Feed(dm, 5, sm, 2);
        Feed(dm, 6, sm, 2);
    }
}

void AssignFills() {
    const PartRoleList& df = FillParts;
    const PartRoleList& sf = SourceFillParts;
    const int sc = SourcePartRoleCounts[2];
    const int dc = PartRoleCounts[2];
    // Replaces the preset, which is a main, with a real fill.
    Feed(df, 1, sf, 1);
    for (int n = 2; n <= 6; ++n) {
        if (!IsSet(df[n])) continue;
        // The first source fill is the fallback; the fill of the same number replaces it where the
        // source has one.
        Feed(df, n, sf, 1);
        if (IsSet(sf[n])) Feed(df, n, sf, n);
        if (n == 3 && IsSet(sf[4]) && dc == 3) Feed(df, 3, sf, 4);
        if (n == 4 && sc == 2) Feed(df, 4, sf, 2);
        // This survives only if the source has no second fill, since the later rule for fill 5
        // overwrites it.
        if (n == 5 && DestinationModel == 26) Feed(df, 5, SourceEndingParts, 1);
    }
    if (sc > 3 && dc < 3) {
        if (!(SourceModel == 33 && !IsSet(sf[5]))) Feed(df, 1, sf, 2);
        if (IsSet(sf[4]) && IsSet(df[2])) Feed(df, 2, sf, 4);
    }
    // Gives 1, 1, 2, 2, where the loop above leaves 1, 2, 1, 2 if source fills 3 and 4 are unset.
    if (UpperNameHas(DestinationModel, "ROLAND") && dc == 4 && sc == 2) {
        Feed(df, 1, sf, 1);
        Feed(df, 2, sf, 1);
        Feed(df, 3, sf, 2);
        Feed(df, 4, sf, 2);
    }
    if (IsSet(sf[2]) && IsSet(df[5])) Feed(df, 5, sf, 2);
    // Runs from weakest to strongest: a source with four fills ends at its fourth, one with six at
    // its sixth.
    if (IsSet(sf[2]) && IsSet(df[6])) {
        if (IsSet(sf[3])) Feed(df, 6, sf, 3);
        if (IsSet(sf[4])) Feed(df, 6, sf, 4);
        if (sc > 5) Feed(df, 6, sf, 6);
        if (sc == 2) Feed(df, 6, sf, 2);
    }
    if (sc == 6 && dc == 4) {
        Feed(df, 2, sf, 3);
        Feed(df, 3, sf, 5);
        Feed(df, 4, sf, 6);
    }
    if (SourceModel == 33 && DestinationModel >= 25 && DestinationModel <= 27) {
        if (SourceHas4Variations) {
            Feed(df, 4, sf, 5);
        } else {
            Feed(df, 4, sf, 3);
            Feed(df, 3, sf, 4);
        }
    }
}

// The intro rules; the endings run them too, without the intro-only step for the third.
void AssignIntrosOrEndings(const PartRoleList& d, const PartRoleList& s, int dc, int sc, bool intros) {
    Feed(d, 1, s, 1);
    const bool wersiPegasusSource = SourceModel == 20 || SourceModel == 21;
    for (int n = 2; n <= 4; ++n) {
        if (!IsSet(d[n])) continue;
        Feed(d, n, s, 1);
        if (wersiPegasusSource) continue;
        // The highest source entry that is set and not above n wins, so a source with two intros
        // feeds its second to destination intro 4.
        for (int m = 2; m <= n; ++m)
            if (IsSet(s[m])) Feed(d, n, s, m);
        if (n == 3 && intros) Feed(d, 2, s, 2);
        // Takes back the feed made for n = 2, so four destination parts get sources 1, 1, 2, 2.
        if (n == 4 && sc == 2) Feed(d, 2, s, 1);
    }
    if (dc == 2 && sc == 4) {
        Feed(d, 1, s, 3);
        Feed(d, 2, s, 4);
    }
    if (dc == 3 && sc == 4) {
        Feed(d, 1, s, 2);
        Feed(d, 2, s, 3);
        Feed(d, 3, s, 4);
    }
    if (dc == 1 && SourceModel >= 16 && SourceModel <= 19) Feed(d, 1, s, 4);
    if (dc == 2 && sc == 3) Feed(d, 2, s, 3);
    if (dc == 1 && sc == 3) Feed(d, 1, s, 3);
    // Both swaps act on the finished feeds, so they must stay below the count rules. If both
    // conditions hold, the second swap undoes the first.
    if (NameHas(SourceModel, "Korg") && IsSet(d[2])) SwapFeeds(d, 1, 2);
    if (NameHas(DestinationModel, "Korg") && IsSet(s[2])) SwapFeeds(d, 1, 2);
}

void AssignFinalRules() {
    if (NameHas(DestinationModel, "Technics") && DestinationModel > 2 && NameHas(SourceModel, "Roland") &&
        RolIntEnd != kFalse) {
        Feed(IntroParts, 1, SourceIntroParts, 2);
        Feed(EndingParts, 1, SourceEndingParts, 2);
    }
    // Leaves one intro and one ending in use, fed by the highest source entry set among 2 to 4. If
    // none is set, the earlier feed remains.
    if (NameHas(DestinationModel, "Pegasus")) {
        Unfeed(IntroParts, 2);
        for (int m = 2; m <= 4; ++m)
            if (IsSet(SourceIntroParts[m])) Feed(IntroParts, 1, SourceIntroParts, m);
        Unfeed(EndingParts, 2);
        for (int m = 2; m <= 4; ++m)
            if (IsSet(SourceEndingParts[m])) Feed(EndingParts, 1, SourceEndingParts, m);
    }
    static constexpr std::uint8_t kIntroEndingTwoSources[] = {3, 5, 6, 7, 8, 9, 10, 24, 25, 26, 27};
    const bool sourceListed = std::find(std::begin(kIntroEndingTwoSources), std::end(kIntroEndingTwoSources),
                                        SourceModel) != std::end(kIntroEndingTwoSources);
    if ((DestinationModel == 37 || DestinationModel < 3) && sourceListed) {
        Feed(IntroParts, 1, SourceIntroParts, 2);
        Feed(EndingParts, 1, SourceEndingParts, 2);
    }
}

}  // namespace

void AssignParts() {
    // One model number can stand for two layouts (a Yamaha style of two or of four mains):
    // the same model maps part to part only when both sides count their roles alike;
    // otherwise the rules below fit one layout to the other, as between two makers.
    const bool sameLayout = SourcePartRoleCounts == PartRoleCounts;
    if (SourceModel == 32 || (SourceModel == DestinationModel && sameLayout)) {
        // The cap keeps the loop inside the table; entries from count on keep their old values.
        const std::size_t count = std::min<std::size_t>(DestinationPartCount, kPartAssignmentSize);
        for (std::size_t p = 0; p < count; ++p) PartAssignment[p] = static_cast<std::uint8_t>(p);
        return;
    }
    // Entries 0 to 31 start fed by the first source main; entry 32 keeps its value.
    std::fill(PartAssignment.begin(), PartAssignment.end() - 1, SourceMainParts[1]);
    AssignMains();
    AssignFills();
    AssignIntrosOrEndings(IntroParts, SourceIntroParts, PartRoleCounts[1], SourcePartRoleCounts[1], true);
    AssignIntrosOrEndings(EndingParts, SourceEndingParts, PartRoleCounts[3], SourcePartRoleCounts[3], false);
    // Must come last, because it overrides intro and ending feeds set by the two calls above.
    AssignFinalRules();
}

}  // namespace qv
