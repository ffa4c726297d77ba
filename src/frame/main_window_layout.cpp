/*
 * Works out what the main window shows and where: the module bar with its captions, the placement
 * of each module window, the background geometry and the keyboard picture. Most of it only
 * computes values from its arguments and the loaded program texts, and leaves the drawing to the
 * caller; the picture goes out through a hook. LayoutClock alone keeps state: it holds a new
 * layout back until resizing has paused, and LaidOut must follow each layout to arm it again.
 */
#include "frame/main_window_layout.h"

#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {

// The rows stand in the order of the bar, which is not the order of their index: 5 comes before 4.
// Look a button up by its index field, not by its position.
const std::vector<ModuleButton>& ModuleButtons() {
    static const std::vector<ModuleButton> buttons = {
        {0, "Style Converter", 165, 90, 1170, 1170, true},
        {1, "SongToStyle Converter", 165, 1350, 1170, 1170, true},
        {2, "  Style  Editor", 165, 2610, 1170, 1170, true},
        {5, "    Play    Style", 165, 3870, 1170, 1170, true},
        {4, "Import Export", 165, 5130, 1170, 1050, true},
        {3, "Disk Manager", 40, 5250, 1170, 1170, false},
    };
    return buttons;
}

namespace {

std::string TrimmedText(int n) {
    // A number outside the table counts as an empty text. The conditional makes a copy, which the
    // reference keeps alive until the function returns.
    const std::string& text = n >= 0 && static_cast<std::size_t>(n) < ProgramTexts.size() ? ProgramTexts[static_cast<std::size_t>(n)] : std::string();
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Button 5 takes text kModuleCaptionText + 5, so the texts must follow the button indexes. The
// built-in caption is used as it stands, with its leading blanks.
std::string ModuleButtonCaption(const ModuleButton& button) {
    const std::string text = TrimmedText(kModuleCaptionText + button.index);
    return text.empty() ? std::string(button.caption) : text;
}

std::string StylePanelLabel(int text) {
    const std::string caption = TrimmedText(text);
    if (!caption.empty()) return caption;
    // Any number other than the tempo label falls back to "Style".
    return text == kTempoLabelText ? "Tempo" : "Style";
}

// Button 3 and unknown numbers get a default-constructed placement. The numbers 2, 3 and 4 behind
// the captions are the CurrentPage values that ApplyLanguage tests.
ModulePlacement ModulePlacementFor(int button) {
    switch (button) {
    case 0: return {true, false, true, 375, 0, "F_StyleConverter", "Style Converter", 2, "STYLECONVERT"};
    case 1: return {true, true, false, -50, 0, "F_SongtoStyleConverter", "SongToStyle Converter", 3,
                    "SONGTOSTYLECONVERTER"};
    case 2: return {true, false, true, 375, 0, "F_StyleEditor", "Style Editor", 4, ""};
    case 4: return {true, false, true, 675, 225, "F_ImportExport", "Import Export", 10, ""};
    case 5: return {true, true, false, -50, 0, "F_Playstyle", "Play Style", 0, ""};
    default: return {};
    }
}

// Button 5 yields 0, 1, 2, 4. A button without a window in this list, such as 3, yields all five.
std::vector<int> ModuleWindowsToClose(int button) {
    std::vector<int> close;
    for (int window : {0, 1, 2, 5, 4})
        if (window != button) close.push_back(window);
    return close;
}

// Goes back to page 1 only if the closed module owned the page shown: closing page 2 while on 4
// leaves 4. A closedPage of 0 changes nothing.
std::uint8_t PageAfterModuleClosed(std::uint8_t currentPage, int closedPage) {
    return closedPage != 0 && currentPage == closedPage ? std::uint8_t{1} : currentPage;
}

bool AsksSffVariationQuestion(int button, int destinationModel, bool destHas4Variations, bool deviceHas4Variations) {
    return (button == 0 || button == 1) && destinationModel == 33 && destHas4Variations && !deviceHas4Variations;
}

// The positions are chained upwards from the bottom edge, so moving one shifts those derived from
// it. With h = 600 the status line is at 575, the mode label at 525, the keyboard at 425 and the
// upright picture at 262. Twips are divided as whole numbers, which drops fractions of a pixel.
BackgroundLayout LayOutBackground(int mainWidthTwips, int mainHeightTwips, bool smallScreen) {
    BackgroundLayout out;
    out.widthTwips = mainWidthTwips - 450;
    out.heightTwips = mainHeightTwips - 890;
    const int w = out.widthTwips / kTwipsPerPixel;
    const int h = out.heightTwips / kTwipsPerPixel;
    out.imageWidth = w;
    out.imageHeight = h;
    out.statusTop = h - 25;
    out.statusLeft = 115;
    out.modeTop = out.statusTop - 50;
    out.keyboardTop = out.modeTop - 100;
    out.keyboardLeft = 0.4 * w;
    out.uprightTop = out.keyboardTop - 163;
    // Uses the full window width, not the reduced background width w.
    out.statusWidth = smallScreen ? 450 : mainWidthTwips / kTwipsPerPixel - 200;
    return out;
}

// Only names the files and does not test whether they exist. Front pictures are candidates in
// order of preference; an unknown model returns an empty picture.
ModelPicture ModelPictureFor(int model, const std::string& korgDeviceName, const std::string& sffDeviceModel,
                             const std::string& kawaiDeviceName) {
    ModelPicture picture;
    auto front = [&picture](std::string path) { picture.frontCandidates.push_back(std::move(path)); };
    switch (model) {
    case 1: front("/inittech/kn1000.bmp"); break;
    case 2: front("/inittech/kn2000.bmp"); break;
    case 3: front("/inittech/kn3000.bmp"); break;
    case 5: front("/inittech/kn5000.bmp"); break;
    case 6: front("/init_rol/e86.bmp"); break;
    case 7: front("/init_rol/e500.bmp"); break;
    case 8: front("/init_rol/g800.bmp"); break;
    case 9: front("/init_rol/g1000.bmp"); break;
    case 10: front("/init_rol/va7.gif"); break;
    case 11: front("/initkorg/i3.bmp"); break;
    case 12: front(korgDeviceName == "i30" ? "/initkorg/i30.bmp" : "/initkorg/i40.bmp"); break;
    case 13: front("/initkorg/pa80.gif"); break;
    case 16: front("/initgem/wk2.bmp"); break;
    case 17: front("/initgem/wk4.bmp"); break;
    case 18: front("/initgem/wk8.bmp"); break;
    case 19: front("/initgem/genesys-pro.bmp"); break;
    case 20: front("/initwers/pegasus.bmp"); break;
    case 21: front("/initwers/pegaplus.bmp"); break;
    case 23: front("/initsolt/ms5.bmp"); break;
    case 24: front("/initsolt/ms50.bmp"); break;
    case 25: front("/initsolt/x1.bmp"); break;
    case 26: front("/initsolt/sd1.gif"); break;
    case 27: front("/initsolt/xd9.gif"); break;
    case 33: {
        // Hyphens are dropped to form the file name: "AB-12" gives "AB12.gif", then "AB12.bmp",
        // and last a fixed picture for devices that have none of their own.
        std::string device;
        for (char c : sffDeviceModel)
            if (c != '-') device += c;
        front("/init_ya/" + device + ".gif");
        front("/init_ya/" + device + ".bmp");
        front("/init_ya/psr9000.bmp");
        break;
    }
    case 37: front("/init_kaw/z1000.gif"); break;
    case 38:
        // Any device name containing "205" matches. The two pictures need different top values, so
        // path and top are set as a pair.
        if (kawaiDeviceName.find("205") != std::string::npos) {
            picture.upright = "/init_kaw/cp205.gif";
            picture.uprightTop = 208;
        } else {
            picture.upright = "/init_kaw/cp150.gif";
            picture.uprightTop = 258;
        }
        break;
    case 22:
        picture.upright = "/initwers/abacus.gif";
        picture.uprightTop = 258;
        break;
    default: break;
    }
    return picture;
}

void LoadModelPicture(std::uint8_t& model) {
    const ModelPicture picture = ModelPictureFor(model, KorgDeviceName, SffDeviceModel, KawaiDeviceName);
    // An empty picture is passed on too, so the window also hears of a model that has none.
    CallHook(Hooks().ShowModelPicture, "ShowModelPicture", picture);
}

// True tells the caller to lay out now. Otherwise the time is noted, and each further resize
// restarts the wait. A template load skips the wait; a minimised window is ignored and leaves the
// clock as it was.
bool LayoutClock::OnResize(double nowSeconds, bool minimised, bool templateLoad) {
    if (minimised) return false;
    if (!layoutRequested_ && !templateLoad) {
        lastResizeTime_ = nowSeconds;
        resizePending_ = true;
        return false;
    }
    return true;
}

bool LayoutClock::OnTimer(double nowSeconds) {
    // With resizes at 10.0 and 10.3 seconds, a tick at 10.6 is too early (0.3) and one at 10.9
    // passes (0.6).
    if (!resizePending_ || nowSeconds - lastResizeTime_ <= 0.5) return false;
    // Lets resizes caused by the layout itself through OnResize at once. The pending flag stays
    // set, so every later tick answers true until LaidOut is called.
    layoutRequested_ = true;
    return true;
}

void LayoutClock::LaidOut(double nowSeconds) {
    resizePending_ = false;
    layoutRequested_ = false;
    lastResizeTime_ = nowSeconds;
}

}  // namespace qv
