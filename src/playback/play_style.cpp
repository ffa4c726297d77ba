/*
 * Turns clicks and typed input of the play window into shared play globals such as PlayPart,
 * PlayBank and PlayStyleIndex, and renders the resulting choice to a file for the player. A
 * command compares the new choice with the stored one, stores it, and then calls NewMidifile,
 * which reads the globals and restarts a running playback. UpdatePlayStyle lays the view out for
 * one model and can render too, because it may move to another chord group. PlayBank 0 on page 2
 * means that the source style plays; otherwise NewMidifile works from the destination's model. The
 * functions under "Pure decisions" take what they decide on as arguments.
 */
#include "playback/play_style.h"

#include <algorithm>
#include <cctype>

#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/part_names.h"
#include "convert/track_names.h"
#include "state/converter_state.h"
#include "frame/frame_state.h"
#include "midifile/playback_helpers.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"

namespace qv {

// Its functions start empty. Calling an empty std::function throws, so each use tests the function
// first.
PlayStyleLinks PlayStyleLink;

namespace {

// Used only for the window size: 5160 + 945 + 210 makes it 6315 twips wide.
constexpr int kExitLeft = 5160;
constexpr int kExitTop = 3690;
constexpr int kExitWidth = 945;
constexpr int kExitHeight = 375;

constexpr std::array<const char*, 10> kKn1000Parts = {"Composer 1", "Composer 2", "Composer 3", "Composer 4",
                                                      "Composer 5", "Composer 6", "Composer 7", "Composer 8",
                                                      "Composer 9", "Composer 10"};
constexpr std::array<const char*, 10> kKn2000Parts = {"Memory 1", "Memory 2", "Memory 3", "Memory 4", "Memory 5",
                                                      "Memory 6", "Intro",    "Fill 1",   "Fill 2",   "Ending"};
constexpr std::array<const char*, 10> kKnParts = {"Variation 1", "Variation 2", "Variation 3", "Variation 4",
                                                  "Intro 1",     "Intro 2",     "Fill 1",      "Fill 2",
                                                  "Ending 1",    "Ending 2"};

// Only the upper bound is tested, so a negative model would pass as well as 0 to 5.
bool IsTechnics(int model) { return model < 6; }
// Reads the globals at the moment of the call; a result kept in a local goes stale once PlayBank
// or CurrentPage changes.
bool PlayingSource() { return CurrentPage == 2 && PlayBank == 0; }
bool SameCompanyNow() {
    return PlayStyleLink.SameCompany && PlayStyleLink.SameCompany(SourceModel, DestinationModel);
}
// Also holds for -1, the "All Parts" value: -1 % 2 is -1, so it counts as odd.
bool Even(int value) { return value % 2 == 0; }

// Touches buttons 0 to 15 only, and -1 clears them all. The caller sets entry 16, "All Parts",
// itself.
void SelectOnly(std::array<bool, 17>& selected, int index) {
    for (int i = 0; i < 16; ++i) selected[static_cast<std::size_t>(i)] = i == index;
}

// Copies the enabled flags out to the form UpdatePlayStyleTrackChecks works on and back again; the
// checked and selected states are not handed over.
void ApplyTrackChecks(PlayStyleView& view, std::int16_t part) {
    PlayStyleControls controls;
    controls.ctlTrack = view.trackEnabled;
    controls.ctlHarm = view.harmEnabled;
    UpdatePlayStyleTrackChecks(part, controls);
    view.trackEnabled = controls.ctlTrack;
    view.harmEnabled = controls.ctlHarm;
}

}  // namespace

// ---- Pure decisions

int TempoBoxValue(const std::string& text) {
    // Three characters limit the number to 999, so the sum cannot overflow. "1205" gives 120,
    // while "12a" gives 12 and is raised to 30.
    const std::string head = text.substr(0, 3);
    std::size_t at = 0;
    while (at < head.size() && head[at] == ' ') ++at;
    int value = 0;
    bool digits = false;
    // The cast matters: isdigit is undefined for a negative char, which a non-ASCII character can
    // be.
    while (at < head.size() && std::isdigit(static_cast<unsigned char>(head[at]))) {
        value = value * 10 + (head[at] - '0');
        digits = true;
        ++at;
    }
    if (!digits) return 30;
    return std::clamp(value, 30, 300);
}

std::string PlayPartCaption(int model, int index) {
    // Keeps the index within the std::uint8_t cast at the end; 256 would wrap to part 0.
    if (index < 0 || index > 255) return {};
    // Also guards the three tables, which hold ten names each.
    if (model >= 0 && model <= 5 && index >= 10) return {};   // a further button keeps its caption
    if (model == 1) return kKn1000Parts[static_cast<std::size_t>(index)];
    if (model == 2) return kKn2000Parts[static_cast<std::size_t>(index)];
    if (model == 0 || (model >= 3 && model <= 5)) return kKnParts[static_cast<std::size_t>(index)];
    return GetPartName(static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(index), true);
}

// Any one of the conditions is enough. The caller must pass the old part before it overwrites
// PlayPart, or the parity test would compare the new part with itself.
bool PlayStyleNeedsRebuild(int D, int S, bool playingSource, bool singlePart, int newPart, int oldPart) {
    // With a single part, going from 2 to 4 keeps the parity and from 2 to 3 changes it. Without
    // singlePart the parity rule counts as met.
    const bool parityDiffers = !singlePart || Even(newPart) != Even(oldPart);
    if (D == 7 && !playingSource && parityDiffers) return true;
    if (S == 7 && playingSource && parityDiffers) return true;
    if ((D == 11 || D == 12 || D == 13) && !playingSource) return true;
    if (playingSource && (S == 11 || S == 12 || D == 13)) return true;
    if ((D == 37 || D == 38) && !playingSource) return true;
    if ((S == 37 || S == 38) && playingSource) return true;
    if (S >= 14 && S <= 19 && playingSource) return true;
    if (D >= 16 && S <= 19 && !playingSource) return true;
    return false;
}

// Selections are semitones above C, 0 to 11. A result without a tag leaves the tag of the last
// letter in place.
std::optional<KeyChoice> KeyForCharacter(char character, int playKey, int currentSelection, bool keyBoxActive) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    switch (c) {
    case 'C': return KeyChoice{0, "C"};
    case 'D': return KeyChoice{2, "D"};
    case 'E': return KeyChoice{4, "E"};
    case 'F': return KeyChoice{5, "F"};
    case 'G': return KeyChoice{7, "G"};
    case 'A': return KeyChoice{9, "A"};
    case 'B':
    // H is the German name for B natural, so both letters give 11.
    case 'H': return KeyChoice{11, "B"};
    case '#':
        // Only C, D, F, G and A can be raised: F (5) becomes 6. E, B and a key that is already
        // sharp are left alone.
        if (playKey == 0 || playKey == 2 || playKey == 5 || playKey == 7 || playKey == 9)
            return KeyChoice{playKey + 1, std::nullopt};
        return std::nullopt;
    case '+':
        if (keyBoxActive) return std::nullopt;
        // One step up with wrap-around: from 11, 11 + 13 = 24 gives 0. The extra 12 keeps the
        // result from going negative for a selection of -1.
        return KeyChoice{((currentSelection % 12) + 13) % 12, std::nullopt};
    case '-':
        if (keyBoxActive) return std::nullopt;
        // One step down, written as +23 so that the remainder stays positive: from 0, 23 % 12
        // gives 11.
        return KeyChoice{((currentSelection % 12) + 23) % 12, std::nullopt};
    default: return std::nullopt;
    }
}

std::string PlayPositionCaption(std::int32_t position, std::int32_t barTicks, int denominator, int partBars,
                                std::int32_t fileTicks) {
    // A sixteenth is 48 ticks, so a 4/4 bar of 768 ticks has 16 steps. A bar shorter than 48 ticks
    // gives 0 and must return before the divisions below.
    const std::int32_t stepsPerBar = barTicks / 48;
    if (stepsPerBar <= 0 || position < 0) return {};
    // A quarter beat is 4 steps and an eighth beat 2. Denominators outside 1 to 16 fall back to 4,
    // which also keeps the divisor above 0.
    const std::int32_t stepsPerBeat = denominator > 0 && denominator <= 16 ? 16 / denominator : 4;
    const std::int32_t bar = position / stepsPerBar;
    // The operators work from left to right: position 37 in a bar of 16 steps leaves 5, 5 / 4 is
    // 1, so this is beat 2 of the third bar.
    const std::int32_t beat = position % stepsPerBar / stepsPerBeat + 1;
    // Has to come before the arithmetic with partBars, which would otherwise divide by zero.
    if (partBars <= 0)
        return ProgramTextField(kPlayStyleCaptions, 20, "Bar") + " " + std::to_string(bar + 1) + "  " +
               ProgramTextField(kPlayStyleCaptions, 21, "Beat") + " " + std::to_string(beat);
    std::string caption = FilledProgramTextField(kPlayPartPositionCaptions, 0, "Bar %1 of %2  Beat %3",
                                                 {std::to_string(bar % partBars + 1), std::to_string(partBars),
                                                  std::to_string(beat)});
    // The writer repeats a part shorter than the file to whole copies of itself.
    const std::int64_t partTicks = std::int64_t{partBars} * barTicks;
    // Four bars of 768 ticks are 3072, so a file of 12288 ticks holds 4 passes. The default
    // fileTicks of 0 counts as one pass and adds no second line.
    const std::int64_t repeats = std::max<std::int64_t>(fileTicks / partTicks, 1);
    if (repeats > 1) {
        // The cap holds the count at the last pass when the position runs beyond the file: bar
        // index 17 of a four-bar part would give 5 and shows 4.
        const std::int64_t pass = std::min<std::int64_t>(bar / partBars + 1, repeats);
        caption += "\n" + FilledProgramTextField(kPlayPartPositionCaptions, 1, "repeat %1 of %2",
                                                 {std::to_string(pass), std::to_string(repeats)});
    }
    return caption;
}

std::string KeyBoxText(const std::string& typed, int playKey, const std::string& tag) {
    // While the key is sharp the typed text is ignored: tag "F" with key 6 gives "F#" whatever was
    // typed.
    if (playKey == 1 || playKey == 3 || playKey == 6 || playKey == 8 || playKey == 10) return tag + "#";
    std::string upper = typed;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// ---- Rendering

void NewMidifile(int bank) {
    // On page 3 the part comes from SongToStylePlay, and -1 there renders nothing. The restart at
    // the end applies to both branches.
    if (CurrentPage != 3) {
        // A part count of 0 would make the remainder below divide by zero.
        const int partCount = DestinationPartCount == 0 ? 1 : DestinationPartCount;
        // Takes the bank out of PlayPart so that it is not added twice: with 10 parts and bank 1,
        // 13 becomes 3 and the bank makes it 13 again. "All Parts" starts from 0 and is told apart
        // by kind.
        int P = PlayPart == -1 ? 0 : PlayPart % partCount;
        const bool source = PlayingSource();
        // Here and in the next branch the bank comes from the converter window; the bank argument
        // counts only in the last branch.
        if (source && IsTechnics(SourceModel)) P += StyleConverterWindow.mFromConvertBank * SourcePartCount;
        else if (IsTechnics(DestinationModel) && (CurrentPage == 4 || (CurrentPage == 2 && PlayBank == 1)))
            P += StyleConverterWindow.mToConvertBank * DestinationPartCount;
        else if (IsTechnics(DestinationModel) && CurrentPage != 2) P += DestinationPartCount * bank;
        const std::uint8_t model = source ? SourceModel : DestinationModel;
        const std::uint8_t kind = PlayPart == -1 ? kPlayAllParts : kPlayPart;
        CreateMidifile(model, "Dummy", static_cast<std::int16_t>(P), kind);
    } else if (SongToStylePlay.StsCurrentPart != -1) {
        CreateMidifile(39, "Dummy", SongToStylePlay.StsCurrentPart, kPlayPart);
    }
    // IsPlaying is the request to play: a caller that wants sound sets it beforehand, and it ends
    // up telling whether the player really started.
    if (IsPlaying) {
        F_MCIControl.midi_stop();
        // A render that wrote no file leaves no name: nothing plays, and Play tries again.
        IsPlaying = !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
    }
}

// ---- Layout

void UpdatePlayStyle(PlayStyleView& view, int model) {
    // When source and destination are the same model, the destination's counts are used.
    const bool destination = model == DestinationModel;
    // 1. Fallbacks.
    const std::int16_t firstMain = MainParts[1] == kUnusedPart ? 0 : MainParts[1];
    // A PlayPart of -1, "All Parts", passes these tests unchanged.
    if (destination) {
        if (PlayPart > DestinationPartCount) PlayPart = firstMain;
        if (PlayChordType > ChordGroups) PlayChordType = 0;
    } else if (model == SourceModel) {
        if (PlayPart > SourcePartCount) PlayPart = firstMain;
        if (PlayChordType > ImpChordGroups) PlayChordType = 0;
    }
    // 2. Part buttons.
    const int N = std::min<int>(destination ? DestinationPartCount : SourcePartCount, 16);
    for (int i = 0; i < 16; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Buttons past the part count are only hidden; their caption, place and selection keep
        // what they had.
        if (i >= N) {
            view.partVisible[at] = false;
            continue;
        }
        view.partSelected[at] = i == PlayPart;
        view.partVisible[at] = !(model == 21 && (i == 5 || i == 7));
        view.partTop[at] = 270 + 270 * i;
        const std::string caption = PlayPartCaption(model, i);
        // For models up to 5 an empty caption means "keep the old text"; other models take the
        // name even when it is empty.
        if (!caption.empty() || !(model <= 5)) view.partCaption[at] = caption;
    }
    // Button 5 is hidden for model 21, so button 6 moves from 1890 up to its row at 1620.
    if (model == 21 && N > 6) view.partTop[6] = view.partTop[5];
    // The last button's top plus 360: ten parts end at 2700 + 360 = 3060.
    view.frmPartsHeight = N > 0 ? view.partTop[static_cast<std::size_t>(N - 1)] + 360 : 360;
    view.partSelected[16] = PlayPart == -1;
    view.partVisible[16] = true;
    // 3. Chord-group buttons.
    int H = destination ? ChordGroups : (model == 37 || model == 38 ? 2 : 3);
    // The view has eight chord-group boxes, and a larger count would index past its arrays.
    H = std::clamp(H, 0, 8);
    if (destination && (model >= 11 && model <= 13) && PlayPart > 3) H = std::min(H, 2);
    for (int i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(i);
        view.harmVisible[at] = i < H;
        if (i >= H) continue;
        view.harmSelected[at] = i == PlayChordType;
        static constexpr std::array<const char*, 3> kGroups = {"Major", "Minor", "7th"};
        view.harmCaption[at] = destination ? GetChordTypeCaption(static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(i))
                                           : (i < 3 ? ProgramTextField(kPlayStyleCaptions, 15 + i, kGroups[at]) : "");
    }
    // Three groups give 270 + 540 + 360 = 1170 twips, none gives 360.
    view.frmHarmHeight = (H > 0 ? 270 + 270 * (H - 1) : 0) + 360;
    // 4. A chord group that holds data.
    if (PlayPart >= 0) {
        const bool source = PlayingSource();
        static constexpr std::array<int, 12> kCheckedModels = {11, 12, 13, 16, 17, 18, 19, 20, 24, 25, 37, 38};
        // A playing source is checked whatever its model; a destination only when its model is
        // listed.
        const bool checked = source || std::find(kCheckedModels.begin(), kCheckedModels.end(), DestinationModel) != kCheckedModels.end();
        if (checked) {
            const EventList& events = source ? ImpEvents : StyleEvents;
            const int groups = source ? ImpChordGroups : ChordGroups;
            const auto part = static_cast<std::uint8_t>(std::clamp<int>(PlayPart, 0, 255));
            // When the chosen group is empty for this part, the first group that holds data takes
            // its place. If none does, the choice stays as it was.
            if (!ChordGroupHasData(events, static_cast<std::uint8_t>(std::clamp<int>(PlayChordType, 0, 255)), part)) {
                for (int g = 0; g < groups && g < 8; ++g) {
                    if (!ChordGroupHasData(events, static_cast<std::uint8_t>(g), part)) continue;
                    for (int i = 0; i < 8; ++i) view.harmSelected[static_cast<std::size_t>(i)] = i == g;
                    // Stores the group and renders again, so a layout can restart playback. It
                    // does not lay the window out, so there is no recursion.
                    PlayStyleHarmClick(view, g);
                    break;
                }
            }
        }
    }
    // 5. Track boxes.
    // Every track a part holds plays, the E-600/500/300's Basic and Advanced parts too: each
    // gets its box.
    const int T = std::min<int>(destination ? TracksPerChord : ImpTracksPerChord, 8);
    for (int i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(i);
        view.trackVisible[at] = i < T;
        if (i >= T) continue;
        view.trackChecked[at] = PlayTrackMutes[at] == 0;
        view.trackCaption[at] = GetTrackName(static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(i));
    }
    view.frmTracksHeight = (T > 0 ? 270 + 270 * (T - 1) : 0) + 360;
    // 6. Frames.
    view.frmStyleVisible = CurrentPage == 2;
    view.frmAdvancedVisible = (DestinationModel == 20 || DestinationModel == 21) && (model == 20 || model == 21);
    view.advancedChecked = PlayAdvanced != 0;
    const bool memoryPlayed = CurrentPage != 2 || PlayBank == 1;
    const bool sourcePlayed = CurrentPage == 2 && PlayBank == 0;
    const bool bankDest = DestinationModel >= 2 && DestinationModel <= 5 && memoryPlayed;
    const bool bankSource = SourceModel >= 2 && SourceModel <= 5 && sourcePlayed;
    view.frmBankVisible = bankDest || bankSource;
    // The third bank button needs a model from 3 to 5; model 2 shows the bank frame without it.
    view.bankVisible[2] = (DestinationModel >= 3 && DestinationModel <= 5 && memoryPlayed) ||
                          (SourceModel >= 3 && SourceModel <= 5 && sourcePlayed);
    for (int i = 0; i < 3; ++i) view.bankSelected[static_cast<std::size_t>(i)] = i == PlayStyleIndex;
    // 7. Converter page.
    if (CurrentPage == 2) {
        const bool same = SameCompanyNow();
        // Within one company only the style in memory is played. This must precede steps 8 and 9,
        // which read PlayBank.
        if (same) PlayBank = 1;
        view.styleEnabled[0] = PlayStyleLink.ConverterStyleLoaded && PlayStyleLink.ConverterStyleLoaded() && !same;
        // Side and part share one number, side * 16 + part, so 19 is part 3 in memory. Here the
        // part is 0.
        StyleConverterWindow.mLastPlayIndex = static_cast<std::int16_t>(PlayBank * 16);
        view.styleCaption = {ProgramTextField(kPlayStyleCaptions, 18, "< Import"),
                             ProgramTextField(kPlayStyleCaptions, 19, "in Memory >")};
    }
    // 8.
    view.styleSelected = {PlayBank == 0, PlayBank == 1};
    // 9. Tempo.
    view.tempoText = CurrentPage == 2 && PlayBank == 0 ? StyleConverterWindow.CtlSrcTempo : std::to_string(DestinationTempo);
    // 10.
    ApplyTrackChecks(view, PlayPart);
    // 11. Size.
    view.widthTwips = kExitLeft + kExitWidth + 210;
    // Up to 13 parts the height is fixed at 90 + 3690 + 375 + 600 = 4755. Above that the part list
    // sets it: 16 parts give 90 + 4680 + 700 = 5470.
    view.heightTwips = 90 + (N > 13 ? view.frmPartsHeight + 700 : kExitTop + kExitHeight + 600);
    // 12.
    view.frmKeyVisible = DestinationModel == 33 && model == 33;
}

void PlayStyleLoad(PlayStyleView& view) {
    PlayStyleWindowOpen = true;
    if (CurrentPage == 2) {
        // Without a loaded converter style there is no source to hear, so the memory side is
        // taken.
        if (!(PlayStyleLink.ConverterStyleLoaded && PlayStyleLink.ConverterStyleLoaded())) {
            PlayBank = 1;
            view.styleEnabled[0] = false;
        }
        if (PlayPart >= 0 && PlayPart <= 15 && !view.partSelected[static_cast<std::size_t>(PlayPart)]) {
            view.partSelected[static_cast<std::size_t>(PlayPart)] = true;
            // With bank 0 the part already equals PlayPart and only the track boxes are updated;
            // with another bank this can render as well.
            PlayStylePartClick(view, PlayPart);
        }
        // The converter keeps a bank for each side, and the bank buttons follow the side that
        // plays.
        if (IsTechnics(SourceModel) && PlayBank == 0) PlayStyleIndex = StyleConverterWindow.mFromConvertBank;
        if (IsTechnics(DestinationModel) && PlayBank == 1) PlayStyleIndex = StyleConverterWindow.mToConvertBank;
    }
    if (SameCompanyNow()) PlayBank = 1;
    UpdatePlayStyle(view, CurrentPage == 2 && PlayBank == 0 ? SourceModel : DestinationModel);
    ApplyTrackChecks(view, PlayPart);
    if (DestinationModel == 33) view.keyTag = view.keyText;
}

void PlayStyleUnload() {
    PlayStyleWindowOpen = false;
    // The flag falls whatever midi_stop answers, unlike in PlayStyleBtStopClick.
    if (IsPlaying) {
        F_MCIControl.midi_stop();
        IsPlaying = false;
    }
}

void PlayStyleUpdateTrackChecks(PlayStyleView& view, int part) {
    // The lower limit of -1 lets "All Parts" through.
    ApplyTrackChecks(view, static_cast<std::int16_t>(std::clamp(part, -1, 255)));
}

// ---- Commands

bool PlayStyleBtPlayClick(PlayStyleView& view) {
    if (IsPlaying) return false;
    if (PlayFileName.empty()) {
        // Set before the call because NewMidifile starts the player only when it is set. If no
        // file results, NewMidifile clears it again.
        IsPlaying = true;
        NewMidifile();
        return false;
    }
    // A file that is already rendered is played again without a new render.
    IsPlaying = F_MCIControl.midi_play(PlayFileName);
    view.btPlayEnabled = false;
    return true;
}

bool PlayStyleBtStopClick(PlayStyleView& view) {
    if (!IsPlaying) return false;
    // If the player reports that it could not stop, IsPlaying stays set and a further click tries
    // again.
    if (F_MCIControl.midi_stop()) IsPlaying = false;
    view.btStopEnabled = false;
    return true;
}

void PlayStylePartClick(PlayStyleView& view, int index) {
    if (index < 0 || index > 16) return;
    const bool source = PlayingSource();
    bool reason = false;
    if (index == 16) {
        if (PlayPart != -1) {
            SelectOnly(view.partSelected, -1);
            view.partSelected[16] = true;
            // Must run before PlayPart is overwritten, as it needs the old part.
            reason = PlayStyleNeedsRebuild(DestinationModel, SourceModel, source, false, -1, PlayPart);
            PlayPart = -1;
            // "All Parts" goes with chord group 0, so the group boxes are reset to match before
            // the render.
            PlayChordType = 0;
            for (int i = 0; i < 8; ++i) view.harmSelected[static_cast<std::size_t>(i)] = i == 0;
            NewMidifile(PlayStyleIndex);
        }
    } else {
        const int C = source ? SourcePartCount : DestinationPartCount;
        // Outside page 2, PlayPart includes the bank: bank 1 with 10 parts makes button 3 part 13.
        // On page 2 it stores the plain button number, and NewMidifile adds the bank.
        if (PlayStyleIndex * C + index != PlayPart) {
            view.partSelected[16] = false;
            SelectOnly(view.partSelected, index);
            reason = PlayStyleNeedsRebuild(DestinationModel, SourceModel, source, true, index, PlayPart);
            PlayPart = static_cast<std::int16_t>(index);
            if (CurrentPage != 2) PlayPart = static_cast<std::int16_t>(PlayPart + PlayStyleIndex * DestinationPartCount);
            else StyleConverterWindow.mLastPlayIndex = static_cast<std::int16_t>(PlayBank * 16 + index);
            NewMidifile(PlayStyleIndex);
        }
    }
    // Comes after PlayPart is stored, since the layout reads it.
    if (reason) UpdatePlayStyle(view, source ? SourceModel : DestinationModel);
    ApplyTrackChecks(view, PlayPart);
}

void PlayStyleHarmClick(PlayStyleView& view, int index) {
    // Leaving on an unchanged group avoids a needless render and restart.
    if (index < 0 || index > 7 || index == PlayChordType) return;
    PlayChordType = static_cast<std::int16_t>(index);
    for (int i = 0; i < 8; ++i) view.harmSelected[static_cast<std::size_t>(i)] = i == index;
    NewMidifile(PlayStyleIndex);
    ApplyTrackChecks(view, PlayPart);
}

void PlayStyleBankClick(PlayStyleView& view, int index) {
    if (index < 0 || index > 2 || index == PlayStyleIndex) return;
    PlayStyleIndex = static_cast<std::int16_t>(index);
    for (int i = 0; i < 3; ++i) view.bankSelected[static_cast<std::size_t>(i)] = i == index;
    if (PlayingSource() && IsTechnics(SourceModel)) {
        // Called before the render, because for the source NewMidifile reads the bank from the
        // converter window and not from its argument.
        if (PlayStyleLink.SetSourceBankBox) PlayStyleLink.SetSourceBankBox(index);
        NewMidifile(PlayStyleIndex);
        ApplyTrackChecks(view, PlayPart);
    }
    // Excludes the branch above while CurrentPage and PlayBank stay the same, so one click renders
    // once.
    if (IsTechnics(DestinationModel) && ((CurrentPage == 2 && PlayBank == 1) || CurrentPage != 2)) {
        const int count = DestinationPartCount == 0 ? 1 : DestinationPartCount;
        if (CurrentPage == 2) {
            if (PlayStyleLink.SetDestinationBankBox) PlayStyleLink.SetDestinationBankBox(index);
            StyleConverterWindow.mLastPlayIndex = static_cast<std::int16_t>(PlayPart % count + PlayBank * 16);
        }
        // Reduced to the part within its bank, 13 % 10 = 3, because the new bank is added on top.
        PlayPart = static_cast<std::int16_t>(PlayPart % count);
        NewMidifile(PlayStyleIndex);
        // The track boxes need the part counted across banks: bank 2 with 10 parts and part 3
        // gives 23.
        ApplyTrackChecks(view, static_cast<std::int16_t>(DestinationPartCount * PlayStyleIndex + PlayPart));
    }
}

void PlayStyleStyleClick(PlayStyleView& view, int index) {
    if (index < 0 || index > 1 || index == PlayBank) return;
    PlayBank = static_cast<std::int16_t>(index);
    view.styleSelected = {index == 0, index == 1};
    if (CurrentPage == 2) {
        StyleConverterWindow.mLastPlayIndex = static_cast<std::int16_t>(PlayBank * 16);
        if (PlayBank == 0 && SourcePartCount < PlayPart) PlayPart = static_cast<std::int16_t>(SourcePartCount - 1);
        if (PlayBank == 1 && DestinationPartCount < PlayPart) PlayPart = static_cast<std::int16_t>(DestinationPartCount - 1);
        view.tempoEnabled = IsTechnics(SourceModel) || PlayBank == 1;
        view.tempoText = PlayBank == 1 ? StyleConverterWindow.ctlTempo : StyleConverterWindow.CtlSrcTempo;
    }
    // PlayBank must be stored by now, as it decides on page 2 which model is rendered.
    NewMidifile();
    UpdatePlayStyle(view, PlayBank == 0 ? SourceModel : DestinationModel);
}

void PlayStyleTrackClick(PlayStyleView& view, int index, bool checked) {
    if (index < 0 || index > 7) return;
    const auto at = static_cast<std::size_t>(index);
    view.trackChecked[at] = checked;
    const bool muted = PlayTrackMutes[at] != 0;
    // The box is the opposite of the mute, so they agree when the values differ: checked and not
    // muted. A box set to match its mute therefore causes no render.
    if (checked != muted) return;   // box and mute agree
    PlayTrackMutes[at] = checked ? kFalse : kTrue;
    // The flag holds back only the render; the mute has already changed.
    if (!view.mIgnoreTrackClick) NewMidifile(PlayStyleIndex);
}

void PlayStyleAdvancedClick(PlayStyleView& view, bool checked) {
    view.advancedChecked = checked;
    if (checked == (PlayAdvanced != 0)) return;
    PlayAdvanced = checked ? 1 : 0;
    // Tracks 1 and 7 switch together, and the flag joins them into the single render below. It
    // must be cleared again, or later track clicks would change mutes without being heard.
    view.mIgnoreTrackClick = true;
    PlayStyleTrackClick(view, 1, PlayAdvanced != 0);
    PlayStyleTrackClick(view, 7, PlayAdvanced != 0);
    view.mIgnoreTrackClick = false;
    NewMidifile();
}

void PlayStyleTempoValidate(PlayStyleView& view) {
    const int value = TempoBoxValue(view.tempoText);
    // The box shows the value really used: typing "12" leaves "30".
    view.tempoText = std::to_string(value);
    const bool sourceTempo = CurrentPage == 2 && PlayBank == 0;
    // Copied before the source tempo is overwritten; afterwards the comparison at the end would
    // find no change.
    const std::string previousSource = StyleConverterWindow.CtlSrcTempo;
    if (CurrentPage != 2) {
        if (PlayStyleLink.SetPanelTempo) PlayStyleLink.SetPanelTempo(view.tempoText);
    } else if (PlayBank == 1) {
        // The memory tempo goes to both the converter and the panel, the source tempo to the
        // converter alone.
        StyleConverterWindow.ctlTempo = view.tempoText;
        if (PlayStyleLink.ConverterTempoChanged) PlayStyleLink.ConverterTempoChanged();
        if (PlayStyleLink.SetPanelTempo) PlayStyleLink.SetPanelTempo(view.tempoText);
    } else {
        StyleConverterWindow.CtlSrcTempo = view.tempoText;
        if (PlayStyleLink.ConverterTempoChanged) PlayStyleLink.ConverterTempoChanged();
    }
    if (!sourceTempo) {
        if (value != DestinationTempo) {
            DestinationTempo = static_cast<std::int16_t>(value);
            NewMidifile(PlayStyleIndex);
        }
    } else if (previousSource != view.tempoText) {
        // The loaded source plays at its own tempo: the style in memory keeps its tempo.
        NewMidifile(PlayStyleIndex);
    }
}

void PlayStyleKeySelect(PlayStyleView& view, int selection) {
    if (selection < 0 || selection > 11) return;
    // Selection and text are set even when the key is unchanged, so the box is brought in line;
    // only a new key renders.
    view.keySelection = selection;
    view.keyText = kKeyNames[static_cast<std::size_t>(selection)];
    if (selection == PlayKey) return;
    PlayKey = static_cast<std::int16_t>(selection);
    NewMidifile();
}

void PlayStyleKeyValidate(PlayStyleView& view) {
    // Typed text is replaced by the name of the key in force, and PlayKey stays as it is. The
    // clamp keeps the index within the twelve names.
    const int key = std::clamp<int>(PlayKey, 0, 11);
    view.keySelection = key;
    view.keyText = kKeyNames[static_cast<std::size_t>(key)];
}

void PlayStyleKeyPress(PlayStyleView& view, char character, bool tempoBoxActive, bool keyBoxActive) {
    if (tempoBoxActive || !view.frmKeyVisible) return;
    const std::optional<KeyChoice> choice = KeyForCharacter(character, PlayKey, view.keySelection, keyBoxActive);
    if (!choice) return;
    // "#", "+" and "-" bring no tag. After F and then "#", the tag is still "F" with selection 6,
    // from which KeyBoxText forms "F#".
    if (choice->tag) view.keyTag = *choice->tag;
    PlayStyleKeySelect(view, choice->selection);
}

// Drops the callbacks into the other windows; the commands then skip those calls until new ones
// are set.
void ResetPlayStyle() { PlayStyleLink = PlayStyleLinks{}; }

}  // namespace qv
