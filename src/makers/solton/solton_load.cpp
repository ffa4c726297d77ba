// Loading a pattern file into the style buffer (template, reference style or the user's file,
// also across the Solton and Ketron models), and reading one as a conversion source.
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
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/part_names.h"
#include "makers/common/save_flow.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {


// An empty path is tested before path.back() is called on it. The error_code overload keeps a
// missing drive or unreadable folder from throwing; it counts as no regular file, so the callers
// just give up quietly.
bool PathIsUsable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// A read past the end of the image gives 0, so header fields a short file does not reach come out
// as zero instead of reading foreign memory.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t at) { return at < image.size() ? image[at] : 0; }

// Called after a load or import has succeeded, so a refused file does not change the folder
// offered next time. A model number beyond ModelPaths is ignored.
void RememberFolder(std::uint8_t model, const std::string& path) {
    if (model >= ModelPaths.size()) return;
    ModelPaths[model] = GetFolder(path);
    Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
}

// The message names the model held in FileModel, so the detected format has to be stored there
// before this is called. The hint, if there is one, follows after "||".
void WrongFormat(const std::string& hint = {}) {
    TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel) + (hint.empty() ? "" : "||" + hint));
}

// The role lists are counted from 1: entry 0 stays kUnusedPart, and so do the entries behind the
// last part. FillRoles(IntroParts, {4, 5}) sets [1] = 4 and [2] = 5. The list has to be longer
// than the parts given, since nothing checks k against its size.
void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

// The role of a part of a model's own numbering: 0 main, 1 intro, 2 fill, 3 ending, with its
// number in the role counted from 0; -1 when the model has no such part.
struct PartRole {
    int role = -1;
    int index = 0;
};

// Each limit in the row is the first part of the next role, so the first comparison that holds
// decides. SD1 part 13 is not below endingFrom 12, which makes it role 3, index 1; on the X1,
// where endings start at 11, the same part is role 3, index 2.
PartRole RoleOf(std::uint8_t model, int part) {
    struct Row {
        int mains, introFrom, fillFrom, endingFrom, parts;
    };
    Row r{};
    switch (model) {
    case kSoltonMs5Model: r = {4, 4, 5, 8, 9}; break;
    case kSoltonMs50Model: r = {4, 4, 6, 9, 11}; break;
    case kKetronSd1Model: r = {4, 4, 7, 12, 15}; break;
    case kKetronX1Model:
    case kKetronXd9Model: r = {4, 4, 7, 11, 14}; break;
    default: return {};
    }
    if (part < 0 || part >= r.parts) return {};
    if (part < r.mains) return {0, part};
    if (part < r.fillFrom) return {1, part - r.introFrom};
    if (part < r.endingFrom) return {2, part - r.fillFrom};
    return {3, part - r.endingFrom};
}

// Mixer values of a key track from the file header; false for an MS 3/4/5 file (none).
struct Mix {
    std::int16_t volume, pan, chorus, reverb;
};

// Returns false without touching mix when the file has no values for the track, and the caller
// then keeps what the track header already held. The Solton drum track 0 has no stored pan or
// chorus and gets the fixed values 64 and 0.
bool MixOf(std::span<const std::uint8_t> header, std::uint8_t model, std::uint8_t keyTrack, Mix& mix) {
    if (model == kSoltonMs50Model) {
        if (keyTrack > 4) return false;
        // Four-bit values are widened to steps of 8, so they run from 0 to 120. A byte 0x5A gives
        // 5 * 8 = 40 for track 1 and 10 * 8 = 80 for track 2; tracks 3 and 4 are in the byte after
        // it.
        const auto nibble = [&](std::size_t at, int k) {
            // Track k (1-4) of a pair of bytes: high nibble for odd k, low for even.
            const std::uint8_t b = ByteAt(header, at + static_cast<std::size_t>((k - 1) / 2));
            return static_cast<std::int16_t>(((k % 2) == 1 ? b >> 4 : b & 0x0F) * 8);
        };
        if (keyTrack == 0) {
            mix = {ByteAt(header, kMs50DrumVolumeAt), 64, 0, static_cast<std::int16_t>((ByteAt(header, 69) & 0x0F) * 8)};
            return true;
        }
        // The reverb nibbles are shifted by half a byte against those of pan and chorus: track 1
        // has the low half of byte 66, tracks 2 and 3 share byte 67, and track 4 has the high half
        // of 68. The nibble helper would pair them wrongly, hence the table.
        static constexpr std::array<std::pair<std::size_t, bool>, 4> kReverb = {
            {{66, false}, {67, true}, {67, false}, {68, true}}};
        const auto [at, high] = kReverb[keyTrack - 1u];
        const std::uint8_t rb = ByteAt(header, at);
        // The volume is a whole byte and is taken unscaled, unlike the other three. The drum
        // volume has its own offset, so the list at kMs50VolumesAt begins with track 1.
        mix = {ByteAt(header, kMs50VolumesAt - 1 + keyTrack), nibble(kMs50PanAt, keyTrack), nibble(kMs50ChorusAt, keyTrack),
               static_cast<std::int16_t>((high ? rb >> 4 : rb & 0x0F) * 8)};
        return true;
    }
    if (!IsKetronModel(model)) return false;
    // The file track table is indexed by X1 slot, so the X1 numbering is asked for whichever
    // Ketron model the file is of.
    const std::uint8_t f = kKetronFileTrackOfTrack[SlotOfKeyTrack(kKetronX1Model, keyTrack & 7)];
    mix = {ByteAt(header, kKetronVolumesAt + f), ByteAt(header, kKetronPanAt + f), ByteAt(header, kKetronChorusAt + f),
           ByteAt(header, kKetronReverbAt + f)};
    return true;
}

// The style buffer in the shape of the destination: 30 parts of three chord groups.
void ShapeSoltonStyleBuffer() {
    ChordGroups = 3;
    TracksPerChord = DestinationModel == kSoltonMs50Model || DestinationModel == kSoltonMs5Model ? 5 : 8;
    const int lastSlot = ChordGroups * TracksPerChord - 1;
    if (StyleHeaders.LastPart() != 29 || StyleHeaders.LastSlot() != lastSlot) StyleHeaders.Dim(29, lastSlot);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
}

// The import slot of a key track: Ketron key tracks 1-6 go to slots 2-7 and 7 to slot 1.
int destinationSlotForImport(std::uint8_t fileModel, std::uint8_t keyTrack) {
    return IsKetronModel(fileModel) ? SlotOfKeyTrack(kKetronX1Model, keyTrack) : keyTrack;
}

}  // namespace

// Sets the part count, the role lists and the name length that LoadSoltonImage and FitAcrossModels
// rely on, so it has to run before them for the current destination. A model it does not know
// changes nothing but StyleNameRow.
void SetSoltonPartLayout(std::uint8_t model) {
    StyleNameRow = 7;
    switch (model) {
    case kSoltonMs50Model:
        DestinationPartCount = 11;
        PartRoleCounts = {4, 2, 3, 2};
        FillRoles(MainParts, {0, 1, 2, 3});
        FillRoles(IntroParts, {4, 5});
        FillRoles(FillParts, {6, 7, 8});
        FillRoles(EndingParts, {9, 10});
        StyleNameLength = 8;
        break;
    case kKetronX1Model:
    case kKetronXd9Model:
        DestinationPartCount = 14;
        PartRoleCounts = {4, 3, 4, 3};
        FillRoles(MainParts, {0, 1, 2, 3});
        FillRoles(IntroParts, {4, 5, 6});
        FillRoles(FillParts, {7, 8, 9, 10});
        FillRoles(EndingParts, {11, 12, 13});
        StyleNameLength = 10;
        break;
    case kKetronSd1Model:
        DestinationPartCount = 15;
        PartRoleCounts = {4, 3, 4, 3};
        FillRoles(MainParts, {0, 1, 2, 3});
        FillRoles(IntroParts, {4, 5, 6});
        // The SD1 has a fifth fill at part 11, which moves its endings to 12-14, one later than on
        // the X1 and XD9. FitAcrossModels makes up for this difference.
        FillRoles(FillParts, {7, 8, 9, 10, 11});
        FillRoles(EndingParts, {12, 13, 14});
        StyleNameLength = 10;
        break;
    default:
        // The MS 3/4/5 is read only: as a destination it takes the MS 40/50 layout, so that
        // a style in memory keeps a shape the other steps can walk.
        if (model == kSoltonMs5Model) SetSoltonPartLayout(kSoltonMs50Model);
        break;
    }
}

// Leaves an empty style buffer in the shape of DestinationModel and drops the parsed events, so it
// belongs before a parse and not between a parse and the reading of its tracks.
void PrepareSoltonDestination() {
    LoadSoltonRomSoundList(AppPath + "/initsolt");
    constexpr std::array<std::uint8_t, 7> kChannels = {9, 2, 3, 4, 5, 10, 11};
    for (std::size_t i = 0; i < kChannels.size(); ++i) TrackRoleChannels[16 + i] = kChannels[i];
    TrackRoleChannels[25] = 8;
    TrackRoleChannels[27] = 8;
    ComposerParaTable.Resize(3, kSoltonParaRows);
    ShapeSoltonStyleBuffer();
    LongFileNames = kFalse;
    ParsedTrackEvents.clear();
}

// Copies the events of one key to out and settles the track's sound: a program change ahead of the
// first note wins, otherwise the sound word of the file header counts. A destinationSlot of 0 or
// more means a load into the style buffer, a negative one an import. The result is the number of
// events written, without an end marker.
std::int32_t ScanSoltonTrackSounds(std::int32_t key, std::int32_t count, EventList& out, int destinationSlot,
                                   std::span<const std::uint8_t> header, std::uint8_t fileModel) {
    // A key packs part, chord group and key track as part * 24 + group * 8 + track. Key 205 is
    // part 8 with 13 left over, which is chord group 1, key track 5.
    const int part = key / 24;
    const int chordGroup = (key % 24) / 8;
    const std::uint8_t keyTrack = static_cast<std::uint8_t>(key & 7);
    const bool destination = destinationSlot >= 0;
    const bool restrictNotes = destination && fileModel == kKetronSd1Model && DestinationModel == kKetronX1Model;
    bool noteSeen = false;
    bool programSeen = false;
    std::int32_t sound = 0;
    std::int32_t n = 0;
    // The list is grown so that one more entry exists behind the event written, which leaves room
    // for the end marker the caller adds. LengthHigh carries the key in the parsed list, so it has
    // to be cleared or it would be taken for part of the note length.
    const auto add = [&](const MidiEvent& e) {
        if (out.size() <= static_cast<std::size_t>(n) + 1) out.resize(static_cast<std::size_t>(n) * 2 + 64);
        MidiEvent copy = e;
        copy.LengthHigh = 0;
        out[static_cast<std::size_t>(n++)] = copy;
    };
    const std::int32_t last = std::min<std::int32_t>(count, static_cast<std::int32_t>(ParsedTrackEvents.size()));
    // Returning early from here drops the event; whatever reaches the end is copied.
    const auto take = [&](const MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        // A note message with velocity 0 is a note end and does not count as the first note.
        if (type == 9 && e.Data2 > 0 && !noteSeen) {
            noteSeen = true;
            if (!programSeen) {
                sound = SoundWordOfTrack(header, fileModel, static_cast<std::uint8_t>(part), keyTrack);
                programSeen = true;
                // No program change came before the first note, so an import gets one made from
                // the header, at that note's time, and the sound travels with the events. Sound
                // word 260 becomes bank 2, program 4. A load needs none, as LoadSoltonImage has
                // put the header's sound into the track header beforehand.
                if (!destination) {
                    MidiEvent pc{};
                    pc.Time = e.Time;
                    pc.Status = 0xC0;
                    pc.Data1 = static_cast<std::uint8_t>(sound & 0x7F);
                    pc.Data2 = static_cast<std::uint8_t>((sound / 128) & 0x7F);
                    add(pc);
                    const int slot = chordGroup * ImpTrackStride + destinationSlotForImport(fileModel, keyTrack);
                    if (ImpHeaders.Contains(part, slot)) {
                        ImpHeaders(part, slot).Sound = sound & 0x7F;
                        ImpHeaders(part, slot).BankSelectMsb = static_cast<std::int16_t>(sound / 128);
                    }
                }
            }
        }
        // Volume, pan, expression and controllers 71 and 74 are dropped at ticks 0 and 1, where
        // they are start settings. Later ones are kept, since they change the sound while the part
        // plays.
        if (type == 11 && e.Time < 2 &&
            (e.Data1 == 7 || e.Data1 == 10 || e.Data1 == 11 || e.Data1 == 71 || e.Data1 == 74))
            return;
        // Only the first program change ahead of the notes sets the track header, with Data2 as
        // the bank. A load then drops the event because the header now says it; an import keeps it
        // in the list as well. Further changes stay in the list as ordinary events.
        if (type == 12 && !programSeen && !noteSeen) {
            programSeen = true;
            sound = e.Data2 * 128 + e.Data1;
            if (destination) {
                const int slot = chordGroup * TracksPerChord + destinationSlot;
                if (StyleHeaders.Contains(part, slot)) {
                    StyleHeaders(part, slot).Sound = e.Data1;
                    StyleHeaders(part, slot).BankSelectMsb = e.Data2;
                }
                return;
            }
            const int slot = chordGroup * ImpTrackStride + destinationSlotForImport(fileModel, keyTrack);
            if (ImpHeaders.Contains(part, slot)) {
                ImpHeaders(part, slot).Sound = e.Data1;
                ImpHeaders(part, slot).BankSelectMsb = e.Data2;
            }
        }
        // Follows changes within the track, so that the key range test below uses the sound in
        // force at that note rather than the first one.
        if (type == 12 && destination) sound = e.Data2 * 128 + e.Data1;
        // Notes outside the key range of the SD1's restricted sounds do not sound on the X1.
        if (restrictNotes && type == 9 && OutsideKetronKeyRange(sound, e.Data1)) return;
        add(e);
    };
    // The events of the key, from the parse's index when the list is still the parsed one.
    std::span<const std::int32_t> indexes;
    // The index spares a walk over the whole parsed list for each track. The fallback finds the
    // same events by the key in LengthHigh, and both ways stop at the count the parse returned.
    if (ParsedEventsOfKey(key, indexes)) {
        for (const std::int32_t i : indexes)
            if (i < last) take(ParsedTrackEvents[static_cast<std::size_t>(i)]);
    } else {
        for (std::int32_t i = 0; i < last; ++i)
            if (ParsedTrackEvents[static_cast<std::size_t>(i)].LengthHigh == key) take(ParsedTrackEvents[static_cast<std::size_t>(i)]);
    }
    // A track in which no note sounds counts as empty even if it has controllers or program
    // changes; what was written to out is then to be ignored. A sound already stored in a track
    // header stays.
    return noteSeen ? n : 0;
}

namespace {

// Bars of a destination part from a file header: the destination's part role picks the
// header byte of the file's model (the file's own model for an import).
bool BarsForPart(std::span<const std::uint8_t> header, std::uint8_t fileModel, std::uint8_t partModel, int part,
                 std::int32_t& bars) {
    const PartRole r = RoleOf(partModel, part);
    if (r.role < 0) return false;
    switch (fileModel) {
    case kSoltonMs5Model:
        // The MS 3/4/5 header has one length each for mains, intro and ending. Loaded into an X1,
        // part 4 is intro 0 and reads the intro byte, while part 5 is intro 1 and returns false,
        // so it keeps the bars of part 4.
        if (r.role == 0) bars = ByteAt(header, kMs5MainBarsAt);
        else if (r.role == 2) bars = 1;
        else if (r.index == 0) bars = ByteAt(header, r.role == 1 ? kMs5IntroBarsAt : kMs5EndingBarsAt);
        else return false;
        return true;
    case kSoltonMs50Model:
        if (r.role == 0) bars = ByteAt(header, kMs50MainBarsAt);
        else if (r.role == 1) bars = ByteAt(header, kMs50IntroBarsAt + static_cast<std::size_t>(r.index));
        else if (r.role == 2) bars = ByteAt(header, kMs50FillBarsAt);
        else bars = ByteAt(header, kMs50EndingBarsAt + static_cast<std::size_t>(r.index));
        return true;
    default:
        // The first four fills are one bar by definition and have no header byte. Index 4 exists
        // only in the SD1's layout; an SD1 file has a byte for it, and from an X1 or XD9 file it
        // gets 0 bars.
        if (r.role == 0) bars = ByteAt(header, kKetronMainBarsAt);
        else if (r.role == 1) bars = ByteAt(header, kKetronIntroBarsAt + static_cast<std::size_t>(r.index));
        else if (r.role == 2) bars = r.index < 4 ? 1 : fileModel == kKetronSd1Model ? ByteAt(header, kKetronSd1Fill5BarsAt) : 0;
        else bars = ByteAt(header, kKetronEndingBarsAt + static_cast<std::size_t>(r.index));
        return true;
    }
}

// BarTicks has to be that of the file being loaded, as the length in ticks is worked out here.
// Slots the buffer does not have are passed over.
void SetPartLength(int part, int slot, std::int32_t bars) {
    if (!StyleHeaders.Contains(part, slot)) return;
    StyleHeaders(part, slot).LengthBars = static_cast<std::int16_t>(bars);
    StyleHeaders(part, slot).LengthTicks = bars * BarTicks;
}

void SetSound(int part, int slot, std::int32_t word) {
    if (!StyleHeaders.Contains(part, slot)) return;
    StyleHeaders(part, slot).Sound = word & 0x7F;
    StyleHeaders(part, slot).BankSelectMsb = static_cast<std::int16_t>(word / 128);
}

// n counts slots across the chord groups. With eight tracks per group, n = 17 is group 2, slot 1.
// The same group and slot are used in both parts.
void CopyPartTrack(int fromPart, int toPart, int n) {
    CopyStyleTrack(static_cast<std::uint8_t>(fromPart), static_cast<std::uint8_t>(n / TracksPerChord),
                   static_cast<std::uint8_t>(n % TracksPerChord), static_cast<std::uint8_t>(toPart),
                   static_cast<std::uint8_t>(n / TracksPerChord), static_cast<std::uint8_t>(n % TracksPerChord));
}

// Steps of a load across models once every track is in (a Solton file spread over the
// Ketron parts, the SD1's extra parts and second drum track fitted to the X1, and so on).
void FitAcrossModels(std::span<const std::uint8_t> header, std::uint8_t fileModel) {
    const std::uint8_t dest = DestinationModel;
    const int slots = ChordGroups * TracksPerChord;
    // Endings 12-14 move down to 11-13, over the SD1's fifth fill. They go in rising order, so
    // each part is copied before the next step overwrites it. Lengths are set anew from the ending
    // bytes, because the load gave these parts lengths by the destination's numbering.
    if (fileModel == kKetronSd1Model && (dest == kKetronX1Model || dest == kKetronXd9Model)) {
        for (int n = 0; n < slots; ++n) {
            for (int k = 0; k < 3; ++k) {
                CopyPartTrack(12 + k, 11 + k, n);
                SetPartLength(11 + k, n, ByteAt(header, kKetronEndingBarsAt + static_cast<std::size_t>(k)));
            }
            ClearStyleTrack(14, static_cast<std::uint8_t>(n));
            SetSound(14, n, 0);
        }
    }
    // The second drum track in slot 1 of each chord group is folded into the first in slot 0.
    // Rescaling and remapping have to come before the merge, since afterwards the notes of the two
    // tracks can no longer be told apart.
    if ((fileModel == kKetronSd1Model || fileModel == kKetronXd9Model) && dest == kKetronX1Model) {
        for (int part = 0; part <= 14; ++part) {
            for (int c = 0; c < 3; ++c) {
                const int s0 = c * TracksPerChord;
                const int s1 = s0 + 1;
                if (!StyleHeaders.Contains(part, s1)) continue;
                // The kit is noted before the next step may reset it to 0; MapKetronDrumsToGs
                // needs the one the notes were written for.
                const std::int32_t kit1 = StyleHeaders(part, s1).BankSelectMsb * 128 + (StyleHeaders(part, s1).Sound & 0x7F);
                for (int s : {s0, s1})
                    if (StyleHeaders(part, s).BankSelectMsb == 4) SetSound(part, s, 0);
                const TrackHeader& h1 = StyleHeaders(part, s1);
                // A track without notes still holds its end marker, so a count of 1 means there is
                // nothing to merge.
                if (h1.EventCount > 1) {
                    // Velocities of the second drum track follow its level against the first;
                    // a first track without a level leaves them as they are. A note that
                    // sounded keeps at least velocity 1 where its track has a level at all: a
                    // soft note scaled down to 0 would be a note end, the note lost.
                    const std::int32_t v0 = StyleHeaders(part, s0).Volume;
                    const std::int32_t v1 = h1.Volume;
                    if (v0 > 0 && v1 >= 0) {
                        for (std::int32_t i = h1.FirstEvent; i < h1.FirstEvent + h1.EventCount; ++i) {
                            MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                            if (GetEventType(e.Status) != 9) continue;
                            const int floor = e.Data2 > 0 && v1 > 0 ? 1 : 0;
                            // With levels 100 and 50 a velocity of 80 becomes 40, and a velocity
                            // of 1 works out as 0 and is lifted to 1. With levels 50 and 100, 90
                            // works out as 180 and is held at 127. Note ends have floor 0 and stay
                            // 0.
                            e.Data2 = static_cast<std::uint8_t>(std::clamp(e.Data2 * v1 / v0, floor, 127));
                        }
                    }
                    MapKetronDrumsToGs(StyleEvents, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(c), 1, kit1);
                    MergeStyleTracks(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(s1), static_cast<std::uint8_t>(s0));
                    CleanTrackNotes(StyleData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(s0), -1);
                }
                SetSound(part, s1, 0);
            }
        }
    }
    // Here the endings move up from 11-13 to 12-14, so the order is reversed: 13 goes to 14 first,
    // or it would be overwritten by 12. Part 11 is not cleared in this step.
    if ((fileModel == kKetronX1Model || fileModel == kKetronXd9Model) && dest == kKetronSd1Model) {
        for (int n = 0; n < slots; ++n) {
            for (int k = 2; k >= 0; --k) {
                SetPartLength(11 + k, n, ByteAt(header, kKetronEndingBarsAt + static_cast<std::size_t>(k)));
                CopyPartTrack(11 + k, 12 + k, n);
            }
        }
    }
    // The eleven parts in MS 40/50 order are spread from the back to the front, because targets
    // and sources overlap: part 8 can only be overwritten by 7 once it has gone to fills 3 and 4.
    // Part 10 serves endings 2 and 3, part 9 ending 1, and part 5 intros 2 and 3.
    if (IsSoltonModel(fileModel) && IsKetronModel(dest)) {
        const bool ms5 = fileModel == kSoltonMs5Model;
        // These lists already describe the destination and count from 1. The first ending is 11 on
        // the X1 and XD9 and 12 on the SD1; the first fill is 7 on all three.
        const int e = EndingParts[1];
        const int f = FillParts[1];
        for (int n = 0; n < slots; ++n) {
            const int t = n % TracksPerChord;
            // In Ketron slots, key track 1 sits in slot 2, hence t - 1. It may be called only for
            // t of 2 or more; slots 0 and 1 keep the sound they have.
            const auto soundOf = [&](int filePart) {
                return SoundWordOfTrack(header, fileModel, static_cast<std::uint8_t>(filePart), static_cast<std::uint8_t>(t - 1));
            };
            SetPartLength(10, n, ByteAt(header, ms5 ? kMs5EndingBarsAt : kMs50EndingBarsAt + 1));
            if (t >= 2) SetSound(10, n, soundOf(10));
            CopyPartTrack(10, e + 2, n);
            CopyPartTrack(10, e + 1, n);
            SetPartLength(9, n, ByteAt(header, ms5 ? kMs5EndingBarsAt : kMs50EndingBarsAt));
            if (t >= 2) SetSound(9, n, soundOf(9));
            CopyPartTrack(9, e, n);
            // The SD1's fifth fill has no counterpart in a Solton file and is filled with the
            // first ending.
            if (dest == kKetronSd1Model) CopyPartTrack(9, FillParts[5], n);
            SetPartLength(8, n, 1);
            CopyPartTrack(8, f + 3, n);
            CopyPartTrack(8, f + 2, n);
            SetPartLength(7, n, 1);
            CopyPartTrack(7, f + 1, n);
            SetPartLength(6, n, 1);
            CopyPartTrack(6, f, n);
            if (t >= 2) SetSound(f, n, soundOf(6));
            if (t >= 2) SetSound(5, n, soundOf(5));
            SetPartLength(5, n, ByteAt(header, kMs50IntroBarsAt + 1));
            CopyPartTrack(5, 6, n);
        }
    }
}

void ReportLoadError(const std::string& path) { ShowMessage(48, FillInSoltonText(MessageTexts[245], {path})); }

// A file cut short (a broken copy or download) says so, rather than a bare loading error.
void ReportCutShort(const std::string& path) {
    ShowMessage(48, FillInSoltonText(MessageTexts[246], {path}));
}

}  // namespace

// TemplateLoad goes before ReferenceLoad, and with neither set the user picks a file. All three
// ways end in LoadSoltonImage. kFalse means no style was loaded, which includes a cancelled dialog
// and the MS 3/4/5 as destination.
std::int16_t LoadSoltonStyle() {
    if (TemplateLoad != 0) {
        SourceModel = DestinationModel;
        PrepareSoltonDestination();
        // The MS 3/4/5 is read only: it is a source, never a destination with a style of its
        // own. The empty buffer stays.
        if (DestinationModel == kSoltonMs5Model) {
            SetSoltonPartLayout(DestinationModel);
            return kFalse;
        }
    }
    SetSoltonPartLayout(DestinationModel);
    LoadedModel = SourceModel;
    // Another source model means another part numbering, so each part is assigned to itself again.
    // While the model stays the same, the assignment in place is kept.
    if (PreviousLoadedModel != SourceModel) {
        for (std::size_t i = 0; i <= DestinationPartCount && i < PartAssignment.size(); ++i)
            PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string path;
    std::string fileType = ".PAT";
    if (TemplateLoad != 0) {
        static constexpr std::array<const char*, 5> kTemplates = {"INIT_MS5.PAT", "INITMS50.PAT", "INIT_X1.PAT",
                                                                  "INIT_sd1.PAT", "INIT_xd9.PAT"};
        // The names stand in the order of the model numbers from 23 on, so model 25 gives index 2,
        // INIT_X1.PAT. The clamp keeps any other number within the table.
        const std::string name = kTemplates[static_cast<std::size_t>(std::clamp<int>(DestinationModel - 23, 0, 4))];
        path = FindFileNoCase(AppPath + "/initsolt", name);
        if (path.empty()) {
            // No template file: our own writer gives the same empty style.
            LogError("Pattern template " + name + " not found; the built-in empty style is used");
            const std::vector<std::uint8_t> image = BuildEmptySoltonTemplate(DestinationModel);
            PrepareSoltonDestination();
            SetSoltonPartLayout(DestinationModel);
            CurrentFileName = UpperAscii(AppPath + "/initsolt/" + name);
            FileSize = static_cast<std::int32_t>(image.size());
            return LoadSoltonImage(image, CurrentFileName);
        }
    } else if (ReferenceLoad) {
        // With the source set to the destination, LoadSoltonImage accepts a reference style only
        // if it is of the destination's own model.
        SourceModel = DestinationModel;
        path = ReferenceFileToLoad;
    } else {
        if (SourceModel == DestinationModel) ShowStatus(190);
        std::string start = LoadDialogStart("*.PAT");
        std::string pattern = ".PAT";
        std::string title = GetStatusText(CurrentPage);
        path = SelectFile(start, pattern, title);
        fileType = UpperAscii(GetExtension(path)).substr(0, 4);
        // LoadedFileType is kept at exactly four characters: longer extensions were cut above,
        // shorter ones are filled with blanks.
        fileType.resize(4, ' ');
    }
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    const std::int16_t loaded = LoadSoltonStyleFile(path);
    if (loaded != 0) LoadedFileType = fileType;
    return loaded;
}

std::int16_t LoadSoltonStyleFile(const std::string& path) {
    if (!PathIsUsable(path)) return kFalse;
    SetMousePointer(11);
    // A refused file does not become the file the style in memory is saved to.
    const std::string keptFileName = CurrentFileName;
    const std::string keptLastLoaded = LastLoadedFile;
    // Set before the image is loaded, because LoadSoltonImage uses it for its messages and copies
    // it to LastLoadedFile.
    CurrentFileName = UpperAscii(path);
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        CurrentFileName = keptFileName;
        TellIfFileIsEmpty(path);   // a failed read has shown its own message
        SetMousePointer(0);
        ShowStatus(-1);
        return kFalse;
    }
    FileSize = size;
    // The load works on a copy of its own, so it does not depend on the shared FileBuffer staying
    // as it is.
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + size);
    const auto loaded = LoadSoltonImage(image, path);
    // LastLoadedFile is put back too: LoadSoltonImage sets it early, and a time signature of no
    // beats or a track that cannot be stored may still end the load after that.
    if (!loaded) {
        CurrentFileName = keptFileName;
        LastLoadedFile = keptLastLoaded;
    }
    return loaded;
}

// The model and completeness checks come first, while the style in memory is still untouched. Then
// the header goes into the parameter table, the file is parsed, the buffer is emptied and filled
// track by track, and a style of another model is fitted to the destination. StyleNameLength must
// already be that of the destination.
std::int16_t LoadSoltonImage(std::span<const std::uint8_t> image, const std::string& path) {
    const auto finish = [](std::int16_t result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    // A template is the destination's own file: a style without events has no first time
    // word, which is what the format detection looks at.
    FileModel = TemplateLoad != 0 ? DestinationModel : DetectFileFormat(image);
    // Source and destination may still differ after this test: with SourceModel set to another
    // family model, the file is accepted and goes through FitAcrossModels.
    if (TemplateLoad == 0 && FileModel != SourceModel) {
        // A file of another model of the family comes in through the converter, which fits it
        // to this model: the message says where.
        WrongFormat(IsSoltonFamilyModel(FileModel) ? FillInSoltonText(MessageTexts[247], {ModelName(FileModel)}) : std::string());
        return finish(kFalse);
    }
    if (!IsSoltonFamilyModel(FileModel) || !IsSoltonFamilyModel(DestinationModel)) {
        ReportLoadError(path);
        return finish(kFalse);
    }
    // A file cut short would leave the style with some of its parts: it is refused whole.
    if (!SoltonFileComplete(image, FileModel)) {
        LogError("Pattern file " + path + ": cut short, its sections reach past its end");
        ReportCutShort(path);
        return finish(kFalse);
    }
    const std::uint8_t fileModel = FileModel;
    const std::uint8_t dest = DestinationModel;
    // The header as the loader sees it: at least 1025 bytes, zeros past a short file.
    std::vector<std::uint8_t> header(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(image.size(), 1025)));
    header.resize(1025, 0);
    PatternHeaderCopy = header;

    const PatternLayout layout = SoltonLayout(fileModel);
    StyleName.assign(StyleNameLength, ' ');
    // The name starts at byte 7 and is read at the destination's width. An MS 40/50 name is two
    // characters shorter than a Ketron one, so the two bytes read beyond it are replaced by blanks
    // further down.
    for (std::size_t i = 0; i < StyleNameLength; ++i) StyleName[i] = static_cast<char>(header[7 + i]);
    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    ShowStatus(132);
    SetMousePointer(11);

    if (ComposerParaTable.Slots() < 3 || ComposerParaTable.Offsets() < kSoltonParaRows)
        ComposerParaTable.Resize(3, kSoltonParaRows);
    std::vector<std::uint8_t> destinationTemplate(kSoltonHeaderBytes, 0);
    if (fileModel != dest) {
        // Row 0 holds the destination's own header. It has to be copied before the file's header
        // is stored, since the current style slot may be row 0 itself; the copy is written back
        // after the tracks are in.
        for (std::size_t i = 0; i < kSoltonHeaderBytes; ++i) destinationTemplate[i] = ComposerParaTable.At(0, static_cast<long>(i));
        if (fileModel == kSoltonMs50Model && IsKetronModel(dest)) StyleName = StyleName.substr(0, 8) + "  ";
    }
    const int slot = CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
    for (std::size_t i = 0; i < kSoltonHeaderBytes; ++i) ComposerParaTable.At(slot, static_cast<long>(i)) = header[i];
    // Emptied on each load, so that a block from an earlier SD1 file cannot stay with a style of
    // another model. ConversionsStarted is noted beside it to tie the block to this point.
    Sd1ExtraBlock.clear();
    Sd1BlockConversion = ConversionsStarted;
    if (fileModel == kKetronSd1Model) {
        const std::size_t n = Sd1BlockLength(image);
        Sd1ExtraBlock.assign(image.begin() + static_cast<std::ptrdiff_t>(kKetronSd1BlockAt),
                             image.begin() + static_cast<std::ptrdiff_t>(kKetronSd1BlockAt + n));
    }

    DestinationTempo = header[layout.tempoAt];
    DestinationTimeSignature = SoltonSignatureOf(header[layout.signatureAt]);
    // Without beats a bar has no length, and all part lengths are multiples of BarTicks.
    if (DestinationTimeSignature.Numerator == 0) {
        LogError("Pattern file " + path + ": a time signature of no beats");
        ReportLoadError(path);
        return finish(kFalse);
    }
    BarTicks = GetBarTicks(DestinationTimeSignature);
    if (fileModel == kSoltonMs5Model) {
        FillEndCrashFlag = false;
    } else if (fileModel == kSoltonMs50Model) {
        FillEndCrashFlag = (header[kMs50FlagsAt] & 1) != 0;
        FillEndCrashVelocity = header[kMs50CrashVelocityAt];
    } else {
        ClearKetronKitQuestion();
        FillEndCrashFlag = (header[kKetronFlagsAt] & 1) != 0;
        FillEndCrashVelocity = header[kKetronCrashVelocityAt];
    }
    const std::int32_t parsed = ParseSoltonPattern(image, fileModel);

    ShapeSoltonStyleBuffer();
    SetSoltonPartLayout(dest);
    const bool ketronDest = IsKetronModel(dest);
    const bool soltonIntoKetron = IsSoltonModel(fileModel) && ketronDest;
    int parts = DestinationPartCount;
    // The SD1's third ending is part 14, one beyond what the X1 and XD9 have. It is read in
    // regardless, so that FitAcrossModels can move it down.
    if (fileModel == kKetronSd1Model && (dest == kKetronX1Model || dest == kKetronXd9Model)) parts = 15;
    const std::uint8_t partModel = dest == kSoltonMs5Model ? kSoltonMs50Model : dest;
    EventList list;
    // Declared outside the part loop on purpose: a part for which BarsForPart finds no length
    // takes that of the part before, and the very first would get 1.
    std::int32_t bars = 1;
    for (int part = 0; part < parts; ++part) {
        BarsForPart(header, fileModel, partModel, part, bars);
        for (int c = 0; c < ChordGroups; ++c) {
            for (int t = 0; t < TracksPerChord; ++t) {
                // t counts the file's key tracks and s the slot in the buffer. They are the same
                // for a Solton destination; for a Ketron one key track 7 is the second drum track
                // and lands in slot 1.
                int s = ketronDest ? SlotOfKeyTrack(dest, static_cast<std::uint8_t>(t)) : t;
                const int headerSlot = c * TracksPerChord + s;
                if (!StyleHeaders.Contains(part, headerSlot)) continue;
                TrackHeader& h = StyleHeaders(part, headerSlot);
                // Set before the skip below, so tracks without any data still show the length of
                // their part.
                h.LengthBars = static_cast<std::int16_t>(bars);
                h.LengthTicks = bars * BarTicks;
                if (soltonIntoKetron && t >= 5) continue;   // the Solton files have no such tracks
                Mix mix{};
                if (MixOf(header, fileModel, static_cast<std::uint8_t>(t), mix)) {
                    h.Volume = mix.volume;
                    h.Pan = mix.pan;
                    h.Chorus = mix.chorus;
                    h.Reverb = mix.reverb;
                }
                std::int32_t word = SoundWordOfTrack(header, fileModel, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t));
                // The kit table covers words 0-11; any higher kit number becomes kit 0.
                if (soltonIntoKetron && t == 0) word = word < 12 ? kSoltonKitToKetron[static_cast<std::size_t>(word)] : 0;
                if (dest == kKetronX1Model && (fileModel == kKetronSd1Model || fileModel == kKetronXd9Model)) {
                    const int bank = word / 128;
                    // Bank 4 is left alone here because FitAcrossModels looks for it in the drum
                    // slots and resets it there. Other banks from 2 up are mapped to a GM program
                    // in bank 0; the shift the mapping returns is not used.
                    if (bank >= 2 && bank != 4) {
                        std::int16_t shift = 0;
                        word = MapKetronSoundToGm(word, shift) & 0x7F;
                    }
                }
                // This is the sound from the header. It has to be stored before the track is
                // scanned, as a program change ahead of the first note then replaces it.
                h.Sound = word & 0x7F;
                h.BankSelectMsb = static_cast<std::int16_t>(word / 128);
                h.TrackType = static_cast<std::uint8_t>(s) < TrackTypeDefaults.size() ? TrackTypeDefaults[static_cast<std::size_t>(s)] : h.TrackType;
                h.BankSelectLsb = (t == 0 || (IsKetronModel(fileModel) && t == 7)) ? 127 : 0;
                const std::int32_t key = part * 24 + c * 8 + t;
                std::int32_t n = 0;
                if (key <= 640 && PatternTrackEventCounts[static_cast<std::size_t>(key)] > 0)
                    n = ScanSoltonTrackSounds(key, parsed, list, s, header, fileModel);
                // An end marker is written even when n is 0, so each stored track has at least one
                // event. FitAcrossModels counts on that when it looks for tracks with notes.
                SetEndMarker(list, n, static_cast<std::uint8_t>(c * TracksPerChord + t));
                if (!PutStyleTrack(list, n + 1, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(s))) {
                    SetMousePointer(0);
                    return kFalse;
                }
            }
            if (soltonIntoKetron) {
                // Slots 6 and 7 stay empty; slot 7 gets no sound, both take the part's length.
                for (int s : {1, 6, 7}) {
                    const int headerSlot = c * TracksPerChord + s;
                    ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(headerSlot));
                    SetPartLength(part, headerSlot, bars);
                }
                SetSound(part, c * TracksPerChord + 7, 0);
            }
        }
    }
    if (fileModel != dest) {
        FitAcrossModels(header, fileModel);
        const bool ketronPair = IsKetronModel(fileModel) && ketronDest;
        for (std::size_t i = 0; i < kSoltonHeaderBytes; ++i) {
            // Between two Ketron models these byte ranges keep the file's values and the rest
            // comes from the destination's header. If either side is a Solton, every byte comes
            // from the destination's header.
            const bool keepFile = ketronPair && ((i >= 232 && i <= 233) || (i >= 237 && i <= 238) || (i >= 243 && i <= 247) || i >= 348);
            if (!keepFile) ComposerParaTable.At(slot, static_cast<long>(i)) = destinationTemplate[i];
        }
        // The template's header brought the template's name back: the style keeps its own,
        // or a save would write "INIT".
        const std::string name = StyleName + std::string(StyleNameLength, ' ');
        for (std::size_t i = 0; i < StyleNameLength; ++i)
            ComposerParaTable.At(slot, static_cast<long>(7 + i)) = static_cast<std::uint8_t>(name[i]);
    }
    // The third chord group of intros and endings is emptied, while mains and fills keep theirs.
    // On the X1 this concerns parts 4-6 and 11-13, on the SD1 parts 4-6 and 12-14. It applies to
    // files of the destination's own model too.
    if (ketronDest) {
        for (int part = IntroParts[1]; part <= EndingParts[3] && part < 30; ++part) {
            if (part >= FillParts[1] && part <= FillParts[dest == kKetronSd1Model ? 5 : 4]) continue;
            for (int s = 2 * TracksPerChord; s < 3 * TracksPerChord; ++s)
                ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(s));
        }
    }

    if (!ReferenceLoad) Host().feedback->Beep();
    SetMousePointer(0);
    PlayFileName.clear();
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = StyleName;
    DestinationStyleName = TrimBlanks(StyleName);
    // A template lies in the program's own folder, which should not replace the folder the user
    // last loaded from.
    if (TemplateLoad == 0) RememberFolder(SourceModel, path);
    ResetCurrentDir(path);
    ShowStyleInfo();
    return finish(kTrue);
}

// ---- The import as a conversion source

namespace {

// Reads the three chord groups of one part into the import buffer, under the file's own part
// number. BarTicks, the fill crash settings and the parse result must already be in place. False
// means a track could not be stored or the structure check failed.
bool ReadSoltonPart(std::span<const std::uint8_t> image, std::uint8_t model, int part, std::int32_t count) {
    std::int32_t bars = 0;
    BarsForPart(image, model, model, part, bars);
    const std::int32_t length = bars * BarTicks;
    const PartRole role = RoleOf(model, part);
    const int tracks = model == kSoltonMs5Model || model == kSoltonMs50Model ? 5 : 8;
    EventList list;
    for (int c = 0; c < 3; ++c) {
        for (int t = 0; t < tracks; ++t) {
            // Ketron files of every model are imported in X1 slot order.
            const int s = destinationSlotForImport(model, static_cast<std::uint8_t>(t));
            const int slot = c * ImpTrackStride + s;
            if (!ImpHeaders.Contains(part, slot)) continue;
            Mix mix{};
            if (MixOf(image, model, static_cast<std::uint8_t>(t), mix)) {
                TrackHeader& h = ImpHeaders(part, slot);
                h.Volume = mix.volume;
                h.Pan = mix.pan;
                h.Chorus = mix.chorus;
                h.Reverb = mix.reverb;
            }
            const std::int32_t key = part * 24 + c * 8 + t;
            std::int32_t n = 0;
            // Key track 7 of an X1 file is not read and gets an end marker alone; for the SD1 and
            // XD9 it is the second drum track and comes in.
            if (!(model == kKetronX1Model && t == 7) && key <= 640 && PatternTrackEventCounts[static_cast<std::size_t>(key)] > 0) {
                n = ScanSoltonTrackSounds(key, count, list, -1, image, model);
                // The keyboard's crash at the end of a fill is a header setting, not a note in the
                // file, so it is written out as note 49. It starts 8 ticks before the end: in a
                // part of 768 ticks at tick 760. Only intros and fills whose drum track has notes
                // get it.
                if (n > 0 && t == 0 && FillCrashFlag && (role.role == 1 || role.role == 2)) {
                    SetEvent(list, n++, length - 8, 0x90, 49, FillCrashVelocity, 0, 8);
                }
            }
            SetEndMarker(list, n, static_cast<std::uint8_t>(c * ImpTrackStride + t));
            if (!PutImpTrack(list, n + 1, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(s)))
                return false;
            TrackHeader& h = ImpHeaders(part, slot);
            h.LengthTicks = length;
            h.LengthBars = static_cast<std::int16_t>(bars);
            if (h.BankSelectMsb < 0) h.BankSelectMsb = 0;
        }
    }
    // The result is taken before the cleaning, which runs in either case. Slot 0 of each chord
    // group, the drum track, is cleaned with -1 instead of 0, as FitAcrossModels does for its
    // merged drum track.
    const bool ok = CheckImpStructure();
    for (int slot = 0; slot < 3 * ImpTrackStride; ++slot)
        if (ImpHeaders.Contains(part, slot))
            CleanTrackNotes(ImpData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot),
                            slot % ImpTrackStride == 0 ? -1 : 0);
    return ok;
}

}  // namespace

std::int16_t ImportSoltonStyle(std::uint8_t sourceModel) {
    const std::string prompt = ProgramTexts[138] + ModelName(sourceModel);
    ShowStatus(101, prompt);
    std::string start = GetModelPath(sourceModel, AppPath + "/*");
    std::string pattern = ".PAT";
    std::string title = prompt;
    const std::string path = SelectFile(start, pattern, title);
    return ImportSoltonStyleFile(sourceModel, path);
}

// CurrentFileName is set before the image is read because ImportSoltonImage names the file in its
// messages and log lines from it. The folder is stored only once the import has worked.
std::int16_t ImportSoltonStyleFile(std::uint8_t sourceModel, const std::string& path) {
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    SetMousePointer(11);
    CurrentFileName = UpperAscii(path);
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    if (size <= 0) {
        TellIfFileIsEmpty(path);   // a failed read has shown its own message
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + size);
    const std::int16_t result = ImportSoltonImage(sourceModel, image);
    if (result == 0) return result;
    RememberFolder(sourceModel, path);
    ResetCurrentDir(path);
    Host().feedback->Beep();
    return result;
}

// Clears the import buffer, checks the model and the completeness, takes tempo, time signature and
// crash settings from the header, parses the file and then reads it part by part. The import
// buffer is emptied before the checks, so a refused file leaves it empty.
std::int16_t ImportSoltonImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image) {
    const auto finish = [](std::int16_t result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    const PatternLayout layout = SoltonLayout(sourceModel);
    // The buffer has to hold the larger of the two part counts. If the shape already fits, the
    // headers are overwritten with zero headers, so nothing of an earlier import remains.
    const int parts = std::max<int>(SourcePartCount, layout.parts);
    if (ImpHeaders.LastPart() != parts || ImpHeaders.LastSlot() != 3 * ImpTrackStride) {
        ImpHeaders.Dim(parts, 3 * ImpTrackStride);
    } else {
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    }
    ClearImpData();
    ClearKetronKitQuestion();
    PatternHeaderCopy.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(image.size(), 1024)));
    PatternHeaderCopy.resize(1025, 0);
    // The file itself is recognised: zeros behind a short file would read as an SD1's header.
    FileModel = DetectFileFormat(image);
    if (FileModel != sourceModel || !IsSoltonFamilyModel(sourceModel)) {
        WrongFormat();
        return finish(kFalse);
    }
    if (!SoltonFileComplete(image, sourceModel)) {
        LogError("Pattern file " + CurrentFileName + ": cut short, its sections reach past its end");
        ReportCutShort(CurrentFileName);
        return finish(kFalse);
    }
    // Header fields are read from this padded copy, so a short file gives zeros. Detection, the
    // completeness check and the parse get the image itself, as they depend on its true length.
    std::vector<std::uint8_t> padded(image.begin(), image.end());
    if (padded.size() < 1025) padded.resize(1025, 0);
    SourceTempo = padded[layout.tempoAt];
    SourceTimeSignature = SoltonSignatureOf(padded[layout.signatureAt]);
    if (SourceTimeSignature.Numerator == 0) {
        LogError("Pattern file " + CurrentFileName + ": a time signature of no beats");
        ReportLoadError(CurrentFileName);
        return finish(kFalse);
    }
    if (sourceModel == kSoltonMs5Model) {
        FillCrashFlag = false;
    } else if (sourceModel == kSoltonMs50Model) {
        FillCrashFlag = (padded[kMs50FlagsAt] & 1) != 0;
        FillCrashVelocity = padded[kMs50CrashVelocityAt];
    } else {
        FillCrashFlag = (padded[kKetronFlagsAt] & 1) != 0;
        FillCrashVelocity = padded[kKetronCrashVelocityAt];
    }
    // Has to be set before the parts are read: ReadSoltonPart works out part lengths and the place
    // of the crash note from it.
    BarTicks = GetBarTicks(SourceTimeSignature);
    // A file of a style without events (every section empty) is a style all the same: it
    // comes in with its parts empty, as the keyboard shows it.
    const std::int32_t count = ParseSoltonPattern(image, sourceModel);
    ShowStatus(101, ProgramTexts[38] + " " + GetFileName(CurrentFileName) + " ...");
    StyleName.assign(16, ' ');
    const std::size_t width = sourceModel == kSoltonMs50Model ? 8 : 10;
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint8_t b = padded[7 + i];
        // The name ends at the first byte outside 32-127, and the rest of the 16 places stay
        // blank.
        if (b < 32 || b > 127) break;
        StyleName[i] = static_cast<char>(b);
    }
    ImportInProgress = kTrue;
    LastMs5DrumKit = 0;
    for (int part = 0; part < layout.parts; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(sourceModel, static_cast<std::uint8_t>(part)) + " ...");
        Host().feedback->YieldEvents();
        // One part that fails ends the whole import, so the caller does not go on with a source
        // that is only partly read.
        if (!ReadSoltonPart(padded, sourceModel, part, count)) return finish(kFalse);
        ImportInProgress = kFalse;
    }
    ImportInProgress = kFalse;
    return finish(kTrue);
}

}  // namespace qv
