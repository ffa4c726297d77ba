// Every road a user's style takes through the program, on the real Yamaha styles of the
// shared test data and every destination model the program registers: the style is
// imported, converted into the destination, saved with the destination maker's save and
// loaded back with that maker's own load (File > Load), and what comes back must be the
// style that was saved, part by part, chord group by chord group, track by track. Then the
// saved file is imported as a source and converted back into Yamaha (two and four mains):
// every note of a source part sounds in the result, and the result plays no note the source
// part did not play. A maker that registers later joins with no change here.
//
// Where a destination's file format cannot hold what the style model holds, the save does
// what its maker's format forces; each such normalisation is one row of kNormalisations,
// with its reason, and nothing else may differ. The test prints, per destination, how many
// styles came back identical, how many only through the listed normalisations (by which
// rule), how many failed and how many were refused as too big for the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <tuple>

#include "convert/style_roads.h"
#include "model/note_reshape.h"

namespace qv {
namespace {

using namespace roads;

// ---- What a style in memory holds, as the comparison sees it.

// One event: tick, kind and values. Channel messages are compared without their channel:
// the channel a track plays on is the maker's choice of layout.
using Item = std::tuple<std::int32_t, int, int, int, int>;
enum Kind { kNote = 0, kProgram = 1, kController = 2, kPitchBend = 3, kOther = 4 };

// The header values of a track that a keyboard plays it with.
enum Setting {
    kSound, kBankMsb, kBankLsb, kVolume, kExpression, kPan, kReverb, kChorus, kResonance, kBrightness, kLength,
    kSettingCount
};
constexpr const char* kSettingNames[kSettingCount] = {"sound", "bank MSB", "bank LSB", "volume", "expression", "pan",
                                                      "reverb", "chorus", "resonance", "brightness", "length"};

// The controllers whose value at tick 0 is the track's start setting.
constexpr std::pair<int, Setting> kStartControllers[] = {{7, kVolume},   {11, kExpression}, {10, kPan},
                                                         {91, kReverb},  {93, kChorus},     {71, kResonance},
                                                         {74, kBrightness}};

struct TrackView {
    std::array<std::int32_t, kSettingCount> settings{};
    std::vector<Item> items;   // sorted
    bool operator==(const TrackView&) const = default;
};

// (part, slot) -> the track; slot = chord group x TracksPerChord + track. Only tracks that
// hold events: an empty track plays nothing, whatever its header says.
using Tracks = std::map<std::pair<int, int>, TrackView>;

struct StyleView {
    std::string name;
    std::int32_t tempo = 0;
    Tracks tracks;
    bool operator==(const StyleView&) const = default;
};

StyleView TakeStyle() {
    StyleView view;
    view.name = StyleName;
    view.tempo = DestinationTempo;
    const int slots = ChordGroups * TracksPerChord;
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < slots; ++slot) {
            if (!StyleData.HasHeader(part, slot)) continue;
            const TrackHeader& h = StyleData.Header(part, slot);
            if (h.EventCount <= 1 || h.FirstEvent < 0) continue;
            TrackView track;
            track.settings = {h.Sound,  h.BankSelectMsb, h.BankSelectLsb, h.Volume,    h.Expression, h.Pan,
                              h.Reverb, h.Chorus,        h.Resonance,     h.Brightness, h.LengthTicks};
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= StyleData.events.size()) break;
                const MidiEvent& e = StyleData.events[at];
                if (IsEndMarker(e) || e.Status == 0xF8 || e.Status == kDisabledNoteStatus) continue;
                switch (e.Status >> 4) {
                    case 0x9: track.items.emplace_back(e.Time, kNote, e.Data1, e.Data2, NoteLength(e)); break;
                    case 0xC: track.items.emplace_back(e.Time, kProgram, e.Data1, e.Data2, e.LengthLow); break;
                    case 0xB: track.items.emplace_back(e.Time, kController, e.Data1, e.Data2, 0); break;
                    case 0xE: track.items.emplace_back(e.Time, kPitchBend, e.Data1, e.Data2, 0); break;
                    default: track.items.emplace_back(e.Time, kOther, e.Status, e.Data1, e.Data2); break;
                }
            }
            // A controller or program change at tick 0 and the header value say the same: the
            // value the track starts with (the last of them, in the track's order).
            std::erase_if(track.items, [&track](const Item& item) {
                if (std::get<0>(item) != 0) return false;
                if (std::get<1>(item) == kProgram) {
                    track.settings[kSound] = std::get<2>(item);
                    track.settings[kBankMsb] = std::get<3>(item);
                    track.settings[kBankLsb] = std::get<4>(item);
                    return true;
                }
                if (std::get<1>(item) != kController) return false;
                for (const auto& [number, setting] : kStartControllers)
                    if (std::get<2>(item) == number) {
                        track.settings[setting] = std::get<3>(item);
                        return true;
                    }
                return false;
            });
            if (track.items.empty()) continue;
            std::sort(track.items.begin(), track.items.end());
            view.tracks[{part, slot}] = std::move(track);
        }
    }
    return view;
}

std::string ItemText(const Item& item) {
    static const char* const kinds[] = {"note", "program", "controller", "pitch bend", "other"};
    std::ostringstream out;
    out << "tick " << std::get<0>(item) << " " << kinds[std::get<1>(item)] << " " << std::get<2>(item) << " "
        << std::get<3>(item) << " " << std::get<4>(item);
    return out.str();
}

std::string TrackText(const std::pair<int, int>& key) {
    const int group = key.second / std::max<int>(TracksPerChord, 1);
    static const char* const groups[] = {"major", "minor", "seventh"};
    return "part " + std::to_string(key.first) + " " + (group < 3 ? groups[group] : "group ?") + " track " +
           std::to_string(key.second % std::max<int>(TracksPerChord, 1));
}

// The differences between the style saved and the style loaded back, at most `limit` lines.
std::vector<std::string> Differences(const StyleView& saved, const StyleView& loaded, std::size_t limit = 12) {
    std::vector<std::string> lines;
    auto say = [&](const std::string& line) {
        if (lines.size() < limit) lines.push_back(line);
    };
    if (saved.name != loaded.name) say("name '" + saved.name + "' comes back as '" + loaded.name + "'");
    if (saved.tempo != loaded.tempo)
        say("tempo " + std::to_string(saved.tempo) + " comes back as " + std::to_string(loaded.tempo));
    for (const auto& [key, track] : saved.tracks) {
        const auto found = loaded.tracks.find(key);
        if (found == loaded.tracks.end()) {
            say(TrackText(key) + " (" + std::to_string(track.items.size()) + " events) comes back empty");
            continue;
        }
        for (int s = 0; s < kSettingCount; ++s)
            if (track.settings[s] != found->second.settings[s])
                say(TrackText(key) + ": " + kSettingNames[s] + " " + std::to_string(track.settings[s]) +
                    " comes back as " + std::to_string(found->second.settings[s]));
        std::vector<Item> lost, gained;
        std::set_difference(track.items.begin(), track.items.end(), found->second.items.begin(),
                            found->second.items.end(), std::back_inserter(lost));
        std::set_difference(found->second.items.begin(), found->second.items.end(), track.items.begin(),
                            track.items.end(), std::back_inserter(gained));
        if (!lost.empty() || !gained.empty())
            say(TrackText(key) + ": " + std::to_string(lost.size()) + " of " + std::to_string(track.items.size()) +
                " events lost, " + std::to_string(gained.size()) + " gained" +
                (lost.empty() ? std::string() : "; first lost: " + ItemText(lost.front())) +
                (gained.empty() ? std::string() : "; first gained: " + ItemText(gained.front())));
    }
    for (const auto& [key, track] : loaded.tracks)
        if (!saved.tracks.count(key))
            say(TrackText(key) + " comes back with " + std::to_string(track.items.size()) + " events it did not have");
    return lines;
}

// ---- What a destination's file format forces: one row per maker and rule, with its
// reason. A row applies to the style as saved, turning it into what the format can hold;
// `models` empty: every model of the maker.
struct Normalisation {
    MakerId maker;
    std::vector<std::uint8_t> models;
    const char* name;
    const char* reason;
    std::function<void(StyleView&)> apply;
};

// Building blocks of the rows.
// The name in a fixed field of `width` characters, padded with blanks.
[[maybe_unused]] void PadName(StyleView& view, std::size_t width) {
    if (view.name.size() < width) view.name.resize(width, ' ');
}
// Every event time on a grid of `grid` ticks (rounded down), note lengths unchanged.
[[maybe_unused]] void TimesOnGrid(StyleView& view, int grid) {
    for (auto& [key, track] : view.tracks) {
        for (Item& item : track.items) std::get<0>(item) -= std::get<0>(item) % grid;
        std::sort(track.items.begin(), track.items.end());
    }
}

const std::vector<Normalisation>& Normalisations() {
    static const std::vector<Normalisation> rows = {
        // (each maker's rows follow here, one block per maker)
    };
    return rows;
}

bool Applies(const Normalisation& n, std::uint8_t model) {
    return n.maker == MakerOf(model) &&
           (n.models.empty() || std::find(n.models.begin(), n.models.end(), model) != n.models.end());
}

// ---- The way back: the result of converting a saved file into Yamaha plays no note that
// its source part did not play, chord group by chord group. A track shorter than its part
// repeats (the keyboard loops it), and a destination part longer than its source repeats
// the source; so a result note is one the source plays when some track of the source's
// group starts a note at that time within the track's length, and a group of the result
// starts at most as many notes as the source's tracks start over the result's length.
struct SourceTrackNotes {
    std::int32_t length = 1;
    std::set<std::int32_t> times;   // within the length
    int count = 0;
};

std::vector<SourceTrackNotes> SourceGroupTracks(std::uint8_t from, int group) {
    std::vector<SourceTrackNotes> tracks;
    for (int slot = group * ImpTrackStride; slot < (group + 1) * ImpTrackStride; ++slot) {
        if (!ImpData.HasHeader(from, slot)) continue;
        SourceTrackNotes track;
        track.length = std::max<std::int32_t>(ImpData.Header(from, slot).LengthTicks, 1);
        for (const Note& n : Notes(ImpData, from, slot, slot)) {
            track.times.insert(n.time % track.length);
            ++track.count;
        }
        if (track.count > 0) tracks.push_back(std::move(track));
    }
    return tracks;
}

// The notes of a result part that its source part does not play.
int NotesAdded(int part, std::uint8_t from) {
    std::int32_t resultLength = 1;
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot)
        if (StyleData.HasHeader(part, slot)) resultLength = std::max(resultLength, StyleData.Header(part, slot).LengthTicks);
    // Where the source's chord groups are not the major, minor and seventh ones (Korg chord
    // variations, Pegasus2 chord types), the converter may build a chord of the result from
    // any of them.
    const bool common = KeptChordGroups() > 1 || ImpChordGroups <= 1 || IsCommonChordGroup(SourceModel, 1);
    int added = 0;
    for (int group = 0; group < KeptChordGroups(); ++group) {
        std::vector<std::vector<SourceTrackNotes>> sources;
        if (common) {
            // A group the source leaves empty is built from its major group.
            std::vector<SourceTrackNotes> own = SourceGroupTracks(from, group < ImpChordGroups ? group : 0);
            sources.push_back(own.empty() ? SourceGroupTracks(from, 0) : std::move(own));
        } else {
            for (int g = 0; g < std::max<int>(ImpChordGroups, 1); ++g) sources.push_back(SourceGroupTracks(from, g));
        }
        int most = 0;
        for (const auto& tracks : sources) {
            int count = 0;
            for (const SourceTrackNotes& t : tracks) count += t.count * ((resultLength + t.length - 1) / t.length);
            most = std::max(most, count);
        }
        const std::vector<Note> result = GroupNotes(StyleData, part, group);
        int unexplained = 0;
        for (const Note& n : result) {
            const bool played = std::any_of(sources.begin(), sources.end(), [&](const auto& tracks) {
                return std::any_of(tracks.begin(), tracks.end(), [&](const SourceTrackNotes& t) {
                    // Where the converter folds two tracks into one that plays both sounds,
                    // two program changes never share a tick: the events at the second one
                    // move up to 4 ticks later, toward the next event.
                    for (std::int32_t moved = 0; moved <= 4; ++moved)
                        if (t.times.count(((n.time - moved) % t.length + t.length) % t.length) > 0) return true;
                    return false;
                });
            });
            if (!played) ++unexplained;
        }
        added += std::max(unexplained, static_cast<int>(result.size()) - most);
    }
    return added;
}

// How many failures the running test has recorded so far.
int FailuresSoFar() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++failures;
    return failures;
}

constexpr std::uint8_t kYamahaModel = 33;

// The saved file imported as a source and converted into each Yamaha layout.
void ConvertHome(const SourceFile& saved) {
    for (const LayoutSetting& layout : kLayouts) {
        if (layout.maker != MakerId::Yamaha) continue;
        SCOPED_TRACE(std::string("back into Yamaha, ") + layout.what);
        StartProgram(kYamahaModel, &layout);
        if (!LoadSource(saved)) {
            ADD_FAILURE() << saved.path << " is not read as a source";
            continue;
        }
        const std::uintmax_t logSize = LogSize();
        const bool converted = ConvertStyle(SourceModel, DestinationModel);
        ConversionLog = LogSince(logSize);
        if (!converted) {
            ADD_FAILURE() << "the conversion fails" << MessagesShown() << "\n" << ConversionLog;
            continue;
        }
        CheckConvertedStyle(saved.model);
        const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
        for (int p = 0; p < parts; ++p) {
            const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
            if (from == kUnusedPart) continue;
            EXPECT_EQ(NotesAdded(p, from), 0) << "destination part " << p << " from source part " << int{from}
                                              << " plays notes its source part does not";
        }
    }
}

struct Tally {
    int styles = 0, identical = 0, normalised = 0, failed = 0, refused = 0, wayBackFailed = 0;
    std::map<std::string, int> byRule;
};

class StyleRoads : public ::testing::TestWithParam<MakerId> {
protected:
    void SetUp() override {
        if (const char* old = getenv("QV_DATA_DIR")) oldDataDir_ = old;
        setenv("QV_DATA_DIR", DataFolder().c_str(), 1);
    }
    void TearDown() override {
        ResetFrameHooks();
        ResetMakerRegistry();
        if (oldDataDir_) setenv("QV_DATA_DIR", oldDataDir_->c_str(), 1);
        else unsetenv("QV_DATA_DIR");
    }
    std::optional<std::string> oldDataDir_;
};

// The Yamaha styles of the shared test data.
std::vector<SourceFile> YamahaStyles() {
    std::vector<SourceFile> files = SourceFiles();
    std::erase_if(files, [](const SourceFile& f) {
        return f.model != kYamahaModel || f.path.parent_path().filename() != "yamaha";
    });
    return files;
}

TEST_P(StyleRoads, DISABLED_EveryYamahaStyleArrivesSavesLoadsBackAndComesHome) {
    RegisterMakerModules();
    InitModelNames();
    if (!HasModule(GetParam())) GTEST_SKIP() << "the maker has no module";
    const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
    std::vector<std::uint8_t> destinations;
    for (std::uint8_t d : DestinationModels())
        if (MakerOf(d) == GetParam() && !NotYet(MakerStep::ConvertInto, d)) destinations.push_back(d);
    if (destinations.empty()) GTEST_SKIP() << "the maker takes no conversion";

    testing::TempFolder folder;
    int saves = 0;
    for (const std::uint8_t destination : destinations) {
        std::vector<const LayoutSetting*> layouts;
        for (const LayoutSetting& l : kLayouts)
            if (l.maker == MakerOf(destination)) layouts.push_back(&l);
        if (layouts.empty()) layouts.push_back(nullptr);
        for (const LayoutSetting* layout : layouts) {
            const std::string what = "model " + std::to_string(destination) + " (" + ModelNames[destination] +
                                     (layout != nullptr ? std::string(", ") + layout->what : "") + ")";
            Tally tally;
            for (const SourceFile& style : styles) {
                SCOPED_TRACE(style.path.filename().string() + " into " + what);
                ++tally.styles;
                StartProgram(destination, layout);
                ASSERT_TRUE(LoadSource(style)) << "the style is not read";
                const std::uintmax_t logSize = LogSize();
                if (!ConvertStyle(SourceModel, DestinationModel)) {
                    ADD_FAILURE() << "the conversion fails" << MessagesShown() << "\n" << LogSince(logSize);
                    ++tally.failed;
                    continue;
                }
                const StyleView converted = TakeStyle();
                const std::string saveFolder = folder.File("S" + std::to_string(saves++));
                const SaveOutcome outcome = SaveConverted(destination, saveFolder, "C" + std::to_string(saves));
                if (outcome.result == SaveResult::RefusedForSize) {
                    ++tally.refused;
                    continue;
                }
                if (outcome.result == SaveResult::Failed) {
                    ADD_FAILURE() << "the converted style is not saved" << outcome.said;
                    ++tally.failed;
                    continue;
                }
                const std::string savedPath = CurrentFileName;
                std::string said;
                if (!LoadSaved(destination, savedPath, said)) {
                    ADD_FAILURE() << savedPath << " is not loaded back" << said;
                    ++tally.failed;
                    continue;
                }
                const StyleView loaded = TakeStyle();
                if (loaded == converted) {
                    ++tally.identical;
                } else {
                    StyleView expected = converted;
                    std::vector<std::string> used;
                    for (const Normalisation& n : Normalisations()) {
                        if (!Applies(n, destination)) continue;
                        const StyleView before = expected;
                        n.apply(expected);
                        if (!(before == expected)) used.push_back(n.name);
                    }
                    if (loaded == expected) {
                        ++tally.normalised;
                        for (const std::string& rule : used) ++tally.byRule[rule];
                    } else {
                        ++tally.failed;
                        std::string text;
                        for (const std::string& line : Differences(expected, loaded)) text += "\n  " + line;
                        ADD_FAILURE() << savedPath << " loads back to another style:" << text;
                    }
                }
                if (NotYet(MakerStep::ImportStyle, destination)) continue;
                const std::vector<SourceFile> asSource = SavedAsSource(destination, savedPath);
                if (asSource.empty()) {
                    ADD_FAILURE() << savedPath << " is read as a source by no model of its maker";
                    ++tally.wayBackFailed;
                    continue;
                }
                const int failuresBefore = FailuresSoFar();
                ConvertHome(asSource.front());
                if (FailuresSoFar() > failuresBefore) ++tally.wayBackFailed;
            }
            std::cout << "[ roads    ] " << what << ": styles " << tally.styles << ", identical " << tally.identical
                      << ", normalised " << tally.normalised;
            for (const auto& [rule, count] : tally.byRule) std::cout << " (" << rule << ": " << count << ")";
            std::cout << ", failed " << tally.failed << ", refused as too big " << tally.refused
                      << ", failed on the way back " << tally.wayBackFailed << "\n";
        }
    }
}

std::string MakerName(const ::testing::TestParamInfo<MakerId>& info) {
    static const char* const names[] = {"None", "Technics", "Roland", "Korg", "Gem", "Wersi", "Solton", "Yamaha", "Kawai"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Makers, StyleRoads,
                         ::testing::Values(MakerId::Yamaha, MakerId::Kawai, MakerId::Roland, MakerId::Korg,
                                           MakerId::Solton, MakerId::Technics, MakerId::Gem, MakerId::Wersi),
                         MakerName);

}  // namespace
}  // namespace qv
