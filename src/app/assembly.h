// The one function that builds the whole desktop program: the platform, every maker
// module, every module window's factory and every hook. main calls it; the tests of a
// user's road call it too, so they drive the program exactly as it is assembled.
#pragma once

#include <memory>

namespace qv {
namespace ui {
class QuintaverdeMain;
}

// Installs the Qt platform layer (dialogs, settings, sequencer, ...).
void AssemblePlatform();
// Clears the state of every subsystem to what it is before start-up, and drops every hook.
void ResetProgramState();
// Resets the program's state (ResetProgramState), builds the main window, registers every
// maker and installs every window, factory and hook. Start-up itself is not run: the
// InitProgram hook does that.
std::unique_ptr<ui::QuintaverdeMain> AssembleProgram();
// Undoes what AssembleProgram installed that outlives the window (tests, program end).
void DisassembleProgram();

}  // namespace qv
