// The kits of a converted style's drum tracks: the Yamaha styles of the test data, converted
// into every destination, play no SFX kit on a drum track unless the source plays one there,
// and every drum track's kit is one the destination's sound list names.
#include <gtest/gtest.h>

#include "common/strings.h"
#include "convert/style_roads.h"
#include "editor/track_parameters.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {
namespace {

using namespace roads;

constexpr std::uint8_t kSffModel = 33;

class DrumKits : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

// Whether a destination slot is a drum track: a Yamaha track by the channel its record sends
// it to (9 or 10), the other models by the track's default type.
bool IsDrumSlot(std::uint8_t model, int part, int slot) {
    if (model == kSffModel) {
        const CasmRecord* record = CasmRecordAt(part, slot);
        return record != nullptr && (record->DestChannel == 8 || record->DestChannel == 9);
    }
    if (TracksPerChord == 0) return false;
    const auto track = static_cast<std::size_t>(slot % TracksPerChord);
    return track < TrackTypeDefaults.size() && TrackTypeDefaults[track] < 2;
}

// Whether a sound-list name is the destination's SFX kit: most lists say so; the KN2000 and
// later number their kits (the SFX kit is the fourteenth), and the Open Art System list
// names its kits by program (a GS SFX kit stays program 56 there).
bool NamesAnSfxKit(std::uint8_t model, const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("SFX") != std::string::npos) return true;
    if (model >= kKn2000 && model <= kKn5000) return TrimBlanks(name) == "Drumkits 14";
    if (model == kOasModel) return TrimBlanks(name) == "XG Kit 56";
    return false;
}

// Whether the source's drum tracks select one of the two SFX kits (bank 126, program 0 or 1).
bool SourcePlaysAnSfxKit() {
    for (int p = 0; p <= ImpHeaders.LastPart(); ++p)
        for (int s = 0; s <= ImpHeaders.LastSlot(); ++s) {
            if (s % ImpTrackStride > 1) continue;
            const TrackHeader& h = ImpHeaders(p, s);
            for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount && i < static_cast<std::int32_t>(ImpEvents.size()); ++i) {
                const MidiEvent& e = ImpEvents[static_cast<std::size_t>(i)];
                if ((e.Status & 0xF0) == 0xC0 && e.Data2 == 126 && e.Data1 <= 1) return true;
            }
        }
    return false;
}

TEST_F(DrumKits, NoDrumTrackOfAConvertedYamahaStylePlaysAnSfxKitItsSourceDoesNotPlay) {
    const std::vector<fs::path> files = SharedYamahaStyles();
    if (files.empty()) GTEST_SKIP() << "no Yamaha styles in the test data";
    StartProgram(kSffModel, nullptr);
    const std::vector<std::uint8_t> destinations = DestinationModels();
    int checked = 0;
    for (const std::uint8_t destination : destinations) {
        for (const fs::path& path : files) {
            SCOPED_TRACE(path.filename().string() + " into model " + std::to_string(destination));
            StartProgram(destination, nullptr);
            std::vector<SourceFile> readable = ReadableAs(path);
            std::erase_if(readable, [](const SourceFile& f) { return f.model != kSffModel; });
            if (readable.empty() || !LoadSource(readable.front())) continue;
            const bool sourceSfx = SourcePlaysAnSfxKit();
            std::uint8_t s = SourceModel;
            std::uint8_t d = DestinationModel;
            AutoVari = kFalse;
            ASSERT_TRUE(ConvertStyle(s, d));
            int wrong = 0;
            for (int p = 0; p < DestinationPartCount; ++p) {
                for (int slot = 0; slot < TracksPerChord * ChordGroups; ++slot) {
                    if (!StyleHeaders.Contains(p, slot) || !IsDrumSlot(destination, p, slot)) continue;
                    if (Notes(StyleData, p, slot, slot).empty()) continue;
                    ++checked;
                    const TrackHeader& h = StyleHeaders(p, slot);
                    const std::int32_t line = FindEditorSound(destination, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot));
                    const std::string name = line >= 0 && static_cast<std::size_t>(line) < SoundList.size()
                                                 ? SoundList[static_cast<std::size_t>(line)]
                                                 : std::string();
                    if ((name.empty() || (!sourceSfx && NamesAnSfxKit(destination, SoundLineName(name)))) && wrong++ < 3)
                        ADD_FAILURE() << "part " << p << ", slot " << slot << ": sound " << h.Sound << " bank "
                                      << h.BankSelectMsb << "/" << h.BankSelectLsb << " is "
                                      << (name.empty() ? std::string("not in the sound list") : "\"" + name + "\"");
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qv
