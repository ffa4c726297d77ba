// The Solton and Ketron pattern files as a user takes them in the assembled program, for every
// model: a real Yamaha style converted into the model, saved with the converter's Save (with
// the file's checksum), loaded back with File > Load, loaded into each other model of the
// family, and read as the source of a conversion into a Yamaha style; and bad files (empty, a
// text, a saved file cut short), each refused with a message that leaves the style alone.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int> PartsWithData() {
    std::vector<int> parts;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) parts.push_back(p);
    return parts;
}

struct PatternModel {
    int model;
    const char* caption;   // how the converter's popup names it
};
constexpr PatternModel kModels[] = {{24, "40/50"}, {25, "X1"}, {26, "SD1"}, {27, "XD9"}};

class SoltonRoad : public AssembledProgram {
protected:
    // Picks the entry of the next popup menu that contains `caption`.
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().contains(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    void ChooseModel(int model) {
        const std::string key = ConfigKeyOf(model);
        ASSERT_FALSE(key.empty()) << "no Config entry for model " << model;
        Choose(3, key);
        ASSERT_EQ(DestinationModel, model);
    }
    F_StyleConverter* OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        return frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    }
    // File > Load of a pattern file on the main page.
    void LoadFile(const std::string& path) {
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        Settle();
    }
    // The file as the converter's Solton/Ketron source; whether it was loaded.
    bool ImportAsSource(F_StyleConverter& converter, const char* caption, const std::string& path) {
        AnswerPopupMenu(QString::fromLatin1(caption));
        AnswerFileDialog(path);
        ClickAsUser(converter.btSourceFormat[3]);
        return StyleConverterWindow.mStyleLoaded;
    }
};

TEST_F(SoltonRoad, EveryModelConvertsSavesLoadsBackAcrossModelsAndIntoAYamahaStyle) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    std::vector<std::string> saved;
    std::vector<std::vector<int>> filled;
    for (const PatternModel& m : kModels) {
        SCOPED_TRACE(m.caption);
        ChooseModel(m.model);
        F_StyleConverter* converter = OpenConverter();
        ASSERT_NE(converter, nullptr);
        AnswerPopupMenu(QStringLiteral("2 Variations"));
        AnswerFileDialog(*style);
        ClickAsUser(converter->btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ClickAsUser(converter->btConvert);
        const std::vector<int> parts = PartsWithData();
        ASSERT_GE(parts.size(), 4u) << "the conversion left the style (nearly) empty";

        const std::string path = Home().Path() + "/ROAD" + std::to_string(m.model) + ".PAT";
        AnswerFileDialog(path);
        ClickAsUser(converter->btSave);
        const Bytes bytes = ReadBytes(path);
        ASSERT_GT(bytes.size(), 115u);
        unsigned sum = 0;
        for (std::size_t i = 7; i < bytes.size(); ++i) sum += bytes[i];
        EXPECT_EQ(bytes[5] * 256u + bytes[6], sum & 0xFFFF) << "checksum";
        ClickAsUser(converter->btExit);

        // Back with File > Load after the model's empty template.
        ChooseModel(33);
        ChooseModel(m.model);
        EXPECT_TRUE(PartsWithData().empty()) << "the template holds notes";
        LoadFile(path);
        EXPECT_EQ(PartsWithData(), parts);
        saved.push_back(path);
        filled.push_back(parts);
    }

    // Every file into every other model of the family through the converter: the file's model
    // chosen as the source, loaded (straight into the style, or converted), and nothing refused.
    // File > Load takes files of the destination's own model only, and says which model a
    // file of another one is.
    for (const PatternModel& into : kModels) {
        ChooseModel(into.model);
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (kModels[i].model == into.model) continue;
            SCOPED_TRACE(std::string(kModels[i].caption) + " into " + into.caption);
            Fake().dialogs.messages.clear();
            LoadFile(saved[i]);
            // The conversion before left the style in memory unsaved: the load asked first (no
            // answer: No, the load goes on).
            std::erase_if(Fake().dialogs.messages,
                          [](const MessageBoxView& m) { return m.text.rfind(MessageTexts[9], 0) == 0; });
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_NE(Fake().dialogs.messages[0].text.find(kModels[i].caption), std::string::npos)
                << Fake().dialogs.messages[0].text;
            Fake().dialogs.messages.clear();
            F_StyleConverter* converter = OpenConverter();
            ASSERT_NE(converter, nullptr);
            ASSERT_TRUE(ImportAsSource(*converter, kModels[i].caption, saved[i]));
            if (PartsWithData().empty()) ClickAsUser(converter->btConvert);
            EXPECT_GE(PartsWithData().size(), 4u);
            // A file loaded straight into the style asks whether to save it now (no answer: no);
            // a model of more tracks into one of fewer tells how many notes found no track, or
            // which the fold of two sounds into one track or the import of the file left out.
            for (const auto& message : Fake().dialogs.messages)
                if (message.text.find("has been converted") == std::string::npos &&
                    message.text.find("notes found no track of the destination") == std::string::npos &&
                    message.text.find("The error log names each part and track left out") == std::string::npos &&
                    message.text.rfind(MessageTexts[9], 0) != 0)
                    ADD_FAILURE() << "message: " << message.text;
            ClickAsUser(converter->btExit);
        }
    }

    // Every file as the source of a conversion into a Yamaha style.
    ChooseModel(33);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(kModels[i].caption);
        ASSERT_TRUE(ImportAsSource(*converter, kModels[i].caption, saved[i]));
        EXPECT_EQ(SourceModel, kModels[i].model);
        ClickAsUser(converter->btConvert);
        EXPECT_GE(PartsWithData().size(), 4u) << "the pattern file converted into an (almost) empty Yamaha style";
    }
}

TEST_F(SoltonRoad, BadPatternFilesAreRefusedWithAMessageAndLeaveTheStyle) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    // A good X1 file of our own to cut short.
    ChooseModel(25);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(*style);
    ClickAsUser(converter->btSourceFormat[5]);
    ClickAsUser(converter->btConvert);
    const std::string good = Home().Path() + "/GOOD.PAT";
    AnswerFileDialog(good);
    ClickAsUser(converter->btSave);
    const Bytes bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 400u);
    const std::vector<int> parts = PartsWithData();
    ClickAsUser(converter->btExit);

    struct Bad {
        const char* what;
        Bytes bytes;
    };
    const std::string text = "This is no pattern file.\r\n";
    const std::vector<Bad> bad = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"cut short in its data", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
        {"cut short in its header", Bytes(bytes.begin(), bytes.begin() + 100)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const std::string path = Home().Path() + "/BAD.PAT";
        WriteBytes(path, b.bytes);
        // File > Load: a message, the style in memory as it was.
        Fake().dialogs.messages.clear();
        LoadFile(path);
        EXPECT_FALSE(Fake().dialogs.messages.empty()) << "no message";
        EXPECT_EQ(PartsWithData(), parts);
    }

    // As the source of a conversion into a Yamaha style: a message and nothing loaded.
    ChooseModel(33);
    converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const std::string path = Home().Path() + "/BAD.PAT";
        WriteBytes(path, b.bytes);
        Fake().dialogs.messages.clear();
        EXPECT_FALSE(ImportAsSource(*converter, "X1", path));
        EXPECT_FALSE(Fake().dialogs.messages.empty()) << "no message";
    }
}

}  // namespace
}  // namespace qv::testing
