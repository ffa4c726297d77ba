// Files written by others: the public conformance set of MIDI files imported as style
// parts in every way (each either imports or ends with a message, never with a crash), and
// real Yamaha styles exported as MIDI files and imported back with all their notes.
#include <gtest/gtest.h>

#include <filesystem>

#include "importexport_test_support.h"
#include "makers/yamaha/yamaha.h"

namespace qv {
namespace {

using namespace impexptest;

std::filesystem::path TestData(const char* folder) {
    const char* env = std::getenv("QV_TESTDATA_DIR");
    return std::filesystem::path(env != nullptr && *env ? env : QV_TESTDATA_DIR) / folder;
}

using ConformanceFiles = SffStyleWorld;

TEST_F(ConformanceFiles, EachImportsOrEndsWithAMessage) {
    const auto folder = TestData("smf");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no test data at " << folder;
    int imported = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        ++files;
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(path + " way " + std::to_string(way));
            BuildStyle();
            Fake().dialogs.messages.clear();
            ExpAllParts = way < 2 ? kTrue : kFalse;
            ExpPartRecognizeMode = way == 0 ? 3 : 0;
            TickParts({0});
            AnswerFileDialog(path);
            const bool ok = ImportStyleParts();
            imported += ok;
            if (!ok && way < 2 && std::filesystem::file_size(entry.path()) > 0) {
                EXPECT_FALSE(Fake().dialogs.messages.empty()) << "refused without a word";
            }
            EXPECT_EQ(Fake().feedback.pointer, 0);
        }
    }
    EXPECT_GT(files, 20);
    // Format-1 files cut by empty bars and read one per part.
    EXPECT_GT(imported, 10);
}

using YamahaStyles = SffStyleWorld;

TEST_F(YamahaStyles, ExportedAndImportedBackTheyKeepEveryNote) {
    const auto folder = TestData("yamaha");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no test data at " << folder;
    int styles = 0;
    int withNotes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        for (const int way : {0, 1, 2}) {
            // One file of all parts, with and without an empty bar between them, then one
            // file per part.
            const std::int16_t allParts = way < 2 ? kTrue : kFalse;
            SCOPED_TRACE(path + (allParts ? (way == 1 ? " all parts, empty bars" : " all parts") : " one per part"));
            ResetWorld();
            SourceModel = DestinationModel = 33;
            SffDeviceModel = "TYROS";
            if (LoadYamahaStyleFile(path) != kTrue) break;
            styles += way == 0 ? 1 : 0;
            TickParts(AllParts());
            // The one normalisation of the round trip: in the file, the next part begins
            // where a part ends, so a note that runs past the end of its part ends there.
            const StyleContent before = TakeContent(true);
            // A test style of set-up events alone exports and comes back without a note.
            withNotes += way == 0 && !before.notes.empty() ? 1 : 0;
            ExpAllParts = allParts;
            ExpCreateEmptyBars = way == 1 ? kTrue : kFalse;
            ExpPartRecognizeMode = 0;
            const std::string out = folder_.File(std::to_string(styles) + "way" + std::to_string(way));
            std::filesystem::create_directory(out);
            AnswerFileDialog(out + (allParts ? "/Style.mid" : "/Style___.mid"));
            ASSERT_TRUE(ExportStyleParts());
            EmptyStyle();
            AnswerFileDialog(allParts ? out + "/Style.mid" : out + "/Style " + ImportExportWindow.PartCodes[0] + ".mid");
            ASSERT_TRUE(ImportStyleParts());
            EXPECT_EQ(Differences(before, TakeContent(true)), "");
        }
    }
    EXPECT_GT(styles, 2);
    EXPECT_GT(withNotes, 2);
}

}  // namespace
}  // namespace qv
