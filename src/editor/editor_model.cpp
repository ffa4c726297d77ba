/*
 * Holds the selection of a style grid as sets of frame and label indices and turns it into changes
 * of the shared style tables. An index is decoded through the current shape into a part, chord
 * group and slot, and the drop and clear methods then work on headers, events, edit-track records
 * and, for model 33, channel records. At track level the marks are mirrored into the records'
 * Selected flags, which MoveSelectedTracksToChannel reads instead of the marks. The tables are
 * global, so a change made here is seen by whatever else uses them.
 */
#include "editor/editor_model.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/part_names.h"
#include "common/text_helpers.h"
#include "convert/track_names.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/part_reshape.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Clamps instead of wrapping: -1 becomes 0 and 300 becomes 255. An index that is out of range
// therefore turns into a valid looking one, so range checks have to come before the conversion.
std::uint8_t U8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The three model ranges do not overlap, and models 33, 37 and 38 lie outside them, so those are
// tested by number where they differ.
bool IsRoland(std::uint8_t model) { return model >= 6 && model <= 10; }
bool IsTechnics(std::uint8_t model) { return model <= 5; }
bool IsKorg(std::uint8_t model) { return model >= 11 && model <= 13; }

TrackHeader* HeaderAt(int part, int slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

// Zero stands both for a slot outside the header table and for a track without a length.
// BarsForTarget relies on that to move on to its next candidate.
int Bars(int part, int slot) {
    const TrackHeader* h = HeaderAt(part, slot);
    return h != nullptr ? h->LengthBars : 0;
}

// Assigns the record as a whole, so Selected and DestChannel travel with the rest. If either
// address lies outside the table nothing is copied.
void CopyRecord(int fromPart, int fromSlot, int toPart, int toSlot) {
    if (EditTrackTable.Contains(fromPart, fromSlot) && EditTrackTable.Contains(toPart, toSlot))
        EditTrackTable(toPart, toSlot) = EditTrackTable(fromPart, fromSlot);
}

// The composer row text of a Technics track: 8 characters from 24 + 8 x track.
void CopyComposerTrackText(int fromPart, int fromTrack, int toPart, int toTrack) {
    // Track 2, for example, occupies characters 40 to 47 of its part's text.
    const std::string text = ReadParaTableText(U8(fromPart), 24 + 8 * fromTrack, 8);
    WriteParaTableText(text, U8(toPart), 24 + 8 * toTrack, 8);
}

}  // namespace

// Without a channel record or an edit-track slot the call changes nothing and still returns true,
// so the result does not tell whether data was copied. SourceChannel is not carried over, which is
// why TickEditPart reads it from the channel record itself.
bool TransferCasmToEditTrack(std::uint8_t part, std::uint8_t slot) {
    const CasmRecord* c = CasmRecordAt(part, slot);
    if (c == nullptr || !EditTrackTable.Contains(part, slot)) return true;
    EditTrackRecord& r = EditTrackTable(part, slot);
    r.RootKey = c->SourceRoot;
    r.SourceChord = c->SourceChord;
    r.LoLimit = c->NoteLowLimit;
    r.HiLimit = c->NoteHighLimit;
    r.Ntt = c->NTT;
    r.Ntr = c->NTR;
    r.Rtr = c->RTR;
    r.KeyMute = c->KeyMute;
    r.ChordMuteHigh = c->ChordMuteHigh;
    r.ChordMuteLow = c->ChordMuteLow;
    r.DestChannel = c->DestChannel;
    r.CasmExtra1 = c->CtabByte18;
    r.Turn = c->Flag;
    r.AccMode = c->CtabByte34;
    return true;
}

// Level 1 numbers labels over all parts of the bank, one per chord group. Level 2 numbers only the
// columns on show, so the same index means another part once partOffset changes.
int StyleEditorModel::LabelCount() const {
    return shape_.level == 1 ? shape_.partCount * shape_.chordGroups : shape_.shownParts * shape_.LabelsPerColumn();
}

bool StyleEditorModel::LabelExists(int index) const {
    if (index < 0 || index >= LabelCount()) return false;
    if (shape_.level == 1) return true;
    const PatternAddress a = DecodePattern(shape_, index);
    // A column can have more rows than the style has usable slots, and the last columns can run
    // past the last part. Both kinds of index are below LabelCount and still have no label.
    if (a.slot >= shape_.UsableSlots()) return false;
    return a.partInBank < shape_.partCount;
}

bool StyleEditorModel::LabelHasData(int index) const {
    if (!LabelExists(index)) return false;
    const PatternAddress a = DecodePattern(shape_, index);
    if (shape_.level == 1) return ChordGroupHasData(StyleEvents, U8(a.chordGroup), U8(a.stylePart));
    return !TrackIsEmpty(StyleEvents, U8(a.stylePart), U8(a.slot));
}

bool StyleEditorModel::FrameHasData(int frame) const {
    // Level 1 frames count from the start of the bank, level 2 frames from the first column on
    // show, hence the offset.
    const int part = shape_.level == 1 ? frame : frame + shape_.partOffset;
    if (part < 0 || part >= shape_.partCount) return false;
    const int stylePart = shape_.StylePart(part);
    for (int s = 0; s < shape_.UsableSlots(); ++s)
        if (!TrackIsEmpty(StyleEvents, U8(stylePart), U8(s))) return true;
    return false;
}

bool StyleEditorModel::IsSelected(GridKind kind, int index) const {
    return kind == GridKind::Frame ? frames_.count(index) != 0 : labels_.count(index) != 0;
}

// Changes the set only. It checks no range and leaves the records' Selected flags alone, so track
// level callers have to update those themselves.
void StyleEditorModel::Mark(GridKind kind, int index, bool on) {
    std::set<int>& set = kind == GridKind::Frame ? frames_ : labels_;
    if (on) set.insert(index);
    else set.erase(index);
}

int StyleEditorModel::ChannelOf(int labelIndex) const {
    const PatternAddress a = DecodePattern(shape_, labelIndex);
    const int part = a.stylePart;
    // Zero is also a possible channel value, so callers cannot tell a missing record from channel
    // 0.
    if (!EditTrackTable.Contains(part, a.slot)) return 0;
    return EditTrackTable(part, a.slot).DestChannel;
}

// Extends a click to related rows of the same column. For model 33 related means the same
// destination channel, for other models the same track in each chord group. Rows without data are
// passed over.
void StyleEditorModel::SelectLinked(int index, bool select) {
    const int b = shape_.LabelsPerColumn();
    const int column = index / b;
    if (shape_.model == 33) {
        if (!LabelHasData(index)) return;
        const int channel = ChannelOf(index);
        for (int i = 0; i < 16; ++i) {
            const int k = column * b + i;
            if (!LabelHasData(k)) continue;
            // Rows on another channel are unmarked even while selecting, so the column ends with
            // one channel marked. With select false, each row that holds data loses its mark.
            Mark(GridKind::Label, k, select && ChannelOf(k) == channel);
        }
        return;
    }
    int groups = shape_.chordGroups;
    if (IsKorg(shape_.model) && currentPart > 3) groups = std::min(groups, 2);
    for (int g = 0; g < groups; ++g) {
        // With 36 rows per column and 6 tracks per chord group, index 45 is track 3 of column 1,
        // and the linked labels are 39, 45, 51 and so on in steps of 6.
        const int k = column * b + g * shape_.tracksPerChord + index % shape_.tracksPerChord;
        if (LabelHasData(k)) Mark(GridKind::Label, k, select);
    }
}

// Works as a toggle: a control that is already marked is unmarked and the other marks stay, apart
// from linked rows. Marking a new one first removes the marks that may not stand beside it.
bool StyleEditorModel::SelectControl(GridKind kind, int index, bool select) {
    if (kind == GridKind::Label ? !LabelExists(index) : (index < 0 || index >= FrameCount())) return false;
    if (shape_.level == 2 && kind == GridKind::Frame) return false;   // the track level marks labels only
    const bool wasSelected = IsSelected(kind, index);
    if (wasSelected) select = false;
    if (select) kind_ = kind;
    if (!wasSelected) {
        if (shape_.level == 1) {
            // Level 1 never mixes frames and labels. With Shift the marks of the same kind stay
            // and the other kind is emptied; without Shift both sets are emptied.
            if (kind != kind_ || !shiftDown) {
                frames_.clear();
                labels_.clear();
            } else if (kind_ == GridKind::Frame) {
                labels_.clear();
            } else {
                frames_.clear();
            }
        } else {
            // At track level Shift only adds within one destination channel. Marks on other
            // channels are dropped, so a selection does not span two channels.
            const int channel = ChannelOf(index);
            for (auto it = labels_.begin(); it != labels_.end();) {
                // Erasing invalidates the iterator, so the loop continues from the one that erase
                // returns.
                if (!shiftDown || ChannelOf(*it) != channel) it = labels_.erase(it);
                else ++it;
            }
        }
    }
    // The linked rows come first and the clicked label is set afterwards. SelectLinked skips empty
    // rows and rows outside the linked chord groups, so the clicked label needs its own call to
    // end in the requested state.
    if (shape_.level == 2 && linkPatterns) SelectLinked(index, select);
    Mark(kind, index, select);
    if (shape_.level == 2) {
        // The ticks have to go first: SyncSelectedFlags leaves parts of other groups untouched and
        // would keep their Selected flags.
        DropOtherTicks();
        SyncSelectedFlags();
    }
    return select;
}

void StyleEditorModel::DeselectAll() {
    frames_.clear();
    labels_.clear();
    if (shape_.level == 2) {
        DropOtherTicks();
        SyncSelectedFlags();
    }
}

void StyleEditorModel::DropOtherTicks() {
    // A new mark unticks the Edit boxes of the parts outside the shown group, and their
    // tracks leave the selection with them.
    for (int part : otherTicks_) {
        const int stylePart = shape_.StylePart(part);
        // Goes through the slots of the record table instead of the grid's rows, because
        // TickEditPart can also set slot r + 8 for models 37 and 38.
        for (int j = 0; j < EditTrackTable.SlotCount(); ++j)
            if (EditTrackTable.Contains(stylePart, j)) EditTrackTable(stylePart, j).Selected = false;
    }
    otherTicks_.clear();
}

bool StyleEditorModel::RowTakesPart(int row) const {
    if (shape_.model == 33) return row < 16;
    // Twelve rows are two chord groups of six tracks. Model 13 has no such limit here, and
    // ClearTracks makes the same exception.
    if ((shape_.model == 11 || shape_.model == 12) && currentPart >= 4) return row % 36 < 12;
    return true;
}

// Finds a source column among the marked labels, then carries its rows over to the ticked part.
// Model 33 matches rows by channel, since the same channel may sit on different rows in different
// parts; other models match by row number.
StyleEditorModel::EditTick StyleEditorModel::TickEditPart(int part, bool on, const std::function<bool(int channel)>& sameRows) {
    if (shape_.level != 2 || part < 0 || part >= shape_.partCount) return EditTick::Refused;
    const int b = shape_.LabelsPerColumn();
    const int stylePart = shape_.StylePart(part);
    const int column = part - shape_.partOffset;
    // The column is negative for parts before the first one on show, so both bounds are needed as
    // well as the group test.
    const bool shown = SameGroup(groups_, part, shape_.partOffset) && column >= 0 && column < shape_.shownParts;
    if (!on) {
        for (int r = 0; r < b; ++r) {
            // Unticking clears the flag in the record and, for a part on show, the mark too, so
            // that marks and flags stay in step.
            if (EditTrackTable.Contains(stylePart, r)) EditTrackTable(stylePart, r).Selected = false;
            if (shown) Mark(GridKind::Label, column * b + r, false);
        }
        otherTicks_.erase(part);
        return EditTick::Done;
    }
    int channel = 0;
    if (!IsAnythingSelected(&channel)) return EditTick::Refused;
    const bool sff = shape_.model == 33;
    // Without a sameRows callback this check is skipped and the tick goes on.
    if (sff && !linkPatterns && sameRows && !sameRows(channel)) return EditTick::Refused;
    // The first column that holds a selected label is the source.
    int c = -1;
    // The set is sorted, so the first match lies in the leftmost column with a usable mark.
    for (int i : labels_)
        if (LabelExists(i) && RowTakesPart(i % b)) {
            c = i / b;
            break;
        }
    // Ticking the source part itself counts as done, because its rows are already selected.
    if (c < 0 || c == column) return EditTick::Done;
    const int sourcePart = shape_.StylePart(c + shape_.partOffset);
    // SFF: the destination channel of the first selected row and the source channels of
    // the selected rows that play on it (at most five).
    int dest = -1;
    std::vector<int> sources;
    if (sff) {
        for (int r = 0; r < 16; ++r) {
            if (labels_.count(c * b + r) == 0 || !EditTrackTable.Contains(sourcePart, r)) continue;
            // The first selected row fixes the channel. With rows on channels 9, 10 and 9, only
            // the first and third add their source channels.
            if (dest < 0) dest = EditTrackTable(sourcePart, r).DestChannel;
            if (EditTrackTable(sourcePart, r).DestChannel != dest || sources.size() >= 5) continue;
            if (const CasmRecord* casm = CasmRecordAt(sourcePart, r)) sources.push_back(casm->SourceChannel);
        }
    }
    const auto sourceListed = [&](int r) {
        const CasmRecord* casm = CasmRecordAt(stylePart, r);
        return casm != nullptr && std::find(sources.begin(), sources.end(), casm->SourceChannel) != sources.end();
    };
    for (int r = 0; r < b; ++r) {
        if (!RowTakesPart(r) || !EditTrackTable.Contains(stylePart, r)) continue;
        EditTrackRecord& rec = EditTrackTable(stylePart, r);
        if (sff) {
            if (shown) {
                // A part on show only takes rows that play on the source's channel and hold
                // events, as an empty row has no enabled label to mark.
                if (rec.DestChannel != dest || TrackIsEmpty(StyleEvents, U8(stylePart), U8(r))) {
                    rec.Selected = false;
                } else if (linkPatterns || sourceListed(r)) {
                    Mark(GridKind::Label, column * b + r, true);
                    rec.Selected = true;
                }
            } else {
                // A part of another group has no labels on the grid, so the flag in the record is
                // the only trace of its selection.
                rec.Selected = linkPatterns ? rec.DestChannel == dest : sourceListed(r);
            }
            continue;
        }
        const int s = c * b + r;
        if (!LabelExists(s)) continue;   // a row the grid never shows leaves the flag alone
        const bool sourceOn = labels_.count(s) != 0;
        // The source state is copied both ways: a row that is unmarked in the source column is
        // also unmarked here.
        if (shown) Mark(GridKind::Label, column * b + r, sourceOn);
        rec.Selected = sourceOn;
        // Kawai parts of another group: the second row of eight tracks follows the first.
        if (!shown && (shape_.model == 37 || shape_.model == 38) && EditTrackTable.Contains(stylePart, r + 8))
            EditTrackTable(stylePart, r + 8).Selected = sourceOn;
    }
    // Remembered so that the next mark made on the grid can clear these flags again through
    // DropOtherTicks.
    if (!shown) otherTicks_.insert(part);
    return EditTick::Done;
}

// At level 2 a mark counts only if its track holds events, while at level 1 any mark is enough.
// The channel is written for model 33 only and otherwise keeps the caller's value, so it should be
// initialised before the call.
bool StyleEditorModel::IsAnythingSelected(int* channel) const {
    bool any = false;
    for (int i : labels_) {
        if (!LabelExists(i) || !LabelHasData(i)) continue;
        any = true;
        if (channel != nullptr && shape_.model == 33) *channel = ChannelOf(i);
    }
    return shape_.level == 2 ? any : !labels_.empty() || !frames_.empty();
}

// Joins two sources: columns with a mark, moved by partOffset to a part number, and the parts
// ticked outside the shown group. Marked labels count even when their track is empty.
std::vector<bool> StyleEditorModel::EditPartTicks() const {
    std::vector<bool> ticks(static_cast<std::size_t>(shape_.partCount), false);
    if (shape_.level != 2) return ticks;
    const int b = shape_.LabelsPerColumn();
    for (int i : labels_) {
        const int part = i / b + shape_.partOffset;
        if (part >= 0 && part < shape_.partCount) ticks[static_cast<std::size_t>(part)] = true;
    }
    for (int part : otherTicks_)
        if (part >= 0 && part < shape_.partCount) ticks[static_cast<std::size_t>(part)] = true;
    return ticks;
}

void StyleEditorModel::SyncSelectedFlags() {
    const int b = shape_.LabelsPerColumn();
    for (int p = 0; p < shape_.partCount; ++p) {
        const int column = p - shape_.partOffset;
        const bool shown = SameGroup(groups_, p, shape_.partOffset) && column >= 0 && column < shape_.shownParts;
        const int stylePart = shape_.StylePart(p);
        for (int j = 0; j < b; ++j) {
            if (!EditTrackTable.Contains(stylePart, j)) continue;
            if (!shown) {
                // Parts of the shown group without a visible column lose their flags. Parts of
                // other groups keep theirs, since those were set by TickEditPart and have no marks
                // to compare with.
                if (SameGroup(groups_, p, shape_.partOffset)) EditTrackTable(stylePart, j).Selected = false;
                continue;
            }
            const int label = column * b + j;
            if (!LabelExists(label)) continue;
            EditTrackTable(stylePart, j).Selected = labels_.count(label) != 0;
        }
    }
}

// Picks the length a dropped track must have: the target's own, else that of the first track with
// a length in the same chord group, else the source's. With a stride of 6, chord group 2 is
// searched over slots 12 to 17.
int StyleEditorModel::BarsForTarget(int part, int chordGroup, int slot, int sourcePart, int sourceSlot) const {
    const int bars = Bars(part, slot);
    if (bars != 0) return bars;
    const int t = shape_.TrackStride();
    for (int s = chordGroup * t; s < chordGroup * t + t; ++s)
        if (Bars(part, s) != 0) return Bars(part, s);
    return Bars(sourcePart, sourceSlot);
}

// A track of 2 bars that needs 4 is repeated, one of 4 that needs 2 is cut at the end, and equal
// lengths leave it untouched.
void StyleEditorModel::FitTrack(int part, int slot, int have, int want) {
    if (have < want) RepeatPartToLength(U8(part), U8(have), U8(want), slot);
    else if (have > want) TrimPartEnd(U8(part), U8(have), U8(want), slot);
}

// The copy functions are addressed in different ways. Models 6 to 10 take flat slots, model 33
// takes chord group 0 with a flat slot, and the rest take chord group and track separately. For
// model 33 the target slot comes from slotT, not from gT and tT.
void StyleEditorModel::CopyOneTrack(int pS, int gS, int tS, int pT, int gT, int tT, int slotT) {
    const int tpc = shape_.model == 33 ? 24 : shape_.tracksPerChord;
    if (IsRoland(shape_.model)) CopyRolandTrack(U8(pS), U8(gS * tpc + tS), U8(pT), U8(gT * tpc + tT));
    else if (shape_.model == 33) CopyStyleTrack(U8(pS), 0, U8(gS * tpc + tS), U8(pT), 0, U8(slotT));
    else CopyStyleTrack(U8(pS), U8(gS), U8(tS), U8(pT), U8(gT), U8(tT));
}

// Every refusal, including a cancelled question, returns before the first change to the style, so
// false means nothing was altered.
bool StyleEditorModel::DropPattern(int source, int sourceOffset, int target, EditAction action,
                                   const std::function<LinkAnswer(bool copy)>& ask) {
    if (action == EditAction::Delete) return false;
    // The same index under another part offset is a different part, as the grid may have switched
    // groups during the drag, so only equal index and offset together mean a drop on itself.
    if (source == target && sourceOffset == shape_.partOffset) return false;
    if (!LabelExists(target) || source < 0) return false;
    const bool copy = action == EditAction::Copy;
    const int tpc = shape_.tracksPerChord;
    if (shape_.level == 1) {
        const int cg = shape_.chordGroups;
        // With 6 chord groups, label 20 is chord group 2 of the bank's part 3.
        const int pS = shape_.StylePart(source / cg), gS = source % cg;
        const int pT = shape_.StylePart(target / cg), gT = target % cg;
        for (int t = 0; t < tpc; ++t) {
            const int sS = gS * tpc + t, sT = gT * tpc + t;
            if (copy) {
                if (IsRoland(shape_.model)) CopyRolandTrack(U8(pS), U8(sS), U8(pT), U8(sT));
                else CopyStyleTrack(U8(pS), U8(gS), U8(t), U8(pT), U8(gT), U8(t));
                CopyRecord(pS, sS, pT, sT);
            } else if (IsRoland(shape_.model)) {
                CopyRolandTrack(U8(pS), U8(sS), U8(pT), U8(sT), false, true);
            } else {
                SwapStyleTracks(U8(pT), U8(sT), U8(pS), U8(sS));
            }
        }
        return true;
    }
    // Track level.
    EditorShape from = shape_;
    // The source index was taken under the old offset and must be decoded with it, while the
    // target uses the current shape.
    from.partOffset = sourceOffset;
    const PatternAddress src = DecodePattern(from, source);
    const PatternAddress dst = DecodePattern(shape_, target);
    if (src.slot >= shape_.UsableSlots() || src.partInBank >= shape_.partCount) return false;
    const int T = shape_.TrackStride();
    const int pS = src.stylePart, pT = dst.stylePart;
    const int gS = src.chordGroup, gT = dst.chordGroup;
    const int tS = source % T, tT = target % T;
    // Has to be read before anything is copied, because afterwards the target part holds data.
    const bool targetWasEmpty = !StylePartHasData(U8(pT));

    // The order of these tests matters. Model 33 never links, models from 6 on link only with the
    // box ticked, and a drop on the same track of the same part stays single because linking would
    // map each chord group onto itself. Models up to 5 link without asking; what remains is
    // decided by the answer.
    bool linked = false;
    if (shape_.model == 33) linked = false;
    else if (shape_.model >= 6 && !linkPatterns) linked = false;
    else if (tS == tT && pS == pT) linked = false;
    else if (copy && (shape_.model == 37 || shape_.model == 38) &&
             (sourceOffset == MainParts[2] || sourceOffset == FillParts[2])) linked = false;
    else if (IsTechnics(shape_.model)) linked = true;
    else {
        const LinkAnswer answer = ask ? ask(copy) : LinkAnswer::No;
        if (answer == LinkAnswer::Cancel) return false;
        linked = answer == LinkAnswer::Yes;
    }

    bool emptyTarget = targetWasEmpty;
    const auto one = [&](int gs, int gt) {
        const int sS = gs * T + tS, sT = gt * T + tT;
        // Measured before the copy or swap, which can replace the target's header.
        const int bars = BarsForTarget(pT, gt, sT, pS, sS);
        if (copy) {
            CopyOneTrack(pS, gs, tS, pT, gt, tT, sT);
            // The length is read again here, since the copy may have changed it, and then fitted
            // to what the target part had.
            FitTrack(pT, sT, Bars(pT, sT), bars);
            CopyRecord(pS, sS, pT, sT);
            return;
        }
        const int sourceBars = Bars(pS, sS);
        if (IsRoland(shape_.model)) CopyRolandTrack(U8(pS), U8(gs * tpc + tS), U8(pT), U8(gt * tpc + tT), false, true);
        else SwapStyleTracks(U8(pT), U8(sT), U8(pS), U8(sS));
        // Swapping a part's only filled track with an empty one leaves the part empty, and it then
        // takes its length from the dropped track like a part that was empty from the start.
        if (!linked && !StylePartHasData(U8(pT))) emptyTarget = true;
        if (sourceBars != bars) {
            // After the swap each track still has its old length in its new place. With a source
            // of 2 bars and a target of 4, the track now in the target is repeated to 4 and the
            // one now in the source is trimmed to 2.
            FitTrack(pT, sT, sourceBars, bars);
            FitTrack(pS, sS, bars, sourceBars);
        }
    };
    if (linked) {
        // Linked drops keep each chord group to itself, whatever groups the two labels belong to.
        for (int g = 0; g < shape_.chordGroups; ++g) one(g, g);
    } else {
        one(gS, gT);
    }
    const int sS = gS * T + tS, sT = gT * T + tT;
    if (shape_.model == 33) {
        CasmRecord* a = CasmRecordAt(pS, sS);
        CasmRecord* b = CasmRecordAt(pT, sT);
        if (a != nullptr && b != nullptr) {
            if (copy) {
                *b = *a;
            } else {
                std::swap(*a, *b);
                // SourceChannel follows the row and not the content, so after a copy or swap it is
                // set back to the track number of the place where the record now lies.
                a->SourceChannel = U8(tS);
            }
            b->SourceChannel = U8(tT);
        }
    }
    // This text is kept per track and not per chord group. For these models an unlinked swap can
    // only be one within the same track of the same part, where both texts are the same and
    // nothing needs exchanging.
    if (IsTechnics(shape_.model) && (copy || linked)) {
        if (copy) {
            CopyComposerTrackText(pS, tS, pT, tT);
        } else {
            // Both texts are read before either is written, otherwise the second write would
            // return the first part's new text.
            const std::string a = ReadParaTableText(U8(pS), 24 + 8 * tS, 8);
            const std::string b = ReadParaTableText(U8(pT), 24 + 8 * tT, 8);
            WriteParaTableText(b, U8(pS), 24 + 8 * tS, 8);
            WriteParaTableText(a, U8(pT), 24 + 8 * tT, 8);
        }
    }
    // An empty part has no length worth keeping, so its rows take ticks and bars from the dropped
    // track and the whole part ends up equally long.
    if (emptyTarget) {
        const TrackHeader* h = HeaderAt(pT, sT);
        if (h != nullptr) {
            const std::int32_t ticks = h->LengthTicks;
            const std::int16_t bars = h->LengthBars;
            for (int s = 0; s < shape_.LabelsPerColumn(); ++s)
                if (TrackHeader* other = HeaderAt(pT, s)) {
                    other->LengthTicks = ticks;
                    other->LengthBars = bars;
                }
        }
    }
    return true;
}

// Moves a part slot by slot onto the same slots of the other part. No length fitting takes place,
// and the channel records need no new SourceChannel because no track changes its row.
bool StyleEditorModel::DropPart(int sourceFrame, int targetFrame, EditAction action) {
    if (shape_.level != 1 || action == EditAction::Delete || sourceFrame == targetFrame) return false;
    if (sourceFrame < 0 || targetFrame < 0 || sourceFrame >= shape_.partCount || targetFrame >= shape_.partCount) return false;
    const int n = shape_.model == 33 ? 24 : shape_.chordGroups * shape_.tracksPerChord;
    const int s = shape_.StylePart(sourceFrame), d = shape_.StylePart(targetFrame);
    const bool copy = action == EditAction::Copy;
    for (int t = 0; t < n; ++t) {
        if (!StyleHeaders.Contains(s, t) || !StyleHeaders.Contains(d, t)) continue;
        if (copy) {
            if (IsRoland(shape_.model)) CopyRolandTrack(U8(s), U8(t), U8(d), U8(t));
            else CopyStyleTrack(U8(s), 0, U8(t), U8(d), 0, U8(t));
            CopyRecord(s, t, d, t);
        } else if (IsRoland(shape_.model)) {
            CopyRolandTrack(U8(s), U8(t), U8(d), U8(t), false, true);
        } else {
            SwapStyleTracks(U8(s), U8(t), U8(d), U8(t));
        }
        if (shape_.model == 33) {
            CasmRecord* a = CasmRecordAt(s, t);
            CasmRecord* b = CasmRecordAt(d, t);
            if (a != nullptr && b != nullptr) {
                if (copy) *b = *a;
                else std::swap(*a, *b);
            }
        }
    }
    if (IsTechnics(shape_.model)) {
        // Eighty characters reach to the end of track 6, whose text runs from 72 to 79, so the
        // track texts move together with the 24 characters before them.
        const std::string a = ReadParaTableText(U8(s), 0, 80);
        if (copy) {
            WriteParaTableText(a, U8(d), 0, 80);
        } else {
            const std::string b = ReadParaTableText(U8(d), 0, 80);
            WriteParaTableText(b, U8(s), 0, 80);
            WriteParaTableText(a, U8(d), 0, 80);
        }
    }
    return true;
}

// Follows the same kind_ as ClearParts, so the question names frames or chord groups according to
// what was selected last. An empty list means the wrong level or no marks.
std::vector<std::string> StyleEditorModel::ClearPartsQuestionLines() const {
    std::vector<std::string> lines;
    if (shape_.level != 1) return lines;
    if (kind_ == GridKind::Frame) {
        for (int f : frames_) lines.push_back(GetDestinationPartName(shape_.model, U8(shape_.StylePart(f)), false));
    } else {
        for (int i : labels_) {
            const PatternAddress a = DecodePattern(shape_, i);
            lines.push_back(GetDestinationPartName(shape_.model, U8(a.stylePart), false) + " / " +
                            GetChordTypeName(shape_.model, U8(a.chordGroup)));
        }
    }
    return lines;
}

bool StyleEditorModel::ClearParts() {
    if (shape_.level != 1) return false;
    bool changed = false;
    if (kind_ == GridKind::Frame) {
        // The call stands left of the or, so a part is still cleared when an earlier one has
        // already set changed.
        for (int f : frames_) changed = ClearStylePartTracks(U8(shape_.StylePart(f))) || changed;
    } else {
        for (int i : labels_) {
            // With six chord groups per part, labels above 24 belong to the parts from the fifth
            // on, where only the first two groups are cleared: 25 is cleared, 26 is skipped.
            if (IsKorg(shape_.model) && i > 24 && i % 6 >= 2) continue;
            if (!LabelExists(i)) continue;
            const PatternAddress a = DecodePattern(shape_, i);
            for (int t = 0; t < shape_.tracksPerChord; ++t)
                changed = ClearStyleTrack(U8(a.stylePart), U8(a.chordGroup * shape_.tracksPerChord + t)) || changed;
        }
    }
    return changed;
}

std::vector<std::string> StyleEditorModel::ClearTracksQuestionLines() const {
    std::vector<std::string> lines;
    if (shape_.level != 2) return lines;
    for (int i : labels_) {
        if (!LabelHasData(i)) continue;
        const PatternAddress a = DecodePattern(shape_, i);
        const std::string part = GetDestinationPartName(shape_.model, U8(a.stylePart), false);
        if (shape_.model == 33) {
            const int channel = ChannelOf(i);
            // The low three bits select the name, so channel 10 uses name 2, as in
            // TrackCategoryEntries. Slots are shown counting from 1.
            lines.push_back(part + " / Track " + std::to_string(a.slot + 1) + " " + GetTrackName(33, U8(channel & 7)));
        } else {
            lines.push_back(part + " / " + GetChordTypeName(shape_.model, U8(a.chordGroup)) + " / " +
                            GetTrackName(shape_.model, U8(a.slot % shape_.tracksPerChord)));
        }
    }
    return lines;
}

bool StyleEditorModel::ClearTracks() {
    // One marked track with events is enough to go on; the loop then clears marked tracks without
    // events too.
    if (shape_.level != 2 || !IsAnythingSelected()) return false;
    for (int i : labels_) {
        if (!LabelExists(i)) continue;
        const PatternAddress a = DecodePattern(shape_, i);
        if (IsKorg(shape_.model) && shape_.model != 13 && currentPart >= 4 && i % 36 >= 12) continue;
        ClearStyleTrack(U8(a.stylePart), U8(a.slot));
        if (shape_.model == 33) {
            // The channel record is reset first and then transferred, so that the edit-track
            // record takes over the fresh values and ChannelOf agrees with it.
            if (CasmRecord* c = CasmRecordAt(a.stylePart, a.slot)) InitCasmRecord(*c, U8(a.slot));
            TransferCasmToEditTrack(U8(a.stylePart), U8(a.slot));
        }
    }
    return true;
}

// The two leading entries carry tag -1 because they are no channels. A checkedChannel outside 8 to
// 15 leaves every entry unchecked.
std::vector<TrackCategoryEntry> TrackCategoryEntries(int checkedChannel) {
    std::vector<TrackCategoryEntry> entries;
    entries.push_back({"Track Category", -1, false});
    entries.push_back({"-", -1, false});
    // Entry k names GetTrackName(33, k): the channel whose low three bits are k.
    static constexpr std::array<int, 8> kChannels = {8, 9, 10, 11, 12, 13, 14, 15};
    for (std::size_t k = 0; k < kChannels.size(); ++k)
        entries.push_back({GetTrackName(33, static_cast<std::uint8_t>(k)), kChannels[k], kChannels[k] == checkedChannel});
    return entries;
}

int MoveSelectedTracksToChannel(int partCount, int channel) {
    // Keeps the casts to one byte below from changing the value.
    if (channel < 0 || channel > 255) return 0;
    int moved = 0;
    for (int p = 0; p < partCount; ++p)
        for (int s = 0; s < 16; ++s) {
            // Reads the Selected flags and not the grid's marks, so parts ticked in other groups
            // are moved too. The flags must be in step with the marks before this is called.
            if (!EditTrackTable.Contains(p, s) || !EditTrackTable(p, s).Selected) continue;
            EditTrackTable(p, s).DestChannel = static_cast<std::uint8_t>(channel);
            // Both places are written, because a later TransferCasmToEditTrack would otherwise
            // bring the old channel back into the edit-track record.
            if (CasmRecord* casm = CasmRecordAt(p, s)) casm->DestChannel = static_cast<std::uint8_t>(channel);
            ++moved;
        }
    return moved;
}

}  // namespace qv
