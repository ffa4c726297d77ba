// The track preview of the import of style parts: the tracks of the MIDI file beside the
// style tracks they feed, and the choice of another file track (or none) for a style
// track. The dialog (importexport/ui/f_previewtracks) shows a TrackPreview and calls
// ChooseFileTrack on a click; it changes nothing but ImportTrackMap and its own rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Text colours as the windows store them: red in the lowest byte, then green, then blue.
inline constexpr std::uint32_t kPreviewGrey = 0x808080;
inline constexpr std::uint32_t kPreviewBlue = 0xFF0000;
inline constexpr std::uint32_t kPreviewRed = 0x0000FF;
// Marks the file track a style track takes now in the list of choices (a bullet: the
// program's texts are Windows-1252, which has no tick).
inline constexpr const char* kTickMark = "\x95 ";

struct PreviewCell {
    std::string text;
    std::uint32_t colour = 0;
    bool smallFont = false;   // a file track that holds no note
};

// One row of the grid: style track r - 1 (rows count from 1, below the header).
struct PreviewRow {
    PreviewCell file;          // column 0: the file track that feeds the style track
    PreviewCell style;         // column 2: the style track, or " (no import)"
    int firstListed = -1;      // column 3: the file track first listed in the row, -1 none
    int feeding = 0;           // column 4: the file track that feeds it now, 99 none
};

struct TrackPreview {
    std::string fileName;                  // ctlMidifileName
    int offset = 1;                        // 1: the unnamed first track is the conductor
    int fileTracks = 0;                    // the file's track count, as its header gives it
    std::vector<PreviewRow> rows;          // rows 1 .. U
    std::vector<std::string> parts;        // CmbDstPart entries
    int selectedPart = -1;
    bool allParts = false;                 // no part list; Label2 reads "All Parts"
    bool technicsHint = false;             // LbTechInfo shown
};

// The preview of the file read last for the destination style, from ImportTrackMap,
// MidiTrackNames, the import buffer, FileBuffer, CurrentFileName and PopupResult (the
// part proposed).
TrackPreview BuildTrackPreview();

// The track count of the file in FileBuffer, from its header's 16-bit word (0 for a file
// too short to hold one).
int FileTrackCount();

// The click on row `row` (1 .. U): offers the file tracks and " -- " in the program's popup
// list; a choice reassigns the style track (its row and ImportTrackMap). A row that is not
// imported only beeps. Returns the tag chosen (a file track, 99 for none) or -1.
int ChooseFileTrack(TrackPreview& preview, int row);

// The reassignment itself: style track row - 1 is fed by file track `choice` (99 = none).
void ReassignStyleTrack(TrackPreview& preview, int row, int choice);

}  // namespace qv
