/*
 * Answers questions about one track at a time for the MIDI rendering: its song track, channel,
 * controller levels and length in bars. The level getters share one path, Level, which reads a
 * field of the style header and converts it with the model's scale; only the expression of model
 * 13 is read elsewhere. The channel choice first finds the track's type, then follows either the
 * General MIDI layout or the keyboard's own channels, and asks SoundCardDrumChannel about a second
 * drum track during playback.
 */
#include "midifile/render_params.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "convert/start_levels.h"
#include "convert/track_lookup.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/korg_state.h"
#include "model/buffers.h"
#include "model/track_channels.h"
#include "state/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv {

namespace {


// Points into the table itself, not at a copy, so the result is meant to be used at once. The
// check comes first because a part or slot may lie outside the table.
const TrackHeader* StyleRow(std::uint8_t part, std::uint8_t slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

using Scale = HeaderLevelScale;

// The member pointer lets one function serve all the level getters. A missing scale and a missing
// row both end as -1, which a caller must not send as a controller value.
std::int16_t Level(std::uint8_t part, std::uint8_t slot, std::int16_t TrackHeader::*field, Scale scale) {
    if (scale == Scale::None) return -1;
    const TrackHeader* row = StyleRow(part, slot);
    return row == nullptr ? std::int16_t{-1} : HeaderLevelInMidi(scale, row->*field);
}

// The fallback 4 is neither a drum type (below 3) nor the 3 that the channel shift looks for, so
// an unknown track is treated as an ordinary one.
int TrackType(std::uint8_t index, const std::vector<std::uint8_t>& types) {
    return index < types.size() ? types[index] : 4;
}

int SourceTrackType(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < SourceTrackTypes.size()
               ? SourceTrackTypes[static_cast<std::size_t>(index)]
               : 4;
}

}  // namespace

std::int16_t GetRenderTrackSlot(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (model != 39) return slot;
    // This test must stay ahead of the lookup, which indexes the table directly.
    if (part >= kStsPartCount || slot >= kStsTrackSlotCount) return 16;
    const std::int16_t songTrack = StsTrackSlots[part][slot];
    return songTrack >= 0 ? songTrack : std::int16_t{16};
}

std::uint8_t GetRenderChannel(std::uint8_t model, std::uint8_t slot, bool exporting) {
    // The replacements for counts of 0 or less keep the remainders below from dividing by zero.
    const int perChord = TracksPerChord > 0 ? TracksPerChord : 1;
    const int stride = ImpTrackStride > 0 ? ImpTrackStride : 10;
    const bool destination = model == DestinationModel;

    int type = 4;
    if (destination)
        type = TrackType(static_cast<std::uint8_t>(slot % perChord), TrackTypeDefaults);
    else if (model == 39)
        type = SongHeaders.Contains(0, slot) ? SongHeaders(slot).TrackType : 4;
    else
        type = SourceTrackType(slot % stride);

    const bool generalMidi = exporting ? (ImportExportWindow.SaveAsGmEnabled && ExpSaveAsGm != 0) : DeviceMap == 0;
    int channel = 0;
    // The order of the cases matters: the second drum channel must be tried before the general
    // drum case, which would put that track on 9 too. For model 39, slots 1 to 9 go to channels 0
    // to 8 and slot 10 stays on 10, so its melodic tracks step over channel 9.
    if (generalMidi) {
        const std::optional<std::uint8_t> secondDrums = exporting ? std::nullopt : SoundCardDrumChannel(model);
        if (type == 1 && secondDrums)
            channel = *secondDrums;
        else if (type < 3)
            channel = 9;
        else if (model == 33 && DestinationModel == 33)
            channel = 0;
        else if (model == 39)
            channel = slot >= 1 && slot <= 9 ? slot - 1 : slot;
        else if (destination)
            channel = slot % perChord;
        else
            channel = slot % stride;
        return static_cast<std::uint8_t>(channel & 15);
    }

    int s = slot;
    if (CurrentPage == 2 && !destination && s > 0) {
        // The source has two drum tracks and the destination one, or the other way round.
        const int sourceSecond = SourceTrackType(1);
        // Example: when only the source has a second drum track, its slot 2 takes the channel of
        // destination slot 1, and its slot 1 shares that of slot 0. In the opposite case slot 1
        // moves to 2, which leaves the destination's second drum channel unused.
        const int destinationSecond = TrackType(1, TrackTypeDefaults);
        if (sourceSecond < 3 && destinationSecond == 3)
            --s;
        else if (sourceSecond == 3 && destinationSecond < 3)
            ++s;
    }
    const int within = s % (destination ? perChord : stride);
    return static_cast<std::uint8_t>(GetModelTrackChannel(static_cast<std::uint8_t>(within)) & 15);
}

std::optional<std::uint8_t> SoundCardDrumChannel(std::uint8_t model) {
    if (model != DestinationModel || DeviceMap != 0) return std::nullopt;
    const int perChord = TracksPerChord > 0 ? TracksPerChord : 1;
    if (TrackType(1, TrackTypeDefaults) != 1) return std::nullopt;
    const std::uint8_t channel = GetModelTrackChannel(1);
    // The General MIDI layout plays slot k of a chord group on channel k: the keyboard's own
    // channel where that leaves it free, else the first channel the layout leaves free.
    if (channel != 9 && channel >= perChord && channel < 16) return channel;
    // With 8 tracks per chord this gives channel 8; with 9 it steps over channel 9 and gives 10;
    // with 16 nothing is left.
    for (int free = perChord; free < 16; ++free)
        if (free != 9) return static_cast<std::uint8_t>(free);
    return std::nullopt;
}

std::array<std::uint8_t, 11> GsRhythmPartMessage(std::uint8_t channel) {
    // A GS part's block: part 10 (channel 9) is 0, parts 1 to 9 are 1 to 9, parts 11 to 16 are
    // 10 to 15.
    const int c = channel & 15;
    // Channels below 9 move up by one because block 0 belongs to channel 9; from 10 on, block and
    // channel agree.
    const int block = c == 9 ? 0 : c < 9 ? c + 1 : c;
    const std::array<std::uint8_t, 4> body = {0x40, static_cast<std::uint8_t>(0x10 + block), 0x15, 0x02};
    int sum = 0;
    for (const std::uint8_t b : body) sum += b;
    // The checksum brings the sum of address and data to a multiple of 128. Channel 8 has block 9,
    // so the sum is 64 + 25 + 21 + 2 = 112 and the checksum 16. The outer remainder would turn
    // 128, which is no data byte, into 0.
    const auto checksum = static_cast<std::uint8_t>((128 - sum % 128) % 128);
    return {0xF0, 0x41, 0x10, 0x42, 0x12, body[0], body[1], body[2], body[3], checksum, 0xF7};
}

// In this and the following getters the controller number selects the scale, so it must match the
// header field passed beside it.
std::int16_t GetTrackChorus(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    return Level(part, slot, &TrackHeader::Chorus, HeaderScaleOf(model, 93));
}

std::int16_t GetTrackReverb(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    return Level(part, slot, &TrackHeader::Reverb, HeaderScaleOf(model, 91));
}

std::int16_t GetTrackResonance(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    return Level(part, slot, &TrackHeader::Resonance, HeaderScaleOf(model, 71));
}

std::int16_t GetTrackBrightness(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    return Level(part, slot, &TrackHeader::Brightness, HeaderScaleOf(model, 74));
}

std::int16_t GetTrackExpression(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (model == 13) {
        // The PA80 style information keeps one expression byte per track of each element.
        const int at = KorgExpressionPlace(part, slot);
        // This byte is returned as stored, without the scaling that header levels get.
        return at < 0 ? std::int16_t{-1} : std::int16_t{KorgStyleInfo[static_cast<std::size_t>(at)]};
    }
    return Level(part, slot, &TrackHeader::Expression, HeaderScaleOf(model, 11));
}

std::int16_t GetTrackPan(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    return Level(part, slot, &TrackHeader::Pan, HeaderScaleOf(model, 10));
}

std::int16_t GetPartLengthBars(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (model != DestinationModel) return 1;
    if (DestinationModel >= 1 && DestinationModel <= 5) {
        // The whole byte: unlike the tick length, the bar count is not masked to 7 bits.
        const int stored = ComposerParaTable.Contains(part, 13) ? ComposerParaTable.At(part, 13) : 0;
        // The table holds the count less one: a stored 3 means 4 bars, and a missing entry counts
        // as 0 and gives 1. A stored 130 gives 131, where masking would give 3.
        return static_cast<std::int16_t>(stored + 1);
    }
    const TrackHeader* row = StyleRow(part, slot);
    return row != nullptr ? row->LengthBars : std::int16_t{0};
}

}  // namespace qv
