// Composer auto-variation of a newer KN composer file folded into a KN1000 or KN2000.
#pragma once

#include <cstdint>

namespace qv {

// Each composer of the bank (ten composers from bank x DestinationPartCount) that repeats an
// earlier one, parameters and major tracks alike, loses one accompaniment track (the one with
// the highest ranking sound, or the second when an earlier composer then shares no track with
// it) and gets "*" at the end of its name. A duplicate with fewer than two playing
// accompaniment tracks stays as it is.
void CombineKnComposers(std::uint8_t bank);

}  // namespace qv
