// The song of a KN800, KN1000 or KN2000 file for a newer destination.
#include "common/message_box.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

bool UpgradeKnSequenceData() {
    bool present = false;
    for (int t = 0; t < 16; ++t) present |= (SongHeaderMemory[KnDirectoryAt(0, t)] & 0x80) != 0;
    if (!present) {
        // An empty song is empty in every form.
        DropKnSong();
        SetKnSequenceLength(0, 0);
        return true;
    }
    // Rebuilding an older song in the newer event form is not part of the program yet: the
    // song is left out and the user is told so.
    ShowMessage(48, "The song of this file set cannot be converted for this keyboard yet.|It is left out.");
    DropKnSong();
    return true;
}

}  // namespace qv
