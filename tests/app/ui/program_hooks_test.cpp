// What the hooks of the assembled program do for a user: the style panel follows the
// Yamaha destination and its loads, a model change leaves nothing of the old model's play
// state, a missing ROM sound list ends the program, and a language change re-captions the
// open windows.
#include <functional>
#include "support/ui/assembled_program.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/fake_platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/yamaha.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"

namespace qv::testing {
namespace {

using ProgramHooks = AssembledProgram;

TEST_F(ProgramHooks, TheStylePanelShowsTheSffDevicesAndFollowsALoad) {
    Start();
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->CmbModel->isHidden()) << "no device list for a Technics destination";
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    EXPECT_FALSE(panel->CmbModel->isHidden());
    EXPECT_FALSE(panel->CmbLabel->isHidden());
    EXPECT_EQ(panel->CmbLabel->text(), FromWindows1252(ProgramTexts[108]));
    EXPECT_EQ(panel->CmbModel->count(), static_cast<int>(SffDeviceList.size()));
    EXPECT_GE(panel->CmbModel->count(), 2);
    EXPECT_EQ(panel->CmbModel->currentText(), FromWindows1252(SffDeviceModel));

    const auto style = TestData("yamaha/SmoothOperator.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    ASSERT_FALSE(StyleSlotNames.empty());
    EXPECT_NE(TrimBlanks(StyleSlotNames[0]), "");
    EXPECT_EQ(panel->FileName->text(), FromWindows1252(TrimBlanks(StyleSlotNames[0])));
    EXPECT_EQ(panel->Tempo->text(), QString::number(DestinationTempo));
    EXPECT_NE(DestinationTempo, 0);

    // Another device from the panel's list: the template of that device is loaded.
    const int other = panel->CmbModel->currentIndex() == 0 ? 1 : 0;
    const std::string device = ToWindows1252(panel->CmbModel->itemText(other));
    panel->CmbModel->setCurrentIndex(other);
    emit panel->CmbModel->activated(other);
    Settle();
    EXPECT_EQ(SffDeviceModel, device);
    EXPECT_EQ(panel->CmbModel->currentText(), FromWindows1252(device));
    // The TYROS names the file type in the caption, shown whole on a panel that holds it.
    const int tyros = panel->CmbModel->findText(QStringLiteral("TYROS"));
    ASSERT_GE(tyros, 0);
    panel->CmbModel->setCurrentIndex(tyros);
    emit panel->CmbModel->activated(tyros);
    Settle();
    EXPECT_TRUE(panel->FileNameLabel->text().startsWith(QStringLiteral("Style     (Type: "))) << panel->FileNameLabel->text().toStdString();
    EXPECT_GE(panel->FileNameLabel->width(), panel->FileNameLabel->sizeHint().width());
    for (const QWidget* control : {static_cast<QWidget*>(panel->FileNameLabel), static_cast<QWidget*>(panel->Tempo),
                                   static_cast<QWidget*>(panel->CmbModel)})
        EXPECT_LE(control->geometry().right(), panel->width()) << control->objectName().toStdString();
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(ProgramHooks, AModelChangeLeavesNothingOfTheOldModelsPlayState) {
    Start();
    Choose(3, "select_sff");
    ASSERT_FALSE(StylePanel()->CmbModel->isHidden());
    PlayStyleIndex = 2;
    PlayChordType = 1;
    PlayPart = 5;
    ReferenceLoad = true;
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, 5);
    EXPECT_EQ(PlayStyleIndex, 0);
    EXPECT_EQ(PlayChordType, 0);
    EXPECT_EQ(PlayPart, 0);
    EXPECT_FALSE(ReferenceLoad);
    EXPECT_EQ(StylePanel()->CmbModel->count(), 0) << "the device list goes with the SFF model";
    EXPECT_TRUE(StylePanel()->CmbModel->isHidden());
}

TEST_F(ProgramHooks, AMissingRomSoundListEndsTheProgram) {
    // A program folder whose Yamaha folder lacks the default device's sound list.
    const std::string data = Home().Path() + "/program";
    std::filesystem::copy(std::string(getenv("QV_DATA_DIR")), data, std::filesystem::copy_options::recursive);
    std::filesystem::remove(data + "/init_ya/PSR_9000.snd");
    setenv("QV_DATA_DIR", data.c_str(), 1);
    Start();
    ASSERT_EQ(EndCalls(), 0);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Yes, quit
    Choose(3, "select_sff");
    EXPECT_EQ(EndCalls(), 1);
}

TEST_F(ProgramHooks, GermanRecaptionsTheMenusTheModeLabelAndTheOpenConverter) {
    Start();
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    F_StyleConverter* converter = OpenStyleConverter();
    ASSERT_NE(converter, nullptr);
    const QString englishFrame = converter->CompanyFrame->title();
    const QString englishExit = converter->btExit->text();
    ASSERT_EQ(englishFrame, FromWindows1252(ProgramTexts[98]));

    ChooseLanguage("Deutsch");
    ASSERT_EQ(LanguageName, "Deutsch");

    ASSERT_EQ(OpenStyleConverter(), converter) << "the converter stays open";
    EXPECT_EQ(converter->CompanyFrame->title(), FromWindows1252(ProgramTexts[98]));
    EXPECT_NE(converter->CompanyFrame->title(), englishFrame);
    EXPECT_EQ(converter->btExit->text(), FromWindows1252(ProgramTexts[104]));
    EXPECT_NE(converter->btExit->text(), englishExit);
    EXPECT_EQ(converter->OptionsFrame->title(), FromWindows1252(ProgramTexts[100]));
    // Every caption the German texts have is taken, the automatic assignment's label whole.
    EXPECT_EQ(converter->SrcGroupFrame->title(), "Quellmodell");
    EXPECT_EQ(converter->btMoreOptions->text(), FromWindows1252(ProgramTexts[101]));
    EXPECT_EQ(converter->LabelAutoPartAssign->text(), "Teile automatisch zuordnen");
    EXPECT_EQ(converter->FrmPartNameDisplayMode->title(), FromWindows1252(ProgramTexts[103]));
    // The window's other fixed captions are German too.
    EXPECT_EQ(converter->btLoad->text(), "Laden");
    EXPECT_EQ(converter->btSave->text(), "Speichern");
    EXPECT_EQ(converter->btConvert->text(), "&Konvertieren >");
    EXPECT_EQ(converter->btReset->text(), QString::fromUtf8("&Zur\u00fccksetzen"));
    EXPECT_EQ(converter->SrcFrame->title(), "Style-Teile");
    EXPECT_EQ(converter->DestFrame->title(), "Style-Teile");
    EXPECT_EQ(converter->Label3->text(), "Style Konverter");
    EXPECT_EQ(converter->ctlRefMap->text(), "Ref.-Tabelle");
    EXPECT_EQ(converter->ctlPartNameOption[1]->text(), "Komponist");
    EXPECT_EQ(converter->SrcGroup[1]->text(), "Software-\nArranger");
    // The source format menu of a maker button: its title and its way out in German too.
    QStringList entries;
    // Reads the menu once it is up, looking again until it is (never a fixed wait).
    std::function<void(int)> readMenu = [&entries, &readMenu](int triesLeft) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (triesLeft > 0) QTimer::singleShot(10, [&readMenu, triesLeft] { readMenu(triesLeft - 1); });
            return;
        }
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries.append(action->text());
        menu->close();
    };
    QTimer::singleShot(0, [&readMenu] { readMenu(500); });
    QTest::mouseClick(converter->btSourceFormat[5], Qt::LeftButton);
    Settle();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.front(), QString::fromUtf8("Style-Datenformat"));
    EXPECT_EQ(entries.back(), QStringLiteral("    &ENDE >>"));
    EXPECT_EQ(Window().menuBar()->actions().at(0)->text(), "&Datei");
    EXPECT_TRUE(Window().BackgroundPage->LbMode->text().startsWith(FromWindows1252(ProgramTexts[109])));
    EXPECT_EQ(EndCalls(), 0);
}

// The mode line names the device in use (the SFF device, the Kawai model, ...); a language
// change swaps the word in front and keeps the rest, for every model of the Config menu.
TEST_F(ProgramHooks, ALanguageChangeKeepsTheDeviceOnTheModeLine) {
    Start();
    // Picks an installed language from the Config menu's popup, as a user does.
    const auto chooseLanguage = [this](const std::string& name) {
        ChooseLanguage(name);
        ASSERT_EQ(LanguageName, name);
    };
    std::vector<std::string> keys;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (ConfigModelForKey(key) >= 0 && item.Visible && item.Enabled) keys.push_back(item.Tag);
    }
    ASSERT_GE(keys.size(), 3u);
    const QLabel* mode = Window().BackgroundPage->LbMode;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        Choose(3, key);
        const QString english = mode->text();
        const qsizetype colon = english.indexOf(QStringLiteral(": "));
        ASSERT_GT(colon, 0) << english.toStdString();
        const QString device = english.mid(colon);
        ASSERT_GT(device.size(), 2);

        chooseLanguage("Deutsch");
        EXPECT_EQ(mode->text().toStdString(), (FromWindows1252(ProgramTexts[109]) + device).toStdString());
        EXPECT_NE(mode->text(), english) << "the German word for the mode";
        chooseLanguage("English");
        EXPECT_EQ(mode->text().toStdString(), english.toStdString());
    }
    // The Yamaha line names the device, which the model's own name does not.
    ASSERT_TRUE(std::find(keys.begin(), keys.end(), "select_sff") != keys.end());
    Choose(3, "select_sff");
    chooseLanguage("Deutsch");
    EXPECT_TRUE(mode->text().endsWith(FromWindows1252(SffDeviceModel))) << mode->text().toStdString();
    EXPECT_EQ(EndCalls(), 0);
}

// A four-variation style in memory for a device with two: opening the converter asks, and
// OK switches the style to the two-variation layout; Cancel keeps it and opens nothing.
TEST_F(ProgramHooks, TheModuleBarFoldsAFourVariationStyleForATwoVariationDevice) {
    Start();
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    DestHas4Variations = true;
    DeviceHas4Variations = false;
    SetSffPartLayout(true);
    ASSERT_EQ(DestinationPartCount, 15);

    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // Cancel
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    EXPECT_EQ(Window().ModuleWindow(0), nullptr);
    EXPECT_TRUE(DestHas4Variations);
    EXPECT_EQ(DestinationPartCount, 15);

    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // OK
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    EXPECT_NE(Window().ModuleWindow(0), nullptr);
    EXPECT_FALSE(DestHas4Variations);
    EXPECT_EQ(DestinationPartCount, 10);
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
}

// A Yamaha style imported as the converter's source shows its name and tempo there and
// can be played from the play-style window; the Yamaha module closes the converter.
TEST_F(ProgramHooks, AYamahaSourceShowsInTheConverter) {
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    F_StyleConverter* converter = OpenStyleConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_FALSE(PlayStyleLink.ConverterStyleLoaded());
    AnswerFileDialog(*style);
    converter->ChooseSourceModel(133);   // "4 Variations - Tyros/ ..."
    Settle();
    ASSERT_EQ(SourceModel, 33);
    EXPECT_EQ(converter->CtlSrcStyleName->text().trimmed(), FromWindows1252(TrimBlanks(StyleName)));
    EXPECT_NE(converter->CtlSrcStyleName->text(), QStringLiteral("< No Style >"));
    EXPECT_EQ(converter->CtlSrcTempo->text(), QString::number(SourceTempo));
    EXPECT_TRUE(PlayStyleLink.ConverterStyleLoaded());
    EXPECT_FALSE(PlayStyleLink.SameCompany(SourceModel, DestinationModel));

    YamahaHooks.CloseConverter();
    Settle();
    EXPECT_EQ(Window().ModuleWindow(0), nullptr);
    EXPECT_EQ(OpenStyleConverter(), nullptr);
    EXPECT_FALSE(PlayStyleLink.ConverterStyleLoaded());
}

// The play-style window's tempo reaches the style panel, and the converter shows the
// beat LEDs and the status line the sequencer controller leaves in ConverterPlay.
TEST_F(ProgramHooks, PlayWindowsReachThePanelAndTheConverter) {
    Start();
    Window().ModulesBar->btModuleSelect[5]->click();
    Settle();
    F_Playstyle* play = F_Playstyle::Open();
    ASSERT_NE(play, nullptr);
    play->ctlTempo->setText(QStringLiteral("99"));
    emit play->ctlTempo->editingFinished();
    Settle();
    EXPECT_EQ(StylePanel()->Tempo->text(), QStringLiteral("99"));
    EXPECT_EQ(DestinationTempo, 99);

    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    F_StyleConverter* converter = OpenStyleConverter();
    ASSERT_NE(converter, nullptr);
    ConverterPlay.destination.frameVisible = true;
    ConverterPlay.destination.visible = {true, true, true, true, false, false, false, false};
    ConverterPlay.destination.lit = {false, true, false, false, false, false, false, false};
    ConverterPlay.destination.frameWidthTwips = 960;
    ConverterPlay.statusInfoCaption = "Main A";
    PlayViews.ConverterChanged();
    std::vector<bool> shown;
    for (int n = 0; n < 8; ++n) {
        const QWidget* led = converter->DstLED[static_cast<std::size_t>(n)];
        shown.push_back(!led->isHidden());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(converter->StatusInfo->text(), QStringLiteral("Main A"));
    // A stop hides them again.
    ConverterPlay.destination = LedRow{};
    ConverterPlay.statusInfoCaption.clear();
    PlayViews.ConverterChanged();
    EXPECT_TRUE(converter->DstLED[0]->isHidden());
    EXPECT_TRUE(converter->StatusInfo->text().isEmpty());
}

}  // namespace
}  // namespace qv::testing
