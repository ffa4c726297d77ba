#include "makers/korg/ui/korg_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "common/strings.h"
#include "converter/ui/f_stylecontrol.h"
#include "makers/korg/korg.h"
#include "platform/windows1252.h"

namespace qv {

namespace {

void ShowDevices(const std::vector<std::string>& devices, int selected, bool visible) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr) return;
    if (!visible) {
        panel->CmbModel->hide();
        panel->CmbLabel->hide();
        return;
    }
    const std::size_t at = static_cast<std::size_t>(std::clamp<int>(selected, 0, static_cast<int>(devices.size()) - 1));
    panel->ShowDeviceList(devices, devices.empty() ? std::string() : devices[at]);
}

// The slot list below the device list, the selected slot's number under it; the panel
// grows until both show.
void ShowSlots(const std::vector<std::string>& entries, int selected, const std::string& label) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr) return;
    QComboBox* list = panel->CmbStyleSelect;
    {
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& entry : entries) list->addItem(FromWindows1252(entry));
        if (selected >= 0 && selected < list->count()) list->setCurrentIndex(selected);
    }
    list->show();
    panel->LbUserStyleNr->setText(FromWindows1252(label));
    panel->LbUserStyleNr->show();
    if (selected >= 0 && static_cast<std::size_t>(selected) < BankStyleNames.size())
        panel->FileName->setText(FromWindows1252(TrimBlanks(BankStyleNames[static_cast<std::size_t>(selected)])));
    const int bottom = panel->LbUserStyleNr->geometry().bottom() + 4;
    if (panel->height() < bottom) panel->resize(panel->width(), bottom);
}

void SetSlotEntry(int slot, const std::string& entry) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr || slot < 0 || slot >= panel->CmbStyleSelect->count()) return;
    panel->CmbStyleSelect->setItemText(slot, FromWindows1252(entry));
}

}  // namespace

void InstallKorgStylePanel() {
    KorgHooks.ShowDevices = ShowDevices;
    KorgHooks.ShowSlots = ShowSlots;
    KorgHooks.SetSlotEntry = SetSlotEntry;
}

}  // namespace qv
