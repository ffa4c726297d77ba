// A Yamaha style converted for the Kawai Z1000 and saved with the converter's button: when
// the "auto_vari" option makes equal parts different on the way, the converter's status line,
// a message box after the save and the error log say which parts and tracks it changed;
// otherwise they say nothing of it.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ui/status_caption.h"
#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/status_line.h"
#include "convert/track_names.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "support/held_tracks.h"

namespace qv::testing {
namespace {

constexpr int kZ1000 = 37;

std::string ReadLog() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutoVariRoad : public AssembledProgram {
protected:
    // The Z1000 destination, the converter open with a real SFF style converted into it.
    F_StyleConverter& ConvertForZ1000(const std::string& sff) {
        Choose(3, ConfigKeyOf(kZ1000));
        EXPECT_EQ(DestinationModel, kZ1000);
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(sff);
        ClickAsUser(converter->btSourceFormat[5]);
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        ClickAsUser(converter->btConvert);
        return *converter;
    }

    // Switches the Options menu's "auto_vari" item to `on`, as the user clicks it.
    void SetAutoVari(bool on) {
        if ((AutoVari != 0) == on) return;
        int section = 0;
        while (section < 5 && MenuItem(section, "auto_vari") == nullptr) ++section;
        ASSERT_LT(section, 5) << "no auto_vari menu item";
        if (on) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // "Yes" to the question
        Choose(section, "auto_vari");
        ASSERT_EQ(AutoVari != 0, on);
    }

    // Saves with the converter's button.
    void Save(F_StyleConverter& converter, const std::string& path) {
        AnswerFileDialog(path);
        ClickAsUser(converter.btSave);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }

    // The pairs of variations (0 to 5) and of fills (7 to 12) that hold the same music.
    static std::vector<std::pair<int, int>> EqualPairs() {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& [first, last] : {std::pair{0, 5}, std::pair{7, 12}})
            for (int a = first; a <= last; ++a)
                for (int b = a + 1; b <= last; ++b)
                    if (StylePartHasData(static_cast<std::uint8_t>(a)) &&
                        PartsAreEqual(StyleData, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)))
                        pairs.emplace_back(a, b);
        return pairs;
    }

    // The text of the message box that told the option's changes ("" when none did).
    static std::string AutoVariBox() {
        std::string found;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find("Automatic Variations") != std::string::npos) {
                EXPECT_EQ(found, "") << "told twice";
                found = m.text;
            }
        return found;
    }

};

// The Z1000 has six variations and six fills; a style of two variations converted into it
// fills them with copies, so the conversion itself leaves equal parts behind.
TEST_F(AutoVariRoad, ASaveThatMakesEqualPartsDifferentSaysSoOnce) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertForZ1000(*style);
    SetAutoVari(true);
    ASSERT_FALSE(EqualPairs().empty()) << "the conversion left no equal parts";
    const Holdings before = HeldTracks();
    std::filesystem::remove(ErrorLogPath());
    Fake().dialogs.messages.clear();

    const std::string path = Home().Path() + "/TWINS.AL2";
    Save(converter, path);

    // The converter's own status line tells it, and names every part and track that changed.
    const std::string status = FullStatusCaption(converter.StatusInfo).toStdString();
    EXPECT_EQ(status, GetStatusText(CurrentPage));
    // After the name of the written file, which every successful save shows.
    const std::string saved = "  Saved: " + path + ". ";
    const std::string lead = saved + "Automatic Variations made equal parts different: ";
    ASSERT_EQ(status.substr(0, lead.size()), lead) << status;
    const Holdings after = HeldTracks();
    for (int p = 0; p < DestinationPartCount; ++p) {
        const std::string name = GetPartName(kZ1000, static_cast<std::uint8_t>(p));
        const std::size_t at = status.find(name + " (same as ");
        const std::string told = at == std::string::npos ? std::string() : status.substr(at, status.find(';', at) - at);
        for (int t = 0; t < ChordGroups * TracksPerChord; ++t) {
            if (!before[p][t] || after[p][t]) continue;
            EXPECT_NE(told.find(GetTrackName(kZ1000, static_cast<std::uint8_t>(t % TracksPerChord))), std::string::npos)
                << name << " lost track " << t << " untold: " << status;
        }
        if (!told.empty()) {
            EXPECT_NE(before[p], after[p]) << name << " is told but did not change";
        }
    }
    const std::string log = ReadLog();
    EXPECT_NE(log.find("Save " + path + ": " + status.substr(saved.size()) + "\r\n"), std::string::npos) << log;
    EXPECT_TRUE(EqualPairs().empty());

    // The status line is cut where the window ends; the box after the save holds it all: the
    // file, each changed part on a line with every track it lost, and where the log is.
    const std::string box = AutoVariBox();
    EXPECT_NE(box.find(path), std::string::npos) << box;
    EXPECT_NE(box.find("\r\n\r\nThe error log lists these changes: " + ErrorLogPath()), std::string::npos) << box;
    int toldParts = 0;
    for (int p = 0; p < DestinationPartCount; ++p) {
        const std::size_t at = box.find("\r\n" + GetPartName(kZ1000, static_cast<std::uint8_t>(p)) + " (same as ");
        if (at == std::string::npos) {
            EXPECT_EQ(before[p], after[p]) << "part " << p << " changed untold: " << box;
            continue;
        }
        ++toldParts;
        const std::string line = box.substr(at + 2, box.find("\r\n", at + 2) - at - 2);
        for (int t = 0; t < ChordGroups * TracksPerChord; ++t)
            if (before[p][t] && !after[p][t]) {
                EXPECT_NE(line.find(GetTrackName(kZ1000, static_cast<std::uint8_t>(t % TracksPerChord))), std::string::npos)
                    << line;
            }
    }
    EXPECT_GT(toldParts, 0) << box;

    // Without equal parts the next save tells nothing of the option.
    Fake().dialogs.messages.clear();
    Save(converter, Home().Path() + "/AGAIN.AL2");
    EXPECT_EQ(AutoVariBox(), "");
    EXPECT_EQ(FullStatusCaption(converter.StatusInfo).toStdString().find("auto_vari"), std::string::npos)
        << FullStatusCaption(converter.StatusInfo).toStdString();
    EXPECT_EQ(ReadLog(), log);
}

// With the option off the equal parts are saved as they are, and nothing is told.
TEST_F(AutoVariRoad, WithTheOptionOffNothingChangesAndNothingIsTold) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertForZ1000(*style);
    SetAutoVari(false);
    const auto equal = EqualPairs();
    ASSERT_FALSE(equal.empty());
    const Holdings before = HeldTracks();
    std::filesystem::remove(ErrorLogPath());

    Fake().dialogs.messages.clear();
    Save(converter, Home().Path() + "/PLAIN.AL2");
    EXPECT_EQ(AutoVariBox(), "");

    const std::string status = FullStatusCaption(converter.StatusInfo).toStdString();
    EXPECT_EQ(status.find("auto_vari"), std::string::npos) << status;
    EXPECT_EQ(ReadLog().find("auto_vari"), std::string::npos) << ReadLog();
    EXPECT_EQ(EqualPairs(), equal);
    EXPECT_EQ(HeldTracks(), before);
}

}  // namespace
}  // namespace qv::testing
