// The kits of a converted style's drum tracks: the Yamaha styles of the test data, converted
// into every destination, play no SFX kit on a drum track unless the source plays one there,
// and every drum track's kit is one the destination's sound list names.
#include <gtest/gtest.h>

#include "common/strings.h"
#include "convert/style_roads.h"
#include "editor/track_parameters.h"
#include "makers/yamaha/sff_test_support.h"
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
    std::vector<fs::path> files = SharedYamahaStyles();
    if (files.empty()) GTEST_SKIP() << "no Yamaha styles in the test data";
#ifdef QV_SANITIZED_BUILD
    // Under the sanitizers every fifth style is converted: the checks are the same, the run
    // stays within the test time.
    for (std::size_t i = 0, kept = 0; i < files.size(); ++i)
        if (i % 5 == 0) files[kept++] = files[i];
    files.resize((files.size() + 4) / 5);
#endif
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

// A style whose drum track and a sound track reach the conversion without a program change
// of their own: on a Korg or Open Art System destination each plays the sound a program
// change to the standard kit (the first program) would have given it, a sound of the
// destination's list, and names it again when saved and loaded back. (The style's channel
// records send channels 6 and 3 to the drum and chord channels; the set-up selects the
// sounds of those, and the section's own program changes are lost on the way.)
TEST_F(DrumKits, ATrackWithoutAProgramChangePlaysTheDestinationsStandardSound) {
    testing::TempFolder folder;
    const auto style = [](bool mapped) {
        sfftest::SffTrack track;
        track.Head("Plain");
        const int drums = mapped ? 6 : 9;
        const int chords = mapped ? 3 : 11;
        track.Program(0, 9, 0, 127, 0);
        track.Program(0, 11, 0, 0, 0);
        track.Marker(768, "Main A");
        track.Program(768, drums, 0, 127, 0);
        track.Program(768, chords, 0, 0, 0);
        for (int beat = 0; beat < 4; ++beat) track.Note(768 + beat * 192, drums, beat % 2 == 0 ? 36 : 38, 100, 20);
        track.Note(768, chords, 60, 80, 700);
        track.Note(768, chords, 64, 80, 700);
        if (!mapped) return sfftest::SffFile(track, 1536);
        sfftest::CtabFields rhythm;
        rhythm.sourceChannel = 6;
        rhythm.name = "Rhythm2";
        rhythm.destChannel = 9;
        sfftest::CtabFields chord;
        chord.sourceChannel = 3;
        chord.name = "Chord1";
        chord.destChannel = 11;
        return sfftest::SffFile(track, 1536, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(rhythm), sfftest::Ctab(chord)})}));
    };
    const auto write = [&folder](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const std::string plain = write("PLAIN.STY", style(true));
    const std::string named = write("NAMED.STY", style(false));
    // The list line of every slot of main A that plays notes, after a conversion of the file.
    const auto convert = [](std::uint8_t destination, const std::string& path) {
        StartProgram(destination, nullptr);
        std::map<int, std::int32_t> lines;
        if (!LoadSource(SourceFile{path, kSffModel})) {
            ADD_FAILURE() << path << " does not load";
            return lines;
        }
        std::uint8_t s = SourceModel;
        std::uint8_t d = DestinationModel;
        if (!ConvertStyle(s, d)) {
            ADD_FAILURE() << path << " does not convert";
            return lines;
        }
        for (int slot = 0; slot < TracksPerChord * ChordGroups; ++slot)
            if (StyleHeaders.Contains(0, slot) && !Notes(StyleData, 0, slot, slot).empty())
                lines[slot] = FindEditorSound(destination, 0, static_cast<std::uint8_t>(slot));
        return lines;
    };
    for (const std::uint8_t destination : {std::uint8_t{11}, std::uint8_t{12}, std::uint8_t{13}, kOasModel}) {
        SCOPED_TRACE("model " + std::to_string(destination));
        const std::map<int, std::int32_t> given = convert(destination, named);
        const std::map<int, std::int32_t> lines = convert(destination, plain);
        ASSERT_EQ(lines.size(), given.size());
        ASSERT_FALSE(lines.empty());
        bool drums = false;
        for (const auto& [slot, line] : lines) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            drums = drums || IsDrumSlot(destination, 0, slot);
            EXPECT_GE(line, 0);
            EXPECT_EQ(line, given.at(slot));
        }
        EXPECT_TRUE(drums);
        const SaveOutcome saved = SaveConverted(destination, folder.File("out" + std::to_string(destination)), "PLAIN");
        ASSERT_EQ(saved.result, SaveResult::Saved) << saved.said;
        std::string said;
        ASSERT_TRUE(LoadSaved(destination, CurrentFileName, said)) << said;
        for (const auto& [slot, line] : lines)
            EXPECT_EQ(FindEditorSound(destination, 0, static_cast<std::uint8_t>(slot)), line) << "slot " << slot << " loaded back";
    }
}

}  // namespace
}  // namespace qv
