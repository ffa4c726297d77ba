#include "makers/korg/korg.h"

namespace qv {

std::int16_t KorgMFile = 0;
std::int16_t KorgI30UserBank = 0;
std::int16_t KorgI40UserBank = 0;
std::string KorgDeviceName;
std::string KorgBankFileName;
std::array<std::string, 97> BankStyleNames;
std::vector<MidiEvent> KorgPatternEvents;
std::vector<TrackHeader> KorgPatternHeaders;
bool KorgKitWarningShown = false;

void ResetKorgState() {
    KorgMFile = 0;
    KorgI30UserBank = 0;
    KorgI40UserBank = 0;
    KorgDeviceName.clear();
    KorgBankFileName.clear();
    BankStyleNames.fill(std::string());
    KorgPatternEvents.clear();
    KorgPatternHeaders.clear();
    KorgKitWarningShown = false;
}

}  // namespace qv
