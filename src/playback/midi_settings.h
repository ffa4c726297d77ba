// The MIDI settings window's behaviour, without Qt: the output devices it lists, the
// playback options it stores at once ("Options" section, "True"/"False") and the rebuild
// of a running playback after a change of mapping or bank-select options.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace qv {

struct MidiSettingsView {
    bool ctlMidiOption0 = false;                 // Reset on Stop
    std::array<bool, 2> ctlMapOption{};          // 0 device mapping, 1 GM/GS
    std::string ctlMapOption0Caption;
    std::array<bool, 4> ctlGmPlaybackOptions{};
    std::string LbCurrentOutDevice;
    std::vector<std::string> OutDeviceList;      // by device number
    std::vector<bool> OutDeviceSelected;
    int deviceCount = 0;                         // found at the last paint
    bool loading = false;
};

// A device's product name as the list shows it: from its first non-zero character up to
// the next zero character, trimmed.
std::string OutDeviceName(const std::string& productName);
// The first option button's caption: the model name up to and including its first blank;
// empty when the name has no blank.
std::string MapOptionCaption(const std::string& modelName);

// The text the "..." button shows: this system has no multimedia control panel.
inline constexpr const char* kNoControlPanelText =
    "The multimedia control panel is not available on this system.|"
    "The program plays through its built-in FluidSynth synthesizer.";

void MidiSettingsLoad(MidiSettingsView& view);
// Every paint: the device table anew (without the warning a paint must not show) and the list.
void MidiSettingsPaint(MidiSettingsView& view);
void MidiSettingsMidiOptionClick(MidiSettingsView& view, int index, bool checked);
void MidiSettingsGmOptionClick(MidiSettingsView& view, int index, bool checked);
// An option button became selected.
void MidiSettingsMapOptionClick(MidiSettingsView& view, int index);
void MidiSettingsSetMidiOutClick();
// Rebuilds playback after a change of options (variant B: the mapping became GM/GS).
void RebuildPlaybackAfterOptions(bool variantB);

}  // namespace qv
