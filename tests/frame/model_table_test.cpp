/*
 * Checks what InitModelTables sets up for a destination model: constants, option defaults, the
 * Korg device name and the track types, and apart from that the list of option keys with their
 * flags. The values live in globals, so each test calls ResetFrameState, and StartWithModel then
 * stores the model number before the tables are built from it. Some tests start a second time on
 * changed globals to see which values are set again and which survive. Expected values are written
 * out as literals, so a changed default has to be changed here too.
 */
#include "frame/model_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// InitModelTables takes no argument and learns the model from DestinationModel, so the assignment
// must come first. The cast narrows to one byte, which limits models to 0 to 255. Nothing is reset
// here; tests that start twice depend on that.
void StartWithModel(int model) {
    DestinationModel = static_cast<std::uint8_t>(model);
    InitModelTables();
}

std::vector<std::uint8_t> Types(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(ModelTable, ConstantsAndColours) {
    ResetFrameState();
    ResetKorgState();
    StartWithModel(5);
    EXPECT_EQ(TicksPerQuarter, 192);
    EXPECT_EQ(ImpTrackStride, 10);
    EXPECT_EQ(ComposerNoteDataSize, 131072);
    EXPECT_EQ(DefaultVolume, 100);
    EXPECT_EQ(DefaultDrumVolume, 100);
    EXPECT_EQ(StsPlayVelocity, 70);
    EXPECT_EQ(StyleEditLevel, 2);
    EXPECT_EQ(SffDeviceModel, "PSR-9000");
    EXPECT_EQ(KawaiDeviceName, "CP170/150/130");
    EXPECT_EQ(NoteNames[1], "C#");
    EXPECT_EQ(NoteNames[11], "B");
    // Red in the lowest byte.
    EXPECT_EQ(PartColorOther, 0xD8D8B8u);
    EXPECT_EQ(PartColorIntro, 0xB0EFB0u);
    EXPECT_EQ(PartColorFill, 0xB7FFFFu);
    EXPECT_EQ(PartColorEnding, 0xBBBBFFu);
    // With red in the lowest byte, 0x80C0FF is red FF, green C0, blue 80, an orange; read the
    // other way round it would be a light blue.
    EXPECT_EQ(PartColorBreak, 0x80C0FFu);
    // 2.5, 1.5 and 2.0 are exact in binary, so comparing the floats with == needs no tolerance.
    EXPECT_EQ(MaxExpandFactors, (std::array<float, 5>{2.5f, 1.5f, 1.5f, 2.0f, 2.0f}));
}

TEST(ModelTable, OptionDefaults) {
    ResetFrameState();
    StartWithModel(5);
    const struct { const char* name; std::int16_t* flag; std::int16_t value; } flags[] = {
        {"ResetOnStop", &ResetOnStop, kTrue},         {"AutoAssign", &AutoAssign, kTrue},
        {"MarkFileName", &MarkFileName, kTrue},       {"RolandBassUp", &RolandBassUp, kTrue},
        {"I3Logic", &I3Logic, kTrue},                 {"GiveMessage", &GiveMessage, kTrue},
        {"AutoVari", &AutoVari, kTrue},               {"NeededOnly", &NeededOnly, kTrue},
        {"Compressed", &Compressed, kFalse},          {"RolIntEnd", &RolIntEnd, kFalse},
        {"OptimizeSize", &OptimizeSize, kTrue},       {"InEnd7thMajor", &InEnd7thMajor, kTrue},
        {"DrumsMaMi7", &DrumsMaMi7, kTrue},           {"SplitDrums", &SplitDrums, kTrue},
        {"NoMaMi7", &NoMaMi7, kTrue},                 {"IntroEnding7J7", &IntroEnding7J7, kFalse},
        {"InFiEndAdvOnOff", &InFiEndAdvOnOff, kTrue}, {"SolAdv", &SolAdv, kTrue},
        {"SaveSet", &SaveSet, kTrue},                 {"CompsToPanel", &CompsToPanel, kFalse},
        {"CompParasToStandard", &CompParasToStandard, kFalse},
        {"Bank1Only", &Bank1Only, kFalse},            {"PlayAdvanced", &PlayAdvanced, kTrue},
        {"MegaVoiceWarning", &MegaVoiceWarning, kTrue},
        {"ApplyRefForStyleConvert", &ApplyRefForStyleConvert, kTrue},
        {"ApplyRefForSongToStyle", &ApplyRefForSongToStyle, kTrue},
        {"ApplyRefForStyleEdit", &ApplyRefForStyleEdit, kFalse},
        {"ApplyRefForDestLoad", &ApplyRefForDestLoad, kFalse},
        {"AutoLoadMapOnStart", &AutoLoadMapOnStart, kTrue},
        {"ExpAllParts", &ExpAllParts, kFalse},        {"ExpAddPartName", &ExpAddPartName, kTrue},
        {"ExpAddSoundName", &ExpAddSoundName, kTrue}, {"ExpAddPartLength", &ExpAddPartLength, kTrue},
        {"ExpCreateEmptyBars", &ExpCreateEmptyBars, kFalse},
        {"ExpSaveAsSounding", &ExpSaveAsSounding, kFalse},
        {"ExpPreviewTracks", &ExpPreviewTracks, kTrue},
        {"ExpLoadGm", &ExpLoadGm, kFalse},
    };
    for (const auto& f : flags) {
        // Puts the option's name into a failure message, which would otherwise show just the
        // pointer expression and two numbers.
        SCOPED_TRACE(f.name);
        EXPECT_EQ(*f.flag, f.value);
    }
    EXPECT_EQ(DeviceMap, 0);
    EXPECT_EQ(ExpImpMode, 1);
    // The five reference-map flags are the five entries of RefMapApplyFlags.
    EXPECT_EQ(RefMapApplyFlags, (std::array<std::int16_t, 5>{kTrue, kTrue, kFalse, kFalse, kTrue}));
    // The comparison above would also pass with a copy made at the start. Writing the named flag
    // and reading entry 3 shows that both are the same storage.
    ApplyRefForDestLoad = kTrue;
    EXPECT_EQ(RefMapApplyFlags[3], kTrue);
}

TEST(ModelTable, ModelChangeRestoresDefaultsButKeepsSettingsOnlyOptions) {
    ResetFrameState();
    StartWithModel(5);
    // What the stored settings and the user may have set since.
    SplitDrums = kFalse;
    // The new values differ from the defaults, so a reset can be seen: the mode goes from 1 to 0
    // and the map from 0 to 1.
    ExpImpMode = 0;
    DeviceMap = 1;
    ApplyRefForStyleEdit = kTrue;
    MaxExpandFactors[0] = 9.0f;
    // All four entries are nonzero, so the {0, 0, 0, 1} expected later shows both which entries
    // are cleared and which one is left alone.
    EditActionPerLevel = {2, 1, 2, 1};
    ExpSaveAsGm = kTrue;
    Prefer7 = kTrue;
    OasMode = 1;
    SffDeviceModel = "TYROS";
    // There is no ResetFrameState before this second start: it has to meet the changed values, or
    // the test would show the work of the reset instead.
    StartWithModel(33);
    EXPECT_EQ(SplitDrums, kTrue);
    EXPECT_EQ(ExpImpMode, 1);
    EXPECT_EQ(DeviceMap, 0);
    EXPECT_EQ(ApplyRefForStyleEdit, kFalse);
    EXPECT_EQ(MaxExpandFactors[0], 2.5f);
    EXPECT_EQ(SffDeviceModel, "PSR-9000");
    // Entry 3 (level 4) is not reset; the settings-only options keep their values.
    EXPECT_EQ(EditActionPerLevel, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(ExpSaveAsGm, kTrue);
    EXPECT_EQ(Prefer7, kTrue);
    EXPECT_EQ(OasMode, 1);
}

TEST(ModelTable, KorgDeviceNameFollowsTheDestination) {
    ResetFrameState();
    const struct { int model; const char* name; } cases[] = {
        {12, "i30"}, {13, "PA80"}, {11, "i1 - i3"}, {5, "i1 - i3"}, {0, "i1 - i3"}, {33, "i1 - i3"}, {39, "i1 - i3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Overwritten before each start, because several rows expect the same "i1 - i3" and could
        // otherwise pass on the name left by the row before.
        KorgDeviceName = "stored";
        StartWithModel(c.model);
        EXPECT_EQ(KorgDeviceName, c.name);
    }
}

TEST(ModelTable, TrackTypesPerMakerFamily) {
    // The first two lists agree in their first five entries and differ in length alone; ketronX1
    // and twoDrums differ just in the second entry, 2 against 1. The vector comparison covers
    // length and order, so neither pair can be mixed up.
    const auto five = Types({0, 3, 4, 4, 4});
    const auto eight = Types({0, 3, 4, 4, 4, 4, 4, 4});
    const auto korgI = Types({0, 1, 3, 4, 4, 4});
    const auto ketronX1 = Types({0, 2, 3, 4, 4, 4, 4, 4});
    const auto twoDrums = Types({0, 1, 3, 4, 4, 4, 4, 4});
    const struct { int model; const std::vector<std::uint8_t>* types; } cases[] = {
        {1, &five},      {3, &five},      {5, &five},      {23, &five},     {24, &five},
        {6, &eight},     {9, &eight},     {10, &eight},    {16, &eight},    {19, &eight},
        {11, &korgI},    {12, &korgI},    {25, &ketronX1}, {13, &twoDrums}, {20, &twoDrums},
        {21, &twoDrums}, {22, &twoDrums}, {26, &twoDrums}, {27, &twoDrums}, {33, &twoDrums},
        {37, &twoDrums}, {38, &twoDrums},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // A model without a layout leaves the previous list in place, so without this reset a row
        // could pass on its neighbour's types.
        ResetFrameState();
        StartWithModel(c.model);
        EXPECT_EQ(TrackTypeDefaults, *c.types);
    }
}

TEST(ModelTable, ModelsWithoutALayoutKeepThePreviousTrackTypes) {
    for (const int model : {0, 14, 15, 28, 29, 30, 31, 32, 34, 35, 36, 39}) {
        SCOPED_TRACE(model);
        ResetFrameState();
        StartWithModel(model);   // the first model after the start: no array at all
        EXPECT_TRUE(TrackTypeDefaults.empty());
        EXPECT_FALSE(TrackTypeRow(model).has_value());
        // Model 5 fills the list, and the start after it must not clear it. TrackTypeDefaults can
        // therefore belong to an earlier model than the one in DestinationModel; TrackTypeRow
        // tells whether a model has its own layout.
        StartWithModel(5);
        StartWithModel(model);
        EXPECT_EQ(TrackTypeDefaults, Types({0, 3, 4, 4, 4}));
    }
}

TEST(ModelTable, OptionKeysAreDistinctCapitalsEachWithItsOwnFlag) {
    ResetFrameState();
    const auto keys = OptionFlagKeys();
    // Adding or dropping an option key means changing this number as well.
    ASSERT_EQ(keys.size(), 55u);
    std::set<std::string_view> names;
    std::set<const std::int16_t*> flags;
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.key));
        // The second member of insert's result is false for a duplicate, so a key listed twice
        // fails here, and two keys sharing a flag fail on the next line.
        EXPECT_TRUE(names.insert(k.key).second);
        EXPECT_TRUE(flags.insert(k.flag).second);
        // Digits and underscores pass, as they are not lower case. The cast is needed because
        // islower is undefined for negative char values.
        for (const char c : k.key) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));
    }
    const auto flagOf = [&](std::string_view key) -> const std::int16_t* {
        for (const auto& k : keys)
            if (k.key == key) return k.flag;
        return nullptr;
    };
    EXPECT_EQ(flagOf("EXPADDPARTNAME"), &ExpAddPartName);
    EXPECT_EQ(flagOf("LINKPATTERNS"), &LinkPatternsOption);
    EXPECT_EQ(flagOf("AUTO_VARI"), &AutoVari);
    // AUTO_VARI is also the beginning of this key, so keys have to be compared whole; a match on
    // the beginning could return the wrong flag.
    EXPECT_EQ(flagOf("AUTO_VARI_A_B"), &AutoVariAB);
    EXPECT_EQ(flagOf("APPLYREFFORDESTLOAD"), &ApplyRefForDestLoad);
    EXPECT_EQ(flagOf("AUTOLOADMAPONSTART"), &AutoLoadMapOnStart);
    EXPECT_EQ(flagOf("COMPRESSED"), &Compressed);
    EXPECT_EQ(flagOf("DEVICEMAP"), nullptr);   // a byte option, converted apart
}

}  // namespace
}  // namespace qv
