// The program's own message box: every message the user must see goes through ShowMessage.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace qv
