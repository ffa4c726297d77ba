// Roads on which a style could lose parts or a file be replaced, taken as a user takes them
// in the assembled program: a four-main Yamaha style through the converter into the
// four-main Yamaha destination, saved and read back; a four-main style converted into a
// destination with two mains; a save onto a file that exists; and where the screen says
// where the destination's own files are loaded.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

// The notes of a part, as (track, time, key) of every note-on, in order.
using PartNotes = std::vector<std::tuple<int, std::int32_t, int>>;

PartNotes NotesOfStylePart(int part) {
    PartNotes notes;
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
        if (!StyleData.HasHeader(part, slot)) continue;
        const TrackHeader& h = StyleData.Header(part, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.emplace_back(slot, e.Time, e.Data1);
        }
    }
    return notes;
}

// Every part of the style in memory by its name.
std::map<std::string, PartNotes> StyleByPartName() {
    std::map<std::string, PartNotes> parts;
    for (int p = 0; p < DestinationPartCount; ++p)
        parts[TrimBlanks(GetPartName(DestinationModel, static_cast<std::uint8_t>(p)))] = NotesOfStylePart(p);
    return parts;
}

class StyleKeepingRoad : public AssembledProgram {
protected:
    // Picks the entry of the next popup menu whose caption starts with `caption`; the
    // captions of the entries shown are kept.
    void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [this, caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            shownEntries_.clear();
            for (QAction* action : menu->actions()) {
                if (action->isVisible() && action->data().isValid() && action->data().toInt() >= 0)
                    shownEntries_ << action->text();
                if (action->text().startsWith(caption)) menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    // A copy of a shared test file in the test's home, so that no save can touch the original.
    std::optional<std::string> CopyOfTestData(const std::string& relative) {
        const auto original = TestData(relative);
        if (!original) return std::nullopt;
        const std::string copy = Home().Path() + "/styles/" + std::filesystem::path(*original).filename().string();
        std::filesystem::create_directories(Home().Path() + "/styles");
        std::filesystem::copy_file(*original, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    static std::string MessageTextsShown() {
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        return all;
    }
    QStringList shownEntries_;
};

// The Yamaha destination (a PSR-9000, four mains) takes a four-main style through the
// converter's Yamaha button with either layout the user picks: every part is the file's
// own, as File > Load reads it, and stays so through the save and a load of the saved file.
TEST_F(StyleKeepingRoad, AFourMainYamahaStyleKeepsEveryPartThroughTheConverterAndTheSave) {
    const auto style = CopyOfTestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_TRUE(DeviceHas4Variations) << "the PSR-9000 plays four mains";

    // The style as File > Load reads it: four different mains, a Fill In CC with notes.
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    ASSERT_EQ(DestinationPartCount, 15);
    const std::map<std::string, PartNotes> file = StyleByPartName();
    ASSERT_FALSE(file.at("Main A").empty());
    ASSERT_NE(file.at("Main B"), file.at("Main A"));
    ASSERT_NE(file.at("Main C"), file.at("Main B"));
    ASSERT_NE(file.at("Main D"), file.at("Main B"));
    ASSERT_FALSE(file.at("Fill In CC").empty());

    for (const char* layout : {"4 Variations", "2 Variations"}) {
        SCOPED_TRACE(layout);
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu(QString::fromLatin1(layout));
        AnswerFileDialog(*style);
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // no save right after the load
        ClickAsUser(converter.btSourceFormat[5]);
        // Both layouts are offered, the destination's own among them.
        EXPECT_TRUE(shownEntries_.filter(QStringLiteral("4 Variations")).size() == 1) << shownEntries_.join(u'|').toStdString();
        EXPECT_TRUE(shownEntries_.filter(QStringLiteral("2 Variations")).size() == 1) << shownEntries_.join(u'|').toStdString();
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(DestinationPartCount, 15);
        EXPECT_EQ(StyleByPartName(), file) << "the converter's load changed parts";

        const std::string saved = Home().Path() + "/kept " + std::string(layout).substr(0, 1) + ".sty";
        AnswerFileDialog(saved);
        ClickAsUser(converter.btSave);
        ASSERT_TRUE(std::filesystem::exists(saved));
        ClickAsUser(converter.btExit);
        Settle();

        AnswerFileDialog(saved);
        Choose(0, "lod_kn");
        ASSERT_EQ(DestinationPartCount, 15);
        EXPECT_EQ(StyleByPartName(), file) << "the saved file lost parts";
    }
}

// A four-main style converted into a destination with two mains: before the conversion the
// user is told which mains are left out, and Cancel converts nothing.
TEST_F(StyleKeepingRoad, ConvertingFourMainsIntoTwoSaysSoFirst) {
    const auto style = CopyOfTestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string wersi = ConfigKeyOf(20);
    ASSERT_FALSE(wersi.empty());
    Choose(3, wersi);
    ASSERT_EQ(DestinationModel, 20);
    ASSERT_EQ(PartRoleCounts[0], 2);
    F_StyleConverter& converter = OpenConverter();
    ASSERT_FALSE(StyleConverterWindow.mImmediateConvert);   // "Convert >" converts
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(*style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 33);

    Fake().dialogs.messages.clear();
    const std::string before = StyleName;
    const bool mainABefore = StylePartHasData(0);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // Cancel
    ClickAsUser(converter.btConvert);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << MessageTextsShown();
    // Each of the four mains is either taken by a destination part or named.
    const std::string question = Fake().dialogs.messages[0].text;
    EXPECT_NE(question.find("2 main variations"), std::string::npos) << question;
    int named = 0;
    for (std::uint8_t k = 1; k <= 4; ++k) {
        const std::uint8_t part = SourceMainParts[k];
        const std::string name = TrimBlanks(GetPartName(SourceModel, part));
        const bool taken = std::find(PartAssignment.begin(), PartAssignment.begin() + DestinationPartCount, part) !=
                           PartAssignment.begin() + DestinationPartCount;
        const bool inQuestion = question.find(name) != std::string::npos;
        EXPECT_NE(taken, inQuestion) << name << ": " << question;
        named += inQuestion;
    }
    EXPECT_EQ(named, 2) << question;
    EXPECT_EQ(StyleName, before) << "Cancel converted";
    EXPECT_EQ(StylePartHasData(0), mainABefore);

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // OK
    ClickAsUser(converter.btConvert);
    ASSERT_GE(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, question);
    EXPECT_TRUE(StylePartHasData(0)) << "OK converted nothing";
}

// A converted style's first save proposes the user's own folder for the destination model,
// not the folder of the source; a save onto a file that exists asks, and No leaves the file
// as it was. The same holds for File > Save of a style loaded as it is.
TEST_F(StyleKeepingRoad, ASaveNeverReplacesAFileUnasked) {
    const auto style = CopyOfTestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    const auto original = std::filesystem::file_size(*style);
    Start();
    Choose(3, ConfigKeyOf(20));
    ASSERT_EQ(DestinationModel, 20);
    F_StyleConverter& converter = OpenConverter();
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(*style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // the mains question: convert
    ClickAsUser(converter.btConvert);
    ASSERT_TRUE(StylePartHasData(0));

    // The Wersi save takes .STY too: the user picks the Yamaha file just loaded, and says No.
    Fake().dialogs.messages.clear();
    const std::size_t requests = Fake().dialogs.fileRequests.size();
    AnswerFileDialog(*style);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // No
    ClickAsUser(converter.btSave);
    ASSERT_GT(Fake().dialogs.fileRequests.size(), requests);
    const FileDialogRequest& first = Fake().dialogs.fileRequests[requests];
    EXPECT_TRUE(first.save);
    EXPECT_EQ(first.initialFolder, UserSaveFolder(20)) << "not the source's folder";
    EXPECT_EQ(first.initialFolder.rfind(Home().Path() + "/QuintVrd/", 0), 0u) << first.initialFolder;
    EXPECT_NE(MessageTextsShown().find(MessageTexts[125]), std::string::npos) << MessageTextsShown();
    EXPECT_EQ(std::filesystem::file_size(*style), original) << "the source file was replaced";

    // Saved into the proposed folder, then File > Save onto the same file: asked again, Yes.
    const std::string wersiFile = UserSaveFolder(20) + "/ROAD.STY";
    std::filesystem::create_directories(UserSaveFolder(20));
    AnswerFileDialog(wersiFile);
    ClickAsUser(converter.btSave);
    ASSERT_TRUE(std::filesystem::exists(wersiFile));
    Fake().dialogs.messages.clear();
    AnswerFileDialog(wersiFile);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Yes
    ClickAsUser(converter.btSave);
    EXPECT_NE(MessageTextsShown().find(MessageTexts[125] + "\r\nROAD.STY"), std::string::npos) << MessageTextsShown();
    EXPECT_TRUE(std::filesystem::exists(wersiFile));
}

// With the converter open, the destination's own files are loaded elsewhere, and the screen
// says so: the Kawai button lists the destination's own Kawai model greyed out with where to
// load it, and the greyed-out File > Load says why it is greyed out.
TEST_F(StyleKeepingRoad, TheConverterSaysWhereTheDestinationsOwnFilesAreLoaded) {
    Start();
    Choose(3, ConfigKeyOf(37));
    ASSERT_EQ(DestinationModel, 37);
    F_StyleConverter& converter = OpenConverter();
    QStringList offered, greyed;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            if (action->isEnabled() && action->data().isValid() && action->data().toInt() >= 0) offered << action->text();
            else if (!action->isEnabled() && action->text().contains(QStringLiteral("File > Load"))) greyed << action->text();
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    ClickAsUser(converter.btSourceFormat[7]);
    const std::string own = ModelNames[37].substr(ModelNames[37].find(' ') + 1);
    const std::string other = ModelNames[38].substr(ModelNames[38].find(' ') + 1);
    ASSERT_EQ(offered.size(), 1) << offered.join(u'|').toStdString();
    EXPECT_EQ(offered.front().toStdString(), other);
    ASSERT_EQ(greyed.size(), 1) << greyed.join(u'|').toStdString();
    EXPECT_TRUE(greyed.front().startsWith(QString::fromStdString(own))) << greyed.front().toStdString();

    QAction* load = MenuItem(0, "lod_kn");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(load->toolTip().contains(QStringLiteral("Exit"))) << load->toolTip().toStdString();
    ClickAsUser(converter.btExit);
    Settle();
    load = MenuItem(0, "lod_kn");
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isEnabled());
}

}  // namespace
}  // namespace qv::testing
