// Saving a KN file set through the module: the files a set gets, its name and set number,
// the old set kept until the new one is written whole, and load -> save -> load -> save
// reaching a fixed point.
#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "makers/technics/technics_test_support.h"
#include "state/converter_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;
namespace fs = std::filesystem;

std::map<std::string, Bytes> FolderFiles(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

std::vector<std::string> Names(const std::map<std::string, Bytes>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

class KnSetSave : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetMakerRegistry();
        RegisterTechnicsModule();
        // The status text the save dialog takes for its title.
        ProgramTexts[13] = "Save Style";
    }
    void TearDown() override { ResetMakerRegistry(); }

    void ChooseDestination(std::uint8_t model) {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
    }
    bool LoadSet(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        return LoadStyle();
    }
    bool SaveSet(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        SaveTechnicsFiles();
        return LastKnSetSaved;
    }
    qv::testing::TempFolder folder_;
};

// A composer file with a little of everything the composer format carries.
KnFile RichSet(std::uint8_t model) {
    KnFile set(model);
    // Drums: two notes a quarter apart.
    set.Track(0, 0, {0x90, 0, 36, 100, 48, 0, 0x81, 0x90, 10, 38, 90, 20, 0, 0x81, 0x81, 0x81});
    // Bass: notes with minor and seventh alterations, a bend, modulation and sustain.
    set.Track(0, 1, {0x91, 0, 40, 100, 0, 1, 0x02, 0x13, 0xD2, 4, 70, 0xD1, 8, 30, 0xD3, 12, 127, 0x81,
                     0x90, 0, 43, 80, 95, 0, 0xD2, 40, 64, 0xD3, 50, 0, 0x81, 0x81, 0x81});
    // A track long enough for several blocks.
    Bytes longTrack;
    for (int q = 0; q < 4; ++q) {
        for (int n = 0; n < 24; ++n) {
            const std::uint8_t offset = static_cast<std::uint8_t>(4 * n);
            longTrack.insert(longTrack.end(), {0x90, offset, static_cast<std::uint8_t>(60 + n % 12), 100, 3, 0});
        }
        longTrack.push_back(0x81);
    }
    set.Track(1, 3, longTrack).Name(1, "Long One");
    set.Name(0, "Swing");
    return set;
}

// Load -> save -> load -> save: the two saves are the same bytes, and the first reload
// holds the notes and controllers of the original. What the format forces: bends follow the
// set's bend range, modulation repeats are dropped, names are centred in the name field.
TEST_F(KnSetSave, LoadSaveLoadSaveReachesAFixedPointOnEveryModel) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        SCOPED_TRACE(int(model));
        SetUp();
        ChooseDestination(model);
        qv::testing::TempFolder source, first, second;
        const std::string original = source.File("0" + std::to_string(model) + "RICH.CMP");
        WriteFile(original, RichSet(model).Image());
        ASSERT_TRUE(LoadSet(original));
        const std::vector<Ev> drums = TrackEvents(0, 0);
        const std::vector<Ev> bass = TrackEvents(0, 1);
        const std::vector<Ev> bassMinor = TrackEvents(0, 6);
        const std::vector<Ev> longTrack = TrackEvents(MapKnComposerColumn(1), 3);
        ASSERT_EQ(drums.size(), 2u);
        ASSERT_FALSE(bass.empty());
        ASSERT_EQ(longTrack.size(), 96u);

        const std::string stem = "0" + std::to_string(model) + "swing";
        ASSERT_TRUE(SaveSet(first.File(stem + ".cmp")));
        const auto firstFiles = FolderFiles(first.Path());
        ASSERT_EQ(firstFiles.count("0" + std::to_string(model) + "SWING_.CMP"), 1u) << ::testing::PrintToString(Names(firstFiles));

        ASSERT_TRUE(LoadSet(first.File("0" + std::to_string(model) + "SWING_.CMP")));
        EXPECT_EQ(TrackEvents(0, 0), drums);
        EXPECT_EQ(TrackEvents(0, 1), bass);
        EXPECT_EQ(TrackEvents(0, 6), bassMinor);
        EXPECT_EQ(TrackEvents(MapKnComposerColumn(1), 3), longTrack);

        ASSERT_TRUE(SaveSet(second.File(stem + ".cmp")));
        const auto secondFiles = FolderFiles(second.Path());
        EXPECT_EQ(Names(secondFiles), Names(firstFiles));
        for (const auto& [name, bytes] : firstFiles) {
            SCOPED_TRACE(name);
            ASSERT_EQ(secondFiles.count(name), 1u);
            EXPECT_TRUE(secondFiles.at(name) == bytes);
        }
        TearDown();
    }
}


// The files a set gets, by model and by how the style came and the "needed_only" option.
TEST_F(KnSetSave, TheSetHoldsTheFilesOfItsModel) {
    struct Case {
        std::uint8_t model;
        bool converted;
        bool neededOnly;
        std::vector<std::string> extensions;
    };
    const std::vector<Case> cases = {
        {kKn5000, false, false, {".CMP", ".LSW", ".MSP", ".PMT", ".SQT", ".TM"}},
        {kKn5000, false, true, {".CMP", ".LSW", ".MSP", ".PMT", ".TM"}},
        {kKn3000, false, false, {".CMP", ".LSW", ".MSP", ".SEQ", ".SQF", ".TM"}},
        {kKn3000, true, true, {".CMP", ".LSW", ".TM"}},
        {kKn3000, true, false, {".CMP", ".LSW", ".SEQ", ".SQF", ".TM"}},
        {kKn2000, false, false, {".CMP", ".LSW", ".SEQ", ".SQF", ".TM"}},
        {kKn1000, false, true, {".CMP", ".LSW", ".SEQ", ".SQF", ".TM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.model) << " converted " << c.converted << " needed " << c.neededOnly);
        SetUp();
        ChooseDestination(c.model);
        ConvertedFromOtherMaker = c.converted;
        NeededOnly = c.neededOnly ? kTrue : kFalse;
        qv::testing::TempFolder target;
        ASSERT_TRUE(SaveSet(target.File("04TEST.CMP")));
        std::vector<std::string> expected;
        for (const std::string& e : c.extensions) expected.push_back("04TEST__" + e);
        EXPECT_EQ(Names(FolderFiles(target.Path())), expected);
        TearDown();
    }
}

TEST_F(KnSetSave, TheNameCarriesTheSetNumberAndEightCharacters) {
    ChooseDestination(kKn5000);
    // The dialog proposes the set number and the cleaned style name.
    KnFileSetNumber = 7;
    StyleSlotNames[0] = " abc ";
    ModelPaths[ModelCount] = folder_.Path();
    ASSERT_TRUE(SaveSet(folder_.File("07abc")));
    const FileDialogRequest& request = Fake().dialogs.fileRequests.back();
    EXPECT_EQ(request.initialFolder + "/" + request.fileName, folder_.File("07ABC___"));
    EXPECT_TRUE(fs::exists(folder_.File("07ABC___.CMP")));
    EXPECT_EQ(KnFileSetNumber, 7);
    EXPECT_EQ(StyleSlotNames[0], "ABC___");

    // One digit in front gets its zero; a long name is cut to eight characters.
    struct Case {
        std::string chosen;
        std::string written;
    };
    for (const Case& c : {Case{"5abc.cmp", "05ABC___.CMP"}, Case{"12BIGBANDSWING.CMP", "12BIGBAN.CMP"}}) {
        qv::testing::TempFolder target;
        ASSERT_TRUE(SaveSet(target.File(c.chosen)));
        EXPECT_TRUE(fs::exists(target.File(c.written))) << ::testing::PrintToString(Names(FolderFiles(target.Path())));
    }
    // A cancelled dialog writes nothing.
    qv::testing::TempFolder untouched;
    Fake().dialogs.fileAnswers.push_back({false, "", 0});
    SaveTechnicsFiles();
    EXPECT_FALSE(LastKnSetSaved);
    EXPECT_TRUE(FolderFiles(untouched.Path()).empty());
}

// The dialog proposes the name the set is written under: a user who keeps it gets exactly
// those files and no word about another name; a name of the user's own that the set takes in
// another form is told with the files before anything is written.
TEST_F(KnSetSave, TheProposedNameIsTheNameWritten) {
    struct Case {
        std::string styleName;
        std::int16_t setNumber;
        std::vector<std::string> inFolder;   // files already in the save folder
        std::string proposed;
    };
    const std::vector<Case> cases = {
        {"!80 S8Beat SFF", 0, {}, "01!80S8B"},
        {"StandardRock SFF", 0, {"01!80S8B.CMP"}, "02STANDA"},
        {"abc", 0, {"01X.CMP", "02Y.CMP"}, "03ABC___"},
        {"8Beat Pop", 0, {}, "08BEATPO"},
        {"Swing", 12, {}, "12SWING_"},
        {"5 Tango", 0, {}, "05_TANGO"},
    };
    MessageTexts[48] = "Written as %1 in %2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styleName);
        ChooseDestination(kKn2000);
        qv::testing::TempFolder target;
        for (const std::string& file : c.inFolder) WriteFile(target.File(file), Bytes{0});
        ModelPaths[ModelCount] = target.Path();
        StyleSlotNames[0] = c.styleName;
        KnFileSetNumber = c.setNumber;
        Fake().dialogs.messages.clear();
        // The dialog as the user sees it, then kept as it is.
        Fake().dialogs.fileAnswers.push_back({false, "", 0});
        SaveTechnicsFiles();
        const FileDialogRequest request = Fake().dialogs.fileRequests.back();
        EXPECT_EQ(request.fileName, c.proposed);
        EXPECT_EQ(request.initialFolder, target.Path());
        ASSERT_TRUE(SaveSet(request.initialFolder + "/" + request.fileName + ".CMP"));
        EXPECT_TRUE(fs::exists(target.File(c.proposed + ".CMP"))) << ::testing::PrintToString(Names(FolderFiles(target.Path())));
        EXPECT_TRUE(fs::exists(target.File(c.proposed + ".SEQ")));
        for (const MessageBoxView& box : Fake().dialogs.messages) ADD_FAILURE() << box.text;
    }

    // A name of the user's own: the set's files are told first; Cancel writes none, OK all.
    ChooseDestination(kKn2000);
    qv::testing::TempFolder own;
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({1});   // Cancel
    EXPECT_FALSE(SaveSet(own.File("Road.cmp")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages.back().text, "Written as 01ROAD__.CMP, .LSW, .TM, .SQF, .SEQ in " + own.Path());
    EXPECT_TRUE(FolderFiles(own.Path()).empty());
    Fake().dialogs.messageAnswers.push_back({0});   // OK
    EXPECT_TRUE(SaveSet(own.File("Road.cmp")));
    EXPECT_EQ(Names(FolderFiles(own.Path())),
              (std::vector<std::string>{"01ROAD__.CMP", "01ROAD__.LSW", "01ROAD__.SEQ", "01ROAD__.SQF", "01ROAD__.TM"}));
}

class KnSetNumberQuestion : public KnSetSave {
protected:
    void SetUp() override {
        KnSetSave::SetUp();
        ChooseDestination(kKn3000);
        MessageTexts[17] = "Set ";
        MessageTexts[18] = " is there.";
        MessageTexts[19] = "No free set number.";
        MessageTexts[117] = "Overwrite|New Number|Cancel";
        // The folder holds set 07 of another name, a stranger with the same digits, and set 01.
        for (const char* name : {"07ROCK__.CMP", "07ROCK__.TM", "07ROCK__.LSW", "07ROCK__.TXT", "01OLD___.CMP"})
            WriteFile(folder_.File(name), Bytes(10, 1));
    }
    std::map<std::string, Bytes> before_;
};

TEST_F(KnSetNumberQuestion, OverwriteReplacesExactlyTheOldSet) {
    Fake().dialogs.messageAnswers.push_back({0});
    ASSERT_TRUE(SaveSet(folder_.File("07swing.cmp")));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages[0].text.find("Set 07 ROCK__ is there."), 0u);
    ASSERT_EQ(Fake().files.trashed.size(), 1u);
    std::vector<std::string> trashed = Fake().files.trashed[0];
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(trashed, (std::vector<std::string>{folder_.File("07ROCK__.CMP"), folder_.File("07ROCK__.LSW"),
                                                 folder_.File("07ROCK__.TM")}));
    EXPECT_TRUE(fs::exists(folder_.File("07SWING_.CMP")));
    EXPECT_TRUE(fs::exists(folder_.File("07ROCK__.TXT")));
    // Only the set's own files: no hidden folder is left behind.
    for (const auto& entry : fs::directory_iterator(folder_.Path())) EXPECT_TRUE(entry.is_regular_file()) << entry.path();
}

TEST_F(KnSetNumberQuestion, NewNumberTakesTheLowestFreeAndCancelWritesNothing) {
    Fake().dialogs.messageAnswers.push_back({1});
    ASSERT_TRUE(SaveSet(folder_.File("07swing.cmp")));
    EXPECT_TRUE(fs::exists(folder_.File("02SWING_.CMP")));
    EXPECT_TRUE(Fake().files.trashed.empty());
    EXPECT_EQ(KnFileSetNumber, 2);

    const auto before = FolderFiles(folder_.Path());
    Fake().dialogs.messageAnswers.push_back({2});
    EXPECT_FALSE(SaveSet(folder_.File("07swing.cmp")));
    EXPECT_EQ(FolderFiles(folder_.Path()), before);
}

TEST_F(KnSetNumberQuestion, AFolderWithEveryNumberTakenIsRefused) {
    for (int n = 1; n <= 20; ++n) WriteFile(folder_.File((n < 10 ? "0" : "") + std::to_string(n) + "X.CMP"), Bytes(1, 0));
    const auto before = FolderFiles(folder_.Path());
    EXPECT_FALSE(SaveSet(folder_.File("swing.cmp")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "No free set number.");
    EXPECT_EQ(FolderFiles(folder_.Path()), before);
}

// A save that fails keeps the old set whole: the trash refusing the old files, or too
// little room for the new set.
TEST_F(KnSetNumberQuestion, AFailedSaveLeavesTheOldSet) {
    const auto before = FolderFiles(folder_.Path());
    Fake().files.trashSucceeds = false;
    Fake().dialogs.messageAnswers.push_back({0});
    EXPECT_FALSE(SaveSet(folder_.File("07rock.cmp")));
    EXPECT_EQ(FolderFiles(folder_.Path()), before);
    for (const auto& entry : fs::directory_iterator(folder_.Path())) EXPECT_TRUE(entry.is_regular_file()) << entry.path();

    Fake().files.trashSucceeds = true;
    Fake().files.freeBytes = 1000;
    Fake().dialogs.messageAnswers.push_back({0});
    EXPECT_FALSE(SaveSet(folder_.File("07rock.cmp")));
    EXPECT_EQ(FolderFiles(folder_.Path()), before);
    EXPECT_TRUE(Fake().files.trashed.size() <= 1u);
}

}  // namespace
}  // namespace qv
