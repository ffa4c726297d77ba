#include "common/fake_platform.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/main_window_layout.h"
#include "frame/menu_state.h"
#include "frame/model_names.h"
#include "support/temp_folder.h"

#include "frame/ui/quintaverde_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "common/ui/fit_captions.h"
#include "state/program_state.h"

namespace qv {
namespace {

MenuItem Item(const std::string& caption, const std::string& key) { return MenuItem{caption, key, false, true, true}; }

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        InitModelNames();
        Hooks().EndProcess = [this] { ++ended_; };
        Hooks().ShowReferenceMapWindow = [this] { referenceWindows_.push_back(DestinationModel); };
        QuintaverdeMain.Titles[0].Caption = "&File";
        QuintaverdeMain.Titles[1].Caption = "&Options";
        QuintaverdeMain.Titles[2].Caption = "F&unctions";
        QuintaverdeMain.Titles[3].Caption = "&Config";
        QuintaverdeMain.File = {Item("&Load style", "lod_kn"), Item("-", "separate_bank_separator"),
                                Item("&Quit", "quit")};
        QuintaverdeMain.Options = {Item("Mark file names", "mark_file_name")};
        QuintaverdeMain.Functions = {Item("&Reference map", "make_reference"), Item("Memory", "mem_info")};
        QuintaverdeMain.Config = {Item("KN5000", "select_kn5000")};
        QuintaverdeMain.Help = {Item("&Info", "info")};
    }
    void TearDown() override { ResetFrameHooks(); }

    int ended_ = 0;
    std::vector<int> referenceWindows_;   // the destination model each time the reference-map window opened
};

TEST_F(MainWindowTest, MenusFromTheCoreModelDispatchAndModulesOpenOneAtATime) {
    ui::QuintaverdeMain window;
    window.MDIFormLoad();
    window.show();
    ShowMenuTitles(true);    // start-up's last step; the window follows the model
    SetMenuForPage("MAINPAGE");
    UpdateMenuChecks();
    Settle();

    std::vector<QString> titles;
    for (QAction* action : window.menuBar()->actions()) titles.push_back(action->text());
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Options", "F&unctions", "&Config", "?", "Select"}));

    ASSERT_NE(window.MenuAction(0, 1), nullptr);
    EXPECT_TRUE(window.MenuAction(0, 1)->isSeparator());
    EXPECT_EQ(window.MenuAction(2, 0)->text(), "&Reference map");

    // A triggered item reaches its dispatcher with its key.
    DestinationModel = 9;
    window.MenuAction(2, 0)->trigger();
    EXPECT_TRUE(referenceWindows_.empty()) << "the command runs after the menu's own handling";
    Settle();
    EXPECT_EQ(referenceWindows_, std::vector<int>{9});
    // An option switches, is stored, and its check mark shows after the menu is built again.
    EXPECT_FALSE(window.MenuAction(1, 0)->isChecked());
    window.MenuAction(1, 0)->trigger();
    Settle();
    EXPECT_EQ(MarkFileName, kTrue);
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Options", "mark_file_name"), "True");
    ASSERT_NE(window.MenuAction(1, 0), nullptr);
    EXPECT_TRUE(window.MenuAction(1, 0)->isChecked());
    // A hidden item stays in the menu but is not shown.
    QuintaverdeMain.Functions[1].Visible = false;
    window.RebuildMenuBar();
    EXPECT_FALSE(window.MenuAction(2, 1)->isVisible());

    // The module bar: exactly one module window at a time.
    EXPECT_EQ(window.OpenModuleWindowCount(), 0);
    EXPECT_FALSE(window.ModulesBar->btModuleSelect[3]->isVisible());
    window.ModulesBar->btModuleSelect[0]->click();
    Settle();
    EXPECT_EQ(window.OpenModuleWindowCount(), 1);
    ASSERT_NE(window.ModuleWindow(0), nullptr);
    EXPECT_EQ(window.ModuleWindow(0)->windowTitle(), "Style Converter");
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_FALSE(QuintaverdeMain.File[0].Enabled);   // "lod_kn" is disabled on the converter page

    window.ModulesBar->btModuleSelect[2]->click();
    Settle();
    EXPECT_EQ(window.OpenModuleWindowCount(), 1);
    EXPECT_EQ(window.ModuleWindow(0), nullptr);
    ASSERT_NE(window.ModuleWindow(2), nullptr);
    EXPECT_EQ(CurrentPage, 4);

    window.ModulesBar->btModuleSelect[2]->click();   // the open one: comes to the front, nothing closes
    window.ModulesBar->btModuleSelect[4]->click();
    window.ModulesBar->btModuleSelect[5]->click();
    Settle();
    EXPECT_EQ(window.OpenModuleWindowCount(), 1);
    EXPECT_NE(window.ModuleWindow(5), nullptr);
    EXPECT_EQ(window.ModuleWindow(5)->pos(), QPoint(-50 / 15, 0));

    // The close request asks; No keeps the program running.
    MessageTexts[33] = "Quit QUINTAVERDE?";
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ended_, 0);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages.back().text, "Quit QUINTAVERDE 2000?");
    // The File command "quit" goes through the same request; Yes ends the program.
    window.MenuAction(0, 2)->trigger();
    Settle();
    EXPECT_EQ(ended_, 1);
}

TEST_F(MainWindowTest, DuringStartUpTheBackgroundIsLaidOutAtOnce) {
    ui::QuintaverdeMain window;
    window.resize(11880 / 15, 8490 / 15);
    TemplateLoad = kTrue;
    window.MDIFormLoad();
    EXPECT_EQ(window.BackgroundPage->width(), 11430 / 15);
    EXPECT_EQ(window.BackgroundPage->height(), 7600 / 15);
    EXPECT_EQ(window.BackgroundPage->StatusInfo->y(), 481);
    EXPECT_EQ(window.BackgroundPage->StatusInfo->width(), 592);
    EXPECT_EQ(window.BackgroundPage->LbMode->y(), 431);
    EXPECT_EQ(window.BackgroundPage->StatusInfo->text(), "");

    // Outside start-up a size change waits for the timer.
    TemplateLoad = kFalse;
    window.resize(900, 600);
    EXPECT_EQ(window.BackgroundPage->width(), 11430 / 15);
}

TEST_F(MainWindowTest, TheKeyboardPictureIsFoundWithoutRegardToCase) {
    testing::TempFolder program;
    AppPath = program.Path();
    QDir(QString::fromStdString(program.Path())).mkpath("inittech");
    QDir(QString::fromStdString(program.Path())).mkpath("init_kaw");
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(program.File("inittech/KN5000.BMP")), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(program.File("init_kaw/cp150.gif")), "PNG"));

    ui::QuintaverdeMain window;
    window.MDIFormLoad();
    std::uint8_t model = 5;
    LoadModelPicture(model);
    EXPECT_FALSE(window.BackgroundPage->PicKeyboard->isHidden());
    EXPECT_EQ(window.BackgroundPage->PicKeyboard->size(), QSize(12, 7));
    EXPECT_TRUE(window.BackgroundPage->PicKeyboardVertical->isHidden());

    // An upright instrument: the upright picture at its own height, no front picture.
    KawaiDeviceName = "CP170/150/130";
    model = 38;
    LoadModelPicture(model);
    EXPECT_TRUE(window.BackgroundPage->PicKeyboard->isHidden());
    EXPECT_FALSE(window.BackgroundPage->PicKeyboardVertical->isHidden());
    EXPECT_EQ(window.BackgroundPage->PicKeyboardVertical->y(), 258);

    // A model without a picture shows none; a missing file leaves the picture hidden.
    model = 4;
    LoadModelPicture(model);
    EXPECT_TRUE(window.BackgroundPage->PicKeyboard->isHidden());
    EXPECT_TRUE(window.BackgroundPage->PicKeyboardVertical->isHidden());
    model = 1;
    LoadModelPicture(model);
    EXPECT_TRUE(window.BackgroundPage->PicKeyboard->isHidden());
}

// The leftmost and rightmost columns of a button where its caption is drawn: those that
// differ from the button drawn without it.
std::pair<int, int> CaptionInk(QPushButton* button) {
    const QImage drawn = button->grab().toImage();
    const QString caption = button->text();
    button->setText(QString());
    const QImage bare = button->grab().toImage();
    button->setText(caption);
    int first = drawn.width(), last = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The module bar's buttons wrap their captions at the blanks: a word that the style's margins
// would cut widens every shown button alike, centred in the bar, and the bar with them once
// they no longer fit it; short captions give the designed places back.
TEST_F(MainWindowTest, AModuleButtonWidensForItsLongestWordAndTheBarWithIt) {
    const std::array<std::string, 256> texts = ProgramTexts;
    ui::QuintaverdeMain window;
    window.show();
    Modules& bar = *window.ModulesBar;
    const int designedBar = kModulesWidthTwips / kTwipsPerPixel;
    struct Case {
        const char* what;
        std::string caption;   // every module button's
        bool designed;         // the buttons keep their designed places
    };
    const Case cases[] = {
        {"short words", "Ab Cd", true},
        {"a word wider than a button, one \"&\" in it", "Stilumwandlungs&&programm Konverter", false},
        {"short words again", "Ab Cd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 6; ++i) ProgramTexts[static_cast<std::size_t>(kModuleCaptionText + i)] = c.caption;
        bar.ShowCaptions();
        Settle();
        int width = -1;
        for (const ModuleButton& b : ModuleButtons()) {
            if (!b.visible) continue;
            QPushButton* button = bar.btModuleSelect[static_cast<std::size_t>(b.index)];
            SCOPED_TRACE(b.index);
            EXPECT_GE(button->width(), WrappedCaptionWidthNeeded(button));
            if (width >= 0) {
                EXPECT_EQ(button->width(), width) << "the buttons keep one width";
            }
            width = button->width();
            if (c.designed) {
                EXPECT_EQ(button->geometry(), QRect(b.left / kTwipsPerPixel, b.top / kTwipsPerPixel, b.width / kTwipsPerPixel,
                                                    b.height / kTwipsPerPixel));
            } else {
                EXPECT_GT(button->width(), b.width / kTwipsPerPixel);
                EXPECT_LE(std::abs(button->x() - (bar.width() - button->geometry().right() - 1)), 1) << "centred";
                EXPECT_GT(button->x(), 0);
                // The word, as wide as the button allows, is drawn whole inside the style's
                // margins: as wide as in a button with room to spare (a caption too wide for
                // its place is clipped).
                const auto [first, last] = CaptionInk(button);
                const int room = ButtonCaptionRoom(button);
                ASSERT_GE(last, first) << "no caption drawn";
                EXPECT_GE(first, room / 2);
                EXPECT_LE(last, button->width() - 1 - (room - room / 2));
                button->resize(button->width() + 40, button->height());
                const auto [spareFirst, spareLast] = CaptionInk(button);
                button->resize(button->width() - 40, button->height());
                EXPECT_EQ(last - first, spareLast - spareFirst) << "the caption is clipped";
            }
        }
        EXPECT_EQ(bar.width(), c.designed ? designedBar : std::max(designedBar, width + 8));
        EXPECT_TRUE(window.ModulesWindow->rect().contains(bar.geometry())) << "the bar's frame holds it";
    }
    ProgramTexts = texts;
}

}  // namespace
}  // namespace qv
