// The export of style parts: the file names built from the chosen path and the part codes,
// the proposal from the style name, and the question before files named after the chosen
// one are overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/strings.h"
#include "editor/track_parameters.h"
#include "frame/sound_lists.h"
#include "importexport_test_support.h"
#include "midifile/midifile_test_support.h"
#include "state/edit_track_table.h"
#include "state/wersi_state.h"
#include "support/program_data.h"

namespace qv {
namespace {

using namespace impexptest;

// Two steps make a name: ExportBaseName drops a final .mid in either case and the ___ marker, then
// ExportFileName adds the part code and .mid. So /mid/Beat___.mid with MA1 becomes /mid/Beat
// MA1.mid, or /mid/BeatMA1.mid with short names, where the code counts towards the eight
// characters.
TEST(ExportNames, FilesAreNamedFromTheChosenPathAndThePartCode) {
    struct Case {
        // An empty code stands for all parts in one file. The expected file is compared in full
        // for long names; for short names only its folder is used.
        const char* what;
        std::string chosen;
        std::string code;
        bool shortNames;
        std::string file;
    };
    const Case cases[] = {
        {"one per part, long names", "/mid/Beat___.mid", "MA1", false, "/mid/Beat MA1.mid"},
        {"one per part, short names", "/mid/Beat___.mid", "MA1", true, "/mid/BeatMA1.mid"},
        {"all parts, long names", "/mid/Beat.mid", "", false, "/mid/Beat.mid"},
        {"all parts, short name cut to 8", "/mid/Bossanova Latin.mid", "", true, "/mid/BossaLat.mid"},
        {"four-letter code leaves four", "/mid/Bossanova___.mid", "FILL", true, "/mid/BossFILL.mid"},
        {"upper-case extension", "/mid/Beat.MID", "FAB", false, "/mid/Beat FAB.mid"},
        {"no .mid: the whole path is the base", "/mid/Beat.xyz", "MA1", false, "/mid/Beat.xyz MA1.mid"},
        {"a folder named .mid stays whole", "/sets.mid/Beat.mid", "", false, "/sets.mid/Beat.mid"},
        {"the marker never reaches a file", "/mid/Be___at___.mid", "MA1", false, "/mid/Beat MA1.mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = ExportFileName(ExportBaseName(c.chosen), c.code, c.shortNames);
        if (c.shortNames) {
            // Shortening is the name cleaner's; here only the room it is given counts.
            EXPECT_LE(GetFileName(file, true).size(), 8u);
            EXPECT_EQ(GetFolder(file), GetFolder(c.file));
            // The 4 is the length of .mid, so the code must stand directly before the extension:
            // in /mid/BeatMA1.mid, 16 characters long, MA1 starts at 16 - 3 - 4 = 9. The size
            // check comes first because the unsigned subtraction would wrap on a shorter name.
            EXPECT_TRUE(file.size() >= c.code.size() + 4 &&
                        file.compare(file.size() - c.code.size() - 4, c.code.size(), c.code) == 0);
        } else {
            EXPECT_EQ(file, c.file);
        }
    }
}

using ExportProposal = SffStyleWorld;

// Outer blanks go, and each slash, backslash or tab becomes an underscore, so the proposal is a
// plain file name without folders. With one file per part it also carries ___, the place where the
// export later puts the part code.
TEST_F(ExportProposal, TheStyleNameIsProposedWithoutPathCharacters) {
    struct Case {
        const char* name;
        std::int16_t allParts;
        const char* proposal;
    };
    const Case cases[] = {
        {"  Beat  ", kFalse, "Beat___.mid"},
        {"Beat", kTrue, "Beat.mid"},
        {"Rock/Pop", kTrue, "Rock_Pop.mid"},
        {"..\\..\\etc", kTrue, ".._.._etc.mid"},
        {"Tab\tName", kFalse, "Tab_Name___.mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleSlotNames.assign(1, c.name);
        ExpAllParts = c.allParts;
        EXPECT_EQ(ProposeExportFileName(), c.proposal);
    }
}

// The name comes from row 0 of ComposerParaTable, columns 64 to 79: 16 characters with four blanks
// before Main A and six after it. The table needs at least 80 columns for that.
TEST_F(ExportProposal, AKnComposerNameIsProposedWithoutTheBlanksThatCentreIt) {
    const std::uint8_t model = DestinationModel;
    const std::uint8_t length = StyleNameLength;
    const ByteTable2D table = ComposerParaTable;
    DestinationModel = 5;
    StyleNameLength = 16;
    ComposerParaTable.Resize(16, 96);
    const std::string centred = "    Main A      ";
    for (std::size_t i = 0; i < centred.size(); ++i) ComposerParaTable.At(0, 64 + static_cast<long>(i)) = static_cast<std::uint8_t>(centred[i]);
    ExpAllParts = kTrue;
    EXPECT_EQ(ProposeExportFileName(), "Main A.mid");
    // Put back by hand, which works because the check above is an EXPECT and does not leave the
    // test early.
    DestinationModel = model;
    StyleNameLength = length;
    ComposerParaTable = table;
}

// Both ways out return false without a beep and leave the remembered MIDI folder empty.
TEST_F(ExportProposal, NothingIsWrittenWhenTheDialogIsCancelledOrNoPartIsTicked) {
    ExpAllParts = kFalse;
    Fake().dialogs.fileAnswers.push_back({false, "", 0});
    EXPECT_FALSE(ExportStyleParts());
    TickParts({});
    AnswerFileDialog(folder_.File("Beat___.mid"));
    EXPECT_FALSE(ExportStyleParts());
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
    EXPECT_EQ(Fake().feedback.beeps, 0);
    EXPECT_EQ(ModelPaths[kMidiFileModel], "");
}

// The chosen Beat___.mid never exists itself; the question is about the names derived from it.
// Only the first part's file is there beforehand, so No must stop the whole export, including the
// second part, which has nothing to overwrite.
TEST_F(ExportProposal, FilesNamedAfterTheChosenOneAreOverwrittenOnlyWhenTheUserSaysSo) {
    ExpAllParts = kFalse;
    TickParts({0, 1});
    const std::string first = folder_.File("Beat " + ImportExportWindow.PartCodes[0] + ".mid");
    // The temporary stream closes at the end of the statement, so the four bytes are on disk
    // before the export looks for the file.
    std::ofstream(first) << "keep";
    AnswerFileDialog(folder_.File("Beat___.mid"));
    Fake().dialogs.messageAnswers.push_back({1, false});   // No
    EXPECT_FALSE(ExportStyleParts());
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find(GetFileName(first)), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(first), 4u);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("Beat " + ImportExportWindow.PartCodes[1] + ".mid")));

    AnswerFileDialog(folder_.File("Beat___.mid"));
    Fake().dialogs.messageAnswers.push_back({0, false});   // Yes
    EXPECT_TRUE(ExportStyleParts());
    // Any MIDI file is longer than four bytes, since its header chunk alone takes 14.
    EXPECT_GT(std::filesystem::file_size(first), 4u);
    EXPECT_EQ(ModelPaths[kMidiFileModel], folder_.Path());
}

// An Open Art System track keeps its sound as the place of its line in the sound list; it
// plays (and the export writes) the program and banks that line holds. The export names the
// sound with the name the style editor shows for the track, in the XG set and in the Wersi set.
TEST(OasExport, AProgramChangeIsNamedAfterTheSoundTheTrackPlays) {
    struct Case {
        const char* what;
        std::uint8_t mode;   // 0: the XG set, 1: the Wersi set
        int slot;
        int line;            // the track's sound: its line of the list
        int program;         // what its program change carries
        int bank;
        int lsb;
        const char* name;
    };
    // The two strings share program 50 and differ in the bank, and their names differ only by one
    // blank, so a lookup by program alone would be caught.
    const Case cases[] = {
        {"program 50, bank 0", 0, 3, 183, 50, 0, 0, "Synth Str 1"},
        {"program 50, bank 1", 0, 3, 193, 50, 1, 0, "Synth Str  1"},
        {"an XG kit", 0, 0, 554, 0, 0, 127, "XG Kit 0"},
        {"the Wersi set's piano", 1, 3, 603, 0, 0, 0, "Wersi Grand Piano"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFrameState();
        ResetFakePlatform();
        ResetModelState();
        ResetConvertState();
        ResetFileIoState();
        ResetSoundListState();
        ResetWersiState();
        ResetImportExportState();
        ResetImportExportModuleState();
        ResetConverterState();
        ResetMakerRegistry();
        // MakerFor(22) below depends on this, as the registry has just been emptied.
        RegisterMakerModules();
        InitModelTables();
        AppPath = testing::DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        DestinationModel = 22;
        OasMode = c.mode;
        TemplateLoad = kTrue;
        ASSERT_TRUE(MakerFor(22).LoadStyle(22));
        TemplateLoad = kFalse;
        ASSERT_GT(SoundList.size(), 603u);

        EventList notes(1);
        notes[0] = MidiEvent{0, 0, 0, static_cast<std::uint8_t>(0x90 + c.slot), 60, 100, 0};
        SetNoteLength(notes[0], 100);
        SetEndMarker(notes, 1, static_cast<std::uint8_t>(c.slot));
        // The count of 2 takes in the note and the end marker behind it.
        ASSERT_TRUE(PutStyleTrack(notes, 2, 0, 0, static_cast<std::uint8_t>(c.slot)));
        TrackHeader& h = StyleHeaders(0, c.slot);
        h.Sound = static_cast<std::int16_t>(c.line & 127);
        h.BankSelectMsb = static_cast<std::int16_t>(c.line / 128);
        for (int s = 0; s < ChordGroups * TracksPerChord; ++s) StyleHeaders(0, s).LengthBars = 1;

        // The name the style editor shows for the track.
        GetTrackParameters();
        const EditTrackRecord& shown = EditTrackTable(0, c.slot);
        ASSERT_TRUE(shown.SoundFound);
        EXPECT_EQ(SoundLineName(SoundList[static_cast<std::size_t>(shown.SoundIndex)]), c.name);

        impexptest::TickParts({0});
        ExpAllParts = kFalse;
        ExpAddSoundName = kTrue;
        ExpPreviewTracks = kFalse;
        testing::TempFolder folder;
        impexptest::AnswerFileDialog(folder.File("Oas___.mid"));
        ASSERT_TRUE(ExportStyleParts());
        const std::string file = folder.File("Oas " + ImportExportWindow.PartCodes[0] + ".mid");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;

        // The program change of the track's channel and the sound name written before it.
        std::vector<std::string> named;
        for (const auto& chunk : testing_midifile::Chunks(testing_midifile::ReadFileBytes(file))) {
            if (chunk.type != "MTrk") continue;
            // Text and bank start afresh in each track, so nothing carries over from the track
            // before.
            std::string text;
            std::optional<int> bank;
            for (const auto& e : testing_midifile::DecodeTrack(chunk.body)) {
                // For a meta event the data holds the type, then the length, then the text, which
                // is why the text starts at the third byte.
                if (e.status == 0xFF && e.data.size() >= 2 && e.data[0] == 0x01) text.assign(e.data.begin() + 2, e.data.end());
                if ((e.status & 0xF0) == 0xB0 && e.data[0] == 0) bank = e.data[1];
                // Counts only if a bank select came earlier in the track, because an empty
                // optional never equals a number. The name taken is the last text read before the
                // program change.
                if ((e.status & 0xF0) == 0xC0 && e.data[0] == c.program && bank == c.bank) named.push_back(TrimBlanks(text));
            }
        }
        // Exactly one match is expected: a missing program change fails, and so does a repeated
        // one.
        EXPECT_EQ(named, std::vector<std::string>{c.name});
    }
    // This test has no fixture to tidy up, so the global registry and export settings are reset
    // here for later tests.
    ResetMakerRegistry();
    ResetImportExportState();
}

}  // namespace
}  // namespace qv
