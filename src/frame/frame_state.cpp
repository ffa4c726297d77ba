/*
 * Holds the state that the frame, the language code and the window code share, as plain globals
 * with their start values. ResetFrameState puts the variables back in one go, so the starting
 * state is written twice, at the definition and in the reset, and a changed default or a new
 * variable has to be entered in both places. AppSettingsName is empty at first and gets its text
 * from the reset. NoteNames is constant and takes no part in it.
 */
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
// One slot more than ModelCount, so ModelCount itself is a valid index; the name in that last slot
// comes from record 23 of the program texts.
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

TimeSignature DestinationTimeSignature;
// The lambda runs once at initialisation and marks every role as unused. The three lists below
// copy the result, so this one must stay defined before them: globals of one file are initialised
// in the order they are written.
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
std::int16_t BarTicks = 768;

std::string PopupCaption;
std::int16_t PopupResult = 0;
std::array<std::int16_t, 2> PopupPosition{};
std::int16_t PopupDefaultIndex = -1;

std::array<std::uint8_t, 4> PartRoleCounts{};

const std::array<std::string, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::int16_t SmallScreen = kFalse;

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
    // assign restores the length as well as the contents, so indexes up to ModelCount stay valid
    // whatever the vector held before.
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
    DestinationTimeSignature = TimeSignature{};
    // Unused roles hold kUnusedPart, so these lists are filled with it and not with zero.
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
    SmallScreen = kFalse;
    PartRoleCounts.fill(0);
}

}  // namespace qv
