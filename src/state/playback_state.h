// Playback: the play choices that the playing windows set before a playback file is
// written, and the player's start box, as the renderer and the writers read them. They are
// defined beside their reset (playback/playback_state.cpp); MidiStop is the sequencer
// controller's (playback/), called from below to stop before a file is written again.
// Flags are 16-bit, true = -1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "state/program_state.h"

namespace qv {

extern std::int16_t PlayBank;         // 0 the source style (import buffer), 1 the destination style
extern std::int16_t PlayPart;         // part chosen in the Play Style window, -1 = all parts
extern std::int16_t PlayChordType;    // chord group being played: 0 major, 1 minor, 2 seventh
extern std::int16_t PlayKey;          // key 0 to 11
extern std::array<std::int16_t, 17> PlayTrackMutes;   // -1 = track muted in playback
extern bool PlayStyleWindowOpen;
extern std::int16_t PlayStyleIndex;   // memory bank of the bank buttons: 0 A, 1 B, 2 C
// Bars of the part the last one-part play file holds, before the writer repeated it to fill
// the file (0: an all-parts file, or nothing written yet).
extern std::int16_t PlayPartBars;

// 1: the keyboard's own sound and drum numbering ("Device"); 0: GM/GS (sound card).
// DeviceMap and the MIDI settings flags (AllowBankSelectForDrums, AllowBankSelectForAccs,
// UseXgBankSelects, DontPlayNonZeroSfx) are options of the program frame.

// The player's start position box From (sixteenth notes of 48 ticks, as text; empty
// reads as 0). Every playback of any window starts there.
extern std::string PlayerFromText;

// How often the running playback was stopped through MidiStop (for the windows' displays).
extern int PlayerStopCount;

// Stops the running playback through the sequencer controller (F_MCIControl.midi_stop):
// with closeSong the song device is closed, so its file can be written again.
void MidiStop(bool closeSong = false);

}  // namespace qv
