#include "makers/korg/ui/korg_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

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

// Widens the slot list (and the panel around it) until its longest line shows whole: a slot
// line is the number and a name of up to 16 characters. The list is made for the longest
// line a bank can hold, so that a name converted or typed later shows whole too.
void FitSlotList(F_StyleControl* panel) {
    QComboBox* list = panel->CmbStyleSelect;
    const QFontMetrics metrics(list->font());
    int widest = metrics.horizontalAdvance(QStringLiteral("U1-01 ") + LongestNameSample(16));
    for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    // The edit field's own margins and cursor.
    const int needed = widest + 8 + (list->width() - field.width());
    if (list->width() < needed) list->resize(needed, list->height());
    list->view()->setMinimumWidth(widest + 2 * metrics.averageCharWidth());
    const int right = list->geometry().right() + list->geometry().left();
    if (panel->width() < right) panel->resize(right, panel->height());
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
    FitSlotList(panel);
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
    FitSlotList(panel);
}

}  // namespace

void InstallKorgStylePanel() {
    KorgHooks.ShowDevices = ShowDevices;
    KorgHooks.ShowSlots = ShowSlots;
    KorgHooks.SetSlotEntry = SetSlotEntry;
}

}  // namespace qv
