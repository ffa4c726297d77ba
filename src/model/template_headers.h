// The track headers of the destination model's empty template, as its load left them. A
// conversion starts every destination part it writes from them, so that nothing of the style
// that was in memory before (another style converted, a style loaded or edited) stays in the
// settings of a track the conversion leaves open: a conversion gives the same style whatever
// ran before it.
#pragma once

#include <cstdint>

namespace qv {

// Keeps the headers of the style in memory as the empty template's (after a template load).
void KeepEmptyTemplateHeaders();
// Gives every track of the style part the settings the empty template's track of its place
// has: sound, bank, levels, type and model parameters (its events and length stay as they
// are). A place the template does not have gets the default header.
void ResetPartHeadersToEmptyTemplate(std::uint8_t part);
// Forgets the kept headers.
void ResetTemplateHeadersState();

}  // namespace qv
