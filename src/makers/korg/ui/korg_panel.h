// The Korg i-series parts of the style panel: the device list and the list of bank slots.
#pragma once

namespace qv {

// Installs the Korg module's window hooks (KorgHooks) on the program's style panel.
void InstallKorgStylePanel();

}  // namespace qv
