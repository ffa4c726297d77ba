// A Yamaha style loaded with File > Load into a device without MegaVoices: the notes the load
// leaves out are told once, with their number and why, in the user's language, and the error
// log names each part by its name.
#include "support/ui/assembled_program.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "makers/yamaha/yamaha.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

std::string ReadLog() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LoadNotesLeftOutRoad : public AssembledProgram {};

TEST_F(LoadNotesLeftOutRoad, ALoadTellsOnceHowManyNotesItLeavesOutAndWhy) {
    const auto style = TestData("yamaha/StandardRock.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_NE(SffDeviceModel, "TYROS") << "the first start's device plays MegaVoices";
    for (const std::string language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        if (language != LanguageName) ChooseLanguage(language);
        std::filesystem::remove(ErrorLogPath());
        Fake().dialogs.messages.clear();
        AnswerFileDialog(*style);
        Choose(0, "lod_kn");
        ASSERT_EQ(TrimBlanks(GetFileName(LastLoadedFile)), "STANDARDROCK.STY");
        ASSERT_GT(SffLoadNotesLeftOut, 0);
        // One message after the load: how many notes, why, and where the log is.
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string text = Fake().dialogs.messages[0].text;
        const std::string count = std::to_string(SffLoadNotesLeftOut);
        const std::string lead = language == "English" ? count + " notes of the file are left out: they play MegaVoice sounds that the " + SffDeviceModel
                                                       : count + " Noten der Datei fehlen: sie spielen MegaVoice-Kl\xE4nge, die das " + SffDeviceModel;
        EXPECT_EQ(text.rfind(lead, 0), 0u) << text;   // the language files are Windows-1252
        EXPECT_NE(text.find(ErrorLogPath()), std::string::npos) << text;
        // The log names the parts by their names, not by number or routine.
        const std::string log = ReadLog();
        int named = 0;
        for (int part = 0; part < DestinationPartCount; ++part)
            if (log.find(": " + TrimBlanks(GetPartName(DestinationModel, static_cast<std::uint8_t>(part))) + ", ") != std::string::npos) ++named;
        EXPECT_GE(named, 2) << log;
        EXPECT_EQ(log.find(": part "), std::string::npos) << log;
        EXPECT_NE(log.find(language == "English" ? "notes are left out" : "Noten fehlen"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace qv::testing
