/*
 * Holds the logic behind the song-to-style part editor without drawing anything itself. The free
 * functions turn stored part and track settings into row and part views, popup entries and layout
 * positions. The PartEditorModel handlers take a box entry, a tick or typed text, find the current
 * part and the song track linked to the row, store the checked value, and return a
 * PartEditorEffects whose flags tell the caller what to refresh. Rows and song tracks are linked
 * through StsTrackSlots, which SlotOf reads and SourceChosen changes; mutes, solo row and play
 * options are shared globals.
 */
#include "songtostyle/part_editor_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/part_names.h"
#include "common/rounding.h"
#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "convert/gs_sound_search.h"
#include "frame/settings_store.h"
#include "model/buffers.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "state/song_to_style_state.h"

namespace qv {

// The row left unmuted while solo is ticked, counted from 0. Open and TrackCount put it back to 0
// when the part has no such row.
std::uint8_t StsSoloTrack = 0;

void ResetPartEditorState() { StsSoloTrack = 0; }

namespace {

constexpr std::int16_t kDrumKitOffset = 16384;

bool StylePart(int part) { return part >= 0 && part < kStsStylePartCount; }

// -1 stands for no style part selected. SlotOf turns it into -1 as well, so handlers that test
// just the song track are covered too.
int CurrentPart() { return StylePart(StsCurrentPart) ? StsCurrentPart : -1; }

// The song track that feeds a row of the part, -1 for none (or a link outside the song).
int SlotOf(int part, int row) {
    // A stored link is checked against the song tracks in use, so callers may index track settings
    // with any result that is not negative.
    if (part < 0 || part >= kStsPartCount || row < 0 || row >= kPartEditorRows) return -1;
    const int s = StsTrackSlots[static_cast<std::size_t>(part)][static_cast<std::size_t>(row)];
    return s >= 0 && s < kStsUsedSongTracks ? s : -1;
}

std::int16_t Flag(bool on) { return on ? kTrue : kFalse; }

// The part-level boxes write their value into every song track's settings of the part.
void SetAllTrackWords(int part, int offset, std::int16_t value) {
    // All song tracks get the value, linked to a row or not, so a track linked later finds the
    // part's setting. Values set for single rows are overwritten.
    for (int k = 0; k < kStsUsedSongTracks; ++k) SetTrackWord(part, k, offset, value);
}
void SetAllTrackBytes(int part, int offset, std::uint8_t value) {
    for (int k = 0; k < kStsUsedSongTracks; ++k) SetTrackByte(part, k, offset, value);
}

bool Listed(const PartRoleList& list, int part) {
    for (int i = 1; i <= 4; ++i)
        if (list[static_cast<std::size_t>(i)] == part) return true;
    return false;
}

template <std::size_t N>
std::optional<std::int16_t> TicksOf(const std::array<TickEntry, N>& list, int entry) {
    // An entry of -1, as EntryAtLeast returns for no match, gives nullopt, which the handlers take
    // as no choice made.
    if (entry < 0 || static_cast<std::size_t>(entry) >= N) return std::nullopt;
    return list[static_cast<std::size_t>(entry)].ticks;
}

PartEditorEffects FocusOnly() {
    PartEditorEffects e;
    e.focus = true;
    return e;
}

std::string HarmText(int level) { return "H" + std::to_string(level); }

}  // namespace

SignBox SignOf(int value) { return value < 0 ? SignBox::Minus : value > 0 ? SignBox::Plus : SignBox::Blank; }

// Finds the box entry for a stored amount. With entries 0, 24 and 48 an amount of 30 gives index
// 2, the next larger one, and 60 gives -1. This relies on the list rising.
int EntryAtLeast(std::span<const TickEntry> list, int value) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].ticks >= value) return static_cast<int>(i);
    return -1;
}

std::optional<std::int16_t> StsTypedNumber(const std::string& text) {
    const double rounded = RoundHalfEven(ValText(text));
    // Tested before the cast, since a value such as 40000 does not fit 16 bits. Callers treat
    // nullopt as text without a usable number and keep the stored value.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::string SignedText(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

// The trailing blank separates the word from what PartEditorRow and SourcePopupEntries append; a
// type not listed here adds nothing.
std::string SongTrackKindWord(std::uint8_t type) {
    switch (type) {
    case kStsDrums: return "DRM ";
    case kStsBass: return "BASS ";
    case kStsChord: return "CHD ";
    case kStsPad: return "PAD ";
    case kStsMelody: return "MEL ";
    case kStsDuplicate: return "DUP ";
    default: return {};
    }
}

std::uint8_t SongTrackType(int songTrack) {
    return songTrack >= 0 && SongHeaders.Contains(0, songTrack) ? SongHeaders(songTrack).TrackType : std::uint8_t{255};
}

std::string SongTrackSoundName(int songTrack) {
    if (songTrack < 0 || !SongHeaders.Contains(0, songTrack)) return {};
    const TrackHeader& h = SongHeaders(songTrack);
    if (h.Sound < 0) return {};
    // Drum kits are listed after the melodic sounds.
    const std::int64_t key = std::int64_t{h.Sound} + (h.TrackType == kStsDrums ? kDrumKitOffset : 0);
    if (key > std::numeric_limits<std::int32_t>::max()) return {};
    const std::int32_t at = FindSoundListEntry(static_cast<std::int32_t>(key));
    if (at < 0 || static_cast<std::size_t>(at) >= GsSoundNames.size()) return {};
    const std::string& line = GsSoundNames[static_cast<std::size_t>(at)];
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? line : line.substr(blank + 1);
}

std::optional<std::uint32_t> SongTrackTypeColour(std::uint8_t type) {
    switch (type) {
    case kStsDrums: return 0x000000;
    case kStsBass: return 0x0000FF;
    case kStsChord: return 0x007F00;
    case kStsPad: return 0xFF00FF;
    case kStsMelody: return 0xFF0000;
    case kStsDuplicate: return 0x909090;
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- views

PartEditorRowView PartEditorRow(int part, int row) {
    // Builds the view in two stages: what holds for the row itself, then, if a song track feeds
    // it, that track's settings. A bad row number gives the default view.
    PartEditorRowView v;
    if (row < 0 || row >= kPartEditorRows) return v;
    v.shown = row < PartStyleTrackCount(part);
    v.songTrack = SlotOf(part, row);
    v.muted = StsTrackMutes[static_cast<std::size_t>(row)] != 0;
    const int s = v.songTrack;
    const bool playback = PartByte(part, kStsPartType) == 1;
    // An unlinked row still shows its octave and transpose or harmony boxes, with the part's
    // harmonisation level in place of a track's. The fields that need a track, such as the key
    // window, keep their defaults.
    if (s < 0) {
        v.nameColour = kStsGreyName;
        v.source = " - - ";
        v.octaveVisible = v.shown;
        v.transHarmVisible = v.shown;
        v.transHarm = playback ? "0" : HarmText(PartByte(part, kStsPartHarmLevel));
        return v;
    }
    const std::uint8_t type = SongTrackType(s);
    v.nameColour = v.muted ? std::optional<std::uint32_t>(kStsGreyName) : SongTrackTypeColour(type);
    v.source = std::to_string(s + 1) + "-" + SongTrackKindWord(type);
    if (const std::string sound = SongTrackSoundName(s); !sound.empty()) v.source += "- " + sound;
    v.octaveVisible = v.shown && type != kStsDrums;
    v.transHarmVisible = v.octaveVisible;
    v.keyWindowVisible = v.octaveVisible;
    v.noteOn1Visible = v.shown && type == kStsBass;
    v.earlierVisible = v.shown && type >= kStsBass;
    v.transHarm = playback ? std::to_string(TrackWord(part, s, kStsTrackTranspose)) : HarmText(TrackByte(part, s, kStsTrackHarmLevel));
    const int octave = TrackWord(part, s, kStsTrackOctave);
    // The octave box runs from +2 down to -2, so octave 1 is entry 1 and octave -2 is entry 4;
    // TrackOctave turns an entry back with the same subtraction. An octave outside the range
    // selects nothing.
    v.octaveIndex = octave >= -2 && octave <= 2 ? 2 - octave : -1;
    v.quantizeIndex = EntryAtLeast(kStsQuantizeEntries, TrackWord(part, s, kStsTrackQuantize));
    const int shift = TrackWord(part, s, kStsTrackShift);
    v.shiftSign = SignOf(shift);
    v.shiftIndex = EntryAtLeast(kStsShiftEntries, std::abs(shift));
    v.endCutIndex = EntryAtLeast(kStsEndCutEntries, std::abs(int{TrackWord(part, s, kStsTrackEndCut)}));
    v.keyLow = std::to_string(TrackByte(part, s, kStsTrackKeyLow));
    v.keyHigh = std::to_string(TrackByte(part, s, kStsTrackKeyHigh));
    v.noteOn1 = TrackWord(part, s, kStsTrackRootOnOne) != 0;
    v.earlier = TrackWord(part, s, kStsTrackEarlierNotes) != 0;
    return v;
}

PartEditorPartView PartEditorPart(int part) {
    PartEditorPartView v;
    v.name = GetPartName(DestinationModel, static_cast<std::uint8_t>(std::clamp(part, 0, 255)));
    v.fadeShown = Listed(IntroParts, part) || Listed(EndingParts, part);
    // Parts numbered below the first ending use the fade-in word, the others the fade-out word.
    // Fade makes the same test, so the tick is read from the word it was written to; change both
    // together.
    const bool fadeIn = part < EndingParts[1];
    v.fadeText = fadeIn ? 121 : 122;
    v.fadeTicked = PartWord(part, fadeIn ? kStsFadeIn : kStsFadeOut) != 0;
    const bool neutral = PartByte(part, kStsPartType) == 0;
    v.heading = neutral ? "Harm." : "Transp.";
    v.transHarm0Visible = neutral;
    const int transpose = PartWord(part, kStsPartTranspose);
    v.transHarm0 = neutral ? HarmText(PartByte(part, kStsPartHarmLevel)) : SignedText(transpose);
    v.transHarm1 = SignedText(transpose);
    v.start = std::to_string(PartWord(part, kStsStartBar) + 1);
    v.length = std::to_string(PartByte(part, kStsLengthBars));
    v.typeIndex = neutral ? 0 : 1;
    v.preferenceIndex = PartPreference(part);
    v.trackCount = std::to_string(PartByte(part, kStsStyleTrackCount));
    const int shift = PartWord(part, kStsPartShift);
    v.shiftSign = SignOf(shift);
    v.shiftIndex = EntryAtLeast(kStsShiftEntries, std::abs(shift));
    v.endCutIndex = EntryAtLeast(kStsEndCutEntries, std::abs(int{PartWord(part, kStsPartEndCut)}));
    v.quantizeIndex = EntryAtLeast(kStsQuantizeEntries, std::abs(int{PartWord(part, kStsPartQuantize)}));
    return v;
}

// The height grows by 330 per row, and what stands below the track frame moves down with it. One
// row with trackTop 1000 gives a frame of 1020, exitTop 2140, chordTop 2185, controlTop 2035 and
// windowHeight 3080. The window reaches 940 below exitTop for any row count, so the constants
// depend on each other.
PartEditorGeometry PartEditorLayout(int maxTracks, int trackTop) {
    const int n = std::clamp(maxTracks, 1, kPartEditorRows);
    PartEditorGeometry g{};
    g.trackFrameHeight = 330 * n + 690;
    g.windowHeight = 330 * n + trackTop + 1750;
    g.exitTop = trackTop + g.trackFrameHeight + 120;
    g.chordTop = g.exitTop + 45;
    g.controlTop = g.exitTop - 105;
    return g;
}

// ---------------------------------------------------------------- popups

std::vector<MenuItem> SourcePopupEntries(int part, int row) {
    std::vector<MenuItem> entries;
    const std::string title = ProgramTexts[132].empty() ? std::string("Song track") : ProgramTexts[132];
    // Tags carry the answer for SourceChosen: -1 for the title and the line, which changes no
    // link, 0 to unlink the row, and s + 1 for song track s.
    entries.push_back(MenuItem{title, "-1", false, true, true});
    entries.push_back(MenuItem{"-", "-1", false, true, true});
    const int current = SlotOf(part, row);
    const int n = std::min<int>(GetNrOfActiveGmTracks(), kStsUsedSongTracks);
    for (int s = 0; s < n; ++s) {
        MenuItem item;
        const std::uint8_t type = SongTrackType(s);
        item.Caption = std::to_string(s + 1) + " - " + SongTrackKindWord(type);
        if (const std::string sound = SongTrackSoundName(s); !sound.empty()) item.Caption += " - " + sound;
        item.Tag = std::to_string(s + 1);
        item.Checked = s == current;
        // A track that already feeds a row of this part, this row included, is disabled.
        // SourceChosen copes with such a choice all the same.
        for (int r = 0; r < kPartEditorRows; ++r)
            if (SlotOf(part, r) == s) item.Enabled = false;
        entries.push_back(item);
    }
    entries.push_back(MenuItem{" - - ", "0", current < 0, true, true});
    return entries;
}

std::vector<MenuItem> TransHarmPopupEntries(int mode, bool forceTranspose) {
    std::vector<MenuItem> entries;
    // Tag 100 on the title and the line lies outside both 0 to 4 and -6 to 6, so PartTransHarm and
    // TrackTransHarm store nothing for it.
    if (!forceTranspose && mode == 0) {
        const std::string title = ProgramTexts[133].empty() ? std::string("Harmonisation") : ProgramTexts[133];
        const std::string all = ProgramTexts[134].empty() ? std::string("all notes") : ProgramTexts[134];
        entries.push_back(MenuItem{title, "100", false, true, true});
        entries.push_back(MenuItem{"-", "100", false, true, true});
        // What each level keeps of the notes, relative to C.
        entries.push_back(MenuItem{"H0 - " + all, "0", false, true, true});
        // These tone lists agree with StSHarmonicCorrection: at level 1, for example, C#, D#, F#
        // and G# each move up a semitone and so drop out.
        entries.push_back(MenuItem{"H1 - C D E F G A A# B", "1", false, true, true});
        entries.push_back(MenuItem{"H2 - C E G A A# B", "2", false, true, true});
        entries.push_back(MenuItem{"H3 - C E G A", "3", false, true, true});
        entries.push_back(MenuItem{"H4 - C E G", "4", false, true, true});
        return entries;
    }
    entries.push_back(MenuItem{"Transpose", "100", false, true, true});
    entries.push_back(MenuItem{"-", "100", false, true, true});
    for (int i = 0; i <= 12; ++i) {
        const std::string v = SignedText(6 - i);
        entries.push_back(MenuItem{v, v, false, true, true});
    }
    return entries;
}

// ---------------------------------------------------------------- opening and closing

void PartEditorModel::Open(bool playing) {
    // Mutes and solo outlast a reopening during play. Otherwise both are cleared together, since a
    // solo tick without its mutes would put the box and the rows at odds.
    if (!playing) {
        for (int r = 0; r < kPartEditorRows; ++r) StsTrackMutes[static_cast<std::size_t>(r)] = kFalse;
        soloTicked = false;
    }
    const int p = CurrentPart();
    if (p >= 0 && StsSoloTrack >= PartByte(p, kStsStyleTrackCount)) StsSoloTrack = 0;
    StsPlayInC = kFalse;
}

void PartEditorModel::Close() { StsPlayInC = kFalse; }

// ---------------------------------------------------------------- part area

PartEditorEffects PartEditorModel::Preference(int entry) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    PartEditorEffects e;
    // The flags update, configuration and redrawRows follow a real change only, while newMidifile
    // and focus are returned even for the entry already stored.
    if (entry >= 0 && entry < kStsConfigurationCount && entry != PartByte(p, kStsPreference)) {
        SetPartByte(p, kStsPreference, static_cast<std::uint8_t>(entry));
        e.update = e.configuration = e.redrawRows = true;
    }
    e.newMidifile = e.focus = true;
    return e;
}

// Typed text is limited to the rows available, and the box gets back the count stored in the end.
// With 5 stored and a limit of 8, 12 stores 8, while 0 or unusable text stores nothing and puts 5
// back. Typing the stored number returns early without focus or redraw.
PartEditorEffects PartEditorModel::TrackCount(const std::string& typed) {
    const int p = CurrentPart();
    if (p < 0) return {};
    PartEditorEffects e;
    const int stored = PartByte(p, kStsStyleTrackCount);
    const std::optional<std::int16_t> typedNumber = StsTypedNumber(typed);
    if (typedNumber && *typedNumber == stored) {
        e.box = std::to_string(stored);
        return e;
    }
    if (typedNumber) {
        const int most = std::min<int>(StsWindow.mMaxStsTracks, kPartEditorRows);
        const int n = std::min<int>(*typedNumber, most);
        if (n >= 1 && n != stored) {
            SetPartByte(p, kStsStyleTrackCount, static_cast<std::uint8_t>(n));
            e.update = e.configuration = true;
        }
    }
    const int count = PartByte(p, kStsStyleTrackCount);
    e.box = std::to_string(count);
    e.focus = e.redrawRows = true;
    if (StsSoloTrack >= count) StsSoloTrack = 0;
    return e;
}

PartEditorEffects PartEditorModel::PartQuantize(int entry) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    const std::optional<std::int16_t> ticks = TicksOf(kStsQuantizeEntries, entry);
    // An entry equal to the part's value stops here, so quantize values set for single rows
    // survive; a different one replaces them all.
    if (!ticks || *ticks == PartWord(p, kStsPartQuantize)) return FocusOnly();
    SetPartWord(p, kStsPartQuantize, *ticks);
    SetAllTrackWords(p, kStsTrackQuantize, *ticks);
    PartEditorEffects e = FocusOnly();
    e.redrawRows = e.update = e.configuration = true;
    return e;
}

PartEditorEffects PartEditorModel::PartEndCut(int entry) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    const std::optional<std::int16_t> ticks = TicksOf(kStsEndCutEntries, entry);
    if (!ticks) return {};   // no entry selected
    PartEditorEffects e = FocusOnly();
    if (*ticks != PartWord(p, kStsPartEndCut)) {
        SetPartWord(p, kStsPartEndCut, *ticks);
        SetAllTrackWords(p, kStsTrackEndCut, *ticks);
        e.redrawRows = e.update = true;
    }
    return e;
}

PartEditorEffects PartEditorModel::PartShift(int entry, SignBox shown) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    const std::optional<std::int16_t> m = TicksOf(kStsShiftEntries, entry);
    // The amount is compared with the signed word, so with -48 stored an entry of 48 still goes on
    // and is stored with the sign of the box shown. A blank box counts as plus.
    if (!m || *m == PartWord(p, kStsPartShift)) return FocusOnly();
    const auto shift = static_cast<std::int16_t>(shown == SignBox::Minus ? -*m : *m);
    SetPartWord(p, kStsPartShift, shift);
    SetAllTrackWords(p, kStsTrackShift, shift);
    PartEditorEffects e = FocusOnly();
    e.signBox = shift == 0 ? SignBox::Blank : shown == SignBox::Minus ? SignBox::Minus : SignBox::Plus;
    e.redrawRows = e.update = true;
    return e;
}

PartEditorEffects PartEditorModel::PartShiftSign(SignBox chosen) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    const int stored = PartWord(p, kStsPartShift);
    // Plus has nothing to turn unless the stored shift is negative. Minus goes on: 48 becomes -48,
    // and -48 is written again, also over the shifts of single rows.
    if (chosen == SignBox::Blank || (chosen == SignBox::Plus && stored >= 0)) return FocusOnly();
    const int magnitude = std::abs(stored);
    const auto shift = static_cast<std::int16_t>(chosen == SignBox::Minus ? -magnitude : magnitude);
    SetPartWord(p, kStsPartShift, shift);
    SetAllTrackWords(p, kStsTrackShift, shift);
    PartEditorEffects e = FocusOnly();
    e.redrawRows = e.update = true;
    return e;
}

PartEditorEffects PartEditorModel::Fade(bool ticked) {
    const int p = CurrentPart();
    if (p < 0) return {};
    SetPartWord(p, p < EndingParts[1] ? kStsFadeIn : kStsFadeOut, Flag(ticked));
    PartEditorEffects e = FocusOnly();
    e.update = true;
    return e;
}

PartEditorEffects PartEditorModel::PartTypeChanged() {
    const int p = CurrentPart();
    if (mLockEvents || p < 0) return {};
    // Rows show the transpose or the level depending on the part type, and both are reset here, to
    // 0 and 4. The type byte itself is not written here, and the part's own transpose and level
    // stay.
    SetAllTrackWords(p, kStsTrackTranspose, 0);
    SetAllTrackBytes(p, kStsTrackHarmLevel, 4);
    PartEditorEffects e = FocusOnly();
    // The part is extracted again, so that it plays with the values the rows now show.
    e.redrawRows = e.update = true;
    return e;
}

PartEditorEffects PartEditorModel::PartTransHarm(int index, int result) {
    const int p = CurrentPart();
    if (mLockEvents || p < 0 || result >= kTransHarmNoChoice) return {};
    const bool playback = PartByte(p, kStsPartType) == 1;
    // Box 1 holds the transpose for both part types; box 0 does so for playback parts alone. A
    // transpose goes into the part's word and sets the track words to 0, whereas a level is copied
    // to all tracks, whose rows show it.
    if (index == 1 || playback) {
        if (result < -6 || result > 6) return {};
        SetPartWord(p, kStsPartTranspose, static_cast<std::int16_t>(result));
        SetAllTrackWords(p, kStsTrackTranspose, 0);
    } else {
        if (result < 0 || result > 4) return {};
        SetPartByte(p, kStsPartHarmLevel, static_cast<std::uint8_t>(result));
        SetAllTrackBytes(p, kStsTrackHarmLevel, static_cast<std::uint8_t>(result));
    }
    PartEditorEffects e;
    e.redrawRows = e.update = true;
    return e;
}

PartEditorEffects PartEditorModel::AutoConfig(bool ticked) {
    if (mLockEvents) return {};
    StsWindow.mAutoConfig = ticked;
    return {};
}

// ---------------------------------------------------------------- track rows

PartEditorEffects PartEditorModel::TrackEndCut(int row, int entry) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (TrackLocked() || s < 0) return {};
    const std::optional<std::int16_t> ticks = TicksOf(kStsEndCutEntries, entry);
    PartEditorEffects e = FocusOnly();
    // Only this track's setting is changed; the part's word stays and may differ from it until the
    // part box is used again.
    if (ticks && *ticks != TrackWord(p, s, kStsTrackEndCut)) {
        SetTrackWord(p, s, kStsTrackEndCut, *ticks);
        e.update = e.selArea = e.redrawRows = true;
    }
    return e;
}

PartEditorEffects PartEditorModel::TrackOctave(int row, int entry) {
    const int p = CurrentPart();
    if (TrackLocked() || p < 0) return {};
    const int s = SlotOf(p, row);
    PartEditorEffects e = FocusOnly();
    if (s < 0 || entry < 0 || entry >= static_cast<int>(kStsOctaveEntries.size())) return e;
    const auto octave = static_cast<std::int16_t>(2 - entry);
    if (octave != TrackWord(p, s, kStsTrackOctave)) {
        SetTrackWord(p, s, kStsTrackOctave, octave);
        e.update = e.redrawRows = true;
    }
    return e;
}

PartEditorEffects PartEditorModel::TrackQuantize(int row, int entry) {
    const int p = CurrentPart();
    if (TrackLocked() || p < 0) return {};
    const int s = SlotOf(p, row);
    const std::optional<std::int16_t> ticks = TicksOf(kStsQuantizeEntries, entry);
    PartEditorEffects e = FocusOnly();
    if (s < 0 || !ticks) return e;
    if (*ticks != TrackWord(p, s, kStsTrackQuantize)) {
        SetTrackWord(p, s, kStsTrackQuantize, *ticks);
        e.update = e.redrawRows = true;
    }
    return e;
}

PartEditorEffects PartEditorModel::TrackShift(int row, int entry, SignBox shown) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (TrackLocked() || s < 0) return {};
    const std::optional<std::int16_t> m = TicksOf(kStsShiftEntries, entry);
    if (!m) return FocusOnly();
    PartEditorEffects e = FocusOnly();
    const int stored = TrackWord(p, s, kStsTrackShift);
    // With -48 stored, an entry of 24 gives -24 even if the box shows Plus; with 0 stored and
    // Minus shown it gives -24 too.
    if (*m != stored) {
        // The new amount keeps the direction stored; a zero shift takes the one its box shows.
        const bool earlier = stored < 0 || (stored == 0 && shown == SignBox::Minus);
        SetTrackWord(p, s, kStsTrackShift, static_cast<std::int16_t>(earlier ? -*m : *m));
        e.update = e.selArea = e.redrawRows = true;
    }
    e.signBox = SignOf(TrackWord(p, s, kStsTrackShift));
    return e;
}

PartEditorEffects PartEditorModel::TrackShiftSign(int row, SignBox chosen) {
    const int p = CurrentPart();
    if (TrackLocked() || p < 0) return {};
    const int s = SlotOf(p, row);
    PartEditorEffects e = FocusOnly();
    if (s < 0 || chosen == SignBox::Blank) return e;
    const int stored = TrackWord(p, s, kStsTrackShift);
    if (chosen == SignBox::Plus && stored >= 0) return e;
    const int magnitude = std::abs(stored);
    const auto shift = static_cast<std::int16_t>(chosen == SignBox::Minus ? -magnitude : magnitude);
    // Minus on a shift of 0 or one already negative changes nothing, so no update is asked for;
    // PartShiftSign has no such test.
    if (shift != stored) {
        SetTrackWord(p, s, kStsTrackShift, shift);
        e.update = e.selArea = e.redrawRows = true;
    }
    return e;
}

PartEditorEffects PartEditorModel::KeyLow(int row, const std::string& typed) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (s < 0) return {};
    PartEditorEffects e = FocusOnly();
    if (const std::optional<std::int16_t> n = StsTypedNumber(typed)) {
        // The sign is dropped and the low key held to 108, which leaves KeyHigh room to stay 12
        // above it, at 120, within 127. With a high key of 60, a typed 55 becomes 48; a high key
        // below 12 gives 0.
        int v = std::min(std::abs(int{*n}), 108);
        // The window stays at least an octave wide.
        v = std::max(std::min(v, TrackByte(p, s, kStsTrackKeyHigh) - 12), 0);
        if (v != TrackByte(p, s, kStsTrackKeyLow)) {
            SetTrackByte(p, s, kStsTrackKeyLow, static_cast<std::uint8_t>(v));
            e.update = e.redrawRows = true;
        }
    }
    // Set from the store in any case, so text that is refused or limited is replaced by the value
    // in force.
    e.box = std::to_string(TrackByte(p, s, kStsTrackKeyLow));
    return e;
}

PartEditorEffects PartEditorModel::KeyHigh(int row, const std::string& typed) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (s < 0) return {};
    PartEditorEffects e = FocusOnly();
    if (const std::optional<std::int16_t> n = StsTypedNumber(typed)) {
        int v = std::min(std::abs(int{*n}), 127);
        // The key being typed gives way, not the other end: with a low key of 48, a typed 50
        // becomes 60.
        v = std::min(std::max(v, TrackByte(p, s, kStsTrackKeyLow) + 12), 127);
        if (v != TrackByte(p, s, kStsTrackKeyHigh)) {
            SetTrackByte(p, s, kStsTrackKeyHigh, static_cast<std::uint8_t>(v));
            e.update = e.redrawRows = true;
        }
    }
    e.box = std::to_string(TrackByte(p, s, kStsTrackKeyHigh));
    return e;
}

PartEditorEffects PartEditorModel::NoteOn1(int row, bool ticked) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (s < 0 || (TrackWord(p, s, kStsTrackRootOnOne) != 0) == ticked) return {};
    SetTrackWord(p, s, kStsTrackRootOnOne, Flag(ticked));
    PartEditorEffects e;
    e.update = e.redrawRows = true;
    return e;
}

PartEditorEffects PartEditorModel::EarlierNotes(int row, bool ticked) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (s < 0 || (TrackWord(p, s, kStsTrackEarlierNotes) != 0) == ticked) return {};
    SetTrackWord(p, s, kStsTrackEarlierNotes, Flag(ticked));
    PartEditorEffects e;
    e.update = e.redrawRows = true;
    return e;
}

PartEditorEffects PartEditorModel::TrackTransHarm(int row, int result) {
    const int p = CurrentPart();
    const int s = SlotOf(p, row);
    if (s < 0 || result >= kTransHarmNoChoice) return {};
    // The part type decides which setting a number means: 2 is a transpose of +2 for a playback
    // part and level H2 otherwise. The ranges are tested apart, so 5 is refused as a level but
    // taken as a transpose.
    if (PartByte(p, kStsPartType) == 1) {
        if (result < -6 || result > 6) return {};
        SetTrackWord(p, s, kStsTrackTranspose, static_cast<std::int16_t>(result));
    } else {
        if (result < 0 || result > 4) return {};
        SetTrackByte(p, s, kStsTrackHarmLevel, static_cast<std::uint8_t>(result));
    }
    PartEditorEffects e;
    e.update = e.redrawRows = true;
    return e;
}

PartEditorEffects PartEditorModel::SourceChosen(int row, int result) {
    const int p = CurrentPart();
    if (p < 0 || row < 0 || row >= kPartEditorRows) return {};
    PartEditorEffects e;
    e.newMidifile = e.selArea = true;
    if (result < 0 || result > kStsUsedSongTracks) return e;
    auto& slots = StsTrackSlots[static_cast<std::size_t>(p)];
    const int before = SlotOf(p, row);
    // The link is kept twice: the slot names the song track and the track's word names the row,
    // and both sides must change together. The old track is released first, so choosing the same
    // track again ends with its word set to the row.
    if (before >= 0) SetTrackWord(p, before, kStsTrackStyleTrack, -1);
    if (result == 0) {
        slots[static_cast<std::size_t>(row)] = -1;
    } else {
        const int s = result - 1;
        // A song track feeds one row at most: a row it fed before loses it.
        for (auto& slot : slots)
            if (slot == s) slot = -1;
        // If track 3 fed row 0 and is chosen for row 2, row 0 gets -1, row 2 gets 3 and the word
        // of track 3 changes to 2.
        slots[static_cast<std::size_t>(row)] = static_cast<std::int16_t>(s);
        SetTrackWord(p, s, kStsTrackStyleTrack, static_cast<std::int16_t>(row));
    }
    e.redrawRows = true;
    return e;
}

// ---------------------------------------------------------------- playing

PartEditorEffects PartEditorModel::PlayInC(bool ticked) {
    StsPlayInC = Flag(ticked);
    PartEditorEffects e = FocusOnly();
    e.newMidifile = true;
    return e;
}

PartEditorEffects PartEditorModel::Velocity(const std::string& typed) {
    PartEditorEffects e;
    const std::optional<std::int16_t> n = StsTypedNumber(typed);
    const int v = n ? std::clamp<int>(*n, 0, 127) : StsPlayVelocity;
    e.box = std::to_string(v);
    if (v == StsPlayVelocity) return e;
    StsPlayVelocity = static_cast<std::uint8_t>(v);
    // A new file is asked for just while StsPlayInC is on; otherwise the value is merely stored.
    if (StsPlayInC != 0) e.newMidifile = e.focus = true;
    return e;
}

// Ticking saves the mutes and leaves just the solo row open; unticking brings the saved ones back.
// Ticks must alternate: a second tick in a row would save the solo pattern over the earlier mutes,
// and an untick needs a tick before it.
PartEditorEffects PartEditorModel::Solo(bool ticked) {
    soloTicked = ticked;
    for (int r = 0; r < kPartEditorRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        if (ticked) {
            mSavedMutes[k] = StsTrackMutes[k];
            StsTrackMutes[k] = Flag(r != StsSoloTrack);
        } else {
            StsTrackMutes[k] = mSavedMutes[k];
        }
    }
    PartEditorEffects e = FocusOnly();
    e.redrawRows = e.newMidifile = true;
    return e;
}

PartEditorEffects PartEditorModel::MuteClick(int row) {
    if (row < 0 || row >= kPartEditorRows) return {};
    if (soloTicked) {
        // While solo is on, a click moves the solo to that row instead of toggling its mute.
        // mSavedMutes is not touched, so Solo(false) still restores the mutes from before the
        // solo.
        if (row != StsSoloTrack) {
            for (int r = 0; r < kPartEditorRows; ++r) StsTrackMutes[static_cast<std::size_t>(r)] = Flag(r != row);
            StsSoloTrack = static_cast<std::uint8_t>(row);
        }
    } else {
        auto& mute = StsTrackMutes[static_cast<std::size_t>(row)];
        mute = Flag(mute == 0);
    }
    PartEditorEffects e;
    e.redrawRows = e.newMidifile = true;
    return e;
}

}  // namespace qv
