/*
 * Looks a sound number up by decoding the five-character code at the start of each list line back
 * into bank and program, in list order, and returning the first match.
 */
#include "convert/gs_sound_search.h"

#include <algorithm>

#include "convert/convert_state.h"

namespace qv {

namespace {
int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }
}  // namespace

std::int32_t FindSoundListEntryIn(const std::vector<std::string>& list, const std::array<std::int16_t, 18>& groupStarts,
                                  std::int32_t soundNumber) {
    if (soundNumber < 0) return -1;
    const std::int32_t wantedBank = soundNumber / 128;
    const int wantedProgram = static_cast<int>(soundNumber & 127);
    const int firstKit = std::max<int>(groupStarts[16], 0);
    // The smaller of the stated line count and the list's real size, so a count that is too large
    // cannot index past the list.
    const int end = std::min<std::int64_t>(std::max<int>(groupStarts[17], 0), static_cast<std::int64_t>(list.size()));
    for (int i = soundNumber >= 16384 ? firstKit : 0; i < end; ++i) {
        const std::string& line = list[static_cast<std::size_t>(i)];
        if (line.size() < 5) continue;
        const int group = Digit(line[3]);
        const int program = Digit(line[4]);
        if (program - 1 != (soundNumber & 7) || group < 0) continue;
        const int letterBase = 65 + (i > 240 ? 1 : 0);
        const int value = (static_cast<unsigned char>(line[2]) - letterBase) * 64 + (group - 1) * 8 + (program - 1);
        std::int32_t bank = 128;
        if (i < firstKit) {
            const int high = Digit(line[0]);
            const int low = Digit(line[1]);
            if (high < 0 || low < 0) continue;
            bank = high * 10 + low;
        }
        if (bank == wantedBank && value == wantedProgram) return i;
    }
    return -1;
}

std::int32_t FindSoundListEntry(std::int32_t soundNumber) {
    return FindSoundListEntryIn(GsSoundNames, GsGroupStarts, soundNumber);
}

}  // namespace qv
