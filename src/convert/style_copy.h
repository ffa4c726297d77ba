// The copy of one converted work-buffer part into one part of the style buffer: the
// source chord group chosen for every destination chord group (a missing group filled
// from another one, pitched notes moved onto the missing group's chord tones), the first
// controller values and program of each track taken into its header, the events the
// destination cannot hold dropped, and each maker's track settings and parameter tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/track_params.h"
#include "model/buffers.h"

namespace qv {

// The state of one copy that the completion steps read.
struct StyleCopyState {
    std::uint8_t partIndex = 0;         // style-buffer part (destination part + bank offset)
    std::uint8_t sourceModel = 0;
    std::uint8_t sourcePart = 0;        // work-buffer part that feeds it
    bool midiFile = false;
    std::uint8_t chordGroup = 0;        // destination chord group k
    std::uint8_t track = 0;             // track t within the chord group
    std::uint8_t sourceChordGroup = 0;
    // Still waiting for the first controller of its kind.
    bool volumePending = true;
    bool panPending = true;
    bool expressionPending = true;
    bool chorusPending = true;
    bool reverbPending = true;
    bool resonancePending = true;
    bool brightnessPending = true;
    bool noteSeen = false;
    std::int32_t storedEvents = 0;      // events stored for the track
    std::vector<std::uint8_t> rolandHeader;   // copy of the Roland style header (4,097 bytes)
    TrackParaRecord paras;
};

// Copies the work-buffer part that PartAssignment names for partIndex into style part
// partIndex. A failure (an index outside its table, a track of more than 4,097 kept
// events, a value that its field cannot hold, no destination parts) ends the copy at
// once with one line in the error log ("CopyTmpDataToStyleData, File: " and the current
// file name) and answers false; the tracks stored until then stay.
// The chord groups a copy fills, from group 0 on: major, minor and seventh. A MIDI file of
// style parts (the program's own export) holds every chord group of the destination, the
// eight of a Wersi Pegasus too, and every one of them comes back.
int CopiedChordGroups(std::uint8_t sourceModel);

bool CopyTmpDataToStyleData(std::uint8_t partIndex, std::int16_t& midiFile, std::uint8_t& sourceModel);

// The per-maker completion steps the copy runs after each track, each chord group and
// the part. They report a failure by answering false, with the reason in `why`.
bool CompleteCopiedTrack(StyleCopyState& state, std::string& why);
bool CompleteCopiedChordGroup(StyleCopyState& state, std::string& why);
bool CompleteCopiedPart(StyleCopyState& state, std::string& why);

}  // namespace qv
