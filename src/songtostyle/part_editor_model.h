// The part editor's rules, free of widgets: what each control shows for the current part
// (its part area, one row per style track), the lists its boxes offer, the popups of
// source tracks and of transposition or harmonisation, and what a change writes into the
// part table. Every handler stores at once (there is no Cancel) and returns the steps the
// window runs afterwards: re-extract the part, redraw the rows, move the focus, ...
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/program_state.h"

namespace qv {

// The row that Solo keeps audible; it outlives the window.
extern std::uint8_t StsSoloTrack;
void ResetPartEditorState();

inline constexpr int kPartEditorRows = 8;

// One entry of the quantise, shift and end-cut boxes: its text and its ticks (192 a quarter).
struct TickEntry {
    const char* text;
    std::int16_t ticks;
};
inline constexpr std::array<TickEntry, 11> kStsQuantizeEntries{{{"", 0},
                                                                 {"1/64 T", 8},
                                                                 {"1/64", 12},
                                                                 {"1/32 T", 16},
                                                                 {"1/32", 24},
                                                                 {"1/16 T", 32},
                                                                 {"1/16", 48},
                                                                 {"1/8 T", 64},
                                                                 {"1/8", 96},
                                                                 {"1/4 T", 128},
                                                                 {"1/4", 192}}};
inline constexpr std::array<TickEntry, 7> kStsShiftEntries{
    {{" ", 0}, {"1/64", 12}, {"1/32", 24}, {"1/16", 48}, {"1/8", 96}, {"1/4", 192}, {"1/2", 384}}};
inline constexpr std::array<TickEntry, 7> kStsEndCutEntries{
    {{" ", 0}, {"- 1/64", 12}, {"- 1/32", 24}, {"- 1/16", 48}, {"- 1/8", 96}, {"- 1/4", 192}, {"- 1/2", 384}}};
// Entry i of the octave box stands for an octave shift of 2 - i.
inline constexpr std::array<const char*, 5> kStsOctaveEntries{"+2", "+1", "0", "-1", "-2"};
inline constexpr std::array<const char*, kPartEditorRows> kStsRowNames{"DRM", "BASS", "ACC1", "ACC2",
                                                                       "ACC3", "ACC4", "ACC5", "ACC6"};
inline constexpr std::array<const char*, 2> kStsPartTypeNames{"Neutral", "Playback"};

// The sign boxes: no entry (a shift of 0), "+" or "-".
enum class SignBox { Blank = -1, Plus = 0, Minus = 1 };
SignBox SignOf(int value);

// The first entry whose ticks are not below the magnitude of value; -1 when none is.
int EntryAtLeast(std::span<const TickEntry> list, int value);
// A number typed into a box: its leading number (none: 0) rounded half to even; nullopt
// when it does not fit a signed 16-bit value.
std::optional<std::int16_t> StsTypedNumber(const std::string& text);
// "+3", "0", "-2".
std::string SignedText(int value);

// The kind word of a song track type ("DRM ", "BASS ", ..., empty for other types) and the
// GS name of a song track's sound (empty when unknown).
std::string SongTrackKindWord(std::uint8_t type);
std::string SongTrackSoundName(int songTrack);
// The song track type of song track s, or 255 when there is no such track.
std::uint8_t SongTrackType(int songTrack);
// The RGB colour of a song track type in the converter's lanes; nullopt for other codes.
std::optional<std::uint32_t> SongTrackTypeColour(std::uint8_t type);
inline constexpr std::uint32_t kStsGreyName = 0xC0C0C0;

// ---- What the window shows

// One style-track row: visibility follows the source's type (drums have no octave,
// transposition or key window; only bass tracks have "root on 1"; every type from bass on
// has "earlier notes").
struct PartEditorRowView {
    bool shown = false;
    int songTrack = -1;
    bool muted = false;                       // the name is drawn flat, without border
    std::optional<std::uint32_t> nameColour;  // nullopt: keep the colour
    std::string source;                       // " - - " without a source
    bool octaveVisible = false;
    bool transHarmVisible = false;
    bool keyWindowVisible = false;
    bool noteOn1Visible = false;
    bool earlierVisible = false;
    std::string transHarm;
    int octaveIndex = 2;
    int quantizeIndex = 0;
    SignBox shiftSign = SignBox::Blank;
    int shiftIndex = 0;
    int endCutIndex = 0;
    std::string keyLow;
    std::string keyHigh;
    bool noteOn1 = false;
    bool earlier = false;
};
PartEditorRowView PartEditorRow(int part, int row);

struct PartEditorPartView {
    std::string name;           // the destination's long part name
    bool fadeShown = false;
    int fadeText = 121;         // program text: 121 fade in, 122 fade out
    bool fadeTicked = false;
    std::string heading;        // "Harm." or "Transp."
    bool transHarm0Visible = false;
    std::string transHarm0;     // "H4" in a Neutral part, the signed transposition in a Playback part
    std::string transHarm1;     // the signed transposition
    std::string start;
    std::string length;
    int typeIndex = 0;
    int preferenceIndex = 0;
    std::string trackCount;
    SignBox shiftSign = SignBox::Blank;
    int shiftIndex = 0;
    int endCutIndex = 0;
    int quantizeIndex = 0;
};
PartEditorPartView PartEditorPart(int part);

// Geometry in twips for n = mMaxStsTracks rows, with the track frame at trackTop.
struct PartEditorGeometry {
    int trackFrameHeight;
    int windowHeight;
    int exitTop;
    int chordTop;
    int controlTop;
};
PartEditorGeometry PartEditorLayout(int maxTracks, int trackTop);

// ---- Popups: each entry carries its tag; the choice is the tag read as a number.

std::vector<MenuItem> SourcePopupEntries(int part, int row);
// mode: the part's type; row -1 for the part area. Harmonisation levels only for a
// Neutral part without forceTranspose.
std::vector<MenuItem> TransHarmPopupEntries(int mode, bool forceTranspose);
inline constexpr std::int16_t kSourcePopupNoChoice = -1;
inline constexpr std::int16_t kTransHarmNoChoice = 100;

// ---- Changes

// What the window does after a handler, in this order: the part is extracted again (with the
// automatic configuration when asked), the rows are shown and redrawn, the song view's
// selection is drawn, the play file is rebuilt, and the focus goes to the play buttons.
struct PartEditorEffects {
    bool update = false;
    bool configuration = false;
    bool redrawRows = false;
    bool selArea = false;
    bool newMidifile = false;
    bool focus = false;
    std::optional<SignBox> signBox;   // the sign box shows this afterwards
    std::optional<std::string> box;   // the text box shows this afterwards
};

// The handlers of the part editor; the part is StsCurrentPart.
class PartEditorModel {
public:
    bool mLockEvents = false;
    bool mLockTrackEvents = false;
    bool soloTicked = false;
    std::array<std::int16_t, kPartEditorRows> mSavedMutes{};

    // The window opens (playing: a file plays): mutes and Solo are cleared unless a file
    // plays, the solo row comes back into the part, Play C is off.
    void Open(bool playing);
    // Closing: Play C goes off; mutes and the solo row stay.
    void Close();

    // Part area.
    PartEditorEffects Preference(int entry);
    PartEditorEffects TrackCount(const std::string& typed);
    PartEditorEffects PartQuantize(int entry);
    PartEditorEffects PartEndCut(int entry);
    PartEditorEffects PartShift(int entry, SignBox shown);
    PartEditorEffects PartShiftSign(SignBox chosen);
    PartEditorEffects Fade(bool ticked);
    // After the converter stored the part type: every track entry back to no transposition
    // and level 4; the part's own values stay.
    PartEditorEffects PartTypeChanged();
    // index 0: the harmonisation (or, in a Playback part, transposition) label; 1: the
    // general transposition. result: the popup's answer.
    PartEditorEffects PartTransHarm(int index, int result);
    PartEditorEffects AutoConfig(bool ticked);

    // Track rows.
    PartEditorEffects TrackEndCut(int row, int entry);
    PartEditorEffects TrackOctave(int row, int entry);
    PartEditorEffects TrackQuantize(int row, int entry);
    PartEditorEffects TrackShift(int row, int entry, SignBox shown);
    PartEditorEffects TrackShiftSign(int row, SignBox chosen);
    PartEditorEffects KeyLow(int row, const std::string& typed);
    PartEditorEffects KeyHigh(int row, const std::string& typed);
    PartEditorEffects NoteOn1(int row, bool ticked);
    PartEditorEffects EarlierNotes(int row, bool ticked);
    PartEditorEffects TrackTransHarm(int row, int result);
    // A source chosen in the popup: result > 0 song track result - 1, 0 none, < 0 no choice.
    PartEditorEffects SourceChosen(int row, int result);

    // Playing.
    PartEditorEffects PlayInC(bool ticked);
    PartEditorEffects Velocity(const std::string& typed);
    PartEditorEffects Solo(bool ticked);
    PartEditorEffects MuteClick(int row);

private:
    bool TrackLocked() const { return mLockEvents || mLockTrackEvents; }
};

}  // namespace qv
