// A real Yamaha style with long parts converted into the older KN models in the running
// program: compressed or refused by the KN1000's composer memory, saved as a KN2000 set with
// the converter's Save button, and loaded back into the KN2000, KN1000 and KN5000 with File >
// Load, its sound memory in each model's form.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>
#include <string>

#include "common/fake_platform.h"
#include "common/strings.h"
#include "common/platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class Kn1000ConvertRoad : public AssembledProgram {
protected:
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().startsWith(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    void Click(QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton);
        Settle();
    }
    // Converts the real style into the chosen KN model with the converter's buttons.
    F_StyleConverter* ConvertInto(const std::string& style, const char* model) {
        Choose(3, model);
        Click(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        if (frame == nullptr) return nullptr;
        auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
        if (converter == nullptr) return nullptr;
        AnswerFileDialog(style);
        AnswerPopupMenu("2 Variations");
        Click(converter->btSourceFormat[5]);
        Click(converter->btConvert);
        return converter;
    }
};

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

int PartsWithData() {
    int parts = 0;
    for (int p = 0; p < DestinationPartCount; ++p) parts += StylePartHasData(static_cast<std::uint8_t>(p)) ? 1 : 0;
    return parts;
}

// A long style into the KN1000: compression cuts the main patterns (composers 0-5) down to a
// bar, but its intros, fills and endings alone take more blocks than the memory has left,
// so the set is refused with a clear message and nothing is written; the style in memory
// keeps every part.
TEST_F(Kn1000ConvertRoad, ALongStyleThatCannotFitTheKn1000IsRefusedAndNothingIsWritten) {
    const auto style = TestData("yamaha/StandardRock.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_StyleConverter* converter = ConvertInto(*style, "select_kn1000");
    ASSERT_NE(converter, nullptr);
    ASSERT_EQ(DestinationModel, kKn1000);
    const int converted = PartsWithData();
    ASSERT_GE(converted, 8);

    const std::string folder = Home().Path() + "/kn1000";
    std::filesystem::create_directories(folder);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(folder + "/01ROCK__.CMP");
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Compress
    Click(converter->btSave);
    ASSERT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("(max. 181)"), std::string::npos) << Fake().dialogs.messages[0].text;
    // It says what does not fit and by how much: the blocks even the cut set needs, the
    // keyboard's 181, and the composers that take the most.
    const std::string& refused = Fake().dialogs.messages[1].text;
    const std::string& tooBig = MessageTexts[kKnTextTooBig];
    ASSERT_FALSE(tooBig.empty());
    EXPECT_EQ(refused.rfind(MessageTexts[57] + "\r\n" + tooBig.substr(0, tooBig.find("%1")), 0), 0u) << refused;
    EXPECT_NE(refused.find(" 181"), std::string::npos) << refused;
    EXPECT_TRUE(FilesIn(folder).empty());
    EXPECT_EQ(PartsWithData(), converted);
    EXPECT_EQ(EndCalls(), 0);
}

// The same style into the KN2000 fits once compressed; the set is saved and loaded back, then
// loaded into the KN1000 and the KN5000 with its sound memory brought into each model's form.
TEST_F(Kn1000ConvertRoad, ACompressedKn2000SetLoadsBackAndIntoTheOtherModelsWithItsSounds) {
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_StyleConverter* converter = ConvertInto(*style, "select_kn2000");
    ASSERT_NE(converter, nullptr);
    ASSERT_EQ(DestinationModel, kKn2000);
    const int converted = PartsWithData();
    ASSERT_GE(converted, 8);

    // The set's first user sound carries a name.
    const std::string sound = "Rock Guitar     ";
    std::copy(sound.begin(), sound.end(), SoundMemoryBuffer.begin() + 80);
    const std::string folder = Home().Path() + "/kn2000";
    std::filesystem::create_directories(folder);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(folder + "/01ROCK__.CMP");
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Compress
    Click(converter->btSave);
    for (const MessageBoxView& box : Fake().dialogs.messages) EXPECT_NE(box.text, MessageTexts[57]);
    const std::set<std::string> files = FilesIn(folder);
    ASSERT_TRUE(files.count("01ROCK__.CMP") == 1 && files.count("01ROCK__.TM") == 1) << files.size();

    struct Road {
        const char* model;
        std::uint8_t number;
        std::size_t nameAt;
        std::size_t width;
    };
    for (const Road& road : {Road{"select_kn2000", kKn2000, 80, 16}, Road{"select_kn1000", kKn1000, 80, 9}, Road{"select_kn5000", kKn5000, 16, 16}}) {
        Choose(3, "select_kn3000");
        Choose(3, road.model);
        ASSERT_EQ(DestinationModel, road.number);
        UserSoundsLoaded = kFalse;
        Fake().dialogs.messages.clear();
        AnswerFileDialog(folder + "/01ROCK__.CMP");
        if (road.number == kKn2000) {
            Choose(0, "lod_kn");
        } else {
            // A set of another model is the converter's source, its sounds brought along.
            Click(Window().ModulesBar->btModuleSelect[0]);
            QMdiSubWindow* frame = Window().ModuleWindow(0);
            ASSERT_NE(frame, nullptr);
            auto* other = qobject_cast<F_StyleConverter*>(frame->widget());
            ASSERT_NE(other, nullptr);
            AnswerPopupMenu("KN2000");
            Fake().dialogs.messageAnswers.push_back({1, false});   // not saved as a set now
            Click(other->btSourceFormat[0]);
            ASSERT_EQ(SourceModel, kKn2000);
            ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << road.model;
        }
        for (const MessageBoxView& box : Fake().dialogs.messages)
            if (box.text.find("Save it now") == std::string::npos) ADD_FAILURE() << road.model << ": " << box.text;
        EXPECT_EQ(UserSoundsLoaded, kTrue) << road.model;
        EXPECT_GE(PartsWithData(), 8) << road.model;
        // The set's user sounds stand in the model's own form, named.
        ASSERT_EQ(UserProgramNames.size(), 41u) << road.model;
        const std::string name(SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(road.nameAt),
                               SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(road.nameAt + road.width));
        // The file keeps names centred; the list takes them trimmed.
        const std::string trimmed = TrimBlanks(name);
        EXPECT_EQ(TrimBlanks(UserProgramNames[0]), trimmed) << road.model;
        EXPECT_EQ(UserProgramNames[0].size(), road.width) << road.model;
        EXPECT_EQ(trimmed.substr(0, 4), "Rock") << road.model;
        if (road.width == 16) {
            EXPECT_EQ(trimmed, "Rock Guitar") << road.model;
        }
    }
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
