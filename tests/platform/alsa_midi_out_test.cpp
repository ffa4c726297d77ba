/*
 * Checks how ALSA sequencer ports turn into MIDI output device records. Two tests list whatever
 * the machine offers, so past the synthesizer at index 0 they assert only what must hold for each
 * entry. The other two pass fixed inputs to AlsaPortCaps and MidiDeviceName, so their results
 * don't depend on the machine's ports.
 */
#include "platform/alsa_midi_out.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/midi_out_devices.h"

namespace qv {
namespace {

TEST(AlsaMidiOut, TheSynthesizerComesFirst) {
    AlsaMidiOut alsa;
    const std::vector<MidiOutCaps> devices = alsa.ListDevices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].productName, "FluidSynth (General MIDI)");
    EXPECT_EQ(devices[0].technology, 7);
    EXPECT_EQ(devices[0].channelMask, 0xFFFF);
    EXPECT_GT(devices[0].voices, 0);
    for (const MidiOutCaps& device : devices) {
        SCOPED_TRACE(device.productName);
        EXPECT_FALSE(device.productName.empty());
        EXPECT_LE(device.productName.size(), 31u);
        // The table of port records below shows when each value arises: 1 for a plain port, 2 for
        // a hardware synthesizer, 7 for a software one.
        EXPECT_TRUE(device.technology == 1 || device.technology == 2 || device.technology == 7);
    }
}

TEST(AlsaMidiOut, FillsTheDeviceTableThroughThePlatform) {
    ResetFakePlatform();
    ResetMidiOutDevices();
    AlsaMidiOut alsa;
    Platform platform;
    platform.midiOut = &alsa;
    InstallPlatform(platform);
    const std::uint8_t count = ListMidiOutDevices();
    // Must come before the asserts: a failed ASSERT returns at once, and the host would keep a
    // pointer to the local alsa after its destruction.
    ResetFakePlatform();
    ASSERT_GE(count, 1);
    // The table holds one entry more than the count, a closing record with an empty name at index
    // count.
    ASSERT_EQ(MidiOutDevices.size(), count + 1u);
    EXPECT_EQ(MidiOutDevices[0].productName, "FluidSynth (General MIDI)");
    EXPECT_EQ(MidiOutDevices[count].productName, "");
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// The product id is the client number times 256 plus the port: client 24, port 1 gives 0x1801. A
// client with one port goes by its client name, or by the port name if that is empty; with several
// ports, the port name tells them apart.
TEST(AlsaMidiOut, PortRecordsByKindAndName) {
    const struct {
        const char* what;
        AlsaPortInfo info;
        const char* name;
        std::uint16_t technology;
        std::uint16_t voices;
        std::uint16_t productId;
    } cases[] = {
        {"hardware port, one per client",
         {20, "UM-ONE", 1, 0, "UM-ONE MIDI 1", SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE, 0},
         "UM-ONE", 1, 0, 0x1400},
        {"second port of a two-port interface",
         {24, "MIDISPORT 2x2", 2, 1, "MIDISPORT 2x2 MIDI 2", SND_SEQ_PORT_TYPE_MIDI_GENERIC, 0},
         "MIDISPORT 2x2 MIDI 2", 1, 0, 0x1801},
        {"software synthesizer",
         {128, "TiMidity", 1, 0, "TiMidity port 0",
          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_APPLICATION, 32},
         "TiMidity", 7, 32, 0x8000},
        {"hardware synthesizer",
         {17, "Emu10k1 WaveTable", 4, 3, "Emu10k1 Port 3",
          SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_HARDWARE, 64},
         "Emu10k1 Port 3", 2, 64, 0x1103},
        {"a port has no voices to report",
         {14, "Midi Through", 1, 0, "Midi Through Port-0", SND_SEQ_PORT_TYPE_MIDI_GENERIC, 16},
         "Midi Through", 1, 0, 0x0E00},
        {"client without a name",
         {30, "", 1, 0, "Out", SND_SEQ_PORT_TYPE_MIDI_GENERIC, 0},
         "Out", 1, 0, 0x1E00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MidiOutCaps caps = AlsaPortCaps(c.info);
        EXPECT_EQ(caps.productName, c.name);
        EXPECT_EQ(caps.technology, c.technology);
        EXPECT_EQ(caps.voices, c.voices);
        EXPECT_EQ(caps.notes, c.voices);
        EXPECT_EQ(caps.productId, c.productId);
        EXPECT_EQ(caps.channelMask, 0xFFFF);
    }
}

// The limit of 31 counts converted bytes. In the last case 30 letters and two accented ones take
// 34 bytes in UTF-8 but 32 once converted, so just one is dropped; cutting the UTF-8 at 31 would
// split a character.
TEST(AlsaMidiOut, DeviceNamesAreCutAndInTheProgramsCodePage) {
    const struct { const char* what; std::string utf8; std::string name; } cases[] = {
        {"short", "TiMidity", "TiMidity"},
        {"31 kept", "1234567890123456789012345678901", "1234567890123456789012345678901"},
        {"32 cut", "12345678901234567890123456789012", "1234567890123456789012345678901"},
        {"Latin-1", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xfc\xdf" "e"},
        {"euro sign", "\xe2\x82\xac" "5", "\x80" "5"},
        {"outside the code page", "\xe6\x97\xa5 port", "? port"},
        {"cut after conversion", std::string(30, 'x') + "\xc3\xa9\xc3\xa9", std::string(30, 'x') + "\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MidiDeviceName(c.utf8), c.name);
    }
}

}  // namespace
}  // namespace qv
