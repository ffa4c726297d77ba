// MIDI file import and export of style parts: the export of the style in memory as
// Standard MIDI Files (one file per part or all parts in one), the import of such files
// back as parts of the style (cut by markers of a "PartInfo" track, by empty bars, or one
// file per part), and the track map that the track preview dialog edits.
//
// The import/export window (importexport/ui/) keeps ImportExportWindow (state/) up to date
// and calls ExportStyleParts and ImportStyleParts from its main button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/import_export_state.h"

namespace qv {

// The Standard MIDI File model number.
inline constexpr std::uint8_t kMidiFileModel = 28;

// ---- The import track map: entry t (chord group x TracksPerChord + track) holds the file
// track that feeds style track t; kNoImport (the import's default for an unticked chord
// group) and kNoTrack (the preview's "none") mean none. File tracks from kNoImport on
// cannot be mapped.
inline constexpr std::uint8_t kNoImport = 98;
inline constexpr std::uint8_t kNoTrack = 99;
extern std::vector<std::uint8_t> ImportTrackMap;

// The number of style tracks of the destination the map covers: 16 for a Yamaha SFF
// destination, TracksPerChord x ChordGroups otherwise.
int ImportTrackCount();
// Sizes ImportTrackMap for the destination (ImportTrackCount() + 1 entries, all kNoImport).
void SizeImportTrackMap();

// What the windows of the import give it: the track preview dialog (shown blocking; it
// reads and edits ImportTrackMap and answers in PopupResult, -1 = cancelled). Without it
// the preview is skipped.
struct ImportExportHooks {
    std::function<void()> PreviewTracks;
};
extern ImportExportHooks ImportExportCalls;

// ---- Export (the export half of the window's main button).

// The file name the save dialog proposes: the style name (for a Korg destination the
// selected style of the bank, for a Technics destination the stored name of the bank's
// first part), "___" in the one-file-per-part mode, ".mid"; path characters replaced.
std::string ProposeExportFileName();
// A text fit to be a file name: "/" and "\" and control characters become "_".
std::string CleanFileNameText(const std::string& text);
// The base of the exported files: the chosen path up to the ".mid" of its file name (the
// whole path when the file name has none), every "___" removed.
std::string ExportBaseName(const std::string& chosenPath);
// The file of part code `code` (empty for the all-parts file): base, then with short
// names the name shortened to 8 characters less the code's, without them a blank, then
// the code and ".mid".
std::string ExportFileName(const std::string& base, const std::string& code, bool shortNames);

// Asks for the target, writes the files and stores the folder; true when a file was written.
bool ExportStyleParts();

// ---- Import (the import half of the window's main button).

// Fills PartStartTicks 0 to DestinationPartCount from the empty bars of the file tracks in
// slots 0 to lastSlot of part 0 of the import buffer: each bar without a channel message
// ends a part, the next one starts with the following bar.
void GetPartStartsFromEmptyBars(int lastSlot);

// Asks for the file (all parts) or the first file (one per part), cuts the files into the
// work buffer and converts the imported parts into the style in memory. True when parts
// were imported and converted.
bool ImportStyleParts();

// The all-parts way on the file in FileBuffer (FileSize bytes), without dialogs and without
// the conversion: the work buffer receives the parts, the staging rows the CASM and track
// parameter texts. True when every part was cut.
bool CutAllPartsFromFileBuffer();

// The "SN:", "CN:", "CASM" and "AccMode" texts of a file as LoadMidifile keeps them: the
// value of a text after its key and one blank ("" when the text holds no key).
std::string TextAfterKey(const std::string& text, const std::string& key);
// The bytes of the character pairs of a text from character position `from` (1-based):
// (code of the first - 64) x 64 + (code of the second - 64), each taken as a byte.
std::vector<std::uint8_t> DecodeCharacterPairs(const std::string& text, std::size_t from);

// Clears the module's state (the track map and the hooks).
void ResetImportExportModuleState();

}  // namespace qv
