/*
 * Checks how the popup list is built, measured and answered. BuildPopupView turns a caption, the
 * global model and name state and, for conversion groups, the bytes of a Korg bank into entries
 * with texts and item numbers; the tests compare these along with rows, columns and sizes under a
 * fixed text measure. PopupCloseResult maps the way of closing to a result, and ShowPopup ties
 * both to the fake dialogs, the clock and the Popup globals. Since the state is global, tests that
 * build or show a popup call ResetAll before they set their models, and scripted answers must be
 * queued before the popup is shown.
 */
#include "common/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"

namespace qv {
namespace {

// 7 pixels a character, 13 pixels a line, as the fake measures.
const PopupTextMeasure kMeasure{[](const std::string& s) { return static_cast<int>(s.size()) * 7; },
                                [](const std::string&) { return 13; }};

// The builders read models, names and options from globals, so values left by one test would
// change the lists of the next. Loops that change a model call this again for each case.
void ResetAll() {
    ResetFrameState();
    ResetFakePlatform();
    ResetKorgState();
    ResetTechnicsState();
    ResetPopupState();
}

std::vector<std::string> Texts(const PopupView& view) {
    std::vector<std::string> texts;
    for (const PopupEntry& e : view.entries) texts.push_back(e.text);
    return texts;
}

TEST(PopupParts, EightSourcePartsInOneColumn) {
    ResetAll();
    SourceModel = 39;
    StyleName = "Song";
    SourcePartCount = 8;
    const PopupView view = BuildPopupView("Style Parts", 1000, 2000, -1, {}, kMeasure);
    const std::vector<std::string> expected = {"Song 1 ", "Song 2 ", "Song 3 ", "Song 4 ", "Song 5 ",
                                               "Song 6 ", "Song 7 ", "Song 8 ", " - - "};
    EXPECT_EQ(Texts(view), expected);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view.entries[i].item, i);
    // Item 99 marks the closing entry, which follows the parts and counts as a row: 8 parts give 9
    // rows.
    EXPECT_EQ(view.entries[8].item, 99);
    EXPECT_EQ(view.columns, 1);
    EXPECT_EQ(view.rows, 9);
    EXPECT_EQ(view.preselected, -1);
    EXPECT_EQ(view.caption, "Style Parts");
    // 49 pixels widest: 1 x 49 x 16 is below the minimum of 2000.
    EXPECT_EQ(view.list.left, 30);
    EXPECT_EQ(view.list.top, 30);
    EXPECT_EQ(view.list.width, 2000);
    // The height is figured with 8 rows although 9 are reported: 8 x 13 x 18 = 1872, less 8 x 15 =
    // 120, gives 1752. The window adds 430 to this and 150 to the list's width.
    EXPECT_EQ(view.list.height, 8 * 13 * 18 - 8 * 15);
    EXPECT_EQ(view.window.left, 1000);
    EXPECT_EQ(view.window.top, 2000);
    EXPECT_EQ(view.window.width, 2150);
    EXPECT_EQ(view.window.height, 8 * 13 * 18 - 8 * 15 + 430);

    // The result is the item of the chosen entry, not its index: index 8 gives 99, while for a
    // part the two numbers are equal.
    EXPECT_EQ(PopupCloseResult(PopupMode::Parts, {false, true, 8}, view.entries), 99);
    EXPECT_EQ(PopupCloseResult(PopupMode::Parts, {false, true, 2}, view.entries), 2);
}

TEST(PopupParts, TechnicsSourceShowsBanksWithComposerNames) {
    ResetAll();
    SourceModel = 3;
    SourcePartCount = 10;
    // Composer names may be padded with blanks. The expected text is the short part name, a blank,
    // the trimmed name and a blank, so an empty name leaves two blanks at the end.
    ComposerNames[0] = "  Rock Beat     ";
    ComposerNames[29] = "Last";
    const PopupView view = BuildPopupView("Style Parts", 0, 0, 4, {}, kMeasure);
    ASSERT_EQ(view.entries.size(), 31u);
    EXPECT_EQ(view.entries[0].text, "A Vr1 Rock Beat ");
    EXPECT_EQ(view.entries[1].text, "A Vr2  ");
    EXPECT_EQ(view.entries[29].text, "C En2 Last ");
    EXPECT_EQ(view.entries[30].text, " - - ");
    EXPECT_EQ(view.rows, 10);      // one bank per column
    EXPECT_EQ(view.columns, 4);    // " - - " starts a column of its own
    // The column of the closing entry adds no width: 3 x 112 pixels x 16 = 5376, which is above
    // the minimum of 2000.
    EXPECT_EQ(view.list.width, 3 * 16 * 7 * 16);   // three columns of the 16-character entry
    EXPECT_EQ(view.list.height, 10 * 13 * 18);
    EXPECT_EQ(view.preselected, 4);
}

TEST(PopupParts, NamesFollowThePartNamesOption) {
    ResetAll();
    SourceModel = 39;   // song parts have one name, so compare with a Technics-free model table
    SourcePartCount = 1;
    StyleName = "S";
    PartNamesOption = kFalse;
    EXPECT_EQ(BuildPopupView("Style Parts", 0, 0, -1, {}, kMeasure).entries[0].text, "S 1 ");
    SourceModel = 2;    // KN2000: 20 entries, the abbreviated names with composer names
    SourcePartCount = 10;
    const PopupView kn2000 = BuildPopupView("Style Parts", 0, 0, -1, {}, kMeasure);
    // SourcePartCount is not the length of the list on these models: a count of 10 gives 20 parts
    // here and 30 for model 3, plus the closing entry in both.
    EXPECT_EQ(kn2000.entries.size(), 21u);
    EXPECT_EQ(kn2000.entries[10].text, "M B7  ");
}

TEST(PopupParts, PreselectionOnlyForAnExistingEntryBelow99) {
    struct Case {
        int index;
        int preselected;
    };
    // Nine entries exist, at indexes 0 to 8. The closing entry at 8 can be preselected although
    // its item is 99, because the limit applies to the index; 9 is one past the end.
    const Case cases[] = {{3, 3}, {0, 0}, {8, 8}, {-1, -1}, {99, -1}, {120, -1}, {9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ResetAll();
        SourceModel = 39;
        SourcePartCount = 8;
        EXPECT_EQ(BuildPopupView("Style Parts", 0, 0, c.index, {}, kMeasure).preselected, c.preselected);
    }
}

TEST(PopupParts, NoSourcePartsGivesOnlyTheEmptyEntry) {
    ResetAll();
    SourceModel = 9;
    SourcePartCount = 0;
    const PopupView view = BuildPopupView("Style Parts", 0, 0, -1, {}, kMeasure);
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].item, 99);
    EXPECT_EQ(view.columns, 1);
}

// A Korg bank: the directory (flag at 23 + 4s, size at 24 + 4s) and the file with the styles'
// names from offset 224.
struct Bank {
    std::vector<std::uint8_t> directory = std::vector<std::uint8_t>(400, 0);
    std::vector<std::uint8_t> file = std::vector<std::uint8_t>(224, 0);
    // Styles must be added in ascending order. The directory gets a size but no offset, so a style
    // begins at 224 plus the sizes of the used styles before it: with 100 bytes for style 0 and 50
    // for style 2, style 3 begins at 374. The size is stored low byte first, so 300 would become
    // 0x2C, 0x01.
    void Add(int style, const std::string& name, std::uint16_t size) {
        directory[23 + 4 * style] = 1;
        directory[24 + 4 * style] = static_cast<std::uint8_t>(size & 0xFF);
        directory[25 + 4 * style] = static_cast<std::uint8_t>(size >> 8);
        std::vector<std::uint8_t> data(size, 0);
        // The second bound matters for a style smaller than 16 bytes, whose name would otherwise
        // be written past the end of its data.
        for (std::size_t i = 0; i < 16 && i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
        file.insert(file.end(), data.begin(), data.end());
    }
    // The images refer to the two vectors, so take them after the last Add or edit; a vector that
    // grows may move its bytes.
    KorgBankImages Images() const { return KorgBankImages{directory, file}; }
};

TEST(PopupGroups, ConversionGroupsOfANormalBank) {
    ResetAll();
    DestinationModel = 11;
    Bank bank;
    bank.Add(0, "Rock 1", 100);
    bank.Add(2, " Pop", 50);        // style 1 is empty: its name offset is not used
    bank.Add(3, "Swing", 20);
    const PopupView view = BuildPopupView("Select style group for conversion", 0, 0, 5, bank.Images(), kMeasure);
    // Twelve groups of a heading, four styles and a line make 72 entries, three groups to a column
    // of 18 rows. The closing entry then opens the fifth column.
    ASSERT_EQ(view.entries.size(), 73u);
    EXPECT_EQ(view.rows, 18);
    EXPECT_EQ(view.columns, 5);
    // Index 5 was passed and exists in the list, yet this popup opens without a preselection.
    EXPECT_EQ(view.preselected, -1);
    const std::vector<std::string> firstBlock = {"- Group 1 -", "Rock 1 ", " No Data ", "Pop ", "Swing ",
                                                 "______________", "- Group 2 -"};
    const std::vector<std::string> texts = Texts(view);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), firstBlock);
    // The item is the group number that a choice returns. The line under a block already counts
    // for the next group, so entry 5 carries 2 and entry 71, below group 12, carries 13.
    EXPECT_EQ(view.entries[4].item, 1);    // the fourth style of the first block
    EXPECT_EQ(view.entries[5].item, 2);    // its line
    EXPECT_EQ(view.entries[0].item, 1);
    EXPECT_EQ(view.entries[6].item, 2);
    EXPECT_EQ(view.entries[18].text, "- Group 4 -");   // second column
    EXPECT_EQ(view.entries[71].text, "______________");
    EXPECT_EQ(view.entries[71].item, 13);
    EXPECT_EQ(view.entries[72].text, " ");
    EXPECT_EQ(view.entries[72].item, 99);
    // Widest "______________" (98 pixels) over 5 columns; 14.5 x 13 pixels x 18 rows.
    EXPECT_EQ(view.list.width, 5 * 98 * 15);
    EXPECT_EQ(view.list.height, 29 * 13 * 18 / 2);
    EXPECT_EQ(view.window.width, view.list.width + 150);
    EXPECT_EQ(view.window.height, view.list.height + 430);
}

TEST(PopupGroups, ConversionGroupsForTheI30) {
    ResetAll();
    DestinationModel = 12;
    Bank bank;
    for (int s = 0; s < 48; ++s) bank.Add(s, "S" + std::to_string(s), 16);
    const PopupView view = BuildPopupView("Select style group for conversion", 0, 0, -1, bank.Images(), kMeasure);
    // Three groups of a heading and 16 styles, with no line between them, plus the closing entry:
    // 3 x 17 + 1 = 52. Style 47 is the 16th of group 3, whose heading is at 34, so it is found at
    // 34 + 16 = 50.
    ASSERT_EQ(view.entries.size(), 52u);
    EXPECT_EQ(view.rows, 17);
    EXPECT_EQ(view.columns, 4);
    EXPECT_EQ(view.entries[0].text, "- Group 1 -");
    EXPECT_EQ(view.entries[17].text, "- Group 2 -");
    EXPECT_EQ(view.entries[34].text, "- Group 3 -");
    EXPECT_EQ(view.entries[50].text, "S47 ");   // last style of the third column
    EXPECT_EQ(view.entries[50].item, 3);
    EXPECT_EQ(view.entries[16].item, 1);
}

TEST(PopupGroups, ConversionGroupsOfASmallBank) {
    ResetAll();
    DestinationModel = 11;
    KorgMFile = kTrue;
    const PopupView view = BuildPopupView("Select style group for conversion", 0, 0, -1, {}, kMeasure);
    // Four groups of six entries and the closing one. A group fills a column of its own here, and
    // the empty images make a style read as having no data.
    ASSERT_EQ(view.entries.size(), 25u);
    EXPECT_EQ(view.rows, 6);
    EXPECT_EQ(view.entries[1].text, " No Data ");
    EXPECT_EQ(view.entries[5].text, "");   // no line in a small bank
    // The row factor is 16.5 instead of the 14.5 of a normal bank: 33 x 13 x 6 / 2 = 1287.
    EXPECT_EQ(view.list.height, 33 * 13 * 6 / 2);
}

TEST(PopupGroups, DamagedBankDirectoryReadsNothingOutsideTheImages) {
    ResetAll();
    DestinationModel = 11;
    Bank bank;
    bank.Add(0, "First", 100);
    bank.directory[23 + 4] = 1;        // style 1 claims 65535 bytes the file does not hold
    bank.directory[24 + 4] = 0xFF;
    bank.directory[25 + 4] = 0xFF;
    bank.directory[23 + 8] = 1;        // style 2 would begin far behind the end
    bank.directory[24 + 8] = 0x10;
    // Thirty bytes keep indexes 0 to 29, so the flag of style 1 at 27 and its size at 28 and 29
    // survive, while the flag of style 2 at 31 is gone. The name of style 1 would begin at 224 +
    // 100 = 324, exactly the length of the file, which leaves just the trailing blank as its text.
    bank.directory.resize(30);         // and the directory itself is cut short
    const PopupView view = BuildPopupView("Select style group for conversion", 0, 0, -1, bank.Images(), kMeasure);
    ASSERT_EQ(view.entries.size(), 73u);
    EXPECT_EQ(view.entries[1].text, "First ");
    EXPECT_EQ(view.entries[2].text, " ");           // its name would lie past the end of the file
    EXPECT_EQ(view.entries[3].text, " No Data ");   // its flag lies past the directory
}

TEST(PopupGroups, EveryCutOfABankImageIsListedWithoutReadingPastIt) {
    Bank bank;
    for (int s = 0; s < 72; s += 3) bank.Add(s, "Style " + std::to_string(s), static_cast<std::uint16_t>(20 + s));
    for (int destination : {11, 12, 13}) {
        ResetAll();
        DestinationModel = static_cast<std::uint8_t>(destination);
        // The file image has 1532 bytes, so the cuts run from 0 to 1526 and fall inside the
        // header, inside names and inside style data. Up to 400 the directory is shortened by the
        // same cut; beyond that it stays whole.
        for (std::size_t cut = 0; cut <= bank.file.size(); cut += 7) {
            const std::span<const std::uint8_t> file(bank.file.data(), cut);
            const std::span<const std::uint8_t> directory(bank.directory.data(), std::min(cut, bank.directory.size()));
            const PopupView view =
                BuildPopupView("Select style group for conversion", 0, 0, -1, {directory, file}, kMeasure);
            ASSERT_EQ(view.entries.back().item, 99);
        }
    }
}

TEST(PopupGroups, DestinationGroupsOfTheUserBank) {
    struct Case {
        const char* name;
        int source;
        bool i40Bank;
        std::string device;
        std::size_t entries;
        int rows;
        int columns;
        std::vector<std::pair<int, std::string>> texts;   // entry index, text
        std::vector<std::pair<int, int>> items;           // entry index, item
        // Twice the height factor of a row, so that 14.5 and 16.5 can be kept as integers: 29 x 13
        // x 18 / 2 = 3393.
        int heightHalfFactor;
    };
    // The first two cases differ in the device name, which reduces the list from 73 entries to 25.
    // The i40 user bank has three blocks of a heading, 16 styles and an empty line: 3 x 18 + 1 =
    // 55. With the PA source, entry 6 is the style B4 where the first case has its second heading.
    const std::vector<Case> cases = {
        {"i30 bank from an i-series source", 11, false, "i30", 73, 18, 5,
         {{0, "- Group 1 -"}, {1, "B0"}, {4, "B3"}, {5, "______________"}, {6, "- Group 2 -"}, {7, "B4"}, {72, " "}},
         {{4, 1}, {5, 2}, {7, 2}, {72, 99}}, 29},
        {"i40 device with an i-series source", 11, false, "i40", 25, 6, 5,
         {{0, "- Group 1 -"}, {5, "______________"}, {6, "- Group 2 -"}}, {{24, 99}}, 33},
        {"i40 user bank", 12, true, "i40/i50", 55, 18, 4,
         {{0, "- Group 1 -"}, {1, "B0"}, {16, "B15"}, {17, ""}, {18, "- Group 2 -"}}, {{16, 1}, {17, 2}, {19, 2}}, 33},
        {"PA source", 13, false, "i30", 73, 18, 5,
         {{0, "- Group 1 -"}, {5, "______________"}, {6, "B4"}, {17, "______________"}, {18, "- Group 4 -"}},
         {{6, 1}, {17, 1}, {18, 1}}, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        SourceModel = static_cast<std::uint8_t>(c.source);
        KorgI40UserBank = c.i40Bank ? kTrue : kFalse;
        KorgDeviceName = c.device;
        for (std::size_t s = 0; s < BankStyleNames.size(); ++s) BankStyleNames[s] = "B" + std::to_string(s);
        const PopupView view =
            BuildPopupView("Select destination group in user style bank", 0, 0, -1, {}, kMeasure);
        EXPECT_EQ(view.caption, "Select destination group in " + c.device + " user style bank ");
        ASSERT_EQ(view.entries.size(), c.entries);
        EXPECT_EQ(view.rows, c.rows);
        EXPECT_EQ(view.columns, c.columns);
        for (const auto& [index, text] : c.texts) EXPECT_EQ(view.entries[index].text, text) << index;
        for (const auto& [index, item] : c.items) EXPECT_EQ(view.entries[index].item, item) << index;
        // Where the line of 14 characters is present it is widest at 98 pixels, so five columns
        // give 5 x 98 x 15 = 7350. The i40 user bank has headings of 77 pixels instead: 4 x 77 x
        // 15 = 4620.
        int widest = 0;
        for (const PopupEntry& e : view.entries) widest = std::max(widest, static_cast<int>(e.text.size()) * 7);
        EXPECT_EQ(view.list.width, std::max(c.columns * widest * 15, 2000));
        EXPECT_EQ(view.list.height, c.heightHalfFactor * 13 * c.rows / 2);
    }
}

TEST(PopupGroups, UnknownCaptionGivesAnEmptyList) {
    ResetAll();
    const PopupView view = BuildPopupView("PopUp", 10, 20, 3, {}, kMeasure);
    // Unlike a list for zero parts, this one lacks even the closing entry, so nothing may read its
    // last element.
    EXPECT_TRUE(view.entries.empty());
    EXPECT_EQ(view.preselected, -1);
    EXPECT_EQ(PopupModeOf("PopUp"), PopupMode::Other);
    // The caption selects the mode and is compared with its case, so a caption changed in one
    // letter loses its list.
    EXPECT_EQ(PopupModeOf("style parts"), PopupMode::Other);
}

TEST(PopupCloseResult, AnswerPerModeAndWayOfClosing) {
    const std::vector<PopupEntry> entries = {{"- Group 1 -", 1}, {"A", 1}, {"line", 2}, {" ", 99}};
    struct Case {
        const char* name;
        PopupMode mode;
        PopupAnswer answer;
        int result;
    };
    // The close box outranks an accepted selection and gives -1 for parts and groups alike.
    // Without it, escape or a missing selection gives -1 for parts but 0 for groups, and a parts
    // index past the last entry gives -1. An accepted, valid index returns the item of its entry:
    // index 3 gives 99.
    const std::vector<Case> cases = {
        {"parts accepted", PopupMode::Parts, {false, true, 2}, 2},
        {"parts accepted, no selection", PopupMode::Parts, {false, true, -1}, -1},
        {"parts escape with selection", PopupMode::Parts, {false, false, 2}, -1},
        {"parts close box", PopupMode::Parts, {true, true, 2}, -1},
        {"parts selection out of range", PopupMode::Parts, {false, true, 4}, -1},
        {"group accepted", PopupMode::GroupForConversion, {false, true, 2}, 2},
        {"group accepted, no selection", PopupMode::GroupForConversion, {false, true, -1}, 0},
        {"group escape", PopupMode::GroupForConversion, {false, false, 1}, 0},
        {"group close box", PopupMode::GroupForConversion, {true, false, 1}, -1},
        {"destination accepted last", PopupMode::DestinationGroup, {false, true, 3}, 99},
        {"destination escape", PopupMode::DestinationGroup, {false, false, -1}, 0},
        {"destination close box", PopupMode::DestinationGroup, {true, true, 3}, -1},
        {"other mode like parts", PopupMode::Other, {false, false, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopupCloseResult(c.mode, c.answer, entries), c.result);
    }
}

// Click tells whether the rule was already armed and leaves it armed, so a first call gives false
// and the next one true.
TEST(PopupClickRule, OneClickAcceptsAfterPreselectionOrKeys) {
    PopupClickRule preselected;
    EXPECT_FALSE(preselected.Click());   // the preselection at opening
    EXPECT_TRUE(preselected.Click());    // the user's first click

    PopupClickRule unselected;
    EXPECT_FALSE(unselected.Click());    // first click selects
    EXPECT_TRUE(unselected.Click());     // second accepts

    PopupClickRule keys;
    keys.Click();
    keys.KeyDown();                      // a key clears the arm ...
    EXPECT_FALSE(keys.Click());          // ... the selection change it makes arms again
    EXPECT_TRUE(keys.Click());
}

// Time in milliseconds for the reopening guard. It stands still until a test adds to it, so both
// sides of the limit, 499 and 500, can be hit exactly.
std::int64_t fakeNow = 0;
std::int64_t FakeNow() { return fakeNow; }

TEST(ShowPopup, PlacesTheListAndHandsBackTheChoice) {
    ResetAll();
    SourceModel = 39;
    SourcePartCount = 8;
    QuintaverdeMain.Left = 3000;
    QuintaverdeMain.Top = 1500;
    Fake().dialogs.popupAnswers.push_back({false, true, 2});
    EXPECT_EQ(ShowPopup("Style Parts", 200, 300, 3), 2);
    EXPECT_EQ(PopupResult, 2);
    // The offsets passed in count from the corner of the main window: 3000 + 200 and 1500 + 300.
    EXPECT_EQ(PopupPosition[0], 3200);
    EXPECT_EQ(PopupPosition[1], 1800);
    EXPECT_EQ(PopupCaption, "Style Parts");
    EXPECT_EQ(PopupDefaultIndex, 3);
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    EXPECT_EQ(Fake().dialogs.popups[0].window.left, 3200);
    EXPECT_EQ(Fake().dialogs.popups[0].window.top, 1800);
    EXPECT_EQ(Fake().dialogs.popups[0].preselected, 3);
}

TEST(ShowPopup, RefusesToOpenWithinHalfASecondOfTheLastClose) {
    ResetAll();
    SetPopupClock(FakeNow);
    fakeNow = 10000;
    SourceModel = 39;
    SourcePartCount = 8;
    // Three answers serve four calls: the refused call shows no popup and takes none, so the call
    // after it still gets the 2.
    Fake().dialogs.popupAnswers = {{false, true, 1}, {false, true, 2}, {false, false, 1}};
    EXPECT_EQ(ShowPopup("Style Parts", 0, 0), 1);
    EXPECT_EQ(PopupDefaultIndex, -1);
    fakeNow += 499;
    PopupCaption = "unchanged";
    EXPECT_EQ(ShowPopup("Style Parts", 0, 0, 2), -1);
    EXPECT_EQ(PopupCaption, "unchanged");
    EXPECT_EQ(Fake().dialogs.popups.size(), 1u);
    // Now exactly 500 after the first close. That the popup opens also shows that the refused call
    // did not restart the interval.
    fakeNow += 1;
    EXPECT_EQ(ShowPopup("Style Parts", 0, 0, 2), 2);
    fakeNow += 600;
    EXPECT_EQ(ShowPopup("Select style group for conversion", 0, 0), 0);   // escape in a group mode
    ResetPopupState();
}

TEST(ShowPopup, PositionBeyond16BitsIsClampedInTheGlobalButNotInTheWindow) {
    ResetAll();
    // 40000 + 1000 = 41000 is above 32767, the largest signed 16-bit value, so the stored position
    // stops there while the window gets the full sum.
    QuintaverdeMain.Left = 40000;
    ShowPopup("Style Parts", 1000, 0);
    EXPECT_EQ(PopupPosition[0], 32767);
    EXPECT_EQ(Fake().dialogs.popups.at(0).window.left, 41000);
    EXPECT_EQ(PopupResult, -1);   // the fake closes with the close box
}

}  // namespace
}  // namespace qv
