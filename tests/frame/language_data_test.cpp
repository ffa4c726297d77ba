/*
 * Loads the English and German text and menu files from the data folder and checks that they hold
 * what the program looks up in them. The number and key tables at the top are the yardstick: each
 * listed number needs a text, and each listed key must appear in its menu section. Load runs the
 * program's own loaders, which fill the global texts and the menu bar, while MenuSections reads
 * the menu file again to get at records before the menu bar is built. A language must therefore be
 * loaded before its texts or sections are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/menu_file.h"
#include "frame/model_names.h"
#include "support/program_data.h"

namespace qv {
namespace {

// Program texts that the program looks up by number.
constexpr int kProgramTextNumbers[] = {
    10, 12, 13, 18, 23, 36, 38, 72, 75, 76, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96,
    97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
    135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
    154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167,
};

// Message texts that the program looks up by number.
constexpr int kMessageTextNumbers[] = {
    0, 1, 6, 17, 18, 19, 20, 21, 22, 23, 24, 27, 28, 33, 34, 35, 36, 38, 39, 42, 47, 49, 50, 51,
    56, 57, 58, 66, 72, 78, 79, 80, 97, 98, 100, 101, 104, 111, 116, 117, 120, 125, 131, 132, 135,
    143, 144, 145, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
    166, 167, 168, 169, 170, 172, 173, 174, 175, 176, 178, 179, 180, 181, 182, 183, 184, 185, 186,
    187, 188, 189, 190, 191, 193,
};

// Every key the File, Options, Functions, Config and Help dispatchers serve or accept,
// and the separator keys whose visibility the menu state sets.
const std::array<std::vector<std::string>, 5> kDispatchedKeys = {{
    {"lod_kn", "sav_kn", "load_reference", "separate_bank", "lod_gm_song", "lod_sts", "sav_sts", "quit",
     "separate_bank_separator", "lod_gm_song_separator"},
    {"mark_file_name", "roland_bass_up", "rol_int_end", "i3_logic", "auto_vari_a_b", "move_c", "auto_vari",
     "comps_to_panel", "comp_paras_to_standard", "inend7thmajor", "drumsmami7", "optimizesize", "compressed",
     "needed_only", "bank1_only", "use_xgvoices", "savealldatakorg", "arr8588", "removeminor", "majonlyvari",
     "majonlyall", "deleteidentical", "saveallalways", "saveset", "move_c_separator"},
    {"sort_tracks", "change_len", "gm_mode", "mem_info", "remove_prog", "test_format", "make_reference"},
    {"give_message", "language", "midi_settings", "play_dev", "play_gm", "modelselectseparator",
     "select_kn1000", "select_kn2000", "select_kn3000", "select_kn5000", "select_e86", "select_e500",
     "select_g800", "select_g1000", "select_va7", "select_ms5", "select_ms50", "select_x1", "select_sd1",
     "select_xd9", "select_i3", "select_i30", "select_pa80", "select_sff", "select_pegasus",
     "select_pegaplus", "select_oas", "select_wk2", "select_wk4", "select_wk8", "select_genesys",
     "select_z1000", "select_cp150"},
    {"help", "info"},
}};

using qv::testing::DataFolder;

struct LanguageData {
    const char* name;
};
// The order matches the one InstalledLanguages is expected to give. The last test indexes this
// list with 0 and 1 and keeps its results in arrays of two, so another language needs changes
// there as well.
constexpr LanguageData kLanguages[] = {{"English"}, {"Deutsch"}};

// A caption list has one "|" between neighbours, so the count is the bars plus one: "Yes|No" has
// one bar and gives 2. An empty text means no buttons, not one.
int ButtonCount(const std::string& captions) {
    return captions.empty() ? 0 : static_cast<int>(std::count(captions.begin(), captions.end(), '|')) + 1;
}

class LanguageDataTest : public ::testing::Test {
protected:
    // The quit command is replaced after ResetLanguageFilesState, which could otherwise clear it.
    // It only counts, so a missing language file shows up as a number instead of ending the
    // program. The model names are set up before any load because loading the program texts also
    // changes an entry there.
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFileIoState();
        ResetLanguageFilesState();
        InitModelNames();
        LanguageFileQuitCommand = [this] { ++quits_; };
        AppPath = DataFolder();
    }
    // The language name must be set first, since the help folder is worked out from it, and both
    // must be in place before the file paths are built.
    void Load(const std::string& language) {
        LanguageName = language;
        HelpFolder = HelpFolderFor(LanguageName);
        LoadProgramTexts(LanguageFilePath("progtext"));
        LoadMessageTexts(LanguageFilePath("alert"));
        LoadMenuTexts(LanguageFilePath("menu"));
    }
    // The item records of each section of the language's menu file.
    std::vector<std::vector<std::string>> MenuSections() {
        // Reads through the shared FileBuffer, so the buffer's earlier contents are lost. A
        // missing or empty file gives a single empty section, which then fails the check for eight
        // sections.
        const std::string path = FindLanguageFile(LanguageFilePath("menu"));
        const std::int32_t n = path.empty() ? 0 : LoadFileToMemory(path);
        std::vector<std::vector<std::string>> sections(1);
        if (n <= 0) return sections;
        for (const std::string& record :
             ParseMenuFile(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(n)))) {
            // An empty record closes the section and opens the next. As the list starts with one
            // section, seven empty records make eight sections.
            if (record.empty()) sections.emplace_back();
            else sections.back().push_back(record);
        }
        return sections;
    }
    int quits_ = 0;
};

TEST_F(LanguageDataTest, BothLanguagesAreInstalled) {
    EXPECT_EQ(InstalledLanguages(), (std::vector<std::string>{"English", "Deutsch"}));
}

TEST_F(LanguageDataTest, EveryTextNumberInUseHasAText) {
    for (const LanguageData& language : kLanguages) {
        SCOPED_TRACE(language.name);
        Load(language.name);
        // A language file that is missing would run the quit command or show a message, so these
        // two checks tell a failed load apart from a text that is merely absent.
        EXPECT_EQ(quits_, 0);
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        for (const int n : kProgramTextNumbers) EXPECT_FALSE(ProgramTexts[n].empty()) << "program text " << n;
        for (const int n : kMessageTextNumbers) EXPECT_FALSE(MessageTexts[n].empty()) << "message text " << n;
        // The entry just past the last model takes program text 23, so it has to follow each
        // change of language.
        EXPECT_EQ(ModelNames[ModelCount], ProgramTexts[23]);
    }
}

TEST_F(LanguageDataTest, TextsKeepTheFormsTheirUsersNeed) {
    for (const LanguageData& language : kLanguages) {
        SCOPED_TRACE(language.name);
        Load(language.name);
        // Button caption lists: one caption per button.
        const struct Buttons {
            int text;
            int count;
        } buttons[] = {{100, 1}, {104, 2}, {111, 4}, {116, 3}, {117, 3}, {164, 3}, {181, 2}, {183, 3}};
        // Text 104, for example, needs two captions and so exactly one bar. A translation with a
        // bar too many or too few would no longer match the buttons the code expects.
        for (const Buttons& b : buttons) EXPECT_EQ(ButtonCount(MessageTexts[b.text]), b.count) << "message text " << b.text;
        // Words that code replaces.
        EXPECT_NE(MessageTexts[24].find("340"), std::string::npos);
        EXPECT_NE(MessageTexts[33].find("VERDE"), std::string::npos);
        EXPECT_NE(MessageTexts[79].find("KN 3000 Style"), std::string::npos);
        EXPECT_NE(ProgramTexts[13].find("Style"), std::string::npos);
        // The refused level names the box, its range, the text typed and the value kept.
        for (const char* place : {"%1", "%2", "%3", "%4", "%5"}) EXPECT_NE(MessageTexts[193].find(place), std::string::npos) << place;
        // Texts followed directly by a name end in a blank.
        for (const int n : {10, 18, 138, 141, 142, 143})
            EXPECT_EQ(ProgramTexts[n].back(), ' ') << "program text " << n;
        // No text carries a "|" where the program does not split it.
        for (const int n : kProgramTextNumbers) EXPECT_EQ(ProgramTexts[n].find('|'), std::string::npos) << n;
    }
}

TEST_F(LanguageDataTest, MenusCarryEveryDispatchedKey) {
    for (const LanguageData& language : kLanguages) {
        SCOPED_TRACE(language.name);
        Load(language.name);
        const auto sections = MenuSections();
        // The loop below indexes the first five sections, so a wrong count has to stop the test
        // before it reads past the end.
        ASSERT_EQ(sections.size(), 8u);
        for (std::size_t title = 0; title < kDispatchedKeys.size(); ++title) {
            std::set<std::string> keys;
            // The first record of a section is skipped, since only the records after it must have
            // the form caption|key. From "Load|lod_kn" the bar at 4 gives the key from position 5
            // on.
            for (std::size_t i = 1; i < sections[title].size(); ++i) {
                const std::string& record = sections[title][i];
                const std::size_t bar = record.find('|');
                ASSERT_NE(bar, std::string::npos) << record;
                const std::string key = record.substr(bar + 1);
                // Keys in the files must already be clean, with no capitals or blanks, as they are
                // compared here exactly as written.
                EXPECT_EQ(key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ "), std::string::npos) << key;
                keys.insert(key);
            }
            // The check goes one way only: a listed key must be in the file, but a further key in
            // the file is no failure.
            for (const std::string& key : kDispatchedKeys[title])
                EXPECT_TRUE(keys.count(key)) << "title " << title << " lacks " << key;
        }
        // The built menu bar: the Help title keeps its last item, separators are separators.
        ASSERT_EQ(QuintaverdeMain.Help.size(), 1u);
        EXPECT_EQ(QuintaverdeMain.Help[0].Tag, "info");
        for (const MenuItem& item : QuintaverdeMain.File)
            if (item.Tag.find("separator") != std::string::npos) {
                EXPECT_EQ(item.Caption, "-") << item.Tag;
            }
        for (const MenuItem& item : QuintaverdeMain.Config)
            if (item.Tag.rfind("select_", 0) == 0) {
                EXPECT_FALSE(item.Caption.empty()) << item.Tag;
            }
    }
}

// Compares the two languages with each other instead of with the tables, so a text added to only
// one of them is found even if its number is not listed above.
TEST_F(LanguageDataTest, BothLanguagesHaveTheSameTextsAndKeys) {
    std::array<std::set<int>, 2> programNumbers, messageNumbers;
    std::array<std::vector<std::string>, 2> keys;
    for (std::size_t l = 0; l < 2; ++l) {
        Load(kLanguages[l].name);
        // Covers all 256 places and notes only which are filled; the wording may differ between
        // the languages.
        for (int n = 0; n < 256; ++n) {
            if (!ProgramTexts[n].empty()) programNumbers[l].insert(n);
            if (!MessageTexts[n].empty()) messageNumbers[l].insert(n);
        }
        for (const auto& section : MenuSections())
            for (const std::string& record : section)
                if (const std::size_t bar = record.find('|'); bar != std::string::npos) keys[l].push_back(record.substr(bar + 1));
    }
    EXPECT_EQ(programNumbers[0], programNumbers[1]);
    EXPECT_EQ(messageNumbers[0], messageNumbers[1]);
    // These are lists and not sets, so the order and any repeated key must agree too. The captions
    // are cut off before the comparison, as they are translated.
    EXPECT_EQ(keys[0], keys[1]);
}

}  // namespace
}  // namespace qv
