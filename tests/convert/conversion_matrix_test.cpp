// Every registered source model converted into every registered destination model through
// the real maker modules: the modules the program registers, the destination set up by
// the program's start-up, the source read by its maker's import, the parts assigned
// automatically and ConvertStyle. Sources are the real files of the shared test data; a
// maker that registers later joins the matrix with its files and its destinations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "convert/pipeline.h"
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
#include "makers/korg/korg.h"
#include "makers/makers.h"
#include "makers/solton/solton.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/korg/pa80_process_support.h"
#include "model/memory_manager.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string DataFolder() { return std::string(QV_TEST_SOURCE_DIR) + "/../data"; }

fs::path TestDataFolder() {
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
constexpr LayoutSetting kLayouts[] = {
    {MakerId::Yamaha, "two mains (PSR-7000)", "Common", "SFFDeviceName", "PSR-7000", 10},
    {MakerId::Yamaha, "four mains (PSR-9000)", "Common", "SFFDeviceName", "PSR-9000", 15},
};

void ResetProgram() {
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
}

// The program as it starts with the destination model (and a layout setting) stored.
void StartProgram(std::uint8_t destination, const LayoutSetting* layout) {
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

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the model's module reports that it does not carry the step yet; the first time a
// model and step come up, the reason is printed, so what the matrix leaves out shows.
bool NotYet(MakerStep step, std::uint8_t model) {
    const std::string why = MakerFor(model).NotAvailableYet(step, model);
    if (why.empty()) return false;
    static std::set<std::pair<int, int>> told;
    if (told.insert({static_cast<int>(step), model}).second) std::cout << "[ left out ] " << why << "\n";
    return true;
}

struct SourceFile {
    fs::path path;
    std::uint8_t model;
};

// The registered source models that read the file. Formats without a magic of their own
// are told by the source model the user picked, so each model asks.
std::vector<SourceFile> ReadableAs(const fs::path& path) {
    std::vector<SourceFile> files;
    std::vector<std::uint8_t> head = ReadAll(path);
    // An empty file is no style of any model (its padding would pass for a KN800 file).
    if (head.empty()) return files;
    head.resize(1024, 0);
    for (int m = 0; m < ModelCount; ++m) {
        const auto model = static_cast<std::uint8_t>(m);
        if (!HasModule(MakerOf(model))) continue;
        if (NotYet(MakerStep::ImportStyle, model)) continue;
        SourceModel = model;
        if (DetectFileFormat(head) == model) files.push_back({path, model});
    }
    return files;
}

// The files of the test data whose format a registered maker reads.
std::vector<SourceFile> SourceFiles() {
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
std::vector<std::uint8_t> DestinationModels() {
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
};

// The note-ons of a slot range of one part.
std::vector<Note> Notes(const EventBuffer& buffer, int part, int firstSlot, int lastSlot) {
    std::vector<Note> notes;
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        if (!buffer.HasHeader(part, slot)) continue;
        const TrackHeader& h = buffer.Header(part, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (h.FirstEvent < 0 || at >= buffer.events.size()) break;
            const MidiEvent& e = buffer.events[at];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.push_back({e.Time, NoteLength(e)});
        }
    }
    return notes;
}

// Drum notes a Solton or Ketron keyboard plays by itself: the conversion takes them out of
// the tracks as removed events (status 0xF8) and lets the header say it: the crash cymbals
// at the fills' ends (the header's fill-crash flag), and the drums of a part equal to
// another of its family (the keyboard's own variation of it).
std::vector<Note> KeyboardPlayedDrums(int part, int lastSlot) {
    std::vector<Note> drums;
    if (DestinationModel < 24 || DestinationModel > 27) return drums;
    const int drumTracks = DestinationModel == 24 ? 1 : 2;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        if (!StyleHeaders.Contains(part, slot) || slot % TracksPerChord >= drumTracks) continue;
        const TrackHeader& h = StyleHeaders(part, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if (e.Status == 0xF8 && e.Data2 > 0) drums.push_back({e.Time, NoteLength(e)});
        }
    }
    return drums;
}

// A Wersi Pegasus source part that also feeds the next destination part of its role
// (second main, intro, ending, fill) plays its second drum track there, not here: the copy
// keeps that track's notes for the next part on purpose.
bool SecondDrumTrackGoesToNextPart(std::uint8_t sourceModel, int p) {
    if (sourceModel != 20 && sourceModel != 21) return false;
    if (p + 1 >= static_cast<int>(kPartAssignmentSize)) return false;
    if (PartAssignment[static_cast<std::size_t>(p + 1)] != PartAssignment[static_cast<std::size_t>(p)]) return false;
    return ((p == MainParts[1] || p == MainParts[3]) && PartRoleCounts[0] > 3) ||
           (p == IntroParts[1] && PartRoleCounts[1] > 1) || (p == EndingParts[1] && PartRoleCounts[3] > 1) ||
           ((p == FillParts[1] || p == FillParts[3]) && PartRoleCounts[2] > 2);
}

// Drum notes keep their times: the source's drum notes at whose time no destination note
// starts. Two notes of one time may become one: the kit maps take some pairs of notes onto
// one note (a brush kit's 25 and 27 both become 39 in GS).
int DrumNotesOffTheirTime(const std::vector<Note>& drums, const std::vector<Note>& result) {
    std::set<std::int32_t> times;
    for (const Note& n : result) times.insert(n.time);
    return static_cast<int>(std::count_if(drums.begin(), drums.end(), [&](const Note& n) { return !times.count(n.time); }));
}

// Other notes may change pitch, and where tracks of one sound come together a note of
// the same pitch inside a longer one joins it; but at every source note's start some
// destination note sounds.
int SilentNoteStarts(const std::vector<Note>& notes, const std::vector<Note>& result) {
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

class ConversionMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("QV_DATA_DIR")) oldDataDir_ = old;
        setenv("QV_DATA_DIR", DataFolder().c_str(), 1);
    }
    void TearDown() override {
        ResetFrameHooks();
        ResetMakerRegistry();
        if (oldDataDir_) setenv("QV_DATA_DIR", oldDataDir_->c_str(), 1);
        else unsetenv("QV_DATA_DIR");
    }
    std::optional<std::string> oldDataDir_;
};

// What the style converter does when the user picks the source model and loads a file:
// the source's part structure, the automatic assignment, the maker's import. (The window
// loads a source of the destination's own model straight into the style memory; here it
// takes the import like every other pair, so that ConvertStyle fits one layout to the
// other.)
bool LoadSource(const SourceFile& file) {
    CurrentPage = 2;
    SourceModel = file.model;
    InitSourceParas(SourceModel);
    AssignParts();
    if (!MakerFor(file.model).ImportStyle(file.model, file.path.string())) return false;
    // The import may find another part structure than the model's default (a Yamaha
    // style of four mains): the converter takes it and assigns again.
    InitSourceParas(SourceModel);
    AssignParts();
    StyleConverterWindow.CtlSrcTempo = std::to_string(SourceTempo > 0 ? SourceTempo : 120);
    return true;
}

// The parts of a role that the automatic assignment leaves without a source on purpose,
// though the source plays that role: a destination of three or more intros gets nothing
// for its second intro from a source without a second one (the step that gives it the
// source's second intro runs whether that intro exists or not; the Wersi Pegasus sources,
// 20 and 21, skip the step), and a Wersi Pegasus destination never feeds its second intro
// or its second ending.
bool LeftUnfedByTheAssignment(const PartRoleList& destinationList, std::size_t n) {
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
std::string ConversionLog;

std::uintmax_t LogSize() {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(ErrorLogPath(), ec);
    return ec ? 0 : n;
}

std::string LogSince(std::uintmax_t from) {
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from < all.size() ? all.substr(from) : std::string();
}

// The regrouping found no room for a track of the source part's major chord group and
// dropped it, and said so in the log: its notes are gone on purpose.
bool TrackDroppedForRoom(std::uint8_t sourcePart) {
    const std::string line = "RegroupTmpPartTracks: part " + std::to_string(sourcePart) + ", chord group 0: the track";
    const std::size_t at = ConversionLog.find(line);
    return at != std::string::npos && ConversionLog.find("is dropped", at) != std::string::npos;
}

// Checks the style buffer against the import buffer after a conversion: every
// destination part the source can fill is filled, and what the kept parts played stays.
void CheckConvertedStyle(std::uint8_t sourceModel) {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    const int lastSlot = StyleHeaders.SlotCount() - 1;
    const int drumTracks = SourceConverterRoute(sourceModel).drumTracks;
    int filledParts = 0;
    for (int p = 0; p < parts; ++p) {
        std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        // The Roland E-600/500/300 plays both levels of a part from one set of tracks: the
        // Basic (even) part holds the Advanced part's, in a main part only its tracks 0 to 3.
        const bool sharedBasic = DestinationModel == 7 && p % 2 == 0 && p + 1 < parts;
        if (sharedBasic) from = PartAssignment[static_cast<std::size_t>(p + 1)];
        if (from == kUnusedPart) continue;
        // The source's notes of the major chord: every chord group of the
        // destination part is built from them or from the source's own variants.
        const int lastDrumTrack = SecondDrumTrackGoesToNextPart(sourceModel, p) ? 0 : drumTracks - 1;
        const std::vector<Note> drums = Notes(ImpData, from, 0, lastDrumTrack);
        const std::vector<Note> others = Notes(ImpData, from, drumTracks, ImpTrackStride - 1);
        if (drums.empty() && others.empty()) continue;
        std::vector<Note> result = Notes(StyleData, p, 0, lastSlot);
        const std::vector<Note> crashes = KeyboardPlayedDrums(p, lastSlot);
        result.insert(result.end(), crashes.begin(), crashes.end());
        SCOPED_TRACE("destination part " + std::to_string(p) + " from source part " + std::to_string(from));
        EXPECT_FALSE(result.empty()) << "a part the source can fill stays empty";
        ++filledParts;
        EXPECT_EQ(DrumNotesOffTheirTime(drums, result), 0) << "of " << drums.size() << " drum notes";
        if (!(sharedBasic && p >= 2 && p <= 5) && !TrackDroppedForRoom(from)) {
            EXPECT_EQ(SilentNoteStarts(others, result), 0) << "of " << others.size() << " other notes";
        }
    }
    EXPECT_GT(filledParts, 0) << "the import read no notes";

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
            // A source of the destination's own model and layout feeds each part from the
            // part of its number: an empty source part (a Pegasus style saved by us has no
            // second intro or ending) leaves its part empty.
            const bool ownLayout = SourceModel == DestinationModel && SourcePartRoleCounts == PartRoleCounts;
            if (ownLayout && PartAssignment[p] != kUnusedPart &&
                Notes(ImpData, PartAssignment[p], 0, ImpTrackStride - 1).empty()) {
                EXPECT_TRUE(Notes(StyleData, p, 0, lastSlot).empty())
                    << "destination part " << int{p} << " plays though its source part is empty";
                continue;
            }
            EXPECT_FALSE(Notes(StyleData, p, 0, lastSlot).empty())
                << "destination part " << int{p} << " stays empty though the source plays its role";
        }
    }
}

// Converts every file into every destination (in each of its layouts); with a save
// folder, each result is saved by the destination's writer and listed in `saved`.
int ConvertAll(const std::vector<SourceFile>& files, const std::vector<std::uint8_t>& destinations,
               const testing::TempFolder* saveFolder, std::vector<SourceFile>& saved) {
    int conversions = 0;
    int saveCount = 0;
    int refusedForSize = 0;
    for (const std::uint8_t destination : destinations) {
        if (NotYet(MakerStep::ConvertInto, destination)) continue;
        std::vector<const LayoutSetting*> layouts;
        for (const LayoutSetting& l : kLayouts)
            if (l.maker == MakerOf(destination)) layouts.push_back(&l);
        if (layouts.empty()) layouts.push_back(nullptr);
        for (const LayoutSetting* layout : layouts) {
            for (const SourceFile& file : files) {
                SCOPED_TRACE(file.path.filename().string() + " (model " + std::to_string(file.model) + ") into model " +
                             std::to_string(destination) + (layout != nullptr ? std::string(", ") + layout->what : ""));
                StartProgram(destination, layout);
                EXPECT_EQ(DestinationModel, destination);
                if (layout != nullptr) {
                    EXPECT_EQ(DestinationPartCount, layout->parts);
                }
                if (!LoadSource(file)) {
                    ADD_FAILURE() << "the source is not read";
                    continue;
                }
                std::uint8_t s = SourceModel;
                std::uint8_t d = DestinationModel;
                // A Solton or Ketron style lets the keyboard vary a part equal to another of
                // its family: that step (option auto_vari) takes the copy's percussion and
                // second drum track out on purpose, so the matrix converts without it.
                if (MakerOf(destination) == MakerId::Solton) AutoVari = kFalse;
                // The GEM writer does the same for equal parts of a GEM style.
                if (MakerOf(destination) == MakerId::Gem) AutoVari = kFalse;
                const std::uintmax_t logSize = LogSize();
                EXPECT_TRUE(ConvertStyle(s, d));
                ConversionLog = LogSince(logSize);
                ++conversions;
                CheckConvertedStyle(file.model);
                if (saveFolder == nullptr || NotYet(MakerStep::SaveStyle, destination)) continue;
                // The converter's Save: the writer asks for the file's name. A KN set is named
                // by its set number (at most 20 sets a folder), so each save gets a folder of
                // its own; a KN1000 asks to compress a style too big for its memory: yes.
                const std::string folder = saveFolder->File("S" + std::to_string(saveCount++));
                fs::create_directories(folder);
                const std::string path = folder + "/C" + std::to_string(saved.size()) + ".STY";
                Fake().dialogs.fileAnswers.push_back({true, path, 1});
                Fake().dialogs.messages.clear();
                const std::uintmax_t logBeforeSave = LogSize();
                if (MakerOf(destination) == MakerId::Technics) Fake().dialogs.messageAnswers.push_back({0, false});
                const bool stored = MakerFor(destination).SaveStyle(destination, "");
                Fake().dialogs.messageAnswers.clear();
                if (!stored && MakerOf(destination) == MakerId::Technics && !Fake().dialogs.messages.empty() &&
                    Fake().dialogs.messages.back().text == MessageTexts[57]) {
                    // A style that does not fit the keyboard's memory even compressed is
                    // refused, and nothing of it is written.
                    EXPECT_TRUE(fs::is_empty(folder)) << "a refused set left files in " << folder;
                    ++refusedForSize;
                    continue;
                }
                if (!stored && MakerOf(destination) == MakerId::Wersi && !Fake().dialogs.messages.empty() &&
                    Fake().dialogs.messages.back().text.find("does not fit the file's 32767 bytes") != std::string::npos) {
                    // A Pegasus style over the file's 32767 bytes after the writer's reductions is
                    // refused, and nothing of it is written.
                    EXPECT_TRUE(fs::is_empty(folder)) << "a refused style left files in " << folder;
                    ++refusedForSize;
                    continue;
                }
                if (!stored) {
                    std::string said;
                    for (const MessageBoxView& box : Fake().dialogs.messages) said += "\n  " + box.text;
                    ADD_FAILURE() << "the converted style is not saved" << said << "\n" << LogSince(logBeforeSave);
                    continue;
                }
                const std::string savedPath = CurrentFileName;
                if (NotYet(MakerStep::ImportStyle, destination)) {
                    // Its files are no conversion source yet: the destination's own loader
                    // reads the set back, and every part keeps its notes where they were (a
                    // KN composer file keeps times on a grid of two ticks).
                    std::map<int, std::vector<std::int32_t>> before;
                    for (int p = 0; p < DestinationPartCount; ++p)
                        for (const Note& n : Notes(StyleData, p, 0, TracksPerChord - 1))
                            before[p].push_back(MakerOf(destination) == MakerId::Technics ? n.time - n.time % 2
                                                // A WK2/3 file keeps times on a grid of eight ticks.
                                                : destination == 16 ? n.time - n.time % 8
                                                                    : n.time);
                    // As File > Load does: the destination's own model is the one chosen.
                    SourceModel = destination;
                    Fake().dialogs.fileAnswers.push_back({true, savedPath, 1});
                    Fake().dialogs.messages.clear();
                    if (!MakerFor(destination).LoadStyle(destination)) {
                        std::string said;
                        for (const MessageBoxView& box : Fake().dialogs.messages) said += "\n  " + box.text;
                        ADD_FAILURE() << savedPath << " is not read back" << said;
                        continue;
                    }
                    std::map<int, std::vector<std::int32_t>> after;
                    for (int p = 0; p < DestinationPartCount; ++p)
                        for (const Note& n : Notes(StyleData, p, 0, TracksPerChord - 1)) after[p].push_back(n.time);
                    EXPECT_FALSE(before.empty());
                    for (auto* times : {&before, &after})
                        for (auto& [part, list] : *times) std::sort(list.begin(), list.end());
                    EXPECT_EQ(after, before) << savedPath << " reads back other notes";
                    continue;
                }
                // A bank is saved as a folder: its BANK.BNK is what a reader recognises.
                const fs::path bankFile = fs::path(savedPath) / "BANK.BNK";
                std::vector<SourceFile> readable =
                    ReadableAs(fs::is_directory(savedPath) && fs::is_regular_file(bankFile) ? bankFile.string() : savedPath);
                // A file we saved is read back as a style of its own maker; some makers' loose
                // signatures (a KN800 file only starts with four zero bytes, as a Pegasus file does)
                // would take it for a file of another maker, which the user never picks it as.
                std::erase_if(readable, [destination](const SourceFile& f) {
                    return MakerOf(f.model) != MakerOf(destination);
                });
                EXPECT_FALSE(readable.empty()) << savedPath << " is read by no registered model of its maker";
                saved.insert(saved.end(), readable.begin(), readable.end());
            }
        }
    }
    // Refusing a style too big for the keyboard is no way around saving the others.
    EXPECT_LT(refusedForSize, saveCount / 2 + 1) << "most styles were refused as too big";
    return conversions;
}

// One run per destination maker, so that the makers run side by side. First the real files
// into every destination of the maker, saved; then each saved file back through the reader
// and into one destination of another registered maker, taken in turn, so that every
// destination layout is also read as a source (a Yamaha style of two mains converted into
// four, a pattern file into a Roland style). In a sanitizer build one file per source model
// is taken: the checks are the same, the run stays within the test time.
class ConversionMatrixInto : public ConversionMatrix, public ::testing::WithParamInterface<MakerId> {};

TEST_P(ConversionMatrixInto, EverySourceKeepsItsParts) {
    RegisterMakerModules();
    InitModelNames();
    if (!HasModule(GetParam())) GTEST_SKIP() << "the maker has no module yet";
    std::vector<SourceFile> files = SourceFiles();
    if (files.empty()) GTEST_SKIP() << "no readable style in " << TestDataFolder();
#ifdef QV_SANITIZED_BUILD
    std::set<std::uint8_t> sourceModels;
    std::erase_if(files, [&](const SourceFile& f) { return !sourceModels.insert(f.model).second; });
#endif
    const std::vector<std::uint8_t> all = DestinationModels();
    std::vector<std::uint8_t> destinations;
    for (std::uint8_t d : all)
        if (MakerOf(d) == GetParam()) destinations.push_back(d);
    if (destinations.empty() || std::all_of(destinations.begin(), destinations.end(), [](std::uint8_t d) {
            return NotYet(MakerStep::ConvertInto, d);
        }))
        GTEST_SKIP() << "the maker takes no conversion yet";

    testing::TempFolder folder;
    std::vector<SourceFile> saved;
    EXPECT_GT(ConvertAll(files, destinations, &folder, saved), 0);
    if (std::all_of(destinations.begin(), destinations.end(),
                    [](std::uint8_t d) { return NotYet(MakerStep::SaveStyle, d); }))
        return;
    // A maker whose files are no conversion source yet was read back by its own loader.
    if (std::all_of(destinations.begin(), destinations.end(),
                    [](std::uint8_t d) { return NotYet(MakerStep::ImportStyle, d); }))
        return;
    ASSERT_FALSE(saved.empty());

    // The first destination of every registered maker that takes conversions.
    std::vector<std::uint8_t> others;
    std::set<MakerId> seen;
    for (std::uint8_t d : all)
        if (!NotYet(MakerStep::ConvertInto, d) && seen.insert(MakerOf(d)).second) others.push_back(d);
    ASSERT_FALSE(others.empty());
    std::vector<SourceFile> none;
    int conversions = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
        conversions += ConvertAll({saved[i]}, {others[i % others.size()]}, nullptr, none);
    EXPECT_GT(conversions, 0);
}

std::string MakerName(const ::testing::TestParamInfo<MakerId>& info) {
    static const char* const names[] = {"None", "Technics", "Roland", "Korg", "Gem", "Wersi", "Solton", "Yamaha", "Kawai"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Makers, ConversionMatrixInto,
                         ::testing::Values(MakerId::Yamaha, MakerId::Kawai, MakerId::Roland, MakerId::Korg,
                                           MakerId::Solton, MakerId::Technics, MakerId::Gem, MakerId::Wersi),
                         MakerName);

}  // namespace
}  // namespace qv
