// The hooks that join subsystems which do not know each other: the Yamaha module and the
// frame with the converter, the style panel and the play windows. The assembly installs
// them after the windows; each forwards to the window it needs when that window is open.
#pragma once

namespace qv {
namespace ui {
class QuintaverdeMain;
}

void InstallProgramHooks(ui::QuintaverdeMain& main);

}  // namespace qv
