#include "makers/kawai/ui/kawai_panel.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "state/program_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/frame_hooks.h"
#include "frame/startup.h"
#include "makers/kawai/kawai.h"
#include "platform/windows1252.h"

namespace qv {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// The CP's model list in an 8-point font, with its label, below the tempo row: the name,
// the tempo and the model follow one another down the panel and none covers another, at
// every font size the list may get. A first CP template load fills the list; a list
// already set up keeps its entries.
void ShowCpModels(const std::vector<std::string>& models, const std::string& selected) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr) return;
    QComboBox* list = panel->CmbModel;
    QLabel* label = panel->CmbLabel;
    if (list->font().pointSize() != 7 && list->count() != static_cast<int>(models.size())) {
        QFont font = list->font();
        font.setPointSize(8);
        list->setFont(font);
        list->clear();
        for (const std::string& model : models) list->addItem(FromWindows1252(model));
    }
    list->setCurrentText(FromWindows1252(selected));

    const int tempoRowBottom = std::max(panel->Tempo->geometry().bottom(), panel->Label3->geometry().bottom());
    label->setText(FromWindows1252(ProgramTexts[108]));
    label->setGeometry(Px(60), tempoRowBottom + 1 + Px(90), Px(2235), std::max(Px(225), label->sizeHint().height()));
    list->setGeometry(Px(60), label->geometry().bottom() + 1 + Px(15), Px(2235), std::max(Px(315), list->sizeHint().height()));
    panel->resize(std::max(panel->width(), list->geometry().right() + 1 + Px(60)),
                  std::max({panel->height(), Px(1680), list->geometry().bottom() + 1 + Px(60)}));
    list->show();
    label->show();
    // The mode line names the CP model in use, also after a choice in the list.
    CallHook(Hooks().SetModeLabel, "SetModeLabel", ModeLabelCaption(kKawaiCpModel), ModeLabelPointSize(kKawaiCpModel));
}

}  // namespace

void InstallKawaiStylePanel() { KawaiHooks.ShowCpModels = ShowCpModels; }

}  // namespace qv
