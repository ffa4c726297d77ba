/*
 * Keeps check marks, visibility and greying in QuintaverdeMain in step with the option flags, the
 * destination model and the open page. The table functions only compute rows; UpdateMenuChecks and
 * SetMenuForPage pass them one by one to SetMenuCheck and SetMenuItemState, which find items by
 * Tag and then call the MenuChanged hook. Items must already have been built from the menu file,
 * since a key without an item changes nothing. Building resets marks and visibility, so both
 * functions have to run again after a reload.
 */
#include "frame/menu_state.h"

#include "common/strings.h"

#include <array>
#include <cctype>
#include <utility>

#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// Compares case exactly; PageMenuStates therefore capitalises the model name first.
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Tools and PopUpEntry are left out. The pointers are the addresses of the live lists, which
// SetMenuItemState relies on when it compares one with Options.
std::array<std::vector<MenuItem>*, 5> CommandMenus() {
    return {&QuintaverdeMain.File, &QuintaverdeMain.Options, &QuintaverdeMain.Functions,
            &QuintaverdeMain.Config, &QuintaverdeMain.Help};
}

// The hook is optional; without it the menu state still changes, only nobody is told.
void MenuChanged() {
    if (Hooks().MenuChanged) Hooks().MenuChanged();
}

std::int16_t Flag(bool condition) { return condition ? kTrue : kFalse; }

// Both ends belong to the range.
bool InRange(int m, int low, int high) { return m >= low && m <= high; }

}  // namespace

// An unknown section returns before the hook; a known section calls it even when no item has the
// key.
void SetMenuCheck(const std::string& section, const std::string& key, std::int16_t value) {
    std::vector<MenuItem>* menu = section == "Options" ? &QuintaverdeMain.Options
                                  : section == "Config" ? &QuintaverdeMain.Config
                                                        : nullptr;
    if (menu == nullptr) return;
    for (MenuItem& item : *menu)
        if (item.Tag == key) item.Checked = value != 0;
    MenuChanged();
}

// "move_c" has no flag of its own: it is the opposite of AutoVariAB, so exactly one of "move_c"
// and "auto_vari_a_b" is checked.
std::vector<MenuCheckRow> OptionMenuChecks() {
    return {
        {"auto_assign", AutoAssign},
        {"mark_file_name", MarkFileName},
        {"roland_bass_up", RolandBassUp},
        {"rol_int_end", RolIntEnd},
        {"i3_logic", I3Logic},
        {"move_c", Flag(AutoVariAB == 0)},
        {"auto_vari_a_b", AutoVariAB},
        {"use_xgvoices", UseXgVoices},
        {"comps_to_panel", CompsToPanel},
        {"comp_paras_to_standard", CompParasToStandard},
        {"compressed", Compressed},
        {"needed_only", NeededOnly},
        {"bank1_only", Bank1Only},
        {"auto_vari", AutoVari},
        {"inend7thmajor", InEnd7thMajor},
        {"drumsmami7", DrumsMaMi7},
        {"optimizesize", OptimizeSize},
        {"arr8588", Arr8588},
        {"savealldatakorg", SaveAllDataKorg},
        {"removeminor", RemoveMinor},
        {"majonlyvari", MajOnlyVari},
        {"majonlyall", MajOnlyAll},
        {"deleteidentical", DeleteIdentical},
        {"saveallalways", SaveAllAlways},
        {"saveset", SaveSet},
    };
}

std::vector<MenuCheckRow> ConfigMenuChecks() {
    // The model items, each checked when its model is the destination.
    static constexpr std::array<std::pair<std::string_view, int>, 26> kModelKeys = {{
        {"select_kn1000", 1}, {"select_kn2000", 2}, {"select_kn3000", 3}, {"select_kn5000", 5},
        {"select_e86", 6}, {"select_e500", 7}, {"select_g800", 8}, {"select_g1000", 9},
        {"select_va7", 10}, {"select_sff", 33}, {"select_ms50", 24}, {"select_x1", 25},
        {"select_sd1", 26}, {"select_xd9", 27}, {"select_i3", 11}, {"select_i30", 12},
        {"select_pa80", 13}, {"select_pegasus", 20}, {"select_pegaplus", 21}, {"select_oas", 22},
        {"select_wk2", 16}, {"select_wk4", 17}, {"select_wk8", 18}, {"select_genesys", 19},
        {"select_z1000", 37}, {"select_cp150", 38},
    }};
    std::vector<MenuCheckRow> rows;
    rows.push_back({"give_message", GiveMessage});
    // Rows that come out false matter too: they remove the mark of the model chosen before. A
    // destination without a key in the table, such as 0 or 4, leaves all the model items
    // unchecked.
    for (const auto& [key, model] : kModelKeys) rows.push_back({key, Flag(DestinationModel == model)});
    // "play_dev" and "play_gm" exclude each other; a DeviceMap other than 0 or 1 would check
    // neither.
    rows.push_back({"play_dev", Flag(DeviceMap == 1)});
    rows.push_back({"play_gm", Flag(DeviceMap == 0)});
    rows.push_back({"reset_on_stop", ResetOnStop});
    return rows;
}

// The menus must match the current flags at the time of the call; nothing here watches them, so a
// changed flag shows only after another call. The hook runs once per row.
void UpdateMenuChecks() {
    for (const MenuCheckRow& row : OptionMenuChecks()) SetMenuCheck("Options", std::string(row.key), row.value);
    for (const MenuCheckRow& row : ConfigMenuChecks()) SetMenuCheck("Config", std::string(row.key), row.value);
}

std::string Arr8588Caption(int model, const std::string& korgDeviceName) {
    // The model is asked first, so model 11 gets its caption whatever the device name. Model 12
    // with the device "i30" gets "C11-68"; a name such as "i1 - i3" with another model falls
    // through to "11-28".
    if (model == 11) return "User Styles > ARR 85-88";
    if (Contains(korgDeviceName, "i30")) return "User Styles > ARR User C11-68";
    return "User Styles > ARR User 11-28";
}

void SetMenuItemState(const std::string& key, bool visible, bool enabled) {
    const std::string arrCaption = Arr8588Caption(DestinationModel, KorgDeviceName);
    for (std::vector<MenuItem>* menu : CommandMenus()) {
        for (MenuItem& item : *menu) {
            // Stands before the key test so that a call for some other key, say "lod_kn",
            // refreshes this caption as well.
            if (menu == &QuintaverdeMain.Options && item.Tag == "arr8588") item.Caption = arrCaption;
            // The loop goes on after a match, because the same key may occur more than once or in
            // several menus.
            if (item.Tag != key) continue;
            item.Visible = visible;
            item.Enabled = enabled;
        }
    }
    MenuChanged();
}

// Each row is key, visible, enabled. For page "StyleConvert" and model 2, "lod_kn" is visible but
// greyed, "compressed" and "move_c_separator" show, and "separate_bank" and "gm_mode" are hidden,
// since they want another page. An unknown page leaves all four page flags false.
std::vector<MenuItemStateRow> PageMenuStates(const std::string& page, int m, const std::string& modelName) {
    const std::string p = UpperAscii(page);
    const bool main = p == "MAINPAGE";
    const bool convert = p == "STYLECONVERT";
    const bool sts = p == "SONGTOSTYLECONVERTER";
    const bool editor = p == "STYLEEDITOR";
    const bool kawai = Contains(UpperAscii(modelName), "KAWAI");
    const bool technics = InRange(m, 0, 5);
    const bool roland = InRange(m, 6, 10);
    const bool korgI = m == 11 || m == 12;
    const bool gmWk = InRange(m, 16, 19);
    return {
        {"lod_kn", true, !convert && !sts},
        {"separate_bank_separator", !kawai, true},
        {"separate_bank", (main || editor) && technics, true},
        {"lod_gm_song_separator", sts, true},
        {"lod_gm_song", sts, sts},
        {"lod_sts", sts, sts},
        {"sav_sts", sts, sts},
        {"comps_to_panel", technics, true},
        {"comp_paras_to_standard", technics, true},
        {"compressed", m == 0 || m == 1 || m == 2 || InRange(m, 17, 19), true},
        {"move_c_separator", convert && m == 2, true},
        {"auto_vari", roland || gmWk || InRange(m, 22, 27) || m == 37 || m == 38, true},
        {"bank1_only", m == 5, true},
        {"majonlyvari", gmWk, true},
        {"majonlyall", gmWk, true},
        {"deleteidentical", m == 33, true},
        {"saveallalways", m == 33, true},
        {"saveset", m == 13, true},
        {"needed_only", InRange(m, 3, 5), true},
        {"inend7thmajor", roland, true},
        {"drumsmami7", roland, true},
        {"optimizesize", roland, true},
        {"arr8588", korgI, true},
        {"savealldatakorg", korgI, true},
        {"removeminor", m == 20, true},
        {"remove_prog", korgI, !sts},
        {"change_len", true, !sts},
        {"sort_tracks", true, !sts},
        {"mem_info", true, !sts},
        {"make_reference", !kawai, true},
        {"gm_mode", main && InRange(m, 2, 5), true},
        {"select_ms5", false, true},
        {"select_pegasus", true, true},
        {"select_pegaplus", true, true},
        {"select_oas", true, true},
        {"modelselectseparator", true, false},
    };
}

// Goes by the key alone and does not look at the item's state.
std::string DisabledMenuItemReason(const std::string& key) {
    constexpr std::size_t kLoadGreyedReason = 197;
    if (key != "lod_kn") return {};
    // The size test comes before the access, so the English text below also serves while the
    // message texts are not loaded.
    if (kLoadGreyedReason < MessageTexts.size() && !MessageTexts[kLoadGreyedReason].empty())
        return MessageTexts[kLoadGreyedReason];
    return "Loads the destination's own style on the main page: leave the module window with Exit first. "
           "The converter loads other makers' styles with its maker buttons.";
}

void SetMenuForPage(const std::string& page) {
    // A model number beyond the table gives an empty name, which counts as not Kawai.
    const std::string modelName = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    for (const MenuItemStateRow& row : PageMenuStates(page, DestinationModel, modelName))
        SetMenuItemState(row.key, row.visible, row.enabled);
}

void UnloadMenuItems() {
    for (std::vector<MenuItem>* menu : CommandMenus())
        if (menu->size() > 1) menu->resize(1);
    // PopUpEntry is not among CommandMenus and is cut separately.
    if (QuintaverdeMain.PopUpEntry.size() > 1) QuintaverdeMain.PopUpEntry.resize(1);
    MenuChanged();
}

// Title 6 keeps its visibility; title 5 is hidden even when the others are shown.
void ShowMenuTitles(bool visible) {
    for (int t : {0, 1, 2, 3, 4, 7}) QuintaverdeMain.Titles[static_cast<std::size_t>(t)].Visible = visible;
    QuintaverdeMain.Titles[5].Visible = false;
    MenuChanged();
}

}  // namespace qv
