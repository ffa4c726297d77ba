// The track preview: which file track each style track starts with, the popup that offers
// the file's tracks, and what a choice changes in the rows and in the import track map.
#include <gtest/gtest.h>

#include "importexport/track_preview.h"
#include "importexport_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace impexptest;
using sfftest::Bytes;

// A file read for the import: `tracks` tracks named as given ("" = no name), the tracks
// with notes marked; FileBuffer holds a header that declares `declared` tracks.
void ReadFile(const std::vector<std::string>& names, const std::vector<bool>& notes, int declared) {
    MidiTrackNames.fill(std::string());
    for (std::size_t i = 0; i < names.size() && i < MidiTrackNames.size(); ++i) MidiTrackNames[i] = names[i];
    ImpHeaders.Dim(0, static_cast<int>(notes.size()));
    ClearImpData();
    for (std::size_t s = 0; s < notes.size(); ++s) {
        EventList list;
        if (notes[s]) list.push_back(MidiEvent{0, 10, 0, 0x90, 60, 100, 0});
        const auto n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, 0);
        PutTrack(ImpData, list, n + 1, 0, static_cast<int>(s));
    }
    Bytes head = sfftest::MidiHead(2);
    head[10] = static_cast<std::uint8_t>(declared >> 8);
    head[11] = static_cast<std::uint8_t>(declared & 0xFF);
    sfftest::LoadImage(head);
    CurrentFileName = "/mid/Beat MaA.mid";
}

class Preview : public SffStyleWorld {
protected:
    // Chooses the popup entry with this caption: scripted as its index once the entries are known.
    int Choose(TrackPreview& preview, int row, const std::string& caption) {
        // First look at the entries the row offers (the popup dismissed), then pick one.
        Fake().dialogs.popupAnswers.push_back(PopupAnswer{true, false, -1});
        ChooseFileTrack(preview, row);
        if (Fake().dialogs.popups.empty()) return -2;   // only beeped
        const PopupView& view = Fake().dialogs.popups.back();
        offered_.clear();
        int index = -1;
        for (const PopupEntry& e : view.entries) {
            offered_.push_back(e.text);
            if (e.text == caption || e.text == kTickMark + caption) index = e.item;
        }
        preselected_ = view.preselected;
        if (index < 0) return -3;
        Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, index});
        return ChooseFileTrack(preview, row);
    }
    std::vector<std::string> offered_;
    int preselected_ = -1;
};

TEST_F(Preview, AnUnnamedFirstTrackIsTheConductorAndTheNamedTracksFeedTheStyleTracks) {
    ReadFile({"", "DRUMS", "BASS", "PIANO"}, {false, true, true, false}, 4);
    SizeImportTrackMap();
    for (int t = 0; t < 16; ++t) ImportTrackMap[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(t + 1);
    PopupResult = 2;
    const TrackPreview p = BuildTrackPreview();
    EXPECT_EQ(p.offset, 1);
    EXPECT_EQ(p.fileTracks, 4);
    EXPECT_EQ(p.fileName, "Beat MaA.mid");
    EXPECT_EQ(p.selectedPart, 2);
    ASSERT_EQ(p.rows.size(), 16u);
    EXPECT_EQ(p.rows[0].file.text, "01 DRUMS");
    EXPECT_EQ(p.rows[1].file.text, "02 BASS");
    EXPECT_EQ(p.rows[2].file.text, "03 PIANO");
    EXPECT_FALSE(p.rows[0].file.smallFont);
    EXPECT_TRUE(p.rows[2].file.smallFont);   // no note in it
    EXPECT_EQ(p.rows[3].file.text, "");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(p.rows[static_cast<std::size_t>(r)].feeding, r + 1);
    EXPECT_EQ(p.rows[0].style.text, "Track 1");
    EXPECT_EQ(p.rows[0].style.colour, kPreviewBlue);

    ReadFile({"Song", "DRUMS"}, {false, true}, 2);
    const TrackPreview named = BuildTrackPreview();
    EXPECT_EQ(named.offset, 0);
    EXPECT_EQ(named.rows[0].file.text, "01 Song");
    EXPECT_EQ(named.rows[0].feeding, 0);
}

TEST_F(Preview, AChoiceReassignsTheStyleTrackAndColoursIt) {
    ReadFile({"", "DRUMS", "BASS", "PIANO", "partinfo"}, {false, true, true, true, false}, 5);
    SizeImportTrackMap();
    for (int t = 0; t < 16; ++t) ImportTrackMap[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(t + 1);
    TrackPreview p = BuildTrackPreview();
    // The part-information track is not listed on the left.
    EXPECT_EQ(p.rows[3].file.text, "");

    struct Case {
        const char* what;
        int row;
        std::string caption;
        int tag;
        std::string left;
        std::uint32_t colour;
        std::uint8_t map;
    };
    const Case cases[] = {
        {"none", 2, " -- ", 99, " ", kPreviewRed, 99},
        {"another track", 1, "03 PIANO", 3, "03 PIANO", kPreviewRed, 3},
        {"the row's own track again", 2, "02 BASS", 2, "02 BASS", kPreviewBlue, 2},
        // The track the row has already: nothing to change but the map.
        {"the part-information track, the row's own", 4, "04 partinfo", 4, "", kPreviewBlue, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Choose(p, c.row, c.caption), c.tag);
        const PreviewRow& row = p.rows[static_cast<std::size_t>(c.row - 1)];
        EXPECT_EQ(row.file.text, c.left);
        EXPECT_EQ(row.style.colour, c.colour);
        EXPECT_EQ(row.feeding, c.tag);
        EXPECT_EQ(ImportTrackMap[static_cast<std::size_t>(c.row - 1)], c.map);
    }
    // The popup lists every file track after the conductor and " -- ", the row's own ticked.
    EXPECT_EQ(offered_, (std::vector<std::string>{"Get \"Track 4\" from ...", "-", "01 DRUMS", "02 BASS", "03 PIANO",
                                                  std::string(kTickMark) + "04 partinfo", " -- "}));
    EXPECT_EQ(preselected_, 5);

    // Dismissed: nothing changes.
    const std::vector<std::uint8_t> before = ImportTrackMap;
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{true, false, -1});
    EXPECT_EQ(ChooseFileTrack(p, 1), -1);
    EXPECT_EQ(ImportTrackMap, before);
}

TEST_F(Preview, ARowThatIsNotImportedOnlyBeeps) {
    // A destination of three chord groups with the minor group left out.
    DestinationModel = 37;
    ChordGroups = 2;
    TracksPerChord = 8;
    ImportExportWindow.PatternBoxes = 2;
    ImportExportWindow.PatternTicked = {true, false};
    ReadFile({"", "DRUMS"}, {false, true}, 2);
    SizeImportTrackMap();
    TrackPreview p = BuildTrackPreview();
    EXPECT_EQ(p.rows[8].style.text, " (no import)");
    EXPECT_EQ(p.rows[8].style.colour, kPreviewGrey);
    const int beeps = Fake().feedback.beeps;
    EXPECT_EQ(Choose(p, 9, " -- "), -2);
    EXPECT_EQ(Fake().feedback.beeps, beeps + 1);
    EXPECT_EQ(ImportTrackMap[8], kNoImport);
}

// A file of many tracks: the count comes from the header's whole word, names past the
// name table read as empty, and no file track from the map's "none" on is offered.
TEST_F(Preview, AFileOfManyTracksIsListedWithinTheTables) {
    std::vector<std::string> names(65, "T");
    names[0] = "";
    ReadFile(names, std::vector<bool>(200, true), 300);
    SizeImportTrackMap();
    TrackPreview p = BuildTrackPreview();
    EXPECT_EQ(p.fileTracks, 300);
    EXPECT_EQ(Choose(p, 1, "97 "), 97);
    EXPECT_EQ(offered_.size(), 2u + 97u + 1u);
    EXPECT_EQ(offered_[offered_.size() - 2], "97 ");
    EXPECT_EQ(ImportTrackMap[0], 97);
}

}  // namespace
}  // namespace qv
