/*
 * Gives storage and start values to the program-wide variables that the modules use to hand each
 * other models, texts, options and play data. The variables are plain globals without locking or
 * change notice, so a write is seen by the next reader at once. ResetFrameState writes the start
 * values again and leaves the options and model table values to ResetModelTableValues. Both work
 * from hand-written lists, so a new variable needs its definition here, its declaration in the
 * header and a line in one of the two. ModelName is the bounds-checked way to read ModelNames.
 */
#include "state/program_state.h"
#include "state/model_name.h"

namespace qv {

std::string AppPath;
std::string AppSettingsName;
MainWindowState QuintaverdeMain;

std::int16_t AutoVari = kFalse;
std::int16_t UserSoundsLoaded = kFalse;
std::int16_t Compressed = kFalse;
// kTrue is -1, all bits set, so a flag is tested against zero or kTrue; a comparison with 1 fails.
// These two options start switched on, unlike the flags around them.
std::int16_t MegaVoiceWarning = kTrue;
std::int16_t PartNamesOption = kTrue;

std::uint8_t DestinationModel = 5;
std::uint8_t SourceModel = 0;
std::uint8_t FileModel = 0;
// ModelCount + 1 gives 51 entries, 0 to 50, because slot 50 is in use as well: it names the
// unknown format here and holds the save folder in ModelPaths.
std::vector<std::string> ModelNames(ModelCount + 1);

// A byte can reach 255 while the table has 51 entries, so the index is checked against the table's
// present size; 51 gives an empty text. The result is a copy and stays valid when ResetFrameState
// refills the table.
std::string ModelName(std::uint8_t model) { return model < ModelNames.size() ? ModelNames[model] : std::string(); }

std::vector<std::string> ModelPaths(ModelCount + 1);
std::uint8_t CurrentPage = 1;

std::string LanguageName = "English";
std::array<std::string, 256> MessageTexts;
std::array<std::string, 256> ProgramTexts;

std::string CurrentFileName;
std::string TextFilePath;
std::string StyleName;
std::string DestinationStyleName;
std::uint8_t StyleNameLength = 16;
std::int16_t DestinationTempo = 120;
std::int16_t SourceTempo = 120;
std::string SffDeviceModel;
std::string SffFileKind = "sty";
std::string KawaiDeviceName = "CP170/150/130";

std::uint8_t SourcePartCount = 0;
std::uint8_t ImpTracksPerChord = 0;
std::uint8_t ImpChordGroups = 0;
std::int16_t ImpTrackStride = 10;
std::vector<std::uint8_t> TrackTypeDefaults;
ByteTable2D ComposerParaTable;
std::int16_t TemplateLoad = kFalse;

TimeSignature DestinationTimeSignature;
// The lambda is needed because plain initialisation would give zeros, and only 99 marks an entry
// as unused. The three lists below copy this one, which works because variables of one source file
// are initialised in the order they are written; MainParts has to stay first.
PartRoleList MainParts = [] { PartRoleList l; l.fill(kUnusedPart); return l; }();
PartRoleList IntroParts = MainParts;
PartRoleList FillParts = MainParts;
PartRoleList EndingParts = MainParts;

std::int32_t MidifileLength = 0;
std::array<std::int32_t, 49> PartStartTicks{};
std::string PlayFileName;
std::string SongPlayFileName;
std::vector<MidiEvent> ParsedTrackEvents;
TimeSignature SourceTimeSignature;
// One 4/4 bar: 16 sixteenth notes of 48 ticks make 768. It has to agree with the 4/4 start value
// of SourceTimeSignature.
std::int16_t BarTicks = 768;

std::string PopupCaption;
std::int16_t PopupResult = 0;
std::array<std::int16_t, 2> PopupPosition{};
std::int16_t PopupDefaultIndex = -1;

std::string HelpFolder;
std::int16_t MarkFileName = kFalse;
std::int16_t RolandBassUp = kFalse;
std::int16_t RolIntEnd = kFalse;
std::int16_t I3Logic = kFalse;
std::int16_t CompsToPanel = kFalse;
std::int16_t CompParasToStandard = kFalse;
std::int16_t AutoVariAB = kFalse;
std::int16_t Bank1Only = kFalse;
std::int16_t NeededOnly = kFalse;
std::int16_t InEnd7thMajor = kFalse;
std::int16_t DrumsMaMi7 = kFalse;
std::int16_t OptimizeSize = kFalse;
std::int16_t ResetOnStop = kFalse;
std::int16_t AllowDoubleFill = kFalse;
std::int16_t Prefer7 = kFalse;
std::int16_t NoMaMi7 = kFalse;
std::int16_t IntroEnding7J7 = kFalse;
std::int16_t Arr8588 = kFalse;
std::int16_t SaveAllDataKorg = kFalse;
std::int16_t RemoveMinor = kFalse;
std::int16_t InFiEndAdvOnOff = kFalse;
std::int16_t SolAdv = kFalse;
std::int16_t MajOnlyVari = kFalse;
std::int16_t MajOnlyAll = kFalse;
std::int16_t DeleteIdentical = kFalse;
std::int16_t SaveAllAlways = kFalse;
std::int16_t EasyStyle = kFalse;
std::int16_t WkOrientalKit = kFalse;
std::int16_t Get7thFromMajor = kFalse;
std::int16_t KorgVarMajOnly = kFalse;
std::int16_t SoundListShowProgs = kFalse;
std::int16_t LinkPatternsOption = kFalse;
std::int16_t SaveSet = kFalse;
std::int16_t AllowBankSelectForDrums = kFalse;
std::int16_t AllowBankSelectForAccs = kFalse;
std::int16_t UseXgBankSelects = kFalse;
std::int16_t DontPlayNonZeroSfx = kFalse;
std::int16_t ExpCreateEmptyBars = kFalse;
std::int16_t ExpAddPartLength = kFalse;
std::int16_t ExpSaveAsGm = kFalse;
std::int16_t ExpSaveAsSounding = kFalse;
std::int16_t ExpAddSoundName = kFalse;
std::int16_t ExpAddPartName = kFalse;
std::int16_t ExpAllParts = kFalse;
std::int16_t ExpShortFileNames = kFalse;
std::int16_t ExpPreviewTracks = kFalse;
std::int16_t ExpLoadGm = kFalse;
std::int16_t ExpGetTempo = kFalse;
std::uint8_t DeviceMap = 0;
std::uint8_t DefaultVolume = 0;
std::uint8_t DefaultDrumVolume = 0;
std::uint8_t ExpImpMode = 0;
std::uint8_t ExpPartRecognizeMode = 0;
std::uint8_t OasMode = 0;
std::array<float, 5> MaxExpandFactors{};
std::array<std::uint8_t, 4> PartRoleCounts{};

// Index 0 to 11 counts semitones up from C, with sharps only, so 10 is A#. The extern declaration
// in the header is what makes this const array visible to other source files; a const at namespace
// scope is otherwise local to its own.
const std::array<std::string, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::int16_t SmallScreen = kFalse;

// ---- Model table constants and option defaults
std::int32_t ComposerNoteDataSize = 0;
std::uint8_t StsPlayVelocity = 0;
std::uint8_t StyleEditLevel = 0;
std::array<std::uint8_t, 4> EditActionPerLevel{};
std::uint32_t PartColorOther = 0;
std::uint32_t PartColorIntro = 0;
std::uint32_t PartColorFill = 0;
std::uint32_t PartColorEnding = 0;
std::uint32_t PartColorBreak = 0;
std::int16_t AutoAssign = kFalse;
std::int16_t GiveMessage = kFalse;
std::int16_t SplitDrums = kFalse;
std::int16_t PlayAdvanced = kFalse;
std::array<std::int16_t, 5> RefMapApplyFlags{};
// These five names are references into the array, not variables of their own: setting
// ApplyRefForDestLoad changes RefMapApplyFlags[3]. The array can therefore be handled by index
// while other code uses the names, and a change of order has to be made in both.
std::int16_t& ApplyRefForStyleConvert = RefMapApplyFlags[0];
std::int16_t& ApplyRefForSongToStyle = RefMapApplyFlags[1];
std::int16_t& ApplyRefForStyleEdit = RefMapApplyFlags[2];
std::int16_t& ApplyRefForDestLoad = RefMapApplyFlags[3];
std::int16_t& AutoLoadMapOnStart = RefMapApplyFlags[4];

namespace {
// Back to the state before start-up: zero, false or empty.
void ResetModelTableValues() {
    // The list is written out value by value, so an option added to the program stays at its old
    // setting after a reset until it gets a line here.
    ComposerNoteDataSize = 0;
    DefaultVolume = 0;
    DefaultDrumVolume = 0;
    StsPlayVelocity = 0;
    StyleEditLevel = 0;
    DeviceMap = 0;
    ExpImpMode = 0;
    ExpPartRecognizeMode = 0;
    OasMode = 0;
    EditActionPerLevel.fill(0);
    PartColorOther = 0;
    PartColorIntro = 0;
    PartColorFill = 0;
    PartColorEnding = 0;
    PartColorBreak = 0;
    ResetOnStop = kFalse;
    AutoAssign = kFalse;
    MarkFileName = kFalse;
    RolandBassUp = kFalse;
    I3Logic = kFalse;
    GiveMessage = kFalse;
    NeededOnly = kFalse;
    RolIntEnd = kFalse;
    OptimizeSize = kFalse;
    InEnd7thMajor = kFalse;
    DrumsMaMi7 = kFalse;
    SplitDrums = kFalse;
    NoMaMi7 = kFalse;
    IntroEnding7J7 = kFalse;
    InFiEndAdvOnOff = kFalse;
    SolAdv = kFalse;
    SaveSet = kFalse;
    CompsToPanel = kFalse;
    CompParasToStandard = kFalse;
    Bank1Only = kFalse;
    PlayAdvanced = kFalse;
    ExpAllParts = kFalse;
    ExpAddPartName = kFalse;
    ExpAddSoundName = kFalse;
    ExpAddPartLength = kFalse;
    ExpCreateEmptyBars = kFalse;
    ExpSaveAsSounding = kFalse;
    ExpPreviewTracks = kFalse;
    ExpLoadGm = kFalse;
    ExpSaveAsGm = kFalse;
    ExpShortFileNames = kFalse;
    ExpGetTempo = kFalse;
    AutoVariAB = kFalse;
    AllowDoubleFill = kFalse;
    Prefer7 = kFalse;
    Arr8588 = kFalse;
    SaveAllDataKorg = kFalse;
    RemoveMinor = kFalse;
    MajOnlyVari = kFalse;
    MajOnlyAll = kFalse;
    DeleteIdentical = kFalse;
    SaveAllAlways = kFalse;
    EasyStyle = kFalse;
    WkOrientalKit = kFalse;
    Get7thFromMajor = kFalse;
    KorgVarMajOnly = kFalse;
    SoundListShowProgs = kFalse;
    LinkPatternsOption = kFalse;
    AllowBankSelectForDrums = kFalse;
    AllowBankSelectForAccs = kFalse;
    UseXgBankSelects = kFalse;
    DontPlayNonZeroSfx = kFalse;
    // Clears the five named ApplyRef and AutoLoadMap flags too, since they refer to these entries.
    RefMapApplyFlags.fill(kFalse);
    // Zero is the state before start-up, not a neutral factor; the real limits have to come from
    // the settings afterwards.
    MaxExpandFactors.fill(0.0f);
}
}  // namespace
std::int16_t UseXgVoices = kFalse;
std::string VersionText;
std::int16_t StsPartsInitialised = kFalse;
std::string LastLoadedFile;
bool StyleConvertedSinceLoad = false;
std::int16_t BuffersAllocated = kFalse;
std::vector<std::int16_t> SoundGroupPositions;

// Brings the frame back to its state before start-up, so model names, paths, texts and options
// have to be loaded again afterwards. It touches variables only: no file is closed and no playback
// is stopped here.
void ResetFrameState() {
    AppPath.clear();
    // The definition above starts this text empty; the name is given here.
    AppSettingsName = "Quintaverde 2000";
    // A fresh MainWindowState does more than empty the menus: it brings back the eight design
    // captions with only title 6 visible, the single Tools entry and the PopUpPlus entry. Changes
    // made to the titles since then are lost.
    QuintaverdeMain = MainWindowState{};
    AutoVari = kFalse;
    Compressed = kFalse;
    MegaVoiceWarning = kTrue;
    PartNamesOption = kTrue;
    DestinationModel = 5;
    SourceModel = 0;
    FileModel = 0;
    // assign sets the length as well as the contents, so slots 0 to 50 exist again whatever size
    // the table had before.
    ModelNames.assign(ModelCount + 1, std::string());
    ModelPaths.assign(ModelCount + 1, std::string());
    CurrentPage = 1;
    LanguageName = "English";
    MessageTexts.fill(std::string());
    ProgramTexts.fill(std::string());
    CurrentFileName.clear();
    TextFilePath.clear();
    StyleName.clear();
    DestinationStyleName.clear();
    StyleNameLength = 16;
    DestinationTempo = 120;
    SourceTempo = 120;
    SffDeviceModel.clear();
    SffFileKind = "sty";
    KawaiDeviceName = "CP170/150/130";
    SourcePartCount = 0;
    ImpTracksPerChord = 0;
    ImpChordGroups = 0;
    ImpTrackStride = 10;
    TrackTypeDefaults.clear();
    // An empty table has no slots and no offsets, so Contains is false for every index and At must
    // not be called until Resize has shaped it.
    ComposerParaTable = ByteTable2D{};
    TemplateLoad = kFalse;
    DestinationTimeSignature = TimeSignature{};
    // Filled with 99 and not 0, which would read as a part number; all 49 entries are set,
    // including the unused entry 0.
    MainParts.fill(kUnusedPart);
    IntroParts.fill(kUnusedPart);
    FillParts.fill(kUnusedPart);
    EndingParts.fill(kUnusedPart);
    MidifileLength = 0;
    PartStartTicks.fill(0);
    PlayFileName.clear();
    SongPlayFileName.clear();
    ParsedTrackEvents.clear();
    SourceTimeSignature = TimeSignature{};
    BarTicks = 768;
    PopupCaption.clear();
    PopupResult = 0;
    PopupPosition.fill(0);
    PopupDefaultIndex = -1;
    HelpFolder.clear();
    // Written through the references, so these lines change the entries of RefMapApplyFlags.
    ApplyRefForStyleConvert = kFalse;
    ApplyRefForSongToStyle = kFalse;
    ApplyRefForStyleEdit = kFalse;
    ApplyRefForDestLoad = kFalse;
    AutoLoadMapOnStart = kFalse;
    SmallScreen = kFalse;
    PartRoleCounts.fill(0);
    // The remaining options and the model table values, DeviceMap, the default volumes and the
    // part colours among them, are cleared in this call.
    ResetModelTableValues();
    // Option flags and start-up values read by the menus and commands.
    UseXgVoices = kFalse;
    VersionText.clear();
    StsPartsInitialised = kFalse;
    LastLoadedFile.clear();
    StyleConvertedSinceLoad = false;
    // Only the flag is cleared; the event buffers themselves are not released here.
    BuffersAllocated = kFalse;
    SoundGroupPositions.clear();
}

}  // namespace qv
