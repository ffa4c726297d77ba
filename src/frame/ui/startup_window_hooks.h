// What start-up asks of the main window and the screen: closing the module windows, the
// main window's load, the application title and the screen width.
#pragma once

namespace qv::ui {

class QuintaverdeMain;

// Installs the start-up hooks that the main window serves.
void InstallStartupWindowHooks(QuintaverdeMain& window);
// Removes them again (the window is going).
void RemoveStartupWindowHooks();

}  // namespace qv::ui
