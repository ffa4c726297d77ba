// The file select dialog and its filter table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/fake_platform.h"
#include "common/paths.h"
#include "support/temp_folder.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// Descriptions and masks alternate between the bars, and the position of a pair is its filter
// index, counted from 1: all styles 1, .sty 2, .bcs 3, .sst 4, .prs 5. The filter index test
// relies on this order.
constexpr const char* kYamahaAll =
    "All Yamaha SFF Styles |*.sty; *.sst; *.bcs; *.prs|Yamaha SFF Common Style - .sty|*.sty"
    "|Yamaha SFF Basic Style - .bcs|*.bcs|Yamaha SFF Session Style - .sst|*.sst"
    "|Yamaha SFF Pro Style - .prs|*.prs";

// Puts the frame, platform and Korg globals back before a test, since the dialog code picks its
// filter from them. Tests then set just the models and kinds they need and look at the request
// that the fake dialog recorded.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetKorgState();
    }
    // Runs the dialog with a scripted answer and returns the request it was shown.
    FileDialogRequest Run(std::string initialPath, std::string pattern, std::string title,
                          const FileDialogAnswer& answer = {}, std::string* result = nullptr,
                          bool longNames = false) {
        // The answer has to be queued before the call, because SelectFile shows the dialog and
        // uses the answer before it returns.
        Fake().dialogs.fileAnswers.push_back(answer);
        const std::string chosen = SelectFile(initialPath, pattern, title, longNames);
        if (result) *result = chosen;
        // SelectFile may rewrite the pattern and title it is handed. Run took its own copies, so
        // they are kept here for tests that check the rewritten values.
        lastPattern_ = pattern;
        lastTitle_ = title;
        return Fake().dialogs.fileRequests.back();
    }
    // Pattern and title as the latest Run left them, overwritten by the next one.
    std::string lastPattern_;
    std::string lastTitle_;
};

TEST_F(FileDialogTest, FilterTable) {
    // One row of input and expected output for GetFileFilter. The side goes in as the title
    // argument, and an empty filter means that no entry fits this combination of pattern and
    // model.
    struct Case {
        const char* pattern;
        const char* side;
        int model;             // SourceModel for loads, DestinationModel for saves
        // Matters in the rows for model 33: a save for "PSR-9000" gets a single .STY entry, while
        // a save for "TYROS" gets the full Yamaha list. The load row gets the full list even with
        // "PSR-9000".
        const char* sff;       // SffDeviceModel
        int korgBank;          // 1 = i30 user bank, 2 = i40 user bank
        const char* filter;
        // The filter call can widen the pattern so that related files show up too. Loading .STH
        // with model 9 turns it into ".ST*", which covers .STH and .STL, while the .STH saves
        // leave it alone.
        const char* patternAfter;
    };
    // Rows with the same pattern differ in model, side or bank, so each guards one branch. A .STY
    // save with model 12 gives three different texts for bank 1, bank 2 and no bank. The Yamaha
    // load row returns ".sty; *.sst; *.bcs; *.prs", which becomes a complete list of masks once a
    // "*" is put in front.
    const Case cases[] = {
        {".CMP", "Save", 5, "", 0, "KN Series Composer File - .CMP|*.CMP", ".CMP"},
        // A load says which file of a set or bank to open.
        {".cmp", "Load", 5, "", 0, "KN Series Composer File - .CMP|*.CMP|KN Series Sequencer File - .SQT|*.SQT", ".cmp"},
        {".CMP", "Load", 3, "", 0, "KN Series Composer File - .CMP|*.CMP|KN Series Sequencer File - .SEQ|*.SEQ", ".CMP"},
        {".RMP", "Save", 20, "", 0, "Quintaverde 2000 Reference Map - .RMP|*.RMP", ".RMP"},
        {".STH", "Load", 9, "", 0, "Roland G-1000 Style MSE-Format - .STH|*.STH|Roland G-1000 Style MSD-Format - .STL|*.STL", ".ST*"},
        {".STH", "Save", 10, "", 0, "Roland VA-7/ 76 Style MSE-Format - .STH|*.STH|Roland VA-7/ 76 Style MSD-Format - .STL|*.STL", ".STH"},
        {".STH", "Save", 6, "", 0, "Roland  Style MSE-Format - .STH|*.STH|Roland  Style MSD-Format - .STL|*.STL", ".STH"},
        {".STL", "Load", 6, "", 0, "Roland Style - .STL|*.STL", ".STL"},
        {".*S*", "Load", 6, "", 0, "Roland Style - .STL|*.STL", ".*S*"},
        {".STY", "Load", 11, "", 0, "Korg Style (i1-i5, ix300) - .STY|*.STY", ".STY"},
        {".STY", "Save", 12, "", 1, "Korg i30 User Style Bank - .STY|*.STY", ".STY"},
        {".STY", "Save", 12, "", 2, "Korg i40/i50 User Style Bank - .STY|*.STY", ".STY"},
        {".STY", "Save", 12, "", 0, "Korg Style (i30, i40, i50) - .STY|*.STY", ".STY"},
        {".STY", "Load", 13, "", 0, "Korg Style (PA80 / PA60; of a set: SET/STYLE/USER01.STY) - .STY|*.STY|Korg PA80/ PA60 User Programs - .PCG|*.PCG", ".STY"},
        {".STY", "Load", 12, "", 1, "Korg i30 User Style Bank (the .STY inside its NAME.SET folder) - .STY|*.STY", ".STY"},
        {".STY", "Save", 13, "", 0,
         "Korg Style (PA80 / PA60) - .STY|*.STY|Korg Style Set (PA80 / PA60) - .SET|*.SET", ".STY"},
        {".STY", "Load", 20, "", 0, "Wersi Style (Pegasus, Perf., PhonX) - .STY|*.STY|Dump File (Pegasus, Perf., PhonX) - .DMP|*.DMP", ".STY"},
        {".STY", "Save", 20, "", 0, "Wersi Style (Pegasus, Perf., PhonX) - .STY|*.STY", ".STY"},
        {".STY", "Save", 33, "PSR-9000", 0, "Yamaha Style (SFF-Format) - .STY|*.STY", ".STY"},
        {".PRS", "Save", 33, "TYROS", 0, kYamahaAll, ".PRS"},
        {".sty", "Load", 33, "PSR-9000", 0, kYamahaAll, ".sty; *.sst; *.bcs; *.prs"},
        {".STY", "Save", 5, "", 0, "", ".STY"},
        {".PAT", "Load", 23, "", 0, "Solton Pattern (MS 3/ 4/ 5) - .PAT|*.PAT", ".PAT"},
        {".PAT", "Load", 24, "", 0, "Solton Pattern (MS 40/50/60/ 100) - .PAT|*.PAT", ".PAT"},
        {".PAT", "Save", 25, "", 0, "Ketron Pattern (X1/X4) - .PAT|*.PAT", ".PAT"},
        {".PAT", "Save", 26, "", 0, "Ketron Pattern (SD1) - .PAT|*.PAT", ".PAT"},
        {".PAT", "Save", 27, "", 0, "Ketron Pattern (XD9/XD3) - .PAT|*.PAT", ".PAT"},
        {".PAT", "Save", 28, "", 0, "", ".PAT"},
        {".ALL", "Load", 14, "", 0, "GEM WS2 All File - .ALL|*.ALL|GEM WS2 Seq. File - .SEQ|*.SEQ", ".ALL"},
        {".@**", "Save", 15, "", 0, "GEM WX2 File - .@**|*.@**", ".@**"},
        {".@**", "Load", 15, "", 0, "GEM WX2 - Select any '.@**' file in folder!|*.@**", ".@**"},
        {".U0*", "Save", 16, "", 0, "GEM WK2 File - .U0*|*.U0*", ".U0*"},
        {".STE", "Save", 21, "", 0, "Wersi Style (Peg.2/+,Perf.+,PhonX+) - .STE|*.STE", ".STE"},
        {".STO", "Save", 22, "", 0, "Wersi Style (Open Art System) - .STO|*.STO", ".STO"},
        {".AL2", "Save", 37, "", 0, "Kawai Style (Z 1000) - .AL2|*.AL2", ".AL2"},
        {".E51", "Save", 38, "", 0, "Kawai Style (CP Piano) - .E51|*.E51", ".E51"},
        {".STS", "Load", 39, "", 0, "Song To Style Project File - .STS|*.STS", ".STS"},
        {".MID", "Save", 5, "", 0, "Standard Midifile - .MID|*.MID", ".MID"},
        {".mid", "Load", 5, "", 0, "Standard Midifile - .MID|*.MID|Standard Midifile - .RMI|*.RMI", ".mid"},
        {".XYZ", "Load", 5, "", 0, "", ".XYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.side + " model " + std::to_string(c.model));
        // The resets run per row, so a bank flag or device name from the row before can't decide
        // this one.
        ResetFrameState();
        ResetKorgState();
        const bool load = std::string(c.side) == "Load";
        // The other model points elsewhere, so a filter that reads the wrong one shows it.
        SourceModel = static_cast<std::uint8_t>(load ? c.model : 0);
        DestinationModel = static_cast<std::uint8_t>(load ? 5 : c.model);
        // For a .CMP load both models are set alike. The row with model 3 therefore has 3 on both
        // sides and expects .SEQ as its second entry, while the .cmp row already has 5 on both
        // sides and expects .SQT.
        if (std::string(c.pattern) == ".CMP" && load) DestinationModel = static_cast<std::uint8_t>(c.model);
        SffDeviceModel = c.sff;
        // At most one of the two bank flags is true; bank 0 leaves both false and selects the
        // general Korg text.
        KorgI30UserBank = c.korgBank == 1 ? kTrue : kFalse;
        KorgI40UserBank = c.korgBank == 2 ? kTrue : kFalse;
        // The pattern needs a variable of its own, since GetFileFilter may change it and the check
        // after the call reads the changed text.
        std::string pattern = c.pattern;
        EXPECT_EQ(GetFileFilter(pattern, c.side), c.filter);
        EXPECT_EQ(pattern, c.patternAfter);
    }
}

// No flag tells the dialog its direction; it is read from the title. Words for saving count in
// several languages, in upper or lower case and not just at the start, as "Stil SPEICHERN" shows.
// "Export" counts as saving too, and a title without such a word opens a file.
TEST_F(FileDialogTest, TitleDecidesBetweenSaveAndOpen) {
    const struct { const char* title; bool save; } cases[] = {
        {"Save style", true},       {"SAVE", true},           {"Speichern unter", true},
        {"Salva stile", true},      {"Sauvegarder", true},    {"Export part", true},
        {"Stil SPEICHERN", true},   {"Load style", false},    {"Laden", false},
        {"Apri", false},            {"Ouvrir", false},        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Run("/styles/a.sty", ".STY", c.title).save, c.save);
    }
}

// With nothing given, the defaults are written back into the caller's pattern and title as well as
// into the request, so both places are checked.
TEST_F(FileDialogTest, EmptyPatternAndTitleOfferAllFiles) {
    const FileDialogRequest request = Run("/home/u/styles/MY.STY", "", "");
    EXPECT_EQ(request.title, "File Select");
    EXPECT_EQ(lastTitle_, "File Select");
    EXPECT_EQ(lastPattern_, "*.*");
    EXPECT_EQ(request.filter, "All Files *.*|*.*");
    EXPECT_EQ(request.defaultExtension, "");
    EXPECT_EQ(request.initialFolder, "/home/u/styles");
    EXPECT_EQ(request.fileName, "MY.STY");
    EXPECT_FALSE(request.save);
    // An open dialog insists on an existing file. The flag against long names is there because Run
    // passes false for longNames by default.
    EXPECT_EQ(request.flags, OFN_NOLONGNAMES | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
}

TEST_F(FileDialogTest, LoadingOffersTheFilterAndAWildcardName) {
    // Model 9 makes the filter call widen .STH to .ST*, and the offered name is a "*" in front of
    // that widened pattern.
    SourceModel = 9;
    const FileDialogRequest request = Run("/roland/OLD.STH", ".STH", "Load", {}, nullptr, true);
    EXPECT_EQ(lastPattern_, ".ST*");
    EXPECT_EQ(request.fileName, "*.ST*");
    // The default extension comes from the pattern as the caller gave it, without its dot. Taken
    // after the widening it would be "ST*", which is no usable extension.
    EXPECT_EQ(request.defaultExtension, "STH");
    EXPECT_EQ(request.initialFolder, "/roland");
    EXPECT_NE(request.filter.find("Roland G-1000 Style MSE-Format"), std::string::npos);
    EXPECT_EQ(request.flags, OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    EXPECT_EQ(request.filterIndex, 0);
}

TEST_F(FileDialogTest, OpenDialogNameRules) {
    // Normally the proposed name gives way to "*" plus the pattern, so song.mid becomes "*.mid".
    // Page 10 keeps the name, but just for the lower-case pattern: ".MID" on the same page still
    // yields "*.MID". A pattern without a leading dot is replaced by "*.*" and leaves the name
    // alone.
    const struct { const char* pattern; int page; const char* fileName; const char* patternAfter; } cases[] = {
        {".mid", 10, "song.mid", ".mid"},      // the import/export window keeps the proposed name
        {".mid", 1, "*.mid", ".mid"},
        {".MID", 10, "*.MID", ".MID"},
        {"STY", 1, "song.mid", "*.*"},         // not beginning with "."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " page " + std::to_string(c.page));
        // The page is a global that Run doesn't reset, so it is set for each row.
        CurrentPage = static_cast<std::uint8_t>(c.page);
        const FileDialogRequest request = Run("/midi/song.mid", c.pattern, "Open");
        EXPECT_EQ(request.fileName, c.fileName);
        EXPECT_EQ(lastPattern_, c.patternAfter);
    }
}

TEST_F(FileDialogTest, InitialPathSplitAndNameLimit) {
    const std::string longName(200, 'n');
    // The path is cut at its last slash: "/a/b/c.sty" gives folder "/a/b" and name "c.sty", and
    // "/a/b/" gives an empty name. Text without a slash is used as both folder and name. Names
    // stop at 128 characters, so the one with 200 loses its last 72.
    const struct { std::string initial; std::string folder; std::string name; } cases[] = {
        {"/a/b/c.sty", "/a/b", "c.sty"},
        {"/a/b/", "/a/b", ""},
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"/x/" + longName, "/x", longName.substr(0, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        const FileDialogRequest request = Run(c.initial, "", "Save");
        EXPECT_EQ(request.initialFolder, c.folder);
        EXPECT_EQ(request.fileName, c.name);
    }
}

TEST_F(FileDialogTest, SaveFlags) {
    // Flags shared by the save rows below. The target folder must exist, but the file need not,
    // unlike in an open dialog.
    const std::uint32_t base = OFN_NOLONGNAMES | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // The rows show when the dialog's own overwrite question is left out. Model 13 isn't enough by
    // itself: with .STY it drops the question, with .RMP it keeps it, so the chosen filter counts
    // as well. The .U0* row also asks for unchecked names, since validation could reject unusual
    // characters in them.
    const struct { int destination; const char* pattern; std::uint32_t flags; } cases[] = {
        {6, ".STL", base | OFN_OVERWRITEPROMPT},
        {16, ".U0*", base | OFN_NOVALIDATE},
        {5, ".CMP", base},                           // "KN Series" in the filter
        {13, ".STY", base},                          // Korg PA80 writes its own question
        {13, ".RMP", base | OFN_OVERWRITEPROMPT},
        {5, "", base | OFN_OVERWRITEPROMPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " model " + std::to_string(c.destination));
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        const FileDialogRequest request = Run("/x/y", c.pattern, "Save");
        EXPECT_EQ(request.flags, c.flags);
        // Without a Yamaha filter no entry is preselected, and the index stays 0.
        EXPECT_EQ(request.filterIndex, 0);
    }
}

TEST_F(FileDialogTest, YamahaFilterIndexFollowsDeviceAndKind) {
    DestinationModel = 33;
    // The index has to match the position in the list that the device gets. For "TYROS" and "bcs"
    // that is the third pair, so 3. The list for "PSR-9000" has one pair, so "prs" still gives 1.
    // A kind that is not in the list gives 0.
    const struct { const char* device; const char* kind; int index; } cases[] = {
        {"PSR-9000", "prs", 1}, {"TYROS", "sty", 2}, {"TYROS", "bcs", 3},
        {"TYROS", "sst", 4},    {"TYROS", "prs", 5}, {"TYROS", "xyz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.kind);
        SffDeviceModel = c.device;
        SffFileKind = c.kind;
        EXPECT_EQ(Run("/y/a.sty", ".STY", "Save").filterIndex, c.index);
    }
}

TEST_F(FileDialogTest, TyrosSaveTakesTheKindUnlessAnEntryOfItsOwnWasChosen) {
    DestinationModel = 33;
    SffDeviceModel = "TYROS";
    SffFileKind = "prs";
    // Index 1 is the entry for all styles and 0 means that none was reported; both leave the kind
    // open, so a name ending in .STY takes the ending from SffFileKind and STYLE.STY becomes
    // STYLE.prs. Index 2 is a deliberate choice of .sty and stands. Another ending such as .txt is
    // kept, and "ty" shows that a name shorter than an extension passes through unharmed.
    const struct { const char* chosen; int index; const char* result; } cases[] = {
        {"/y/STYLE.STY", 1, "/y/STYLE.prs"},
        {"/y/STYLE.STY", 0, "/y/STYLE.prs"},
        {"/y/STYLE.STY", 2, "/y/STYLE.STY"},
        {"/y/STYLE.txt", 1, "/y/STYLE.txt"},
        {"ty", 1, "ty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " index " + std::to_string(c.index));
        std::string result;
        Run("/y/a.sty", ".STY", "Save", FileDialogAnswer{true, c.chosen, c.index}, &result);
        EXPECT_EQ(result, c.result);
    }
    // The same choice in an open dialog is never renamed.
    std::string result;
    Run("/y/a.sty", ".STY", "Open", FileDialogAnswer{true, "/y/STYLE.STY", 1}, &result);
    EXPECT_EQ(result, "/y/STYLE.STY");
}

TEST_F(FileDialogTest, CancelGivesEmptyAndRepaintsTheBackground) {
    for (const char* title : {"Save", "Load"}) {
        SCOPED_TRACE(title);
        // A starting value that SelectFile wouldn't return shows that the result was really
        // overwritten with an empty one.
        std::string result = "unchanged";
        // The answer carries a path although it is a cancel, so the path must be dropped because
        // of the flag and not because it is empty.
        Run("/x/a.sty", ".STY", title, FileDialogAnswer{false, "/x/b.sty", 1}, &result);
        EXPECT_EQ(result, "");
    }
    // One repaint for each of the two cancelled dialogs. The count is read before the accepted
    // dialog runs, so it says nothing about that case.
    EXPECT_EQ(Fake().feedback.backgroundRepaints, 2);
    std::string result;
    Run("/x/a.sty", ".STY", "Load", FileDialogAnswer{true, "/x/b.sty", 1}, &result);
    EXPECT_EQ(result, "/x/b.sty");
}

// A save onto a file that exists asks first: No goes back to the dialog (here cancelled,
// or answered with another name), Yes replaces. Saves whose dialog asks nothing (a KN
// set, whose files are named by the set) and loads never ask.
TEST_F(FileDialogTest, ASaveOntoAnExistingFileAsksFirst) {
    testing::TempFolder folder;
    const std::string existing = folder.File("OLD.STY");
    std::ofstream(existing) << "old";
    // The expected number of dialogs includes the one shown again after a No. If no second answer
    // is queued, that dialog counts as cancelled and the result is empty.
    struct Case {
        int destination;
        const char* pattern;
        const char* title;
        std::vector<FileDialogAnswer> dialogAnswers;
        std::vector<int> messageAnswers;   // buttons: 0 Yes, 1 No
        bool asked;
        std::string result;
        std::size_t dialogsShown;
    };
    const std::string other = folder.File("NEW.STY");
    // The first three rows choose the same existing file and differ in the reply: Yes returns it
    // after one dialog, No leads to a second dialog that is either cancelled or answered with
    // NEW.STY. The row that picks NEW.STY at once shows that a free name raises no question.
    const Case cases[] = {
        {6, ".STL", "Save", {{true, existing, 1}}, {0}, true, existing, 1},
        {6, ".STL", "Save", {{true, existing, 1}}, {1}, true, "", 2},
        {6, ".STL", "Save", {{true, existing, 1}, {true, other, 1}}, {1}, true, other, 2},
        {6, ".STL", "Save", {{true, existing, 1}}, {}, true, "", 2},   // Return: No, the file stays
        {6, ".STL", "Save", {{true, other, 1}}, {}, false, other, 1},
        {5, ".CMP", "Save", {{true, existing, 1}}, {}, false, existing, 1},
        {6, ".STL", "Load", {{true, existing, 1}}, {}, false, existing, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.pattern + " " + std::to_string(c.messageAnswers.size()));
        // Clears the queued answers and the recorded requests, so the counts below belong to this
        // row alone.
        ResetFakePlatform();
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        // Both models get the same value, because the Load row reads the source and the others the
        // destination.
        SourceModel = static_cast<std::uint8_t>(c.destination);
        for (const FileDialogAnswer& a : c.dialogAnswers) Fake().dialogs.fileAnswers.push_back(a);
        for (int a : c.messageAnswers) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{a, false});
        // SelectFile takes these by reference and may change them, so they must be variables. The
        // slash at the end makes the whole path the folder and leaves the name empty.
        std::string initial = folder.Path() + "/", pattern = c.pattern, title = c.title;
        EXPECT_EQ(SelectFile(initial, pattern, title), c.result);
        // This has to stop the test on a wrong count, since the next lines index into the
        // messages.
        ASSERT_EQ(Fake().dialogs.messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(Fake().dialogs.messages[0].text.find("'OLD.STY' exists already"), std::string::npos);
            EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, 1) << "No is the default";
        }
        ASSERT_EQ(Fake().dialogs.fileRequests.size(), c.dialogsShown);
        // The dialog shown again offers the name that was not taken, in its folder.
        if (c.dialogsShown == 2) {
            EXPECT_EQ(Fake().dialogs.fileRequests[1].fileName, "OLD.STY");
            EXPECT_EQ(Fake().dialogs.fileRequests[1].initialFolder, folder.Path());
        }
    }
    std::ifstream in(existing);
    std::string text;
    in >> text;
    // Choosing a name writes nothing: even after a Yes the old content is still there, and
    // replacing it is left to the later save.
    EXPECT_EQ(text, "old");
}

// A caller with nothing remembered passes the program folder: a save proposes the folder
// of a style loaded as it is, else the user's own folder for the model; a load the user's
// files, else the home folder. Remembered folders stay.
TEST_F(FileDialogTest, NothingRememberedIsNeverTheProgramFolder) {
    testing::TempFolder home;
    // HOME and the globals below outlive this test, so their values are put aside here and
    // restored at the end.
    const std::optional<std::string> oldHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    setenv("HOME", home.Path().c_str(), 1);
    const std::string oldAppPath = AppPath, oldLastLoaded = LastLoadedFile;
    const std::vector<std::string> oldNames = ModelNames;
    // The program folder lies inside the temporary home, so a proposal that wrongly fell back to
    // it would show up as a path ending in "/program".
    AppPath = home.Path() + "/program";
    std::filesystem::create_directories(AppPath + "/init_ya");
    std::filesystem::create_directories(home.Path() + "/styles");
    // Clears all 51 names, so a model other than 20 or 33 has an empty name here.
    ModelNames.assign(51, std::string());
    ModelNames[20] = "Wersi Pegasus/ Wing";
    ModelNames[33] = "Yamaha Style File Format";
    const std::string loaded = home.Path() + "/styles/8BEAT.STY";
    // The last two fields are the expected proposals for a save and a load from the same initial
    // path.
    struct Case {
        int source, destination;
        std::string lastLoaded, initial;
        std::string save, load;
    };
    // In the first row the models differ, so the save goes to the folder named after model 20. The
    // slash in "Wersi Pegasus/ Wing" becomes a dash, as it would otherwise split the name into two
    // folders. In the second row the models match and the loaded file's folder is used. The third
    // file lies within the program folder, which rules its folder out.
    const Case cases[] = {
        {33, 20, loaded, AppPath + "/init_ya", home.Path() + "/QuintVrd/Wersi Pegasus- Wing", home.Path()},
        {33, 33, loaded, AppPath, home.Path() + "/styles", home.Path()},
        {33, 33, AppPath + "/init_ya/INIT.STY", AppPath, home.Path() + "/QuintVrd/Yamaha Style File Format", home.Path()},
        {33, 20, loaded, "/somewhere/remembered", "/somewhere/remembered", "/somewhere/remembered"},
        // A Yamaha style converted into Yamaha is a new style: not beside its source.
        {-33, 33, loaded, AppPath, home.Path() + "/QuintVrd/Yamaha Style File Format", home.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial + " " + std::to_string(c.destination));
        // The sign just carries the converted flag, so it has to be removed before the value goes
        // into an unsigned byte.
        SourceModel = static_cast<std::uint8_t>(std::abs(c.source));
        StyleConvertedSinceLoad = c.source < 0;   // a negative source: the style was converted
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        LastLoadedFile = c.lastLoaded;
        EXPECT_EQ(SaveFolderProposal(c.initial), c.save);
        EXPECT_EQ(LoadFolderProposal(c.initial), c.load);
    }
    StyleConvertedSinceLoad = false;
    // Once the user's own folder exists, loads with nothing remembered start there.
    std::filesystem::create_directories(home.Path() + "/QuintVrd");
    EXPECT_EQ(LoadFolderProposal(AppPath), home.Path() + "/QuintVrd");
    // The save dialog is asked to make the proposed folder, not the core.
    DestinationModel = 20;
    Fake().dialogs.fileAnswers.push_back(FileDialogAnswer{});
    // The initial path may end in a mask; what counts as nothing remembered is its folder part,
    // here the program folder.
    std::string initial = AppPath + "/*.STE", pattern = ".STE", title = "Save";
    SelectFile(initial, pattern, title);
    EXPECT_TRUE(Fake().dialogs.fileRequests.back().makeInitialFolder);
    EXPECT_EQ(Fake().dialogs.fileRequests.back().initialFolder, home.Path() + "/QuintVrd/Wersi Pegasus- Wing");
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/QuintVrd/Wersi Pegasus- Wing"));
    // An unset HOME has to become unset again, not empty. The checks above are all EXPECT, because
    // a failing ASSERT would leave the function before these lines and pass the changed globals on
    // to later tests.
    if (oldHome) {
        setenv("HOME", oldHome->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    AppPath = oldAppPath;
    LastLoadedFile = oldLastLoaded;
    ModelNames = oldNames;
}

}  // namespace
}  // namespace qv
