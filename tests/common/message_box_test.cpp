/*
 * Tests the message box in layers: counting the lines a text wraps to, laying out the box from its
 * arguments, and showing it through the fake platform. The layout turns icon, style code and
 * captions into a picture, sizes and one result per button. ShowMessage hands that view to the
 * fake, gets back a button index and a tick, and stores the result in global state. That state and
 * the fake's queues outlive a call, so each ShowMessage case begins with ResetAll.
 */
#include "common/message_box.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

// 7 pixels a character, as the fake measures.
int SevenPixels(const std::string& s) { return static_cast<int>(s.size()) * 7; }

// Puts back the global state that ShowMessage works with; an answer or setting left by an earlier
// case would otherwise change the next one.
void ResetAll() {
    ResetFrameState();
    ResetFakePlatform();
    ResetMessageBoxState();
}

// One call of LayoutMessageBox and the view it must give. icon and buttons are MessageArg because
// both take a number or a text: a style code such as 36 or "4", or captions such as "Load|Cancel".
struct LayoutCase {
    const char* name;
    MessageArg icon;
    std::string text;
    // Counts from 1, unlike defaultIndex below; 0 leaves the choice to the style code, where 256
    // selects the second button.
    int defaultButton;
    MessageArg buttons;
    std::string title;
    bool checkBox;
    std::string language;
    // expected
    int picture;
    // The widths in the table fit the largest of three values: 3000 plus 600 for a picture, 3000
    // plus 90 per character of the longest word, and 400 plus 1500 per button plus 600 for a
    // picture. More than 100 characters raise it to at least 4500. "Done" gives 3000 + 4 * 90 =
    // 3360, and two buttons with a picture give 400 + 3000 + 600 = 4000.
    int width;
    // 1500 plus 224 for each wrapped line, so one line gives 1724; the check box adds 50.
    int height;
    std::vector<std::string> captions;
    // The row of buttons is centred. Each is 1300 wide with gaps of 200, so three take 4300 and
    // start at (4900 - 4300) / 2 = 300, then 1800 and 3300.
    std::vector<int> lefts;
    int defaultIndex;      // 0-based
    std::string shownTitle;
    // One per button: the fixed sets give dialog codes such as 6 for Yes, while own captions give
    // 1, 2 and so on from left to right.
    std::vector<int> results;
};

TEST(MessageBoxLayout, SizesCaptionsAndButtonsFollowTheArguments) {
    const std::string longText(120, 'a');   // one run of 120 characters
    // 103 characters whose longest word has four, so the total length and not a word widens the
    // box. The text area is then 4500 - 600 = 3900; at 13 * 7 = 91 a character 42 fit, and
    // breaking at the blanks gives three lines.
    std::string longWords;
    for (int i = 0; i < 20; ++i) longWords += "word ";   // 100 characters
    longWords += "end";
    const std::vector<LayoutCase> cases = {
        {"exclamation yes/no, default 1, empty title", 48, "Delete the file?", 1, 4, "", false, "English",
         3, 4000, 1724, {"Yes", "No"}, {600, 2100}, 0, "QuintVrd", {6, 7}},
        {"question icon and default taken from style 36", 0, "Go on?", 0, 36, "", false, "English",
         2, 4000, 1724, {"Yes", "No"}, {600, 2100}, 0, "QuintVrd", {6, 7}},
        {"style 16 with icon 0 shows the critical picture", 0, "Bad", 0, 16, "T", false, "English",
         1, 3600, 1724, {"Okay"}, {1150}, 0, "T", {1}},
        {"icon argument 16 alone gives the same picture", 16, "Bad", 0, 0, "T", false, "English",
         1, 3600, 1724, {"Okay"}, {1150}, 0, "T", {1}},
        {"style 64 shows the information picture", 0, "Info", 0, 64, "T", false, "English",
         4, 3600, 1724, {"Okay"}, {1150}, 0, "T", {1}},
        {"own captions, default 3 falls back to 1", 0, "Go?", 3, "Load|Cancel", "T", false, "English",
         0, 3400, 1724, {"Load", "Cancel"}, {300, 1800}, 0, "T", {1, 2}},
        {"own captions trimmed, default 2 kept", 0, "Go?", 2, " Load | Cancel ", "T", false, "English",
         0, 3400, 1724, {"Load", "Cancel"}, {300, 1800}, 1, "T", {1, 2}},
        {"single button without icon is centred; every word adds 90", 0, "Done", 1, MessageArg(), "T", false, "English",
         0, 3360, 1724, {"Okay"}, {1030}, 0, "T", {1}},
        {"style code given as text", 0, "Ok?", 0, "4", "T", false, "English",
         0, 3400, 1724, {"Yes", "No"}, {300, 1800}, 0, "T", {6, 7}},
        {"abort/retry/ignore with default button 2 from the style", 0, "Go?", 0, 2 + 256, "T", false, "English",
         0, 4900, 1724, {"Abort", "Retry", "Ignore"}, {300, 1800, 3300}, 1, "T", {3, 4, 5}},
        {"set 6 shows the captions of set 0", 0, "x", 0, 6, "T", false, "English",
         0, 3090, 1724, {"Okay"}, {895}, 0, "T", {1}},
        {"German captions", 0, "Go?", 0, 3, "T", false, "Deutsch",
         0, 4900, 1724, {"Ja", "Nein", "Abbruch"}, {300, 1800, 3300}, 0, "T", {6, 7, 2}},
        {"French captions", 0, "Q", 0, 5, "T", false, "Fran\xE7" "ais",
         0, 3400, 1724, {"R\xE9" "essayer", "Annuler"}, {300, 1800}, 0, "T", {4, 2}},
        {"a language without captions gets English ones", 0, "Q", 0, 4, "T", false, "Spanish",
         0, 3400, 1724, {"Yes", "No"}, {300, 1800}, 0, "T", {6, 7}},
        {"text icon x is critical, X is none", "X", "Q", 0, 0, "T", false, "English",
         0, 3090, 1724, {"Okay"}, {895}, 0, "T", {1}},
        {"text icon i is information", "i", "Q", 0, 0, "T", false, "English",
         4, 3600, 1724, {"Okay"}, {1150}, 0, "T", {1}},
        {"a code that selects no picture shows none", 5, "Q", 0, 0, "T", false, "English",
         0, 3090, 1724, {"Okay"}, {895}, 0, "T", {1}},
        {"more than 100 characters widen the box to L + 4500", 0, longWords, 1, 0, "T", false, "English",
         0, 4500, 224 * 3 + 1500, {"Okay"}, {1600}, 0, "T", {1}},
        {"a long word widens the box to 90 per character + 3000", 48, longText, 1, 0, "T", false, "English",
         3, 90 * 120 + 3000, 1724, {"Okay"}, {6900 - 650}, 0, "T", {1}},
        {"two bars in a row give an empty line", 0, "a||b", 1, 0, "T", false, "English",
         0, 3360, 224 * 3 + 1500, {"Okay"}, {1030}, 0, "T", {1}},
        {"empty captions give Okay", 0, "Q", 1, "", "T", false, "English",
         0, 3090, 1724, {"Okay"}, {895}, 0, "T", {1}},
        {"a bar in the last position adds no button", 0, "Q", 1, "A|B|", "T", false, "English",
         0, 3400, 1724, {"A", "B"}, {300, 1800}, 0, "T", {1, 2}},
        {"at most four buttons", 0, "Q", 1, "A|B|C|D|E", "T", false, "English",
         0, 6400, 1724, {"A", "B", "C", "D"}, {300, 1800, 3300, 4800}, 0, "T", {1, 2, 3, 4}},
        {"the check box makes the box 50 taller", 0, "Mega", 1, 4, "T", true, "English",
         0, 3400, 1774, {"Yes", "No"}, {300, 1800}, 0, "T", {6, 7}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageBoxLayout layout = LayoutMessageBox(c.icon, c.text, c.defaultButton, c.buttons, c.title,
                                                         c.checkBox, c.language, SevenPixels);
        const MessageBoxView& v = layout.view;
        EXPECT_EQ(v.picture, c.picture);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.title, c.shownTitle);
        // Has to stop the test on a mismatch, because the loop indexes the expected lists by the
        // actual number of buttons.
        ASSERT_EQ(v.buttons.size(), c.captions.size());
        for (std::size_t i = 0; i < v.buttons.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(v.buttons[i].caption, c.captions[i]);
            EXPECT_EQ(v.buttons[i].rect.left, c.lefts[i]);
            EXPECT_EQ(v.buttons[i].rect.top, v.height - 890);
            EXPECT_EQ(v.buttons[i].rect.width, 1300);
            EXPECT_EQ(v.buttons[i].rect.height, 350);
            EXPECT_EQ(v.buttons[i].bold, static_cast<int>(i) == c.defaultIndex);
            EXPECT_EQ(layout.results[i], c.results[i]);
        }
        EXPECT_EQ(v.defaultButton, c.defaultIndex);
        // A picture moves the text 600 to the right and takes the same 600 off its width: a box
        // 4000 wide has its text at 800, 2800 wide.
        const int textLeft = c.picture > 0 ? 600 : 0;
        EXPECT_EQ(v.textArea.left, textLeft + 200);
        EXPECT_EQ(v.textArea.top, 300);
        EXPECT_EQ(v.textArea.width, v.width - 600 - textLeft);
        EXPECT_EQ(v.textArea.height, v.height - 1500 - (c.checkBox ? 50 : 0));
        EXPECT_EQ(v.showCheckBox, c.checkBox);
        if (c.checkBox) {
            EXPECT_EQ(v.checkBox.left, 800);
            EXPECT_EQ(v.checkBox.top, v.buttons[0].rect.top - 450);
            EXPECT_EQ(v.checkBoxCaption, "Do not show this message again");
        }
        if (c.picture > 0) {
            EXPECT_EQ(v.pictureRect.left, 80);
            EXPECT_EQ(v.pictureRect.top, 200);
        }
    }
}

TEST(MessageBoxLayout, BarsBecomeLineBreaksAndAlignmentFollowsTheLineCount) {
    const MessageBoxLayout one = LayoutMessageBox(0, "short", 1, 0, "T", false, "English", SevenPixels);
    EXPECT_TRUE(one.view.centred);
    const MessageBoxLayout two = LayoutMessageBox(0, "first|second", 1, 0, "T", false, "English", SevenPixels);
    EXPECT_EQ(two.view.text, "first\r\nsecond");
    EXPECT_FALSE(two.view.centred);
    EXPECT_EQ(two.view.textArea.height, 2 * 224);
}

TEST(CountWrappedLines, CountsBreaksAndWrapsAndAlwaysEnds) {
    struct Case {
        const char* name;
        std::string text;
        int area;
        int lines;
        bool centred;
    };
    // A pixel counts as 13 twips, so ten characters need 13 * 70 = 910. A line fits when the area
    // is larger than that, not when it is equal, hence the + 1.
    const int tenFit = 13 * 70 + 1;   // ten characters of 7 pixels fit, eleven do not
    // In the case with three words 638 twips hold seven characters. The eighth overflows, the line
    // goes back to the blank at index 4, and that blank starts the next line; the same at index 9
    // makes three lines. Thirty blanks go eleven to a line, since the blank after the overflowing
    // one is itself a place to break.
    const std::vector<Case> cases = {
        {"empty text fits", "", 1000, 1, true},
        {"short text fits on one line", "abc", 1000, 1, true},
        {"exactly at the width wraps", "abcdefghij", 13 * 70, 2, false},
        {"words wrap at the last blank", "aaaa bbbb cccc", 13 * 49 + 1, 3, false},
        {"line break", "ab\r\ncd", 1000, 2, false},
        {"line break before a single last character", "a\r\nb", 1000, 2, false},
        {"two line breaks in a row", "a\r\n\r\nb", 1000, 3, false},
        {"trailing line break adds nothing", "abc\r\n", 1000, 1, true},
        {"run without blanks breaks where it stops fitting", std::string(100, 'a'), tenFit, 10, false},
        {"character wider than the area", "abc", 10, 3, false},
        {"area of zero", "ab cd", 0, 5, false},
        {"blank run wider than the area", std::string(30, ' '), tenFit, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WrappedLines wrapped = CountWrappedLines(c.text, c.area, SevenPixels);
        EXPECT_EQ(wrapped.lines, c.lines);
        EXPECT_EQ(wrapped.centred, c.centred);
    }
}

// The count measured character by character, as a line is typed: the reference the
// count by halving must agree with on any text and area.
WrappedLines CountByCharacters(const std::string& text, int areaWidthTwips, const TextMeasure& measurePixels) {
    const std::int64_t area = areaWidthTwips;
    const std::size_t length = text.size();
    WrappedLines result;
    std::int64_t width = 0;
    std::size_t start = 0;
    while (start < length) {
        std::size_t pos = start;
        bool overflow = false;
        bool lineBreak = false;
        for (;;) {
            // Just the pair ends a line; a lone \r or \n is measured like any other character.
            if (pos + 1 < length && text[pos] == '\r' && text[pos + 1] == '\n') {
                lineBreak = true;
                break;
            }
            width = measurePixels(text.substr(start, pos - start + 1));
            ++pos;
            if (area <= 13 * width) {
                overflow = true;
                break;
            }
            if (pos >= length) break;
        }
        if (lineBreak) {
            start = pos + 2;
            if (start < length) ++result.lines;
            continue;
        }
        if (!overflow) break;
        // pos already stands behind the overflowing character and may equal length, hence the min.
        // A blank right there ends the line too, which keeps the overflowing character on it.
        std::size_t breakAt = std::min(pos, length - 1);
        while (breakAt > start && text[breakAt] != ' ') --breakAt;
        // Without a blank the overflowing character moves to the next line. At least one character
        // is taken even if none fits; otherwise start would stay put and the loop would not end.
        if (breakAt == start) breakAt = std::max(pos - 1, start + 1);
        start = breakAt;
        if (start < length) ++result.lines;
    }
    // The line count alone is not enough: a single character of 7 pixels in an area of 91 counts
    // one line but does not fit, since 91 > 91 is false.
    result.centred = result.lines == 1 && area > 13 * width;
    return result;
}

TEST(CountWrappedLines, AgreesWithMeasuringCharacterByCharacter) {
    // Characters of different widths, as a proportional font has them.
    const TextMeasure proportional = [](const std::string& s) {
        int w = 0;
        for (char c : s) w += c == ' ' ? 3 : c == 'm' ? 11 : c == 'i' ? 2 : 7;
        return w;
    };
    const TextMeasure fixed = SevenPixels;
    // A fixed seed and plain remainders give the same texts and areas on each run, so a mismatch
    // can be repeated.
    std::mt19937 random(20261213);
    const std::string alphabet = "aim  \r\nbx";
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 60, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        const int area = static_cast<int>(random() % 1500);
        for (const TextMeasure* measure : {&proportional, &fixed}) {
            const WrappedLines expected = CountByCharacters(text, area, *measure);
            const WrappedLines got = CountWrappedLines(text, area, *measure);
            ASSERT_EQ(got.lines, expected.lines) << '"' << text << "\" area " << area;
            ASSERT_EQ(got.centred, expected.centred) << '"' << text << "\" area " << area;
        }
    }
}

TEST(LongestWordLength, LongestRunWithoutBlanks) {
    EXPECT_EQ(LongestWordLength(""), 0);
    EXPECT_EQ(LongestWordLength("   "), 0);
    EXPECT_EQ(LongestWordLength("ab cde  f"), 3);
    // A bar is not a blank, so "one|two" counts as one word of seven.
    EXPECT_EQ(LongestWordLength("one|two three"), 7);
}

TEST(ShowMessage, ReturnsTheResultOfTheClickedButton) {
    struct Case {
        const char* name;
        MessageArg buttons;
        int clicked;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK", 0, 0, 1},           {"OK/Cancel cancel", 1, 1, 2}, {"Abort", 2, 0, 3},
        {"Ignore", 2, 2, 5},       {"Yes", 3, 0, 6},              {"No", 4, 1, 7},
        {"Cancel of three", 3, 2, 2}, {"Retry", 5, 0, 4},         {"own second", "Load|Cancel", 1, 2},
        {"no button clicked", 4, -1, 0}, {"index past the buttons", 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        // The fake's answer is a 0-based index, not a result: index 1 in the OK/Cancel set is
        // Cancel and becomes 2. An index of -1 or past the last button gives 0.
        Fake().dialogs.messageAnswers.push_back({c.clicked, false});
        EXPECT_EQ(ShowMessage(0, "text", 0, c.buttons, "T"), c.result);
        EXPECT_EQ(MessageResult, c.result);
    }
}

TEST(ShowMessage, ShowsTheLayoutBeepsAndResetsThePointer) {
    ResetAll();
    Fake().feedback.pointer = 11;
    Fake().dialogs.messageAnswers.push_back({1, false});
    EXPECT_EQ(ShowMessage(48, "Delete the file?", 1, 4, ""), 7);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const MessageBoxView& v = Fake().dialogs.messages[0];
    EXPECT_EQ(v.picture, 3);
    EXPECT_EQ(v.title, "QuintVrd");
    EXPECT_EQ(v.buttons[0].caption, "Yes");
    EXPECT_TRUE(v.buttons[0].bold);
    EXPECT_FALSE(v.silent);
    EXPECT_EQ(Fake().feedback.beeps, 1);
    EXPECT_EQ(Fake().feedback.pointer, 0);
    EXPECT_EQ(MessageDefaultButton, 1);
    EXPECT_EQ(MessageButtonResults[0], 6);
    EXPECT_EQ(MessageButtonResults[1], 7);
    EXPECT_EQ(Fake().feedback.backgroundRepaints, 0);
}

TEST(ShowMessage, SilentBoxDoesNotBeepAndRefreshRepaintsTheBackground) {
    ResetAll();
    MessageBoxSilent = kTrue;
    ShowMessage(0, "quiet", 0, 0, "T", true);
    EXPECT_EQ(Fake().feedback.beeps, 0);
    EXPECT_TRUE(Fake().dialogs.messages.at(0).silent);
    EXPECT_EQ(Fake().feedback.backgroundRepaints, 1);
}

TEST(ShowMessage, UsesTheMeasuredTextWidth) {
    ResetAll();
    // The text area is 4000 - 1200 = 2800 twips and a character takes 13 * 40 = 520. "Delete"
    // overflows at its sixth character, but the blank right after it ends the line there. " file?"
    // has no blank after its first and loses its last character to a fourth line.
    Fake().feedback.charWidth = 40;   // five characters fit: "Delete| the| file|?"
    ShowMessage(48, "Delete the file?", 1, 4, "");
    EXPECT_EQ(Fake().dialogs.messages.at(0).height, 224 * 4 + 1500);
}

TEST(ShowMessage, CheckBoxClearsTheMegaVoiceWarningOnlyForThatQuestionInTheEditor) {
    struct Case {
        const char* name;
        std::string text;
        int page;
        bool checkBox;
        bool ticked;
        std::int16_t warning;
    };
    // The warning is cleared when four things meet: page 4, a text with "MegaVoice", a check box
    // that was shown, and a tick. Each row after the first lacks one of them.
    const std::vector<Case> cases = {
        {"ticked in the editor", "Change MegaVoice velocity?", 4, true, true, kFalse},
        {"unticked in the editor", "Change MegaVoice velocity?", 4, true, false, kTrue},
        {"ticked on another page", "Change MegaVoice velocity?", 2, true, true, kTrue},
        {"ticked for another text", "Change velocity?", 4, true, true, kTrue},
        {"no check box shown", "Change MegaVoice velocity?", 4, false, true, kTrue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        CurrentPage = static_cast<std::uint8_t>(c.page);
        Fake().dialogs.messageAnswers.push_back({0, c.ticked});
        ShowMessage(0, c.text, 0, 4, "T", false, c.checkBox);
        EXPECT_EQ(MegaVoiceWarning, c.warning);
    }
    // An unticked box turns the warning on again.
    ResetAll();
    CurrentPage = 4;
    // Starts from kFalse because the table's rows start from kTrue, where switching the warning on
    // can't be told from leaving it alone.
    MegaVoiceWarning = kFalse;
    Fake().dialogs.messageAnswers.push_back({0, false});
    ShowMessage(0, "MegaVoice", 0, 4, "T", false, true);
    EXPECT_EQ(MegaVoiceWarning, kTrue);
}

// The place holders of a language's text take the values in order; one that has no value,
// a "%" of the text itself and a value that holds a place holder stay as they are.
TEST(FilledMessageText, PutsTheValuesInTheirPlaces) {
    ResetAll();
    struct Case {
        std::string text;
        std::vector<std::string> values;
        std::string filled;
    };
    // The filling is a single pass: the "%2" that comes in as the value of %1 is not filled with
    // "b" in turn, and the "%" behind it stays.
    const Case cases[] = {
        {"%1 holds %2 notes, not %3: read with its %2.", {"A.STY", "4", "2"}, "A.STY holds 4 notes, not 2: read with its 4."},
        {"Der %2 liest %1", {"x", "Z 1000"}, "Der Z 1000 liest x"},
        {"%1 and %3", {"a", "b"}, "a and %3"},
        {"100% of %1%", {"%2", "b"}, "100% of %2%"},
        {"at the end %", {"a"}, "at the end %"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageTexts[240] = c.text;
        EXPECT_EQ(FilledMessageText(240, c.values), c.filled);
    }
    EXPECT_EQ(FilledMessageText(-1, {"a"}), "");
    EXPECT_EQ(FilledMessageText(100000, {"a"}), "");
}

}  // namespace
}  // namespace qv
