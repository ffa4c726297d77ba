// The notes the note clean-up and the overlap repair take out of a track: a note that repeats
// the key of a note struck at most 6 ticks before (or that starts while that note of its key
// sounds, within 2 ticks), a note of no length, a note that starts after its part's end. A job
// that must tell the user what it leaves out (a conversion, an import) keeps a list while it
// runs; every note taken out meanwhile, in any buffer, is added to it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/buffers.h"

namespace qv {

enum class NoteRemoval : std::uint8_t {
    Repeat,    // plays as one with the note of its key it repeats
    NoLength,  // a note of no length
    PastEnd,   // starts at or after the end of its part
};

struct RemovedNote {
    BufferKind buffer;
    std::uint8_t part;
    std::uint8_t slot;
    MidiEvent note;
    NoteRemoval why;
};

// Keeps a list for its lifetime; lists nest, the innermost receives.
class NoteRemovalRecording {
public:
    explicit NoteRemovalRecording(std::vector<RemovedNote>& into);
    ~NoteRemovalRecording();
    NoteRemovalRecording(const NoteRemovalRecording&) = delete;
    NoteRemovalRecording& operator=(const NoteRemovalRecording&) = delete;

private:
    std::vector<RemovedNote>* outer_;
};

// Adds a note taken out of track `slot` of part `part` of the buffer to the list kept, if any.
void RecordNoteRemoval(const EventBuffer& buffer, int part, int slot, const MidiEvent& note, NoteRemoval why);

}  // namespace qv
