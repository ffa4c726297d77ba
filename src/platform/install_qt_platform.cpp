/*
 * Builds one set of service objects on first request and passes the core plain pointers into it,
 * so ownership stays here.
 */
#include "platform/install_qt_platform.h"

#include <memory>

#include "common/platform.h"
#include "platform/alsa_midi_out.h"
#include "platform/fluid_sequencer.h"
#include "platform/qt_feedback.h"
#include "platform/qt_file_system.h"
#include "platform/qt_process_launcher.h"
#include "platform/qt_settings_store.h"

namespace qv {
namespace {

// Alive until the program ends: the core keeps pointers to them in Host().
struct QtPlatformSet {
    QtFeedback feedback;
    QtSettingsStore settings;
    QtProcessLauncher processes;
    QtFileSystem files;
    AlsaMidiOut midiOut;
    FluidSequencer sequencer;
};

// The local static starts out null and is returned by reference, so InstallQtPlatform can fill it
// while InstalledQtFeedback can test it without constructing any service.
std::unique_ptr<QtPlatformSet>& Installed() {
    static std::unique_ptr<QtPlatformSet> set;
    return set;
}

}  // namespace

void InstallQtPlatform() {
    std::unique_ptr<QtPlatformSet>& set = Installed();
    // Replacing an existing set would destroy objects the core still points to.
    if (!set) set = std::make_unique<QtPlatformSet>();
    Platform platform;
    platform.feedback = &set->feedback;
    platform.settings = &set->settings;
    platform.processes = &set->processes;
    platform.files = &set->files;
    platform.midiOut = &set->midiOut;
    platform.sequencer = &set->sequencer;
    InstallPlatform(platform);
}

// Yields the same object the core received as platform.feedback.
QtFeedback* InstalledQtFeedback() { return Installed() ? &Installed()->feedback : nullptr; }

}  // namespace qv
