// What a new user reads: the status line, the title, the Config menu, the module bar and the
// style panel in the language chosen, and the question before a save replaces a file.
#include "support/ui/assembled_program.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/ui/status_caption.h"
#include "converter/ui/f_styleconverter.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "platform/windows1252.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

using MessagesAndCaptions = AssembledProgram;

// A save's report as long as the ones of a style with many equal parts.
const std::string kLongReport =
    "Saved: /home/user/QuintVrd/TWINS.AL2. Automatic Variations made equal parts different: Variation 2 "
    "(same as Variation 1): emptied Bass (major, minor), Chord 1 (major); Fill In 2 (same as Fill In 1): "
    "switched off Chord 2, muted the percussion notes of its drum track";

std::string PlainText(const QString& richOrPlain) {
    QTextDocument document;
    document.setHtml(richOrPlain);
    return document.toPlainText().toStdString();
}

// The status line of the main page and of the converter: a long report is shown as far as
// the line holds, and the line's tooltip gives it whole; a short one is shown as it is.
TEST_F(MessagesAndCaptions, ALongStatusIsReadableInFull) {
    Start();
    QLabel* mainLine = Window().BackgroundPage->StatusInfo;
    ShowStatus(101, kLongReport);
    Settle();
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    ShowStatus(101, kLongReport);
    Settle();
    for (QLabel* line : {mainLine, converter->StatusInfo}) {
        SCOPED_TRACE(line->parentWidget()->objectName().toStdString());
        const QFontMetrics metrics(line->font());
        EXPECT_LE(metrics.horizontalAdvance(line->text()), line->contentsRect().width()) << line->text().toStdString();
        EXPECT_EQ(PlainText(line->toolTip()), kLongReport);
        EXPECT_EQ(FullStatusCaption(line).toStdString(), "  " + kLongReport);
    }
    ShowStatus(101, "Saved.");
    Settle();
    EXPECT_EQ(converter->StatusInfo->text(), QStringLiteral("  Saved."));
    EXPECT_TRUE(converter->StatusInfo->toolTip().isEmpty());
}

// The model labels of the converter's part frames stand on the frame's top line: they paint
// their own background, so the line does not run through their text.
TEST_F(MessagesAndCaptions, TheFrameLineDoesNotCrossTheModelLabels) {
    Start();
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    for (QLabel* label : {converter->SrcLabel, converter->DestLabel}) {
        SCOPED_TRACE(label->text().toStdString());
        const QWidget* frame = label->parentWidget();
        const int lineTop = frame->contentsRect().top();
        if (label->y() >= lineTop) continue;   // wholly inside the frame
        EXPECT_TRUE(label->autoFillBackground()) << "the frame line at " << lineTop << " crosses the label at " << label->y();
    }
}

// The title names the destination as the main window's mode label does.
TEST_F(MessagesAndCaptions, TheTitleNamesTheModelAsTheModeLabel) {
    Start();
    Choose(3, "select_sff");
    Settle();
    ASSERT_EQ(DestinationModel, 33);
    const QString mode = Window().BackgroundPage->LbMode->text();
    ASSERT_TRUE(mode.contains(QStringLiteral(": Yamaha "))) << mode.toStdString();
    const QString named = mode.mid(mode.indexOf(QStringLiteral(": ")) + 2);
    EXPECT_TRUE(Window().windowTitle().endsWith(named)) << Window().windowTitle().toStdString() << " / " << mode.toStdString();
}

// The Config item that plays the device's sounds says so and names the maker.
TEST_F(MessagesAndCaptions, TheDeviceSoundsItemSaysWhatItDoes) {
    Start();
    const QAction* item = MenuItem(3, "play_dev");
    ASSERT_NE(item, nullptr);
    const std::string maker = ModelNames[DestinationModel].substr(0, ModelNames[DestinationModel].find(' '));
    EXPECT_EQ(item->text().toStdString(), "Play Device Sounds (" + maker + ")");
}

// In German the module bar and the style panel's labels are German as well.
TEST_F(MessagesAndCaptions, TheModuleBarAndStylePanelFollowTheLanguage) {
    Start();
    ChooseLanguage("Deutsch");
    Settle();
    ASSERT_EQ(LanguageName, "Deutsch");
    EXPECT_EQ(Window().ModulesBar->btModuleSelect[0]->text(), QStringLiteral("Style Konverter"));
    EXPECT_EQ(Window().ModulesBar->btModuleSelect[5]->text(), QStringLiteral("Style spielen"));
    EXPECT_EQ(Window().ModulesBar->btModuleSelect[1]->text(), QStringLiteral("SongToStyle Konverter"));
    EXPECT_EQ(MenuItem(3, "play_dev")->text().startsWith(QString::fromUtf8("Geräteklang spielen (")), true)
        << MenuItem(3, "play_dev")->text().toStdString();
    ASSERT_NE(StylePanel(), nullptr);
    EXPECT_EQ(StylePanel()->Label3->text(), QStringLiteral("Tempo"));
}

// A save onto a file that is there asks first, and Return (the default button) keeps the file.
TEST_F(MessagesAndCaptions, TheReplaceQuestionKeepsTheFileByDefault) {
    Start();
    const std::string existing = Home().Path() + "/OLD.STY";
    std::ofstream(existing) << "old";
    AnswerFileDialog(existing);
    std::string folder = Home().Path() + "/", pattern = ".STL", title = "Save";
    DestinationModel = 6;
    EXPECT_EQ(SelectFile(folder, pattern, title), "");   // the dialog shown again is cancelled
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    const MessageBoxView& question = Fake().dialogs.messages.back();
    // The language's question, as every maker's save asks it, then the file's name.
    ASSERT_FALSE(MessageTexts[125].empty());
    ASSERT_EQ(question.text, MessageTexts[125] + "\r\nOLD.STY") << question.text;
    ASSERT_EQ(question.buttons.size(), 2u);
    EXPECT_EQ(question.defaultButton, 1) << "No";
    EXPECT_EQ(std::filesystem::file_size(existing), 3u);
}

}  // namespace
}  // namespace qv::testing
