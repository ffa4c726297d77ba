#include "convert/start_levels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "convert/track_lookup.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kKorgPa80Model = 13;
constexpr std::array<std::int16_t, 16> kKawaiCpLevels = {0, 6, 8, 10, 13, 17, 21, 27, 34, 44, 55, 62, 70, 79, 89, 100};

bool Between(int value, int low, int high) { return value >= low && value <= high; }
using Scale = HeaderLevelScale;

bool IsTechnics(std::uint8_t model) { return model <= 5; }

std::int16_t TrackHeader::*HeaderField(TrackLevel level) {
    switch (level) {
    case TrackLevel::Volume: return &TrackHeader::Volume;
    case TrackLevel::Expression: return &TrackHeader::Expression;
    case TrackLevel::Pan: return &TrackHeader::Pan;
    case TrackLevel::Reverb: return &TrackHeader::Reverb;
    case TrackLevel::Chorus: return &TrackHeader::Chorus;
    case TrackLevel::Resonance: return &TrackHeader::Resonance;
    case TrackLevel::Brightness: return &TrackHeader::Brightness;
    }
    return &TrackHeader::Volume;
}

bool IsController(const MidiEvent& e, std::uint8_t number) {
    return !IsEndMarker(e) && (e.Status & 0xF0) == 0xB0 && e.Data1 == number;
}

bool IsSoundingNoteOn(const MidiEvent& e) { return !IsEndMarker(e) && (e.Status & 0xF0) == 0x90 && e.Data2 > 0; }

// The events of a track: its block in the style buffer, end marker included.
struct TrackBlock {
    std::int32_t first = 0;
    std::int32_t count = 0;
    bool valid = false;
};

TrackBlock BlockOf(std::uint8_t part, std::uint8_t slot) {
    TrackBlock block;
    if (!StyleHeaders.Contains(part, slot)) return block;
    const TrackHeader& h = StyleHeaders(part, slot);
    block.first = h.FirstEvent;
    block.count = h.EventCount;
    block.valid = h.FirstEvent >= 0 && h.EventCount >= 0 &&
                  std::int64_t{h.FirstEvent} + h.EventCount <= static_cast<std::int64_t>(StyleEvents.size());
    return block;
}

// The track's controllers of a level that sound up to its first note: every one whose tick is
// at or before the tick of its first note, in whatever order the events of that tick come, as
// the synthesizer applies a level change to the notes it plays at once (all of them where the
// track plays no note). For the expression, a reset of all controllers (121) counts as well:
// it puts the expression back to 127, as the synthesizer does, and leaves volume, pan and the
// effect sends alone.
struct StartControllers {
    std::vector<std::size_t> at;      // the level's controllers, positions in StyleEvents
    std::vector<std::size_t> resets;  // expression only: the resets of all controllers
    bool playsNote = false;
    std::int32_t firstNote = 0;       // the tick of the first note
    // The event whose value is in force at the first note (the last in time order, the list's
    // order within a tick), and that value; none where the track's events set none.
    std::optional<std::size_t> inForce;
    std::int16_t value = -1;
    bool InForceIsReset() const {
        return inForce && std::find(resets.begin(), resets.end(), *inForce) != resets.end();
    }
};

constexpr std::uint8_t kResetAllControllers = 121;

StartControllers FindStartControllers(const TrackBlock& block, std::uint8_t number) {
    StartControllers found;
    if (!block.valid) return found;
    const auto end = block.first + block.count;
    std::int32_t last = end;
    for (std::int32_t i = block.first; i < end; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (IsEndMarker(e)) {
            last = i;
            break;
        }
        if (!IsSoundingNoteOn(e)) continue;
        if (!found.playsNote || e.Time < found.firstNote) found.firstNote = e.Time;
        found.playsNote = true;
    }
    std::int32_t inForceTime = 0;
    for (std::int32_t i = block.first; i < last; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (found.playsNote && e.Time > found.firstNote) continue;
        const bool level = IsController(e, number);
        const bool reset = number == 11 && IsController(e, kResetAllControllers);
        if (!level && !reset) continue;
        (level ? found.at : found.resets).push_back(static_cast<std::size_t>(i));
        if (!found.inForce || e.Time >= inForceTime) {
            found.inForce = static_cast<std::size_t>(i);
            inForceTime = e.Time;
            found.value = level ? std::int16_t{e.Data2} : std::int16_t{127};
        }
    }
    return found;
}

// The value the player sends from the header at the track's start, -1 where it sends none.
std::int16_t HeaderStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level) {
    if (PlaysOneStartLevel(model) && level == TrackLevel::Volume) return kOneStartLevelVolume;
    if (PlaysOneStartLevel(model) && level == TrackLevel::Expression) return StartBlockLevel(model, part, slot);
    if (level == TrackLevel::Volume) {
        const std::int16_t volume = GetTrackVolume(model, part, slot);
        return volume == -1 ? std::int16_t{110} : volume;
    }
    if (level == TrackLevel::Expression && model == kKorgPa80Model) {
        const int at = KorgExpressionPlace(part, slot);
        return at < 0 ? std::int16_t{-1} : std::int16_t{KorgStyleInfo[static_cast<std::size_t>(at)]};
    }
    const HeaderLevelScale scale = HeaderScaleOf(model, TrackLevelController(level));
    if (scale == HeaderLevelScale::None || !StyleHeaders.Contains(part, slot)) return -1;
    return HeaderLevelInMidi(scale, StyleHeaders(part, slot).*HeaderField(level));
}

// Whether the level a track plays comes from its own controllers alone: the model's header
// keeps no such level.
bool PlaysFromControllersOnly(std::uint8_t model, TrackLevel level) {
    if (model == kKorgPa80Model && level == TrackLevel::Expression) return false;
    return HeaderScaleOf(model, TrackLevelController(level)) == HeaderLevelScale::None;
}

}  // namespace

bool PlaysOneStartLevel(std::uint8_t model) { return Between(model, 6, 10); }

std::int16_t StartBlockLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    const std::int16_t volume = GetTrackVolume(model, part, slot);
    return volume == -1 ? std::int16_t{110} : volume;
}

std::int16_t KawaiCpLevel(std::int32_t stored) {
    return stored >= 0 && stored < 16 ? kKawaiCpLevels[static_cast<std::size_t>(stored)] : std::int16_t{-1};
}

HeaderLevelScale HeaderScaleOf(std::uint8_t model, std::uint8_t controller) {
    const bool sff = model == 33;
    const bool roland = Between(model, 6, 10);
    const bool solton = Between(model, 23, 27);
    switch (controller) {
    case 7:
        return HeaderKeepsVolume(model) ? Scale::Header : Scale::None;
    case 11:
    case 71:
    case 74:
        return sff ? Scale::Header : Scale::None;
    case 10:
        // The GEM WK and Genesys records keep a pan per track position, the Korg i-series style
        // one per track number, the PA-80/60 files one per track and part.
        return sff || model == 37 || model == 38 || model <= 5 || roland || Between(model, 20, 22) || solton ||
                       Between(model, 11, 13) || Between(model, 16, 19)
                   ? Scale::Header
                   : Scale::None;
    // A Wersi Pegasus2 file keeps a reverb per track slot, an Open Art System file a reverb and
    // a chorus.
    case 93:
        if (sff || roland || solton || model == kKorgPa80Model || model == 22) return Scale::Header;
        if (model <= 5 || model == 37) return Scale::Times30;
        return model == 38 ? Scale::KawaiCp : Scale::None;
    case 91:
        if (sff || roland || solton || model == kKorgPa80Model || model == 21 || model == 22) return Scale::Header;
        if (model == 37) return Scale::Times30;
        return model == 38 ? Scale::KawaiCp : Scale::None;
    default:
        return Scale::None;
    }
}

std::int16_t HeaderLevelInMidi(HeaderLevelScale scale, std::int16_t stored) {
    switch (scale) {
    case Scale::Header:
        return stored;
    case Scale::Times30:
        // A level that is not set stays not set; 5 and up give more than a MIDI value holds.
        return stored < 0 ? std::int16_t{-1} : static_cast<std::int16_t>(stored > 4 ? 127 : stored * 30);
    case Scale::KawaiCp:
        return KawaiCpLevel(stored);
    case Scale::None:
        break;
    }
    return -1;
}

std::int16_t MidiLevelInHeader(HeaderLevelScale scale, std::int16_t value) {
    if (value < 0) return -1;
    switch (scale) {
    case Scale::Times30:
        return value == 0 ? std::int16_t{0} : static_cast<std::int16_t>(std::clamp((value + 15) / 30, 1, 4));
    case Scale::KawaiCp: {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < kKawaiCpLevels.size(); ++i)
            if (std::abs(kKawaiCpLevels[i] - value) < std::abs(kKawaiCpLevels[nearest] - value)) nearest = i;
        return static_cast<std::int16_t>(nearest);
    }
    case Scale::Header:
    case Scale::None:
        break;
    }
    return value;
}

int KorgExpressionPlace(std::uint8_t part, std::uint8_t slot) {
    if (part > 9 || TracksPerChord == 0) return -1;
    const std::size_t at = 40 + 176 * std::size_t{part} + 24 + slot % TracksPerChord;
    const int track = slot % TracksPerChord;
    if (track > 7 || at >= KorgStyleInfo.size()) return -1;
    return static_cast<int>(at);
}

std::uint8_t TrackLevelController(TrackLevel level) {
    switch (level) {
    case TrackLevel::Volume: return 7;
    case TrackLevel::Expression: return 11;
    case TrackLevel::Pan: return 10;
    case TrackLevel::Reverb: return 91;
    case TrackLevel::Chorus: return 93;
    case TrackLevel::Resonance: return 71;
    case TrackLevel::Brightness: return 74;
    }
    return 7;
}

std::int16_t PlayedStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level) {
    const StartControllers start = FindStartControllers(BlockOf(part, slot), TrackLevelController(level));
    if (start.inForce) return start.value;
    return HeaderStartLevel(model, part, slot, level);
}

std::int16_t ShownStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level) {
    if (!StyleHeaders.Contains(part, slot)) return -1;
    const HeaderLevelScale scale = HeaderScaleOf(model, TrackLevelController(level));
    const StartControllers start = FindStartControllers(BlockOf(part, slot), TrackLevelController(level));
    if (start.inForce) return MidiLevelInHeader(scale, start.value);
    // Scaled headers show their own steps, as they are set.
    if (scale == HeaderLevelScale::Times30 || scale == HeaderLevelScale::KawaiCp)
        return StyleHeaders(part, slot).*HeaderField(level);
    return HeaderStartLevel(model, part, slot, level);
}

bool SetStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level, std::int16_t value) {
    if (!StyleHeaders.Contains(part, slot)) return false;
    const std::uint8_t number = TrackLevelController(level);
    const HeaderLevelScale scale = HeaderScaleOf(model, number);
    const bool controllersOnly = PlaysFromControllersOnly(model, level);
    // A header the player takes no such level from stays as the file's record keeps it (a GEM,
    // Korg i-series or Wersi record keeps one for the track number in every part): the track's
    // controller carries the level.
    if (scale != HeaderLevelScale::None) StyleHeaders(part, slot).*HeaderField(level) = value;
    if (model == kKorgPa80Model && level == TrackLevel::Expression && value >= 0 && value <= 127) {
        StyleHeaders(part, slot).Expression = value;
        if (const int at = KorgExpressionPlace(part, slot); at >= 0)
            KorgStyleInfo[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    }
    const TrackBlock block = BlockOf(part, slot);
    if (!block.valid) return true;
    const StartControllers start = FindStartControllers(block, number);
    const std::int16_t midi = scale == HeaderLevelScale::None ? value : HeaderLevelInMidi(scale, value);
    if (value >= 0 && midi >= 0) {
        const auto data = static_cast<std::uint8_t>(std::min<std::int16_t>(midi, 127));
        for (const std::size_t at : start.at) StyleEvents[at].Data2 = data;
        EventList events(StyleEvents.begin() + block.first, StyleEvents.begin() + block.first + block.count);
        const auto put = [&](std::size_t at, std::int32_t time) {
            MidiEvent cc{};
            cc.Time = time;
            cc.Status = static_cast<std::uint8_t>(0xB0 | (at < events.size() && !IsEndMarker(events[at]) ? events[at].Status & 0x0F : 0));
            cc.Data1 = number;
            cc.Data2 = data;
            events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), cc);
            return PutTrack(StyleData, events, static_cast<std::int32_t>(events.size()), part, slot);
        };
        // A reset of all controllers that sounds after the last expression up to the first
        // note would put the level set here back to 127: the expression follows it on its tick.
        if (start.InForceIsReset()) {
            const std::size_t reset = *start.inForce - static_cast<std::size_t>(block.first);
            return put(reset + 1, events[reset].Time);
        }
        if (!start.at.empty() || !start.playsNote || !controllersOnly) return true;
        // The track's start: behind the sound it starts with.
        std::size_t at = 0;
        while (at < events.size() && events[at].Time == 0 && !IsEndMarker(events[at]) &&
               ((events[at].Status & 0xF0) == 0xC0 ||
                ((events[at].Status & 0xF0) == 0xB0 && (events[at].Data1 == 0 || events[at].Data1 == 32))))
            ++at;
        return put(at, 0);
    }
    // Not set: the track plays what the header gives it.
    if (start.at.empty()) return true;
    EventList events;
    for (std::int32_t i = block.first; i < block.first + block.count; ++i)
        if (std::find(start.at.begin(), start.at.end(), static_cast<std::size_t>(i)) == start.at.end())
            events.push_back(StyleEvents[static_cast<std::size_t>(i)]);
    return PutTrack(StyleData, events, static_cast<std::int32_t>(events.size()), part, slot);
}

void ScaleLevelsBehindStart(std::uint8_t part, std::uint8_t slot, TrackLevel level, std::int16_t from, std::int16_t to) {
    if (from <= 0 || to < 0 || from == to) return;
    if (level != TrackLevel::Volume && level != TrackLevel::Expression) return;
    const TrackBlock block = BlockOf(part, slot);
    if (!block.valid) return;
    const std::uint8_t number = TrackLevelController(level);
    const StartControllers start = FindStartControllers(block, number);
    if (!start.playsNote) return;
    for (std::int32_t i = block.first; i < block.first + block.count; ++i) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (IsEndMarker(e)) break;
        if (!IsController(e, number) || std::find(start.at.begin(), start.at.end(), static_cast<std::size_t>(i)) != start.at.end())
            continue;
        const int scaled = (e.Data2 * to * 2 + from) / (from * 2);
        e.Data2 = static_cast<std::uint8_t>(std::clamp(scaled, 0, 127));
    }
}

bool HeaderKeepsStartLevel(std::uint8_t model, TrackLevel level) {
    if (HeaderScaleOf(model, TrackLevelController(level)) != HeaderLevelScale::Header) return false;
    // A Solton or Ketron header's volume is the style's one volume for the track number.
    return !(level == TrackLevel::Volume && model >= 23 && model <= 27);
}

int SettleStartLevels(std::uint8_t model) {
    if (IsTechnics(model)) return 0;
    int changed = 0;
    const auto settle = [&changed](std::int16_t& kept, std::int16_t value) {
        if (kept == value) return;
        kept = value;
        ++changed;
    };
    for (int p = 0; p <= StyleHeaders.LastPart() && p <= 255; ++p)
        for (int s = 0; s <= StyleHeaders.LastSlot() && s <= 255; ++s) {
            const auto part = static_cast<std::uint8_t>(p);
            const auto slot = static_cast<std::uint8_t>(s);
            const TrackBlock block = BlockOf(part, slot);
            if (!block.valid || block.count < 2) continue;
            for (const TrackLevel level : kTrackLevels) {
                const HeaderLevelScale scale = HeaderScaleOf(model, TrackLevelController(level));
                // A header of steps takes the step nearest to what plays, never a MIDI value.
                const bool steps = scale == HeaderLevelScale::Times30 || scale == HeaderLevelScale::KawaiCp;
                if (!HeaderKeepsStartLevel(model, level) && !steps) continue;
                const StartControllers start = FindStartControllers(block, TrackLevelController(level));
                if (!start.inForce) continue;
                settle(StyleHeaders(part, slot).*HeaderField(level), steps ? MidiLevelInHeader(scale, start.value) : start.value);
            }
            if (model == kKorgPa80Model) {
                const StartControllers start = FindStartControllers(block, 11);
                const int at = KorgExpressionPlace(part, slot);
                if (start.inForce && at >= 0 && KorgStyleInfo[static_cast<std::size_t>(at)] != start.value) {
                    KorgStyleInfo[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(start.value);
                    ++changed;
                }
            }
        }
    return changed;
}

}  // namespace qv
