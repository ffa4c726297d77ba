#include "common/input_box.h"

#include <optional>

#include "common/platform.h"
#include "convert/names_minimal.h"
#include "frame/frame_state.h"

namespace qv {

std::string ShowInputDialog() {
    const std::optional<std::string> typed = Host().dialogs->ShowInputBox(PopupCaption, "New Block");
    PopupCaption = typed ? CleanNameForModel(*typed) : std::string();
    return PopupCaption;
}

}  // namespace qv
