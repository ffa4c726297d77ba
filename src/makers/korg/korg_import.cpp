// An i-series user style bank as a conversion source: the listing of its styles and the
// import of one style, part by part, into the import buffer.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/refmap_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Reads outside the image give 0 instead of failing, so offsets taken from a damaged bank need no
// range check of their own before they reach this reader.
std::uint8_t SourceByte(std::int64_t at) {
    return at >= 0 && static_cast<std::size_t>(at) < KorgSourceImage.size() ? KorgSourceImage[static_cast<std::size_t>(at)] : 0;
}

// The result is n characters long whatever the bank holds: zero bytes, and places past the end of
// the image, come out as blanks.
std::string SourceText(std::int64_t at, std::size_t n) {
    std::string text(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = SourceByte(at + static_cast<std::int64_t>(i));
        text[i] = c == 0 ? ' ' : static_cast<char>(c);
    }
    return text;
}

std::string NumberColumn(int n) { return (n < 10 ? "   " : " ") + std::to_string(n); }


// The chord slot that plays the chord group's chord in a part, from the part's chord table.
std::int32_t ChordSlot(std::int64_t base, std::uint8_t part, std::uint8_t chordGroup) {
    // Each part has a 20-byte row, and chord groups 0, 1 and 2 read its bytes 0, 7 and 12; a
    // higher group reads like group 2. Part 3 with group 1 therefore reads table byte 60 + 7 = 67.
    static constexpr int kChordByte[] = {0, 7, 12};
    return SourceByte(base + kKorgChordTableAt + 20 * part + kChordByte[std::min<int>(chordGroup, 2)]);
}

// Parts 0 to 3 have six two-byte slots (12 bytes a part), later parts have two (4 bytes a part).
// Part 5, slot 1 lies at 48 + 4 + 2 = 54. The import reads the first byte of an entry for the
// transposition and the second for the length in bars.
std::int64_t SlotTableAt(std::int64_t base, std::uint8_t part, std::int32_t slot) {
    return base + kKorgSlotTableAt + (part < 4 ? 12 * part : 48 + 4 * (part - 4)) + 2 * slot;
}

// FindKorgTrackData: the position of the track's events in the source image, -1 when empty.
std::int64_t FindTrackData(std::int64_t stylePosition, std::int64_t base, std::uint8_t part, std::uint8_t track,
                           std::uint8_t chordGroup, bool strict) {
    // These counts must agree with the row sizes in SlotTableAt, or a slot would run into the next
    // part's row.
    const std::int32_t slots = part < 4 ? 6 : 2;
    std::int32_t s = ChordSlot(base, part, chordGroup);
    // A chord slot the part does not have plays nothing.
    if (s >= slots) return -1;
    // Yields the track's start and tells whether it has data: the next word in the table is where
    // the data ends, so two equal words mean an empty track.
    const auto entryValue = [&](std::int32_t slot, std::uint16_t& value) {
        const std::int64_t at = base + KorgTrackEntryOffset(part, slot, track);
        value = KorgWord(KorgSourceImage, at);
        return value != KorgWord(KorgSourceImage, at + 2);
    };
    std::uint16_t value = 0;
    // The stored start counts from the style's own position, not from the shifted base that the
    // tables are read from.
    if (entryValue(s, value)) return stylePosition + value;
    // Chord group 0 may borrow slot 0 when its own slot is empty. The strict form leaves this out,
    // and ImportKorgIStyle measures lengths with it, so a borrowed track does not add to the
    // part's length at that point.
    if (strict || chordGroup != 0 || s == 0) return -1;
    s = 0;
    return entryValue(s, value) ? stylePosition + value : -1;
}

// Turns the second copy of a layered track into the other layer, by the rule for the source model
// and header program. It edits the stored events in place, so PutImpTrack must have run for this
// slot first. Without a matching rule the copy stays as it is.
void MapKorgLayerTrack(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t slot, std::int32_t headerProgram) {
    const auto rule = std::find_if(kKorgLayerRules.begin(), kKorgLayerRules.end(), [&](const KorgLayerRule& r) {
        return r.model == SourceModel && r.headerProgram == headerProgram;
    });
    const int s = chordGroup * ImpTrackStride + slot;
    if (rule == kKorgLayerRules.end() || !ImpHeaders.Contains(part, s)) return;
    const TrackHeader& h = ImpHeaders(part, s);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= ImpEvents.size()) break;
        MidiEvent& e = ImpEvents[at];
        if (IsEndMarker(e)) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 9) {
            // A note shifted out of the MIDI range is folded back by octaves, which keeps its
            // pitch class: 120 shifted by 12 gives 132, which becomes 120 again.
            int note = e.Data1 + rule->noteShift;
            while (note < 0) note += 12;
            while (note > 127) note -= 12;
            e.Data1 = static_cast<std::uint8_t>(note);
            // The softer layer gets 70 percent of the velocity: 100 becomes 70. A velocity of 1
            // gives 0.7 and rounds back to 1, so the note does not turn into a note-off.
            if (rule->softer) e.Data2 = static_cast<std::uint8_t>(RoundHalfEven(e.Data2 * 0.7));
        } else if (type == 12) {
            e.Data1 = rule->newProgram;
        } else if (type == 11 && (e.Data1 == 0 || e.Data1 == 32)) {
            // Controllers 0 and 32 are the MIDI bank select pair; both go to zero so that the new
            // program is called from bank 0.
            e.Data2 = 0;
        }
    }
}

// Moves the track of an intro's chord group so that it ends together with the part.
void AlignKorgIntroTrack(std::uint8_t part, int slot, std::int32_t groupLength) {
    if (!ImpHeaders.Contains(part, slot)) return;
    const TrackHeader h = ImpHeaders(part, slot);
    // LengthBars must already hold the length of the whole part; ImportKorgIStyle sets it just
    // before calling here.
    const std::int32_t partLength = h.LengthBars * BarTicks;
    EventList list;
    std::int32_t i = 0;
    // In the first track of a chord group, the leading controller and program events go to time 0
    // instead of moving with the notes, so the sound is set up from the start of the part. The
    // second loop carries on at the event where this one stopped.
    if (slot % ImpTrackStride == 0) {
        for (; i < h.EventCount; ++i) {
            const MidiEvent& e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            const std::uint8_t type = GetEventType(e.Status);
            if (IsEndMarker(e) || (type != 11 && type != 12)) break;
            MidiEvent copy = e;
            copy.Time = 0;
            list.push_back(copy);
        }
    }
    for (; i < h.EventCount; ++i) {
        MidiEvent e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        // The test is made on the unshifted time: events at or beyond the part's end are dropped.
        // The rest move later by the difference in length, so a two-bar group in a four-bar part
        // starts two bars in.
        if (e.Time >= partLength) continue;
        e.Time += partLength - groupLength;
        list.push_back(e);
    }
    // A track without an end marker is left as stored, since the rewritten list would have no end
    // either.
    if (list.empty() || !IsEndMarker(list.back())) return;
    PutImpTrack(list, static_cast<std::int32_t>(list.size()), part, static_cast<std::uint8_t>(slot / ImpTrackStride),
                static_cast<std::uint8_t>(slot % ImpTrackStride));
}

}  // namespace

// The mark is the last star and the one to four characters after it, with no blank among them:
// "Ballad *ab" gives "Ballad". A name that starts with its only star, or has a longer tail, comes
// back unchanged, outer blanks included.
std::string WithoutConversionMark(const std::string& name) {
    const std::string trimmed = TrimBlanks(name);
    const std::size_t star = trimmed.rfind('*');
    if (star == std::string::npos || star == 0) return name;
    const std::string mark = trimmed.substr(star + 1);
    if (mark.empty() || mark.size() > 4 || mark.find(' ') != std::string::npos) return name;
    return TrimBlanks(trimmed.substr(0, star));
}

// Fills the user kit tables from a program file already in memory. Missing bytes read as 0, so a
// short file still returns true; false means an empty file or a model other than 11 and 12.
bool ReadKorgSourcePrograms(std::uint8_t model, std::span<const std::uint8_t> file) {
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < file.size() ? file[at] : 0; };
    const auto text = [&](std::size_t at, std::size_t n) {
        std::string out(n, ' ');
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(byte(at + i));
        return out;
    };
    if (file.empty()) return false;
    if (model == 11) {
        // The size of the file decides where the program area starts. The kit names lie 640 bytes
        // further on, two of 10 bytes, and after another 43 bytes come the two kits of 1320 bytes.
        const std::size_t start = file.size() == static_cast<std::size_t>(kKorgI3ProgramFileBytes) ? 88 : 23;
        const std::size_t kitNames = start + 640;
        const std::size_t kitData = kitNames + 20 + 43;
        // Index 0 is kept empty and the two kits go to 1 and 2, each as one string of 1330
        // characters with the name in front.
        I3UserKitData[0].clear();
        for (std::size_t k = 0; k < 2; ++k)
            I3UserKitData[k + 1] = text(kitNames + 10 * k, 10) + text(kitData + 1320 * k, 1320);
        BuildI3KitNoteMap();
        return true;
    }
    if (model == 12) {
        // The number of 172-byte programs moves all that follows: with 64 the kit names start at
        // 48 + 11008 = 11056, with 128 at 48 + 22016 = 22064.
        const std::size_t programs = KorgMFile != 0 ? 64 : 128;
        const std::size_t kitNames = 48 + 172 * programs;
        const std::size_t kitData = kitNames + 172 * 8;
        for (std::size_t k = 0; k < 8; ++k) {
            // The file holds names and kit data in separate blocks, with names 172 bytes apart.
            // The table joins them into records of 896 bytes: 16 for the name, then 880 of data.
            for (std::size_t i = 0; i < 16; ++i) KorgUserKitTable[k * 896 + i] = byte(kitNames + 172 * k + i);
            for (std::size_t i = 0; i < 880; ++i) KorgUserKitTable[k * 896 + 16 + i] = byte(kitData + 880 * k + i);
        }
        return true;
    }
    return false;
}

// Takes full copies, so another bank can be listed and this one put back by
// RestoreKorgSourceListing. The two functions must name the same fields. FileModel and
// CurrentFileName are not part of the snapshot.
KorgSourceListing SaveKorgSourceListing() {
    KorgSourceListing kept;
    kept.image = KorgSourceImage;
    kept.offsets = KorgStyleOffsets;
    kept.sizes = KorgStyleSizes;
    kept.imported = KorgImportedStyleIndex;
    kept.entries = KorgSourceEntries;
    kept.userSounds = UserSoundsLoaded;
    kept.kits = I3UserKitData;
    kept.kitTable = KorgUserKitTable;
    return kept;
}

void RestoreKorgSourceListing(const KorgSourceListing& kept) {
    KorgSourceImage = kept.image;
    KorgStyleOffsets = kept.offsets;
    KorgStyleSizes = kept.sizes;
    KorgImportedStyleIndex = kept.imported;
    KorgSourceEntries = kept.entries;
    UserSoundsLoaded = kept.userSounds;
    I3UserKitData = kept.kits;
    KorgUserKitTable = kept.kitTable;
}

bool ListKorgSourceImage(std::uint8_t model, std::span<const std::uint8_t> image) {
    // A file that is no bank of the model leaves no listing of an earlier bank behind.
    KorgSourceImage.clear();
    // ImportKorgStyleEntry skips an entry that equals this index, so it must be reset here, or the
    // same entry number in a new bank would count as already imported.
    KorgImportedStyleIndex = -1;
    // An offset of -1 marks a slot without a style, and ImportKorgStyleEntry refuses it.
    KorgStyleOffsets.fill(-1);
    KorgStyleSizes.fill(0);
    KorgSourceEntries.clear();
    FileModel = DetectFileFormat(image);
    if (FileModel != model) {
        TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel));
        return false;
    }
    // The image needs its own copy: when called from ImportKorgStyleFile the span looks into
    // FileBuffer, which is loaded again with the program file.
    KorgSourceImage.assign(image.begin(), image.end());
    UserSoundsLoaded = false;
    const std::int64_t fileSize = static_cast<std::int64_t>(image.size());
    if (model == 11) {
        // This bank is walked without a directory: each record carries its own size, which leads
        // to the next one, and 24 more bytes follow every fourth record. A wrong size would
        // therefore displace all later styles.
        std::int64_t position = kKorgI3BankHeader;
        for (int i = 0; i <= 64; ++i) {
            const std::string name = SourceText(position, 10);
            KorgStyleOffsets[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(position);
            const std::uint16_t size = KorgWord(KorgSourceImage, position + kKorgSizeAt);
            KorgStyleSizes[static_cast<std::size_t>(i)] = size;
            position += size;
            KorgSourceEntries.push_back(NumberColumn(i + 1) + " " + name);
            if (i % 4 == 3) position += 24;
            // The test comes after the entry is listed, so the walk ends with the last record that
            // starts inside the file.
            if (position >= fileSize) break;
        }
    } else if (model == 12) {
        std::int64_t position = kKorgI30BankHeader;
        for (int i = 0; i < kKorgI30Slots; ++i) {
            // Directory entries are four bytes: a flag, 1 for a used slot, and the size from the
            // next byte on. Unused slots take no room in the file, so the position moves on for
            // used ones alone, yet they are listed to keep list rows and slot numbers in step.
            if (SourceByte(kKorgDirectoryAt + 4 * i) == 1) {
                const std::string name = SourceText(position, 16);
                KorgStyleOffsets[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(position);
                const std::uint16_t size = KorgWord(KorgSourceImage, kKorgDirectoryAt + 4 * i + 1);
                KorgStyleSizes[static_cast<std::size_t>(i)] = size;
                position += size;
                KorgSourceEntries.push_back(NumberColumn(i + 1) + " " + (TrimBlanks(name).empty() ? std::string(" --") : name));
            } else {
                KorgSourceEntries.push_back(NumberColumn(i + 1) + " --");
            }
            if (i == 15 && KorgMFile != 0) break;
        }
    } else {
        return false;
    }
    return true;
}

// Loads and lists the bank, then reads the program file beside it, then imports the first style. A
// missing or unreadable program file does not stop the import; UserSoundsLoaded then stays false.
bool ImportKorgStyleFile(std::uint8_t model, const std::string& path) {
    std::error_code ec;
    if (path.empty() || path.back() == '/' || !std::filesystem::is_regular_file(path, ec)) {
        SetMousePointer(0);
        ShowStatus(-1);
        return false;
    }
    if (!IsKorgIModel(model)) {
        ShowMessage(48, ModelName(model) + ": this format is not available.", 1, 0);
        return false;
    }
    SetMousePointer(11);
    const std::size_t slash = path.rfind('/');
    // The folder keeps its spelling and the file name alone is put in capitals. Loading goes on
    // with the original path, which matters where file names are case sensitive.
    CurrentFileName = slash == std::string::npos ? UpperAscii(path) : path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
    ShowStatus(101, ProgramTexts[38] + GetFileName(path) + " ...");
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    // Exits from here on go through this helper, so the waiting pointer and the status line are
    // reset on failure too.
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    // A failed read has shown its own message; an empty file is told as such.
    if (size < 0 || (size == 0 && TellIfFileIsEmpty(path))) return finish(false);
    const std::size_t n = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    if (!ListKorgSourceImage(model, std::span<const std::uint8_t>(FileBuffer.data(), n))) return finish(false);
    // The bank's own programs and drum kits, from the program file beside it.
    const std::string programs = KorgCompanionPath(path, model == 11 ? "PCG" : "PRG");
    if (!programs.empty()) {
        const std::vector<std::uint8_t> bank = KorgSourceImage;
        const std::int32_t got = LoadFileToMemory(programs);
        if (got > 0) {
            const std::size_t m = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(got));
            UserSoundsLoaded = ReadKorgSourcePrograms(model, std::span<const std::uint8_t>(FileBuffer.data(), m)) ? kTrue : kFalse;
        }
        // FileSize goes on describing the bank, not the program file that was loaded after it.
        FileSize = static_cast<std::int32_t>(bank.size());
    }
    const bool imported = ImportKorgStyleEntry(model, 0);
    // The folder is remembered for the model only after a successful import, so a wrong choice
    // does not replace the last good one.
    if (imported && model < ModelPaths.size()) {
        ModelPaths[model] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
    }
    return finish(imported);
}

bool ImportKorgStyleEntry(std::uint8_t model, std::int32_t entry) {
    // The style is already in the import buffer; decoding it again would discard that buffer for
    // the same result.
    if (entry == KorgImportedStyleIndex) return true;
    if (entry < 0 || entry > 64 || KorgStyleOffsets[static_cast<std::size_t>(entry)] < 0 || !IsKorgIModel(model)) return false;
    SetMousePointer(11);
    // The second index joins chord group and track: group times ImpTrackStride plus track. The
    // later steps that work on a slot number count on this layout.
    ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    ClearImpData();
    ImportInProgress = kTrue;
    // Names are 16 characters for model 12 and 10 otherwise, padded to 16 below. The name has to
    // be set before the parts are imported, because the refusal message in ImportKorgIStyle shows
    // it.
    StyleName = WithoutConversionMark(SourceText(KorgStyleOffsets[static_cast<std::size_t>(entry)], model == 12 ? 16 : 10));
    StyleName.resize(16, ' ');
    bool ok = true;
    for (std::uint8_t p = 0; p < SourcePartCount && ok; ++p) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(model, p) + " ...");
        Host().feedback->YieldEvents();
        ok = ImportKorgIStyle(p, entry);
        ImportInProgress = kFalse;
    }
    ImportInProgress = kFalse;
    ShowStatus(-1);
    SetMousePointer(0);
    if (ok) KorgImportedStyleIndex = static_cast<std::int16_t>(entry);
    return ok;
}

// Imports one part in three steps: for each chord group it measures the length and then decodes
// the tracks into the buffer, and after the last group it evens out lengths, aligns intros and
// cleans notes. A failure leaves the tracks stored so far in the buffer.
bool ImportKorgIStyle(std::uint8_t p, std::int32_t entry) {
    if (entry < 0 || entry > 64) return false;
    const std::int32_t size = KorgStyleSizes[static_cast<std::size_t>(entry)];
    if (size <= kKorgRecordHeaderBytes) {
        // A reference-map build passes over the empty slots of a bank without a word.
        if (!ReferenceLoad) ShowMessage(48, MessageTexts[6]);
        return false;
    }
    // A part the import buffer cannot take is not passed over in silence: the user learns
    // which part of which style stopped the import.
    const auto refuse = [p](const std::string& why) {
        LogError("Korg import, part " + std::to_string(p) + ": " + why);
        if (!ReferenceLoad) ShowMessage(48, KorgPartNotImportedText(StyleName, GetPartName(SourceModel, p)));
        return false;
    };
    const std::int64_t style = KorgStyleOffsets[static_cast<std::size_t>(entry)];
    const std::int32_t shift = KorgLayoutShift(SourceModel);
    // Header fields and tables are read from r, which includes the model's layout shift, while
    // event data is addressed from style. Mixing the two would read the wrong bytes on a model
    // with a shift.
    const std::int64_t r = style + shift;
    // The tempo is stored less 30: a byte of 90 means 120.
    SourceTempo = static_cast<std::int16_t>(SourceByte(r + kKorgTempoAt) + 30);
    SourceTimeSignature = KorgSignatureOf(SourceByte(r + kKorgSignatureAt));
    std::int32_t partLength = 0;
    std::int32_t oddBar = 0;
    std::array<std::int32_t, 3> groupLength = {0, 0, 0};
    const int stride = ImpTrackStride;
    const bool intro = p == SourceIntroParts[1] || p == SourceIntroParts[2];
    EventList decoded;
    for (std::uint8_t g = 0; g < 3; ++g) {
        BarTicks = GetBarTicks(SourceTimeSignature);
        if (BarTicks <= 0) return refuse("the record gives no bar length");
        // Starting from the earlier groups' length means the part never gets shorter. Groups of 2,
        // 4 and 1 bars give a running part length of 2, 4 and 4, while groupLength keeps 2, 4 and
        // 1 for the intro alignment.
        std::int32_t bars = partLength / BarTicks;
        for (std::uint8_t t = 0; t < kKorgTracks; ++t) {
            if (FindTrackData(style, r, p, t, g, true) < 0) continue;
            const std::int32_t s = ChordSlot(r, p, g);
            const std::int32_t b = SourceByte(SlotTableAt(r, p, s) + 1);
            bars = std::max(bars, b);
            groupLength[g] = std::max(groupLength[g], b);
        }
        partLength = bars * BarTicks;
        groupLength[g] *= BarTicks;
        // k counts tracks in the buffer and t tracks in the source; they part ways once a layered
        // track takes two places. The loop ends when the group's places are used up, even if
        // source tracks remain.
        int k = 0;
        for (std::uint8_t t = 0; t < kKorgTracks && k < stride; ++t) {
            const int slot = g * stride + k;
            if (!ImpHeaders.Contains(p, slot)) return refuse("the import buffer holds no track " + std::to_string(slot));
            {
                TrackHeader& h = ImpHeaders(p, slot);
                h.LengthTicks = 0;
                h.LengthBars = 0;
                const int v = SourceByte(r + kKorgProgramAt + 2 + 4 * t);
                // Volumes are drawn towards 113 to a third of their distance, with the division
                // cut towards zero: 127 becomes 113 + 4 = 117, and 53 becomes 113 - 20 = 93.
                h.Volume = static_cast<std::int16_t>((v - 113) / 3 + 113);
                h.Pan = -1;
                const std::uint8_t pan = SourceByte(r + kKorgProgramAt + 3 + 4 * t);
                // The first two tracks, and those with an unset pan, keep -1. Other values are
                // spread by 4.2, so 10 becomes 42.
                if (t >= 2 && pan < kKorgUnsetPan) h.Pan = static_cast<std::int16_t>(RoundHalfEven(pan * 4.2));
                if (t >= 2) h.ModelParam = SourceByte(r + kKorgTrackBytesAt + t);
            }
            const std::int64_t position = FindTrackData(style, r, p, t, g, false);
            KorgDecodeResult result;
            result.count = 0;
            decoded.clear();
            if (position >= 0) {
                std::int32_t transposition = 0;
                if (t >= 2) {
                    // Half the slot byte is a number of semitones, taken along the shorter way: up
                    // to 6 goes down, above that goes up to the octave. A byte of 8 gives -4, a
                    // byte of 18 gives 12 - 9 = +3. The first two tracks are not transposed.
                    const std::int32_t h = SourceByte(SlotTableAt(r, p, ChordSlot(r, p, g))) / 2;
                    transposition = h <= 6 ? -h : 12 - h;
                }
                result = DecodeKorgTrack(KorgSourceImage, style, position, decoded, partLength, p, g, t, shift, transposition);
                if (result.count < 0) {
                    ShowMessage(48, "Error, please load again");
                    return false;
                }
                if (result.oddBarLength != 0) oddBar = result.oddBarLength;
                if (intro && result.count > 0) {
                    // An intro may run beyond the length in its slot table. The end of the last
                    // event, with its note length unless that is the tie value, extends part and
                    // group by whole bars: an end at two and a half bars makes two bars into
                    // three.
                    const MidiEvent& last = decoded[static_cast<std::size_t>(result.count - 1)];
                    std::int32_t end = last.Time;
                    if ((last.Status & 0xF0) == 0x90 && t >= 2 && last.LengthLow != kKorgTieLength) end += last.LengthLow;
                    while (partLength < end) partLength += BarTicks;
                    while (groupLength[g] < end) groupLength[g] += BarTicks;
                }
            }
            decoded.resize(static_cast<std::size_t>(result.count));
            // A source track without data still gets a track holding just this marker, so the
            // readers that stop at an end marker find one.
            MidiEvent marker{};
            marker.Time = kEndMarkerTime;
            marker.Status = kEndMarkerStatus;
            marker.Data2 = static_cast<std::uint8_t>(k);
            decoded.push_back(marker);
            const auto n = static_cast<std::int32_t>(decoded.size());
            if (!PutImpTrack(decoded, n, p, g, static_cast<std::uint8_t>(k))) return refuse("a track does not fit the import buffer");
            const auto setLengths = [&](int at) {
                ImpHeaders(p, at).LengthTicks = partLength;
                // Rounds up to whole bars with 16 ticks of tolerance. With 480-tick bars, 960 and
                // 970 ticks both give 2, and a length of 0 gives 1.
                ImpHeaders(p, at).LengthBars = static_cast<std::int16_t>((partLength - 16) / BarTicks + 1);
            };
            setLengths(slot);
            // A special program needs two tracks: the same events are stored again in the next
            // place and then changed there by MapKorgLayerTrack. When the group has no place left,
            // the first copy stands alone.
            if (result.specialProgram && k + 1 < stride) {
                ++k;
                if (!PutImpTrack(decoded, n, p, g, static_cast<std::uint8_t>(k))) return refuse("a track does not fit the import buffer");
                MapKorgLayerTrack(p, g, static_cast<std::uint8_t>(k), result.headerProgram);
                setLengths(g * stride + k);
            }
            ++k;
        }
    }
    // The steps below find events through the headers, so the structure is checked before they
    // run.
    if (!CheckImpStructure()) return refuse("the import buffer's tracks do not hold together");
    std::int32_t bars = partLength / BarTicks;
    // A bar of another length inside a track leaves the style's time signature as its header
    // gives it: 6/8 stays 6/8 (it is not made 3/4), 2/2 stays 2/2. The bar is logged.
    if (oddBar != 0) LogError("Korg import, part " + std::to_string(p) + ": a bar of " + std::to_string(oddBar) +
                              " ticks in a style of " + std::to_string(BarTicks) + "-tick bars");
    partLength = BarTicks * bars;
    // Outside intros the groups take the length of the whole part, which leaves nothing to align.
    if (!intro) groupLength = {partLength, partLength, partLength};
    // For these destinations the first chord group alone sets the part's length, and the loop
    // below stops after that group's tracks.
    const bool technics = DestinationModel < 6;
    if (technics) {
        partLength = groupLength[0];
        bars = partLength / BarTicks;
    }
    const int slots = ImpChordGroups * stride;
    for (int s = 0; s < slots && ImpHeaders.Contains(p, s); ++s) {
        if (technics && s >= stride) break;
        // This replaces the lengths set while decoding, when later groups could still lengthen the
        // part. It must come before AlignKorgIntroTrack, which reads the part's length from this
        // header.
        ImpHeaders(p, s).LengthBars = static_cast<std::int16_t>(bars);
        const int group = s / stride;
        const std::int32_t length = group < 3 ? groupLength[static_cast<std::size_t>(group)] : 0;
        if (intro && partLength != length) AlignKorgIntroTrack(p, s, length);
    }
    // Cleaning comes after the alignment, so it works on the final event times. The flag is set
    // for the first two tracks of a chord group, the same ones that are not transposed.
    for (int s = 0; s < slots && ImpHeaders.Contains(p, s); ++s)
        CleanTrackNotes(ImpData, p, static_cast<std::uint8_t>(s), s % stride <= 1 ? kTrue : kFalse);
    // Alignment stores tracks anew, so the structure is checked a second time before the part
    // counts as imported.
    if (!CheckImpStructure()) return refuse("the import buffer's tracks do not hold together");
    return true;
}

}  // namespace qv
