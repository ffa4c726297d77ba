#include "editor/editor_grid.h"

#include <algorithm>
#include <cctype>

#include "model/buffers.h"
#include "state/converter_window_state.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

int Role(const PartRoleList& list, int entry) { return entry >= 0 && entry < static_cast<int>(list.size()) ? list[entry] : 99; }

int FloorDiv(int a, int b) { return b == 0 ? 0 : a / b; }

}  // namespace

EditorShape CurrentEditorShape(int shownParts) {
    EditorShape shape;
    shape.model = DestinationModel;
    shape.level = StyleEditLevel == 1 ? 1 : 2;
    shape.chordGroups = std::max(1, static_cast<int>(ChordGroups));
    shape.tracksPerChord = std::max(1, static_cast<int>(TracksPerChord));
    shape.partCount = std::max(1, static_cast<int>(DestinationPartCount));
    shape.partOffset = StyleEditorWindow.mPartOffset;
    shape.bank = DestinationModel < 6 ? StyleConverterWindow.mToConvertBank : 0;
    shape.shownParts = std::max(1, shownParts);
    return shape;
}

PatternAddress DecodePattern(const EditorShape& shape, int index) {
    PatternAddress a;
    if (index < 0) index = 0;
    if (shape.level == 1) {
        a.column = FloorDiv(index, shape.chordGroups);
        a.partInBank = a.column;
        a.chordGroup = index % shape.chordGroups;
        a.slot = a.chordGroup * shape.tracksPerChord;
    } else {
        const int b = shape.LabelsPerColumn();
        a.column = FloorDiv(index, b);
        a.partInBank = a.column + shape.partOffset;
        a.slot = index % b;
        a.chordGroup = shape.model == 33 ? 0 : a.slot / shape.tracksPerChord;
    }
    a.stylePart = shape.StylePart(a.partInBank);
    return a;
}

int EncodeLevel1Pattern(const EditorShape& shape, int partInBank, int chordGroup) {
    return partInBank * shape.chordGroups + chordGroup;
}

int EncodeLevel2Pattern(const EditorShape& shape, int column, int slot) { return column * shape.LabelsPerColumn() + slot; }

PlayAddress DecodePlayButton(const EditorShape& shape, int index) {
    PlayAddress a;
    if (index < 0) index = 0;
    if (shape.level == 1) {
        a.partInBank = index / shape.chordGroups;
        a.chordGroup = index % shape.chordGroups;
        return a;
    }
    if (index < 100) {
        const int n = shape.chordGroups * shape.tracksPerChord;
        a.track = true;
        a.partInBank = index / n + shape.partOffset;
        a.chordGroup = (index % n) / shape.tracksPerChord;
        a.slot = index % n;
        return a;
    }
    const int i = index % 100;
    a.partInBank = i / shape.chordGroups + shape.partOffset;
    a.chordGroup = i % shape.chordGroups;
    return a;
}

std::vector<bool> PlayButtonMutes(const EditorShape& shape, int index) {
    std::vector<bool> mutes(16, false);
    if (index >= 100) return mutes;
    const int w = shape.model == 33 ? 24 : shape.tracksPerChord;
    for (int k = 0; k < 16; ++k) mutes[static_cast<std::size_t>(k)] = index % w != k;
    return mutes;
}

std::vector<int> PartGroupsFor(std::uint8_t model, bool smallScreen, std::uint8_t mainPart3, int partCount) {
    std::vector<int> g;
    switch (model) {
    case 1: case 2: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}; break;
    case 3: case 4: case 5: case 22:
        g = smallScreen ? std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4} : std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
        break;
    case 6: case 7: case 8: case 9: case 10: g = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3}; break;
    case 11: case 12: case 13: g = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}; break;
    case 16: case 17: case 18: case 19: g = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}; break;
    case 20: g = {0, 1, 2, 3, 4, 5, 6, 7}; break;
    case 21: g = {0, 0, 1, 1, 2, 2, 3, 3}; break;
    case 24: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3}; break;
    case 25: case 27: g = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}; break;
    case 26: g = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}; break;
    case 33:
        g = mainPart3 == kUnusedPart ? std::vector<int>{0, 0, 1, 1, 2, 2, 2, 2, 3, 3}
                                     : std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
        break;
    case 37: g = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 3}; break;
    case 38: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3}; break;
    default: break;
    }
    // Models the table leaves out, and parts past a table's end: two parts to a group,
    // numbered on from the table's last group.
    const int start = static_cast<int>(g.size());
    const int next = g.empty() ? 0 : g.back() + 1;
    for (int p = start; p < partCount; ++p) g.push_back(next + (p - start) / 2);
    return g;
}

int FirstPartOfGroup(const std::vector<int>& groups, int part) {
    if (part < 0 || part >= static_cast<int>(groups.size())) return part;
    int k = part;
    while (k > 0 && groups[static_cast<std::size_t>(k - 1)] == groups[static_cast<std::size_t>(part)]) --k;
    return k;
}

bool SameGroup(const std::vector<int>& groups, int a, int b) {
    if (a < 0 || b < 0 || a >= static_cast<int>(groups.size()) || b >= static_cast<int>(groups.size())) return a == b;
    return groups[static_cast<std::size_t>(a)] == groups[static_cast<std::size_t>(b)];
}

TrackPage TrackPageFor(std::uint8_t model, int chordGroups, int tracksPerChord, int partOffset, bool smallScreen) {
    TrackPage page;
    page.rows = chordGroups * tracksPerChord;
    if (model == 33) page.rows = 16;
    page.shownParts = 4;
    const int intro1 = Role(IntroParts, 1);
    if (model == 7) page.rows = 18;
    if (model >= 11 && model <= 13 && partOffset >= intro1) page.rows = model == 13 ? 16 : 12;
    if (model >= 25 && model <= 27 && partOffset == intro1) page.rows = 16;
    if ((model == 25 || model == 27) && partOffset == Role(EndingParts, 1)) page.rows = 16;
    const auto count = [](int n) { return n < 5 ? n : 4; };
    const auto wide = [&page](int shown) {
        if (page.rows > 24) shown = shown == 1 ? 1 : 2;
        if (page.rows > 48) shown = 1;
        return shown;
    };
    const int mains = PartRoleCounts[0], intros = PartRoleCounts[1], fills = PartRoleCounts[2], endings = PartRoleCounts[3];
    if (partOffset == Role(MainParts, 1) || partOffset == Role(MainParts, 2) || partOffset == Role(MainParts, 3)) {
        page.shownParts = smallScreen ? 2 : wide(count(mains));
    } else if (partOffset == Role(MainParts, 5)) {
        page.shownParts = mains - 4;
    } else if (partOffset == intro1 || partOffset == Role(IntroParts, 2)) {
        page.shownParts = wide(intros < 5 && model > 2 ? intros : 4);
        if (model == 21) page.shownParts = 1;
    } else if (partOffset == Role(EndingParts, 1) || partOffset == Role(EndingParts, 2)) {
        page.shownParts = wide(count(endings));
        if (model == 21) page.shownParts = 1;
    } else if (partOffset == Role(FillParts, 1) || partOffset == Role(FillParts, 2)) {
        page.shownParts = wide(count(fills));
    } else if (partOffset == Role(FillParts, 4)) {
        page.shownParts = fills - 4;
    }
    if ((model == 37 || model == 38) && partOffset != intro1 && partOffset != Role(IntroParts, 2) &&
        partOffset != Role(EndingParts, 1) && partOffset != Role(EndingParts, 2)) {
        page.shownParts = 6;
        page.rows = 8;
    }
    // A role count of 0 (or a table entry past the style) must not empty the page.
    page.shownParts = std::clamp(page.shownParts, 1, 6);
    return page;
}

std::uint32_t GetStylePartColor(const std::string& name) {
    const std::string n = Upper(name);
    const std::string head = n.substr(0, 4);
    if (Has(n, "END")) return PartColorEnding;
    if (Has(head, "MAIN")) return Rgb(192, 192, 192);
    if (Has(head, "IN") && !Has(head, "MIN")) return PartColorIntro;
    if (Has(n, "INTRO")) return PartColorIntro;
    if (Has(n, "EAK") || Has(n, "BRK")) return PartColorBreak;
    if (Has(n, "FI") || Has(n, "F1") || Has(n, "F2")) return PartColorFill;
    return PartColorOther;
}

std::uint32_t GetStyleTrackColor(const std::string& name) {
    const std::string n = Upper(name);
    constexpr std::uint32_t pad = Rgb(255, 0, 255);
    if (Has(n, "+")) return pad;
    if (Has(n, "DR") || Has(n, "RHY")) return Rgb(0, 0, 0);
    if (Has(n, "BAS")) return Rgb(0, 0, 255);
    if (Has(n, "MEL") || Has(n, "PHR")) return Rgb(255, 0, 0);
    if (Has(n, "PAD") || Has(n, "GR") || Has(n, "PER")) return pad;
    return Rgb(0, 63, 0);
}

std::vector<std::string> SourceBankEntries(std::uint8_t model, int bankStyleCount, std::span<const std::string> names,
                                           const std::string& deviceName) {
    std::vector<std::string> entries;
    if (model >= 2 && model <= 5) {
        entries = {" Memory A", " Memory B"};
        if (model >= 3) entries.emplace_back(" Memory C");
        return entries;
    }
    if (model < 11 || model > 13) return entries;
    int count = std::clamp(bankStyleCount, 0, static_cast<int>(names.size()));
    if (deviceName.find("i40") != std::string::npos) count = std::min(count, 16);
    const auto twoDigits = [](int n) {
        const std::string s = std::to_string(n + 101);
        return s.substr(s.size() - 2);
    };
    for (int i = 0; i < count; ++i) {
        std::string name = names[static_cast<std::size_t>(i)];
        std::replace(name.begin(), name.end(), '\0', ' ');
        const std::string number = model == 13 ? std::to_string(i / 16 + 1) + "-" + twoDigits(i % 16) : twoDigits(i);
        entries.push_back(number + " " + name);
    }
    return entries;
}

int KeyForTypedLetter(char letter, int playKey) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B':
    case 'H': return 11;
    case '#':
        return playKey == 0 || playKey == 2 || playKey == 5 || playKey == 7 || playKey == 9 ? playKey + 1 : -1;
    default: return -1;
    }
}

std::string StyleEditorCaption(const std::string& styleName) {
    std::string name = styleName;
    std::replace(name.begin(), name.end(), '\0', ' ');
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return "Style Editor - Style:   < " + name + " >";
}

}  // namespace qv
