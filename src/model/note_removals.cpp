/*
 * Adds each removed note reported to it to the list of the innermost recording alive, or drops it
 * when there is none.
 */
#include "model/note_removals.h"

namespace qv {

namespace {

std::vector<RemovedNote>* recording = nullptr;

}  // namespace

NoteRemovalRecording::NoteRemovalRecording(std::vector<RemovedNote>& into) : outer_(recording) { recording = &into; }

// Recordings must end in reverse order of their start, or a dead list comes back.
NoteRemovalRecording::~NoteRemovalRecording() { recording = outer_; }

void RecordNoteRemoval(const EventBuffer& buffer, int part, int slot, const MidiEvent& note, NoteRemoval why) {
    if (recording == nullptr) return;
    recording->push_back({buffer.kind, static_cast<std::uint8_t>(part & 0xFF), static_cast<std::uint8_t>(slot & 0xFF), note, why});
}

}  // namespace qv
