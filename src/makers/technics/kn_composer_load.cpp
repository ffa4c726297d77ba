// Reading a KN composer file into the composer columns, the note data and the style buffer,
// with the bridge between the composer layouts of the KN models.
#include <algorithm>
#include <set>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/name_cleaning.h"
#include "makers/technics/kn_autovar.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/bar_ticks.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Does no range check of its own; the code here tests the column with TableHolds before it reads
// or writes a row.
std::uint8_t& Row(int column, int row) { return ComposerParaTable.At(column, row); }

// Part numbers from 99 up stand for "no such part"; LoadComposer sets the source lists to 99
// before it looks for roles.
bool None(std::uint8_t part) { return part >= 99; }

// Turns an index within one style slot into a column of the whole table, so the current slot has
// to be set before a load starts.
int Column(int index) { return static_cast<int>(CurrentStyleSlot) * KnComposersPerSlot + index; }

// The composer column of file composer k in the destination layout.
int ColumnOfFileComposer(int k) { return Column(MapKnComposerColumn(static_cast<std::uint8_t>(k))); }

bool TableHolds(int column) { return column >= 0 && column < ComposerParaTable.Slots(); }

// A FileModel beyond the name table gives an empty model name instead of an index past its end.
void WrongModel() {
    const std::string model = FileModel < ModelNames.size() ? ModelNames[FileModel] : std::string();
    TellNotOfTheChosenModel(CurrentFileName, model);
}

void ShowTechnicsAlert() { ShowMessage(48, MessageTexts[135]); }

// The composer index of file composer i in the file model's own layout (the source list).
int OwnLayoutIndex(std::uint8_t fileModel, int i) {
    if (IsOlderKn(fileModel)) return i;
    if (fileModel == kKn2000) {
        // Files keep the mains of both banks together, then the roles: file composer 6 is shown as
        // 10, while 12 moves up to 6. The three ranges swap places without two composers sharing
        // an index.
        if (i >= 6 && i <= 11) return i + 4;
        if (i >= 12 && i <= 15) return i - 6;
        return i;
    }
    // The same idea with three banks: 4-7 become 10-13, 8-11 become 20-23, 12-17 become 4-9 and
    // 18-23 become 14-19. From 24 on the index stays. MapKnComposerColumn uses the same steps
    // between two of the newest models, so the two must stay in step.
    if (i >= 4 && i <= 7) return i + 6;
    if (i >= 8 && i <= 11) return i + 12;
    if (i >= 12 && i <= 17) return i - 8;
    if (i >= 18 && i <= 23) return i - 4;
    return i;
}

// Each list entry is the part's name, one blank, then the composer's name from the file. The
// blanks appended are one more than the name width, and that first blank stays as the separator.
void ListSourceComposers(Bytes file, std::uint8_t fileModel, int count) {
    const int blanks = IsOlderKn(fileModel) ? 8 : fileModel == kKn2000 ? 17 : 14;
    const int width = IsOlderKn(fileModel) ? 7 : fileModel == kKn2000 ? 16 : 13;
    for (int i = 0; i < count; ++i) {
        const int j = OwnLayoutIndex(fileModel, i);
        // The first name's offset is the start of the records plus the name's place in a record:
        // 16 + 40 for the KN800, 80 + 40 for the KN1000 and 96 + 64 for the newer models.
        std::size_t at = fileModel == kKn800    ? 56 + 48 * static_cast<std::size_t>(i)
                         : fileModel == kKn1000 ? 120 + 96 * static_cast<std::size_t>(i)
                                                : 160 + 96 * static_cast<std::size_t>(i);
        std::string entry = GetPartName(fileModel, static_cast<std::uint8_t>(j), true) + std::string(blanks, ' ');
        const std::size_t from = entry.size() - static_cast<std::size_t>(blanks - 1);
        for (int b = 0; b < width && b < blanks - 1; ++b)
            entry[from + b] = at + b < file.size() ? static_cast<char>(file[at + b]) : ' ';
        if (static_cast<std::size_t>(j) < ComposerNames.size()) ComposerNames[static_cast<std::size_t>(j)] = entry;
    }
    SourcePartCount = fileModel == kKn800 ? 8 : 10;
    if (TechnicsHooks.UpdateSource) TechnicsHooks.UpdateSource(fileModel);
}

// Whether every track chain of every composer record stays inside the note data and ends.
bool ChainsAreSound(Bytes file, const KnComposerFileLayout& layout, std::uint8_t fileModel) {
    // The file must reach the note data already, since a subspan that starts past the end is
    // undefined; LoadComposer tests the size first.
    const Bytes noteData = file.subspan(static_cast<std::size_t>(layout.NoteDataAt()));
    std::vector<std::uint8_t> stream;
    for (int k = 0; k < layout.recordCount; ++k) {
        const std::size_t record = static_cast<std::size_t>(layout.RecordsAt() + k * layout.recordBytes);
        for (int t = 0; t < 5; ++t) {
            std::int32_t first = 0;
            if (IsOlderKn(fileModel)) {
                // Older records give a track's first block in one byte. Track 0 uses byte 0 and
                // tracks 1-4 use bytes 2-5, so byte 1 is passed over.
                first = file[record + (t == 0 ? 0 : static_cast<std::size_t>(t + 1))];
            } else {
                const std::size_t row = record + static_cast<std::size_t>(KnFirstBlockRow(t));
                // Newer records use two bytes, low byte first: 44 and 1 give block 300.
                first = file[row] + 256 * file[row + 1];
            }
            // Only the verdict counts here; the gathered stream is thrown away and its buffer
            // reused for the next track.
            if (!GatherKnTrackStream(noteData, fileModel, first, stream)) return false;
        }
    }
    return true;
}

// Text shorter than the width is padded with blanks, so nothing of an older, longer name remains
// within the width. Writing stops at the last table row.
void WriteName(int column, const std::string& text, int from, int width) {
    for (int i = 0; i < width && kKnRowName + from + i < kKnComposerRows; ++i)
        Row(column, kKnRowName + from + i) = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
}

void ClearChordGroup0Tracks(int column) {
    for (int t = 0; t < 5; ++t) ClearStyleTrack(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(t));
}

// A column that takes column 0's parameters, a name and empty tracks of chord group 0.
void BlankComposer(int column, const std::string& name, int width) {
    // Name characters past the width remain those copied from column 0. With a width of 13 they do
    // no harm, because FinishComposerColumns then reads 13 characters and rewrites all 16.
    if (!TableHolds(column)) return;
    CopyComposerParas(Column(0), column);
    WriteName(column, name, 0, width);
    ClearChordGroup0Tracks(column);
}

std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? " " + s : s;
}

// Filling the destination's composers that a file of another model lacks.
void FillDestinationComposers(std::uint8_t fileModel) {
    const std::uint8_t d = DestinationModel;
    // Both indexes are relative to the slot and the target comes first, the reverse of
    // CopyKnComposer's order.
    const auto copy = [](int to, int from) {
        if (TableHolds(Column(to)) && TableHolds(Column(from))) CopyKnComposer(Column(from), Column(to));
    };
    const auto copyOrClear = [&](int to, std::uint8_t from) {
        if (None(from)) ClearKnComposer(Column(to));
        else copy(to, from);
    };
    // MapKnComposerColumn puts an older file's composers in columns 0-3, 10-13 and 20-21, so the
    // role columns written below overwrite none of them.
    if (IsNewestKn(d) && IsOlderKn(fileModel)) {
        copyOrClear(4, SourceIntroParts[1]);
        // The second intro starts as a copy of the first and is replaced only if the file names a
        // second one. The second bank is copied after that, so it gets the final choice. Endings
        // and fills follow the same pattern.
        copy(5, 4);
        if (!None(SourceIntroParts[2])) copy(5, SourceIntroParts[2]);
        copy(14, 4);
        copy(15, 5);
        copyOrClear(8, SourceEndingParts[1]);
        copy(9, 8);
        if (!None(SourceEndingParts[2])) copy(9, SourceEndingParts[2]);
        copy(18, 8);
        copy(19, 9);
        copyOrClear(6, SourceFillParts[1]);
        copy(16, 6);
        copy(7, 6);
        if (!None(SourceFillParts[2])) copy(7, SourceFillParts[2]);
        copy(17, 7);
        // For a KN1000 file the third bank's roles repeat those of the first bank; for a KN800
        // file the loop below blanks them instead.
        if (fileModel == kKn1000) {
            copy(24, 4);
            copy(25, 5);
            copy(27, 7);
            copy(28, 8);
            copy(29, 9);
            copy(26, 6);
        }
        // A KN1000 file fills columns 20 and 21 with its composers 8 and 9, so only 22 and 23 are
        // blanked among the mains. A KN800 file has eight composers and leaves all four empty.
        // Column 22 is named "Vr  3 (Clear)".
        for (int i = 20; i <= 29; ++i) {
            if (i == 22 || i == 23 || (fileModel == kKn800 && (i == 20 || i == 21)))
                BlankComposer(Column(i), "Vr " + TwoDigits(i - 19) + " (Clear)", 13);
            else if (fileModel == kKn800 && i >= 24)
                BlankComposer(Column(i), "   (Clear)   ", 13);
        }
    } else if (IsNewestKn(d) && fileModel == kKn2000) {
        // The column map leaves 5, 9, 15, 19 and 24-29 without a composer. Columns 5 and 9 must be
        // filled first, as 25 and 29 are copied from them.
        copy(5, 4);
        copy(9, 8);
        copy(15, 14);
        copy(19, 18);
        copy(24, 4);
        copy(25, 5);
        copy(28, 8);
        copy(29, 9);
        copy(26, 6);
        copy(27, 7);
    } else if (d == kKn2000 && IsOlderKn(fileModel)) {
        // Intro, fills and ending belong in columns 6-9 here and are repeated in 16-19 for the
        // second bank.
        copyOrClear(6, SourceIntroParts[1]);
        copy(16, 6);
        copyOrClear(9, SourceEndingParts[1]);
        copy(19, 9);
        copyOrClear(7, SourceFillParts[1]);
        copy(8, 7);
        copy(17, 7);
        // A second fill replaces the copy of the first before column 18 is taken from column 8.
        if (!None(SourceFillParts[2])) copy(8, SourceFillParts[2]);
        copy(18, 8);
        // A KN800 file leaves 12-15 to be blanked, other older files only 14 and 15. The number in
        // the name is the index less three, so column 14 becomes "Mem. 11 (Clear)".
        for (int i : {14, 15, 12, 13}) {
            if (i < 14 && fileModel != kKn800) continue;
            const std::string name = "Mem. " + std::to_string(i - 3) + " (Clear)   ";
            BlankComposer(Column(i), name, static_cast<int>(name.size()));
        }
    } else if (d == kKn1000) {
        if (fileModel == kKn800) {
            // A KN800 file has eight composers, so the last two of the ten have no source.
            BlankComposer(Column(8), "(Clear)", 16);
            BlankComposer(Column(9), "(Clear)", 16);
        } else if (!IsOlderKn(fileModel)) {
            // Composers of a newer file have their intro, fills and ending in columns 6-9 by now.
            // The role numbers are set to match and go into header bytes 17-20, with the layout
            // flag in byte 16.
            KnComposerLayout[1] = 6;
            KnComposerLayout[2] = 7;
            KnComposerLayout[3] = 8;
            KnComposerLayout[4] = 9;
            for (int i = 0; i <= 4; ++i) KnFileHeader[16 + static_cast<std::size_t>(i)] = KnComposerLayout[static_cast<std::size_t>(i)];
            static const char* kNames[] = {"Intro", "Fill 1", "Fill 2", "Ending"};
            for (int i = 6; i <= 9; ++i) {
                const int c = Column(i);
                if (!TableHolds(c)) continue;
                // The search ignores case, and only columns still marked as clear get the role's
                // name; a composer with a name of its own keeps it.
                if (UpperAscii(ComposerColumnName(c)).find("CLEAR") != std::string::npos) WriteName(c, kNames[i - 6], 0, 16);
            }
        }
    }
}

// The final pass over every column of the destination layout.
void FinishComposerColumns(std::uint8_t fileModel) {
    const std::uint8_t d = DestinationModel;
    const bool otherModel = fileModel != d;
    // Older models have two banks of ten columns, the others three.
    const int last = IsOlderKn(d) ? 19 : 29;
    for (int i = 0; i <= last; ++i) {
        const int c = Column(i);
        if (!TableHolds(c)) continue;
        if (otherModel) {
            // The name is read 16 characters wide if either side is a KN2000, otherwise 13, so
            // bytes behind a shorter name are not taken as text.
            const int width = d == kKn2000 || fileModel == kKn2000 ? 16 : 13;
            std::string name = TrimBlanks(ComposerColumnName(c, width));
            if (name.size() > StyleNameLength)
                name = ShortenName(name, static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)), StyleNameLength);
            // The cut holds the length limit whatever ShortenName returns.
            name = name.substr(0, StyleNameLength);
            WriteName(c, name, 0, 16);
        }
        for (int t = 0; t < 5; ++t) {
            const int lo = KnSoundRow(t);
            std::int32_t value = 0;
            if (t == 0) {
                // Track 0 goes through the kit map, the other four through the sound map. High
                // byte 6 with low byte 0 is kept as 1536, which is 6 * 256, without asking the
                // map.
                value = Row(c, 25) == 6 && Row(c, 24) == 0 ? 1536
                                                             : MapTechnicsKit(Row(c, 25) * 256 + Row(c, 24) % 240, fileModel, d);
            } else {
                // A low byte above 127 adds 32768 to the number looked up: high byte 2 and low
                // byte 130 give 512 + 130 + 32768 = 33410.
                std::int32_t sound = Row(c, lo + 1) * 256 + Row(c, lo) + (Row(c, lo) > 127 ? 32768 : 0);
                value = TranslateTechnicsSound(sound, fileModel, d);
            }
            // The low byte is stored modulo 240, so 243 becomes 3, and the high byte is stored
            // unchanged.
            Row(c, lo) = static_cast<std::uint8_t>((value & 255) % 240);
            Row(c, lo + 1) = static_cast<std::uint8_t>((value >> 8) & 255);
        }
        // This loop must follow the sound loop, because the level lookup reads the translated
        // sound from the rows. Track 0 keeps its volume.
        for (int t = 1; t < 5; ++t) {
            const int volume = KnSoundRow(t) + 4;
            if (d == kKn3000 && (IsOlderKn(fileModel) || fileModel == kKn2000)) {
                bool mute = false;
                bool second = false;
                const int p = GetKnSoundLevelPercent(Row(c, KnSoundRow(t)), Row(c, KnSoundRow(t) + 1), mute, second);
                // A volume of 80 at 90 percent becomes 72. The limit of 255 keeps a percentage
                // above 100 from wrapping round in the byte.
                Row(c, volume) = static_cast<std::uint8_t>(std::min(255, Row(c, volume) * p / 100));
                if (mute) Row(c, volume) = 0;
            } else if (d == kKn1000 && !IsOlderKn(fileModel)) {
                Row(c, volume) = static_cast<std::uint8_t>(Row(c, volume) * 80 / 100);
            }
        }
        // Within a bank of ten, the roles come after six mains on a KN2000 and after four on the
        // newest models. Role columns still marked as clear get the file model's part name, cut to
        // fit.
        if (!IsOlderKn(fileModel) && !IsOlderKn(d)) {
            const int position = i % 10;
            const bool role = d == kKn2000 ? position > 5 : position > 3;
            if (role && UpperAscii(ComposerColumnName(c)).find("CLEAR") != std::string::npos) {
                std::string part = GetTechnicsPartName(fileModel, static_cast<std::uint8_t>(position));
                part = d == kKn2000 ? part.substr(0, 6) : (part.size() > 2 ? part.substr(2) : std::string());
                WriteName(c, part, 0, StyleNameLength);
            }
        }
    }
    if (d == kKn1000) {
        const int c0 = static_cast<int>(CurrentStyleSlot) * 20;
        // The name is saved as a copy before the first composer gets its digit; otherwise the
        // comparisons below would no longer match.
        const std::string first = ComposerColumnName(c0, 7);
        // Composers of one name are told apart by their number at the name's end: one digit,
        // or two from the tenth on (its one digit would be the character after '9', ':').
        for (int i = 1; TableHolds(c0 + i) && i < 20 && ComposerColumnName(c0 + i, 7) == first; ++i) {
            // Row 70 holds the seventh name character. The third of a run gets '3' there; the
            // tenth gets '1' in row 69 and '0' in row 70. The run ends at the first column with a
            // different name.
            Row(c0, 70) = '1';
            const int number = i + 1;
            if (number >= 10) Row(c0 + i, 69) = static_cast<std::uint8_t>('0' + number / 10);
            Row(c0 + i, 70) = static_cast<std::uint8_t>('0' + number % 10);
        }
    }
}

}  // namespace

// LoadComposer steps through the file with these same sizes written out, so a change here needs
// the same change there. For a KN2000 the note data follows 32 + 64 + 20 * 96 + 32 = 2048 bytes. A
// model that is no KN also gets the default layout, which is why the caller tests IsKnModel as
// well.
KnComposerFileLayout KnComposerLayoutOf(std::uint8_t fileModel) {
    switch (fileModel) {
    case kKn800: return {16, 0, 8, 48, 16, kKnOlderBlockBytes};
    case kKn1000: return {32, 48, 10, 96, 16, kKnOlderBlockBytes};
    case kKn2000: return {32, 64, 20, 96, 32, kKnNewerBlockBytes};
    default: return {32, 64, 30, 96, static_cast<std::int32_t>(kKnTrailerBytes), kKnNewerBlockBytes};
    }
}

// Returns the characters as stored, with their trailing blanks; a column outside the table gives
// an empty string.
std::string ComposerColumnName(int column, int width) {
    std::string name;
    if (!TableHolds(column)) return name;
    for (int i = 0; i < width && kKnRowName + i < kKnComposerRows; ++i) name += static_cast<char>(Row(column, kKnRowName + i));
    return name;
}

void WriteComposerColumnName(int column, const std::string& name, int width) {
    if (TableHolds(column)) WriteName(column, name, 0, width);
}

// The result is relative to the slot and depends on DestinationModel and FileModel, so both must
// be set before the call.
std::uint8_t MapKnComposerColumn(std::uint8_t k) {
    const std::uint8_t d = DestinationModel;
    const std::uint8_t f = FileModel;
    const int v = k;
    if (IsNewestKn(d) && IsNewestKn(f)) {
        if (v >= 4 && v <= 7) return static_cast<std::uint8_t>(v + 6);
        if (v >= 8 && v <= 11) return static_cast<std::uint8_t>(v + 12);
        if (v >= 12 && v <= 17) return static_cast<std::uint8_t>(v - 8);
        if (v >= 18 && v <= 23) return static_cast<std::uint8_t>(v - 4);
        return k;
    }
    // A KN2000 file in a newer model: bank A's mains 5-6 go to the third bank, bank B's mains
    // to the second bank, the intros, fills and endings of both banks to their places.
    if (IsNewestKn(d) && f == kKn2000) {
        if (v >= 4 && v <= 5) return static_cast<std::uint8_t>(v + 16);
        if (v >= 6 && v <= 9) return static_cast<std::uint8_t>(v + 4);
        if (v >= 10 && v <= 11) return static_cast<std::uint8_t>(v + 12);
        if (v == 12) return 4;
        if (v >= 13 && v <= 15) return static_cast<std::uint8_t>(v - 7);
        if (v == 16) return 14;
        if (v >= 17 && v <= 19) return static_cast<std::uint8_t>(v - 1);
        return k;
    }
    // A KN800 or KN1000 file in a newer model: its composers 4-7 go to the second bank's mains,
    // 8-9 to the third's; the intros, fills and endings are copied into place afterwards.
    if (IsNewestKn(d) && IsOlderKn(f)) {
        if (v >= 4 && v <= 7) return static_cast<std::uint8_t>(v + 6);
        if (v >= 8 && v <= 9) return static_cast<std::uint8_t>(v + 12);
        return k;
    }
    // A newer file in a KN800, KN1000 or KN2000: the mains of the other banks fill the older
    // model's further mains and its second bank; the second intro, the fills and the second
    // ending of each bank take the older model's intro, fills and ending (6-9, 16-19); the
    // columns past the older model's own are not kept.
    if (d <= kKn2000 && IsNewestKn(f)) {
        // No two composers share a column. File composer 4 goes to 10, 8 to 4, 13 to 6 and 17 to
        // 9, while 12, 16, 18 and 22 go to 20-23, beyond the older model's own.
        if (v >= 4 && v <= 7) return static_cast<std::uint8_t>(v + 6);
        if (v >= 8 && v <= 9) return static_cast<std::uint8_t>(v - 4);
        if (v >= 10 && v <= 11) return static_cast<std::uint8_t>(v + 4);
        if (v == 12) return 20;
        if (v >= 13 && v <= 15) return static_cast<std::uint8_t>(v - 7);
        if (v == 16) return 21;
        if (v == 17) return 9;
        if (v == 18) return 22;
        if (v >= 19 && v <= 21) return static_cast<std::uint8_t>(v - 3);
        if (v == 22) return 23;
        if (v == 23) return 19;
        return k;
    }
    // A KN1000 file bound for a KN2000 is moved only if its layout flag is 1, so KnComposerLayout
    // must be filled before columns are mapped. Its composers 6-9 then go to 10-13, which frees
    // 6-9 for the roles.
    if ((f == kKn2000 && d <= kKn2000) || (f == kKn1000 && d == kKn2000 && KnComposerLayout[0] == 1)) {
        if (v >= 6 && v <= 11) return static_cast<std::uint8_t>(v + 4);
        if (v >= 12 && v <= 15) return static_cast<std::uint8_t>(v - 6);
    }
    return k;
}

void ConvertOldKnComposerRecord(std::span<const std::uint8_t> rec, int c) {
    // The last byte read is 46, the seventh name character, so 47 bytes are enough.
    if (!TableHolds(c) || rec.size() < 47) return;
    for (int i = 0; i <= 5; ++i) {
        // The one-byte block numbers are widened to the two-byte form of the newer records, with a
        // high byte of zero.
        Row(c, 2 * i) = rec[static_cast<std::size_t>(i)];
        Row(c, 2 * i + 1) = 0;
    }
    Row(c, 12) = rec[6];
    Row(c, 13) = rec[7];
    Row(c, 14) = rec[8];
    Row(c, 16) = rec[9];
    Row(c, 17) = rec[10];
    Row(c, 24) = rec[11];
    Row(c, 25) = 0;
    for (int t = 1; t <= 4; ++t) {
        for (int j = 0; j <= 5; ++j) Row(c, KnSoundRow(t) + j) = rec[static_cast<std::size_t>(16 + 6 * (t - 1) + j)];
        // Volumes are raised by a quarter and held at 99: 64 becomes 80, while 80 would be 100 and
        // becomes 99. Halves round to the even number, so 50 gives 62.5 and then 62.
        const double scaled = std::clamp(Row(c, KnSoundRow(t) + 4) * 1.25, 0.0, 99.0);
        Row(c, KnSoundRow(t) + 4) = static_cast<std::uint8_t>(RoundHalfEven(scaled));
    }
    // An older name has seven characters; blanking all 16 first clears what the column held behind
    // them.
    for (int r = 64; r <= 79; ++r) Row(c, r) = ' ';
    for (int r = 0; r <= 6; ++r) Row(c, 64 + r) = rec[static_cast<std::size_t>(40 + r)];
    for (int t = 1; t <= 4; ++t) {
        const int lo = Row(c, KnSoundRow(t));
        const int hi = Row(c, KnSoundRow(t) + 1);
        // With a low byte above 127 the stored high byte is ignored and 128 takes its place.
        std::int32_t v = lo > 127 ? 128 * 256 + lo : hi * 256 + lo;
        const std::int32_t s = TranslateTechnicsSound(v, FileModel, DestinationModel);
        Row(c, KnSoundRow(t)) = static_cast<std::uint8_t>(s & 255);
        // The mask drops the top bit, which FinishComposerColumns derives again from a low byte
        // above 127.
        Row(c, KnSoundRow(t) + 1) = static_cast<std::uint8_t>((s >> 8) & 127);
    }
}

void CopyComposerParas(int from, int to) {
    if (!TableHolds(from) || !TableHolds(to)) return;
    // The table's last row is left out, so the target keeps its own value there.
    for (int r = 0; r < ComposerParaTable.Offsets() - 1; ++r) Row(to, r) = Row(from, r);
}

void CopyKnComposer(int from, int to) {
    CopyComposerParas(from, to);
    // A copy onto itself ends here, before any track is touched.
    if (from == to) return;
    for (int g = 0; g < ChordGroups; ++g)
        for (int t = 0; t < 5; ++t)
            CopyStyleTrack(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t),
                           static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
}

void ClearKnComposer(int column) {
    if (!TableHolds(column)) return;
    CopyComposerParas(Column(0), column);
    // Unlike BlankComposer, this empties the tracks of all chord groups. The name does not contain
    // "CLEAR", so the later search for cleared columns passes it by.
    WriteName(column, "--clr--", 0, 16);
    for (int g = 0; g < ChordGroups; ++g)
        for (int t = 0; t < 5; ++t)
            ClearStyleTrack(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(g * TracksPerChord + t));
}

// Works on the file in FileBuffer and returns false if the model is not the chosen one or the data
// is damaged. After the checks the records go into the table, the note data is decoded, gaps are
// filled for another destination model, and names, sounds and volumes are adjusted. That order
// matters, since each step reads what the one before it wrote.
bool LoadComposer() {
    // A negative FileSize counts as zero, and a size larger than the buffer is cut to it.
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize < 0 ? 0 : static_cast<std::size_t>(FileSize));
    const Bytes file(FileBuffer.data(), size);
    const bool templateMode = TemplateLoad != 0;

    // Header and model.
    if (templateMode) {
        ClearStyleData();
        KnFileHeader.fill(0);
        for (std::size_t i = 0; i < 32 && i < file.size(); ++i) KnFileHeader[i] = file[i];
        FileModel = DetectFileFormat(Bytes(KnFileHeader.data(), 32));
    } else {
        FileModel = DetectFileFormat(file.first(std::min<std::size_t>(16, file.size())));
    }
    if (FileModel != SourceModel) {
        WrongModel();
        return false;
    }
    // This comes after the comparison with SourceModel, so a file detected as 19 passes only if
    // SourceModel is 19 too.
    if (FileModel == 19) FileModel = kKn2000;
    const std::uint8_t f = FileModel;
    const KnComposerFileLayout layout = KnComposerLayoutOf(f);
    // A file shorter than its fixed part, or with a track chain that leaves the note data or
    // runs in a circle, is refused before anything of the image changes.
    if (!IsKnModel(f) || file.size() < static_cast<std::size_t>(layout.NoteDataAt())) {
        RefuseDamagedKnFile("the composer file is too short");
        return false;
    }
    if (!ChainsAreSound(file, layout, f)) {
        RefuseDamagedKnFile("the note data of a track is damaged");
        return false;
    }
    if (ComposerParaTable.Slots() < kKnComposerColumns || ComposerParaTable.Offsets() < kKnComposerRows)
        ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);

    ShowStatus(132);
    KnComposerLayout.fill(0);
    for (std::size_t i = 0; i <= 8; ++i) KnComposerLayout[i] = KnFileHeader[16 + i];
    for (PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts}) (*list)[1] = (*list)[2] = 99;

    const std::uint8_t d = DestinationModel;
    const bool otherModel = f != d;
    if (otherModel) ListSourceComposers(file, f, layout.recordCount);

    const int n = layout.recordCount;
    std::size_t p = static_cast<std::size_t>(layout.headerBytes);
    const bool slot0 = CurrentStyleSlot == 0;
    // A result of 1 asks for a resort and ends the search. Otherwise a KN5000 destination asks for
    // its empty parts to be cleared, and for a resort if at least one intro, fill or ending was
    // found. For other destinations a KN1000 file falls back on the role numbers in
    // KnComposerLayout.
    const auto partSearch = [&] {
        const std::uint8_t r = AssignTechnicsPartsByName(n, KnRoleNames::ComposerTable);
        KnComposerLayout[0] = r;
        if (r == 1) {
            KnPartResortPending = kTrue;
            return;
        }
        if (d == kKn5000) {
            KnClearEmptyPartsPending = kTrue;
            if (!(IntroParts[1] == 99 && FillParts[1] == 99 && EndingParts[1] == 99)) KnPartResortPending = kTrue;
            KnComposerLayout[0] = 1;
        }
        if (f == kKn1000) {
            if (d == kKn5000) {
                KnComposerLayout[0] = 1;
            } else {
                SourceIntroParts[1] = KnComposerLayout[1];
                SourceFillParts[1] = KnComposerLayout[2];
                SourceFillParts[2] = KnComposerLayout[3];
                SourceEndingParts[1] = KnComposerLayout[4];
            }
        }
    };

    if (f == kKn800) {
        KnFileHeader[16] = 0;
        for (int k = 0; k < n; ++k, p += 48) ConvertOldKnComposerRecord(file.subspan(p, 48), ColumnOfFileComposer(k));
        p += 16;
        partSearch();
    } else if (f == kKn1000) {
        if (slot0)
            for (std::size_t i = 0; i <= 4; ++i) KnComposerLayout[i] = file[16 + i];
        if (!otherModel) {
            if (!templateMode && slot0) std::copy_n(file.begin(), 32, KnFileHeader.begin());
            std::copy_n(file.begin() + 32, 48, KnFileHeader.begin() + 32);
        } else {
            KnComposerLayout[16] = file[16];
            if (d < kKn5000 || KnComposerLayout[0] == 1) {
                // The header's role numbers count composers in file order, so they go through the
                // same map as the records: for a newer destination, 6 becomes column 12. The
                // single intro and ending serve as both first and second; the two fills stay
                // separate.
                SourceIntroParts[1] = SourceIntroParts[2] = MapKnComposerColumn(KnComposerLayout[1]);
                SourceFillParts[1] = MapKnComposerColumn(KnComposerLayout[2]);
                SourceFillParts[2] = MapKnComposerColumn(KnComposerLayout[3]);
                SourceEndingParts[1] = SourceEndingParts[2] = MapKnComposerColumn(KnComposerLayout[4]);
            }
        }
        p += 48;
        for (int k = 0; k < n; ++k, p += 96) ConvertOldKnComposerRecord(file.subspan(p, 96), ColumnOfFileComposer(k));
        // The names are searched only if the layout flag is 0, and only after the records are in
        // the table.
        if (otherModel && KnComposerLayout[0] == 0) partSearch();
        if (slot0) KnFileHeader[16] = KnComposerLayout[0];
        p += 16;
    } else {
        if (!otherModel) {
            if (!templateMode && slot0) std::copy_n(file.begin(), 32, KnFileHeader.begin());
            std::copy_n(file.begin() + 32, 64, KnFileHeader.begin() + 32);
            if (f == kKn1500 || f == kKn5000) KnComposerLayout[0] = KnFileHeader[16] = 1;
        } else {
            KnFileHeader[16] = file[16];
            for (std::size_t i = 0; i <= 8; ++i) KnComposerLayout[i] = file[16 + i];
            // A KN5000 destination ends up with layout flag 1 in either case; the search only
            // decides which follow-up is left pending.
            if (d == kKn5000 && KnComposerLayout[0] == 0) {
                if (AssignTechnicsPartsByName(n, KnRoleNames::ComposerTable) == 1) KnPartResortPending = kTrue;
                else KnClearEmptyPartsPending = kTrue;
                KnComposerLayout[0] = 1;
            }
        }
        p += 64;
        for (int k = 0; k < n; ++k, p += 96) {
            const int c = ColumnOfFileComposer(k);
            if (!TableHolds(c)) continue;
            // Newer records already have the table's row order, so they are copied byte for byte.
            for (int r = 0; r < 96; ++r) Row(c, r) = file[p + static_cast<std::size_t>(r)];
            if (d == kKn2000 && IsNewestKn(f))
                for (int r = f == kKn1500 ? 77 : 76; r <= 79; ++r) Row(c, r) = ' ';
        }
        if (KnClearEmptyPartsPending != 0) {
            // This needs the loaded names. If composers 0, 4 and 6 share one name, the pending
            // clearing is dropped; otherwise the user is alerted and a resort may be requested.
            if (ComposerColumnName(Column(0), 13) == ComposerColumnName(Column(4), 13) &&
                ComposerColumnName(Column(0), 13) == ComposerColumnName(Column(6), 13)) {
                KnClearEmptyPartsPending = kFalse;
            } else {
                ShowTechnicsAlert();
                if (!(IntroParts[1] == 99 && FillParts[1] == 99 && EndingParts[1] == 99)) KnPartResortPending = kTrue;
            }
        }
        if (IsNewestKn(f)) {
            // The trailer is kept only for a template loaded into slot 0, but the position moves
            // past it in either case, or the note data would start too early.
            if (templateMode && slot0) KnComposerTrailer.assign(file.begin() + static_cast<std::ptrdiff_t>(p),
                                                                file.begin() + static_cast<std::ptrdiff_t>(p + kKnTrailerBytes));
            p += kKnTrailerBytes;
        } else {
            p += 32;
        }
    }

    // Note data.
    ComposerNoteData.assign(file.begin() + static_cast<std::ptrdiff_t>(p), file.end());
    Compressed = kFalse;
    if (TechnicsHooks.UpdateMenuChecks) TechnicsHooks.UpdateMenuChecks();
    // Decoding must come before the fill below, because CopyKnComposer copies style tracks along
    // with the parameters.
    DecodeKnComposers(CurrentStyleSlot);

    if (otherModel) {
        KnFileHeader[16] = KnComposerLayout[0];
        FillDestinationComposers(f);
    }
    FinishComposerColumns(f);
    // The style's time signature is its first composer's; its beat count (from which a writer
    // takes the code back) and the bar length follow it.
    if (TableHolds(Column(0)) && KnTimeSignatureFromCode(Row(Column(0), kKnRowTimeSignature), DestinationTimeSignature)) {
        // The beat count is stored as one less than the numerator, so 4/4 gives 3.
        DestinationTimeSignature.BeatCount = static_cast<std::uint8_t>(DestinationTimeSignature.Numerator - 1);
        // A result of zero or less leaves the previous bar length in place.
        if (const std::int16_t bar = GetBarTicks(DestinationTimeSignature); bar > 0) BarTicks = bar;
    }
    return true;
}

}  // namespace qv
