/*
 * Asks for a name through the dialog host; PopupCaption carries the caption in and the answer out,
 * so set it before each call.
 */
#include "common/input_box.h"

#include <optional>

#include "common/platform.h"
#include "common/name_cleaning.h"
#include "state/program_state.h"

namespace qv {

std::string ShowInputDialog() {
    const std::optional<std::string> typed = Host().dialogs->ShowInputBox(PopupCaption, "New Block");
    std::string name = typed ? *typed : std::string();
    PopupCaption = typed ? CleanNameForModel(name) : std::string();
    return PopupCaption;
}

}  // namespace qv
