#include "convert/regroup.h"
namespace qv {
bool RegroupTmpPartTracks(std::uint8_t) { return true; }
bool FoldSurplusTracks(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t&) { return true; }
bool IsFoldPartnerFamily(int, int) { return false; }
}  // namespace qv
