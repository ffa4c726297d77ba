// The plain rendering of a track: the track's events are copied as they stand, every
// stored note followed by its note-off, in time order. It maps no sounds, sets no start
// parameters and mutes nothing; the full rendering (sound and drum mapping, start
// parameters, muting, playback banks) replaces this file.
#include "midifile/track_render.h"

#include <algorithm>

#include "convert/bar_ticks.h"
#include "convert/track_lookup.h"
#include "frame/frame_state.h"
#include "importexport/import_export_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "playback/playback_state.h"

namespace qv {

std::int32_t RenderMidiTrack(std::uint8_t Part, std::uint8_t Track, std::uint8_t Model,
                             std::vector<TrackHeader>& /*PartParameters*/, std::int16_t& Bars, std::uint8_t WorkPart,
                             std::uint8_t& Channel, std::uint8_t Kind, const std::string& Mode,
                             std::array<std::int16_t, 16>& /*ChannelsUsed*/, std::optional<std::int16_t> /*ChordGroup*/) {
    // The slot follows the chord group being played; the ChordGroup argument serves only
    // the chord-group search of sounding exports, which the full rendering does.
    const int group = PlayChordType;
    const bool song = Mode == "For Song" && Model == DestinationModel;
    const EventBuffer& source = song ? SongData : (Model == DestinationModel ? StyleData : ImpData);
    const int slot = song ? Track
                     : Model == DestinationModel ? group * TracksPerChord + Track
                                                 : group * ImpTrackStride + Track;
    if (!source.HasHeader(Part, slot) || !TmpHeaders.Contains(WorkPart, 0)) return 0;
    const TrackHeader& header = source.Header(Part, slot);

    std::int64_t end = 0;
    if (song) {
        Bars = header.LengthBars;
        end = header.LengthTicks;
        Channel = header.TrackType == 0 ? std::uint8_t{9} : static_cast<std::uint8_t>(header.SongChannel & 15);
    } else {
        Bars = header.LengthBars;
        const std::int64_t bar = Model == DestinationModel ? BarTicks : GetBarTicks(SourceTimeSignature);
        end = bar * Bars;
        Channel = 16;
    }

    EventList list;
    const std::int64_t first = header.FirstEvent;
    for (std::int64_t i = first; i < first + header.EventCount && i < static_cast<std::int64_t>(source.events.size());
         ++i) {
        const MidiEvent& e = source.events[static_cast<std::size_t>(i)];
        if (IsEndMarker(e)) break;
        list.push_back(e);
        if ((e.Status & 0xF0) == 0x90) {
            MidiEvent off = e;
            off.Time = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{e.Time} + NoteLength(e), end));
            off.Status = static_cast<std::uint8_t>(e.Status & 0x8F);
            off.Data2 = 0;
            off.LengthLow = 0;
            off.LengthHigh = 0;
            list.push_back(off);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    const bool holdsEvents = !list.empty();
    MidiEvent marker;
    marker.Time = kEndMarkerTime;
    marker.Status = kEndMarkerStatus;
    list.push_back(marker);
    const auto n = static_cast<std::int32_t>(list.size());

    if (!PutTmpTrack(list, n, WorkPart, 0, 0)) return 0;
    // One part played, or an SFF style exported as it sounds: every track that holds
    // events also goes to its own slot, where the writer gathers them.
    const bool ownSlot = Kind == 2 || ((Kind == 0 || Kind == 1) && DestinationModel == 33 && ExpSaveAsSounding != 0);
    const int own = Track + 1;
    if (ownSlot && holdsEvents && ImpTrackStride > 0 && TmpHeaders.Contains(WorkPart, own))
        PutTmpTrack(list, n, WorkPart, static_cast<std::uint8_t>(own / ImpTrackStride),
                    static_cast<std::uint8_t>(own % ImpTrackStride));
    return static_cast<std::int32_t>(std::min<std::int64_t>(end, 0x7FFFFFFF));
}

}  // namespace qv
