// The part editor's rules: what the rows and the part area show, the popups, and what each
// change writes into the part table and asks of the converter afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "songtostyle/part_editor_model.h"
#include "songtostyle/sts_parts.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

// The part whose links and settings the fixture prepares. Only the fade checks turn to other
// parts, 1 and 10.
constexpr int kPart = 2;

// The model's methods write into the global part table and return a PartEditorEffects that tells
// the window what to do next. The tests therefore check two things: the stored values, read back
// with TrackWord, PartWord and their byte versions, and the flags in the returned effects.
class PartEditorModelTest : public ::testing::Test {
protected:
    // The song has to be in place before InitStsParts, and the part's type, count and links are
    // set after it so that they are the values each test starts from. Row r is fed by song track
    // r, which lets the tests use one number for both.
    void SetUp() override {
        StartProgram(33);
        ResetPartEditorState();
        StsWindow.mMaxStsTracks = 8;
        // Six song tracks with a note each: drums, bass, chord, pad, melody, duplicate.
        std::vector<SongTrack> tracks;
        const std::uint8_t types[] = {kStsDrums, kStsBass, kStsChord, kStsPad, kStsMelody, kStsDuplicate};
        for (std::uint8_t i = 0; i < 6; ++i) tracks.push_back({types[i], i, {Note(0, 60, 96, i)}});
        PutSong(tracks, 8);
        // Without a known sound the source text ends after the type, as in "2-BASS ", while track
        // 0 gets its kit name appended.
        for (int t = 1; t < 6; ++t) SongHeaders(t).Sound = -1;   // only the drum kit is known
        SongHeaders(0).Sound = 0;
        InitStsParts();
        StsCurrentPart = kPart;
        SetPartByte(kPart, kStsPartType, 0);
        SetPartByte(kPart, kStsStyleTrackCount, 6);
        for (int r = 0; r < 6; ++r) Link(r, r);
    }
    // A link has two sides: the slot of the row names the song track, and the song track's entry
    // names the row. With -1 only the slot is cleared, so the song track's entry keeps pointing at
    // the row unless a test resets it as well.
    static void Link(int row, int songTrack) {
        StsTrackSlots[kPart][static_cast<std::size_t>(row)] = static_cast<std::int16_t>(songTrack);
        if (songTrack >= 0) SetTrackWord(kPart, songTrack, kStsTrackStyleTrack, static_cast<std::int16_t>(row));
    }
    // Settings are stored by song track, not by row; the two numbers agree only while the
    // fixture's links stand.
    static std::int16_t Track(int songTrack, int offset) { return TrackWord(kPart, songTrack, offset); }
    // GoogleTest builds a new fixture for each test, so the model's locks start afresh, unlike the
    // globals, which SetUp has to reset.
    PartEditorModel model;
};

TEST_F(PartEditorModelTest, RowsShowTheControlsTheirSourceTypeUses) {
    struct Case {
        int row;
        const char* source;
        std::uint32_t colour;
        bool octave, keyWindow, noteOn1, earlier;
    };
    // The number in the source text is the song track plus one. The drum row has none of the four
    // controls, and the note-on-1 box appears for the bass alone.
    const Case cases[] = {
        {0, "1-DRM - Standard", 0x000000, false, false, false, false},
        {1, "2-BASS ", 0x0000FF, true, true, true, true},
        {2, "3-CHD ", 0x007F00, true, true, false, true},
        {3, "4-PAD ", 0xFF00FF, true, true, false, true},
        {4, "5-MEL ", 0xFF0000, true, true, false, true},
        {5, "6-DUP ", 0x909090, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const PartEditorRowView v = PartEditorRow(kPart, c.row);
        EXPECT_TRUE(v.shown);
        EXPECT_EQ(v.source, c.source);
        EXPECT_EQ(v.nameColour, c.colour);
        EXPECT_EQ(v.octaveVisible, c.octave);
        EXPECT_EQ(v.transHarmVisible, c.octave);
        EXPECT_EQ(v.keyWindowVisible, c.keyWindow);
        EXPECT_EQ(v.noteOn1Visible, c.noteOn1);
        EXPECT_EQ(v.earlierVisible, c.earlier);
    }
    // Rows past the part's count are hidden, with every control.
    const PartEditorRowView hidden = PartEditorRow(kPart, 6);
    // The flags are joined with ||, so a single control left visible on a hidden row fails the
    // check.
    EXPECT_FALSE(hidden.shown || hidden.octaveVisible || hidden.keyWindowVisible || hidden.earlierVisible);
    // A muted row keeps its source and settings but is drawn grey.
    StsTrackMutes[1] = kTrue;
    const PartEditorRowView muted = PartEditorRow(kPart, 1);
    EXPECT_TRUE(muted.muted);
    EXPECT_EQ(muted.nameColour, kStsGreyName);
    EXPECT_EQ(muted.source, "2-BASS ");
    EXPECT_EQ(muted.keyLow, "31");
}

TEST_F(PartEditorModelTest, ARowWithoutSourceShowsEmptyListsAndThePartsLevel) {
    // The row now falls back to neutral list entries; index 2 is the octave 0, because the octave
    // list runs from +2 down to -2. Octave and level stay visible, while the controls that need a
    // source type are hidden.
    Link(2, -1);
    PartEditorRowView v = PartEditorRow(kPart, 2);
    EXPECT_EQ(v.source, " - - ");
    EXPECT_EQ(v.nameColour, kStsGreyName);
    EXPECT_EQ(v.octaveIndex, 2);
    EXPECT_EQ(v.quantizeIndex, 0);
    EXPECT_EQ(v.shiftIndex, 0);
    EXPECT_EQ(v.endCutIndex, 0);
    EXPECT_EQ(v.shiftSign, SignBox::Blank);
    EXPECT_TRUE(v.octaveVisible);
    EXPECT_FALSE(v.keyWindowVisible || v.noteOn1Visible || v.earlierVisible);
    EXPECT_EQ(v.transHarm, "H4");
    // The same label follows the part type: type 0 shows the harmony level, type 1 a
    // transposition.
    SetPartByte(kPart, kStsPartType, 1);
    EXPECT_EQ(PartEditorRow(kPart, 2).transHarm, "0");
}

TEST_F(PartEditorModelTest, ListsSelectTheFirstEntryNotBelowTheStoredValue) {
    struct Case {
        const char* what;
        int offset;
        std::int16_t value;
        // A pointer to member lets one table check four different list indices of the row view.
        int PartEditorRowView::*index;
        int expected;
    };
    // Shift lists hold amounts without a sign, so -48 selects entry 3 and 50 moves up to entry 4,
    // which is 96. Octaves are matched exactly instead, as index 2 minus the octave: -2 gives 4. A
    // value that no entry can show gives -1, which is no selection.
    const Case cases[] = {
        {"shift -48", kStsTrackShift, -48, &PartEditorRowView::shiftIndex, 3},
        {"shift 0", kStsTrackShift, 0, &PartEditorRowView::shiftIndex, 0},
        {"shift between entries", kStsTrackShift, 50, &PartEditorRowView::shiftIndex, 4},
        {"end cut 96", kStsTrackEndCut, 96, &PartEditorRowView::endCutIndex, 4},
        {"quantise none", kStsTrackQuantize, -1, &PartEditorRowView::quantizeIndex, 0},
        {"quantise 0", kStsTrackQuantize, 0, &PartEditorRowView::quantizeIndex, 0},
        {"quantise 1/4 T", kStsTrackQuantize, 128, &PartEditorRowView::quantizeIndex, 9},
        {"quantise past the list", kStsTrackQuantize, 500, &PartEditorRowView::quantizeIndex, -1},
        {"octave -2", kStsTrackOctave, -2, &PartEditorRowView::octaveIndex, 4},
        {"octave +1", kStsTrackOctave, 1, &PartEditorRowView::octaveIndex, 1},
        {"octave out of range", kStsTrackOctave, 5, &PartEditorRowView::octaveIndex, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values of earlier cases stay in the entry, which does no harm as each case reads only
        // the index of the field it wrote.
        SetTrackWord(kPart, 2, c.offset, c.value);
        EXPECT_EQ(PartEditorRow(kPart, 2).*c.index, c.expected);
    }
    SetTrackWord(kPart, 2, kStsTrackShift, -48);
    EXPECT_EQ(PartEditorRow(kPart, 2).shiftSign, SignBox::Minus);
    SetTrackWord(kPart, 2, kStsTrackShift, 12);
    EXPECT_EQ(PartEditorRow(kPart, 2).shiftSign, SignBox::Plus);
}

TEST_F(PartEditorModelTest, ThePartAreaShowsTranspositionsAndTheFadeBoxOfItsKind) {
    // A part of type 0 has two labels, the level and the transposition; in type 1 the first label
    // is hidden and carries the transposition text too. Part labels put a plus sign before
    // positive values, row labels do not.
    SetPartWord(kPart, kStsPartTranspose, 3);
    SetTrackWord(kPart, 2, kStsTrackTranspose, 3);
    PartEditorPartView part = PartEditorPart(kPart);
    EXPECT_EQ(part.heading, "Harm.");
    EXPECT_TRUE(part.transHarm0Visible);
    EXPECT_EQ(part.transHarm0, "H4");
    EXPECT_EQ(part.transHarm1, "+3");
    SetPartByte(kPart, kStsPartType, 1);
    part = PartEditorPart(kPart);
    EXPECT_EQ(part.heading, "Transp.");
    EXPECT_FALSE(part.transHarm0Visible);
    EXPECT_EQ(part.transHarm0, "+3");
    EXPECT_EQ(PartEditorRow(kPart, 2).transHarm, "3") << "a row's transposition has no plus sign";
    SetPartWord(kPart, kStsPartTranspose, -2);
    EXPECT_EQ(PartEditorPart(kPart).transHarm1, "-2");

    // Whether a part is an intro or an ending is decided by these two lists, so they are emptied
    // first and then given one part each: part 1 as intro and part 10 as ending.
    IntroParts.fill(kUnusedPart);
    EndingParts.fill(kUnusedPart);
    IntroParts[1] = 1;
    EndingParts[1] = 10;
    struct Case {
        int part;
        bool shown;
        int text;
        int flag;
    };
    // A part in neither list hides the box, yet its view still reads the fade-in flag and takes
    // the fade-in text. Only an ending switches to the fade-out flag.
    const Case cases[] = {{1, true, 121, kStsFadeIn}, {10, true, 122, kStsFadeOut}, {kPart, false, 121, kStsFadeIn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        SetPartWord(c.part, c.flag, kTrue);
        const PartEditorPartView v = PartEditorPart(c.part);
        EXPECT_EQ(v.fadeShown, c.shown);
        EXPECT_EQ(v.fadeText, c.text);
        EXPECT_TRUE(v.fadeTicked);
    }
    // The box writes the flag of its part's kind.
    StsCurrentPart = 10;
    // Fade takes no part number and works on StsCurrentPart, which must be set before the call.
    model.Fade(false);
    EXPECT_EQ(PartWord(10, kStsFadeOut), kFalse);
    StsCurrentPart = 1;
    EXPECT_TRUE(model.Fade(false).update);
    EXPECT_EQ(PartWord(1, kStsFadeIn), kFalse);
}

TEST_F(PartEditorModelTest, TypedNumbersRoundHalfToEvenAndRefuseWhatFitsNoWord) {
    // Leading blanks are skipped and text after the number is ignored. Text without a number
    // counts as 0 and is not refused; no value comes back only when the number lies outside -32768
    // to 32767. The key, count and velocity boxes build on this difference.
    const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
        {"12.5", 12}, {"13.5", 14}, {" 7 bars", 7}, {"abc", 0}, {"-30", -30}, {"-32768", -32768},
        {"32767", 32767}, {"32768", std::nullopt}, {"1e9", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StsTypedNumber(text), value);
    }
}

TEST_F(PartEditorModelTest, KeyWindowLimitsKeepAnOctaveAndTheKeyboard) {
    // Chord track 2: key window 43 to 60.
    struct Case {
        const char* what;
        bool high;
        const char* typed;
        int low, highKey;
        bool update;
    };
    // The high limit is held between low + 12 and 127, so 50 over a low of 43 becomes 55. The low
    // limit may go no higher than high - 12, so 200 under a high of 60 becomes 48. A minus sign is
    // dropped, which turns -30 into 30, and a number too long for a word leaves the old limit.
    const Case cases[] = {
        {"high below low + 12", true, "50", 43, 55, true},
        {"high past the keyboard", true, "200", 43, 127, true},
        {"high not a number", true, "abc", 43, 55, true},
        {"low too high for the window", false, "200", 48, 60, true},
        {"low negative", false, "-30", 30, 60, true},
        {"low not a number", false, "abc", 0, 60, true},
        {"low unchanged", false, "43", 43, 60, false},
        {"low too long a number", false, "99999", 43, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both limits are restored for each case because the bound of one depends on the value of
        // the other.
        SetTrackByte(kPart, 2, kStsTrackKeyLow, 43);
        SetTrackByte(kPart, 2, kStsTrackKeyHigh, 60);
        const PartEditorEffects e = c.high ? model.KeyHigh(2, c.typed) : model.KeyLow(2, c.typed);
        EXPECT_EQ(TrackByte(kPart, 2, kStsTrackKeyLow), c.low);
        EXPECT_EQ(TrackByte(kPart, 2, kStsTrackKeyHigh), c.highKey);
        EXPECT_EQ(e.update, c.update);
        EXPECT_FALSE(e.configuration);
        // The box text is returned in each of these cases, even when nothing was stored, so that
        // the window can replace what was typed by the limit in force.
        EXPECT_EQ(e.box, std::to_string(c.high ? c.highKey : c.low));
        EXPECT_TRUE(e.focus);
    }
    // A high limit below an octave leaves the low limit at the bottom, never below it.
    SetTrackByte(kPart, 2, kStsTrackKeyHigh, 5);
    // Here high - 12 is 5 - 12 = -7, which is raised to 0.
    model.KeyLow(2, "40");
    EXPECT_EQ(TrackByte(kPart, 2, kStsTrackKeyLow), 0);
    // Without a source nothing happens.
    Link(2, -1);
    const PartEditorEffects none = model.KeyHigh(2, "90");
    EXPECT_FALSE(none.update || none.focus || none.box);
}

TEST_F(PartEditorModelTest, ARowsShiftKeepsItsDirection) {
    struct Case {
        const char* what;
        std::int16_t stored;
        SignBox shown;
        int entry;
        std::int16_t shift;
        SignBox sign;
        bool update;
    };
    // A stored shift other than zero passes its own sign on: -24 with entry 4 becomes -96. The
    // sign shown in the box counts only for a stored zero, and a blank box then means later. Entry
    // 0 clears the shift together with its sign.
    const Case cases[] = {
        {"earlier stays earlier", -24, SignBox::Minus, 4, -96, SignBox::Minus, true},
        {"zero becomes later", 0, SignBox::Blank, 4, 96, SignBox::Plus, true},
        {"zero with '-' shown becomes earlier", 0, SignBox::Minus, 4, -96, SignBox::Minus, true},
        {"blank entry clears", -24, SignBox::Minus, 0, 0, SignBox::Blank, true},
        {"same amount", 96, SignBox::Plus, 4, 96, SignBox::Plus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrackWord(kPart, 3, kStsTrackShift, c.stored);
        const PartEditorEffects e = model.TrackShift(3, c.entry, c.shown);
        EXPECT_EQ(Track(3, kStsTrackShift), c.shift);
        EXPECT_EQ(e.signBox, c.sign);
        EXPECT_EQ(e.update, c.update);
        EXPECT_EQ(e.selArea, c.update);
        EXPECT_TRUE(e.focus);
        EXPECT_EQ(Track(2, kStsTrackShift), 0) << "other song tracks keep theirs";
    }
    // The sign box turns the stored amount round; "-" on a zero shift stores nothing.
    SetTrackWord(kPart, 3, kStsTrackShift, 48);
    // The amount stays and only its direction changes. A zero has no direction to store, so the
    // last call returns the focus and asks for no update.
    EXPECT_TRUE(model.TrackShiftSign(3, SignBox::Minus).update);
    EXPECT_EQ(Track(3, kStsTrackShift), -48);
    EXPECT_TRUE(model.TrackShiftSign(3, SignBox::Plus).update);
    EXPECT_EQ(Track(3, kStsTrackShift), 48);
    SetTrackWord(kPart, 3, kStsTrackShift, 0);
    const PartEditorEffects zero = model.TrackShiftSign(3, SignBox::Minus);
    EXPECT_FALSE(zero.update);
    EXPECT_TRUE(zero.focus);
}

TEST_F(PartEditorModelTest, RowChangesWriteTheirSongTracksEntryOnly) {
    // Rows 6 and 2 show the same song track: one settings entry.
    SetPartByte(kPart, kStsStyleTrackCount, 7);
    // The slot is written directly because Link would also turn the song track's entry towards row
    // 6, and it should still name row 2.
    StsTrackSlots[kPart][6] = 2;
    // Methods take the row and a list index, not a value: octave index 4 is -2, quantise index 6
    // is 48 and end-cut index 5 is 192.
    EXPECT_TRUE(model.TrackOctave(6, 4).update);   // "-2"
    EXPECT_EQ(Track(2, kStsTrackOctave), -2);
    EXPECT_EQ(PartEditorRow(kPart, 2).octaveIndex, 4);
    model.TrackOctave(2, 1);   // "+1"
    EXPECT_EQ(Track(2, kStsTrackOctave), 1);
    model.TrackQuantize(2, 6);
    EXPECT_EQ(Track(2, kStsTrackQuantize), 48);
    model.TrackEndCut(2, 5);
    EXPECT_EQ(Track(2, kStsTrackEndCut), 192);
    EXPECT_TRUE(model.NoteOn1(2, true).update);
    EXPECT_EQ(Track(2, kStsTrackRootOnOne), kTrue);
    EXPECT_FALSE(model.NoteOn1(2, true).update) << "the same state stores nothing";
    EXPECT_TRUE(model.EarlierNotes(3, false).update);
    EXPECT_EQ(Track(3, kStsTrackEarlierNotes), kFalse);
    // The part's own fields and the other entries stay.
    EXPECT_EQ(PartWord(kPart, kStsPartQuantize), 0);
    EXPECT_EQ(PartWord(kPart, kStsPartEndCut), 0);
    // An untouched track holds -1 for quantise, which the list shows as its first entry, the same
    // as 0.
    EXPECT_EQ(Track(4, kStsTrackQuantize), -1);

    // A row without a source: octave and quantise only move the focus, end cut and shift nothing.
    Link(5, -1);
    // Song track 5 still has its settings entry although row 5 no longer uses it, so the checks at
    // the end make sure that nothing was written there through the row.
    const PartEditorEffects octave = model.TrackOctave(5, 0);
    EXPECT_TRUE(octave.focus);
    EXPECT_FALSE(octave.update);
    EXPECT_TRUE(model.TrackQuantize(5, 3).focus);
    EXPECT_FALSE(model.TrackEndCut(5, 3).focus);
    EXPECT_FALSE(model.TrackShift(5, 3, SignBox::Blank).focus);
    EXPECT_EQ(Track(5, kStsTrackOctave), 0);
    EXPECT_EQ(Track(5, kStsTrackEndCut), 0);
}

TEST_F(PartEditorModelTest, TrackTranspositionOrLevelFollowsThePartType) {
    // One method serves both labels, and the part type decides where the number goes: into the
    // harmony level or into the transposition.
    PartEditorEffects e = model.TrackTransHarm(2, 2);   // Neutral: level 2
    EXPECT_EQ(TrackByte(kPart, 2, kStsTrackHarmLevel), 2);
    EXPECT_EQ(PartEditorRow(kPart, 2).transHarm, "H2");
    EXPECT_TRUE(e.update);
    SetPartByte(kPart, kStsPartType, 1);
    model.TrackTransHarm(2, 2);                         // Playback: +2 semitones
    EXPECT_EQ(Track(2, kStsTrackTranspose), 2);
    EXPECT_EQ(PartEditorRow(kPart, 2).transHarm, "2");
    EXPECT_TRUE(model.TrackTransHarm(2, 2).update) << "the same choice still updates";
    // The no-choice value stands for a popup closed without a selection and must not be stored as
    // a number.
    e = model.TrackTransHarm(2, kTransHarmNoChoice);
    EXPECT_FALSE(e.update);
    EXPECT_EQ(Track(2, kStsTrackTranspose), 2);
}

TEST_F(PartEditorModelTest, PartShiftGoesIntoEveryTrackOfThePart) {
    // Entry 16 gets a marker value, so a loop that ran one entry too far would overwrite the 7 and
    // fail the check below.
    SetTrackWord(kPart, 16, kStsTrackShift, 7);
    PartEditorEffects e = model.PartShift(3, SignBox::Minus);   // "1/16" with "-" shown
    EXPECT_EQ(PartWord(kPart, kStsPartShift), -48);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Track(k, kStsTrackShift), -48) << k;
    EXPECT_EQ(Track(16, kStsTrackShift), 7) << "entry 16 is never written";
    EXPECT_EQ(e.signBox, SignBox::Minus);
    EXPECT_TRUE(e.update && e.redrawRows && e.focus);
    EXPECT_FALSE(e.configuration);
    EXPECT_EQ(PartEditorRow(kPart, 4).shiftIndex, 3);
    EXPECT_EQ(PartEditorRow(kPart, 4).shiftSign, SignBox::Minus);

    // The blank entry wins over the sign passed in: the shift becomes 0 and the sign box is
    // blanked.
    e = model.PartShift(0, SignBox::Minus);   // the blank entry
    EXPECT_EQ(PartWord(kPart, kStsPartShift), 0);
    EXPECT_EQ(e.signBox, SignBox::Blank);

    // "-" on a zero shift keeps it; the next amount takes the sign shown.
    e = model.PartShiftSign(SignBox::Minus);
    EXPECT_EQ(PartWord(kPart, kStsPartShift), 0);
    // The stored shift is 0 here, so the minus sign has to come from the box: entry 4 gives -96.
    // Turning the sign then makes it +96, which is copied into the tracks as well.
    model.PartShift(4, SignBox::Minus);
    EXPECT_EQ(PartWord(kPart, kStsPartShift), -96);
    model.PartShiftSign(SignBox::Plus);
    EXPECT_EQ(PartWord(kPart, kStsPartShift), 96);
    EXPECT_EQ(Track(9, kStsTrackShift), 96);

    // Choosing what is stored only moves the focus.
    e = model.PartShift(4, SignBox::Plus);
    EXPECT_TRUE(e.focus);
    EXPECT_FALSE(e.update || e.redrawRows);
}

TEST_F(PartEditorModelTest, PartListsCopyTheirValueAndAskForTheConfigurationAsTheyShould) {
    struct Case {
        const char* what;
        // The changes are kept as functions so that they run one after the other inside the loop,
        // not while the table is built. They all act on the same part, and the values they leave
        // behind are checked after the loop.
        std::function<PartEditorEffects()> change;
        bool configuration;
    };
    // Quantise, preference and track count ask for the configuration in addition to the update;
    // the other five changes ask for the update without it.
    const Case cases[] = {
        {"quantise", [&] { return model.PartQuantize(8); }, true},
        {"preference", [&] { return model.Preference(5); }, true},
        {"track count", [&] { return model.TrackCount("4"); }, true},
        {"end cut", [&] { return model.PartEndCut(2); }, false},
        {"shift", [&] { return model.PartShift(2, SignBox::Plus); }, false},
        {"part type", [&] { return model.PartTypeChanged(); }, false},
        {"transposition", [&] { return model.PartTransHarm(1, 3); }, false},
        {"fade", [&] { return model.Fade(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartEditorEffects e = c.change();
        EXPECT_TRUE(e.update);
        EXPECT_EQ(e.configuration, c.configuration);
    }
    EXPECT_EQ(PartWord(kPart, kStsPartQuantize), 96);
    EXPECT_EQ(Track(15, kStsTrackQuantize), 96);
    EXPECT_EQ(PartByte(kPart, kStsPreference), 5);
    EXPECT_EQ(PartWord(kPart, kStsPartEndCut), 24);
    EXPECT_EQ(Track(0, kStsTrackEndCut), 24);

    // The stored value again: nothing but the focus (the preference also rebuilds the play file).
    EXPECT_FALSE(model.PartQuantize(8).update);
    const PartEditorEffects same = model.Preference(5);
    EXPECT_FALSE(same.update);
    EXPECT_TRUE(same.newMidifile && same.focus);
    // An end-cut click without an entry is ignored.
    EXPECT_FALSE(model.PartEndCut(-1).focus);
}

TEST_F(PartEditorModelTest, PartTypeAndTranspositionResetTheTracksButKeepThePartsValues) {
    SetPartWord(kPart, kStsPartTranspose, 2);
    SetPartByte(kPart, kStsPartHarmLevel, 1);
    SetTrackWord(kPart, 3, kStsTrackTranspose, 5);
    SetTrackByte(kPart, 3, kStsTrackHarmLevel, 0);
    // The tracks go back to transposition 0 and level 4, whatever the part itself holds; the
    // part's own 2 and 1 are not copied down.
    model.PartTypeChanged();
    EXPECT_EQ(Track(3, kStsTrackTranspose), 0);
    EXPECT_EQ(TrackByte(kPart, 3, kStsTrackHarmLevel), 4);
    EXPECT_EQ(PartWord(kPart, kStsPartTranspose), 2);
    EXPECT_EQ(PartByte(kPart, kStsPartHarmLevel), 1);

    // The same transposition again still clears the tracks' own.
    SetTrackWord(kPart, 3, kStsTrackTranspose, 5);
    // The part already holds 2, so nothing changes there, but the track's own 5 is cleared. An
    // early return for an equal value would lose that.
    EXPECT_TRUE(model.PartTransHarm(1, 2).update);
    EXPECT_EQ(Track(3, kStsTrackTranspose), 0);
    // The level of a Neutral part goes into every track.
    model.PartTransHarm(0, 3);
    // The first argument picks the label. Label 0 sets the level in a part of type 0 and the
    // transposition in a part of type 1, which is why the level 3 survives the later call with -4.
    EXPECT_EQ(PartByte(kPart, kStsPartHarmLevel), 3);
    EXPECT_EQ(TrackByte(kPart, 11, kStsTrackHarmLevel), 3);
    EXPECT_EQ(PartEditorPart(kPart).transHarm0, "H3");
    // In a Playback part the first label transposes too.
    SetPartByte(kPart, kStsPartType, 1);
    model.PartTransHarm(0, -4);
    EXPECT_EQ(PartWord(kPart, kStsPartTranspose), -4);
    EXPECT_EQ(PartByte(kPart, kStsPartHarmLevel), 3);
    // No choice changes nothing.
    EXPECT_FALSE(model.PartTransHarm(0, kTransHarmNoChoice).update);
    EXPECT_EQ(PartWord(kPart, kStsPartTranspose), -4);
}

TEST_F(PartEditorModelTest, TrackCountRefusesNonsenseAndKeepsTheSoloRowInThePart) {
    // "abc" counts as 0 and is refused like the typed 0, and 70000 fits no word. The box text goes
    // back to the count in force.
    for (const char* typed : {"0", "-3", "abc", "70000"}) {
        SCOPED_TRACE(typed);
        const PartEditorEffects e = model.TrackCount(typed);
        EXPECT_EQ(PartByte(kPart, kStsStyleTrackCount), 6);
        EXPECT_EQ(e.box, "6");
        EXPECT_FALSE(e.update);
    }
    const PartEditorEffects same = model.TrackCount("6");
    EXPECT_FALSE(same.focus || same.redrawRows);
    StsWindow.mMaxStsTracks = 7;
    // A count above the destination's limit is not refused but cut to it, so 12 becomes 7.
    EXPECT_EQ(model.TrackCount("12").box, "7");
    EXPECT_EQ(PartByte(kPart, kStsStyleTrackCount), 7);
    StsSoloTrack = 5;
    // Three rows are numbered 0 to 2, so the solo on row 5 would point outside the part and is
    // moved to row 0.
    const PartEditorEffects fewer = model.TrackCount("3");
    EXPECT_TRUE(fewer.update && fewer.configuration && fewer.redrawRows);
    EXPECT_EQ(StsSoloTrack, 0);
    EXPECT_TRUE(PartEditorRow(kPart, 2).shown);
    EXPECT_FALSE(PartEditorRow(kPart, 3).shown);
}

TEST_F(PartEditorModelTest, LocksKeepProgramSetBoxesFromActingAsEdits) {
    const int preference = PartByte(kPart, kStsPreference);
    model.mLockEvents = true;
    EXPECT_FALSE(model.PartQuantize(8).focus);
    // Preference asks for a new play file even when its value is unchanged, so a false flag here
    // shows that the lock stopped the call at its start.
    EXPECT_FALSE(model.Preference(1).newMidifile);
    EXPECT_FALSE(model.TrackOctave(2, 0).focus);
    EXPECT_EQ(PartWord(kPart, kStsPartQuantize), 0);
    EXPECT_EQ(PartByte(kPart, kStsPreference), preference);
    EXPECT_EQ(Track(2, kStsTrackOctave), 0);
    model.mLockEvents = false;
    // The second lock holds back only the row lists. It is tested with the first one released,
    // since that one blocks the row lists as well.
    model.mLockTrackEvents = true;
    EXPECT_FALSE(model.TrackShift(2, 3, SignBox::Blank).update);
    EXPECT_TRUE(model.PartQuantize(8).update) << "part lists only follow the first lock";
    EXPECT_TRUE(model.KeyLow(2, "40").update) << "the key boxes have no lock";
}

TEST_F(PartEditorModelTest, SoloAndMuteClicks) {
    // Row 6 is muted before Solo begins, so the later restore has something to bring back that
    // differs from an all-clear state.
    StsTrackMutes[6] = kTrue;
    StsSoloTrack = 2;
    model.Solo(true);
    // All eight slots are compared, including those past the six rows shown, because Solo mutes
    // them too.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(StsTrackMutes[static_cast<std::size_t>(r)] != 0, r != 2) << r;
    // A click on another row moves the solo there.
    model.MuteClick(3);
    EXPECT_EQ(StsSoloTrack, 3);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(StsTrackMutes[static_cast<std::size_t>(r)] != 0, r != 3) << r;
    model.MuteClick(3);
    EXPECT_EQ(StsTrackMutes[3], kFalse) << "the solo row stays heard";
    // Solo off brings back the flags from before.
    const PartEditorEffects off = model.Solo(false);
    EXPECT_TRUE(off.newMidifile && off.redrawRows);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(StsTrackMutes[static_cast<std::size_t>(r)] != 0, r == 6) << r;
    // Without Solo a click toggles the row.
    model.MuteClick(1);
    EXPECT_EQ(StsTrackMutes[1], kTrue);
    EXPECT_TRUE(model.MuteClick(1).newMidifile);
    EXPECT_EQ(StsTrackMutes[1], kFalse);
}

TEST_F(PartEditorModelTest, OpeningClearsMutesOnlyWhileNothingPlays) {
    StsTrackMutes[2] = kTrue;
    StsPlayInC = kTrue;
    StsSoloTrack = 7;
    // The argument tells whether something is playing. Mutes survive in that case, but the solo
    // row is still brought into the part and Play C is switched off.
    model.Open(true);
    EXPECT_EQ(StsTrackMutes[2], kTrue);
    EXPECT_EQ(StsSoloTrack, 0) << "row 7 is outside a part of six";
    EXPECT_EQ(StsPlayInC, kFalse);
    model.Open(false);
    EXPECT_EQ(StsTrackMutes[2], kFalse);
    StsPlayInC = kTrue;
    model.Close();
    EXPECT_EQ(StsPlayInC, kFalse);
}

TEST_F(PartEditorModelTest, VelocityIsClampedAndRebuildsOnlyWithPlayC) {
    StsPlayVelocity = 70;
    // Velocity is clamped to 0 to 127, so -5 becomes 0, unlike a low key, where the sign is
    // dropped. A number too long for a word keeps the old value, and the box shows that value
    // again.
    PartEditorEffects e = model.Velocity("300");
    EXPECT_EQ(StsPlayVelocity, 127);
    EXPECT_EQ(e.box, "127");
    EXPECT_FALSE(e.newMidifile) << "Play C is off";
    e = model.Velocity("127");
    // An unchanged velocity asks for nothing at all, not even the focus.
    EXPECT_FALSE(e.newMidifile || e.focus);
    e = model.Velocity("-5");
    EXPECT_EQ(StsPlayVelocity, 0);
    model.PlayInC(true);
    EXPECT_EQ(StsPlayInC, kTrue);
    e = model.Velocity("90");
    EXPECT_TRUE(e.newMidifile && e.focus);
    e = model.Velocity("40000");
    EXPECT_EQ(StsPlayVelocity, 90);
    EXPECT_EQ(e.box, "90");
}

TEST_F(PartEditorModelTest, TheSourcePopupOffersEachActiveTrackOnce) {
    // Row 5 has no source; song track 2 feeds row 2.
    Link(5, -1);
    // Link leaves this side alone when it clears a row, so it is reset by hand to free song track
    // 5 on both sides.
    SetTrackWord(kPart, 5, kStsTrackStyleTrack, -1);
    std::vector<MenuItem> entries = SourcePopupEntries(kPart, 5);
    // Two leading entries, six song tracks and the empty source make nine. Song track s stands at
    // index s + 2 and has the tag s + 1, since tag 0 means no source.
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].Tag, "-1");
    EXPECT_EQ(entries[1].Caption, "-");
    for (int s = 0; s < 6; ++s) EXPECT_EQ(entries[static_cast<std::size_t>(s + 2)].Tag, std::to_string(s + 1));
    EXPECT_EQ(entries[2].Caption, "1 - DRM  - Standard");
    EXPECT_EQ(entries[3].Caption, "2 - BASS ");
    EXPECT_FALSE(entries[4].Enabled) << "song track 2 feeds row 2";
    EXPECT_FALSE(entries[4].Checked);
    EXPECT_TRUE(entries[7].Enabled) << "song track 5 feeds no row";
    EXPECT_FALSE(entries[6].Enabled) << "song track 4 feeds row 4";
    EXPECT_EQ(entries[8].Caption, " - - ");
    EXPECT_EQ(entries[8].Tag, "0");
    EXPECT_TRUE(entries[8].Checked);
    entries = SourcePopupEntries(kPart, 2);
    // The row's current source is ticked but cannot be chosen again, as it already feeds a row.
    EXPECT_TRUE(entries[4].Checked);
    EXPECT_FALSE(entries[4].Enabled);
    EXPECT_FALSE(entries[8].Checked);
    // A row the part does not show still holds its track.
    StsTrackSlots[kPart][7] = 5;
    EXPECT_FALSE(SourcePopupEntries(kPart, 2)[7].Enabled);

    PutSong({}, 4);
    entries = SourcePopupEntries(kPart, 2);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].Tag, "0");
}

TEST_F(PartEditorModelTest, ChoosingASourceKeepsBothSidesOfTheLink) {
    // The second argument is a popup tag, hence 4 for song track 3. Taking that track over touches
    // four places: the new slot, the new back link, the back link of the former source and the
    // slot the track came from.
    PartEditorEffects e = model.SourceChosen(1, 4);   // song track 3 for row 1 (fed by 1)
    EXPECT_EQ(StsTrackSlots[kPart][1], 3);
    EXPECT_EQ(Track(1, kStsTrackStyleTrack), -1);
    EXPECT_EQ(Track(3, kStsTrackStyleTrack), 1);
    EXPECT_EQ(StsTrackSlots[kPart][3], -1) << "song track 3 left row 3";
    EXPECT_TRUE(e.newMidifile && e.selArea && e.redrawRows);
    e = model.SourceChosen(1, 0);
    EXPECT_EQ(StsTrackSlots[kPart][1], -1);
    EXPECT_EQ(Track(3, kStsTrackStyleTrack), -1);
    EXPECT_EQ(PartEditorRow(kPart, 1).source, " - - ");
    // Closing the popup without a choice leaves the link as it is, and the rows need no redraw.
    e = model.SourceChosen(2, kSourcePopupNoChoice);
    EXPECT_EQ(StsTrackSlots[kPart][2], 2);
    EXPECT_TRUE(e.newMidifile && e.selArea) << "the play file is rebuilt whatever the popup returned";
    EXPECT_FALSE(e.redrawRows);
}

TEST_F(PartEditorModelTest, TheTransHarmPopupOffersLevelsOnlyForANeutralPart) {
    struct Case {
        int mode;
        bool force;
        std::size_t size;
        const char* third;
    };
    // Two leading entries come first, followed by five levels (7 in all) or by thirteen semitone
    // steps from +6 to -6 (15 in all). Forcing gives a part of type 0 the semitone list, which its
    // transposition label needs.
    const Case cases[] = {{0, false, 7, "0"}, {0, true, 15, "+6"}, {1, false, 15, "+6"}, {1, true, 15, "+6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 2 + c.force);
        const std::vector<MenuItem> entries = TransHarmPopupEntries(c.mode, c.force);
        ASSERT_EQ(entries.size(), c.size);
        EXPECT_EQ(entries[0].Tag, "100");
        EXPECT_EQ(entries[1].Tag, "100");
        EXPECT_EQ(entries[2].Tag, c.third);
    }
    const std::vector<MenuItem> transpose = TransHarmPopupEntries(1, false);
    // Semitone n stands at index 8 - n, so 0 is at 8 and -6 at 14.
    EXPECT_EQ(transpose[8].Tag, "0");
    EXPECT_EQ(transpose[14].Caption, "-6");
    EXPECT_EQ(TransHarmPopupEntries(0, false)[6].Caption, "H4 - C E G");
}

TEST(PartEditorLayout, EveryRowOfTheDestinationFitsAboveTheExitButton) {
    // The layout is tried for each possible row count, since both the frame and the button below
    // it depend on it.
    for (int n = 1; n <= kPartEditorRows; ++n) {
        SCOPED_TRACE(n);
        const PartEditorGeometry g = PartEditorLayout(n, 2100);
        // Each further row adds 330: one row ends at 2940 and two at 3270, so the frame must be
        // taller than 840 and 1170 for them.
        const int lastRowBottom = 2100 + 555 + 330 * (n - 1) + 285;
        EXPECT_LT(lastRowBottom, 2100 + g.trackFrameHeight);
        EXPECT_GT(g.exitTop, 2100 + g.trackFrameHeight);
        EXPECT_GE(g.windowHeight - 300, g.exitTop + 420) << "the exit button shows in full";
    }
}

}  // namespace
}  // namespace qv
