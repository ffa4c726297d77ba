// Yamaha Style File Format: the state of the SFF style in memory and of the selected device
// that the conversion engine, the renderer and the windows read, and the hooks through
// which the SFF reader reaches windows it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/records.h"
#include "state/refmap_state.h"

namespace qv {

// The head of the file that format detection looks at.
inline constexpr std::size_t kSffFileHeadBytes = 1024;

// The source style read last uses four main variations (a section named "Main C").
extern bool SourceHas4Variations;
// The SFF style in memory (or the selected device) uses four main variations.
extern bool DestHas4Variations;
// The selected device plays four main variations (from its ROM sound list).
extern bool DeviceHas4Variations;
// The converter names an SFF source in the source's own part layout.
extern bool SffSourceNaming;

// The channel data of the SFF style in memory: CasmTable[part][track], one record per
// part and track slot (parts 0 to 29, slots 0 to 24 for the SFF destination).
extern std::vector<std::vector<CasmRecord>> CasmTable;
// The record of (part, track), or nullptr when the table holds none.
CasmRecord* CasmRecordAt(int part, int track);
// Makes CasmTable parts 0..lastPart by slots 0..lastSlot, every record zero.
void DimCasmTable(int lastPart, int lastSlot);

// The CSEG blocks of the SFF file read last (each without its tag and length), their
// number, the CASM chunk's length field and the bytes kept from behind the CASM chunk.
extern std::vector<std::string> CasmBlocks;
extern std::uint8_t CasmBlockCount;
extern std::int32_t CasmLength;
extern std::string SffTrailer;
// The first 1024 bytes of the SFF file read last (zero behind a shorter file).
extern std::vector<std::uint8_t> SffFileHead;

// The selected device's sound groups: names and first SoundList index of groups 0 to 60,
// and the groups of the XG and GM2 voices (0: none).
extern std::vector<std::string> SoundGroupNames;
extern std::vector<std::int16_t> SoundGroupStarts;
extern std::uint8_t XgVoicesGroup;
extern std::uint8_t Gm2VoicesGroup;
// The 35 SFF chord-type names, filled when the SFF template is loaded.
extern std::vector<std::string> SffChordTypeNames;
// The entries of the style panel's device list (ROM sound lists found in init_ya).
extern std::vector<std::string> SffDeviceList;

// ---- State of neighbouring subsystems that the SFF reader reads or sets. Each belongs to
// the subsystem named beside it and is defined here only until that subsystem carries it.
extern std::int16_t ImportInProgress;            // conversion engine
extern std::string LoadedFileType;               // program frame
extern std::uint8_t LoadedModel;                 // program frame
extern std::uint8_t PreviousLoadedModel;         // program frame
extern std::int16_t LongFileNames;               // program frame
// ---- end of the neighbouring state

// What the SFF reader asks of windows it does not own. An empty function does nothing.
struct YamahaWindowHooks {
    // The style converter: rebuild the source side for the model's part structure.
    std::function<void(std::uint8_t model)> InitSourceParas;
    std::function<void(std::uint8_t model)> UpdateSource;
    std::function<void()> DrawAssignments;
    // The converter's source name and tempo boxes.
    std::function<void(const std::string& name, std::int16_t tempo)> ShowSourceNameAndTempo;
    // The converter's destination and source boxes after a same-maker load.
    std::function<void(const std::string& name, std::int16_t tempo)> ShowConverterNamesAndTempo;
    // The converter converts right after loading (no beep then).
    std::function<bool()> ImmediateConvert;
    // The style panel: device list entries, the selected entry, caption and height.
    std::function<void(const std::vector<std::string>& devices, const std::string& selected)> ShowDeviceList;
    std::function<void(const std::string& caption)> SetStylePanelCaption;
    // Closes the style converter when it is the open module window.
    std::function<void()> CloseConverter;
    // The open converter and style editor show the parts of the layout now set (two or four
    // main variations) and what the style holds in them.
    std::function<void()> ShowSffPartLayout;
    std::function<void(std::uint8_t model)> LoadModelPicture;
    // The frame's file command ("quit").
    std::function<void(const std::string& command)> DoFileCommand;
    // Settles the channels of a style without CASM data, and copies an SFF part.
    std::function<void()> CheckSffChannels;
    std::function<void(std::uint8_t sourcePart, std::uint8_t destinationPart)> CopySffPart;
    std::function<void()> ResetVariationAssignment;
};
extern YamahaWindowHooks YamahaHooks;

// Back to the state before start-up, the hooks empty.
void ResetYamahaState();

}  // namespace qv
