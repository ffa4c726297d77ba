// RenderMidiTrack: the entry. It decides the slot and the channel, copies source tracks
// with their note-offs, and sets the start parameters of destination style tracks before
// the event pass (track_render_pass.cpp) and the finish (track_render_finish.cpp).
#include "midifile/track_render.h"

#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "state/technics_state.h"
#include "model/bar_ticks.h"
#include "convert/start_levels.h"
#include "convert/track_lookup.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/yamaha_state.h"
#include "midifile/playback_helpers.h"
#include "midifile/render_params.h"
#include "midifile/track_render_internal.h"
#include "model/content_tests.h"
#include "model/track_channels.h"
#include "model/track_clean.h"
#include "state/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv {

namespace render_detail {

// Turns one track of a style, an imported style or a song into a list of MIDI events held in a
// RenderJob. The slot and channel are settled first, and when that step reports false the entry
// returns 0 before any event is put. After that the track is either copied from the import tables,
// given start parameters and run through the event pass, or, for a song, run through the event
// pass alone; FinishRender closes all three paths. Globals such as DestinationModel, PlayChordType
// and DeviceMap steer these choices, and choosing an export slot can rewrite PlayChordType, so the
// steps depend on their order.
std::uint8_t SffTrackChannel(int part, int track) {
    const CasmRecord* record = CasmRecordAt(part, track);
    // Without a record the track number decides: track 0 gives 8 and the swap below makes it 9,
    // track 1 gives 9 and becomes 8, track 10 gives 8 + 2 = 10 and stays.
    int channel = record != nullptr ? record->DestChannel : 8 + (track & 7);
    if (channel == 8)
        channel = 9;
    else if (channel == 9)
        channel = 8;
    return static_cast<std::uint8_t>(channel & 15);
}

namespace {

constexpr std::int32_t kLastTick = kEndMarkerTime - 1;

// A model number beyond the name table simply does not match; the search is case-sensitive and
// finds the text anywhere in the name.
bool NameContains(std::uint8_t model, const char* text) {
    return model < ModelNames.size() && ModelNames[model].find(text) != std::string::npos;
}

std::uint8_t RoleChannel(std::size_t entry) {
    return entry < TrackRoleChannels.size() ? static_cast<std::uint8_t>(TrackRoleChannels[entry] & 15) : 0;
}

// An index outside the table yields 4, which is not below 3 and so leaves the track limit in
// SongDeviceChannel unreduced.
int DefaultTrackType(std::size_t index) { return index < TrackTypeDefaults.size() ? TrackTypeDefaults[index] : 4; }

// Step 2, rule 4: a song track played on the device. False when no channel is left.
bool SongDeviceChannel(RenderJob& job, std::array<std::int16_t, 16>& channelsUsed) {
    const int k = job.track;
    const bool technics = DestinationModel < 6;
    // The channel passed in by the caller survives for tracks from 8 up that still lie below the
    // limit, since no branch below replaces it.
    int channel = *job.channel & 15;
    if (k == 0) {
        channel = RoleChannel(16);
    } else if (k == 1) {
        channel = RoleChannel(technics ? 3 : 17);
    } else {
        // With 8 tracks per chord the limit is 8, or 7 when the default type of entry 1 is below
        // 3; track 7 then already takes a free channel instead of its role channel.
        const int limit = TracksPerChord - (DefaultTrackType(1) < 3 ? 1 : 0);
        if (k < limit) {
            // Track 4 reads role entry 6 for a destination model below 6 and entry 20 for the
            // others.
            if (k <= 7) channel = RoleChannel(static_cast<std::size_t>(technics ? 2 + k : 16 + k));
        } else {
            // A flag of -1 marks a channel as taken, so this picks the lowest channel not yet
            // claimed.
            const auto free = std::find_if(channelsUsed.begin(), channelsUsed.end(),
                                           [](std::int16_t flag) { return flag != -1; });
            if (free == channelsUsed.end()) {
                LogError("Too many midi channels in song " + SongToStyleWindow.CtlSrcStyleName);
                return false;
            }
            channel = static_cast<int>(free - channelsUsed.begin());
        }
    }
    *job.channel = static_cast<std::uint8_t>(channel & 15);
    // Fixed role channels are claimed too. The caller has to hand the same array to every track of
    // the song, or a later search could give out a channel already in use.
    channelsUsed[static_cast<std::size_t>(*job.channel)] = -1;
    return true;
}

// Step 2, rule 5: the two export adjustments of the slot.
int AdjustExportSlot(RenderJob& job, int slot) {
    // Play files (kinds 2 and 3) keep their slot, as do exports with ExpSaveAsSounding at 0.
    if (job.kind > 1 || ExpSaveAsSounding == 0) return slot;
    const int part = job.part;
    // In the intro and ending ranges the third chord group falls back to the first eight slots:
    // slot 18 becomes 2.
    if (PlayChordType == 2 && NameContains(DestinationModel, "Ketron")) {
        const bool intro = part >= IntroParts[1] && part < FillParts[1];
        const bool ending = part >= EndingParts[1];
        if (intro || ending) slot &= 7;
    }
    const bool kawai = NameContains(DestinationModel, "Kawai");
    if (kawai || Between(DestinationModel, 14, 20)) {
        // The first chord group from the requested one on that holds data; at most one
        // round, and 0 when the search reaches group 5.
        int g = ((job.chordGroup % 6) + 6) % 6;
        // g runs over 0 to 5 but the group tested is g % 3. Starting at 2 with data only in group
        // 1, it tests groups 2, 0 and 1 and stops at g = 4, which gives chord type 1.
        for (int steps = 0; steps < 6 && !ChordGroupHasData(StyleData, static_cast<std::uint8_t>(g % 3), job.part);
             ++steps) {
            g = (g + 1) % 6;
            if (g == 5) {
                g = 0;
                break;
            }
        }
        // This writes the global, so code that reads PlayChordType afterwards sees the group found
        // here, not the one requested.
        PlayChordType = static_cast<std::int16_t>(g % 3);
        // Only groups 0 and 1 remain here: 2 turns into 0.
        if (kawai) PlayChordType = static_cast<std::int16_t>(PlayChordType & 1);
        // Moves the slot to the same track of the found group: with 8 tracks per chord, slot 19
        // and group 1 give 8 + 3 = 11. The guard keeps the modulo from dividing by zero.
        if (TracksPerChord > 0) slot = TracksPerChord * PlayChordType + slot % TracksPerChord;
    }
    return slot;
}

// Step 2. False: nothing is rendered.
bool ChooseSlotAndChannel(RenderJob& job, std::array<std::int16_t, 16>& channelsUsed) {
    const bool destination = job.model == DestinationModel;
    if (job.model == 33 && DestinationModel == 33 && CurrentPage != 3) {
        // The track number is the slot on this path; the chord group plays no part in it.
        job.slot = job.track;
        std::uint8_t channel = SffTrackChannel(job.part, job.track);
        if ((job.kind == 2 || job.kind == 3) && DeviceMap == 0 && channel == 8) channel = 9;
        *job.channel = channel;
        const bool empty = !StyleHeaders.Contains(job.part, job.track) ||
                           StyleHeaders(job.part, job.track).EventCount <= 1;
        // Only kind 2 drops an empty track, and even then one on channel 9 is still rendered.
        return !(job.kind == 2 && empty && channel != 9);
    }
    if (job.song && DeviceMap == 0) {
        job.slot = job.track;
        const bool known = SongHeaders.Contains(0, job.slot);
        // Track type 0 goes to channel 9, counted from 0, which is the percussion channel of
        // General MIDI; other types keep the low four bits of their stored channel.
        const TrackHeader header = known ? SongHeaders(job.slot) : ZeroTrackHeader();
        *job.channel = header.TrackType == 0 ? std::uint8_t{9} : static_cast<std::uint8_t>(header.SongChannel & 15);
        return true;
    }
    // Standing before the device branch for songs, this also catches track 0 of a song when the
    // destination model is 5 or lower and DeviceMap is 1.
    if (destination && DestinationModel <= 5 && job.track == 0) {
        job.slot = 0;
        *job.channel = DeviceMap == 0 ? std::uint8_t{9} : RoleChannel(15);
        return true;
    }
    if (job.song && DeviceMap == 1) {
        job.slot = job.track;
        return SongDeviceChannel(job, channelsUsed);
    }
    const int stride = destination ? TracksPerChord : ImpTrackStride;
    // A negative chord type counts as group 0. With a stride of 8, chord type 2 and track 3 the
    // slot asked for is 19.
    const int s = stride * std::max<int>(PlayChordType, 0) + job.track;
    if (s > 255) return false;   // no table has such a slot
    int slot = GetRenderTrackSlot(job.model, job.part, static_cast<std::uint8_t>(s));
    slot = AdjustExportSlot(job, slot);
    if (slot < 0 || slot > 255) return false;
    job.slot = slot;
    *job.channel = GetRenderChannel(job.model, static_cast<std::uint8_t>(slot), job.kind <= 1);
    return true;
}

// The source copy: the import track with a note-off behind every note, the pitch bend and
// modulation put back at the part's end.
void CopySourceTrack(RenderJob& job, std::int16_t& bars) {
    const bool known = ImpHeaders.Contains(job.part, job.slot);
    const TrackHeader row = known ? ImpHeaders(job.part, job.slot) : ZeroTrackHeader();
    bars = row.LengthBars;
    // Model 39 takes its bar count from the converter's part table; a part beyond that table gets
    // 0 bars and therefore an end at tick 0.
    if (job.model == 39) bars = job.part < kStsPartCount ? StsPartTable[job.part][kStsPartBarsOffset] : 0;
    // Wider than the stored 16 bits, so parts of 32768 ticks and more keep their length.
    const std::int64_t end = std::int64_t{GetBarTicks(SourceTimeSignature)} * bars;
    // The clamp keeps the end below the end marker's time. Four bars of 768 ticks end at 3072.
    job.end = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, kLastTick));
    job.storedCount = known ? std::max(row.EventCount, 0) : 0;

    const bool octaveUp = job.Channel() == RoleChannel(3) && DestinationModel < 6 && DeviceMap == 1;
    int lastModulation = 0;
    int lastBend = 8192;
    const std::int64_t first = row.FirstEvent;
    // A negative first event copies nothing, and a count reaching past the event table stops at
    // the table's end.
    for (std::int64_t i = first; i >= 0 && i < first + job.storedCount && i < static_cast<std::int64_t>(ImpEvents.size());
         ++i) {
        MidiEvent e = ImpEvents[static_cast<std::size_t>(i)];
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 11 && e.Data1 == 1) lastModulation = e.Data2;
        // Joins the two 7-bit halves: Data2 64 and Data1 0 give 8192, the centre position.
        if (type == 14) lastBend = e.Data2 * 128 + e.Data1;
        if (type == 9) {
            if (octaveUp) e.Data1 = DataByte(e.Data1 + 12);
            job.Put(e);
            // Copied after the octave shift, so the note-off carries the same pitch as the note-on
            // it ends.
            MidiEvent off = e;
            // Never before its note-on (see the event pass).
            const std::int64_t offTime = std::int64_t{e.Time} + NoteLength(e);
            // With the part's end at 768, a note at 700 of length 200 is cut to 768, while a note
            // starting at 800 gets its off at 800.
            off.Time = static_cast<std::int32_t>(std::max<std::int64_t>(e.Time, std::min<std::int64_t>(offTime, job.end)));
            // Clears the bits that tell note-on from note-off and keeps the channel: 0x93 becomes
            // 0x83.
            off.Status = static_cast<std::uint8_t>(e.Status & 0x8F);
            // The off directly follows its note, so the list is not in time order: a note at 0 of
            // length 192 puts its off at 192 ahead of a next note at 96.
            job.Put(off);
            continue;
        }
        job.Put(e);
    }
    // The count is tested first because an empty list has no last event to look at.
    if (job.count == 0 || !IsEndMarker(job.list[static_cast<std::size_t>(job.count - 1)])) job.PutEndMarker();
    // Data bytes 0 and 64 are the bend centre, 8192. The reset is left out when the last bend was
    // already there.
    if (lastBend != 8192) job.PutEvent(job.end, static_cast<std::uint8_t>(0xE0 + job.Channel()), 0, 64);
    if (lastModulation != 0) job.PutEvent(job.end, static_cast<std::uint8_t>(0xB0 + job.Channel()), 1, 0);
}

// The program change at the start of a style track, its bank bytes decoded from the sound
// number in the packing of GetTrackSound for the model.
void PutStartProgram(RenderJob& job, std::int32_t sound) {
    const int model = job.model;
    if (Between(model, 6, 10)) return;   // Roland tracks get no program change
    const std::int64_t s = sound < 0 ? 0 : sound;
    std::int64_t msb = 0;
    std::int64_t lsb = 0;
    if (Between(model, 1, 5)) {
        // The first track of each chord group has a fixed bank, 127 and 1, whatever its sound
        // number says.
        if (TracksPerChord > 0 && job.slot % TracksPerChord == 0) {
            msb = 127;
            lsb = 1;
        } else {
            // Sound 33000 gives msb 128 & 127 = 0, lsb 1 and program 104.
            msb = (s / 256) & 127;
            lsb = s / 32768;
            job.knStartBankWord = KnBankWordOf(s);
        }
    } else if (model == 11 || model == 12 || model == 20 || model == 21) {
        msb = s / 128;
        lsb = s / 128;
    } else if (model == 13) {
        // Here the high part of the number is the msb: 33157 = 2 * 16384 + 3 * 128 + 5 gives msb
        // 2, lsb 3, program 5. The last branch takes the two bank bytes the other way round, msb 3
        // and lsb 2.
        msb = s / 16384;
        lsb = (s / 128) & 127;
    } else {
        msb = (s / 128) & 127;
        lsb = s / 16384;
    }
    MidiEvent e{};
    e.Time = 0;
    e.Status = static_cast<std::uint8_t>(0xC0 + job.Channel());
    e.Data1 = static_cast<std::uint8_t>(s & 127);
    // Bank bytes are MIDI data bytes: what the packing holds above 7 bits is dropped.
    e.Data2 = static_cast<std::uint8_t>(msb & 127);
    // One event carries the program and both bank bytes; the lsb travels in the length field,
    // which a program change does not need for a duration.
    e.LengthLow = static_cast<std::int16_t>(lsb & 127);
    e.LengthHigh = 0;
    job.Put(e);
}

// The start parameters of a destination style track and its length.
void PutStartParameters(RenderJob& job, std::int16_t& bars) {
    // The reset has to come first, as the next two lines replace its values for pitch bend and
    // modulation.
    ResetParameterState(job.running);
    job.running.PitchBend() = 8192;
    job.running.Modulation() = 0;
    TrackHeader& row = job.Row();
    const auto part = job.part;
    const auto slot = static_cast<std::uint8_t>(job.slot);
    const std::uint8_t controller = static_cast<std::uint8_t>(0xB0 + job.Channel());
    // A level of -1 means none is set: it is still stored in the header row and the running state,
    // but no controller event is sent.
    auto level = [&](std::int16_t value, std::int16_t& field, std::int16_t& running, std::uint8_t number) {
        field = value;
        running = value;
        if (value != -1) job.PutEvent(0, controller, number, DataByte(value));
    };
    level(GetTrackChorus(job.model, part, slot), row.Chorus, job.running.Chorus(), 93);
    level(GetTrackReverb(job.model, part, slot), row.Reverb, job.running.Reverb(), 91);
    level(GetTrackResonance(job.model, part, slot), row.Resonance, job.running.Resonance(), 71);
    level(GetTrackBrightness(job.model, part, slot), row.Brightness, job.running.Brightness(), 74);
    // A Roland track's one level plays as its expression, at full volume.
    const bool oneLevel = PlaysOneStartLevel(job.model);
    level(oneLevel ? StartBlockLevel(job.model, part, slot) : GetTrackExpression(job.model, part, slot), row.Expression,
          job.running.Expression(), 11);
    const std::int16_t volume = oneLevel ? kOneStartLevelVolume : GetTrackVolume(job.model, part, slot);
    // Unlike the other levels, volume is always sent: a missing one (-1) becomes 110 in the row,
    // in the running state and in the event.
    row.Volume = volume == -1 ? std::int16_t{110} : volume;
    job.running.Volume() = row.Volume;
    job.PutEvent(0, controller, 7, DataByte(row.Volume));
    level(GetTrackPan(job.model, part, slot), row.Pan, job.running.Pan(), 10);
    const std::int32_t sound = GetTrackSound(job.model, part, slot);
    row.Sound = sound < 0 ? 0 : sound;
    PutStartProgram(job, row.Sound);

    row.LengthTicks = GetPartLengthTicks(job.model, part, slot, bars);
    SetPartTimeSignature(DestinationModel, part);
    // Counts whole bars only: 3100 ticks at 768 per bar give 4. A bar length of 0 yields 0 bars
    // instead of a division by zero.
    row.LengthBars = static_cast<std::int16_t>(BarTicks > 0 ? row.LengthTicks / BarTicks : 0);
    // Only the job's end is clamped; the header row keeps the length as it was returned.
    job.end = std::clamp<std::int32_t>(row.LengthTicks, 0, kLastTick);
}

}  // namespace

}  // namespace render_detail

std::int32_t RenderMidiTrack(std::uint8_t Part, std::uint8_t Track, std::uint8_t Model,
                             std::vector<TrackHeader>& PartParameters, std::int16_t& Bars, std::uint8_t WorkPart,
                             std::uint8_t& Channel, std::uint8_t Kind, const std::string& Mode,
                             std::array<std::int16_t, 16>& ChannelsUsed, std::optional<std::int16_t> ChordGroup) {
    using namespace render_detail;
    RenderJob job;
    job.part = Part;
    job.track = Track;
    job.model = Model;
    job.workPart = WorkPart;
    job.kind = Kind;
    job.song = Mode == "For Song";
    // The job points at the caller's variable, so a channel chosen in ChooseSlotAndChannel reaches
    // the caller directly.
    job.channel = &Channel;
    job.partParameters = &PartParameters;
    // Read before the slot is chosen, so a later rewrite of PlayChordType does not change the
    // group the search starts from.
    job.chordGroup = ChordGroup.value_or(PlayChordType);
    Channel &= 15;

    if (!job.song && Model != DestinationModel && Model >= 2 && Model <= 5) SetTechnicsSourceTimeSignature(Part);
    if (!ChooseSlotAndChannel(job, ChannelsUsed)) return 0;
    job.list.reserve(1025);

    // The model is tested before the mode, so a model other than the destination is copied from
    // the import tables even with Mode "For Song".
    if (Model != DestinationModel) {
        job.sourceTrack = Model != 39;
        CopySourceTrack(job, Bars);
    } else if (!job.song) {
        PutStartParameters(job, Bars);
        RunEventPass(job);
    } else {
        const bool known = SongHeaders.Contains(0, job.slot);
        const TrackHeader row = known ? SongHeaders(job.slot) : ZeroTrackHeader();
        job.end = std::clamp<std::int32_t>(row.LengthTicks, 0, kEndMarkerTime - 1);
        // The bar count comes straight from the song's header, whereas a style track's row derives
        // its count from ticks.
        Bars = row.LengthBars;
        // A song track's running values all start at 0.
        job.running.Value1 = 0;
        job.running.Value2 = 0;
        job.running.Value3 = 0;
        job.running.Value4 = 0;
        job.running.Words.fill(0);
        RunEventPass(job);
    }
    return FinishRender(job);
}

}  // namespace qv
