// Moving the intro, fill and ending composers of a KN800 or KN1000 set to the places of a
// newer destination, and clearing the places the source has no part for.
#include <algorithm>

#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Only entries 1 and 2 of each role list count.
bool IsSourceRolePart(std::uint8_t part) {
    for (const PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts})
        if ((*list)[1] == part || (*list)[2] == part) return true;
    return false;
}

// Whether the part stands at its final place already.
bool AtFinalPlace(std::uint8_t part, int position) {
    struct Place {
        std::uint8_t part;
        int position;
    };
    // Each place pairs a source part with the position where it may stay, and the set depends on
    // both models. The fillers with position -1 can never match, because positions start at 0.
    std::array<Place, 4> places{};
    const bool newest = IsNewestKn(DestinationModel);
    if (DestinationModel == kKn2000 && FileModel == kKn800) {
        places = {{{SourceFillParts[2], 10}, {SourceEndingParts[1], 11}, {99, -1}, {99, -1}}};
    } else if ((DestinationModel == kKn2000 && FileModel == kKn1000) || (newest && FileModel == kKn800)) {
        places = {{{SourceIntroParts[1], 10}, {SourceFillParts[1], 11}, {SourceFillParts[2], 12}, {SourceEndingParts[1], 13}}};
    } else if (newest && FileModel == kKn1000) {
        places = {{{SourceIntroParts[1], 12}, {SourceFillParts[1], 13}, {SourceFillParts[2], 20}, {SourceEndingParts[1], 21}}};
    }
    for (const Place& p : places)
        if (p.position == position && p.part == part) return true;
    return false;
}

}  // namespace

// Exchanges the parameter columns of two composers and their tracks in up to three chord groups of
// five. Equal or unknown places are a no-op that also returns true. A track slot missing on either
// side is skipped.
bool SwapKnStyleSlots(std::uint8_t a, std::uint8_t b) {
    if (a == b || !ComposerParaTable.Contains(a, 0) || !ComposerParaTable.Contains(b, 0)) return true;
    for (int r = 0; r < ComposerParaTable.Offsets(); ++r) std::swap(ComposerParaTable.At(a, r), ComposerParaTable.At(b, r));
    for (int g = 0; g < 3 && g < ChordGroups; ++g) {
        for (int t = 0; t < 5; ++t) {
            const int slot = g * TracksPerChord + t;
            if (!StyleHeaders.Contains(a, slot) || !StyleHeaders.Contains(b, slot)) continue;
            const auto take = [](int part, int s) {
                const TrackHeader& h = StyleHeaders(part, s);
                EventList list;
                CopyEvents(StyleEvents, h.FirstEvent, list, 0, h.EventCount);
                return list;
            };
            // Both event lists are copied out before either is put back, because the first
            // PutStyleTrack already replaces events the second one needs.
            const EventList fromA = take(a, slot);
            const EventList fromB = take(b, slot);
            // The track parameters go with their events.
            TrackHeader headerA = StyleHeaders(a, slot);
            TrackHeader headerB = StyleHeaders(b, slot);
            PutStyleTrack(fromA, static_cast<std::int32_t>(fromA.size()), b, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
            PutStyleTrack(fromB, static_cast<std::int32_t>(fromB.size()), a, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
            // Each side takes the other's parameters but keeps the FirstEvent and EventCount that
            // PutStyleTrack has just set, since those describe where its events lie now.
            for (auto [part, header] : {std::pair{a, headerB}, std::pair{b, headerA}}) {
                TrackHeader& h = StyleHeaders(part, slot);
                header.FirstEvent = h.FirstEvent;
                header.EventCount = h.EventCount;
                h = header;
            }
        }
    }
    return true;
}

// Moves role parts upwards by repeated swaps with the next usable place, much like a bubble sort.
// Places come in blocks of p, of which the first h are used. `perm` records which source part
// stands at each place, so it has to be swapped together with the slots.
void ResortKnParts() {
    const int a = FileModel == kKn800 ? 8 : 10;
    const int h = DestinationModel >= kKn3000 ? 4 : 6;
    const int p = DestinationPartCount == 0 ? 10 : DestinationPartCount;
    // Capped at the size of `perm`.
    const int slots = std::min<int>(KnComposersPerSlot, 31);
    std::array<std::uint8_t, 31> perm{};
    for (int e = 0; e < slots; ++e) perm[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(e);
    // With 30 slots, blocks of 10 and h = 6 the limit is 26, and both loops include it.
    const int limit = static_cast<std::uint8_t>(slots - (p - h));
    for (int m = 0; m <= limit; ++m) {
        // m only counts the passes; those that fall on the unused end of a block are left out.
        if (m % p >= h) continue;
        for (int k = 0; k <= limit && k < slots; ++k) {
            if (k >= (a / h) * p - 1) break;
            int n = k + 1;
            // Steps over the unused end of a block: with h = 6 and p = 10, the place after 5 is
            // 10.
            if (n % p == h) n = p * (n / p + 1);
            if (n >= (a / h) * p + (a % h) || n >= slots) break;
            const std::uint8_t part = perm[static_cast<std::size_t>(k)];
            if (!IsSourceRolePart(part)) continue;
            if (part == perm[static_cast<std::size_t>(n)]) continue;
            // A part that has arrived stays put, otherwise later passes would carry it further.
            if (AtFinalPlace(part, k)) continue;
            ShowStatus(101, "Part Resort - " + TrimBlanks(ComposerColumnName(k)) + " < > " + std::to_string(n) + " ...");
            SwapKnStyleSlots(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(n));
            std::swap(perm[static_cast<std::size_t>(k)], perm[static_cast<std::size_t>(n)]);
        }
    }
}

// The six roles belong to places 4 to 9 of each block of ten, and 99 marks a role the source
// lacks. If the second intro is missing, places 5, 15 and 25 are cleared.
void ClearMissingKnParts() {
    const std::array<std::uint8_t, 6> roles = {SourceIntroParts[1], SourceIntroParts[2], SourceFillParts[1],
                                               SourceFillParts[2],  SourceEndingParts[1], SourceEndingParts[2]};
    for (int i = 0; i < 3; ++i) {
        for (int j = 4; j <= 9; ++j) {
            if (roles[static_cast<std::size_t>(j - 4)] != 99) continue;
            const int s = 10 * i + j;
            // Testing the last row makes sure that the whole column exists before it is changed.
            if (!ComposerParaTable.Contains(s, kKnComposerRows - 1)) continue;
            ClearStylePartTracks(static_cast<std::uint8_t>(s));
            WriteComposerColumnName(s, "   Clear        ", 16);
            ComposerParaTable.At(s, 13) = 1;
            // The old code is read before it is overwritten, because it decides the new one: 17,
            // 9, 6 and 14 become 7, and other codes become 3.
            const std::uint8_t code = ComposerParaTable.At(s, 12);
            ComposerParaTable.At(s, 12) = code == 17 || code == 9 || code == 6 || code == 14 ? 7 : 3;
        }
    }
}

}  // namespace qv
