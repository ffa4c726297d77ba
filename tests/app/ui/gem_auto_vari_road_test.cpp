// A Yamaha style converted for the GEM WK2/3 and saved with the converter's button: when the
// "auto_vari" option makes equal parts of the file different, the converter's status line, a
// message box and the error log say so once, and the style in memory holds the parts as the
// file read back does; with the option off the file keeps its equal parts and nothing is told.
#include <QLabel>
#include <QPushButton>
#include <QTest>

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
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "makers/gem/gem.h"
#include "makers/gem/ui/gem_road_support.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "support/ui/assembled_program.h"
#include "support/held_tracks.h"

namespace qv::testing {
namespace {

std::string ReadLog() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class GemAutoVariRoad : public GemRoad {
protected:
    // The WK2/3 destination, the converter open with a real SFF style of two variations
    // converted into its four.
    F_StyleConverter& ConvertForWk2(const std::string& sff) {
        Choose(3, "select_wk2");
        EXPECT_EQ(DestinationModel, kGemWk2Model);
        F_StyleConverter* converter = OpenConverter();
        if (converter == nullptr) throw std::runtime_error("no converter window");
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(sff);
        QTest::mouseClick(converter->btSourceFormat[5], Qt::LeftButton);
        Settle();
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        QTest::mouseClick(converter->btConvert, Qt::LeftButton);
        Settle();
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

    void Save(F_StyleConverter& converter, const std::string& path) {
        AnswerFileDialog(path);
        QTest::mouseClick(converter.btSave, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
    }

    // Leaves the converter, then File > Load of a WK2/3 file into the style in memory.
    void LoadBack(F_StyleConverter& converter, const std::string& path) {
        QTest::mouseClick(converter.btExit, Qt::LeftButton);
        Settle();
        AnswerFileDialog(path);
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
        Choose(0, "lod_kn");
        ASSERT_EQ(CurrentFileName, path);
    }


    // The pairs of parts within one family of the WK2/3 (variations, fills, intros, endings...)
    // that hold the same music.
    static std::vector<std::pair<int, int>> EqualPairs() {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& [first, last] : {std::pair{0, 3}, std::pair{4, 5}, std::pair{6, 7}, std::pair{8, 11}, std::pair{12, 13},
                                          std::pair{14, 15}})
            for (int a = first; a <= last; ++a)
                for (int b = a + 1; b <= last; ++b)
                    if (StylePartHasData(static_cast<std::uint8_t>(a)) &&
                        PartsAreEqual(StyleData, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)))
                        pairs.emplace_back(a, b);
        return pairs;
    }
};

TEST_F(GemAutoVariRoad, ASaveThatMakesEqualPartsDifferentSaysSoOnce) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertForWk2(*style);
    SetAutoVari(true);
    const auto equal = EqualPairs();
    ASSERT_FALSE(equal.empty()) << "the conversion left no equal parts";
    std::filesystem::remove(ErrorLogPath());
    Fake().dialogs.messages.clear();

    const std::string path = Home().Path() + "/TWINS.U01";
    Save(converter, path);

    // The converter's own status line tells it, once, and the log keeps it with the file.
    const std::string status = FullStatusCaption(converter.StatusInfo).toStdString();
    EXPECT_EQ(status, GetStatusText(CurrentPage));
    // After the name of the written file, which every successful save shows.
    const std::string saved = "  Saved: " + path + ". ";
    const std::string lead = saved + "Automatic Variations made equal parts different: ";
    ASSERT_EQ(status.substr(0, lead.size()), lead) << status;
    EXPECT_EQ(Occurrences(status, "Automatic Variations"), 1u) << status;
    const std::string log = ReadLog();
    EXPECT_EQ(Occurrences(log, "Save " + path + ": " + status.substr(saved.size()) + "\r\n"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "Automatic Variations"), 1u) << log;
    // The box after the save names the file and the log, and each changed part on a line.
    std::vector<std::string> boxes;
    for (const MessageBoxView& m : Fake().dialogs.messages)
        if (m.text.find("Automatic Variations") != std::string::npos) boxes.push_back(m.text);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(path), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("The error log lists these changes: " + ErrorLogPath()), std::string::npos) << boxes[0];
    // The style in memory is varied as the file is: it plays what a load of the file plays.
    EXPECT_TRUE(EqualPairs().empty());
    const Holdings varied = HeldTracks();

    // Every part of an equal pair is either told as changed or is the twin a told part equalled,
    // and the file read back holds no equal parts any more.
    for (const auto& [a, b] : equal) {
        const std::string first = GetPartName(kGemWk2Model, static_cast<std::uint8_t>(a));
        const std::string second = GetPartName(kGemWk2Model, static_cast<std::uint8_t>(b));
        EXPECT_TRUE(status.find(first + " (same as ") != std::string::npos || status.find(second + " (same as ") != std::string::npos)
            << first << " = " << second << " untold: " << status;
        EXPECT_TRUE(boxes[0].find("\r\n" + first + " (same as ") != std::string::npos ||
                    boxes[0].find("\r\n" + second + " (same as ") != std::string::npos)
            << first << " = " << second << " untold: " << boxes[0];
    }
    // The next save of the same style finds its parts different already and tells nothing.
    const std::string again = Home().Path() + "/AGAIN.U02";
    Save(converter, again);
    EXPECT_EQ(FullStatusCaption(converter.StatusInfo).toStdString().find("Automatic Variations"), std::string::npos);
    EXPECT_EQ(Occurrences(ReadLog(), "Automatic Variations"), 1u) << ReadLog();

    LoadBack(converter, path);
    EXPECT_TRUE(EqualPairs().empty());
    EXPECT_EQ(HeldTracks(), varied);
}

// With the option off the file keeps the equal parts and nothing is told, even when the pair
// search ran outside a save before (the memory information builds the file too).
TEST_F(GemAutoVariRoad, WithTheOptionOffNothingChangesAndNothingIsTold) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertForWk2(*style);
    SetAutoVari(true);
    ShowGemMemInfo();
    SetAutoVari(false);
    const auto equal = EqualPairs();
    ASSERT_FALSE(equal.empty());
    std::filesystem::remove(ErrorLogPath());

    const std::string path = Home().Path() + "/PLAIN.U01";
    Save(converter, path);

    const std::string status = FullStatusCaption(converter.StatusInfo).toStdString();
    EXPECT_EQ(status.find("auto_vari"), std::string::npos) << status;
    EXPECT_EQ(ReadLog().find("auto_vari"), std::string::npos) << ReadLog();
    LoadBack(converter, path);
    EXPECT_EQ(EqualPairs(), equal);
}

}  // namespace
}  // namespace qv::testing
