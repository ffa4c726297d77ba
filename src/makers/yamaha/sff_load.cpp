// Reading SFF files: as the source of a conversion into the import buffer, and as the
// destination style into the style buffer with its CASM table; the destination's set-up
// (device list, ROM sound list, buffer shape) and its part layout.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"

#include "common/strings.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/parameter_texts.h"
#include "convert/part_assignment.h"
#include "common/part_names.h"
#include "makers/common/save_flow.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_channels.h"

namespace qv {

namespace {


bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool PathIsUsable(const std::string& path) { return !path.empty() && path.back() != '/' && FileExists(path); }

// The path as the program names the file: the file name upper-cased, the folder kept.
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

void Yield() { Host().feedback->YieldEvents(); }

// The file bytes as FileBuffer holds them, and the head that format detection sees; a
// shorter file leaves zeros behind it, never the bytes of the file read before.
std::span<const std::uint8_t> FileBytes() {
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize < 0 ? 0 : static_cast<std::size_t>(FileSize));
    return {FileBuffer.data(), size};
}

void TakeFileHead(std::span<const std::uint8_t> file) {
    SffFileHead.assign(kSffFileHeadBytes, 0);
    std::copy_n(file.begin(), std::min(file.size(), kSffFileHeadBytes), SffFileHead.begin());
}

void RememberFolder(std::uint8_t model, const std::string& path) {
    if (model >= ModelPaths.size()) return;
    ModelPaths[model] = GetFolder(path);
    Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
}

// A file of another model: the file as it is named on disk, then the text that announces
// what it was recognised as, and that; an unrecognised file is named as such (the name of the
// unknown-format slot, or in words when the language gives none). The one button reads OK.
void WrongFormat() {
    std::string name = ModelName(FileModel);
    if (TrimBlanks(name).empty()) name = ModelName(static_cast<std::uint8_t>(ModelCount));
    if (TrimBlanks(name).empty()) name = "Unknown file format";
    ShowMessage(48, OwnFileName(CurrentFileName) + "|" + MessageTexts[42] + "|" + name, 0, MessageTexts[100]);
}

// Where the CASM chunk begins: at the position, or, when the track chunk declares more
// bytes than its events take, right behind its End of Track (FF 2F 00) inside that length.
std::int32_t CasmStart(std::span<const std::uint8_t> file, std::int32_t position) {
    auto casmAt = [&](std::size_t at) {
        return at + 8 <= file.size() && file[at] == 'C' && file[at + 1] == 'A' && file[at + 2] == 'S' && file[at + 3] == 'M';
    };
    if (position < 0 || static_cast<std::size_t>(position) >= file.size() || casmAt(static_cast<std::size_t>(position)))
        return position;
    for (std::size_t at = static_cast<std::size_t>(position); at > 22 + 3; --at) {
        if (casmAt(at) && file[at - 3] == 0xFF && file[at - 2] == 0x2F && file[at - 1] == 0x00) {
            LogError("SFF file " + CurrentFileName + ": the track chunk runs into the CASM chunk at " + std::to_string(at));
            return static_cast<std::int32_t>(at);
        }
    }
    return position;
}

// A file that cannot be read as a style at all: empty, or cut short or damaged inside.
void UnreadableFile(int messageNo, const std::string& path) {
    ShowMessage(48, MessageTexts[static_cast<std::size_t>(messageNo)] + "|" + OwnFileName(path), 0);
}
constexpr int kMsgFileEmpty = 200;
constexpr int kMsgFileDamaged = 201;

// The CASM chunk behind the MIDI data, when more than 16 bytes follow it.
bool ReadCasmBehind(std::span<const std::uint8_t> file, std::int32_t position, SffCasmData& casm) {
    casm = SffCasmData{};
    position = CasmStart(file, position);
    if (position < 0 || static_cast<std::int64_t>(position) >= static_cast<std::int64_t>(file.size()) - 16) return true;
    if (ParseSffCasm(file, position, casm)) return true;
    LogError("SFF file " + CurrentFileName + ": " + casm.failure);
    // The file is of the right model; its CASM part is what is broken.
    UnreadableFile(kMsgFileDamaged, CurrentFileName);
    return false;
}

void TakeCasm(SffCasmData& casm) {
    CasmBlocks = std::move(casm.blocks);
    CasmBlockCount = static_cast<std::uint8_t>(CasmBlocks.size());
    CasmLength = casm.casmLength;
    if (casm.trailerFound) SffTrailer = std::move(casm.trailer);
}

// The source part structure of an SFF file: three chord groups of eight tracks, and the
// part-role lists of its two- or four-variation layout.
void SetSffSourceLayout(bool four) {
    ImpChordGroups = 3;
    ImpTracksPerChord = 8;
    SourcePartCount = four ? 15 : 10;
    SourceMainParts.fill(kUnusedPart);
    SourceIntroParts.fill(kUnusedPart);
    SourceFillParts.fill(kUnusedPart);
    SourceEndingParts.fill(kUnusedPart);
    if (four) {
        for (int i = 0; i < 4; ++i) SourceMainParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 3; ++i) SourceIntroParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(4 + i);
        for (int i = 0; i < 5; ++i) SourceFillParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(7 + i);
        for (int i = 0; i < 3; ++i) SourceEndingParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(12 + i);
        SourcePartRoleCounts = {4, 3, 5, 3};
    } else {
        SourceMainParts[1] = 0;
        SourceMainParts[2] = 1;
        SourceIntroParts[1] = 2;
        SourceIntroParts[2] = 3;
        for (int i = 0; i < 4; ++i) SourceFillParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(4 + i);
        SourceEndingParts[1] = 8;
        SourceEndingParts[2] = 9;
        SourcePartRoleCounts = {2, 2, 4, 2};
    }
}

// The style buffer and CASM table in the SFF shape: 30 parts of 25 slots, three chord
// groups of eight tracks.
void ShapeSffStyleBuffer() {
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(29, 24);
    DimCasmTable(29, 24);
    ClearStyleData();
    for (int part = 0; part <= 29; ++part)
        for (int slot = 0; slot <= 24; ++slot)
            if (CasmRecord* record = CasmRecordAt(part, slot)) InitCasmRecord(*record, static_cast<std::uint8_t>(slot & 15));
}

void PrepareSffDestination() {
    SffChordTypeNames.assign(kSffChordTypeNames.begin(), kSffChordTypeNames.end());
    if (YamahaHooks.ResetVariationAssignment) YamahaHooks.ResetVariationAssignment();
    if (!Host().settings->Get(AppSettingsName, "Options", "defaultdrumvolume")) DefaultDrumVolume = 90;
    if (!Host().settings->Get(AppSettingsName, "Options", "defaultvolume")) DefaultVolume = 75;

    // The device list: one entry per ROM sound list, "_" shown as "-".
    SffDeviceList.clear();
    std::error_code ec;
    const std::string folder = AppPath + "/init_ya";
    std::filesystem::directory_iterator it(folder, ec);
    for (int guard = 0; !ec && it != std::filesystem::directory_iterator() && guard < 10000; ++guard) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".snd" && it->is_regular_file(typeError)) {
            std::string entry = UpperAscii(name.substr(0, name.size() - 4));
            std::replace(entry.begin(), entry.end(), '_', '-');
            SffDeviceList.push_back(entry);
        }
        it.increment(ec);
    }
    std::sort(SffDeviceList.begin(), SffDeviceList.end());
    if (SffDeviceModel.empty()) SffDeviceModel = "PSR-9000";
    if (const auto stored = Host().settings->Get(AppSettingsName, "Common", "SFFDeviceName")) {
        if (std::find(SffDeviceList.begin(), SffDeviceList.end(), *stored) != SffDeviceList.end()) {
            SffDeviceModel = *stored;
            if (YamahaHooks.LoadModelPicture) YamahaHooks.LoadModelPicture(kSffModel);
        }
    }
    if (YamahaHooks.ShowDeviceList) YamahaHooks.ShowDeviceList(SffDeviceList, SffDeviceModel);

    std::string list = FindFileNoCase(folder, RomSoundListFileName(SffDeviceModel));
    if (list.empty()) list = folder + "/" + RomSoundListFileName(SffDeviceModel);
    LoadYamahaRomSoundList(list);

    TrackRoleChannels[16] = 8;
    TrackRoleChannels[17] = 10;
    TrackRoleChannels[18] = 11;
    TrackRoleChannels[19] = 12;
    TrackRoleChannels[20] = 13;
    TrackRoleChannels[21] = 14;
    TrackRoleChannels[22] = 15;
    TrackRoleChannels[25] = 9;
    ComposerParaTable.Resize(3, 4097);
    ShapeSffStyleBuffer();
    LongFileNames = IsExtendedSffModel(SffDeviceModel) ? kTrue : kFalse;
}

// The style name of a file: keyboards write the file name into it, so a file extension
// at its end (up to three letters behind the last dot) goes, and the padding behind it.
// Anything else after a dot ("LoveSong.S474", "Mr. Big") is part of the name.
std::string StyleNameWithoutExtension(std::string name) {
    while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::size_t letters = name.size() - dot - 1;
    const bool extension = letters >= 1 && letters <= 3 &&
                           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    if (extension) name.resize(dot);
    return name;
}

std::string StylePanelCaption() {
    if (SffDeviceModel != "TYROS") return "Style";
    std::string kind;
    if (SffFileKind == "sty") kind = "Common";
    else if (SffFileKind == "bcs") kind = "Basic";
    else if (SffFileKind == "sst") kind = "Session";
    else if (SffFileKind == "prs") kind = "Pro ";
    return "Style     (Type: " + kind + ")";
}

}  // namespace

namespace {

// Whether an event is a start setting the header takes (a program change or a track
// controller at the track's first tick); if so, the header takes it.
bool FoldIntoHeader(const MidiEvent& e, TrackHeader& header) {
    if (e.Time != 0) return false;
    const std::uint8_t type = GetEventType(e.Status);
    if (type == 0xC) {
        header.Sound = e.Data1;
        header.BankSelectMsb = e.Data2;
        header.BankSelectLsb = static_cast<std::int16_t>(e.LengthLow & 127);
        return true;
    }
    if (type != 0xB) return false;
    switch (e.Data1) {
        case 0: header.BankSelectMsb = e.Data2; return true;
        case 32: header.BankSelectLsb = e.Data2; return true;
        case 7: header.Volume = e.Data2; return true;
        case 11: header.Expression = e.Data2; return true;
        case 10: header.Pan = e.Data2; return true;
        case 71: header.Resonance = e.Data2; return true;
        case 74: header.Brightness = e.Data2; return true;
        case 91: header.Reverb = e.Data2; return true;
        case 93: header.Chorus = e.Data2; return true;
        case 94: header.ModelParam1 = e.Data2; return true;
        default: return false;
    }
}

}  // namespace

// A program change or a track controller at a track's first tick is the sound or value the
// track starts with: the header takes it (the last one counts) and the event goes. The
// MegaVoice replacement puts such program changes in front of the first note; a save
// writes them back from the header.
void FoldStartSettings() {
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < 16; ++slot) {
            if (!StyleHeaders.Contains(part, slot)) continue;
            const TrackHeader header = StyleHeaders(part, slot);
            if (header.FirstEvent < 0 || header.EventCount <= 1) continue;
            const auto first = StyleEvents.begin() + header.FirstEvent;
            const auto end = StyleEvents.begin() + static_cast<std::ptrdiff_t>(std::min(
                StyleEvents.size(), static_cast<std::size_t>(header.FirstEvent) + static_cast<std::size_t>(header.EventCount)));
            // Most tracks hold nothing to fold: they are left as they are without a copy.
            TrackHeader folded = header;
            if (std::none_of(first, end, [&folded](const MidiEvent& e) { return FoldIntoHeader(e, folded); })) continue;
            folded = header;
            static EventList kept;   // its room stays from track to track
            kept.clear();
            for (auto e = first; e != end; ++e)
                if (!FoldIntoHeader(*e, folded)) kept.push_back(*e);
            const auto count = static_cast<std::int32_t>(kept.size());
            PutSffStyleTrack(kept, count, static_cast<std::uint8_t>(part), 0, static_cast<std::uint8_t>(slot), folded);
        }
    }
}

std::string RomSoundListFileName(const std::string& device) {
    std::string name = device;
    std::replace(name.begin(), name.end(), '-', '_');
    return name + ".snd";
}

void SetSffPartLayout(bool fourVariations) {
    if (fourVariations) {
        DestinationPartCount = 15;
        PartRoleCounts = {4, 3, 5, 3};
        for (int i = 0; i < 4; ++i) MainParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 3; ++i) IntroParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(4 + i);
        for (int i = 0; i < 5; ++i) FillParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(7 + i);
        for (int i = 0; i < 3; ++i) EndingParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(12 + i);
    } else {
        DestinationPartCount = 10;
        PartRoleCounts = {2, 2, 4, 2};
        const std::uint8_t u = kUnusedPart;
        const std::uint8_t mains[6] = {0, 1, u, u, u, u};
        const std::uint8_t intros[4] = {2, 3, u, u};
        const std::uint8_t fills[6] = {4, 5, 6, 7, u, u};
        const std::uint8_t endings[4] = {8, 9, u, u};
        for (int i = 0; i < 6; ++i) MainParts[static_cast<std::size_t>(i + 1)] = mains[i];
        for (int i = 0; i < 4; ++i) IntroParts[static_cast<std::size_t>(i + 1)] = intros[i];
        for (int i = 0; i < 6; ++i) FillParts[static_cast<std::size_t>(i + 1)] = fills[i];
        for (int i = 0; i < 4; ++i) EndingParts[static_cast<std::size_t>(i + 1)] = endings[i];
    }
}

bool ParseYamahaRomSoundList(std::span<const std::uint8_t> text) {
    SoundList.clear();
    SoundGroupStarts.assign(61, 0);
    SoundGroupNames.assign(61, std::string());
    XgVoicesGroup = 0;
    Gm2VoicesGroup = 0;
    std::size_t group = 0;
    int pianos = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') continue;
        const std::string line(text.begin() + static_cast<std::ptrdiff_t>(lineStart), text.begin() + static_cast<std::ptrdiff_t>(i));
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lineStart = i + 1;
        const std::size_t stars = line.find("***");
        if (stars != std::string::npos) {
            // Groups past the 61 the lists hold are read as plain headings.
            if (group <= 60) {
                std::string name = line;
                for (std::size_t at = name.find("***"); at != std::string::npos; at = name.find("***")) name.erase(at, 3);
                name = TrimBlanks(name);
                SoundGroupStarts[group] = static_cast<std::int16_t>(std::min<std::size_t>(SoundList.size(), 32767));
                SoundGroupNames[group] = name;
                if (UpperAscii(name).rfind("PIANO", 0) == 0) {
                    ++pianos;
                    if (pianos == 2) XgVoicesGroup = static_cast<std::uint8_t>(group);
                    if (pianos == 3) Gm2VoicesGroup = static_cast<std::uint8_t>(group);
                }
                ++group;
            }
        } else if (line.find("+++") != std::string::npos) {
            DestHas4Variations = UpperAscii(line).find("4 MAINS") != std::string::npos;
        } else if (SoundList.size() < 32767) {
            SoundList.push_back(line);
        }
    }
    if (group <= 60) SoundGroupStarts[group] = static_cast<std::int16_t>(std::min<std::size_t>(SoundList.size(), 32767));
    SetSffPartLayout(DestHas4Variations);
    DeviceHas4Variations = DestHas4Variations;
    return true;
}

bool LoadYamahaRomSoundList(const std::string& path) {
    XgVoicesGroup = 0;
    Gm2VoicesGroup = 0;
    const std::int32_t size = FileExists(path) ? LoadFileToMemory(path) : 0;
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        if (YamahaHooks.DoFileCommand) YamahaHooks.DoFileCommand("quit");
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    return ParseYamahaRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes));
}

void RaiseSffHighLimits() {
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < 16; ++slot) {
            CasmRecord* record = CasmRecordAt(part, slot);
            if (record == nullptr || IsRhythmChannel(record->DestChannel) || !StyleHeaders.Contains(part, slot)) continue;
            const std::int32_t sound = StyleHeaders(part, slot).Sound;
            const bool melodic = (sound >= 0 && sound <= 15) || (sound >= 24 && sound <= 31) || (sound >= 40 && sound <= 111);
            if (melodic && record->NoteHighLimit < 67) record->NoteHighLimit = 67;
        }
    }
}

std::int16_t ImportYamahaStyle(std::uint8_t sourceModel) {
    const std::string status = ProgramTexts[138] + ModelName(sourceModel);
    ShowStatus(101, status);
    std::string start = GetModelPath(sourceModel, AppPath + "/*.STY");
    std::string pattern = ".STY";
    std::string title = status;
    const std::string path = SelectFile(start, pattern, title);
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    return ImportYamahaStyleFile(sourceModel, path);
}

std::int16_t ImportYamahaStyleFile(std::uint8_t sourceModel, const std::string& path) {
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    auto fail = [] {
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    };
    SetMousePointer(11);
    CurrentFileName = UpperFileName(path);
    FileSize = LoadFileToMemory(path);
    if (FileSize == 0 && FileExists(path)) {
        UnreadableFile(kMsgFileEmpty, path);
        fail();
        ShowLoadFailed(path);
        return kFalse;
    }
    if (FileSize <= 0) return fail();
    return ImportSffFromFileBuffer(sourceModel, path);
}

std::int16_t ImportSffFromFileBuffer(std::uint8_t sourceModel, const std::string& path) {
    auto fail = [] {
        ShowLoadFailed(CurrentFileName);
        SetMousePointer(0);
        return kFalse;
    };
    const std::span<const std::uint8_t> file = FileBytes();
    TakeFileHead(file);
    FileModel = DetectFileFormat(SffFileHead);
    if (FileModel != sourceModel) {
        WrongFormat();
        return fail();
    }
    ShowStatus(101, ProgramTexts[38] + " " + GetFileName(CurrentFileName) + " ...");
    const std::int32_t position = ReadSffMidiData(file);
    SffCasmData casm;
    if (position < 0) return fail();
    if (!ReadCasmBehind(file, position, casm)) return fail();

    const bool four = SffHasFourVariations(MidiMetaEvents);
    SetSffSourceLayout(four);
    if (four != SourceHas4Variations) {
        SourceHas4Variations = four;
        SetSffSourceLayout(four);
        if (YamahaHooks.InitSourceParas) YamahaHooks.InitSourceParas(sourceModel);
        AssignParts();
        if (YamahaHooks.UpdateSource) YamahaHooks.UpdateSource(sourceModel);
        if (YamahaHooks.DrawAssignments) YamahaHooks.DrawAssignments();
    }
    ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    ClearImpData();

    StyleName = GetMidifileInfo(MidiMetaEvents, GetFileName(CurrentFileName, true), 16);
    if (const std::size_t dot = StyleName.find('.'); dot != std::string::npos) StyleName.resize(dot);
    DimCasmTable(14, 24);
    TakeCasm(casm);

    ImportInProgress = kTrue;
    for (std::uint8_t part = 0; part < SourcePartCount; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(sourceModel, part) + " ...");
        Yield();
        const std::int16_t result = ReadSffPart(part, SffPartTarget::ImportBuffer);
        ImportInProgress = kFalse;
        if (result == 0) return fail();
    }
    ImportInProgress = kFalse;
    ShowStatus(-1);
    RememberFolder(sourceModel, path);
    ResetCurrentDir(AppPath);
    SetMousePointer(0);
    if (YamahaHooks.ShowSourceNameAndTempo) YamahaHooks.ShowSourceNameAndTempo(StyleName, SourceTempo);
    if (!(YamahaHooks.ImmediateConvert && YamahaHooks.ImmediateConvert())) Host().feedback->Beep();
    return kTrue;
}

std::int16_t LoadYamahaStyle() {
    // A device of the other main-variation count gives the template the other part layout:
    // the open windows show it once the template is in memory.
    const std::uint8_t partsBefore = DestinationPartCount;
    const auto showLayoutIfChanged = [partsBefore] {
        if (TemplateLoad != 0 && DestinationPartCount != partsBefore && YamahaHooks.ShowSffPartLayout)
            YamahaHooks.ShowSffPartLayout();
    };
    if (TemplateLoad != 0) PrepareSffDestination();
    StyleNameLength = 24;
    StyleNameRow = 0;
    LoadedModel = SourceModel;
    if (PreviousLoadedModel != SourceModel) {
        for (std::uint8_t i = 0; i < 12; ++i) PartAssignment[i] = i;
        PreviousLoadedModel = SourceModel;
    }
    std::string path;
    std::string fileType;
    if (TemplateLoad != 0) {
        SourceModel = DestinationModel;
        path = FindFileNoCase(AppPath + "/init_ya", "INIT.STY");
        if (path.empty()) {
            // No template file: the set-up above has left an empty style in the SFF shape.
            StyleName = std::string(StyleNameLength, ' ');
            ShowStatus(-1);
            showLayoutIfChanged();
            return kTrue;
        }
    } else if (ReferenceLoad) {
        SourceModel = DestinationModel;
        path = ReferenceFileToLoad;
    } else {
        if (SourceModel == DestinationModel) ShowStatus(190);
        std::string start = LoadDialogStart("*.STY");
        std::string pattern = ".STY";
        std::string title = GetStatusText(CurrentPage);
        path = SelectFile(start, pattern, title);
        fileType = UpperAscii(GetExtension(path)).substr(0, 4);
        fileType.resize(4, ' ');
    }
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    const std::int16_t loaded = LoadYamahaStyleFile(path);
    if (loaded != 0 && TemplateLoad == 0) LoadedFileType = fileType;
    showLayoutIfChanged();
    return loaded;
}

std::int16_t LoadYamahaStyleFile(const std::string& path) {
    auto fail = [] {
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    };
    if (!PathIsUsable(path)) return fail();
    SetMousePointer(11);
    // A refused file does not become the file the style in memory is saved to.
    const std::string keptFileName = CurrentFileName;
    CurrentFileName = UpperFileName(path);
    const std::int32_t size = LoadFileToMemory(path);
    if (size == 0 && FileExists(path)) {
        UnreadableFile(kMsgFileEmpty, path);
        fail();
        ShowLoadFailed(path);
        CurrentFileName = keptFileName;
        return kFalse;
    }
    if (size <= 0) {
        CurrentFileName = keptFileName;
        return fail();
    }
    FileSize = size;
    const std::int16_t loaded = LoadSffFromFileBuffer(path);
    if (loaded == 0) CurrentFileName = keptFileName;
    return loaded;
}

std::int16_t LoadSffFromFileBuffer(const std::string& path) {
    auto fail = [] {
        ShowLoadFailed(CurrentFileName);
        SetMousePointer(0);
        return kFalse;
    };
    SffFileKind = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    const std::span<const std::uint8_t> file = FileBytes();
    TakeFileHead(file);
    FileModel = DetectFileFormat(SffFileHead);
    if (FileModel != SourceModel && TemplateLoad == 0) {
        WrongFormat();
        return fail();
    }
    ShowStatus(132);
    const std::int32_t position = ReadSffMidiData(file);
    if (position < 0) return fail();
    SffCasmData casm;
    if (!ReadCasmBehind(file, position, casm)) return fail();

    // The variation count. The style in memory, its CASM blocks and its trailer stay as
    // they are until the user has agreed.
    const bool four = SffHasFourVariations(MidiMetaEvents);
    bool layoutChanged = false;
    if (!DestHas4Variations && four && TemplateLoad == 0) {
        if (!DeviceHas4Variations && !ReferenceLoad) {
            ShowMessage(48, MessageTexts[158]);
            SetMousePointer(11);
        }
        DestHas4Variations = true;
        layoutChanged = true;
    } else if (!DeviceHas4Variations && !four && TemplateLoad == 0) {
        if (!SffSourceNaming && DestHas4Variations && !ReferenceLoad) {
            // The load replaces the four-variation style in memory (a folded save keeps it
            // whole): the question names the file and what OK and Cancel do.
            if (ShowMessage(48, FilledMessageText(192, {GetFileName(path)}), 0, 1) == 2) return fail();
        }
        DestHas4Variations = false;
        layoutChanged = true;
    }
    if (layoutChanged) {
        SetSffPartLayout(DestHas4Variations);
        if (CurrentPage == 2 && YamahaHooks.CloseConverter) YamahaHooks.CloseConverter();
    }

    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    SourceModel = FileModel;
    SffTrailer.clear();
    TakeCasm(casm);
    // A load replaces the whole style: nothing of the style before it stays behind.
    ShapeSffStyleBuffer();

    std::int16_t tempo = DestinationTempo;
    std::int32_t timeSignature = -1;
    StyleName = GetMidifileInfo(MidiMetaEvents, GetFileName(CurrentFileName, true), 32, &tempo, &timeSignature);
    StyleName = StyleNameWithoutExtension(StyleName);
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    StyleSlotNames[0] = StyleName;
    DestinationTempo = tempo;
    if (timeSignature >= 0) {
        const int numerator = (timeSignature >> 8) & 255;
        const int exponent = timeSignature & 15;
        // A signature the format cannot hold (no beats, a denominator past 64) is not taken.
        if (numerator > 0 && exponent <= 6) {
            DestinationTimeSignature.Numerator = static_cast<std::uint8_t>(numerator);
            DestinationTimeSignature.BeatCount = static_cast<std::uint8_t>(numerator - 1);
            DestinationTimeSignature.Denominator = static_cast<std::uint8_t>(1 << exponent);
        }
    }
    ShowStyleInfo();

    ImportInProgress = kTrue;
    SffLoadNotesLeftOut = 0;
    SffLoadNotesStruckAgain = 0;
    for (std::uint8_t part = 0; part < DestinationPartCount; ++part) {
        Yield();
        const std::int16_t result = ReadSffPart(part);
        ImportInProgress = kFalse;
        if (result == 0) break;
    }
    ImportInProgress = kFalse;
    FoldStartSettings();
    if (CasmBlockCount == 0 && YamahaHooks.CheckSffChannels) YamahaHooks.CheckSffChannels();
    if (SffSourceNaming && !SourceHas4Variations && DestHas4Variations && YamahaHooks.CopySffPart) {
        YamahaHooks.CopySffPart(MainParts[2], MainParts[3]);
        YamahaHooks.CopySffPart(MainParts[3], MainParts[4]);
        YamahaHooks.CopySffPart(MainParts[1], MainParts[2]);
        YamahaHooks.CopySffPart(IntroParts[2], IntroParts[3]);
        YamahaHooks.CopySffPart(FillParts[5], FillParts[4]);
        YamahaHooks.CopySffPart(EndingParts[2], EndingParts[3]);
    }
    ShowStatus(-1);
    if (!ReferenceLoad) Host().feedback->Beep();
    SetMousePointer(0);
    // Notes the device cannot play as the file has them are left out: the user learns how
    // many once, a line for each reason that left notes out, and the error log names each
    // part and channel.
    if (SffLoadNotesLeftOut > 0 && TemplateLoad == 0 && !ReferenceLoad) {
        const std::int32_t withoutSound = SffLoadNotesLeftOut - SffLoadNotesStruckAgain;
        std::string why;
        if (withoutSound > 0) why += FilledMessageText(53, {std::to_string(withoutSound), SffDeviceModel}) + "|";
        if (SffLoadNotesStruckAgain > 0) why += FilledMessageText(222, {std::to_string(SffLoadNotesStruckAgain)}) + "|";
        ShowMessage(48, why + MessageTexts[205] + "|" + ErrorLogPath());
    }
    if (TemplateLoad == 0) RememberFolder(SourceModel, path);
    ResetCurrentDir(AppPath);
    if (YamahaHooks.SetStylePanelCaption) YamahaHooks.SetStylePanelCaption(StylePanelCaption());
    if (CurrentPage == 2 && SourceModel != DestinationModel && YamahaHooks.ShowConverterNamesAndTempo)
        YamahaHooks.ShowConverterNamesAndTempo(StyleName, DestinationTempo);
    RaiseSffHighLimits();
    return kTrue;
}

}  // namespace qv
