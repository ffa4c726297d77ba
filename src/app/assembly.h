// The one function that builds the whole desktop program: the platform, every maker
// module, every module window's factory and every hook. main calls it; the tests of a
// user's road call it too, so they drive the program exactly as it is assembled.
#pragma once

namespace qv {
namespace ui {
class QuintaverdeMain;
}

// Installs the Qt platform layer (dialogs, settings, sequencer, ...).
void AssemblePlatform();
// Registers every maker and installs every window, factory and hook into the main window.
// The program's state is reset first; start-up itself is not run (InitProgram does that).
void AssembleProgram(ui::QuintaverdeMain& window);
// Undoes what AssembleProgram installed that outlives the window (tests, program end).
void DisassembleProgram();

}  // namespace qv
