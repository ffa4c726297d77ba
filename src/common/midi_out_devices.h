// The MIDI output devices of the computer, for the MIDI settings window to list and
// choose from. The program opens no port here; the list is for display only.
#pragma once

#include <cstdint>
#include <vector>

#include "common/platform.h"

namespace qv {

// Device i at index i; after a call that found n devices the table holds n + 1 records,
// the last one empty.
extern std::vector<MidiOutCaps> MidiOutDevices;

// Asks the platform for its MIDI output devices, fills MidiOutDevices and returns their
// number. When there are none, MidiOutDevices keeps its previous contents and, with
// warnIfNone, the warning box says so. A window's paint handler passes false: a paint
// must never open a message box (the box would cover the window, the window repaint
// under it, and the warning come back on every paint); the warning belongs to a command
// the user gave.
std::uint8_t ListMidiOutDevices(bool warnIfNone = true);

// Empties MidiOutDevices.
void ResetMidiOutDevices();

}  // namespace qv
