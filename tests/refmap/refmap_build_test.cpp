#include "refmap/refmap_build.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/sound_lists.h"
#include "convert/maker_module.h"
#include "makers/makers.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics_tables.h"
#include "model/track_ops.h"
#include "state/technics_state.h"
#include "../makers/yamaha/sff_test_style.h"
#include "refmap/refmap_apply.h"
#include "refmap/refmap_file.h"
#include "refmap_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using K = RefValueKind;

const RefMapElement* Find(std::int32_t key) {
    for (std::int32_t i = 0; i < ReferenceMapWindow.mElementCounter; ++i)
        if (RefMapElements[static_cast<std::size_t>(i)].SoundKey == key) return &RefMapElements[static_cast<std::size_t>(i)];
    return nullptr;
}

class BuildMap : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffWriterWorld();
        ResetRefMapState();
        ResetRefMapCommandState();
        ResetMakerRegistry();
        RegisterMakerModules();
        MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
    }
    void TearDown() override { ResetMakerRegistry(); }

    // A reference style written by our SFF writer: 10 kicks and 5 snares on the drum
    // channel with a volume of 100, and a bass line of program 33 in bank 0.
    std::string WriteReference(const std::string& name, int kickVelocity) {
        sfftest::ResetSffWriterWorld();
        StyleName = name;
        std::vector<sfftest::NoteSpec> drums;
        for (int i = 0; i < 10; ++i) drums.push_back({i * 48, 36, kickVelocity + i, 24});
        for (int i = 0; i < 5; ++i) drums.push_back({i * 96 + 24, 38, 80, 24});
        sfftest::PutNotes(0, 1, drums);
        TrackHeader& d = StyleHeaders(0, 1);
        d.Sound = 0;
        d.BankSelectMsb = 127;
        d.BankSelectLsb = 0;
        d.Volume = 100;
        sfftest::PutNotes(0, 2, {{0, 40, 70, 96}, {192, 43, 90, 96}});
        TrackHeader& b = StyleHeaders(0, 2);
        b.Sound = 33;
        b.BankSelectMsb = 0;
        b.BankSelectLsb = 0;
        const std::int32_t n = WriteSffFile();
        const std::string path = folder_.File(name + ".STY");
        EXPECT_EQ(SaveMemoryToFile(path, n), n);
        return path;
    }
    testing::TempFolder folder_;
};

TEST_F(BuildMap, AMapFromStylesWrittenByOurWriterCountsKitsNotesAndSounds) {
    const std::string first = WriteReference("Groove", 100);
    const std::string second = WriteReference("Second", 90);
    const std::string broken = folder_.File("BROKEN.STY");
    std::ofstream(broken) << "not a style";

    // The user's own style, never saved: a single melodic track.
    sfftest::ResetSffWriterWorld();
    sfftest::PutNotes(0, 3, {{0, 60, 33, 48}});
    StyleName = "MINE";
    LastLoadedFile = first;   // a reload from the file would bring the reference back
    const EventList userEvents = StyleEvents;
    const std::vector<TrackHeader> userHeaders = StyleHeaders.InOrder();

    std::array<std::string, kRefFileSlots> files = {first, folder_.File("MISSING.STY"), broken, second};
    const CreateMapResult result = CreateReferenceMap(files);
    EXPECT_TRUE(result.anyEvents);
    EXPECT_EQ(result.name, "Groove");
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "Groove");
    EXPECT_TRUE(files[1].size() > 0);   // a missing file is passed over, its entry stays
    EXPECT_TRUE(files[2].empty());      // a refused one leaves the list
    EXPECT_TRUE(result.listChanged);
    EXPECT_FALSE(ReferenceLoad);

    // The kit gathers its level and every note; each drum note its own velocities.
    const RefMapElement* kit = Find(0x7F00);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->EventCount[K::Velocity], 30);
    EXPECT_EQ(kit->EventCount[K::Volume], 2);
    EXPECT_EQ(kit->MinValue[K::Volume], 100);
    const RefMapElement* kick = Find(0x10024);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->EventCount[K::Velocity], 20);
    EXPECT_EQ(kick->MinValue[K::Velocity], 90);
    EXPECT_EQ(kick->MaxValue[K::Velocity], 109);
    EXPECT_FLOAT_EQ(kick->Average[K::Velocity], 99.5f);
    ASSERT_NE(Find(0x10026), nullptr);
    EXPECT_EQ(Find(0x10026)->EventCount[K::Velocity], 10);
    const RefMapElement* bass = Find(33);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->EventCount[K::Velocity], 4);
    EXPECT_EQ(bass->MinValue[K::Velocity], 70);

    // The user's style is back as it was, not reloaded from the last file.
    EXPECT_EQ(StyleName, "MINE");
    ASSERT_EQ(StyleEvents.size(), userEvents.size());
    EXPECT_TRUE(std::equal(userEvents.begin(), userEvents.end(), StyleEvents.begin(), [](const MidiEvent& a, const MidiEvent& b) {
        return a.Time == b.Time && a.Status == b.Status && a.Data1 == b.Data1 && a.Data2 == b.Data2 &&
               a.LengthLow == b.LengthLow && a.LengthHigh == b.LengthHigh;
    }));
    EXPECT_EQ(StyleHeaders.InOrder().size(), userHeaders.size());
    EXPECT_EQ(StyleHeaders(0, 3).EventCount, userHeaders[3].EventCount);
}

// A KN reference style's track is measured as the GS counterpart of its composer's sound, bank
// included: the organ of bank 1 of a KN5000 as the GS rock organ, not as the harpsichord its
// bank-0 neighbour plays.
TEST_F(BuildMap, AKnTrackIsMeasuredAsTheGsSoundOfItsOwnBank) {
    DestinationModel = 5;
    SourceModel = 5;
    DestinationPartCount = 1;
    ChordGroups = 1;
    TracksPerChord = 5;
    TrackTypeDefaults = {0, 3, 4, 4, 4};
    CurrentStyleSlot = 0;
    StyleHeaders.Dim(3, 15);
    ClearStyleData();
    ComposerParaTable.Resize(30, 100);
    ComposerParaTable.At(0, KnSoundRow(2)) = 16;
    ComposerParaTable.At(0, KnSoundRow(2) + 1) = 1;
    MidiEvent note{};
    note.Status = 0x90;
    note.Data1 = 60;
    note.Data2 = 80;
    SetNoteLength(note, 96);
    EventList list{note};
    SetEndMarker(list, 1, 0);
    ASSERT_TRUE(PutStyleTrack(list, 2, 0, 0, 2));
    StyleHeaders(0, 2).Sound = 16;
    StyleHeaders(0, 2).BankSelectMsb = 16;
    std::int32_t sound = 256 + 16;
    std::int16_t shift = 0;
    const std::int32_t gs = TranslateTechnicsSound(sound, 5, kKnGsForm, shift);
    ASSERT_EQ(gs % 256 / 8, 2) << "an organ";
    ReferenceMapWindow.mRefCounter = 0;
    GetRefEvents();
    // Its level and its note, each under the sound's key.
    ASSERT_GE(ReferenceMapWindow.mRefCounter, 2);
    int notes = 0;
    for (std::int32_t i = 0; i < ReferenceMapWindow.mRefCounter; ++i) {
        const RefEvent& e = RefEvents[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.SoundKey, (gs / 256) * 256 + gs % 256) << i;
        if (e.Kind < 128) {
            ++notes;
            EXPECT_EQ(e.Kind, 60);
            EXPECT_EQ(e.Value, 80);
        }
    }
    EXPECT_EQ(notes, 1);
}

// The SFF drum converter rewrites program changes into GS kits; applying a map brings every
// event of a drum track back as it was except the adjusted velocities.
TEST_F(BuildMap, ApplyingToAnSffStyleKeepsDrumProgramChangesAndLongNotes) {
    sfftest::ResetSffWriterWorld();
    MidiEvent kit{};
    kit.Status = 0xC1;
    kit.Data1 = 8;        // a kit program
    kit.Data2 = 127;      // bank MSB
    kit.LengthLow = 0;    // bank LSB
    sfftest::PutNotes(0, 1, {{0, 36, 60, 20000}, {96, 36, 70, 24}, {192, 38, 65, 24}}, {kit});
    StyleHeaders(0, 1).Sound = 8;
    StyleHeaders(0, 1).BankSelectMsb = 127;
    StyleHeaders(0, 1).Volume = 90;
    const TrackHeader& h = StyleHeaders(0, 1);
    const std::vector<MidiEvent> before(StyleEvents.begin() + h.FirstEvent, StyleEvents.begin() + h.FirstEvent + h.EventCount);
    refmaptest::SetMap({refmaptest::Element(0x7F00, {{K::Velocity, {100, 120, 2, 220}}, {K::Volume, {100, 100, 1, 100}}})});
    ApplyReferenceMap();
    const TrackHeader& a = StyleHeaders(0, 1);
    ASSERT_EQ(a.EventCount, static_cast<std::int32_t>(before.size()));
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(a.FirstEvent) + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Status, before[i].Status);
        EXPECT_EQ(e.Data1, before[i].Data1);
        EXPECT_EQ(e.LengthHigh, before[i].LengthHigh);
        EXPECT_EQ(e.LengthLow, before[i].LengthLow);
        if ((e.Status >> 4) == 0xC) {
            EXPECT_EQ(e.Data2, before[i].Data2);
        }
        if ((e.Status >> 4) == 9) {
            changed = changed || e.Data2 != before[i].Data2;
            EXPECT_GE(e.Data2, 100);
        }
    }
    EXPECT_TRUE(changed);
}

// An SFF track plays on its own channel: the sound the measurement gives the track is the
// sound of that channel, so a melodic track's velocities move onto the map's.
TEST_F(BuildMap, ApplyingToAnSffStyleMovesAMelodicTrackOnItsOwnChannel) {
    for (const int slot : {2, 5}) {
        SCOPED_TRACE(slot);
        sfftest::ResetSffWriterWorld();
        sfftest::PutNotes(0, slot, {{0, 40, 60, 48}, {96, 43, 65, 48}, {192, 45, 70, 48}});
        StyleHeaders(0, slot).Sound = 33;
        StyleHeaders(0, slot).BankSelectMsb = 0;
        StyleHeaders(0, slot).BankSelectLsb = 0;
        refmaptest::SetMap({refmaptest::Element(33, {{K::Velocity, {100, 124, 3, 336}}})});
        ApplyReferenceMap();
        const TrackHeader& h = StyleHeaders(0, slot);
        std::vector<int> velocities;
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status >> 4) == 9 && !IsEndMarker(e)) velocities.push_back(e.Data2);
        }
        ASSERT_EQ(velocities.size(), 3u);
        for (const int v : velocities) EXPECT_GT(v, 100) << "the map was not applied";
    }
}

TEST_F(BuildMap, NoUsableReferenceGivesAnEmptyMapAndAMessage) {
    refmaptest::SetMap({refmaptest::Element(5)}, "old");
    std::array<std::string, kRefFileSlots> files = {folder_.File("NONE.STY")};
    const CreateMapResult result = CreateReferenceMap(files);
    EXPECT_FALSE(result.anyEvents);
    EXPECT_EQ(ReferenceMapWindow.mElementCounter, 0);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "NONE");
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("No Reference Files!"), std::string::npos);
}

TEST_F(BuildMap, CondensingMatchesEventsToTheirKeys) {
    // A drum kit 0 with a level, 10 kicks and 5 snares; a melodic note of pitch 36 on
    // program 0 that must not count for the kick; program 5 in banks 0 and 8.
    std::vector<RefEvent> events = {{0x7F00, 135, 100}};
    for (int i = 0; i < 10; ++i) events.push_back({0x7F00, 36, static_cast<std::uint8_t>(60 + i)});
    for (int i = 0; i < 5; ++i) events.push_back({0x7F00, 38, 90});
    events.push_back({0x0000, 36, 50});
    events.push_back({0x0005, 60, 70});
    events.push_back({0x0805, 60, 80});
    events.push_back({0x0005, 139, 100});
    events.push_back({0x0005, 150, 1});   // not a level kind: ignored
    RefEvents = events;
    std::vector<RefMapElement> elements;
    const std::int32_t n = AnalyzeStyleData(elements, static_cast<std::int32_t>(events.size()));
    ASSERT_EQ(n, 6);
    std::vector<std::int32_t> keys;
    for (const RefMapElement& e : elements) keys.push_back(e.SoundKey);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0x0000, 0x0005, 0x0805, 0x7F00, 0x10024, 0x10026}));
    EXPECT_EQ(elements[3].EventCount[K::Velocity], 15);
    EXPECT_EQ(elements[3].EventCount[K::Volume], 1);
    EXPECT_EQ(elements[4].EventCount[K::Velocity], 10);
    EXPECT_EQ(elements[5].EventCount[K::Velocity], 5);
    EXPECT_EQ(elements[0].EventCount[K::Velocity], 1);
    EXPECT_EQ(elements[1].EventCount[K::Expression], 1);
    EXPECT_EQ(elements[1].EventCount[K::Velocity], 1);
    EXPECT_TRUE(RefEvents.empty());

    // No keys at all: the table is left alone.
    RefEvents.clear();
    EXPECT_EQ(AnalyzeStyleData(elements, 0), 0);
    EXPECT_EQ(elements.size(), 6u);
}

TEST_F(BuildMap, DrumNamesFallBackToTheStandardKit) {
    GsDrumNames = {"000 036 Kick Drum 1", "000 038 Snare 1", "016 038 Power Snare", ""};
    EXPECT_EQ(GetGsDrumName(0x11026), "38 Power Snare");
    EXPECT_EQ(GetGsDrumName(0x11024), "36 Kick Drum 1");
    EXPECT_EQ(GetGsDrumName(0x11030), "");
}

}  // namespace
}  // namespace qv
