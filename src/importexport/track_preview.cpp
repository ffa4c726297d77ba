/*
 * Works out which file track feeds each style track in an import and lets the user change that.
 * BuildTrackPreview fills one row per style track from the shared buffers; ChooseFileTrack offers
 * the file tracks for one row and hands the answer to ReassignStyleTrack, which updates the row
 * and ImportTrackMap together. PopupResult serves twice: BuildTrackPreview reads it as the
 * proposed part and ChooseFileTrack overwrites it with the tag chosen, so the preview has to be
 * built before a choice is offered.
 */
#include "importexport/track_preview.h"

#include <algorithm>

#include "common/file_io.h"
#include "common/paths.h"
#include "common/part_names.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/track_names.h"
#include "importexport/importexport.h"
#include "model/buffers.h"
#include "model/track_queries.h"
#include "state/converter_window_state.h"
#include "state/import_export_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kSffModel = 33;

// Pads 0 to 9 with a zero: 7 gives "07", 12 stays "12", and a negative number is left as it is.
std::string TwoDigits(int n) { return n >= 0 && n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// A track past the end of the name table gets an empty name, so its caption is just the number and
// a blank.
std::string TrackName(int fileTrack) {
    return fileTrack >= 0 && static_cast<std::size_t>(fileTrack) < MidiTrackNames.size()
               ? MidiTrackNames[static_cast<std::size_t>(fileTrack)]
               : std::string();
}

// The range is checked before the cast because 256 would wrap to 0 and report the notes of track
// 0.
bool HoldsNotes(int fileTrack) {
    return fileTrack >= 0 && fileTrack <= 255 && TrackHasNotes(ImpEvents, 0, static_cast<std::uint8_t>(fileTrack));
}

// The caption of a file track: its row number (two digits), a blank and its name.
std::string FileTrackCaption(int fileTrack, int offset) { return TwoDigits(fileTrack + 1 - offset) + " " + TrackName(fileTrack); }

bool GroupTicked(int group) {
    return group >= 0 && group < ImportExportWindow.PatternBoxes && group < 9 &&
           ImportExportWindow.PatternTicked[static_cast<std::size_t>(group)];
}

// std::stoi throws on text that is no number; the -1 returned then means the same as no choice.
std::int16_t TagOf(const std::string& tag) {
    try {
        return static_cast<std::int16_t>(std::stoi(tag));
    } catch (...) {
        return -1;
    }
}

}  // namespace

int FileTrackCount() {
    // The smaller of the stated size and the real buffer length counts, and a negative FileSize
    // counts as 0, so the header bytes are read only when both cover them.
    const std::size_t size = std::min<std::size_t>(FileSize > 0 ? static_cast<std::size_t>(FileSize) : 0, FileBuffer.size());
    if (size < 12) return 0;
    // The high byte comes first: bytes 1 and 4 give 1 * 256 + 4 = 260 tracks.
    return FileBuffer[10] * 256 + FileBuffer[11];
}

TrackPreview BuildTrackPreview() {
    TrackPreview p;
    p.fileName = GetFileName(CurrentFileName);
    // With an unnamed first track, row 1 stands for file track 1; otherwise row 1 stands for file
    // track 0.
    p.offset = MidiTrackNames[0].empty() ? 1 : 0;
    p.fileTracks = FileTrackCount();
    p.allParts = ExpAllParts != kFalse;
    p.technicsHint = DestinationModel < 6;
    const int n = DestinationPartCount;
    for (int i = 0; i < n; ++i) {
        // Parts are numbered through all banks: with 12 parts per bank, entry 3 of bank 2 is part
        // 3 + 12 * 2 = 27. A number beyond a byte adds an empty name, which keeps list positions
        // equal to i.
        const int part = i + n * StyleConverterWindow.mToConvertBank;
        p.parts.push_back(part <= 255 ? GetPartName(DestinationModel, static_cast<std::uint8_t>(part)) : std::string());
    }
    p.selectedPart = PopupResult >= 0 && PopupResult < n ? PopupResult : -1;

    const int u = ImportTrackCount();
    p.rows.assign(static_cast<std::size_t>(u), PreviewRow{});
    const std::uint32_t fileColour = PartColorIntro + 0x202020;
    // Named file tracks in the rows they are first listed in; the part-information track is
    // not listed. Tracks whose row lies past the style tracks have no row.
    for (std::size_t s = 0; s < MidiTrackNames.size(); ++s) {
        const std::string& name = MidiTrackNames[s];
        if (name.empty() || UpperAscii(name).find("PARTINFO") != std::string::npos) continue;
        // File track 3 falls in row 3 with offset 1 and in row 4 with offset 0.
        const int r = static_cast<int>(s) + 1 - p.offset;
        if (r < 1 || r > u) continue;
        PreviewRow& row = p.rows[static_cast<std::size_t>(r - 1)];
        row.file.text = TwoDigits(r) + " " + name;
        row.file.colour = DestinationModel < 6 && s > 5 ? kPreviewGrey : fileColour;
        row.file.smallFont = !HoldsNotes(static_cast<int>(s));
        row.firstListed = static_cast<int>(s);
    }
    // At least 1, since the rows below are divided by it.
    const int tpc = std::max<int>(TracksPerChord, 1);
    for (int r = 1; r <= u; ++r) {
        PreviewRow& row = p.rows[static_cast<std::size_t>(r - 1)];
        row.style.colour = kPreviewBlue;
        // Rows run through the chord groups one after another: with 6 tracks per chord, row 8 is
        // (8 - 1) / 6 = group 1 and (8 - 1) % 6 = track 1 in it.
        if (DestinationModel == kSffModel || GroupTicked((r - 1) / tpc)) {
            if (DestinationModel == kSffModel) {
                row.style.text = "Track " + std::to_string(r);
            } else {
                row.style.text = " " + GetTrackName(DestinationModel, static_cast<std::uint8_t>((r - 1) % tpc)) + " " +
                                 GetChordTypeCaption(DestinationModel, static_cast<std::uint8_t>((r - 1) / tpc)) + " ";
                if (DestinationModel < 6 && r > 5) row.style.colour = kPreviewGrey;
            }
        } else {
            row.style.text = " (no import)";
            row.style.colour = kPreviewGrey;
        }
        // By default a row takes the file track at its own position: row 3 with offset 1 takes
        // track 3. Of the map only "none" is carried over.
        row.feeding = r - 1 + p.offset;
        // The map is the truth where the import set it already.
        if (static_cast<std::size_t>(r - 1) < ImportTrackMap.size() && ImportTrackMap[static_cast<std::size_t>(r - 1)] == kNoTrack)
            row.feeding = kNoTrack;
    }
    return p;
}

int ChooseFileTrack(TrackPreview& preview, int row) {
    if (row < 1 || row > static_cast<int>(preview.rows.size())) return -1;
    const PreviewRow& r = preview.rows[static_cast<std::size_t>(row - 1)];
    std::vector<MenuItem>& entries = QuintaverdeMain.PopUpEntry;
    // The entry list is shared by the program's popups, so what an earlier one left behind the
    // title is dropped first.
    entries.resize(1);
    entries[0] = MenuItem{"Get \"" + TrimBlanks(r.style.text) + "\" from ...", "-1", false, true, true};
    if (entries[0].Caption.find("no import") != std::string::npos) {
        Host().feedback->Beep();
        return -1;
    }
    entries.push_back(MenuItem{"-", "-1", false, true, true});
    // File tracks from the map's "none" on cannot feed a style track.
    const int last = std::min(preview.fileTracks, static_cast<int>(kNoImport));
    int ticked = -1;
    for (int k = preview.offset; k < last; ++k) {
        const bool on = r.feeding == k;
        // The index is taken before the entry is added, so it is the entry's own. With offset 1
        // and track 3 feeding, title and separator are 0 and 1, tracks 1 and 2 are 2 and 3, and
        // ticked becomes 4.
        if (on) ticked = static_cast<int>(entries.size());
        entries.push_back(MenuItem{FileTrackCaption(k, preview.offset), std::to_string(k), on, true, true});
    }
    if (r.feeding == kNoTrack) ticked = static_cast<int>(entries.size());
    entries.push_back(MenuItem{" -- ", std::to_string(kNoTrack), r.feeding == kNoTrack, true, true});

    // Cleared before the list opens, so a dismissed list cannot pass for an earlier answer or for
    // the part proposed.
    PopupResult = -1;
    PopupView view;
    // Each popup entry carries its index in entries, by which the tag is looked up afterwards.
    for (std::size_t i = 0; i < entries.size(); ++i)
        view.entries.push_back(PopupEntry{(entries[i].Checked ? kTickMark : "") + entries[i].Caption, static_cast<int>(i)});
    view.rows = static_cast<int>(view.entries.size());
    view.preselected = ticked;
    // Beside the preview, which opens over the program's window, not at the screen's corner.
    view.window = TwipsRect{QuintaverdeMain.Left + 330, QuintaverdeMain.Top + 1020, 0, 0};
    const PopupAnswer answer = Host().dialogs->ShowPopupList(view);
    if (answer.accepted && !answer.closeBox && answer.selected >= 0 && static_cast<std::size_t>(answer.selected) < entries.size())
        PopupResult = TagOf(entries[static_cast<std::size_t>(answer.selected)].Tag);
    // Title and separator have the tag -1 too, so picking one of them counts as no choice.
    if (PopupResult == -1) return -1;
    ReassignStyleTrack(preview, row, PopupResult);
    return PopupResult;
}

// Choices run from 0 to kNoTrack inclusive, which also keeps them within the byte stored in the
// map.
void ReassignStyleTrack(TrackPreview& preview, int row, int choice) {
    if (row < 1 || row > static_cast<int>(preview.rows.size()) || choice < 0 || choice > kNoTrack) return;
    PreviewRow& r = preview.rows[static_cast<std::size_t>(row - 1)];
    if (r.feeding != choice) {
        r.feeding = choice;
        r.file.text = choice == kNoTrack ? " " : FileTrackCaption(choice, preview.offset);
        r.file.smallFont = choice == kNoTrack || !HoldsNotes(choice);
        // Blue marks the default pairing, red a changed one: in row 4 with offset 1, track 4 shows
        // blue and track 2 red.
        r.style.colour = choice == row - 1 + preview.offset ? kPreviewBlue : kPreviewRed;
    }
    // Written even when the row already showed this choice, so the map holds the confirmed value
    // in any case.
    if (static_cast<std::size_t>(row - 1) < ImportTrackMap.size())
        ImportTrackMap[static_cast<std::size_t>(row - 1)] = static_cast<std::uint8_t>(choice);
}

}  // namespace qv
