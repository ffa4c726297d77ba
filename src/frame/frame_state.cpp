#include "frame/frame_state.h"

namespace qv {

std::string AppPath;
std::string AppSettingsName;
MainWindowState QuintaverdeMain;

std::int16_t AutoVari = kFalse;
std::int16_t Compressed = kFalse;
std::int16_t MegaVoiceWarning = kTrue;
std::int16_t PartNamesOption = kTrue;

std::uint8_t DestinationModel = 5;
std::uint8_t SourceModel = 0;
std::uint8_t FileModel = 0;
std::vector<std::string> ModelNames(ModelCount + 1);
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

std::int32_t MidifileLength = 0;
std::array<std::int32_t, 49> PartStartTicks{};
std::string PlayFileName;
std::string SongPlayFileName;
std::vector<MidiEvent> ParsedTrackEvents;
TimeSignature SourceTimeSignature;
std::int16_t BarTicks = 768;

std::string PopupCaption;
std::int16_t PopupResult = 0;
std::array<std::int16_t, 2> PopupPosition{};
std::int16_t PopupDefaultIndex = -1;

std::array<std::uint8_t, 4> PartRoleCounts{};

const std::array<std::string, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::int16_t SmallScreen = kFalse;

std::int16_t AutoAssign = kFalse;
std::int16_t MarkFileName = kFalse;
std::int16_t RolandBassUp = kFalse;
std::int16_t RolIntEnd = kFalse;
std::int16_t I3Logic = kFalse;
std::int16_t AutoVariAB = kFalse;
std::int16_t UseXgVoices = kFalse;
std::int16_t CompsToPanel = kFalse;
std::int16_t CompParasToStandard = kFalse;
std::int16_t NeededOnly = kFalse;
std::int16_t Bank1Only = kFalse;
std::int16_t InEnd7thMajor = kFalse;
std::int16_t DrumsMaMi7 = kFalse;
std::int16_t OptimizeSize = kFalse;
std::int16_t Arr8588 = kFalse;
std::int16_t SaveAllDataKorg = kFalse;
std::int16_t RemoveMinor = kFalse;
std::int16_t MajOnlyVari = kFalse;
std::int16_t MajOnlyAll = kFalse;
std::int16_t DeleteIdentical = kFalse;
std::int16_t SaveAllAlways = kFalse;
std::int16_t SaveSet = kFalse;
std::int16_t GiveMessage = kFalse;
std::int16_t ResetOnStop = kFalse;
std::uint8_t DeviceMap = 0;
std::string VersionText;
std::int16_t StsPartsInitialised = kFalse;
std::string LastLoadedFile;

void ResetFrameState() {
    AppPath.clear();
    AppSettingsName = "Quintaverde 2000";
    QuintaverdeMain = MainWindowState{};
    AutoVari = kFalse;
    Compressed = kFalse;
    MegaVoiceWarning = kTrue;
    PartNamesOption = kTrue;
    DestinationModel = 5;
    SourceModel = 0;
    FileModel = 0;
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
    ComposerParaTable = ByteTable2D{};
    TemplateLoad = kFalse;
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
    SmallScreen = kFalse;
    PartRoleCounts.fill(0);
    // Option flags and start-up values read by the menus and commands.
    AutoAssign = kFalse;
    MarkFileName = kFalse;
    RolandBassUp = kFalse;
    RolIntEnd = kFalse;
    I3Logic = kFalse;
    AutoVariAB = kFalse;
    UseXgVoices = kFalse;
    CompsToPanel = kFalse;
    CompParasToStandard = kFalse;
    NeededOnly = kFalse;
    Bank1Only = kFalse;
    InEnd7thMajor = kFalse;
    DrumsMaMi7 = kFalse;
    OptimizeSize = kFalse;
    Arr8588 = kFalse;
    SaveAllDataKorg = kFalse;
    RemoveMinor = kFalse;
    MajOnlyVari = kFalse;
    MajOnlyAll = kFalse;
    DeleteIdentical = kFalse;
    SaveAllAlways = kFalse;
    SaveSet = kFalse;
    GiveMessage = kFalse;
    ResetOnStop = kFalse;
    DeviceMap = 0;
    VersionText.clear();
    StsPartsInitialised = kFalse;
    LastLoadedFile.clear();
}

}  // namespace qv
