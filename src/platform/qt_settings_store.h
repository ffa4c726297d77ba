// Per-user settings in INI files, one file per application name.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"

class QSettings;

namespace qv {

// How the keys are stored. QSettings splits key names at "/" and "\", compares them with
// regard to case, lists them sorted and may trim them, none of which the program's keys
// survive ("Korg i30/i40/i50", "Save Technics KN5000 "). So every section and key is stored
// under an encoded name, which is its text in lower case with every byte other than a-z and
// 0-9 written as "_" and two hex digits: names that differ only in case meet, and the
// encoded name holds nothing QSettings would touch. Each key is a group of three entries:
//   [s_path]
//   k_korg_20i30_2fi40_2fi50\key=Korg i30/i40/i50     the spelling it was first saved with
//   k_korg_20i30_2fi40_2fi50\value=/home/me/styles
//   k_korg_20i30_2fi40_2fi50\order=3                  when it was first saved in the section
// A value or key that is not UTF-8 is stored as a byte array, so any bytes come back.
class QtSettingsStore : public SettingsStore {
public:
    // The user's settings: ~/.config/<app>/<app>.ini (XDG_CONFIG_HOME honoured).
    QtSettingsStore();
    // The settings under a folder of the caller's: <folder>/<app>/<app>.ini (for tests).
    explicit QtSettingsStore(std::string folder);
    ~QtSettingsStore() override;

    std::optional<std::string> Get(const std::string& app, const std::string& section,
                                   const std::string& key) override;
    void Save(const std::string& app, const std::string& section, const std::string& key,
              const std::string& value) override;
    void Delete(const std::string& app, const std::string& section, const std::string& key) override;
    std::vector<std::pair<std::string, std::string>> List(const std::string& app,
                                                          const std::string& section) override;

    // The file that holds the application's settings.
    std::string FilePath(const std::string& app);

private:
    QSettings& Open(const std::string& app);
    std::string folder_;   // empty: the user's configuration folder
    std::map<std::string, std::unique_ptr<QSettings>> open_;
};

}  // namespace qv
