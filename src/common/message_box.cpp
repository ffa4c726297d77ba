#include "common/message_box.h"
#include "common/text_helpers.h"

#include "common/strings.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/error_log.h"
#include "common/paths.h"
#include "common/platform.h"
#include "state/program_state.h"

namespace qv {

std::array<std::int16_t, 5> MessageButtonResults{1, 2, 3, 4, 0};
std::int16_t MessageDefaultButton = 1;
std::int16_t MessageResult = 0;
std::int16_t MessageBoxSilent = kFalse;

void ResetMessageBoxState() {
    MessageButtonResults = {1, 2, 3, 4, 0};
    MessageDefaultButton = 1;
    MessageResult = 0;
    MessageBoxSilent = kFalse;
}

namespace {

// The program's file name without extension: the title of a box that has none.
constexpr std::string_view kProgramName = "QuintVrd";
constexpr std::string_view kCheckBoxCaption = "Do not show this message again";

constexpr int kSetCount = 6;
constexpr std::array<std::array<std::int16_t, 3>, kSetCount> kSetResults = {{
    {1, 0, 0},   // OK
    {1, 2, 0},   // OK, Cancel
    {3, 4, 5},   // Abort, Retry, Ignore
    {6, 7, 2},   // Yes, No, Cancel
    {6, 7, 0},   // Yes, No
    {4, 2, 0},   // Retry, Cancel
}};

struct LanguageCaptions {
    std::string_view language;
    std::array<std::string_view, kSetCount> sets;
};

// Button captions per program language, in the sets' order. Texts are Windows-1252 bytes.
constexpr std::array<LanguageCaptions, 4> kCaptions = {{
    {"English", {"Okay", "Okay|Cancel", "Abort|Retry|Ignore", "Yes|No|Cancel", "Yes|No", "Retry|Cancel"}},
    {"Deutsch",
     {"Okay", "Okay|Abbruch", "Abbruch|Nochmal|Ignorieren", "Ja|Nein|Abbruch", "Ja|Nein", "Nochmal|Abbruch"}},
    {"Italiano", {"Okay", "Okay|Annulla", "Annulla|Riprova|Ignora", "S\xEC|No|Annulla", "S\xEC|No", "Riprova|Annulla"}},
    {"Fran\xE7" "ais",
     {"OK", "OK|Annuler", "Abandonner|R\xE9" "essayer|Ignorer", "Oui|Non|Annuler", "Oui|Non", "R\xE9" "essayer|Annuler"}},
}};

// Reads an argument as a number the way a loosely typed argument would: a number, or a text
// of an optional sign and decimal digits between blanks.
bool ReadsAsNumber(const MessageArg& arg, std::int32_t& value) {
    if (!arg.present) return false;
    if (arg.isNumber) {
        value = arg.number;
        return true;
    }
    const std::string& t = arg.text;
    std::size_t i = t.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    const std::size_t end = t.find_last_not_of(' ') + 1;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    if (i >= end) return false;
    std::int64_t v = 0;
    for (; i < end; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = std::min<std::int64_t>(v * 10 + (t[i] - '0'), std::int64_t{1} << 32);
    }
    if (negative) v = -v;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    return true;
}

}  // namespace

std::string GetButtonCaptions(int set, const std::string& language, std::array<std::int16_t, 5>& results) {
    if (set < 0 || set >= kSetCount) set = 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (kSetResults[set][i] != 0) results[i] = kSetResults[set][i];
    for (const LanguageCaptions& captions : kCaptions)
        if (captions.language == language) return std::string(captions.sets[set]);
    // A language without captions of its own: English rather than a button without a caption.
    return std::string(kCaptions[0].sets[set]);
}

MessageStyle DecodeMessageStyle(std::int32_t style, const std::string& language,
                                std::array<std::int16_t, 5>& results) {
    MessageStyle decoded;
    decoded.defaultButton = (style & 1023) / 256 + 1;
    decoded.icon = style & 112;
    decoded.captions = GetButtonCaptions(style & 7, language, results);
    return decoded;
}

WrappedLines CountWrappedLines(const std::string& text, int areaWidthTwips, const TextMeasure& measurePixels) {
    const std::int64_t area = areaWidthTwips;
    const std::size_t length = text.size();
    WrappedLines result;
    std::int64_t width = 0;   // the last width measured in pixels
    std::size_t start = 0;
    std::string piece;        // the text measured; its room is kept from measure to measure
    auto measure = [&](std::size_t end) {   // the width of text[start, end)
        piece.assign(text, start, end - start);
        return static_cast<std::int64_t>(measurePixels(piece));
    };
    while (start < length) {
        std::size_t segmentEnd = text.find("\r\n", start);
        const bool lineBreak = segmentEnd != std::string::npos;
        if (!lineBreak) segmentEnd = length;
        // pos: just behind the first character that does not fit. A beginning of a line is
        // never narrower than a shorter one, so the first that does not fit is found by
        // halving the span instead of measuring character after character.
        std::size_t pos = segmentEnd;
        bool overflow = false;
        if (segmentEnd > start) {
            const std::int64_t whole = measure(segmentEnd);
            if (area <= 13 * whole) {
                overflow = true;
                std::size_t low = start + 1;
                std::size_t high = segmentEnd;
                while (low < high) {
                    const std::size_t mid = low + (high - low) / 2;
                    if (area <= 13 * measure(mid)) high = mid;
                    else low = mid + 1;
                }
                pos = low;
                width = measure(pos);
            } else {
                width = whole;
            }
        }
        if (!overflow) {
            if (!lineBreak) break;   // the rest fits
            start = segmentEnd + 2;
            if (start < length) ++result.lines;
            continue;
        }
        // Break at the last blank before the character that did not fit (the blank starts
        // the next line), else inside the run at that character, and at least one
        // character further on.
        std::size_t breakAt = std::min(pos, length - 1);
        while (breakAt > start && text[breakAt] != ' ') --breakAt;
        if (breakAt == start) breakAt = std::max(pos - 1, start + 1);
        start = breakAt;
        if (start < length) ++result.lines;
    }
    result.centred = result.lines == 1 && area > 13 * width;
    return result;
}

int LongestWordLength(const std::string& text) {
    int longest = 0;
    int run = 0;
    for (char c : text) {
        run = c == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

int MessagePicture(const MessageArg& icon) {
    if (!icon.present) return 0;
    if (!icon.isNumber) {
        if (icon.text == "x") return 1;
        if (icon.text == "?") return 2;
        if (icon.text == "!") return 3;
        if (icon.text == "i") return 4;
        return 0;
    }
    switch (icon.number) {
        case 16: case 4: return 1;
        case 32: case 2: return 2;
        case 48: case 3: return 3;
        case 64: case 1: return 4;
        default: return 0;   // none, or a code that selects no picture
    }
}

MessageBoxLayout LayoutMessageBox(const MessageArg& iconArg, const std::string& text, int defaultButton,
                                  const MessageArg& buttonsArg, const std::string& title, bool showCheckBox,
                                  const std::string& language, const TextMeasure& measurePixels) {
    MessageBoxLayout layout;
    layout.results = {1, 2, 3, 4, 0};
    MessageBoxView& view = layout.view;

    MessageArg icon = iconArg;
    // Absent or empty captions give the one button "Okay", never a button without a caption.
    std::string captions = buttonsArg.present && !buttonsArg.text.empty() ? buttonsArg.text : std::string("Okay");
    std::int32_t style = 0;
    if (ReadsAsNumber(buttonsArg, style)) {
        const MessageStyle decoded = DecodeMessageStyle(style, language, layout.results);
        captions = decoded.captions;
        // A text icon ("x", "?", "!", "i") is never below 1.
        if (icon.present ? (icon.isNumber && icon.number < 1) : true) icon = MessageArg(decoded.icon);
        if (defaultButton < 1) defaultButton = decoded.defaultButton;
    }

    view.picture = MessagePicture(icon);
    const int textLeft = view.picture > 0 ? 600 : 0;
    if (view.picture > 0) view.pictureRect = TwipsRect{80, 200, 480, 480};
    if (defaultButton < 1) defaultButton = 1;

    // One button per "|"-separated piece; a "|" in the last position adds none. The window
    // has four buttons, so pieces after the fourth are dropped.
    int count = 1;
    if (!captions.empty())
        count += static_cast<int>(std::count(captions.begin(), captions.end() - 1, '|'));
    count = std::min(count, 4);

    view.title = title.empty() ? std::string(kProgramName) : title;
    if (defaultButton > count) defaultButton = 1;

    int width = 1500 * count + textLeft + 400;
    if (count == 1) width -= 200;
    if (text.size() > 100 && width < textLeft + 4500) width = textLeft + 4500;
    width = std::max(width, textLeft + 3000);
    width = std::max(width, 90 * LongestWordLength(text) + 3000);
    const int areaWidth = width - 600 - textLeft;

    std::string shown;
    shown.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '|') shown += "\r\n";
        else shown += c;
    }
    const WrappedLines wrapped = CountWrappedLines(shown, areaWidth, measurePixels);
    const int height = 224 * wrapped.lines + 1500 + (showCheckBox ? 50 : 0);

    view.text = shown;
    view.width = width;
    view.height = height;
    view.textArea = TwipsRect{textLeft + 200, 300, areaWidth, 224 * wrapped.lines};
    view.centred = wrapped.centred;
    view.showCheckBox = showCheckBox;
    view.checkBoxCaption = std::string(kCheckBoxCaption);
    if (showCheckBox) view.checkBox = TwipsRect{800, height - 1340, std::max(width - 1000, 2000), 255};

    std::size_t pieceStart = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t pieceEnd = captions.find('|', pieceStart);
        if (pieceEnd == std::string::npos) pieceEnd = captions.size();
        MessageButtonView button;
        button.caption = TrimBlanks(std::string_view(captions).substr(std::min(pieceStart, captions.size()),
                                                              pieceEnd - std::min(pieceStart, pieceEnd)));
        button.rect = TwipsRect{width / 2 + 1500 * i - 750 * count + 100, height - 890, 1300, 350};
        button.bold = i + 1 == defaultButton;
        view.buttons.push_back(button);
        pieceStart = pieceEnd + 1;
    }
    view.defaultButton = defaultButton - 1;
    return layout;
}

std::string FilledMessageText(int number, const std::vector<std::string>& values) {
    static const std::string kNone;
    return FillPlaceHolders(number >= 0 && static_cast<std::size_t>(number) < MessageTexts.size()
                                ? MessageTexts[static_cast<std::size_t>(number)]
                                : kNone,
                            values);
}

std::int16_t ShowMessage(const MessageArg& icon, const std::string& text, int defaultButton,
                         const MessageArg& buttons, const std::string& title, bool refreshBackground,
                         bool showCheckBox) {
    // An hourglass set by a long job does not stay over the box.
    SetMousePointer(0);
    FeedbackHost& feedback = *Host().feedback;
    MessageBoxLayout layout = LayoutMessageBox(
        icon, text, defaultButton, buttons, title, showCheckBox, LanguageName,
        [&feedback](const std::string& s) { return feedback.TextWidthPixels(s, TextFont::MessageBox); });
    MessageButtonResults = layout.results;
    MessageDefaultButton = static_cast<std::int16_t>(layout.view.defaultButton + 1);
    layout.view.silent = MessageBoxSilent != kFalse;
    if (!layout.view.silent) feedback.Beep();

    const MessageBoxAnswer answer = Host().dialogs->ShowMessageBox(layout.view);
    const int count = static_cast<int>(layout.view.buttons.size());
    MessageResult = answer.button >= 0 && answer.button < count ? MessageButtonResults[answer.button] : 0;

    // The check box answers exactly one question: the style editor's MegaVoice warning.
    if (layout.view.showCheckBox && layout.view.text.find("MegaVoice") != std::string::npos && CurrentPage == 4)
        MegaVoiceWarning = answer.checkBoxTicked ? kFalse : kTrue;
    if (refreshBackground) Host().feedback->RepaintBackground();
    return MessageResult;
}

void TellNotOfTheChosenModel(const std::string& path, const std::string& recognisedAs) {
    constexpr std::size_t kNotOfTheChosenModelText = 42;
    const std::string name = GetFileName(path);
    ShowMessage(48, (name.empty() ? std::string() : name + "|") + MessageTexts[kNotOfTheChosenModelText] + "|" + recognisedAs);
}

void TellFileRefused(const std::string& chosenPath, const std::string& damagedFile, FileFault fault,
                     const std::string& what, const std::string& code) {
    constexpr int kCutShortText = 86;
    constexpr int kNotABankText = 87;
    constexpr int kStyleUnreadableText = 88;
    constexpr int kNothingLoadedText = 89;
    constexpr int kStyleText = 90;
    constexpr int kWhatItListsText = 91;
    std::string reason;
    switch (fault) {
    case FileFault::CutShort:
        reason = FilledMessageText(kCutShortText, {what.empty() ? FilledMessageText(kWhatItListsText, {}) : FilledMessageText(kStyleText, {what})});
        break;
    case FileFault::NotThisModel: reason = FilledMessageText(kNotABankText, {what}); break;
    case FileFault::StyleUnreadable: reason = FilledMessageText(kStyleUnreadableText, {what}); break;
    }
    if (!code.empty()) reason += " (" + code + ")";
    const std::string inside = damagedFile.empty() || damagedFile == chosenPath ? std::string() : GetFileName(damagedFile) + ": ";
    ShowMessage(48, chosenPath + "|" + inside + reason + "|" + FilledMessageText(kNothingLoadedText, {}));
}

bool TellIfFileIsEmpty(const std::string& path) {
    constexpr std::size_t kFileIsEmptyText = 200;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) != 0 || ec) return false;
    ShowMessage(48, MessageTexts[kFileIsEmptyText] + "|" + GetFileName(path));
    return true;
}

}  // namespace qv
