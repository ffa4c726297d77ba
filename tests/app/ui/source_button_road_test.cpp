// The converter's source maker buttons, taken as a user takes them in the assembled program,
// with a source loaded and converted into a Korg i30 bank that is not saved. A button whose
// load reads nothing (the question about the bank cancelled, the file dialog cancelled) leaves
// the source side with the source loaded before: its parts, name, tempo and Convert >, and
// Convert > still converts that source. A bank read through a source button shows its own
// tempo in the source tempo box, not the tempo of the source imported before.
#include "support/ui/assembled_program.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/message_box.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "model/buffers.h"
#include "platform/windows1252.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

// Answers of a Yes/No/Cancel box, by button position.
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kCancel = 2;

// What the source side shows and stands for.
struct SourceView {
    int model = -1;
    std::string caption;
    std::vector<std::string> parts;   // the visible part labels, in order
    std::vector<int> assignment;
    std::string name;
    std::string tempo;
    bool loaded = false;
    bool convertShown = false;
    bool autoLabelShown = false;
    int playButtons = 0;
    bool operator==(const SourceView&) const = default;
};

std::string Describe(const SourceView& v) {
    std::string parts;
    for (const std::string& p : v.parts) parts += p + ", ";
    return "model " + std::to_string(v.model) + " '" + v.caption + "' [" + parts + "] name '" + v.name + "' tempo " +
           v.tempo + (v.loaded ? " loaded" : " not loaded") + (v.convertShown ? ", Convert >" : ", no Convert >") +
           (v.autoLabelShown ? ", auto label" : "") + ", " + std::to_string(v.playButtons) + " play buttons";
}

void PrintTo(const SourceView& v, std::ostream* os) { *os << Describe(v); }

class SourceButtonRoad : public AssembledProgram {
protected:
    static SourceView Look(const F_StyleConverter& c) {
        SourceView v;
        v.model = SourceModel;
        v.caption = ToWindows1252(c.SrcLabel->text());
        for (PartLabel* part : c.SrcPart) {
            // The labels are QLabels that report presses.
            const auto* label = reinterpret_cast<const QLabel*>(part);
            if (!label->isHidden()) v.parts.push_back(ToWindows1252(label->text()));
        }
        for (int p = 0; p < DestinationPartCount; ++p) v.assignment.push_back(PartAssignment[static_cast<std::size_t>(p)]);
        v.name = ToWindows1252(c.CtlSrcStyleName->text());
        v.tempo = ToWindows1252(c.CtlSrcTempo->text());
        v.loaded = StyleConverterWindow.mStyleLoaded;
        v.convertShown = !c.btConvert->isHidden();
        v.autoLabelShown = !c.LabelAutoPartAssign->isHidden();
        for (int r = 0; r < 16; ++r) v.playButtons += c.btPlay[static_cast<std::size_t>(r)]->isHidden() ? 0 : 1;
        return v;
    }
    static void LoadYamahaSource(F_StyleConverter& converter, const std::string& path) {
        AnswerPopupMenu(QStringLiteral("4 Variations"));
        AnswerFileDialog(path);
        ClickAsUser(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << path;
    }
    // Presses Convert > with these answers given to the boxes in turn.
    static void Convert(F_StyleConverter& converter, const std::vector<int>& answers = {}) {
        for (int answer : answers) Fake().dialogs.messageAnswers.push_back({answer, false});
        ClickAsUser(converter.btConvert);
        EXPECT_TRUE(Fake().dialogs.messageAnswers.empty()) << "a box was not asked";
        Fake().dialogs.messageAnswers.clear();
    }
    static int ReplaceQuestions() {
        int asked = 0;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find(FirstLine(MessageTexts[kReplaceStyleQuestion])) != std::string::npos) ++asked;
        return asked;
    }
    static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('|')); }
    static void ChooseDevice(const std::string& device) {
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        int at = -1;
        for (int i = 0; i < panel->CmbModel->count() && at < 0; ++i)
            if (ToWindows1252(panel->CmbModel->itemText(i)).find(device) != std::string::npos) at = i;
        ASSERT_GE(at, 0) << device << " is not in the box";
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
        ASSERT_NE(KorgDeviceName.find(device), std::string::npos) << KorgDeviceName;
    }
};

// Each road presses a source button over the Yamaha source converted into the i30 bank, and
// reads nothing: the source side afterwards is the one before, and Convert > converts it as
// the first time.
TEST_F(SourceButtonRoad, ASourceButtonThatReadsNothingKeepsTheSourceLoadedBefore) {
    const std::string style = CopyOfStyle("JazzClub.S120.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);
    ASSERT_EQ(KorgDeviceName, "i30");
    ASSERT_FALSE(MessageTexts[kReplaceStyleQuestion].empty());
    auto& converter = OpenConverter();

    // No source yet (a Yamaha file dialog cancelled: the side shows that model's parts), a
    // tempo of the user's own in the bank: Cancel to the question leaves the side as it was.
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    ClickAsUser(converter.btSourceFormat[5]);
    const SourceView opened = Look(converter);
    ASSERT_EQ(opened.model, 33) << Describe(opened);
    converter.ctlTempo->selectAll();
    QTest::keyClicks(converter.ctlTempo, QStringLiteral("97"));
    QTest::keyClick(converter.ctlTempo, Qt::Key_Return);
    Settle();
    ASSERT_EQ(DestinationTempo, 97);
    Fake().dialogs.messages.clear();
    const std::size_t dialogs = Fake().dialogs.fileRequests.size();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    AnswerPopupMenu(QStringLiteral("i40/50"));
    ClickAsUser(converter.btSourceFormat[2]);
    Settle();
    EXPECT_EQ(ReplaceQuestions(), 1);
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), dialogs);
    EXPECT_EQ(Look(converter), opened);
    EXPECT_EQ(DestinationTempo, 97);

    LoadYamahaSource(converter, style);
    Convert(converter, {kNo});
    const StyleNotes converted = NotesInMemory();
    ASSERT_FALSE(converted.empty());
    const SourceView before = Look(converter);
    ASSERT_TRUE(before.convertShown && before.loaded) << Describe(before);
    ASSERT_NE(before.tempo, "120") << "the style's own tempo tells an old value from a new one";

    struct Road {
        const char* name;
        std::function<void()> press;
        int questions;   // how often the question about the bank is asked
        int fileDialogs;
    };
    const std::vector<Road> roads = {
        {"Korg i40/50, the question cancelled",
         [&] {
             Fake().dialogs.messageAnswers.push_back({kCancel, false});
             AnswerPopupMenu(QStringLiteral("i40/50"));
             ClickAsUser(converter.btSourceFormat[2]);
         },
         1, 0},
        {"Korg i40/50, No to the question, the file dialog cancelled",
         [&] {
             Fake().dialogs.messageAnswers.push_back({kNo, false});
             AnswerPopupMenu(QStringLiteral("i40/50"));
             ClickAsUser(converter.btSourceFormat[2]);
         },
         1, 1},
        {"Roland, the file dialog cancelled",
         [&] {
             AnswerPopupMenu(QStringLiteral("E-"));
             ClickAsUser(converter.btSourceFormat[1]);
         },
         0, 1},
        {"Yamaha with 2 variations, the file dialog cancelled",
         [&] {
             AnswerPopupMenu(QStringLiteral("2 Variations"));
             ClickAsUser(converter.btSourceFormat[5]);
         },
         0, 1},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Fake().dialogs.messages.clear();
        Fake().dialogs.fileAnswers.clear();   // every file dialog is cancelled
        const std::size_t requests = Fake().dialogs.fileRequests.size();
        road.press();
        Settle();
        EXPECT_TRUE(Fake().dialogs.messageAnswers.empty()) << "a box was not asked";
        Fake().dialogs.messageAnswers.clear();
        EXPECT_EQ(ReplaceQuestions(), road.questions);
        EXPECT_EQ(Fake().dialogs.fileRequests.size() - requests, static_cast<std::size_t>(road.fileDialogs));
        const SourceView after = Look(converter);
        EXPECT_EQ(after, before);
        EXPECT_EQ(NotesInMemory(), converted) << "the bank changed";
    }

    // The source loaded before is still the one Convert > takes: No to the question, and the
    // slot holds the same conversion again.
    Fake().dialogs.messages.clear();
    Convert(converter, {kNo});
    EXPECT_EQ(ReplaceQuestions(), 1);
    EXPECT_EQ(NotesInMemory(), converted);
    ClickAsUser(converter.btExit);
}

// An i40/i50 bank that the program wrote, read into the i30 bank through the Korg button
// after a Yamaha source of another tempo: both tempo boxes show the tempo of the style read.
TEST_F(SourceButtonRoad, ABankReadThroughTheKorgButtonShowsItsOwnTempo) {
    const std::string pop = CopyOfStyle("UKPop.S583.prs");
    const std::string jazz = CopyOfStyle("JazzClub.S120.prs");
    if (pop.empty() || jazz.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_i30");
    ASSERT_EQ(DestinationModel, 12);

    // The bank: the pop style converted on an i40 and saved.
    ChooseDevice("i40");
    auto* converter = &OpenConverter();
    LoadYamahaSource(*converter, pop);
    const std::string popTempo = ToWindows1252(converter->CtlSrcTempo->text());
    Convert(*converter);
    const std::string bank = Home().Path() + "/POPBANK";
    AnswerFileDialog(bank);
    ClickAsUser(converter->btSave);
    const std::string status = TrimBlanks(GetStatusText(StatusLabelPage(2)));
    ASSERT_EQ(status.rfind("Saved: ", 0), 0u) << status;
    const std::string bankFile = status.substr(7);
    ClickAsUser(converter->btExit);
    ChooseDevice("i30");

    converter = &OpenConverter();
    LoadYamahaSource(*converter, jazz);
    const std::string jazzTempo = ToWindows1252(converter->CtlSrcTempo->text());
    ASSERT_NE(jazzTempo, popTempo) << "the two styles must differ in tempo";

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});   // the bank read is not saved now
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, 1});   // the first group
    AnswerPopupMenu(QStringLiteral("i40/50"));
    AnswerFileDialog(bankFile);
    ClickAsUser(converter->btSourceFormat[2]);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << bankFile;
    EXPECT_EQ(ToWindows1252(converter->ctlTempo->text()), popTempo);
    EXPECT_EQ(ToWindows1252(converter->CtlSrcTempo->text()), popTempo) << "the Yamaha source's tempo was " << jazzTempo;
    EXPECT_EQ(StyleConverterWindow.CtlSrcTempo, popTempo);
    ClickAsUser(converter->btExit);
}

}  // namespace
}  // namespace qv::testing
