// Saving a Wersi style: the frame around the writer, and the empty templates.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/track_names.h"
#include "makers/common/save_flow.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/model_name.h"
#include "state/program_state.h"
#include "state/wersi_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// How many notes the style holds and how many of them the file written into SaveBuffer
// does not: the file is read back and its notes counted against the style's.
void CountNotesLeftOut(std::int32_t length, std::uint8_t model) {
    std::int64_t inStyle = 0;
    for (int p = 0; p < DestinationPartCount && p < 8; ++p)
        for (int c = 0; c < TracksPerChord * ChordGroups; ++c) {
            if (!StyleHeaders.Contains(p, c)) continue;
            const TrackHeader& h = StyleHeaders(p, c);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if (e.Status >= 0x90 && e.Status <= 0x9F) ++inStyle;
            }
        }
    const bool differ = FillLengthsDiffer;
    const std::int32_t ticks = ShortFillTicks;
    const std::uint8_t part = ShortFillPart;
    WersiReadContext context;
    context.image = std::span<const std::uint8_t>(SaveBuffer.data(), static_cast<std::size_t>(length));
    context.fileModel = model;
    context.targetModel = model;
    context.barTicks = BarTicks;
    std::string why;
    const std::int32_t count = DecodeWersiFile(context, why);
    FillLengthsDiffer = differ;
    ShortFillTicks = ticks;
    ShortFillPart = part;
    std::int64_t inFile = 0;
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < ParsedTrackEvents.size(); ++i) {
        const MidiEvent& e = ParsedTrackEvents[static_cast<std::size_t>(i)];
        if (e.Status >= 0x90 && e.Status <= 0x9F) ++inFile;
    }
    WersiWriterCut.notesInStyle = inStyle;
    WersiWriterCut.notesLeftOut = std::max<std::int64_t>(inStyle - inFile, 0);
}

// What the writer took out to make the style fit, in the user's language.
std::string CutText(std::uint8_t model) {
    const WersiFileCut& cut = WersiWriterCut;
    std::string types;
    for (int c = 0; c < ChordGroups && c < 8; ++c) {
        if ((cut.keptChordTypes & (1 << c)) == 0) continue;
        if (!types.empty()) types += ", ";
        types += TrimBlanks(GetChordTypeName(model, static_cast<std::uint8_t>(c)));
    }
    std::string text = MessageWith(kWersiChordTypesText, {types});
    if (cut.mainBars > 0) text += ", " + MessageWith(cut.fillsCut ? kWersiMainsAndFillsCutText : kWersiMainsCutText, {std::to_string(cut.mainBars)});
    return text;
}

// The notes a .STE record cannot hold whole, and the parts that play them.
std::string LongNotesText(std::uint8_t model) {
    std::string parts;
    for (const std::uint8_t p : WersiWriterCut.longNoteParts) {
        if (!parts.empty()) parts += ", ";
        parts += TrimBlanks(GetPartName(model, p));
    }
    return MessageWith(kSteLongNotesText, {std::to_string(WersiWriterCut.longNotes), std::to_string(kMaxSteNoteLength),
                             ModelName(model), parts});
}

}  // namespace

std::int32_t BuildWersiImage(std::string& why) {
    const std::uint8_t model = DestinationModel;
    if (!IsWersiModel(model)) {
        why = "the destination is no Wersi model";
        return 0;
    }
    if (ComposerParaTable.Slots() < 1 || ComposerParaTable.Offsets() < kWersiParaRows) {
        why = "no header template is loaded";
        return 0;
    }
    // The writer works on the style as it stands; what it changes for the file (header
    // sounds of hardly used tracks, program changes in front of mixed tracks) is undone.
    // It writes only inside the used events and at most one program change and seven
    // controllers per track past them, so that much is kept, not the whole buffer.
    const std::size_t eventsSize = StyleEvents.size();
    const std::size_t keptEnd =
        std::min(eventsSize, static_cast<std::size_t>(GetStyleEventEnd()) + 8 * StyleHeaders.InOrder().size());
    static EventList kept;
    kept.assign(StyleEvents.begin(), StyleEvents.begin() + static_cast<std::ptrdiff_t>(keptEnd));
    static std::vector<TrackHeader> headers;
    headers = StyleHeaders.InOrder();
    const std::uint8_t keptSource = SourceModel;
    SourceModel = model;
    WersiWriterCut = WersiFileCut{};
    // The header the writer fills is the file's: the style keeps its own, so that what the
    // writer left out to make the style fit (chord types, main bars) or wrote for this file
    // alone is not the next file's.
    static ByteTable2D keptHeader;
    keptHeader = ComposerParaTable;
    FillWersiHeader(model);
    InsertWersiProgramChanges();
    InsertWersiTrackSettings();
    std::int32_t length = 0;
    if (model == kPegasusModel) length = WritePegasusParts();
    else if (model == kPegasus2Model) length = WritePegasus2Parts();
    else length = WriteOasParts();
    if (length > 0) {
        const std::int32_t headerBytes = WersiHeaderBytes(model);
        for (std::int32_t i = 0; i < headerBytes; ++i) SaveBuffer[static_cast<std::size_t>(i)] = ComposerParaTable.At(0, i);
        if (model == kPegasus2Model) {
            for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) SaveBuffer[static_cast<std::size_t>(i)] = 0;
        } else if (model == kOasModel) {
            for (std::uint8_t t = 0; t < 8; ++t) {
                const std::uint8_t s = GetWersiTrackSlot(t, model);
                const TrackHeader h = WersiSlotHeader(t);
                // A track without a bank takes the first sound of the list.
                const std::int32_t index = h.BankSelectMsb < 0 || h.Sound < 0 ? 0 : (h.Sound & 127) + 128 * h.BankSelectMsb;
                const std::int32_t code = MapOasSoundIndexToCode(index, t, OasMode);
                SaveBuffer[2480u + 4u * s] = static_cast<std::uint8_t>(code / 256);
                SaveBuffer[2481u + 4u * s] = static_cast<std::uint8_t>(code & 255);
            }
        }
        if (WersiWriterCut.cut) CountNotesLeftOut(length, model);
    } else if (const WersiFileCut& cut = WersiWriterCut; cut.refused && cut.written > kWersiFileLimit) {
        // Too big even cut down: the bytes the last cut image took, as the writer measured them.
        why = MessageWith(kWersiRefusedText, {ModelName(model), std::to_string(cut.needed), std::to_string(kWersiFileLimit),
                                CutText(model), std::to_string(cut.written), std::to_string(cut.written - kWersiFileLimit)});
    } else {
        // A writer that failed otherwise tells no size.
        why = MessageWith(kFileNotBuiltText, {ModelName(model)});
    }
    StyleEvents.resize(eventsSize);
    std::copy(kept.begin(), kept.end(), StyleEvents.begin());
    StyleHeaders.InOrder() = headers;
    ComposerParaTable = keptHeader;
    SourceModel = keptSource;
    return length;
}

bool SaveWersiStyle() {
    MakerSaveSteps steps;
    steps.pattern = DestinationModel == kPegasusModel ? ".STY" : (DestinationModel == kPegasus2Model ? ".STE" : ".sto");
    steps.settleName = [](std::string& chosen) {
        if (LongFileNames == 0 && GetFileName(chosen, true).size() > 8) chosen = MakeShortFileName(chosen);
        return true;
    };
    steps.build = [](const std::string& chosen) {
        std::string why;
        const std::int32_t n = BuildWersiImage(why);
        if (n <= 0) {
            LogError("Wersi save " + chosen + ": " + why);
            ShowMessage(48, why);
        }
        return n;
    };
    steps.saved = [](const std::string& chosen) {
        // The style did not fit whole: the user learns what the file lacks.
        const WersiFileCut& cut = WersiWriterCut;
        const std::uint8_t model = DestinationModel;
        std::string told;
        if (cut.cut)
            told = MessageWith(kWersiShortenedText, {ModelName(model), std::to_string(cut.needed), std::to_string(kWersiFileLimit),
                                     std::to_string(cut.written), CutText(model), std::to_string(cut.notesLeftOut),
                                     std::to_string(cut.notesInStyle)});
        if (cut.longNotes > 0) told += (told.empty() ? "" : "||") + LongNotesText(model);
        if (told.empty()) return;
        LogError("Wersi save " + chosen + ": " + told);
        ShowMessage(48, told);
    };
    return RunMakerSave(steps);
}

void ShowWersiMemInfo() {
    const ByteTable2D table = ComposerParaTable;
    std::string why;
    const std::int32_t n = BuildWersiImage(why);
    ComposerParaTable = table;
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, TrimBlanks(MessageTexts[152]) + " < " + TrimBlanks(name) + " >| " + MemoryInfoText(MemoryInfoWord::UsedBytes) + " " + std::to_string(n), 0,
                MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

std::vector<std::uint8_t> BuildEmptyWersiTemplate(std::uint8_t model) {
    const std::uint8_t keptDestination = DestinationModel;
    DestinationModel = model;
    ComposerParaTable.Resize(3, kWersiParaRows);
    const auto put = [](long at, std::uint8_t v) { ComposerParaTable.At(0, at) = v; };
    const std::string name = "INIT            ";
    if (model == kPegasusModel) {
        for (int i = 0; i < 10; ++i) put(8 + i, static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]));
        // Chord types present in the chord-type table: 1 for each part and type.
        for (int i = 0; i < 64; ++i) put(36 + i, 1);
    } else if (model == kPegasus2Model) {
        for (int i = 0; i < 10; ++i) put(12 + i, static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]));
        for (int i = 0; i < 6; ++i) put(24 + i, static_cast<std::uint8_t>(5 + i));
    } else {
        put(4, 0xB0);
        put(5, 0x09);
        for (int i = 0; i < 16; ++i) put(12 + i, static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]));
        put(68, 480 & 0xFF);
        put(69, 480 >> 8);
    }
    ChordGroups = model == kPegasusModel ? 8 : (model == kPegasus2Model ? 6 : 3);
    TracksPerChord = 8;
    DestinationPartCount = model == kOasModel ? 10 : 8;
    StyleHeaders.Dim(19, 8 * ChordGroups - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        h.LengthBars = 1;
        h.LengthTicks = 768;
        h.Volume = 100;
        h.Pan = 64;
        h.Sound = 0;
        h.BankSelectMsb = 0;
    }
    if (model == kOasModel)
        for (int t = 0; t < 2; ++t) StyleHeaders(0, t).BankSelectMsb = 4, StyleHeaders(0, t).Sound = 554 - 512;
    DestinationTempo = 120;
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    BarTicks = 768;
    std::string why;
    const std::uint8_t keptMode = OasMode;
    OasMode = 0;
    const std::int32_t n = BuildWersiImage(why);
    OasMode = keptMode;
    DestinationModel = keptDestination;
    return std::vector<std::uint8_t>(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

}  // namespace qv
