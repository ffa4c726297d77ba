/*
 * Checks the text labels that GetTrackName and GetChordTypeName give for a model number and a slot
 * or group number. Both tests are table driven: a row pairs a model with its expected labels, and
 * a loop asks for these in order and then for the index after the last one, which must give an
 * empty string. The fixture resets the naming state before each test, so no test depends on what
 * another left behind.
 */
#include "convert/track_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming_test_state.h"

namespace qv {
namespace {

class TrackNamesTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetNamingState(); }
};

TEST_F(TrackNamesTest, TrackLabelsPerModel) {
    struct Row {
        int model;
        std::vector<std::string> labels;   // slots from 0; the next slot is empty
    };
    const std::vector<std::string> eight = {"DRUMS", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5", "ACC6"};
    const std::vector<std::string> technics = {"DRUMS", "BASS", "ACP1", "ACP2", "ACP3"};
    const std::vector<std::string> korg = {"DRUMS", "PERC", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"};
    const std::vector<std::string> wersi = {"DRUMS", "DRUM+", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC+"};
    const std::vector<std::string> ketron = {"DRUMS", "DRM2", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"};
    // Models that share a label set share one vector. Rows with an empty list stand for models
    // without track names; for them the loop over the labels does nothing and only the two checks
    // after it count.
    const Row rows[] = {
        {0, {}},
        {1, eight}, {6, eight}, {10, eight}, {14, eight}, {15, eight}, {19, eight}, {23, eight}, {24, eight},
        {2, technics}, {5, technics},
        {11, korg}, {13, korg},
        {20, wersi}, {22, wersi},
        {25, {"DRUMS", "GROOVE", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"}},
        {26, ketron}, {27, ketron},
        {33, {"RHY1", "RHY2", "BASS", "CHD1", "CHD2", "PAD", "PHR1", "PHR2"}},
        {37, {"DRUMS", "PERC", "BASS", "ACC1", "ACCsub", "ACC2", "ACC3", "ACC4"}},
        {38, {"DRUMS", "PERC", "BASS", "ACC1", "ACCsub", "ACC2", "ACC3", "ACC4"}},
        {28, {}}, {32, {}}, {34, {}}, {36, {}}, {39, {}}, {45, {}}, {255, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model));
        const auto model = static_cast<std::uint8_t>(row.model);
        for (std::size_t slot = 0; slot < row.labels.size(); ++slot)
            EXPECT_EQ(GetTrackName(model, static_cast<std::uint8_t>(slot)), row.labels[slot]) << "slot " << slot;
        // The list's size is the first slot past the labels: for model 2 with five labels this is
        // slot 5, for model 28 with none it is slot 0.
        EXPECT_EQ(GetTrackName(model, static_cast<std::uint8_t>(row.labels.size())), "");
        // 255 is the largest slot number a std::uint8_t can hold, so the far end of the range must
        // give an empty name too.
        EXPECT_EQ(GetTrackName(model, 255), "");
    }
}

TEST_F(TrackNamesTest, ChordGroupLabelsPerModel) {
    struct Row {
        int model;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> korg = {"CV1", "CV2", "CV3", "CV4", "CV5", "CV6"};
    const std::vector<std::string> other = {"Maj", "Minor", "7th"};
    // Unlike the track names, chord groups have a fallback: models as different as 0, 45 and 255
    // all answer with the three labels in other.
    const Row rows[] = {
        {11, korg}, {12, korg}, {13, korg},
        {20, {"Maj", "Min", "Ma7", "mi7", "Ma5b", "mi5b", "Sus", "Aug"}},
        {21, {"Mj7", "Ma7", "Sus", "Dim", "mi7", "5b7"}},
        {33, {"Maj (sim.)", "Min (sim.)", "7th (sim.)"}},
        {0, other}, {5, other}, {22, other}, {39, other}, {45, other}, {255, other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model));
        const auto model = static_cast<std::uint8_t>(row.model);
        for (std::size_t group = 0; group < row.labels.size(); ++group)
            EXPECT_EQ(GetChordTypeName(model, static_cast<std::uint8_t>(group)), row.labels[group])
                << "group " << group;
        EXPECT_EQ(GetChordTypeName(model, static_cast<std::uint8_t>(row.labels.size())), "");
    }
}

}  // namespace
}  // namespace qv
