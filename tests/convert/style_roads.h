// The program's roads a style takes, as the tests of conversions drive them: the program
// started with a destination model, a source file read by its maker's import, ConvertStyle,
// the destination maker's save and load. Shared by the conversion matrix and the round-trip
// test of every destination. A file that includes this defines QV_VINTREL_PATH.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "convert/source_import.h"
#include "convert/part_assignment.h"
#include "convert/pipeline.h"
#include "convert/regroup.h"
#include "convert/track_names.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "converter/converter_window_state.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/model_names.h"
#include "frame/refmap_autoload.h"
#include "frame/sound_lists.h"
#include "frame/startup.h"
#include "makers/gem/gem.h"
#include "makers/korg/korg.h"
#include "makers/makers.h"
#include "makers/roland/roland.h"
#include "makers/solton/solton.h"
#include "makers/technics/technics.h"
#include "makers/wersi/wersi.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/korg/pa80_process_support.h"
#include "model/memory_manager.h"
#include "playback/playback_state.h"
#include "songtostyle/songtostyle.h"
#include "state/import_export_state.h"
#include "support/temp_folder.h"
#include "support/program_data.h"

namespace qv::roads {

namespace fs = std::filesystem;

using qv::testing::DataFolder;

inline fs::path TestDataFolder() {
    const char* env = std::getenv("QV_TESTDATA_DIR");
    return fs::path(env != nullptr && *env ? env : QV_TESTDATA_DIR);
}

// Settings that give a destination model another part layout, with the part count the
// layout has; each row is one run of the destination. A maker without a row runs once, as
// its template comes.
struct LayoutSetting {
    MakerId maker;
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    int parts;
};
inline constexpr LayoutSetting kLayouts[] = {
    {MakerId::Yamaha, "two mains (PSR-7000)", "Common", "SFFDeviceName", "PSR-7000", 10},
    {MakerId::Yamaha, "four mains (PSR-9000)", "Common", "SFFDeviceName", "PSR-9000", 15},
};

// Every state a road reads, as the program holds it when it starts: also the play state (a
// song-to-style part played before leaves the tracks its song does not feed muted for every
// play after it), the song-to-style converter's and the export options.
inline void ResetProgram() {
    ResetFrameState();
    ResetFakePlatform();
    ResetFrameHooks();
    ResetModelState();
    ResetSoundListState();
    ResetLanguageFilesState();
    ResetLanguageSelectState();
    ResetRefmapAutoloadState();
    ResetMakerRegistry();
    ResetConvertState();
    ResetConverterState();
    ResetStyleConverterWindowState();
    ResetKorgState();
    ResetYamahaState();
    ResetSmfReaderState();
    ResetStatusLineState();
    ResetFileIoState();
    ResetPlaybackState();
    ResetSongToStyleModule();
    ResetImportExportState();
}

// The program as it starts with the destination model (and a layout setting) stored.
inline void StartProgram(std::uint8_t destination, const LayoutSetting* layout) {
    ResetProgram();
    RegisterMakerModules();
    InstallFrameCommands();
    InstallStartup();
    InitModelNames();
    Fake().settings.Save("Quintaverde 2000", "Common", "VersionId", ModelNames[destination]);
    Fake().settings.Save("Quintaverde 2000", "Common", "Language", "English");
    if (layout != nullptr) Fake().settings.Save("Quintaverde 2000", layout->section, layout->key, layout->value);
    // The PA80/PA60 sets go through the unpacker program, run as the program runs it.
    Pa80RunProcess = testing::RunUnpackerForked;
    Pa80UnpackerPath = QV_VINTREL_PATH;
    InitProgram();
}

inline std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the model's module reports that it does not carry the step yet; the first time a
// model and step come up, the reason is printed, so what the matrix leaves out shows.
inline bool NotYet(MakerStep step, std::uint8_t model) {
    const std::string why = MakerFor(model).NotAvailableYet(step, model);
    if (why.empty()) return false;
    static std::set<std::pair<int, int>> told;
    if (told.insert({static_cast<int>(step), model}).second) std::cout << "[ left out ] " << why << "\n";
    return true;
}

struct SourceFile {
    fs::path path;
    std::uint8_t model;
    // Whether the style in the file plays notes, where the test knows it (a file the program
    // saved: the style it saved); a real file of the test data says it through its import.
    std::optional<bool> playsNotes = std::nullopt;
};

// The registered source models that read the file. Formats without a magic of their own
// are told by the source model the user picked, so each model asks.
inline std::vector<SourceFile> ReadableAs(const fs::path& path) {
    std::vector<SourceFile> files;
    std::vector<std::uint8_t> head = ReadAll(path);
    // An empty file is no style of any model (its padding would pass for a KN800 file).
    if (head.empty()) return files;
    head.resize(1024, 0);
    // The detection looks beside the file named as the one being read, as a load does.
    const std::string nameBefore = CurrentFileName;
    CurrentFileName = path.string();
    for (int m = 0; m < ModelCount; ++m) {
        const auto model = static_cast<std::uint8_t>(m);
        if (!HasModule(MakerOf(model))) continue;
        if (NotYet(MakerStep::ImportStyle, model)) continue;
        SourceModel = model;
        if (DetectFileFormat(head) == model) files.push_back({path, model});
    }
    CurrentFileName = nameBefore;
    return files;
}

// The shared real Yamaha styles, in name order; none when the test data is missing.
inline std::vector<fs::path> SharedYamahaStyles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TestDataFolder() / "yamaha", ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The files of the test data whose format a registered maker reads.
inline std::vector<SourceFile> SourceFiles() {
    std::vector<SourceFile> files;
    std::error_code ec;
    if (!fs::is_directory(TestDataFolder(), ec)) return files;
    for (fs::recursive_directory_iterator it(TestDataFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        for (const SourceFile& f : ReadableAs(it->path())) files.push_back(f);
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

// The models whose registered module gives them an empty style as a destination.
inline std::vector<std::uint8_t> DestinationModels() {
    std::vector<std::uint8_t> models;
    for (int m = 0; m < ModelCount; ++m) {
        const auto model = static_cast<std::uint8_t>(m);
        if (!HasModule(MakerOf(model))) continue;
        StartProgram(model, nullptr);
        TemplateLoad = kTrue;
        const bool loads = DestinationModel == model && MakerFor(model).LoadStyle(model);
        TemplateLoad = kFalse;
        if (loads) models.push_back(model);
    }
    return models;
}

struct Note {
    std::int32_t time;
    std::int32_t length;
    std::int16_t slot = -1;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
};

// The note-ons of a slot range of one part; skipStatus: a status byte whose notes are left
// out (0: none); the notes from key keysFrom up are left out too.
inline std::vector<Note> Notes(const EventBuffer& buffer, int part, int firstSlot, int lastSlot,
                               std::uint8_t skipStatus = 0, int keysFrom = 128) {
    std::vector<Note> notes;
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        if (!buffer.HasHeader(part, slot)) continue;
        const TrackHeader& h = buffer.Header(part, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (h.FirstEvent < 0 || at >= buffer.events.size()) break;
            const MidiEvent& e = buffer.events[at];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && (skipStatus == 0 || e.Status != skipStatus) &&
                e.Data1 < keysFrom)
                notes.push_back({e.Time, NoteLength(e), static_cast<std::int16_t>(slot), static_cast<std::uint8_t>(e.Status & 0x0F), e.Data1});
        }
    }
    return notes;
}

// Whether a model's chord group is the group of the major, minor or seventh chord (group
// 0, 1 or 2), by the model's own chord names. The Korg chord variations (CV1 to CV6) and
// the Pegasus2 groups name other chords: there, only the first group is the major one.
inline bool IsCommonChordGroup(std::uint8_t model, int group) {
    const std::string name = GetChordTypeName(model, static_cast<std::uint8_t>(group));
    static const char* const kPrefixes[3][2] = {{"Maj", "Maj"}, {"Min", "Min"}, {"7th", "Ma7"}};
    if (group < 0 || group > 2) return false;
    if (group > 0 && !IsCommonChordGroup(model, 0)) return false;
    return name.rfind(kPrefixes[group][0], 0) == 0 || name.rfind(kPrefixes[group][1], 0) == 0;
}

// The chord groups the checks compare: major, minor and seventh where both the source and
// the destination hold them by those names, otherwise the major group alone (a maker keeps
// its further chord types after these, built by its own rules).
inline int KeptChordGroups() {
    int groups = 1;
    while (groups < 3 && groups < ChordGroups && groups < std::max<int>(ImpChordGroups, 1) &&
           IsCommonChordGroup(DestinationModel, groups) && IsCommonChordGroup(SourceModel, groups))
        ++groups;
    return groups;
}

// Whether the destination keeps a chord group of a part: a Ketron style's intros and
// endings play no seventh variant of their own (the conversion's finishing clears it; the
// keyboard plays their minor variant for a seventh chord); a Kawai style's mains and fills
// play no minor variant of their own (the file has none; the keyboard plays their major one).
inline bool DestinationKeepsGroup(int part, int group) {
    auto inList = [part](const PartRoleList& list) {
        return std::find(list.begin() + 1, list.end(), static_cast<std::uint8_t>(part)) != list.end();
    };
    if (group == 1 && (DestinationModel == 37 || DestinationModel == 38))
        return inList(IntroParts) || inList(EndingParts);
    if (group != 2 || DestinationModel < 25 || DestinationModel > 27) return true;
    return !(inList(IntroParts) || inList(EndingParts));
}

// Whether destination part p of `parts` is a Basic part of the Roland E-600/500/300, which
// plays both levels of a part from one set of tracks: the Advanced part's, the part after it.
inline bool IsE600BasicPart(int p, int parts) { return DestinationModel == 7 && p % 2 == 0 && p + 1 < parts; }

// Whether a track of a style part plays for the chords of a chord group: a Yamaha style
// plays each of its sixteen tracks for the chords its channel rules let through; the other
// makers keep the tracks of a chord group together.
inline bool SlotPlaysGroup(int part, int slot, int group) {
    if (MakerOf(DestinationModel) == MakerId::Yamaha) {
        if (slot >= 16) return false;
        const CasmRecord* r = CasmRecordAt(part, slot);
        if (r == nullptr) return group == 0;
        return (group == 0 ? r->PlaysMajor : group == 1 ? r->PlaysMinor : r->PlaysSeventh) != 0;
    }
    return slot / std::max<int>(TracksPerChord, 1) == group;
}

// The note-ons of one chord group of a style part.
inline std::vector<Note> GroupNotes(const EventBuffer& buffer, int part, int group) {
    std::vector<Note> notes;
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
        if (!SlotPlaysGroup(part, slot, group)) continue;
        const std::vector<Note> track = Notes(buffer, part, slot, slot);
        notes.insert(notes.end(), track.begin(), track.end());
    }
    return notes;
}

// Drum notes a Solton or Ketron keyboard plays by itself: the conversion takes them out of
// the tracks as removed events (status 0xF8) and lets the header say it: the crash cymbals
// at the fills' ends (the header's fill-crash flag), and the drums of a part equal to
// another of its family (the keyboard's own variation of it).
inline std::vector<Note> KeyboardPlayedDrums(int part, int group) {
    std::vector<Note> drums;
    if (DestinationModel < 24 || DestinationModel > 27) return drums;
    const int drumTracks = DestinationModel == 24 ? 1 : 2;
    for (int slot = group * TracksPerChord; slot < (group + 1) * TracksPerChord; ++slot) {
        if (!StyleHeaders.Contains(part, slot) || slot % TracksPerChord >= drumTracks) continue;
        const TrackHeader& h = StyleHeaders(part, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            // A removed controller or program change is no drum: a note keeps its length.
            if (e.Status == 0xF8 && e.Data2 > 0 && NoteLength(e) > 0) drums.push_back({e.Time, NoteLength(e), static_cast<std::int16_t>(slot), 9});
        }
    }
    return drums;
}

// A Solton or Ketron fill plays one bar (a doubled one with a double fill), and so does a
// GEM fill: the conversion keeps the last bar of a longer source part and moves it to the
// start. The source's notes of that bar, moved the same way, are what the fill plays. The
// bar is the fill's own (a style in 5/4 has bars of five beats): the fill part's length.
inline void KeepWhatAOneBarFillPlays(int p, std::uint8_t from, std::vector<Note>& notes) {
    const bool oneBarFills = (DestinationModel >= 24 && DestinationModel <= 27) || MakerOf(DestinationModel) == MakerId::Gem;
    if (!oneBarFills || !ImpHeaders.Contains(from, 0) || !StyleHeaders.Contains(p, 0)) return;
    if (std::find(FillParts.begin() + 1, FillParts.end(), static_cast<std::uint8_t>(p)) == FillParts.end()) return;
    const TrackHeader& fill = StyleHeaders(p, 0);
    const std::int32_t kept = fill.LengthTicks > 0 ? fill.LengthTicks : fill.LengthBars * BarTicks;
    const std::int32_t cut = ImpHeaders(from, 0).LengthTicks - kept;
    if (cut <= 0) return;
    std::erase_if(notes, [cut](const Note& n) { return n.time < cut; });
    for (Note& n : notes) n.time -= cut;
}

// Whether the destination keeps a second drum track: where its track 1 is the bass (a GEM,
// Roland or Solton style), the regrouping puts the second drum track's notes into the first.
inline bool SecondDrumTrackApart() { return TrackTypeDefaults.size() > 1 && TrackTypeDefaults[1] < 3; }

// A Wersi Pegasus source part that also feeds the next destination part of its role
// (second main, intro, ending, fill) plays its second drum track (where the destination keeps
// one apart) and its second-channel notes there, not here: the copy keeps those notes for the
// next part on purpose. A source part that plays nothing else plays whole in both parts.
inline bool SecondDrumTrackGoesToNextPart(std::uint8_t sourceModel, int p) {
    if (sourceModel != 20 && sourceModel != 21) return false;
    if (p + 1 >= static_cast<int>(kPartAssignmentSize)) return false;
    const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
    if (PartAssignment[static_cast<std::size_t>(p + 1)] != from) return false;
    const bool nextShares = ((p == MainParts[1] || p == MainParts[3]) && PartRoleCounts[0] > 3) ||
                            (p == IntroParts[1] && PartRoleCounts[1] > 1) || (p == EndingParts[1] && PartRoleCounts[3] > 1) ||
                            ((p == FillParts[1] || p == FillParts[3]) && PartRoleCounts[2] > 2);
    if (!nextShares || !ImpHeaders.Contains(from, 0)) return nextShares;
    for (int g = 0; g < std::max<int>(ImpChordGroups, 1); ++g)
        for (int t = 0; t < TracksPerChord && t < ImpTrackStride; ++t) {
            if (t == 1 && SecondDrumTrackApart()) continue;
            if (!Notes(ImpData, from, g * ImpTrackStride + t, g * ImpTrackStride + t, 0x91).empty()) return true;
        }
    return false;
}

// Drum notes keep their times: the source's drum notes at whose time no destination note
// starts. Two notes of one time may become one: the kit maps take some pairs of notes onto
// one note (a brush kit's 25 and 27 both become 39 in GS). And the note clean-up of the
// style model drops a note that repeats the key of a note started at most 6 ticks earlier
// in its track: where the drum tracks come together, or the kit map gives two notes one
// key, a source drum note 1 to 6 ticks after another source drum note that the result
// keeps may so be gone (a flam of a march's snare).
inline int DrumNotesOffTheirTime(const std::vector<Note>& drums, const std::vector<Note>& result) {
    std::set<std::int32_t> times, sourceTimes;
    for (const Note& n : result) times.insert(n.time);
    for (const Note& n : drums) sourceTimes.insert(n.time);
    auto joinedToEarlier = [&](std::int32_t t) {
        for (std::int32_t before = t - 6; before < t; ++before)
            if (sourceTimes.count(before) && times.count(before)) return true;
        return false;
    };
    return static_cast<int>(std::count_if(drums.begin(), drums.end(), [&](const Note& n) {
        return !times.count(n.time) && !joinedToEarlier(n.time);
    }));
}

// Other notes may change pitch, and where tracks of one sound come together a note of
// the same pitch inside a longer one joins it; but at every source note's start some
// destination note sounds.
inline int SilentNoteStarts(const std::vector<Note>& notes, const std::vector<Note>& result) {
    int silent = 0;
    for (const Note& n : notes) {
        // Where tracks come together, notes of one key that start at most 6 ticks apart
        // become one (the note clean-up of the style model): on the Solton MS 40/50, with its
        // four accompaniment tracks, a note may so sound up to 6 ticks away from its start.
        const int near = DestinationModel == 24 ? 6 : 0;
        const bool sounds = std::any_of(result.begin(), result.end(), [&](const Note& r) {
            return r.time <= n.time + near && n.time < r.time + std::max(r.length, 1) + near;
        });
        if (!sounds) ++silent;
    }
    return silent;
}

// What the style converter does when the user picks the source model and loads a file:
// the source's part structure, the automatic assignment, the maker's import. (The window
// loads a source of the destination's own model straight into the style memory; here it
// takes the import like every other pair, so that ConvertStyle fits one layout to the
// other.)
inline bool LoadSource(const SourceFile& file) {
    CurrentPage = 2;
    SourceModel = file.model;
    InitSourceParas(SourceModel);
    AssignParts();
    if (!ImportSourceStyle(file.model, file.path.string())) return false;
    // The import may find another part structure than the model's default (a Yamaha
    // style of four mains): the converter takes it and assigns again.
    InitSourceParas(SourceModel);
    AssignParts();
    StyleConverterWindow.CtlSrcTempo = std::to_string(SourceTempo > 0 ? SourceTempo : 120);
    return true;
}

// Whether the import just refused the file as a style without pattern data, and said so (a
// Korg bank keeps a style without notes as an empty slot).
inline bool RefusedForNoPatternData() {
    return !Fake().dialogs.messages.empty() && Fake().dialogs.messages.back().text == MessageTexts[6];
}

// The parts of a role that the automatic assignment leaves without a source on purpose,
// though the source plays that role: a destination of three or more intros gets nothing
// for its second intro from a source without a second one (the step that gives it the
// source's second intro runs whether that intro exists or not; the Wersi Pegasus sources,
// 20 and 21, skip the step), and a Wersi Pegasus destination never feeds its second intro
// or its second ending.
inline bool LeftUnfedByTheAssignment(const PartRoleList& destinationList, std::size_t n) {
    // A source of the destination's own model and layout feeds every part from its own.
    if (SourceModel == DestinationModel && SourcePartRoleCounts == PartRoleCounts) return false;
    const bool intros = &destinationList == &IntroParts;
    const bool endings = &destinationList == &EndingParts;
    if (n != 2 || !(intros || endings)) return false;
    if (DestinationModel < ModelNames.size() && ModelNames[DestinationModel].find("Pegasus") != std::string::npos)
        return true;
    const bool pegasusSource = SourceModel == 20 || SourceModel == 21;
    return intros && !pegasusSource && IntroParts[3] != kUnusedPart && SourceIntroParts[2] == kUnusedPart;
}

// The error-log lines the last conversion wrote.
inline std::string ConversionLog;

inline std::uintmax_t LogSize() {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(ErrorLogPath(), ec);
    return ec ? 0 : n;
}

inline std::string LogSince(std::uintmax_t from) {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A note of the marked source side: the source track its velocity marks, its time, key and
// length.
struct MarkedNote {
    int track;
    std::int32_t time;
    int key;
    std::int32_t length;
};

// Where the conversion's regrouping put the notes of each source track: the source side of the
// conversion once more, the program's own track converters and regrouping on the import
// buffer, in the conversion's order, with every note of a source track marked by its velocity
// (the track + 1), which neither of them looks at. `placed` holds for each position of a
// regrouped source part and chord group (the destination's track of that number) the source
// tracks whose notes it took; `left` the same of the positions the regrouping left in its
// scratch part once the part was done (a position it found no room for stays there). The work
// buffer holds the marked source side afterwards.
struct RegroupedSources {
    std::map<std::tuple<int, int, int>, std::set<int>> placed, left;
    // The marked notes each position of a part's chord group holds after the regrouping.
    std::map<std::tuple<int, int, int>, std::vector<MarkedNote>> placedNotes;
};

inline std::vector<MarkedNote> MarkedNotes(const EventBuffer& buffer, int part, int slot) {
    std::vector<MarkedNote> notes;
    if (!buffer.HasHeader(part, slot)) return notes;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= buffer.events.size()) break;
        const MidiEvent& e = buffer.events[at];
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.push_back({e.Data2 - 1, e.Time, e.Data1, NoteLength(e)});
    }
    return notes;
}

inline std::set<int> MarkedTracks(const EventBuffer& buffer, int part, int slot) {
    std::set<int> tracks;
    for (const MarkedNote& n : MarkedNotes(buffer, part, slot)) tracks.insert(n.track);
    return tracks;
}

// The marked notes of every slot of a work-buffer part, taken before its regrouping.
using MarkedPart = std::map<int, std::vector<MarkedNote>>;

inline MarkedPart MarkedNotesOfPart(const EventBuffer& buffer, int part) {
    MarkedPart notes;
    for (int slot = 0; slot < ImpChordGroups * ImpTrackStride; ++slot) notes[slot] = MarkedNotes(buffer, part, slot);
    return notes;
}

// The first position of a track type list that holds the bass (type 3), or -1.
template <typename List>
int BassPositionOf(const List& types) {
    for (std::size_t p = 0; p < types.size(); ++p)
        if (types[p] == 3) return static_cast<int>(p);
    return -1;
}

// Records where the regrouping put the marked notes (`before`) of the work buffer's part: the
// source tracks whose marks each position of the part and of the scratch part holds, and the
// tracks a fold took in without a mark. A fold keeps a note of its partner track only where the
// folded track does not hold that key at that moment (the two play it as one note): such a
// note leaves no mark, and a partner that plays nothing but such notes comes out under no mark
// at all. So the notes of a pitched source track that come back under no mark of their track
// (at their key, at most 4 ticks later, as the events of a program change that shares its tick
// with another's move) went to a pitched position that sounds each of them at its key and
// time: to the position that holds the track's other notes where that one sounds them all,
// otherwise to every position that sounds them all (tracks of a part may play in unison).
// Notes that no single position sounds take their track nowhere.
inline void RecordRegroupedPart(const EventBuffer& buffer, int part, int scratch, const MarkedPart& before,
                                RegroupedSources& sources) {
    const int sourceBass = BassPositionOf(SourceTrackTypes);
    const int destinationBass = BassPositionOf(TrackTypeDefaults);
    using Positions = std::vector<std::vector<MarkedNote>>;
    const auto comesBack = [](const MarkedNote& n, const Positions& positions) {
        return std::any_of(positions.begin(), positions.end(), [&n](const std::vector<MarkedNote>& notes) {
            return std::any_of(notes.begin(), notes.end(), [&n](const MarkedNote& r) {
                return r.track == n.track && r.key == n.key && r.time >= n.time && r.time <= n.time + 4;
            });
        });
    };
    const auto soundsAll = [](const std::vector<MarkedNote>& missing, const std::vector<MarkedNote>& notes) {
        return std::all_of(missing.begin(), missing.end(), [&notes](const MarkedNote& n) {
            return std::any_of(notes.begin(), notes.end(), [&n](const MarkedNote& r) {
                return r.key == n.key && r.time <= n.time + 4 && n.time < r.time + std::max(r.length, 1);
            });
        });
    };
    // The missing notes of `track` go to the positions from `first` on that take them (see above).
    const auto takeMissing = [&](const std::vector<MarkedNote>& missing, int track, const Positions& positions, int first,
                                 std::map<std::tuple<int, int, int>, std::set<int>>& into, int group) {
        if (first < 0) return;
        std::vector<int> taking;
        for (int at = first; at < static_cast<int>(positions.size()); ++at) {
            if (!soundsAll(missing, positions[static_cast<std::size_t>(at)])) continue;
            if (into[{part, group, at}].count(track)) return;
            taking.push_back(at);
        }
        for (const int at : taking) into[{part, group, at}].insert(track);
    };
    for (int group = 0; group < ImpChordGroups; ++group) {
        Positions placedNotes(static_cast<std::size_t>(ImpTrackStride));
        Positions leftNotes(static_cast<std::size_t>(ImpTrackStride));
        for (int position = 0; position < ImpTrackStride; ++position) {
            const int slot = group * ImpTrackStride + position;
            placedNotes[static_cast<std::size_t>(position)] = MarkedNotes(buffer, part, slot);
            leftNotes[static_cast<std::size_t>(position)] = MarkedNotes(buffer, scratch, slot);
            sources.placed[{part, group, position}] = MarkedTracks(buffer, part, slot);
            sources.placedNotes[{part, group, position}] = placedNotes[static_cast<std::size_t>(position)];
            sources.left[{part, group, position}] = MarkedTracks(buffer, scratch, slot);
        }
        for (int track = std::max(sourceBass, 0); sourceBass >= 0 && track < ImpTrackStride; ++track) {
            const auto found = before.find(group * ImpTrackStride + track);
            if (found == before.end()) continue;
            std::vector<MarkedNote> missing;
            for (const MarkedNote& n : found->second)
                if (!comesBack(n, placedNotes) && !comesBack(n, leftNotes)) missing.push_back(n);
            if (missing.empty()) continue;
            takeMissing(missing, track, placedNotes, destinationBass, sources.placed, group);
            takeMissing(missing, track, leftNotes, sourceBass, sources.left, group);
        }
    }
}

inline RegroupedSources RegroupSourcesAgain() {
    RegroupedSources sources;
    // The regrouping counts what it leaves out again: the conversion's counts are kept.
    const LeftOutNotes withoutTrack = NotesWithoutTrack, folded = NotesFolded, withoutSound = NotesWithoutSound,
                       asOne = NotesPlayedAsOne, cannotSound = NotesThatCannotSound;
    TmpHeaders.Dim(ImpHeaders.LastPart(), ImpTrackStride * std::max<int>(ImpChordGroups, 3));
    ClearTmpData();
    const int scratch = TmpHeaders.LastPart();
    for (int part = 0; part < ImpHeaders.LastPart(); ++part) {
        for (int group = 0; group < ImpChordGroups; ++group) {
            for (int track = 0; track < ImpTrackStride; ++track) {
                ConvertSourceTrack(SourceModel, ImpEvents,
                                   {static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(track)},
                                   false);
                const int slot = group * ImpTrackStride + track;
                if (!TmpHeaders.Contains(part, slot)) continue;
                const TrackHeader& h = TmpHeaders(part, slot);
                for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
                    MidiEvent& e = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) e.Data2 = static_cast<std::uint8_t>(track + 1);
                }
            }
        }
        const MarkedPart before = MarkedNotesOfPart(TmpData, part);
        if (!RegroupTmpPartTracks(static_cast<std::uint8_t>(part))) continue;
        RecordRegroupedPart(TmpData, part, scratch, before, sources);
    }
    NotesWithoutTrack = withoutTrack;
    NotesFolded = folded;
    NotesWithoutSound = withoutSound;
    NotesPlayedAsOne = asOne;
    NotesThatCannotSound = cannotSound;
    return sources;
}

// What the regrouping dropped of a source part's chord group for want of room, as it said in
// the log's reference behind each line: a source track's last segment ("[part S, chord group
// G, track T, program P]") or the track it had put at a position ("[part S, chord group G,
// position N, program P]").
struct DroppedTrack {
    int track = -1;      // the source track of a last segment
    int position = -1;   // the position of a whole track
    int program = -1;
};

inline std::vector<DroppedTrack> TracksDroppedForRoom(std::uint8_t sourcePart, int group) {
    std::vector<DroppedTrack> dropped;
    const std::string head = "[part " + std::to_string(sourcePart) + ", chord group " + std::to_string(group) + ", ";
    for (std::size_t at = ConversionLog.find(head); at != std::string::npos; at = ConversionLog.find(head, at + 1)) {
        const std::size_t end = ConversionLog.find(']', at);
        const std::string rest = ConversionLog.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
        const std::size_t program = rest.find(", program ");
        if (program == std::string::npos) continue;
        DroppedTrack d;
        d.program = std::atoi(rest.c_str() + program + 10);
        if (rest.rfind("position ", 0) == 0) {
            d.position = std::atoi(rest.c_str() + 9);
        } else if (rest.rfind("track ", 0) == 0) {
            d.track = std::atoi(rest.c_str() + 6);
        } else {
            continue;
        }
        dropped.push_back(d);
    }
    return dropped;
}

// A source converter leaves out the notes of a track whose keys have no sound in the GS form
// (the noise keys of a MegaVoice guitar or bass) and names the track in the log, with the
// lowest key it left out ("[source part P, chord group G, track T: keys from K up have no
// sound]"): the lowest key named for the track, or 128 when the log names none.
inline int KeysWithoutSoundFrom(std::uint8_t sourcePart, int group, int track) {
    const std::string head = "[source part " + std::to_string(sourcePart) + ", chord group " + std::to_string(group) +
                             ", track " + std::to_string(track) + ": keys from ";
    int lowest = 128;
    for (std::size_t at = ConversionLog.find(head); at != std::string::npos; at = ConversionLog.find(head, at + 1))
        lowest = std::min(lowest, std::atoi(ConversionLog.c_str() + at + head.size()));
    return lowest;
}

// An SFF part holds sixteen channels: where a converted part needs more, the conversion lets
// the major version of a track play for its seventh or minor chord (chord group 2 or 1)
// instead of that version's own notes, and names each such version in the log ("SFF
// conversion: part P, track K: the seventh version (...) plays the major version's notes ...;
// its chords lose N notes, played on MIDI channel C"): each such version of the group, its
// track K, the channel of the saved part whose track plays the major version's notes for its
// chords (0: the log names none).
struct FoldedVersion {
    int track;
    int channel;
};

inline std::vector<FoldedVersion> VersionsFoldedForRoomNamed(int part, int group) {
    std::vector<FoldedVersion> versions;
    if (MakerOf(DestinationModel) != MakerId::Yamaha || group < 1 || group > 2) return versions;
    const std::string head = "SFF conversion: part " + std::to_string(part) + ", track ";
    const std::string version = std::string(": the ") + (group == 1 ? "minor" : "seventh") + " version (";
    const std::string played = ", played on MIDI channel ";
    for (std::size_t at = ConversionLog.find(head); at != std::string::npos; at = ConversionLog.find(head, at + 1)) {
        const std::size_t end = ConversionLog.find('\n', at);
        const std::string line = ConversionLog.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(version) == std::string::npos || line.find("plays the major version's notes") == std::string::npos)
            continue;
        const std::size_t channel = line.find(played);
        versions.push_back({std::atoi(line.c_str() + head.size()),
                            channel == std::string::npos ? 0 : std::atoi(line.c_str() + channel + played.size())});
    }
    return versions;
}

// The tracks K of the destination part whose version of the group was folded so.
inline std::vector<int> VersionsFoldedForRoom(int part, int group) {
    std::vector<int> tracks;
    for (const FoldedVersion& v : VersionsFoldedForRoomNamed(part, group)) tracks.push_back(v.track);
    return tracks;
}

// Those the log names with the channel that plays for them. An SFF part's two drum tracks play
// one kit, and a conversion may part a source's kit between them otherwise than the source
// did: where a drum track's version is folded, the other drum track (track 0 or 1, played on
// the other channel whose record sends to rhythm 1 or 2 and serves the chord) joins it, so the
// kit balances as a whole.
inline std::vector<FoldedVersion> VersionsFoldedForRoomPlayed(int part, int group) {
    std::vector<FoldedVersion> versions = VersionsFoldedForRoomNamed(part, group);
    std::erase_if(versions, [](const FoldedVersion& v) { return v.channel == 0; });
    const auto has = [&](int track) {
        return std::any_of(versions.begin(), versions.end(), [track](const FoldedVersion& v) { return v.track == track; });
    };
    if (has(0) != has(1)) {
        const int other = has(0) ? 1 : 0;
        int named = 0;
        for (const FoldedVersion& v : versions)
            if (v.track == 1 - other) named = v.channel;
        int channel = 0;
        for (int slot = 0; slot < 16 && channel == 0; ++slot) {
            const CasmRecord* r = CasmRecordAt(part, slot);
            if (r != nullptr && (r->DestChannel == 8 || r->DestChannel == 9) && slot + 1 != named &&
                SlotPlaysGroup(part, slot, group))
                channel = slot + 1;
        }
        versions.push_back({other, channel});
    }
    return versions;
}

// The source tracks of a chord group whose notes a destination part lacks on purpose, as the
// log names them: a dropped last segment its own track; a dropped position the tracks whose
// segments of the program it names the regrouping had gathered there (`sources.left`); a
// folded version of track K the tracks the regrouping put on position K, the destination's
// track K (`sources.placed`).
struct TracksLeftOut {
    std::set<int> dropped, folded;
};

inline TracksLeftOut SourceTracksLeftOutForRoom(const std::vector<DroppedTrack>& dropped, const std::vector<int>& folded,
                                                const RegroupedSources& sources, int sourcePart, int sourceGroup) {
    TracksLeftOut out;
    const auto add = [sourcePart, sourceGroup](std::set<int>& into, const std::map<std::tuple<int, int, int>, std::set<int>>& at,
                                               int position) {
        const auto found = at.find({sourcePart, sourceGroup, position});
        if (found != at.end()) into.insert(found->second.begin(), found->second.end());
    };
    for (const DroppedTrack& d : dropped) {
        if (d.track >= 0) out.dropped.insert(d.track);
        if (d.position >= 0) add(out.dropped, sources.left, d.position);
    }
    for (const int track : folded) add(out.folded, sources.placed, track);
    return out;
}

// Where the regrouping of the last conversion put each source track, taken once the checks
// need it (a dropped position or a folded version): TakeConversionLog forgets it.
inline std::optional<RegroupedSources> ConversionSources;

inline void TakeConversionLog(std::uintmax_t from) {
    ConversionLog = LogSince(from);
    ConversionSources.reset();
}

// The source tracks of source part `from`'s chord group `sourceGroup` that destination part
// `part` lacks in its chord group `group` on purpose, as the last conversion's log says. The
// work buffer is left as the conversion left it.
inline TracksLeftOut SourceTracksLeftOutForRoom(int part, std::uint8_t from, int group, int sourceGroup) {
    const std::vector<DroppedTrack> dropped = TracksDroppedForRoom(from, sourceGroup);
    const std::vector<int> folded = VersionsFoldedForRoom(part, group);
    const bool positions = std::any_of(dropped.begin(), dropped.end(), [](const DroppedTrack& d) { return d.position >= 0; });
    if ((positions || !folded.empty()) && !ConversionSources) {
        const EventList events = TmpData.events;
        const HeaderTable headers = TmpData.headers;
        ConversionSources = RegroupSourcesAgain();
        TmpData.events = events;
        TmpData.headers = headers;
    }
    return SourceTracksLeftOutForRoom(dropped, folded, ConversionSources ? *ConversionSources : RegroupedSources{}, from,
                                      sourceGroup);
}

// The conversion cut a destination part to the most its keyboard holds, and said so in the
// log ("... part P of B bars keeps its first K bars (T ticks; ..."): the ticks it kept, or -1.
inline std::int32_t PartKeptTicks(int part) {
    const std::string head = "part " + std::to_string(part) + " of ";
    for (std::size_t at = ConversionLog.find(head); at != std::string::npos; at = ConversionLog.find(head, at + 1)) {
        const std::size_t end = ConversionLog.find('\n', at);
        const std::string line = ConversionLog.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t kept = line.find(" bars keeps its first ");
        const std::size_t open = line.find(" bars (", kept == std::string::npos ? 0 : kept);
        if (kept == std::string::npos || open == std::string::npos) continue;
        return std::atoi(line.c_str() + open + 7);
    }
    return -1;
}

// Whether a part of an event buffer holds a note, in any of its slots.
inline bool PartPlaysNotes(const EventBuffer& buffer, int part) {
    return buffer.HasHeader(part, 0) && !Notes(buffer, part, 0, buffer.headers.SlotCount() - 1).empty();
}

// Whether the style in memory plays a note in any of its parts.
inline bool StylePlaysNotes() {
    for (int p = 0; p < DestinationPartCount; ++p)
        if (PartPlaysNotes(StyleData, p)) return true;
    return false;
}

// The chord group of source part `from` that a destination's chord group is copied from: its
// own where the source plays notes in it; a minor or seventh group the source leaves empty
// plays the major group, else the other one; an empty major group the seventh, else the
// minor; a group the source lacks plays the major group.
inline int SourceGroupOf(std::uint8_t from, int group) {
    const auto plays = [from](int g) {
        return g < ImpChordGroups &&
               !Notes(ImpData, from, g * ImpTrackStride, g * ImpTrackStride + TracksPerChord - 1).empty();
    };
    if (group >= ImpChordGroups || group > 2) return group < ImpChordGroups ? group : 0;
    if (plays(group)) return group;
    if (group == 0) return plays(2) ? 2 : plays(1) ? 1 : 0;
    if (plays(0)) return 0;
    return group == 1 ? (plays(2) ? 2 : 1) : (plays(1) ? 1 : 2);
}

// Checks the style buffer against the import buffer after a conversion: the import read
// notes where its source plays them (`sourcePlaysNotes`, where the caller knows it), every
// destination part the source can fill is filled, and what the kept parts played stays. A
// source whose parts that feed the destination play no note (a test style of set-up events
// alone) converts to a style without notes.
inline void CheckConvertedStyle(std::uint8_t sourceModel, std::optional<bool> sourcePlaysNotes = std::nullopt) {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    const int lastSlot = StyleHeaders.SlotCount() - 1;
    const int drumTracks = SourceConverterRoute(sourceModel).drumTracks;
    if (sourcePlaysNotes) {
        bool imported = false;
        for (int part = 0; part <= ImpHeaders.LastPart(); ++part) imported = imported || PartPlaysNotes(ImpData, part);
        EXPECT_EQ(imported, *sourcePlaysNotes)
            << (*sourcePlaysNotes ? "the import read no notes" : "the import read notes its source does not play");
    }
    int filledParts = 0;
    bool fedByNotes = false;
    for (int p = 0; p < parts; ++p) {
        std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        // The Roland E-600/500/300 plays both levels of a part from one set of tracks: the
        // Basic (even) part holds the Advanced part's, in a main part only its tracks 0 to 3.
        const bool sharedBasic = IsE600BasicPart(p, parts);
        if (sharedBasic) from = PartAssignment[static_cast<std::size_t>(p + 1)];
        if (from == kUnusedPart) continue;
        fedByNotes = fedByNotes || PartPlaysNotes(ImpData, from);
        // Each chord group of the destination part is built from the source's group of
        // that chord, or from its major group where the source has no other.
        // The second drum track stays for the next part only where the destination keeps a
        // second drum track: where its track 1 is the bass (a GEM, Roland or Solton style), the
        // regrouping has put the second drum track's notes into the first, and both parts play them.
        const bool secondDrumApart = SecondDrumTrackApart();
        const int lastDrumTrack = SecondDrumTrackGoesToNextPart(sourceModel, p) && secondDrumApart ? 0 : drumTracks - 1;
        bool filled = false;
        for (int group = 0; group < KeptChordGroups(); ++group) {
            if (!DestinationKeepsGroup(p, group)) {
                EXPECT_TRUE(GroupNotes(StyleData, p, group).empty())
                    << "destination part " << p << " plays a chord group its keyboard does not keep";
                continue;
            }
            // A KN keyboard's minor and seventh patterns are its major one moved to the chord
            // tones (the KN finishing step copies them).
            const bool copiesMajor = MakerOf(DestinationModel) == MakerId::Technics;
            const int sourceGroup = copiesMajor ? 0 : SourceGroupOf(from, group);
            const int first = sourceGroup * ImpTrackStride;
            // Such a Pegasus part also keeps the notes of its second channel (variation B only)
            // for the next destination part.
            const std::uint8_t nextPartsNotes = SecondDrumTrackGoesToNextPart(sourceModel, p) ? 0x91 : 0;
            std::vector<Note> drums = Notes(ImpData, from, first, first + lastDrumTrack, nextPartsNotes);
            // A track the regrouping found no room for is dropped, and a version of a destination
            // track folded into its major version for want of channels (the log says so): the
            // notes of the source tracks they took are gone on purpose, the others must sound.
            // The part still is not left empty.
            std::vector<Note> others = Notes(ImpData, from, first + drumTracks, first + ImpTrackStride - 1, nextPartsNotes);
            std::vector<Note> othersKept;
            const TracksLeftOut leftOut = SourceTracksLeftOutForRoom(p, from, group, sourceGroup);
            for (int t = drumTracks; t < ImpTrackStride; ++t) {
                if (leftOut.dropped.count(t) || leftOut.folded.count(t)) continue;
                // The keys the log says have no sound are left out of the track on purpose.
                const std::vector<Note> kept = Notes(ImpData, from, first + t, first + t, nextPartsNotes,
                                                     KeysWithoutSoundFrom(from, sourceGroup, t));
                othersKept.insert(othersKept.end(), kept.begin(), kept.end());
            }
            // A part cut to the most its keyboard holds keeps the notes of its first bars.
            if (const std::int32_t kept = PartKeptTicks(p); kept >= 0) {
                std::erase_if(drums, [kept](const Note& n) { return n.time >= kept; });
                std::erase_if(others, [kept](const Note& n) { return n.time >= kept; });
                std::erase_if(othersKept, [kept](const Note& n) { return n.time >= kept; });
            }
            KeepWhatAOneBarFillPlays(p, from, drums);
            KeepWhatAOneBarFillPlays(p, from, others);
            KeepWhatAOneBarFillPlays(p, from, othersKept);
            if (drums.empty() && others.empty()) continue;
            std::vector<Note> result = GroupNotes(StyleData, p, group);
            const std::vector<Note> crashes = KeyboardPlayedDrums(p, group);
            result.insert(result.end(), crashes.begin(), crashes.end());
            SCOPED_TRACE("destination part " + std::to_string(p) + " from source part " + std::to_string(from) +
                         ", chord group " + std::to_string(group));
            EXPECT_FALSE(result.empty()) << "a part the source can fill stays empty";
            filled = true;
            EXPECT_EQ(DrumNotesOffTheirTime(drums, result), 0) << "of " << drums.size() << " drum notes";
            if (!(sharedBasic && p >= 2 && p <= 5)) {
                EXPECT_EQ(SilentNoteStarts(othersKept, result), 0) << "of " << othersKept.size() << " other notes";
            }
        }
        if (filled) ++filledParts;
    }
    if (fedByNotes) {
        EXPECT_GT(filledParts, 0) << "no destination part got the notes of the source parts that feed it";
    } else {
        EXPECT_FALSE(StylePlaysNotes()) << "a style converted from parts without notes plays notes";
    }

    // Every destination part of a role (main, intro, fill, ending) the source
    // has notes for is filled, whatever the two layouts, except the few the assignment
    // leaves without a source: those are empty.
    const std::pair<const PartRoleList*, const PartRoleList*> roles[] = {
        {&MainParts, &SourceMainParts}, {&IntroParts, &SourceIntroParts},
        {&FillParts, &SourceFillParts}, {&EndingParts, &SourceEndingParts}};
    for (const auto& [destinationList, sourceList] : roles) {
        bool sourcePlays = false;
        for (std::uint8_t part : *sourceList)
            if (part != kUnusedPart && !Notes(ImpData, part, 0, ImpTrackStride - 1).empty()) sourcePlays = true;
        if (!sourcePlays) continue;
        for (std::size_t n = 1; n < destinationList->size(); ++n) {
            const std::uint8_t p = (*destinationList)[n];
            if (p >= parts) continue;
            if (LeftUnfedByTheAssignment(*destinationList, n)) {
                EXPECT_EQ(PartAssignment[p], kUnusedPart) << "destination part " << int{p} << " has a source";
                EXPECT_TRUE(Notes(StyleData, p, 0, lastSlot).empty())
                    << "destination part " << int{p} << " has no source but plays";
                continue;
            }
            // The assignment feeds each part from a source part by the layouts alone: a part
            // fed by a source part the style leaves empty (a user style without some fills,
            // a Pegasus style saved by us without a second intro or ending) stays empty.
            // (The E-600/500/300's Basic part plays what its Advanced part holds.)
            const std::uint8_t feeds = IsE600BasicPart(p, parts) ? PartAssignment[p + 1]
                                                                                          : PartAssignment[p];
            if (feeds != kUnusedPart && Notes(ImpData, feeds, 0, ImpTrackStride - 1).empty()) {
                EXPECT_TRUE(Notes(StyleData, p, 0, lastSlot).empty())
                    << "destination part " << int{p} << " plays though its source part is empty";
                continue;
            }
            EXPECT_FALSE(Notes(StyleData, p, 0, lastSlot).empty())
                << "destination part " << int{p} << " stays empty though the source plays its role";
        }
    }
}


// ---- The notes a conversion leaves out are told. Per destination part and chord group, the
// notes of the source part's chord group that feeds it (as the part's shape keeps them: a part
// cut to what its keyboard holds, a one-bar fill) are the notes the converted part plays (the
// drums its keyboard plays by itself among them) plus those the conversion counts as left out
// for that part: what its message tells and its log names.
struct NoteBalance {
    long long source = 0, converted = 0, told = 0;
    long long untold = 0;   // notes of the source that neither play nor are told
    long long overTold = 0; // notes told beyond those the part lacks of its source
    long long gained = 0;   // notes the converted parts play beyond their source's
    // notes an SFF chord plays of its major version in place of a version folded for room,
    // beyond the version's own notes it still plays
    long long playedInstead = 0;
    long long removedOnImport = 0;  // notes the import of the source told it left out
    // The notes the message tells otherwise than the conversion's lists hold them in the chord
    // groups the destination plays from the source (more or fewer).
    long long messageOff = 0;
    std::vector<std::string> first;  // the first parts whose notes are removed untold or told beyond
};

// Adds one part's chord group to the balance: of `source` notes, `played` play and `told` are
// told as left out. The notes it lacks (the source's beyond what it plays) must be told, each,
// and no more.
inline void BalancePart(NoteBalance& balance, long long source, long long played, long long told, const std::string& where,
                        std::size_t examples = 5) {
    balance.source += source;
    balance.converted += played;
    balance.told += told;
    const long long lacks = std::max(source - played, 0LL);
    balance.gained += std::max(played - source, 0LL);
    const long long untold = std::max(lacks - told, 0LL);
    const long long overTold = std::max(told - lacks, 0LL);
    balance.untold += untold;
    balance.overTold += overTold;
    if ((untold > 0 || overTold > 0) && balance.first.size() < examples)
        balance.first.push_back(where + ": " + std::to_string(source) + " source notes, " + std::to_string(played) + " played, " +
                                std::to_string(told) + " told" + (untold > 0 ? " (untold " : " (told beyond what it lacks ") +
                                std::to_string(untold > 0 ? untold : overTold) + ")");
}

// Adds the folded versions of one part's chord group to the balance: of `source` notes of the
// source tracks their versions were made of, `told` are told as left out, and the chord plays
// `played` notes of the major versions instead. Each note of the versions not told is one the
// chord plays at its tick and key, so no more are missing than the major versions play; no
// more are told than the versions held. What the chord plays beyond the versions' notes is
// counted apart, as played in their place.
inline void BalanceFoldedVersions(NoteBalance& balance, long long source, long long played, long long told,
                                  const std::string& where, std::size_t examples) {
    balance.source += source;
    balance.converted += played;
    balance.told += told;
    const long long untold = std::max(source - told - played, 0LL);
    const long long overTold = std::max(told - source, 0LL);
    balance.untold += untold;
    balance.overTold += overTold;
    balance.playedInstead += std::max(played - (source - told), 0LL);
    if ((untold > 0 || overTold > 0) && balance.first.size() < examples)
        balance.first.push_back(where + ", versions folded for room: " + std::to_string(source) + " source notes, " +
                                std::to_string(played) + " played, " + std::to_string(told) + " told" +
                                (untold > 0 ? " (untold " : " (told beyond what they held ") +
                                std::to_string(untold > 0 ? untold : overTold) + ")");
}

// The lists of notes a conversion leaves out, each note counted in one of them.
inline std::array<const LeftOutNotes*, 5> LeftOutLists() {
    return {&NotesWithoutTrack, &NotesFolded, &NotesWithoutSound, &NotesPlayedAsOne, &NotesThatCannotSound};
}

// Which of `notes` (the notes of source part `from`'s chord group `sourceGroup` that feed
// destination part `part`'s chord group `group`) the regrouping put on the positions of the
// folded versions: each note is followed to its mark, in passes from the closest, the same key,
// then the same pitch class (a converter may move a note by octaves), at the same tick and then
// up to 4 ticks apart; then the tick alone; last the key up to 8 ticks apart.
inline std::vector<bool> NotesOnFoldedVersions(int part, std::uint8_t from, int group, int sourceGroup,
                                               const std::vector<FoldedVersion>& folded, const std::vector<Note>& notes) {
    std::vector<bool> on(notes.size(), false);
    if (folded.empty()) return on;
    SourceTracksLeftOutForRoom(part, from, group, sourceGroup);
    if (!ConversionSources) return on;
    // The marked notes on those positions: source track, key and tick.
    std::multiset<std::tuple<int, int, std::int32_t>> marked;
    for (const FoldedVersion& version : folded) {
        const auto found = ConversionSources->placedNotes.find({from, sourceGroup, version.track});
        if (found == ConversionSources->placedNotes.end()) continue;
        for (const MarkedNote& m : found->second) marked.insert({m.track, m.key, m.time});
    }
    const int first = sourceGroup * ImpTrackStride;
    // keys: 0 the same key, 12 the same pitch class, 128 any key.
    const auto match = [&](int keys, std::int32_t apart) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const Note& n = notes[i];
            if (on[i]) continue;
            auto best = marked.end();
            for (auto at = marked.begin(); at != marked.end(); ++at) {
                const auto& [track, key, time] = *at;
                const bool keyFits = keys == 0 ? key == n.key : keys == 12 ? (key - n.key) % 12 == 0 : true;
                if (track != n.slot - first || !keyFits || std::abs(time - n.time) > apart) continue;
                if (best == marked.end() || std::abs(time - n.time) < std::abs(std::get<2>(*best) - n.time)) best = at;
            }
            if (best == marked.end()) continue;
            marked.erase(best);
            on[i] = true;
        }
    };
    for (const auto& [keys, apart] : {std::pair{0, 0}, std::pair{12, 0}, std::pair{0, 4}, std::pair{12, 4}, std::pair{128, 0},
                                      std::pair{128, 4}, std::pair{0, 8}, std::pair{12, 8}})
        match(keys, apart);
    return on;
}

inline void BalanceConvertedNotes(std::uint8_t sourceModel, const std::string& style, NoteBalance& balance,
                                  std::size_t examples = 5) {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < parts; ++p) {
        const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        // The Roland E-600/500/300 plays both levels of a part from one set of tracks: its
        // Basic part plays tracks of its Advanced part, each whole. Where the Basic part's own
        // source part is another, its notes all go and are told; from one source part, the
        // Advanced part balances the source's notes.
        bool basicOfAdvanced = false;
        if (IsE600BasicPart(p, parts)) {
            for (int group = 0; group < KeptChordGroups(); ++group) {
                std::multiset<std::size_t> advancedTracks;
                for (int t = 0; t < TracksPerChord; ++t) {
                    const int slot = group * TracksPerChord + t;
                    if (const std::size_t n = Notes(StyleData, p + 1, slot, slot).size(); n > 0) advancedTracks.insert(n);
                }
                for (int t = 0; t < TracksPerChord; ++t) {
                    const int slot = group * TracksPerChord + t;
                    const std::size_t n = Notes(StyleData, p, slot, slot).size();
                    if (n == 0) continue;
                    const auto found = advancedTracks.find(n);
                    if (found != advancedTracks.end()) {
                        advancedTracks.erase(found);
                        continue;
                    }
                    balance.gained += static_cast<long long>(n);
                    if (balance.first.size() < examples)
                        balance.first.push_back(style + ": destination part " + std::to_string(p) + " slot " +
                                                std::to_string(slot) + " plays " + std::to_string(n) +
                                                " notes, no track of its Advanced part as many");
                }
            }
            if (from == PartAssignment[static_cast<std::size_t>(p + 1)]) continue;
            basicOfAdvanced = true;
        }
        if (from == kUnusedPart || !ImpHeaders.Contains(from, 0)) continue;
        for (int group = 0; group < KeptChordGroups(); ++group) {
            if (!DestinationKeepsGroup(p, group)) continue;
            const bool copiesMajor = MakerOf(DestinationModel) == MakerId::Technics;
            const int sourceGroup = copiesMajor ? 0 : SourceGroupOf(from, group);
            const int first = sourceGroup * ImpTrackStride;
            const bool nextPartPlays = SecondDrumTrackGoesToNextPart(sourceModel, p);
            const std::uint8_t nextPartsNotes = nextPartPlays ? 0x91 : 0;
            std::vector<Note> notes = Notes(ImpData, from, first, first, nextPartsNotes);
            if (!(nextPartPlays && SecondDrumTrackApart())) {
                const std::vector<Note> second = Notes(ImpData, from, first + 1, first + 1, nextPartsNotes);
                notes.insert(notes.end(), second.begin(), second.end());
            }
            const std::vector<Note> rest = Notes(ImpData, from, first + 2, first + ImpTrackStride - 1, nextPartsNotes);
            notes.insert(notes.end(), rest.begin(), rest.end());
            const std::int32_t kept = PartKeptTicks(p);
            if (kept >= 0) std::erase_if(notes, [kept](const Note& n) { return n.time >= kept; });
            const std::size_t beforeFill = notes.size();
            KeepWhatAOneBarFillPlays(p, from, notes);
            // A destination part longer than its source part plays each source track again from
            // its start until the part ends (a keyboard's part of at least so many bars, a
            // track shorter than its part looping): each copy of a note lacks what is left out
            // of it, each told once. A note the lists tell is known by its recording: its
            // track's length is the longest of the recording's tracks.
            std::int32_t length = 0;
            std::map<std::int16_t, std::int32_t> recordingLength;
            if (kept < 0 && notes.size() == beforeFill && !basicOfAdvanced) {
                for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot)
                    if (SlotPlaysGroup(p, slot, group) && StyleData.HasHeader(p, slot))
                        length = std::max(length, StyleData.Header(p, slot).LengthTicks);
            }
            const auto trackLength = [&](int slot) {
                return slot >= 0 && ImpData.HasHeader(from, slot) ? ImpData.Header(from, slot).LengthTicks : 0;
            };
            const auto copiesAt = [&](std::int32_t time, std::int32_t trackTicks) -> long long {
                if (trackTicks <= 0 || length <= trackTicks || time < 0 || time >= trackTicks) return 1;
                return (length - 1 - time) / trackTicks + 1;
            };
            const auto g = static_cast<std::uint8_t>(sourceGroup);
            // An SFF part holds sixteen channels: where the conversion let the major version of
            // track K play for this chord in place of the version's own notes (the log names
            // it, with the channel that plays them in the saved part), the chord plays other
            // notes than the source's there, so its count says nothing of what it lost. The
            // notes of the source the regrouping put on K, the notes that channel plays for the
            // chord and the notes told of them balance apart.
            const std::vector<FoldedVersion> foldedVersions =
                copiesMajor || basicOfAdvanced ? std::vector<FoldedVersion>{} : VersionsFoldedForRoomPlayed(p, group);
            const std::vector<bool> onFoldedVersion = NotesOnFoldedVersions(p, from, group, sourceGroup, foldedVersions, notes);
            // Whether a list of left-out notes holds a note's pitch class at its tick.
            const auto held = [&](const Note& n) {
                for (const LeftOutNotes* list : LeftOutLists())
                    if (list->Holds(from, g, n.channel, n.time, n.key)) return true;
                return false;
            };
            // The notes of the source by recording and tick: of the folded tracks, and of the
            // others those whose pitch class a list of left-out notes holds there.
            struct AtTick {
                long long folded = 0, othersHeld = 0;
                // the folded tracks' notes whose pitch class a list holds there, and how many
                // of them a note told of the others may have been
                long long foldedHeld = 0, either = 0, ofFolded = 0;
            };
            std::map<std::pair<std::int16_t, std::int32_t>, AtTick> foldedAt;
            long long sourceNotes = 0, sourceFolded = 0;
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const Note& n = notes[i];
                const long long copies = copiesAt(n.time, trackLength(n.slot));
                sourceNotes += copies;
                const std::int16_t recording = LeftOutNotes::RecordingOf(from, g, n.channel);
                std::int32_t& longest = recordingLength[recording];
                longest = std::max(longest, trackLength(n.slot));
                if (foldedVersions.empty()) continue;
                AtTick& at = foldedAt[{recording, n.time}];
                if (onFoldedVersion[i]) {
                    sourceFolded += copies;
                    ++at.folded;
                    if (held(n)) ++at.foldedHeld;
                } else if (held(n)) {
                    ++at.othersHeld;
                }
            }
            const long long played =
                basicOfAdvanced ? 0
                                : static_cast<long long>(GroupNotes(StyleData, p, group).size() +
                                                         KeyboardPlayedDrums(p, group).size());
            long long playedFolded = 0;
            std::set<int> foldedSlots;
            for (const FoldedVersion& folded : foldedVersions)
                for (int slot = 0; slot < 16; ++slot) {
                    const CasmRecord* r = CasmRecordAt(p, slot);
                    if (r != nullptr && slot + 1 == folded.channel && SlotPlaysGroup(p, slot, group) &&
                        foldedSlots.insert(slot).second)
                        playedFolded += static_cast<long long>(Notes(StyleData, p, slot, slot).size());
                }
            long long told = 0, toldFolded = 0;
            // Notes told where a folded track and another track hold the pitch class at one
            // tick (layered tracks playing one chord): the lists know a note by its recording,
            // tick and pitch class alone, so either track may have lost it.
            long long toldEither = 0;
            // A chord group copied from another of the source (one the source lacks or leaves
            // empty) loses what that group lost before the copy, and tells what it alone loses
            // after it as its own: what the other group's copy loses in the destination is
            // not its loss. (No destination part has the number -2: the source side alone.)
            const bool copied = group != sourceGroup && !copiesMajor;
            std::vector<std::pair<int, int>> toldIn = {{sourceGroup, copied ? -2 : p}};
            if (copied) toldIn.push_back({group, p});
            const bool noChannel =
                ConversionLog.find("SFF conversion: part " + std::to_string(p) + ": a track of ") != std::string::npos;
            for (const LeftOutNotes* list : LeftOutLists())
                for (const auto& [in, place] : toldIn) {
                    const auto sourceSide = list->CountsIn(from, static_cast<std::uint8_t>(in), -2);
                    for (const auto& [at, count] : list->CountsIn(from, static_cast<std::uint8_t>(in), place)) {
                        // Notes beyond the bars a part keeps are not its notes (its cut tells them).
                        if (kept >= 0 && at.second >= kept) continue;
                        const auto found = recordingLength.find(at.first);
                        const long long copies = copiesAt(at.second, found == recordingLength.end() ? 0 : found->second);
                        told += count * copies;
                        if (foldedVersions.empty()) continue;
                        // For want of channels an SFF part tells only the notes the chords of a
                        // folded version lose, and the notes of a track that finds no channel,
                        // after the copy into the style: where no track found none, what that
                        // part tells of its own is the folded versions'.
                        long long rest = count;
                        if (list == &NotesWithoutTrack && place == p && !noChannel) {
                            const auto source = sourceSide.find(at);
                            rest = source == sourceSide.end() ? 0 : std::min<long long>(source->second, count);
                            toldFolded += (count - rest) * copies;
                        }
                        if (rest == 0) continue;
                        const auto folded = foldedAt.find(at);
                        if (folded == foldedAt.end() || folded->second.folded == 0) continue;
                        AtTick& tick = folded->second;
                        // What is told there beyond the others' notes held: the folded tracks'.
                        const long long ofFolded =
                            std::clamp<long long>(rest - tick.othersHeld, 0, std::min<long long>(rest, tick.folded));
                        tick.folded -= ofFolded;
                        tick.ofFolded += ofFolded;
                        tick.othersHeld = std::max<long long>(tick.othersHeld - (rest - ofFolded), 0);
                        toldFolded += ofFolded * copies;
                        const long long either =
                            std::clamp<long long>(std::min(rest - ofFolded, tick.foldedHeld - tick.ofFolded - tick.either), 0,
                                                  tick.folded);
                        tick.either += either;
                        toldEither += either * copies;
                    }
                }
            const std::string where = style + ": destination part " + std::to_string(p) + " chord group " +
                                      std::to_string(group) + " from source part " + std::to_string(from);
            // A note either track may have lost counts with the folded versions where the rest
            // of the group would otherwise be told beyond what it lacks, as far as the folded
            // versions held notes not told.
            const long long restLacks = std::max(sourceNotes - sourceFolded - (played - playedFolded), 0LL);
            toldFolded += std::min({toldEither, std::max(told - toldFolded - restLacks, 0LL),
                                    std::max(sourceFolded - toldFolded, 0LL)});
            if (!foldedVersions.empty()) BalanceFoldedVersions(balance, sourceFolded, playedFolded, toldFolded, where, examples);
            BalancePart(balance, sourceNotes - sourceFolded, played - playedFolded, told - toldFolded, where, examples);
        }
    }
}

// The destination parts (per chord group) that leave notes of an instrument out for want of a
// track while two of their pitched tracks play one sound: the sound in force at each track's
// first note, as the track's program change or its header gives it. (Read after the
// conversion's log is taken.)
inline int PartsLeavingOutWhileTwoPlayOne(std::vector<std::string>* first = nullptr, const std::string& style = {}) {
    int parts = 0;
    const int count = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < count; ++p) {
        const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        if (from == kUnusedPart) continue;
        // An E-600/500/300 Basic part plays its Advanced part's tracks: its own source part's
        // notes go for that, not for want of a track.
        if (IsE600BasicPart(p, count) && from != PartAssignment[static_cast<std::size_t>(p + 1)])
            continue;
        const bool channels = MakerOf(DestinationModel) == MakerId::Yamaha;
        for (int group = 0; group < KeptChordGroups(); ++group) {
            const int sourceGroup = group < ImpChordGroups ? group : 0;
            if (NotesWithoutTrack.CountIn(from, static_cast<std::uint8_t>(sourceGroup), p) == 0) continue;
            // An SFF part whose chords of a version play the major version's notes, for want of
            // channels, keeps that version's instrument: only a track that finds no channel of
            // the sixteen is an instrument left out.
            if (channels && ConversionLog.find("SFF conversion: part " + std::to_string(p) + ": a track of ") == std::string::npos)
                continue;
            std::map<std::tuple<int, int, int>, int> tracksOf;
            for (int at = 0; at < (channels ? 16 : TracksPerChord); ++at) {
                // An SFF part's channels play for the chord groups their records let through;
                // channels 9 and 10 are its drums.
                if (channels ? (at == 8 || at == 9 || !SlotPlaysGroup(p, at, group))
                             : (static_cast<std::size_t>(at) >= TrackTypeDefaults.size() ||
                                TrackTypeDefaults[static_cast<std::size_t>(at)] < 3))
                    continue;
                const int slot = channels ? at : group * TracksPerChord + at;
                if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 2) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                std::tuple<int, int, int> sound{h.Sound, h.BankSelectMsb, h.BankSelectLsb};
                bool notes = false;
                for (std::int32_t i = 0; i + 1 < h.EventCount && !notes; ++i) {
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status & 0xF0) == 0xC0) sound = {e.Data1, e.Data2, e.LengthLow};
                    notes = (e.Status & 0xF0) == 0x90 && e.Data2 > 0;
                }
                if (notes) ++tracksOf[sound];
            }
            const bool twoOfOne = std::any_of(tracksOf.begin(), tracksOf.end(), [](const auto& s) { return s.second > 1; });
            if (!twoOfOne) continue;
            ++parts;
            if (first != nullptr && first->size() < 5)
                first->push_back(style + ": destination part " + std::to_string(p) + " chord group " + std::to_string(group));
        }
    }
    return parts;
}

inline std::string BalanceSummary(const NoteBalance& b) {
    return "source notes " + std::to_string(b.source) + ", played " + std::to_string(b.converted) + ", told " +
           std::to_string(b.told) + ", removed untold " + std::to_string(b.untold) + ", told beyond what is missing " +
           std::to_string(b.overTold) + ", gained " + std::to_string(b.gained) +
           ", played in place of a version folded for room " + std::to_string(b.playedInstead) + ", left out by the import " +
           std::to_string(b.removedOnImport) + ", told otherwise by the message " + std::to_string(b.messageOff);
}

// ---- Saving the converted style and loading it back.

// A language text as a message holds it from `from` on: what stands in each of its places
// (%1 is place 1), and where the text ends in the message. A place at the start of the text
// runs from the start of its line, one at its end to the end of its line.
struct FilledText {
    std::map<int, std::string> places;
    std::size_t end = 0;
};

inline std::optional<FilledText> ReadFilledText(const std::string& said, std::string text, std::size_t from = 0) {
    if (text.empty()) return std::nullopt;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 2)) text.replace(bar, 1, "\r\n");
    std::vector<std::string> pieces;
    std::vector<int> marks;
    for (std::size_t at = 0;;) {
        std::size_t mark = text.find('%', at);
        while (mark != std::string::npos && (mark + 1 >= text.size() || text[mark + 1] < '1' || text[mark + 1] > '9'))
            mark = text.find('%', mark + 1);
        pieces.push_back(text.substr(at, mark == std::string::npos ? std::string::npos : mark - at));
        if (mark == std::string::npos) break;
        marks.push_back(text[mark + 1] - '0');
        at = mark + 2;
    }
    FilledText filled;
    std::size_t pos = from;
    if (!pieces.front().empty()) {
        pos = said.find(pieces.front(), from);
        if (pos == std::string::npos) return std::nullopt;
        pos += pieces.front().size();
    }
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const std::string& next = pieces[k + 1];
        std::size_t valueStart = pos;
        std::size_t valueEnd = 0;
        if (next.empty() && k + 1 == marks.size()) {
            valueEnd = said.find("\r\n", pos);
            if (valueEnd == std::string::npos) valueEnd = said.size();
            pos = valueEnd;
        } else {
            valueEnd = said.find(next, pos);
            if (valueEnd == std::string::npos) return std::nullopt;
            if (k == 0 && pieces.front().empty()) {
                const std::size_t line = said.rfind("\r\n", valueEnd);
                if (line != std::string::npos && line + 2 > valueStart) valueStart = line + 2;
            }
            pos = valueEnd + next.size();
        }
        filled.places[marks[k]] = said.substr(valueStart, valueEnd - valueStart);
    }
    filled.end = pos;
    return filled;
}

// The count of left-out notes a message of the last conversion states with text `text`
// (its place 1), 0 where no message states one.
inline long long StatedCount(const std::string& text) {
    long long stated = 0;
    for (const MessageBoxView& box : Fake().dialogs.messages)
        if (const std::optional<FilledText> filled = ReadFilledText(box.text, text); filled && filled->places.count(1))
            stated = std::atoll(TrimBlanks(filled->places.at(1)).c_str());
    return stated;
}

// The message of the last conversion tells each note it left out once: for each kind, the
// count it states is what the conversion's list of that kind holds of the source parts the
// destination takes, in the chord groups the destination plays from the source (a KN style
// plays its minor and seventh groups from its major one: what the other groups of the source
// lose, the style does not), and the count in all is their sum. What it states otherwise is
// added to the balance's messageOff.
inline void BalanceMessage(NoteBalance& balance, const std::string& style, std::size_t examples = 5) {
    std::array<bool, 256> fed{};
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int p = 0; p < parts; ++p)
        if (const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)]; from != kUnusedPart) fed[from] = true;
    const int groups = MakerOf(DestinationModel) == MakerId::Technics ? 1 : LeftOutNotes::kEveryChordGroup;
    const std::pair<const LeftOutNotes*, std::string> kinds[] = {
        {&NotesWithoutTrack, "%1" + MessageTexts[204]}, {&NotesFolded, MessageTexts[224]},
        {&NotesPlayedAsOne, MessageTexts[225]},         {&NotesThatCannotSound, MessageTexts[226]},
        {&NotesRemovedOnImport, MessageTexts[227]},     {&NotesWithoutSound, MessageTexts[199]}};
    long long sum = 0;
    int told = 0;
    const auto off = [&](long long stated, long long listed, const std::string& what) {
        if (stated == listed) return;
        balance.messageOff += stated > listed ? stated - listed : listed - stated;
        if (balance.first.size() < examples)
            balance.first.push_back(style + ": the message tells " + std::to_string(stated) + " " + what + ", the lists hold " +
                                    std::to_string(listed));
    };
    for (const auto& [list, text] : kinds) {
        const long long stated = StatedCount(text);
        off(stated, list->Count(&fed, groups), "notes of the kind of \"" + text.substr(0, 40) + "\"");
        sum += stated;
        told += stated > 0;
    }
    const long long inAll = StatedCount(MessageTexts[146]);
    off(inAll, told > 1 ? sum : 0, "notes in all");
}

// What a refused save is counted as: a style too big for the keyboard's file or memory, or a
// style whose bars are longer than the step count of a Korg bar reaches (a limit on the bar's
// length, not on the style's size).
enum class RefusalKind : std::uint8_t { TooBig, BarTooLongForSteps };

// The texts the makers refuse a save with, and the places of the numbers each says: what the
// style needs, the limit and the excess (0: the text does not say it). A text of one line per
// part says its limit once, in the text before the lines (`head`, place `headLimit`).
struct RefusalText {
    MakerId maker;
    std::size_t text;
    RefusalKind kind;
    int needed = 0, limit = 0, excess = 0;
    std::size_t head = 0;
    int headLimit = 0;
    bool perLine = false;
};

inline const std::vector<RefusalText>& RefusalTexts() {
    static const std::vector<RefusalText> texts = {
        {MakerId::Technics, kKnTextTooBig, RefusalKind::TooBig, 1, 2, 3, 57},
        {MakerId::Roland, static_cast<std::size_t>(kRolandTooBigText), RefusalKind::TooBig, 1, 3, 2},
        {MakerId::Korg, 230, RefusalKind::TooBig, 1, 3, 2},
        {MakerId::Korg, 231, RefusalKind::TooBig, 3, 5, 4},
        {MakerId::Korg, 238, RefusalKind::BarTooLongForSteps, 2, 4, 3},
        {MakerId::Gem, kWk2RefusedText, RefusalKind::TooBig, 2, 3, 4},
        {MakerId::Wersi, kWersiRefusedText, RefusalKind::TooBig, 5, 3, 6},
        {MakerId::Solton, 241, RefusalKind::TooBig, 2, 0, 3, 240, 1, true},
        {MakerId::Solton, 242, RefusalKind::TooBig, 2, 3, 0},
    };
    return texts;
}

// What a refusal says: the text, and for each of its lines the places' contents of the needed
// amount, the limit and the excess (none: the text does not say it).
struct RefusalAmount {
    std::optional<std::string> needed, limit, excess;
};
struct Refusal {
    RefusalKind kind = RefusalKind::TooBig;
    std::size_t text = 0;
    std::vector<RefusalAmount> amounts;
};

// The refusal a maker's message states, when it holds one of the maker's refusal texts.
inline std::optional<Refusal> ReadRefusal(MakerId maker, const std::string& said) {
    for (const RefusalText& r : RefusalTexts()) {
        if (r.maker != maker || r.text >= MessageTexts.size()) continue;
        std::size_t from = 0;
        std::optional<std::string> headLimit;
        if (r.head != 0) {
            const std::optional<FilledText> head = ReadFilledText(said, MessageTexts[r.head]);
            if (!head) continue;
            from = head->end;
            if (r.headLimit != 0) headLimit = head->places.at(r.headLimit);
        }
        Refusal refusal{r.kind, r.text, {}};
        for (std::optional<FilledText> f = ReadFilledText(said, MessageTexts[r.text], from); f;
             f = r.perLine ? ReadFilledText(said, MessageTexts[r.text], f->end) : std::nullopt) {
            const auto place = [&f](int n) -> std::optional<std::string> {
                if (n == 0) return std::nullopt;
                const auto found = f->places.find(n);
                return found == f->places.end() ? std::string() : found->second;
            };
            refusal.amounts.push_back({place(r.needed), r.headLimit != 0 ? headLimit : place(r.limit), place(r.excess)});
        }
        if (!refusal.amounts.empty()) return refusal;
    }
    return std::nullopt;
}

// A whole number as a message states it, or none.
inline std::optional<long long> StatedNumber(const std::string& text) {
    const std::string t = TrimBlanks(text);
    const std::size_t digits = !t.empty() && t[0] == '-' ? 1 : 0;
    if (t.size() <= digits || t.size() > digits + 18 ||
        !std::all_of(t.begin() + static_cast<std::ptrdiff_t>(digits), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(t);
}

// Why a refusal cannot be trusted ("" when it can): each of its lines must state a positive
// excess as numbers, the excess itself or the needed amount and the limit, and where it says
// all three, the needed amount less the limit is the excess.
inline std::string RefusalFault(const Refusal& refusal) {
    std::string fault;
    for (const RefusalAmount& a : refusal.amounts) {
        std::string line;
        const auto number = [&line](const std::optional<std::string>& place, const char* what) -> std::optional<long long> {
            if (!place) return std::nullopt;
            const std::optional<long long> n = StatedNumber(*place);
            if (!n) line += std::string(line.empty() ? "" : "; ") + what + " '" + *place + "' is no number";
            return n;
        };
        const std::optional<long long> needed = number(a.needed, "the needed amount");
        const std::optional<long long> limit = number(a.limit, "the limit");
        const std::optional<long long> excess = number(a.excess, "the excess");
        if (!line.empty()) {
        } else if (excess) {
            if (*excess <= 0) line = "an excess of " + std::to_string(*excess);
            else if (needed && limit && *needed - *limit != *excess)
                line = std::to_string(*needed) + " needed against a limit of " + std::to_string(*limit) + " is no excess of " +
                       std::to_string(*excess);
        } else if (needed && limit) {
            if (*needed <= *limit)
                line = std::to_string(*needed) + " needed is no more than the limit of " + std::to_string(*limit);
        } else {
            line = "no excess, nor the needed amount and the limit";
        }
        if (!line.empty()) fault += (fault.empty() ? "" : "; ") + line;
    }
    if (refusal.amounts.empty()) fault = "no amount";
    return fault;
}

enum class SaveResult : std::uint8_t { Saved, Refused, Failed };
struct SaveOutcome {
    SaveResult result = SaveResult::Failed;
    std::string said;   // the messages shown and the log lines written, for a failure; the refusal
    RefusalKind refusal = RefusalKind::TooBig;
};

inline std::string MessagesShown() {
    std::string said;
    for (const MessageBoxView& box : Fake().dialogs.messages) said += "\n  " + box.text;
    return said;
}

// The converter's Save: the writer asks for the file's name (folder/NAME.STY; a KN set
// folder/01NAME__.CMP). A KN set is named by its set number (at most 20 sets a folder), so each save takes a folder of its
// own; a KN1000 asks to compress a style too big for its memory: yes. The written file is
// CurrentFileName afterwards. A style the keyboard cannot take is refused with the maker's
// message that says what does not fit and by how much; a refusal whose message states no
// positive excess, from the numbers of the maker's own count, is a failure.
inline SaveOutcome SaveConverted(std::uint8_t destination, const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    std::string file = name + ".STY";
    if (MakerOf(destination) == MakerId::Technics) {
        // The name the set is written under (the first set number of its folder, eight
        // characters), as the dialog proposes it: no word about another name.
        file = "01" + UpperAscii(name);
        file.resize(8, '_');
        file += ".CMP";
    }
    Fake().dialogs.fileAnswers.push_back({true, folder + "/" + file, 1});
    Fake().dialogs.messages.clear();
    const std::uintmax_t logBeforeSave = LogSize();
    if (MakerOf(destination) == MakerId::Technics) Fake().dialogs.messageAnswers.push_back({0, false});
    const bool stored = MakerFor(destination).SaveStyle(destination, "");
    Fake().dialogs.messageAnswers.clear();
    Fake().dialogs.fileAnswers.clear();
    if (stored) return {SaveResult::Saved, {}};
    const std::string last = Fake().dialogs.messages.empty() ? std::string() : Fake().dialogs.messages.back().text;
    // A style that does not fit the keyboard's memory even compressed (KN), a Pegasus style
    // over the file's 32767 bytes after the writer's reductions, a WK2/3 style over the
    // file's 65000 bytes with one chord group per part, a Solton or Ketron style with a part
    // longer than a pattern file's times reach or more pattern data than a section of it
    // holds, a Korg style over what one record or a group of the bank holds, or a Roland
    // style over the 131073 bytes of its file, is refused, and nothing of it is written; so is
    // a Korg style of bars longer than its step count reaches.
    if (const std::optional<Refusal> refusal = ReadRefusal(MakerOf(destination), last)) {
        EXPECT_TRUE(fs::is_empty(folder)) << "a refused style left files in " << folder;
        if (const std::string fault = RefusalFault(*refusal); !fault.empty())
            return {SaveResult::Failed, "\n  refused, but the refusal states no positive excess (" + fault + "):" +
                                            MessagesShown() + "\n" + LogSince(logBeforeSave)};
        return {SaveResult::Refused, last, refusal->kind};
    }
    return {SaveResult::Failed, MessagesShown() + "\n" + LogSince(logBeforeSave)};
}

// One line of the output per refused pair: the style, the destination and what the user was told.
inline void ListRefusal(const std::string& style, const std::string& destination, const SaveOutcome& outcome) {
    std::string message = outcome.said;
    for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at + 1)) message.replace(at, 2, " | ");
    std::cout << "[ refused  ] " << style << " into " << destination << ": "
              << (outcome.refusal == RefusalKind::TooBig ? "too big" : "bar too long for the step count") << ": " << message
              << "\n";
}

// File > Load of the destination's own model: the file chosen in the dialog.
inline bool LoadSaved(std::uint8_t destination, const std::string& path, std::string& said) {
    SourceModel = destination;
    Fake().dialogs.fileAnswers.push_back({true, path, 1});
    Fake().dialogs.messages.clear();
    const bool loaded = MakerFor(destination).LoadStyle(destination);
    Fake().dialogs.fileAnswers.clear();
    said = MessagesShown();
    return loaded;
}

// The files a saved style is read back from as a source, by the models of its own maker
// (a bank saved as a folder is recognised by its BANK.BNK). Some makers' loose signatures
// (a KN800 file only starts with four zero bytes, as a Pegasus file does) would take it for
// a file of another maker, which the user never picks it as.
inline std::vector<SourceFile> SavedAsSource(std::uint8_t destination, const std::string& savedPath) {
    const fs::path bankFile = fs::path(savedPath) / "BANK.BNK";
    std::vector<SourceFile> readable =
        ReadableAs(fs::is_directory(savedPath) && fs::is_regular_file(bankFile) ? bankFile.string() : savedPath);
    std::erase_if(readable, [destination](const SourceFile& f) { return MakerOf(f.model) != MakerOf(destination); });
    return readable;
}

// The set-up every road test shares: the program folder of the repository, and a user data
// folder of the test's own, so that the error log the checks read holds this run's lines
// alone (other test programs write theirs at the same time, and some empty the log).
class RoadFixture {
protected:
    void EnterRoads() {
        for (auto& [name, old] : saved_) {
            if (const char* value = getenv(name)) old = value;
        }
        setenv("QV_DATA_DIR", DataFolder().c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome_.Path().c_str(), 1);
    }
    void LeaveRoads() {
        // Nothing the program loaded on the roads (sound lists, language texts, the style and
        // its model) is left for the tests after it.
        ResetProgram();
        for (auto& [name, old] : saved_) {
            if (old) setenv(name, old->c_str(), 1);
            else unsetenv(name);
        }
    }

private:
    testing::TempFolder dataHome_;
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"QV_DATA_DIR", std::nullopt},
                                                                    {"XDG_DATA_HOME", std::nullopt}};
};

}  // namespace qv::roads
