// Composer auto-variation: a composer that repeats an earlier one of its bank loses one
// accompaniment track and becomes a thinner variation, its name marked with "*".
#include <algorithm>
#include <array>
#include <string>

#include "common/name_cleaning.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_autovar.h"
#include "makers/technics/kn_sort.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Works through one bank from its last composer to its second and compares each with those before
// it, nearest first. A match has its accompaniment tracks ranked by sound, one of them cleared in
// the three chord groups, and its name marked. Going backwards matters: the earlier composers are
// still whole when a later one is compared with them. Everything is changed in place in
// ComposerParaTable and the style memory, and the helpers rely on the bounds test at the start of
// CombineKnComposers.
constexpr int kComposersPerBank = 10;

// Returns a reference into the table, so an assignment to Row(...) changes the composer itself.
std::uint8_t& Row(int column, int row) { return ComposerParaTable.At(column, row); }

// The cap at TracksPerChord keeps a track number from running into the slots of the next chord
// group.
int Tracks() { return std::min<int>(TracksPerChord, 5); }

// Slot t without a chord group offset is the major track, so differences in the minor and seventh
// tracks do not prevent a match.
bool Duplicates(int b, int i) {
    for (int t = 0; t < Tracks(); ++t) {
        for (int x = 0; x < 8; ++x)
            if (Row(b, KnSoundRow(t) + x) != Row(i, KnSoundRow(t) + x)) return false;
        if (!TracksAreEqual(StyleData, static_cast<std::uint8_t>(i), t, static_cast<std::uint8_t>(b), t)) return false;
    }
    return true;
}

bool Empty(int part, int slot) {
    return TrackIsEmpty(StyleData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
}

// The rank of a track's sound when choosing which track to drop: its program, with 56 first
// and 40-47 and 120-126 never.
int TrackKey(int column, int t) {
    // A negative or too large entry leaves the program at 0, the lowest rank.
    const std::int16_t entry = GetKnTrackSound(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(t));
    int program = 0;
    if (entry >= 0 && static_cast<std::size_t>(entry) < SoundList.size()) {
        const std::string& line = SoundList[static_cast<std::size_t>(entry)];
        // The program number is read from the digits among the first three characters of the
        // sound's line; other characters there are skipped, so " 56" gives 56.
        for (std::size_t k = 0; k < 3 && k < line.size(); ++k)
            if (line[k] >= '0' && line[k] <= '9') program = program * 10 + (line[k] - '0');
    }
    if (program == 56) program = 127;
    if ((program >= 40 && program <= 47) || (program >= 120 && program <= 126)) program = 0;
    return program % 128;
}

// Whether composer j shares a track with b (two empty tracks are not shared).
bool SharesATrack(int j, int b) {
    for (int t = 0; t < Tracks(); ++t) {
        if (Empty(j, t) && Empty(b, t)) continue;
        if (TracksAreEqual(StyleData, static_cast<std::uint8_t>(j), t, static_cast<std::uint8_t>(b), t)) return true;
    }
    return false;
}

// Returns an independent copy, which stays valid when the track is cleared afterwards. A header
// that points past the event pool gives a shortened or empty list.
EventList TrackCopy(int part, int slot) {
    EventList list;
    if (!StyleHeaders.Contains(part, slot)) return list;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t k = 0; k < h.EventCount; ++k) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + k);
        if (at >= StyleEvents.size()) break;
        list.push_back(StyleEvents[at]);
    }
    return list;
}

void MarkName(int b) {
    const int length = std::min<int>(StyleNameLength, kKnNameWidth);
    if (length <= 0) return;
    const std::string name = TrimBlanks(ComposerColumnName(b, length));
    std::string marked;
    if (static_cast<int>(name.size()) >= length) {
        // A name that fills the width gives up its last place to the star: with a length of 16 it
        // is shortened to 15 characters, and the cut after it holds that limit whatever
        // ShortenName returns.
        marked = ShortenName(name, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(length - 1));
        marked = marked.substr(0, static_cast<std::size_t>(length - 1)) + "*";
        marked.resize(kKnNameWidth, ' ');
        WriteComposerColumnName(b, marked, kKnNameWidth);
    } else {
        Row(b, kKnRowName + static_cast<int>(name.size())) = '*';
    }
}

}  // namespace

void CombineKnComposers(std::uint8_t bank) {
    const int base = bank * DestinationPartCount;
    if (base + kComposersPerBank > ComposerParaTable.Slots() || base + kComposersPerBank > StyleHeaders.PartCount() ||
        ComposerParaTable.Offsets() < kKnComposerRows)
        return;
    // The first composer of the bank has no earlier one to repeat, so the loop ends at base + 1.
    for (int b = base + kComposersPerBank - 1; b >= base + 1; --b) {
        for (int i = b - 1; i >= base && i >= 0; --i) {
            if (!Duplicates(b, i)) continue;
            int first = -1, second = -1, firstKey = 0, secondKey = 0, playing = 0;
            for (int t = 2; t < Tracks(); ++t) {
                if (Empty(b, t)) continue;
                ++playing;
                const int key = TrackKey(b, t);
                // One pass finds the two highest keys: 10, 127 and 30 on tracks 2, 3 and 4 give
                // first = 3 and second = 4. On equal keys the lower track stays ahead, and a key
                // of 0 is never chosen, though its track still counts as playing.
                if (key > firstKey) {
                    second = first;
                    secondKey = firstKey;
                    first = t;
                    firstKey = key;
                } else if (key > secondKey) {
                    second = t;
                    secondKey = key;
                }
            }
            // At least one accompaniment track must remain after the removal.
            if (playing < 2 || first < 0) continue;
            // Take the first choice out, kept aside in all three chord groups.
            std::array<EventList, 3> kept;
            for (int g = 0; g < 3; ++g) {
                const int slot = g * TracksPerChord + first;
                // The copy has to be taken before the clearing, because it is the only source for
                // putting the track back.
                kept[static_cast<std::size_t>(g)] = TrackCopy(b, slot);
                ClearStyleTrack(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(slot));
            }
            bool apart = false;
            // This test needs the first choice already cleared, as it asks what b would share
            // without it. It stops at the first earlier composer that has nothing in common with
            // b.
            for (int j = b - 1; j >= base && j >= 0 && !apart; --j) apart = !SharesATrack(j, b);
            // When an earlier composer differs from b in every track already, the second
            // choice goes instead and the first comes back.
            if (second >= 0 && apart) {
                for (int g = 0; g < 3; ++g) {
                    const EventList& list = kept[static_cast<std::size_t>(g)];
                    if (!list.empty())
                        PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(b),
                                      static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(first));
                    ClearStyleTrack(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g * TracksPerChord + second));
                }
            }
            MarkName(b);
        }
    }
}

}  // namespace qv
