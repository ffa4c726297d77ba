/*
 * Answers what the assignment dialog needs to draw a row and to react to its play button. Choices
 * and back colours go by the same bands of row numbers: 0 and 1 main, 2 and 3 intro, 4 to 7 fill,
 * 8 and 9 ending. The player compares the pressed row with the last one and reads the program-wide
 * IsPlaying flag to decide between making a file, playing and stopping, and works through its
 * hooks.
 */
#include "makers/yamaha/sff_variation_assign.h"

#include <array>
#include <cmath>

#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_writer.h"
#include "state/playback_state.h"

namespace qv {

namespace {

std::vector<VariationChoice> ChoicesOf(std::initializer_list<std::uint8_t> parts) {
    std::vector<VariationChoice> choices;
    for (const std::uint8_t p : parts) choices.push_back({std::string(kSffPartNames4[p]), p});
    return choices;
}

}  // namespace

// The lists are built on the first call and live until the program ends, so the returned reference
// stays valid.
const std::vector<VariationChoice>& VariationChoices(int row) {
    static const std::vector<VariationChoice> mains = ChoicesOf({0, 1, 2, 3});
    static const std::vector<VariationChoice> intros = ChoicesOf({4, 5, 6});
    static const std::vector<VariationChoice> fills = ChoicesOf({7, 8, 9, 10, 11});
    static const std::vector<VariationChoice> endings = ChoicesOf({12, 13, 14});
    static const std::vector<VariationChoice> none;
    if (row < 0 || row >= kVariationRows) return none;
    if (row <= 1) return mains;
    if (row <= 3) return intros;
    if (row <= 7) return fills;
    return endings;
}

std::string VariationRowName(int row) {
    return row >= 0 && row < kVariationRows ? std::string(kSffPartNames2[static_cast<std::size_t>(row)]) : std::string();
}

std::uint32_t VariationRowColour(int row) {
    if (row <= 1) return PartColorOther;
    if (row <= 3) return PartColorIntro;
    if (row <= 7) return PartColorFill;
    return PartColorEnding;
}

namespace {

// Relative luminance of a 0x00BBGGRR colour (sRGB).
double Luminance(std::uint32_t bgr) {
    // The mask lets the colour be passed uncut: unshifted it yields red, shifted by 8 green, by 16
    // blue.
    const auto channel = [](std::uint32_t byte) {
        const double c = static_cast<double>(byte & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(bgr) + 0.7152 * channel(bgr >> 8) + 0.0722 * channel(bgr >> 16);
}

}  // namespace

std::uint32_t VariationRowTextColour(int row) {
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    constexpr std::uint32_t kBlack = 0x000000;
    const double ground = Luminance(VariationRowColour(row));
    // White has luminance 1, hence 1.05 on top. A ground of 0.1 gives 1.05 / 0.15 = 7, so white
    // text; 0.5 gives about 1.9, so black.
    const double whiteContrast = (1.0 + 0.05) / (ground + 0.05);
    return whiteContrast >= 4.5 ? kWhite : kBlack;
}

int VariationChoiceIndex(int row, std::uint8_t part) {
    const auto& choices = VariationChoices(row);
    for (std::size_t i = 0; i < choices.size() && i < 10; ++i)
        if (choices[i].part == part) return static_cast<int>(i);
    // 0 is also the first entry's index, so a caller cannot tell an absent part from the first
    // choice.
    return 0;
}

std::string VariationAssignCaption() {
    return ProgramTexts[110] + ": 4 " + ProgramTexts[111] + " > 2 " + ProgramTexts[111];
}

std::string VariationColumnHead(int column) { return (column == 0 ? "4 " : "2 ") + ProgramTexts[111]; }

VariationAssignPlayer::VariationAssignPlayer(VariationPlayHooks hooks) : hooks_(std::move(hooks)) {}

void VariationAssignPlayer::Stop() {
    if (hooks_.stop) hooks_.stop();
    IsPlaying = false;
}

void VariationAssignPlayer::Press(int row, std::uint8_t part) {
    // After Forget the stored row is -1, so a press of the same row also comes here and makes its
    // file anew.
    if (row != lastPlayedRow_) {
        if (hooks_.makeFile) hooks_.makeFile(part);
        lastPlayedRow_ = row;
        if (IsPlaying && hooks_.stop) hooks_.stop();
        IsPlaying = hooks_.play ? hooks_.play() : false;
        return;
    }
    if (IsPlaying) {
        Stop();
        return;
    }
    // The file made last plays again and part is not used, so a changed choice takes effect only
    // after Forget.
    IsPlaying = hooks_.play ? hooks_.play() : false;
}

void VariationAssignPlayer::StopOrReplay(bool playButtonFocused, std::uint8_t lastRowPart) {
    if (IsPlaying) {
        Stop();
    } else if (playButtonFocused) {
        // Passing the stored row takes the same-row path of Press, which replays without making a
        // file.
        Press(lastPlayedRow_, lastRowPart);
    }
}

VariationPlayHooks DefaultVariationPlayHooks() {
    VariationPlayHooks hooks;
    hooks.makeFile = [](std::uint8_t part) { return CreateMidifile(DestinationModel, std::string(), part, kPlayPart); };
    // play is the sequencer controller's, which the dialog's window fills in: it loops the
    // part and starts at the position of its From box.
    hooks.stop = [] { MidiStop(); };
    // play is still empty here, and until it is set a press leaves IsPlaying false.
    return hooks;
}

}  // namespace qv
