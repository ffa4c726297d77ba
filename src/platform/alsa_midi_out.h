// The MIDI output devices of this computer: the built-in FluidSynth synthesizer the program
// plays through, then the ports of the ALSA sequencer that take MIDI.
#pragma once

#include <string>
#include <vector>

#include "common/platform.h"

namespace qv {

// The name of the built-in synthesizer, first in every list.
inline constexpr const char* kFluidSynthDeviceName = "FluidSynth (General MIDI)";

class AlsaMidiOut : public MidiOutEnumerator {
public:
    // Without an ALSA sequencer (no /dev/snd/seq, say) the list is the synthesizer alone.
    std::vector<MidiOutCaps> ListDevices() override;
};

// One writable ALSA sequencer port as the enumeration found it.
struct AlsaPortInfo {
    int client = 0;
    std::string clientName;
    int clientPorts = 1;        // writable ports of the same client
    int port = 0;
    std::string portName;
    unsigned int type = 0;      // SND_SEQ_PORT_TYPE_ bits
    int synthVoices = 0;
};

// The record the device list shows for the port.
MidiOutCaps AlsaPortCaps(const AlsaPortInfo& info);

// Cuts a device name to the 31 characters its record holds, in the program's code page.
std::string MidiDeviceName(const std::string& utf8Name);

}  // namespace qv
