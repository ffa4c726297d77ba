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
    // StandardRock loses notes to repeated strikes alone (the sounds that replace its
    // MegaVoices bring two keys of the file onto one); SimpleChaCha to MegaVoice sounds alone.
    const auto rock = TestData("yamaha/StandardRock.STY");
    const auto chaCha = TestData("yamaha/SimpleChaCha.S665.bcs");
    if (!rock || !chaCha) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_NE(SffDeviceModel, "TYROS") << "the first start's device plays MegaVoices";
    struct Road {
        std::filesystem::path style;
        std::string loaded;
        bool withoutSound, struckAgain;
    };
    const Road roads[] = {{*rock, "STANDARDROCK.STY", false, true}, {*chaCha, "SIMPLECHACHA.S665.BCS", true, false}};
    for (const std::string language : {"English", "Deutsch"}) {
        if (language != LanguageName) ChooseLanguage(language);
        const bool english = language == "English";
        for (const Road& road : roads) {
            SCOPED_TRACE(language + " " + road.loaded);
            std::filesystem::remove(ErrorLogPath());
            Fake().dialogs.messages.clear();
            AnswerFileDialog(road.style);
            Choose(0, "lod_kn");
            ASSERT_EQ(TrimBlanks(GetFileName(LastLoadedFile)), road.loaded);
            ASSERT_GT(SffLoadNotesLeftOut, 0);
            const std::int32_t withoutSound = SffLoadNotesLeftOut - SffLoadNotesStruckAgain;
            EXPECT_EQ(withoutSound > 0, road.withoutSound);
            EXPECT_EQ(SffLoadNotesStruckAgain > 0, road.struckAgain);
            // One message after the load: how many notes for each reason that left notes
            // out, and no other reason; then where the log is.
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            const std::string text = Fake().dialogs.messages[0].text;
            const std::string megaVoice =
                english ? std::to_string(withoutSound) + " notes of the file are left out: they play MegaVoice sounds that the " + SffDeviceModel + " lacks."
                        : std::to_string(withoutSound) + " Noten der Datei fehlen: sie spielen MegaVoice-Kl\xE4nge, die das " + SffDeviceModel + " nicht hat.";
            const std::string again =
                english ? std::to_string(SffLoadNotesStruckAgain) +
                              " notes of the file are left out: each strikes its key again at most 6 ticks after the last strike, "
                              "or lies behind the part's end."
                        : std::to_string(SffLoadNotesStruckAgain) +
                              " Noten der Datei fehlen: jede schl\xE4gt ihre Taste h\xF6" "chstens 6 Ticks nach dem letzten Anschlag "
                              "erneut an oder liegt hinter dem Ende des Parts.";
            // (The box shows each | as a new line, CR LF; the language files are Windows-1252.)
            const std::string lines = (withoutSound > 0 ? megaVoice + "\r\n" : "") + (SffLoadNotesStruckAgain > 0 ? again + "\r\n" : "");
            EXPECT_EQ(text.rfind(lines + MessageTexts[205] + "\r\n", 0), 0u) << text;
            EXPECT_NE(text.find(ErrorLogPath()), std::string::npos) << text;
            // The log names the parts by their names, not by number or routine.
            const std::string log = ReadLog();
            int named = 0;
            for (int part = 0; part < DestinationPartCount; ++part)
                if (log.find(": " + TrimBlanks(GetPartName(DestinationModel, static_cast<std::uint8_t>(part))) + ", ") != std::string::npos) ++named;
            EXPECT_GE(named, 2) << log;
            EXPECT_EQ(log.find(": part "), std::string::npos) << log;
            EXPECT_NE(log.find(english ? "notes are left out" : "Noten fehlen"), std::string::npos) << log;
        }
    }
}

}  // namespace
}  // namespace qv::testing
