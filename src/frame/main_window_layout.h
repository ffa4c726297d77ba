// The decisions of the main window, its module bar and its background page: the
// module buttons, the background's geometry, the keyboard picture per destination model,
// the deferred layout and which module window a button opens and closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kTwipsPerPixel = 15;

// The main window's design size in twips.
inline constexpr int kMainDesignWidthTwips = 11880;
inline constexpr int kMainDesignHeightTwips = 8490;
inline constexpr int kMainSmallWidthTwips = 9600;
inline constexpr int kMainSmallHeightTwips = 7200;

// The module bar: its size in twips and its buttons.
inline constexpr int kModulesWidthTwips = 1530;
inline constexpr int kModulesHeightTwips = 6255;

struct ModuleButton {
    int index;                     // btModuleSelect index
    std::string_view caption;
    int left, top, width, height;  // twips
    bool visible;
};
// The buttons in their order from top to bottom.
const std::vector<ModuleButton>& ModuleButtons();

// The program texts that name the module buttons (the text of button index i is
// kModuleCaptionText + i) and the style panel's labels of the style name and the tempo.
inline constexpr int kModuleCaptionText = 168;
inline constexpr int kStyleLabelText = 174;
inline constexpr int kTempoLabelText = 175;

// A module button's caption in the language loaded; the design caption when the language
// has no text for it. Windows-1252.
std::string ModuleButtonCaption(const ModuleButton& button);

// A label of the style panel in the language loaded (kStyleLabelText or kTempoLabelText);
// the English word when the language has no text for it. Windows-1252.
std::string StylePanelLabel(int text);

// The module windows, by module button index.
enum class ModuleWindow { StyleConverter = 0, SongToStyle = 1, StyleEditor = 2, DiskManager = 3, ImportExport = 4, PlayStyle = 5 };

struct ModulePlacement {
    bool opens = false;            // the button opens a window at all
    bool placeWhenShown = false;   // the place is set only when the window is shown anew
    bool placeAlways = false;      // the place is set at every click
    int left = 0, top = 0;         // twips
    std::string_view objectName;   // the window's name
    std::string_view caption;      // caption of the window until the module gives its own
    int page = 0;                  // CurrentPage while it is active; 0 keeps the page
    std::string_view menuPage;     // SetMenuForPage key while it is open; "" none
};
ModulePlacement ModulePlacementFor(int button);

// The module windows a click on the button closes, in their order.
std::vector<int> ModuleWindowsToClose(int button);

// CurrentPage after the window of `closedPage` closed: the main page when it was the
// active one, else unchanged.
std::uint8_t PageAfterModuleClosed(std::uint8_t currentPage, int closedPage);

// The 4-variation question of an SFF destination before the converter or song-to-style
// window opens.
bool AsksSffVariationQuestion(int button, int destinationModel, bool destHas4Variations, bool deviceHas4Variations);

// The background page laid out for a main window of the given size (twips).
struct BackgroundLayout {
    int widthTwips = 0, heightTwips = 0;      // the background page
    int imageWidth = 0, imageHeight = 0;      // backdrop, pixels
    int statusTop = 0, statusLeft = 0, statusWidth = 0;
    int modeTop = 0;
    int keyboardTop = 0;
    double keyboardLeft = 0;                  // 0.4 x the background's width in pixels
    int uprightTop = 0;
};
BackgroundLayout LayOutBackground(int mainWidthTwips, int mainHeightTwips, bool smallScreen);

// The keyboard pictures of a destination model. Paths are relative to the program
// folder, starting with "/"; the first front candidate that exists is shown.
struct ModelPicture {
    std::vector<std::string> frontCandidates;   // empty: no front picture
    std::string upright;                        // empty: no upright picture
    int uprightTop = 0;                         // pixels
};
ModelPicture ModelPictureFor(int model, const std::string& korgDeviceName, const std::string& sffDeviceModel,
                             const std::string& kawaiDeviceName);

// Chooses the pictures for the model and hands them to the background page.
void LoadModelPicture(std::uint8_t& model);

// The deferred layout: size changes wait until half a second has passed without
// another one; during start-up (TemplateLoad) or on the timer's request a size change
// lays out at once.
class LayoutClock {
public:
    // A size change at `nowSeconds`: true when the window lays out now.
    bool OnResize(double nowSeconds, bool minimised, bool templateLoad);
    // A timer tick: true when the pending layout is due (the window then lays out).
    bool OnTimer(double nowSeconds);
    // The layout ran.
    void LaidOut(double nowSeconds);
    bool ResizePending() const { return resizePending_; }

private:
    bool resizePending_ = false;
    bool layoutRequested_ = false;
    double lastResizeTime_ = 0;
};

}  // namespace qv
