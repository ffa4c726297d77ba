// Plugs the playback windows into the main window: the play-style module window, the
// "midi_settings" and "Monitor StyleData" commands, the sequencer controller's timer and
// the common re-render call of the engine.
#pragma once

namespace qv::ui {
class QuintaverdeMain;
}

namespace qv {

// Call once after the main window is made (before its load).
void InstallPlaybackWindows(ui::QuintaverdeMain& mainWindow);

}  // namespace qv
