// The program's own message box: every message the user must see goes through ShowMessage.
// The layout (sizes and positions in twips, captions, result codes) is computed here; the
// window layer only draws the MessageBoxView it is given and reports the clicked button.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/dialog_views.h"

namespace qv {

// An argument that is a number, a text, or absent (the icon and the buttons of ShowMessage).
struct MessageArg {
    MessageArg() = default;
    MessageArg(int n) : present(true), isNumber(true), number(n) {}
    MessageArg(const char* t) : present(true), text(t) {}
    MessageArg(std::string t) : present(true), text(std::move(t)) {}
    bool present = false;
    bool isNumber = false;
    int number = 0;
    std::string text;
};

// Result code of the button at each position (0..3 used).
extern std::array<std::int16_t, 5> MessageButtonResults;
// 1-based number of the default button of the box being shown.
extern std::int16_t MessageDefaultButton;
// Result code of the button that closed the box.
extern std::int16_t MessageResult;
// True (-1): the box opens without a beep.
extern std::int16_t MessageBoxSilent;

// Clears the message box state above.
void ResetMessageBoxState();

// Shows the message box and returns the code of the clicked button: with a style code
// 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; with the caller's own
// "|"-separated captions the button's position 1 to 4.
//   icon: 16/4/"x" critical, 32/2/"?" question, 48/3/"!" exclamation, 64/1/"i" information
//   text: "|" breaks a line; defaultButton: 1-based, below 1 = from the style code
//   buttons: a style code (0 OK, 1 OK/Cancel, 4 Yes/No, 36 Yes/No question ...) or captions
//   title: empty = the program's name
std::int16_t ShowMessage(const MessageArg& icon, const std::string& text, int defaultButton = 0,
                         const MessageArg& buttons = MessageArg(), const std::string& title = std::string(),
                         bool refreshBackground = false, bool showCheckBox = false);

// Tells the user that the file at `path` is of another model than the one chosen, or of none the
// program knows, naming the file and what it was recognised as.
void TellNotOfTheChosenModel(const std::string& path, const std::string& recognisedAs);

// What is wrong with a file that a load refuses whole.
enum class FileFault {
    CutShort,         // it ends before what it lists: `what` names that (a style), or is empty
    NotThisModel,     // its own list does not match what it holds: `what` is the model's name
    StyleUnreadable,  // a style of it does not read: `what` names the style
};
// Tells the user that the load of `chosenPath` was refused and that nothing in memory changed:
// the file chosen, the file inside it that is damaged where that is another one (a bank file
// of a set), what is wrong in words, and the reader's own code in brackets where it has one.
void TellFileRefused(const std::string& chosenPath, const std::string& damagedFile, FileFault fault,
                     const std::string& what, const std::string& code = std::string());

// Where the file at `path` is empty, tells the user so, naming the file, and returns true.
bool TellIfFileIsEmpty(const std::string& path);

// The message text of this number with its place holders %1 to %9 replaced by the values in
// order (a language's text may leave a value out, or name them in another order).
std::string FilledMessageText(int number, const std::vector<std::string>& values);

// ---- The parts of the layout, for tests and for the window layer.

// Caption text of a button set (0 OK ... 5 Retry/Cancel; above 5 = set 0) in the language,
// buttons separated by "|"; fills results with the set's result codes (other positions keep
// their values). A language without its own captions gets the English ones.
std::string GetButtonCaptions(int set, const std::string& language, std::array<std::int16_t, 5>& results);

struct MessageStyle {
    std::string captions;   // "|"-separated
    int icon = 0;           // 0, 16, 32, 48, 64 (or 80, 96, 112, which show no picture)
    int defaultButton = 1;  // 1..4
};
// Splits a style code of the platform's message box into captions, icon and default button.
MessageStyle DecodeMessageStyle(std::int32_t style, const std::string& language,
                                std::array<std::int16_t, 5>& results);

// Width in pixels of a text as the text area would draw it.
using TextMeasure = std::function<int(const std::string&)>;

struct WrappedLines {
    int lines = 1;
    bool centred = false;   // the whole text fits on one line
};
// How many lines the text (lines separated by CR LF) takes in an area of the given width in
// twips, counting 13 twips to a pixel. A run without blanks that is wider than the area is
// broken at the last character that fits, so the count always ends. The measure must not
// give a beginning of a line less width than a shorter beginning (true of every font).
WrappedLines CountWrappedLines(const std::string& text, int areaWidthTwips, const TextMeasure& measurePixels);

// Length of the longest run of characters without a blank; 0 for an empty text.
int LongestWordLength(const std::string& text);

// Picture of an icon argument: 1 critical, 2 question, 3 exclamation, 4 information, 0 none.
int MessagePicture(const MessageArg& icon);

struct MessageBoxLayout {
    MessageBoxView view;
    std::array<std::int16_t, 5> results{};   // result code per button position
};
// Lays out the box for ShowMessage's arguments in the given language, measuring text with
// the callback.
MessageBoxLayout LayoutMessageBox(const MessageArg& icon, const std::string& text, int defaultButton,
                                  const MessageArg& buttons, const std::string& title, bool showCheckBox,
                                  const std::string& language, const TextMeasure& measurePixels);

}  // namespace qv
