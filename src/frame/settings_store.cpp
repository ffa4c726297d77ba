/*
 * Reads and writes the per-user settings and turns their texts into the program's variables.
 * LoadOptionSettings and LoadPathSettings fetch whole sections and match each stored key to a
 * variable, with the small converters deciding whether a text is usable. Most values that are
 * missing or unreadable leave the variable as it was, so the defaults have to be set before these
 * readers run. DestinationModel must be set too, because it selects which keys count.
 */
#include "frame/settings_store.h"

#include "common/strings.h"

#include "frame/model_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/platform.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whole number 0 to 255 from a stored text, rounded halves to even; nullopt when the
// text is not a number or lies outside.
std::optional<std::uint8_t> SettingToByte(std::string_view text) {
    // ValText gives 0 for a text without digits, so the digits are counted first; otherwise "abc"
    // would be stored as 0.
    std::size_t digits = 0;
    for (char c : text) digits += (c >= '0' && c <= '9') ? 1 : 0;
    if (digits == 0) return std::nullopt;
    // Rounding comes before the range test: 254.5 becomes 254 and 255.4 becomes 255, while 255.5
    // becomes 256 and is refused.
    const double v = RoundHalfEven(ValText(text));
    if (!(v >= 0.0 && v <= 255.0)) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

// A single-precision number from a text that holds nothing else (blanks around it allowed).
std::optional<float> SettingToSingle(std::string_view text) {
    std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end != '\0' && IsBlank(*end)) ++end;
    // strtod also accepts "inf" and "nan", which isfinite refuses. The limit lies just below the
    // largest float, so the cast cannot overflow.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
    return static_cast<float>(v);
}

}  // namespace

std::string GetSetting(const std::string& section, const std::string& key) {
    // A missing value and a stored empty text look the same to the caller.
    return Host().settings->Get(AppSettingsName, section, key).value_or(std::string());
}

std::vector<std::pair<std::string, std::string>> GetAllSettings(const std::string& section) {
    return Host().settings->List(AppSettingsName, section);
}

void SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    Host().settings->Save(AppSettingsName, section, key, value);
}

// Builds a cleaned copy of the number and lets strtod convert that. "1 2.5 e 1x" becomes "12.5e1"
// and gives 125; "0x10" stops at the x and gives 0.
double ValText(std::string_view text) {
    std::string number;
    std::size_t i = 0;
    auto skipBlanks = [&] { while (i < text.size() && IsBlank(text[i])) ++i; };
    auto takeDigits = [&] {
        std::size_t n = 0;
        for (skipBlanks(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skipBlanks()) {
            // Digits past the 400-character limit are still consumed and counted, but no longer
            // copied.
            if (number.size() < 400) number += text[i];
            ++i;
            ++n;
        }
        return n;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
    std::size_t digits = takeDigits();
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        digits += takeDigits();
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        // A "d" exponent is rewritten with "e", the form strtod understands.
        std::string exponent = "e";
        std::size_t at = i + 1;
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) exponent += text[at++];
        std::size_t expDigits = 0;
        for (; at < text.size() && expDigits < 6; ++at) {
            if (IsBlank(text[at])) continue;
            if (text[at] < '0' || text[at] > '9') break;
            exponent += text[at];
            ++expDigits;
        }
        // An exponent without digits is dropped, so "5e" reads as 5.
        if (expDigits > 0) number += exponent;
    }
    const double v = std::strtod(number.c_str(), nullptr);
    // A number too large for a double becomes 0 rather than infinity.
    return std::isfinite(v) ? v : 0.0;
}

std::optional<std::int16_t> SettingToFlag(std::string_view text) {
    std::string_view t = text;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    const std::string upper = UpperAscii(t);
    if (upper == "TRUE") return kTrue;
    if (upper == "FALSE") return kFalse;
    bool hasDigit = false;
    for (char c : t) hasDigit = hasDigit || (c >= '0' && c <= '9');
    // Without this test a word such as "yes" would read as 0 and switch the flag off; nullopt lets
    // the caller keep its value.
    if (!hasDigit) return std::nullopt;
    return ValText(t) != 0.0 ? kTrue : kFalse;
}

void LoadOptionSettings() {
    for (const auto& [storedKey, value] : GetAllSettings("Options")) {
        const std::string key = UpperAscii(storedKey);
        bool matched = false;
        for (const OptionFlagKey& entry : OptionFlagKeys()) {
            if (key != UpperAscii(entry.key)) continue;
            // Set before the model test, so COMPRESSED counts as handled on other models too and
            // its value stays untouched.
            matched = true;
            // Compressed programs exist only on the Generalmusic WK and Genesys models.
            if (entry.flag == &Compressed && (DestinationModel < 16 || DestinationModel > 19)) break;
            if (const auto flag = SettingToFlag(value)) *entry.flag = *flag;
            break;
        }
        if (matched) continue;
        if (key == "DEVICEMAP") {
            if (const auto flag = SettingToFlag(value)) DeviceMap = *flag != 0 ? 1 : 0;
        } else if (key == "DEFAULTDRUMVOLUME" || key == "DEFAULTVOLUME") {
            // Unlike SettingToByte, this takes a text without digits as 0 and stores it.
            const double v = RoundHalfEven(ValText(value));
            if (v >= 0.0 && v <= 255.0)
                (key == "DEFAULTVOLUME" ? DefaultVolume : DefaultDrumVolume) = static_cast<std::uint8_t>(v);
        } else if (key == "EXPIMPMODE") {
            if (const auto b = SettingToByte(value)) ExpImpMode = *b;
        } else if (key == "EXPPARTRECOGNIZEMODE") {
            if (const auto b = SettingToByte(value)) ExpPartRecognizeMode = *b;
        } else if (key == "LANGUAGE") {
            LanguageName = value;
        }
    }

    // Only the current model's device name is read. ReferenceMapKey builds its key from these
    // names, so a stored device affects the map choice only after this has run.
    if (DestinationModel == 33) {
        const std::string v = GetSetting("Common", "sffdevicename");
        if (!v.empty()) SffDeviceModel = v;
    }
    if (DestinationModel == 11 || DestinationModel == 12) {
        const std::string v = GetSetting("Common", "korgdevicename");
        if (!v.empty()) KorgDeviceName = v;
    }
    if (DestinationModel == 38) {
        const std::string v = GetSetting("Common", "kawaidevicename");
        if (!v.empty()) KawaiDeviceName = v;
    }
    // Assigned on every call: a missing value reads as 0 and resets the mode, unlike the settings
    // around it.
    OasMode = ValText(GetSetting("Common", "OasMode")) > 0.0 ? 1 : 0;
    // The position in this list is the index into MaxExpandFactors, so the order must not change.
    static const std::array<const char*, 5> kExpandKeys = {
        "MaxExpandVelocity", "MaxExpandVolume", "MaxExpandExpression", "MaxExpandReverb", "MaxExpandChorus"};
    for (std::size_t i = 0; i < kExpandKeys.size(); ++i) {
        const std::string v = GetSetting("Common", kExpandKeys[i]);
        if (v.empty()) continue;
        if (const auto f = SettingToSingle(v)) MaxExpandFactors[i] = *f;
    }
}

void LoadPathSettings() {
    const auto pairs = GetAllSettings("Path");
    if (pairs.empty()) return;
    if (ModelPaths.size() < static_cast<std::size_t>(ModelCount) + 1) ModelPaths.resize(ModelCount + 1);
    // Taking the smaller count keeps i within both ModelNames and ModelPaths.
    const std::size_t slots = std::min<std::size_t>(ModelNames.size(), static_cast<std::size_t>(ModelCount) + 1);
    const std::string destinationName = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : "";
    for (const auto& [key, value] : pairs) {
        for (std::size_t i = 0; i < slots; ++i) {
            // Unnamed slots are skipped, which also means slot ModelCount is filled only when
            // ModelNames has a non-empty entry there.
            if (ModelNames[i].empty()) continue;
            const std::string name = i < static_cast<std::size_t>(ModelCount) ? ModelNames[i] : "Save " + destinationName;
            // Keys must match in case here. The loop does not stop at a match, so models that
            // share a name all get the folder, and a later pair with the same key replaces an
            // earlier one.
            if (key == name) ModelPaths[i] = value;
        }
    }
}

}  // namespace qv
