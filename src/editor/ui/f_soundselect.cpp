/*
 * Lets the user pick one line of the destination's sound list in a modal window with lists for
 * bank, group and sound. PopupResult carries the data both ways: on opening it holds the index of
 * the present sound, on closing the chosen index or -1. The constructor derives bank and group
 * from that index; after that a click runs down the chain BankStep, GroupStep, ShowGroup, each
 * step refilling what depends on it. CurrentSoundGroup is shared global state and holds the
 * absolute group number, while list rows count within a bank, so much of the code converts between
 * the two.
 */
#include "editor/ui/f_soundselect.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QStyle>

#include "convert/convert_state.h"
#include "editor/track_parameters.h"
#include "state/korg_state.h"
#include "frame/settings_store.h"
#include "common/text_helpers.h"
#include "common/utilities.h"
#include "platform/windows1252.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {
// Integer division drops the fraction: 1815 twips give 121 pixels.
constexpr int kTwipsPerPixel = 15;
int Px(int twips) { return twips / kTwipsPerPixel; }

// The number switch is read at the time of the call, so entries already in the list keep their old
// text until ShowGroup fills it again.
std::string EntryText(const std::string& line) {
    return SoundEntryText(DestinationModel, line, SoundListShowProgs != 0, KawaiDeviceName, OasMode);
}
}  // namespace

namespace {
bool IsRoland(int model) { return model >= 8 && model <= 10; }

// The banks of the destination's sound list; empty for lists without banks.
std::vector<const char*> BankNames() {
    // The order of the names is a contract: the row number becomes selectedBank_, which is
    // multiplied by 17 for models 8 to 10 and mapped to the first group of the bank in BankStep
    // for model 33. For model 33 a start group of 0 means that the bank does not exist.
    switch (DestinationModel) {
    case 8: return {"Bank A&B - G-800", "Bank C&D - E-86"};
    case 9: return {"Bank A&B - G-1000", "Bank C&D - G-800", "Bank E&F - E-86"};
    case 10: return {"Bank 4 - VA-7", "Bank 3 - G-1000", "Bank 2 - G-800", "Bank 1 - E-86"};
    case 33:
        if (XgVoicesGroup == 0) return {};
        if (Gm2VoicesGroup == 0) return {"Panel Voices", "XG Voices"};
        return {"Panel Voices", "XG Voices", "GM2 Voices"};
    default: return {};
    }
}

// A group outside the table starts at 32767, the top of the 16-bit range, so a test such as s >=
// GroupStart(34) fails for any lower sound index instead of reading past the end.
int GroupStart(int g) {
    return g >= 0 && static_cast<std::size_t>(g) < SoundGroupStarts.size() ? SoundGroupStarts[static_cast<std::size_t>(g)] : 32767;
}

// The first group of the Yamaha bank that holds group g.
int SffBankBase(int g) {
    // The bank with the highest start is tested first. Without the test for 0, a list that lacks
    // this bank would place every group in it.
    if (Gm2VoicesGroup != 0 && g >= Gm2VoicesGroup) return Gm2VoicesGroup;
    if (g >= XgVoicesGroup) return XgVoicesGroup;
    return 0;
}

// The last position (counted from the bank's first group) of the Yamaha bank starting at f.
int SffBankLast(int f) {
    // With starts 12 and 30 the three banks give 11, 17 and 30. The 40 and 60 are only upper
    // bounds for the last bank, since BuildGroupList also stops at the end of the group table.
    if (f < XgVoicesGroup || f == 0) return XgVoicesGroup - 1;
    if (Gm2VoicesGroup == 0) return 40 - XgVoicesGroup;
    if (f < Gm2VoicesGroup) return Gm2VoicesGroup - XgVoicesGroup - 1;
    return 60 - Gm2VoicesGroup;
}

std::string GroupName(int g) {
    return g >= 0 && static_cast<std::size_t>(g) < SoundGroupNames.size() ? SoundGroupNames[static_cast<std::size_t>(g)] : std::string();
}

// Groups of two banks that hold the same kind of sound under other names.
bool GroupsMatch(const std::string& was, const std::string& candidate) {
    static constexpr const char* kPairs[][2] = {{"Drum", "Percuss"}, {"Drum", "Perc&"}, {"Mallet", "Chrom"}, {"Mallet", "Perc&"},
                                                {"Chrom", "Perc"},   {"Choir", "Ensemb"}, {"Sax", "Reed"},     {"Sax", "Woodwind"},
                                                {"Flute", "Pipe"},   {"Accor", "Organ"},  {"Ethn", "Strings"}, {"Trump", "Brass"},
                                                {"Syn", "Syn"}};
    // These two names are kept apart before the similarity test, because they look alike but are
    // different instruments.
    const bool bassBrass = (was == "Bass" && candidate == "Brass") || (was == "Brass" && candidate == "Bass");
    if (!bassBrass && NamesAreSimilar(was, candidate)) return true;
    // Each pair is tried in both directions, as the user may change from either bank to the other.
    // The words are parts of names and case counts: "Drum Kits" matches "Percussion" through the
    // first pair.
    for (const auto& pair : kPairs) {
        const auto has = [](const std::string& name, const char* word) { return name.find(word) != std::string::npos; };
        if ((has(was, pair[0]) && has(candidate, pair[1])) || (has(was, pair[1]) && has(candidate, pair[0]))) return true;
    }
    return false;
}
// The window's captions: the fields of program text record 230, English where the language
// file gives none.
QString Caption(int field, const char* english) { return FromWindows1252(ProgramTextField(230, field, english)); }
}  // namespace

// Works out bank, group and sound from PopupResult before any signal is connected, so filling the
// lists and setting the check box triggers no step and saves no setting.
F_SoundSelect::F_SoundSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_SoundSelect"));
    setWindowTitle(Caption(0, "Sound Select"));
    setModal(true);
    LbBank = new QLabel(Caption(1, "Bank"), this);
    LstBanks = new QListWidget(this);
    LstBanks->setObjectName(QStringLiteral("LstBanks"));
    LbGroups = new QLabel(Caption(2, "Groups"), this);
    LstGroups = new QListWidget(this);
    LstGroups->setObjectName(QStringLiteral("LstGroups"));
    LbSounds = new QLabel(DestinationModel >= 11 && DestinationModel <= 13 ? Caption(4, "Programs") : Caption(3, "Sounds"), this);
    ctlShowProgs = new QCheckBox(Caption(5, "Show ProgNr"), this);
    LstSounds = new QListWidget(this);
    LstSounds->setObjectName(QStringLiteral("LstSounds"));
    btOkay = new QPushButton(Caption(6, "Okay"), this);
    btOkay->setObjectName(QStringLiteral("btOkay"));
    btCancel = new QPushButton(Caption(7, "Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    const int s = PopupResult;
    const int model = DestinationModel;
    const std::vector<const char*> banks = BankNames();
    for (const char* name : banks) LstBanks->addItem(QString::fromLatin1(name));
    int entry = 0;
    if (IsRoland(model)) {
        // Each comparison that holds adds 1. For model 10 a sound in group 40 lies past the starts
        // of groups 17 and 34 but not 51, so the entry is 2. The model tests keep the sum within
        // the number of banks listed.
        entry = (s >= GroupStart(17)) + (model >= 9 && s >= GroupStart(34)) + (model == 10 && s >= GroupStart(51));
    } else if (!banks.empty()) {
        entry = (s >= GroupStart(XgVoicesGroup)) + (Gm2VoicesGroup != 0 && s >= GroupStart(Gm2VoicesGroup));
    }
    selectedBank_ = entry;
    LstBanks->setCurrentRow(banks.empty() ? -1 : entry);
    LbBank->setVisible(!banks.empty());
    LstBanks->setVisible(!banks.empty());

    // The group that holds the current sound, searched from the first group of its bank.
    const int firstGroup = IsRoland(model) ? entry * 17 : 0;
    // A sound before the first group, such as -1 for none, gives a group one below firstGroup, so
    // the result can be negative and the code below must allow for that.
    CurrentSoundGroup = static_cast<std::int16_t>(SoundGroupOf(s, firstGroup));
    if (model == 33 && !banks.empty()) {
        const int f = SffBankBase(std::max(0, static_cast<int>(CurrentSoundGroup)));
        BuildGroupList(0, SffBankLast(f), f);
    } else {
        // Model 22 keeps two sets of groups in one table: mode 1 starts at group 18, and mode 0 is
        // stopped after 18 groups inside BuildGroupList. The 1000 just means no limit of its own.
        BuildGroupList(model == 22 && OasMode == 1 ? 18 : 0, 1000, 0);
    }
    if (IsRoland(model) && CurrentSoundGroup >= 0) {
        // The list shows one bank of 17 groups, so group 40 stands in row 6.
        const int row = CurrentSoundGroup % 17;
        if (row < LstGroups->count()) LstGroups->setCurrentRow(row);
    } else if (model == 12) {
        // The i30-i50 lists leave their placeholder groups out: the group's position differs.
        const int row = KorgGroupPosition(CurrentSoundGroup, KorgDeviceName);
        if (row >= 0 && row < LstGroups->count()) LstGroups->setCurrentRow(row);
    } else if (!(model == 33 && !banks.empty())) {
        // Skipped placeholders shift the rows, so the group is found by the number stored in the
        // item rather than by its row.
        for (int row = 0; row < LstGroups->count(); ++row)
            if (LstGroups->item(row)->data(Qt::UserRole).toInt() == CurrentSoundGroup) LstGroups->setCurrentRow(row);
    }
    // GroupStep must come before Layout, which measures the sound entries to set the column width.
    GroupStep();
    Layout();
    // A click signal is used here because GroupStep itself sets the current row; a signal for row
    // changes would call it again from within.
    connect(LstGroups, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { GroupStep(); });
    connect(LstBanks, &QListWidget::currentRowChanged, this, [this](int) { BankStep(); });
    ctlShowProgs->setChecked(SoundListShowProgs != 0);
    connect(ctlShowProgs, &QCheckBox::toggled, this, [this](bool on) {
        // The flag is stored as -1 for on and 0 for off.
        const std::int16_t flag = on ? -1 : 0;
        if (flag == SoundListShowProgs) return;
        SoundListShowProgs = flag;
        SaveSetting("Options", "SoundListShowProgs", on ? "True" : "False");
        // Refilling the list marks the sound in PopupResult, if any, so the row the user had
        // marked is kept and set again afterwards.
        const int row = LstSounds->currentRow();
        ShowGroup(CurrentSoundGroup);
        LstSounds->setCurrentRow(row);
        Layout();   // the numbers widen the list
    });
    connect(btOkay, &QPushButton::clicked, this, [this] { btOkay_Click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancel_Click(); });
    connect(LstSounds, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { btOkay_Click(); });
}

// Lists the groups offset + first ... offset + last (the names of one bank), without the
// placeholders "*", up to the first empty name or a "GOLD" group.
void F_SoundSelect::BuildGroupList(int first, int last, int offset) {
    LstGroups->clear();
    // A group ends where the next one starts, so the last start in the table only closes the group
    // before it and is not a group itself.
    const int groups = static_cast<int>(std::min(SoundGroupNames.size(), SoundGroupStarts.empty() ? 0 : SoundGroupStarts.size() - 1));
    const int model = DestinationModel;
    const std::string modelName = static_cast<std::size_t>(model) < ModelNames.size() ? ModelNames[model] : std::string();
    for (int i = first; i <= last && offset + i < groups; ++i) {
        const std::string& name = SoundGroupNames[static_cast<std::size_t>(offset + i)];
        if (name.empty() || name.find("GOLD") != std::string::npos) break;
        if (name != "*") {
            auto* item = new QListWidgetItem(FromWindows1252(name), LstGroups);
            // The item carries its group number because rows no longer match it once a placeholder
            // is left out. For models 8 to 10 the offset is 0, so this is the number within the
            // first bank and GroupStep adds the bank.
            item->setData(Qt::UserRole, offset + i);
        }
        // The limit counts placeholders too, since it tests the position and not the number of
        // rows.
        if (modelName.find("Roland") != std::string::npos && i + 1 == 17) break;
        if (model == 22 && OasMode == 0 && i + 1 == 18) break;
    }
}

// Settles which group is shown: the marked row if there is one, else the row that
// CurrentSoundGroup points to. Runs after each click on a group, after a bank change and once on
// opening.
void F_SoundSelect::GroupStep() {
    const int model = DestinationModel;
    const bool sffBanks = model == 33 && LstBanks->count() > 0;
    if (!IsRoland(model) && model != 33) selectedBank_ = 0;
    int g = CurrentSoundGroup;
    if (sffBanks) {
        if (QListWidgetItem* item = LstGroups->currentItem(); item != nullptr && item->isSelected()) g = item->data(Qt::UserRole).toInt();
        // With the bank starting at group 12, group 14 goes to row 2. A group that has no row
        // clears the mark, and the first row is taken below.
        const int row = g - SffBankBase(g);
        LstGroups->setCurrentRow(row >= 0 && row < LstGroups->count() ? row : -1);
    }
    if (LstGroups->currentRow() < 0) {
        // Turns the absolute group into a row by taking off what lies before the list: group 20 of
        // model 22 in mode 1 gives row 2, and group 40 with bank 2 selected gives row 6.
        const int row = sffBanks ? 0 : g - 18 * (model == 22 ? OasMode : 0) - 17 * selectedBank_;
        if (row >= 0 && row < LstGroups->count()) LstGroups->setCurrentRow(row);
    }
    // Items of the model 33 banks already hold absolute numbers; the others need 17 for each bank
    // before theirs, so row 3 in bank 1 becomes group 20.
    if (QListWidgetItem* item = LstGroups->currentItem()) g = item->data(Qt::UserRole).toInt() + (sffBanks ? 0 : 17 * selectedBank_);
    if (g < 0) g = 0;
    ShowGroup(g);
}

// Models 8 to 10 keep the marked row and only change selectedBank_, so GroupStep lands on the same
// position in the new bank. Model 33 has other names in each bank, so its group list is built anew
// and a matching group is looked for.
void F_SoundSelect::BankStep() {
    const int index = LstBanks->currentRow();
    if (index < 0 || index == selectedBank_) return;
    selectedBank_ = index;
    if (DestinationModel == 33) {
        const int was = std::max(0, static_cast<int>(CurrentSoundGroup));
        // The position within the old bank is tried first: with a bank start of 12, group 14 has
        // position 2 and leads to group 2 in the first bank. A list too short for it falls back to
        // position 0.
        int r = was - SffBankBase(was);
        const int f = index == 0 ? 0 : index == 1 ? XgVoicesGroup : Gm2VoicesGroup;
        BuildGroupList(0, SffBankLast(f), f);
        if (LstGroups->count() < r + 1) r = 0;
        int now = f + r;
        const std::string wasName = GroupName(was);
        if (!NamesAreSimilar(wasName, GroupName(now))) {
            now = f;
            // The search ends at the last group listed, so it cannot pick one that BuildGroupList
            // left out.
            const int last = LstGroups->count() > 0 ? LstGroups->item(LstGroups->count() - 1)->data(Qt::UserRole).toInt() : f;
            for (int c = f; c <= last; ++c)
                if (GroupsMatch(wasName, GroupName(c))) {
                    now = c;
                    break;
                }
        }
        CurrentSoundGroup = static_cast<std::int16_t>(now);
        // With no row marked, GroupStep takes the group from CurrentSoundGroup, which was just
        // set, and marks its row.
        LstGroups->setCurrentRow(-1);
    }
    GroupStep();
}

// The lists are as wide as their longest name on this platform's font, so no group name is cut.
void F_SoundSelect::Layout() {
    const QFontMetrics metrics(LstGroups->font());
    int wide = Px(1815);
    for (QListWidget* list : {LstBanks, LstGroups})
        for (int row = 0; row < list->count(); ++row)
            wide = std::max(wide, metrics.horizontalAdvance(list->item(row)->text()) + 2 * list->frameWidth() + 12 +
                                      list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const int left = Px(120);
    int top = Px(90);
    // The count is needed because the constructor calls this before the window is shown, when
    // isVisible is still false for its children.
    if (LstBanks->isVisible() || LstBanks->count() > 0) {
        LbBank->setGeometry(left, top, wide, Px(240));
        const int rows = LstBanks->count() * std::max(LstBanks->sizeHintForRow(0), Px(240)) + 2 * LstBanks->frameWidth() + 4;
        LstBanks->setGeometry(left, top + Px(240), wide, rows);
        top = LstBanks->geometry().bottom() + Px(150);
    }
    LbGroups->setGeometry(left, top, wide, Px(240));
    // What the bank list takes at the top is taken off the height, so the lower edge stays in
    // place until the minimum of 160 pixels is reached.
    const int groupsHeight = std::max(Px(5400) - (top - Px(90)), Px(2400));
    LstGroups->setGeometry(left, top + Px(240), wide, groupsHeight);
    const int soundsLeft = left + wide + Px(225);
    const QFontMetrics captions(LbSounds->font());
    const int soundsCaption = std::max(Px(900), captions.horizontalAdvance(LbSounds->text()) + Px(120));
    LbSounds->setGeometry(soundsLeft, Px(90), soundsCaption, Px(240));
    ctlShowProgs->adjustSize();
    ctlShowProgs->move(soundsLeft + soundsCaption, Px(60));
    // The sounds stand in the model's columns, filled top to bottom, then left to right; a
    // column is as wide as the longest entry needs, at least the model's share.
    const SoundListShape shape =
        SoundListGeometry(DestinationModel, SoundListShowProgs != 0, SffDeviceModel, KawaiDeviceName, OasMode);
    const QFontMetrics entries(LstSounds->font());
    // The lower bound of 1 guards the division against a shape without columns.
    int column = Px(shape.width) / std::max(1, shape.columns);
    for (int row = 0; row < LstSounds->count(); ++row)
        column = std::max(column, entries.horizontalAdvance(LstSounds->item(row)->text()) + 12);
    const int rowHeight = std::max(entries.height() + 2, Px(195));
    // Flow and wrapping together make the columns; the fixed grid gives every entry the same cell,
    // so the columns line up.
    LstSounds->setFlow(QListView::TopToBottom);
    LstSounds->setWrapping(true);
    LstSounds->setResizeMode(QListView::Adjust);
    LstSounds->setUniformItemSizes(true);
    LstSounds->setGridSize(QSize(column, rowHeight));
    const int listWidth = column * std::max(1, shape.columns) + 2 * LstSounds->frameWidth() + 4;
    // The list reaches at least to the right edge of the check box, because the window's width is
    // taken from the list and would otherwise cut the box off.
    LstSounds->setGeometry(soundsLeft, Px(330), std::max(listWidth, ctlShowProgs->geometry().right() - soundsLeft),
                           std::max(Px(shape.height), Px(2160)));
    const int width = LstSounds->geometry().right() + Px(150);
    const int bottom = std::max(LstSounds->geometry().bottom(), LstGroups->geometry().bottom());
    btOkay->setGeometry(width - Px(1400) - Px(150), bottom + Px(120), Px(1400), Px(375));
    btCancel->setGeometry(width - 2 * Px(1400) - Px(300), bottom + Px(120), Px(1400), Px(375));
    setFixedSize(width, bottom + Px(120) + Px(375) + Px(150));
}

// Records the group before checking it, so a group outside the table leaves an empty sound list
// but is still the current one.
void F_SoundSelect::ShowGroup(int group) {
    CurrentSoundGroup = static_cast<std::int16_t>(group);
    LstSounds->clear();
    if (group < 0 || static_cast<std::size_t>(group + 1) >= SoundGroupStarts.size()) return;
    const int first = std::max<int>(0, SoundGroupStarts[static_cast<std::size_t>(group)]);
    // The end is exclusive: with starts 24 and 40 the group holds sounds 24 to 39. Both ends are
    // also held within SoundList, so a start table that runs past the list adds no entries.
    const int last = std::min<int>(static_cast<int>(SoundList.size()), SoundGroupStarts[static_cast<std::size_t>(group + 1)]);
    for (int k = first; k < last; ++k) {
        auto* item = new QListWidgetItem(FromWindows1252(EntryText(SoundList[static_cast<std::size_t>(k)])), LstSounds);
        // The stored index is the position in the whole sound list, which btOkay_Click hands back
        // as the result.
        item->setData(Qt::UserRole, k);
        if (k == PopupResult) LstSounds->setCurrentItem(item);
    }
}

// Also runs on a double click. Okay with no sound marked still accepts the dialog, but with
// PopupResult at -1, so a caller has to look at PopupResult and not only at the dialog's result.
void F_SoundSelect::btOkay_Click() {
    PopupResult = -1;
    if (QListWidgetItem* item = LstSounds->currentItem()) {
        const int k = item->data(Qt::UserRole).toInt();
        const std::string& line = SoundList[static_cast<std::size_t>(k)];
        if (line.find_first_not_of(' ') == std::string::npos) return;   // a blank line is no sound
        PopupResult = static_cast<std::int16_t>(k);
    }
    // Tells reject that a choice was made, so that it leaves PopupResult alone from here on.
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
