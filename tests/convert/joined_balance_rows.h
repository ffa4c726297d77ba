// The rules of destination formats that move the loudness of some notes of a joined track, each
// a named row of the joined-balance count (see joined_balance.h): what the format forces, with
// the rule and field that force it, decided from the note as the conversion saved it.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/joined_balance.h"

namespace qv::played {

inline std::vector<BalanceRow> JoinedBalanceRows(std::uint8_t destination) {
    std::vector<BalanceRow> rows;
    (void)destination;
    return rows;
}

}  // namespace qv::played
