// Applying the current reference map to the style in memory: every sound, kit and drum note
// of the style is measured as a map is built, and its velocities, level controllers and
// track-header levels are moved along a line that carries the style's average onto the
// map's average and its spread onto the map's spread, the stretch capped by
// MaxExpandFactors.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/refmap_state.h"

namespace qv {

// Kinds without data again: min 127, max 0, counts, sums and averages 0; the key and the
// spare bytes stay.
void ResetRefElement(RefMapElement& x);
// Adds every kind that x holds data for to t: counts and sums add, the range widens.
void AddRefElement(RefMapElement& t, const RefMapElement& x);
void ComputeRefAverages(RefMapElement& x);
// The drum group (0 to 11) of a GS drum note: notes that sound alike share a group.
int GetDrumGroup(int note);

// The up and down factors of each kind (RefValueKind order) for style element e and
// reference r: 1 where either lacks data or the style has no spread on that side, capped
// at the kind's MaxExpandFactors entry.
struct ExpandFactors {
    std::array<float, kRefValueKinds> up{1, 1, 1, 1, 1};
    std::array<float, kRefValueKinds> down{1, 1, 1, 1, 1};
};
ExpandFactors GetExpandFactors(const RefMapElement& e, const RefMapElement& r);

// The MaxExpandFactors entry of a kind (that array runs velocity, volume, expression,
// reverb, chorus).
float MaxExpandFactorOf(std::size_t kind);

// A value moved from the style's statistics e onto the map's r with the factors of kind k:
// raised to the style's minimum first, then up or down from the style's average. Rounded
// halves to even; no limits applied.
double MapRefValue(int value, const RefMapElement& e, const RefMapElement& r, const ExpandFactors& f, std::size_t k);

// Applies the current map (does nothing without a name or without elements). mode "":
// every part, every value; "From Conversion": only the first bank's parts; "From Dest":
// header levels only. Every result lies in 0..127 (velocities 1..127); note numbers, both
// note-length words, program changes and every other event come back as they were.
void ApplyReferenceMap(const std::string& mode = std::string());

}  // namespace qv
