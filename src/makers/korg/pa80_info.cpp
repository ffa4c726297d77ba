/*
 * Fills the element records of the style information in memory while a style is converted. One
 * function is called for each stored chord group and sets the element's chord table, kind and
 * variation tracks; the other copies expression and sound from the finished track headers. Both
 * work in place on KorgStyleInfo and enlarge it with zeros first if needed, so neither depends on
 * the other having run.
 */
#include "makers/korg/pa80_info.h"

#include "model/buffers.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {
constexpr std::size_t kElementStart = 40;
constexpr std::size_t kElementSize = 176;
}  // namespace

bool CompletePa80ChordGroup(int stylePart, int chordGroup) {
    if (stylePart < 0 || stylePart > 9) return false;
    if (KorgStyleInfo.size() < kKorgStyleInfoBytes) KorgStyleInfo.resize(kKorgStyleInfoBytes, 0);
    std::uint8_t* element = KorgStyleInfo.data() + kElementStart + kElementSize * static_cast<std::size_t>(stylePart);
    for (int j = 0; j < 22; ++j) {
        std::uint8_t& entry = element[2 + j];
        if (chordGroup == 0) {
            // Group 0 overwrites the whole table, so it has to come before groups 1 and 2, which
            // change just their own chord types.
            entry = 0;
        } else if (chordGroup == 1) {
            if (j == 7 || j == 8 || j == 15) entry = 1;
        } else if (chordGroup == 2) {
            const bool seventh = (j >= 1 && j <= 4) || j == 6 || (j >= 9 && j <= 14) || j == 16 || j == 18 || j == 19;
            if (seventh) entry = 2;
        }
    }
    const bool mainOrFill = stylePart <= MainParts[4] || stylePart == FillParts[1] || stylePart == FillParts[2];
    element[0] = mainOrFill ? 0 : 3;
    for (int v = 0; v < 6; ++v)
        for (int t = 0; t < 8; ++t) {
            // The last pair, v = 5 and t = 7, lands on bytes 174 and 175, the end of the 176-byte
            // element.
            element[80 + 16 * v + 2 * t] = v == 1 ? 7 : 0;
            element[81 + 16 * v + 2 * t] = 0;
        }
    return true;
}

void SetPa80ElementTracks() {
    if (KorgStyleInfo.size() < kKorgStyleInfoBytes) KorgStyleInfo.resize(kKorgStyleInfoBytes, 0);
    for (int e = 0; e < DestinationPartCount && e < 10; ++e) {
        std::uint8_t* record = KorgStyleInfo.data() + kElementStart + kElementSize * static_cast<std::size_t>(e);
        for (int t = 0; t < 8; ++t) {
            if (!StyleHeaders.Contains(e, t)) continue;
            const TrackHeader& h = StyleHeaders(e, t);
            const int expression = h.Expression == -1 ? 100 : h.Expression;
            if (expression >= 0 && expression <= 255) record[24 + t] = static_cast<std::uint8_t>(expression);
            const std::uint32_t sound = static_cast<std::uint32_t>(h.Sound) + 65536u * static_cast<std::uint32_t>(h.BankSelectLsb) +
                                        16777216u * static_cast<std::uint32_t>(h.BankSelectMsb);
            // Lowest byte first: sound 5 with bank LSB 2 and MSB 121 is stored as 5, 0, 2, 121.
            for (int k = 0; k < 4; ++k) record[32 + 4 * t + k] = static_cast<std::uint8_t>(sound >> (8 * k));
        }
    }
}

}  // namespace qv
