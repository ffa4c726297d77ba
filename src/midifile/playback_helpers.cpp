/*
 * Works out what playback needs to know about a part before it sounds: first its time signature
 * and bar length, which go into shared program state, then which track boxes and chord-group
 * buttons have data behind them. The second job picks one of two sides at the start, the imported
 * source style or the destination style, and every later lookup follows that choice. The small
 * helpers check the part before it is narrowed to a byte, so that -1 cannot turn into part 255.
 */
#include "midifile/playback_helpers.h"

#include <algorithm>

#include "state/converter_state.h"
#include "model/bar_ticks.h"
#include "convert/track_lookup.h"
#include "state/program_state.h"
#include "state/module_calls.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/playback_state.h"

namespace qv {

namespace {

// Whether the track (part, slot) of the buffer exists and holds more than its end marker.
bool TrackHolds(const EventBuffer& buffer, int part, int slot) {
    return part >= 0 && slot >= 0 && buffer.headers.Contains(part, slot) &&
           !TrackIsEmpty(buffer, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
}

bool GroupHasData(const EventBuffer& buffer, int group, int part) {
    return part >= 0 && part <= 255 &&
           ChordGroupHasData(buffer, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(part));
}

bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

void SetPartTimeSignature(std::uint8_t model, std::uint8_t part) {
    TimeSignature& signature = DestinationTimeSignature;
    if (model >= 1 && model <= 5 && ComposerParaTable.Contains(part, 12)) {
        // The code runs through three rows of signatures: 0 to 3 are halves, 4 to 11 quarters and
        // 12 to 19 eighths with even numerators. Code 7 gives 7 - 3 = 4, so 4/4; code 14 gives (14
        // - 11) * 2 = 6, so 6/8. A code above 19 keeps the signature set before.
        const int code = ComposerParaTable.At(part, 12);
        if (code <= 3) {
            signature.Numerator = static_cast<std::uint8_t>(code + 1);
            signature.Denominator = 2;
        } else if (code <= 11) {
            signature.Numerator = static_cast<std::uint8_t>(code - 3);
            signature.Denominator = 4;
        } else if (code <= 19) {
            signature.Numerator = static_cast<std::uint8_t>((code - 11) * 2);
            signature.Denominator = 8;
        }
    }
    // The test keeps a numerator of 0 from wrapping round to 255 in the byte.
    signature.BeatCount = static_cast<std::uint8_t>(signature.Numerator > 0 ? signature.Numerator - 1 : 0);
    const std::int16_t ticks = GetBarTicks(signature);
    if (ticks > 0) BarTicks = ticks;
}

void UpdatePlayStyleTrackChecks(std::int16_t part, PlayStyleControls& controls) {
    const bool sourceSide = PlayBank == 0 && CurrentPage == 2;
    const int chordType = PlayChordType;
    const int trackCount = sourceSide ? ImpTracksPerChord : TracksPerChord;

    // Whether track t of part p has something to play.
    auto plays = [&](int p, int t) {
        // Slots of a chord type lie a whole stride apart: with a stride of 10, track 3 of chord
        // type 2 is slot 23.
        if (sourceSide) return TrackHolds(ImpData, p, ImpTrackStride * chordType + t);
        if (DestinationModel == 33)
            return IsSffTrackAudible(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(chordType),
                                     static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(PlayKey));
        return TrackHolds(StyleData, p, TracksPerChord * chordType + t);
    };

    // The limit of 8 is the size of ctlTrack, whatever the track count says.
    for (int t = 0; t < trackCount && t < 8; ++t) {
        if (part >= 0) {
            const int p = (sourceSide || DestinationModel == 33) ? part : (part & 15);
            // Source parts are numbered through all banks: with 16 parts per bank, part 3 of bank
            // 1 is tested as part 19.
            const int bankPart = sourceSide ? SourcePartCount * StyleConverterWindow.mFromConvertBank + part : p;
            controls.ctlTrack[static_cast<std::size_t>(t)] = plays(bankPart, t);
        } else {
            const int count = sourceSide ? SourcePartCount : DestinationPartCount;
            const int first = count * (sourceSide ? StyleConverterWindow.mFromConvertBank
                                                  : StyleConverterWindow.mToConvertBank);
            for (int p = first; p < first + count; ++p) {
                if (plays(p, t)) {
                    controls.ctlTrack[static_cast<std::size_t>(t)] = true;
                    break;
                }
            }
        }
    }

    const int groups = sourceSide ? std::min<int>(ImpChordGroups, 3) : ChordGroups;
    const int sideModel = sourceSide ? SourceModel : DestinationModel;
    for (int g = 0; g < groups && g < 8; ++g) {
        // Models outside the lists below keep their buttons enabled without a look at the data.
        bool enabled = true;
        if (PlayPart == -1) {
            enabled = sideModel != 37 && sideModel != 38;
        } else if (sourceSide) {
            if ((SourceModel >= 11 && SourceModel <= 20) || IsOneOf(SourceModel, {37, 38}))
                enabled = GroupHasData(ImpData, g, PlayPart);
        } else if (IsOneOf(DestinationModel, {11, 12, 13, 16, 17, 18, 19, 20, 37, 38})) {
            enabled = GroupHasData(StyleData, g, PlayPart);
        }
        controls.ctlHarm[static_cast<std::size_t>(g)] = enabled;
    }
}

}  // namespace qv
