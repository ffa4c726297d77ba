// Technics track sorting: a sound keeps one track across the composers of a bank.
#include <array>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "convert/track_lookup.h"
#include "editor/track_parameters.h"
#include "midifile/render_params.h"
#include "state/edit_track_table.h"
#include "makers/technics/kn_sort.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnSort : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn5000));
        ASSERT_EQ(DestinationPartCount, 10);
        ASSERT_EQ(TracksPerChord, 5);
    }
    // Composer column j's track t plays `program` (bank 0) with one note of key `key`; the
    // parameter rows 26 and 27 of the track carry marks that must travel (or not) with it.
    void Play(int j, int t, int program, std::uint8_t key) {
        EventList list(1);
        list[0].Status = 0x90;
        list[0].Data1 = key;
        list[0].Data2 = 100;
        list[0].LengthLow = 96;
        SetEndMarker(list, 1, static_cast<std::uint8_t>(t));
        for (int g = 0; g < 3; ++g)
            ASSERT_TRUE(PutStyleTrack(list, 2, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(t)));
        ComposerParaTable.At(j, KnSoundRow(t)) = static_cast<std::uint8_t>(program);
        ComposerParaTable.At(j, KnSoundRow(t) + 1) = 0;
        ComposerParaTable.At(j, KnSoundRow(t) + 2) = static_cast<std::uint8_t>(10 * t);
        ComposerParaTable.At(j, KnSoundRow(t) + 3) = static_cast<std::uint8_t>(key);
    }
    // Saves the set into the folder under the stem asked for and gives the composer file the
    // save wrote (empty where it wrote none).
    static std::string SaveSet(const qv::testing::TempFolder& folder, const std::string& stem) {
        Fake().dialogs.fileAnswers.push_back({true, folder.File(stem + ".cmp"), 1});
        SaveTechnicsFiles();
        if (!LastKnSetSaved) return {};
        std::string composerFile;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().extension() == ".CMP") composerFile = entry.path().string();
        return composerFile;
    }
    static int Program(int j, int t) { return ComposerParaTable.At(j, KnSoundRow(t)); }
    static int Key(int j, int slot) {
        const std::vector<Ev> events = TrackEvents(j, slot);
        return events.empty() ? -1 : events.front().data1;
    }
};

TEST_F(KnSort, TheMostUsedSoundsTakeTracksTwoToFourInEveryComposer) {
    // Piano (program 1) in all four mains, on tracks 4, 3, 2 and 4; strings (40) in three,
    // guitar (20) in two.
    Play(0, 4, 1, 60);
    Play(0, 2, 40, 61);
    Play(1, 3, 1, 62);
    Play(1, 4, 40, 63);
    Play(1, 2, 20, 64);
    Play(2, 2, 1, 65);
    Play(2, 3, 40, 66);
    Play(3, 4, 1, 67);
    Play(3, 3, 20, 68);
    std::int16_t fromConversion = kTrue;
    std::uint8_t model = kKn5000;
    CurrentBank = 0;
    ResetMakerRegistry();
    RegisterTechnicsModule();
    ASSERT_TRUE(MakerFor(kKn5000).SortTracks(fromConversion, model, 0, 9));
    ResetMakerRegistry();
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE("composer " + std::to_string(j));
        EXPECT_EQ(Program(j, 2), 1);
        EXPECT_EQ(Program(j, 3), 40);
        EXPECT_EQ(Program(j, 4), 20);
    }
    // The events went with their sound in all three chord groups; row 3 of the block too.
    EXPECT_EQ(Key(0, 2), 60);
    EXPECT_EQ(Key(0, 5 + 2), 60);
    EXPECT_EQ(Key(0, 10 + 2), 60);
    EXPECT_EQ(Key(0, 3), 61);
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(2) + 3), 60);
    // On the KN5000 row 2 of a block stays with its track.
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(2) + 2), 20);
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(4) + 2), 40);
    EXPECT_EQ(Key(3, 2), 67);
    EXPECT_EQ(Key(3, 4), 68);
    // Composer 0 had no guitar: its empty track 4 names the last target sound.
    EXPECT_EQ(Key(0, 4), -1);
}

TEST_F(KnSort, EqualUseGoesByTheListOrderAndCancelChangesNothing) {
    Play(0, 4, 5, 60);
    Play(0, 3, 30, 61);
    Play(1, 4, 5, 62);
    Play(1, 2, 30, 63);
    // Columns behind the KN5000's 30 composers hold a pattern a sort would change.
    Play(30, 4, 5, 70);
    Play(31, 4, 5, 71);
    const auto keys = [] {
        std::vector<int> v;
        for (int j : {0, 1, 10, 20, 30, 31})
            for (int t = 2; t < 5; ++t) v.push_back(Key(j, t));
        return v;
    };
    const std::vector<int> before = keys();
    // The bank question of the KN5000: A, B, C, Cancel. Cancel (and a closed box) keep all.
    for (int button : {3, -1}) {
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{button, false});
        SortTechnicsTracks(false, kKn5000);
        const std::vector<int> after = keys();
        EXPECT_EQ(after, before) << "button " << button;
    }
    // Bank A: 5 and 30 are used twice each; 5 comes first in the list, so it takes track 2.
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    SortTechnicsTracks(false, kKn5000);
    EXPECT_EQ(Program(0, 2), 5);
    EXPECT_EQ(Program(0, 3), 30);
    EXPECT_EQ(Key(1, 2), 62);
    EXPECT_EQ(Key(1, 3), 63);
}

TEST_F(KnSort, CancelIsRecognisedOnTheKn2000AndTheOlderLayoutIsRefused) {
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn2000));
    Play(0, 4, 5, 60);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{2, false});   // A, B, Cancel
    SortTechnicsTracks(false, kKn2000);
    EXPECT_EQ(Key(0, 4), 60);
    EXPECT_EQ(Key(0, 2), -1);
    // A composer file of the older layout is not sorted from the menu.
    KnComposerLayout[0] = 0;
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    SortTechnicsTracks(false, kKn2000);
    EXPECT_EQ(Key(0, 4), 60);
    ASSERT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_EQ(Fake().dialogs.messages.back().text, MessageTexts[28]);
}

TEST_F(KnSort, OnTheKn1000ATrackMovedIntoAnEmptySlotKeepsItsSound) {
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn1000));
    // Piano (1) in three composers, 5 and 30 in two each: 30 goes to track 4. Composer 0
    // plays 30 on track 2 and has tracks 3 and 4 empty; composer 7 plays 40 on track 4.
    Play(1, 2, 1, 60);
    Play(2, 2, 1, 61);
    Play(3, 2, 1, 62);
    Play(1, 3, 5, 63);
    Play(2, 3, 5, 64);
    Play(0, 2, 30, 65);
    Play(1, 4, 30, 66);
    Play(7, 4, 40, 67);
    CurrentBank = 0;
    SortTechnicsTracks(true, kKn1000);
    // Composer 0's notes moved to track 4 with their sound; the copy of composer 7's sound
    // goes only to a track that plays nothing.
    EXPECT_EQ(Key(0, 4), 65);
    EXPECT_EQ(Program(0, 4), 30);
    EXPECT_EQ(Key(0, 2), -1);
    EXPECT_EQ(Program(7, 4), 40);
}

// A converted style whose sort swaps two tracks plays each track with the pan and volume the
// saved set gives it back with File > Load: on the KN5000 the pan the record keeps for the
// place (12 and 116, as a conversion writes them), on the older models the place's own pan.
TEST_F(KnSort, ASwappedTrackPlaysThePanAndVolumeItsSavedSetLoadsBackWith) {
    struct Case {
        std::uint8_t model;
        int panOfTrack2;   // what composer 1's track 2 plays with after the swap
        int panOfTrack3;
    };
    const Case cases[] = {{kKn5000, 12, 116}, {kKn3000, 32, 96}, {kKn2000, 32, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        ResetWorld();
        ResetMakerRegistry();
        RegisterTechnicsModule();
        ProgramTexts[13] = "Save Style";
        ASSERT_TRUE(LoadTemplate(c.model));
        // Piano (1) in composers 0 to 2, strings (40) in two, guitar (20) in one: the sort swaps
        // composer 1's tracks 2 and 3 and composer 2's tracks 2 and 4. Each record holds the
        // pan of its place and a level of its own; the headers are what the conversion derived.
        Play(0, 2, 1, 60);
        Play(0, 3, 40, 61);
        Play(1, 2, 40, 62);
        Play(1, 3, 1, 63);
        Play(2, 2, 20, 64);
        Play(2, 4, 1, 65);
        for (int j = 0; j < 3; ++j) {
            for (int t = 1; t < 5; ++t) {
                ComposerParaTable.At(j, KnSoundRow(t) + 2) = static_cast<std::uint8_t>(t == 2 ? 12 : t == 3 ? 116 : 64);
                ComposerParaTable.At(j, KnSoundRow(t) + 3) = 0;
                ComposerParaTable.At(j, KnSoundRow(t) + 4) = static_cast<std::uint8_t>(50 + 10 * j + t);
            }
            for (int g = 0; g < 3; ++g)
                for (int t = 0; t < 5; ++t) SetKnTrackHeaderFromRecord(j, g, t);
        }
        const int volume13 = StyleHeaders(1, 3).Volume;
        CurrentBank = 0;
        SortTechnicsTracks(true, c.model);
        ASSERT_EQ(Key(1, 2), 63) << "the sort swaps composer 1's tracks";
        ASSERT_EQ(Key(1, 3), 62);
        ASSERT_EQ(Key(2, 2), 65);
        ASSERT_EQ(Key(2, 4), 64);

        struct Played {
            int key, pan, volume;
            bool operator==(const Played&) const = default;
        };
        const auto played = [] {
            std::map<std::pair<int, int>, Played> tracks;
            for (int j = 0; j < 3; ++j)
                for (int slot = 0; slot < 15; ++slot)
                    if (Key(j, slot) >= 0)
                        tracks[{j, slot}] = {Key(j, slot), StyleHeaders(j, slot).Pan, StyleHeaders(j, slot).Volume};
            return tracks;
        };
        const auto sorted = played();
        // The piano keeps its level on its new place; the place keeps its pan.
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(sorted.at({1, 5 * g + 2}).pan, c.panOfTrack2) << "chord group " << g;
            EXPECT_EQ(sorted.at({1, 5 * g + 3}).pan, c.panOfTrack3) << "chord group " << g;
            EXPECT_EQ(sorted.at({1, 5 * g + 2}).volume, volume13) << "chord group " << g;
            EXPECT_EQ(sorted.at({2, 5 * g + 4}).pan, 64) << "chord group " << g;
        }

        qv::testing::TempFolder folder;
        const std::string stem = "0" + std::to_string(c.model) + "sorted";
        const std::string composerFile = SaveSet(folder, stem);
        ASSERT_FALSE(composerFile.empty());
        Fake().dialogs.fileAnswers.push_back({true, composerFile, 1});
        ASSERT_TRUE(LoadStyle());
        const auto loaded = played();
        ASSERT_EQ(loaded.size(), sorted.size());
        for (const auto& [at, track] : sorted) {
            SCOPED_TRACE("composer " + std::to_string(at.first) + ", slot " + std::to_string(at.second));
            ASSERT_TRUE(loaded.contains(at));
            EXPECT_EQ(loaded.at(at).key, track.key);
            EXPECT_EQ(loaded.at(at).pan, track.pan);
            EXPECT_EQ(loaded.at(at).volume, track.volume);
        }
        ResetMakerRegistry();
    }
}

// The sort leaves every track of the bank playing what its record holds, the drum and bass
// tracks too, which it never moves: a bass header a conversion left at chorus 50 and volume 99
// plays the record's digital effect and volume in every chord group, and the drum track the
// bass record's volume (and on the KN5000 its pan), as the saved set loads back.
TEST_F(KnSort, TheDrumAndBassTracksPlayTheirRecordsAfterTheSort) {
    struct Case {
        std::uint8_t model;
        int drumPan;
    };
    for (const Case& c : {Case{kKn5000, 40}, Case{kKn2000, 64}}) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.model));
        Play(0, 0, 0, 36);
        Play(0, 1, 33, 40);
        Play(0, 2, 1, 60);
        Play(0, 3, 40, 61);
        ComposerParaTable.At(0, KnSoundRow(1) + 2) = 40;   // pan
        ComposerParaTable.At(0, KnSoundRow(1) + 3) = 0;    // digital effect
        ComposerParaTable.At(0, KnSoundRow(1) + 4) = 70;   // volume
        for (int g = 0; g < 3; ++g) {
            for (const int t : {0, 1}) {
                TrackHeader& h = StyleHeaders(0, 5 * g + t);
                h.Chorus = 50;
                h.Volume = 99;
                h.Pan = 10;
            }
        }
        CurrentBank = 0;
        SortTechnicsTracks(true, c.model);
        for (int g = 0; g < 3; ++g) {
            SCOPED_TRACE("chord group " + std::to_string(g));
            const TrackHeader& bass = StyleHeaders(0, 5 * g + 1);
            EXPECT_EQ(bass.Chorus, 0);
            EXPECT_EQ(bass.Volume, 70);
            const TrackHeader& drums = StyleHeaders(0, 5 * g);
            EXPECT_EQ(drums.Volume, 70);
            EXPECT_EQ(drums.Pan, c.drumPan);
        }
    }
}

// The digital effect, volume and pan the style editor sets on a KN track are the record's,
// which the track keeps in all three chord groups: the minor track plays them at once, and
// they come back when the saved set is loaded into a program started anew (the digital effect
// kept in its record byte and played as chorus); a track without it comes back without it.
TEST_F(KnSort, LevelsSetInTheEditorAreTheRecordsOfEveryChordGroupAndComeBackWithTheSetLoadedAfresh) {
    ResetMakerRegistry();
    RegisterTechnicsModule();
    ProgramTexts[13] = "Save Style";
    Play(0, 2, 1, 60);
    Play(0, 3, 40, 61);
    for (int t = 2; t < 4; ++t) ComposerParaTable.At(0, KnSoundRow(t) + 3) = 0;
    for (int g = 0; g < 3; ++g)
        for (int t = 0; t < 5; ++t) SetKnTrackHeaderFromRecord(0, g, t);
    GetTrackParameters();
    EditTrackTable(0, 2).Selected = true;
    ASSERT_GE(WriteEditParameter("Dig. Effect", "1"), 1);
    ASSERT_GE(WriteEditParameter("Volume", "90"), 1);
    ASSERT_GE(WriteEditParameter("Pan", "45"), 1);
    // (part, slot) -> the chorus, volume and pan it plays with.
    const auto chorus = [] {
        std::map<std::pair<int, int>, std::array<int, 3>> played;
        for (const int slot : {2, 3, 7, 8})
            played[{0, slot}] = {GetTrackChorus(kKn5000, 0, static_cast<std::uint8_t>(slot)),
                                 GetTrackVolume(kKn5000, 0, static_cast<std::uint8_t>(slot)),
                                 GetTrackPan(kKn5000, 0, static_cast<std::uint8_t>(slot))};
        return played;
    };
    const auto edited = chorus();
    EXPECT_EQ(edited.at({0, 2}), (std::array<int, 3>{30, 90, 45}));
    EXPECT_EQ(edited.at({0, 7}), edited.at({0, 2})) << "the minor track is the major track's record";
    EXPECT_EQ(edited.at({0, 3})[0], 0);

    qv::testing::TempFolder folder;
    const std::string composerFile = SaveSet(folder, "05effect");
    ASSERT_FALSE(composerFile.empty());

    ResetWorld();
    ResetMakerRegistry();
    RegisterTechnicsModule();
    ASSERT_TRUE(LoadTemplate(kKn5000));
    Fake().dialogs.fileAnswers.push_back({true, composerFile, 1});
    ASSERT_TRUE(LoadStyle());
    EXPECT_EQ(chorus(), edited);
    GetTrackParameters();
    EXPECT_EQ(EditTrackTable(0, 2).Chorus, 1) << "the editor ticks the digital effect";
    EXPECT_EQ(EditTrackTable(0, 3).Chorus, 0);
    ResetMakerRegistry();
}

// The editor writes a level into all three chord groups only where a load reads it back from
// the record into each of them; elsewhere (a pan below the KN5000, which plays a pan by the
// track's place; the drum track's volume, pan and effect, which it takes from track 1's rows or
// has none of) the selected track's header alone takes it.
TEST_F(KnSort, TheEditorWritesALevelIntoEveryChordGroupOnlyWhereALoadReadsItBack) {
    struct Case {
        std::uint8_t model;
        int track;
        const char* parameter;
        bool everyGroup;
    };
    const Case cases[] = {
        {kKn5000, 2, "Volume", true},       {kKn5000, 2, "Pan", true},       {kKn5000, 2, "Dig. Effect", true},
        {kKn3000, 2, "Volume", true},       {kKn3000, 2, "Pan", false},      {kKn3000, 2, "Dig. Effect", true},
        {kKn2000, 1, "Volume", true},       {kKn2000, 1, "Pan", false},      {kKn1000, 4, "Pan", false},
        {kKn5000, 0, "Volume", false},      {kKn5000, 0, "Pan", false},      {kKn5000, 0, "Dig. Effect", false},
        {kKn3000, 0, "Volume", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + ", track " + std::to_string(c.track) + ": " + c.parameter);
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.model));
        Play(0, c.track, c.track == 0 ? 0 : 1, 60);
        for (int g = 0; g < 3; ++g) {
            TrackHeader& h = StyleHeaders(0, 5 * g + c.track);
            h.Volume = 20;
            h.Pan = 20;
            h.Chorus = 20;
        }
        GetTrackParameters();
        EditTrackTable(0, c.track).Selected = true;
        ASSERT_GE(WriteEditParameter(c.parameter, "1"), 1);
        const std::string name = c.parameter;
        std::int16_t TrackHeader::*field = name == "Volume" ? &TrackHeader::Volume
                                           : name == "Pan"  ? &TrackHeader::Pan
                                                            : &TrackHeader::Chorus;
        // Below the KN5000 the pan box is the track's release, which its composer record keeps:
        // the track keeps the pan its place gives it.
        const bool release = name == "Pan" && c.model != kKn5000;
        EXPECT_EQ(StyleHeaders(0, c.track).*field, release ? 20 : 1) << "the selected track";
        if (release) {
            EXPECT_EQ(ComposerParaTable.At(0, 24 + 8 * c.track + 2), 1) << "the release";
        }
        for (int g = 1; g < 3; ++g)
            EXPECT_EQ(StyleHeaders(0, 5 * g + c.track).*field, c.everyGroup ? 1 : 20) << "chord group " << g;
    }
}

TEST_F(KnSort, SoundListLookups) {
    EXPECT_EQ(FindKnSoundEntry(7, 0), 7);
    EXPECT_EQ(FindKnSoundEntry(130, 0), SoundGroupStarts[16] + 2);   // a user sound of the KN5000
    Fake().dialogs.messages.clear();
    EXPECT_EQ(FindKnSoundEntry(95, 6), 0);   // not listed: told, entry 0
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("95 6! "), std::string::npos);
}

}  // namespace
}  // namespace qv
