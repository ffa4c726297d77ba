/*
 * Derives the converter's choices from a pair of model numbers: the roles of the source parts, the
 * options offered, the way a file is loaded, and the labels, questions and lines a window shows.
 * InitSourceParas comes first for a new source model, since it turns the fixed table in
 * StructureOf into the shared role lists, counts and track types. The option rules and the two
 * checks on assigned parts read that state later, so they give answers for whichever source was
 * set last. Results mostly go back to the caller as values or records, which leaves loading,
 * saving and drawing to it. The shared state is written just by InitSourceParas and, for the part
 * assignment, by ReassignEmptyParts.
 */
#include "converter/converter_rules.h"

#include "common/strings.h"
#include "common/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <initializer_list>

#include "common/menu_caption.h"
#include "common/message_box.h"
#include "convert/convert_state.h"
#include "convert/name_cleaning.h"
#include "converter/converter.h"
#include "frame/frame_state.h"
#include "common/rounding.h"
#include "frame/settings_store.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"

namespace qv {

namespace {

// Returns a reference, so the empty text for a number outside the list is static and outlives the
// call. Callers can search and cut the result without checking the number first.
const std::string& NameOf(int model) {
    static const std::string kEmpty;
    return model >= 0 && static_cast<std::size_t>(model) < ModelNames.size() ? ModelNames[model] : kEmpty;
}

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
// The whole word must lie within the first four characters, so a two-letter word matches at
// positions 0 to 2. A shorter text is searched as it is.
bool HasInFirstFour(const std::string& text, const char* word) { return Has(text.substr(0, 4), word); }

// Last two digits of a number as text ("05" for 105).
std::string LastTwoDigits(int value) {
    // Numbers of one or two digits come back without padding. Callers therefore add 101 to a
    // zero-based slot: slot 0 gives 101 and "01", slot 99 gives 200 and "00".
    std::string digits = std::to_string(value);
    return digits.size() > 2 ? digits.substr(digits.size() - 2) : digits;
}

// One model's row: zero-based part numbers by role, in the order in which the role lists are
// numbered. The three types are for the first three tracks; InitSourceParas gives the remaining
// tracks type 4.
struct Structure {
    std::vector<std::uint8_t> mains, intros, fills, endings;
    std::uint8_t chordGroups = 3;
    std::uint8_t tracksPerChord = 5;
    std::array<std::uint8_t, 3> types{0, 3, 4};
    std::string marker;
};

// Returns false and leaves st untouched for a number without a row, such as 28 or 32. Besides m it
// reads SourceModel, SourceHas4Variations and FreestyleNewFormat, so these must be set before the
// call.
bool StructureOf(std::uint8_t m, Structure& st) {
    const std::uint8_t src = SourceModel;
    switch (m) {
    case 0:
        st = {{1, 2, 3, 4}, {0}, {5, 6}, {7}, 3, 5, {0, 3, 4}, "*K.8"};
        return true;
    case 1:
    case 2:
        st = {{0, 1, 2, 3, 4, 5}, {6}, {7, 8}, {9}, 3, 5, {0, 3, 4}, m == 1 ? "*K1" : "*K2"};
        return true;
    case 3:
    case 4:
    case 5: {
        // Indexed by m - 3, so the marks must stay in the order of the case labels: m = 4 takes
        // "*K15". The other mark tables below work the same way from their own first label.
        static const char* kMarks[] = {"*K3", "*K15", "*K5"};
        st = {{0, 1, 2, 3}, {4, 5}, {6, 7}, {8, 9}, 3, 5, {0, 3, 4}, kMarks[m - 3]};
        return true;
    }
    case 6: case 7: case 8: case 9: case 10: {
        static const char* kMarks[] = {"*E86", "*E500", "*G800", "*G1.0", "*VA7"};
        st = {{2, 3, 4, 5}, {0, 1}, {6, 7, 8, 9}, {10, 11}, 3, 8, {0, 3, 4}, kMarks[m - 6]};
        return true;
    }
    case 11: case 12: case 13: {
        static const char* kMarks[] = {"*i3", "*i30", "*p80"};
        // Fills and endings change places with the source: below 13 the fills are parts 8 and 9
        // and the endings 6 and 7, from 13 on it is the reverse. The test looks at SourceModel,
        // not at m.
        const bool early = src < 13;
        st = {{0, 1, 2, 3}, {4, 5}, early ? std::vector<std::uint8_t>{8, 9} : std::vector<std::uint8_t>{6, 7},
              early ? std::vector<std::uint8_t>{6, 7} : std::vector<std::uint8_t>{8, 9}, 6,
              static_cast<std::uint8_t>(m == 13 ? 8 : 6), {0, 1, 3}, kMarks[m - 11]};
        return true;
    }
    case 14:
        st = {{3, 4, 5}, {0}, {1}, {2}, 3, 4, {0, 3, 4}, "*WS"};
        return true;
    case 15:
        st = {{0, 1}, {2}, {3, 4}, {5}, 3, 5, {0, 3, 4}, "*WX"};
        return true;
    case 16: case 17: case 18: case 19: {
        static const char* kMarks[] = {"*WK2", "*WK4", "*WK8", "*GSy"};
        st = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}, 3,
              static_cast<std::uint8_t>(m == 16 ? 5 : 8), {0, 3, 4}, kMarks[m - 16]};
        return true;
    }
    case 20:
    case 21:
        // The number of chord groups follows SourceModel, 8 for number 20 and 6 otherwise, while
        // the mark follows m.
        st = {{0, 1}, {4, 5}, {2, 3}, {6, 7}, static_cast<std::uint8_t>(src == 20 ? 8 : 6), 8, {0, 1, 3},
              m == 20 ? "*Peg" : "*Pg+"};
        return true;
    case 22:
        st = {{0, 1, 2, 3}, {6, 7}, {4, 5}, {8, 9}, 3, 8, {0, 1, 3}, "*OAS"};
        return true;
    case 23:
        st = {{0, 1, 2, 3}, {4}, {5, 6, 7}, {8}, 3, 5, {0, 3, 4}, "*MS5"};
        return true;
    case 24:
        st = {{0, 1, 2, 3}, {4, 5}, {6, 7, 8}, {9, 10}, 3, 5, {0, 3, 4}, "*M50"};
        return true;
    case 25:
    case 27:
        st = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}, 3, 8,
              {0, static_cast<std::uint8_t>(m == 27 ? 1 : 2), 3}, src == 25 ? "*X1" : "*XD"};
        return true;
    case 26:
        st = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10, 11}, {12, 13, 14}, 3, 8, {0, 1, 3}, "*SD1"};
        return true;
    case 29:
        st = {{2, 3, 4, 5}, {0, 1}, {6, 7, 8, 9}, {10, 11}, 3, 5, {0, 3, 4}, "*Ve+"};
        return true;
    case 30:
        // The old twelve-part format: parts 4 and 5 serve as mains and fills alike.
        if (FreestyleNewFormat) st = {{0, 1}, {4}, {2, 3}, {5}, 3, 5, {0, 3, 4}, "*FSt"};
        else st = {{2, 3, 4, 5}, {8, 9}, {4, 5, 6, 7}, {10, 11}, 3, 5, {0, 3, 4}, "*FSt"};
        return true;
    case 31:
        st = {{1, 2, 3, 4}, {0}, {5, 6}, {7}, 3, 8, {0, 3, 4}, "*STx"};
        return true;
    case 33:
        // The two layouts number their parts differently: with four variations there are 4 + 3 + 5
        // + 3 = 15 parts, otherwise 2 + 2 + 4 + 2 = 10. Part 4 is an intro in the first and a fill
        // in the second, so the flag must match the file.
        if (SourceHas4Variations)
            st = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10, 11}, {12, 13, 14}, 3, 8, {0, 1, 3}, "*SFF"};
        else st = {{0, 1}, {2, 3}, {4, 5, 6, 7}, {8, 9}, 3, 8, {0, 1, 3}, "*SFF"};
        return true;
    case 37:
        st = {{0, 1, 2, 3, 4, 5}, {6}, {7, 8, 9, 10, 11, 12}, {13}, 2, 8, {0, 1, 3}, "*Z1"};
        return true;
    case 38:
        st = {{0, 1, 2, 3}, {4, 5}, {6, 7, 8, 9}, {10, 11}, 2, 8, {0, 1, 3}, "*CP"};
        return true;
    default:
        return false;
    }
}

// Role lists count from 1: parts {4, 5} go to elements 1 and 2, and element 0 is not written.
// Parts beyond the end of the list are dropped.
void FillRole(PartRoleList& list, const std::vector<std::uint8_t>& parts) {
    for (std::size_t k = 0; k < parts.size() && k + 1 < list.size(); ++k) list[k + 1] = parts[k];
}

// The FillBytes rule: every element but the last.
void ClearRole(PartRoleList& list) { std::fill(list.begin(), list.end() - 1, kUnusedPart); }

}  // namespace

// The order of the arguments matters, because the WS/WX and Solton tests look at the first name
// for their own word; ChooseLoadEntry passes the source first. Numbers 13, 16 and 22 match
// nothing, not even themselves. What is left is decided by the first four letters of the names.
bool SameCompany(std::uint8_t id1, std::uint8_t id2) {
    const std::string& n1 = NameOf(id1);
    const std::string& n2 = NameOf(id2);
    if (Has(n1, "WS") || Has(n1, "WX")) return false;
    for (std::uint8_t m : {id1, id2})
        if (m == 13 || m == 16 || m == 22) return false;
    // These two brand names belong together but share no first letters, so the comparison below
    // would part them.
    if (id1 > 23 && Has(n1, "Solton") && Has(n2, "Ketron")) return true;
    return n1.substr(0, 4) == n2.substr(0, 4);
}

// The role lists are cleared first because FillRole writes just as many elements as the new model
// has parts, and a longer earlier list would show through. For a model without a row the lists
// stay cleared and there are 3 chord groups, while the role counts, track types and file mark keep
// their earlier values.
void InitSourceParas(std::uint8_t Expected) {
    ClearRole(SourceMainParts);
    ClearRole(SourceIntroParts);
    ClearRole(SourceFillParts);
    ClearRole(SourceEndingParts);
    ImpChordGroups = 3;
    Structure st;
    if (StructureOf(Expected, st)) {
        // The order is mains, intros, fills, endings. MainsLeftOut and ReassignEmptyParts index
        // these counts by that position, so it must not change.
        SourcePartRoleCounts = {static_cast<std::uint8_t>(st.mains.size()), static_cast<std::uint8_t>(st.intros.size()),
                                static_cast<std::uint8_t>(st.fills.size()), static_cast<std::uint8_t>(st.endings.size())};
        FillRole(SourceMainParts, st.mains);
        FillRole(SourceIntroParts, st.intros);
        FillRole(SourceFillParts, st.fills);
        FillRole(SourceEndingParts, st.endings);
        ImpChordGroups = st.chordGroups;
        ImpTracksPerChord = st.tracksPerChord;
        // The fill has to come before the loop, which then overwrites the first three: types {0,
        // 3, 4} give 0, 3, 4, 4, 4 and so on.
        SourceTrackTypes.fill(4);
        for (std::size_t k = 0; k < 3; ++k) SourceTrackTypes[k] = st.types[k];
        FileNameMarker = st.marker;
    }
    // A part with two roles counts twice. The old layout of model 30 gives 4 + 2 + 4 + 2 = 12,
    // which still covers its part numbers up to 11, because parts 4 and 5 count twice while parts
    // 0 and 1 have no role.
    int sum = 0;
    for (std::uint8_t c : SourcePartRoleCounts) sum += c;
    SourcePartCount = static_cast<std::uint8_t>(sum);
}

// The first test that matches decides, so the order of the lines is part of the rule. Letter case
// does not matter, as the caption is raised to capitals first.
std::uint32_t DestinationPartColour(const std::string& caption) {
    const std::string c = UpperAscii(caption);
    if (HasInFirstFour(c, "EN")) return PartColorEnding;
    if (Has(c, "INTRO")) return PartColorIntro;
    if (Has(c, "END")) return PartColorEnding;
    // "MAIN" ends in "IN", so it has to be answered before the next test, which would give it the
    // intro colour.
    if (HasInFirstFour(c, "MAIN")) return PartColorOther;
    if (HasInFirstFour(c, "IN")) return PartColorIntro;
    // Breaks are tested before fills, so a caption with both words, such as "Fill Break", gets the
    // break colour.
    if (Has(c, "EAK") || Has(c, "BRK")) return PartColorBreak;
    if (Has(c, "FI") || Has(c, "F1") || Has(c, "F2")) return PartColorFill;
    return PartColorOther;
}

// Stricter than the destination rule about short captions: an ending needs "END", "EN1" or "EN2",
// and "MIN" is kept from passing as an intro. "EN A" therefore gets the ending colour as a
// destination part and the other colour as a source part.
std::uint32_t SourcePartColour(const std::string& caption) {
    const std::string c = UpperAscii(caption);
    if (Has(c, "END") || Has(c, "EN1") || Has(c, "EN2")) return PartColorEnding;
    if (HasInFirstFour(c, "MAIN")) return PartColorOther;
    if (HasInFirstFour(c, "IN") && !HasInFirstFour(c, "MIN")) return PartColorIntro;
    if (Has(c, "INTRO")) return PartColorIntro;
    if (Has(c, "EAK") || Has(c, "BRK")) return PartColorBreak;
    if (Has(c, "FI") || Has(c, "F1") || Has(c, "F2")) return PartColorFill;
    return PartColorOther;
}

// Just the first three characters count, so "1205" reads as 120. The value is held to 30 to 300
// before the conversion to int, which would be undefined for a number that does not fit.
int ParseTempoText(const std::string& text) {
    const double value = ValText(text.substr(0, 3));
    if (!(value >= 30)) return 30;   // also catches a text that is no number
    if (value > 300) return 300;
    return static_cast<int>(value);
}

// The length is tested without the blanks TrimBlanks takes off, but a name that passes comes back
// unchanged, blanks included. A longer name goes through ShortenName, and the final cut guarantees
// maxLength whatever that call returns.
std::string LimitStyleName(const std::string& name, std::uint8_t maxLength) {
    if (TrimBlanks(name).size() <= maxLength) return name;
    // The length is capped at 255 before it is narrowed to a byte; a name of 256 characters would
    // otherwise give a scan length of 0.
    const std::uint8_t scan = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    return ShortenName(name, scan, maxLength).substr(0, maxLength);
}

// Without a marker, or when the name already holds it, the name comes back as it is and is not
// padded to n. That keeps a second pass over a marked name from adding the marker again.
std::string MarkedStyleName(const std::string& name, const std::string& marker, std::uint8_t n) {
    if (marker.empty() || name.find(marker) != std::string::npos) return name;
    // Room is what the marker leaves free: n = 16 and "*K5" leave 13 characters for the name. A
    // marker longer than n gives 0 rather than a negative number, which would become a large byte
    // value.
    const int room = std::max(0, static_cast<int>(n) - static_cast<int>(marker.size()));
    const std::uint8_t scan = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    const std::string shortened = TrimBlanks(ShortenName(name, scan, static_cast<std::uint8_t>(room)));
    // Pads with n blanks and cuts to n, so the result has exactly n characters. With n = 8, a
    // shortened name "Bop" and the marker "*K5" give "Bop*K5" and two blanks.
    return (shortened + marker + std::string(n, ' ')).substr(0, n);
}

// From model 13 on the slots are shown in banks of 16: slot 20 is bank 20 / 16 + 1 = 2, place 20 %
// 16 + 1 = 5, so "U2-05". Below 13 they run on, and slot 20 is "21". A negative slot is shown as
// the first one.
std::string KorgSlotLabel(std::uint8_t destinationModel, int slot) {
    if (slot < 0) slot = 0;
    if (destinationModel >= 13)
        return "U" + std::to_string(slot / 16 + 1) + "-" + LastTwoDigits(slot % 16 + 101);
    return LastTwoDigits(slot + 101);
}

// Counts of 0 and 1 take the singular, and the blank at the end belongs to the text.
std::string PartBarsTip(int bars) { return std::to_string(bars) + " Bar" + (bars > 1 ? "s" : "") + " "; }

// Each destination row gets a path of three pieces: level from the source part, upright at mX,
// level to the destination part. A row gets its line even if its assignment is 99 or more, which
// keeps lines[r] in step with assignment[r] as HitAssignmentLine needs. At most 16 rows are drawn,
// and a count of 0 on either side returns early, before it can become a divisor.
std::vector<AssignmentLine> ComputeAssignmentLines(const LineFrames& f, const std::uint8_t* assignment,
                                                   std::uint8_t sourcePartCount, std::uint8_t destinationPartCount,
                                                   bool graphic) {
    std::vector<AssignmentLine> lines;
    if (destinationPartCount == 0 || sourcePartCount == 0) return lines;
    // Cuts a result to a signed 16-bit value, so 40000 becomes -25536. It is applied after each
    // sum or product, and moving it would change the coordinates for large frames.
    const auto w16 = [](long v) { return static_cast<int>(static_cast<std::int16_t>(v)); };
    const int sX = w16(static_cast<long>(f.srcLeft) + f.srcPartWidth + 250);
    const int dX = w16(static_cast<long>(f.dstLeft) - 50);
    const int rows = std::min<int>(destinationPartCount, 16);
    for (int r = 0; r < rows; ++r) {
        // The upright pieces are spread over the middle of the gap so that rows can be told apart.
        // With sX = 1000, dX = 2000 and 4 parts, q is 200 and the step per row 600 / 4 = 150. Row
        // 1 then has 150 ^ 15 = 153 and stands at 1000 + 200 + 153 = 1353.
        const int q = w16((dX - sX) / 5);
        const int step = w16(static_cast<long>(w16(3L * q / destinationPartCount)) * r);
        const int mX = w16(static_cast<long>(sX) + q + (step ^ 15));
        // In graphic mode the line starts at the assigned source part, otherwise at the same row
        // number. The two remainders keep the index inside the source's parts and inside 16
        // positions, even for an assignment of 99.
        const int srcIndex = graphic ? (assignment[r] % sourcePartCount) % 16 : r;
        const int sY = w16(static_cast<long>(f.srcTop) + f.srcPartTop[srcIndex] + (graphic ? 50 : 125));
        const int dY = w16(static_cast<long>(f.dstTop) + f.dstPartTop[r] + (graphic ? 200 : 125));
        AssignmentLine line;
        line.src = {sX, sY, mX, sY};
        // The ends are sorted by height, so y1 is never greater than y2. The hit test for upright
        // pieces depends on that when a line runs upwards.
        line.mid = {mX, std::min(sY, dY), mX, std::max(sY, dY)};
        line.dst = {mX, dY, dX, dY};
        line.arrowDown = {dX - 60, dY - 60, dX, dY};
        line.arrowUp = {dX - 60, dY + 60, dX, dY};
        lines.push_back(line);
    }
    return lines;
}

// Returns a source part number, not a row, so a hit picks out the source whose lines are to be
// highlighted. With -1 passed in, the first hit decides. With a source already held, lines of
// another source do not replace it, and without a hit the value passed in comes back; a caller
// that wants a fresh search must pass -1.
int HitAssignmentLine(const std::vector<AssignmentLine>& lines, const std::uint8_t* assignment, int x, int y,
                      int highlightSource) {
    int held = highlightSource;
    // The passes test the level pieces at the source, then those at the destination, then the
    // upright ones. Where lines cross, an earlier kind of piece therefore wins over a later one.
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t r = 0; r < lines.size(); ++r) {
            // Unassigned rows still have an entry in lines and are skipped here, so the array must
            // hold at least as many assignments as there are lines.
            if (assignment[r] >= 99) continue;
            const AssignmentLine& l = lines[r];
            bool hit = false;
            if (pass == 0) hit = l.src.x1 - 50 < x && x <= l.src.x2 && l.src.y1 - 75 < y && y < l.src.y1 + 75;
            if (pass == 1) hit = l.dst.x1 <= x && x <= l.dst.x2 && l.dst.y1 - 75 < y && y < l.dst.y1 + 75;
            if (pass == 2) hit = l.mid.x1 - 30 < x && x < l.mid.x1 + 30 && l.mid.y1 - 75 < y && y < l.mid.y2 + 75;
            if (!hit) continue;
            if (held == -1 || held == assignment[r]) held = assignment[r];
            else break;   // another source holds the highlight: this pass ends
        }
    }
    return held;
}

namespace {

// Stores the address of the shared flag, not its value, so the holder of a row can read and set
// the option itself; a null flag means there is none to set. Text number 0 goes with a literal
// caption.
ConvertOptionRow Row(const char* key, int text, std::int16_t* flag, bool def, const char* literal = "") {
    ConvertOptionRow row;
    row.shown = true;
    row.key = key;
    row.programText = text;
    row.literal = literal;
    row.flag = flag;
    row.defaultValue = def;
    return row;
}

}  // namespace

// A box shows at most one option for a pair of models, and the first test that matches in its case
// wins. A case that breaks out ends at the empty row below. Key, text and default are repeated in
// OptionRowForKey, so a change here has to be made there too.
ConvertOptionRow OptionRowFor(int box, std::uint8_t S, std::uint8_t D) {
    const std::string nS = UpperAscii(NameOf(S));
    const std::string nD = UpperAscii(NameOf(D));
    switch (box) {
    case 0:
        return Row("ImmediateConvert", 84, nullptr, false);
    case 1:
        return Row("MarkFileName", 85, &MarkFileName, true);
    case 2:
        // An option appears when exactly one side is a Roland, and which side decides between the
        // two. Two Rolands, or none, leave the box empty.
        if (Has(nD, "ROLAND") && !Has(nS, "ROLAND")) return Row("LowBassRoland", 86, &LowBassRoland, false);
        if (!Has(nD, "ROLAND") && Has(nS, "ROLAND")) return Row("RolandBassUp", 87, &RolandBassUp, true);
        break;
    case 3:
        if (Has(nS, "ROLAND") && D >= 3 && D <= 5) return Row("RolIntEnd", 88, &RolIntEnd, false);
        if (D == 7) return Row("SeparateTracks", 89, &SeparateTracks, false);
        if (D == 33) return Row("UseXGVoices", 90, &UseXgVoices, false);
        if (D >= 17 && D <= 19) return Row("WKOrientalKit", 156, &WkOrientalKit, false);
        if (Has(nD, "KORG")) return Row("KorgVarMajOnly", 0, &KorgVarMajOnly, false, "Variation 1-4: CV1 only");
        break;
    case 4:
        // Reads the types set by InitSourceParas: a row with {0, 3, 4} passes the first test, one
        // with {0, 1, 3} does not. The size is checked before element 1 of the defaults is read.
        if (SourceTrackTypes[1] == 3 && TrackTypeDefaults.size() > 1 && TrackTypeDefaults[1] < 3 && D != 25)
            return Row("SplitDrums", 91, &SplitDrums, true);
        break;
    case 5:
        if (D == 11 || D == 12) return Row("IntroEnding7j7", 93, &IntroEnding7J7, false);
        if (D == 20 || D == 21) return Row("SolAdv", 94, &SolAdv, true);
        if (Has(nD, "SOLTON") || Has(nD, "KETRON")) return Row("AllowDoubleFill", 92, &AllowDoubleFill, false);
        if (D == 33) return Row("EasyStyle", 0, &EasyStyle, false, "Create Easy Style (Major only)");
        break;
    case 6:
        if (D == 11 || D == 12) return Row("Prefer7", 95, &Prefer7, false);
        if (D == 20 || D == 21) return Row("InFiEndAdvOnOff", 96, &InFiEndAdvOnOff, true);
        if (D == 33) return Row("Get7thFromMajor", 0, &Get7thFromMajor, false, "Get 7th From Major Tracks");
        break;
    case 7:
        if (D == 11 || D == 12) return Row("NoMaMi7", 97, &NoMaMi7, true);
        break;
    default:
        break;
    }
    return ConvertOptionRow{};
}

// Finds an option by its key alone, without regard to the models, and ignores letter case. The
// list is built once on first use; the copy returned still points to the shared flag. An unknown
// key gives the empty row.
ConvertOptionRow OptionRowForKey(const std::string& tag) {
    static const std::vector<ConvertOptionRow> kAll = [] {
        std::vector<ConvertOptionRow> rows = {
            Row("ImmediateConvert", 84, nullptr, false),  Row("MarkFileName", 85, &MarkFileName, true),
            Row("LowBassRoland", 86, &LowBassRoland, false), Row("RolandBassUp", 87, &RolandBassUp, true),
            Row("RolIntEnd", 88, &RolIntEnd, false),      Row("SeparateTracks", 89, &SeparateTracks, false),
            Row("UseXGVoices", 90, &UseXgVoices, false),  Row("WKOrientalKit", 156, &WkOrientalKit, false),
            Row("KorgVarMajOnly", 0, &KorgVarMajOnly, false, "Variation 1-4: CV1 only"),
            Row("SplitDrums", 91, &SplitDrums, true),     Row("IntroEnding7j7", 93, &IntroEnding7J7, false),
            Row("SolAdv", 94, &SolAdv, true),             Row("AllowDoubleFill", 92, &AllowDoubleFill, false),
            Row("EasyStyle", 0, &EasyStyle, false, "Create Easy Style (Major only)"),
            Row("Prefer7", 95, &Prefer7, false),          Row("InFiEndAdvOnOff", 96, &InFiEndAdvOnOff, true),
            Row("Get7thFromMajor", 0, &Get7thFromMajor, false, "Get 7th From Major Tracks"),
            Row("NoMaMi7", 97, &NoMaMi7, true)};
        return rows;
    }();
    const std::string wanted = UpperAscii(tag);
    for (const ConvertOptionRow& row : kAll)
        if (UpperAscii(row.key) == wanted) return row;
    return ConvertOptionRow{};
}

// Just the words TRUE and FALSE count, in any letter case and with blanks around them. Another
// text, such as "1", gives the default.
bool StoredOptionValue(const std::string& stored, bool defaultValue) {
    const std::string v = UpperAscii(TrimBlanks(stored));
    if (v == "TRUE") return true;
    if (v == "FALSE") return false;
    return defaultValue;
}

// An equal pair is settled first; after that the chain relies on its rising upper limits, so a
// branch placed out of order would catch the wrong sources. A source that no branch names, such as
// 29 or 31, returns the record with its start values.
LoadChoice ChooseLoadEntry(std::uint8_t s, std::uint8_t d, bool /*sourceHas4*/, bool /*destHas4*/,
                           const std::string& korgDeviceName) {
    LoadChoice c;
    const bool same = SameCompany(s, d);
    // Both helpers change c in place, so lines after the call can still adjust it. Native loading
    // also asks for the time signature to be copied, while import leaves that field alone.
    const auto native = [&c](bool withName) {
        c.entry = LoadEntry::Native;
        c.statusWithName = withName;
        c.copyTimeSignature = true;
    };
    const auto import = [&c](bool withName) {
        c.entry = LoadEntry::Import;
        c.statusWithName = withName;
    };
    if (s == d) {
        if (d == 33) {
            // Either layout goes into the style in memory; the file itself says which it is.
            native(false);
        } else if (d == 12 && Has(korgDeviceName, "i40")) {
            // Number 12 stands for more than one keyboard, so an equal number need not mean the
            // same device. The device name decides: a destination i40 takes an i30 bank, and a
            // destination i30 an i40 bank. Without either name the load is refused.
            native(false);
            c.statusEmpty = true;
            c.setI30UserBank = true;
        } else if (d == 12 && Has(korgDeviceName, "i30")) {
            native(false);
            c.statusEmpty = true;
            c.setI40UserBank = true;
        } else {
            c.entry = LoadEntry::Refused;
        }
        return c;
    }
    if (s <= 5) {
        if (d <= 5) native(true);
        else import(false);
    } else if (s <= 10) {
        if (d >= 6 && d <= 10) native(true);
        else import(true);
    } else if (s <= 13) {
        if ((d == 11 || d == 12) && (s == 11 || s == 12)) native(false);
        else import(false);
        c.statusEmpty = true;
    } else if (s <= 19) {
        if (same) native(true);
        else {
            import(true);
            // The pattern is set for imports alone: ".ALL" for source 14, ".U0*" for 16, and
            // ".@**" for 15 and 17 to 19.
            c.pattern = s == 14 ? ".ALL" : s == 16 ? ".U0*" : ".@**";
        }
    } else if (s <= 22) {
        // Number 22 stands apart from 20 and 21, as native loading needs both models on the same
        // side of it. Source 20 into 22 is therefore an import, even though both are in this
        // group.
        if (Has(NameOf(d), "Wersi") && ((d < 22) == (s < 22))) native(true);
        else import(true);
    } else if (s <= 27) {
        // Within the group, native loading mostly goes upwards: 24 into 26 is native, 26 into 24
        // an import. Destination 25 takes sources from 24 on and source 27 goes into the whole
        // group, while source 23 is imported everywhere.
        if (d >= 23 && d <= 27 && s >= 24 && (s == 27 || d == 25 || s < d)) native(true);
        else import(true);
    } else if (s == 33) {
        import(true);
    } else if (s == 37 || s == 38) {
        if (same) {
            native(true);
            c.copyTimeSignature = false;
        } else {
            // The import reads the file's own time signature into the source; the
            // destination's must not replace it.
            import(true);
            c.pattern = s == 37 ? ".AL2" : ".E51";
        }
    }
    return c;
}

// Returns the source mains that hold data but that no destination part uses, in the order of the
// role list. When the destination has at least as many mains as the source, the list is empty
// without looking at the assignment. The size check keeps the one-based index k inside
// SourceMainParts.
std::vector<std::uint8_t> MainsLeftOut(const std::function<bool(std::uint8_t part)>& partHasData,
                                       const std::function<bool(std::uint8_t a, std::uint8_t b)>& samePart) {
    std::vector<std::uint8_t> left;
    const std::size_t sourceMains = SourcePartRoleCounts[0];
    if (sourceMains == 0 || sourceMains >= SourceMainParts.size() || PartRoleCounts[0] >= sourceMains) return left;
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(PartAssignment.size()));
    for (std::size_t k = 1; k <= sourceMains; ++k) {
        const std::uint8_t part = SourceMainParts[k];
        if (part >= SourcePartCount || !partHasData(part)) continue;
        bool taken = false;
        for (int p = 0; p < parts && !taken; ++p) {
            const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
            // A main also counts as used when an assigned part is the same by samePart. That
            // function may be left empty, and it is not called for an unassigned value such as 99,
            // because the part count is tested first.
            taken = from == part || (samePart && from < SourcePartCount && samePart(part, from));
        }
        if (!taken) left.push_back(part);
    }
    return left;
}

// Expects at least one name, or the sentence has no subject. Three names join as "A, B and C", and
// the verb follows the number of names: "Main D is", "Main C and Main D are".
std::string MainsLeftOutQuestion(const std::vector<std::string>& partNames, int destinationMains) {
    std::string names;
    for (std::size_t k = 0; k < partNames.size(); ++k) {
        if (k > 0) names += k + 1 == partNames.size() ? " and " : ", ";
        names += TrimBlanks(partNames[k]);
    }
    return "The destination has " + std::to_string(destinationMains) + " main variations, the source style more: " +
           names + (partNames.size() == 1 ? " is" : " are") +
           " not converted unless you assign them to a destination part.|Convert anyway?";
}

// Gives a destination part whose source part is empty the last source part of the same role that
// has data. Returns true if an assignment changed, so the caller knows whether to refresh what it
// shows.
bool ReassignEmptyParts(const std::function<bool(std::uint8_t part)>& partHasData) {
    struct Role {
        const PartRoleList* dest;
        std::uint8_t destCount;
        const PartRoleList* src;
        std::uint8_t srcCount;
    };
    // Endings stand before fills here, so their counts come from positions 3 and 2. The first role
    // whose range holds the part is used, which makes this order the precedence where ranges
    // overlap.
    const Role roles[] = {
        {&MainParts, PartRoleCounts[0], &SourceMainParts, SourcePartRoleCounts[0]},
        {&IntroParts, PartRoleCounts[1], &SourceIntroParts, SourcePartRoleCounts[1]},
        {&EndingParts, PartRoleCounts[3], &SourceEndingParts, SourcePartRoleCounts[3]},
        {&FillParts, PartRoleCounts[2], &SourceFillParts, SourcePartRoleCounts[2]},
    };
    bool changed = false;
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(PartAssignment.size()));
    for (int p = 0; p < parts; ++p) {
        const std::uint8_t a = PartAssignment[p];
        // A part that is deliberately unassigned has a number beyond the source's parts and stays
        // so; just an assignment to an existing, empty part is replaced.
        if (a >= SourcePartCount || partHasData(a)) continue;
        for (const Role& role : roles) {
            if (role.destCount == 0 || role.destCount >= role.dest->size() || role.srcCount == 0 ||
                role.srcCount >= role.src->size())
                continue;
            // The role is found from the first and last part numbers of the list, so a role's
            // destination parts must be consecutive and rising.
            if (p < (*role.dest)[1] || p > (*role.dest)[role.destCount]) continue;
            const int first = (*role.src)[1];
            // The search runs backwards from the role's last part and stops at the first without
            // testing it. With source intros 4 to 6, of which 6 is empty and 5 is not, the part
            // gets 5; if none has data, it gets 4.
            int q = (*role.src)[role.srcCount];
            if (first >= 99 || q >= 99) break;
            while (q > first && !partHasData(static_cast<std::uint8_t>(q))) --q;
            if (q >= first && PartAssignment[p] != q) {
                PartAssignment[p] = static_cast<std::uint8_t>(q);
                changed = true;
            }
            break;
        }
    }
    return changed;
}

// A code is the source model's number, with 100 added for the second layout of a model: 130 is
// model 30 in the new format, 133 is model 33 with four variations. The closing entry has -1.
std::vector<FormatChoice> SourceFormatChoices(int button, int group) {
    // The layouts' captions in the language loaded; the model lists stay as the makers name them.
    constexpr int kVariationsText = 111;
    constexpr int kFreestyleFormatTexts = 254;
    const std::string variations = ProgramTextField(kVariationsText, 0, "Variations");
    std::vector<FormatChoice> list;
    // Walks the model names from first and stops at the first one without the maker's word, so a
    // maker's models must stand together in ModelNames. The limit of 100 keeps plain numbers apart
    // from the codes with 100 added. The cut is the maker's name and its blank: 9 for TECHNICS.
    const auto fromModels = [&list](int first, const std::vector<const char*>& words, std::size_t cut, bool afterBlank) {
        for (int m = first; m < static_cast<int>(ModelNames.size()) && m < 100; ++m) {
            const std::string upper = UpperAscii(NameOf(m));
            bool match = false;
            for (const char* w : words) match = match || Has(upper, w);
            if (!match) break;
            std::string caption = NameOf(m);
            if (afterBlank) {
                const auto blank = caption.find(' ');
                caption = blank == std::string::npos ? caption : caption.substr(blank + 1);
            } else {
                caption = caption.size() > cut ? caption.substr(cut) : std::string();
            }
            list.push_back({caption, m});
        }
    };
    if (group == 1 && button == 1) {
        list = {{ProgramTextField(kFreestyleFormatTexts, 0, "Old Format - 12 Parts"), 30},
                {ProgramTextField(kFreestyleFormatTexts, 1, "New Format - 6 Parts"), 130}};
    } else if (group == 1 && (button == 0 || button == 2)) {
        // These buttons have no list, not even the exit entry, as DirectFormatCode gives their
        // model at once.
        return list;
    } else {
        switch (button) {
        case 0: fromModels(0, {"TECHNICS"}, 9, false); break;
        case 1: fromModels(6, {"ROLAND"}, 7, false); break;
        case 2:
            fromModels(11, {"KORG"}, 5, false);
            for (FormatChoice& c : list) {
                // The caption names the devices that are still a foreign source: both for
                // destination 11, "i40/50" when the destination is an i30, and "i30" otherwise.
                if (!Has(c.caption, "i50")) continue;
                c.caption = "i30";
                if (DestinationModel == 11) c.caption = "i30, i40/50";
                else if (DestinationModel == 12 && KorgDeviceName == "i30") c.caption = "i40/50";
            }
            break;
        case 3: fromModels(23, {"SOLTON", "KETRON"}, 0, false); break;
        case 4: fromModels(20, {"WERSI"}, 6, false); break;
        case 5:
            list = {{"2 " + variations + " - PSR 8000/ 7000/ 4000/ 730/ 630 /540 etc", 33},
                    {"4 " + variations + " - Tyros/ PSR 9000Pro/ 9000/ 740/ 640 etc", 133}};
            break;
        case 6: fromModels(14, {"GE"}, 0, true); break;
        case 7: fromModels(37, {"KAWAI"}, 0, true); break;
        default: return list;
        }
    }
    list.push_back({"    E&XIT >>", -1});
    // The list is recognised by its second entry, whose code 133 leaves 33. The size is tested
    // first because a list may hold nothing but the exit entry.
    const bool yamahaList = list.size() > 1 && list[1].code % 100 == 33;
    // With an i30 or i40 as destination the entry of model 12 must stay visible, because it also
    // stands for the other device. ChooseLoadEntry accepts that pair.
    const bool korgAll = DestinationModel == 12 && (Has(KorgDeviceName, "i40") || Has(KorgDeviceName, "i30"));
    int current = SourceModel;
    // The model number alone does not tell the layout, so it is turned into the code with or
    // without 100, and the check mark lands on the layout in use.
    if (SourceModel == 33) current = SourceHas4Variations ? 133 : 33;
    if (SourceModel == 30) current = FreestyleNewFormat ? 130 : 30;
    for (FormatChoice& c : list) {
        // A Yamaha style into the Yamaha destination: both layouts, the destination's own
        // first among equals, since a style read as the other layout loses parts.
        if (yamahaList && DestinationModel == 33) c.visible = true;
        else c.visible = korgAll || c.code != DestinationModel;
        c.checked = c.code == current;
    }
    return list;
}

// Each word has an English fallback, so the note is complete even if a menu caption or the message
// text is missing. The two blanks in front set it off from the caption it follows.
std::string DestinationOwnEntryNote(const std::string& exitCaption) {
    constexpr int kOwnEntryNote = 196;
    std::string file = QuintaverdeMain.Titles.empty() ? std::string() : QuintaverdeMain.Titles[0].Caption;
    // The ampersand marks the shortcut letter in a menu caption and must not appear in running
    // text. The loop further down takes the dots off a caption such as "Load...".
    file.erase(std::remove(file.begin(), file.end(), '&'), file.end());
    if (file.empty()) file = "File";
    std::string load = GetMenuCaption("lod_kn");
    while (!load.empty() && (load.back() == '.' || load.back() == ' ')) load.pop_back();
    if (load.empty()) load = "Load";
    const std::string exit = exitCaption.empty() ? std::string("Exit") : exitCaption;
    std::string note = FilledMessageText(kOwnEntryNote, {exit, file, load});
    if (note.empty()) note = "(the destination: leave the converter with " + exit + ", then " + file + " > " + load + ")";
    return "  " + note;
}

// Answers for the buttons of group 1 that lead to a single model. Button 1 of that group offers
// two layouts and so needs the list; -1 tells the caller to ask SourceFormatChoices.
int DirectFormatCode(int button, int group) {
    if (group != 1) return -1;
    if (button == 0) return 29;
    if (button == 2) return 31;
    return -1;
}

namespace {

// The search goes on behind the inserted text. SaveQuestionAfterLoad turns "User Style" into "User
// Style Bank", which holds the sought words again and would otherwise be replaced without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Destinations 11 and 12 speak of banks and name the source device by the Korg flags, because
// number 12 alone does not tell an i30 from an i40. The flags must therefore be set for the loaded
// file before the call.
std::string SaveQuestionAfterLoad(std::uint8_t s, std::uint8_t d) {
    if (d != 11 && d != 12) return MessageTexts[80] + NameOf(s) + MessageTexts[78] + MessageTexts[79];
    std::string a = ReplaceAll(MessageTexts[80], "User Style", "User Style Bank");
    if (d == 12) {
        if (KorgI30UserBank && s == 12) a += "Korg i30";
        else if (KorgI40UserBank && s == 12) a += "Korg i40-i50";
        else a += "Korg i1-i5";
    } else if (s == 12) {
        a += KorgMFile ? "Korg i40-i50" : "Korg i30";
    }
    // The phrase sought depends on the destination and must match the message text letter for
    // letter. Where the message does not hold it, the text stays as it was.
    const std::string b = ReplaceAll(MessageTexts[79], d == 12 ? "i30-i50 Style" : "Korg i1-i5/ ix300 Style",
                                     KorgDeviceName + " User Style Bank");
    return a + MessageTexts[78] + b;
}

std::string SaveQuestionAfterConvert(std::uint8_t s, std::uint8_t d, bool& korgSlotButtons) {
    const bool korgDestination = d >= 11 && d <= 13;
    // Set on every call, so the caller need not clear it first. The same value picks the wording,
    // which keeps the slot buttons and the slot named in the question together: destination 13
    // with index 20 names "U2-05".
    korgSlotButtons = korgDestination && !(s == 11 || s == 12);
    if (!korgSlotButtons) return MessageTexts[80] + NameOf(s) + MessageTexts[78] + MessageTexts[79];
    return MessageTexts[80] + NameOf(s) + MessageTexts[78] + " " + MessageTexts[162] +
           KorgSlotLabel(d, SelectedStyleIndex) + ". " + MessageTexts[163];
}

// Gives no value for a number outside 11 to 127, and the caller then has to keep or choose one
// itself.
std::optional<int> ParseDefaultVolume(const std::string& text) {
    const double value = RoundHalfEven(ValText(text));
    // The range is tested while the value is still a double, because converting an infinite or
    // oversized one to an integer is undefined.
    if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) return std::nullopt;
    // Just the low 15 bits count, so 32868 is read as 100 before the limits are applied.
    const int low = static_cast<int>(static_cast<std::int64_t>(value) & 32767);
    if (low < 11 || low > 127) return std::nullopt;
    return low;
}

// Numbers the slots as KorgSlotLabel does, and the two must stay in step: slot 20 is "User Style
// 2-05" from model 13 on and "User Style 21" below.
std::string UserStyleLabel(std::uint8_t destinationModel, int slot) {
    if (slot < 0) slot = 0;
    if (destinationModel >= 13)
        return "User Style " + std::to_string(slot / 16 + 1) + "-" + LastTwoDigits(slot % 16 + 101);
    return "User Style " + LastTwoDigits(slot + 101);
}

std::string KorgSlotEntry(std::uint8_t destinationModel, int slot, const std::string& name) {
    return KorgSlotLabel(destinationModel, slot) + " " + name;
}

// Builds a field of exactly 16 bytes: "Rumba" becomes 5 letters, 10 blanks and a zero byte. The
// zero is part of the string's size, so write the field by its size; treating it as C text would
// drop the last byte.
std::string GemBankNameField(const std::string& name) {
    std::string field = (name + std::string(15, ' ')).substr(0, 15);
    field.push_back('\0');
    return field;
}

}  // namespace qv
