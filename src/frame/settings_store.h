// The program's use of the per-user settings store (Host().settings under AppSettingsName)
// and the two readers that start-up runs: the options and the remembered folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/rounding.h"

namespace qv {

// One value of the program's settings; the empty text when it is not stored.
std::string GetSetting(const std::string& section, const std::string& key);
// All values of a section in stored order, keys spelt as first stored.
std::vector<std::pair<std::string, std::string>> GetAllSettings(const std::string& section);
void SaveSetting(const std::string& section, const std::string& key, const std::string& value);

// A text read as a number the lenient way: blanks anywhere are skipped, an optional sign,
// digits with one decimal point and an optional exponent; reading stops at the first
// character that cannot belong to the number; no digits give 0.
double ValText(std::string_view text);
// A stored flag: "True"/"False" in any case, or a number (true when not 0); nullopt when the
// text is neither.
std::optional<std::int16_t> SettingToFlag(std::string_view text);

// Reads the "Options" section and the device names, OasMode and expansion factors of
// "Common" into their variables.
void LoadOptionSettings();
// Fills ModelPaths from the "Path" section: slot i from the key ModelNames(i), slot
// ModelCount from "Save " + the destination model's name.
void LoadPathSettings();

}  // namespace qv
