/*
 * Turns a MIDI file image into a song in the shared song buffer, derives the parts of a style from
 * it and hands them to the conversion engine. Loading parses the events, splits them by channel
 * and ends in AnalyseSong, which a changed track type runs again; ConvertSongToStyle then works on
 * what that analysis left. The steps pass their results through program-wide variables, so their
 * order matters: tracks are sorted before parts are cut from them. StsWindow.busy keeps commands
 * out while the buffers are rebuilt, and StsSongLoaded gates those that need a song. After a
 * conversion, further functions work out why a part stayed empty and word the question put to the
 * user.
 */
#include "songtostyle/songtostyle.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/pipeline.h"
#include "frame/settings_store.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/song_split.h"
#include "model/track_ops.h"
#include "songtostyle/chords.h"
#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_parts.h"
#include "state/converter_state.h"
#include "state/playback_state.h"
#include "state/program_state.h"

namespace qv {

bool StsSongLoaded = false;
std::int16_t StsCurrentPart = -1;
SongToStyleMembers StsWindow;

namespace {

constexpr const char* kNoSong = "< No Song in Memory >";

void RememberFolder(std::uint8_t model, const std::string& path) {
    // Grows the list so that model is a valid index; std::max keeps it from ever shrinking and
    // losing other models' folders.
    ModelPaths.resize(std::max<std::size_t>(ModelPaths.size(), model + 1));
    ModelPaths[model] = GetFolder(path);
    // The model's name is the settings key, so a model without a name keeps its folder in memory
    // only.
    if (ModelNames.size() > model) SaveSetting("Path", ModelNames[model], ModelPaths[model]);
}

// The song's time signature as the converter uses it: one with no bar length becomes 4/4.
void UpdateSongToStyle() {
    BarTicks = GetBarTicks(SourceTimeSignature);
    if (BarTicks <= 0) {
        SourceTimeSignature = TimeSignature{};
        BarTicks = GetBarTicks(SourceTimeSignature);
    }
}

// Forgets the song: a failed load leaves no half-read song behind.
void ForgetSong() {
    // The song tracks themselves are not touched here: LoadGmSongImage has already emptied them
    // with ClearSongData before it can fail this way.
    StsSongLoaded = false;
    SongName.clear();
    StsWindow.mMaxBar = 0;
    SongToStyleWindow.CtlSrcStyleName = kNoSong;
    StsChordMap.clear();
}

}  // namespace

std::string SongTrackTypeLabel(std::uint8_t type) {
    switch (type) {
    case kStsDrums: return "DRM";
    case kStsBass: return "BAS";
    case kStsChord: return "CHD";
    case kStsPad: return "PAD";
    case kStsMelody: return "MEL";
    case kStsDuplicate: return "DUP";
    default: return {};
    }
}

std::uint8_t GetNrOfActiveGmTracks() {
    std::uint8_t n = 0;
    for (int t = 0; t < kStsUsedSongTracks; ++t)
        if (SongHeaders.Contains(0, t) && SongHeaders(t).EventCount > 1) ++n;
    return n;
}

// A stable sort by way of the scratch tracks: 0 to 15 are copied to 16 to 31, then picked back one
// type at a time. With MEL, DRM, BAS, DRM on tracks 0 to 3, the new order is old 1, 3, 2, 0.
bool ResortSongTracks() {
    // Track 31 stands for the whole scratch half: without it there is nowhere to copy to, and
    // nothing is changed.
    if (!SongHeaders.Contains(0, 31)) return false;
    SetMousePointer(11);
    bool ok = true;
    // The call stands before "&& ok" so that every copy is still attempted after one has failed.
    for (int t = 0; t < kStsUsedSongTracks; ++t) ok = CopySongTrack(static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t + 16)) && ok;
    int d = 0;
    // The types in the order list are all different, so each scratch track is copied back at most
    // once. That keeps d at 16 or below, and the copies never overwrite a scratch track still to
    // be read.
    for (std::uint8_t type : kStsTypeOrder)
        for (int s = 16; s < 32; ++s) {
            const TrackHeader& h = SongHeaders(s);
            if (h.TrackType != type || h.EventCount <= 1) continue;
            ok = CopySongTrack(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d)) && ok;
            ++d;
        }
    // Clears both the front tracks left over after packing and the scratch half, so no stale copy
    // of a lane remains. With 5 packed tracks it clears 5 to 31.
    for (int t = d; t < 32; ++t) ok = ClearSongTrack(static_cast<std::uint8_t>(t)) && ok;
    SetMousePointer(0);
    return ok;
}

std::string StsSongNameOf(const std::string& metaName) {
    std::string name = metaName;
    if (const auto cut = name.find(';'); cut != std::string::npos) name.resize(cut);
    return TrimBlanks(ProperCaseName(name));
}

std::string StsStyleNameOf(const std::string& songName) {
    std::string name = songName;
    if (const auto cut = name.find('('); cut != std::string::npos) name.resize(cut);
    name = ProperCaseName(name);
    // The length travels as a byte, so it is capped at 255 first; a plain cast would turn 260 into
    // 4.
    name = ShortenName(name, static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)), StyleNameLength);
    // The cut enforces the limit whatever length the shortening returned, and the trim follows it
    // because a cut can leave a blank at the end.
    return TrimBlanks(name.substr(0, StyleNameLength));
}

std::uint8_t MaxStsTracksForDestination() {
    // Starts from the destination's tracks per chord and takes one off unless its second default
    // track type is 3, and one more for the maker tested below. Eight tracks with both deductions
    // give 6. The clamp keeps the result usable as a track count from 1 to 8.
    int n = TracksPerChord;
    if (TrackTypeDefaults.size() < 2 || TrackTypeDefaults[1] != 3) --n;
    const std::string name = DestinationModel < ModelNames.size() ? UpperAscii(ModelNames[DestinationModel]) : std::string();
    if (name.find("KAWAI") != std::string::npos) --n;
    return static_cast<std::uint8_t>(std::clamp(n, 1, 8));
}

bool NewSongMidifile() { return CreateMidifile(DestinationModel, "For Song", 0, kPlayPart); }

bool AnalyseSong(StsAnalysis kind) {
    if (StsWindow.busy) return false;
    StsWindow.busy = true;
    StsWindow.mSongLoading = kind == StsAnalysis::NewSong;
    // Failures are gathered here without stopping the run, so the later steps still fill the part
    // data and the return value alone reports the trouble.
    bool ok = true;
    UpdateSongToStyle();
    StsWindow.mMaxBar = SongHeaders.Contains(0, 0) ? std::max<std::int16_t>(SongHeaders(0).LengthBars, 0) : 0;
    // The import buffer in the converter's shape: one chord group of 16 song tracks per part.
    ImpHeaders.Dim(DestinationPartCount, 16);
    ImpTracksPerChord = 16;
    ImpChordGroups = 1;
    ClearImpData();
    MakeTransposeMap(kind != StsAnalysis::NewSong);
    // A project keeps its lanes where they are because its part table stores assignments by song
    // track number; sorting would make those entries point at other lanes.
    if (kind != StsAnalysis::Project) ok = ResortSongTracks() && ok;
    SongToStyleWindow.ctlPosition = "1";
    StsWindow.mMaxStsTracks = MaxStsTracksForDestination();
    if (kind == StsAnalysis::NewSong) {
        InitStsParts();
        StsPartsInitialised = kTrue;
    }
    // Stops at whichever is smaller: a destination with 20 parts still has only its first 16
    // extracted here.
    const int parts = std::min<int>(DestinationPartCount, kStsStylePartCount);
    for (int p = 0; p < parts; ++p) {
        SetMousePointer(11);
        ShowStatus(101, ProgramTexts[72] + " '" + GetPartName(DestinationModel, static_cast<std::uint8_t>(p)) + "' ...");
        ExtractPart(p);
        // The busy flag is still set during this yield, so a command started from it is turned
        // away instead of working on half-built buffers.
        Host().feedback->YieldEvents();
        if (kind == StsAnalysis::Project) {
            // Builds the reverse of what the project stores. The part table gives each song track
            // its style track, while the slots give each style track its song track, with -1 for
            // none. Song track 5 stored with style track 2 becomes slots[2] = 5; if two song
            // tracks name the same style track, the higher-numbered one stays.
            auto& slots = StsTrackSlots[static_cast<std::size_t>(p)];
            for (int k = 0; k < 8; ++k) slots[static_cast<std::size_t>(k)] = -1;
            for (int k = 0; k < kStsUsedSongTracks; ++k) {
                const std::int16_t styleTrack = TrackWord(p, k, kStsTrackStyleTrack);
                if (styleTrack >= 0 && styleTrack < kStsTrackSlotCount) slots[static_cast<std::size_t>(styleTrack)] = static_cast<std::int16_t>(k);
            }
        } else {
            CheckPossibleConfigurations(p);
        }
    }
    StsSongLoaded = true;
    ShowStatus(101, ProgramTexts[36] + "Tempsong.mid' ... ");
    // Runs after the part loop and before busy is released, so the temporary file is written while
    // no command can change the song.
    ok = NewSongMidifile() && ok;
    ShowStatus(-1);
    Host().feedback->Beep();
    SetMousePointer(0);
    StsWindow.mSongLoading = false;
    StsWindow.busy = false;
    return ok;
}

bool LoadGmSongImage(std::span<const std::uint8_t> image, const std::string& fileName) {
    if (StsWindow.busy) return false;
    const std::uint8_t sourceBefore = SourceModel;
    SourceModel = kStsSongFileModel;   // the format asked for: the detection tells MIDI files by it
    const std::uint8_t model = DetectFileFormat(image);
    if (model != kStsSongFileModel) {
        const std::string found = model < ModelNames.size() ? ModelNames[model] : std::string();
        ShowMessage(48, MessageTexts[42] + "|" + found, 0, MessageTexts[100]);
        SetMousePointer(0);
        // Putting the source model back is enough here, because the song in memory is cleared only
        // further down; a file of the wrong format leaves it in place.
        SourceModel = sourceBefore;
        return false;
    }
    // From here on the earlier song is gone, which is why the failure exits below go through
    // ForgetSong.
    ClearSongData();
    SetMousePointer(11);
    ShowStatus(101, ProgramTexts[38] + GetFileName(fileName) + " ...");
    EventList events;
    MidiMetaEvents.clear();
    CurrentFileName = fileName;
    // A song without a tempo or time signature event plays at 120 beats a minute in 4/4;
    // the values of the style or song read before are none of its own.
    SourceTempo = 120;
    SourceTimeSignature = TimeSignature{};
    BarTicks = GetBarTicks(SourceTimeSignature);
    if (LoadMidifile(image, events, MidiMetaEvents, false) < 1) {
        ShowStatus(-1);
        SetMousePointer(0);
        ForgetSong();
        return false;
    }
    // A file without a single note holds no song to cut parts from: the user is told so.
    const bool anyNote = std::any_of(events.begin(), events.end(), [](const MidiEvent& e) {
        // In MIDI a note-on with velocity 0 is a release, so a file with only such events counts
        // as having no notes. End markers are left out as well.
        return (e.Status & 0xF0) == 0x90 && e.Status != kEndMarkerStatus && e.Data2 > 0;
    });
    if (!anyNote) {
        ShowStatus(-1);
        SetMousePointer(0);
        ForgetSong();
        ShowMessage(48, GetFileName(fileName) + MessageTexts[209], 0, 0);
        return false;
    }
    SongName = StsSongNameOf(GetMidifileInfo(MidiMetaEvents, GetFileName(fileName, true), 64));
    SongToStyleWindow.CtlSrcStyleName = SongName;
    SongToStyleWindow.CtlSrcTempo = std::to_string(SourceTempo);
    SongToStyleWindow.ctlPlayTempo = std::to_string(SourceTempo);
    // The destination starts at the song's own tempo; ConvertSongToStyle later replaces it with
    // what the tempo box then holds.
    DestinationTempo = SourceTempo;
    SongToStyleWindow.CtlDestStyleName = StsStyleNameOf(SongName);
    ShowStatus(101, ProgramTexts[75]);
    SplitSongByChannel(events);
    UpdateSongToStyle();
    // The folder is stored under the MIDI file model here and, once the analysis has run, under
    // the converter's own model too.
    RememberFolder(kStsSongFileModel, fileName);
    StsWindow.mLastPlayPart = -1;
    StsWindow.mAutoConfig = true;
    StsWindow.mShowSounds = true;
    // The file-format model has served its purpose; from the analysis on, the source is the
    // converter itself.
    SourceModel = kStsModel;
    const bool ok = AnalyseSong(StsAnalysis::NewSong);
    RememberFolder(kStsModel, fileName);
    return ok;
}

bool ChangeSongTrackType(int track, std::uint8_t type) {
    if (StsWindow.busy || !StsSongLoaded || track < 0 || track >= kStsUsedSongTracks) return false;
    // Choosing the type a lane already has returns false without the cost of a new analysis, so
    // false does not always mean that a step failed.
    if (SongHeaders(track).TrackType == type) return false;
    // The type must be in the header before the analysis, because the sort groups by it. The lane
    // can move as a result: a BAS lane made DRM goes up among the drums, so the caller's track
    // number may then name another lane.
    SongHeaders(track).TrackType = type;
    return AnalyseSong(StsAnalysis::TypeChange);
}

bool ConvertSongToStyle() {
    if (StsWindow.busy || !StsSongLoaded) return false;
    const std::string name = SongToStyleWindow.CtlDestStyleName;
    // An empty name box leaves the style name already in force.
    if (!name.empty()) {
        StyleName = name;
        // For destination models 11 and 12 the first slot name is left as it is.
        if (DestinationModel != 11 && DestinationModel != 12) {
            if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
            StyleSlotNames[0] = name;
        }
    }
    // Only the first three characters count, and the result is held between 30 and 300: "1205" is
    // read as 120, and "20" is raised to 30.
    const std::string tempo = SongToStyleWindow.CtlSrcTempo.substr(0, 3);
    DestinationTempo = static_cast<std::int16_t>(std::clamp(static_cast<int>(RoundHalfEven(ValText(tempo))), 30, 300));
    ConvertedFromOtherMaker = true;
    SourceTrackTypes = {0, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    // The conversion's shape: one chord group, as many source parts as destination parts.
    PlayChordType = 0;
    // These two values must match the shape AnalyseSong gave the import buffer, since the
    // extracted parts lie there in that layout.
    ImpTracksPerChord = 16;
    ImpChordGroups = 1;
    SourcePartCount = DestinationPartCount;
    // The parts were extracted under the destination's own numbers, so each part is assigned to
    // itself.
    for (std::size_t i = 0; i <= DestinationPartCount && i < PartAssignment.size(); ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
    std::uint8_t source = kStsModel;
    std::uint8_t destination = DestinationModel;
    // The source is the song's parts, not an imported file.
    NotesRemovedOnImport.Clear();
    return ConvertStyle(source, destination);
}

std::vector<std::uint8_t> StsEmptyStyleParts() {
    std::vector<std::uint8_t> parts;
    const int count = std::min<int>(DestinationPartCount, kStsStylePartCount);
    for (int p = 0; p < count; ++p)
        if (!StylePartHasData(static_cast<std::uint8_t>(p))) parts.push_back(static_cast<std::uint8_t>(p));
    return parts;
}

namespace {

// The question before a save names the parts left empty (alert 228); program text 246 holds
// one line per cause, the word that joins alternatives, from field 7 on what each
// configuration takes, and the part's bars.
constexpr int kEmptyPartsQuestion = 228;
constexpr int kEmptyPartTexts = 246;
constexpr int kConfigurationTakesField = 7;
constexpr int kBarsField = 16;   // "bar %1", then "bars %1 to %2"
constexpr std::array<const char*, kStsConfigurationCount> kConfigurationTakes = {
    "DRM lanes only",
    "DRM and BAS lanes",
    "DRM, BAS and CHD lanes (PAD lanes where no CHD lane plays)",
    "DRM, BAS, CHD and PAD lanes (MEL lanes where neither plays)",
    "DRM, BAS and PAD lanes",
    "DRM, BAS, CHD and MEL lanes (PAD lanes where neither plays)",
    "DRM, BAS, PAD and MEL lanes (CHD lanes where neither plays)",
    "DRM, BAS, CHD, PAD and MEL lanes",
    "DRM, BAS, MEL, PAD and CHD lanes",
};

// Style tracks that got no song track hold a negative number, so one entry of 0 or more is enough.
bool AnyFeed(const StsStyleTrackFeeds& feeds) {
    return std::any_of(feeds.begin(), feeds.end(), [](std::int16_t t) { return t >= 0; });
}

std::string Quoted(int configuration) {
    // The clamp keeps a stored preference outside the table from reading past the names.
    return std::string("\"") + kStsConfigurationNames[static_cast<std::size_t>(std::clamp(configuration, 0, kStsConfigurationCount - 1))] + "\"";
}

}  // namespace

std::string StsPartName(std::uint8_t model, int part) {
    // Clamped before the cast to a byte, where 300 would otherwise wrap round to 44.
    std::string name = GetPartName(model, static_cast<std::uint8_t>(std::clamp(part, 0, 255)));
    // On models 2 to 5 the prefix takes eight characters; a name no longer than that is kept
    // whole, so the row never goes blank from the cut.
    if (model >= 2 && model <= 5 && name.size() > 8) name = TrimBlanks(name.substr(8));
    return name;
}

// Compares three things: the types that play in the part's bars, the song tracks its style tracks
// really hold, and what each configuration would assign. The first test that fits names the cause,
// so the order of the branches is part of the logic.
StsEmptyPartWhy StsWhyPartIsEmpty(int part) {
    StsEmptyPartWhy why;
    why.part = part;
    // The stored start bar counts from 0. Start 4 with length 2 gives bars 5 to 6; a length of 0
    // is treated as one bar and gives 5 to 5.
    why.firstBar = PartWord(part, kStsStartBar) + 1;
    why.lastBar = PartWord(part, kStsStartBar) + std::max<int>(PartByte(part, kStsLengthBars), 1);
    why.configuration = PartPreference(part);
    why.styleTracks = PartStyleTrackCount(part);
    const StsPlayingTracks playing = StsTracksPlayingInPart(part);
    // Walking the type order instead of the playing tracks lists each type once and in lane order,
    // even when several tracks share a type.
    for (const std::uint8_t type : kStsTypeOrder)
        if (std::find(playing.begin(), playing.end(), type) != playing.end()) why.typesPlaying.push_back(type);
    // Asks every configuration with the same playing tracks and the same number of style tracks;
    // those that would feed the part become the alternatives offered to the user.
    for (int c = 0; c < kStsConfigurationCount; ++c)
        if (AnyFeed(StsAssignStyleTracks(playing, c, why.styleTracks))) why.configurationsThatFeed.push_back(c);
    const bool anyPlaying = std::any_of(playing.begin(), playing.end(), [](int type) { return type >= 0; });
    // The slots hold the assignment in force, which can differ from what the preference would give
    // when Source tracks were chosen by hand.
    const auto& slots = StsTrackSlots[static_cast<std::size_t>(std::clamp(part, 0, kStsPartCount - 1))];
    const bool fed = std::any_of(slots.begin(), slots.end(), [](std::int16_t t) { return t >= 0; });
    // Silence has to be ruled out first, because with nothing playing no configuration could feed
    // the part and the later tests would blame the settings. Filled slots come next: the
    // assignment then worked, and the notes were lost afterwards.
    if (!anyPlaying) {
        why.cause = StsEmptyCause::SongSilent;
    } else if (fed) {
        why.cause = StsEmptyCause::LostInConversion;
    } else if (AnyFeed(StsAssignStyleTracks(playing, why.configuration, why.styleTracks))) {
        why.cause = StsEmptyCause::ChosenByHand;
    } else if (!why.configurationsThatFeed.empty()) {
        why.cause = StsEmptyCause::NotTaken;
    } else {
        // Drums and bass always find their style tracks; chord, pad and melody tracks need a
        // third one.
        const bool needsRoom = std::any_of(why.typesPlaying.begin(), why.typesPlaying.end(), [](std::uint8_t t) {
            return t == kStsChord || t == kStsPad || t == kStsMelody;
        });
        // No configuration feeds the part here. With two style tracks and just a PAD lane playing,
        // the cause is NoRoom; with just duplicates playing it is NoneTakes, as more tracks would
        // not help.
        why.cause = needsRoom ? StsEmptyCause::NoRoom : StsEmptyCause::NoneTakes;
    }
    return why;
}

namespace {

// The part name of the line as given: parts with the same line share one.
std::string EmptyPartLine(const StsEmptyPartWhy& why, const std::string& name);

}  // namespace

std::string StsEmptyPartLine(const StsEmptyPartWhy& why) {
    return EmptyPartLine(why, TrimBlanks(StsPartName(DestinationModel, why.part)));
}

namespace {

// Words one part's line from the facts in why, without looking at the part again. The name comes
// in separately so that StsEmptyPartsQuestion can pass a mark in its place.
std::string EmptyPartLine(const StsEmptyPartWhy& why, const std::string& name) {
    std::string types;
    for (const std::uint8_t type : why.typesPlaying) {
        // Codes without a label are skipped; they would otherwise leave a stray comma in the list.
        if (type != kStsDrums && type != kStsBass && type != kStsChord && type != kStsPad && type != kStsMelody &&
            type != kStsDuplicate)
            continue;
        types += (types.empty() ? "" : ", ") + SongTrackTypeLabel(type);
    }
    const std::string configuration = Quoted(why.configuration);
    const std::string takes = ProgramTextField(kEmptyPartTexts, kConfigurationTakesField + why.configuration,
                                               kConfigurationTakes[static_cast<std::size_t>(std::clamp(why.configuration, 0, 8))]);
    const std::string orWord = ProgramTextField(kEmptyPartTexts, 6, "or");
    std::string others;
    for (std::size_t k = 0; k < why.configurationsThatFeed.size(); ++k) {
        // Puts the joining word before the last name and commas before the others: three
        // alternatives read "A", "B" or "C", and two read "A" or "B".
        if (k > 0) others += k + 1 == why.configurationsThatFeed.size() ? " " + orWord + " " : ", ";
        others += Quoted(why.configurationsThatFeed[k]);
    }
    // A part of a single bar gets the singular text with one number, a longer one the next field
    // with both ends.
    const std::string bars =
        why.firstBar == why.lastBar
            ? FilledProgramTextField(kEmptyPartTexts, kBarsField, "bar %1", {std::to_string(why.firstBar)})
            : FilledProgramTextField(kEmptyPartTexts, kBarsField + 1, "bars %1 to %2",
                                     {std::to_string(why.firstBar), std::to_string(why.lastBar)});
    // The values fill %1, %2 and so on by position, so each list below has to keep the order its
    // text counts on.
    switch (why.cause) {
    case StsEmptyCause::SongSilent:
        return FilledProgramTextField(kEmptyPartTexts, 0,
                                      "%1 (%2): no lane of the song has notes there (the song has %3 bars); "
                                      "type a bar where the song plays into its Start box.",
                                      {name, bars, std::to_string(StsSongBars())});
    case StsEmptyCause::NotTaken:
        return FilledProgramTextField(kEmptyPartTexts, 1,
                                      "%1 (%2): only %3 lanes play there, and its Preference %4 takes %5; under > Details "
                                      "choose the Preference %6, or change a lane's type with the button left of the lane.",
                                      {name, bars, types, configuration, takes, others});
    case StsEmptyCause::NoneTakes:
        return FilledProgramTextField(kEmptyPartTexts, 2,
                                      "%1 (%2): only %3 lanes play there, and no Preference takes them; "
                                      "change a lane's type with the button left of the lane.",
                                      {name, bars, types});
    case StsEmptyCause::NoRoom:
        return FilledProgramTextField(kEmptyPartTexts, 3,
                                      "%1 (%2): its %3 Tracks leave none for the %4 lanes that play there "
                                      "(the first two are for drums and bass); under > Details set Tracks to 3 or more.",
                                      {name, bars, std::to_string(why.styleTracks), types});
    case StsEmptyCause::ChosenByHand:
        return FilledProgramTextField(kEmptyPartTexts, 4,
                                      "%1 (%2): the Source track choices under > Details give none of the lanes that play "
                                      "there (%3) a track; choose its Preference %4 there again, or a Source track for a track.",
                                      {name, bars, types, configuration});
    // Leaves the switch for the return below it, which also gives any other cause value a line.
    case StsEmptyCause::LostInConversion:
        break;
    }
    return FilledProgramTextField(kEmptyPartTexts, 5,
                                  "%1 (%2): its lanes (%3) feed it, but none of their notes came through the "
                                  "conversion into the %4.",
                                  {name, bars, types, DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : ""});
}

}  // namespace

std::string StsEmptyPartsQuestion(const std::vector<std::uint8_t>& parts) {
    if (parts.empty()) return {};
    // Parts left empty for the same reason in the same bars share one line; a blank line
    // parts the lines.
    constexpr const char* kNamePlace = "\x01";
    std::vector<std::pair<std::string, std::string>> lines;   // the line without its names, the names
    for (const std::uint8_t part : parts) {
        // With a mark in place of the name, parts that are empty for the same reason in the same
        // bars produce identical text, so comparing strings is enough to group them. Parts X and
        // Y, both silent in bar 9, share one line that later starts with "X, Y (bar 9)".
        const std::string line = EmptyPartLine(StsWhyPartIsEmpty(part), kNamePlace);
        const std::string name = TrimBlanks(StsPartName(DestinationModel, part));
        const auto same = std::find_if(lines.begin(), lines.end(), [&line](const auto& l) { return l.first == line; });
        // Names are added in the order of the parts passed in, and a line keeps the place of the
        // first part that needed it.
        if (same != lines.end()) same->second += ", " + name;
        else lines.emplace_back(line, name);
    }
    std::string text;
    for (const auto& [line, names] : lines) {
        if (!text.empty()) text += "||";
        const std::size_t at = line.find(kNamePlace);
        // The mark is one character long, hence the + 1. A text that has no place for the name
        // carries no mark and is used as it stands.
        text += at == std::string::npos ? line : line.substr(0, at) + names + line.substr(at + 1);
    }
    // The built-in wording steps in when the message table is too short or its entry is blank, so
    // the user is still asked.
    const std::string frame = kEmptyPartsQuestion < static_cast<int>(MessageTexts.size()) && !MessageTexts[kEmptyPartsQuestion].empty()
                                  ? MessageTexts[kEmptyPartsQuestion]
                                  : std::string("Parts that hold no notes will be saved empty:||%1||Save anyway?");
    return FillPlaceHolders(frame, {text});
}

std::string StsProjectFileName(const std::string& songName) {
    std::string name;
    for (char c : songName) {
        // The cast to unsigned matters where char is signed: bytes from 128 up would compare as
        // negative and accented letters would be dropped as control characters.
        const bool pathCharacter = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                                   c == '>' || c == '|' || static_cast<unsigned char>(c) < 32;
        // Characters are dropped, not replaced: "A/B: Live?" becomes "AB Live.sts".
        if (!pathCharacter) name.push_back(c);
    }
    // Blanks go first so that dots behind them come to the front and are removed as well; a name
    // cannot then begin like a relative path.
    name = TrimBlanks(name);
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    if (name.empty()) name = "Song";
    return name + ".sts";
}

int StsStartBarOfEntry(double entry, int maxBar) {
    // Only the upper end is clamped: with 10 bars an entry of 12 counts as 10 and is stored as 9.
    // With no bars at all every entry ends at 0 or below and changes nothing.
    const double v = std::min(RoundHalfEven(entry), static_cast<double>(maxBar));
    // Written as a negation so that a value that is not a number is refused too, since it fails
    // every comparison.
    if (!(v > 0)) return -1;
    return static_cast<int>(v) - 1;
}

int StsLengthOfEntry(double entry, int part) {
    // 32 bars is the ceiling for ordinary parts; the loop lowers it when the part is listed as one
    // of the six fills.
    int limit = 32;
    for (int i = 1; i <= 6; ++i)
        if (FillParts[static_cast<std::size_t>(i)] == part) {
            const std::string model = DestinationModel < ModelNames.size() ? UpperAscii(ModelNames[DestinationModel]) : std::string();
            // A fill may hold 8 bars, or just 1 for the two makers tested, so an entry of 12 gives
            // 8 or 1 there and stays 12 on an ordinary part.
            limit = model.find("YAMAHA") != std::string::npos || model.find("SOLTON") != std::string::npos ? 1 : 8;
        }
    const double v = std::min(RoundHalfEven(entry), static_cast<double>(limit));
    return v > 0 ? static_cast<int>(v) : -1;
}

void InstallSongToStyleHooks() {
    // Both hooks look at the converter's state when called, not when installed, so a part length
    // changed later is seen without installing them again.
    ConversionNeighbours.MoveStsTrackToTemp = [](std::uint8_t part, std::uint8_t track) { return MoveStsTrackToTemp(part, track); };
    Engine.StsPartLengthBars = [](std::uint8_t part) { return static_cast<int>(PartByte(part, kStsLengthBars)); };
}

void ResetSongToStyleModule() {
    ResetSongToStyleState();
    ResetChordState();
    InitChordTypes();
    StsSongLoaded = false;
    StsCurrentPart = -1;
    StsPartsInitialised = kFalse;
    StsWindow = SongToStyleMembers{};
    // Has to come after ResetSongToStyleState, which replaces the whole window state and would
    // wipe this text.
    SongToStyleWindow.CtlSrcStyleName = kNoSong;
}

}  // namespace qv
