/*
 * Computes what the popup list shows, has the dialog host show it, and turns the user's answer
 * into a number. ShowPopup records the request in the shared Popup variables, and BuildPopupView
 * picks one of the fill functions by the caption. Each of these writes the entries column by
 * column and then derives the list size from the measured texts. After the window closes,
 * PopupCloseResult maps the chosen entry to its item number, and the closing time is kept so that
 * a call following too soon is refused.
 */
#include "common/popup.h"

#include "common/strings.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "common/platform.h"
#include "common/part_names.h"
#include "state/program_state.h"
#include "state/korg_state.h"
#include "state/technics_state.h"

namespace qv {
namespace {

// The captions double as mode keys and are compared exactly, so a caller's text must match these
// letter for letter or the popup opens as an empty list.
constexpr const char* kPartsCaption = "Style Parts";
constexpr const char* kConversionCaption = "Select style group for conversion";
constexpr const char* kDestinationCaption = "Select destination group in user style bank";
constexpr int kNoEntry = 99;                 // item number of the "no part / no group" entry
constexpr std::int64_t kReopenDelayMs = 500;
constexpr std::size_t kFirstStyleOffset = 224;
constexpr std::size_t kStyleNameLength = 16;

PopupClock clock = nullptr;
// Empty until a popup has closed, so the first one is never refused.
std::optional<std::int64_t> lastClosedMs;

std::int64_t NowMs() {
    if (clock) return clock();
    // The steady clock does not jump when the system time is set, which would upset the reopen
    // delay.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reading 0 beyond the end makes a short or empty directory show its styles as " No Data ",
// because the flag is then not 1.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t index) {
    return index < image.size() ? image[index] : 0;
}

// Limits instead of wrapping: 40000 becomes 32767, not a negative number.
std::int16_t ClampToInt16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

struct Measured {
    int widest = 0;
    int tallest = 0;
    // Height of the last entry measured; the parts mode sizes its rows by this one, the group
    // modes by the tallest.
    int lastHeight = 0;
};

Measured MeasureEntries(const std::vector<PopupEntry>& entries, const PopupTextMeasure& measure) {
    Measured m;
    for (const PopupEntry& e : entries) {
        // A missing measuring function leaves the value at 0, and the list then falls back to its
        // minimum width of 2000.
        if (measure.width) m.widest = std::max(m.widest, measure.width(e.text));
        if (measure.height) {
            m.lastHeight = measure.height(e.text);
            m.tallest = std::max(m.tallest, m.lastHeight);
        }
    }
    return m;
}

// Parts mode: the source style's parts and " - - " (no part).
void FillPartsMode(PopupView& view, int defaultIndex, const PopupTextMeasure& measure) {
    const int partCount = SourcePartCount;
    int n = partCount;
    if (SourceModel == 2) n = 20;
    else if (SourceModel >= 3 && SourceModel <= 5) n = 30;   // the Technics composer slots
    // One column for each full set of parts: 30 slots with 10 parts give 3 columns. A part count
    // of 0 must not reach the division.
    const int columns = partCount > 0 ? std::max(n / partCount, 1) : 1;

    for (int i = 0; i < n; ++i) {
        std::string text;
        if (SourceModel < 6) {
            const std::string composer = i < static_cast<int>(ComposerNames.size()) ? ComposerNames[i] : "";
            text = GetPartName(SourceModel, static_cast<std::uint8_t>(i), true) + " " + TrimBlanks(composer);
        } else {
            text = GetPartName(SourceModel, static_cast<std::uint8_t>(i), PartNamesOption != kFalse);
        }
        // The item number equals the entry's index here, so item 0 is a real part and cannot also
        // mean "nothing chosen".
        view.entries.push_back(PopupEntry{text + " ", i});
    }
    view.entries.push_back(PopupEntry{" - - ", kNoEntry});

    const Measured m = MeasureEntries(view.entries, measure);
    const int count = static_cast<int>(view.entries.size());
    // A single column takes " - - " as its last row. With several columns the rows stay at the
    // part count and " - - " opens a column of its own: 31 entries in 10 rows give (31 + 9) / 10 =
    // 4 columns.
    view.rows = columns == 1 || partCount == 0 ? count : partCount;
    view.columns = (count + view.rows - 1) / view.rows;
    int height = partCount * m.lastHeight * 18;
    if (columns == 1) height -= partCount * 15;
    view.list = TwipsRect{30, 30, std::max(columns * m.widest * 16, 2000), std::max(height, 0)};
    // The default is an index into the entries, " - - " included; -1 or 99 preselects nothing.
    if (defaultIndex >= 0 && defaultIndex < kNoEntry && defaultIndex < count) view.preselected = defaultIndex;
}

std::string GroupHeader(int style, int stylesPerHeader) {
    // The style passed is the first one under the header, counted from 0: style 8 with 4 per
    // header gives "- Group 3 -".
    return "- Group " + std::to_string(style / stylesPerHeader + 1) + " -";
}

// Sizes of the group modes: one column more than the groups fill (the " " entry), rows of
// the given height factor in half units.
void SizeGroupList(PopupView& view, int columns, int rows, int halfFactor, const PopupTextMeasure& measure) {
    const Measured m = MeasureEntries(view.entries, measure);
    // The " " entry follows a completely filled grid, so it starts one more column.
    view.columns = columns + 1;
    view.rows = rows;
    // Multiplied in 64 bits and halved last, so an odd factor keeps its half: 33 x 14 pixels x 18
    // rows / 2 = 4158.
    const std::int64_t height = static_cast<std::int64_t>(halfFactor) * m.tallest * rows / 2;
    view.list = TwipsRect{30, 30, std::max(view.columns * m.widest * 15, 2000),
                          static_cast<int>(std::min<std::int64_t>(height, std::numeric_limits<int>::max()))};
}

// The groups of a Korg bank that the user may convert.
void FillConversionGroups(PopupView& view, const KorgBankImages& bank, const PopupTextMeasure& measure) {
    int total = KorgMFile != kFalse ? 24 : 72;
    int columns = 4;
    if (DestinationModel == 12) {
        total = 51;
        columns = 3;
    }
    // The totals count grid cells, headers and separators included, not styles: 72 cells in 4
    // columns make 18 rows, 24 make 6, and the 51 of model 12 make 17 in 3 columns.
    const int rows = total / columns;
    const int d = DestinationModel >= 12 ? 1 : 0;
    // Below model 12 a block is 6 rows: a header, 4 styles and a separator. For model 12 it is 17
    // rows, a header and 16 styles, so the separator case never applies.
    const int block = 11 * d + 6;
    const int perGroup = 12 * d + 4;
    const int perHeader = DestinationModel == 12 ? 16 : 4;

    // Sized beforehand because the cells are addressed by column and row; the extra one is for the
    // " " entry.
    view.entries.assign(static_cast<std::size_t>(total) + 1, PopupEntry{});
    // s counts styles in directory order and p is the bank offset of the next present style. Both
    // advance only on style rows, so the columns must be walked one after another, top to bottom.
    int s = 0;
    std::size_t p = kFirstStyleOffset;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            PopupEntry& entry = view.entries[static_cast<std::size_t>(column * rows + row)];
            // Headers carry an item number too, so choosing one selects its group. Style 5 with 4
            // per group gives 5 / 4 + 1 = 2.
            entry.item = s / perGroup + 1;
            if (row % block == 0) {
                entry.text = GroupHeader(s, perHeader);
            } else if (row % block >= 12 * d + 5) {
                entry.text = KorgMFile != kFalse ? "" : "______________";
            } else {
                const std::size_t at = 23 + 4 * static_cast<std::size_t>(s);
                const std::uint8_t flag = ByteAt(bank.directory, at);
                const std::size_t size = ByteAt(bank.directory, at + 1) | (ByteAt(bank.directory, at + 2) << 8);
                // An absent style takes no room in the bank file, so s moves on but p stays. With
                // sizes 300, none and 200, the names are read at 224 and 524.
                if (flag != 1 || size == 0) {
                    entry.text = " No Data ";
                } else {
                    std::string name;
                    // A name reaching past the end of the file is left empty, but the entry stays
                    // selectable and p still advances.
                    if (p + kStyleNameLength <= bank.bankFile.size())
                        name.assign(bank.bankFile.begin() + static_cast<std::ptrdiff_t>(p),
                                    bank.bankFile.begin() + static_cast<std::ptrdiff_t>(p + kStyleNameLength));
                    entry.text = TrimBlanks(name) + " ";
                    p += size;
                }
                ++s;
            }
        }
    }
    view.entries[static_cast<std::size_t>(total)] = PopupEntry{" ", kNoEntry};
    SizeGroupList(view, columns, rows, KorgMFile != kFalse ? 33 : 29, measure);
}

// The groups of the destination's user style bank that the styles may go to.
void FillDestinationGroups(PopupView& view, const PopupTextMeasure& measure) {
    // Two separate conditions: the bank flag sets the number of columns and the separator text,
    // the device name sets the row height and can reduce the total.
    const bool i40Bank = KorgI40UserBank != kFalse;
    const bool i40Device = KorgDeviceName.find("i40") != std::string::npos;
    int total = i40Bank ? 54 : 72;
    const int columns = i40Bank ? 3 : 4;
    if (i40Device && SourceModel == 11) total = 24;
    const int rows = total / columns;
    // Below source model 12 a header, 4 styles and a separator repeat every 6 rows; for model 12 a
    // header, 16 styles and a separator fill 18.
    const int d = SourceModel >= 12 ? 1 : 0;
    const int e = SourceModel == 12 ? 1 : 0;
    const int perGroup = 12 * d + 4;
    const int perHeader = 12 * e + 4;

    view.entries.assign(static_cast<std::size_t>(total) + 1, PopupEntry{});
    int s = 0;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            PopupEntry& entry = view.entries[static_cast<std::size_t>(column * rows + row)];
            entry.item = s / perGroup + 1;
            if (row % (12 * d + 6) == 0) {
                entry.text = GroupHeader(s, perHeader);
            } else if (row % (12 * e + 6) >= 12 * e + 5) {
                entry.text = i40Bank ? "" : "______________";
            } else {
                // Styles without a stored name show as empty but are still counted, which keeps
                // the later group numbers right.
                entry.text = s < static_cast<int>(BankStyleNames.size()) ? BankStyleNames[s] : "";
                ++s;
            }
        }
    }
    view.entries[static_cast<std::size_t>(total)] = PopupEntry{" ", kNoEntry};
    SizeGroupList(view, columns, rows, i40Device ? 33 : 29, measure);
    // Replaces the caption that served as the mode key; from here on view.caption no longer
    // identifies this mode.
    view.caption = "Select destination group in " + KorgDeviceName + " user style bank ";
}

}  // namespace

PopupMode PopupModeOf(const std::string& caption) {
    if (caption == kPartsCaption) return PopupMode::Parts;
    if (caption == kConversionCaption) return PopupMode::GroupForConversion;
    if (caption == kDestinationCaption) return PopupMode::DestinationGroup;
    return PopupMode::Other;
}

PopupView BuildPopupView(const std::string& caption, int left, int top, int defaultIndex,
                         const KorgBankImages& bank, const PopupTextMeasure& measure) {
    PopupView view;
    view.caption = caption;
    switch (PopupModeOf(caption)) {
        case PopupMode::Parts: FillPartsMode(view, defaultIndex, measure); break;
        case PopupMode::GroupForConversion: FillConversionGroups(view, bank, measure); break;
        case PopupMode::DestinationGroup: FillDestinationGroups(view, measure); break;
        case PopupMode::Other:
            view.columns = 1;
            view.rows = 0;
            view.list = TwipsRect{30, 30, 2000, 1000};
            break;
    }
    // Must follow the switch, because the window is the finished list plus fixed margins: a list
    // 2000 wide gives a window of 2150.
    view.window = TwipsRect{left, top, view.list.width + 150, view.list.height + 430};
    return view;
}

std::int16_t PopupCloseResult(PopupMode mode, const PopupAnswer& answer, const std::vector<PopupEntry>& entries) {
    if (answer.closeBox) return -1;
    // An index outside the entries counts as no selection, so a faulty answer cannot read beyond
    // the list.
    const bool selected = answer.selected >= 0 && answer.selected < static_cast<int>(entries.size());
    const int item = selected ? entries[static_cast<std::size_t>(answer.selected)].item : 0;
    // Group numbers start at 1, which leaves 0 free for "nothing chosen"; in the parts mode 0 is
    // the first part, so -1 has to say it there.
    if (mode == PopupMode::GroupForConversion || mode == PopupMode::DestinationGroup)
        return ClampToInt16(selected && answer.accepted ? item : 0);
    return ClampToInt16(selected && answer.accepted ? item : -1);
}

std::int16_t ShowPopup(const std::string& caption, int x, int y, int defaultEntry, const KorgBankImages& bank) {
    // Returns before anything is stored, so PopupResult and the other shared values still describe
    // the previous popup. After 499 ms the call is refused, after 500 ms it goes ahead.
    if (lastClosedMs && NowMs() - *lastClosedMs < kReopenDelayMs) return -1;
    const auto inIntRange = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
    };
    // Added in 64 bits and then limited, since an int sum of window position and offset could
    // overflow.
    const int left = inIntRange(std::int64_t{QuintaverdeMain.Left} + x);
    const int top = inIntRange(std::int64_t{QuintaverdeMain.Top} + y);
    PopupPosition = {ClampToInt16(left), ClampToInt16(top)};
    PopupCaption = caption;
    PopupDefaultIndex = ClampToInt16(defaultEntry);

    FeedbackHost& feedback = *Host().feedback;
    const PopupTextMeasure measure{
        [&feedback](const std::string& s) { return feedback.TextWidthPixels(s, TextFont::PopupList); },
        [&feedback](const std::string& s) { return feedback.TextHeightPixels(s, TextFont::PopupList); }};
    const PopupView view = BuildPopupView(caption, left, top, PopupDefaultIndex, bank, measure);
    const PopupAnswer answer = Host().dialogs->ShowPopupList(view);
    // The mode comes from the caller's caption, not from view.caption: the destination mode has
    // rewritten that one, and it would be answered by the rules for other captions.
    PopupResult = PopupCloseResult(PopupModeOf(caption), answer, view.entries);
    // Taken after the dialog returns, so the delay runs from closing, however long the list was
    // open.
    lastClosedMs = NowMs();
    return PopupResult;
}

void SetPopupClock(PopupClock c) { clock = c; }

void ResetPopupState() {
    clock = nullptr;
    lastClosedMs.reset();
}

}  // namespace qv
