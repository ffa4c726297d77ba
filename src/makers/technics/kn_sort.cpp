// Technics track sorting: across the composers of one bank, the most used sound goes to
// track 2, the next to track 3 and the third to track 4, events and parameter rows together.
#include <algorithm>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_sort.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Sound list lines searched by FindKnSoundEntry: 0 to 369.
constexpr std::size_t kSearchedLines = 370;
constexpr int kFirstSortedTrack = 2;

// The number in columns first to first + 2 (from 1): leading blanks, then digits.
std::int32_t Column(const std::string& line, std::size_t first) {
    std::size_t i = first - 1;
    const std::size_t end = std::min(first + 2, line.size());
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

std::string Text(std::size_t n) { return n < MessageTexts.size() ? MessageTexts[n] : std::string(); }

// Whether a sound that is not in the list is told with a box (a menu sort) or only logged
// (inside a conversion, where the sort must not stop the user once per track).
bool quietLookups = false;

std::uint8_t& Row(int column, int row) { return ComposerParaTable.At(column, row); }

// The banks of the destination model offered by the bank question (the button after them cancels).
int BankCount(std::uint8_t model) {
    if (model == kKn2000) return 2;
    if (model <= kKn1000) return 1;
    return 3;
}

}  // namespace

std::int16_t FindKnSoundEntry(std::uint8_t program, std::uint8_t bank) {
    if (program >= 128 && program <= 239 && bank == 0) {
        const std::size_t group = DestinationModel == kKn5000 ? 16 : 14;
        const std::int16_t start = group < SoundGroupStarts.size() ? SoundGroupStarts[group] : 0;
        return static_cast<std::int16_t>(start + program - 128);
    }
    const std::size_t lines = std::min(SoundList.size(), kSearchedLines);
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string& line = SoundList[i];
        if (line.empty()) break;
        // Our ROM lists hold the KN bank itself in columns 5-7, as the composer rows do.
        if (Column(line, 1) == program && Column(line, 5) == bank) return static_cast<std::int16_t>(i);
    }
    const std::string text = Text(47) + std::to_string(program) + " " + std::to_string(bank) + "! ";
    if (quietLookups) LogError("SortTechnicsTracks: " + text);
    else ShowMessage(64, text, 0, Text(100));
    return 0;
}

std::int16_t GetKnTrackSound(std::uint8_t column, std::uint8_t track) {
    if (column >= ComposerParaTable.Slots() || KnSoundRow(track) + 1 >= ComposerParaTable.Offsets()) return 0;
    int program = Row(column, KnSoundRow(track));
    if (track == 0) program += 240;
    return FindKnSoundEntry(static_cast<std::uint8_t>(program & 255), Row(column, KnSoundRow(track) + 1));
}

void SortTechnicsTracks(bool fromConversion, std::uint8_t model) {
    int n = CurrentBank + 1;
    if (!fromConversion && model > kKn1000)
        n = ShowMessage(32, Text(27), 0, Text(model == kKn2000 ? 116 : 111));
    // The button after the bank buttons cancels; so does closing the box.
    if (n < 1 || n > BankCount(model)) return;
    const int bank = n - 1;
    if (!fromConversion && KnComposerLayout[0] == 0) {
        ShowMessage(64, Text(28), 0, Text(100));
        return;
    }
    const int composers = DestinationPartCount;
    const int tracks = std::min<int>(TracksPerChord, 5);
    if (composers <= 0 || tracks <= kFirstSortedTrack) return;
    const int base = bank * composers;
    if (base + composers > ComposerParaTable.Slots() || base + composers > StyleHeaders.PartCount() ||
        ComposerParaTable.Offsets() < kKnComposerRows)
        return;
    quietLookups = fromConversion;
    SetMousePointer(11);

    // Which sound each track plays and how often each sound is used.
    std::vector<std::int32_t> uses(std::max<std::size_t>(SoundList.size(), 1), 0);
    std::vector<std::vector<std::int32_t>> sound(static_cast<std::size_t>(composers), std::vector<std::int32_t>(5, -1));
    std::vector<std::vector<bool>> present(static_cast<std::size_t>(composers), std::vector<bool>(5, false));
    for (int j = 0; j < composers; ++j) {
        const auto part = static_cast<std::uint8_t>(base + j);
        for (int t = kFirstSortedTrack; t < tracks; ++t) {
            if (TrackIsEmpty(StyleData, part, static_cast<std::uint8_t>(t))) continue;
            present[j][t] = true;
            const std::int16_t index = GetKnTrackSound(part, static_cast<std::uint8_t>(t));
            sound[j][t] = index;
            if (index >= 0 && static_cast<std::size_t>(index) < uses.size()) ++uses[static_cast<std::size_t>(index)];
        }
    }

    // The most used sounds, in order, for tracks 2, 3 and 4 (ties: the lower list index).
    std::vector<std::int32_t> target(5, -1);
    for (int r = kFirstSortedTrack; r < tracks; ++r) {
        std::size_t best = 0;
        for (std::size_t i = 1; i + 1 < uses.size(); ++i)
            if (uses[i] > uses[best]) best = i;
        if (uses.size() > 1 && uses[best] > 0) {
            target[r] = static_cast<std::int32_t>(best);
            uses[best] = 0;
        }
    }

    // Each target sound onto its track: empty tracks take it, a track that plays it swaps.
    for (int r = kFirstSortedTrack; r < tracks && target[r] != -1; ++r) {
        for (int s = kFirstSortedTrack; s < tracks; ++s) {
            for (int j = 0; j < composers; ++j) {
                const int column = base + j;
                const auto part = static_cast<std::uint8_t>(column);
                if (TrackIsEmpty(StyleData, part, static_cast<std::uint8_t>(s))) {
                    const std::string& line = SoundList[static_cast<std::size_t>(target[r])];
                    Row(column, KnSoundRow(s)) = static_cast<std::uint8_t>(Column(line, 1));
                    Row(column, KnSoundRow(s) + 1) = static_cast<std::uint8_t>(Column(line, 5));
                } else if (sound[j][s] == target[r] && s != r) {
                    for (int g = 0; g < ChordGroups; ++g)
                        SwapStyleTracks(part, static_cast<std::uint8_t>(g * TracksPerChord + s), part,
                                        static_cast<std::uint8_t>(g * TracksPerChord + r));
                    for (int x = 0; x < 8; ++x) {
                        if (model >= kKn5000 && x == 2) continue;
                        std::swap(Row(column, KnSoundRow(s) + x), Row(column, KnSoundRow(r) + x));
                    }
                    std::swap(sound[j][s], sound[j][r]);
                    // Which tracks play travels with them: the older models' copies below
                    // fill only a track that plays nothing after the swaps.
                    std::vector<bool>::swap(present[j][s], present[j][r]);
                }
            }
        }
    }

    // The older models' intros, fills and endings take the sounds their mains play.
    if (model < kKn2000) {
        const auto copyFrom = [&](int to, int from, int t) {
            if (from < composers && present[from][t]) {
                Row(to, KnSoundRow(t)) = Row(from, KnSoundRow(t));
                Row(to, KnSoundRow(t) + 1) = Row(from, KnSoundRow(t) + 1);
            }
        };
        for (int j = 0; j < std::min(composers, 6); ++j) {
            for (int t = kFirstSortedTrack; t < tracks; ++t) {
                if (present[j][t]) continue;
                if (j <= 1) {
                    copyFrom(j, 7, t);
                    copyFrom(j, 6, t);
                } else if (j <= 3) {
                    copyFrom(j, 8, t);
                    copyFrom(j, 9, t);
                } else {
                    if (target[t] == -1) break;
                    const std::string& line = SoundList[static_cast<std::size_t>(target[t])];
                    Row(j, KnSoundRow(t)) = static_cast<std::uint8_t>(Column(line, 1));
                    Row(j, KnSoundRow(t) + 1) = static_cast<std::uint8_t>(Column(line, 5));
                }
            }
        }
    }
    // The tracks play what their composer records now hold, as a load of the saved set gives
    // them: on the KN5000 a moved track takes the pan of its new place, on the older models the
    // pan of the place, and every track its record's sound, levels and digital effect (after a
    // conversion, not the source's chorus, which no record keeps).
    for (int j = 0; j < composers; ++j)
        for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g)
            for (int t = 0; t < tracks; ++t) SetKnTrackHeaderFromRecord(base + j, g, t);
    quietLookups = false;
    SetMousePointer(0);
}

}  // namespace qv
