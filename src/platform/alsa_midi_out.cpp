/*
 * Builds the list of MIDI output devices, with FluidSynth's record first and the writable ALSA
 * sequencer ports of other clients behind it. AddAlsaPorts opens a short-lived sequencer client,
 * walks the clients and their ports, and gathers each client's ports before turning them into
 * records, because a port's displayed name depends on how many its client has. AlsaPortCaps does
 * that conversion from plain data and needs no open sequencer. If the sequencer cannot be opened,
 * nothing is appended and the list is still valid.
 */
#include "platform/alsa_midi_out.h"

#include <QByteArray>
#include <QString>
#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <algorithm>
#include <string>

#include "platform/windows1252.h"

namespace qv {
namespace {

// Values of the record's fields as Windows names them.
constexpr std::uint16_t kUnmapped = 0xFFFF;        // maker or product not registered
constexpr std::uint16_t kTechnologyPort = 1;
constexpr std::uint16_t kTechnologySynth = 2;
constexpr std::uint16_t kTechnologySoftwareSynth = 7;
// One bit for each of the 16 MIDI channels.
constexpr std::uint16_t kAllChannels = 0xFFFF;
constexpr std::uint16_t kFluidSynthPolyphony = 256;   // FluidSynth's default
constexpr std::size_t kNameLength = 31;

// Packs the major number into the high byte and the minor into the low one: 2.3 becomes 0x0203.
// Each is cut to 8 bits so that neither spills into the other.
std::uint32_t Version(int major, int minor) {
    return static_cast<std::uint32_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

// Asks the library only for its version; no synthesizer is created, so the polyphony is the
// constant above and not a value read back from settings.
MidiOutCaps FluidSynthDevice() {
    int major = 0, minor = 0, micro = 0;
    fluid_version(&major, &minor, &micro);
    MidiOutCaps caps;
    caps.manufacturerId = kUnmapped;
    caps.productId = kUnmapped;
    caps.driverVersion = Version(major, minor);
    caps.productName = MidiDeviceName(kFluidSynthDeviceName);
    caps.technology = kTechnologySoftwareSynth;
    caps.voices = kFluidSynthPolyphony;
    caps.notes = kFluidSynthPolyphony;
    caps.channelMask = kAllChannels;
    return caps;
}

// ALSA reports a missing sequencer device on stderr; the list just goes without it.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The synthesizer bits decide first: a port marked only as software or application is still a
// plain port. With a synthesizer bit set, either of those two marks makes it a software
// synthesizer.
std::uint16_t TechnologyOf(unsigned int type) {
    const unsigned int synth = SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER |
                               SND_SEQ_PORT_TYPE_DIRECT_SAMPLE | SND_SEQ_PORT_TYPE_SAMPLE;
    if ((type & synth) == 0) return kTechnologyPort;
    return (type & (SND_SEQ_PORT_TYPE_SOFTWARE | SND_SEQ_PORT_TYPE_APPLICATION)) != 0 ? kTechnologySoftwareSynth
                                                                                      : kTechnologySynth;
}

void AddAlsaPorts(std::vector<MidiOutCaps>& devices) {
    snd_lib_error_set_handler(&QuietAlsaError);
    snd_seq_t* seq = nullptr;
    const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0);
    // The handler is global to the ALSA library, so the default is restored at once, before the
    // early return, and later errors are reported as usual.
    snd_lib_error_set_handler(nullptr);
    if (opened < 0 || seq == nullptr) return;
    // This enumeration is itself a sequencer client by now and has to leave itself out of the
    // list.
    const int self = snd_seq_client_id(seq);

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_malloc(&client);
    snd_seq_port_info_malloc(&port);
    if (client != nullptr && port != nullptr) {
        // The query moves on to the next higher id, so -1 makes it start at client 0. The port
        // walk below starts the same way, afresh for each client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
            // The ports are held back until the client's walk is over, since only then is the
            // clientPorts value known that AlsaPortCaps needs.
            std::vector<AlsaPortInfo> ports;
            const char* clientName = snd_seq_client_info_get_name(client);
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0) {
                const unsigned int caps = snd_seq_port_info_get_capability(port);
                const unsigned int wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
                // Both bits are required: a port that can be written to but does not accept
                // subscriptions is skipped, as is one that asks not to be exported.
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
                const char* name = snd_seq_port_info_get_name(port);
                AlsaPortInfo info;
                info.client = id;
                info.clientName = clientName != nullptr ? clientName : "";
                info.port = snd_seq_port_info_get_port(port);
                // The name is copied into the record because the next query reuses the port info
                // it belongs to.
                info.portName = name != nullptr ? name : "";
                info.type = snd_seq_port_info_get_type(port);
                info.synthVoices = snd_seq_port_info_get_synth_voices(port);
                ports.push_back(std::move(info));
            }
            for (AlsaPortInfo& info : ports) {
                info.clientPorts = static_cast<int>(ports.size());
                devices.push_back(AlsaPortCaps(info));
            }
        }
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
    snd_seq_close(seq);
}

}  // namespace

// The cut comes after the conversion, so the limit counts characters of the single-byte code page.
// Cutting the UTF-8 text first could split a character such as "é", which takes two bytes there.
std::string MidiDeviceName(const std::string& utf8Name) {
    std::string name = ToWindows1252(QString::fromUtf8(QByteArray(utf8Name.data(),
                                                                  static_cast<qsizetype>(utf8Name.size()))));
    if (name.size() > kNameLength) name.resize(kNameLength);
    return name;
}

// Client 20, port 1 gets the product id 20 * 256 + 1 = 5121.
MidiOutCaps AlsaPortCaps(const AlsaPortInfo& info) {
    MidiOutCaps caps;
    caps.manufacturerId = kUnmapped;
    // The port's sequencer address: client in the high byte, port in the low byte.
    caps.productId = static_cast<std::uint16_t>(((info.client & 0xFF) << 8) | (info.port & 0xFF));
    // These macros come from the ALSA headers, so this is the version the program was built
    // against, not that of the library loaded at run time.
    caps.driverVersion = Version(SND_LIB_MAJOR, SND_LIB_MINOR);
    // A client with one port is known by its own name ("TiMidity"); the ports of a client
    // with several carry the device in their names ("UM-ONE MIDI 1").
    const bool byClient = info.clientPorts <= 1 && !info.clientName.empty();
    // Each name stands in for the other when the preferred one is empty: a lone port of an unnamed
    // client shows the port's name, and an unnamed port shows its client's.
    caps.productName = MidiDeviceName(byClient || info.portName.empty() ? info.clientName : info.portName);
    caps.technology = TechnologyOf(info.type);
    // The count is capped at 65535 before the cast, which would otherwise wrap 65536 to 0. A plain
    // port keeps the record's default, and notes below follows voices in either case.
    if (caps.technology != kTechnologyPort && info.synthVoices > 0)
        caps.voices = static_cast<std::uint16_t>(std::min(info.synthVoices, 0xFFFF));
    caps.notes = caps.voices;
    caps.channelMask = kAllChannels;
    return caps;
}

std::vector<MidiOutCaps> AlsaMidiOut::ListDevices() {
    std::vector<MidiOutCaps> devices{FluidSynthDevice()};
    AddAlsaPorts(devices);
    return devices;
}

}  // namespace qv
