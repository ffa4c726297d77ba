// A save with the "auto_vari" option on, for every maker that applies it: the parts it made
// different are told in a message box that names every changed part and track and the error
// log, and the style in memory afterwards holds what a load of the written file gives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "convert/track_names.h"
#include "makers/gem/gem_test_support.h"
#include "makers/kawai/kawai_test_support.h"
#include "makers/roland/roland_test_support.h"
#include "makers/save_flow_rows.h"
#include "makers/solton/solton_test_support.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "support/held_tracks.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing::Holdings;
using testing::HeldTracks;

struct AutoVariRow {
    const char* name;
    std::function<void()> setUp;   // the destination and its empty style
    // Puts one chord group's music into a part: a note in each track of the group, the same
    // for every part it is given to.
    std::function<void(std::uint8_t part)> fill;
    std::uint8_t first, second;    // two parts of one family
    const char* file;              // answered in the save dialog (a folder's BANK.BNK for a bank)
    std::function<bool()> save;
    std::function<bool(const std::string& path)> load;   // the written file into the destination
};

std::vector<AutoVariRow> Rows() {
    // The sounds of the tracks from slot 1 on: brass ranks highest for removal.
    static const std::uint8_t kSounds[] = {0, 0, 48, 61, 24, 33, 0, 52};
    const auto notes = [](std::uint8_t slot) {
        return static_cast<std::uint8_t>(slot == 0 ? 36 : 50 + slot);
    };
    const auto kawai = [=](std::uint8_t model) {
        return AutoVariRow{
            model == kKawaiCpModel ? "Kawai CP" : "Kawai Z1000",
            [model] { kawaitest::SetUpDestination(model); },
            [=](std::uint8_t part) {
                for (std::uint8_t t = 0; t < TracksPerChord; ++t) {
                    kawaitest::PutTrack(part, 0, t, {{0, 0x90, notes(t), 100, 96}, {384, 0x90, notes(t), 90, 96}});
                    StyleHeaders(part, t).Sound = kSounds[t];
                }
            },
            0, 1,
            model == kKawaiCpModel ? "TWINS.E51" : "TWINS.AL2",
            SaveKawaiStyle,
            [model](const std::string& path) { return kawaitest::LoadImage(kawaitest::ReadFile(path), model); }};
    };
    const auto solton = [=](std::uint8_t model, const char* name) {
        return AutoVariRow{
            name,
            [model] { soltontest::SetUpDestination(model); },
            [=](std::uint8_t part) {
                for (std::uint8_t t = 0; t < TracksPerChord; ++t) {
                    soltontest::PutTrack(part, 0, t, {{0, 0x90, notes(t), 100, 96}, {384, 0x90, notes(t), 90, 96}});
                    StyleHeaders(part, t).Sound = kSounds[t];
                }
            },
            0, 1, "TWINS.PAT", SaveSoltonStyle,
            [model](const std::string& path) { return soltontest::LoadImage(soltontest::ReadFile(path), model); }};
    };
    const auto gem = [=](std::uint8_t model, const char* name, const char* file) {
        return AutoVariRow{
            name,
            [model] { gemtest::SetUpDestination(model); },
            [=](std::uint8_t part) {
                for (std::uint8_t t = 0; t < TracksPerChord; ++t) {
                    gemtest::PutTrack(part, 0, t, {{0, 0x90, notes(t), 100, 96}, {384, 0x90, notes(t), 90, 96}});
                    StyleHeaders(part, t).Sound = kSounds[t];
                }
            },
            0, 1, file, SaveGemStyle,
            [model](const std::string& path) {
                SourceModel = model;
                return LoadGemStyleFile(model == kGemWk2Model ? path : GetFolder(path));
            }};
    };
    return {
        kawai(kKawaiZ1000Model),
        kawai(kKawaiCpModel),
        solton(kSoltonMs50Model, "Solton MS50"),
        solton(kKetronX1Model, "Ketron X1"),
        gem(kGemWk2Model, "GEM WK2", "TWINS.U01"),
        gem(kGemWk8Model, "GEM WK8 bank", "ROCK/BANK.BNK"),
        // The Roland save varies an Original Basic part equal to its Advanced one itself.
        AutoVariRow{"Roland G-800",
                    [] { rolandtest::SetUpDestination(kRolandG800Model); },
                    [=](std::uint8_t part) {
                        for (std::uint8_t t = 0; t < 8; ++t)
                            rolandtest::PutTrack(part, t, {{0, 0x90, notes(t), 100, 96}, {240, 0x90, notes(t), 90, 96}});
                    },
                    2, 3, "TWINS.STL",
                    [] {
                        std::string extension = ".STL";
                        return SaveRolandStyle(extension);
                    },
                    [](const std::string& path) { return rolandtest::LoadImage(rolandtest::ReadFile(path), kRolandG800Model, GetFolder(path) + "/LOADED"); }},
    };
}

class AutoVariSave : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", home_.Path().c_str(), 1); }
    void TearDown() override {
        AutoVari = kFalse;
        unsetenv("XDG_DATA_HOME");
    }
    testing::TempFolder home_;
};

// The box comes once, after the save, and names the file, every part that lost a track with
// the part it equalled and the track it lost, and the path of the error log. What stays in
// memory is what the file holds: the emptied tracks are empty after the save and after a load
// of the file alike, and every other track holds what it held.
TEST_F(AutoVariSave, EveryMakerTellsTheChangedPartsInABoxAndKeepsThemInMemory) {
    for (const AutoVariRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        testing::TempFolder folder;
        row.setUp();
        row.fill(row.first);
        row.fill(row.second);
        AutoVari = kTrue;
        LongFileNames = 0;
        const Holdings before = HeldTracks();
        Fake().dialogs.messages.clear();

        const std::string path = folder.Path() + "/" + row.file;
        AnswerFileDialog(path);
        ASSERT_TRUE(row.save());
        const Holdings after = HeldTracks();

        // The tracks the save emptied in memory.
        std::vector<std::pair<int, int>> emptied;
        for (std::size_t p = 0; p < before.size(); ++p)
            for (std::size_t t = 0; t < before[p].size(); ++t)
                if (before[p][t] && !after[p][t]) emptied.emplace_back(static_cast<int>(p), static_cast<int>(t));
        ASSERT_FALSE(emptied.empty()) << "the save made no equal part different in memory";

        std::vector<std::string> boxes;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find("Automatic Variations") != std::string::npos) boxes.push_back(m.text);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& box = boxes[0];
        EXPECT_NE(box.find(CurrentFileName), std::string::npos) << box;
        EXPECT_NE(box.find("The error log lists these changes: " + ErrorLogPath()), std::string::npos) << box;
        for (const auto& [p, t] : emptied) {
            const std::string lead = "\r\n" + GetPartName(DestinationModel, static_cast<std::uint8_t>(p)) + " (same as ";
            const std::size_t at = box.find(lead);
            ASSERT_NE(at, std::string::npos) << "part " << p << " untold: " << box;
            const std::string line = box.substr(at + 2, box.find("\r\n", at + 2) - at - 2);
            EXPECT_NE(line.find(GetTrackName(DestinationModel, static_cast<std::uint8_t>(t % TracksPerChord))), std::string::npos)
                << "track " << t << " of part " << p << " untold: " << line;
        }

        // A load of the written file gives the style in memory.
        ASSERT_TRUE(row.load(path));
        EXPECT_EQ(HeldTracks(), after);
    }
}

}  // namespace
}  // namespace qv
