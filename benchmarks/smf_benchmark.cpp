// Writing and reading back a Standard MIDI File of 100,000 events: the track event writer
// alone, a whole play file through CreateMidifile, and that file read back by the reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "common/app_paths.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "state/import_export_state.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"
#include "midifile/track_writer.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "playback/playback_state.h"


namespace {

constexpr int kEvents = 100000;
// Half the events, because a note counts as a note-on and a note-off.
constexpr int kNotes = kEvents / 2;
constexpr int kSpacing = 12;   // ticks between notes

// The destination's values are set after the resets, so that none of them can overwrite what the
// writers will read.
void ResetState() {
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::ResetPlaybackState();
    qv::ResetImportExportState();
    qv::DestinationModel = 6;
    qv::DestinationPartCount = 10;
}

// The braces zero the whole event first, so fields not set here, such as a note's length, start at
// zero.
qv::MidiEvent Event(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    qv::MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    return e;
}

// Takes the list by value, so callers can move theirs in. The marker becomes part of the list and
// is included in the size that the callers pass on with the track.
qv::EventList WithMarker(qv::EventList events) {
    events.push_back(Event(qv::kEndMarkerTime, qv::kEndMarkerStatus, 0, 0));
    return events;
}

// Work slot 0 of part 0 with 50,000 note-ons and their note-offs.
void FillWorkTrack() {
    qv::EventList events;
    // One more than the events, leaving room for the end marker without another allocation.
    events.reserve(kEvents + 1);
    // Pitches run from 36 to 83. Note 49 has pitch 37, starts at 588 and ends at 594, before the
    // next start at 600, so the list is in time order without sorting.
    for (int i = 0; i < kNotes; ++i) {
        events.push_back(Event(i * kSpacing, 0x90, static_cast<std::uint8_t>(36 + i % 48), 100));
        events.push_back(Event(i * kSpacing + kSpacing / 2, 0x80, static_cast<std::uint8_t>(36 + i % 48), 0));
    }
    const qv::EventList list = WithMarker(std::move(events));
    qv::PutTmpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0);
}

// Style part 0, track 0: 50,000 stored notes, which the rendering turns into 100,000 events.
void FillStylePart() {
    qv::EventList events;
    events.reserve(kNotes + 1);
    for (int i = 0; i < kNotes; ++i) {
        qv::MidiEvent e = Event(i * kSpacing, 0x90, static_cast<std::uint8_t>(36 + i % 48), 100);
        // The note carries its length of 6 ticks itself, so no note-off is stored, unlike in the
        // work track.
        qv::SetNoteLength(e, kSpacing / 2);
        events.push_back(e);
    }
    const qv::EventList list = WithMarker(std::move(events));
    qv::PutStyleTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0);
    // 600,000 / 768 is 781 in whole numbers, and the added one makes 782 bars, enough to cover the
    // unfinished last bar.
    const auto bars = static_cast<std::int16_t>(kNotes * kSpacing / 768 + 1);
    // Slots without notes get the length too, so the whole part agrees on it.
    for (int slot = 0; slot <= qv::StyleHeaders.LastSlot(); ++slot) qv::StyleHeaders(0, slot).LengthBars = bars;
}

void BM_WriteTrackEvents(benchmark::State& state) {
    ResetState();
    FillWorkTrack();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // The image, position and remainder start afresh in each iteration, because the writer
        // moves the position on; afterwards it gives the bytes written. The range ends at 600,000,
        // just past the last note-off at 599,994.
        qv::MidiImage image(1025, 0);
        std::int32_t position = 0;
        std::int32_t remainder = 0;
        qv::WriteMidiTrackEvents(image, 0, kNotes * kSpacing, position, remainder, 2, 16, 0, 0, 0);
        bytes = position;
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_WriteTrackEvents)->Unit(benchmark::kMillisecond);

void BM_CreatePlayFile(benchmark::State& state) {
    ResetState();
    FillStylePart();
    for (auto _ : state) {
        if (!qv::CreateMidifile(qv::DestinationModel, "", 0, qv::kPlayPart)) state.SkipWithError("write failed");
    }
    // CreateMidifile leaves the finished file in SaveBuffer, so this is the size from the last
    // iteration.
    state.counters["bytes"] = static_cast<double>(qv::SaveBuffer.size());
    state.SetItemsProcessed(state.iterations() * kEvents);
    qv::RemovePrivateTempFolder();
}
BENCHMARK(BM_CreatePlayFile)->Unit(benchmark::kMillisecond);

void BM_WriteAndReadBack(benchmark::State& state) {
    ResetState();
    FillStylePart();
    std::vector<qv::MidiEvent> events;
    std::vector<qv::MidiMetaEvent> metaEvents;
    for (auto _ : state) {
        if (!qv::CreateMidifile(qv::DestinationModel, "", 0, qv::kPlayPart)) state.SkipWithError("write failed");
        qv::MidifileFailure failure;
        // Cleared so that the count after the loop covers the last iteration alone; the vectors
        // keep their capacity, which spares later iterations from growing them again.
        events.clear();
        metaEvents.clear();
        // A negative result means that the file could not be read, and failure then holds the
        // reason.
        if (qv::ParseMidifile(qv::SaveBuffer, events, metaEvents, false, failure) < 0)
            state.SkipWithError(failure.what.c_str());
    }
    // The reader stores each note once, as a note-on with its length.
    std::int64_t notes = 0;
    // Counts up to the end marker. The mask drops the channel, so 0x93 counts as a note-on just
    // like 0x90. The total can be compared with the 50,000 notes stored.
    for (const qv::MidiEvent& e : events) {
        if (qv::IsEndMarker(e)) break;
        if ((e.Status & 0xF0) == 0x90) ++notes;
    }
    state.counters["notes read"] = static_cast<double>(notes);
    // An event counts once per iteration, although it is both written and read.
    state.SetItemsProcessed(state.iterations() * kEvents);
    qv::RemovePrivateTempFolder();
}
BENCHMARK(BM_WriteAndReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
