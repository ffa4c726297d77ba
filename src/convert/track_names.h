// Labels of the track slots and chord groups of a style part, per model.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The label of a track slot ("DRUMS", "BASS", ...); the empty text for a slot beyond the
// model's list or a model without track labels.
std::string GetTrackName(std::uint8_t model, std::uint8_t track);

// The label of a chord group ("Maj", "Minor", "7th", ...); the empty text beyond the list.
std::string GetChordTypeName(std::uint8_t model, std::uint8_t chordGroup);

// The same label as a window shows it: the major, minor and seventh groups that most models
// share ("Maj", "Minor", "7th", and the SFF "(sim.)" forms) in the user's language, from
// program text record 248; a keyboard's own labels (CV1, Ma7, ...) as they are. Files and
// reports keep GetChordTypeName.
inline constexpr int kChordGroupCaptions = 248;
std::string GetChordTypeCaption(std::uint8_t model, std::uint8_t chordGroup);

}  // namespace qv
