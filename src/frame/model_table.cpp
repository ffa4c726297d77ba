/*
 * Holds the tables that depend on the model or name the option flags, and gives the program's
 * global settings their start values. TrackTypeRow picks a fixed row of track types by model
 * number, OptionFlagKeys links settings keys to the flags themselves, and InitModelTables writes
 * the defaults and copies the row for the destination into TrackTypeDefaults. DestinationModel
 * must be set before InitModelTables runs, because the Korg device name and the track types follow
 * it. Stored options must be applied after it, or the defaults overwrite them.
 */
#include "frame/model_table.h"

#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// Red is in the lowest byte, as in a Windows COLORREF: Rgb(255, 187, 187) is 0xBBBBFF. Parts are
// not masked, so each must be 0 to 255 or it spills into the next colour.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

// Track types per slot: drums first, bass at 3; a second rhythm track sits between them.
constexpr std::array<std::uint8_t, 5> kFiveTracks = {0, 3, 4, 4, 4};
// Drums, bass and six further tracks. The rows differ in length, and the span that TrackTypeRow
// returns carries it.
constexpr std::array<std::uint8_t, 8> kEightTracks = {0, 3, 4, 4, 4, 4, 4, 4};
// Six tracks: the second rhythm track takes slot 1 and moves the bass to slot 2.
constexpr std::array<std::uint8_t, 6> kKorgISeries = {0, 1, 3, 4, 4, 4};
// Differs from kTwoDrumTracks only in slot 1, which has type 2 instead of 1.
constexpr std::array<std::uint8_t, 8> kKetronX1 = {0, 2, 3, 4, 4, 4, 4, 4};
constexpr std::array<std::uint8_t, 8> kTwoDrumTracks = {0, 1, 3, 4, 4, 4, 4, 4};

// Flags of the "Options" section. The settings store compares keys in capitals.
constexpr std::array<OptionFlagKey, 55> kOptionFlagKeys = {{
    {"MARKFILENAME", &MarkFileName},
    {"ROLANDBASSUP", &RolandBassUp},
    {"ROLINTEND", &RolIntEnd},
    {"COMPRESSED", &Compressed},
    {"I3LOGIC", &I3Logic},
    {"COMPS_TO_PANEL", &CompsToPanel},
    {"COMP_PARAS_TO_STANDARD", &CompParasToStandard},
    {"AUTO_VARI_A_B", &AutoVariAB},
    {"AUTO_VARI", &AutoVari},
    {"BANK1_ONLY", &Bank1Only},
    {"NEEDED_ONLY", &NeededOnly},
    {"INEND7THMAJOR", &InEnd7thMajor},
    {"DRUMSMAMI7", &DrumsMaMi7},
    {"OPTIMIZESIZE", &OptimizeSize},
    {"RESET_ON_STOP", &ResetOnStop},
    {"ALLOWDOUBLEFILL", &AllowDoubleFill},
    {"PREFER7", &Prefer7},
    {"NOMAMI7", &NoMaMi7},
    {"INTROENDING7J7", &IntroEnding7J7},
    {"ARR8588", &Arr8588},
    {"SAVEALLDATAKORG", &SaveAllDataKorg},
    {"REMOVEMINOR", &RemoveMinor},
    {"INFIENDADVONOFF", &InFiEndAdvOnOff},
    {"SOLADV", &SolAdv},
    {"MAJONLYVARI", &MajOnlyVari},
    {"MAJONLYALL", &MajOnlyAll},
    {"DELETEIDENTICAL", &DeleteIdentical},
    {"SAVEALLALWAYS", &SaveAllAlways},
    {"EASYSTYLE", &EasyStyle},
    {"WKORIENTALKIT", &WkOrientalKit},
    {"GET7THFROMMAJOR", &Get7thFromMajor},
    {"KORGVARMAJONLY", &KorgVarMajOnly},
    {"SOUNDLISTSHOWPROGS", &SoundListShowProgs},
    {"LINKPATTERNS", &LinkPatternsOption},
    {"SAVESET", &SaveSet},
    {"APPLYREFFORSTYLECONVERT", &RefMapApplyFlags[0]},
    {"APPLYREFFORSONGTOSTYLE", &RefMapApplyFlags[1]},
    {"APPLYREFFORSTYLEEDIT", &RefMapApplyFlags[2]},
    {"APPLYREFFORDESTLOAD", &RefMapApplyFlags[3]},
    {"AUTOLOADMAPONSTART", &RefMapApplyFlags[4]},
    {"ALLOW_BANK_SELECT_FOR_DRUMS", &AllowBankSelectForDrums},
    {"ALLOW_BANK_SELECT_FOR_ACCS", &AllowBankSelectForAccs},
    {"USE_XG_BANK_SELECTS", &UseXgBankSelects},
    {"DONT_PLAY_NON_ZERO_SFX", &DontPlayNonZeroSfx},
    {"EXPCREATEEMPTYBARS", &ExpCreateEmptyBars},
    {"EXPADDPARTLENGTH", &ExpAddPartLength},
    {"EXPSAVEASGM", &ExpSaveAsGm},
    {"EXPSAVEASSOUNDING", &ExpSaveAsSounding},
    {"EXPADDSOUNDNAME", &ExpAddSoundName},
    {"EXPADDPARTNAME", &ExpAddPartName},
    {"EXPALLPARTS", &ExpAllParts},
    {"EXPSHORTFILENAMES", &ExpShortFileNames},
    {"EXPPREVIEWTRACKS", &ExpPreviewTracks},
    {"EXPLOADGM", &ExpLoadGm},
    {"EXPGETTEMPO", &ExpGetTempo},
}};

}  // namespace

// The span points into constant arrays that last for the whole run, so a caller may keep it.
// Models without a row, such as 0, 14, 15 or 28, give nullopt, which is not the same as an empty
// row.
std::optional<std::span<const std::uint8_t>> TrackTypeRow(int model) {
    switch (model) {
    case 1: case 2: case 3: case 4: case 5:   // Technics KN1000 to KN5000
    case 23: case 24:                         // Solton MS
        return std::span<const std::uint8_t>(kFiveTracks);
    case 6: case 7: case 8: case 9: case 10:  // Roland
    case 16: case 17: case 18: case 19:       // Generalmusic WK and Genesys
        return std::span<const std::uint8_t>(kEightTracks);
    case 11: case 12:                         // Korg i-series
        return std::span<const std::uint8_t>(kKorgISeries);
    case 25:                                  // Ketron X1/X4
        return std::span<const std::uint8_t>(kKetronX1);
    // Model 13 is here and not with the Korg models 11 and 12, because its row has eight tracks
    // and theirs six.
    case 13: case 20: case 21: case 22: case 26: case 27: case 33: case 37: case 38:
        return std::span<const std::uint8_t>(kTwoDrumTracks);
    default:
        return std::nullopt;
    }
}

// Each entry holds the address of a live flag, so writing through it changes the option at once.
// The array size must follow the list: an entry too many does not compile, while one too few
// leaves a last element without a key. Keys have to be in capitals to be found.
std::span<const OptionFlagKey> OptionFlagKeys() { return kOptionFlagKeys; }

// Not every flag in the key table gets a value here: AutoVariAB, Prefer7 and EasyStyle, for
// example, keep what they hold.
void InitModelTables() {
    ImpTrackStride = 10;
    ComposerNoteDataSize = 131072;
    DefaultVolume = 100;
    DefaultDrumVolume = 100;
    StsPlayVelocity = 70;
    StyleEditLevel = 2;
    EditActionPerLevel[0] = 0;   // entry 3 keeps the action chosen last on level 4
    EditActionPerLevel[1] = 0;
    EditActionPerLevel[2] = 0;
    SffDeviceModel = "PSR-9000";
    // Arr8588Caption searches this name for "i30", so the spelling decides a menu caption.
    // Destinations other than 12 and 13 get the last name, even when they are not Korg models.
    if (DestinationModel == 12) KorgDeviceName = "i30";
    else if (DestinationModel == 13) KorgDeviceName = "PA80";
    else KorgDeviceName = "i1 - i3";
    KawaiDeviceName = "CP170/150/130";
    // NoteNames is a constant table ("C" to "B", sharps only).

    PartColorOther = Rgb(184, 216, 216);
    // The part colours are packed values from Rgb, with red lowest; code that reads them must
    // unpack them in that order.
    PartColorIntro = Rgb(176, 239, 176);
    PartColorFill = Rgb(255, 255, 183);
    PartColorEnding = Rgb(255, 187, 187);
    PartColorBreak = Rgb(255, 192, 128);

    // With 0, ConfigMenuChecks marks "play_gm" and not "play_dev".
    DeviceMap = 0;
    // The flags are 16-bit values and not bool, hence kTrue and kFalse; the menu checks test them
    // only for non-zero.
    ResetOnStop = kTrue;
    AutoAssign = kTrue;
    MarkFileName = kTrue;
    RolandBassUp = kTrue;
    I3Logic = kTrue;
    GiveMessage = kTrue;
    AutoVari = kTrue;
    NeededOnly = kTrue;
    Compressed = kFalse;
    RolIntEnd = kFalse;
    OptimizeSize = kTrue;
    InEnd7thMajor = kTrue;
    DrumsMaMi7 = kTrue;
    SplitDrums = kTrue;
    NoMaMi7 = kTrue;
    IntroEnding7J7 = kFalse;
    InFiEndAdvOnOff = kTrue;
    SolAdv = kTrue;
    SaveSet = kTrue;
    CompsToPanel = kFalse;
    CompParasToStandard = kFalse;
    Bank1Only = kFalse;
    PlayAdvanced = kTrue;
    MegaVoiceWarning = kTrue;
    ApplyRefForStyleConvert = kTrue;
    ApplyRefForSongToStyle = kTrue;
    ApplyRefForStyleEdit = kFalse;
    ApplyRefForDestLoad = kFalse;
    AutoLoadMapOnStart = kTrue;
    ExpImpMode = 1;
    ExpAllParts = kFalse;
    ExpAddPartName = kTrue;
    ExpAddSoundName = kTrue;
    ExpAddPartLength = kTrue;
    ExpCreateEmptyBars = kFalse;
    ExpSaveAsSounding = kFalse;
    ExpPreviewTracks = kTrue;
    ExpLoadGm = kFalse;

    MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};

    // The copy takes the row's length: model 11 gives the six entries 0, 1, 3, 4, 4, 4. For a
    // model without a row TrackTypeDefaults keeps its former contents, so a repeated call after a
    // change to such a model leaves the previous model's types in place.
    if (const auto row = TrackTypeRow(DestinationModel)) TrackTypeDefaults.assign(row->begin(), row->end());
}

}  // namespace qv
