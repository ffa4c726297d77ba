#include "common/midi_out_devices.h"

#include <cstddef>

#include "common/message_box.h"

namespace qv {

std::vector<MidiOutCaps> MidiOutDevices;

namespace {
// The count is a byte: a platform reporting more devices has the rest left out, so the
// count and the table always agree.
constexpr std::size_t kMaxDevices = 255;
}  // namespace

std::uint8_t ListMidiOutDevices(bool warnIfNone) {
    std::vector<MidiOutCaps> devices = Host().midiOut->ListDevices();
    if (devices.empty()) {
        if (warnIfNone) ShowMessage(48, "No midi out devices available!");
        return 0;
    }
    if (devices.size() > kMaxDevices) devices.resize(kMaxDevices);
    devices.emplace_back();
    MidiOutDevices = std::move(devices);
    return static_cast<std::uint8_t>(MidiOutDevices.size() - 1);
}

void ResetMidiOutDevices() { MidiOutDevices.clear(); }

}  // namespace qv
