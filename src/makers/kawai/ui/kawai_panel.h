// The Kawai CP's model list on the style panel.
#pragma once

namespace qv {

// Installs KawaiHooks.ShowCpModels on the program's style panel.
void InstallKawaiStylePanel();

}  // namespace qv
