// What the core hands to the window layer for its modal windows: complete layouts in
// twips (15 to a pixel on this platform), so that a window only draws what it is given.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct MessageButtonView {
    std::string caption;
    TwipsRect rect;
    bool bold = false;          // the default button
};

// The program's own message box, laid out.
struct MessageBoxView {
    std::string title;
    std::string text;           // lines separated by CR LF
    int picture = 0;            // 0 none, 1 critical, 2 question, 3 exclamation, 4 information
    TwipsRect pictureRect;      // where the picture sits when there is one
    int width = 0;              // window, twips
    int height = 0;
    TwipsRect textArea;
    bool centred = false;       // text alignment
    std::vector<MessageButtonView> buttons;
    int defaultButton = 0;      // 0-based index into buttons
    bool showCheckBox = false;
    TwipsRect checkBox;
    std::string checkBoxCaption;
    bool silent = false;        // no beep when it opens
};

struct MessageBoxAnswer {
    int button = -1;            // 0-based index of the clicked button; -1 when none
    bool checkBoxTicked = false;
};

struct PopupEntry {
    std::string text;
    int item = 0;               // the entry's item number
};

// The popup list window, filled.
struct PopupView {
    std::string caption;
    std::vector<PopupEntry> entries;
    int columns = 1;            // columns of the grid: entries run top to bottom, then
    int rows = 0;               // on in the next column; rows = entries per column
    TwipsRect window;           // screen position and size
    TwipsRect list;             // list inside the window
    int preselected = -1;       // entry index selected at opening; -1 none
    bool oneClick = false;      // the first click on an entry takes it (a list of choices)
};

struct PopupAnswer {
    bool closeBox = false;      // closed with the close box or system menu
    bool accepted = false;      // Enter, double click, or an armed single click
    int selected = -1;          // entry index selected when it closed; -1 none
};

}  // namespace qv
