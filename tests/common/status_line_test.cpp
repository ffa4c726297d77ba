/*
 * Checks the text put on the status labels and the panel that ShowStyleInfo fills. ShowStatus
 * picks a text by its code from the caller, the program texts, file names or menu captions, puts
 * two blanks before it and sends it to the label of the current page, where GetStatusText and the
 * fake feedback both see it. ShowStyleInfo reads the style globals, writes StyleControl and, on
 * page 2, the converter fields, and then calls the StyleInfoShown hook. The inputs are globals, so
 * each test resets them first.
 */
#include "common/status_line.h"

#include "convert/convert_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

void ResetAll() {
    ResetFrameState();
    ResetFakePlatform();
    ResetStatusLineState();
    ResetKorgState();
}

// The texts show how the pieces are joined: "Saving " ends in a blank and "Loading" does not, yet
// a single blank precedes the file name in both results. The & of the file name is dropped, and a
// Technics destination gets a blank before the extension.
void SetUpTexts() {
    ProgramTexts[38] = "Loading";
    ProgramTexts[10] = "Saving ";
    ProgramTexts[12] = "Writing file";
    ProgramTexts[13] = "Writing style";
    CurrentFileName = "/STYLES/R&B.STY";
    TextFilePath = "/data/system/sounds_gm.txt";
    QuintaverdeMain.File = {{"&New", "new"}, {"&Load Project", "lod_sts"}};
    // In a menu caption a single & marks the access key and && stands for a literal one. This
    // caption therefore becomes "Save & Go", and removing the remaining & leaves two blanks
    // between the words.
    QuintaverdeMain.Help = {{"Sa&ve && Go", "sav_sts"}};
}

TEST(ShowStatus, BuildsTheTextOfEachCode) {
    struct Case {
        const char* name;
        int code;
        std::string text;
        int destination;
        bool compressed;
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"caller's text", 101, "Converting ...", 9, false, "  Converting ..."},
        {"list file in upper case", 131, "ignored", 9, false, "  Loading SOUNDS_GM.TXT ..."},
        {"loading on a Technics destination", 132, "", 5, false, "  Loading RB .STY ..."},
        {"loading on another destination", 132, "", 9, false, "  Loading RB.STY ..."},
        {"saving on a Technics destination", 161, "", 0, false, "  Saving RB .STY ..."},
        {"saving on another destination", 161, "", 33, false, "  Saving RB.STY ..."},
        {"writer", 190, "", 9, false, "  Writing file"},
        {"style writer", 191, "", 9, false, "  Writing style"},
        {"style writer, compressed", 191, "", 9, true, "  Writing style - !! Compressed Mode !!"},
        {"project load: menu caption without access key", 240, "", 9, false, "  Load Project"},
        {"project save: first & of the caption removed once more", 241, "", 9, false, "  Save  Go"},
        {"-1 clears", -1, "x", 9, false, "  "},
        {"code not in the table clears", 7, "x", 9, false, "  "},
        {"101 without text", 101, "", 9, false, "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        SetUpTexts();
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        Compressed = c.compressed ? kTrue : kFalse;
        // Gives the label a text first, so that the clearing cases must visibly replace it with
        // the two blanks.
        ShowStatus(101, "before");
        ShowStatus(static_cast<std::int16_t>(c.code), c.text);
        EXPECT_EQ(GetStatusText(1), c.caption);
        EXPECT_EQ(Fake().feedback.statusCaptions[1], c.caption);
    }
}

TEST(ShowStatus, CodesBelowMinusOneChangeNothing) {
    ResetAll();
    ShowStatus(101, "busy");
    // Emptying the fake's record lets the test see that no label is written at all; an unchanged
    // text alone would not show that.
    Fake().feedback.statusCaptions.clear();
    ShowStatus(-5, "other");
    ShowStatus(-32768);
    EXPECT_EQ(GetStatusText(1), "  busy");
    EXPECT_TRUE(Fake().feedback.statusCaptions.empty());
}

TEST(ShowStatus, TextGoesToTheLabelOfTheOpenPage) {
    struct Case {
        int page;
        int label;
    };
    // Pages 1 to 4 have a label each, while 0 and 10 fall back to label 1, and GetStatusText
    // follows the same mapping. A label not yet written gives an empty string, without the two
    // blanks.
    const std::vector<Case> cases = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {10, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ResetAll();
        CurrentPage = static_cast<std::uint8_t>(c.page);
        ShowStatus(101, "working");
        EXPECT_EQ(Fake().feedback.statusCaptions.size(), 1u);
        EXPECT_EQ(Fake().feedback.statusCaptions[c.label], "  working");
        EXPECT_EQ(GetStatusText(c.page), "  working");
        for (int other : {1, 2, 3, 4}) {
            if (other != c.label) {
                EXPECT_EQ(GetStatusText(other), "");
            }
        }
    }
}

TEST(ShowStatus, EachPageKeepsItsOwnCaption) {
    ResetAll();
    CurrentPage = 3;
    SetStatusText("song");
    CurrentPage = 2;
    SetStatusText("style");
    EXPECT_EQ(GetStatusText(3), "  song");
    EXPECT_EQ(GetStatusText(2), "  style");
    EXPECT_EQ(GetStatusText(1), "");
}

TEST(ShowStyleInfo, FillsThePanelFromTheStyleInMemory) {
    struct Case {
        const char* name;
        int destination;
        std::string device;
        std::string kind;
        std::string caption;
        std::string styleName;
    };
    // Destinations 11 to 13 show the bank and the trimmed StyleName, the others the trimmed first
    // slot name. The type appears for model 33 with the device TYROS; a kind without a type name,
    // such as mid, leaves the type empty.
    const std::vector<Case> cases = {
        {"Korg i-series: style name and file name", 11, "", "sty", "Bank: MYBANK", "  Korg Name  "},
        {"Korg i30: file name without extension", 12, "", "sty", "Bank: MYBANK", "  Korg Name  "},
        {"Korg PA80: the set folder", 13, "", "sty", "Bank: SET01", "  Korg Name  "},
        {"plain destination", 9, "", "sty", "Style", "  Dest Name "},
        {"SFF not on a Tyros", 33, "PSR", "bcs", "Style", "  Dest Name "},
        {"Tyros common", 33, "TYROS", "sty", "Style     (Type: Common)", "  Dest Name "},
        {"Tyros basic", 33, "TYROS", "bcs", "Style     (Type: Basic)", "  Dest Name "},
        {"Tyros session", 33, "TYROS", "sst", "Style     (Type: Session)", "  Dest Name "},
        {"Tyros pro", 33, "TYROS", "prs", "Style     (Type: Pro )", "  Dest Name "},
        {"Tyros other kind", 33, "TYROS", "mid", "Style     (Type: )", "  Dest Name "},
        {"device compared exactly", 33, "Tyros", "bcs", "Style", "  Dest Name "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        ProgramTexts[107] = "Bank";
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        SffDeviceModel = c.device;
        SffFileKind = c.kind;
        // The folder has a dot too; the bank name is the part between the last slash and the
        // extension, MYBANK.
        CurrentFileName = "/styles/v1.0/MYBANK.STY";
        KorgBankFileName = "SET01";
        StyleName = "  Korg Name  ";
        StyleSlotNames.assign(1, "  Dest Name ");
        DestinationTempo = 96;
        ShowStyleInfo();
        EXPECT_EQ(StyleControl.Caption, c.caption);
        EXPECT_EQ(StyleControl.FileName, c.destination >= 11 && c.destination <= 13 ? "Korg Name" : "Dest Name");
        EXPECT_EQ(StyleControl.Tempo, "96");
    }
}

TEST(ShowStyleInfo, FillsTheConverterFieldsOnlyOnTheConverterPage) {
    ResetAll();
    StyleSlotNames.assign(1, "Rock");
    DestinationTempo = 132;
    CurrentPage = 1;
    // The windows take the fields over after each fill.
    std::vector<std::string> shown;
    // The hook captures a local by reference, so it must be gone before the test returns;
    // ResetStatusLineState below removes it. It records both fields, which shows that they are
    // filled before the hook runs.
    StyleInfoShown = [&shown] { shown.push_back(StyleControl.FileName + "/" + ConverterDestination.ctlStyleName); };
    ShowStyleInfo();
    EXPECT_EQ(ConverterDestination.ctlStyleName, "");
    EXPECT_EQ(ConverterDestination.ctlTempo, "");
    CurrentPage = 2;
    ShowStyleInfo();
    EXPECT_EQ(ConverterDestination.ctlStyleName, "Rock");
    EXPECT_EQ(ConverterDestination.ctlTempo, "132");
    EXPECT_EQ(shown, (std::vector<std::string>{"Rock/", "Rock/Rock"}));
    ResetStatusLineState();
    EXPECT_FALSE(StyleInfoShown);
}

TEST(ShowStyleInfo, FileNameWithoutExtensionKeepsADotInAFolder) {
    ResetAll();
    ProgramTexts[107] = "Bank";
    DestinationModel = 11;
    // The last dot belongs to the folder. Cutting the path there would leave "/my" and lose the
    // file name.
    CurrentFileName = "/my.styles/BANK";
    ShowStyleInfo();
    EXPECT_EQ(StyleControl.Caption, "Bank: BANK");
}

}  // namespace
}  // namespace qv
