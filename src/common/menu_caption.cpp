/*
 * Looks a command key up in the menus of QuintaverdeMain and strips the access-key marks from the
 * caption found.
 */
#include "common/menu_caption.h"

#include <array>
#include <vector>

#include "state/program_state.h"

namespace qv {
namespace {

// "&X" marks the access key; "&&" stands for one "&".
std::string WithoutAccessKeys(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            out += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
            out += '&';
            // Steps over the second "&" so it is not taken for a new mark: "A && &B" gives "A &
            // B".
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string GetMenuCaption(const std::string& key) {
    const std::array<const std::vector<MenuItem>*, 5> menus = {
        &QuintaverdeMain.File, &QuintaverdeMain.Options, &QuintaverdeMain.Functions,
        &QuintaverdeMain.Config, &QuintaverdeMain.Help};
    // The order matters only for a key used twice: the earlier item wins.
    for (const std::vector<MenuItem>* menu : menus)
        for (const MenuItem& item : *menu)
            if (item.Tag == key) return WithoutAccessKeys(item.Caption);
    return std::string();
}

}  // namespace qv
