/*
 * Holds the Korg globals and puts them back to their start values. ResetKorgState repeats the
 * initialisers by hand, so a new default has to be entered in both places.
 */
#include "state/korg_state.h"

namespace qv {

std::int16_t KorgMFile = 0;
std::int16_t KorgI30UserBank = 0;
std::int16_t KorgI40UserBank = 0;
std::string KorgDeviceName;
std::string KorgBankFileName;
std::array<std::string, 97> BankStyleNames;
std::vector<std::uint8_t> KorgStyleInfo(kKorgStyleInfoBytes, 0);
std::vector<MidiEvent> KorgPatternEvents;
std::vector<TrackHeader> KorgPatternHeaders;
bool KorgKitWarningShown = false;
std::int16_t SelectedStyleIndex = 0;
bool KorgSlotModified = false;
bool KorgImportBusy = false;

void ResetKorgState() {
    KorgMFile = 0;
    KorgI30UserBank = 0;
    KorgI40UserBank = 0;
    KorgDeviceName.clear();
    KorgBankFileName.clear();
    BankStyleNames.fill(std::string());
    // Returns at full length, 40 + 176 * 10 = 1800 zero bytes, so part offsets stay valid; the two
    // pattern vectors below become empty instead.
    KorgStyleInfo.assign(kKorgStyleInfoBytes, 0);
    KorgPatternEvents.clear();
    KorgPatternHeaders.clear();
    KorgKitWarningShown = false;
    SelectedStyleIndex = 0;
    KorgSlotModified = false;
    KorgImportBusy = false;
}

}  // namespace qv
