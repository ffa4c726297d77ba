/*
 * Moves the playback options between the settings window's view, the global option variables and
 * the "Options" settings section. Loading copies globals into the view through the same click
 * handlers a user's click reaches, with view.loading holding back the playback rebuild. A click
 * updates the view, the global and the stored setting, and for the bank-select, sound-effect and
 * mapping options then rebuilds playback from the new globals. Painting is separate and touches
 * just the device list and its label.
 */
#include "playback/midi_settings.h"

#include <cstddef>

#include "common/message_box.h"
#include "common/midi_out_devices.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"

namespace qv {

namespace {

// The table's order is the contract: entry i belongs to ctlGmPlaybackOptions[i] and to click index
// i. Reordering entries without the view would store a choice under another option's key.
struct GmOption {
    std::int16_t* flag;
    const char* key;
};
const std::array<GmOption, 4>& GmOptions() {
    static const std::array<GmOption, 4> options = {{
        {&AllowBankSelectForDrums, "allow_bank_select_for_drums"},
        {&AllowBankSelectForAccs, "allow_bank_select_for_accs"},
        {&UseXgBankSelects, "use_xg_bank_selects"},
        {&DontPlayNonZeroSfx, "dont_play_non_zero_sfx"},
    }};
    return options;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Strips blanks only, not tabs; a text of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

// Zeros are searched for as ordinary characters, so the string must carry its full length. Two
// zeros, " Synth ", a zero and "xy" give "Synth".
std::string OutDeviceName(const std::string& productName) {
    const std::size_t first = productName.find_first_not_of('\0');
    if (first == std::string::npos) return {};
    const std::size_t end = productName.find('\0', first);
    return Trimmed(productName.substr(first, end == std::string::npos ? std::string::npos : end - first));
}

std::string MapOptionCaption(const std::string& modelName) {
    const std::size_t blank = modelName.find(' ');
    return blank == std::string::npos ? std::string() : modelName.substr(0, blank + 1);
}

void MidiSettingsLoad(MidiSettingsView& view) {
    // While this is set the handlers still write globals and settings but start no rebuild. It
    // must be cleared at the end, or later clicks would leave playback unchanged.
    view.loading = true;
    // Setting a box from code runs its Click handling when the value changes.
    if (view.ctlMidiOption0 != (ResetOnStop != 0)) MidiSettingsMidiOptionClick(view, 0, ResetOnStop != 0);
    for (std::size_t i = 0; i < 4; ++i)
        if (view.ctlGmPlaybackOptions[i] != (*GmOptions()[i].flag != 0))
            MidiSettingsGmOptionClick(view, static_cast<int>(i), *GmOptions()[i].flag != 0);
    // Any non-zero DeviceMap selects button 0, and zero selects button 1.
    const int map = DeviceMap != 0 ? 0 : 1;
    if (!view.ctlMapOption[static_cast<std::size_t>(map)]) MidiSettingsMapOptionClick(view, map);
    const std::string name = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    view.ctlMapOption0Caption = MapOptionCaption(name);
    view.loading = false;
}

void MidiSettingsPaint(MidiSettingsView& view) {
    const int count = ListMidiOutDevices(false);
    view.deviceCount = count;
    if (count == 0) return;   // the list and the label stay as they were
    view.OutDeviceList.clear();
    for (int i = 0; i < count && static_cast<std::size_t>(i) < MidiOutDevices.size(); ++i) {
        const std::string name = OutDeviceName(MidiOutDevices[static_cast<std::size_t>(i)].productName);
        view.OutDeviceList.push_back(name);
        if (i == 0) view.LbCurrentOutDevice = name;
    }
    // Matching is by name, so devices sharing the first one's name are all marked.
    view.OutDeviceSelected.assign(view.OutDeviceList.size(), false);
    for (std::size_t i = 0; i < view.OutDeviceList.size(); ++i)
        view.OutDeviceSelected[i] = view.OutDeviceList[i] == view.LbCurrentOutDevice;
}

void MidiSettingsMidiOptionClick(MidiSettingsView& view, int index, bool checked) {
    if (index != 0) return;
    view.ctlMidiOption0 = checked;
    ResetOnStop = checked ? kTrue : kFalse;
    SaveSetting("Options", "reset_on_stop", TrueFalse(checked));
}

void MidiSettingsGmOptionClick(MidiSettingsView& view, int index, bool checked) {
    if (index < 0 || index > 3) return;
    const auto at = static_cast<std::size_t>(index);
    view.ctlGmPlaybackOptions[at] = checked;
    *GmOptions()[at].flag = checked ? kTrue : kFalse;
    SaveSetting("Options", GmOptions()[at].key, TrueFalse(checked));
    if (!view.loading) RebuildPlaybackAfterOptions(false);
}

void MidiSettingsMapOptionClick(MidiSettingsView& view, int index) {
    if (index < 0 || index > 1) return;
    // The pair is exclusive, so at most one branch below runs; choosing the mapping already in
    // force saves and rebuilds nothing.
    view.ctlMapOption = {index == 0, index == 1};
    if (view.ctlMapOption[0] && DeviceMap != 1) {
        DeviceMap = 1;
        SaveSetting("Options", "devicemap", "True");
        if (!view.loading) RebuildPlaybackAfterOptions(false);
    }
    if (view.ctlMapOption[1] && DeviceMap != 0) {
        DeviceMap = 0;
        SaveSetting("Options", "devicemap", "False");
        if (!view.loading) RebuildPlaybackAfterOptions(true);
    }
}

void MidiSettingsSetMidiOutClick() { ShowMessage(64, kNoControlPanelText); }

void RebuildPlaybackAfterOptions(bool variantB) {
    if (CurrentPage != 3) {
        NewMidifile();
        return;
    }
    // Calling an empty std::function throws, hence the test.
    auto newSong = [] {
        if (SongToStylePlay.NewSongMidifile) SongToStylePlay.NewSongMidifile();
    };
    // While a part plays alone, the variant decides whether the new file is made before or after
    // the stop; the song is rewritten last either way. Otherwise the stop comes first and the song
    // precedes NewMidifile.
    if (SongToStylePlay.mPartPlay && IsPlaying) {
        if (!variantB) {
            NewMidifile();
            F_MCIControl.midi_stop(true);
        } else {
            F_MCIControl.midi_stop(true);
            NewMidifile();
        }
        newSong();
    } else {
        F_MCIControl.midi_stop(true);
        newSong();
        NewMidifile();
    }
}

}  // namespace qv
