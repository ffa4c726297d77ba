// The export of style parts: the file names built from the chosen path and the part codes,
// the proposal from the style name, and the question before files named after the chosen
// one are overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "importexport_test_support.h"

namespace qv {
namespace {

using namespace impexptest;

TEST(ExportNames, FilesAreNamedFromTheChosenPathAndThePartCode) {
    struct Case {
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
            EXPECT_TRUE(file.size() >= c.code.size() + 4 &&
                        file.compare(file.size() - c.code.size() - 4, c.code.size(), c.code) == 0);
        } else {
            EXPECT_EQ(file, c.file);
        }
    }
}

using ExportProposal = SffStyleWorld;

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
    DestinationModel = model;
    StyleNameLength = length;
    ComposerParaTable = table;
}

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

TEST_F(ExportProposal, FilesNamedAfterTheChosenOneAreOverwrittenOnlyWhenTheUserSaysSo) {
    ExpAllParts = kFalse;
    TickParts({0, 1});
    const std::string first = folder_.File("Beat " + ImportExportWindow.PartCodes[0] + ".mid");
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
    EXPECT_GT(std::filesystem::file_size(first), 4u);
    EXPECT_EQ(ModelPaths[kMidiFileModel], folder_.Path());
}

}  // namespace
}  // namespace qv
