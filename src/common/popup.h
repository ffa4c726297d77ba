// The popup list: a small modal list in which the user picks a source part for a destination
// part of the style converter, or a group of styles of a Korg bank. The entries, the sizes
// and the answer are computed here; the window only shows the PopupView and reports what the
// user did.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/dialog_views.h"

namespace qv {

// The popup's mode, chosen by its caption.
enum class PopupMode {
    Parts,                // "Style Parts"
    GroupForConversion,   // "Select style group for conversion"
    DestinationGroup,     // "Select destination group in user style bank"
    Other,                // any other caption: an empty list, answered like the parts mode
};
PopupMode PopupModeOf(const std::string& caption);

// The Korg bank the group-for-conversion mode lists: the bank directory (per style s a flag
// byte at 23 + 4s, 1 = present, and a 16-bit little-endian size at 24 + 4s) and the whole
// bank file, whose styles follow one another from offset 224, each beginning with its
// 16-character name. Bytes outside either image read as absent.
struct KorgBankImages {
    std::span<const std::uint8_t> directory;
    std::span<const std::uint8_t> bankFile;
};

// Text measurement in pixels on the list's window.
struct PopupTextMeasure {
    std::function<int(const std::string&)> width;
    std::function<int(const std::string&)> height;
};

// Fills the popup for a caption from the program state (source and destination model, part
// count and names, Korg bank state): the entries, the grid they form (rows top to bottom,
// then the next column), the list and window sizes in twips with the window at (left, top),
// and the preselected entry.
PopupView BuildPopupView(const std::string& caption, int left, int top, int defaultIndex,
                         const KorgBankImages& bank, const PopupTextMeasure& measure);

// PopupResult for the way the window closed: the close box gives -1; in the group modes no
// selection or a refused choice gives 0, else the entry's item number; in the other modes an
// accepted selection gives the entry's item number, anything else -1.
std::int16_t PopupCloseResult(PopupMode mode, const PopupAnswer& answer, const std::vector<PopupEntry>& entries);

// The click rule of the list: a click (any change of the selection, the preselection
// included) accepts the choice when the list was armed, and arms it; a key clears the arm.
// So after a preselection or keyboard navigation one click accepts, while on a list opened
// without a selection the first click selects and the second accepts.
class PopupClickRule {
public:
    void KeyDown() { armed_ = false; }
    // True when this click accepts the choice.
    bool Click() {
        const bool accepts = armed_;
        armed_ = true;
        return accepts;
    }
    bool Armed() const { return armed_; }

private:
    bool armed_ = false;
};

// Shows the popup list at (x, y) twips from the main window's top left corner and returns
// PopupResult; -1 at once when called less than 0.5 s after the previous popup closed. The
// bank images serve the group-for-conversion mode.
std::int16_t ShowPopup(const std::string& caption, int x, int y, int defaultEntry = -1,
                       const KorgBankImages& bank = KorgBankImages{});

// Milliseconds of a steady clock; tests replace it (nullptr = the real clock).
using PopupClock = std::int64_t (*)();
void SetPopupClock(PopupClock clock);

// Forgets when the last popup closed and restores the real clock.
void ResetPopupState();

}  // namespace qv
