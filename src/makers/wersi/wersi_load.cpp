// Loading a Wersi style into the style buffer (template, reference style or the user's
// file, also across Pegasus and Pegasus2), and reading one as a conversion source.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/tempo_table.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/part_names.h"
#include "makers/common/save_flow.h"
#include "makers/wersi/wersi.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/refmap_state.h"
#include "state/technics_state.h"
#include "state/wersi_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {


// The error_code overload keeps a file system error from throwing; such a path simply counts as
// unusable.
bool PathIsUsable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// A read past the end gives 0, so the field readers below need no length checks of their own.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t at) { return at < image.size() ? image[at] : 0; }
// Little-endian. The top byte is widened to unsigned before the shift, because shifting it as an
// int could reach the sign bit.
std::uint32_t LongAt(std::span<const std::uint8_t> image, std::size_t at) {
    return ByteAt(image, at) | (ByteAt(image, at + 1) << 8) | (ByteAt(image, at + 2) << 16) |
           (static_cast<std::uint32_t>(ByteAt(image, at + 3)) << 24);
}

void RememberFolder(std::uint8_t model, const std::string& path) {
    if (model >= ModelPaths.size()) return;
    ModelPaths[model] = GetFolder(path);
    Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
}

void WrongFormat() { TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel)); }

void CannotRead(const std::string& path, const std::string& why) {
    LogError("Wersi style " + path + ": " + why);
    ShowMessage(48, "The file " + path + " cannot be read as a Wersi style: " + why + ".");
}

// The file reader tells of a file it could not read; an empty one it reads without a word,
// and that is told here and in the log.
void TellIfEmpty(const std::string& path) {
    if (TellIfFileIsEmpty(path)) LogError("Wersi style " + path + ": the file is empty");
}

// Role lists count from 1: entry 0 stays kUnusedPart, and {4, 5} puts 4 in entry 1 and 5 in entry
// 2. The list must have room for one entry more than the parts given.
void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

std::string Extension(std::uint8_t model) {
    if (model == kOasModel) return ".STO";
    return model == kPegasusModel ? ".STY" : ".STE";
}

// The time signature of a file's header; numerator 0 when the file gives none.
TimeSignature SignatureOf(std::span<const std::uint8_t> image, std::uint8_t model) {
    TimeSignature t;
    if (model == kPegasusModel) {
        t.Numerator = ByteAt(image, 220);
        t.Denominator = ByteAt(image, 221);
    } else if (model == kPegasus2Model) {
        // Only the low four bits hold the numerator here; the high bits are dropped.
        t.Numerator = ByteAt(image, 70) & 0x0F;
        t.Denominator = ByteAt(image, 69);
    } else {
        t.Numerator = ByteAt(image, 65);
        t.Denominator = ByteAt(image, 64);
    }
    // A numerator of 0 would wrap this to 255, so callers test SignatureUsable before they use the
    // result.
    t.BeatCount = static_cast<std::uint8_t>(t.Numerator - 1);
    return t;
}

// The two Pegasus models give the tempo as a single byte. The OAS has a 32-bit value at 44, which
// has to go through ConvertDoubleBits first.
std::int32_t TempoOf(std::span<const std::uint8_t> image, std::uint8_t model) {
    if (model == kPegasusModel) return ByteAt(image, 222);
    if (model == kPegasus2Model) return ByteAt(image, 65);
    return ConvertDoubleBits(static_cast<std::int32_t>(LongAt(image, 44)), false);
}

// Bars of internal part p; -1 for a length the style cannot hold.
std::int32_t BarsOf(std::span<const std::uint8_t> image, std::uint8_t model, int p, const std::vector<std::uint8_t>& steBars) {
    if (model == kPegasusModel) return ByteAt(image, 164 + static_cast<std::size_t>(p));
    if (model == kPegasus2Model) {
        // Pegasus2 lengths come from the list DecodeWersiFile fills, one entry for each pair of
        // parts: parts 4 and 5 both read steBars[2]. A pair the list lacks has 0 bars.
        const std::size_t k = static_cast<std::size_t>(p / 2);
        return k < steBars.size() ? steBars[k] : 0;
    }
    const std::uint32_t v = LongAt(image, 2400 + 4 * static_cast<std::size_t>(p));
    // The OAS stores a full 32-bit count. Refusing values above 255 here also keeps the later
    // narrowing to 16 bits from changing the length.
    return v > 255 ? -1 : static_cast<std::int32_t>(v);
}

// Takes the bar length from the global BarTicks, so the caller must set that from the file's time
// signature first. The part bases are those of the eight-part layout: fills from 2, intros from 4,
// endings from 6.
WersiReadContext ContextFor(std::span<const std::uint8_t> image, std::uint8_t fileModel, std::uint8_t target) {
    WersiReadContext c;
    c.image = image;
    c.fileModel = fileModel;
    c.targetModel = target;
    c.introBase = 4;
    c.fillBase = 2;
    c.endingBase = 6;
    c.barTicks = BarTicks;
    return c;
}

// Both loaders ask this before GetBarTicks, so no bar length is worked out from a zero numerator
// or denominator.
bool SignatureUsable(const TimeSignature& t) { return t.Numerator > 0 && t.Denominator > 0; }

// A snapshot of the three fill loop globals, which decoding a file may overwrite. Restore puts
// back all three together, so they keep describing the same style.
struct FillLoopState {
    bool differ = false;
    std::int32_t ticks = 0;
    std::uint8_t part = 0;
    void Restore() const {
        FillLengthsDiffer = differ;
        ShortFillTicks = ticks;
        ShortFillPart = part;
    }
};
// The values are matched to the members by position, so their order here must follow the order of
// the struct.
FillLoopState KeepFillLoop() { return {FillLengthsDiffer, ShortFillTicks, ShortFillPart}; }

// The note-ons of the track gathered in WersiTrackEvents go to the second channel.
void MarkSecondChannelNotes(std::int32_t n) {
    for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < WersiTrackEvents.size(); ++i) {
        MidiEvent& e = WersiTrackEvents[static_cast<std::size_t>(i)];
        // Only the status of note-ons changes, whatever channel they had; note lengths,
        // controllers and program changes keep theirs.
        if ((e.Status & 0xF0) == 0x90) e.Status = 0x91;
    }
}

}  // namespace

// Sets the destination's part count, role lists and name field. The part numbers run through
// mains, fills, intros and endings without gaps, so the four role counts add up to
// DestinationPartCount.
void SetWersiPartLayout(std::uint8_t model) {
    if (model == kOasModel) {
        DestinationPartCount = 10;
        PartRoleCounts = {4, 2, 2, 2};
        FillRoles(MainParts, {0, 1, 2, 3});
        FillRoles(FillParts, {4, 5});
        FillRoles(IntroParts, {6, 7});
        FillRoles(EndingParts, {8, 9});
        StyleNameLength = 16;
        StyleNameRow = 12;
        return;
    }
    DestinationPartCount = 8;
    PartRoleCounts = {2, 2, 2, 2};
    FillRoles(MainParts, {0, 1});
    FillRoles(FillParts, {2, 3});
    FillRoles(IntroParts, {4, 5});
    FillRoles(EndingParts, {6, 7});
    StyleNameLength = 10;
    // Name length and row match the field LoadWersiImage reads from the file: ten characters at 8
    // for the Pegasus, ten at 12 for the Pegasus2.
    StyleNameRow = model == kPegasusModel ? 8 : 12;
}

// The source side counterpart of SetWersiPartLayout, kept in separate globals so that a source and
// a destination of different models can be held at once.
void SetWersiSourceLayout(std::uint8_t model) {
    if (model == kOasModel) {
        SourcePartCount = 10;
        FillRoles(SourceMainParts, {0, 1, 2, 3});
        FillRoles(SourceFillParts, {4, 5});
        FillRoles(SourceIntroParts, {6, 7});
        FillRoles(SourceEndingParts, {8, 9});
        SourcePartRoleCounts = {4, 2, 2, 2};
        ImpChordGroups = 3;
    } else {
        SourcePartCount = 8;
        FillRoles(SourceMainParts, {0, 1});
        FillRoles(SourceFillParts, {2, 3});
        FillRoles(SourceIntroParts, {4, 5});
        FillRoles(SourceEndingParts, {6, 7});
        SourcePartRoleCounts = {2, 2, 2, 2};
        // The number of chord groups sets the size of ImpHeaders, so this function has to run
        // before ImportWersiImage dimensions them.
        ImpChordGroups = model == kPegasusModel ? 8 : 6;
    }
    ImpTracksPerChord = 8;
}

// Brings the tables and buffers to the shape of DestinationModel, which must be set beforehand.
// The style data is cleared on the way, so nothing of a loaded style survives the call.
void PrepareWersiDestination() {
    LoadWersiRomSoundList(AppPath + "/initwers");
    static constexpr std::array<std::size_t, 8> kEntries = {16, 25, 17, 18, 19, 20, 21, 24};
    static constexpr std::array<std::uint8_t, 8> kChannels = {7, 6, 1, 0, 2, 3, 4, 5};
    // The two arrays are paired by position: entry 16 gets channel 7, entry 25 gets channel 6, and
    // so on.
    for (std::size_t i = 0; i < 8; ++i) TrackRoleChannels[kEntries[i]] = kChannels[i];
    ComposerParaTable.Resize(3, kWersiParaRows);
    ChordGroups = DestinationModel == kPegasusModel ? 8 : (DestinationModel == kPegasus2Model ? 6 : 3);
    TracksPerChord = 8;
    // Dim takes last indices, not counts: slots end at 63 for eight chord groups, 47 for six and
    // 23 for three. ChordGroups and TracksPerChord must therefore be set above.
    StyleHeaders.Dim(19, TracksPerChord * ChordGroups - 1);
    ClearStyleData();
    LongFileNames = DestinationModel == kOasModel ? kTrue : kFalse;
    ParsedTrackEvents.assign(16385, MidiEvent{});
    // The Open Art System plays either sound set: the style panel offers the choice.
    if (DestinationModel == kOasModel && WersiHooks.ShowOasModeBox) WersiHooks.ShowOasModeBox(OasMode);
}

// Settles which file to load, from the template folder, the reference setting or a dialog, and
// leaves the reading to LoadWersiStyleFile. LoadedFileType changes only when the load succeeded.
bool LoadWersiStyle() {
    if (TemplateLoad != 0) {
        SourceModel = DestinationModel;
        PrepareWersiDestination();
    }
    SetWersiPartLayout(DestinationModel);
    LoadedModel = SourceModel;
    if (PreviousLoadedModel != SourceModel) {
        // Part assignments made for another model no longer fit, so a change of model puts each
        // part back on itself.
        for (std::size_t i = 0; i <= 9 && i < PartAssignment.size(); ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string fileType = Extension(SourceModel);
    std::string path;
    if (TemplateLoad != 0) {
        path = FindFileNoCase(AppPath + "/initwers", "init_wer" + fileType);
        if (path.empty()) {
            // No template file: the writer's own empty style serves.
            LogError("Wersi template init_wer" + fileType + " not found; the built-in empty style is used");
            const std::vector<std::uint8_t> image = BuildEmptyWersiTemplate(DestinationModel);
            PrepareWersiDestination();
            SetWersiPartLayout(DestinationModel);
            // The built-in image does not pass through LoadWersiStyleFile, so the file name and
            // size that function would set are set here.
            CurrentFileName = UpperAscii(AppPath + "/initwers/init_wer" + fileType);
            FileSize = static_cast<std::int32_t>(image.size());
            const bool loaded = LoadWersiImage(image, CurrentFileName);
            if (loaded) LoadedFileType = fileType;
            return loaded;
        }
    } else if (ReferenceLoad) {
        // A reference style must be of the destination's own model: with SourceModel set so,
        // LoadWersiImage refuses a file detected as anything else.
        SourceModel = DestinationModel;
        path = ReferenceFileToLoad;
    } else {
        if (SourceModel == DestinationModel) ShowStatus(190);
        std::string start = LoadDialogStart("*" + fileType);
        std::string pattern = fileType;
        std::string title = GetStatusText(CurrentPage);
        path = SelectFile(start, pattern, title);
        fileType = UpperAscii(GetExtension(path)).substr(0, 4);
        // The type is held at exactly four characters: a longer one was cut above, a shorter one
        // is filled with blanks.
        fileType.resize(4, ' ');
    }
    // This also catches an empty path; the load then ends without a message.
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return false;
    }
    const bool loaded = LoadWersiStyleFile(path);
    if (loaded) LoadedFileType = fileType;
    return loaded;
}

bool LoadWersiStyleFile(const std::string& path) {
    if (!PathIsUsable(path)) return false;
    SetMousePointer(11);
    // A refused file does not become the file the style in memory is saved to.
    const std::string keptFileName = CurrentFileName;
    // Kept as well because LoadWersiImage sets LastLoadedFile before it stores the tracks, and
    // storing a track can still fail.
    const std::string keptLastLoaded = LastLoadedFile;
    CurrentFileName = UpperAscii(path);
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        CurrentFileName = keptFileName;
        TellIfEmpty(path);
        SetMousePointer(0);
        ShowStatus(-1);
        return false;
    }
    FileSize = size;
    // The image is a copy of its own, so the span handed down does not depend on what happens to
    // FileBuffer during the load.
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + size);
    const auto loaded = LoadWersiImage(image, path);
    if (!loaded) {
        CurrentFileName = keptFileName;
        LastLoadedFile = keptLastLoaded;
    }
    return loaded;
}

// Works in two stages. First the image is checked and decoded, and a refusal puts BarTicks and the
// fill loop back as they were; then the headers and tracks of the style buffer are replaced, part
// by part, from the decoded events.
bool LoadWersiImage(std::span<const std::uint8_t> image, const std::string& path) {
    // Every exit goes through here, so the mouse pointer and status line are reset on success and
    // failure alike.
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    // A template is taken to be of the destination's model, whatever the detection says; for other
    // files the detected model must match SourceModel.
    const std::uint8_t fileModel = TemplateLoad != 0 ? DestinationModel : SourceModel;
    FileModel = DetectFileFormat(image);
    // FileModel still holds the detected model at this point, since WrongFormat names it in its
    // message. It is set to the working model only after this test.
    if (TemplateLoad == 0 && FileModel != SourceModel) {
        WrongFormat();
        return finish(false);
    }
    FileModel = fileModel;
    const std::uint8_t dest = DestinationModel;
    // Pegasus and Pegasus2 files load into each other, but an OAS file loads only into an OAS
    // destination and an OAS destination takes nothing else.
    if (!IsWersiModel(fileModel) || !IsWersiModel(dest) || ((fileModel == kOasModel) != (dest == kOasModel))) {
        CannotRead(path, "it is not of the destination's family");
        return finish(false);
    }
    // The header fields are read before anything changes: a file cut short, or one without
    // a time signature, is refused whole.
    if (!WersiHeaderComplete(image, fileModel)) {
        CannotRead(path, "the header is cut short");
        return finish(false);
    }
    const TimeSignature signature = SignatureOf(image, fileModel);
    if (!SignatureUsable(signature)) {
        CannotRead(path, "it gives no time signature");
        return finish(false);
    }
    const std::int16_t barTicks = GetBarTicks(signature);
    const std::int16_t keptBarTicks = BarTicks;
    // Must be set before ContextFor, which copies it for the decoder. The old value goes back if
    // the file is refused below.
    BarTicks = barTicks;
    std::string why;
    std::vector<std::uint8_t> steBars;
    // The fill loop of the style loaded is the file's own: none unless its marker says so.
    const FillLoopState keptLoop = KeepFillLoop();
    FillLengthsDiffer = false;
    ShortFillTicks = 0;
    ShortFillPart = 0;
    // A negative count means failure, with the reason in why; zero is a valid style without
    // events. The call also fills steBars, which BarsOf needs for a Pegasus2 file.
    const std::int32_t count = DecodeWersiFile(ContextFor(image, fileModel, dest), why, &steBars);
    if (count < 0) {
        BarTicks = keptBarTicks;
        keptLoop.Restore();
        CannotRead(path, why);
        return finish(false);
    }
    // All part lengths are tested before the style buffer is touched, so one overlong part refuses
    // the file while the old style is still whole.
    for (int p = 0; p < (fileModel == kOasModel ? 10 : 8); ++p)
        if (BarsOf(image, fileModel, p, steBars) < 0) {
            BarTicks = keptBarTicks;
            keptLoop.Restore();
            CannotRead(path, "a part longer than 255 bars");
            return finish(false);
        }

    // From here on the style in memory is being replaced, so any new test that may refuse a file
    // belongs above this line.
    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    StyleName.assign(StyleNameLength, ' ');
    {
        const std::size_t n = fileModel == kOasModel ? 16 : 10;
        const std::size_t from = fileModel == kPegasusModel ? 8 : 12;
        // The copy stops at the shorter of the file's field and StyleName, and what the file does
        // not fill stays blank.
        for (std::size_t i = 0; i < n && i < StyleName.size(); ++i) StyleName[i] = static_cast<char>(ByteAt(image, from + i));
    }
    ShowStatus(132);
    SetMousePointer(11);
    if (ComposerParaTable.Slots() < 3 || ComposerParaTable.Offsets() < kWersiParaRows) ComposerParaTable.Resize(3, kWersiParaRows);
    const int slot = CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
    // Header offsets differ between models, so the raw header is kept only when file and
    // destination are the same model. At most 3072 bytes are taken, and rows beyond the image
    // become 0.
    if (fileModel == dest) {
        const std::size_t n = std::min<std::size_t>(image.size(), 3072);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kWersiParaRows); ++i)
            ComposerParaTable.At(slot, static_cast<long>(i)) = i < n ? image[i] : 0;
    }
    WorkBuffer.assign(image.begin(), image.end());
    DestinationTempo = static_cast<std::int16_t>(TempoOf(image, fileModel));
    DestinationTimeSignature = signature;

    ChordGroups = dest == kPegasusModel ? 8 : (dest == kPegasus2Model ? 6 : 3);
    TracksPerChord = 8;
    if (StyleHeaders.LastPart() != 19 || StyleHeaders.LastSlot() != 8 * ChordGroups - 1) StyleHeaders.Dim(19, 8 * ChordGroups - 1);
    // Headers and track data are both emptied before the loop below stores tracks, so nothing of
    // the previous style remains in slots the new one does not use.
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    SetWersiPartLayout(dest);

    // A track's sound is the same in every part and chord group: it is looked up once, so
    // that a sound the list lacks is reported once per track.
    std::array<std::int32_t, 8> trackSounds{};
    for (std::uint8_t t = 0; t < 8; ++t) {
        const std::int32_t sound = ReadWersiTrackSound(image, t, fileModel);
        // Only the low 12 bits of an OAS sound go to the lookup: hex 1234 is looked up as 234.
        // Pegasus sounds are used as they are.
        trackSounds[t] = fileModel == kOasModel ? MapOasSoundCodeToIndex(sound & 4095, t, OasMode) : sound;
    }
    // The track switches depend on the track alone, so each pass over parts and groups writes the
    // same values. They are needed after the loop when the models differ.
    std::array<bool, 8> switches{};
    for (int p = 0; p < DestinationPartCount; ++p) {
        const std::int32_t bars = BarsOf(image, fileModel, p, steBars);
        for (int g = 0; g < ChordGroups; ++g) {
            for (int t = 0; t < 8; ++t) {
                // The slot is looked up for the file's model because it addresses the file's
                // bytes; the style buffer itself is indexed by track.
                const std::uint8_t s = GetWersiTrackSlot(static_cast<std::uint8_t>(t), fileModel);
                TrackHeader& h = StyleHeaders(p, 8 * g + t);
                h.LengthBars = static_cast<std::int16_t>(bars);
                h.LengthTicks = bars * BarTicks;
                const std::int32_t sound = trackSounds[static_cast<std::size_t>(t)];
                if (fileModel == kPegasusModel) {
                    h.Volume = ByteAt(image, 172u + s);
                    h.Pan = ByteAt(image, 196u + s);
                    // Each model marks the switch differently: bit 0x40 on the Pegasus, any
                    // nonzero byte on the Pegasus2, bit 2 on the OAS.
                    switches[static_cast<std::size_t>(t)] = (ByteAt(image, 212u + s) & 0x40) != 0;
                } else if (fileModel == kPegasus2Model) {
                    h.Volume = ByteAt(image, 106u + 4u * s);
                    h.Pan = ByteAt(image, 138u + 4u * s);
                    const std::uint8_t reverb = ByteAt(image, 170u + 4u * s);
                    // In a Pegasus2 file 255 stands apart from the real levels and is held as -1
                    // in the header.
                    h.Reverb = reverb == 255 ? -1 : reverb;
                    switches[static_cast<std::size_t>(t)] = ByteAt(image, 32u + s) != 0;
                } else {
                    h.Volume = ByteAt(image, 2512u + 4u * s);
                    h.Pan = ByteAt(image, 2544u + 4u * s);
                    h.Reverb = ByteAt(image, 2608u + 4u * s);
                    h.Chorus = ByteAt(image, 2576u + 4u * s);
                    switches[static_cast<std::size_t>(t)] = (ByteAt(image, 72u + 4u * s) & 2) != 0;
                }
                // Splits the sound number into bank and program: 300 becomes bank 2 and program
                // 44.
                h.BankSelectMsb = static_cast<std::int16_t>(sound / 128);
                h.Sound = sound & 127;
                h.TrackType = t < 2 ? 0 : (t == 2 ? 3 : 4);
                // The key numbers tracks with 64 per part and 8 per chord group: part 2, group 3,
                // track 1 gives 128 + 24 + 1 = 153. ImportWersiImage uses the same numbering.
                const std::int32_t key = p * 64 + g * 8 + t;
                std::int32_t n = 0;
                if (key < static_cast<std::int32_t>(kWersiTrackKeys) && TrackKeyEventCounts[static_cast<std::size_t>(key)] > 0) {
                    // Gathers the track's events into WersiTrackEvents and returns how many there
                    // are. Without events n stays 0, and whatever the buffer still holds from an
                    // earlier track is ignored.
                    n = ScanWersiTrackSounds(key, count, -1);
                    // The program change a Pegasus track starts with (the writer puts one in
                    // front of a track whose sound differs from its slot's) is the track's
                    // sound: the header keeps it, and the save puts it back in front of the
                    // track. Of several at tick 0 in front of the first note the last one
                    // sounds. One behind a note stays in the track: the notes before it play
                    // the sound before it, as the import reads them.
                    if (fileModel == dest && fileModel != kOasModel) {
                        // The list is compacted in place; kept never passes i, so no event is
                        // overwritten before it is read. With program change, note, program
                        // change, all at tick 0, the first goes to the header and two events stay.
                        std::int32_t kept = 0;
                        bool noted = false;
                        for (std::int32_t i = 0; i < n; ++i) {
                            const MidiEvent e = WersiTrackEvents[static_cast<std::size_t>(i)];
                            if ((e.Status & 0xF0) == 0x90) noted = true;
                            if (!noted && e.Time == 0 && (e.Status & 0xF0) == 0xC0) {
                                h.Sound = e.Data1 & 127;
                                h.BankSelectMsb = e.Data2;
                                continue;
                            }
                            WersiTrackEvents[static_cast<std::size_t>(kept++)] = e;
                        }
                        n = kept;
                    }
                }
                // The end marker goes in at index n, so the buffer needs at least n + 2 entries.
                // It only grows here and is reused from track to track.
                if (WersiTrackEvents.size() <= static_cast<std::size_t>(n) + 1) WersiTrackEvents.resize(static_cast<std::size_t>(n) + 2);
                SetEndMarker(WersiTrackEvents, n, static_cast<std::uint8_t>(8 * g + t));
                // The count n + 1 includes the end marker, so a track without events is still
                // stored, as a marker alone.
                if (!PutStyleTrack(WersiTrackEvents, n + 1, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(t)))
                    return finish(false);
            }
        }
        // The file may give a length for a part that has no data. Such a part gets length 0 in all
        // its slots, which can be decided only after all its tracks are stored.
        if (!StylePartHasData(static_cast<std::uint8_t>(p))) {
            for (int i = 0; i < 8 * ChordGroups; ++i) {
                StyleHeaders(p, i).LengthTicks = 0;
                StyleHeaders(p, i).LengthBars = 0;
            }
        }
    }
    // Has to wait until the tracks are in the style buffer, and runs only when a Pegasus file goes
    // into a Pegasus2.
    if (fileModel == kPegasusModel && dest == kPegasus2Model) FillWersiChordPatterns();
    // The raw header was not copied between different models, so the track switches are carried
    // over one by one, now at the destination's slots.
    if (fileModel != dest) {
        for (std::uint8_t t = 0; t < 8; ++t) {
            const std::uint8_t s = GetWersiTrackSlot(t, dest);
            if (dest == kPegasusModel) {
                std::uint8_t& b = ComposerParaTable.At(0, 212 + s);
                // Only bit 0x40 changes: hex 05 becomes 45 when the track is on and stays 05 when
                // it is off.
                b = static_cast<std::uint8_t>(switches[t] ? (b | 0x40) : (b & ~0x40));
            } else {
                ComposerParaTable.At(0, 32 + s) = switches[t] ? 1 : 0;
            }
        }
    }
    if (!ReferenceLoad) Host().feedback->Beep();
    SetMousePointer(0);
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = StyleName;
    DestinationStyleName = TrimBlanks(StyleName);
    // A template lies in the program's own folder, which must not replace the folder the user last
    // loaded from.
    if (TemplateLoad == 0) RememberFolder(SourceModel, path);
    ResetCurrentDir(path);
    if (CurrentPage == 2 && fileModel != dest) {
        StyleConverterWindow.CtlSrcTempo = std::to_string(DestinationTempo);
    }
    ShowStyleInfo();
    return finish(true);
}

// ---- The import as a conversion source

bool ImportWersiStyle(std::uint8_t model) {
    const std::string prompt = ProgramTexts[138] + ModelName(model);
    ShowStatus(101, prompt);
    std::string start = GetModelPath(model, AppPath + "/*" + Extension(model));
    std::string pattern = Extension(model);
    std::string title = prompt;
    const std::string path = SelectFile(start, pattern, title);
    return ImportWersiStyleFile(model, path);
}

bool ImportWersiStyleFile(std::uint8_t model, const std::string& path) {
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return false;
    }
    SetMousePointer(11);
    // Set before decoding because ImportWersiImage takes the name for its messages and status line
    // from here.
    CurrentFileName = UpperAscii(path);
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        TellIfEmpty(path);
        ShowStatus(-1);
        SetMousePointer(0);
        return false;
    }
    FileSize = size;
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + FileSize);
    const bool result = ImportWersiImage(model, image);
    if (!result) return false;
    // The folder is remembered only after a successful import, so a refused file does not change
    // where the next dialog opens.
    RememberFolder(model, path);
    ResetCurrentDir(path);
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return true;
}

// Reads a file into the separate import buffers instead of the style buffer, so the destination
// style's tracks stay as they are while a source is read.
bool ImportWersiImage(std::uint8_t model, std::span<const std::uint8_t> image) {
    const auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    SetWersiSourceLayout(model);
    // Uses the part and chord group counts SetWersiSourceLayout has just set. The import data is
    // cleared before the file is checked, so a refused file does not leave the previous source in
    // place.
    ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    ClearImpData();
    std::vector<std::uint8_t> header(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(image.size(), 1024)));
    // Padding to 1024 bytes lets the name be read below without bounds checks, even from a short
    // file.
    header.resize(1024, 0);
    const std::uint8_t keptSource = SourceModel;
    // SourceModel is changed only while the detection runs, and is put back before any exit is
    // possible.
    SourceModel = model;
    FileModel = DetectFileFormat(header);
    SourceModel = keptSource;
    if (FileModel != model || !IsWersiModel(model)) {
        WrongFormat();
        return finish(false);
    }
    if (!WersiHeaderComplete(image, model)) {
        CannotRead(CurrentFileName, "the header is cut short");
        return finish(false);
    }
    const TimeSignature signature = SignatureOf(image, model);
    if (!SignatureUsable(signature)) {
        CannotRead(CurrentFileName, "it gives no time signature");
        return finish(false);
    }
    SourceTempo = static_cast<std::int16_t>(TempoOf(image, model));
    SourceTimeSignature = signature;
    // As in the destination load, this must come before ContextFor, which copies the bar length
    // for the decoder.
    BarTicks = GetBarTicks(signature);
    std::string why;
    std::vector<std::uint8_t> steBars;
    // A source's fill marker is no business of the destination style.
    const FillLoopState keptLoop = KeepFillLoop();
    // The target is the file's own model: a source is decoded as it is, and converting it is left
    // to later steps.
    const std::int32_t count = DecodeWersiFile(ContextFor(image, model, model), why, &steBars);
    keptLoop.Restore();
    if (count < 0) {
        CannotRead(CurrentFileName, why);
        return finish(false);
    }
    // A file without events is a style without notes, as the program's own save writes an
    // empty style: it is read as one (the destination load reads it so too).
    ShowStatus(101, ProgramTexts[38] + " " + GetFileName(CurrentFileName) + " ...");
    StyleName.assign(16, ' ');
    const std::size_t nameAt = model == kPegasusModel ? 8 : 12;
    // Ten characters are taken for every model; the other six of the sixteen stay blank.
    for (std::size_t i = 0; i < 10; ++i) StyleName[i] = static_cast<char>(header[nameAt + i]);

    ImportInProgress = kTrue;
    for (int part = 0; part < SourcePartCount; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(model, static_cast<std::uint8_t>(part)) + " ...");
        // Gives the window a chance to redraw and show the status between parts.
        Host().feedback->YieldEvents();
        const std::int32_t bars = BarsOf(image, model, part, steBars);
        if (bars < 0) {
            CannotRead(CurrentFileName, "a part longer than 255 bars");
            ImportInProgress = kFalse;
            return finish(false);
        }
        for (int g = 0; g < ImpChordGroups; ++g) {
            for (int t = 0; t < 8; ++t) {
                const std::int32_t key = part * 64 + g * 8 + t;
                std::int32_t n = 0;
                if (TrackKeyEventCounts[static_cast<std::size_t>(key)] > 0) {
                    std::int32_t sound = ReadWersiTrackSound(image, static_cast<std::uint8_t>(t), model);
                    if (model == kOasModel) {
                        const std::int32_t entry = FindOasTableEntry(sound, static_cast<std::uint8_t>(t));
                        const std::string e = OasSoundNames.size() >= static_cast<std::size_t>(entry + 1) * 12
                                                  ? OasSoundNames.substr(static_cast<std::size_t>(entry) * 12, 12)
                                                  : std::string();
                        // Puts one sound number together from three columns, counting a negative
                        // column as 0: 5, 2 and 1 make 5 + 256 + 16384 = 16645.
                        sound = std::max(WersiListColumn(e, 1), 0) + 128 * std::max(WersiListColumn(e, 5), 0) +
                                16384 * std::max(WersiListColumn(e, 9), 0);
                    } else if (sound / 128 == 255) {
                        sound = -1;   // no sound given for the slot
                    }
                    // The slot's sound is handed to the scan here, because the import headers
                    // below receive only lengths. The destination load passes -1 and keeps the
                    // sound in the track header.
                    n = ScanWersiTrackSounds(key, count, sound);
                    // A Pegasus plays track 7 on its second channel: its notes are the ones
                    // that a destination part sharing its source with the next one leaves to
                    // that next part. They carry that channel from the import on, as the
                    // conversion to GS gives it them.
                    if (model != kOasModel && t == 7) MarkSecondChannelNotes(n);
                }
                if (WersiTrackEvents.size() <= static_cast<std::size_t>(n) + 1) WersiTrackEvents.resize(static_cast<std::size_t>(n) + 2);
                // Import slots are spaced by ImpTrackStride, while the event keys above use a
                // fixed 8 per group; the two must not be exchanged.
                SetEndMarker(WersiTrackEvents, n, static_cast<std::uint8_t>(g * ImpTrackStride + t));
                if (!PutImpTrack(WersiTrackEvents, n + 1, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(t))) {
                    ImportInProgress = kFalse;
                    return finish(false);
                }
                TrackHeader& h = ImpHeaders(part, g * ImpTrackStride + t);
                // Tracks without events get the part's length too.
                h.LengthTicks = bars * BarTicks;
                h.LengthBars = static_cast<std::int16_t>(bars);
            }
        }
        // The result is held back until the part's notes are cleaned, so the cleaning runs whether
        // or not the check passes.
        const bool ok = CheckImpStructure();
        for (int slot = 0; slot < 3 * ImpTrackStride; ++slot)
            if (ImpHeaders.Contains(part, slot))
                CleanTrackNotes(ImpData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot),
                                slot % ImpTrackStride < 2 ? -1 : 0);
        ImportInProgress = kFalse;
        if (!ok) return finish(false);
    }
    // Reached only when all parts were read, so a refused file leaves the tempo shown in the
    // converter window unchanged.
    StyleConverterWindow.CtlSrcTempo = std::to_string(SourceTempo);
    return finish(true);
}

}  // namespace qv
