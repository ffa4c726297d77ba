// A level the style editor shows is the level the track plays at its first note, and a level
// set in it is what the track plays at once, what the maker's save keeps and what plays and
// shows after a load in the program started anew: on every destination maker, for each level
// its editor page offers, on the one track it was set on (or on every track the file keeps
// one value for).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/editor_levels.h"
#include "convert/played_style.h"
#include "convert/style_roads.h"
#include "convert/start_levels.h"
#include "editor/track_parameters.h"
#include "midifile/render_params.h"
#include "state/edit_track_table.h"

namespace qv {
namespace {

using namespace roads;

// One level the editor sets: the parameter name, the value written (in the page's unit), the
// value the track then plays and the level it is. A KN800 to KN2000 release is kept with the
// track and plays no level.
struct LevelEdit {
    std::string name;
    int value = 0;
    int plays = 0;
    TrackLevel level = TrackLevel::Volume;
    bool played = true;
};

// Values a format keeps exactly (steps of 8 for the Solton MS 40/50 nibbles, even pans for
// the GEM records), apart from what each track played before.
int NewValue(TrackLevel level) {
    switch (level) {
    case TrackLevel::Volume: return 40;
    case TrackLevel::Expression: return 88;
    case TrackLevel::Pan: return 16;
    case TrackLevel::Reverb: return 96;
    case TrackLevel::Chorus: return 24;
    case TrackLevel::Resonance: return 56;
    case TrackLevel::Brightness: return 72;
    }
    return 0;
}

int PlayedIndex(TrackLevel level);

// Every level the editor page of the model offers: its text boxes and its effect switches,
// which turn the effect the other way than the track plays it.
std::vector<LevelEdit> EditsOffered(std::uint8_t model, const std::array<int, 7>& before) {
    std::vector<LevelEdit> edits;
    for (const EditorLevelBox& box : EditorLevelBoxes(model)) {
        const std::optional<TrackLevel> level = EditorParameterLevel(box.tag);
        if (!level) continue;
        LevelEdit edit{box.tag, NewValue(*level), NewValue(*level), *level};
        // The Kawai CP pianos take their chorus and reverb as one of 16 effect levels.
        if (model == 38 && (*level == TrackLevel::Chorus || *level == TrackLevel::Reverb)) {
            edit.value = 7;
            edit.plays = KawaiCpLevel(7);
        }
        edit.played = std::string(box.tag) != "Release";
        edits.push_back(edit);
    }
    const auto toggle = [&](const char* name, TrackLevel level) {
        const bool on = before[static_cast<std::size_t>(PlayedIndex(level))] > 0;
        edits.push_back({name, on ? 0 : 1, on ? 0 : 30, level});
    };
    if (model <= 5) toggle("Dig. Effect", TrackLevel::Chorus);
    if (model == 37) {
        toggle("Dig. Effect", TrackLevel::Chorus);
        toggle("Reverb", TrackLevel::Reverb);
    }
    return edits;
}

// What a track plays at its first note, by the player's own rendering: the five mixer levels
// of the play file, resonance and brightness as the start levels give them.
using Played = std::map<std::tuple<int, int, int>, std::array<int, 7>>;

int PlayedIndex(TrackLevel level) {
    switch (level) {
    case TrackLevel::Volume: return played::kVolume;
    case TrackLevel::Expression: return played::kExpression;
    case TrackLevel::Pan: return played::kPan;
    case TrackLevel::Reverb: return played::kReverb;
    case TrackLevel::Chorus: return played::kChorus;
    case TrackLevel::Resonance: return 5;
    case TrackLevel::Brightness: return 6;
    }
    return 0;
}

int SlotOf(const std::tuple<int, int, int>& key) { return played::PlayedSlot(key); }

Played TakeLevels() {
    Played levels;
    for (const auto& [key, track] : played::TakePlayed()) {
        std::array<int, 7> values{};
        for (int l = 0; l < played::kLevelCount; ++l) values[static_cast<std::size_t>(l)] = track.levels[static_cast<std::size_t>(l)];
        const auto part = static_cast<std::uint8_t>(std::get<0>(key));
        const auto slot = static_cast<std::uint8_t>(SlotOf(key));
        values[5] = PlayedStartLevel(DestinationModel, part, slot, TrackLevel::Resonance);
        values[6] = PlayedStartLevel(DestinationModel, part, slot, TrackLevel::Brightness);
        levels[key] = values;
    }
    return levels;
}

// The track the user edits: a track of the first main part, not a drum track, that plays.
std::optional<std::tuple<int, int, int>> ChosenTrack(const Played& levels) {
    const int main = MainParts[1];
    for (const auto& [key, values] : levels) {
        if (std::get<0>(key) != main || std::get<1>(key) != 0) continue;
        const int slot = SlotOf(key);
        if (!StyleHeaders.Contains(main, slot) || StyleHeaders(main, slot).TrackType == 0) continue;
        if (DestinationModel != 33 && slot % TracksPerChord < 2) continue;
        if (DestinationModel == 33 && slot < 10) continue;
        return key;
    }
    return std::nullopt;
}

// The tracks a level set on one track reaches, as the file keeps it: a Solton or Ketron style
// one mix per track number for all its parts and chord groups, a GEM WK or Genesys style one
// volume and pan per track position, a Korg i-series style one per track number, a PA-80/60
// style one expression per track of a part, a KN style one volume and digital effect (and on
// the KN5000 one pan) per track of a part for its three chord groups.
bool Reached(const std::tuple<int, int, int>& key, const std::tuple<int, int, int>& chosen, TrackLevel level) {
    if (key == chosen) return true;
    const bool sameTrack = std::get<2>(key) == std::get<2>(chosen);
    const bool samePart = std::get<0>(key) == std::get<0>(chosen);
    const std::uint8_t model = DestinationModel;
    if (model >= 23 && model <= 27) return sameTrack;
    if (((model >= 16 && model <= 19) || model == 11 || model == 12) && (level == TrackLevel::Volume || level == TrackLevel::Pan))
        return sameTrack;
    if (model == 13 && level == TrackLevel::Expression) return sameTrack && samePart;
    if (model <= 5)
        return sameTrack && samePart &&
               (level == TrackLevel::Volume || level == TrackLevel::Chorus || (model == 5 && level == TrackLevel::Pan));
    return false;
}

std::string Name(const std::tuple<int, int, int>& key) { return played::PlayedTrackName(key); }

class EditorLevels : public ::testing::TestWithParam<int>, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }

    bool Convert(std::uint8_t model, const fs::path& style) {
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        return LoadSource({style, std::uint8_t{33}}) && ConvertStyle(SourceModel, DestinationModel);
    }

    std::optional<Played> SaveAndLoad(std::uint8_t model, const std::string& name) {
        const SaveOutcome outcome = SaveConverted(model, folder_.File(name), name);
        if (outcome.result != SaveResult::Saved) {
            ADD_FAILURE() << "not saved" << outcome.said;
            return std::nullopt;
        }
        const std::string saved = CurrentFileName;
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        std::string said;
        if (!LoadSaved(model, saved, said)) {
            ADD_FAILURE() << saved << " is not loaded back" << said;
            return std::nullopt;
        }
        return TakeLevels();
    }

    testing::TempFolder folder_;
};

// The levels the editor shows for every track that plays are those it plays at its first
// note.
void ExpectEditorShowsWhatPlays(const std::string& when) {
    const played::EditorLevelDifferences d = played::CompareEditorLevels(played::TakePlayed(), when);
    EXPECT_GT(d.tracks, 0) << when;
    EXPECT_EQ(d.differ, 0) << when << ": tracks whose levels the editor shows apart from what they play, first "
                           << (d.first.empty() ? std::string() : d.first.front());
}

TEST_P(EditorLevels, ALevelSetInTheEditorPlaysIsSavedAndShowsAfterALoad) {
    const auto model = static_cast<std::uint8_t>(GetParam());
    const fs::path style = TestDataFolder() / "yamaha" / "8Beat.T160.STY";
    if (!fs::is_regular_file(style)) GTEST_SKIP() << "no " << style;
    RegisterMakerModules();
    InitModelNames();
    if (!HasModule(MakerOf(model))) GTEST_SKIP() << "no maker module serves model " << int{model};
    SCOPED_TRACE(ModelNames[model]);

    // The style as converted and saved without an edit, as the load gives it back.
    ASSERT_TRUE(Convert(model, style)) << MessagesShown();
    ExpectEditorShowsWhatPlays("converted");
    const std::optional<Played> unedited = SaveAndLoad(model, "PLAIN");
    ASSERT_TRUE(unedited);
    ExpectEditorShowsWhatPlays("loaded back");

    // The same conversion, each level of the page set on one track through the editor.
    ASSERT_TRUE(Convert(model, style)) << MessagesShown();
    const Played before = TakeLevels();
    const std::optional<std::tuple<int, int, int>> chosen = ChosenTrack(before);
    ASSERT_TRUE(chosen) << "no pitched track plays in the first main part";
    const int part = std::get<0>(*chosen);
    const int slot = SlotOf(*chosen);
    SCOPED_TRACE("edited: " + Name(*chosen));
    GetTrackParameters();
    EditTrackTable(part, slot).Selected = -1;
    const std::vector<LevelEdit> edits = EditsOffered(model, before.at(*chosen));
    ASSERT_FALSE(edits.empty());
    for (const LevelEdit& edit : edits) {
        EXPECT_EQ(WriteEditParameter(edit.name, std::to_string(edit.value)), 1) << edit.name;
        if (edit.played) {
            EXPECT_NE(before.at(*chosen)[static_cast<std::size_t>(PlayedIndex(edit.level))], edit.plays)
                << edit.name << ": the track played the new value already";
        }
    }

    // What the user hears: the new levels on the track (and the tracks the file keeps them
    // for), nothing else changed.
    const auto expect = [&](const Played& after, const Played& baseline, const std::string& when) {
        ASSERT_EQ(after.size(), baseline.size()) << when;
        for (const auto& [key, values] : baseline) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << when << ": " << Name(key) << " plays no more";
            std::array<int, 7> expected = values;
            for (const LevelEdit& edit : edits)
                if (edit.played && Reached(key, *chosen, edit.level))
                    expected[static_cast<std::size_t>(PlayedIndex(edit.level))] = edit.plays;
            // A Roland track plays its one level as its expression, at full volume: the volume
            // stays as it was.
            if (model >= 6 && model <= 10) {
                EXPECT_EQ(found->second[played::kVolume], 127) << when << ": " << Name(key);
            }
            EXPECT_EQ(found->second, expected) << when << ": " << Name(key);
        }
    };
    const Played edited = TakeLevels();
    expect(edited, before, "played after the edit");
    ExpectEditorShowsWhatPlays("after the edit");

    // Saved, loaded back in the program started anew: what the unedited style loads as, with
    // the new levels, and the editor shows them.
    const std::optional<Played> loaded = SaveAndLoad(model, "EDITED");
    ASSERT_TRUE(loaded);
    expect(*loaded, *unedited, "after the load");
    ExpectEditorShowsWhatPlays("after the load");
    GetTrackParameters();
    const EditTrackRecord& r = EditTrackTable(part, slot);
    for (const LevelEdit& edit : edits) {
        const std::int16_t shown = edit.level == TrackLevel::Volume       ? r.Volume
                                   : edit.level == TrackLevel::Expression ? r.Expression
                                   : edit.level == TrackLevel::Pan        ? r.Pan
                                   : edit.level == TrackLevel::Reverb     ? r.Reverb
                                   : edit.level == TrackLevel::Chorus     ? r.Chorus
                                   : edit.level == TrackLevel::Resonance  ? r.Resonance
                                                                          : r.Brightness;
        // The KN1000 and KN2000 composer records keep the release byte at 64: their writer
        // writes it so for every track.
        if (edit.name == "Release" && (model == 1 || model == 2))
            EXPECT_EQ(shown, 64) << "the release the KN1000/KN2000 record keeps";
        else if (edit.name == "Dig. Effect" || (model == 37 && edit.name == "Reverb"))
            EXPECT_EQ(shown > 0, edit.value > 0) << edit.name << " is switched the other way in the editor after the load";
        else
            EXPECT_EQ(shown, edit.value) << edit.name << " in the editor after the load";
    }
}

// One model of each maker and layout family the editor has a page or a record for.
INSTANTIATE_TEST_SUITE_P(EveryMaker, EditorLevels,
                         ::testing::Values(1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 24, 25,
                                           26, 27, 33, 37, 38),
                         [](const ::testing::TestParamInfo<int>& info) { return "model" + std::to_string(info.param); });

}  // namespace
}  // namespace qv
