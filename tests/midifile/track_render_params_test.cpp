/*
 * Checks how a model, part and slot number are turned into a track's controller values, song
 * track, MIDI channel and length. The tests fill the global tables that the getters read and then
 * compare the answers, mostly row by row. The same slot can give different answers depending on
 * DestinationModel, DeviceMap and CurrentPage, so rows set the globals they depend on. An index
 * outside a table gives a fallback value, which differs from getter to getter: -1, 16, 1 or 0.
 */
#include "midifile/render_params.h"

#include "converter/converter.h"
#include "track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

class RenderParamsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRender(); }
};

enum class Getter { Chorus, Reverb, Resonance, Brightness, Expression, Pan };

// Lets one table of cases cover six getters with the same signature.
std::int16_t Call(Getter g, std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    switch (g) {
    case Getter::Chorus: return GetTrackChorus(model, part, slot);
    case Getter::Reverb: return GetTrackReverb(model, part, slot);
    case Getter::Resonance: return GetTrackResonance(model, part, slot);
    case Getter::Brightness: return GetTrackBrightness(model, part, slot);
    case Getter::Expression: return GetTrackExpression(model, part, slot);
    case Getter::Pan: return GetTrackPan(model, part, slot);
    }
    // -1 already means that a value is not set, so -2 can't be mistaken for an expected answer.
    return -2;
}

TEST_F(RenderParamsTest, LevelGettersReadEachFamilysOwnScale) {
    struct Case { const char* what; std::uint8_t model; Getter getter; std::int16_t stored; std::int16_t expected; };
    // Some families multiply by 30 and cut at 127: 3 gives 90, and 5 gives 150, so 127. Model 38
    // looks its value up instead, with 0 to 15 giving 0 to 100, and 16 is already outside.
    const Case cases[] = {
        {"KN5000 chorus x 30", 5, Getter::Chorus, 3, 90},
        {"KN5000 keeps no reverb", 5, Getter::Reverb, 3, -1},
        {"KN5000 pan as stored", 5, Getter::Pan, 64, 64},
        {"KN chorus not set stays not set", 1, Getter::Chorus, -1, -1},
        {"KN chorus 5 is beyond a MIDI value", 2, Getter::Chorus, 5, 127},
        {"Kawai CP reverb 7", 38, Getter::Reverb, 7, 27},
        {"Kawai CP reverb 0", 38, Getter::Reverb, 0, 0},
        {"Kawai CP reverb 15", 38, Getter::Reverb, 15, 100},
        {"Kawai CP chorus outside the table", 38, Getter::Chorus, 16, -1},
        {"Kawai Z1000 reverb x 30", 37, Getter::Reverb, 2, 60},
        {"Roland pan", 8, Getter::Pan, 30, 30},
        {"Roland chorus", 8, Getter::Chorus, 40, 40},
        {"Roland reverb", 8, Getter::Reverb, 50, 50},
        {"Roland expression", 8, Getter::Expression, 90, -1},
        {"Roland resonance", 8, Getter::Resonance, 20, -1},
        {"Roland brightness", 8, Getter::Brightness, 20, -1},
        {"SFF resonance", 33, Getter::Resonance, 20, 20},
        {"SFF brightness", 33, Getter::Brightness, 70, 70},
        {"SFF expression", 33, Getter::Expression, 90, 90},
        {"Ketron chorus", 26, Getter::Chorus, 12, 12},
        {"Wersi pan", 21, Getter::Pan, 10, 10},
        {"Wersi chorus", 21, Getter::Chorus, 10, -1},
        {"GEM WS2 keeps nothing", 14, Getter::Pan, 10, -1},
        {"MIDI file keeps nothing", 28, Getter::Chorus, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackHeader& h = StyleHeaders(2, 3);
        // All six fields get the stored value, so a -1 for a stored 3 or 90 comes from the model's
        // rule and not from an unset field.
        h.Chorus = h.Reverb = h.Resonance = h.Brightness = h.Expression = h.Pan = c.stored;
        EXPECT_EQ(Call(c.getter, c.model, 2, 3), c.expected);
    }
    EXPECT_EQ(GetTrackPan(33, 97, 0), -1) << "a part outside the table";
    EXPECT_EQ(GetTrackPan(33, 0, 15), -1) << "a slot outside the table";
}

TEST_F(RenderParamsTest, KorgPa80ExpressionComesFromTheStyleInformation) {
    // The byte is at 40 + 176 * 3 + 24 + 2 = 594: a header of 40, then 176 bytes for each part.
    KorgStyleInfo[40 + 176 * 3 + 24 + 2] = 77;   // part 3, track 2
    EXPECT_EQ(GetTrackExpression(13, 3, 2), 77);
    EXPECT_EQ(GetTrackExpression(13, 3, 2 + TracksPerChord), 77) << "every chord group reads the same byte";
    // Parts 0 to 9 are valid, so 10 is the first one outside.
    EXPECT_EQ(GetTrackExpression(13, 10, 2), -1) << "the style information has ten elements";
}

TEST_F(RenderParamsTest, TheSongToStylePartsRenderTheAssignedSongTrack) {
    StsTrackSlots[4][2] = 7;
    EXPECT_EQ(GetRenderTrackSlot(39, 4, 2), 7);
    // 16 stands for no song track, and the same value answers for a part or slot outside the
    // table.
    EXPECT_EQ(GetRenderTrackSlot(39, 4, 5), 16) << "unassigned";
    EXPECT_EQ(GetRenderTrackSlot(39, 17, 2), 16) << "part outside the table";
    EXPECT_EQ(GetRenderTrackSlot(39, 4, 9), 16) << "slot outside the table";
    // Other models keep their slot number unchanged.
    EXPECT_EQ(GetRenderTrackSlot(12, 4, 5), 5);
}

TEST_F(RenderParamsTest, ChannelsFollowTheGeneralMidiOrTheDeviceLayout) {
    // Gives 2, 7, 12, 1, 6 and so on. As 5 and 16 have no common factor, sixteen entries in a row
    // all differ, and none equals its own index, so a device channel can't pass for a slot number.
    for (std::size_t i = 0; i < TrackRoleChannels.size(); ++i)
        TrackRoleChannels[i] = static_cast<std::uint8_t>((i * 5 + 2) % 16);
    DestinationModel = 16;
    TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
    TracksPerChord = 8;
    SourceTrackTypes.fill(4);
    SourceTrackTypes[0] = 0;
    SongHeaders(5).TrackType = 4;
    SongHeaders(6).TrackType = 0;
    SongHeaders(10).TrackType = 4;

    struct Case {
        const char* what;
        std::uint8_t model, slot;
        bool exporting;
        std::uint8_t deviceMap;
        bool saveAsGm;
        int expected;   // -1: the device channel of deviceSlot
        int deviceSlot;
    };
    // Slots are reduced to their chord group first: destination slot 19 with 8 tracks is 19 - 16 =
    // 3, and source slot 13 with 10 tracks is 3. Song track 5 gives channel 4 but 10 stays 10,
    // which keeps 9 for drums.
    const Case cases[] = {
        {"destination drum slot, sound card", 16, 0, false, 0, false, 9, 0},
        {"destination drum slot, device", 16, 0, false, 1, false, -1, 0},
        {"destination second drum slot, sound card: a drum channel of its own, the first the layout leaves free", 16, 9,
         false, 0, false, 8, 0},
        {"destination second drum slot, exported as GM", 16, 9, true, 1, true, 9, 0},
        {"destination slot of the seventh group", 16, 19, false, 0, false, 3, 0},
        {"destination slot on the device", 16, 19, false, 1, false, -1, 3},
        {"source slot, sound card", 12, 13, false, 0, false, 3, 0},
        {"source drum slot, sound card", 12, 10, false, 0, false, 9, 0},
        {"song-to-style slot 5", 39, 5, false, 0, false, 4, 0},
        {"song-to-style slot 10", 39, 10, false, 0, false, 10, 0},
        {"song-to-style drum track", 39, 6, false, 0, false, 9, 0},
        {"export as GM", 16, 2, true, 1, true, 2, 0},
        {"export not as GM", 16, 2, true, 0, false, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceMap = c.deviceMap;
        ExpSaveAsGm = c.saveAsGm ? kTrue : kFalse;
        ImportExportWindow.SaveAsGmEnabled = c.saveAsGm;
        // The device channel is looked up after the row's settings are in place, so both calls see
        // the same globals.
        const int expected = c.expected >= 0 ? c.expected : GetModelTrackChannel(static_cast<std::uint8_t>(c.deviceSlot));
        EXPECT_EQ(GetRenderChannel(c.model, c.slot, c.exporting), expected);
    }
    SongHeaders(5).TrackType = 4;
    DeviceMap = 0;
    EXPECT_EQ(GetRenderChannel(33, 3, false), 3) << "not the SFF destination";
    DestinationModel = 33;
    // The slot would give channel 3; 0 is only a placeholder at this point.
    EXPECT_EQ(GetRenderChannel(33, 3, false), 0) << "SFF on SFF: the CASM channel decides later";
}

TEST_F(RenderParamsTest, TheStyleConverterMovesSourceSlotsWhenTheDrumLayoutsDiffer) {
    for (std::size_t i = 0; i < TrackRoleChannels.size(); ++i)
        TrackRoleChannels[i] = static_cast<std::uint8_t>((i * 5 + 2) % 16);
    DeviceMap = 1;
    CurrentPage = 2;
    DestinationModel = 16;
    TracksPerChord = 8;
    struct Case { const char* what; std::uint8_t source1, destination1, slot; int playedAs; };
    // Type 1 in slot 1 is a second drum track. If only one side has it, slots 1 and 2 change
    // places so that an accompaniment track isn't played as drums.
    const Case cases[] = {
        {"one drum track to two: slot 1 goes to 2", 3, 1, 1, 2},
        {"two drum tracks to one: slot 2 goes to 1", 1, 3, 2, 1},
        {"same layout", 3, 3, 2, 2},
        {"slot 0 never moves", 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceTrackTypes[1] = c.source1;
        TrackTypeDefaults = {0, c.destination1, 4, 4, 4, 4, 4, 4};
        EXPECT_EQ(GetRenderChannel(12, c.slot, false), GetModelTrackChannel(static_cast<std::uint8_t>(c.playedAs)));
    }
    // The layouts are set to differ again, as the last row left them in another state. Slot 1
    // would go to 2 on page 2, so staying at 1 shows that the page decides.
    CurrentPage = 1;
    SourceTrackTypes[1] = 3;
    TrackTypeDefaults = {0, 1, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(GetRenderChannel(12, 1, false), GetModelTrackChannel(1)) << "only while the converter is open";
}

// The length comes from the composer table for model 5 and from the track header for model 33.
TEST_F(RenderParamsTest, PartLengthInBars) {
    DestinationModel = 5;
    ComposerParaTable.Resize(40, 200);
    ComposerParaTable.At(7, 13) = 3;
    ComposerParaTable.At(8, 13) = 200;
    EXPECT_EQ(GetPartLengthBars(12, 7, 0), 1) << "a source model";
    EXPECT_EQ(GetPartLengthBars(5, 7, 0), 4);
    // The table holds the bars less one, so 200 means 201; with 7 bits it would be 72 + 1 = 73.
    EXPECT_EQ(GetPartLengthBars(5, 8, 0), 201) << "the whole byte, not 7 bits";
    EXPECT_EQ(GetPartLengthBars(5, 60, 0), 1) << "a column outside the table";
    DestinationModel = 33;
    StyleHeaders(2, 1).LengthBars = 6;
    EXPECT_EQ(GetPartLengthBars(33, 2, 1), 6);
    // A part outside the header table gives 0 bars, unlike the 1 of the composer table.
    EXPECT_EQ(GetPartLengthBars(33, 120, 1), 0);
}

}  // namespace
}  // namespace qv
