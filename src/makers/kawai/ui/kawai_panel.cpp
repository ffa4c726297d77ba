#include "makers/kawai/ui/kawai_panel.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>

#include "converter/ui/f_stylecontrol.h"
#include "makers/kawai/kawai.h"
#include "platform/windows1252.h"

namespace qv {

namespace {

constexpr int kTwipsPerPixel = 15;

// A first CP template load makes room for the list: the panel 1680 twips high, the list at
// 750 twips in an 8-point font. A list already set up (its font changed from 7) keeps
// its entries and place.
void ShowCpModels(const std::vector<std::string>& models, const std::string& selected) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr) return;
    QComboBox* list = panel->CmbModel;
    if (list->font().pointSize() != 7 && list->count() != static_cast<int>(models.size())) {
        panel->resize(panel->width(), 1680 / kTwipsPerPixel);
        QFont font = list->font();
        font.setPointSize(8);
        list->setFont(font);
        list->move(list->x(), 750 / kTwipsPerPixel);
        list->clear();
        for (const std::string& model : models) list->addItem(FromWindows1252(model));
    }
    list->setCurrentText(FromWindows1252(selected));
    list->show();
    panel->CmbLabel->show();
}

}  // namespace

void InstallKawaiStylePanel() { KawaiHooks.ShowCpModels = ShowCpModels; }

}  // namespace qv
