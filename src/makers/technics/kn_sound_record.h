// User-sound records between the KN models' sound memories, and the default user sound that
// a converted record is laid on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The default user sound in the destination's record form (bytes 0-470).
extern std::vector<std::uint8_t> DefaultSoundRecord;

// The program and bank of one KN2000 layer in the KN3000 numbering (both replaced), the layer's
// level (21 bytes after `at`) rescaled for the sound; returns bank x 256 + program.
std::int32_t MapKn2000LayerSoundToKn3000(std::uint8_t& program, std::uint8_t& bank, std::vector<std::uint8_t>& destination,
                                         std::size_t at);
// One 144-byte KN2000 record at `s` into the 470-byte record at `d`; false (nothing written)
// when either record does not fit its array. Values beyond a byte are limited to 0-255.
bool ConvertKn2000SoundToKn3000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d);

// The KN800 record at `s` (48 bytes) as the KN1000 record at `d` (64 bytes), and the KN1000
// record as the KN2000 record (144 bytes); false (nothing written) when a record does not fit.
bool ConvertKn800SoundToKn1000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                               std::size_t d);
bool ConvertKn1000SoundToKn2000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d);
// The KN1000 layer wave (wave, layer 0-2, the flags byte) as high byte and low byte of the
// KN2000 layer; the wave byte may be replaced.
std::int32_t MapKn1000LayerWave(std::uint8_t& wave, int layer, std::uint8_t flags);
std::uint8_t ScaleKn800Value(std::int32_t a);
// The KN1500 record at `s` (289 bytes) onto the 470-byte record at `d`: only the bytes the
// KN1500 has are written, the rest of the destination record stays (the caller lays the
// default sound there first). False (nothing written) when a record does not fit.
bool ConvertKn1500SoundToKn3000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d);

// The program and bank of one 470-byte-form layer in the KN2000 numbering (both replaced), the
// layer's level (4 bytes after `at`) rescaled for the sound; returns bank x 256 + program.
std::int32_t MapKn3000LayerSoundToKn2000(std::uint8_t& program, std::uint8_t& bank, std::vector<std::uint8_t>& destination,
                                         std::size_t at);
// One 470-byte record at `s` down to the KN2000 record (144 bytes) at `d`; bytes 142 and 143
// of the destination stay. The source record is changed (a fourth layer moved into a free
// slot, mapped bytes replaced): pass a scratch copy. Values that would not fit their field are
// limited to it. False (nothing written) when either record does not fit its array.
bool ConvertKn3000SoundToKn2000(std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d);

// The program and bank of one KN2000 layer in the KN1000 numbering (both replaced); returns
// bank x 256 + program. A bank of 128 or more that no row places keeps its pair.
std::int32_t MapKn2000LayerSoundToKn1000(std::uint8_t& program, std::uint8_t& bank);
// One KN2000 record at `s` (144 bytes) down to the KN1000 record (64 bytes) at `d`. The layer
// sounds of the source are replaced: pass a scratch copy. False (nothing written) when either
// record does not fit its array.
bool ConvertKn2000SoundToKn1000(std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d);

// Reads the default sound file (one KN2000 record) and brings it into the destination's form
// (KN3000, KN1500, KN5000: the 470-byte record; other destinations keep the KN2000 record).
// Nothing happens when the file cannot be read.
void LoadDefaultSoundRecord(const std::string& path);
// The default sound file of the template set, written by our own code.
std::vector<std::uint8_t> BuildDefaultKnSoundFile();

}  // namespace qv
