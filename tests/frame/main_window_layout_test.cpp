/*
 * Tests the calculations behind the main window: the places on the background, the picture for a
 * keyboard model, the delay that gathers several resizes into one layout, and the rules for the
 * module buttons and their windows. Most of these are plain functions checked against tables of
 * numbers, with no window open. LayoutClock is given its times as arguments, so nothing waits.
 * Only the picture loading test uses global state, namely the hooks and the Korg device name, and
 * it resets both first.
 */
#include "frame/main_window_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// Sizes come in as twips and places go out as pixels, at 15 twips to a pixel: 11430 / 15 is 762,
// and 7600 / 15 is 506.67, which is cut to 506 and not rounded up.
TEST(MainWindowLayout, TheDesignSizeGivesTheDesignPlaces) {
    const BackgroundLayout l = LayOutBackground(11880, 8490, false);
    EXPECT_EQ(l.widthTwips, 11430);
    EXPECT_EQ(l.heightTwips, 7600);
    EXPECT_EQ(l.imageWidth, 762);
    EXPECT_EQ(l.imageHeight, 506);
    EXPECT_EQ(l.statusTop, 481);
    EXPECT_EQ(l.statusLeft, 115);
    EXPECT_EQ(l.statusWidth, 592);
    EXPECT_EQ(l.modeTop, 431);
    EXPECT_EQ(l.keyboardTop, 331);
    // This place keeps its fraction, unlike the whole numbers around it: 304.8 is 0.4 of the image
    // width 762.
    EXPECT_DOUBLE_EQ(l.keyboardLeft, 304.8);
    EXPECT_EQ(l.uprightTop, 168);
    // On a small screen the status line keeps 450 pixels whatever the width.
    EXPECT_EQ(LayOutBackground(11880, 8490, true).statusWidth, 450);
    EXPECT_EQ(LayOutBackground(30000, 8490, true).statusWidth, 450);
}

TEST(MainWindowLayout, KeyboardPicturesPerModel) {
    // The model number picks the picture, and the device names matter for a few models only. For
    // model 12 just the exact name "i30" has its own picture; "I30" gets the one for i40. Front
    // pictures are a list of candidates, so model 33 can name several spellings of its file.
    // Models 38 and 22 have an upright picture with its own top instead, and a model without a
    // picture leaves everything empty.
    struct Case {
        int model; const char* korg; const char* sff; const char* kawai;
        std::vector<std::string> front; std::string upright; int uprightTop;
    };
    const Case cases[] = {
        {1, "", "", "", {"/inittech/kn1000.bmp"}, "", 0},
        {5, "", "", "", {"/inittech/kn5000.bmp"}, "", 0},
        {10, "", "", "", {"/init_rol/va7.gif"}, "", 0},
        {12, "i30", "", "", {"/initkorg/i30.bmp"}, "", 0},
        {12, "i1 - i3", "", "", {"/initkorg/i40.bmp"}, "", 0},
        {12, "I30", "", "", {"/initkorg/i40.bmp"}, "", 0},
        {33, "", "PSR-9000", "", {"/init_ya/PSR9000.gif", "/init_ya/PSR9000.bmp", "/init_ya/psr9000.bmp"}, "", 0},
        {38, "", "", "CP170/150/130", {}, "/init_kaw/cp150.gif", 258},
        {38, "", "", "CP205", {}, "/init_kaw/cp205.gif", 208},
        {22, "", "", "", {}, "/initwers/abacus.gif", 258},
        {0, "", "", "", {}, "", 0},
        {4, "", "", "", {}, "", 0},
        {39, "", "", "", {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.korg + c.sff + c.kawai);
        const ModelPicture p = ModelPictureFor(c.model, c.korg, c.sff, c.kawai);
        EXPECT_EQ(p.frontCandidates, c.front);
        EXPECT_EQ(p.upright, c.upright);
        EXPECT_EQ(p.uprightTop, c.uprightTop);
    }
}

TEST(MainWindowLayout, LoadModelPictureHandsTheChoiceToTheBackground) {
    ResetFrameState();
    ResetFrameHooks();
    ResetKorgState();
    // LoadModelPicture is given only the model number, so the device name has to come from this
    // global.
    KorgDeviceName = "i30";
    std::vector<std::string> shown;
    // The hook holds a reference to the local list, so it is removed at the end of the test,
    // before the list goes out of scope.
    Hooks().ShowModelPicture = [&shown](const ModelPicture& p) { shown = p.frontCandidates; };
    std::uint8_t model = 12;
    LoadModelPicture(model);
    EXPECT_EQ(shown, std::vector<std::string>{"/initkorg/i30.bmp"});
    ResetFrameHooks();
}

TEST(MainWindowLayout, ResizesWaitHalfASecondForOneLayout) {
    // The wait counts from the latest change, so each resize starts it again. After changes at
    // 10.0 and 10.3 the layout is due once 10.8 has passed; counted from the first change it would
    // already be due at 10.7.
    LayoutClock clock;
    EXPECT_FALSE(clock.OnResize(10.0, false, false));
    EXPECT_FALSE(clock.OnResize(10.3, false, false));   // a drag: still waiting
    EXPECT_FALSE(clock.OnTimer(10.5));                   // 0.2 s after the last change
    EXPECT_FALSE(clock.OnTimer(10.7));                   // 0.4 s after it
    EXPECT_TRUE(clock.OnTimer(10.81));                   // more than 0.5 s: the layout is due
    EXPECT_TRUE(clock.OnResize(10.81, false, false));    // the timer's request lays out at once
    // The caller must report the finished layout; this is what ends the pending state, and the
    // timer then stays quiet.
    clock.LaidOut(10.81);
    EXPECT_FALSE(clock.ResizePending());
    EXPECT_FALSE(clock.OnTimer(20.0));                   // nothing pending
    EXPECT_TRUE(clock.OnResize(21.0, false, true));      // start-up lays out at once
    EXPECT_FALSE(clock.OnResize(22.0, true, true));      // minimised: nothing
    EXPECT_FALSE(clock.ResizePending());
}

TEST(MainWindowLayout, ModuleButtonsAndTheirWindows) {
    const std::vector<ModuleButton>& buttons = ModuleButtons();
    ASSERT_EQ(buttons.size(), 6u);
    // A button's place in the list is not its index: the fourth entry has index 5. The functions
    // below take the index.
    EXPECT_EQ(buttons[3].index, 5);
    EXPECT_EQ(buttons[3].caption, "    Play    Style");
    EXPECT_EQ(buttons[4].height, 1050);
    EXPECT_FALSE(buttons[5].visible);   // the disk manager

    // The window being opened is left out of its own list. Index 3 has no window here, so it
    // appears in none of these lists and asking for it returns the other five.
    EXPECT_EQ(ModuleWindowsToClose(0), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(ModuleWindowsToClose(5), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(ModuleWindowsToClose(3), (std::vector<int>{0, 1, 2, 5, 4}));

    // A window that opens is placed either when it is first shown or each time, not both. Button 3
    // opens nothing, so its row is all zero.
    const struct { int button; bool opens, whenShown, always; int left, top, page; } places[] = {
        {0, true, false, true, 375, 0, 2},   {1, true, true, false, -50, 0, 3}, {2, true, false, true, 375, 0, 4},
        {4, true, false, true, 675, 225, 10}, {5, true, true, false, -50, 0, 0}, {3, false, false, false, 0, 0, 0},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.button);
        const ModulePlacement m = ModulePlacementFor(p.button);
        EXPECT_EQ(m.opens, p.opens);
        EXPECT_EQ(m.placeWhenShown, p.whenShown);
        EXPECT_EQ(m.placeAlways, p.always);
        EXPECT_EQ(m.left, p.left);
        EXPECT_EQ(m.top, p.top);
        EXPECT_EQ(m.page, p.page);
    }
    // The page falls back to 1 only when the current page is still that of the closed window, here
    // 2 and 2. With 4 and 2 another page has taken over and is kept.
    EXPECT_EQ(PageAfterModuleClosed(2, 2), 1);
    EXPECT_EQ(PageAfterModuleClosed(4, 2), 4);   // the next window is active already
    EXPECT_EQ(PageAfterModuleClosed(10, 0), 10);
}

TEST(MainWindowLayout, TheSffVariationQuestionOnlyForTheConverters) {
    // Four conditions must hold together: button 0 or 1, model 33, dest4 set and device4 not set.
    // The rows after the first two each break just one of them.
    const struct { int button, model; bool dest4, device4, asks; } cases[] = {
        {0, 33, true, false, true},  {1, 33, true, false, true},  {2, 33, true, false, false},
        {4, 33, true, false, false}, {5, 33, true, false, false}, {0, 33, false, false, false},
        {0, 33, true, true, false},  {0, 5, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.model));
        EXPECT_EQ(AsksSffVariationQuestion(c.button, c.model, c.dest4, c.device4), c.asks);
    }
}

}  // namespace
}  // namespace qv
