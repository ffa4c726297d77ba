// A style converted into a KN destination: the composer parameters of each part (sounds,
// pan, flags, name, time signature, length), the minor and seventh copies of its patterns,
// and the style name carried by a memory sound.
#include <algorithm>

#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/chord_tones.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

// Fills the composer columns of a converted style and reworks the notes of its chord groups.
// WriteKnComposerParts writes one column of ComposerParaTable from the track headers, taking the
// sound flag from GetKnSoundFlag and the name from KnComposerPartName. AdaptKnPartNotes copies the
// first chord group over the next two and maps their notes to chord tones. WriteKnStyleName works
// on a whole bank: it puts the style name into a memory sound record and translates the sounds
// already standing in the bank's columns, so those have to be filled first.
std::vector<std::uint8_t> MemorySoundTemplate;

namespace {

// For this source model, as for model 32, WriteKnStyleName leaves the KN1000 memory sound alone by
// clearing the name it has built.
constexpr std::uint8_t kMidiFileSource = 28;

// Gives write access to one cell. The methods using it here first test the column's last row with
// Contains, which covers the rows before it as well.
std::uint8_t& Row(int column, int row) { return ComposerParaTable.At(column, row); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A name that already fits comes back unchanged. Otherwise both lengths are brought into 0 to 255
// before the casts, because ShortenName takes them as single bytes and a larger value would wrap
// round.
std::string Shortened(const std::string& name, int length) {
    if (static_cast<int>(name.size()) <= length) return name;
    return ShortenName(name, static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)),
                       static_cast<std::uint8_t>(std::clamp(length, 0, 255)));
}

// One row per part name that has set short forms. The source text must match exactly; a name that
// differs in one character falls through to the general rules of KnComposerPartName.
struct FixedName {
    const char* source;
    const char* kn1000;
    const char* kn2000;    // nullptr: unchanged
    const char* newest;    // nullptr: unchanged
    const char* withRolIntEnd;   // KN3000/KN5000 with "rol_int_end" on; nullptr: as newest
};
// With RolIntEnd on, "Intro Basic" becomes "IntroAdv(Min)" on a KN3000. With it off, the newest
// column is nullptr and the name stays "Intro Basic".
constexpr FixedName kFixedNames[] = {
    {"Original Basic", "Ori Bsc", nullptr, "Original Bsc", nullptr},
    {"Original Advanced", "Ori Adv", "Original Adv", "Original Adv", nullptr},
    {"Variation Basic", "Var Bsc", nullptr, "Variation Bsc", nullptr},
    {"Variation Advanced", "Var Adv", "Variation Adv", "Variation Adv", nullptr},
    {"Intro Basic", "Int Bsc", nullptr, nullptr, "IntroAdv(Min)"},
    {"Intro Advanced", "Int Adv", "Intro Adv", "Intro Adv", "IntroAdv(Maj)"},
    {"Fill to Original Advanced", "F>OrAdv", "Fill>Ori Adv", "Fill>Ori Adv", nullptr},
    {"Fill to Original Basic", "F>OrBsc", "Fill>Ori Bsc", "Fill>Ori Bsc", nullptr},
    {"Fill to Variation Advanced", "F>VrAdv", "Fill >Var Adv", "Fill >Var Adv", nullptr},
    {"Fill to Variation Basic", "F>VrBsc", "Fill>Var Bsc", "Fill>Var Bsc", nullptr},
    {"Ending Basic", "End Bsc", nullptr, nullptr, "End Adv (Min)"},
    {"Ending Advanced", "End Adv", "Ending Adv", "Ending Adv", "End Adv (Maj)"},
};

// Pairs a source model with the text put behind the style name. The blank at the start of each tag
// belongs to it and separates the two.
struct SourceTag {
    std::uint8_t model;
    const char* tag;
};
// A model without a row here gets no tag, and then WriteKnStyleName builds no name at all for
// destinations other than the KN1000.
constexpr SourceTag kSourceTags[] = {
    {6, " <E86>"},  {7, " <E500>"}, {8, " <G800>"}, {9, " <G1.0>"}, {10, " <VA7>"}, {11, " <i3>"},
    {12, " <i30>"}, {13, " <Pa80>"}, {14, " <WS2>"}, {15, " <WX2>"}, {16, " <WK2>"}, {17, " <WK4>"},
    {18, " <WK8>"}, {19, " <Gsys>"}, {20, " <Pega>"}, {21, " <Peg+>"}, {22, " <OAS>"}, {23, " <MS5>"},
    {24, " <MS50>"}, {25, " <X1>"}, {26, " <SD1>"}, {27, " <XD9>"}, {29, " <Vel+>"}, {30, " <FrSt>"},
    {33, " <SFF>"}, {37, " <Z1.0>"}, {38, " <KCP>"},
};

}  // namespace

// Tries the fixed names first, then rules that depend on the source model and on words in the
// name, and at last cuts the name to StyleNameLength. The slot matters only for the chord suffix
// of source model 15.
std::string KnComposerPartName(const std::string& source, int slot) {
    const std::uint8_t d = DestinationModel;
    const bool newest = d == kKn3000 || d == kKn5000;
    for (const FixedName& row : kFixedNames) {
        if (source != row.source) continue;
        if (d == kKn1000) return row.kn1000;
        if (d == kKn2000) return row.kn2000 != nullptr ? row.kn2000 : source;
        // Reached by destinations other than KN1000 and KN2000. The rol_int_end form comes first,
        // so a row without one still falls back to its newest form or to the source name.
        if (RolIntEnd != 0 && row.withRolIntEnd != nullptr) return row.withRolIntEnd;
        return row.newest != nullptr ? row.newest : source;
    }
    (void)newest;
    // At least 1, so that the remainder below never divides by zero when no destination parts are
    // set.
    const int parts = std::max<int>(DestinationPartCount, 1);
    const int position = slot % parts;
    const int mains = PartRoleCounts[0];
    const bool main = position < mains;
    // The main parts count as two equal runs, each starting again at the major form. With 6 mains,
    // half is 3 and position 4 gives k = 1, so the suffix is "m/7" on the newest models and "m"
    // elsewhere. With fewer than 2 mains, half is 0 and the suffix stays empty.
    const int half = mains / 2;
    const int k = half > 0 ? position % half : -1;
    const std::string suffix = k == 0 ? "M" : k == 1 ? (newest ? "m/7" : "m") : k == 2 ? "7" : "";
    std::string name = source;
    if (SourceModel == 15 && Contains(name, "Var")) {
        // Cuts everything behind "Var". "Main Variation 2" becomes "Main Var", and on a KN1000
        // "MaiVar", which leaves room for the suffix in the short name.
        name = name.substr(0, name.find("Var") + 3);
        if (d == kKn1000) name = name.substr(0, 3) + "Var";
        if (main) name += (d >= kKn2000 ? " " : "") + suffix;
        return name;
    }
    if (SourceModel == 15 && Contains(name, "Basic")) return "Basic " + (main ? suffix : std::string());
    // Character 12 is the one behind "Arrangement ", so "Arrangement B" becomes "Arr. B" on a
    // KN1000. The size test covers a name that ends before it.
    if (Contains(name, "Arrangement")) return d == kKn1000 ? "Arr. " + (name.size() > 12 ? name.substr(12, 1) : std::string()) : name;
    if (Contains(name, "Variation")) {
        if (d == kKn1000) {
            // Character 10 follows "Variation ", so "Variation 3" becomes "Vari 3". A name too
            // short to have it gives "Vari " alone.
            if (SourceModel == 11 || SourceModel == 12) return "Vari " + (name.size() > 10 ? name.substr(10, 1) : std::string());
            return Contains(name, "Adv") ? "MnVrAdv" : "MainVar";
        }
        if (name == "Main Variation Advanced") return "Main Var Adv";
        return Shortened(name, StyleNameLength);
    }
    return Shortened(name, StyleNameLength);
}

// Returns 1 or 0 for sound number p in bank b. Numbers below 128 are looked up in fixed lists,
// some of which depend on the bank; a number in no list gives 0. Numbers 128 to 167 are memory
// sounds, whose flag is read from their own record.
std::uint8_t GetKnSoundFlag(int p, int b) {
    const auto in = [p](std::initializer_list<int> list) { return std::find(list.begin(), list.end(), p) != list.end(); };
    if (in({0, 7, 9, 40, 78, 127})) return b == 2;
    if (in({1, 5, 6, 12, 18, 26, 28, 29, 30, 35, 61, 62, 63, 82, 84, 86, 88, 89, 90, 91, 92, 93, 99, 102, 108, 115, 118,
            119, 121}))
        return 1;
    if (in({4, 27})) return b != 2;
    if (p == 8) return b == 0;
    if (in({14, 80})) return b != 1;
    if (p == 21) return b == 3;
    if (in({42, 103})) return b == 1;
    if (in({32, 87})) return b == 3 || b == 4;
    if (in({46, 72, 117})) return b > 1;
    if (in({60, 106})) return b != 5;
    if (in({107, 125})) return b != 3;
    if (p >= 128 && p <= 167) {
        // Memory sound 128 is record 0. On a KN3000, number 130 gives k = 2 and at = 16 + 470 * 2
        // + 93 = 1049: the area's head, two whole records, then the flag's place within the
        // record.
        const std::size_t k = static_cast<std::size_t>(p - 128);
        std::size_t at = 0;
        switch (DestinationModel) {
        case kKn3000: case kKn5000: at = 16 + 470 * k + 93; break;
        case kKn2000: at = 80 + 144 * k + 31; break;
        case kKn1000: at = 80 + 64 * k + 59; break;
        default: return 0;
        }
        // Only the top bit of the byte counts. A sound memory too short to hold the record gives 0
        // instead of a read past its end.
        return at < SoundMemoryBuffer.size() && (SoundMemoryBuffer[at] & 0x80) != 0 ? 1 : 0;
    }
    return 0;
}

// Fills the column of one part in order: the sound rows of up to five tracks, the name, the time
// signature and the length. A slot without a column is left alone. The time signature row is
// written for denominators 4 and 8 and otherwise keeps its value; a BeatCount of 3 over 4 is
// stored as 7.
void WriteKnComposerParts(int slot, bool midiFileSource) {
    if (!ComposerParaTable.Contains(slot, kKnComposerRows - 1)) return;
    const std::uint8_t d = DestinationModel;
    const int tracks = std::min<int>(TracksPerChord, 5);
    for (int t = 0; t < tracks; ++t) {
        if (!StyleHeaders.Contains(slot, t)) continue;
        const TrackHeader& h = StyleHeaders(slot, t);
        const std::int32_t sound = h.Sound;
        // Each track has eight rows from row 24 on, so track 2 starts at row 40.
        const int r = 24 + 8 * t;
        if (t == 0) {
            // Folds the low byte into 0 to 127. Values up to 111 stay as they are, while 112 gives
            // 240 % 240 = 0 and 130 gives 258 % 240 = 18.
            Row(slot, 24) = static_cast<std::uint8_t>(((sound & 255) + 128) % 240 % 128);
            // Track 0 carries its second sound byte in bits 16 to 23, the other tracks in bits 20
            // to 27, hence the two different divisors. Track 0 gets these two rows and nothing
            // more.
            Row(slot, 25) = static_cast<std::uint8_t>((sound / 65536) & 255);
            continue;
        }
        Row(slot, r) = static_cast<std::uint8_t>(sound & 255);
        Row(slot, r + 1) = static_cast<std::uint8_t>((sound / 1048576) & 255);
        Row(slot, r + 2) = d == kKn5000 ? (t == 2 ? 12 : t == 3 ? 116 : 64) : d == kKn3000 ? 0 : 64;
        // A MIDI file source takes both of these rows from the track's chorus value and skips the
        // velocity test and the standard values below. On a KN5000 its own pan also replaces the
        // one just set.
        if (midiFileSource) {
            Row(slot, r + 3) = static_cast<std::uint8_t>(h.Chorus & 255);
            Row(slot, r + 4) = static_cast<std::uint8_t>(h.Chorus & 255);
            if (d == kKn5000) Row(slot, r + 2) = static_cast<std::uint8_t>(h.Pan & 255);
            continue;
        }
        KnFileSetNumber = 0;
        std::int64_t count = 0;
        std::int64_t sum = 0;
        // Sums the velocities of the note-on events. The range test ends the loop when a header
        // counts more events than StyleEvents holds.
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
            if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
            if (GetEventType(e.Status) == 9) ++count, sum += e.Data2;
        }
        // Softly played sounds 76 to 78 are exchanged for 79 in bank 1. Velocities 40, 50 and 55
        // add up to 145, and 145 / 3 = 48 is below 50. This has to come before the flag is
        // fetched, since the flag depends on both rows.
        if (Row(slot, r) >= 76 && Row(slot, r) <= 78 && count > 0 && sum / count < 50) {
            Row(slot, r) = 79;
            Row(slot, r + 1) = 1;
        }
        Row(slot, r + 3) = GetKnSoundFlag(Row(slot, r), Row(slot, r + 1));
        Row(slot, r + 4) = d == kKn1000 ? 64 : 80;
        // The size test uses the higher of the two offsets, so it covers both models: with t = 2,
        // model 11 reads byte 14 and model 12 byte 22.
        if ((SourceModel == 11 || SourceModel == 12) && WorkBuffer.size() > static_cast<std::size_t>(20 + t))
            Row(slot, r + 5) = WorkBuffer[static_cast<std::size_t>((SourceModel == 11 ? 12 : 20) + t)];
        else
            Row(slot, r + 5) = t == 1 ? 3 : 7;
    }

    // The composer's name.
    if (SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
    const int parts = std::max<int>(DestinationPartCount, 1);
    // The slot is first reduced to its place within the bank, so with 10 parts slot 13 looks up
    // entry 3. The second remainder keeps the index inside the array.
    const std::uint8_t assigned = PartAssignment[static_cast<std::size_t>(slot % parts) % PartAssignment.size()];
    const std::uint8_t p = static_cast<std::uint8_t>(assigned % std::max<int>(SourcePartCount, 1));
    std::string name = GetPartName(SourceModel, p);
    if (midiFileSource && CurrentPage != 3) {
        // A slot beyond the list of composer names gets an empty name, which ends up as 16 blanks.
        name = static_cast<std::size_t>(slot) < ComposerNames.size() ? ComposerNames[static_cast<std::size_t>(slot)] : std::string();
        if (d == kKn1000) {
            // The KN1000 name comes from the style name up to its first dot. With ExpAllParts on,
            // a name of more than 7 characters loses its sixth one: "Bossa 12" becomes "Bossa12".
            name = StyleName.substr(0, StyleName.find('.'));
            if (name.size() > 7)
                name = ExpAllParts != 0 ? name.substr(0, 5) + name.substr(6, 2) : Shortened(name, 6);
        }
    }
    name = KnComposerPartName(name, slot);
    // Ten blanks are not enough for a very short name, so the resize below fills it up to 16.
    std::string padded = (name + std::string(10, ' ')).substr(0, 16);
    padded.resize(16, ' ');
    if (CurrentPage == 3 || midiFileSource) padded = ProperCaseName(padded);
    for (int i = 0; i < 16; ++i) Row(slot, kKnRowName + i) = static_cast<std::uint8_t>(i < static_cast<int>(padded.size()) ? padded[static_cast<std::size_t>(i)] : ' ');
    if (!midiFileSource) KnFileHeader[16] = 1;

    // Time signature and length.
    if (SourceTimeSignature.Denominator == 4) Row(slot, kKnRowTimeSignature) = static_cast<std::uint8_t>(SourceTimeSignature.BeatCount + 4);
    else if (SourceTimeSignature.Denominator == 8)
        Row(slot, kKnRowTimeSignature) = static_cast<std::uint8_t>((SourceTimeSignature.BeatCount + 1) / 2 + 11);
    const std::uint8_t imp = PartAssignment[static_cast<std::size_t>(slot) % PartAssignment.size()];
    // Length of the source part in bars; 0 when it has no header, which counts as one bar below.
    const int bars = ImpHeaders.Contains(imp, 0) ? ImpHeaders(imp, 0).LengthBars : 0;
    // The row stores the number of bars less one, so 0 stands for one bar.
    int row13 = bars > 0 ? bars - 1 : 0;
    const std::int32_t end = GetTrackEndTime(StyleData, static_cast<std::uint8_t>(slot));
    // Shortens the part when its data ends before the last bar begins; a MIDI file source goes by
    // its data in either case. With 384 ticks a bar and 4 source bars, an end at 800 lies before
    // 1152 and gives 799 / 384 = 2, stored for 3 bars. Taking 1 off keeps an end exactly on a bar
    // line from opening another bar.
    if (BarTicks > 0 && (end < static_cast<std::int64_t>(BarTicks) * row13 || midiFileSource)) row13 = (end - 1) / BarTicks;
    // A part the conversion made longer than its source part (a short main repeated to the
    // length of the others) keeps its length, within what a composer holds (below).
    std::int32_t partTicks = 0;
    for (int t = 0; t < TracksPerChord; ++t)
        if (StyleHeaders.Contains(slot, t) && StyleHeaders(slot, t).EventCount > 1)
            partTicks = std::max(partTicks, StyleHeaders(slot, t).LengthTicks);
    // With 384 ticks a bar and row13 at 1, a track of 1536 ticks is longer than 768 and gives 1535
    // / 384 = 3, stored for 4 bars.
    if (BarTicks > 0 && partTicks > static_cast<std::int64_t>(BarTicks) * (row13 + 1))
        row13 = (partTicks - 1) / BarTicks;
    Row(slot, kKnRowBars) = static_cast<std::uint8_t>(std::clamp(row13, 0, 255));
    // Runs last, when the sound, time signature and bar rows of this part are in place.
    FitKnComposerLength(slot);
}

// Works in two passes. The first stores each track as a work copy and spreads the tracks of chord
// group 0 over up to three groups; the second turns the notes of groups 1 and 2 into their chord's
// tones. The order matters, because the second pass maps the copies that the first one has just
// laid down.
void AdaptKnPartNotes(int slot) {
    const int tracks = ChordGroups * TracksPerChord;
    const int parts = std::max<int>(DestinationPartCount, 1);
    const std::uint8_t tmpPart = PartAssignment[static_cast<std::size_t>(slot % parts) % PartAssignment.size()];
    for (int e = 0; e < tracks; ++e) {
        if (!StyleHeaders.Contains(slot, e)) continue;
        const TrackHeader& h = StyleHeaders(slot, e);
        // The events are copied out first, so the writes below work from a list of their own while
        // the style's tracks are being replaced.
        EventList list;
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
            if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
            list.push_back(StyleEvents[static_cast<std::size_t>(at)]);
        }
        if (list.empty()) continue;
        const auto n = static_cast<std::int32_t>(list.size());
        // The work copy of the source part, where the work buffer has that track (a source of
        // fewer chord groups or parts has not).
        const auto g0 = static_cast<std::uint8_t>(e / TracksPerChord);
        const auto t0 = static_cast<std::uint8_t>(e % TracksPerChord);
        // Comes before the tagging, so the work copy of a group 0 track keeps the LengthHigh
        // values it was loaded with.
        if (TmpData.HasHeader(tmpPart, TmpData.SlotOf(g0, t0))) PutTmpTrack(list, n, tmpPart, g0, t0);
        if (e < TracksPerChord) {
            // The tag that pairs the chord groups' copies of a note: the note's place among the
            // track's notes (other events keep what they carry), as the load numbers them.
            std::int16_t tag = 0;
            for (MidiEvent& ev : list)
                if (GetEventType(ev.Status) == 9) ev.LengthHigh = static_cast<std::int16_t>(tag++ & 0x7FFF);
            // Group 0 is written back too, so that it carries the same tags as its copies.
            for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g)
                PutStyleTrack(list, n, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(e));
        }
    }
    for (int g = 1; g <= 2 && g < ChordGroups; ++g) {
        // Starts at track 1: the notes of track 0 are not mapped and stay the same in all chord
        // groups.
        for (int l = 1; l < TracksPerChord; ++l) {
            if (!StyleHeaders.Contains(slot, g * TracksPerChord + l) || !StyleHeaders.Contains(slot, l)) continue;
            // The type comes from the track in chord group 0, so a copy is mapped by the type of
            // the track it was made from.
            const std::uint8_t type = StyleHeaders(slot, l).TrackType;
            const TrackHeader& h = StyleHeaders(slot, g * TracksPerChord + l);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
                if (at < 0 || at >= static_cast<std::int64_t>(StyleEvents.size())) break;
                MidiEvent& ev = StyleEvents[static_cast<std::size_t>(at)];
                if (GetEventType(ev.Status) == 9)
                    ev.Data1 = MapNoteToChordTone(static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(g), ev.Data1, type);
            }
        }
    }
}

// Copies the names out of the sound memory into the sound list, so that the list shows what the
// memory holds now. A model whose sound group is not in SoundGroupStarts is skipped.
void RefreshKnMemorySoundNames() {
    const std::uint8_t d = DestinationModel;
    const std::size_t group = d == kKn5000 ? 16 : 14;
    if (group >= SoundGroupStarts.size()) return;
    const int start = SoundGroupStarts[group];
    const std::size_t length = KnSoundNameLength(d);
    const bool newest = d == kKn3000 || d == kKn5000;
    const std::size_t size = newest ? 470 : static_cast<std::size_t>(std::max<int>(KnSoundRecordSize, 1));
    // Overwrites a line from character 8 on and keeps the first eight. A line that is too short is
    // filled with blanks first; a line or a memory range that does not exist is passed over.
    const auto put = [length](std::size_t line, std::size_t at, std::size_t n) {
        if (line >= SoundList.size() || at + n > SoundMemoryBuffer.size()) return;
        std::string& text = SoundList[line];
        if (text.size() < 8 + n) text.resize(8 + n, ' ');
        for (std::size_t i = 0; i < n; ++i) text[8 + i] = static_cast<char>(SoundMemoryBuffer[at + i]);
        (void)length;
    };
    // Record k starts behind the area's head: on a KN3000, k = 2 reads from 16 + 470 * 2 = 956.
    for (int k = 0; k < UserSoundCount; ++k)
        put(static_cast<std::size_t>(start + k), (newest ? 16 : 80) + size * static_cast<std::size_t>(k), length);
    // 18816 is 16 + 470 * 40, the record right behind memory sounds 0 to 39. Its name has a fixed
    // line of its own in the list.
    if (d == kKn3000) put(255, 18816, 16);
    if (d == kKn5000) put(327, 18816, 16);
}

// Ends the conversion of a bank: it clears the compression, builds the name, writes it into a
// memory sound, refreshes the sound list and translates the sounds of the bank's columns. An empty
// name, or MarkFileName at 0, skips only the memory sound.
void WriteKnStyleName() {
    const std::uint8_t d = DestinationModel;
    Compressed = kFalse;
    if (TechnicsHooks.UpdateMenuChecks) TechnicsHooks.UpdateMenuChecks();
    std::string n;
    if (d == kKn1000) {
        // The marker takes its characters out of the nine a KN1000 sound name has. A marker longer
        // than that leaves no room for the style name, and the write below cuts it at nine.
        const int length = std::max(0, 9 - static_cast<int>(FileNameMarker.size()));
        std::string name = TrimBlanks(StyleName);
        name = Shortened(name, length);
        n = name.substr(0, static_cast<std::size_t>(length)) + FileNameMarker;
        if (SourceModel == kMidiFileSource || SourceModel == 32) n.clear();
    } else {
        const auto tag = std::find_if(std::begin(kSourceTags), std::end(kSourceTags),
                                      [](const SourceTag& t) { return t.model == SourceModel; });
        if (tag != std::end(kSourceTags)) {
            // A style name padded with blanks would push the tag out of the 16 characters.
            std::string text = TrimBlanks(StyleName) + tag->tag;
            n = CenterText(text, 16);
        }
    }
    const std::size_t b = CurrentBank;
    if (!n.empty() && MarkFileName != 0) {
        // The KN1000 uses one record for all banks; the other models have one per bank. Bank 1 on
        // a KN2000 starts at 80 + 144 * 35 = 5120.
        const std::size_t at = d == kKn1000 ? 1936 : d == kKn2000 ? 80 + 144 * (34 + b) : 16 + 470 * (37 + b);
        const std::size_t size = d == kKn1000 ? 64 : d == kKn2000 ? 144 : 470;
        const std::size_t nameLength = d == kKn1000 ? 9 : 16;
        if (at + size <= SoundMemoryBuffer.size()) {
            // The template goes in first and the name over its first bytes; the other way round
            // the name would be lost. Bytes the template does not cover become 0.
            for (std::size_t i = 0; i < size; ++i) SoundMemoryBuffer[at + i] = i < MemorySoundTemplate.size() ? MemorySoundTemplate[i] : 0;
            for (std::size_t i = 0; i < nameLength; ++i) SoundMemoryBuffer[at + i] = static_cast<std::uint8_t>(i < n.size() ? n[i] : ' ');
        }
    }
    // Comes after the record is written, so that the sound list shows the new name.
    RefreshKnMemorySoundNames();
    const int parts = DestinationPartCount;
    // Covers the columns of the current bank: with 10 parts, bank 1 is slots 10 to 19.
    for (int slot = parts * static_cast<int>(b); slot < parts * static_cast<int>(b + 1); ++slot) {
        if (!ComposerParaTable.Contains(slot, kKnComposerRows - 1)) continue;
        for (int t = 0; t < 5; ++t) {
            const int r = 24 + 8 * t;
            // Packs both rows into one number: 3 in the second row and 5 in the first make 773.
            // Source and destination model are the same in the call below, so the sound stays
            // within one model's numbering.
            std::int32_t v = 256 * Row(slot, r + 1) + (t == 0 ? Row(slot, r) % 240 : Row(slot, r));
            const std::int32_t result = t == 0 ? MapTechnicsKit(v, d, d) : TranslateTechnicsSound(v, d, d);
            Row(slot, r) = static_cast<std::uint8_t>((result & 255) % 240);
            Row(slot, r + 1) = static_cast<std::uint8_t>((result / 256) & 255);
        }
    }
    if (d == kKn1000) {
        // The leading 1 also has an effect when the set is saved: PrepareKnComposerRecords evens
        // out the time signatures when KnComposerLayout starts with 1.
        const std::array<std::uint8_t, 5> layout = {1, 6, 7, 8, 9};
        for (std::size_t i = 0; i < 5; ++i) KnComposerLayout[i] = KnFileHeader[16 + i] = layout[i];
    }
}

}  // namespace qv
