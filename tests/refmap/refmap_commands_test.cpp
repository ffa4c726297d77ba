/*
 * Runs the map commands for saving, loading and merging against real files in a temporary folder,
 * with the dialogs faked. A test first sets the current map, then queues the file choice and any
 * button press, then calls the command, because the command takes its answers from those queues
 * while it runs. The outcome is read from the global map and its counter, the name boxes, the
 * recorded messages and beeps, and the two hooks that the fixture installs.
 */
#include "refmap/refmap_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/paths.h"
#include "frame/settings_store.h"
#include "state/korg_state.h"
#include "refmap_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using refmaptest::Element;
using refmaptest::SetMap;
using K = RefValueKind;

class MapCommands : public ::testing::Test {
protected:
    // The hooks are set after the world is reset. They capture this fixture object, so they may
    // run only while it lives; the next test's SetUp replaces them.
    void SetUp() override {
        refmaptest::ResetRefMapWorld();
        DestinationModel = 5;   // Technics KN5000, "All Devices"
        RefMapLinks.MapReplaced = [this] { ++refills_; };
        RefMapLinks.NameShown = [this](const std::string& name) { tips_.push_back(name); };
    }
    // Queues one accepted file choice, for an open or a save dialog alike. It must come before the
    // command that shows the dialog.
    void Choose(const std::string& path) { Fake().dialogs.fileAnswers.push_back({true, path, 1}); }
    // Buttons are counted from 0, so in the questions here 0 is Yes and 1 is No.
    void Answer(int button) { Fake().dialogs.messageAnswers.push_back({button, false}); }
    std::uintmax_t SizeOf(const std::string& path) { return std::filesystem::file_size(path); }

    testing::TempFolder folder_;
    int refills_ = 0;
    std::vector<std::string> tips_;
};

TEST_F(MapCommands, SaveThenLoadGivesTheSameMapUnderTheFilesName) {
    // The four numbers are minimum, maximum, event count and value sum: 280 over 4 events is an
    // average velocity of 70.
    const std::vector<RefMapElement> map = {Element(5, {{K::Velocity, {40, 100, 4, 280}}}), Element(0x7F00, {{K::Volume, {90, 90, 1, 90}}})};
    SetMap(map);
    RefMapNameBoxes boxes{"Fine: Map", ""};
    const std::string path = folder_.File("FINE_ MAP.RMP");
    // A longer old file is replaced by exactly the new map.
    std::ofstream(path) << std::string(1000, 'x');
    Choose(path);
    Answer(0);   // Yes: replace it
    ASSERT_TRUE(SaveReferenceMap(boxes));
    // The box holds "Fine: Map", and a colon cannot stand in a Windows file name, so the proposal
    // must have replaced it.
    const std::string proposed = Fake().dialogs.fileRequests.back().fileName;
    EXPECT_EQ(proposed.find(':'), std::string::npos) << proposed;
    EXPECT_EQ(GetExtension(proposed), ".RMP") << proposed;
    // 51 bytes of header lines and two elements of 80 bytes; anything more would be left from the
    // 1000 old bytes.
    EXPECT_EQ(SizeOf(path), 51u + 160u);
    EXPECT_EQ(boxes.mapName, "FINE_ MAP");
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "FINE_ MAP");
    EXPECT_EQ(Fake().feedback.beeps, 1);

    // Empties the map in memory, so that what is checked next can only come from the file.
    SetMap({}, "");
    Choose(path);
    RefMapNameBoxes again;
    ASSERT_TRUE(LoadMapFromWindow(0, again));
    EXPECT_EQ(ReferenceMapWindow.mElementCounter, 2);
    EXPECT_EQ(RefMapElements.size(), 3u);   // one spare entry behind the map
    EXPECT_EQ(RefMapElements[0].SoundKey, 5);
    EXPECT_EQ(RefMapElements[1].MinValue[K::Volume], 90);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, path);   // the window's load keeps the full path
    EXPECT_EQ(again.mapName, "FINE_ MAP");
    // The hook has run once in the whole test so far, so the save did not report a replaced map.
    EXPECT_EQ(refills_, 1);
    EXPECT_EQ(tips_.back(), "FINE_ MAP");

    // The File command names the map without folder and extension.
    Choose(path);
    EXPECT_TRUE(LoadReferenceMap());
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "FINE_ MAP");
}

TEST_F(MapCommands, AMapOfAnotherInstrumentLoadsOnlyWhenTheUserAgrees) {
    DestinationModel = 12;
    KorgDeviceName = "i40";
    SetMap({Element(1)}, "mine");
    RefMapNameBoxes boxes{"mine", ""};
    const std::string path = folder_.File("I40.RMP");
    Choose(path);
    ASSERT_TRUE(SaveReferenceMap(boxes));

    KorgDeviceName = "i30";
    // Two elements here against one in the file: the counter alone tells a refused load (2) from a
    // completed one (1).
    SetMap({Element(7), Element(8)}, "mine");
    Choose(path);
    Answer(1);   // No
    RefMapNameBoxes keep{"mine", ""};
    EXPECT_FALSE(LoadMapFromWindow(1, keep));
    EXPECT_EQ(ReferenceMapWindow.mElementCounter, 2);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("(Device = i40)"), std::string::npos);

    Choose(path);
    Answer(0);   // Yes
    EXPECT_TRUE(LoadMapFromWindow(1, keep));
    EXPECT_EQ(ReferenceMapWindow.mElementCounter, 1);

    // With the device it was made for, nobody is asked.
    KorgDeviceName = "i40";
    // No button is queued for this load, and the unchanged message count shows that no question
    // appeared.
    const std::size_t asked = Fake().dialogs.messages.size();
    Choose(path);
    EXPECT_TRUE(LoadMapFromWindow(0, keep));
    EXPECT_EQ(Fake().dialogs.messages.size(), asked);
}

TEST_F(MapCommands, AFileThatIsNoMapChangesNothing) {
    // A map cut inside its last element would otherwise load as a smaller whole map.
    const std::vector<std::uint8_t> two = BuildRefMapImage(ModelNames[DestinationModel], kAllDevices, {Element(7), Element(8)}, 2);
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"junk", "Device = nothing here"},
        {"cut inside an element", std::string(two.begin(), two.end() - 1)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        SetMap({Element(1)}, "mine");
        Fake().dialogs.messages.clear();
        const std::string path = folder_.File("JUNK.RMP");
        // Binary mode keeps line-end bytes as they are on Windows, and truncation matters because
        // both cases write the same file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
        Choose(path);
        RefMapNameBoxes boxes{"mine", ""};
        EXPECT_FALSE(LoadMapFromWindow(0, boxes));
        EXPECT_EQ(ReferenceMapWindow.mElementCounter, 1);
        EXPECT_EQ(RefMapElements[0].SoundKey, 1);
        EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "mine");
        EXPECT_FALSE(Fake().dialogs.messages.empty());
    }
}

TEST_F(MapCommands, MergingNamesBothMapsAndTheLoadAtStartNamesNothingItCannotRead) {
    SetMap({Element(5, {{K::Velocity, {40, 100, 4, 280}}})}, "A");
    RefMapNameBoxes boxes{"A", ""};
    const std::string path = folder_.File("B.RMP");
    Choose(path);
    ASSERT_TRUE(SaveReferenceMap(boxes));
    // Saving renamed the current map and the box after the file, so both are set back to "A"
    // before the merge.
    SetMap({Element(5, {{K::Velocity, {40, 100, 4, 280}}})}, "A");
    boxes.mapName = "A";
    Choose(path);
    ASSERT_TRUE(MergeReferenceMap(boxes));
    EXPECT_EQ(boxes.mapName, "Merged: B & A");
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "A");
    // Four events from the file join the four in memory.
    EXPECT_EQ(RefMapElements[0].EventCount[K::Velocity], 8);

    // The load at start: no dialog, no beep; a missing file leaves no name behind.
    ReferenceMapWindow.mCurrentMapName.clear();
    AutoLoadMapPath = folder_.File("GONE.RMP");
    RefMapNameBoxes start{"A", ""};
    // Mode -1 takes its path from AutoLoadMapPath, so no file choice is queued.
    EXPECT_FALSE(LoadMapFromWindow(-1, start));
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
    const int beeps = Fake().feedback.beeps;
    AutoLoadMapPath = path;
    EXPECT_TRUE(LoadMapFromWindow(-1, start));
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, path);
    EXPECT_EQ(Fake().feedback.beeps, beeps);

    // Choosing the map for the start stores it for the model and leaves the map alone.
    SetMap({}, "current");
    start.mapName = "current";
    Choose(path);
    // Mode 2 returns false although the choice is stored, because no map was loaded.
    EXPECT_FALSE(LoadMapFromWindow(2, start));
    EXPECT_EQ(AutoLoadMapPath, path);
    EXPECT_EQ(GetSetting("RefMaps", "Technics KN5000"), path);
    EXPECT_EQ(start.autoLoadName, "B");
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "current");
}

}  // namespace
}  // namespace qv
