// Every keyboard maker's module, registered with the conversion engine in one place.
#pragma once

namespace qv {

// Registers the module of every maker that the program carries (and installs the hooks
// each module owns). The desktop program's assembly and the headless tests call it.
void RegisterMakerModules();

}  // namespace qv
