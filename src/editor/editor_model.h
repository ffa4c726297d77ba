// The style editor's grid behaviour without widgets: the selection marks of part frames
// and pattern labels and their rules, the selected flags of the edit-track records, pattern
// and part drops with their length fitting, and clearing. The window keeps one model, shows
// what it holds and hands every mouse and key action to it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_grid.h"

namespace qv {

enum class GridKind : std::uint8_t { Frame, Label };
enum class EditAction : std::uint8_t { Copy = 0, Swap = 1, Delete = 2 };
// The answer to "copy (or swap) the same track in every chord group too?".
enum class LinkAnswer : std::uint8_t { Yes, No, Cancel };

class StyleEditorModel {
public:
    StyleEditorModel() = default;
    StyleEditorModel(const EditorShape& shape, std::vector<int> partGroups) : shape_(shape), groups_(std::move(partGroups)) {}

    const EditorShape& Shape() const { return shape_; }
    void SetShape(const EditorShape& shape) { shape_ = shape; }
    const std::vector<int>& PartGroups() const { return groups_; }
    void SetPartGroups(std::vector<int> groups) { groups_ = std::move(groups); }

    // The "Link Patterns" box is ticked and shown.
    bool linkPatterns = false;
    // Shift is held: a selection is added instead of replacing.
    bool shiftDown = false;
    // Korg: the current part (above 3 only the first two chord groups link).
    int currentPart = 0;

    // ---- The grid's labels.
    int LabelCount() const;
    // Whether a pattern label exists in the grid (level 2: columns shown, SFF slots 0-15).
    bool LabelExists(int index) const;
    // Whether it shows data (an enabled label): level 1 its chord group, level 2 its track.
    bool LabelHasData(int index) const;
    int FrameCount() const { return shape_.level == 1 ? shape_.partCount : shape_.shownParts; }
    bool FrameHasData(int frame) const;

    // ---- Selection.
    bool IsSelected(GridKind kind, int index) const;
    const std::set<int>& SelectedLabels() const { return labels_; }
    const std::set<int>& SelectedFrames() const { return frames_; }
    GridKind SelectKind() const { return kind_; }
    // Selects (or, when the control is selected already, unselects) a frame or label with
    // the rules of each level; returns whether it ends selected. At track level the selected
    // flags of the edit-track records follow the marks.
    bool SelectControl(GridKind kind, int index, bool select = true);
    // Removes every mark (and every selected flag of the records of the shown group).
    void DeselectAll();
    // True when a selected label's track holds events; channel receives the SFF destination
    // channel of the last such track.
    bool IsAnythingSelected(int* channel = nullptr) const;
    // Parts (within the bank) of the shown group that hold a selected label: the Edit boxes.
    std::vector<bool> EditPartTicks() const;
    // The selected flags of the records of the shown group take the label marks.
    void SyncSelectedFlags();
    // The Edit box of a part (within the bank) was ticked (on) or unticked by the user. A
    // tick copies the rows selected in the first column that holds a selection onto that
    // part: the labels of a shown part, only the records' selected flags of a part of
    // another group. Refused (the box goes back to unticked) when nothing is selected, or
    // for an SFF style without linking when the channel does not lie on the same rows in
    // every part (sameRows answers that).
    enum class EditTick : std::uint8_t { Done, Refused };
    EditTick TickEditPart(int part, bool on, const std::function<bool(int channel)>& sameRows = {});
    // Parts of another group whose Edit box the user ticked.
    const std::set<int>& TickedOtherParts() const { return otherTicks_; }

    // ---- Drops. Each returns true when it changed the style.
    // A pattern label dropped on another: level 1 one chord group onto another, level 2 one
    // track (or, linked, the same track of every chord group). sourceOffset is the part
    // offset when the drag started. ask is consulted only where a model links on request.
    bool DropPattern(int source, int sourceOffset, int target, EditAction action,
                     const std::function<LinkAnswer(bool copy)>& ask);
    // A whole part frame dropped on another at level 1.
    bool DropPart(int sourceFrame, int targetFrame, EditAction action);

    // ---- Clearing. The lines name what the question lists; Clear... empties it.
    std::vector<std::string> ClearPartsQuestionLines() const;
    bool ClearParts();
    std::vector<std::string> ClearTracksQuestionLines() const;
    bool ClearTracks();

private:
    void Mark(GridKind kind, int index, bool on);
    // Whether row r of a column takes part in the Edit box rules (SFF rows 0 to 15; a Korg
    // i-series part from the fifth on the first two chord groups).
    bool RowTakesPart(int row) const;
    void DropOtherTicks();
    void SelectLinked(int index, bool select);
    int ChannelOf(int labelIndex) const;
    int BarsForTarget(int part, int chordGroup, int slot, int sourcePart, int sourceSlot) const;
    void CopyOneTrack(int pS, int gS, int tS, int pT, int gT, int tT, int slotT);
    void FitTrack(int part, int slot, int have, int want);

    EditorShape shape_;
    std::vector<int> groups_;
    std::set<int> frames_;
    std::set<int> labels_;
    std::set<int> otherTicks_;
    GridKind kind_ = GridKind::Label;
};

// The SFF track category menu: a title, a separator and the eight channel types (tags are the
// destination channels 9, 8, 10 .. 15), the entry of the clicked track's channel checked.
struct TrackCategoryEntry {
    std::string caption;
    int tag = -1;
    bool checked = false;
};
std::vector<TrackCategoryEntry> TrackCategoryEntries(int checkedChannel);
// Gives every selected SFF track (records of parts 0 .. partCount - 1, slots 0 to 15) the
// destination channel, in its edit-track record and its channel record. Returns how many.
int MoveSelectedTracksToChannel(int partCount, int channel);

// Copies the SFF channel data of (part, slot) into its edit-track record; always true.
bool TransferCasmToEditTrack(std::uint8_t part, std::uint8_t slot);

}  // namespace qv
