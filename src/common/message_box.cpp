// Provisional: shows the text with the buttons of the style code, without layout.
#include "common/message_box.h"

#include "common/platform.h"

namespace qv {

std::int16_t ShowMessage(const MessageArg& icon, const std::string& text, int defaultButton,
                         const MessageArg& buttons, const std::string& title, bool refreshBackground,
                         bool showCheckBox) {
    (void)icon;
    MessageBoxView view;
    view.title = title;
    view.text = text;
    view.showCheckBox = showCheckBox;
    int set = buttons.present && buttons.isNumber ? (buttons.number & 7) : 0;
    static const int kResults[6][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5}, {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
    if (set > 5) set = 0;
    for (int i = 0; i < 3 && kResults[set][i] != 0; ++i) view.buttons.push_back(MessageButtonView{});
    view.defaultButton = defaultButton > 0 && defaultButton <= static_cast<int>(view.buttons.size())
                             ? defaultButton - 1 : 0;
    const MessageBoxAnswer answer = Host().dialogs->ShowMessageBox(view);
    if (refreshBackground) Host().feedback->RepaintBackground();
    if (answer.button < 0 || answer.button >= static_cast<int>(view.buttons.size())) return 0;
    return static_cast<std::int16_t>(kResults[set][answer.button]);
}

}  // namespace qv
