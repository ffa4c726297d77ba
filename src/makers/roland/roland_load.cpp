// Loading a Roland style into the style buffer: template, reference style or the user's
// file, with the sound fitting to the destination's ROM list, the repetition of short
// main-part tracks, the fitting of other models' styles to the E-600/500/300 and the
// country and genre from the disk's style database. Also the track and measure copies that
// keep the kept header in step with the style buffer.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/common/save_flow.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Unknown event codes are logged one line each, up to this many lines per load: a damaged
// file would otherwise fill the log with thousands.
constexpr int kUnknownCodeLines = 16;
// LoadRolandImage sets this back to the full count, and LoadRolandTrack counts it down, so the
// limit is shared by all tracks of one load and not given anew to each track.
int unknownCodeLinesLeft = kUnknownCodeLines;


// The error code form of is_regular_file makes a missing or unreadable path come back as false
// instead of throwing. Folders and paths that end in a slash are turned down too.
bool PathIsUsable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// Changes the last part of the path only. The folders keep their case, because on a case-sensitive
// file system another spelling would name another folder.
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

bool EndsWithStl(const std::string& path) {
    return path.size() >= 3 && UpperAscii(path.substr(path.size() - 3)) == "STL";
}

// The name of the folder that holds the file, and the folder above it.
std::string HoldingFolderName(const std::string& path) { return GetFileName(GetFolder(path)); }
// For DISK/STYLE/SONG.STH this gives DISK, the place where LookUpDatabase searches for the
// database.
std::string FolderAbove(const std::string& path) { return GetFolder(GetFolder(path)); }

// Entry 0 stays kUnusedPart and the parts go in from entry 1 on: {2, 3, 4, 5} fills entries 1 to
// 4. Readers of these lists have to count from 1.
void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

// A current style slot beyond the table falls back to row 0, so the row handed to At exists once
// EnsureKeptHeader has run.
int KeptSlot() {
    return CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
}

// Has to run before a row of the table is touched: the two kept-header functions copy whole runs
// of bytes through a raw pointer and would write past a smaller table.
void EnsureKeptHeader() {
    if (ComposerParaTable.Slots() < 3 || ComposerParaTable.Offsets() < static_cast<int>(kRolandHeaderBytes) + 1)
        ComposerParaTable.Resize(3, static_cast<int>(kRolandHeaderBytes) + 1);
}

// The tempo of a tempo word; a word of 0 names no tempo and gives 120.
std::int16_t TempoOf(std::int32_t word) {
    // Whole division: a word of 5000 gives 100. Words from 1 to 15 would give more than a 16-bit
    // value holds and are capped at 32767.
    if (word <= 0) return 120;
    return static_cast<std::int16_t>(std::min<std::int32_t>(500000 / word, 32767));
}

// The time signature of a measure word; a numerator of 0 or a denominator beyond 1/64 is
// no signature and reads as 4/4.
TimeSignature SignatureOf(std::int32_t measure, TimeSignature signature) {
    // The low byte is the numerator and the high byte the power of two of the denominator: 0x0306
    // reads as 6/8, since 1 << 3 is 8.
    const int numerator = measure & 0xFF;
    const int exponent = measure >> 8 & 0xFF;
    if (numerator == 0 || exponent > 6) {
        signature.Numerator = 4;
        signature.Denominator = 4;
    } else {
        signature.Numerator = static_cast<std::uint8_t>(numerator);
        signature.Denominator = static_cast<std::uint8_t>(1 << exponent);
    }
    // The beats of the bar follow the numerator, whatever signature was in memory before.
    signature.BeatCount = static_cast<std::uint8_t>(signature.Numerator - 1);
    return signature;
}

// The result is used as a divisor when the load turns ticks into bars, so a length of 0 or less
// must not get through. GetRolandPartLength falls back to the same 768.
std::int16_t SafeBarTicks(const TimeSignature& signature) {
    const std::int16_t bar = GetBarTicks(signature);
    return bar > 0 ? bar : 768;
}

// A program change for the drum track, reduced to what decides the key mapping. The value -1 means
// that no program change has been read yet, and LoadRolandTrack then leaves the drum keys alone.
struct Kit {
    int program = -1;
    int selector = -1;
};

// Fits a program change of the file to the destination's ROM list (the load's sound
// fitting). Every search is bounded: it ends with the sound as it stands when the list
// offers none of the fallbacks.
void FitProgram(bool drum, int& program, int& variation, int& selector, Kit& fileKit, bool& kitSound) {
    const RolandSoundListHeld soundList;   // many keys are tried against one unchanged list
    const std::uint8_t dest = DestinationModel;
    kitSound = false;
    // Kit 116 of an E-500 file has fixed replacements and is not searched for. In the first branch
    // fileKit is set to the new kit as well, so LoadRolandTrack sees no difference and keeps the
    // keys. In the second it still names kit 116, so the keys are mapped.
    if (drum && FileModel == kRolandE500Model && dest != kRolandE500Model && program == 116) {
        if (dest >= kRolandG800Model) {
            program = 51;
            variation = 0;
            selector = 2;
            fileKit = {51, 2};
        } else {
            program = 0;
            variation = 0;
            selector = 0;
        }
        return;
    }
    if (dest != kRolandE500Model) {
        // The selector is brought into the destination's range before the search, because it is
        // part of the key. The order counts: selector 0 of an E-500 file becomes 4 here and then 3
        // for the G-1000. A failed search puts back program and variation, but not the selector.
        if (FileModel == kRolandE500Model && (selector < 1 || selector > 4)) selector = 4;
        if (dest == kRolandE86Model) selector = 0;
        if (dest == kRolandG800Model && selector != 1 && selector != 2) selector = 2;
        if (dest == kRolandG1000Model && (selector < 1 || selector > 3)) selector = 3;
        const int startProgram = program;
        const int startVariation = variation;
        // The first pass tries the sound itself, the second the variation rounded down to a
        // multiple of 8, later ones variation 0. Program 5 with variation 13 and selector 0 tries
        // keys 1669, 1029 and 5. A drum sound also goes down one program with each pass, so kit 10
        // may end as kit 9, 8 and so on to 0.
        for (int failures = 0; failures < 300; ++failures) {
            std::int32_t key = 128 * variation + program;
            if (drum) {
                key += 32640;
                // On the E-86, kits 49 to 55 go straight to kit 0 instead of stepping down through
                // the kits below 49.
                if (dest == kRolandE86Model && program >= 49 && program <= 55) {
                    program = 0;
                    key = 32640;
                }
            }
            key += 32768 * selector;
            if (FindRolandSoundIndex(key) >= 0) return;
            // Nothing is left to try once the variation is 0 and, for drums, program 0 has been
            // tried as well.
            if (variation == 0 && (!drum || program <= 0)) break;
            variation = failures == 0 ? (variation % 128) / 8 * 8 : 0;
            if (drum && program > 0) --program;
        }
        // No fallback in the list: the sound stays as the file has it.
        program = startProgram;
        variation = startVariation;
        return;
    }
    // From here on the destination is the E-500, and a file of that model needs no fitting.
    if (FileModel == kRolandE500Model) return;
    if (drum) {
        variation = 0;
        // The selector is chosen from the file's kit number, so this must come before the
        // renumbering below: kit 26 gets selector 64 and then becomes 25. Done the other way
        // round, it would get 0.
        selector = program < 16 || program == 26 || program == 40 ? 64 : 0;
        if (program == 26) program = 25;
        if (program == 51) program = 116;
        // Tells LoadRolandTrack to add 32640 to the program when it puts the sound into the track
        // header.
        kitSound = true;
        return;
    }
    // The program byte can exceed 127, and its upper part becomes the variation: 200 turns into
    // program 72 with variation 1. The list is then asked for that variation first and for
    // variation 0 next.
    variation = program / 128;
    program %= 128;
    if (program > 114 || program == 113) return;
    const std::int32_t base = program + 32768 * selector;
    if (FindRolandSoundIndex(base + 128 * variation) >= 0) return;
    variation = 0;
    if (FindRolandSoundIndex(base) >= 0) return;
    if (selector == 0) {
        // With selector 0 the lowest variation that the list offers for this program is taken. The
        // bound lets v run to 64 for program 0 and to 63 for the others. If none is found,
        // variation 0 remains.
        for (int v = 1; 128 * (v + 1) + program <= 8320; ++v) {
            if (FindRolandSoundIndex(base + 128 * v) >= 0) {
                variation = v;
                return;
            }
        }
    }
    variation = 0;
}

// Repeats the body of a short main-part track (events from the first note, modulation,
// bend or end on) up to the part length P; both lengths in Roland ticks, times in the list
// already in style ticks. Returns the new event count.
std::int32_t RepeatTrack(EventList& list, std::int32_t n, std::int32_t L, std::int32_t P) {
    if (L <= 0 || n <= 0) return n;
    // This is P / L rounded up, enough copies to reach the end of the part. With L = 480 and P =
    // 1920 it gives 4: copies start at style ticks 768, 1536 and 2304, and the fourth would start
    // at the limit of 3072, where the loop returns.
    const std::int32_t R = (P - 1) / L + 1;
    std::int32_t S = 0;
    // The events before the body, such as program changes and volume, set the track up once and
    // are left out of the copies.
    while (S < n) {
        const MidiEvent& e = list[static_cast<std::size_t>(S)];
        const int type = e.Status >> 4;
        if (type == 9 || type == 14 || (type == 11 && e.Data1 == 1) || IsEndMarker(e)) break;
        ++S;
    }
    const std::int32_t B = n - S;
    const double limit = P * 1.6;
    std::int32_t out = n;
    for (std::int32_t k = 1; k <= R; ++k) {
        for (std::int32_t j = 0; j < B; ++j) {
            // Taken by value, because the resize below may move the list and would leave a
            // reference dangling.
            MidiEvent e = list[static_cast<std::size_t>(S + j)];
            // The shift is worked out from k each time and not added up from copy to copy, so
            // rounding errors do not grow along the part.
            const double t = RoundHalfEven(e.Time + L * 1.6 * k);
            // The events are in time order, so the first one at or past the part's end means that
            // the rest of this copy and all later copies lie outside too.
            if (t >= limit) return out;
            // One entry stays free for the end marker that the caller adds.
            if (static_cast<std::size_t>(out) + 1 >= kRolandMaxListEntries) {
                LogError("Roland track repeated to more than " + std::to_string(kRolandMaxListEntries) + " events in " +
                         CurrentFileName);
                return out;
            }
            e.Time = static_cast<std::int32_t>(t);
            if (list.size() <= static_cast<std::size_t>(out)) list.resize(static_cast<std::size_t>(out) + 1);
            list[static_cast<std::size_t>(out++)] = e;
        }
    }
    return out;
}

// Fits part p of another model's style to the E-600/500/300.
void FitPartToE500(std::uint8_t p, std::span<const std::uint8_t> work) {
    const std::uint8_t type = p / 2;
    const std::uint8_t level = p % 2;
    for (std::uint8_t c = 1; c <= 2; ++c) {
        // Track 0 of the second or third chord group replaces that of the first group when it
        // exists and is longer.
        if (GetRolandTrackPointer(work, type, level, 0, c) != -1 &&
            GetRolandTrackLength(work, type, level, 0, c) > GetRolandTrackLength(work, type, level, 0, 0))
            CopyRolandTrack(p, static_cast<std::uint8_t>(8 * c), p, 0);
    }
    for (std::uint8_t c = 0; c < 3; ++c) {
        const std::uint8_t base = static_cast<std::uint8_t>(8 * c);
        // The second level of a pair hands its first two tracks in each chord group to the first
        // level. That part has been loaded already, because the load goes through the parts in
        // rising order and calls this after each one.
        if (p % 2 == 1) {
            CopyRolandTrack(p, base, static_cast<std::uint8_t>(p - 1), base);
            CopyRolandTrack(p, static_cast<std::uint8_t>(base + 1), static_cast<std::uint8_t>(p - 1),
                            static_cast<std::uint8_t>(base + 1));
        }
        // Closes the gaps among tracks 2 to 7: an empty track swaps places with the next one in
        // use. If only tracks 3 and 6 hold events, they end up as tracks 2 and 3.
        for (std::uint8_t t = 2; t <= 7; ++t) {
            if (!TrackIsEmpty(StyleData, p, static_cast<std::uint8_t>(base + t))) continue;
            for (std::uint8_t t2 = static_cast<std::uint8_t>(t + 1); t2 <= 7; ++t2) {
                if (!TrackIsEmpty(StyleData, p, static_cast<std::uint8_t>(base + t2))) {
                    CopyRolandTrack(p, static_cast<std::uint8_t>(base + t), p, static_cast<std::uint8_t>(base + t2), false,
                                    true);
                    break;
                }
            }
        }
        // The first level keeps tracks 0 to 3 and the second 0 to 5; the rest are emptied. This
        // has to follow the closing of the gaps, which moves tracks from the upper places into the
        // ones that are kept.
        for (std::uint8_t t = p % 2 == 0 ? 4 : 6; t <= 7; ++t)
            CopyRolandTrack(p, static_cast<std::uint8_t>(base + t), p, static_cast<std::uint8_t>(base + t), true);
    }
}

// Finds the country and genre for the style name already stored in the slot. Without a readable
// database both texts stay empty, as LoadRolandImage left them; with one that does not list the
// style they become "undefine".
void LookUpDatabase(const std::string& path) {
    const std::string folder = FolderAbove(path);
    const std::string database = FindFileNoCase(folder, "STLDATAB.DAT");
    if (database.empty()) return;
    const std::int32_t size = LoadFileToMemory(database);
    if (size <= 0) return;
    const std::size_t slot = std::min<std::size_t>(CurrentStyleSlot, 2);
    std::string country;
    std::string genre;
    const std::string name = slot < StyleSlotNames.size() ? StyleSlotNames[slot] : std::string();
    const std::span<const std::uint8_t> image(FileBuffer.data(), std::min<std::size_t>(FileBuffer.size(), size));
    StyleSlotCountries[slot] = "undefine";
    StyleSlotGenres[slot] = "undefine";
    if (LookUpRolandStyleRecord(image, name, country, genre)) {
        StyleSlotCountries[slot] = country;
        StyleSlotGenres[slot] = genre;
    }
}

}  // namespace

// Hands out a copy with one zero byte added. Changes to it count only once they are given back
// through StoreRolandKeptHeader, so each change is a read, an edit and a store.
std::vector<std::uint8_t> RolandKeptHeader() {
    EnsureKeptHeader();
    std::vector<std::uint8_t> header(kRolandHeaderBytes + 1, 0);
    // A slot's bytes lie together in the table.
    std::copy_n(&ComposerParaTable.At(KeptSlot(), 0), kRolandHeaderBytes, header.begin());
    return header;
}

// A shorter header is filled up with zeros so that nothing of the previous style is left in the
// row. The extra byte that RolandKeptHeader adds is not written back.
void StoreRolandKeptHeader(const std::vector<std::uint8_t>& header) {
    EnsureKeptHeader();
    std::uint8_t* row = &ComposerParaTable.At(KeptSlot(), 0);
    const std::size_t n = std::min(header.size(), kRolandHeaderBytes);
    std::copy_n(header.begin(), n, row);
    std::fill(row + n, row + kRolandHeaderBytes, 0);
}

// The twelve parts are six types with two levels each: elsewhere part / 2 gives the type and part
// % 2 the level. The counts must agree with the lengths of the four lists filled below them.
void SetRolandPartLayout(std::uint8_t model) {
    DestinationPartCount = 12;
    PartRoleCounts = {4, 2, 4, 2};
    FillRoles(MainParts, {2, 3, 4, 5});
    FillRoles(IntroParts, {0, 1});
    FillRoles(FillParts, {6, 7, 8, 9});
    FillRoles(EndingParts, {10, 11});
    StyleNameLength = model >= kRolandG1000Model ? 16 : 8;
    StyleNameRow = 2;
}

// Gives the destination its ROM sound list and an empty style of 3 chord groups with 8 tracks. Dim
// takes the highest index, so 23 covers slots 0 to 23. A template load runs this first, because
// fitting the sounds needs the list.
void PrepareRolandDestination() {
    LoadRolandRomSoundList(AppPath + "/init_rol");
    constexpr std::array<std::uint8_t, 8> kChannels = {9, 1, 0, 2, 4, 6, 7, 8};
    for (std::size_t i = 0; i < kChannels.size(); ++i) TrackRoleChannels[16 + i] = kChannels[i];
    ComposerParaTable.Resize(3, static_cast<int>(kRolandHeaderBytes) + 1);
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(23, 23);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    LongFileNames = kFalse;
}

// Settles which file to load and leaves the reading to LoadRolandStyleFile, or to LoadRolandImage
// when the template is built in memory. Template and reference loads set SourceModel to the
// destination's model and leave it so; LoadedModel keeps the model chosen before that.
std::int16_t LoadRolandStyle() {
    if (TemplateLoad != 0) PrepareRolandDestination();
    SetRolandPartLayout(DestinationModel);
    LoadedModel = SourceModel;
    // Another source model puts the part assignment back to part i on part i. Loading again from
    // the same model keeps the assignment as it stands.
    if (PreviousLoadedModel != SourceModel) {
        for (std::size_t i = 0; i < 12 && i < PartAssignment.size(); ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string extension = SourceModel >= kRolandG1000Model ? ".STH" : ".STL";
    std::string path;
    if (TemplateLoad != 0) {
        SourceModel = DestinationModel;
        path = FindFileNoCase(AppPath + "/init_rol", "INIT" + extension);
        if (path.empty()) {
            // No template file: our own writer gives the same empty style.
            LogError("Roland template INIT" + extension + " not found; the built-in empty style is used");
            const std::vector<std::uint8_t> image = BuildEmptyRolandTemplate(DestinationModel);
            SetRolandPartLayout(DestinationModel);
            // This way goes past LoadRolandStyleFile, so the load does not set CurrentFileName,
            // LastLoadedFile or LoadedFileType.
            return LoadRolandImage(image, AppPath + "/init_rol/INIT" + extension);
        }
    } else if (ReferenceLoad) {
        SourceModel = DestinationModel;
        path = ReferenceFileToLoad;
    } else {
        if (DestinationModel == SourceModel) ShowStatus(190);
        std::string title = GetStatusText(CurrentPage);
        std::string start = LoadDialogStart("*" + extension);
        path = SelectFile(start, extension, title);
        // The chosen file may have another extension than the one proposed, such as an STL file
        // for a G-1000, so LoadedFileType is taken from the file. Blanks fill a short extension up
        // to four characters.
        extension = UpperAscii(GetExtension(path));
        extension.resize(4, ' ');
    }
    // Ends the load without a message when there is no path or it names no regular file.
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    const std::int16_t loaded = LoadRolandStyleFile(path);
    if (loaded != 0) LoadedFileType = extension.substr(0, 4);
    return loaded;
}

// Reads the file and passes its bytes to LoadRolandImage. CurrentFileName is set before the
// reading because the log lines written during the load name the file by it; a load that fails
// gets the earlier names back.
std::int16_t LoadRolandStyleFile(const std::string& path) {
    if (!PathIsUsable(path)) return kFalse;
    SetMousePointer(11);
    // A refused file does not become the file the style in memory is saved to.
    const std::string keptFileName = CurrentFileName;
    const std::string keptLastLoaded = LastLoadedFile;
    CurrentFileName = UpperFileName(path);
    const std::int32_t size = LoadFileToMemory(path);
    // A failed read has shown its own message; an empty file is told as such.
    if (size <= 0) {
        // LastLoadedFile has not been changed at this point, so one name is enough to restore.
        CurrentFileName = keptFileName;
        TellIfFileIsEmpty(path);
        SetMousePointer(0);
        return kFalse;
    }
    FileSize = size;
    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    // The load works on its own copy of the bytes, since LookUpDatabase later reads the style
    // database into FileBuffer.
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), std::max(size, 0)));
    const std::int16_t loaded = LoadRolandImage(image, path);
    if (loaded == 0) {
        CurrentFileName = keptFileName;
        LastLoadedFile = keptLastLoaded;
    }
    return loaded;
}

// Checks the image, then stores its header and turns its 12 parts of 24 tracks into style tracks.
// The checks on format, length and track ends come before the style in memory is touched; after
// them, only a track that cannot be stored ends the load early.
std::int16_t LoadRolandImage(std::span<const std::uint8_t> image, const std::string& path) {
    const RolandSoundListHeld soundList;   // the file's sounds are fitted to one unchanged list
    unknownCodeLinesLeft = kUnknownCodeLines;
    const std::size_t slot = std::min<std::size_t>(CurrentStyleSlot, 2);
    StyleSlotCountries[slot].clear();
    StyleSlotGenres[slot].clear();
    const std::uint8_t entryModel = SourceModel;
    // Each return below goes through this, because SourceModel may be changed for the time of the
    // load and the pointer and status line have to be reset on success and failure alike.
    const auto finish = [entryModel](std::int16_t result) {
        SourceModel = entryModel;
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    bool lookUp = false;
    // With the G-1000 or VA chosen, an STL file is read as a G-800 style. Other files of these
    // models get their country and genre looked up if they lie in a folder named STYLE.
    if ((SourceModel == kRolandG1000Model || SourceModel == kRolandVaModel) && EndsWithStl(path)) {
        SourceModel = kRolandG800Model;
    } else if (SourceModel >= kRolandG1000Model) {
        lookUp = UpperAscii(HoldingFolderName(path)) == "STYLE";
    }
    FileModel = DetectFileFormat(image);
    // A file detected as G-1000 counts as VA when the VA was chosen; without this the comparison
    // below would refuse it.
    if (FileModel == kRolandG1000Model && SourceModel == kRolandVaModel) FileModel = kRolandVaModel;
    if (TemplateLoad == 0 && FileModel != SourceModel) {
        TellNotOfTheChosenModel(path, ModelName(FileModel));
        return finish(kFalse);
    }
    if (!IsRolandModel(FileModel)) {
        LogError("Roland load " + path + ": not a Roland style file");
        TellNotOfTheChosenModel(path, ModelName(FileModel));
        return finish(kFalse);
    }
    // A file cut short is refused before anything of it is taken.
    if (RolandImageIsCutShort(image, FileModel)) {
        LogError("Roland load " + path + ": cut short, a table or track reaches past its " + std::to_string(image.size()) + " bytes");
        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(path), 0);
        return finish(kFalse);
    }
    // A file shorter than the kept header reads as if zero bytes followed it.
    std::vector<std::uint8_t> work(image.begin(), image.end());
    if (work.size() < kRolandHeaderBytes + 1) work.resize(kRolandHeaderBytes + 1, 0);
    // Must come before the name, tempo and tables are read, so that the offsets used below and in
    // the kept header are the same for both kinds of file.
    if (FileModel >= kRolandG1000Model) MapRolandSthToStl(work);
    // A pointer that leads to no whole track is refused before anything of the file is taken.
    if (const std::int64_t entry = RolandTrackWithoutEnd(work, FileModel); entry >= 0) {
        LogError("Roland load " + path + ": the track of pointer entry " + std::to_string(entry) +
                 " lies before the data area or has no end within its block");
        TellFileRefused(path, std::string(), FileFault::NotThisModel, ModelName(FileModel));
        return finish(kFalse);
    }
    // Zero bytes after a short name read as blanks.
    StyleName.assign(StyleNameLength, ' ');
    for (std::size_t i = 0; i < StyleNameLength; ++i)
        if (work[2 + i] != 0) StyleName[i] = static_cast<char>(work[2 + i]);
    ShowStatus(132);
    SetMousePointer(11);
    StoreRolandKeptHeader(std::vector<std::uint8_t>(work.begin(), work.begin() + kRolandHeaderBytes));
    // This is a view of work and not a copy: a length written into work below is seen through it
    // at once. It also means that work must not be resized from here on.
    const std::span<const std::uint8_t> table(work);

    if (StyleHeaders.LastPart() < 23 || StyleHeaders.LastSlot() < 23 || ChordGroups != 3 || TracksPerChord != 8) {
        ChordGroups = 3;
        TracksPerChord = 8;
        StyleHeaders.Dim(23, 23);
        ClearStyleData();
    }
    const bool fitE500 = DestinationModel == kRolandE500Model && FileModel != kRolandE500Model;
    static EventList list(kRolandMaxListEntries);   // reused by every load, never cleared
    for (std::uint8_t p = 0; p < 12; ++p) {
        const std::uint8_t type = p / 2;
        const std::uint8_t level = p % 2;
        DestinationTempo = TempoOf(work[20] * 256 + work[21]);
        // The signature and BarTicks have to be set before the part length is asked for, because
        // GetRolandPartLength rounds up to whole bars of BarTicks.
        DestinationTimeSignature = SignatureOf(GetRolandPartMeasure(table, type, level), DestinationTimeSignature);
        BarTicks = SafeBarTicks(DestinationTimeSignature);
        // GetRolandPartLength takes its part by reference and reduces it, so it gets a copy and
        // not the loop counter.
        std::uint8_t q = p;
        std::int32_t P = StyleToRolandTicks(GetRolandPartLength(q, table));
        if (fitE500) {
            std::uint8_t other = static_cast<std::uint8_t>(p % 2 == 0 ? p + 1 : p - 1);
            // Both levels of a pair get the longer of their two lengths, since FitPartToE500 moves
            // tracks from one to the other.
            P = std::max(P, StyleToRolandTicks(GetRolandPartLength(other, table)));
        }
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (std::uint8_t t = 0; t < 8; ++t) {
                const std::uint8_t s = static_cast<std::uint8_t>(8 * c + t);
                TrackHeader& header = StyleHeaders(p, s);
                InitTrackHeader(header);
                // With P = 1920 the header gets 3072 style ticks, which is 4 bars when BarTicks is
                // 768.
                header.LengthTicks = RolandToStyleTicks(P);
                header.LengthBars = static_cast<std::int16_t>(header.LengthTicks / BarTicks);
                const std::int32_t pointer = GetRolandTrackPointer(table, type, level, t, c);
                std::int32_t n = 0;
                // Both -1 and 0 stand for a track that is not there.
                if (pointer != -1 && pointer != 0) {
                    std::int32_t lengthAt = 0;
                    const std::int32_t L = GetRolandTrackLength(table, type, level, t, c, &lengthAt);
                    n = LoadRolandTrack(table, pointer, list, L, p, c, t);
                    // Parts 2 to 5 are the main parts. A track whose length differs from the
                    // part's is repeated, and the new length goes into work and into the kept
                    // header; otherwise the header would still give the short length for a track
                    // that now fills the part.
                    if (n > 0 && p >= 2 && p <= 5 && L != P) {
                        n = RepeatTrack(list, n, L, P);
                        PutU16BE(work, static_cast<std::size_t>(lengthAt), P);
                        std::vector<std::uint8_t> kept = RolandKeptHeader();
                        PutU16BE(kept, static_cast<std::size_t>(lengthAt), P);
                        StoreRolandKeptHeader(kept);
                    }
                }
                if (n > 0) {
                    // The marker goes to entry n, behind the last event, so n + 1 entries are
                    // stored. LoadRolandTrack and RepeatTrack leave that entry free.
                    SetEndMarker(list, n, s);
                    if (!PutStyleTrack(list, n + 1, p, c, t)) return finish(kFalse);
                } else {
                    // A track without a single note also comes here, even if it holds controllers
                    // or program changes, because LoadRolandTrack reports 0 for it.
                    ClearStyleTrack(p, s);
                }
            }
        }
        if (fitE500) FitPartToE500(p, table);
    }

    if (!ReferenceLoad) Host().feedback->Beep();
    if (StyleSlotNames.size() <= slot) StyleSlotNames.resize(slot + 1);
    StyleSlotNames[slot] = StyleName;
    DestinationStyleName = TrimBlanks(StyleName);
    // Put back before the folder is saved, so that an STL file read as G-800 is remembered under
    // the model that was chosen.
    SourceModel = entryModel;
    if (TemplateLoad == 0 && !ReferenceLoad && SourceModel < ModelPaths.size()) {
        ModelPaths[SourceModel] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(SourceModel), ModelPaths[SourceModel]);
    }
    ResetCurrentDir(path);
    ShowStyleInfo();
    // Comes after the slot name has been stored, because the database is searched by that name.
    if (lookUp) LookUpDatabase(path);
    return finish(kTrue);
}

// Takes the longest track of the part and rounds it up to whole bars, in style ticks. With bars of
// 768, a length of 480 gives 767 / 768 + 1 = 1 bar, and 500 gives 799 / 768 + 1 = 2 bars. A part
// without tracks still gets one bar. The part number is reduced to 0 to 11 in the caller's
// variable.
std::int32_t GetRolandPartLength(std::uint8_t& part, std::span<const std::uint8_t> image) {
    part %= 12;
    const std::uint8_t type = part / 2;
    const std::uint8_t level = part % 2;
    std::int32_t M = 0;
    for (std::uint8_t c = 0; c < 3; ++c)
        for (std::uint8_t t = 0; t < 8; ++t)
            if (GetRolandTrackPointer(image, type, level, t, c) != -1)
                M = std::max(M, GetRolandTrackLength(image, type, level, t, c));
    const std::int32_t bar = BarTicks > 0 ? BarTicks : 768;
    const std::int32_t ticks = static_cast<std::int32_t>(RoundHalfEven(M * 1.6 - 1));
    return (ticks / bar + 1) * bar;
}

// Turns one track of six-byte events into the list and fills the sound and controller values of
// its header. Byte 1 of an event is its code, or the key of a note. Times stay in Roland ticks
// until the last loop. Returns the number of events without an end marker, or 0 if there is no
// note.
std::int32_t LoadRolandTrack(std::span<const std::uint8_t> image, std::int32_t pointer, EventList& list,
                             std::int32_t length, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    if (list.size() < kRolandMaxListEntries) list.resize(kRolandMaxListEntries);
    TrackHeader& header = StyleHeaders(part, chordGroup * 8 + track);
    const bool drum = track == 0;
    Kit fileKit;
    Kit currentKit;
    std::vector<bool> kitSounds;   // per event of the list: a program change fitted as a kit
    bool firstVolume = true, firstPan = true, firstExpression = true, firstReverb = true, firstChorus = true;
    bool noteSeen = false;
    std::int32_t n = 0;
    std::int64_t T = 0;
    const std::size_t size = image.size();
    std::size_t pos = static_cast<std::size_t>(std::max(pointer, 0));
    const std::size_t lastEntry = kRolandMaxListEntries - 1;   // room for the end marker
    std::vector<std::int32_t> tied;   // resolved when the first tied note comes
    // Does not check for room itself: the loop condition keeps one entry free, and each file event
    // adds at most one. The entry is reset as a whole because the list still holds events of
    // earlier tracks.
    auto append = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int16_t low, std::int16_t high) {
        MidiEvent& e = list[static_cast<std::size_t>(n++)];
        e = MidiEvent{};
        e.Time = static_cast<std::int32_t>(T);
        e.Status = status;
        e.Data1 = d1;
        e.Data2 = d2;
        e.LengthLow = low;
        e.LengthHigh = high;
    };
    // An event exactly at the track's length is still taken. Reading also stops when fewer than
    // six bytes remain, when the list is full, or at code 143.
    while (T <= length && pos + 6 <= size && static_cast<std::size_t>(n) < lastEntry) {
        const std::uint8_t* b = image.data() + pos;
        const std::uint8_t code = b[1];
        if (code <= 127) {
            // A third byte with its top bit set makes no note, but the time of the event still
            // counts.
            if ((b[3] & 0x80) == 0) {
                std::int32_t noteLength = b[5];
                // A length of 255 marks a tied note, whose full length is found by following the
                // ties. The result is indexed by the event's place in the track, six bytes per
                // event; without a resolved length, 255 stays.
                if (b[5] == 255) {
                    if (tied.empty()) tied = ResolveRolandTiedNotes(image, static_cast<std::size_t>(pointer));
                    const std::size_t j = (pos - static_cast<std::size_t>(pointer)) / 6;
                    noteLength = j < tied.size() && tied[j] >= 0 ? tied[j] : 255;
                }
                std::uint8_t key = code;
                // Keys are mapped only if the fitting has changed the kit, as the same key may be
                // another drum in the new one.
                if (drum && fileKit.program >= 0 &&
                    (currentKit.program != fileKit.program || currentKit.selector != fileKit.selector)) {
                    std::uint8_t kit = static_cast<std::uint8_t>(fileKit.program);
                    std::uint8_t selector = static_cast<std::uint8_t>(fileKit.selector);
                    key = MapRolandDrumNote(kit, selector, key);
                }
                // The length is split at 16384: 20000 is stored as low 3616 and high 1.
                append(0x90, key, b[3], static_cast<std::int16_t>(noteLength % 16384),
                       static_cast<std::int16_t>(noteLength / 16384));
                noteSeen = true;
            }
        } else if (code == 128 || code == 136) {
        } else if (code == 143) {
            break;
        } else if (code == 229) {
            int program = b[4];
            int variation = b[5];
            int selector = b[3];
            // The kit has to be noted before FitProgram changes the values, or the comparison at
            // the notes would find no difference.
            if (drum) fileKit = {program, selector};
            bool kitSound = false;
            FitProgram(drum, program, variation, selector, fileKit, kitSound);
            if (drum) currentKit = {program, selector};
            if (kitSounds.size() <= static_cast<std::size_t>(n)) kitSounds.resize(static_cast<std::size_t>(n) + 1, false);
            // Marks the entry that the next append fills, so it must stand before it: append
            // raises n.
            kitSounds[static_cast<std::size_t>(n)] = kitSound;
            append(0xC0, static_cast<std::uint8_t>(program % 128), static_cast<std::uint8_t>(variation % 128),
                   static_cast<std::int16_t>(selector), 0);
        } else if (code == 230) {
            // Controller 11 of the initial block (byte 3 = 255) is the track's volume in the
            // header; in the track it is expression. The keyboard plays both as the track's
            // expression, the track's own replacing the initial block's: so does the track.
            const std::uint8_t number = b[3] == 255 && b[4] == 11 ? 7 : b[4];
            append(0xB0, b[4] & 0x7F, b[5] & 0x7F, 0, 0);
            const std::int16_t value = b[5] & 0x7F;
            // The header holds what the track starts with: the initial block or tick 0.
            const bool start = b[3] == 255 || T == 0;
            // The first value of each controller wins, and later than the start the 0 leads to the
            // default branch, which leaves the header alone. An initial block with controller 11
            // at 100 sets the volume to 100; a controller 11 of 80 at tick 0 then sets the
            // expression to 80.
            switch (start ? number : 0) {
                case 7: if (firstVolume) header.Volume = value; firstVolume = false; break;
                case 10: if (firstPan) header.Pan = value; firstPan = false; break;
                case 11: if (firstExpression) header.Expression = value; firstExpression = false; break;
                case 91: if (firstReverb) header.Reverb = value; firstReverb = false; break;
                case 93: if (firstChorus) header.Chorus = value; firstChorus = false; break;
                default: break;
            }
        } else if (code == 235) {
            append(0xE0, b[4] & 0x7F, b[5] & 0x7F, 0, 0);
        } else if (code == 234) {
            append(0xAA, b[4] & 0x7F, b[5] & 0x7F, b[3], 0);
        } else if (unknownCodeLinesLeft > 0) {
            // The unknown event is left out of the list, but its time is still added below, so the
            // events after it keep their places.
            --unknownCodeLinesLeft;
            LogError("Neuer Event gefunden an Pos. " + std::to_string(pos) + " in File: " + CurrentFileName);
        }
        // Byte 0 is the distance to the next event, which is why it is added after the event has
        // been stored with the present time.
        T += b[0];
        pos += 6;
    }
    if (!noteSeen) return 0;
    // The header holds the sound the track plays its first note with, program and bank of
    // one program change.
    if (const std::ptrdiff_t at = RolandProgramAtFirstNote(std::span<const MidiEvent>(list.data(), static_cast<std::size_t>(n)));
        at >= 0) {
        const MidiEvent& e = list[static_cast<std::size_t>(at)];
        const bool kit = static_cast<std::size_t>(at) < kitSounds.size() && kitSounds[static_cast<std::size_t>(at)];
        // A kit fitted for the E-500 is numbered from 32640 up, the same offset that FitProgram
        // adds to drum keys.
        header.Sound = kit ? 32640 + e.Data1 : e.Data1;
        header.BankSelectMsb = e.Data2;
        header.BankSelectLsb = e.LengthLow;
    }
    // The absolute times are converted, not the distances between events, so rounding does not add
    // up: tick 120 becomes 192 wherever it stands.
    for (std::int32_t i = 0; i < n; ++i) {
        MidiEvent& e = list[static_cast<std::size_t>(i)];
        e.Time = RolandToStyleTicks(static_cast<double>(e.Time));
        if ((e.Status & 0xF0) == 0x90) SetNoteLength(e, RolandToStyleTicks(NoteLength(e)));
    }
    return n;
}

// Copies a track, swaps two tracks, or empties the source, and enters the change in the header's
// length and size tables. Without clear or swap the source stays as it is. A part of 12 or more,
// or a slot of 24 or more, makes the call do nothing.
void CopyRolandTrack(std::uint8_t sourcePart, std::uint8_t sourceSlot, std::uint8_t destinationPart,
                     std::uint8_t destinationSlot, bool clear, bool swap) {
    if (sourcePart >= 12 || destinationPart >= 12 || sourceSlot >= 24 || destinationSlot >= 24) return;
    std::vector<std::uint8_t> work = RolandKeptHeader();
    const std::uint8_t st = sourcePart / 2, sl = sourcePart % 2, sc = sourceSlot / 8, sk = sourceSlot % 8;
    const std::uint8_t dt = destinationPart / 2, dl = destinationPart % 2, dc = destinationSlot / 8, dk = destinationSlot % 8;
    std::int32_t sAt = 0, dAt = 0;
    // Both values are read before either is written, as a swap would otherwise lose one. Each call
    // also sets sAt and dAt to the byte positions of the field it reads, so the writes must stay
    // behind their own pair of calls.
    const std::int32_t Ls = GetRolandTrackLength(work, st, sl, sk, sc, &sAt);
    const std::int32_t Ld = GetRolandTrackLength(work, dt, dl, dk, dc, &dAt);
    if (clear) PutU16BE(work, static_cast<std::size_t>(sAt), kRolandEmptyLength);
    if (swap) PutU16BE(work, static_cast<std::size_t>(sAt), Ld);
    PutU16BE(work, static_cast<std::size_t>(dAt), Ls);
    const std::int32_t Ss = GetRolandTrackSize(work, st, sl, sk, sc, &sAt);
    const std::int32_t Sd = GetRolandTrackSize(work, dt, dl, dk, dc, &dAt);
    if (clear) PutU16LE(work, static_cast<std::size_t>(sAt), 0);
    if (swap) PutU16LE(work, static_cast<std::size_t>(sAt), Sd);
    PutU16LE(work, static_cast<std::size_t>(dAt), Ss);
    // Called for the positions of the two pointer entries; the pointer values themselves are not
    // needed.
    GetRolandTrackPointer(work, st, sl, sk, sc, &sAt);
    GetRolandTrackPointer(work, dt, dl, dk, dc, &dAt);
    if (swap) {
        SwapStyleTracks(sourcePart, sourceSlot, destinationPart, destinationSlot);
        for (std::size_t k = 0; k < 4; ++k)
            std::swap(work[static_cast<std::size_t>(sAt) + k], work[static_cast<std::size_t>(dAt) + k]);
    } else if (!clear) {
        CopyStyleTrack(sourcePart, sc, sk, destinationPart, dc, dk);
    }
    if (clear) {
        ClearStyleTrack(sourcePart, sourceSlot);
        // Reads back as -1, which the load takes as no track.
        PutU32LE(work, static_cast<std::size_t>(sAt), 0xFFFFFFFFu);
    }
    // All changes above were made to a copy, so they reach the kept header only here.
    StoreRolandKeptHeader(work);
}

// Copies the measure word unchanged, so numerator and denominator move together. The second call
// serves to find where the destination's word lies. Parts of 12 or more are ignored.
void CopyRolandPartMeasure(std::uint8_t sourcePart, std::uint8_t destinationPart) {
    if (sourcePart >= 12 || destinationPart >= 12) return;
    std::vector<std::uint8_t> work = RolandKeptHeader();
    const std::int32_t measure = GetRolandPartMeasure(work, sourcePart / 2, sourcePart % 2);
    std::int32_t at = 0;
    GetRolandPartMeasure(work, destinationPart / 2, destinationPart % 2, &at);
    PutU16LE(work, static_cast<std::size_t>(at), measure);
    StoreRolandKeptHeader(work);
}

// The database has 57 bytes before its first record, and each record takes 108. Country and genre
// are written only when a record matches, so the caller sets its defaults beforehand.
bool LookUpRolandStyleRecord(std::span<const std::uint8_t> database, const std::string& styleName,
                             std::string& country, std::string& genre) {
    if (database.size() < 57) return false;
    const std::int32_t count = static_cast<std::int16_t>(database[6] << 8 | database[7]);
    // The count in the file is limited to the whole records that are there: with 273 bytes and a
    // count of 5, two are searched. A negative count searches none.
    const std::size_t records = std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count), (database.size() - 57) / 108);
    const std::string name = TrimBlanks(styleName);
    // With at most 12 characters the comparison from byte 88 ends before byte 100, inside the
    // record.
    if (name.size() > 12) return false;
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* rec = database.data() + 57 + 108 * r;
        // Compares as many bytes as the trimmed name has, with case counting, and takes the first
        // record that agrees.
        if (!std::equal(name.begin(), name.end(), rec + 88, [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            continue;
        country = TrimBlanks(std::string(reinterpret_cast<const char*>(rec + 25), 8));
        genre = TrimBlanks(std::string(reinterpret_cast<const char*>(rec + 50), 8));
        return true;
    }
    return false;
}

// Lets other code use the fitting of the load for a single sound, changing the three values in
// place. Nothing happens for the E-500 as destination. The kit results are dropped, so drum keys
// are not mapped here.
void FitRolandSoundToList(bool drum, int& program, int& variation, int& selector) {
    if (DestinationModel == kRolandE500Model) return;
    // As a program change of a file of the destination model itself is fitted when it loads.
    const std::uint8_t fileModel = FileModel;
    // FitProgram reads FileModel from the program state, so it is changed for the one call and put
    // back straight after. With equal models, the rules for E-500 files do not apply.
    FileModel = DestinationModel;
    Kit kit;
    bool kitSound = false;
    FitProgram(drum, program, variation, selector, kit, kitSound);
    FileModel = fileModel;
}

}  // namespace qv
