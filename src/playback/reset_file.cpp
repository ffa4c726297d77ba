/*
 * Builds a one-track MIDI file in memory that silences all sixteen channels and resets their main
 * controllers. The track length is written as zero first and filled in once the events are
 * complete.
 */
#include "playback/reset_file.h"

#include "midifile/track_writer.h"

namespace qv {

std::vector<std::uint8_t> BuildResetMidiFile() {
    MidiImage image;
    std::int32_t position = 0;
    for (const std::uint8_t b : {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0xC0,
                                 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00})
        PutImageByte(image, position, b);
    const std::int32_t bodyStart = position;
    const auto event = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        // Every event has delta time 0, so all of them fall at the start.
        WriteDeltaTime(image, position, 0);
        PutImageByte(image, position, status);
        PutImageByte(image, position, data1);
        PutImageByte(image, position, data2);
    };
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const auto control = static_cast<std::uint8_t>(0xB0 | channel);
        event(control, 123, 0);   // All Notes Off
        event(control, 120, 0);   // All Sound Off
        event(control, 121, 0);   // Reset All Controllers
        event(control, 7, 100);   // volume
        event(control, 10, 64);   // pan centre
        event(control, 11, 127);  // expression
        event(static_cast<std::uint8_t>(0xE0 | channel), 0x00, 0x40);   // pitch bend centre
    }
    WriteDeltaTime(image, position, 0);
    for (const std::uint8_t b : {0xFF, 0x2F, 0x00}) PutImageByte(image, position, b);
    const std::int32_t length = position - bodyStart;
    // Fills the four length bytes before the body, highest byte first: 16 channels of 7 four-byte
    // events plus 4 closing bytes make 452, stored as 00 00 01 C4.
    for (int i = 0; i < 4; ++i)
        image[static_cast<std::size_t>(bodyStart - 4 + i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    image.resize(static_cast<std::size_t>(position));
    return image;
}

}  // namespace qv
