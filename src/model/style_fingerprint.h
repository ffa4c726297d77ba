// Whether the style in memory has changed since it was last loaded or saved: a fingerprint
// of what the style holds (every track's events and settings, the name and the tempo) is
// kept at each load and save and compared when the style is about to be replaced.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// The fingerprint of the style in memory.
std::uint64_t StyleFingerprint();
// Keeps the fingerprint of the style as it is now (after a load or a save).
void KeepStyleFingerprint();
// True when the style differs from the one last kept.
bool StyleChangedSinceKept();
// How many times a fingerprint was kept: a keep (a load or a save) tells those who note
// changes of their own that what they noted before it is saved or replaced.
std::uint32_t StyleKeepCount();
// The style counts as changed until the next keep, whatever it holds (a bank whose other
// slots hold changes not saved, while the slot in memory reads as saved).
void ForgetStyleFingerprint();
// Keeps the fingerprint of the style as the model's empty template left it (after a
// template load), and whether the style in memory still is that template: a style loaded,
// converted, edited or saved under another name is not.
void KeepEmptyTemplateFingerprint();
bool StyleIsTheEmptyTemplate();

// A fingerprint of other data: start with kFingerprintStart and mix in each piece.
inline constexpr std::uint64_t kFingerprintStart = 14695981039346656037ull;
void MixIntoFingerprint(std::uint64_t& hash, const void* data, std::size_t size);

}  // namespace qv
