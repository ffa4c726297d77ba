// Measuring styles and building a reference map from a keyboard's own styles: the
// reference events of the style in memory, their condensing into map elements, and the
// build from up to ten reference files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "state/refmap_state.h"

namespace qv {

inline constexpr std::size_t kRefFileSlots = 10;

// The number of parts a measurement covers: the destination's part count, twice that for
// the KN2000 (2) and three times for the KN3000 (3) and KN5000 (5), whose style buffer
// holds two or three banks one behind the other.
int RefPartSpan();

// Whether track slot t of part p plays drums: for SFF (33) when its channel record sends
// on channel 9 or 10, for every other model when the slot's default track type is below 3.
bool IsRefDrumTrack(int part, int slot);

// Translates one track of the style buffer into GS in place with the destination maker's
// converter; tracks of models without one stay as they are.
void MapToGs(int part, int slot);

// Appends the reference events of the style in memory to RefEvents (mRefCounter counts
// them). Every measured track (two events or more) gets its sound as a program change in
// front and is translated into GS in place: the style buffer is changed.
void GetRefEvents();

// Condenses the first m reference events into elements, one per sound, kit and drum note,
// sorted into map order. With no key found the table stays as it was and 0 is returned;
// otherwise the table holds exactly the n elements and RefEvents is emptied. Its progress
// shows in the status line; it never yields to window events.
std::int32_t AnalyzeStyleData(std::vector<RefMapElement>& elements, std::int32_t m);

// The GS name of the drum instrument of a drum-note key (0x10000 + kit x 256 + note), from
// GsDrumNames; the standard kit's when the kit has none; "" when neither has.
std::string GetGsDrumName(std::int32_t key);

// Everything a load of a style changes in memory; building a map puts it back whole, so a
// style the user has not saved is never lost to the reference loads.
struct StyleMemorySnapshot;
class StyleMemoryKeeper {
public:
    StyleMemoryKeeper();
    ~StyleMemoryKeeper();
    StyleMemoryKeeper(const StyleMemoryKeeper&) = delete;
    StyleMemoryKeeper& operator=(const StyleMemoryKeeper&) = delete;
    void Restore();
private:
    StyleMemorySnapshot* kept_;
};

// The outcome of a build, for the window.
struct CreateMapResult {
    bool anyEvents = false;            // false: "No Reference Files!" was shown
    bool listChanged = false;          // a refused file's entry was emptied
    std::string name;                  // the new map's name: of the first entry that loaded (of the
                                       // first entry when none did)
};

// Builds a new current map from the reference files (empty entries are skipped, a file that
// does not exist is passed over, one the loader refuses is removed from the list and named
// in one message at the end). The style that was in memory before is kept and put back
// whole at the end.
CreateMapResult CreateReferenceMap(std::array<std::string, kRefFileSlots>& refFiles);

// The path and the style name of a list entry ("folder - name" for the GEM WK models).
std::string RefEntryPath(const std::string& entry, std::uint8_t model);
// The style name of a WK entry (behind the " - " that ends its folder), trimmed.
std::string RefEntryStyleName(const std::string& entry);

}  // namespace qv
