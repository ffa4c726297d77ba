// Reading a Roland style as a conversion source: the twelve parts into the import buffer in
// the file's own sound numbering, times in 192 ticks per quarter.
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
#include "convert/part_names.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {



// The error_code overload makes a path that cannot be looked up count as no file instead of
// throwing. An empty path is caught first, because back() needs at least one character.
bool PathIsUsable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// Only the part after the last slash changes, so "/a/b.stl" becomes "/a/B.STL" and the folders
// keep their case.
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

// One buffer serves every track of every part. It still holds the previous track's events when
// handed out, so only the entries counted by DecodeRolandTrack are valid.
EventList& DecodeList() {
    static EventList list;
    if (list.size() < kRolandMaxListEntries) list.resize(kRolandMaxListEntries);
    return list;
}

}  // namespace

// Walks six-byte events: byte 0 is the time to the next event, byte 1 a note number below 128 or
// an event code. Returns the number of entries written and sets no end marker; the caller puts
// that at the returned index. partLength and the running time are in file ticks, while the times
// in the list are 1.6 times larger.
std::int32_t DecodeRolandTrack(std::span<const std::uint8_t> image, std::int32_t pointer, EventList& list,
                               std::int32_t partLength, std::int32_t size, std::uint8_t partType) {
    if (list.size() < kRolandMaxListEntries) list.resize(kRolandMaxListEntries);
    const std::int64_t L = partLength;
    std::int64_t t = 0;
    std::int64_t consumed = 0;
    std::int32_t n = 0;
    bool noteSeen = false;
    std::int64_t E = 0;
    std::int32_t Ep = 0;
    std::size_t pos = static_cast<std::size_t>(std::max(pointer, 0));
    const std::size_t end = image.size();
    const std::size_t cap = kRolandMaxListEntries - 1;   // room for the end marker
    std::vector<std::int32_t> tied;   // resolved when the first tied note comes
    auto append = [&](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int32_t length,
                      std::int16_t high) {
        MidiEvent& e = list[static_cast<std::size_t>(n++)];
        e = MidiEvent{};
        e.Time = time;
        e.Status = status;
        e.Data1 = d1;
        e.Data2 = d2;
        if (status == 0x90) SetNoteLength(e, length);
        else e.LengthHigh = high;
    };
    // The test is t <= L, not t < L, so that an end event lying exactly on the part's end is still
    // read. The check on pos keeps all six bytes inside the image.
    while (t <= L && consumed < size && pos + 6 <= end && static_cast<std::size_t>(n) < cap) {
        const std::uint8_t* b = image.data() + pos;
        // Scaling the running total keeps rounding errors from adding up: three steps of 1 tick
        // land on 2, 3 and 5, where adding a rounded 2 each time would reach 6.
        const std::int32_t time = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(t) * 1.6));
        const std::uint8_t code = b[1];
        if (code <= 127) {
            // A note with the top bit of byte 3 set adds no entry, but its delta time still counts
            // at the end of the loop.
            if ((b[3] & 0x80) == 0) {
                std::int32_t length = 0;
                if (b[5] != 255) {
                    length = static_cast<std::int32_t>(RoundHalfEven(b[5] * 1.6));
                } else {
                    // The table has one entry per six-byte event, counted from the track's start,
                    // hence the division by 6 for j. A missing or negative entry falls back to
                    // 408, which is 255 * 1.6.
                    if (tied.empty()) tied = ResolveRolandTiedNotes(image, static_cast<std::size_t>(std::max(pointer, 0)));
                    const std::size_t j = (pos - static_cast<std::size_t>(std::max(pointer, 0))) / 6;
                    length = j < tied.size() && tied[j] >= 0 ? static_cast<std::int32_t>(RoundHalfEven(tied[j] * 1.6)) : 408;
                }
                append(time, 0x90, code, b[3], length, 0);
                noteSeen = true;
            }
        } else if (code == 143) {
            // The end is kept in both units: E in file ticks decides how often the track fits into
            // the part, Ep in list ticks shifts the copies.
            E = t;
            Ep = time;
            break;
        } else if (code == 229) {
            append(time, 0xC0, b[4], b[5], 0, b[3]);
        } else if (code == 230) {
            // Controller 11 of the initial block (byte 3 = 255) is the track's volume.
            append(time, 0xB0, b[3] == 255 && b[4] == 11 ? 7 : b[4], b[5], 0, 0);
        } else if (code == 235) {
            append(time, 0xE0, b[4], b[5], 0, 0);
        }
        // Codes that no branch handles still move the time on, so the events after them keep their
        // place.
        t += b[0];
        consumed += 6;
        pos += 6;
    }
    // Repetition of a track shorter than its part. A track whose end lies at time 0, or that
    // has no end event, has no length to repeat.
    if (t < L && noteSeen && E > 0 && Ep > 0) {
        const bool whole = L % E == 0;
        // Part types 0 and 5 are repeated only if the track fits a whole number of times;
        // otherwise they stay as they are. Type 0 shows a message about it, once while the flag
        // stays set.
        if (!whole && (partType == 0 || partType == 5)) {
            if (partType == 0 && !RolandIntroWarningShown) {
                RolandIntroWarningShown = true;
                ShowMessage(1, MessageTexts[49], 0, MessageArg(MessageTexts[100]));
            }
        } else {
            // B fixes the original entry count, so the copies are not copied again. With E = 480,
            // Ep = 768 and L = 1920, three passes add copies shifted by 768, 1536 and 2304.
            const std::int32_t B = n;
            for (std::int64_t k = 1; t < L; ++k) {
                for (std::int32_t j = 0; j < B && static_cast<std::size_t>(n) < cap; ++j) {
                    MidiEvent e = list[static_cast<std::size_t>(j)];
                    e.Time = static_cast<std::int32_t>(std::min<std::int64_t>(e.Time + k * Ep, 0x7FFFFFF0));
                    list[static_cast<std::size_t>(n++)] = e;
                }
                t += E;
            }
            // The last copy overran the part. With E = 720 and L = 1920 the copies reach 2160, so
            // the list is cut at its first entry at or past 3072.
            if (t > L) {
                const double limit = static_cast<double>(L) * 1.6;
                for (std::int32_t i = 0; i < n; ++i) {
                    if (list[static_cast<std::size_t>(i)].Time >= limit) {
                        n = i;
                        break;
                    }
                }
            }
        }
    }
    return n;
}

// Works in two passes: the first finds one length for the whole part, the second decodes all 24
// tracks to that length. Part numbers hold type and level together, so part 7 is type 3, level 1.
std::int16_t ImportRolandPart(std::span<const std::uint8_t> image, std::uint8_t part) {
    const std::uint8_t type = part / 2;
    const std::uint8_t level = part % 2;
    const std::int32_t tempoWord = (image.size() > 21 ? image[20] * 256 + image[21] : 0);
    if (tempoWord == 0) {
        LogError("Roland import " + CurrentFileName + ": tempo word 0");
        return kFalse;
    }
    // The word at bytes 20 and 21 is the divisor, so 5000 gives a tempo of 100. A zero word has to
    // be refused before this division.
    SourceTempo = static_cast<std::int16_t>(std::min(500000 / tempoWord, 32767));
    const std::int32_t m = GetRolandPartMeasure(image, type, level);
    // The low byte is the numerator and the next one the power of two of the denominator: 0x0306
    // reads as 6/8.
    const int numerator = m & 0xFF;
    const int exponent = m >> 8 & 0xFF;
    if (exponent > 6 || (type < 5 && numerator == 0)) {
        LogError("Roland import " + CurrentFileName + ": part " + std::to_string(part) + " has no time signature");
        return kFalse;
    }
    // Type 5 keeps the numerator already in SourceTimeSignature, which is why it may have 0 there.
    // During a full import that is the one set by part 9, so the parts must be read in ascending
    // order.
    if (type < 5) {
        SourceTimeSignature.Numerator = static_cast<std::uint8_t>(numerator);
        SourceTimeSignature.BeatCount = static_cast<std::uint8_t>(numerator - 1);
    }
    SourceTimeSignature.Denominator = static_cast<std::uint8_t>(1 << exponent);
    std::int32_t L = 0;
    for (std::uint8_t c = 0; c < 3; ++c) {
        for (std::uint8_t t = 0; t < 8; ++t)
            if (GetRolandTrackPointer(image, type, level, t, c) != -1)
                L = std::max(L, GetRolandTrackLength(image, type, level, t, c));
        BarTicks = GetBarTicks(SourceTimeSignature);
        // The factor 0.625 is 1 / 1.6 and turns the bar back into file ticks, the unit of L: a bar
        // of 768 becomes 480.
        const std::int32_t R = static_cast<std::int32_t>(RoundHalfEven(BarTicks * 0.625));
        if (R <= 0) {
            LogError("Roland import " + CurrentFileName + ": part " + std::to_string(part) + " has a bar of 0 ticks");
            return kFalse;
        }
        // The whole-number division lets a part of 16 bars and a fraction through. With R = 480,
        // 8000 stays, while 8160 is cut to 7680.
        if (L / R > 16) L = 16 * R;
    }
    EventList& list = DecodeList();
    for (std::uint8_t c = 0; c < 3; ++c) {
        for (std::uint8_t t = 0; t < 8; ++t) {
            const std::uint8_t s = static_cast<std::uint8_t>(c * ImpTrackStride + t);
            if (!ImpHeaders.Contains(part, s)) return kFalse;
            ImpHeaders(part, s).LengthTicks = 0;
            ImpHeaders(part, s).LengthBars = 0;
            const std::int32_t pointer = GetRolandTrackPointer(image, type, level, t, c);
            std::int32_t n = 0;
            if (pointer != -1)
                n = DecodeRolandTrack(image, pointer, list, L, GetRolandTrackSize(image, type, level, t, c), type);
            // A track without a pointer has n = 0 and is stored as an end marker alone. The n + 1
            // below counts the marker.
            SetEndMarker(list, n, s);
            if (!PutImpTrack(list, n + 1, part, c, t)) return kFalse;
            TrackHeader& h = ImpHeaders(part, s);
            // Each track gets the part's length, even an empty one. An overhang of less than 16
            // ticks opens no new bar: with bars of 768, a length of 3072 gives 3056 / 768 + 1 = 4.
            h.LengthTicks = static_cast<std::int32_t>(RoundHalfEven(L * 1.6));
            h.LengthBars = static_cast<std::int16_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(RoundHalfEven(L * 1.6 - 16)) / BarTicks + 1, 32767));
            CheckNoteOverlaps(ImpData, part, s, true);
        }
    }
    for (int o = 0; o < 3 * ImpTrackStride; ++o) {
        if (!ImpHeaders.Contains(part, o)) continue;
        CleanTrackNotes(ImpData, part, static_cast<std::uint8_t>(o), o % ImpTrackStride == 0 ? -1 : 0);
    }
    return CheckImpStructure() ? kTrue : kFalse;
}

// An empty or otherwise unusable path from the dialog is turned down in ImportRolandStyleFile,
// which also resets the status line.
std::int16_t ImportRolandStyle(std::uint8_t& sourceModel) {
    std::string extension = sourceModel >= kRolandG1000Model ? ".STH" : ".STL";
    const std::string prompt = ProgramTexts[138] + ModelName(sourceModel);
    ShowStatus(101, prompt);
    std::string start = GetModelPath(sourceModel, AppPath + "/*" + extension);
    std::string title = prompt;
    const std::string path = SelectFile(start, extension, title);
    return ImportRolandStyleFile(sourceModel, path);
}

std::int16_t ImportRolandStyleFile(std::uint8_t& sourceModel, const std::string& path) {
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    SetMousePointer(11);
    CurrentFileName = UpperFileName(path);
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    // A failed read has shown its own message; an empty file is told as such.
    if (size <= 0) {
        TellIfFileIsEmpty(path);
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    // The copy is cut to the bytes read and stays valid whatever later happens to the shared
    // FileBuffer.
    const std::vector<std::uint8_t> image(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), std::max(size, 0)));
    const bool stlName = CurrentFileName.size() >= 3 && CurrentFileName.substr(CurrentFileName.size() - 3) == "STL";
    const std::int16_t result = ImportRolandImage(sourceModel, image, stlName);
    if (result == 0) return result;
    // The folder is remembered only after a successful import, and only for a model that has an
    // entry in ModelPaths.
    if (sourceModel < ModelPaths.size()) {
        ModelPaths[sourceModel] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(sourceModel), ModelPaths[sourceModel]);
    }
    ResetCurrentDir(path);
    Host().feedback->Beep();
    return result;
}

// Works on a local model number, so the caller's choice stays as it was even when an STL name
// changes the model used here. Each exit goes through finish, which resets the status line and the
// mouse pointer.
std::int16_t ImportRolandImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image, bool stlName) {
    const auto finish = [](std::int16_t result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    const int parts = std::max<int>(SourcePartCount, 12);
    const int groups = std::max<int>(ImpChordGroups, 3);
    if (ImpHeaders.LastPart() != parts || ImpHeaders.LastSlot() != groups * ImpTrackStride) {
        ImpHeaders.Dim(parts, groups * ImpTrackStride);
    } else {
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    }
    ClearImpData();
    std::uint8_t model = sourceModel;
    if (stlName && (model == kRolandG1000Model || model == kRolandVaModel)) model = kRolandG800Model;
    std::vector<std::uint8_t> work(image.begin(), image.end());
    // The zero padding lets the format detection read a full header from a short image. The check
    // for a cut-off file below uses the unpadded image, so the padding cannot hide missing bytes.
    if (work.size() < kRolandHeaderBytes + 1) work.resize(kRolandHeaderBytes + 1, 0);
    FileModel = DetectFileFormat(std::span<const std::uint8_t>(work.data(), kRolandHeaderBytes));
    // The detected G1000 format is accepted as VA only if VA was chosen; any other difference ends
    // the import.
    if (FileModel == kRolandG1000Model && model == kRolandVaModel) FileModel = kRolandVaModel;
    if (FileModel != model) {
        TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel));
        return finish(kFalse);
    }
    if (RolandImageIsCutShort(image, model)) {
        LogError("Roland import " + CurrentFileName + ": cut short, a table or track reaches past its " +
                 std::to_string(image.size()) + " bytes");
        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(CurrentFileName), 0);
        return finish(kFalse);
    }
    ShowStatus(101, ProgramTexts[38] + " " + GetFileName(CurrentFileName) + " ...");
    // Has to run before the name and the parts are read, as both come from the converted copy in
    // work.
    if (model >= kRolandG1000Model) MapRolandSthToStl(work);
    StyleName = std::string(16, ' ');
    for (std::size_t i = 0; i < 8; ++i) StyleName[i] = static_cast<char>(work[2 + i]);
    for (std::uint8_t p = 0; p < 12; ++p) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(model, p) + " ...");
        Host().feedback->YieldEvents();
        // The first part that fails ends the import; parts stored before it are not taken back.
        if (ImportRolandPart(work, p) == 0) return finish(kFalse);
    }
    return finish(kTrue);
}

}  // namespace qv
