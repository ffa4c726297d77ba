// Sequencer Expand Mode: a song of a newer KN model decoded and encoded for the KN1000 is
// completed here and handed to the block converter in expand mode.
#include <algorithm>
#include <array>
#include <string>

#include "common/text_helpers.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

// Completes a song already encoded for the KN1000: it sets the panel bytes a KN5000 song needs,
// puts the song's name and bar into the composer column, builds the song header and runs the block
// converter in expand mode. SongHeaderCopy is the source of that header, and the directory in
// SongHeaderMemory shows afterwards whether any track came through. ExpandSongName must be set
// before FinishExpandedSong, which copies it into FirstSongName and the composer table.
std::string ExpandSongName;

namespace {

constexpr std::array<std::uint8_t, 8> kKn1000TrackTypes = {0, 1, 11, 8, 9, 10, 12, 15};

void SetHeader(std::size_t at, std::uint8_t v) {
    if (at < SongHeaderMemory.size()) SongHeaderMemory[at] = v;
}

void SetPanel(std::size_t at, std::uint8_t v) {
    if (at < PanelMemoryImage.size()) PanelMemoryImage[at] = v;
}

}  // namespace

bool FinishExpandedSong() {
    if (FileModel == kKn5000) {
        const std::int32_t tempo = std::max<std::int32_t>(SequenceState.SongTempo, 0);
        // The tempo is split into its half and its odd bit, so 121 is stored as 60 and 1.
        SetPanel(118, static_cast<std::uint8_t>((tempo / 2) & 255));
        SetPanel(119, static_cast<std::uint8_t>(tempo & 1));
        SetPanel(132, 1);
        SetPanel(133, 0x80);
        SetPanel(106, 128);
        SetPanel(116, 0);
        SetPanel(117, 0);
        SetPanel(120, 1);
    }
    const int column = CurrentStyleSlot * 30;
    // What the song's name and bar replace, put back when the user cancels Expand Mode.
    const std::string firstSongName = FirstSongName;
    const std::string composerName = ComposerColumnName(column);
    const std::uint8_t composerBar = ComposerParaTable.Contains(column, 12) ? ComposerParaTable.At(column, 12) : 0;
    FirstSongName = ExpandSongName;
    WriteParaTableText(ExpandSongName.substr(0, 16), static_cast<std::uint8_t>(column), 64, 16);
    if (ComposerParaTable.Contains(column, 12))
        ComposerParaTable.At(column, 12) = static_cast<std::uint8_t>(DestinationTimeSignature.BeatCount + 4);
    if (SongHeaderCopy.size() < kKnSongBlockBytes) SongHeaderCopy.resize(kKnSongBlockBytes + 1, 0);
    if (SongHeaderMemory.size() < kKnSongBlockBytes) SongHeaderMemory.resize(kKnSongHeaderBytes + 1, 0);
    std::copy_n(SongHeaderCopy.begin(), kKnSongBlockBytes, SongHeaderMemory.begin());
    // The types are stamped after the block copy, which would otherwise overwrite them in
    // SongHeaderMemory.
    for (std::size_t t = 0; t < kKn1000TrackTypes.size(); ++t) {
        SongHeaderMemory[32 + t] = kKn1000TrackTypes[t];
        SongHeaderCopy[32 + t] = kKn1000TrackTypes[t];
    }
    // The KN5000 test above needs the file's real model, so this switch comes after it; FileModel
    // is not put back here.
    FileModel = kKn3000;
    SetHeader(80, 0xFF);
    SetHeader(81, 0xFF);
    const bool ok = ConvertKnSequenceBlocks(true);
    bool taken = false;
    for (int t = 0; t < 16; ++t) taken |= (SongHeaderMemory[KnDirectoryAt(0, t)] & 0x80) != 0;
    // Without a present bit in block 0 no track was taken, so the saved name, column text and bar
    // return; ok is passed on unchanged either way.
    if (!taken) {
        FirstSongName = firstSongName;
        WriteComposerColumnName(column, composerName, 16);
        if (ComposerParaTable.Contains(column, 12)) ComposerParaTable.At(column, 12) = composerBar;
    }
    if (ExpandModeActive != 0) {
        SetHeader(362, 128);
        SetHeader(372, 0);
        SetHeader(373, 7);
        SetHeader(376, 1);
    }
    return ok;
}

}  // namespace qv
