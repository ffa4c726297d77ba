// The conversion of a style from the import buffer into the style buffer: the source
// maker's converters bring every track into GS numbering in the work buffer, the tracks of
// each part are regrouped onto the destination's layout, the destination maker's
// converters bring each assigned part into its numbering, the part is copied into the
// style buffer, and the destination maker's finishing steps, the track sorting and the
// reference map follow.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/note_removals.h"

namespace qv {

// Converts the style. sourceModel 39 is the song-to-style converter, 28 the MIDI file
// import of style parts; for those two the caller's byte becomes the destination model.
// Answers false, without converting, when a conversion is already running (the pipeline
// yields to window events after every track); false also, after converting as far as it
// can, when a step failed: a track converter the route names is missing, a part could not
// be copied, or the regrouping refused a track. Every failure is written to the error log.
// Each line the conversion writes to the error log begins with ConversionLogPrefix: the
// style converted and its file (sourceFile; CurrentFileName, the file read last, when it is
// empty) and the destination.
bool ConvertStyle(std::uint8_t& sourceModel, std::uint8_t& destinationModel, const std::string& sourceFile = std::string());

// The beginning of a conversion's error-log lines: program text 253 ("Converting %1 into
// %2: ") with the style's name in quotes and its file's own name in brackets (either left
// out when empty) and the destination model's name.
std::string ConversionLogPrefix(const std::string& styleName, const std::string& sourceFile, std::uint8_t destinationModel);

// True while ConvertStyle runs.
bool ConversionRunning();
// Counts the notes the note clean-up and the overlap repair took out during a conversion among
// those left out, as notes of the source part and chord group they came from (`fed`: the source
// parts a destination part takes), and names each track they left in the error log.
void TellNotesTakenOut(const std::vector<RemovedNote>& removed, const std::array<bool, 256>& fed);

// The style name of a Technics composer entry: trimmed, trailing digits dropped while at
// least 5 characters remain, then one trailing "_".
std::string TechnicsStyleName(const std::string& composerName);

}  // namespace qv
