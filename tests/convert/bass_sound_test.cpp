// The sound of a converted style's bass track: the Yamaha styles of the test data play no
// guitar on the bass track of a destination numbered by the GS sounds (Korg i, Solton), and
// those whose bass plays a GS bass keep a bass of the model's list in the KN destinations.
#include <gtest/gtest.h>

#include "common/strings.h"
#include "convert/style_roads.h"
#include "makers/technics/technics.h"
#include "state/yamaha_state.h"

namespace qv {
namespace {

using namespace roads;

class BassSound : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

// The slot of the destination's bass track in chord group 0, or -1.
int BassSlot(std::uint8_t model) {
    for (int t = 0; t < TracksPerChord; ++t)
        if (TrimBlanks(GetTrackName(model, static_cast<std::uint8_t>(t))) == "BASS") return t;
    return -1;
}

// The sound list group that holds a KN track's sound (bank x 256 + program), "" when none.
std::string KnGroupOf(const TrackHeader& h) {
    const std::int32_t line = FindTechnicsSoundIndex((h.BankSelectMsb / 16) * 256 + (h.Sound & 255));
    for (std::size_t g = 0; line >= 0 && g + 1 < SoundGroupStarts.size() && g < SoundGroupNames.size(); ++g)
        if (line >= SoundGroupStarts[g] && line < SoundGroupStarts[g + 1]) return SoundGroupNames[g];
    return {};
}

// On the KN keyboards a converted bass track that plays a GS bass (programs 32 to 39, as the
// bass track reads in a destination numbered by the GS sounds) plays a sound of the KN sound
// list's bass group: neither sound 0 (a piano) nor a guitar or string sound.
TEST_F(BassSound, TheBassTrackOfEveryYamahaStylePlaysAKnBass) {
    const std::vector<fs::path> files = SharedYamahaStyles();
    if (files.empty()) GTEST_SKIP() << "no Yamaha styles in the test data";
    int checked = 0;
    for (const fs::path& path : files) {
        // The styles whose bass track plays a GS bass in every part.
        constexpr std::uint8_t kGsNumbered = 24;
        StartProgram(kGsNumbered, nullptr);
        std::vector<SourceFile> readable = ReadableAs(path);
        if (readable.empty() || !LoadSource(readable.front())) continue;
        std::uint8_t s = SourceModel;
        std::uint8_t d = DestinationModel;
        AutoVari = kFalse;
        ASSERT_TRUE(ConvertStyle(s, d));
        bool gsBass = false;
        const int gsSlot = BassSlot(kGsNumbered);
        ASSERT_GE(gsSlot, 0);
        for (int p = 0; p < DestinationPartCount; ++p) {
            if (!StyleHeaders.Contains(p, gsSlot) || Notes(StyleData, p, gsSlot, gsSlot).empty()) continue;
            const std::int32_t program = StyleHeaders(p, gsSlot).Sound & 127;
            gsBass = program >= 32 && program <= 39;
            if (!gsBass) break;
        }
        if (!gsBass) continue;
        for (const std::uint8_t destination : {kKn1000, kKn2000, kKn3000, kKn5000}) {
            SCOPED_TRACE(path.filename().string() + " into model " + std::to_string(destination));
            StartProgram(destination, nullptr);
            readable = ReadableAs(path);
            if (readable.empty() || !LoadSource(readable.front())) continue;
            s = SourceModel;
            d = DestinationModel;
            ASSERT_TRUE(ConvertStyle(s, d));
            const int bass = BassSlot(destination);
            ASSERT_GE(bass, 0);
            int wrong = 0;
            for (int p = 0; p < DestinationPartCount; ++p) {
                if (!StyleHeaders.Contains(p, bass) || Notes(StyleData, p, bass, bass).empty()) continue;
                const TrackHeader& h = StyleHeaders(p, bass);
                ++checked;
                if (KnGroupOf(h) != "Bass" && wrong++ == 0)
                    ADD_FAILURE() << "part " << p << ": the bass plays " << h.Sound << " bank " << h.BankSelectMsb / 16
                                  << " (" << KnGroupOf(h) << ")";
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// In a destination that numbers the GS sounds (Korg i, Solton), a converted bass track plays
// no guitar: a style's set-up block may set the other channels' sounds inside the bass track,
// and those program changes do not choose the bass notes' sound.
TEST_F(BassSound, TheBassTrackOfEveryYamahaStylePlaysABass) {
    const std::vector<fs::path> files = SharedYamahaStyles();
    if (files.empty()) GTEST_SKIP() << "no Yamaha styles in the test data";
    int checked = 0;
    for (const std::uint8_t destination : {std::uint8_t{11}, std::uint8_t{24}}) {
        for (const fs::path& path : files) {
            SCOPED_TRACE(path.filename().string() + " into model " + std::to_string(destination));
            StartProgram(destination, nullptr);
            const std::vector<SourceFile> readable = ReadableAs(path);
            if (readable.empty() || !LoadSource(readable.front())) continue;
            std::uint8_t s = SourceModel;
            std::uint8_t d = DestinationModel;
            if (MakerOf(destination) == MakerId::Solton) AutoVari = kFalse;
            ASSERT_TRUE(ConvertStyle(s, d));
            const int bass = BassSlot(destination);
            ASSERT_GE(bass, 0);
            for (int p = 0; p < DestinationPartCount; ++p) {
                if (!StyleHeaders.Contains(p, bass) || Notes(StyleData, p, bass, bass).empty()) continue;
                const std::int32_t program = StyleHeaders(p, bass).Sound & 127;
                EXPECT_FALSE(program >= 24 && program <= 31) << "part " << p << ": the bass plays guitar " << program;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qv
