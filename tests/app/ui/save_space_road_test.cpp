// File > Save through the assembled program on a disk short of space: for the makers whose
// saves once skipped the check as for those that had it, the warning in the language's own
// text, and the file written all the same.
#include "support/ui/assembled_program.h"

#include <filesystem>
#include <string>

#include "app/ui/save_road_rows.h"
#include "common/fake_platform.h"
#include "common/platform.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class SaveSpaceRoad : public AssembledProgram {};

TEST_F(SaveSpaceRoad, EverySaveWarnsOfADiskShortOfSpaceInTheLanguagesTextAndStillWrites) {
    Start();
    ASSERT_FALSE(MessageTexts[72].empty()) << "the language files give the warning";
    // The box shows each "|" of the text as a line break.
    std::string shown;
    for (const char c : MessageTexts[72]) shown += c == '|' ? std::string("\r\n") : std::string(1, c);
    // The disk answers as the scripted one does: 100 bytes free.
    Platform disk;
    disk.files = &Fake().files;
    InstallPlatform(disk);
    for (const SaveRoadRow& row : SaveRoadRows()) {
        SCOPED_TRACE(row.key);
        Choose(3, row.key);
        ASSERT_EQ(DestinationModel, row.model);
        const std::string path = SaveRoadTarget(Home().Path(), row);
        Fake().files.freeBytes = 100;
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        Choose(0, "sav_kn");
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(path));
        int warnings = 0;
        for (const MessageBoxView& m : Fake().dialogs.messages) {
            if (m.text.rfind(shown, 0) != 0) continue;
            ++warnings;
            EXPECT_EQ(m.text, shown + " (" + std::to_string(100 - size) + " Bytes)");
        }
        EXPECT_EQ(warnings, 1);
    }
    Fake().files.freeBytes = std::int64_t{1} << 40;
}

}  // namespace
}  // namespace qv::testing
