/*
 * Checks program start-up end to end: InitProgram reads settings, language files and model data
 * from a data folder, and DoConfigCommand runs it again when a model is picked. The program keeps
 * its state in globals, so the base fixture resets them, swaps in a fake platform and installs
 * hooks that record what start-up asks of the windows. Tests store settings first, run start-up,
 * then compare the globals with texts read straight from the language files. A second fixture
 * starts the program, then points it at a temporary folder to try the loading of reference maps.
 */
#include "frame/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "convert/name_cleaning.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/model_names.h"
#include "frame/model_table.h"
#include "frame/refmap_autoload.h"
#include "frame/settings_store.h"
#include "frame/sound_lists.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "support/program_data.h"

namespace qv {
namespace {

using qv::testing::DataFolder;

// A new empty folder of its own (tests run in parallel processes).
std::filesystem::path NewTempFolder() {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable string of its own. On failure the result is an empty path, which callers must check
    // before building paths on it; they also remove the folder themselves.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-startup-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

// One numbered text of a language file of the data folder, as the reader takes it.
std::string TextOf(const std::string& file, int number) {
    std::ifstream in(DataFolder() + "/" + file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // The loop runs to the end, so the last record with the number wins. A number that is not
    // found gives an empty string, which could match an equally empty program text; tests that
    // lean on a text assert first that it is not empty.
    for (const auto& [n, t] : ParseRecordFile(bytes).records)
        if (n == number) text = t;
    return text;
}

// A stand-in for a maker module: records the template loads and fills the sound groups.
class TemplateModule : public MakerModule {
public:
    // The loads vector is borrowed, not owned: it must outlive each LoadStyle call. The destructor
    // does not touch it, so the module itself may be destroyed later than the vector.
    explicit TemplateModule(MakerId maker, std::vector<std::string> groups, std::vector<int>* loads)
        : maker_(maker), groups_(std::move(groups)), loads_(loads) {}
    MakerId Maker() const override { return maker_; }
    bool LoadStyle(std::uint8_t model) override {
        // A load made while TemplateLoad is off is recorded as -1, so comparing the list with the
        // model number checks both how often the style was loaded and that the flag was set at
        // that moment.
        loads_->push_back(TemplateLoad == kTrue ? model : -1);
        // Start-up sizes SoundGroupPositions from this shared list, so the number of names given
        // to the constructor decides what the test expects there.
        SoundGroupNames = groups_;
        return true;
    }

private:
    MakerId maker_;
    std::vector<std::string> groups_;
    std::vector<int>* loads_;
};

// Gives each test a program in its initial state with the real data folder, a fake platform and
// recording hooks. InitProgram is left to the test, so that settings can be stored before it runs.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        if (const char* old = getenv("QV_DATA_DIR")) oldDataDir_ = old;
        UseProgramFolder(DataFolder());
        // These globals outlive a single test when several run in one process. The resets come
        // before the commands and hooks are installed, so that they do not wipe out what is set up
        // below.
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        ResetModelState();
        ResetSoundListState();
        ResetLanguageFilesState();
        ResetLanguageSelectState();
        ResetRefmapAutoloadState();
        ResetMakerRegistry();
        ResetConverterState();
        ResetKorgState();
        ResetYamahaState();
        ResetStatusLineState();
        ResetFileIoState();
        InstallFrameCommands();
        InstallStartup();
        FrameHooks& h = Hooks();
        h.CloseModuleWindows = [this] { calls_.push_back("CloseModuleWindows"); };
        h.MainWindowLoad = [this] { calls_.push_back("MainWindowLoad"); };
        h.SetApplicationTitle = [this](const std::string& title) { calls_.push_back("Title " + title); };
        // Read when the hook is called, not when it is installed, so a test can change
        // screenWidth_ between two start-ups.
        h.ScreenWidthPixels = [this] { return screenWidth_; };
        h.SetModeLabel = [this](const std::string& caption, int points) {
            modeCaption_ = caption;
            modePoints_ = points;
        };
        h.SetUpStylePanel = [this](const StylePanelStartLayout& layout) { panel_ = layout; };
        h.ShowModelPicture = [this](const ModelPicture&) { calls_.push_back("ShowModelPicture"); };
        // Only counts. Unlike a real end of the process it returns, so the code behind the call
        // goes on running and a test can look at the state afterwards.
        h.EndProcess = [this] { ++ended_; };
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture and must be gone before it is destroyed.
        ResetFrameHooks();
        ResetMakerRegistry();
        // An unset variable and an empty one are different things to the environment, so a
        // variable that did not exist before is removed rather than set to an empty value.
        if (oldDataDir_) setenv("QV_DATA_DIR", oldDataDir_->c_str(), 1);
        else unsetenv("QV_DATA_DIR");
    }
    static void UseProgramFolder(const std::string& folder) { setenv("QV_DATA_DIR", folder.c_str(), 1); }
    static void Store(const std::string& section, const std::string& key, const std::string& value) {
        Fake().settings.Save("Quintaverde 2000", section, key, value);
    }
    // A missing key and a stored empty value both come back as an empty string.
    static std::string Stored(const std::string& section, const std::string& key) {
        return Fake().settings.Get("Quintaverde 2000", section, key).value_or("");
    }
    // False means either that the item is unchecked or that no item carries the tag.
    static bool ConfigChecked(const std::string& key) {
        for (const MenuItem& item : QuintaverdeMain.Config)
            if (item.Tag == key) return item.Checked;
        return false;
    }

    // Without a value when the variable was not set before the test.
    std::optional<std::string> oldDataDir_;
    std::vector<std::string> calls_;
    int screenWidth_ = 1280;
    std::string modeCaption_;
    int modePoints_ = 0;
    // Stays without a value until start-up calls the SetUpStylePanel hook, so a test can tell "not
    // called" from a default layout.
    std::optional<StylePanelStartLayout> panel_;
    int ended_ = 0;
};

// The first run must read settings, texts and model data and make the buffers; the second, started
// by a model change, must refresh everything that depends on the model and leave the buffers
// alone.
TEST_F(StartUp, FirstRunReadsEverythingAndAModelChangeRunsItAgainWithoutNewBuffers) {
    Store("Common", "VersionId", "Roland VA-7/76/5");
    Store("Options", "MarkFileName", "True");
    Store("Path", "Roland VA-7/76/5", "/styles/va7");
    Store("Path", "Save Roland VA-7/76/5", "/styles/out");
    InitProgram();

    // The expected text comes from the file, not from ProgramTexts, so a reading error in start-up
    // cannot confirm itself.
    const std::string mode = TextOf("help_eng/progtext.Eri", 109);
    ASSERT_FALSE(mode.empty());
    EXPECT_EQ(VersionText, "1.99");
    EXPECT_EQ(TemplateLoad, kFalse);
    EXPECT_EQ(AppPath, DataFolder());
    EXPECT_EQ(LanguageName, "English");
    EXPECT_EQ(ModelNames[5], "Technics KN5000");
    // The entry at index ModelCount, behind the models' own names, is taken from the language
    // file, here text 23.
    EXPECT_EQ(ModelNames[ModelCount], TextOf("help_eng/progtext.Eri", 23));
    EXPECT_EQ(ProgramTexts[109], mode);
    EXPECT_EQ(MessageTexts[33], TextOf("help_eng/alert.Eri", 33));
    EXPECT_EQ(DestinationModel, 10);
    EXPECT_EQ(SourceModel, 10);
    ASSERT_TRUE(TrackTypeRow(10).has_value());
    // Both ranges are given with their ends, so a difference in length fails as well as a
    // difference in value.
    EXPECT_TRUE(std::equal(TrackTypeDefaults.begin(), TrackTypeDefaults.end(), TrackTypeRow(10)->begin(),
                           TrackTypeRow(10)->end()));
    EXPECT_EQ(MarkFileName, kTrue);
    EXPECT_EQ(ModelPaths[10], "/styles/va7");
    // The same extra index in ModelPaths holds the save folder, stored under "Save " followed by
    // the model name.
    EXPECT_EQ(ModelPaths[ModelCount], "/styles/out");
    EXPECT_FALSE(GsSoundNames.empty());
    EXPECT_FALSE(GsDrumNames.empty());
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");
    EXPECT_TRUE(QuintaverdeMain.Titles[0].Visible);
    EXPECT_TRUE(QuintaverdeMain.Titles[3].Visible);
    EXPECT_FALSE(QuintaverdeMain.Titles[5].Visible);
    EXPECT_GT(QuintaverdeMain.Config.size(), 20u);
    EXPECT_TRUE(ConfigChecked("select_va7"));
    EXPECT_FALSE(ConfigChecked("select_kn5000"));
    EXPECT_NE(QuintaverdeMain.Caption.find("VA-7/76/5"), std::string::npos);
    EXPECT_EQ(modeCaption_, mode + ": Roland VA-7/76/5");
    EXPECT_EQ(modePoints_, 21);
    EXPECT_TRUE(StyleConverterWindow.mGraphicAssign);
    EXPECT_EQ(StsPartsInitialised, kFalse);
    // The pointer is changed to 11 as the first step and must be back at 0 when start-up returns.
    EXPECT_EQ(Fake().feedback.pointerHistory.front(), 11);
    EXPECT_EQ(Fake().feedback.pointer, 0);
    EXPECT_EQ(calls_.front(), "CloseModuleWindows");
    // Buffers of their first sizes, emptied by the memory manager.
    EXPECT_EQ(BuffersAllocated, kTrue);
    EXPECT_EQ(ImpHeaders.PartCount(), 1);
    EXPECT_EQ(ImpHeaders.SlotCount(), 25);
    EXPECT_EQ(TmpHeaders.SlotCount(), 25);
    EXPECT_EQ(SongHeaders.SlotCount(), SongTrackCount);
    EXPECT_EQ(SongEvents.size(), kMinBufferEvents);
    EXPECT_EQ(SaveBuffer.size(), 11u);

    // What the first run made must survive the second: the buffers are not made again.
    ImpHeaders.Dim(3, 24);
    ClearImpData();
    // A mark that would be lost if the second run made or cleared the song buffer again.
    SongEvents[1000].Time = 4321;
    // The opposite mark: this value must not survive, since the second run has to put the part
    // back to kUnusedPart.
    MainParts[1] = 0;
    std::string key = "select_kn2000";
    // Stores the new model name and then runs the whole start-up again, which is why the hook
    // counts further down are two.
    DoConfigCommand(key);

    EXPECT_EQ(Stored("Common", "VersionId"), "Technics KN2000/ 1200");
    EXPECT_EQ(DestinationModel, 2);
    EXPECT_EQ(SourceModel, 2);
    EXPECT_EQ(TemplateLoad, kFalse);
    // Dim takes the highest index, not a count: Dim(3, 24) gives parts 0 to 3, so four. A new
    // first-size buffer would show one part.
    EXPECT_EQ(ImpHeaders.PartCount(), 4);
    EXPECT_EQ(SongEvents[1000].Time, 4321);
    EXPECT_EQ(MainParts[1], kUnusedPart);
    EXPECT_TRUE(ConfigChecked("select_kn2000"));
    EXPECT_FALSE(ConfigChecked("select_va7"));
    EXPECT_NE(QuintaverdeMain.Caption.find("KN2000"), std::string::npos);
    EXPECT_EQ(modeCaption_, mode + ": Technics KN2000/ 1200");
    EXPECT_EQ(ModelPaths[10], "/styles/va7");   // folders are read again for every model
    EXPECT_EQ(ModelPaths[ModelCount], "");      // the save folder is the new model's
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "CloseModuleWindows"), 2);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "MainWindowLoad"), 2);
    EXPECT_EQ(ended_, 0);
}

TEST_F(StartUp, TheStoredLanguageIsReadAndAMissingOneFallsBackToEnglish) {
    Store("Common", "Language", "Deutsch");
    InitProgram();
    EXPECT_EQ(LanguageName, "Deutsch");
    EXPECT_EQ(ProgramTexts[109], TextOf("help_deu/progtext.Dri", 109));
    EXPECT_EQ(MessageTexts[33], TextOf("help_deu/alert.Dri", 33));
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&Datei");
    // Shows that the two languages differ in this text; without that, the comparison with the
    // German file would not prove which file was read.
    EXPECT_NE(ProgramTexts[109], TextOf("help_eng/progtext.Eri", 109));
    EXPECT_TRUE(Fake().dialogs.popups.empty());   // a stored language is not asked for

    // A program folder with the English files only: the German choice cannot be served.
    const std::filesystem::path root = NewTempFolder();
    ASSERT_FALSE(root.empty());
    // Linking "system" and the English folder leaves the German folder as the one thing missing,
    // so the fallback cannot have another cause. The stored language is still "Deutsch" in this
    // second run.
    std::filesystem::create_directory_symlink(std::filesystem::path(DataFolder()) / "system", root / "system");
    std::filesystem::create_directory_symlink(std::filesystem::path(DataFolder()) / "help_eng", root / "help_eng");
    UseProgramFolder(root.string());
    InitProgram();
    EXPECT_EQ(LanguageName, "English");
    // HelpFolder has the program's spelling, while the folder on disk is "help_eng". On a
    // case-sensitive file system the texts below are found only if the look-up ignores case.
    EXPECT_EQ(HelpFolder, root.string() + "/help_Eng");
    EXPECT_EQ(ProgramTexts[109], TextOf("help_eng/progtext.Eri", 109));
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");
    EXPECT_EQ(ended_, 0);
    // remove_all deletes symbolic links themselves and does not follow them, so the real data
    // folder stays untouched.
    std::filesystem::remove_all(root);
}

TEST_F(StartUp, WithoutAStoredLanguageTheUserIsAskedAndTheChoiceIsRead) {
    InitProgram();   // nobody answers: English
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    EXPECT_EQ(LanguageName, "English");
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");

    // The language command of the Config menu offers the installed languages; pick German.
    int german = -1;
    // The entry is found by its text, so the test does not depend on the order in which the
    // languages are listed.
    for (std::size_t i = 0; i < Fake().dialogs.popups[0].entries.size(); ++i)
        if (Fake().dialogs.popups[0].entries[i].text == "Deutsch") german = static_cast<int>(i);
    ASSERT_GE(german, 0);
    // The answer has to be queued before the command runs, because the popup opens and is answered
    // inside that call.
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, german});
    std::string key = "language";
    DoConfigCommand(key);
    EXPECT_EQ(LanguageName, "Deutsch");
    EXPECT_EQ(ProgramTexts[109], TextOf("help_deu/progtext.Dri", 109));
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&Datei");
    EXPECT_EQ(Stored("Common", "Language"), "Deutsch");

    // The next start-up (a model change) stays in German without asking.
    key = "select_kn3000";
    DoConfigCommand(key);
    EXPECT_EQ(DestinationModel, 3);
    EXPECT_EQ(LanguageName, "Deutsch");
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&Datei");
    // One popup from the first start-up and one from the language command. A third would mean that
    // the model change asked again.
    EXPECT_EQ(Fake().dialogs.popups.size(), 2u);
}

// Only the name table is filled here, without a full start-up. A different case, a trailing space
// or an empty setting all count as no match and give model 5, the default; an exact name gives its
// own index, such as 38 or 39.
TEST_F(StartUp, TheStoredModelNameMustMatchExactly) {
    InitModelNames();
    const struct {
        const char* stored;
        int model;
    } cases[] = {
        {"Roland VA-7/76/5", 10}, {"roland va-7/76/5", 5}, {"Roland VA-7/76/5 ", 5}, {"", 5},
        {"Technics KN800/ 770", 0}, {"Kawai CP Piano", 38},   {"SongToStyle", 39},    {"Korg i30-i50", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DestinationModelFromSetting(c.stored), c.model);
    }
}

// Models 11 and 12 share one stored device name, so after a change between them the name may
// belong to the other. For model 11 a stored "i40" becomes "i1 - i3"; for model 12 a stored
// "ix300" becomes "i30". The comparison minds the case: "I3" is not recognised and stays as it is.
TEST_F(StartUp, KorgDeviceNamesOfTheOtherSeriesAreTakenBack) {
    const struct {
        int model;
        const char* stored;
        const char* expected;
    } cases[] = {
        {11, "i40", "i1 - i3"},    {11, "i40M", "i1 - i3"}, {11, "i30", "i1 - i3"},  {11, "i3", "i3"},
        {11, "ix300", "ix300"},    {12, "i30", "i30"},      {12, "ix300", "i30"},    {12, "i3", "i30"},
        {12, "i40M", "i40M"},      {12, "I3", "I3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.stored);
        EXPECT_EQ(FitKorgDeviceName(c.model, c.stored), c.expected);
    }
    // Through the whole start-up, the options reader included.
    Store("Common", "VersionId", "Korg i1-i5/ ix300");
    // This name belongs to model 12 while the stored model is 11, so start-up has to replace it
    // before the caption is made.
    Store("Common", "KorgDeviceName", "i40");
    InitProgram();
    EXPECT_EQ(DestinationModel, 11);
    EXPECT_EQ(KorgDeviceName, "i1 - i3");
    EXPECT_EQ(modeCaption_, ProgramTexts[109] + ": Korg i1 - i3");
}

TEST_F(StartUp, ModeLabelAndStylePanelFollowTheModel) {
    InitProgram();
    // Set after InitProgram, since start-up reads device names from the settings and would
    // overwrite them.
    SffDeviceModel = "TYROS";
    KawaiDeviceName = "CP170/150/130";
    KorgDeviceName = "i30";
    const std::string p = ProgramTexts[109];
    // Models 11, 12, 33 and 38 show the device name in place of the model's own. Model 11 shows
    // "i30" unaltered, so the caption does not fit the name to the model; start-up does that
    // earlier. The long caption of model 21 gets 16 points instead of 21.
    const struct {
        int model;
        std::string caption;
        int points;
        std::string label;
    } cases[] = {
        {5, p + ": Technics KN5000", 21, ""},
        {21, p + ": Wersi Pegasus2/ Pegasus+/ Performer+/ PhonX+", 16, ""},
        {22, p + ": Wersi Open Art System", 21, "Version"},
        {33, p + ": Yamaha TYROS", 21, ProgramTexts[108]},
        {12, p + ": Korg i30", 21, ProgramTexts[108]},
        {11, p + ": Korg i30", 21, ProgramTexts[108]},
        {38, p + ": Kawai CP170/150/130", 21, ""},
    };
    // With an empty text the label checks below could not tell a model that has a label from one
    // without.
    ASSERT_FALSE(ProgramTexts[108].empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(ModeLabelCaption(c.model), c.caption);
        EXPECT_EQ(ModeLabelPointSize(c.model), c.points);
        const StylePanelStartLayout layout = StylePanelLayoutFor(c.model);
        EXPECT_EQ(layout.cmbLabelCaption, c.label);
        EXPECT_FALSE(layout.cmbModelVisible);
        EXPECT_FALSE(layout.cmbLabelVisible);
        EXPECT_FALSE(layout.lbUserStyleNrVisible);
        EXPECT_EQ(layout.tempoWidth, 1695);
        EXPECT_EQ(layout.tempoLeft, 1230);
        EXPECT_EQ(layout.fileNameWidth, 2235);
        EXPECT_EQ(layout.cmbModelFontSize, 10);
    }
    // This is the layout InitProgram itself passed to the hook. No model was stored, so it ran
    // with model 5, which has no label.
    ASSERT_TRUE(panel_.has_value());
    EXPECT_EQ(panel_->cmbLabelCaption, "");
}

// Once set, SmallScreen holds for later start-ups, whatever width they find: 640 sets it, and a
// second run at 1920 leaves it set. Only after the frame state is reset does the width decide
// again, and 700 does not count as small.
TEST_F(StartUp, ASmallScreenStaysSmall) {
    screenWidth_ = 640;
    InitProgram();
    EXPECT_EQ(SmallScreen, kTrue);
    screenWidth_ = 1920;
    std::string key = "select_kn1000";
    DoConfigCommand(key);
    EXPECT_EQ(SmallScreen, kTrue);

    ResetFrameState();
    screenWidth_ = 700;
    InitProgram();
    EXPECT_EQ(SmallScreen, kFalse);
}

TEST_F(StartUp, WithoutAMakerModuleTheStyleIsEmptiedAndWithOneItsTemplateIsLoaded) {
    InitProgram();
    // A style in memory: one note in the first track.
    EventList track(2);
    track[0].Time = 0;
    // A MIDI note-on, followed by a closing event at the largest signed 32-bit time, so that it
    // sorts behind anything else.
    track[0].Status = 0x90;
    track[0].Data1 = 60;
    track[1].Time = 0x7FFFFFFF;
    track[1].Status = 0xF1;
    ASSERT_TRUE(PutStyleTrack(track, 2, 0, 0, 1));
    // Confirms that the slot really holds the two events; otherwise the count of one after the
    // model change would not show that the style was emptied.
    ASSERT_EQ(StyleHeaders(0, 1).EventCount, 2);

    std::string key = "select_kn3000";
    DoConfigCommand(key);
    for (int part = 0; part < StyleHeaders.PartCount(); ++part)
        for (int slot = 0; slot < StyleHeaders.SlotCount(); ++slot) ASSERT_EQ(StyleHeaders(part, slot).EventCount, 1);
    // With no module there are no group names and so no positions, while SoundGroupStarts keeps
    // its 21 entries.
    EXPECT_TRUE(SoundGroupPositions.empty());
    EXPECT_EQ(SoundGroupStarts.size(), 21u);

    std::vector<int> loads;
    RegisterMakerModule(std::make_unique<TemplateModule>(MakerId::Roland,
                                                         std::vector<std::string>{"Piano", "Organ", "Strings", ""},
                                                         &loads));
    key = "select_e500";
    DoConfigCommand(key);
    EXPECT_EQ(loads, std::vector<int>{7});            // loaded once, as the template
    // One position per name, the empty last name included: four names give four zeros.
    EXPECT_EQ(SoundGroupPositions, std::vector<std::int16_t>(4, 0));
    EXPECT_EQ(TemplateLoad, kFalse);
}

TEST_F(StartUp, TheYamahaModuleLoadsItsTemplateForTheStoredDevice) {
    // The module must be registered before InitProgram, which looks for it while loading the
    // template.
    RegisterYamahaModule();
    Store("Common", "VersionId", "Yamaha Style File Format");
    Store("Common", "SFFDeviceName", "TYROS");
    InitProgram();
    EXPECT_EQ(DestinationModel, 33);
    EXPECT_EQ(SffDeviceModel, "TYROS");
    EXPECT_EQ(modeCaption_, ProgramTexts[109] + ": Yamaha TYROS");
    ASSERT_TRUE(panel_.has_value());
    EXPECT_EQ(panel_->cmbLabelCaption, ProgramTexts[108]);
    // The device's sound groups came with the template; one position per group.
    const int lastGroup = CountElements(SoundGroupNames);
    ASSERT_GT(lastGroup, 0);
    EXPECT_EQ(SoundGroupPositions.size(), static_cast<std::size_t>(lastGroup) + 1);
    EXPECT_EQ(TemplateLoad, kFalse);
    EXPECT_EQ(ended_, 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// The folder holds an empty "system" and no language folder at all, so there is not even English
// to fall back on.
TEST_F(StartUp, MissingLanguageFilesRunTheQuitCommandAndStartUpEnds) {
    const std::filesystem::path root = NewTempFolder();
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root / "system");
    UseProgramFolder(root.string());
    InitProgram();
    EXPECT_GE(ended_, 1);            // no texts to ask with: the program ends
    // Leaving early must still clear the template flag and restore the pointer, as a complete
    // start-up does.
    EXPECT_EQ(TemplateLoad, kFalse);
    EXPECT_EQ(Fake().feedback.pointer, 0);
    std::filesystem::remove_all(root);
}

// Paths are built by adding "/" and a name to the program folder, so a kept slash would be
// doubled.
TEST_F(StartUp, AProgramFolderEndingInASlashLosesIt) {
    UseProgramFolder(DataFolder() + "/");
    InitProgram();
    EXPECT_EQ(AppPath, DataFolder());
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");
}

// ---- Reference maps at start.

class RefMapAutoLoad : public StartUp {
protected:
    // The program starts with the real data folder first, because it needs the texts there. The
    // loader hook and the temporary AppPath come afterwards, so loaded_ holds nothing from that
    // start and the search for default maps goes to the test's own "system" folder.
    void SetUp() override {
        StartUp::SetUp();
        InitProgram();
        // Like the window's loader: a map it accepts is named by its path.
        Hooks().LoadReferenceMapFile = [this](const std::string& path) {
            // Recorded before accept_ is looked at, so a refused map is still seen as an attempt.
            loaded_.push_back(path);
            if (accept_) ReferenceMapWindow.mCurrentMapName = path;
        };
        folder_ = NewTempFolder();
        ASSERT_FALSE(folder_.empty());
        std::filesystem::create_directories(folder_ / "system");
        AppPath = folder_.string();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at its assertion, and folder_ is empty then.
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        StartUp::TearDown();
    }
    std::vector<std::string> loaded_;
    // False makes the fake loader turn a map down: it leaves the current map name as it finds it.
    bool accept_ = true;
    std::filesystem::path folder_;
};

TEST_F(RefMapAutoLoad, TheKeyIsTheDeviceNameWhereTheModelHasOne) {
    KorgDeviceName = "i40";
    SffDeviceModel = "TYROS";
    KawaiDeviceName = "CP170/150/130";
    // Models 11 and 12 both use the same device name, 33 and 38 have one each, and the others are
    // looked up under their model name.
    const struct {
        std::uint8_t model;
        const char* key;
    } cases[] = {{12, "i40"}, {11, "i40"}, {33, "TYROS"}, {38, "CP170/150/130"}, {5, "Technics KN5000"}, {13, "Korg PA-80/60"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReferenceMapKey(c.model), c.key);
    }

    AutoLoadMapOnStart = kTrue;
    Store("RefMaps", "i40", "/maps/my i40.rmp");
    // A decoy under the model name: loading it would show that the device name was not used as the
    // key.
    Store("RefMaps", "Korg i30-i50", "/maps/wrong.rmp");
    std::uint8_t model = 12;
    EXPECT_TRUE(AutoLoadReferenceMap(model));
    EXPECT_EQ(AutoLoadMapPath, "/maps/my i40.rmp");
    EXPECT_EQ(loaded_, std::vector<std::string>{"/maps/my i40.rmp"});
    // The loader leaves the full path as the name; the caller then cuts it to the file name
    // without folder and extension.
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "my i40");
}

// A map the loader refuses or cannot read gets no name, so the elements of the map before it
// are not applied under the new map's name.
TEST_F(RefMapAutoLoad, AMapTheLoaderRefusesLeavesNoName) {
    // The old name must vanish although the fake loader does not touch it, so AutoLoadReferenceMap
    // has to clear it itself.
    ReferenceMapWindow.mCurrentMapName = "old";
    AutoLoadMapOnStart = kTrue;
    Store("RefMaps", "Technics KN5000", "/maps/gone.rmp");
    accept_ = false;
    std::uint8_t model = 5;
    AutoLoadReferenceMap(model);
    EXPECT_EQ(loaded_, std::vector<std::string>{"/maps/gone.rmp"});
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
}

TEST_F(RefMapAutoLoad, WithAutoLoadOffTheStoredPathIsKeptButNothingIsLoaded) {
    ReferenceMapWindow.mCurrentMapName = "old";
    AutoLoadMapOnStart = kFalse;
    Store("RefMaps", "Technics KN5000", "/maps/kn.rmp");
    std::uint8_t model = 5;
    // False says that no map was loaded, yet the path found in the settings is still put into
    // AutoLoadMapPath.
    EXPECT_FALSE(AutoLoadReferenceMap(model));
    EXPECT_EQ(AutoLoadMapPath, "/maps/kn.rmp");
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
    EXPECT_TRUE(loaded_.empty());

    // Nothing stored and auto-load off: not even the default file is looked for.
    std::ofstream(folder_ / "system" / "KORG_PA-80_6.rmp") << "x";
    model = 13;
    EXPECT_FALSE(AutoLoadReferenceMap(model));
    EXPECT_EQ(AutoLoadMapPath, "");
}

TEST_F(RefMapAutoLoad, TheDefaultMapIsNamedAfterTheCleanedModelNameCutTo12Characters) {
    AutoLoadMapOnStart = kTrue;
    // Starts as false so that the later check for true shows the look-up setting this global
    // itself.
    LongFileNames = kFalse;
    DestinationModel = 5;
    std::string expectedName = "Technics KN5000";
    const std::string cleaned = CleanNameForModel(expectedName);
    // Makes sure that there is something to cut; a shorter name would pass without testing the
    // limit. Twelve characters and ".rmp" make a file name of 16.
    ASSERT_GT(cleaned.size(), 12u);
    const std::string fileName = DefaultReferenceMapName("Technics KN5000");
    EXPECT_EQ(fileName, cleaned.substr(0, 12) + ".rmp");
    EXPECT_EQ(fileName.find(' '), std::string::npos);

    std::uint8_t model = 5;
    EXPECT_FALSE(AutoLoadReferenceMap(model));   // no such file: no map, no message
    EXPECT_EQ(LongFileNames, kTrue);
    EXPECT_EQ(AutoLoadMapPath, "");
    EXPECT_TRUE(loaded_.empty());
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    // The file is found whatever the case of its name.
    std::string lower = fileName;
    // The unsigned char parameter matters, since std::tolower is undefined for negative char
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::ofstream(folder_ / "system" / lower) << "x";
    EXPECT_TRUE(AutoLoadReferenceMap(model));
    // The path carries the name as spelled on disk, not the spelling that was searched for.
    EXPECT_EQ(AutoLoadMapPath, (folder_ / "system" / lower).string());
    EXPECT_EQ(loaded_.size(), 1u);
    // Dropping the four characters of ".rmp" leaves 12 of the 16.
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, lower.substr(0, lower.size() - 4));

    // Without a loader the program says the map cannot be loaded yet, and goes on.
    Hooks().LoadReferenceMapFile = nullptr;
    // The result is still true, so it tells that a map file was found, not that its contents were
    // loaded.
    EXPECT_TRUE(AutoLoadReferenceMap(model));
    EXPECT_EQ(MissingHookCalls().back(), "LoadReferenceMapFile");
}

// Both values are set by hand after the first start, so only the second start-up, run by the model
// change, can have cleared them.
TEST_F(RefMapAutoLoad, StartUpForgetsTheMapOfThePreviousModel) {
    ReferenceMapWindow.mCurrentMapName = "previous";
    AutoLoadMapPath = "/maps/previous.rmp";
    std::string key = "select_kn1000";
    DoConfigCommand(key);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
    EXPECT_EQ(AutoLoadMapPath, "");
}

}  // namespace
}  // namespace qv
