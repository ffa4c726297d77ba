// Program-wide state owned by the program frame: the program folder, the models, the
// language texts, the option flags and the values that the modules hand each other.
// Flags are 16-bit integers, true = -1, as the settings and menus store them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/records.h"

namespace qv {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

inline constexpr int ModelCount = 50;         // slot 50 of ModelNames names an unknown format

// A two-dimensional byte table indexed (slot, offset), shaped by the module that fills it.
class ByteTable2D {
public:
    void Resize(int slotCount, int offsets) {
        slots_ = slotCount < 0 ? 0 : slotCount;
        offsets_ = offsets < 0 ? 0 : offsets;
        bytes_.assign(static_cast<std::size_t>(slots_) * static_cast<std::size_t>(offsets_), 0);
    }
    int Slots() const { return slots_; }
    int Offsets() const { return offsets_; }
    bool Contains(int slot, long offset) const {
        return slot >= 0 && slot < slots_ && offset >= 0 && offset < offsets_;
    }
    // Element access; callers size the table first (Contains tells).
    std::uint8_t& At(int slot, long offset) {
        return bytes_[static_cast<std::size_t>(slot) * offsets_ + static_cast<std::size_t>(offset)];
    }
    std::uint8_t At(int slot, long offset) const {
        return bytes_[static_cast<std::size_t>(slot) * offsets_ + static_cast<std::size_t>(offset)];
    }

private:
    int slots_ = 0;
    int offsets_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// One item of a main-window menu as the menu file builds it.
struct MenuItem {
    std::string Caption;
    std::string Tag;                // the command key
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};

// One title of the main window's menu bar.
struct MenuTitle {
    std::string Caption;
    bool Visible = false;
};

// The main window's state that the core writes and the window shows.
struct MainWindowState {
    std::string Caption;
    int Left = 0;                   // screen position in twips, kept up to date by the window
    int Top = 0;
    std::vector<MenuItem> File;
    std::vector<MenuItem> Options;
    std::vector<MenuItem> Functions;
    std::vector<MenuItem> Config;
    std::vector<MenuItem> Help;
    // The menu bar's eight titles (0 File ... 4 Help, 5 Tools, 6 the shared popup menu,
    // 7 the window list) with their design captions; only title 6 shows before start-up ends.
    std::array<MenuTitle, 8> Titles = {{{"&Datei", false}, {"&Optionen", false}, {"&Funktionen", false},
                                        {"&Konfiguration", false}, {"?", false}, {"Tools", false},
                                        {" ", true}, {"Select", false}}};
    std::vector<MenuItem> Tools{MenuItem{"Monitor StyleData", "", false, true, true}};
    std::vector<MenuItem> PopUpEntry;          // entries of the shared popup menu (title 6)
    MenuItem PopUpEntrySub{"PopUpPlus", "", false, true, true};   // submenu entry of title 6
    std::vector<MenuItem> SubMenu;             // items of PopUpEntrySub ("PopUpSubMenu")
};

extern std::string AppPath;                   // program folder, no trailing separator
extern std::string AppSettingsName;           // "Quintaverde 2000"
extern MainWindowState QuintaverdeMain;

extern std::int16_t AutoVari;
// True (non-zero) when the user sounds of the source were read with it (a sound memory or the
// user programs of a bank): the sound lookups of a conversion then skip their warnings.
extern std::int16_t UserSoundsLoaded;
extern std::int16_t Compressed;
extern std::int16_t MegaVoiceWarning;
extern std::int16_t PartNamesOption;

extern std::uint8_t DestinationModel;         // 5 at start
extern std::uint8_t SourceModel;
extern std::uint8_t FileModel;
extern std::vector<std::string> ModelNames;   // 0..ModelCount
extern std::vector<std::string> ModelPaths;   // 0..ModelCount; ModelCount = save folder
extern std::uint8_t CurrentPage;              // 1 main page, 2 converter, 3 song-to-style, 4 editor, 10 import/export

extern std::string LanguageName;
extern std::array<std::string, 256> MessageTexts;
extern std::array<std::string, 256> ProgramTexts;

extern std::string CurrentFileName;
extern std::string TextFilePath;
extern std::string StyleName;
// The names of the style slots (element 0 at least); defined with the conversion engine's state.
extern std::vector<std::string> StyleSlotNames;   // style model: names of the style slots (element 0 at least)
extern std::string DestinationStyleName;
extern std::uint8_t StyleNameLength;
extern std::int16_t DestinationTempo;
extern std::int16_t SourceTempo;
extern std::string SffDeviceModel;            // e.g. "TYROS"
extern std::string SffFileKind;               // "sty", "bcs", "sst" or "prs"
extern std::string KawaiDeviceName;           // "CP170/150/130" at start

extern std::uint8_t SourcePartCount;
extern std::uint8_t ImpTracksPerChord;
extern std::uint8_t ImpChordGroups;
extern std::int16_t ImpTrackStride;           // 10
extern std::vector<std::uint8_t> TrackTypeDefaults;
extern ByteTable2D ComposerParaTable;
extern std::int16_t TemplateLoad;

// The destination's time signature, and the part-role lists of the destination model: the
// style part of each main variation, intro, fill and ending, entries counted from 1 (entry 0
// unused), 99 = unused.
extern TimeSignature DestinationTimeSignature;   // 4/4 at start
inline constexpr std::uint8_t kUnusedPart = 99;
using PartRoleList = std::array<std::uint8_t, 49>;
extern PartRoleList MainParts;
extern PartRoleList IntroParts;
extern PartRoleList FillParts;
extern PartRoleList EndingParts;

extern std::int32_t MidifileLength;
extern std::array<std::int32_t, 49> PartStartTicks;
extern std::string PlayFileName;
extern std::string SongPlayFileName;
extern std::vector<MidiEvent> ParsedTrackEvents;

// Time signature of the source (from the MIDI file read last) and ticks per bar.
extern TimeSignature SourceTimeSignature;     // 4/4 at start
extern std::int16_t BarTicks;                 // 768 at start

extern std::string PopupCaption;
extern std::int16_t PopupResult;
extern std::array<std::int16_t, 2> PopupPosition;   // left, top in screen twips
extern std::int16_t PopupDefaultIndex;

// Language files and the options that start-up reads from the settings store.
extern std::string HelpFolder;                // AppPath + "/help_" + first three letters of LanguageName
extern std::int16_t MarkFileName, RolandBassUp, RolIntEnd, I3Logic;
extern std::int16_t CompsToPanel, CompParasToStandard, AutoVariAB, Bank1Only;
extern std::int16_t NeededOnly, InEnd7thMajor, DrumsMaMi7, OptimizeSize;
extern std::int16_t ResetOnStop, AllowDoubleFill, Prefer7, NoMaMi7;
extern std::int16_t IntroEnding7J7, Arr8588, SaveAllDataKorg, RemoveMinor;
extern std::int16_t InFiEndAdvOnOff, SolAdv, MajOnlyVari, MajOnlyAll;
extern std::int16_t DeleteIdentical, SaveAllAlways, EasyStyle, WkOrientalKit;
extern std::int16_t Get7thFromMajor, KorgVarMajOnly, SoundListShowProgs, LinkPatternsOption;
extern std::int16_t SaveSet, AllowBankSelectForDrums, AllowBankSelectForAccs;
extern std::int16_t UseXgBankSelects, DontPlayNonZeroSfx, ExpCreateEmptyBars, ExpAddPartLength;
extern std::int16_t ExpSaveAsGm, ExpSaveAsSounding, ExpAddSoundName, ExpAddPartName;
extern std::int16_t ExpAllParts, ExpShortFileNames, ExpPreviewTracks, ExpLoadGm;
extern std::int16_t ExpGetTempo;
extern std::uint8_t DeviceMap;                // 1 map sounds for the device, 0 play as GM/GS
extern std::uint8_t DefaultVolume;
extern std::uint8_t DefaultDrumVolume;
extern std::uint8_t ExpImpMode;               // 0 import, 1 export
extern std::uint8_t ExpPartRecognizeMode;
extern std::uint8_t OasMode;
extern std::array<float, 5> MaxExpandFactors; // velocity, volume, expression, reverb, chorus

extern const std::array<std::string, 12> NoteNames;

// Screen and layout: true (-1) when the screen is narrower than 700 pixels at start-up.
extern std::int16_t SmallScreen;
// Part-role counts of the destination: mains, intros, fills, endings.
extern std::array<std::uint8_t, 4> PartRoleCounts;

// ---- Model table constants and option defaults (set by InitModelTables, model_table.h;
// the time base TicksPerQuarter is the constant of records.h).
// Before start-up every value here is zero, false or empty; the stored settings overwrite
// the defaults afterwards.
extern std::int32_t ComposerNoteDataSize;     // composer note buffer of the Technics writers
extern std::uint8_t StsPlayVelocity;          // velocity of the song-to-style part player
extern std::uint8_t StyleEditLevel;           // 1 parts, 2 tracks
extern std::array<std::uint8_t, 4> EditActionPerLevel;   // 0 Copy, 1 Swap, 2 Delete
// Part colours of the style editor: red in the lowest byte, then green, then blue.
extern std::uint32_t PartColorOther;
extern std::uint32_t PartColorIntro;
extern std::uint32_t PartColorFill;
extern std::uint32_t PartColorEnding;
extern std::uint32_t PartColorBreak;

extern std::int16_t AutoAssign;
extern std::int16_t GiveMessage;
extern std::int16_t SplitDrums;
extern std::int16_t PlayAdvanced;
// When the reference map is applied: after a style conversion, in the song-to-style
// converter, in the style editor, after a destination load, and whether the remembered map
// is loaded at start. The five flags are the five entries of the array, in this order.
extern std::array<std::int16_t, 5> RefMapApplyFlags;
extern std::int16_t& ApplyRefForStyleConvert;
extern std::int16_t& ApplyRefForSongToStyle;
extern std::int16_t& ApplyRefForStyleEdit;
extern std::int16_t& ApplyRefForDestLoad;
extern std::int16_t& AutoLoadMapOnStart;
// Largest expansion of velocity, volume, expression, reverb and chorus, in this order.
// Options that only the stored settings set; no default beyond false or 0.
// ---- end of the model table block
// Option flags of the menus that start-up does not read (true = -1), and values of
// start-up that the menus and commands read.
extern std::int16_t UseXgVoices;
extern std::string VersionText;               // "1.99", shown by the program information box
extern std::int16_t StsPartsInitialised;      // false: the song-to-style converter sets its parts up again
extern std::string LastLoadedFile;            // the style file loaded last into the destination
extern bool StyleConvertedSinceLoad;          // the destination style came from a conversion, not a file of its own

// ---- Start-up and the destination maker's tables.
extern std::int16_t BuffersAllocated;         // true once start-up created the event buffers
// One value per sound group of the destination (SoundGroupNames), kept by the Technics
// sound lookup.
extern std::vector<std::int16_t> SoundGroupPositions;
// ---- end of start-up

// Clears every value above to its state before start-up.
void ResetFrameState();

}  // namespace qv
