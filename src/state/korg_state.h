// Korg styles, programs and PA80 sets: the state other subsystems read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/records.h"

namespace qv {

extern std::int16_t KorgMFile;                  // the loaded bank is of the smaller kind (64 programs)
extern std::int16_t KorgI30UserBank;
extern std::int16_t KorgI40UserBank;
extern std::string KorgDeviceName;
extern std::string KorgBankFileName;
extern std::array<std::string, 97> BankStyleNames;
// ---- Bank slot state the style converter and the style panel share with the Korg module.
extern std::int16_t SelectedStyleIndex;         // slot 0 to 96 of the destination bank (\ 16 = bank)
extern bool KorgSlotModified;                   // the name or tempo of the current slot changed
extern bool KorgImportBusy;                     // the import refills the converter's source bank box
// ---- end of the bank slot state

// The Pa80StyleInfo record of the current PA80/PA60 style as its bytes: the element of
// part p (0 to 9) starts at offset 40 + 176 * p; its bytes 18, 25 and 30 are the chord
// type the part plays for the major, minor and seventh group.
inline constexpr std::size_t kKorgStyleInfoBytes = 40 + 176 * 10;
extern std::vector<std::uint8_t> KorgStyleInfo;

// The i-series pattern buffer: events in the event layout, each pattern track closed by an
// end marker, and its headers indexed by pattern track number (0 to 2000).
extern std::vector<MidiEvent> KorgPatternEvents;
extern std::vector<TrackHeader> KorgPatternHeaders;

// Set by the Korg drum converters after their one-time warning on a kit they cannot map;
// every conversion clears it first.
extern bool KorgKitWarningShown;

void ResetKorgState();

}  // namespace qv
