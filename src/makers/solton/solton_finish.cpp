// The steps that fit a converted style to the Solton and Ketron pattern files: lengths the
// keyboards take, fixed levels and pans, the header's track flags, aligned sound banks, no
// program change the header already states, and the fill-end crash left to the keyboard.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/strings.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/part_reshape.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/module_calls.h"
#include "state/program_state.h"

namespace qv {

namespace {

TrackHeader* HeaderOf(int part, int slot) { return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr; }

std::int32_t BarsOf(int part) {
    const TrackHeader* h = HeaderOf(part, 0);
    return h == nullptr ? 0 : h->LengthBars;
}

bool HasEvents(const TrackHeader* h) { return h != nullptr && h->EventCount > 1; }

// Every track header of a part takes the part's length in bars.
void SetPartBars(int part, std::int32_t bars) {
    for (int s = 0; s < ChordGroups * TracksPerChord; ++s)
        if (TrackHeader* h = HeaderOf(part, s)) {
            h->LengthBars = static_cast<std::int16_t>(bars);
            h->LengthTicks = bars * BarTicks;
        }
}

std::int32_t SoundKey(const TrackHeader& h) { return std::max<std::int32_t>(h.BankSelectMsb, 0) * 128 + std::max<std::int32_t>(h.Sound, 0); }

std::int32_t OtherFamily(std::int32_t sound) {
    std::int16_t s = static_cast<std::int16_t>(sound);
    std::int16_t octave = 0;
    std::int16_t note = -1;
    return MapSoltonSoundToGm(s, octave, note);
}

bool Ketron() { return IsKetronModel(DestinationModel); }

int FirstSoundTrack() { return Ketron() ? 2 : 1; }

void StoreSorted(int part, int slot) {
    TrackHeader* h = HeaderOf(part, slot);
    if (!HasEvents(h)) return;
    EventList list(StyleEvents.begin() + h->FirstEvent, StyleEvents.begin() + h->FirstEvent + h->EventCount);
    SortEventsByTime(list, 0, static_cast<std::int32_t>(list.size()) - 1);
    PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(part),
                  static_cast<std::uint8_t>(slot / TracksPerChord), static_cast<std::uint8_t>(slot % TracksPerChord));
}

bool HasNonChordTones(int track) {
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 3; ++v) {
            const TrackHeader* h = HeaderOf(p, v * TracksPerChord + track);
            if (!HasEvents(h)) continue;
            for (std::int32_t i = h->FirstEvent; i < h->FirstEvent + h->EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (GetEventType(e.Status) != 9 || e.Data2 == 0) continue;
                const int pc = e.Data1 % 12;
                if (pc != 0 && pc != 3 && pc != 4 && pc != 7 && pc != 10) return true;
            }
        }
    return false;
}

bool InKetronClassList(std::int32_t k) {
    static constexpr std::array<std::pair<int, int>, 22> kRanges = {{{16, 20},     {32, 39},     {44, 44},     {48, 54},
                                                                     {62, 63},     {88, 103},    {144, 147},   {160, 183},
                                                                     {189, 190},   {204, 207},   {219, 224},   {238, 238},
                                                                     {240, 247},   {1296, 1304}, {1326, 1334}, {1369, 1372},
                                                                     {1374, 1375}, {1377, 1379}, {1382, 1383}, {0, -1},
                                                                     {0, -1},      {0, -1}}};
    for (const auto& [a, b] : kRanges)
        if (k >= a && k <= b) return true;
    return false;
}

void SetSoltonTrackFlags() {
    const std::uint8_t model = DestinationModel;
    if (ComposerParaTable.Offsets() < kSoltonParaRows) return;
    if (model == kSoltonMs50Model) {
        std::uint8_t b = ComposerParaTable.At(0, kMs50FlagsAt) & 1;
        for (int t = 2; t <= 4; ++t)
            if (!HasNonChordTones(t)) b |= static_cast<std::uint8_t>(1 << (t - 1));
        ComposerParaTable.At(0, kMs50FlagsAt) = b;
    } else {
        std::uint8_t b = ComposerParaTable.At(0, kKetronFlagsAt) & 1;
        for (int t = 3; t <= 7; ++t)
            if (!HasNonChordTones(t)) b |= static_cast<std::uint8_t>(1 << (t - 1));
        ComposerParaTable.At(0, kKetronFlagsAt) = b;
        ComposerParaTable.At(0, kKetronClassBitsAt) = 0;
    }
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = FirstSoundTrack(); t < TracksPerChord; ++t) {
            TrackHeader* h = HeaderOf(p, t);
            if (h == nullptr) continue;
            const std::int32_t k = std::max<std::int32_t>(h->Sound, 0) + 128 * (std::max<std::int32_t>(h->BankSelectMsb, 0) % 16);
            if (k == 16 || k == 17 || k == 18 || k == 62 || k == 114) h->Chorus = 64;
            if (Ketron() && InKetronClassList(k))
                ComposerParaTable.At(0, kKetronClassBitsAt) |= static_cast<std::uint8_t>(1 << (t - 2));
        }
}

void AlignSoltonPartGroupSounds(std::uint32_t mask) {
    for (int v = 0; v < 3; ++v)
        for (int t = FirstSoundTrack(); t < TracksPerChord; ++t) {
            bool led = false;
            std::int32_t lead = 0;
            for (int p = 0; p < DestinationPartCount; ++p) {
                if (((mask >> (p % 32)) & 1) == 0) continue;
                TrackHeader* h = HeaderOf(p, v * TracksPerChord + t);
                if (h == nullptr || (!HasEvents(h) && p >= 4)) continue;
                if (!led) {
                    lead = SoundKey(*h);
                } else if (p < 4) {
                    const std::int32_t key = SoundKey(*h);
                    if (((key / 128) % 2) != ((lead / 128) % 2)) {
                        const std::int32_t r = OtherFamily(key);
                        if (r >= 0) {
                            h->Sound = r % 128;
                            h->BankSelectMsb = static_cast<std::int16_t>(r / 128);
                        }
                    }
                }
                if (HasEvents(h)) led = true;
                if (lead >= 384) continue;
                for (std::int32_t i = h->FirstEvent; i < h->FirstEvent + h->EventCount; ++i) {
                    MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                    if (GetEventType(e.Status) != 12 || e.Data2 == lead / 128) continue;
                    const std::int32_t r = OtherFamily(e.Data2 * 128 + e.Data1);
                    if (r < 0) continue;
                    e.Data1 = static_cast<std::uint8_t>(r % 128);
                    e.Data2 = static_cast<std::uint8_t>(r / 128);
                }
            }
        }
    SetSoltonTrackFlags();
}

void RemoveRedundantSoltonProgramChanges() {
    const int tracks = Ketron() ? 8 : 5;
    for (int e = 0; e < DestinationPartCount; ++e) {
        const bool fill = e >= FillParts[1] && e < EndingParts[1];
        const bool intro = e >= IntroParts[1] && e < FillParts[1];
        for (int j = 0; j < tracks && j < TracksPerChord; ++j) {
            bool differs = false;
            bool stop = false;
            for (int pass = 0; pass < 2; ++pass)
                for (int l = 0; l < 3; ++l) {
                    TrackHeader* h = HeaderOf(e, l * TracksPerChord + j);
                    if (h == nullptr) continue;
                    // Intros of the Ketron models keep their program changes.
                    if (Ketron() && intro) continue;
                    std::int32_t d = SoundKey(*h);
                    std::int32_t c = d;
                    if (fill) {
                        c = -1;
                        for (int u = 0; u < 4 && c < 0; ++u) {
                            const TrackHeader* m = HeaderOf(u, l * TracksPerChord + j);
                            if (m != nullptr && SoundKey(*m) != d) c = SoundKey(*m);
                        }
                        if (c < 0) {
                            const TrackHeader* m = HeaderOf(3, l * TracksPerChord + j);
                            c = m == nullptr ? d : SoundKey(*m);
                        }
                    }
                    if (!Ketron() && j == 0) c = d;
                    if (!HasEvents(h)) d = c;
                    if (c != d) differs = true;
                    if (pass == 0 || differs) continue;
                    for (std::int32_t i = h->FirstEvent; i < h->FirstEvent + h->EventCount && !stop; ++i) {
                        MidiEvent& ev = StyleEvents[static_cast<std::size_t>(i)];
                        if (GetEventType(ev.Status) != 12) continue;
                        if (ev.Data2 * 128 + ev.Data1 == d) ev.Status = 0xF8;
                        else stop = true;
                    }
                }
        }
    }
}

void ClearKetronSevenths() {
    const int lastFill = FillParts[DestinationModel == kKetronSd1Model ? 5 : 4];
    for (int part = IntroParts[1]; part <= EndingParts[3] && part < 30; ++part) {
        if (part >= FillParts[1] && part <= lastFill) continue;
        for (int s = 2 * TracksPerChord; s < 3 * TracksPerChord; ++s)
            ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(s));
    }
}

// A Ketron keyboard plays the sounds of a restricted key range (guitars with their noises
// above it) only from key 20 to 94: notes of such a sound move by octaves into that range,
// or the keyboard plays them as noises or not at all. The sound a note plays is the track's
// header sound until a program change of the track.
void FoldRestrictedKeyRanges() {
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(part, slot);
            if (!HasEvents(h) || h->FirstEvent < 0) continue;
            std::int32_t sound = SoundKey(*h);
            const std::int32_t end = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            for (std::int32_t i = h->FirstEvent; i < end; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                const std::uint8_t type = GetEventType(e.Status);
                if (IsEndMarker(e)) break;
                if (type == 12) sound = e.Data2 * 128 + e.Data1;
                if ((type == 8 || type == 9) && OutsideKetronKeyRange(sound, e.Data1)) {
                    std::uint8_t note = e.Data1;
                    e.Data1 = FoldNoteIntoRange(kKetronRestrictedLowKey, kKetronRestrictedHighKey, note);
                }
            }
        }
}

// The header of track 0 gives a part's length (the file's bar count of the part). A part
// whose drum track holds nothing has the length of its longest track, not the one its empty
// drum track kept from the template; every track of the part takes it.
void GivePartsTheirLength() {
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (HasEvents(HeaderOf(p, 0))) continue;
        std::int32_t bars = 0;
        for (int s = 1; s < ChordGroups * TracksPerChord; ++s)
            if (const TrackHeader* h = HeaderOf(p, s); HasEvents(h)) bars = std::max<std::int32_t>(bars, h->LengthBars);
        if (bars > 0) SetPartBars(p, bars);
    }
}

// The pattern header keeps one volume, pan, reverb and chorus per track for the whole style,
// and a load gives none of a part-track's start levels back as an event: a volume or an
// expression of the first step is left to the header, a pan, reverb or chorus up to the first
// note is the header's. So that the converted style plays what its file will, those
// controllers go into the part-track's header (an expression has no place there) and become
// removed events, and every part-track of a track takes the levels the header keeps for it.
// The MS 40/50 drum track takes no program change: all its part-tracks play the style's kit.
void SettleSoltonTrackMix() {
    const bool ms50 = DestinationModel == kSoltonMs50Model;
    const std::int32_t kit = ms50 ? Ms50StyleKit() : 0;
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            TrackHeader* h = HeaderOf(part, slot);
            if (!HasEvents(h) || h->FirstEvent < 0) continue;
            const std::int32_t end = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            std::int32_t firstNoteStep = INT32_MAX;
            for (std::int32_t i = h->FirstEvent; i < end; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (!IsEndMarker(e) && GetEventType(e.Status) == 9 && e.Data2 > 0) firstNoteStep = std::min(firstNoteStep, e.Time / 4);
            }
            const bool drums = ms50 && slot % TracksPerChord == 0;
            for (std::int32_t i = h->FirstEvent; i < end; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) break;
                const std::uint8_t type = GetEventType(e.Status);
                if (drums && type == 12) {
                    e.Status = 0xF8;
                    continue;
                }
                if (type != 11) continue;
                const std::int32_t step = e.Time / 4;
                if ((e.Data1 == 7 || e.Data1 == 11) && step == 0) {
                    if (e.Data1 == 7) h->Volume = e.Data2;
                    e.Status = 0xF8;
                } else if ((e.Data1 == 10 || e.Data1 == 91 || e.Data1 == 93) && step <= firstNoteStep) {
                    (e.Data1 == 10 ? h->Pan : e.Data1 == 91 ? h->Reverb : h->Chorus) = e.Data2;
                    e.Status = 0xF8;
                } else if (drums && (e.Data1 == 7 || e.Data1 == 11 || e.Data1 == 121)) {
                    // The MS 40/50 drum track keeps no controller: a level the track changes to
                    // inside the part goes into the velocities of the notes it plays
                    // (CarryNoteLevelsInVelocities).
                    e.Status = 0xF8;
                }
            }
        }
    for (int track = 0; track < TracksPerChord; ++track) {
        const SoltonTrackMix mix = SoltonHeaderMix(static_cast<std::uint8_t>(track));
        for (int part = 0; part < DestinationPartCount; ++part)
            for (int group = 0; group < ChordGroups; ++group) {
                TrackHeader* h = HeaderOf(part, group * TracksPerChord + track);
                if (h == nullptr) continue;
                if (mix.volume >= 0) h->Volume = mix.volume;
                if (mix.pan >= 0) h->Pan = mix.pan;
                h->Reverb = mix.reverb;
                h->Chorus = mix.chorus;
                if (ms50 && track == 0) {
                    h->Sound = kit;
                    h->BankSelectMsb = 0;
                }
            }
    }
}

// The level (volume x expression) each note-on of a part-track plays, in the order of its
// note-ons: the start volume and expression given, then the track's volume and expression
// controllers, in force once every event of the note's tick has sounded (a reset of all
// controllers puts the expression back to 127).
std::vector<std::int32_t> NoteLevelsOf(const TrackHeader& h, std::int32_t volume, std::int32_t expression) {
    std::vector<std::int32_t> levels;
    const std::int32_t end = std::min<std::int32_t>(h.FirstEvent + h.EventCount, static_cast<std::int32_t>(StyleEvents.size()));
    for (std::int32_t i = std::max<std::int32_t>(h.FirstEvent, 0); i < end;) {
        if (IsEndMarker(StyleEvents[static_cast<std::size_t>(i)])) break;
        const std::int32_t tick = StyleEvents[static_cast<std::size_t>(i)].Time;
        std::int32_t next = i;
        for (; next < end && !IsEndMarker(StyleEvents[static_cast<std::size_t>(next)]) &&
               StyleEvents[static_cast<std::size_t>(next)].Time == tick;
             ++next) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(next)];
            if (GetEventType(e.Status) != 11) continue;
            if (e.Data1 == 7) volume = e.Data2;
            if (e.Data1 == 11) expression = e.Data2;
            if (e.Data1 == 121) expression = 127;
        }
        for (std::int32_t j = i; j < next; ++j) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(j)];
            if (GetEventType(e.Status) == 9 && e.Data2 > 0) levels.push_back(volume * expression);
        }
        i = next;
    }
    return levels;
}

// A note-on's spare byte holds, from the start of the finishing to the end, the level the
// conversion gave the note (kCarriedLevel and the level as a volume at full expression).
constexpr std::uint8_t kCarriedLevel = 0x80;

// The conversion balanced the notes of each part-track against the levels the track plays: its
// start levels (which the copy took into the header) and its controllers. The finishing
// moves them: the pattern header keeps one volume per track for the whole style and no
// expression, a file's first step keeps no volume or expression, controllers move to the
// start of their step. Each note-on keeps the level it was balanced against, which travels
// with it through the repeats, trims and sorts of the finishing (CarryNoteLevelsInVelocities).
void MarkNoteLevels() {
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(part, slot);
            if (!HasEvents(h) || h->FirstEvent < 0) continue;
            // A track that sets no volume of its own was balanced at the start volume 100.
            const std::vector<std::int32_t> levels =
                NoteLevelsOf(*h, h->Volume >= 0 ? h->Volume : 100, h->Expression >= 0 ? h->Expression : 127);
            std::size_t n = 0;
            const std::int32_t end = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            for (std::int32_t i = h->FirstEvent; i < end && n < levels.size(); ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) break;
                if (GetEventType(e.Status) != 9 || e.Data2 == 0) continue;
                const std::int32_t level = std::clamp<std::int32_t>((levels[n++] + 63) / 127, 1, 127);
                e.Spare = static_cast<std::uint8_t>(kCarriedLevel | level);
            }
        }
}

// Once the header's mix is fixed, each note's velocity carries what sets its level apart from
// the one the track plays at it in the file: velocity x its own level / the track's, with one
// factor per part-track that sets the track's loudness (the smallest of its notes' track
// level / own level, so that no velocity has to rise for the move). The notes' marks are
// cleared.
void CarryNoteLevelsInVelocities() {
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(part, slot);
            if (!HasEvents(h) || h->FirstEvent < 0) continue;
            // The player sends the header's volume (110 where it keeps none) and no expression.
            const std::vector<std::int32_t> played = NoteLevelsOf(*h, h->Volume >= 10 ? h->Volume : 110, 127);
            const std::int32_t end = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            std::vector<std::pair<MidiEvent*, double>> notes;   // a marked note and its track level / own level
            std::size_t n = 0;
            double factor = 0.0;
            for (std::int32_t i = h->FirstEvent; i < end; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) break;
                if (GetEventType(e.Status) != 9 || e.Data2 == 0) continue;
                const std::int32_t level = n < played.size() ? played[n] : 0;
                ++n;
                if ((e.Spare & kCarriedLevel) == 0) continue;
                const double own = (e.Spare & 0x7F) * 127.0;
                e.Spare = 0;
                if (level <= 0) continue;
                const double ratio = level / own;
                notes.emplace_back(&e, ratio);
                factor = notes.size() == 1 ? ratio : std::min(factor, ratio);
            }
            for (const auto& [e, ratio] : notes) {
                const double scale = factor / ratio;
                if (scale > 1.0 - 1e-9) continue;
                e->Data2 = static_cast<std::uint8_t>(std::clamp<long>(std::lround(e->Data2 * scale), 1, 127));
            }
        }
}

// A Ketron keyboard plays a note of a sound track louder than its velocity where that is soft
// (RaiseVelocity): each such note keeps the velocity the keyboard raises nearest to the one the
// conversion gave it, so that it sounds as balanced. The drum tracks play their velocities.
void StoreVelocitiesTheKeyboardRaises() {
    std::array<std::uint8_t, 128> stored{};
    for (int wanted = 1; wanted < 128; ++wanted) {
        int best = wanted;
        for (int v = 1; v < 128; ++v) {
            const int apart = std::abs(RaiseVelocity(static_cast<std::uint8_t>(v)) - wanted);
            const int bestApart = std::abs(RaiseVelocity(static_cast<std::uint8_t>(best)) - wanted);
            if (apart < bestApart) best = v;
        }
        stored[static_cast<std::size_t>(wanted)] = static_cast<std::uint8_t>(best);
    }
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(part, slot);
            if (slot % TracksPerChord < FirstSoundTrack() || !HasEvents(h) || h->FirstEvent < 0) continue;
            const std::int32_t end = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            for (std::int32_t i = h->FirstEvent; i < end; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) break;
                if (GetEventType(e.Status) == 9 && e.Data2 > 0) e.Data2 = stored[e.Data2 & 127];
            }
        }
}

using EventIt = EventList::iterator;

// Calls `each` for every step of 4 ticks that holds events, in every track of the style: the
// step's events (up to the end marker) and the step's number.
void ForEachStep(const std::function<void(EventIt, EventIt, std::int32_t)>& each) {
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(part, slot);
            if (!HasEvents(h) || h->FirstEvent < 0) continue;
            const auto begin = StyleEvents.begin() + h->FirstEvent;
            const auto end = begin + std::min<std::int32_t>(h->EventCount, static_cast<std::int32_t>(StyleEvents.size()) - h->FirstEvent);
            for (auto run = begin; run != end;) {
                const std::int32_t step = run->Time / 4;
                auto next = run;
                while (next != end && !IsEndMarker(*next) && next->Time / 4 == step) ++next;
                if (next == run) {
                    ++run;
                    continue;
                }
                each(run, next, step);
                run = next;
            }
        }
}

}  // namespace

// A pattern file holds times in steps of 4 ticks and gives a step's program changes before
// its notes: a track's program changes move to the start of their step, ahead of the step's
// other events, so that the style in memory plays the sounds its file will. Of several there
// the last is the one that sounds: the others become removed events, and a step holds one
// program change that needs no order to tell the sound.
void MoveProgramChangesToStepStarts() {
    ForEachStep([](EventIt run, EventIt next, std::int32_t step) {
        const auto programs = std::stable_partition(run, next, [](const MidiEvent& e) { return GetEventType(e.Status) == 12; });
        for (auto e = run; e != programs; ++e) {
            e->Time = step * 4;
            if (std::next(e) != programs) e->Status = 0xF8;
        }
    });
}

// The pattern data gives a step's controllers and pitch bends before its notes, on the step's
// first tick, and the MS 40/50 codes a controller's value in 6 bits (an even value): the
// converted style's controllers and pitch bends move to the start of their step, ahead of its
// notes and in their own order, and take the values the file holds, so that each track
// starts its first note at the levels its file will.
void MoveControllersToStepStarts() {
    const bool ms50 = DestinationModel == kSoltonMs50Model;
    const auto rank = [](const MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        return type == 12 ? 0 : type == 11 || type == 14 ? 1 : 2;
    };
    ForEachStep([&](EventIt run, EventIt next, std::int32_t step) {
        std::stable_sort(run, next, [&rank](const MidiEvent& a, const MidiEvent& b) { return rank(a) < rank(b); });
        for (auto e = run; e != next && rank(*e) < 2; ++e) {
            e->Time = step * 4;
            const bool sixBits = e->Data1 == 1 || e->Data1 == 7 || e->Data1 == 10 || e->Data1 == 11 || e->Data1 == 91 || e->Data1 == 93;
            if (ms50 && GetEventType(e->Status) == 11 && sixBits) e->Data2 = static_cast<std::uint8_t>(e->Data2 / 2 * 2);
        }
    });
}

void FitTracksToMs50() {
    const std::int32_t barTicks = std::max<std::int32_t>(BarTicks, 1);
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int h = 0; h < 15; ++h) {
            TrackHeader* header = HeaderOf(p, h);
            if (!HasEvents(header)) continue;
            EventList list(StyleEvents.begin() + header->FirstEvent, StyleEvents.begin() + header->FirstEvent + header->EventCount);
            MidiEvent bend{};
            bend.Time = std::max<std::int32_t>(BarsOf(p) * barTicks - 4, 0);
            bend.Status = 0xE0;
            bend.Data2 = 64;
            list.insert(list.end() - 1, bend);
            SortEventsByTime(list, 0, static_cast<std::int32_t>(list.size()) - 1);
            PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(h / TracksPerChord), static_cast<std::uint8_t>(h % TracksPerChord));
        }
}

void MapSoltonTrackSounds() {
    const int last = Ketron() ? TracksPerChord - 2 : TracksPerChord - 1;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t <= last; ++t) {
            int b0 = 0;
            for (int v = 0; v < 3; ++v) {
                TrackHeader* h = HeaderOf(p, v * TracksPerChord + t);
                if (h == nullptr) continue;
                std::int32_t s = h->Sound < 0 ? 127 : (h->Sound / 256) * 128 + h->Sound % 128;
                h->Sound = s;
                if (v == 0) {
                    b0 = (s / 128) % 2;
                } else if (b0 != 1 && s / 128 != 0) {
                    s = OtherFamily(s % 256);
                    h->Sound = s;
                    h->BankSelectMsb = static_cast<std::int16_t>((s / 128) % 2);
                }
                StoreSorted(p, v * TracksPerChord + t);
            }
        }
}

bool ExtractFillEndCrashes() {
    if (DestinationModel < 24) return false;
    const std::int32_t barTicks = std::max<std::int32_t>(BarTicks, 1);
    std::int32_t count = 0;
    std::int32_t sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && count < 4) return false;
        for (int i = FillParts[1]; i < EndingParts[1] && i < 30; ++i) {
            TrackHeader* h = HeaderOf(i, 0);
            if (!HasEvents(h)) continue;
            const std::int32_t from = BarsOf(i) * barTicks - 48;
            for (std::int32_t k = h->FirstEvent + h->EventCount - 2; k >= h->FirstEvent; --k) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(k)];
                if (k != h->FirstEvent + h->EventCount - 2 && e.Time < from) break;
                if (GetEventType(e.Status) == 9 && e.Data2 > 0 && (e.Data1 == 49 || e.Data1 == 57)) {
                    if (pass == 0) {
                        ++count;
                        sum += e.Data2;
                    } else {
                        e.Status = 0xF8;
                    }
                }
            }
        }
    }
    FillEndCrashVelocity = static_cast<std::uint8_t>((sum / count) % 128);
    return true;
}

void FinishSoltonConversion(std::uint8_t sourceModel) {
    const std::uint8_t model = DestinationModel;
    const bool ketron = Ketron();
    const int slots = 3 * TracksPerChord;
    MarkNoteLevels();
    GivePartsTheirLength();
    // Two-four into four-four when every part before the endings has an even bar count.
    if (BarTicks == 384) {
        bool even = true;
        for (int p = 0; p < EndingParts[1] && p < 30; ++p)
            if (BarsOf(p) % 2 != 0) even = false;
        if (even) {
            BarTicks = 768;
            DestinationTimeSignature = TimeSignature{4, 3, 4};
            for (int p = 0; p < DestinationPartCount; ++p) SetPartBars(p, (BarsOf(p) + 1) / 2);
        }
    }
    // The bar of the style from here on: the source's, or the four-four bar it became. The
    // lengthening and trimming below count in it.
    BarTicks = GetBarTicks(DestinationTimeSignature);
    if (model == kSoltonMs50Model && ComposerParaTable.Offsets() >= kSoltonParaRows) {
        const std::string name = UpperAscii(StyleName);
        const TrackHeader* drums = HeaderOf(0, 0);
        const bool slow = name.find("BAL") != std::string::npos || name.find("SLO") != std::string::npos ||
                          (drums != nullptr && drums->Sound == 7);
        std::uint8_t& kind = ComposerParaTable.At(0, kMs50ReverbAt);
        kind = static_cast<std::uint8_t>((kind & 0x0F) | ((slow ? 3 : 2) << 4));
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int s = 0; s < slots; ++s)
                if (TrackHeader* h = HeaderOf(p, s)) h->Reverb = static_cast<std::int16_t>((slow ? 56 : 48) / (s % TracksPerChord == 1 ? 2 : 1));
    }
    // Main variations as long as the longest of them.
    std::int32_t longest = 0;
    for (int m = 0; m < PartRoleCounts[0]; ++m) longest = std::max(longest, BarsOf(m));
    // The repeat leaves the length of a track without events as it was, and the header of
    // track 0 gives the part's length (the file's bar count): a main variation without drums
    // would keep its old length. Every track of the part takes the new one.
    for (int m = 0; m < PartRoleCounts[0]; ++m)
        if (BarsOf(m) > 0 && BarsOf(m) < longest) {
            const auto bars = static_cast<std::uint8_t>(std::min(longest, 255));
            RepeatPartToLength(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(BarsOf(m)), bars);
            SetPartBars(m, bars);
        }
    for (int f = 0; f < PartRoleCounts[2]; ++f) {
        const int q = FillParts[1] + f;
        const std::int32_t bars = BarsOf(q);
        if (bars > 1 && bars % 2 == 1)
            TrimPartStart(static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(std::min(bars, 255)), static_cast<std::uint8_t>(bars / 2 * 2));
    }
    bool doubleFill = false;
    if (AllowDoubleFill != 0) {
        bool oneBar = false;
        for (int q = FillParts[1]; q < EndingParts[1] && q < 30; ++q)
            if (BarsOf(q) == 1) oneBar = true;
        if (!oneBar && ShowMessage(32, MessageTexts[160], 0, 4) == 6) {
            bool evenMains = true;
            for (int m = 0; m < PartRoleCounts[0]; ++m)
                if (BarsOf(m) % 2 != 0) evenMains = false;
            doubleFill = evenMains;
        }
    }
    if (doubleFill) {
        // The bar doubles from the style's bar (a two-four source already made four-four).
        const TimeSignature single = DestinationTimeSignature;
        if (single.Numerator <= 8) {
            DestinationTimeSignature.Numerator = static_cast<std::uint8_t>(2 * single.Numerator);
            DestinationTimeSignature.BeatCount = static_cast<std::uint8_t>(DestinationTimeSignature.Numerator - 1);
        } else if (single.Denominator == 4) {
            DestinationTimeSignature.Denominator = 8;
        }
        for (int q = IntroParts[1]; q < FillParts[1] && q < 30; ++q)
            if (BarsOf(q) % 2 == 1) OffsetStylePartTimes(static_cast<std::uint8_t>(q), GetBarTicks(single));
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int s = 0; s < slots; ++s)
                if (TrackHeader* h = HeaderOf(p, s)) h->LengthBars = static_cast<std::int16_t>((h->LengthBars + 1) / 2);
        BarTicks = GetBarTicks(DestinationTimeSignature);
    }
    for (int f = 0; f < PartRoleCounts[2]; ++f) {
        const int q = FillParts[1] + f;
        const std::int32_t bars = BarsOf(q);
        if (bars >= 2) TrimPartStart(static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(std::min(bars, 255)), 1);
    }
    const TrackHeader* drums = HeaderOf(0, 0);
    const std::int32_t drumSound = drums == nullptr ? -1 : drums->Sound;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < slots; ++s) {
            TrackHeader* h = HeaderOf(p, s);
            if (h == nullptr) continue;
            const int k = s % TracksPerChord;
            if (k != 7) {
                h->Volume = 76;
                if (k == 0) {
                    if (drumSound != (ketron ? 56 : 7)) h->Volume = 96;
                    if (sourceModel == kSoltonMs5Model) h->Volume = 80;
                }
            }
            static constexpr std::array<std::int16_t, 7> kPans = {-1, 64, 40, 88, 24, 104, 56};
            const int n = ketron ? k - 1 : k;
            if (n >= 1 && n <= 6) h->Pan = kPans[static_cast<std::size_t>(n)];
        }
    // The crash velocity too: a style without end-of-fill crashes keeps none of the style
    // converted before it.
    FillEndCrashFlag = false;
    FillEndCrashVelocity = 0;
    if (ComposerParaTable.Offsets() >= kSoltonParaRows) ComposerParaTable.At(0, ketron ? kKetronFlagsAt : kMs50FlagsAt) = 0;
    if (ketron) ClearKetronSevenths();
    SortSoltonTracks(true, model, 0, static_cast<std::uint8_t>(std::max(DestinationPartCount - 1, 0)));
    // Sound alignment per part group.
    const auto bits = [](std::initializer_list<int> parts) {
        std::uint32_t m = 0;
        for (int p : parts) m |= 1u << p;
        return m;
    };
    if (model == kSoltonMs50Model) {
        AlignSoltonPartGroupSounds(bits({0, 1, 2, 3, 6, 7, 8}));
        if (sourceModel != kSoltonMs5Model)
            for (int p : {4, 5, 9, 10}) AlignSoltonPartGroupSounds(1u << p);
    } else {
        std::uint32_t mains = bits({0, 1, 2, 3, 7, 8, 9, 10});
        if (sourceModel == kKetronSd1Model) mains |= 1u << 11;
        AlignSoltonPartGroupSounds(mains);
        if (sourceModel != kSoltonMs5Model) {
            for (int p : {4, 5, 6}) AlignSoltonPartGroupSounds(1u << p);
            for (int p : {11, 12, 13}) AlignSoltonPartGroupSounds((1u << p) | (sourceModel == kKetronSd1Model ? 1u : 0u));
        }
    }
    if (AutoVari != 0) {
        FindIdenticalParts();
        AddIntroCountIn();
    }
    RemoveRedundantSoltonProgramChanges();
    FillEndCrashFlag = ExtractFillEndCrashes();
    MoveProgramChangesToStepStarts();
    MoveControllersToStepStarts();
    if (ketron) FoldRestrictedKeyRanges();
    if (ketron && ComposerParaTable.Offsets() >= kSoltonParaRows) {
        const TrackHeader* h = HeaderOf(0, 0);
        ComposerParaTable.At(0, 215) = static_cast<std::uint8_t>(h == nullptr || h->Reverb < 0 ? 0 : std::min<int>(h->Reverb, 127));
        ComposerParaTable.At(0, 224) = static_cast<std::uint8_t>(h == nullptr || h->Chorus < 0 ? 0 : std::min<int>(h->Chorus, 127));
        ClearKetronSevenths();
    }
    SettleSoltonTrackMix();
    CarryNoteLevelsInVelocities();
    if (ketron) StoreVelocitiesTheKeyboardRaises();
}

}  // namespace qv
