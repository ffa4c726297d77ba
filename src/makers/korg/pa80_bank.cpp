// The PA80/PA60 destination: the set as the destination bank, one slot at a time unpacked
// into its style folder and read into the style model, written back into the folder and
// packed into the bank copy, and the bank copies saved as the user's bank files.
#include "makers/korg/pa80_bank.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/common/save_flow.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/korg/pa80_info.h"
#include "midifile/smf_reader.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

// Set by ReadPa80Slot when the name in the slot's info file differs from the bank list.
// StorePa80Slot then writes the slot twice and clears it.
bool KorgSlotRepack = false;
// Taken from the set reading. While true, the slot list stops at 16 entries and a selection above
// 15 falls back to 0.
bool Pa80SingleFileSet = true;

namespace {

namespace fs = std::filesystem;

// The style info image starts with an 18-byte name and has the tempo at byte 20. The ten element
// records follow from here, so the last one ends at byte 1800.
constexpr std::size_t kElementAt = 40;
constexpr std::size_t kElementBytes = 176;
constexpr std::size_t kInfoBytes = kKorgStyleInfoBytes;
constexpr std::size_t kPerfTempoAt = 41;
// Inside a track's 37 bytes this code uses volume at +0, pan at +1, chorus at +15 and reverb at
// +16. The reading and the writing side both depend on these positions.
constexpr std::size_t kPerfTrackAt = 148;
constexpr std::size_t kPerfTrackBytes = 37;
constexpr std::uintmax_t kLargestFolderFile = 16u << 20;

// Missing, unreadable, oversized and truly empty files all come back as an empty vector, so a
// caller that has to tell them apart must check the path itself.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return {};
    const auto size = fs::file_size(path, ec);
    if (ec || size > kLargestFolderFile) return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes beside the target and then renames, so a failed write leaves the old file whole. On
// failure the temporary file is removed.
bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = path + ".part~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test matters: buffered bytes may reach the disk only here, and a full
        // disk would go unnoticed otherwise.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

// The file of folder spelt like name without regard to case; "" when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
    std::error_code ec;
    // A folder that does not exist yet is normal for a slot that was not unpacked, and counts as
    // "not found".
    if (!fs::is_directory(folder, ec)) return {};
    return FindFileNoCase(folder, name);
}

// The subfolder of folder spelt like name without regard to case; "" when there is none.
std::string FindSubfolder(const std::string& folder, const std::string& name) {
    std::error_code ec;
    // The exact spelling is tried first and wins over other spellings on a file system that tells
    // them apart.
    if (fs::is_directory(folder + "/" + name, ec)) return folder + "/" + name;
    // Uses the forms that report through ec, so a folder that cannot be listed ends the search and
    // throws nothing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (UpperAscii(it->path().filename().string()) == UpperAscii(name) && it->is_directory(typeError))
            return it->path().string();
    }
    return {};
}

// Gives exactly n characters: longer names are cut and shorter ones filled with blanks. Zero bytes
// become blanks too, since they would end the name early for other readers.
std::string PaddedName(std::string name, std::size_t n) {
    std::replace(name.begin(), name.end(), '\0', ' ');
    name.resize(n, ' ');
    return name;
}

std::string SlotFolder(int slot) { return KorgWorkFolderPath + "/" + Pa80SlotFolderName(slot); }

// A work folder that is already set is kept. Every load passes through here before it uses a slot
// folder, because SlotFolder builds its paths from this global.
void EnsureWorkFolder() {
    if (KorgWorkFolderPath.empty()) KorgWorkFolderPath = KorgDefaultWorkFolder();
    EnsureFolder(KorgWorkFolderPath);
}

void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    // The role lists count from 1, so entry 0 stays marked as unused.
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

// The part layout of a PA80 style (every load): the fills are parts 6 and 7, the endings 8 and 9.
void SetPa80PartLayout() {
    DestinationPartCount = kKorgParts;
    // Mains, intros, fills and endings: together the ten elements of a style, in the same order as
    // the lists below.
    PartRoleCounts = {4, 2, 2, 2};
    FillRoles(MainParts, {0, 1, 2, 3});
    FillRoles(IntroParts, {4, 5});
    FillRoles(FillParts, {6, 7});
    FillRoles(EndingParts, {8, 9});
    StyleNameLength = 16;
    StyleNameRow = 0;
}

}  // namespace

// Adding 101 and dropping the first digit gives a two-digit number: slot 17 reads "U2-02".
// Messages in this file cut the first five characters out as the slot's label, so that width must
// stay.
std::string Pa80SlotListEntry(int slot) {
    return "U" + std::to_string(slot / 16 + 1) + "-" + std::to_string(slot % 16 + 101).substr(1) + " " +
           BankStyleNames[static_cast<std::size_t>(std::clamp(slot, 0, kKorgBankSlots - 1))];
}

namespace {

std::string SlotLabel(int slot) {
    return "User Style " + std::to_string(slot / 16 + 1) + "-" + std::to_string(slot % 16 + 101).substr(1);
}

void ShowPa80SlotList() {
    if (!KorgHooks.ShowSlots) return;
    std::vector<std::string> entries;
    const int last = Pa80SingleFileSet ? 16 : 48;
    for (int s = 0; s < last; ++s) entries.push_back(Pa80SlotListEntry(s));
    KorgHooks.ShowSlots(entries, SelectedStyleIndex, SlotLabel(SelectedStyleIndex));
}

// Returns null outside the dimensioned headers, so loops over parts and tracks can run to fixed
// limits and skip what is not there.
TrackHeader* StyleHeader(int part, int slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

// Bytes past the end of a short info image count as 0.
std::uint8_t InfoByte(std::span<const std::uint8_t> info, std::size_t at) { return at < info.size() ? info[at] : 0; }

// The header pass of a slot read or an import: every track of a part gets the part's length
// and the mix values of the Perf.dat image.
template <typename Headers, typename Events>
void Pa80HeaderPass(Headers& headers, const Events& events, int parts, int stride, const TimeSignature& signature,
                    std::span<const std::uint8_t> perf, const std::array<std::int32_t, 10>& fileEnds) {
    const std::int16_t barTicks = GetBarTicks(signature);
    BarTicks = barTicks;
    for (int p = 0; p < parts; ++p) {
        const std::int32_t end = GetTrackEndTime(events, static_cast<std::uint8_t>(p));
        // Rounds up to whole bars but forgives up to 15 ticks behind a bar line. With 768 ticks to
        // the bar, an end at 783 still gives one bar and 784 gives two. An empty part gets one
        // bar.
        std::int32_t length = ((end - 16) / barTicks + 1) * barTicks;
        const std::int32_t fileEnd = p < 10 ? fileEnds[static_cast<std::size_t>(p)] : 0;
        // The end of track in the files can lengthen a part but not shorten it. It is rounded up
        // without the tolerance above: 800 ticks become 1536.
        if (fileEnd > length) length = (fileEnd + barTicks - 1) / barTicks * barTicks;
        for (int v = 0; v < 6; ++v)
            for (int t = 0; t < 8; ++t) {
                // Six chord variations of eight tracks are addressed as one row, with the stride
                // as the distance between variations.
                if (!headers.Contains(p, v * stride + t)) continue;
                TrackHeader& h = headers(p, v * stride + t);
                h.LengthTicks = std::max<std::int32_t>(length, barTicks);
                h.LengthBars = static_cast<std::int16_t>(h.LengthTicks / barTicks);
                const std::size_t at = kPerfTrackAt + kPerfTrackBytes * static_cast<std::size_t>(t);
                // The four values are taken together or not at all, so a short performance image
                // leaves the header as it was.
                if (at + 16 < perf.size()) {
                    h.Volume = perf[at];
                    h.Pan = perf[at + 1];
                    h.Chorus = perf[at + 15];
                    h.Reverb = perf[at + 16];
                }
            }
    }
}

// The mix a slot's element file gives a track in front of its first note (volume, pan,
// reverb and chorus at tick 0, as the writer puts them) goes into the track's header, the
// first of each; true when the event was taken.
bool TakeStartMix(TrackHeader& h, const MidiEvent& e, std::array<bool, 4>& seen) {
    // The numbers and the fields below are paired by position: volume, pan, reverb, chorus. A
    // change to one order needs the same change in the other.
    static constexpr std::uint8_t kNumbers[4] = {7, 10, 91, 93};
    std::int16_t* fields[4] = {&h.Volume, &h.Pan, &h.Reverb, &h.Chorus};
    for (std::size_t k = 0; k < 4; ++k) {
        if (e.Data1 != kNumbers[k] || seen[k]) continue;
        seen[k] = true;
        *fields[k] = e.Data2;
        return true;
    }
    // A second volume at tick 0, say, is not taken and stays in the track as an ordinary event.
    return false;
}

// Marks the mix of every header as not given, so that the read shows which tracks set
// their own.
constexpr std::int16_t kMixNotGiven = -32768;

// The low half of the byte is the numerator minus one, the high half the power of two of the
// denominator: 0x23 is 4/4. WritePa80Style packs the same form. The cap limits the denominator to
// 64.
TimeSignature SignatureOf(std::uint8_t x) {
    TimeSignature s;
    s.Numerator = static_cast<std::uint8_t>((x & 15) + 1);
    s.BeatCount = static_cast<std::uint8_t>(s.Numerator - 1);
    s.Denominator = static_cast<std::uint8_t>(1u << std::min(x >> 4, 6));
    return s;
}

}  // namespace

// Channels count from 0 here, so track 0 on channel 9 is the usual MIDI drum channel. The reader
// filters by these channels and the writer stamps them on, which is what makes the two fit.
std::uint8_t Pa80TrackChannel(int track) {
    static constexpr std::uint8_t kChannels[8] = {9, 10, 8, 11, 12, 13, 14, 15};
    return kChannels[std::clamp(track, 0, 7)];
}

// ---- Reading a track

std::int32_t ReadPa80Track(const EventList& list, int element, int chordGroup, std::uint8_t channel, int track,
                           std::span<const std::uint8_t> info, int variation, bool destination) {
    const std::size_t base = kElementAt + kElementBytes * static_cast<std::size_t>(std::clamp(element, 0, 9));
    int transposition = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 127;
    std::uint8_t kind = 0;
    // A destination slot is kept exactly as written. Only an import is transposed and brought into
    // the track's note range.
    if (!destination) {
        const int key = InfoByte(info, base + 80 + 16 * static_cast<std::size_t>(std::clamp(variation, 0, 5)) + 2 * static_cast<std::size_t>(track) + 1);
        // Moves the track to C by the shorter way: key 3 gives -3, key 7 gives +5.
        transposition = key <= 6 ? -key : 12 - key;
        low = InfoByte(info, base + 64 + static_cast<std::size_t>(track));
        high = InfoByte(info, base + 72 + static_cast<std::size_t>(track));
        kind = InfoByte(info, base);
    }
    // The destination and the import buffer place their chord variations at different distances,
    // so the stride goes with the buffer.
    const int stride = destination ? TracksPerChord : ImpTrackStride;
    EventBuffer& buffer = destination ? StyleData : ImpData;
    TrackHeader scratch;
    // Without a header in the buffer the values land in the scratch one and are dropped, which
    // spares the loop a null check.
    TrackHeader& h = buffer.HasHeader(element, chordGroup * stride + track) ? buffer.headers(element, chordGroup * stride + track) : scratch;
    EventList out;
    bool noteFound = false;
    bool msbSeen = false;
    bool lsbSeen = false;
    bool expressionSeen = false;
    bool programSeen = false;
    std::array<bool, 4> mixSeen{};
    bool failed = false;
    for (const MidiEvent& source : list) {
        if (IsEndMarker(source)) break;
        // One element file holds all eight tracks. The callers run this once per track over the
        // same list, and the channel separates them.
        if (source.Status < 0x80 || source.Status >= 0xF0 || (source.Status & 0x0F) != channel) continue;
        MidiEvent e = source;
        const int type = e.Status >> 4;
        if (type == 9 && e.Data2 > 0) noteFound = true;
        // Only the first bank select, expression and program change set up the track's header. On
        // an import the MSB event also stays in the list, while the LSB is taken out in both
        // modes.
        if (type == 11 && e.Data1 == 0 && !msbSeen) {
            msbSeen = true;
            h.BankSelectMsb = e.Data2;
            if (destination) continue;
        } else if (type == 11 && e.Data1 == 32 && !lsbSeen) {
            lsbSeen = true;
            h.BankSelectLsb = e.Data2;
            continue;
        } else if (destination && type == 11 && (e.Data1 == 0 || e.Data1 == 32)) {
            // The style model keeps a bank with its program change (the file reader has put
            // it there), never as events of their own: the writer drops them the same way.
            continue;
        } else if (destination && type == 11 && e.Time == 0 && !noteFound && TakeStartMix(h, e, mixSeen)) {
            continue;
        } else if (type == 11 && e.Data1 == 11 && !expressionSeen) {
            expressionSeen = true;
            h.Expression = e.Data2;
            if (destination) continue;
        } else if (type == 12 && !programSeen) {
            programSeen = true;
            h.Sound = e.Data1;
            if (destination) continue;
            // An imported program change carries its bank in these two fields. A header that has
            // no bank yet may hold a negative number, which counts as 0.
            e.Data2 = static_cast<std::uint8_t>(std::max<int>(h.BankSelectMsb, 0) & 0xFF);
            e.LengthLow = static_cast<std::int16_t>(std::max<int>(h.BankSelectLsb, 0));
        }
        if (!destination && type == 9) {
            int note = e.Data1 + transposition;
            // In elements of kind 2, tracks 2 and up avoid the major seventh above C: note 71
            // becomes 70 in chord variation 2 and 72 in the others.
            if (note % 12 == 11 && kind == 2 && track >= 2) note += chordGroup == 2 ? -1 : 1;
            if (note < 0) {
                // The note is kept at 0 and reading goes on. The failure shows only in the return
                // value, after the whole track has been stored.
                failed = true;
                note = 0;
            }
            std::uint8_t folded = static_cast<std::uint8_t>(std::min(note, 127));
            FoldNoteIntoRange(low, high, folded);
            e.Data1 = folded;
        }
        out.push_back(e);
    }
    // A track that sounds no note is stored empty even if it had controllers. The values already
    // put into its header remain.
    if (!noteFound) out.clear();
    const auto n = static_cast<std::int32_t>(out.size());
    // The end marker stands behind the n events, which is why n + 1 is stored and returned.
    SetEndMarker(out, n, static_cast<std::uint8_t>(track));
    if (destination)
        PutStyleTrack(out, n + 1, static_cast<std::uint8_t>(element), static_cast<std::uint8_t>(chordGroup), static_cast<std::uint8_t>(track));
    else
        PutImpTrack(out, n + 1, static_cast<std::uint8_t>(element), static_cast<std::uint8_t>(chordGroup), static_cast<std::uint8_t>(track));
    // The result is -1 if a note fell below 0, 0 for a track without notes, and otherwise the
    // event count with its end marker.
    if (failed) return -1;
    return noteFound ? n + 1 : 0;
}

// ---- Loading the set

bool LoadPa80Template() {
    // Resets the whole destination state and then loads the empty start bank through
    // LoadPa80StyleBank. That function expects the headers to be dimensioned and a slot to be
    // selected.
    SetPa80PartLayout();
    SourceModel = DestinationModel;
    KorgDeviceName = "PA80";
    LoadKorgRomSoundList(AppPath + "/initkorg");
    constexpr std::array<std::pair<int, int>, 8> kChannels = {{{16, 9}, {25, 10}, {17, 8}, {18, 11}, {19, 12}, {20, 13}, {21, 14}, {22, 15}}};
    for (const auto& [entry, channel] : kChannels) TrackRoleChannels[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(channel);
    KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    // Set before the headers are dimensioned, since both counts size each part's row of 48 tracks.
    ChordGroups = 6;
    TracksPerChord = 8;
    StyleHeaders.Dim(2 * kKorgParts - 1, ChordGroups * TracksPerChord - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    LongFileNames = kFalse;
    BankStyleNames.fill(std::string());
    BankStyleCount = 48;
    // The bank load below reads the selected slot, so a fresh model starts with the first one.
    SelectedStyleIndex = 0;
    KorgStyleInfo.assign(kInfoBytes, 0);
    KorgSlotRepack = false;
    EnsureWorkFolder();
    if (KorgHooks.ShowDevices) KorgHooks.ShowDevices({}, 0, false);
    const std::string path = FindFileNoCase(AppPath + "/initkorg", "initpa01.STY");
    std::error_code ec;
    // By this point the earlier destination state is already gone, so false here means no usable
    // model and not an unchanged one.
    if (path.empty() || !fs::is_regular_file(path, ec)) return false;
    return LoadPa80StyleBank(path);
}

// Checks the whole set first, then has it placed in the work folder, reads the selected slot, and
// brings in the companion files and user programs. With TemplateLoad set, the check and its
// messages are left out, and neither the path nor the last loaded file is remembered.
bool LoadPa80StyleBank(const std::string& path) {
    const auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    SetPa80PartLayout();
    ChordGroups = 6;
    TracksPerChord = 8;
    EnsureWorkFolder();
    SetMousePointer(11);
    // The status line names the bank being loaded.
    const std::string fileBefore = CurrentFileName;
    if (TemplateLoad == 0) CurrentFileName = path;
    ShowStatus(132);
    // Once the status line has been given the new name, a refused load must put the old one back,
    // because the old bank is still the one in memory.
    const auto refuse = [&finish, &fileBefore] {
        CurrentFileName = fileBefore;
        return finish(false);
    };
    // A file that is no PA80 bank, or a set of which a bank or a style does not read, is
    // refused whole before the bank in memory loses its work files.
    if (TemplateLoad == 0) {
        const std::vector<std::uint8_t> image = ReadBytes(path);
        // An empty image is not handed to the detection. Kind 0 stands for it until the next test
        // deals with it.
        const std::uint8_t kind = image.empty() ? 0 : DetectFileFormat(image);
        // (The path in full: every set's bank file is called USER01.STY.)
        const auto tell = [&path](const std::string& reason) {
            constexpr int kNothingLoadedText = 89;
            ShowMessage(48, path + "|" + reason + "|" + FilledMessageText(kNothingLoadedText, {}));
        };
        if (image.empty()) {
            constexpr std::size_t kFileIsEmptyText = 200;
            std::error_code ec;
            // An existing file without content and a file that is not there get different
            // messages.
            if (fs::is_regular_file(path, ec)) tell(MessageTexts[kFileIsEmptyText]);
            else ShowMessage(48, MessageTexts[0] + path + MessageTexts[1], 1, 0);
            return refuse();
        }
        if (kind != 13) {
            constexpr std::size_t kNotOfTheChosenModelText = 42;
            tell(MessageTexts[kNotOfTheChosenModelText] + "|" + ModelName(kind));
            return refuse();
        }
        std::vector<Pa80BankImage> banks;
        for (const std::string& file : Pa80SetBankFiles(path)) {
            std::vector<std::uint8_t> bytes = ReadBytes(file);
            // An empty or unreadable later bank file ends the set, as the set reading does.
            if (bytes.empty() && !banks.empty()) break;
            // The first file is added even when it yields no bytes, so the check has something to
            // report on.
            banks.push_back({file, std::move(bytes)});
        }
        const Pa80SetCheck check = CheckPa80Set(banks, KorgWorkFolderPath);
        if (check.fault != Pa80SetFault::None) {
            if (check.fault == Pa80SetFault::UnpackerFailed) {
                ShowMessage(64, path + "|" + Pa80ExchangeFailureText(check.exchange, false), 1, 0);
            } else {
                const FileFault fault = check.fault == Pa80SetFault::CutShort   ? FileFault::CutShort
                                        : check.fault == Pa80SetFault::NotABank ? FileFault::NotThisModel
                                                                                : FileFault::StyleUnreadable;
                std::string what = fault == FileFault::NotThisModel ? ModelName(13) : std::string();
                // For a fault in one style the message names the slot, as in "U1-05", and adds the
                // style's name if the check found one.
                if (check.slot >= 0)
                    what = Pa80SlotListEntry(check.slot).substr(0, 5) + (check.name.empty() ? std::string() : " (" + check.name + ")");
                TellFileRefused(path, check.file, fault, what, check.code);
            }
            return refuse();
        }
    }
    const Pa80SetReading reading = ReadPa80Set(path, KorgWorkFolderPath, TemplateLoad != 0);
    if (!reading.ok) {
        // A template that fails without a recognised model stays silent here and leaves it to the
        // caller to react.
        if (reading.detectedModel != 0 || TemplateLoad == 0) {
            std::error_code ec;
            const bool readable = fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0;
            if (!readable) ShowMessage(48, MessageTexts[0] + path + MessageTexts[1], 1, 0);
            else TellNotOfTheChosenModel(path, ModelName(reading.detectedModel));
        }
        FileSize = 0;
        return refuse();
    }
    if (reading.copyFailed) ShowMessage(64, "Error while saving temp file!", 1, 0);
    if (reading.saveSet) SaveSet = kTrue;
    FileModel = 13;
    FileSize = 1;
    Pa80SingleFileSet = reading.singleFile;
    CurrentFileName = reading.firstFile;
    if (!ReferenceLoad && TemplateLoad == 0) LastLoadedFile = CurrentFileName;
    KorgBankFromTemplate = TemplateLoad != 0;
    // The list grows with the slots in use, so it must reach the current slot before that entry is
    // written.
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = GetFileName(reading.firstFile, true);

    // A .SET tree: the set folder two levels above the bank file.
    const std::string upper = UpperAscii(reading.firstFile);
    const bool inSet = upper.find(".SET/") != std::string::npos;
    // Going up twice leads from NAME.SET/STYLE/USER01.STY to NAME.SET.
    const std::string setFolder = inSet ? GetFolder(GetFolder(reading.firstFile)) : std::string();
    if (TemplateLoad == 0) {
        // For a set the folder that holds the .SET is remembered, not its STYLE folder, so the
        // next dialog opens where sets can be chosen.
        const std::string folder = inSet ? GetFolder(setFolder) : GetFolder(reading.firstFile);
        if (ModelPaths.size() > 13) ModelPaths[13] = folder;
        Host().settings->Save(AppSettingsName, "Path", ModelName(13), folder);
    }
    // The slot selected in the bank before may not exist in this one: a single file ends at slot
    // 15.
    if (Pa80SingleFileSet && SelectedStyleIndex > 15) SelectedStyleIndex = 0;
    if (SelectedStyleIndex < 0 || SelectedStyleIndex > 47) SelectedStyleIndex = 0;
    // The empty set that makes the model's start cannot be used when its slot will not
    // unpack: the caller keeps the model before.
    if (!ReadPa80Slot(SelectedStyleIndex) && TemplateLoad != 0) return finish(false);
    // A user's bank gets here even if its selected slot did not unpack, so the other slots can
    // still be chosen.
    DestinationStyleName = TrimBlanks(StyleName);
    ResetKorgCompanions();
    // The performance and global files of a set are kept for the save.
    if (inSet && TemplateLoad == 0) {
        // The companion and program loads work with CurrentFileName as well, so the bank's name is
        // put back after them.
        const std::string kept = CurrentFileName;
        LoadPa80DirectoryFiles(KorgCompanion::Arr, setFolder);
        LoadPa80DirectoryFiles(KorgCompanion::Gbl, setFolder);
        CurrentFileName = kept;
    }
    if (TemplateLoad != 0) {
        // The start bank brings no user programs, so the sound list gets its neutral names back.
        UserSoundsLoaded = kFalse;
        UpdateKorgUserNames();
    } else {
        const std::string kept = CurrentFileName;
        UserSoundsLoaded = LoadKorgPrograms(13, 13) ? kTrue : kFalse;
        CurrentFileName = kept;
    }
    // A set keeps its folder name with .SET, a plain bank gives its file name without the
    // extension. Pa80ProposedBankName handles both forms.
    KorgBankName = inSet ? GetFileName(setFolder) : GetFileName(reading.firstFile, true);
    ShowPa80SlotList();
    if (!ReferenceLoad && TemplateLoad == 0) Host().feedback->Beep();
    ShowStyleInfo();
    return finish(true);
}

// The entry point for a template, a reference file and the user's choice. Bank files go on to
// LoadPa80StyleBank, while a .PCG file changes the programs and leaves the loaded styles alone.
bool LoadPa80Destination() {
    if (TemplateLoad != 0) return LoadPa80Template();
    std::string path;
    if (ReferenceLoad) {
        path = ReferenceFileToLoad;
        SourceModel = DestinationModel;
    } else {
        std::string title = "Load a Korg PA80/PA60 style bank as the destination";
        SetStatusText(title);
        std::string start = LoadDialogStart("*.STY");
        std::string pattern = ".STY";
        path = SelectFile(start, pattern, title);
    }
    std::error_code ec;
    // Covers a cancelled dialog and a chosen folder: both end here with the status line and the
    // pointer restored.
    if (path.empty() || path.back() == '/' || !fs::is_regular_file(path, ec)) {
        ShowStatus(-1);
        SetMousePointer(0);
        return false;
    }
    // The dialog also offers the user program files: they bring the programs (and, in a set,
    // its performance and global files), never styles.
    if (UpperAscii(GetExtension(path)) == ".PCG") {
        const std::string kept = CurrentFileName;
        // LoadKorgPrograms is given no path, so the chosen file is put into CurrentFileName for
        // the length of the call.
        CurrentFileName = path;
        UserSoundsLoaded = LoadKorgPrograms(13, 13) ? kTrue : kFalse;
        CurrentFileName = kept;
        const std::string upper = UpperAscii(path);
        const auto set = upper.find(".SET/");
        if (set != std::string::npos) {
            // The position was found in the upper-cased copy, which has the same length, so it
            // also fits the original spelling. Adding 4 includes ".SET" itself.
            const std::string setFolder = path.substr(0, set + 4);
            LoadPa80DirectoryFiles(KorgCompanion::Arr, setFolder);
            LoadPa80DirectoryFiles(KorgCompanion::Gbl, setFolder);
            KorgBankName = GetFileName(setFolder);
        } else {
            KorgBankName = GetFileName(path, true);
        }
        if (ModelPaths.size() > 13) ModelPaths[13] = set != std::string::npos ? GetFolder(path.substr(0, set + 4)) : GetFolder(path);
        if (ModelPaths.size() > 13) Host().settings->Save(AppSettingsName, "Path", ModelName(13), ModelPaths[13]);
        if (!ReferenceLoad) Host().feedback->Beep();
        ShowStyleInfo();
        ShowStatus(-1);
        SetMousePointer(0);
        LoadedFileType = ".PCG";
        return true;
    }
    const bool loaded = LoadPa80StyleBank(path);
    if (loaded) LoadedFileType = ".STY";
    return loaded;
}

// ---- Reading a slot

bool ReadPa80Slot(int slot) {
    // Three banks of sixteen: slot 37 is style 5 of bank 2, counted from 0.
    if (slot < 0 || slot > 47) return false;
    const int bank = slot / 16;
    const int style = slot & 15;
    const std::string folder = SlotFolder(slot);
    std::error_code ec;
    // The folder is made before the unpacker runs, since that is where the files are looked for
    // afterwards.
    fs::create_directories(folder, ec);
    const Pa80ExchangeResult r = RunPa80Unpacker(KorgWorkFolderPath, bank, style, 1);
    if (r.result != 0) {
        LogError("Unpacking PA80 style U" + std::to_string(bank + 1) + "-" + std::to_string(style + 101).substr(1) + " of " +
                 KorgWorkFolderPath + ": " +
                 (r.result == 2   ? "the unpacker made no progress for " + std::to_string(kPa80UnpackerTimeoutMs / 1000) + " s"
                  : r.result == 3 ? "the unpacker program " + r.program + (r.programMissing ? " was not found" : " cannot be run")
                                  : "the unpacker reported " + r.resultFile));
        FileSize = 0;
        ShowMessage(64, Pa80ExchangeFailureText(r, false), 1, 0);
        SetMousePointer(0);
        ShowStatus(-1);
        return false;
    }
    // The length each element's files give (their end of track), which a part keeps even
    // when its last note ends just behind a bar line.
    std::array<std::int32_t, 10> fileEnds{};
    // Reading a MIDI file can change the source tempo and time signature, which belong to another
    // loaded style. They are put back after the last file.
    const std::int32_t savedTempo = SourceTempo;
    const TimeSignature savedSignature = SourceTimeSignature;
    bool empty = true;
    std::vector<MidiEvent> parsed;
    std::vector<MidiMetaEvent> meta;
    // A marker no real value can equal shows later which tracks brought their own mix and which
    // need the one from the performance file.
    for (TrackHeader& h : StyleHeaders.InOrder()) h.Volume = h.Pan = h.Reverb = h.Chorus = kMixNotGiven;
    for (int e = 0; e < 10; ++e)
        for (int v = 0; v < 6; ++v) {
            const std::vector<std::uint8_t> image =
                ReadBytes(FindInFolder(folder, "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid"));
            parsed.clear();
            meta.clear();
            // A file that does not parse counts as one without events, so its tracks are stored
            // empty and the slot still loads.
            if (!image.empty() && LoadMidifile(image, parsed, meta, false) < 0) parsed.clear();
            // FF 2F is the end of track. The longest among an element's variations counts, because
            // all of them share the part's length.
            for (const MidiMetaEvent& m : meta)
                if (m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF && m.Text[1] == 0x2F)
                    fileEnds[static_cast<std::size_t>(e)] = std::max(fileEnds[static_cast<std::size_t>(e)], m.Time);
            for (int t = 0; t < 8; ++t) {
                // Without a file the tracks are cleared explicitly, or they would keep the notes
                // of the slot read before.
                if (image.empty()) {
                    ClearStyleTrack(static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(v * TracksPerChord + t));
                    continue;
                }
                if (ReadPa80Track(parsed, e, v, Pa80TrackChannel(t), t, KorgStyleInfo, 0, true) > 0) empty = false;
            }
        }
    SourceTempo = static_cast<std::int16_t>(savedTempo);
    SourceTimeSignature = savedSignature;
    // The name is looked up by the selected slot and not by the argument, so the selection has to
    // be set to this slot before the call.
    const std::string& listed = BankStyleNames[static_cast<std::size_t>(SelectedStyleIndex)];
    if (empty) StyleName = listed;

    // Cleared before the names are compared, because a difference sets it again just below.
    KorgSlotModified = false;
    const std::vector<std::uint8_t> info = ReadBytes(FindInFolder(folder, "info.dat"));
    if (info.size() == kInfoBytes) {
        std::string name = PaddedName(std::string(info.begin(), info.begin() + 18), 18);
        // A style the unpacker has just made ("New Style") is the empty slot the list shows.
        if (CleanPa80SlotName(name) != CleanPa80SlotName(listed)) {
            name = PaddedName(listed, 18);
            // The name in the bank list wins over the one in the info file. Marking the slot as
            // modified gets that name written back at the next store.
            KorgSlotModified = true;
        }
        KorgStyleInfo.assign(info.begin(), info.end());
        StyleName = name;
        DestinationTempo = static_cast<std::int16_t>(info[20] | (info[21] << 8));
        // The signature byte of the first element stands for the whole style.
        DestinationTimeSignature = SignatureOf(info[kElementAt + 1]);
    } else {
        ShowMessage(16, "Style Info File not found!", 1, 0);
        LogError("Style Info missing , File: " + CurrentFileName + " Style Nr " + std::to_string(slot));
    }
    const std::vector<std::uint8_t> perf = ReadBytes(FindInFolder(folder, "perf.dat"));
    if (perf.size() > kPerfTempoAt) {
        if (KorgStyleInfo.size() < kInfoBytes) KorgStyleInfo.resize(kInfoBytes, 0);
        // The performance file's tempo replaces the info file's. It is a single byte, so the high
        // byte is cleared with it.
        KorgStyleInfo[20] = perf[kPerfTempoAt];
        KorgStyleInfo[21] = 0;
        DestinationTempo = perf[kPerfTempoAt];
    } else {
        ShowMessage(16, "Style Info File not found!", 1, 0);
        LogError("Style Info missing , File: " + CurrentFileName + " Style Nr " + std::to_string(slot));
    }
    // The performance file gives every track its mix; a track whose element file starts
    // with its own keeps that. Without Perf.dat the mix values stay as the tracks were read.
    std::vector<std::array<std::int16_t, 4>> own;
    // The values are copied before the header pass, which overwrites the mix of every track when a
    // performance file is there.
    for (const TrackHeader& h : StyleHeaders.InOrder()) own.push_back({h.Volume, h.Pan, h.Reverb, h.Chorus});
    Pa80HeaderPass(StyleHeaders, StyleData, DestinationPartCount, TracksPerChord, DestinationTimeSignature, perf, fileEnds);
    std::size_t k = 0;
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        const std::array<std::int16_t, 4>& given = own[k++];
        std::int16_t* fields[4] = {&h.Volume, &h.Pan, &h.Reverb, &h.Chorus};
        // The track's own value comes first and the performance file's second. If neither gave
        // one, -1 is stored, which BuildPa80ElementMidi leaves out.
        for (std::size_t i = 0; i < 4; ++i) {
            if (given[i] != kMixNotGiven) *fields[i] = given[i];
            else if (*fields[i] == kMixNotGiven) *fields[i] = -1;
        }
    }
    if (KorgSlotModified) KorgSlotRepack = true;
    return true;
}

// ---- Writing a slot

std::vector<std::uint8_t> BuildPa80ElementMidi(int element, int variation) {
    // Collects all eight tracks into one list, sorts it by time and writes it as a single-track
    // MIDI file. The setup events of a track are added ahead of its notes, and the sort relies on
    // that.
    EventList merged;
    for (int t = 0; t < 8; ++t) {
        const TrackHeader* h = StyleHeader(element, variation * TracksPerChord + t);
        if (h == nullptr) continue;
        const std::uint8_t c = Pa80TrackChannel(t);
        MidiEvent expression{};
        expression.Status = static_cast<std::uint8_t>(0xB0 | c);
        expression.Data1 = 11;
        expression.Data2 = static_cast<std::uint8_t>(h->Expression & 127);
        merged.push_back(expression);
        // The performance file holds one mix per style track; a part's own volume, pan and
        // effect sends go in front of its events, where each element keeps its own.
        if (h->EventCount > 1)
            for (const auto& [number, value] : {std::pair<int, std::int32_t>{7, h->Volume}, {10, h->Pan}, {91, h->Reverb}, {93, h->Chorus}}) {
                // A negative value means the track has no setting of its own, and writing nothing
                // lets the performance file's mix apply.
                if (value < 0 || value > 127) continue;
                MidiEvent mix = expression;
                mix.Data1 = static_cast<std::uint8_t>(number);
                mix.Data2 = static_cast<std::uint8_t>(value);
                merged.push_back(mix);
            }
        MidiEvent program{};
        program.Status = static_cast<std::uint8_t>(0xC0 | c);
        program.Data1 = static_cast<std::uint8_t>(h->Sound & 127);
        // The bank rides in the spare fields of the program change and is unfolded into two
        // controllers when the bytes are written.
        program.Data2 = static_cast<std::uint8_t>(h->BankSelectMsb & 127);
        program.LengthLow = static_cast<std::int16_t>(h->BankSelectLsb & 127);
        merged.push_back(program);
        for (std::int32_t i = 0; i < h->EventCount; ++i) {
            // Worked out in 64 bits so that a damaged header cannot overflow the sum before the
            // range test sees it.
            const std::int64_t at = std::int64_t{h->FirstEvent} + i;
            if (at < 0 || static_cast<std::size_t>(at) >= StyleEvents.size()) break;
            MidiEvent e = StyleEvents[static_cast<std::size_t>(at)];
            if (IsEndMarker(e) || e.Status >= 0xF0 || e.Status < 0x80) continue;
            // Bank selects travel with their program change, which carries its bank: written
            // apart as well, they would come back twice from every read.
            if ((e.Status & 0xF0) == 0xB0 && (e.Data1 == 0 || e.Data1 == 32)) continue;
            // Whatever channel the event had in memory, it gets the track's own, or ReadPa80Track
            // would skip it on the way back.
            e.Status = static_cast<std::uint8_t>((e.Status & 0xF0) | c);
            merged.push_back(e);
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) {
                MidiEvent off = e;
                off.Status = static_cast<std::uint8_t>(0x80 | c);
                off.Data2 = 0;
                // The length is split over two fields: a low part of 100 and a high part of 1 make
                // 100 + 16384 = 16484 ticks.
                off.Time = e.Time + e.LengthLow + 16384 * e.LengthHigh;
                off.LengthLow = 0;
                off.LengthHigh = 0;
                merged.push_back(off);
            }
        }
    }
    // The sort must be stable: at tick 0 the setup has to stay in front of the notes, and a note
    // off must stay before the next note on of the same track at the same tick.
    std::stable_sort(merged.begin(), merged.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    const TrackHeader* first = StyleHeader(element, variation * TracksPerChord);
    const std::int32_t barTicks = GetBarTicks(DestinationTimeSignature);
    std::int32_t end = first != nullptr ? std::int32_t{first->LengthBars} * barTicks : barTicks;
    // A note that rings past the part's last bar moves the end of track, so its note off is not
    // cut away.
    if (!merged.empty()) end = std::max(end, merged.back().Time);

    std::vector<std::uint8_t> track;
    // Writes a MIDI variable-length number. The groups of seven bits are gathered from the low end
    // and put out in reverse: 200 becomes 0x81 0x48.
    const auto delta = [&track](std::uint32_t d) {
        std::uint8_t bytes[5];
        int n = 0;
        bytes[n++] = static_cast<std::uint8_t>(d & 0x7F);
        while ((d >>= 7) != 0) bytes[n++] = static_cast<std::uint8_t>(0x80 | (d & 0x7F));
        while (n > 0) track.push_back(bytes[--n]);
    };
    const auto put = [&track](std::initializer_list<std::uint8_t> bytes) { track.insert(track.end(), bytes); };
    // Conductor: time signature and tempo.
    int log2 = 0;
    while ((1 << log2) < DestinationTimeSignature.Denominator && log2 < 7) ++log2;
    delta(0);
    // The last two bytes are the usual values: a metronome click every 24 MIDI clocks and eight
    // 32nd notes to the quarter.
    put({0xFF, 0x58, 0x04, DestinationTimeSignature.Numerator, static_cast<std::uint8_t>(log2), 24, 8});
    // MIDI stores microseconds per quarter note: 120 bpm is 500000, written as 07 A1 20. The lower
    // limit of the clamp prevents a division by zero.
    const std::uint32_t tempo = 60000000u / static_cast<std::uint32_t>(std::clamp<int>(DestinationTempo, 1, 999));
    delta(0);
    put({0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)});
    std::int32_t now = 0;
    for (const MidiEvent& e : merged) {
        // An event before the current position is moved up to it, since a delta time cannot be
        // negative.
        const std::int32_t time = std::max(e.Time, now);
        const int type = e.Status >> 4;
        const auto event = [&](std::initializer_list<std::uint8_t> bytes) {
            delta(static_cast<std::uint32_t>(time - now));
            // Moving the position here gives the first of several messages from one event the
            // waiting time and the others a delta of 0.
            now = time;
            put(bytes);
        };
        if (type == 12) {
            // A program change carries its bank: bank select MSB and LSB go in front of it.
            event({static_cast<std::uint8_t>(0xB0 | (e.Status & 15)), 0, static_cast<std::uint8_t>(e.Data2 & 127)});
            event({static_cast<std::uint8_t>(0xB0 | (e.Status & 15)), 32, static_cast<std::uint8_t>(e.LengthLow & 127)});
            event({e.Status, static_cast<std::uint8_t>(e.Data1 & 127)});
        } else if (type == 13) {
            // Channel pressure has one data byte. A second would be read as the start of the next
            // delta time.
            event({e.Status, static_cast<std::uint8_t>(e.Data1 & 127)});
        } else {
            event({e.Status, static_cast<std::uint8_t>(e.Data1 & 127), static_cast<std::uint8_t>(e.Data2 & 127)});
        }
    }
    delta(static_cast<std::uint32_t>(std::max(end - now, 0)));
    put({0xFF, 0x2F, 0x00});

    // The header announces format 0, one track and 192 ticks per quarter note. The track's length
    // follows as four bytes, highest first.
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 192, 'M', 'T', 'r', 'k'};
    const auto length = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Writes the info file, then the performance file, then the element files, and packs the folder
// into the bank copy at the end. A fault in the first two stops it before the bank is touched.
bool WritePa80Style(int slot) {
    if (slot < 0 || slot > 47) return false;
    const int style = slot & 15;
    const std::string folder = SlotFolder(slot);
    // A slot chosen without being read has no folder yet: it is unpacked first, so that the
    // style in memory is stored where the user put it.
    if (FindInFolder(folder, "info.dat").empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        const Pa80ExchangeResult r = RunPa80Unpacker(KorgWorkFolderPath, slot / 16, style, 1);
        if (r.result != 0) {
            ShowMessage(64, Pa80ExchangeFailureText(r, false), 1, 0);
            return false;
        }
    }
    // Looked up again because the unpacking above may just have made it.
    const std::string infoPath = FindInFolder(folder, "info.dat");
    if (infoPath.empty()) return false;
    if (KorgStyleInfo.size() < kInfoBytes) KorgStyleInfo.resize(kInfoBytes, 0);
    KorgStyleInfo.resize(kInfoBytes);
    int log2 = -1;
    switch (DestinationTimeSignature.Denominator) {
    case 2: log2 = 1; break;
    case 4: log2 = 2; break;
    case 8: log2 = 3; break;
    case 16: log2 = 4; break;
    default: break;
    }
    for (int e = 0; e < DestinationPartCount && e < 10; ++e) {
        std::uint8_t* record = KorgStyleInfo.data() + kElementAt + kElementBytes * static_cast<std::size_t>(e);
        const int numerator = std::clamp<int>(DestinationTimeSignature.Numerator, 1, 16);
        // For 4/4 this gives 16 * 2 + 3 = 35, which SignatureOf reads back as 4/4. The numerator
        // was limited to 16 because only four bits are left for it.
        record[1] = log2 < 0 ? static_cast<std::uint8_t>(record[1] + numerator - 1) : static_cast<std::uint8_t>(16 * log2 + numerator - 1);
    }
    SetPa80ElementTracks();
    // As in the slot read, the name follows the selected style and not the slot argument.
    const std::string& listed = BankStyleNames[static_cast<std::size_t>(SelectedStyleIndex)];
    const std::string name = PaddedName(listed, 18);
    std::copy(name.begin(), name.end(), KorgStyleInfo.begin());
    KorgStyleInfo[18] = KorgStyleInfo[19] = KorgStyleInfo[22] = KorgStyleInfo[23] = 0;
    if (!WriteBytes(infoPath, KorgStyleInfo)) {
        ShowMessage(64, "Error while writing Style Info File!", 1, 0);
        LogError("Error while writing Style Info, " + listed);
        return false;
    }
    const std::string perfPath = FindInFolder(folder, "perf.dat");
    if (perfPath.empty()) return false;
    std::vector<std::uint8_t> perf = ReadBytes(perfPath);
    if (!perf.empty()) {
        // A tempo that does not fit the single byte leaves the file's old value standing.
        if (perf.size() > kPerfTempoAt && DestinationTempo >= 0 && DestinationTempo <= 255)
            perf[kPerfTempoAt] = static_cast<std::uint8_t>(DestinationTempo);
        for (int t = 0; t < 8; ++t) {
            const TrackHeader* source = nullptr;
            for (int p = 0; p < DestinationPartCount && source == nullptr; ++p) {
                const TrackHeader* h = StyleHeader(p, t);
                // The performance file has one mix per track, so the first part in which the track
                // plays speaks for all. A count above 1 means there is more than the end marker.
                if (h != nullptr && h->EventCount > 1) source = h;
            }
            // A track that plays in no part keeps the values its header holds (the slot
            // read's, or the conversion's defaults), not those another style left in the
            // folder.
            if (source == nullptr) source = StyleHeader(0, t);
            if (source == nullptr) continue;
            const std::size_t at = kPerfTrackAt + kPerfTrackBytes * static_cast<std::size_t>(t);
            // A value of -1 for "not set" falls outside the byte range, so the file keeps what it
            // had there.
            const auto set = [&perf](std::size_t i, int value) {
                if (i < perf.size() && value >= 0 && value <= 255) perf[i] = static_cast<std::uint8_t>(value);
            };
            // The values the track starts with: a controller at tick 0 says more than the header.
            int volume = source->Volume, pan = source->Pan, chorus = source->Chorus, reverb = source->Reverb;
            for (std::int32_t i = 0; i + 1 < source->EventCount; ++i) {
                const std::int64_t k = std::int64_t{source->FirstEvent} + i;
                if (k < 0 || static_cast<std::size_t>(k) >= StyleEvents.size()) break;
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(k)];
                // The whole track is searched, and of several tick-0 events for one controller the
                // last counts.
                if (e.Time != 0 || (e.Status & 0xF0) != 0xB0) continue;
                if (e.Data1 == 7) volume = e.Data2;
                else if (e.Data1 == 10) pan = e.Data2;
                else if (e.Data1 == 93) chorus = e.Data2;
                else if (e.Data1 == 91) reverb = e.Data2;
            }
            set(at, volume);
            set(at + 1, pan);
            set(at + 15, chorus);
            set(at + 16, reverb);
        }
        if (!WriteBytes(perfPath, perf)) {
            ShowMessage(64, "Error while writing Style Perf File!", 1, 0);
            LogError("Error while writing Style Perf, " + listed);
            return false;
        }
    }
    bool empty = true;
    for (int p = 0; p < DestinationPartCount && p < 10; ++p) {
        if (StylePartHasData(static_cast<std::uint8_t>(p))) empty = false;
        // The four mains have six chord variations, the other parts two. Files of further
        // variations in the folder are not rewritten.
        for (int v = 0; v < (p < 4 ? 6 : 2); ++v) {
            const std::string file = FindInFolder(folder, "SE" + std::to_string(p) + "CV" + std::to_string(v) + ".mid");
            const std::vector<std::uint8_t> image = BuildPa80ElementMidi(p, v);
            WriteBytes(file.empty() ? folder + "/SE" + std::to_string(p) + "CV" + std::to_string(v) + ".mid" : file, image);
        }
    }
    // A style without notes is removed from the bank only where it stands as an empty slot;
    // one of its own name is kept as it is.
    if (empty && !IsKorgEmptySlotName(CleanPa80SlotName(listed))) empty = false;
    // A slot listed as "NO DATA" is removed even if notes are in memory, except for the first
    // style of a bank.
    if (style > 0 && UpperAscii(listed).find("NO DATA") != std::string::npos) empty = true;
    // Mode 2 packs where mode 1 unpacked. A style number raised by 48 asks for removal: style 5 is
    // passed as 53.
    const Pa80ExchangeResult r = RunPa80Unpacker(KorgWorkFolderPath, slot / 16, empty ? style + 48 : style, 2);
    if (r.result != 0) {
        FileSize = 0;
        ShowMessage(64, Pa80ExchangeFailureText(r, true), 1, 0);
        SetMousePointer(0);
        ShowStatus(-1);
        return false;
    }
    if (empty) {
        // With the folder gone, the next read or write of this slot has to unpack it again and
        // cannot pick up the removed style's files.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return true;
}

// Returns false for an unmodified slot too, so a caller that wants to recognise a failure tests
// KorgSlotModified first, as SavePa80StyleBank does.
bool StorePa80Slot(int slot) {
    if (!KorgSlotModified) return false;
    bool stored = WritePa80Style(slot);
    // The second pass finds the files the first one wrote and packs them once more.
    if (stored && KorgSlotRepack) stored = WritePa80Style(slot);
    KorgSlotRepack = false;
    // After a failure the mark stays set, so the style in memory still counts as not stored and
    // can be tried again.
    if (stored) KorgSlotModified = false;
    return stored;
}

// ---- User programs

bool LoadPa80Programs(const std::string& bankPath) {
    if (KorgProgramImage.size() != static_cast<std::size_t>(kKorgProgramImageBytes)) KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    // The image begins with three start positions at bytes 0, 4 and 8 and three lengths at 12, 16
    // and 20, lowest byte first. The files follow from byte 24, and UpdatePa80UserNames reads the
    // same layout.
    const auto putLong = [](std::size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) KorgProgramImage[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    };
    // All three are marked as absent before the first way out, so a failed load leaves no starts
    // from the bank before.
    for (std::size_t i = 0; i < 3; ++i) putLong(4 * i, kPa80NoUserFile);
    // In a .SET tree the files stand in PROGRAM; beside a plain bank file they stand beside it,
    // found by the bank's own program file name.
    const std::string upper = UpperAscii(bankPath);
    const auto at = upper.find(".SET/");
    std::string folder;
    if (at != std::string::npos) {
        folder = FindSubfolder(bankPath.substr(0, at + 4), "PROGRAM");
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    } else {
        const std::string own = GetFileName(bankPath, true) + ".PCG";
        if (FindInFolder(GetFolder(bankPath), own).empty()) return false;
        folder = GetFolder(bankPath);
    }
    std::size_t write = 24;
    bool any = false;
    const char* names[3] = {"USER01.PCG", "USER02.PCG", "USERDK.PCG"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string file = FindInFolder(folder, names[i]);
        // The three files are independent: a missing one keeps its mark and the others are still
        // loaded.
        if (file.empty()) continue;
        const std::vector<std::uint8_t> image = ReadBytes(file);
        if (image.empty() || DetectFileFormat(image) != 13) {
            ShowMessage(48, folder + "/" + names[i] + " - This is not a valid User Program File !!", 1, 0);
            continue;
        }
        // A file too large for what is left is passed over whole, and a smaller one after it may
        // still fit.
        if (write + image.size() > KorgProgramImage.size()) {
            LogError("User program file " + file + " does not fit the program memory");
            continue;
        }
        putLong(4 * i, static_cast<std::uint32_t>(write));
        putLong(12 + 4 * i, static_cast<std::uint32_t>(image.size()));
        std::copy(image.begin(), image.end(), KorgProgramImage.begin() + static_cast<std::ptrdiff_t>(write));
        write += image.size();
        any = true;
    }
    return any;
}

// Puts neutral names into all three user groups first and then overwrites those the loaded program
// files supply. Names from an earlier bank cannot remain this way.
void UpdatePa80UserNames() {
    const auto setName = [](std::size_t entry, const std::string& name) {
        if (entry >= SoundList.size()) return;
        std::string& line = SoundList[entry];
        if (line.size() < 23) line.resize(23, ' ');
        // The name fills columns 12-22 of the list line. Padding to exactly 11 characters keeps
        // the columns behind it in place.
        line.replace(12, 11, PaddedName(name, 11));
    };
    for (std::size_t g = 0; g < 3; ++g) {
        if (17 + g >= SoundGroupStarts.size()) break;
        const auto start = static_cast<std::size_t>(std::max<int>(SoundGroupStarts[17 + g], 0));
        const std::string prefix = g == 0 ? "usPg 1-" : g == 1 ? "usPg 2-" : "usKit ";
        // Numbers run from 01 to 64, so the first line of the first group reads "usPg 1-01".
        for (std::size_t k = 0; k < 64; ++k) setName(start + k, prefix + std::to_string(k + 101).substr(1));
    }
    const auto getLong = [](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | (at + static_cast<std::size_t>(k) < KorgProgramImage.size() ? KorgProgramImage[at + static_cast<std::size_t>(k)] : 0);
        return v;
    };
    for (std::size_t g = 0; g < 3 && 17 + g < SoundGroupStarts.size(); ++g) {
        const std::uint32_t start = getLong(4 * g);
        if (start == kPa80NoUserFile) continue;
        // A stored length that reaches beyond the image is cut at its end, and the loop below
        // stays inside.
        const std::size_t end = std::min<std::size_t>(KorgProgramImage.size(), std::size_t{start} + getLong(12 + 4 * g));
        const auto groupStart = static_cast<std::size_t>(std::max<int>(SoundGroupStarts[17 + g], 0));
        for (std::size_t e = std::size_t{start} + 36; e + 24 <= end; e += 24) {
            const std::uint8_t* entry = KorgProgramImage.data() + e;
            // Entries are 24 bytes long and begin 36 bytes into the file. The first one without
            // these type bytes ends the directory.
            if (entry[18] != 4 || entry[19] < 9 || entry[19] > 11) break;
            // Byte 20 is the program's place in its group, so the entries may stand in any order.
            if (entry[20] < 64) setName(groupStart + entry[20], std::string(reinterpret_cast<const char*>(entry), 11));
        }
    }
}

// ---- Saving the set

bool SavePa80Destination() {
    ShowStatus(101, "Save User Style Bank");
    SetMousePointer(0);
    FileModel = 13;
    const std::string chosen = AskSaveTarget(Pa80ProposedBankName(), ".STY", false);
    if (chosen.empty()) {
        ShowStatus(-1);
        return false;
    }
    return SavePa80StyleBank(chosen);
}

// Fits the ending to the kind of save: "MYBANK.STY" becomes "MYBANK.SET" for a set, and
// "MYSET.SET" becomes "MYSET" for plain bank files. An unnamed bank or the start bank gets the
// neutral name.
std::string Pa80ProposedBankName() {
    std::string name = UpperAscii(TrimBlanks(KorgBankName));
    if (SaveSet != 0) {
        if (name.size() >= 4 && name.ends_with(".STY")) name.resize(name.size() - 4);
        if (!name.ends_with(".SET")) name += ".SET";
    } else if (name.size() >= 4 && name.ends_with(".SET")) {
        name.resize(name.size() - 4);
    }
    if (name.empty() || KorgBankFromTemplate) name = SaveSet != 0 ? "USERBANK.SET" : "USERBANK";
    return name;
}

// Stores the selected style, works out the target names, checks the work copies and only then
// writes. The companion files follow once the banks are written, and the remembered names change
// at the very end, so a cancelled save leaves them as they were.
bool SavePa80StyleBank(const std::string& chosenPath) {
    const auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    const int selected = std::clamp<int>(SelectedStyleIndex, 0, 47);
    // An empty slot behind the first of its bank is marked as modified so that the store runs and
    // takes it out of the bank.
    if (selected % 16 > 0 && UpperAscii(BankStyleNames[static_cast<std::size_t>(selected)]).find("NO DATA") != std::string::npos)
        KorgSlotModified = true;
    // A style that could not be stored into its slot is not saved as if it were (the store
    // has said why).
    if (KorgSlotModified && !StorePa80Slot(selected)) return finish(false);
    SetMousePointer(11);
    // The file name is upper-cased; the folders are kept as they are.
    std::string chosen = GetFolder(chosenPath);
    chosen = (chosen.empty() ? std::string() : chosen + "/") + UpperAscii(GetFileName(chosenPath));
    std::error_code ec;
    // The other two banks are written if the work folder has a second copy, and a set is written
    // with three in any case.
    const bool threeBanks = !FindInFolder(KorgWorkFolderPath, "PaTemp02.sty").empty() || SaveSet != 0;
    std::string setFolder;
    if (SaveSet != 0) {
        const std::string upper = UpperAscii(chosen);
        // Everything behind ".SET" is cut off, so choosing a file inside an existing set saves to
        // that set.
        const auto at = upper.find(".SET");
        setFolder = at != std::string::npos ? chosen.substr(0, at + 4)
                                            : (GetFolder(chosen).empty() ? std::string() : GetFolder(chosen) + "/") +
                                                  GetFileName(chosen, true) + ".SET";
        for (const char* sub : {"STYLE", "PERFORM", "PROGRAM", "GLOBAL"}) fs::create_directories(setFolder + "/" + sub, ec);
        chosen = setFolder + "/STYLE/USER01.STY";
    } else if (threeBanks) {
        std::string name = GetFileName(chosen, true);
        // A number already at the end is replaced and not added to: "MYBANK02" starts again at
        // "MYBANK01". A longer name without one is cut to six characters: "STYLEBANK" gives
        // "STYLEB01".
        const std::string tail = name.size() >= 2 ? name.substr(name.size() - 2) : std::string();
        if (tail == "02" || tail == "03") name.resize(name.size() - 2);
        else if (tail == "01") name.resize(name.size() - 2);
        else if (name.size() > 6) name.resize(6);
        chosen = (GetFolder(chosen).empty() ? std::string() : GetFolder(chosen) + "/") + name + "01.STY";
    }
    // Any answer other than 6 ends the save before a file is touched. In a numbered series only
    // the first file is asked about.
    if (fs::exists(chosen, ec) && ShowMessage(48, MessageTexts[125], 1, 4) != 6) return finish(false);
    // A set that its own load would refuse is never written as saved.
    {
        std::vector<Pa80BankImage> banks;
        for (int n = 1; n <= (threeBanks ? 3 : 1); ++n) {
            const std::string copy = FindInFolder(KorgWorkFolderPath, "PaTemp0" + std::to_string(n) + ".sty");
            if (!copy.empty()) banks.push_back({copy, ReadBytes(copy)});
        }
        const Pa80SetCheck check = CheckPa80Set(banks, KorgWorkFolderPath);
        if (check.fault != Pa80SetFault::None) {
            constexpr int kBankNotWrittenText = 92;
            if (check.fault == Pa80SetFault::UnpackerFailed) ShowMessage(64, Pa80ExchangeFailureText(check.exchange, true), 1, 0);
            else ShowMessage(48, FilledMessageText(kBankNotWrittenText, {check.slot < 0 ? std::string("-") : Pa80SlotListEntry(check.slot).substr(0, 5)}), 1, 0);
            return finish(false);
        }
    }
    bool result = false;
    std::string written;
    for (int n = 1; n <= (threeBanks ? 3 : 1); ++n) {
        const std::string copy = FindInFolder(KorgWorkFolderPath, "PaTemp0" + std::to_string(n) + ".sty");
        if (!copy.empty()) {
            ShowStatus(161);
            const std::vector<std::uint8_t> bank = ReadBytes(copy);
            // A failure stops the series at once. Banks written before it stay on disk, but the
            // names and folders in memory do not change.
            if (bank.empty() || !WriteBytes(chosen, bank)) {
                ShowMessage(64, "Error while attempting to write " + chosen, 1, 0);
                return finish(false);
            }
            result = true;
            written = chosen;
        }
        // Puts the next number into the two characters before ".STY". This happens even when a
        // copy was missing, so a file's number always matches its bank.
        if (threeBanks && chosen.size() >= 6) chosen.replace(chosen.size() - 6, 2, n == 1 ? "02" : "03");
    }
    // No work copy was found, so nothing was written and the companion files are not saved either.
    if (!result) return finish(false);
    // A set folder gets the set's other files back: programs, performances, globals.
    if (SaveSet != 0) {
        if (UserSoundsLoaded != 0) SavePa80Programs(setFolder);
        if (KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].loaded) SavePa80DirectoryFiles(KorgCompanion::Arr, setFolder);
        if (KorgCompanions[static_cast<std::size_t>(KorgCompanion::Gbl)].loaded) SavePa80DirectoryFiles(KorgCompanion::Gbl, setFolder);
    }
    // With several banks this is the last file written, not the first.
    CurrentFileName = written;
    KorgBankName = SaveSet != 0 ? GetFileName(setFolder) : GetFileName(written, true);
    // Takes the bank number off again, so "MYBANK03" is remembered as "MYBANK" and the next
    // proposal starts without it.
    if (SaveSet == 0 && threeBanks && KorgBankName.size() > 2) KorgBankName.resize(KorgBankName.size() - 2);
    KorgBankFromTemplate = false;
    ShowStyleInfo();
    // For a set the folder above it is remembered, matching what the load does.
    const std::string folder = SaveSet != 0 ? GetFolder(setFolder) : GetFolder(written);
    RememberSaveFolder(folder, ModelName(13) + "Save ");
    if (ModelPaths.size() > 13) {
        ModelPaths[13] = folder;
        Host().settings->Save(AppSettingsName, "Path", ModelName(13), folder);
    }
    Host().feedback->Beep();
    return finish(true);
}

}  // namespace qv
