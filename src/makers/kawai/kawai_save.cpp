// File > Save of a Kawai destination, its memory information and the empty templates.
#include <algorithm>
#include <filesystem>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/name_cleaning.h"
#include "convert/track_names.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "makers/common/save_flow.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "state/yamaha_state.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"

namespace qv {

namespace {

std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

// The question of the save on the notes left out.
constexpr int kKawaiNotesLeftOutQuestion = 11;

// The notes of the minor chord group of the parts whose file layout has none (the mains and
// fills): the file cannot hold them.
std::int32_t KawaiNotesLeftOut() {
    std::int32_t left = 0;
    for (std::uint8_t part = 0; part < DestinationPartCount; ++part)
        for (std::uint8_t track = 0; track < 8; ++track) {
            if (KawaiPointerPosition(DestinationModel, part, track, 1) >= 0 || !StyleHeaders.Contains(part, 8 + track)) continue;
            const TrackHeader& h = StyleHeaders(part, 8 + track);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= StyleEvents.size()) break;
                left += (StyleEvents[at].Status & 0xF0) == 0x90 && StyleEvents[at].Data2 > 0;
            }
        }
    return left;
}

}  // namespace

std::int32_t BuildKawaiImage() {
    SaveBuffer.assign(kKawaiSaveBufferBytes, 0);
    // The header bytes this program does not set come from the template of the model.
    for (std::size_t i = 0; i < kKawaiSavedHeaderBytes; ++i)
        SaveBuffer[i] = ComposerParaTable.Contains(0, static_cast<long>(i)) ? ComposerParaTable.At(0, static_cast<long>(i)) : 0;
    WriteKawaiNameAndTempo();
    ForgetVariedParts();
    if (AutoVari != 0) FindIdenticalParts();
    return BuildKawaiFile();
}

bool SaveKawaiStyle() {
    MakerSaveSteps steps;
    steps.pattern = DestinationModel == kKawaiCpModel ? ".E51" : ".AL2";
    // The Z1000 reads DOS names: 8 characters and the extension, in capitals; the user is
    // told when the file's name is not the one typed.
    std::string typed;
    steps.settleName = [&typed](std::string& chosen) {
        typed = chosen;
        if (LongFileNames != 0) return true;
        if (GetFileName(chosen, true).size() > 8) chosen = MakeShortFileName(chosen);
        chosen = UpperFileName(chosen);
        return true;
    };
    steps.build = [](const std::string& chosen) {
        const std::int32_t n = BuildKawaiImage();
        if (n <= 0) {
            LogError("Kawai save " + chosen + ": the style is too big for the file's track directory");
            ShowMessage(48, "The style is too big for a Kawai style file; remove some tracks or parts.");
        }
        return n;
    };
    // Before the write, in one box: the name the file takes when it is not the one typed, and
    // the notes the file cannot hold (the minor chord group of the mains and fills), with
    // the choice to stop.
    steps.confirm = [&typed](const std::string& chosen) {
        const std::string renamed =
            chosen != typed ? FilledMessageText(kSavedAsShortNameText, {ModelName(DestinationModel), GetFileName(chosen)})
                            : std::string();
        const std::int32_t left = KawaiNotesLeftOut();
        if (left == 0) {
            if (!renamed.empty()) ShowMessage(64, renamed);
            return true;
        }
        const std::string question =
            FilledMessageText(kKawaiNotesLeftOutQuestion, {ModelName(DestinationModel), std::to_string(left)});
        return ShowMessage(48, renamed.empty() ? question : renamed + "||" + question, 1, 4) == 6;
    };
    return RunMakerSave(steps);
}

void ShowKawaiMemInfo() {
    SetMousePointer(11);
    SaveBuffer.assign(kKawaiSaveBufferBytes, 0);
    const std::int32_t n = BuildKawaiFile();
    SetMousePointer(0);
    std::string number = "      " + std::to_string(n);
    number = number.substr(number.size() - 6);
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, TrimBlanks(MessageTexts[152]) + " < " + TrimBlanks(name) + " >| " + MemoryInfoText(MemoryInfoWord::UsedBytes) + " " + number, 0,
                MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

std::vector<std::uint8_t> BuildEmptyKawaiTemplate(std::uint8_t model) {
    DestinationModel = model;
    ChordGroups = 2;
    TracksPerChord = 8;
    StyleHeaders.Dim(27, 15);
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        InitTrackHeader(h);
        h.Sound = 0;
        h.BankSelectMsb = 0;
        h.Volume = 100;
        h.Pan = 64;
        h.Chorus = 0;
        h.Reverb = 0;
        h.ModelParam = 0;
        h.ModelParam1 = 0;
        h.ModelParam2 = 0;
        h.ModelParam3 = 0;
    }
    ClearStyleData();
    SetKawaiPartLayout(model);
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    DestinationTempo = 120;
    StyleName = "INIT";
    const std::int16_t autoVari = AutoVari;   // the user's option; the template merges no parts
    AutoVari = 0;

    // Header: zero but for the signature of the model.
    ComposerParaTable.Resize(3, static_cast<int>(kKawaiHeaderTemplateBytes) + 1);
    if (model == kKawaiCpModel) {
        ComposerParaTable.At(0, 0) = 'N';
        ComposerParaTable.At(0, 1) = 'C';
        ComposerParaTable.At(0, 2) = 'P';
    } else {
        for (long i = 0; i < 9; ++i) ComposerParaTable.At(0, 535 + i) = static_cast<std::uint8_t>("333DDDUUU"[i]);
    }
    const std::int32_t n = BuildKawaiImage();
    AutoVari = autoVari;
    return std::vector<std::uint8_t>(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

}  // namespace qv
