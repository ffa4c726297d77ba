// The event pass of the track renderer over a destination style track or a song track:
// the rendered channel in every channel message, a note-off behind every note, the style
// editor's live track settings, the note shifts of device playback and sounding exports,
// repeated controller values dropped, and the changed controllers put back at the end.
#include <algorithm>

#include "common/platform.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/korg_state.h"
#include "midifile/track_render_internal.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/playback_state.h"

namespace qv::render_detail {

namespace {

bool DestinationNameContains(const char* text) {
    return DestinationModel < ModelNames.size() && ModelNames[DestinationModel].find(text) != std::string::npos;
}

int WithinChord(int slot) { return TracksPerChord > 0 ? slot % TracksPerChord : slot; }

// The shift of the chord-type table for a note (the twin's number) and chord group c.
int ChordTypeShift(int note, int c) {
    const bool gem = Between(DestinationModel, 14, 20);
    switch (note % 12) {
    case 0:
        return (DestinationNameContains("Kawai") || gem) && note > 47 && c == 2 ? -2 : 0;
    case 3:
        return c != 1 ? 1 : 0;
    case 4:
        return c == 1 ? -1 : 0;
    case 10:
        return gem && c < 2 ? 2 : 0;
    case 11:
        return note < 46 || c < 2 ? 1 : -1;
    default:
        return 0;
    }
}

// The Kawai rule: destination style tracks of the Kawai models only.
int KawaiShift(const RenderJob& job, int note) {
    if (job.song || (DestinationModel != 37 && DestinationModel != 38)) return 0;
    int shift = 0;
    const bool lowModelParameter = StyleHeaders.Contains(job.part, job.slot) &&
                                   StyleHeaders(job.part, job.slot).ModelParam2 < 3;
    if (WithinChord(job.slot) > 1 && lowModelParameter && note % 12 == 11) shift = 1;
    if (job.kind <= 1 && job.chordGroup != PlayChordType) shift += ChordTypeShift(note + shift, job.chordGroup);
    return shift;
}

bool ExportRuleApplies(const RenderJob& job) {
    const int within = WithinChord(job.slot);
    if (job.chordGroup != PlayChordType && Between(DestinationModel, 14, 20) && within > 1) return true;
    if (!job.song && (DestinationModel == 13 || DestinationModel == 14) && job.part <= 9 && within > 1) {
        const std::size_t at = 40 + 176 * std::size_t{job.part};
        if (at < KorgStyleInfo.size() && KorgStyleInfo[at] == 2) return true;
    }
    return (DestinationModel == 11 || DestinationModel == 12) && within > 1 && job.part != IntroParts[1] &&
           job.part != EndingParts[1];
}

// The semitones both halves of a note move by.
int NoteShift(const RenderJob& job, int note) {
    if (job.kind == 2 || job.kind == 3) {
        int shift = 0;
        const int within = job.song ? job.slot % 16 : WithinChord(job.slot);
        if (DeviceMap == 1 && DestinationModel < 6 && within == 1) shift = 12;
        return shift + KawaiShift(job, note + shift);
    }
    if (job.kind <= 1 && ExpSaveAsSounding != 0) {
        if (DestinationModel == 37 || DestinationModel == 38) return KawaiShift(job, note);
        return ExportRuleApplies(job) ? ChordTypeShift(note, job.chordGroup) : 0;
    }
    return 0;
}

void ApplyEditorSettings(const RenderJob& job, MidiEvent& e) {
    if (CurrentPage != 4 || !EditTrackTable.Contains(job.part, job.slot)) return;
    const EditTrackRecord& record = EditTrackTable(job.part, job.slot);
    e.Data2 = DataByte(std::int32_t{e.Data2} + record.VelocityOffset);
    e.Data1 = DataByte(std::int32_t{e.Data1} + std::int32_t{record.Octave} * 12);
    std::int64_t time = e.Time;
    const std::int32_t q = record.Quantise;
    if (q / 2 > 0) time = ((time + q / 2) / q) * q;
    time += record.Shift;
    // Kept within the part, not only within 0 to 32767: a note moved onto or past the
    // part's end would get its note-off at the end, before its own start, and hang.
    const std::int64_t last = job.end > 0 ? job.end - 1 : 0;
    e.Time = static_cast<std::int32_t>(std::clamp<std::int64_t>(time, 0, last));
}

// The running value a controller is compared with, or nullptr for one the pass leaves alone.
std::int16_t* RunningValue(ParameterState& running, std::uint8_t controller) {
    switch (controller) {
    case 1: return &running.Modulation();
    case 7: return &running.Volume();
    case 10: return &running.Pan();
    case 11: return &running.Expression();
    case 71: return &running.Resonance();
    case 74: return &running.Brightness();
    case 91: return &running.Reverb();
    case 93: return &running.Chorus();
    default: return nullptr;
    }
}

// The controllers the track changed, put back just before the part's end.
void PutRestoringControllers(RenderJob& job) {
    const std::int32_t at = std::max(job.end - 2, 0);
    const auto controller = static_cast<std::uint8_t>(0xB0 + job.Channel());
    const TrackHeader& row = job.Row();
    ParameterState& r = job.running;
    auto put = [&](std::uint8_t number, std::int32_t value) {
        job.PutEvent(at, controller, number, value < 0 ? std::uint8_t{127} : DataByte(value));
    };
    if (r.PitchBend() != 8192) job.PutEvent(at, static_cast<std::uint8_t>(0xE0 + job.Channel()), 0, 64);
    if (r.Modulation() != 0) job.PutEvent(at, controller, 1, 0);
    if (Between(r.Expression(), 0, 79) && row.Expression != -1 && row.Expression != r.Expression())
        put(11, row.Expression);
    if (r.Pan() >= 0 && r.Pan() != row.Pan && row.Pan != -1) put(10, row.Pan);
    if (r.Chorus() >= 0 && r.Chorus() != row.Chorus && row.Chorus != -1) put(93, row.Chorus);
    if (r.Reverb() >= 0 && r.Reverb() != row.Reverb && row.Reverb != -1) put(91, row.Reverb);
    if (Between(r.Volume(), 0, 119) && row.Volume != -1 && row.Volume != r.Volume()) put(7, row.Volume);
    if (r.Brightness() > 0) put(74, row.Brightness < 0 ? 127 : row.Brightness);
    if (Between(r.Resonance(), 0, 99)) job.PutEvent(at, controller, 71, row.Resonance < 0 ? 0 : DataByte(row.Resonance));
}

}  // namespace

void RunEventPass(RenderJob& job) {
    const EventBuffer& buffer = job.song ? SongData : StyleData;
    const bool known = buffer.HasHeader(job.part, job.slot);
    const TrackHeader row = known ? buffer.Header(job.part, job.slot) : ZeroTrackHeader();
    job.storedCount = known ? std::max(row.EventCount, 0) : 0;
    const std::int64_t first = row.FirstEvent;
    const std::uint8_t channel = job.Channel();
    bool closed = false;

    for (std::int64_t i = first; i >= 0 && i < first + job.storedCount && i < static_cast<std::int64_t>(buffer.events.size());
         ++i) {
        Host().feedback->YieldEvents();
        // Copied: a yield cannot change the event under the pass.
        MidiEvent e = buffer.events[static_cast<std::size_t>(i)];
        if (e.Status < 0xF0) e.Status = static_cast<std::uint8_t>((e.Status & 0xF0) | channel);
        const std::uint8_t type = GetEventType(e.Status);

        if (type == 9) {
            ApplyEditorSettings(job, e);
            MidiEvent twin = e;
            const int shift = NoteShift(job, e.Data1);
            e.Data1 = DataByte(std::int32_t{e.Data1} + shift);
            twin.Data1 = e.Data1;
            // The note-off at the note's end, cut at the part's end, but never before its
            // note-on: a note stored with no length or a negative one, or one that starts
            // at or past the part's end, ends where it starts. Put right behind its note-on
            // and kept there by the stable sort, it follows it at the same tick.
            const std::int64_t offTime = std::int64_t{e.Time} + NoteLength(e);
            twin.Time = static_cast<std::int32_t>(std::max<std::int64_t>(e.Time, std::min<std::int64_t>(offTime, job.end)));
            twin.Status = static_cast<std::uint8_t>(e.Status & 0x8F);
            job.Put(e);
            job.Put(twin);
            continue;
        }
        if (type == 11) {
            // A reset of all controllers puts the synthesizer's expression back to 127, its
            // modulation to 0 and its pitch bend to the centre (volume, pan and the effect
            // sends stay): the remembered values follow, so that a later controller that
            // sets one of them again is sent.
            if (e.Data1 == 121) {
                job.running.Expression() = 127;
                job.running.Modulation() = 0;
                job.running.PitchBend() = 8192;
            }
            if (std::int16_t* running = RunningValue(job.running, e.Data1)) {
                const bool repeated = *running == e.Data2;
                *running = e.Data2;
                TrackHeader& parameters = job.Row();
                if (e.Data1 == 7 && parameters.Volume == -1) parameters.Volume = e.Data2;
                if (e.Data1 == 11 && parameters.Expression == -1) parameters.Expression = e.Data2;
                if (repeated) continue;
            }
            job.Put(e);
            continue;
        }
        if (type == 14) {
            const auto value = static_cast<std::int16_t>(e.Data2 * 128 + e.Data1);
            const bool repeated = job.running.PitchBend() == value;
            job.running.PitchBend() = value;
            if (!repeated) job.Put(e);
            continue;
        }
        if (type == kEndMarkerStatus && IsEndMarker(e)) {
            if (!job.song) PutRestoringControllers(job);
            job.PutEndMarker(static_cast<std::uint8_t>(job.slot & 0xFF));
            closed = true;
            break;
        }
        job.Put(e);
    }
    // A row cut short of its end marker still gives a closed track.
    if (!closed) {
        if (!job.song && job.storedCount > 0) PutRestoringControllers(job);
        job.PutEndMarker(static_cast<std::uint8_t>(job.slot & 0xFF));
    }
}

}  // namespace qv::render_detail
