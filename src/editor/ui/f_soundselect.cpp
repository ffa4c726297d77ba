#include "editor/ui/f_soundselect.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "convert/convert_state.h"
#include "editor/track_parameters.h"
#include "frame/settings_store.h"
#include "platform/windows1252.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {
constexpr int kTwipsPerPixel = 15;
int Px(int twips) { return twips / kTwipsPerPixel; }

std::string EntryText(const std::string& line) {
    std::string text;
    if (SoundListShowProgs == 0) {
        text = "  " + SoundLineName(line);
    } else {
        text = line;
        for (std::size_t at = text.find("255"); at != std::string::npos; at = text.find("255", at + 3)) text.replace(at, 3, "000");
    }
    for (std::size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.replace(at, 2, "&");
    return text;
}
}  // namespace

F_SoundSelect::F_SoundSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_SoundSelect"));
    setWindowTitle(QStringLiteral("Sound Select"));
    setModal(true);
    LbGroups = new QLabel(QStringLiteral("Groups"), this);
    LbGroups->setGeometry(Px(120), Px(90), Px(1815), Px(240));
    LstGroups = new QListWidget(this);
    LstGroups->setObjectName(QStringLiteral("LstGroups"));
    LstGroups->setGeometry(Px(120), Px(330), Px(1815), Px(5400));
    LbSounds = new QLabel(DestinationModel >= 11 && DestinationModel <= 13 ? QStringLiteral("Programs") : QStringLiteral("Sounds"), this);
    LbSounds->setGeometry(Px(2160), Px(90), Px(1200), Px(240));
    ctlShowProgs = new QCheckBox(QStringLiteral("Show ProgNr"), this);
    ctlShowProgs->setGeometry(Px(3600), Px(60), Px(2000), Px(270));
    LstSounds = new QListWidget(this);
    LstSounds->setObjectName(QStringLiteral("LstSounds"));
    LstSounds->setGeometry(Px(2160), Px(330), Px(5400), Px(5400));
    btOkay = new QPushButton(QStringLiteral("Okay"), this);
    btOkay->setObjectName(QStringLiteral("btOkay"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(Px(4600), Px(5850), Px(1400), Px(375));
    btOkay->setGeometry(Px(6150), Px(5850), Px(1400), Px(375));
    setFixedSize(Px(7800), Px(6450));

    const int current = PopupResult;
    // The group list: every named group but the placeholders "*", up to the first empty name.
    const int groups = static_cast<int>(std::min(SoundGroupNames.size(), SoundGroupStarts.empty() ? 0 : SoundGroupStarts.size() - 1));
    for (int g = 0; g < groups; ++g) {
        const std::string& name = SoundGroupNames[static_cast<std::size_t>(g)];
        if (name.empty() || name.find("GOLD") != std::string::npos) break;
        if (name == "*") continue;
        auto* item = new QListWidgetItem(FromWindows1252(name), LstGroups);
        item->setData(Qt::UserRole, g);
    }
    const int group = std::max(0, SoundGroupOf(current));
    ShowGroup(group);
    for (int row = 0; row < LstGroups->count(); ++row)
        if (LstGroups->item(row)->data(Qt::UserRole).toInt() == group) LstGroups->setCurrentRow(row);
    connect(LstGroups, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ShowGroup(item->data(Qt::UserRole).toInt()); });
    ctlShowProgs->setChecked(SoundListShowProgs != 0);
    connect(ctlShowProgs, &QCheckBox::toggled, this, [this](bool on) {
        const std::int16_t flag = on ? -1 : 0;
        if (flag == SoundListShowProgs) return;
        SoundListShowProgs = flag;
        SaveSetting("Options", "SoundListShowProgs", on ? "True" : "False");
        const int row = LstSounds->currentRow();
        ShowGroup(CurrentSoundGroup);
        LstSounds->setCurrentRow(row);
    });
    connect(btOkay, &QPushButton::clicked, this, [this] { btOkay_Click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancel_Click(); });
    connect(LstSounds, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { btOkay_Click(); });
}

void F_SoundSelect::ShowGroup(int group) {
    CurrentSoundGroup = static_cast<std::int16_t>(group);
    LstSounds->clear();
    if (group < 0 || static_cast<std::size_t>(group + 1) >= SoundGroupStarts.size()) return;
    const int first = std::max<int>(0, SoundGroupStarts[static_cast<std::size_t>(group)]);
    const int last = std::min<int>(static_cast<int>(SoundList.size()), SoundGroupStarts[static_cast<std::size_t>(group + 1)]);
    for (int k = first; k < last; ++k) {
        auto* item = new QListWidgetItem(FromWindows1252(EntryText(SoundList[static_cast<std::size_t>(k)])), LstSounds);
        item->setData(Qt::UserRole, k);
        if (k == PopupResult) LstSounds->setCurrentItem(item);
    }
}

void F_SoundSelect::btOkay_Click() {
    PopupResult = -1;
    if (QListWidgetItem* item = LstSounds->currentItem()) {
        const int k = item->data(Qt::UserRole).toInt();
        const std::string& line = SoundList[static_cast<std::size_t>(k)];
        if (line.find_first_not_of(' ') == std::string::npos) return;   // a blank line is no sound
        PopupResult = static_cast<std::int16_t>(k);
    }
    chosen_ = true;
    accept();
}

void F_SoundSelect::btCancel_Click() { reject(); }

void F_SoundSelect::reject() {
    // Cancel, Esc and the close box all choose nothing.
    if (!chosen_) PopupResult = -1;
    QDialog::reject();
}

}  // namespace qv
