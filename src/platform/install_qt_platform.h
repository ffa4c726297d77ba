// Puts the desktop's services in force for the whole program.
#pragma once

namespace qv {

class QtFeedback;
class QtSettingsStore;

// Creates the Qt, ALSA and file-system services once and installs them; a later call
// installs the same objects again. The dialogs stay whatever is installed (the window library installs
// its own). The sequencer is FluidSynth's; it loads its SoundFont on the first play. Call it after the
// QApplication exists.
void InstallQtPlatform();

// The installed services, for windows that hook into the status and repaint callbacks;
// null before InstallQtPlatform.
QtFeedback* InstalledQtFeedback();

}  // namespace qv
