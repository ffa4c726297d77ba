// The Technics sound, drum-kit and drum-note tables and the translations built on them:
// a sound or kit of one KN model to the nearest one of another model or to the GS form, a
// Technics drum note to its GS note, and memory sounds to the presets they are built on.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// The destination code of the GS form (program plus bank-select variation).
inline constexpr std::uint8_t kKnGsForm = 16;

// Bit m: KN model m (bit 0 KN800 ... bit 5 KN5000).
using KnModelMask = std::uint8_t;
inline constexpr bool KnMaskHas(KnModelMask mask, std::uint8_t model) { return model <= 5 && ((mask >> model) & 1) != 0; }

// One row of the sound table: the KN program and bank, the models on which they name this
// sound, the sound to try on the other models, and the GS equivalent as GS bank x 128 +
// GS program + 1. The end row holds 999 throughout.
struct TechnicsSoundRow {
    std::int16_t program;
    std::int16_t bank;
    std::int16_t mask;
    std::int16_t fallbackProgram;
    std::int16_t fallbackBank;
    std::int16_t gs;
};
inline constexpr std::size_t kTechnicsSoundRows = 412;
extern const std::array<TechnicsSoundRow, kTechnicsSoundRows> TechnicsSoundTable;

// The sound of sourceModel (bank x 256 + program; 32768 and above: a memory sound) as the
// number of the nearest sound of destinationModel (0-5), or for destination 16 as GS bank x
// 256 + GS program with octaveShift set to 0 or 12 (the semitones the caller raises the
// notes of the sound by). A memory sound of a KN800 or KN1000 source is lowered in place to
// the newer models' numbering. Never fails: a sound no search resolves gives 0.
std::int32_t TranslateTechnicsSound(std::int32_t& sound, std::uint8_t sourceModel, std::uint8_t destinationModel,
                                    std::int16_t& octaveShift);

// ---- Drum kits and drum notes (kn_drums.cpp)

struct TechnicsKitRow {
    std::int16_t kit;
    std::int16_t mask;
    std::int16_t fallbackKit;
    std::int16_t gsPlusOne;
};
extern const std::array<TechnicsKitRow, 18> TechnicsKitTable;
// The GS drum note of each Technics drum note 14 to 127; 127: none.
extern const std::array<std::uint8_t, 114> TechnicsDrumNoteTable;

// MapTechnicsKit (technics.h) takes a kit number (bank x 256 + kit) to the destination
// model's kit, or to the GS kit program for destination 16.
// The GS drum note of a Technics drum note played in GS kit gsKit (-1: none yet).
std::uint8_t MapTechnicsDrumNote(std::uint8_t note, std::int16_t gsKit);

// ---- Memory sounds and sound lookup (kn_sound_table_memory.cpp)

// The preset a memory sound is built on, for the places that cannot carry a memory sound:
// sound is the memory sound number (0-39) on entry and the replacement KN program on return.
// flags 0 lets two drum presets leave a kit hint; useImportCopy reads the import's copy of
// the sound memory (KnSoundMemoryTail) instead of SoundMemoryBuffer.
std::uint8_t MapTechnicsMemorySound(std::uint8_t& sound, std::uint16_t flags, bool useImportCopy = false);
// The KN3000 drum kit that a drum preset of a memory sound matches; the first one met wins
// (written only while it is 0). The sound-memory loader clears it.
extern std::uint8_t MemorySoundKitHint;
// The bytes of the sound memory file the Technics import keeps (indexes 0-10880).
inline constexpr std::size_t kKnSoundMemoryTailBytes = 10881;
extern std::array<std::uint8_t, kKnSoundMemoryTailBytes> KnSoundMemoryTail;
// Whether style track (part, chord group x TracksPerChord + track) holds more than its end marker.
bool StyleTrackHasEvents(std::uint8_t part, std::uint8_t slot);

}  // namespace qv
