// Convert > over a style in memory that holds work not saved, taken as a user takes it in the
// assembled program: the question File > Load asks comes first (Cancel keeps the work, No
// replaces it, Yes saves it first and the status line names the file as after File > Save),
// and nothing is asked over a style that holds no such work (the empty style, a style just
// saved or just loaded). A Korg bank asks only over the slot converted into. The error log's
// lines of each conversion name the style and its file.
#include "support/ui/assembled_program.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/message_box.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/paths.h"
#include "converter/converter.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/pa80_exchange.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

// Answers of a Yes/No/Cancel box, by button position.
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kCancel = 2;

std::string ReadLog() {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConvertOverUnsavedWorkRoad : public AssembledProgram {
protected:
    // The converter's Yamaha button reads the file as the source of a conversion.
    static void LoadSource(F_StyleConverter& converter, const std::string& path) {
        AnswerPopupMenu(QStringLiteral("4 Variations"));
        AnswerFileDialog(path);
        ClickAsUser(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << path;
    }
    // Presses Convert > with these answers given to the boxes in turn; how often the
    // question about unsaved changes was asked.
    static int Convert(F_StyleConverter& converter, const std::vector<int>& answers = {}) {
        Fake().dialogs.messages.clear();
        for (int answer : answers) Fake().dialogs.messageAnswers.push_back({answer, false});
        ClickAsUser(converter.btConvert);
        EXPECT_TRUE(Fake().dialogs.messageAnswers.empty()) << "a box was not asked: " << Shown();
        Fake().dialogs.messageAnswers.clear();
        int asked = 0;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text == AsShown(MessageTexts[kReplaceStyleQuestion])) ++asked;
        return asked;
    }
    static std::string ConverterStatus() { return TrimBlanks(GetStatusText(StatusLabelPage(2))); }
    // A message text as the box shows it: "|" breaks the line.
    static std::string AsShown(std::string text) {
        for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at))
            text.replace(at, 1, "\r\n");
        return text;
    }
    static std::string Shown() {
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        return all;
    }

    // The road over one destination model that converts into the style in memory (Roland).
    void ConvertAgainOverTheConversion(const char* configKey, int model) {
        const std::string first = CopyOfStyle("KoolShuffle.STY");
        const std::string second = CopyOfStyle("UKPop.S583.prs");
        if (first.empty() || second.empty()) GTEST_SKIP() << "no shared test data";
        Start();
        Choose(3, configKey);
        ASSERT_EQ(DestinationModel, model);
        ASSERT_FALSE(MessageTexts[kReplaceStyleQuestion].empty());
        auto* converter = &OpenConverter();

        // Over the empty style nothing is asked.
        LoadSource(*converter, first);
        EXPECT_EQ(Convert(*converter), 0) << Shown();
        const StyleNotes firstNotes = NotesInMemory();
        ASSERT_FALSE(firstNotes.empty());

        // Converting over the conversion not saved asks; Cancel keeps it.
        LoadSource(*converter, second);
        EXPECT_EQ(Convert(*converter, {kCancel}), 1);
        EXPECT_EQ(NotesInMemory(), firstNotes) << "Cancel did not keep the conversion";

        // No replaces it and saves nothing.
        const std::size_t requests = Fake().dialogs.fileRequests.size();
        EXPECT_EQ(Convert(*converter, {kNo}), 1);
        const StyleNotes secondNotes = NotesInMemory();
        EXPECT_NE(secondNotes, firstNotes);
        EXPECT_EQ(Fake().dialogs.fileRequests.size(), requests) << "No offered a save";

        // Yes saves it first, and the status line names the file as after File > Save.
        LoadSource(*converter, first);
        AnswerFileDialog(Home().Path() + "/SECOND");
        EXPECT_EQ(Convert(*converter, {kYes}), 1);
        ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 2);   // the source and the save
        EXPECT_TRUE(Fake().dialogs.fileRequests.back().save);
        // What the save changed on its own (the options "auto_vari" and "inend7thmajor") follows
        // the name on the status line, behind a full stop.
        std::string saved = ConverterStatus().rfind("Saved: ", 0) == 0 ? ConverterStatus().substr(7) : std::string();
        saved = saved.substr(0, saved.find(". "));
        EXPECT_EQ(saved.rfind(Home().Path() + "/SECOND", 0), 0u) << ConverterStatus();
        ASSERT_TRUE(fs::is_regular_file(saved)) << saved;
        EXPECT_EQ(NotesInMemory(), firstNotes) << "the conversion did not follow the save";

        // Just saved: nothing is asked.
        AnswerFileDialog(Home().Path() + "/FIRST");
        ClickAsUser(converter->btSave);
        ASSERT_EQ(ConverterStatus().rfind("Saved: " + Home().Path() + "/FIRST", 0), 0u) << ConverterStatus();
        LoadSource(*converter, second);
        EXPECT_EQ(Convert(*converter), 0) << Shown();
        EXPECT_EQ(NotesInMemory(), secondNotes);

        // The file the question's Yes wrote holds the conversion it saved: it reads back as a
        // save of that conversion made now does. A style just loaded is replaced without a
        // question.
        AnswerFileDialog(Home().Path() + "/AGAIN");
        ClickAsUser(converter->btSave);
        std::string again = ConverterStatus().substr(7);
        again = again.substr(0, again.find(". "));
        ASSERT_TRUE(fs::is_regular_file(again)) << ConverterStatus();
        ClickAsUser(converter->btExit);
        const auto loadBack = [this](const std::string& file) {
            Fake().dialogs.messages.clear();
            AnswerFileDialog(file);
            Choose(0, "lod_kn");
            EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
            EXPECT_EQ(LastLoadedFile, CurrentFileName);
            return NotesInMemory();
        };
        const StyleNotes savedAgain = loadBack(again);
        EXPECT_EQ(loadBack(saved), savedAgain) << "the question saved another style";
        converter = &OpenConverter();
        LoadSource(*converter, first);
        EXPECT_EQ(Convert(*converter), 0) << Shown();
        EXPECT_EQ(NotesInMemory(), firstNotes);
        ClickAsUser(converter->btExit);
    }

    // The road over a Korg bank: the question is asked by the slot converted into.
    void AskOnlyOverTheSlotThatHoldsWork(const char* configKey, int model) {
        const std::string style = CopyOfStyle("KoolShuffle.STY");
        if (style.empty()) GTEST_SKIP() << "no shared test data";
        Start();
        Choose(3, configKey);
        ASSERT_EQ(DestinationModel, model);
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        auto& converter = OpenConverter();
        LoadSource(converter, style);
        EXPECT_EQ(Convert(converter), 0) << Shown();
        const StyleNotes converted = NotesInMemory();
        ASSERT_FALSE(converted.empty());
        EXPECT_EQ(Convert(converter, {kCancel}), 1) << "the first slot holds the conversion";

        ChooseBankSlot(1);
        ASSERT_TRUE(NotesInMemory().empty());
        EXPECT_EQ(Convert(converter), 0) << "an empty slot of the changed bank";
        EXPECT_EQ(Convert(converter, {kCancel}), 1);

        ChooseBankSlot(0);
        EXPECT_FALSE(NotesInMemory().empty());
        EXPECT_EQ(Convert(converter, {kNo}), 1) << "the slot left with its conversion";

        // Yes saves the bank, then converts.
        AnswerFileDialog(Home().Path() + "/BANK");
        EXPECT_EQ(Convert(converter, {kYes}), 1);
        EXPECT_EQ(ConverterStatus().rfind("Saved: " + Home().Path() + "/BANK", 0), 0u) << ConverterStatus();
        ChooseBankSlot(1);
        EXPECT_EQ(Convert(converter), 0) << "the second slot was saved with the bank";
        ClickAsUser(converter.btExit);
    }
};

TEST_F(ConvertOverUnsavedWorkRoad, ConvertingIntoARolandE600AsksOverAConversionNotSaved) {
    ConvertAgainOverTheConversion("select_e500", 7);
}

TEST_F(ConvertOverUnsavedWorkRoad, ConvertingIntoARolandG1000AsksOverAConversionNotSaved) {
    ConvertAgainOverTheConversion("select_g1000", 9);
}

// The Yes of the question on each road that replaces the style saves it first, and the
// status line then names the file as File > Save does, whatever the road wrote there since.
TEST_F(ConvertOverUnsavedWorkRoad, AYesToTheQuestionSaysWhereItSavedOnEveryRoad) {
    const std::string style = CopyOfStyle("GermanMarch2.S748.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    struct Road {
        const char* name;
        int page;   // whose status line names the save
        std::function<void()> take;
    };
    F_StyleConverter* converter = nullptr;
    const std::vector<Road> roads = {
        {"File > Load", 1, [&] {
             AnswerFileDialog(style);
             Choose(0, "lod_kn");
         }},
        {"the converter's Yamaha button", 2, [&] {
             Fake().dialogs.messageAnswers.push_back({kNo, false});   // not saved again after the load
             AnswerPopupMenu(QStringLiteral("4 Variations"));
             AnswerFileDialog(style);
             ClickAsUser(converter->btSourceFormat[5]);
         }},
        {"the style panel's device", 1, [&] {
             F_StyleControl* panel = StylePanel();
             const int at = panel->CmbModel->findText(panel->CmbModel->currentText() == QStringLiteral("PSR-8000")
                                                          ? QStringLiteral("PSR-9000")
                                                          : QStringLiteral("PSR-8000"));
             ASSERT_GE(at, 0);
             panel->CmbModel->setCurrentIndex(at);
             Q_EMIT panel->CmbModel->activated(at);
             Settle();
         }},
        {"the destination model", 1, [&] { Choose(3, "select_e500"); }},
    };
    int n = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.page == 2) converter = &OpenConverter();
        // A tempo of the user's own: the style in memory has a change not saved.
        QLineEdit* tempo = road.page == 2 ? converter->ctlTempo : StylePanel()->Tempo;
        tempo->selectAll();
        QTest::keyClicks(tempo, QString::number(90 + n));
        QTest::keyClick(tempo, Qt::Key_Return);
        Settle();
        ASSERT_EQ(DestinationTempo, 90 + n);
        const std::string file = Home().Path() + "/saved" + std::to_string(++n);
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kYes, false});
        AnswerFileDialog(file);
        road.take();
        Fake().dialogs.fileAnswers.clear();
        ASSERT_FALSE(Fake().dialogs.messages.empty());
        EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[road.name == std::string("the destination model") ? 206 : kReplaceStyleQuestion]));
        // The saves write the names in capitals.
        const std::string status = UpperAscii(TrimBlanks(GetStatusText(StatusLabelPage(road.page))));
        EXPECT_EQ(status.rfind(UpperAscii("Saved: " + Home().Path() + "/saved" + std::to_string(n)), 0), 0u)
            << status << " / " << GetStatusText(1) << " / " << GetStatusText(2) << " / page " << CurrentPage << "\n" << Shown();
        if (road.page == 2) ClickAsUser(converter->btExit);
    }
}

// A Korg bank: a conversion into a slot asks only when that slot holds work not saved (a
// conversion into an empty slot of a changed bank loses nothing); the question's Yes saves the
// bank, and the slots it saved are converted into without a question.
TEST_F(ConvertOverUnsavedWorkRoad, AnI30BankAsksOnlyOverTheSlotThatHoldsWork) {
    AskOnlyOverTheSlotThatHoldsWork("select_i30", 12);
}

TEST_F(ConvertOverUnsavedWorkRoad, APa80SetAsksOnlyOverTheSlotThatHoldsWork) {
    // The set is packed and unpacked by the console unpacker.
    Pa80UnpackerPath = QV_VINTREL_PATH;
    struct ClearPath {
        ~ClearPath() { Pa80UnpackerPath.clear(); }
    } clearPath;
    AskOnlyOverTheSlotThatHoldsWork("select_pa80", 13);
}

// An i40/i50 bank taken into an i30 bank through the converter's Korg button: the bank in
// memory is then the i30 bank with one group replaced, written to no file. The question
// before the load drops the conversion not saved in the slot shown, so the group list no
// longer shows it in its slot; when the question after the load ("Save it now?") is answered
// No, the bank is work not saved, and leaving the destination asks.
TEST_F(ConvertOverUnsavedWorkRoad, AnI40BankTakenIntoAnI30BankAndNotSavedIsAskedAbout) {
    const std::string first = CopyOfStyle("KoolShuffle.STY");
    const std::string second = CopyOfStyle("UKPop.S583.prs");
    if (first.empty() || second.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    const auto chooseDevice = [panel](const char* device) {
        const int at = panel->CmbModel->findText(QString::fromLatin1(device));
        ASSERT_GE(at, 0) << device;
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
        ASSERT_EQ(KorgDeviceName, device);
    };

    // An i40/i50 bank of the program's own making, with one style in its first slot.
    chooseDevice("i40, i50");
    auto* converter = &OpenConverter();
    LoadSource(*converter, first);
    EXPECT_EQ(Convert(*converter), 0) << Shown();
    const std::string imported = TrimBlanks(BankStyleNames[0]);
    ASSERT_NE(imported.find("Kool"), std::string::npos) << imported;
    AnswerFileDialog(Home().Path() + "/I40BANK");
    ClickAsUser(converter->btSave);
    const std::string status = ConverterStatus();
    ASSERT_EQ(status.rfind("Saved: ", 0), 0u) << status;
    const std::string bank = status.substr(7);
    ASSERT_TRUE(fs::is_regular_file(bank)) << bank;
    ClickAsUser(converter->btExit);

    // The i30 bank: a style saved in its third slot (whose place in the i40/i50 bank is
    // empty), a conversion not saved in its second.
    Choose(3, "select_e500");
    Choose(3, "select_i30");
    ASSERT_EQ(KorgDeviceName, "i30");
    panel = StylePanel();
    ChooseBankSlot(2);
    converter = &OpenConverter();
    LoadSource(*converter, second);
    EXPECT_EQ(Convert(*converter), 0) << Shown();
    const std::string kept = TrimBlanks(BankStyleNames[2]);
    ASSERT_NE(kept.find("UKPop"), std::string::npos) << kept;
    AnswerFileDialog(Home().Path() + "/I30FIRST");
    ClickAsUser(converter->btSave);
    ASSERT_EQ(ConverterStatus().rfind("Saved: ", 0), 0u) << ConverterStatus();
    ChooseBankSlot(1);
    LoadSource(*converter, first);
    EXPECT_EQ(Convert(*converter), 0) << Shown();
    const std::string dropped = TrimBlanks(BankStyleNames[1]);
    ASSERT_NE(dropped.find("Kool"), std::string::npos) << dropped;

    // Korg button, i40/50: the question before the load (No drops the conversion), the
    // bank, group 2 of the list, and No to saving the bank now.
    Fake().dialogs.messages.clear();
    Fake().dialogs.popups.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    AnswerFileDialog(bank);
    PopupAnswer group2;
    group2.accepted = true;
    group2.selected = 18;   // the head of the second column: group 2
    Fake().dialogs.popupAnswers.push_back(group2);
    Fake().dialogs.messageAnswers.push_back({1, false});   // Yes/No: No
    AnswerPopupMenu(QStringLiteral("i40/50"));
    ClickAsUser(converter->btSourceFormat[2]);
    EXPECT_TRUE(Fake().dialogs.messageAnswers.empty()) << "a box was not asked: " << Shown();
    Fake().dialogs.messageAnswers.clear();
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u) << Shown();
    const PopupView& list = Fake().dialogs.popups[0];
    ASSERT_GT(list.entries.size(), 18u);
    ASSERT_EQ(list.entries[18].item, 2) << list.entries[18].text;
    EXPECT_EQ(list.entries[2].text.find("Kool"), std::string::npos)
        << "the group list shows the conversion the question dropped as kept: " << list.entries[2].text;
    for (int slot : {1, 2})
        EXPECT_EQ(TrimBlanks(list.entries[static_cast<std::size_t>(slot) + 1].text), TrimBlanks(BankStyleNames[slot]))
            << "the list and the bank disagree on slot " << slot + 1;
    EXPECT_EQ(TrimBlanks(BankStyleNames[2]), kept);
    EXPECT_EQ(TrimBlanks(BankStyleNames[16]), imported) << "slot 17 did not receive the bank's first style";
    EXPECT_EQ(SelectedStyleIndex, 16);
    ClickAsUser(converter->btExit);

    // The bank taken in is not saved: leaving the destination asks, and Cancel keeps it.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    Choose(3, "select_e500");
    EXPECT_EQ(DestinationModel, 12) << "the destination changed over the bank not saved";
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[206]));
    EXPECT_EQ(TrimBlanks(BankStyleNames[16]), imported);

    // File > Load asks too; Yes saves the bank, and then nothing is asked.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    Fake().dialogs.fileAnswers.clear();
    Choose(0, "lod_kn");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[kReplaceStyleQuestion]));
    converter = &OpenConverter();
    AnswerFileDialog(Home().Path() + "/I30BANK");
    ClickAsUser(converter->btSave);
    const std::string saved = ConverterStatus().substr(7);
    ASSERT_EQ(ConverterStatus().rfind("Saved: ", 0), 0u) << ConverterStatus();
    ClickAsUser(converter->btExit);
    Fake().dialogs.messages.clear();
    Choose(3, "select_e500");
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    EXPECT_EQ(DestinationModel, 7);

    // The bank saved holds the group taken in and the slots the load kept. (An i30 bank is
    // saved inside a set folder of its name.)
    Choose(3, "select_i30");
    const std::string savedBank = fs::is_directory(saved) ? saved + "/" + fs::path(saved).stem().string() + ".STY" : saved;
    ASSERT_TRUE(fs::is_regular_file(savedBank)) << savedBank;
    AnswerFileDialog(savedBank);
    Choose(0, "lod_kn");
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    EXPECT_EQ(TrimBlanks(BankStyleNames[16]), imported);
    EXPECT_EQ(TrimBlanks(BankStyleNames[2]), kept) << "the slot the load kept was lost from the bank saved";
}

// Each conversion's lines in the error log begin with the style converted, its file and the
// destination, so that the lines of several conversions tell whose they are; a line written
// outside a conversion keeps its own beginning.
TEST_F(ConvertOverUnsavedWorkRoad, TheErrorLogNamesTheStyleOfEachConversion) {
    const std::string rock = CopyOfStyle("StandardRock.STY");
    const std::string waltz = CopyOfStyle("ChristmasWaltz.S719.prs");
    if (rock.empty() || waltz.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    // Both styles have tracks that find no room among the Generalmusic WK2/3's.
    Choose(3, "select_wk2");
    ASSERT_EQ(DestinationModel, 16);
    auto& converter = OpenConverter();
    struct Road {
        std::string file;
        std::string prefix;
    };
    std::vector<Road> roads = {{waltz, {}}, {rock, {}}};
    bool first = true;
    for (Road& road : roads) {
        LoadSource(converter, road.file);
        road.prefix = "Converting \"" + TrimBlanks(PreviousStyleName) + "\" (" + fs::path(road.file).filename().string() +
                      ") into " + ModelNames[16] + ": ";
        if (!first) {
            // The conversion before is saved: the file read last is the one written, and the
            // lines still name the source's file.
            AnswerFileDialog(Home().Path() + "/WK");
            ClickAsUser(converter.btSave);
            ASSERT_EQ(ConverterStatus().rfind("Saved: ", 0), 0u) << ConverterStatus() << Shown();
        }
        first = false;
        fs::remove(ErrorLogPath());
        EXPECT_EQ(Convert(converter), 0) << Shown();
        const std::string log = ReadLog();
        SCOPED_TRACE(log);
        int lines = 0;
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            const std::string line = log.substr(at, end - at);
            at = end == std::string::npos ? log.size() : end + 2;
            if (line.empty()) continue;
            ++lines;
            EXPECT_NE(line.find(road.prefix), std::string::npos) << line;
        }
        EXPECT_GT(lines, 0) << "the conversion wrote no line to check";
    }
    // After the conversion a line begins with its own text again.
    fs::remove(ErrorLogPath());
    LogError("after the conversions");
    EXPECT_EQ(ReadLog(), FormatLogLine(std::time(nullptr), "after the conversions") + "\r\n");
    ClickAsUser(converter.btExit);
}

}  // namespace
}  // namespace qv::testing
