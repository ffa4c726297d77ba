/*
 * Drives the frame's menu commands with raw keys and checks what comes out: calls to maker modules
 * and hooks, changed flags, stored settings, message boxes and log lines. The fixture puts
 * recording fakes behind the maker registry and the frame hooks; both append to one list of
 * strings, so comparing that list checks the order of the steps as well as the steps. Settings and
 * dialogs go to the fake platform, where a test queues the answer to a question before it runs the
 * command. Flags, pages and models are program globals: SetUp resets state first, the tests then
 * set what they need, and table tests clear the records between rows where an earlier row would
 * show through.
 */
#include "frame/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/status_line.h"
#include "convert/maker_module.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

// The key goes in unchanged, so a test can give an item a raw tag with blanks and capitals and
// leave the cleaning to the dispatcher.
MenuItem Item(const std::string& caption, const std::string& key) { return MenuItem{caption, key, false, true, true}; }

// A maker module that records the steps the dispatchers hand it.
class FakeMaker : public MakerModule {
public:
    // The call list and the throw switch are held by reference and belong to the fixture, so a
    // fake must not be used after its fixture is gone.
    FakeMaker(MakerId maker, std::vector<std::string>& calls, bool& loadThrows)
        : maker_(maker), calls_(calls), loadThrows_(loadThrows) {}
    MakerId Maker() const override { return maker_; }
    // The throw comes before the record, so a failed load leaves no LoadStyle line. The number
    // written is the model passed in: model 12 gives "LoadStyle 12".
    bool LoadStyle(std::uint8_t model) override {
        if (loadThrows_) throw std::runtime_error("unreadable");
        calls_.push_back("LoadStyle " + std::to_string(model));
        return true;
    }
    bool SaveStyle(std::uint8_t model, std::string_view) override {
        calls_.push_back("SaveStyle " + std::to_string(model));
        return true;
    }
    // The flag is recorded as it arrives and left unchanged; the last two arguments are ignored.
    // Model 7 with flag 0 gives "SortTracks 7 0".
    bool SortTracks(std::int16_t& flag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        calls_.push_back("SortTracks " + std::to_string(model) + " " + std::to_string(flag));
        return true;
    }
    bool ShowMemInfo(std::uint8_t model) override {
        calls_.push_back("ShowMemInfo " + std::to_string(model));
        return true;
    }

private:
    MakerId maker_;
    std::vector<std::string>& calls_;
    bool& loadThrows_;
};

// Every test keeps its error log in a data folder of its own, so parallel tests never
// read each other's lines.
class CommandsTest : public ::testing::Test {
protected:
    // The old XDG_DATA_HOME is kept before it is overwritten, and the new one is in place before
    // any code runs that might write to the log. The resets come before the fakes are installed,
    // because a later reset of the hooks or the registry would drop them again.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        ResetKorgState();
        InitModelNames();
        ResetStatusLineState();
        // All eight fakes share one list and one throw switch. Their lines carry the model and not
        // the maker, so a test that expects "ShowMemInfo 33" checks the model number that reached
        // a module.
        ResetMakerRegistry();
        for (MakerId maker : {MakerId::Technics, MakerId::Roland, MakerId::Korg, MakerId::Gem, MakerId::Wersi,
                              MakerId::Solton, MakerId::Yamaha, MakerId::Kawai})
            RegisterMakerModule(std::make_unique<FakeMaker>(maker, calls_, loadThrows_));
        // A fake module behind every hook the tests look at: each call is recorded.
        FrameHooks& h = Hooks();
        // Builds a hook that appends its own name. The name is kept as a bare pointer, which is
        // fine for the string literals passed here because they last as long as the program; a
        // temporary string's characters would not.
        auto record = [this](const char* name) { return [this, name] { calls_.push_back(name); }; };
        h.LoadReferenceMap = record("LoadReferenceMap");
        h.RefreshEditorAfterLoad = record("RefreshEditorAfterLoad");
        h.RefreshConverterAfterLoad = record("RefreshConverterAfterLoad");
        h.TakeOverConverterEdits = record("TakeOverConverterEdits");
        h.SaveSongToStyle = record("SaveSongToStyle");
        h.TakeOverEditorEdits = record("TakeOverEditorEdits");
        h.TakeOverPanelEdits = record("TakeOverPanelEdits");
        h.RemoveKorgProgramChanges = record("RemoveKorgProgramChanges");
        h.ShowReferenceMapWindow = record("ShowReferenceMapWindow");
        h.ShowPartLengths = record("ShowPartLengths");
        h.ShowEventMonitor = record("ShowEventMonitor");
        h.ShowMidiSettings = record("ShowMidiSettings");
        h.InitProgram = record("InitProgram");
        h.ResetModulesForModelChange = record("ResetModulesForModelChange");
        h.CloseMainWindow = record("CloseMainWindow");
        // This hook also records its arguments. The bool is written as 0 or 1, so a call with
        // false and 181 blocks reads "SetTechnicsCompression 0 181".
        h.SetTechnicsCompression = [this](bool ask, std::int16_t blocks) {
            calls_.push_back("SetTechnicsCompression " + std::to_string(ask) + " " + std::to_string(blocks));
        };
    }
    // The hooks and modules installed in SetUp point into this fixture, so both sets are dropped
    // before its members are destroyed. The environment variable goes back to its old value, or is
    // removed if it was not set before.
    void TearDown() override {
        if (oldDataHome_) setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        ResetFrameHooks();
        ResetMakerRegistry();
    }

    // Reads the file as bytes so that the CR LF line ends can be compared. A log that was never
    // written cannot be opened and gives an empty string, which is how the tests check that
    // nothing was logged.
    static std::string ErrorLog() {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty optional means the key was not stored at all, which is different from a stored
    // "False"; several tests depend on that difference.
    static std::optional<std::string> Stored(const std::string& section, const std::string& key) {
        return Fake().settings.Get(AppSettingsName, section, key);
    }
    // Queues the answer to one question, so it must be called before the command that asks.
    // Buttons are counted from 0 in the order shown, with Yes as 0 and No as 1.
    static void Answer(int button) { Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{button, false}); }
    static constexpr int kYes = 0;
    static constexpr int kNo = 1;

    testing::TempFolder data_;
    // Stays empty when the variable was not set, so that TearDown removes it instead of leaving it
    // set to an empty string.
    std::optional<std::string> oldDataHome_;
    std::vector<std::string> calls_;
    // The fakes read this through a reference, so a test can switch it on after SetUp has
    // registered them.
    bool loadThrows_ = false;
};

// Only the outer blanks go: " a b " becomes "a b", and a key of nothing but blanks becomes empty.
TEST_F(CommandsTest, KeysAreTrimmedAndLowerCasedInTheCallersString) {
    const struct { const char* in; const char* out; } cases[] = {
        {"  LOD_KN  ", "lod_kn"}, {"Sav_Kn", "sav_kn"}, {"   ", ""}, {"", ""}, {" a b ", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string key = c.in;
        NormaliseCommandKey(key);
        EXPECT_EQ(key, c.out);
    }
    std::string key = "  LOD_KN ";
    DoFileCommand(key);
    // The dispatcher cleans the caller's own string, so the key can be read back after the call.
    // The 5 in the next check is the destination model that the resets in SetUp leave; other tests
    // here count on it too.
    EXPECT_EQ(key, "lod_kn");
    EXPECT_EQ(calls_, (std::vector<std::string>{"LoadStyle 5"}));
}

TEST_F(CommandsTest, UnknownKeysAreLoggedByEveryDispatcherAndNothingElseHappens) {
    using Dispatcher = void (*)(std::string&);
    const Dispatcher dispatchers[] = {DoFileCommand, DoOptionCommand, DoFunctionCommand, DoConfigCommand, DoHelpCommand};
    int n = 0;
    for (Dispatcher dispatch : dispatchers) {
        // The number gives each dispatcher a line of its own. Without it, a line left by the
        // dispatcher before would satisfy the check even if this one logged nothing.
        std::string key = "  No_Such_Key" + std::to_string(n) + " ";
        dispatch(key);
        // The count moves on while the line is built, so the key check below has to use n - 1. In
        // the first round the key "  No_Such_Key0 " gives a line with 'no_such_key0' and n is then
        // 1.
        const std::string line = "Menü-Marke nicht gefunden: 'no_such_key" + std::to_string(n++) + "'\r\n";
        SCOPED_TRACE(line);
        EXPECT_EQ(key, "no_such_key" + std::to_string(n - 1));
        const std::string log = ErrorLog();
        // The log grows with each round, so only its tail is compared. The size is asserted first
        // because the subtraction would wrap round on a log shorter than the line.
        ASSERT_GE(log.size(), line.size());
        EXPECT_EQ(log.substr(log.size() - line.size()), line);
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Fake().settings.saves, 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(CommandsTest, KeysOfSubsystemsNotBuiltYetTellTheUserAndTheLog) {
    // The Technics bank separation and GM mode items are accepted and do nothing, silently.
    std::string bank = "separate_bank";
    DoFileCommand(bank);
    std::string gm = "gm_mode";
    DoFunctionCommand(gm);
    // A null row means the key is not in the table of subsystems not built yet, so neither a
    // message nor a log line is due for it.
    EXPECT_EQ(FindNotYetBuiltKey("separate_bank"), nullptr);
    EXPECT_EQ(FindNotYetBuiltKey("gm_mode"), nullptr);
    EXPECT_TRUE(ErrorLog().empty());
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    std::string help = "HELP";
    DoHelpCommand(help);
    std::string message = "give_message";
    DoConfigCommand(message);
    const std::string log = ErrorLog();
    for (const char* key : {"help", "give_message"}) {
        SCOPED_TRACE(key);
        const NotYetBuiltKey* row = FindNotYetBuiltKey(key);
        // The row is dereferenced on the next line, so a missing one has to end the test here.
        ASSERT_NE(row, nullptr);
        EXPECT_NE(log.find(NotYetBuiltLogLine(*row)), std::string::npos);
    }
    EXPECT_EQ(log.find(kUnknownMenuKeyText), std::string::npos);
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_TRUE(calls_.empty());
    // The part lengths are the style editor's: the command opens it.
    EXPECT_EQ(FindNotYetBuiltKey("change_len"), nullptr);
    std::string length = "change_len";
    DoFunctionCommand(length);
    EXPECT_EQ(calls_, (std::vector<std::string>{"ShowPartLengths"}));
}

TEST_F(CommandsTest, SongToStyleFileCommandsGoToTheConverter) {
    std::vector<std::string> keys;
    // The hook gets the key after cleaning: "LOD_GM_SONG" arrives in small letters and "lod_sts "
    // without its blank.
    Hooks().SongToStyleCommand = [&keys](const std::string& key) { keys.push_back(key); };
    for (const char* key : {"LOD_GM_SONG", "lod_sts ", "sav_sts"}) {
        std::string k = key;
        DoFileCommand(k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"lod_gm_song", "lod_sts", "sav_sts"}));
    EXPECT_EQ(ErrorLog().find(kUnknownMenuKeyText), std::string::npos);
}

// The page decides which refresh follows the load: 4 the editor, 2 the converter, 1 neither. A
// reference load, tried on page 10, still calls the module but leaves LastLoadedFile at the old
// name.
TEST_F(CommandsTest, LoadRefreshesTheActivePageAndRemembersTheFile) {
    const struct { int page; bool referenceLoad; std::vector<std::string> calls; bool remembers; } cases[] = {
        {4, false, {"LoadStyle 12", "RefreshEditorAfterLoad"}, true},
        {2, false, {"LoadStyle 12", "RefreshConverterAfterLoad"}, true},
        {1, false, {"LoadStyle 12"}, true},
        {10, true, {"LoadStyle 12"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        calls_.clear();
        CurrentPage = static_cast<std::uint8_t>(c.page);
        DestinationModel = 12;
        // The source model starts at 3 and the destination at 12, so finding 12 in the source
        // afterwards shows that the load carried the destination's model over. TemplateLoad starts
        // at true for the same reason.
        SourceModel = 3;
        TemplateLoad = kTrue;
        CurrentFileName = "/styles/new.sty";
        LastLoadedFile = "/styles/old.sty";
        SetStatusText("Loading");
        // The hook refers to the current row and is replaced in the next round, before that
        // round's command runs.
        Hooks().ReferenceLoadActive = [&c] { return c.referenceLoad; };
        std::string key = "lod_kn";
        DoFileCommand(key);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_EQ(SourceModel, 12);
        EXPECT_EQ(TemplateLoad, kFalse);
        EXPECT_EQ(LastLoadedFile, c.remembers ? "/styles/new.sty" : "/styles/old.sty");
        EXPECT_EQ(GetStatusText(StatusLabelPage(c.page)).find("Loading"), std::string::npos);
    }
}

// The exception from the module must not leave the dispatcher. The editor is still refreshed and
// the status text still cleared; the list holds no LoadStyle line because the fake throws before
// it records.
TEST_F(CommandsTest, AFailedLoadStillClearsTheStatusLine) {
    loadThrows_ = true;
    CurrentPage = 4;
    SetStatusText("Loading");
    std::string key = "lod_kn";
    DoFileCommand(key);
    EXPECT_EQ(calls_, (std::vector<std::string>{"RefreshEditorAfterLoad"}));
    EXPECT_EQ(GetStatusText(4).find("Loading"), std::string::npos);
}

// The order in each list matters: edits still held by the page have to be taken over before
// SaveStyle, or the module would save without them. Pages 1 and 10 both take over the panel's
// edits.
TEST_F(CommandsTest, SaveTakesOverThePagesEditsFirst) {
    const struct { int page; std::vector<std::string> calls; } cases[] = {
        {2, {"TakeOverConverterEdits", "SaveStyle 5"}},
        {3, {"SaveSongToStyle"}},   // the song-to-style converter saves on its own, once
        {4, {"TakeOverEditorEdits", "SaveStyle 5"}},
        {1, {"TakeOverPanelEdits", "SaveStyle 5"}},
        {10, {"TakeOverPanelEdits", "SaveStyle 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        calls_.clear();
        CurrentPage = static_cast<std::uint8_t>(c.page);
        std::string key = "sav_kn";
        DoFileCommand(key);
        EXPECT_EQ(calls_, c.calls);
    }
}

// The two commands go straight to their hooks, and no maker module is called for either.
TEST_F(CommandsTest, QuitClosesTheMainWindowAndLoadReferenceLoadsAMap) {
    std::string quit = "Quit";
    DoFileCommand(quit);
    std::string reference = "load_reference";
    DoFileCommand(reference);
    EXPECT_EQ(calls_, (std::vector<std::string>{"CloseMainWindow", "LoadReferenceMap"}));
}

// An empty list means that the command does nothing for that model. For mem_info these are 0, 13
// and 18, while remove_prog passes for 11 and 12 but not for 13. The destination model is set for
// each row because it chooses the outcome.
TEST_F(CommandsTest, FunctionsGoToTheDestinationMakersModule) {
    const struct { const char* key; int model; std::vector<std::string> calls; } cases[] = {
        {"mem_info", 0, {}},
        {"mem_info", 1, {"ShowMemInfo 1"}},
        {"mem_info", 5, {"ShowMemInfo 5"}},
        {"mem_info", 6, {"ShowMemInfo 6"}},
        {"mem_info", 10, {"ShowMemInfo 10"}},
        {"mem_info", 33, {"ShowMemInfo 33"}},
        {"mem_info", 37, {"ShowMemInfo 37"}},
        {"mem_info", 38, {"ShowMemInfo 38"}},
        {"mem_info", 12, {"ShowMemInfo 12"}},
        {"mem_info", 13, {}},
        {"mem_info", 18, {}},
        {"remove_prog", 11, {"RemoveKorgProgramChanges"}},
        {"remove_prog", 12, {"RemoveKorgProgramChanges"}},
        {"remove_prog", 13, {}},
        {"sort_tracks", 7, {"SortTracks 7 0"}},   // from the menu, not inside a conversion
        {"make_reference", 5, {"ShowReferenceMapWindow"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.model));
        calls_.clear();
        DestinationModel = static_cast<std::uint8_t>(c.model);
        std::string key = c.key;
        DoFunctionCommand(key);
        EXPECT_EQ(calls_, c.calls);
    }
    // The log is checked once, after all rows, so the models that a function does not serve are
    // passed over without a log line.
    EXPECT_EQ(ErrorLog(), "");
}

// Each flag starts at false and is switched twice, which gives "True" and then "False" under the
// stored key. The key move_c is a second name for the auto_vari_a_b flag and stores under that
// name, so its row names a different store key.
TEST_F(CommandsTest, PlainOptionsToggleAndStoreTrueOrFalse) {
    const struct { const char* key; std::int16_t* flag; const char* storeKey; } cases[] = {
        {"mark_file_name", &MarkFileName, "mark_file_name"}, {"roland_bass_up", &RolandBassUp, "roland_bass_up"},
        {"rol_int_end", &RolIntEnd, "rol_int_end"},           {"i3_logic", &I3Logic, "i3_logic"},
        {"auto_vari_a_b", &AutoVariAB, "auto_vari_a_b"},      {"move_c", &AutoVariAB, "auto_vari_a_b"},
        {"comps_to_panel", &CompsToPanel, "comps_to_panel"},
        {"comp_paras_to_standard", &CompParasToStandard, "comp_paras_to_standard"},
        {"inend7thmajor", &InEnd7thMajor, "inend7thmajor"},   {"drumsmami7", &DrumsMaMi7, "drumsmami7"},
        {"optimizesize", &OptimizeSize, "optimizesize"},      {"bank1_only", &Bank1Only, "bank1_only"},
        {"use_xgvoices", &UseXgVoices, "use_xgvoices"},       {"savealldatakorg", &SaveAllDataKorg, "savealldatakorg"},
        {"arr8588", &Arr8588, "arr8588"},                     {"removeminor", &RemoveMinor, "removeminor"},
        {"saveset", &SaveSet, "saveset"},
    };
    QuintaverdeMain.Options = {Item("Move C", "move_c"), Item("A/B", "auto_vari_a_b")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        *c.flag = kFalse;
        // The blanks check the cleaning on the first call. That call changes the string in place,
        // so the second call already gets the clean key.
        std::string key = std::string(" ") + c.key + " ";
        DoOptionCommand(key);
        EXPECT_EQ(*c.flag, kTrue);
        EXPECT_EQ(Stored("Options", c.storeKey), "True");
        DoOptionCommand(key);
        EXPECT_EQ(*c.flag, kFalse);
        EXPECT_EQ(Stored("Options", c.storeKey), "False");
    }
    // The check marks are refreshed after each switch.
    AutoVariAB = kFalse;
    std::string moveC = "MOVE_C";
    DoOptionCommand(moveC);
    // Both entries are tied to the same flag, but the mark shows on the auto_vari_a_b entry even
    // when move_c was chosen. No setting appears under the name move_c either.
    EXPECT_FALSE(QuintaverdeMain.Options[0].Checked);
    EXPECT_TRUE(QuintaverdeMain.Options[1].Checked);
    EXPECT_FALSE(Stored("Options", "move_c").has_value());
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// These four flags are written under two names, such as i3_logic and I3LOGIC. If only the first
// were written, the next start would read an old value from the second. Each flag starts at true,
// so one switch has to give "False" in both places.
TEST_F(CommandsTest, FlagsThatStartUpReadsUnderOtherKeysAreStoredThereToo) {
    const struct { const char* key; std::int16_t* flag; const char* startUpKey; } cases[] = {
        {"mark_file_name", &MarkFileName, "MARKFILENAME"}, {"roland_bass_up", &RolandBassUp, "ROLANDBASSUP"},
        {"rol_int_end", &RolIntEnd, "ROLINTEND"},           {"i3_logic", &I3Logic, "I3LOGIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        *c.flag = kTrue;
        std::string key = c.key;
        DoOptionCommand(key);
        EXPECT_EQ(Stored("Options", c.key), "False");
        EXPECT_EQ(Stored("Options", c.startUpKey), "False");   // keys are found without regard to case
    }
}

// At most one flag of a pair may be switched on by command. With majonlyvari on, choosing
// majonlyall sets it, clears majonlyvari and stores both keys, so that the stored settings agree
// with the flags in memory.
TEST_F(CommandsTest, SwitchingOneOfAPairOnSwitchesTheOtherOff) {
    const struct { const char* key; std::int16_t* flag; std::int16_t* partner; const char* partnerKey; } cases[] = {
        {"majonlyall", &MajOnlyAll, &MajOnlyVari, "majonlyvari"},
        {"majonlyvari", &MajOnlyVari, &MajOnlyAll, "majonlyall"},
        {"deleteidentical", &DeleteIdentical, &SaveAllAlways, "saveallalways"},
        {"saveallalways", &SaveAllAlways, &DeleteIdentical, "deleteidentical"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The settings are emptied before each half of the round. Otherwise the partner's key
        // stored in the first half would still be found in the second, where it has to be missing.
        ResetFakePlatform();
        *c.flag = kFalse;
        *c.partner = kTrue;
        std::string key = c.key;
        DoOptionCommand(key);
        EXPECT_EQ(*c.flag, kTrue);
        EXPECT_EQ(*c.partner, kFalse);
        EXPECT_EQ(Stored("Options", c.key), "True");
        EXPECT_EQ(Stored("Options", c.partnerKey), "False");
        // Switching off touches only its own key.
        ResetFakePlatform();
        *c.partner = kTrue;
        // The partner was set to true by hand, a state the command itself does not leave when it
        // switches a flag on. It shows that switching off neither clears nor stores the partner.
        DoOptionCommand(key);
        EXPECT_EQ(*c.flag, kFalse);
        EXPECT_EQ(*c.partner, kTrue);
        EXPECT_EQ(Stored("Options", c.key), "False");
        EXPECT_FALSE(Stored("Options", c.partnerKey).has_value());
    }
}

// The question comes only on the way from off to on. Answering No leaves the flag as it was and
// stores nothing; answering Yes sets and stores it.
TEST_F(CommandsTest, AutomaticVariationsAskBeforeSwitchingOn) {
    // A known text in place 151 shows that the box takes its question from that message number.
    MessageTexts[151] = "Really?";
    AutoVari = kFalse;
    Answer(kNo);
    std::string key = "auto_vari";
    DoOptionCommand(key);
    EXPECT_EQ(AutoVari, kFalse);
    EXPECT_EQ(Fake().settings.saves, 0);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Really?");
    EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, 0);   // Yes

    Answer(kYes);
    DoOptionCommand(key);
    EXPECT_EQ(AutoVari, kTrue);
    EXPECT_EQ(Stored("Options", "auto_vari"), "True");

    // No answer is queued for this call, and the count of messages stays at 2, one for each of the
    // two earlier questions.
    DoOptionCommand(key);   // switching off asks nothing
    EXPECT_EQ(AutoVari, kFalse);
    EXPECT_EQ(Stored("Options", "auto_vari"), "False");
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
}

// This command sets the flag to the answer and does not toggle it, so Yes on a flag already true
// keeps it true and still stores "True". The default button follows the present value: Yes (0)
// when true, No (1) when false, so accepting the default changes nothing.
TEST_F(CommandsTest, NeededOnlyTakesTheAnswerWhateverItWas) {
    const struct { std::int16_t before; int answer; std::int16_t after; int defaultButton; } cases[] = {
        {kTrue, kYes, kTrue, 0}, {kFalse, kYes, kTrue, 1}, {kTrue, kNo, kFalse, 0}, {kFalse, kNo, kFalse, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.answer));
        // Clears the messages and settings of the row before; each row expects exactly one
        // question and its own stored value.
        ResetFakePlatform();
        NeededOnly = c.before;
        Answer(c.answer);
        std::string key = "needed_only";
        DoOptionCommand(key);
        EXPECT_EQ(NeededOnly, c.after);
        EXPECT_EQ(Stored("Options", "needed_only"), c.after ? "True" : "False");
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, c.defaultButton);
    }
}

TEST_F(CommandsTest, CompressionIsNeverStored) {
    // Generalmusic WK4 to Genesys: switched here, a question before switching on.
    DestinationModel = 17;
    Compressed = kFalse;
    Answer(kNo);
    std::string key = "compressed";
    DoOptionCommand(key);
    EXPECT_EQ(Compressed, kFalse);
    Answer(kYes);
    DoOptionCommand(key);
    EXPECT_EQ(Compressed, kTrue);
    DoOptionCommand(key);   // off without a question
    EXPECT_EQ(Compressed, kFalse);
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_EQ(Fake().settings.saves, 0);
    EXPECT_TRUE(calls_.empty());

    // Every other destination: the Technics compression with the memory size in blocks.
    const struct { int model; const char* call; } cases[] = {
        {1, "SetTechnicsCompression 0 181"}, {2, "SetTechnicsCompression 0 232"},
        {3, "SetTechnicsCompression 0 340"}, {5, "SetTechnicsCompression 0 340"},
        {4, "SetTechnicsCompression 0 0"},   {12, "SetTechnicsCompression 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        calls_.clear();
        DestinationModel = static_cast<std::uint8_t>(c.model);
        DoOptionCommand(key);
        EXPECT_EQ(calls_, std::vector<std::string>{c.call});
    }
    EXPECT_EQ(Fake().settings.saves, 0);
}

// The key select_kn5000 stands for model 5, which is already set, so the command has to stop
// before it stores, clears or rebuilds anything. The play file name and the two menu items are
// there to show a loss.
TEST_F(CommandsTest, ChoosingTheCurrentModelChangesNothing) {
    DestinationModel = 5;
    QuintaverdeMain.File = {Item("Load", "lod_kn"), Item("Save", "sav_kn")};
    PlayFileName = "/tmp/play.mid";
    std::string key = "select_kn5000";
    DoConfigCommand(key);
    EXPECT_EQ(Fake().settings.saves, 0);
    EXPECT_EQ(QuintaverdeMain.File.size(), 2u);
    EXPECT_EQ(PlayFileName, "/tmp/play.mid");
    EXPECT_TRUE(calls_.empty());
}

// The model's name is stored for every row, but KorgDeviceName only for models 11 and 12. The key
// in capitals has to work like the others.
TEST_F(CommandsTest, AModelChangeStoresTheModelAndStartsAgain) {
    const struct { const char* key; int model; std::optional<std::string> device; } cases[] = {
        {"select_i30", 12, "i30"},
        {"select_i3", 11, "i1 - i3"},
        {"select_pa80", 13, std::nullopt},
        {"SELECT_VA7", 10, std::nullopt},
        {"select_ms5", 23, std::nullopt},
        {"select_cp150", 38, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Needed between rows: the device name stored for i30 would otherwise still be found when
        // the row for pa80 expects none.
        ResetFakePlatform();
        calls_.clear();
        DestinationModel = 5;
        // These values differ from what the model change leaves behind, so each reset shows. Model
        // 5 is set again in every round because the row before left its own model there.
        StsPartsInitialised = kTrue;
        OasMode = 2;
        PlayFileName = "/tmp/play.mid";
        SongPlayFileName = "/tmp/song.mid";
        QuintaverdeMain.Config = {Item("First", "give_message"), Item("Second", "select_i30")};
        std::string key = c.key;
        DoConfigCommand(key);
        EXPECT_EQ(DestinationModel, c.model);
        EXPECT_EQ(Stored("Common", "VersionId"), ModelNames[static_cast<std::size_t>(c.model)]);
        EXPECT_EQ(Stored("Common", "KorgDeviceName"), c.device);
        // The menu starts with two entries and keeps one, so the change also cuts the Config menu
        // down before the program starts again.
        EXPECT_EQ(QuintaverdeMain.Config.size(), 1u);
        EXPECT_EQ(StsPartsInitialised, kFalse);
        EXPECT_TRUE(PlayFileName.empty());
        EXPECT_TRUE(SongPlayFileName.empty());
        EXPECT_EQ(OasMode, 0);
        // The modules must be reset before InitProgram runs, so that the new start does not meet
        // state kept for the old model.
        EXPECT_EQ(calls_, (std::vector<std::string>{"ResetModulesForModelChange", "InitProgram"}));
    }
}

// The two keys take different ways: the language choice opens a popup on the fake platform and
// leaves no recorded call, while the MIDI settings go through a hook.
TEST_F(CommandsTest, LanguageAndMidiSettingsOpenTheirDialogs) {
    std::string language = " Language";
    DoConfigCommand(language);
    EXPECT_EQ(Fake().dialogs.popups.size(), 1u);   // the languages to choose from
    std::string midi = "midi_settings";
    DoConfigCommand(midi);
    EXPECT_EQ(calls_, (std::vector<std::string>{"ShowMidiSettings"}));
    EXPECT_EQ(ErrorLog(), "");
}

// The result -1 means that the key chooses no model. It covers other Config keys such as play_dev,
// an unknown name with the select_ prefix, and the empty key.
TEST_F(CommandsTest, ConfigKeysSelectTheirModels) {
    const struct { const char* key; int model; } cases[] = {
        {"select_kn1000", 1}, {"select_kn3000", 3}, {"select_e86", 6}, {"select_g1000", 9}, {"select_ms50", 24},
        {"select_x1", 25}, {"select_sd1", 26}, {"select_xd9", 27}, {"select_sff", 33}, {"select_pegasus", 20},
        {"select_pegaplus", 21}, {"select_oas", 22}, {"select_wk2", 16}, {"select_genesys", 19},
        {"select_z1000", 37}, {"select_kn800", -1}, {"play_dev", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ConfigModelForKey(c.key), c.model);
    }
}

// Titles count from 0 as File, Options, Functions, Config, Help and Tools, with 6 for popup
// entries. Clicks on a missing item or title must be ignored without a log line.
TEST_F(CommandsTest, ClicksReachTheDispatcherOfTheirMenuWithACopyOfTheTag) {
    QuintaverdeMain.File = {Item("Load", " LOD_KN ")};
    QuintaverdeMain.Functions = {Item("Sort", "sort_tracks")};
    QuintaverdeMain.Options = {Item("Mark", "mark_file_name")};
    QuintaverdeMain.Help = {Item("Info", "info")};
    DestinationModel = 7;
    MenuClick(0, 0);
    MenuClick(2, 0);
    MenuClick(1, 0);
    MenuClick(5, 0);    // Tools: the style-data monitor
    MenuClick(0, 5);    // no such item
    MenuClick(9, 0);    // no such title
    // The dispatchers clean keys in place, so the click has to hand over a copy. If the tag itself
    // were passed, the menu would now hold "lod_kn".
    EXPECT_EQ(QuintaverdeMain.File[0].Tag, " LOD_KN ");
    // Three calls come from four valid clicks, because the Options click only changes a flag,
    // checked on the next line.
    EXPECT_EQ(calls_, (std::vector<std::string>{"LoadStyle 7", "SortTracks 7 0", "ShowEventMonitor"}));
    EXPECT_EQ(MarkFileName, kTrue);
    // The load above asked first about the style in memory; the info box is what Help shows.
    Fake().dialogs.messages.clear();
    MenuClick(4, 0);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].title, "Program Info");
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(DispatcherForTitle(3), MenuDispatcher::Config);
    EXPECT_EQ(DispatcherForTitle(7), MenuDispatcher::None);
}

// A tag that is no number gives 0, and so does 70000, which does not fit the 16-bit result. A
// leading blank is allowed: " -3" gives -3.
TEST_F(CommandsTest, PopupChoicesAreTheEntriesTagsAsNumbers) {
    QuintaverdeMain.PopUpEntry = {Item("a", "12"), Item("b", " -3"), Item("c", "x"), Item("d", "70000")};
    const struct { std::int16_t index; std::int16_t result; } cases[] = {{0, 12}, {1, -3}, {2, 0}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The value 99 appears in no tag, so a 0 afterwards was really stored and is not left over
        // from before.
        PopupResult = 99;
        StorePopupChoice(c.index);
        EXPECT_EQ(PopupResult, c.result);
    }
    PopupResult = 99;
    // There are four entries, so 4 and -1 both lie outside the list, and the earlier result has to
    // stay as it was.
    StorePopupChoice(4);
    StorePopupChoice(-1);
    EXPECT_EQ(PopupResult, 99);
    // The same choice made as a menu click: title 6, entry 1 gives -3.
    MenuClick(6, 1);
    EXPECT_EQ(PopupResult, -3);
}

// InstallFrameCommands connects the language code to the frame. After it, the quit command of the
// language files closes the main window, and a language change can set the check marks again.
TEST_F(CommandsTest, LanguageFilesAndLanguageChangesReachTheFrame) {
    InstallFrameCommands();
    RunLanguageFileQuitCommand();   // a missing language file
    EXPECT_EQ(calls_, std::vector<std::string>{"CloseMainWindow"});
    QuintaverdeMain.Options = {Item("Mark", "mark_file_name")};
    MarkFileName = kTrue;
    // An empty std::function would throw when called, so the test stops here if the step was not
    // installed.
    ASSERT_TRUE(LanguageChange.updateMenuChecks);
    LanguageChange.updateMenuChecks();
    EXPECT_TRUE(QuintaverdeMain.Options[0].Checked);
    // TearDown does not undo these two, so the test clears what it installed itself.
    ResetLanguageFilesState();
    LanguageChange = LanguageChangeSteps{};
}

// The editor's caption drops blanks and zero bytes at both ends and turns the zero byte inside
// into a blank. The explicit length 12 is needed because a plain literal would end at the first
// zero byte, after "  Pop". The converter shows its third argument for the PA-80/60 and its second
// for the KN5000.
TEST_F(CommandsTest, PageTextsAfterALoad) {
    EXPECT_EQ(EditorCaptionAfterLoad(std::string("  Pop\0Beat\0\0", 12)), "Style Editor - Style:   < Pop Beat >");
    EXPECT_EQ(EditorCaptionAfterLoad(""), "Style Editor - Style:   <  >");
    EXPECT_EQ(ConverterStyleNameAfterLoad("Korg PA-80/60", "slot", "style"), "style");
    EXPECT_EQ(ConverterStyleNameAfterLoad("Technics KN5000", "slot", "style"), "slot");
}

}  // namespace
}  // namespace qv
