#include "midifile/smf_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/app_paths.h"
#include "common/bytes.h"
#include "common/file_io.h"
#include "common/platform.h"
#include "common/utilities.h"
#include "model/bar_ticks.h"
#include "convert/track_lookup.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/korg_state.h"
#include "midifile/part_info.h"
#include "midifile/playback_helpers.h"
#include "midifile/render_params.h"
#include "midifile/track_render.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/part_reshape.h"
#include "model/song_split.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv {

namespace {

constexpr std::size_t kFirstImageSize = 1025;   // indexes 0 to 1024
constexpr int kPartParameterRows = 65;
constexpr std::int32_t kPlayBars = 16;           // a part played alone loops to at least this

// The number at the start of a text box (blanks before it skipped); 0 when there is none.
std::int64_t LeadingNumber(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    std::int64_t value = 0;
    for (; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1000000000) break;
    }
    return value;
}

void WriteBytesAt(MidiImage& image, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    for (const std::uint8_t b : bytes) image[at++] = b;
}

// Sets the length of the track chunk that starts at chunkStart to the bytes after its head.
void CloseChunk(MidiImage& image, std::int32_t chunkStart, std::int32_t position) {
    if (chunkStart < 0 || position < chunkStart + 8) return;
    WriteLongBE(image, chunkStart + 4, position - chunkStart - 8);
}

std::int32_t StartTick(int part) {
    return part >= 0 && part < static_cast<int>(PartStartTicks.size()) ? PartStartTicks[static_cast<std::size_t>(part)]
                                                                        : 0;
}
void SetStartTick(int part, std::int64_t ticks) {
    if (part >= 0 && part < static_cast<int>(PartStartTicks.size()))
        PartStartTicks[static_cast<std::size_t>(part)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 0, 0x7FFFFFFF));
}

// The chord type a part plays for chord group g in a sounding export of the Korg models.
void SetSoundingChordType(int part, int group) {
    static constexpr int kGroupOffsets[3] = {0, 7, 12};
    if (group < 0 || group > 2) return;
    const int k = kGroupOffsets[group];
    if (DestinationModel == 11 || DestinationModel == 12) {
        const long offset = 134 + 20L * part + k + (DestinationModel == 12 ? 8 : 0);
        if (ComposerParaTable.Contains(0, offset)) PlayChordType = ComposerParaTable.At(0, offset);
    } else if (DestinationModel == 13) {
        const std::size_t offset = 40 + 176 * static_cast<std::size_t>(part) + 18 + static_cast<std::size_t>(k);
        if (offset < KorgStyleInfo.size()) PlayChordType = KorgStyleInfo[offset];
    }
}

// The GS message that makes the channel of the second drum track a rhythm part, at tick 0 of
// the conductor events: the player sends it ahead of every track's program change of that tick,
// and a program change then chooses a kit there as on channel 9. In a file of one track the
// conductor events open that track, and the message follows them; in a file of more the
// conductor has a chunk of its own (its end at 37), which the message joins in front of its end.
void PutRhythmPartMessage(MidiImage& image, std::int32_t& position, bool conductorChunk, std::uint8_t channel) {
    if (conductorChunk) position = 37;
    const std::array<std::uint8_t, 11> message = GsRhythmPartMessage(channel);
    PutImageByte(image, position, 0x00);   // delta
    PutImageByte(image, position, message[0]);
    PutImageByte(image, position, static_cast<std::uint8_t>(message.size() - 1));
    for (std::size_t i = 1; i < message.size(); ++i) PutImageByte(image, position, message[i]);
    if (!conductorChunk) return;
    for (const std::uint8_t b : {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00}) PutImageByte(image, position, b);
    WriteLongBE(image, 18, position - 22);
}

// True while a file is being written: a window event handled during the writer's yields
// cannot start another one on top of it.
bool writing = false;

class WritingGuard {
public:
    WritingGuard() { writing = true; }
    ~WritingGuard() { writing = false; }
    WritingGuard(const WritingGuard&) = delete;
    WritingGuard& operator=(const WritingGuard&) = delete;
};

}  // namespace

bool AllPartsFileHolds(std::uint8_t model, int partInBank) {
    return !(model == 21 && (partInBank == 5 || partInBank == 7));
}

std::int32_t WriteMidiHeader(std::int32_t& Position, std::uint8_t TrackCount, MidiImage& Image, std::uint8_t Kind,
                             std::uint8_t Model, const std::string& Mode, bool StyleFile) {
    WriteBytesAt(Image, 0, {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                            static_cast<std::uint8_t>(TrackCount > 1 ? 1 : 0), 0x00, 0x00});
    int tracks = TrackCount;
    if (Kind == kExportAllParts) ++tracks;   // the "PartInfo" track
    Image[11] = static_cast<std::uint8_t>(tracks > 1 ? tracks + 1 : tracks);
    WriteBytesAt(Image, 12, {0x00, static_cast<std::uint8_t>(TicksPerQuarter)});
    Position = 14;
    WriteBytesAt(Image, 14, {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x15});

    const TimeSignature& signature = Model == DestinationModel ? DestinationTimeSignature : SourceTimeSignature;
    const std::int16_t power = CeilLog2(signature.Denominator);
    WriteBytesAt(Image, 22, {0x00, 0xFF, 0x58, 0x04, signature.Numerator,
                             static_cast<std::uint8_t>(power < 0 ? 0 : power), 0x18, 0x08});

    const bool song = Mode == "For Song";
    std::int64_t tempo = (!song && (Model == DestinationModel || Model == 39)) ? DestinationTempo : SourceTempo;
    if (CurrentPage == 2 && !StyleFile) {
        tempo = LeadingNumber(StyleConverterWindow.mLastPlayIndex < 16 ? StyleConverterWindow.CtlSrcTempo
                                                                        : StyleConverterWindow.ctlTempo);
    }
    if (tempo > 300 || tempo < 30) tempo = 120;
    const std::int64_t micros = 60000000 / tempo;
    WriteBytesAt(Image, 30, {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros / 65536),
                             static_cast<std::uint8_t>((micros / 256) & 255), static_cast<std::uint8_t>(micros & 255)});
    if (tracks > 1) {
        WriteBytesAt(Image, 37, {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00});
        return 43;
    }
    return 37;
}

bool CreateMidifile(std::uint8_t Model, const std::string& Mode, std::int16_t Part, std::uint8_t Kind) {
    // Parts are numbered by bytes; another number names no part.
    if (writing || Part < 0 || Part > 255) return false;
    const WritingGuard guard;

    const std::int16_t keptChordType = PlayChordType;
    const std::int16_t keptKey = PlayKey;
    const std::uint8_t keptSourceModel = SourceModel;
    auto restore = [&] {
        SourceModel = keptSourceModel;
        PlayChordType = keptChordType;
        PlayKey = keptKey;
    };

    const bool song = Mode == "For Song";
    const bool exporting = Kind == kExportPart || Kind == kExportAllParts;
    const bool playing = !exporting;

    // Every rendered track is left in the scratch part of the import buffer too, and each put
    // there checks the whole buffer: a buffer whose structure is broken would refuse track
    // after track with a message each. It is said once, and no file is written; a play file
    // of an earlier call is no longer the one to play.
    if (!CheckImpStructure()) {
        if (playing && !song) PlayFileName.clear();
        return false;
    }

    // The file.
    std::string file;
    if (song || playing) {
        const std::string folder = PrivateTempFolder();
        if (folder.empty()) return false;
        if (song) {
            SongPlayFileName = folder + "/tempsong.mid";
            file = SongPlayFileName;
        } else {
            const std::string first = folder + "/temp0.mid";
            PlayFileName = PlayFileName == first ? folder + "/temp1.mid" : first;
            file = PlayFileName;
        }
    } else {
        file = CurrentFileName;
    }

    // The SFF style exported as it is stored writes all its tracks in one pass.
    const bool sffStored = exporting && DestinationModel == 33 && ExpSaveAsSounding == 0;
    const bool sffSounding = exporting && DestinationModel == 33 && ExpSaveAsSounding != 0;
    const bool kawaiDestination =
        DestinationModel < ModelNames.size() && ModelNames[DestinationModel].find("Kawai") != std::string::npos;

    // Which chord groups an export writes; an export without any writes nothing.
    std::vector<int> groups;
    if (exporting && !sffStored) {
        const int boxes = std::clamp(ImportExportWindow.PatternBoxes, 0, 9);
        for (int g = 0; g < boxes; ++g) {
            if (ExpSaveAsSounding != 0 && g == 3) break;
            if (g == 2 && kawaiDestination && ExpSaveAsSounding == 0) break;
            if (ImportExportWindow.PatternTicked[static_cast<std::size_t>(g)]) groups.push_back(g);
        }
        if (groups.empty()) return false;
    } else {
        groups.push_back(0);
    }

    // Time signature and bar length.
    if (song || (CurrentPage == 2 && PlayBank != 1)) {
        DestinationTimeSignature = SourceTimeSignature;
    } else {
        SetPartTimeSignature(DestinationModel, static_cast<std::uint8_t>(Kind == kExportAllParts || Kind == kPlayAllParts ? 0 : Part));
    }

    // Number of tracks.
    int trackCount = 0;
    if (Model == DestinationModel) {
        SourceModel = DestinationModel;
        trackCount = playing ? TracksPerChord : ChordGroups * TracksPerChord;
        if (DestinationModel == 33 || song) trackCount = 16;
    } else if (Model == 39) {
        if (SongName.empty()) {
            restore();
            return false;
        }
        trackCount = Part >= 0 && Part < kStsPartCount
                         ? StsPartTable[static_cast<std::size_t>(Part)][kStsPartTrackCountOffset]
                         : 0;
    } else {
        trackCount = ImpTracksPerChord;
    }

    // Parts.
    const int firstPart = Part;
    int lastPart = Part;
    if (Kind == kPlayAllParts) PlayPartBars = 0;
    if (Kind == kExportAllParts || Kind == kPlayAllParts) {
        if (Model == DestinationModel)
            lastPart = Part + DestinationPartCount - (DestinationModel == 21 ? 2 : 1);
        else
            lastPart = Part + SourcePartCount - 1;
    }
    lastPart = std::min(lastPart, 255);
    // The parts of the style in memory that a file of all its parts leaves out.
    const bool hiddenPartsLeftOut = (Kind == kExportAllParts || Kind == kPlayAllParts) && Model == DestinationModel;
    // The play windows' part buttons read the starts from entry 0 on, whatever bank is
    // played; an export keeps them by part number for its part-information track.
    const int startsFrom = Kind == kPlayAllParts ? firstPart : 0;

    // The image and the scratch part of the work buffer.
    MidiImage image(kFirstImageSize, 0);
    std::int32_t position = 0;
    const int impLastPart = ImpHeaders.LastPart();
    const int wanted = SourcePartCount == 0 ? 100 : SourcePartCount + 1;
    const int scratch = impLastPart > 0 ? wanted % impLastPart : wanted;
    if (scratch == 0 || !TmpHeaders.Contains(scratch, 16)) {
        if (ImpChordGroups == 0) ImpChordGroups = ChordGroups;
        TmpHeaders.Dim(scratch, std::max<int>(3, ImpChordGroups) * ImpTrackStride);
        ClearTmpData();
    }
    // The renderer leaves each track in slot 0 of the scratch part of the import buffer too.
    if (!ImpHeaders.Contains(scratch, 0)) GrowHeaderTable(ImpData, scratch, 0);
    const auto s = static_cast<std::uint8_t>(scratch);

    // An all-parts export gives each part one span in every track of the file: the longest
    // of its written tracks. The chord groups of a part may differ in length (or be empty
    // and take a bar), and tracks that each took their own would drift apart, while the
    // part-information markers, taken from one track, cut every track of the file.
    // A Technics part's tracks all take the part's one length.
    std::vector<std::int32_t> partSpans;
    if (Kind == kExportAllParts && Model == DestinationModel && !sffStored && !sffSounding &&
        !(DestinationModel >= 1 && DestinationModel <= 5)) {
        partSpans.assign(static_cast<std::size_t>(lastPart - firstPart + 1), 0);
        const int tracks = std::min<int>(TracksPerChord, trackCount);
        for (int p = firstPart; p <= lastPart; ++p)
            for (const int g : groups)
                for (int t = 0; t < tracks; ++t) {
                    std::int16_t bars = 0;
                    const std::int32_t ticks = GetPartLengthTicks(Model, static_cast<std::uint8_t>(p),
                                                                  static_cast<std::uint8_t>(g * TracksPerChord + t), bars);
                    std::int32_t& span = partSpans[static_cast<std::size_t>(p - firstPart)];
                    span = std::max(span, ticks);
                }
    }
    const auto partSpan = [&](int p) -> std::int32_t {
        const std::size_t at = static_cast<std::size_t>(p - firstPart);
        return at < partSpans.size() ? partSpans[at] : 0;
    };

    std::vector<TrackHeader> partParameters(kPartParameterRows, ZeroTrackHeader());
    std::array<std::int16_t, 16> channelsUsed{};
    bool headerWritten = false;
    int passes = 0;

    for (const int g : groups) {
        if (exporting && !sffStored) PlayChordType = static_cast<std::int16_t>(g);
        ClearTmpPartTracks(s);
        const int tracksThisPass = (exporting && !sffStored) ? std::min<int>(TracksPerChord, trackCount)
                                   : Kind == kPlayPart          ? std::min(trackCount, 1)
                                                                : trackCount;
        for (int t = 0; t < tracksThisPass; ++t) {
            std::int32_t chunkStart = -1;
            if (!headerWritten) {
                position = WriteMidiHeader(position, static_cast<std::uint8_t>(Kind == kPlayPart ? 1 : trackCount), image,
                                           Kind, Model, Mode);
                if (Kind == kPlayPart) {
                    chunkStart = 14;
                } else if (position == 37) {
                    // One style track: the conductor still gets a chunk of its own, since
                    // every style track follows in a chunk of its own.
                    WriteBytesAt(image, 37, {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00});
                    position = 43;
                    image[11] = static_cast<std::uint8_t>(trackCount + 1 + (Kind == kExportAllParts ? 1 : 0));
                }
                if (Kind != kPlayPart) image[9] = 1;
                if (playing && !song && Model == DestinationModel)
                    if (const std::optional<std::uint8_t> drums = SoundCardDrumChannel(Model))
                        PutRhythmPartMessage(image, position, Kind != kPlayPart, *drums);
                headerWritten = true;
            }
            std::int32_t remainder = 0;
            std::uint8_t channel = 16;
            std::int16_t bars = 0;
            bool secondCopy = false;   // the part just written is written again

            for (int p = firstPart; p <= lastPart; ++p) {
                if (hiddenPartsLeftOut && !AllPartsFileHolds(DestinationModel, p)) continue;
                Host().feedback->YieldEvents();
                const auto part = static_cast<std::uint8_t>(p);
                const auto track = static_cast<std::uint8_t>(t);
                if (exporting && ExpSaveAsSounding != 0) SetSoundingChordType(p, g);
                if (DestinationModel == 21 && ExpSaveAsSounding != 0) {
                    static constexpr std::int16_t kWersiChordTypes[3] = {0, 4, 1};
                    if (g >= 0 && g < 3) PlayChordType = kWersiChordTypes[g];
                }

                // Each part plays as itself: a Pegasus2 style's own hidden parts are left out
                // above, and another model's parts beside a Pegasus2 destination are parts of
                // their own style.
                const std::uint8_t renderPart = part;
                std::int64_t length = 0;
                std::uint8_t writeChannel = 16;
                if (Kind == kPlayPart) {
                    // The part's length is the longest its tracks give: a track that
                    // holds nothing may carry no length in its header.
                    std::int16_t partBars = 0;
                    for (int tt = 0; tt < trackCount; ++tt) {
                        RenderMidiTrack(renderPart, static_cast<std::uint8_t>(tt), Model, partParameters, bars, s,
                                        channel, Kind, Mode, channelsUsed, static_cast<std::int16_t>(g));
                        partBars = std::max(partBars, bars);
                    }
                    bars = partBars;
                    // The rendered tracks, in time order, become the part's only track.
                    EventList merged;
                    const std::int32_t n = CollectTmpPartTracks(s, 1, static_cast<std::uint8_t>(trackCount), merged, true);
                    ClearTmpPartTracks(s);
                    PutTmpTrack(merged, n, s, 0, 0);
                } else if (sffSounding) {
                    for (int tt = Kind == kExportAllParts ? 0 : t; tt < trackCount; ++tt)
                        RenderMidiTrack(renderPart, static_cast<std::uint8_t>(tt), Model, partParameters, bars, s,
                                        channel, Kind, Mode, channelsUsed, static_cast<std::int16_t>(g));
                    const std::int64_t partBarsStored =
                        StyleHeaders.Contains(p, 0) ? StyleHeaders(p, 0).LengthBars : 0;
                    length = partBarsStored * BarTicks;
                    ClearTmpTrack(s, 0);
                    for (int j = 1; j <= trackCount; ++j) {
                        int c = GetFirstNoteChannel(TmpEvents, s, static_cast<std::uint8_t>(j));
                        if (c < 0) c = 7;
                        if ((c & 7) == (t & 7)) MergeTmpTracks(s, static_cast<std::uint8_t>(j), 0);
                    }
                    writeChannel = 16;
                } else {
                    length = RenderMidiTrack(renderPart, track, Model, partParameters, bars, s, channel, Kind, Mode,
                                             channelsUsed, static_cast<std::int16_t>(g));
                    length = std::max<std::int64_t>(length, partSpan(p));
                    writeChannel = channel;
                }

                if (Kind == kPlayPart) {
                    // The play windows tell the part's own bars from the repeats that fill the file.
                    PlayPartBars = std::max<std::int16_t>(bars, 0);
                    if (bars >= kPlayBars) {
                        length = std::int64_t{bars} * BarTicks;
                    } else {
                        const std::int32_t target = bars <= 0 ? 0 : bars * ((kPlayBars + bars - 1) / bars);
                        length = RepeatTrackToLength(TmpEvents, s, 0, static_cast<std::uint8_t>(std::max<std::int16_t>(bars, 0)),
                                                     static_cast<std::uint8_t>(target));
                    }
                }
                if (p == firstPart) MidifileLength = 0;

                if (Kind != kPlayPart) {
                    if (Kind == kExportAllParts && p != firstPart && ExpCreateEmptyBars != 0) remainder += BarTicks;
                    if (p == firstPart) chunkStart = position;
                    WritePartInfoTrack(part, track, remainder, Model, position, image, Kind,
                                       static_cast<std::uint8_t>(firstPart), g);
                }
                // A part starts with its first copy.
                if (t == 0 && !secondCopy) {
                    SetStartTick(p - startsFrom, MidifileLength);
                    if (DestinationModel == 21 && Model == DestinationModel && p == 6)
                        SetStartTick(5 - startsFrom, MidifileLength);
                }
                std::int64_t total = std::int64_t{MidifileLength} + length;
                if (Kind == kPlayAllParts) {
                    if (p == 0) {
                        remainder = TicksPerQuarter;
                        total += TicksPerQuarter;
                    }
                    WritePartStartText(part, remainder, position, image, Model, bars);
                }
                if (length <= 0) {
                    length = BarTicks;
                    total += BarTicks;
                }
                MidifileLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, 0x7FFFFFFF));
                // A Kawai style plays its intros and endings twice, with the major and then the
                // minor group; the track goes on after the first copy even of the last part.
                const bool kawaiPlay = Kind == kPlayAllParts && (Model == 37 || Model == 38);
                const bool again = kawaiPlay && PlayChordType == 0 &&
                                   (Model == 37 ? (p == 6 || p == 13) : (p == 4 || p == 5 || p == 10 || p == 11));
                WriteMidiTrackEvents(image, s, static_cast<std::int32_t>(std::min<std::int64_t>(length, 0x7FFFFFFF)),
                                     position, remainder, Kind, Kind == kPlayPart ? 16 : writeChannel, part,
                                     static_cast<std::int16_t>(again ? -1 : lastPart), 0, t);
                if (Kind == kPlayPart) break;

                if (kawaiPlay) {
                    secondCopy = again;
                    if (again) {
                        PlayChordType = 1;
                        --p;   // the same part again, now with the minor group
                    } else {
                        PlayChordType = 0;
                    }
                }
            }
            // The last part ends where the file ends: the play windows light a part's button
            // once the position passes its start, and no later entry may pass for one.
            if (t == 0 && Kind == kPlayAllParts) SetStartTick(lastPart + 1 - startsFrom, MidifileLength);
            CloseChunk(image, chunkStart, position);
            if (Kind == kExportAllParts) ClearTmpPartTracks(s);
        }
        ++passes;
        if (exporting) {
            if (sffStored) {
                image[11] = static_cast<std::uint8_t>(17 + (Kind == kExportAllParts ? 1 : 0));
                break;
            }
            image[11] = static_cast<std::uint8_t>(1 + passes * TracksPerChord + (Kind == kExportAllParts ? 1 : 0));
        }
    }

    // The "PartInfo" track of an all-parts export.
    if (Kind == kExportAllParts && headerWritten) {
        EnsureImageRoom(image, position, kImageGrowStep);
        const std::int32_t chunkStart = position;
        for (const std::uint8_t b : {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x04}) PutImageByte(image, position, b);
        PutImageByte(image, position, 0);
        WriteTextEvent(image, position, 0x03, "PartInfo");
        PutImageByte(image, position, 0);
        std::int64_t lastLength = StyleHeaders.Contains(lastPart, 0) ? StyleHeaders(lastPart, 0).LengthTicks : 0;
        // The last part ends where its tracks end in the file.
        if (!partSpans.empty()) lastLength = partSpan(lastPart) > 0 ? partSpan(lastPart) : BarTicks;
        SetStartTick(lastPart + 1, std::int64_t{StartTick(lastPart)} + lastLength);
        int lastMarked = lastPart;
        if (DestinationModel == 21 && lastMarked == 5) lastMarked = 4;
        for (int p = firstPart; p <= lastPart; ++p) {
            if (DestinationModel == 21 && p == 5) continue;
            const std::int64_t delta = std::int64_t{StartTick(p + 1)} - StartTick(p) + (ExpCreateEmptyBars != 0 ? BarTicks : 0);
            WritePartInfoMarker(static_cast<std::uint8_t>(p), position, image,
                                static_cast<std::int32_t>(std::clamp<std::int64_t>(delta, 0, 0x7FFFFFFF)),
                                static_cast<std::int16_t>(lastMarked));
        }
        CloseChunk(image, chunkStart, position);
    }

    SourceModel = keptSourceModel;
    SaveBuffer.assign(image.begin(), image.begin() + position);
    if (song) {
        MidiStop(true);
        PlayerFromText = std::to_string(LeadingNumber(SongToStyleWindow.ctlPosition) * (BarTicks / 48));
    }
    const std::int32_t written = position > 0 ? SaveMemoryToFile(file, position) : 0;
    restore();
    return position > 0 && written == position;
}

}  // namespace qv
