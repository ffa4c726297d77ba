// Korg styles, programs and PA80 sets: the state other subsystems read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

extern std::int16_t KorgMFile;                  // the loaded bank is of the smaller kind (64 programs)
extern std::int16_t KorgI30UserBank;
extern std::int16_t KorgI40UserBank;
extern std::string KorgDeviceName;
extern std::string KorgBankFileName;
extern std::array<std::string, 97> BankStyleNames;

void ResetKorgState();

}  // namespace qv
