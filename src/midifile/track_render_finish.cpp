// The last stage of the track renderer: muting, the timing filler of drum tracks, the
// reference chord of the song-to-style part editor, sorting, sound mapping to GM/GS and on
// to the destination keyboard, the bank selects of one-part playback and the copy of the
// track to its own slot for merging.
#include <algorithm>

#include "common/bytes.h"
#include "common/rounding.h"
#include "convert/maker_module.h"
#include "state/converter_state.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/module_calls.h"
#include "state/yamaha_state.h"
#include "midifile/track_render_internal.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv::render_detail {

namespace {

// Drum tracks of very long parts get no more filler events than this.
constexpr std::int64_t kMaxFillerSteps = 100000;

bool Muted(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < PlayTrackMutes.size() &&
           PlayTrackMutes[static_cast<std::size_t>(index)] != 0;
}

bool SffOnSff(const RenderJob& job) { return job.model == 33 && DestinationModel == 33 && !job.song; }

bool EditorPlaysOneTrack() {
    return StyleEditLevel == 2 && CurrentPage == 4 && StyleEditorWindow.mLastPlayIndex < 100;
}

// The list emptied: a controller 22 at 192 (unless one part is played) and an end marker.
void Clear(RenderJob& job) {
    job.count = 0;
    if (job.kind != 2) job.PutEvent(192, static_cast<std::uint8_t>(0xB0 + job.Channel()), 22, 0);
    job.PutEndMarker();
}

// Step 1: the mute flag of a song-to-style part's track follows its song track.
void SetSongToStyleMute(const RenderJob& job) {
    if (job.track >= PlayTrackMutes.size()) return;
    std::int16_t& mute = PlayTrackMutes[job.track];
    const std::int16_t songTrack = job.slot < 16 ? StsPartSongTrack(job.part, job.slot) : -1;
    mute = songTrack >= 0 && songTrack < kStsSongTrackCount ? StsTrackMutes[static_cast<std::size_t>(songTrack)]
                                                             : kTrue;
}

// Step 2.
void ApplyMutes(RenderJob& job) {
    if (SffOnSff(job)) {
        if (EditorPlaysOneTrack()) {
            if (Muted(job.slot) || job.storedCount < 2) Clear(job);
            return;
        }
        if (job.kind == 2 || job.kind == 3) {
            if (Muted(SffTrackChannel(job.part, job.slot) & 7) || job.storedCount < 2) Clear(job);
        } else if (job.storedCount < 2) {
            job.count = 0;
            job.PutEndMarker();
        }
        CasmRecord* record = CasmRecordAt(job.part, job.slot);
        if (record == nullptr) return;
        const bool key = TestBit(record->KeyMute, PlayKey & 15);
        record->PlaysMajor = TestBit(record->ChordMuteLow, 0) && key ? kTrue : kFalse;
        record->PlaysMinor = TestBit(record->ChordMuteLow, 8) && key ? kTrue : kFalse;
        record->PlaysSeventh = TestBit(record->ChordMuteLow, 19) && key ? kTrue : kFalse;
        const std::int16_t plays = PlayChordType == 0   ? record->PlaysMajor
                                   : PlayChordType == 1 ? record->PlaysMinor
                                   : PlayChordType == 2 ? record->PlaysSeventh
                                                        : kTrue;
        if (plays == kFalse && (job.kind == 2 || job.kind == 3 || ExpSaveAsSounding != 0)) Clear(job);
        return;
    }
    const int n = job.model == 39 || job.sourceTrack ? ImpTrackStride : TracksPerChord;
    if ((n > 0 && Muted(job.track % n)) || job.storedCount < 2) Clear(job);
}

// Step 3.
int TrackType(const RenderJob& job) {
    if (job.song) return job.slot <= 1 ? 0 : 4;
    if (SffOnSff(job)) return SffTrackChannel(job.part, job.slot) & 7;
    if (job.sourceTrack) {
        const int index = ImpTrackStride > 0 ? job.slot % ImpTrackStride : job.slot;
        return index >= 0 && static_cast<std::size_t>(index) < SourceTrackTypes.size()
                   ? SourceTrackTypes[static_cast<std::size_t>(index)]
                   : 4;
    }
    if (job.model == 39) return SongHeaders.Contains(0, job.slot) ? SongHeaders(job.slot).TrackType : 4;
    const int index = TracksPerChord > 0 ? job.slot % TracksPerChord : job.slot;
    return static_cast<std::size_t>(index) < TrackTypeDefaults.size() ? TrackTypeDefaults[static_cast<std::size_t>(index)]
                                                                       : 4;
}

// The number of the last 96-tick step of the part: End / 96 - 1, halves to the even one.
std::int64_t LastStep(const RenderJob& job) {
    const auto steps = static_cast<std::int64_t>(RoundHalfEven(job.end / 96.0 - 1.0));
    return std::min(steps, kMaxFillerSteps);
}

// Step 4: a controller 22 every eighth note keeps a played drum track as long as its part.
void AddTimingFiller(RenderJob& job) {
    job.DropEndMarker();
    for (std::int64_t i = 0; i <= LastStep(job); ++i) job.PutEvent(static_cast<std::int32_t>(i * 96), 0xB0, 22, 0);
    job.PutEndMarker();
}

// Step 5: the reference chord of the part editor, an unended chord every eighth note.
void AddReferenceChord(RenderJob& job) {
    job.DropEndMarker();
    const bool single = StsPartEditor.RefOption[0];
    const bool minor = StsPartEditor.RefOption[2];
    for (std::int64_t i = 0; i <= LastStep(job); ++i) {
        const auto time = static_cast<std::int32_t>(i * 96);
        job.PutEvent(time, 0x90, 48, DataByte(StsPlayVelocity));
        if (!single) {
            job.PutEvent(time, 0x90, minor ? 51 : 52, DataByte(StsPlayVelocity));
            job.PutEvent(time, 0x90, 55, DataByte(StsPlayVelocity));
        }
    }
    job.PutEndMarker();
}

bool ConverterPlaysSource() { return CurrentPage == 2 && PlayBank == 0; }

void ApplyCasm(const RenderJob& job) {
    // An export of the style as it is stored keeps the notes as stored: the CASM texts of
    // the file say how they sound, and the import of style parts reads both back unchanged.
    if ((job.kind == 0 || job.kind == 1) && ExpSaveAsSounding == 0) return;
    ModuleOf(MakerId::Yamaha)
        .ApplyCasmToPlayPart(job.workPart, job.part, static_cast<std::uint8_t>(PlayChordType & 15),
                             static_cast<std::uint8_t>(job.slot & 0xFF), static_cast<std::uint8_t>(PlayKey & 15));
}

// Step 10: work-buffer track (WorkPart, 0) from GM/GS to the destination keyboard.
void MapToDestination(const RenderJob& job, bool drums) {
    const TrackConverterRoute route = DestinationConverterRoute(DestinationModel);
    if (route.maker == MakerId::None) return;
    MakerModule& module = ModuleOf(route.maker);
    const TrackAddress at{job.workPart, 0, 0};
    if (drums) {
        module.MapGsDrumsToDestination(DestinationModel, TmpEvents, at, false);
    } else {
        // The first intro part keeps the converters' intro and ending exceptions from
        // moving notes; the Yamaha converter is told the same by its flag. The Wersi sound
        // converter plays here as for a reference map: its Pegasus velocity and timing rules
        // belong to a conversion, not to the device's playback.
        module.MapGsSoundsToDestination(DestinationModel, TmpEvents, at, IntroParts[1], DestinationModel == 33,
                                        route.maker == MakerId::Wersi);
    }
    // A destination's converter may scale a velocity past 127 in the work buffer (a conversion
    // holds it there only once the style's levels are carried): to the device it goes as a
    // MIDI data byte.
    if (!TmpHeaders.Contains(job.workPart, 0)) return;
    const TrackHeader& h = TmpHeaders(job.workPart, 0);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
        const auto at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= TmpEvents.size()) break;
        MidiEvent& e = TmpEvents[at];
        const std::uint8_t type = GetEventType(e.Status);
        if ((type == 8 || type == 9) && e.Data2 > 127) e.Data2 = 127;
    }
}

// A KN style track's start program change in the form of the track's own program changes, so
// that the KN converter plays the composer's sound with its bank (the sound's GS counterpart,
// as a conversion of the style gives it) rather than the bank-0 sound of its program. The
// native export and the device keep the bank-select form.
void KnStartProgramAsTrackEvent(RenderJob& job) {
    for (std::int32_t i = 0; i < job.count; ++i) {
        MidiEvent& e = job.list[static_cast<std::size_t>(i)];
        if (e.Time != 0) return;
        if (GetEventType(e.Status) != 12) continue;
        e.LengthLow = job.knStartBankWord;
        e.Data2 = job.knStartBankWord == 127 ? 1 : 0;
        return;
    }
}

// Step 8: through the converter of the model into the work buffer.
void MapThroughConverter(RenderJob& job, bool drums) {
    if (!drums && job.knStartBankWord >= 0) KnStartProgramAsTrackEvent(job);
    PutImpTrack(job.list, job.count, job.workPart, 0, 0);
    const MakerId maker = SourceConverterMakerOf(job.model);
    bool converted = false;
    if (maker != MakerId::None) {
        MakerModule& module = ModuleOf(maker);
        const TrackAddress at{job.workPart, 0, 0};
        const auto slot = static_cast<std::uint8_t>(job.slot & 0xFF);
        const bool playing = job.kind == 2 || job.kind == 3;
        converted = drums ? module.MapSourceDrumsToGsForRender(job.model, ImpEvents, at, slot, playing)
                          : module.MapSourceSoundsToGsForRender(job.model, ImpEvents, at, slot, playing);
    }
    // A model without a converter, or a maker without a module: the track as it stands.
    if (!converted) PutTmpTrack(job.list, job.count, job.workPart, 0, 0);
    if (!drums && (job.model == 22 || job.model == 33) && !job.song && DestinationModel == 33 &&
        !EditorPlaysOneTrack() && !ConverterPlaysSource())
        ApplyCasm(job);
    if (DeviceMap == 1 && job.sourceTrack) MapToDestination(job, drums);
}

bool IsDrumProgram(const RenderJob& job) {
    if (DestinationModel == 33) {
        if (CurrentPage == 3) return SongHeaders.Contains(0, job.slot) && SongHeaders(job.slot).TrackType < 3;
        const std::uint8_t channel = SffTrackChannel(job.part, job.slot);
        // The CASM channel as stored: 8 and 9 exchanged back do not change the test.
        return channel == 8 || channel == 9;
    }
    const int index = TracksPerChord > 0 ? job.slot % TracksPerChord : job.slot;
    return static_cast<std::size_t>(index) < TrackTypeDefaults.size() &&
           TrackTypeDefaults[static_cast<std::size_t>(index)] < 3;
}

// Step 12.3: the bank bytes of a program change sent to the sound card. False: a sound
// effect the options keep silent.
bool SetPlaybackBank(const RenderJob& job, MidiEvent& e) {
    const bool accs = AllowBankSelectForAccs != 0 && UseXgBankSelects != 0;
    if (IsDrumProgram(job)) {
        if (AllowBankSelectForDrums == 0) {
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (UseXgBankSelects != 0) {
            e.Data2 = 127;
        }
        return true;
    }
    if (e.Data1 > 119 || (DestinationModel == 33 && e.Data2 == 64)) {
        if (e.Data2 > 0 && DontPlayNonZeroSfx != 0) return false;
        if (!accs) {
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (e.Data2 < 64) {
            std::int16_t transposition = 0;
            const std::optional<std::int32_t> v =
                ModuleOf(MakerId::Yamaha).TranslatePsrSound(e.Data2 * 128 + e.Data1, transposition, true);
            if (v) {
                e.Data1 = static_cast<std::uint8_t>(*v & 127);
                e.Data2 = static_cast<std::uint8_t>((*v / 16384) & 127);
                e.LengthLow = 0;
            }
        }
        return true;
    }
    if (DestinationModel != 33 && e.Data2 >= 35) return true;
    if (!accs) {
        e.Data2 = 0;
        e.LengthLow = 0;
        return true;
    }
    struct XgBank { std::uint8_t program, msb; std::int16_t lsb; };
    static constexpr XgBank kXgBanks[] = {{24, 24, 43}, {25, 8, 35}, {30, 1, 41}};
    for (const XgBank& b : kXgBanks) {
        if (e.Data1 == b.program) {
            if (e.Data2 == b.msb) {
                e.Data2 = 0;
                e.LengthLow = b.lsb;
            }
            return true;
        }
    }
    e.Data2 = 0;
    e.LengthLow = 0;
    return true;
}

// Step 12. False: the track stays out of the merged part.
bool PlaybackPass(RenderJob& job) {
    if (!TmpHeaders.Contains(job.workPart, 0)) return false;
    const TrackHeader& row = TmpHeaders(job.workPart, 0);
    const std::int64_t first = row.FirstEvent;
    const std::int64_t last = std::min<std::int64_t>(first + row.EventCount, static_cast<std::int64_t>(TmpEvents.size()));
    if (row.EventCount < 2 || first < 0) return true;
    const bool foldSff = job.model == 33 && DestinationModel == 33 && CurrentPage != 3;
    std::uint8_t channel = job.Channel();
    // The channel fold restarts the pass at most once: it lowers the channel below 8.
    for (std::int64_t i = first; i < last; ++i) {
        MidiEvent& e = TmpEvents[static_cast<std::size_t>(i)];
        if (foldSff && channel > 7 && e.Status >= 0xC0 && e.Status <= 0xC6) {
            channel = static_cast<std::uint8_t>(channel - 8);
            *job.channel = channel;
            i = first - 1;
            continue;
        }
        if (e.Status < 0xF0) e.Status = static_cast<std::uint8_t>((e.Status & 0xF0) | channel);
        if ((e.Status & 0xF0) == 0xC0 && DeviceMap == 0 && !SetPlaybackBank(job, e)) return false;
    }
    return true;
}

// Step 13: the track also goes to slot t + 1 of the work part, where the writer merges it.
void CopyToOwnSlot(const RenderJob& job) {
    int t = 0;
    if (CurrentPage == 3 || DestinationModel == 33) {
        t = job.track;
    } else {
        const int n = job.model == DestinationModel ? TracksPerChord : ImpTrackStride;
        t = n > 0 ? job.slot % n : job.slot;
    }
    const int target = t + 1;
    if (ImpTrackStride <= 0 || !TmpHeaders.Contains(job.workPart, target) || !TmpHeaders.Contains(job.workPart, 0))
        return;
    CopyTmpTrack(job.workPart, 0, 0, job.workPart, static_cast<std::uint8_t>(target / ImpTrackStride),
                 static_cast<std::uint8_t>(target % ImpTrackStride));
}

}  // namespace

std::int32_t FinishRender(RenderJob& job) {
    if (job.model == 39) SetSongToStyleMute(job);
    ApplyMutes(job);
    const int type = TrackType(job);
    if ((job.kind == 2 || job.kind == 3) && type == 0) AddTimingFiller(job);
    if (type >= 3 && StsPlayInC != 0 && job.storedCount > 1 && !job.song && job.kind == 2 && !Muted(job.track))
        AddReferenceChord(job);
    // Stable: a note-off at its note-on's tick stays behind it.
    SortEventsByTime(job.list, 0, job.count);

    const bool drums = type == 0 || type == 1;
    const bool map = ((job.kind == 0 || job.kind == 1) && ImportExportWindow.SaveAsGmEnabled && ExpSaveAsGm != 0) ||
                     ((job.kind == 2 || job.kind == 3) && !job.song && job.model != 39 &&
                      (DeviceMap == 0 || job.sourceTrack));
    if (map) {
        MapThroughConverter(job, drums);
    } else {
        PutTmpTrack(job.list, job.count, job.workPart, 0, 0);
        // The same CASM transposition as after the Yamaha converter, with its exceptions.
        if (DestinationModel == 33 && !job.sourceTrack && CurrentPage != 3 && !job.song && !EditorPlaysOneTrack() &&
            !ConverterPlaysSource())
            ApplyCasm(job);
        if (DeviceMap == 1 && CurrentPage == 3)
            MapToDestination(job, SongHeaders.Contains(0, job.slot) && SongHeaders(job.slot).TrackType < 3);
    }

    if (!(DestinationModel == 33 && job.kind <= 1 && ExpSaveAsSounding != 0)) {
        if (job.kind != 2) return job.end;
        if (!PlaybackPass(job)) return job.end;
    }
    const std::int32_t held = job.kind == 2 && TmpHeaders.Contains(job.workPart, 0) ? TmpHeaders(job.workPart, 0).EventCount
                                                                                     : job.storedCount;
    if (held > 1) CopyToOwnSlot(job);
    return job.end;
}

}  // namespace qv::render_detail
