// State of the conversion engine: the part assignment and the source's part-role lists,
// the running track parameters of the Technics coders, the destination's ROM sound list,
// and the services of other subsystems that the engine calls back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/track_params.h"
#include "state/program_state.h"
#include "state/refmap_state.h"
#include "common/sound_lists.h"
#include "model/records.h"

namespace qv {

// Destination part (0 to 32) -> source part that feeds it, 99 = none.
inline constexpr std::size_t kPartAssignmentSize = 33;
extern std::array<std::uint8_t, kPartAssignmentSize> PartAssignment;

// The source's part-role lists (entries counted from 1, 99 = none) and counts (mains,
// intros, fills, endings), set when the user chooses the source model.
extern PartRoleList SourceMainParts;
extern PartRoleList SourceIntroParts;
extern PartRoleList SourceFillParts;
extern PartRoleList SourceEndingParts;
extern std::array<std::uint8_t, 4> SourcePartRoleCounts;

// The running parameter values of the Technics composer decoder, coder and writer.
extern TrackParaRecord CurrentTrackParas;

// The destination's ROM sound list, one line per sound: program in columns 1-3, bank or
// bank LSB in 5-7, bank MSB in 9-11, then the name. Filled by the destination's module.
extern std::vector<std::string> SoundList;

// ---- State of neighbouring subsystems that the engine reads. Each belongs to the
// subsystem named beside it and is defined here only until that subsystem carries it.
extern bool IsPlaying;                                   // playback
// ---- end of the neighbouring state

// ---- State of neighbours that the conversion pipeline and the copy into the style buffer
// read or write; defined here until the subsystem named beside each carries it.
extern std::int16_t LowBassRoland;         // options: Roland bass notes into 24 to 35
extern std::int16_t StyleNameRow;          // destination loader: first byte of the style name in slot 0
extern std::int16_t ImportHasCasm;         // MIDI file import: the file carried CASM data
extern std::array<bool, 17> ImportPartFound;      // MIDI file import: parts found
// MIDI file import: the part came from a file that this program's export wrote for a Wersi
// Pegasus (its bank LSB is the Wersi bank).
extern std::array<bool, 17> ImportPartFromPegasusExport;
// Conversions the pipeline has started: a maker's question that comes once per conversion
// is asked again when this has moved on since it was asked.
extern std::uint32_t ConversionsStarted;
// The source notes that a source maker's track converter left out since the conversion began
// because the GS form has no sound for them (the noise keys of some MegaVoice guitars and
// basses); the converter names each track in the error log, the conversion tells the count.
extern std::int32_t SourceNotesWithoutSound;
// SFF channel records, one row of 24 per style part (rows above the style's parts hold
// what the MIDI file import read). Rows are added as the copy needs them.
inline constexpr std::size_t kCasmSlots = 24;
// What the pipeline asks of windows it does not own. An empty function: the import
// window's pattern box counts as checked; the song-to-style move does nothing. A move that
// answers false fails the conversion.
struct ConversionHooks {
    std::function<bool(std::uint8_t chordGroup)> ImportPatternChecked;   // F_ImportExport.ChkPattern(k)
    std::function<bool(std::uint8_t part, std::uint8_t track)> MoveStsTrackToTemp;
};
extern ConversionHooks ConversionNeighbours;
void ResetConversionNeighbourState();
// ---- end of the pipeline's neighbouring state

// What the engine asks of windows and subsystems it does not own. An empty function
// does nothing (a question then answers as noted).
struct EngineCallbacks {
    // The reference-map window's current map name; empty (no map) when not set.
    std::function<std::string()> CurrentMapName;
    std::function<void(const std::string& mode)> ApplyReferenceMap;
    // The style converter forgets its loaded source and its last play button.
    std::function<void()> ForgetConverterSource;
    // The play window rebuilds its temporary MIDI file.
    std::function<void()> NewMidifile;
    std::function<void()> ShowStyleInfo;
    std::function<void()> InitStyleEditor;
    // The low byte of a song-to-style part's length in bars; 0 when not set.
    std::function<int(std::uint8_t part)> StsPartLengthBars;
};
extern EngineCallbacks Engine;

// Clears every value above to its state before start-up and drops the callbacks.
void ResetConvertState();

}  // namespace qv
