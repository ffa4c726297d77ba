// Finding a GS sound number (bank x 128 + program; drum kits 16384 + kit program) in the
// GS sound-name list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The index of the line of the list that carries the sound number, or -1. Each line starts
// with a five-character code: two digits of bank, a letter, two digits 1 to 8 (group and
// program within the group). groupStarts: entry 16 the first drum-kit line (bank 128 from
// there on), entry 17 the number of lines. Lines past index 240 count their letter from
// "B". A negative number (no sound) finds nothing.
std::int32_t FindSoundListEntryIn(const std::vector<std::string>& list, const std::array<std::int16_t, 18>& groupStarts,
                                  std::int32_t soundNumber);
// The same in GsSoundNames with GsGroupStarts.
std::int32_t FindSoundListEntry(std::int32_t soundNumber);

}  // namespace qv
