/*
 * Finds the data folder relative to the compiled-in test source path, and sets the path and
 * language globals before loading texts.
 */
#include "support/program_data.h"

#include "frame/language_files.h"
#include "state/program_state.h"

namespace qv::testing {

std::string DataFolder() { return std::string(QV_TEST_SOURCE_DIR) + "/../data"; }

void LoadMessageLanguage(const std::string& name) {
    AppPath = DataFolder();
    LanguageName = name;
    HelpFolder = HelpFolderFor(name);
    LoadMessageTexts(LanguageFilePath("alert"));
}

}  // namespace qv::testing
