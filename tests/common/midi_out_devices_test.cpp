/*
 * Checks how ListMidiOutDevices copies the fake's devices into the global table MidiOutDevices and
 * returns their number. The table ends in one blank record, so it is one longer than the count.
 * With no device the call returns 0, leaves the table as it was and opens a warning box unless its
 * argument is false.
 */
#include "common/midi_out_devices.h"

#include <gtest/gtest.h>

#include "common/fake_platform.h"

namespace qv {
namespace {

MidiOutCaps Device(const std::string& name, std::uint16_t technology) {
    MidiOutCaps caps;
    caps.manufacturerId = 1;
    caps.productId = 102;
    caps.driverVersion = 0x0105;
    caps.productName = name;
    caps.technology = technology;
    caps.voices = 32;
    caps.notes = 64;
    caps.channelMask = 0xFFFF;
    caps.support = 1;
    return caps;
}

class MidiOutDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        // The table is global and keeps its records through a call that finds nothing, so each
        // test needs it emptied first.
        ResetMidiOutDevices();
    }
};

TEST_F(MidiOutDevicesTest, TwoDevicesFillTwoRecordsAndAnEmptyOne) {
    Fake().midiOut.devices = {Device("Soft Synth", 7), Device("USB MIDI Port", 1)};
    EXPECT_EQ(ListMidiOutDevices(), 2);
    ASSERT_EQ(MidiOutDevices.size(), 3u);
    EXPECT_EQ(MidiOutDevices[0].productName, "Soft Synth");
    EXPECT_EQ(MidiOutDevices[0].technology, 7);
    EXPECT_EQ(MidiOutDevices[1].productName, "USB MIDI Port");
    EXPECT_EQ(MidiOutDevices[1].technology, 1);
    EXPECT_EQ(MidiOutDevices[1].driverVersion, 0x0105u);
    EXPECT_EQ(MidiOutDevices[1].notes, 64);
    EXPECT_EQ(MidiOutDevices[2].productName, "");
    EXPECT_EQ(MidiOutDevices[2].technology, 0);
    EXPECT_EQ(MidiOutDevices[2].channelMask, 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    // A second call with fewer devices shrinks the table again.
    Fake().midiOut.devices = {Device("Only One", 2)};
    EXPECT_EQ(ListMidiOutDevices(false), 1);
    ASSERT_EQ(MidiOutDevices.size(), 2u);
    EXPECT_EQ(MidiOutDevices[0].productName, "Only One");
}

TEST_F(MidiOutDevicesTest, NoDeviceWarnsAtEveryCallAndKeepsTheTable) {
    Fake().midiOut.devices = {Device("Earlier", 1)};
    ASSERT_EQ(ListMidiOutDevices(), 1);
    Fake().midiOut.devices.clear();
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(ListMidiOutDevices(), 0);
        // The fake is not reset between the calls, so its list grows by one box a call; a warning
        // given just once would fail in the second round.
        ASSERT_EQ(Fake().dialogs.messages.size(), static_cast<std::size_t>(call));
        EXPECT_EQ(Fake().dialogs.messages.back().text, "No midi out devices available!");
        EXPECT_EQ(Fake().dialogs.messages.back().buttons.size(), 1u);
    }
    ASSERT_EQ(MidiOutDevices.size(), 2u);
    EXPECT_EQ(MidiOutDevices[0].productName, "Earlier");
}

TEST_F(MidiOutDevicesTest, QuietCallFromAPaintOpensNoBox) {
    EXPECT_EQ(ListMidiOutDevices(false), 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // Empty altogether, without even the blank end record, because a call that finds no device
    // does not touch the table.
    EXPECT_TRUE(MidiOutDevices.empty());
}

TEST_F(MidiOutDevicesTest, CountNeverPassesAByte) {
    // Cut down to a byte, 300 would become 300 - 256 = 44. The count is held at 255 instead, and
    // the blank record makes 256.
    Fake().midiOut.devices.assign(300, Device("Port", 1));
    EXPECT_EQ(ListMidiOutDevices(), 255);
    EXPECT_EQ(MidiOutDevices.size(), 256u);
    EXPECT_EQ(MidiOutDevices.back().productName, "");
}

}  // namespace
}  // namespace qv
