// The Korg maps to and from GS: kits, drum notes and programs of the three families, and
// the note and velocity steps of a Korg destination track.
#include <gtest/gtest.h>

#include "convert/maker_module.h"
#include "makers/korg/korg_test_support.h"

namespace qv {
namespace {

using namespace korgtest;

TEST(KorgGsMaps, KitsAndDrumNotes) {
    struct Case {
        const char* what;
        std::int32_t got, want;
    };
    const Case cases[] = {
        {"i3 kit 3", MapI3KitToGs(3), 32},        {"i3 kit 6", MapI3KitToGs(6), 25},
        {"i3 kit 9", MapI3KitToGs(9), 0},         {"i30 kit 29", MapI30KitToGs(29), 24},
        {"i30 kit 13", MapI30KitToGs(13), 56},    {"pa80 kit 26", MapPa80KitToGs(26), 25},
        {"pa80 kit 70", MapPa80KitToGs(70), 0},   {"pa80 kit 53", MapPa80KitToGs(53), 48},
        {"i3 note 29", MapI3DrumNote(29, 3), 38}, {"i3 note 33", MapI3DrumNote(33, 0), 38},
        {"i3 kit 5 note 28", MapI3DrumNote(28, 5), 60},   {"i3 kit 5 note 97", MapI3DrumNote(97, 5), 41},
        {"i3 kit 5 note 98", MapI3DrumNote(98, 5), 98},   {"i30 kit 30 note 60", MapI30DrumNote(60, 30), 38},
        {"i30 kit 30 note 62", MapI30DrumNote(62, 30), 40}, {"i30 kit 30 note 95", MapI30DrumNote(95, 30), 69},
        {"i30 kit 30 note 110", MapI30DrumNote(110, 30), 110}, {"i30 kit 11 note 10", MapI30DrumNote(10, 11), 10},
        {"i30 kit 11 note 21", MapI30DrumNote(21, 11), 127}, {"i30 kit 31 note 92", MapI30DrumNote(92, 31), 59},
        {"i30 kit 16 note 98", MapI30DrumNote(98, 16), 41}, {"pa80 kit 117 note 96", MapPa80DrumNote(96, 117), 85},
        {"GS kit 25 to i3", MapGsKitToI3(25), 2},  {"GS kit 25 to i30", MapGsKitToI30(25), 5},
        {"GS kit 56 to i3", MapGsKitToI3(56), 0}, {"GS kit 56 to i30", MapGsKitToI30(56), 13},
        {"GS note 31", MapGsDrumNoteToKorg(31), 37}, {"GS note 127", MapGsDrumNoteToKorg(127), 34},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Every GS kit becomes a kit the keyboard has: its sound list names it, so the panel and the
// editor show a kit name, never the bare numbers of a sound no list holds.
TEST(KorgGsMaps, EveryGsKitBecomesAKitOfTheDevice) {
    const struct {
        std::uint8_t model;
        const char* device;
        std::int32_t (*map)(std::int32_t);
        std::int32_t bank;
    } devices[] = {{11, "i1 - i3", MapGsKitToI3, 256}, {12, "i30", MapGsKitToI30, 512}, {12, "i40, i50", MapGsKitToI30, 512}};
    for (const auto& d : devices) {
        testing::TempFolder work;
        SetUpDestination(d.model, work.Path(), d.device);
        for (std::int32_t kit = 0; kit < 128; ++kit) {
            const std::int32_t sound = d.map(kit) + d.bank;
            const std::int32_t index = FindKorgSoundIndex(sound);
            ASSERT_GE(index, 0) << d.device << ": GS kit " << kit << " becomes " << sound;
        }
    }
}

TEST(KorgGsMaps, ProgramsAndTheirNoteShift) {
    ResetWorld();
    std::int16_t shift = 0;
    EXPECT_EQ(MapI3SoundToGs(128 + 8, shift), 18);
    EXPECT_EQ(shift, 12);
    EXPECT_EQ(MapI3SoundToGs(40, shift), 40);   // bank 0 leaves the shift
    EXPECT_EQ(shift, 12);
    EXPECT_EQ(MapI3SoundToGs(128 + 7, shift), 2);
    EXPECT_EQ(shift, 0);
    std::int32_t sound = 128 + 10;
    EXPECT_EQ(MapI30SoundToGs(sound, shift), 10);
    EXPECT_EQ(shift, 12);
    // Bank 2 programs 64 and up are read as bank 3, the user programs: GS 0 and one warning.
    sound = 256 + 70;
    EXPECT_EQ(MapI30SoundToGs(sound, shift), 0);
    EXPECT_EQ(sound, 384 + 6);
    sound = 384 + 1;
    MapI30SoundToGs(sound, shift);
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    // The i40/i50 differ at their own places only.
    sound = 128 + 112;
    KorgMFile = kFalse;
    EXPECT_EQ(MapI30SoundToGs(sound, shift), 85);
    KorgMFile = kTrue;
    EXPECT_EQ(MapI30SoundToGs(sound, shift), 5 * 128 + 124);
    sound = 128 + 111;
    EXPECT_EQ(MapI30SoundToGs(sound, shift), 65);
    KorgMFile = kFalse;
    EXPECT_EQ(MapPa80SoundToGs(11 * 128 + 25), 18 * 128 + 25);
    EXPECT_EQ(MapPa80SoundToGs(5 * 128 + 121), 5 * 128 + 121);
    EXPECT_EQ(MapPa80SoundToGs(4 * 128 + 120), 120);
    EXPECT_EQ(MapPa80SoundToGs(7 * 128 + 24), 24);
    EXPECT_EQ(MapGsSoundToPa80(9 * 128 + 25), 3 * 128 + 25);
    EXPECT_EQ(MapGsSoundToPa80(32 * 128 + 25), 4 * 128 + 25);
    EXPECT_EQ(MapGsSoundToI3(8 * 128 + 48), 128 + 40);
    EXPECT_EQ(MapGsSoundToI30(16 * 128 + 31), 46);
    EXPECT_EQ(MapGsSoundToI30(8 * 128 + 60), 60);
    // Every PA80 sound that goes to a GS variation comes back as it went.
    for (int lsb = 0; lsb < 128; ++lsb)
        for (int program = 0; program < 128; ++program) {
            const std::int32_t gs = MapPa80SoundToGs(lsb * 128 + program);
            if (gs / 128 != 0) {
                EXPECT_EQ(MapGsSoundToPa80(gs), lsb * 128 + program) << lsb << "/" << program;
            }
        }
}

// The player renders a track of the style in memory through its model's converter into GS.
// The track holds the destination's numbers, whatever model the last conversion came from:
// a style just converted from a Yamaha style plays the sounds its saved slot plays.
TEST(KorgGsMaps, AStyleOfTheDestinationPlaysBySoundsOfItsOwnModel) {
    const struct {
        const char* what;
        std::uint8_t model;
        bool drums;
        Ev program;    // as the track holds it: the bank in the low length word
        Ev played;     // the GS program change (its bank in data2)
        Ev note;       // a note 60 as it plays
    } cases[] = {
        {"i1-i5 program 8 of bank 1", 11, false, {0, 0xC0, 8, 0, 1}, {0, 0xC0, 18, 0, 0}, {0, 0x90, 72, 100, 96}},
        {"i30 program 10 of bank 1", 12, false, {0, 0xC0, 10, 0, 1}, {0, 0xC0, 10, 0, 0}, {0, 0x90, 72, 100, 96}},
        {"PA80 program 25 of LSB 3", 13, false, {0, 0xC0, 25, 121, 3}, {0, 0xC0, 25, 9, 0}, {0, 0x90, 60, 100, 96}},
        {"i30 kit 13", 12, true, {0, 0xC0, 13, 0, 4}, {0, 0xC0, 56, 0, 0}, {0, 0x99, 60, 100, 96}},
        {"PA80 kit 26", 13, true, {0, 0xC0, 26, 120, 0}, {0, 0xC0, 25, 0, 0}, {0, 0x99, 60, 100, 96}},
    };
    for (const auto& c : cases)
        for (const std::uint8_t source : {std::uint8_t{33}, c.model}) {
            SCOPED_TRACE(std::string(c.what) + ", last source model " + std::to_string(source));
            ResetWorld();
            ResetMakerRegistry();
            RegisterKorgModule();
            DestinationModel = c.model;
            SourceModel = source;
            ImpHeaders.Dim(1, 29);
            TmpHeaders.Dim(1, 29);
            ClearImpData();
            ClearTmpData();
            EventList list = {ToEvent(c.program), ToEvent({0, static_cast<std::uint8_t>(c.drums ? 0x99 : 0x90), 60, 100, 96})};
            SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
            ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0));
            MakerModule& korg = MakerFor(c.model);
            const TrackAddress at{0, 0, 0};
            ASSERT_TRUE(c.drums ? korg.MapSourceDrumsToGsForRender(c.model, ImpEvents, at, 0, true)
                                : korg.MapSourceSoundsToGsForRender(c.model, ImpEvents, at, 0, true));
            EXPECT_EQ(TrackEvents(TmpData, 0, 0), (std::vector<Ev>{c.played, c.note}));
        }
    ResetMakerRegistry();
}

class KorgDestinationTrack : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = 12;
        PartRoleCounts = {4, 2, 2, 2};
        IntroParts.fill(kUnusedPart);
        EndingParts.fill(kUnusedPart);
        IntroParts[1] = 4;
        IntroParts[2] = 5;
        EndingParts[1] = 6;
        EndingParts[2] = 7;
        TmpHeaders.Dim(9, 60);
        ClearTmpData();
    }
    std::vector<Ev> Run(std::uint8_t part, std::uint8_t group, std::uint8_t track, const std::vector<Ev>& events,
                        std::uint8_t destinationPart, bool drums) {
        EventList list;
        for (const Ev& e : events) list.push_back(ToEvent(e));
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), track);
        EXPECT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), part, group, track));
        if (drums) MapGmDrumTrackToKorg(TmpEvents, part, group, track);
        else MapGmSoundTrackToKorg(TmpEvents, part, group, track, destinationPart);
        return TrackEvents(TmpData, part, group * ImpTrackStride + track);
    }
};

TEST_F(KorgDestinationTrack, ChordNotesRangeAndVelocity) {
    // A main part's major group, options off: C above 48 to B, B flat to B.
    EXPECT_EQ(Run(0, 0, 3, {{0, 0x90, 60, 100, 10}, {0, 0x90, 58, 100, 10}, {0, 0x90, 48, 100, 10}, {0, 0x90, 46, 100, 10}}, 0, false),
              (std::vector<Ev>{{0, 0x90, 59, 120, 10}, {0, 0x90, 59, 120, 10}, {0, 0x90, 48, 120, 10}, {0, 0x90, 47, 120, 10}}));
    // The second intro keeps them; the first intro too.
    EXPECT_EQ(Run(1, 0, 3, {{0, 0x90, 60, 100, 10}, {0, 0x90, 58, 100, 10}}, 5, false)[1].data1, 58);
    EXPECT_EQ(Run(2, 0, 3, {{0, 0x90, 60, 100, 10}, {0, 0x90, 115, 100, 10}}, 4, false),
              (std::vector<Ev>{{0, 0x90, 60, 120, 10}, {0, 0x90, 103, 120, 10}}));
    // Guitar programs louder; a GS variation to its i30 sound. The work buffer keeps the whole
    // factor above 127: the copy carries the channel's level in it (a note of a softer channel
    // than the track's comes down from 132, not from 127) and holds it to 127 after.
    EXPECT_EQ(Run(3, 0, 4, {{0, 0xC0, 25, 8, 0}, {0, 0x90, 64, 120, 10}}, 6, false),
              (std::vector<Ev>{{0, 0xC0, 25, 0, 1}, {0, 0x90, 64, 132, 10}}));
    // Drums: kits to bank 4, note 56 softer, note 36 louder (above 127 until the copy holds it).
    EXPECT_EQ(Run(4, 0, 0, {{0, 0xC0, 25, 0, 0}, {0, 0x99, 56, 100, 10}, {0, 0x99, 36, 127, 10}, {0, 0x99, 31, 50, 10}}, 0, true),
              (std::vector<Ev>{{0, 0xC0, 5, 0, 4}, {0, 0x99, 56, 70, 10}, {0, 0x99, 36, 139, 10}, {0, 0x99, 37, 55, 10}}));
}

TEST_F(KorgDestinationTrack, TheSoftestNoteStillSounds) {
    // Scaled down, velocity 1 would be 0: a note end, the note lost. It stays 1, on every model.
    for (const std::uint8_t model : {11, 12, 13}) {
        DestinationModel = model;
        SCOPED_TRACE(int{model});
        const std::vector<Ev> drums = Run(0, 0, 0, {{0, 0x99, 49, 1, 12}, {8, 0x99, 56, 1, 12}, {16, 0x99, 38, 1, 12}}, 0, true);
        ASSERT_EQ(drums.size(), 3u);
        for (const Ev& e : drums) EXPECT_EQ(e.data2, 1) << e.time;
        const std::vector<Ev> chord = Run(1, 0, 3, {{0, 0xC0, 8, 0, 0}, {0, 0x90, 64, 1, 10}, {8, 0x90, 67, 1, 10}}, 0, false);
        ASSERT_EQ(chord.size(), 3u);
        EXPECT_EQ(chord[1].data2, 1);
        EXPECT_EQ(chord[2].data2, 1);
    }
}

// After a conversion, a track that plays without a sound of its own (its bank unset, or left
// from the style before, or the copy's bank 0 where the PA80 gives every program MSB 121)
// gets the standard kit or the first program; a sound the converters gave stays, and so
// does a MIDI file's own bank.
TEST(KorgDefaultSound, ATrackWithoutASoundOfItsOwnGetsTheStandardOne) {
    struct Sound {
        std::int32_t sound;
        std::int16_t msb, lsb;
        bool operator==(const Sound&) const = default;
    };
    const struct {
        const char* what;
        std::uint8_t model;
        int track;
        bool midiFile;
        Sound before, after;
    } cases[] = {
        {"i1-i5 drums, bank unset", 11, 0, false, {0, -1, -1}, {0, 0, 2}},
        {"i30 drums, bank unset", 12, 1, false, {0, -1, -1}, {0, 0, 4}},
        {"i30 drums, a bank of programs left from before", 12, 0, false, {0, 0, 1}, {0, 0, 4}},
        {"i30 drums, a kit of their own", 12, 0, false, {5, 0, 4}, {5, 0, 4}},
        {"i30 drums of a MIDI file keep its bank", 12, 0, true, {0, 0, 1}, {0, 0, 1}},
        {"i30 drums of a MIDI file, bank unset", 12, 0, true, {0, -1, -1}, {0, 0, 4}},
        {"i30 chords, bank unset", 12, 3, false, {0, -1, -1}, {0, 0, 0}},
        {"i30 chords, a sound of their own", 12, 3, false, {17, 0, 1}, {17, 0, 1}},
        {"PA80 drums, bank unset", 13, 0, false, {0, -1, -1}, {0, 120, 0}},
        {"PA80 drums, a kit of their own", 13, 1, false, {25, 120, 0}, {25, 120, 0}},
        {"PA80 chords, the copy's bank 0", 13, 4, false, {0, 0, 0}, {0, 121, 0}},
        {"PA80 chords, a sound of their own", 13, 4, false, {25, 121, 3}, {25, 121, 3}},
        {"PA80 chords of a MIDI file keep bank 0", 13, 4, true, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        DestinationModel = c.model;
        TracksPerChord = c.model == 13 ? 8 : 6;
        ChordGroups = 6;
        DestinationPartCount = 10;
        StyleHeaders.Dim(19, ChordGroups * TracksPerChord - 1);
        ClearStyleData();
        // The track in the second chord group of part 12 (part 2 of the second bank, the one
        // converted into); an empty one beside it, and the same track in the other bank.
        const auto slot = static_cast<std::uint8_t>(TracksPerChord + c.track);
        for (const int part : {12, 2}) PutTrack(static_cast<std::uint8_t>(part), 1, static_cast<std::uint8_t>(c.track), {{0, 0x90, 40, 100, 96}});
        const auto soundOf = [](int part, int at) {
            const TrackHeader& h = StyleHeaders(part, at);
            return Sound{h.Sound, h.BankSelectMsb, h.BankSelectLsb};
        };
        for (const auto& [part, at] : {std::pair{12, slot + 0}, std::pair{12, slot + 1}, std::pair{2, slot + 0}}) {
            TrackHeader& h = StyleHeaders(part, at);
            h.Sound = c.before.sound;
            h.BankSelectMsb = c.before.msb;
            h.BankSelectLsb = c.before.lsb;
        }
        GiveKorgTracksTheirDefaultSound(c.model, c.midiFile, 10);
        EXPECT_EQ(soundOf(12, slot), c.after);
        EXPECT_EQ(soundOf(12, slot + 1), c.before) << "a track that plays nothing";
        EXPECT_EQ(soundOf(2, slot), c.before) << "the bank not converted into";
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace korgtest;

// A drum track that chooses one of the bank's own kits is mapped key by key through it; the
// kit program becomes the kit the keys ask for. Without the bank's programs, or with the
// i1-i5 kits that bear the keyboard's own names, the keyboard's kits are used.
TEST(KorgUserKitTracks, MapKeyByKeyThroughTheBanksOwnKit) {
    testing::TempFolder work;
    struct Case {
        const char* what;
        std::uint8_t family;
        bool userSounds;
        const char* kitName;
        std::vector<Ev> want;
    };
    const Case cases[] = {
        {"i30 user kit", 12, true, "", {{0, 0xC0, 4, 0, 0}, {0, 0x90, 27, 100, 96}, {96, 0x90, 47, 100, 96}}},
        {"i30 without the programs", 12, false, "", {{0, 0xC0, 0, 0, 0}, {0, 0x90, 36, 100, 96}, {96, 0x90, 37, 100, 96}}},
        {"i3 user kit", 11, true, "MY KIT    ", {{0, 0xC0, 2, 0, 0}, {0, 0x90, 48 + 9 - 10, 100, 96}, {96, 0x90, 38, 100, 96}}},
        {"i3 kit named as the keyboard's", 11, true, "DANCE KIT ", {{0, 0xC0, 25, 0, 0}, {0, 0x90, 36, 100, 96}, {96, 0x90, 37, 100, 96}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(12, work.Path());
        SourceModel = c.family;
        UserSoundsLoaded = c.userSounds ? kTrue : kFalse;
        KorgUserKitTable.fill(0);
        if (c.family == 12) {
            // Kit 0: key 36 plays sample 300 (GS 27), key 37 the tom sample 132 at pitch 0.
            KorgUserKitTable[16 + 15 * 10] = 300 & 0xFF;
            KorgUserKitTable[16 + 15 * 10 + 1] = 300 >> 8;
            KorgUserKitTable[16 + 16 * 10] = 132;
        } else {
            std::string kit(10 + 60 * 22, '\0');
            std::copy(c.kitName, c.kitName + 10, kit.begin());
            const auto record = [&](int r, int sound, int key) {
                kit[10 + 22 * r] = static_cast<char>(sound);
                kit[10 + 22 * r + 2] = static_cast<char>(key);
                kit[10 + 22 * r + 5] = static_cast<char>(key);
            };
            record(0, 59, 36);   // a tom: class 9
            record(1, 30, 37);   // a snare, which asks for kit 2
            I3UserKitData[1] = kit;
            BuildI3KitNoteMap();
        }
        ClearStyleData();
        const std::uint8_t kitProgram = c.family == 12 ? 32 : 6;
        const std::int32_t kitBank = c.family == 12 ? 4 : 2;
        PutTrack(0, 0, 0, {{0, 0xC0, kitProgram, 0, kitBank}, {0, 0x90, 36, 100, 96}, {96, 0x90, 37, 100, 96}});
        if (c.family == 12) MapKorgDrumsToGs(StyleEvents, 0, 0, 0, 12);
        else MapI3DrumsToGs(StyleEvents, 0, 0, 0);
        EXPECT_EQ(TrackEvents(StyleData, 0, 0), c.want);
    }
    UserSoundsLoaded = kFalse;
}

}  // namespace
}  // namespace qv
