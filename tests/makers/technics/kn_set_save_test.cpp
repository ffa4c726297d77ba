// Saving a KN file set through the module: the files a set gets, its name and set number,
// the old set kept until the new one is written whole, and load -> save -> load -> save
// reaching a fixed point.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "makers/technics/technics_test_support.h"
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
        return MakerFor(DestinationModel).SaveStyle(DestinationModel, "");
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

}  // namespace
}  // namespace qv
