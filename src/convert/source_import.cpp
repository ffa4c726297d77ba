/*
 * Runs a maker's import while recording the notes it drops, then tallies them by part and chord
 * group and logs one line per affected track. The two entry points differ only in the log label
 * and the maker call they pass as a callback. A failed import returns before this tallying and
 * logging.
 */
#include "convert/source_import.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/paths.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "model/note_removals.h"
#include "state/program_state.h"

namespace qv {

namespace {

// `what`: the file or entry imported, as the log names it.
bool RecordedImport(std::uint8_t model, const std::string& what, const std::function<bool()>& import) {
    // Cleared first, so that a failed import does not leave the previous source's tally behind.
    NotesRemovedOnImport.Clear();
    std::vector<RemovedNote> removed;
    bool ok = false;
    {
        // The inner scope ends the recording before `removed` is read.
        const NoteRemovalRecording recording(removed);
        ok = import();
    }
    if (!ok) return false;
    // Read after the import, with a floor of 1 against division by zero. With stride 8, slot 18 is
    // chord group 2, track 3.
    const int stride = std::max<int>(ImpTrackStride, 1);
    std::map<std::pair<int, int>, int> perTrack;
    for (const RemovedNote& r : removed) {
        if (r.buffer != BufferKind::Imp) continue;
        NotesRemovedOnImport.Add(r.part, static_cast<std::uint8_t>(r.slot / stride), r.note);
        ++perTrack[{r.part, r.slot}];
    }
    for (const auto& [where, count] : perTrack) {
        const auto& [part, slot] = where;
        LogError("Importing " + what + ": " + TrimBlanks(GetPartName(model, static_cast<std::uint8_t>(part))) + ", track " +
                 std::to_string(slot % stride + 1) + " of chord group " + std::to_string(slot / stride) + ": the import left out " +
                 std::to_string(count) +
                 " notes that start on a key a note of their track strikes at that moment, or have no length [import: source part " +
                 std::to_string(part) + ", slot " + std::to_string(slot) + "]");
    }
    return true;
}

}  // namespace

bool ImportSourceStyle(std::uint8_t model, const std::string& path) {
    return RecordedImport(model, GetFileName(path), [&] { return MakerFor(model).ImportStyle(model, path); });
}

bool ImportSourceStyleNumber(std::uint8_t model, std::int32_t entry) {
    // `entry` counts from 0, the log from 1.
    return RecordedImport(model, "entry " + std::to_string(entry + 1) + " of " + GetFileName(CurrentFileName),
                          [&] { return MakerFor(model).ImportStyleNumber(model, entry); });
}

}  // namespace qv
